// Expansion: expandable commands are replaced by the input they stand for.
// A macro call matches its arguments against the parameter text and starts
// the body; the expansion-control commands put back, protect or construct
// tokens; conditionals, conversions, value insertions, marks and file input
// are dispatched to their own modules.
//
// Owns: pstack, longstate, expanddepth, and (until the page builder exists)
// curmark.
// Reads and writes: the input stack (inputstack.h), the scanner's current
// token (scanner.h), scannerstatus and warningindex while arguments are
// matched, the scanning results (curval, curvallevel, radix, curorder),
// which expand saves and restores, and the link of the backup head.
//
// expand is re-entrant: the commands it dispatches read expanded tokens and
// so call it again. The nesting is bounded by expand_depth_limit, so that a
// self-referencing document ends with a capacity report instead of running
// out of machine stack.
#pragma once

#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/memword.h"

// Deepest nesting of expand before the run stops with a capacity report.
// The machine stack must hold this many nested expansions (see the note at
// expanddepth in expand.cpp for the measured size).
constexpr int32_t expand_depth_limit = 10000;

// Modifier of a suppressed expandable token (the scanner's do-not-expand
// result): it reads as the do-nothing command.
constexpr halfword no_expand_flag = 257;

// ---- changes during a run ----
extern pointer pstack[9];     // arguments of the macro call being matched
extern uint8_t longstate;     // call or long_call of that macro; outer_call after recovery
extern int32_t expanddepth;   // nested expand calls in progress
// The current marks of class 0: top, first, bottom, split first, split
// bottom. They belong to the page builder, which sets them; they are
// declared here so that mark insertion and the meaning display can read
// them before it exists.
extern pointer curmark[5];

// Expands the current command (curcmd > max_command); curcmd, curchr,
// curcs and curtok describe it.
void expand();
// Expands the macro in curcs, whose token list is curchr.
void macrocall();
// Puts the current control sequence back behind the frozen do-nothing command.
void insertrelax();
// The next token with all expansion done; sets curcmd, curchr, curcs, curtok.
void getxtoken();
// Expands the current token until it is unexpandable, then forms curtok.
void xtoken();
// Extended mode: as getxtoken, but a protected macro is returned unexpanded.
void getxorprotected();

// Every run: no call in progress, the marks null.
void initialize_expand();
// Connects the scanner's recovery to longstate (scannerhooks.abandonmatching).
void connect_expand_hooks();
