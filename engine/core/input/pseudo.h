// Pseudo files and nesting warnings of the extended mode. rescan turns a
// balanced text into lines kept in main memory, which the scanner then reads
// like the lines of a file; the nesting warnings report (under the integer
// parameter lognesting) groups and conditionals that end in another file
// than they began, and files that end while such are still open.
//
// Owns: pseudofiles.
// Reads and writes: the input stack (a text level per pseudo file, the
// per-level records grpstack and ifstack, baseptr), the line buffer (first,
// last, maxbufstack), the string pool (a scratch string), and for the
// warnings the save stack and condition stack (read; the globals are
// stepped and restored).
// Invariant: the open pseudo files form a chain from pseudofiles in the
// order of their text levels, newest first; each header's info is its
// first unread line.
#pragma once

#include "engine/core/memory/memword.h"

extern pointer pseudofiles;  // header of the newest open pseudo file; null when none

// Reads a balanced text and starts reading it as a pseudo file.
void pseudostart();
// The next line of the current pseudo file into buffer[first..last); false
// when the pseudo file has no more lines.
bool pseudoinput();
// Releases the current pseudo file with its unread lines.
void pseudoclose();

// A group ends that began in another file level (grpstack).
void groupwarning();
// A conditional ends that began in another file level (ifstack).
void ifwarning();
// A file level ends while groups or conditionals it opened are still open.
void filewarning();
// At every group end: warns when the group ends in another file level than
// it began in.
void groupfilecheck();

// Every run: no pseudo file.
void initialize_pseudo();
