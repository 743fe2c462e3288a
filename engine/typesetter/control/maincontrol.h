// The main loop: one expanded token at a time, the interrupt poll, the
// command trace, and the dispatch on (mode, command) to the handlers of
// the typesetter; the helpers that several handlers share (inter-word
// glue, the missing-math-shift recovery, the illegal-command report, the
// privileged-mode test) and the end-of-job test of the stop command.
//
// Owns: the globals of the character loop below.
// Reads and writes: the semantic nest (nest.h: mode, head, tail, aux), the
// input stack (backinput, token-list levels), the scanner's current token,
// the save stack (groups opened from the dispatch), aftertoken (assign.h),
// interrupt and OKtointerrupt (errors.h), main memory (nodes appended to
// the current list).
// Every handler returns what the loop does next: read a new token, or
// dispatch the current one again without reading (a handler that read one
// token too far), or leave (the job ends).
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// Runs the job until the stop command finds nothing left to do.
void maincontrol();

// A math-only command outside math mode: a math shift is inserted before it.
void insertdollarsign();
// Starts the error for a command that is not allowed in the current mode.
void youcant();
// youcant, its help and the error routine.
void reportillegalcase();
// True in a non-internal mode; otherwise reports the illegal case.
bool privileged();
// The end-of-job test of the stop command: true when the job may end.
bool itsallover();
