// The string pool: every text the engine prints or compares by itself, and
// every name and file name it has made, as numbered strings in one byte
// array. Strings 0..255 are the one-character strings; 263 is the empty
// string. Only the most recent string can be discarded.
//
// Owns: strpool, strstart, poolptr, strptr, initpoolptr, initstrptr.
// Reads: buffer (line buffer, for zstreqbuf), the size variables.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

extern uint8_t* strpool;     // poolsize + 1 bytes (allocated at start-up)
extern int32_t* strstart;    // maxstrings + 1 entries: start of string s
extern int32_t poolptr;      // first unused position of strpool
extern int32_t strptr;       // number of the next string to be made
extern int32_t initpoolptr;  // poolptr when the pool was loaded (INI) or undumped
extern int32_t initstrptr;   // strptr at the same moment

constexpr strnumber empty_string = 263;

inline int32_t length(strnumber s) { return strstart[s + 1] - strstart[s]; }
inline int32_t curlength() { return poolptr - strstart[strptr]; }
inline void appendchar(int c) { strpool[poolptr++] = static_cast<uint8_t>(c); }
inline void flushchar() { --poolptr; }

// Makes room for n more characters, or reports a capacity overflow of the pool.
void strroom(int32_t n);
strnumber makestring();
bool zstreqbuf(strnumber s, int32_t k);
bool zstreqstr(strnumber s, strnumber t);
strnumber zsearchstring(strnumber s);
strnumber slowmakestring();
void zflushstr(strnumber s);  // discards s when it is the most recent string

// Allocates the pool tables for the current size variables and empties them.
void allocate_string_pool();

// The format section (fmtio.h): the pool's length, the strings, their starts.
class fmt_dumper;
class fmt_undumper;
bool string_format_section(fmt_dumper& io);
bool string_format_section(fmt_undumper& io);
