// Size variables: the capacities of the engine's tables, read from the
// configuration at start-up (environment or vykdo.cnf) and clamped there.
// Set at start-up, constant during a run (the format loader may widen the
// memory bounds and hash_extra). Each is named after its configuration
// variable without the underscores.
#pragma once

#include <cstddef>
#include <cstdint>

// The machine stack of the engine's thread (frame/main.cpp starts it); the
// expansion-depth bound is sized from it (expand.h).
constexpr size_t engine_stack_bytes = size_t{256} << 20;

extern int32_t mainmemory;       // words of main memory in an INI run
extern int32_t extramemtop;      // words added above memtop after a format load
extern int32_t extramembot;      // words added below 0 after a format load
extern int32_t poolsize;         // bytes of the string pool
extern int32_t stringvacancies;  // bytes an INI run must keep free after the pool file
extern int32_t poolfree;         // bytes kept free after a format load
extern int32_t maxstrings;       // number of strings
extern int32_t stringsfree;      // strings kept free after a format load
extern int32_t fontmemsize;      // words of font information
extern int32_t fontmax;          // highest font number
extern int32_t triesize;         // hyphenation trie size
extern int32_t hyphsize;         // hyphenation exception slots
extern int32_t bufsize;          // bytes of the line buffer
extern int32_t nestsize;         // levels of the semantic nest
extern int32_t maxinopen;        // input files open at once
extern int32_t paramsize;        // macro parameters on the parameter stack
extern int32_t savesize;         // entries of the save stack
extern int32_t stacksize;        // levels of the input stack
extern int32_t dvibufsize;       // bytes of the DVI output buffer
extern int32_t errorline;        // width of context lines in error messages
extern int32_t halferrorline;    // where a context line is split
extern int32_t maxprintline;     // width of terminal and transcript lines
extern int32_t hashextra;        // extra hash locations beyond the fixed table
extern int32_t objtabsize;       // entries of the PDF object table
extern int32_t pdfmemsize;       // words of PDF memory

// A size variable: its configuration name, its storage and its built-in
// default (the value of a run without vykdo.cnf).
struct size_variable {
  const char* name;
  int32_t* var;
  int32_t dflt;
};
constexpr size_t size_variable_count = 25;
// Every size variable, in the order start-up reads them.
extern const size_variable size_variables[size_variable_count];

// Resets every size variable to its built-in default.
void reset_size_variables();
