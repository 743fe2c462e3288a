// Printing: every character the engine shows goes through the selector to
// the terminal, the transcript, a write stream, the pseudo-print buffer of
// the context display, or the string being built; lines wrap at
// max_print_line; unprintable codes appear in two-caret notation.
//
// Owns: selector, termoffset, fileoffset, tally, trickbuf, trickcount,
// firstcount, dig, logfile, writefile, logopened.
// Reads: xchr and isprintable (character sets), integer parameters 45 and 49,
// the category codes and hash texts (table of equivalents), whatsit and
// sparse-register nodes (main memory); appends to the pool under selector 21.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/memory/memword.h"

// Selector values.
namespace sel {
constexpr int no_print = 16, term_only = 17, log_only = 18, term_and_log = 19;
constexpr int pseudo = 20, new_string = 21;
}  // namespace sel

extern int selector;
extern int32_t termoffset;   // characters on the current terminal line
extern int32_t fileoffset;   // characters on the current transcript line
extern int32_t tally;        // characters printed since the last reset
extern uint8_t* trickbuf;    // 256 bytes (errorline is at most 255): the pseudo-print buffer
extern int32_t trickcount;   // pseudo-printing keeps characters while tally < trickcount
extern int32_t firstcount;   // tally at the start of the second context line
extern uint8_t dig[23];      // digits for number printing, least significant first
extern FILE* logfile;        // the transcript, once opened
extern bool logopened;       // whether the transcript is open
extern FILE* writefile[16];  // the write streams

// Start values: terminal only, all counts zero, no transcript yet (the
// reset of the start-up sequence before the banner).
void initialize_print();

void println();
void zprintvisiblechar(int c);
void zprintchar(int c);
void zprint(integer s);
void zprintnl(strnumber s);
void zprintesc(strnumber s);
void zprintthedigs(int k);
void zprintint(integer n);
void zprinthex(integer n);
void zprinttwo(integer n);
void zprintromanint(integer n);
void printcurrentstring();
void zprintcs(integer p);
void zsprintcs(pointer p);
void zprintfilename(integer n, integer a, integer e);
void zprintsize(integer s);
void zprintwritewhatsit(strnumber s, pointer p);
void zprintsanum(pointer q);
void zprintcsnames(integer a, integer b);

// Prints a C string byte by byte through zprintchar (for texts of the
// run-time frame and the PDF resource library, which are not pool strings).
void print_cstr(const char* s);
