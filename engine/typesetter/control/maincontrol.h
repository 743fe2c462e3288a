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

// ---- changes during a run: the character loop ----
extern int32_t mainf;        // the current font, fixed for the whole word
extern memword maini;        // character information of the character left of the cursor
extern memword mainj;        // the ligature/kern instruction being examined
extern int32_t maink;        // position of mainj in the font's program; 0 = no program
extern pointer mainp;        // scratch pointer (ligature node, glue spec being set up)
extern int32_t mains;        // space-factor code of the character just read
extern int32_t bchar;        // the font's right boundary character, 256 = none
extern int32_t falsebchar;   // the font's false boundary character, 256 = none
extern int32_t curl;         // character left of the cursor; 256 = boundary or none
extern int32_t curr;         // character right of the cursor; 256 = boundary or none
extern pointer curq;         // the node after which a ligature being formed is linked
extern pointer ligstack;     // characters and ligature items still to be processed
extern bool ligaturepresent; // a ligature must be packed
extern bool lfthit;          // the ligature absorbed the left boundary
extern bool rthit;           // the ligature absorbed the right boundary
extern bool insdisc;         // an empty discretionary follows the character just packed
extern bool cancelboundary;  // the next word starts without the left boundary character

// Runs the job until the stop command finds nothing left to do.
void maincontrol();

// Appends inter-word glue for a space factor other than 1000.
void appspace();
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
// Resets the paragraph shape parameters where they differ from their
// normal values (plain table assignments).
void normalparagraph();

// Every run: the character loop's flags cleared.
void initialize_maincontrol();
