// The terminal: where the user's answers and the first line come from.
//
// Owns: termin (the terminal input stream). Writes buffer, first, last
// (line buffer) through input_line, and the current level's loc (through
// the input-stack hook of errors.h) when the first line is found. Echoes
// every answer to the transcript only, by lowering the selector for it.
// Terminal output is standard output, written by the printing routines.
#pragma once

#include <cstdio>

#include "engine/core/memory/memword.h"

// ---- set at start-up ----
extern FILE* termin;  // terminal input; standard input unless a test replaces it

inline void updateterminal() { std::fflush(stdout); }  // make the prompt visible
inline void clearterminal() {}   // nothing to discard on this platform
inline void wakeupterminal() {}  // the terminal is never put to sleep

// Reads one line from the terminal into buffer[first..last-1] and echoes
// it to the transcript; end of file on the terminal is a fatal error.
void terminput();
// Prints the prompt s, then terminput.
void zpromptinput(strnumber s);
// The first line of input: the command line, else lines typed at the "**"
// prompt until one is not blank. false at end of file on the terminal.
bool initterminal();
