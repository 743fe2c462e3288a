// The frame of the PDF resource library: its message routines, which print
// through the engine's print routines (vyk_printf) and end the run on a
// fatal error (sorvan_fail) or go on after a warning (sorvan_warn); the
// bridges between C strings and the engine's string pool; and the checked
// standard-I/O calls.
//
// Owns: cur_file_name, last_vyk_string, the name buffer of makecstring.
// Reads and writes the string pool (strpool.h); prints through print.h.
// A fatal library error exits at once with status -1 (255 to the caller):
// no end-of-run processing of the engine runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern const char* cur_file_name;  // file the library is reading now; null when none
extern strnumber last_vyk_string;  // pool string made last by makevykstring

// Prints the formatted text through the engine's print routine (terminal,
// transcript or both, as the selector says) and flushes standard output.
void vyk_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "Error: PROGRAM (file NAME): text" on a line of its own, then exit(-1).
[[noreturn]] void sorvan_fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "Warning: PROGRAM (file NAME): text" on a line of its own.
void sorvan_warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A new pool string holding the bytes of s (the empty string for null or "").
strnumber makevykstring(const char* s);
// String n as a C string in a buffer that the next call overwrites.
char* makecstring(integer n);
// 1 when string n holds exactly the bytes of s, else 0 (0 for n = 0 or s null).
int str_eq_cstr(strnumber n, const char* s);

// The text of a printf-style format, of any length.
std::string format_text(const char* fmt, va_list args);

// Standard calls that end the run through sorvan_fail on failure.
size_t xfwrite(const void* data, size_t size, size_t count, FILE* f);
int xfflush(FILE* f);
int xputc(int c, FILE* f);
// The next byte, or -1 at the end of the file or on a read error.
int xgetc(FILE* f);
