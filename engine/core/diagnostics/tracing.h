// Command names and tracing displays: the name of any command given by its
// code and modifier, the readable form of any entry of the table of
// equivalents, the meaning of the current token, the traced-command line,
// the routing of diagnostics to terminal and transcript, and the two-line
// excerpts of the input shown with every error.
//
// Owns: oldsetting, shownmode, and the lookup from (code, modifier) to
// primitive name built from the generated primitive rows.
// Reads: the table of equivalents and the hash, the input stack (the context
// display walks it from the top down, storing curinput into it while it
// does and restoring it after), the line buffer, the scanner's current
// command, the condition stack, the nest's mode, integer parameters 29,
// 48, 54 and 69, the size variables errorline and halferrorline.
// Writes: selector and history (begindiagnostic), tally, trickbuf,
// trickcount and firstcount (pseudo-printing), baseptr (left at the level
// where the context display stopped, for the error routine's edit answer).
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern int oldsetting;      // the selector saved by begindiagnostic
extern int32_t shownmode;   // the mode last announced by showcurcmdchr

// Starts a diagnostic: with integer parameter 29 not positive, output for
// terminal and transcript goes to the transcript only (and a spotless
// history becomes a warning).
void begindiagnostic();
// Ends it: a line end when the line is not empty, one more when blankline,
// then the selector saved by begindiagnostic.
void zenddiagnostic(bool blankline);

void zprintparam(integer n);        // escaped name of integer parameter n
void zprintlengthparam(integer n);  // escaped name of dimension parameter n
void zprintcmdchr(quarterword cmd, halfword chr);
void zshoweqtb(pointer n);
void printmeaning();
void showcurcmdchr();
void showcontext();

// The pool string of the primitive registered as (cmd, mod) in this
// program, or 0 when there is none. One-letter names are their character
// codes; a name 0 never occurs, since string 0 is not a primitive's.
strnumber primitive_name(int32_t cmd, int32_t mod);

// Every run: shownmode 0.
void initialize_tracing();

