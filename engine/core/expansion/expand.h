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
#include "engine/core/memory/memword.h"
#include "engine/core/input/scanner.h"

// Deepest nesting of expand before the run stops with a capacity report.
// The machine stack must hold this many nested expansions (expand.cpp, at
// expand, gives the measured size).
constexpr int32_t expand_depth_limit = 10000;

// Modifier of an expandable token that the do-not-expand marker suppressed:
// the scanner delivers it as the do-nothing command with this modifier.
constexpr halfword no_expand_modifier = 257;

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
// getxtoken for a current token that getnext has just read and that is
// expandable (curcmd > max_command): expands until an unexpandable token is
// current, but does not form curtok.
void expand_read_token();
// The next token with all expansion done; sets curcmd, curchr, curcs, curtok.
// Inline because most tokens need no expansion and come from a token list,
// which getnext reads inline too: the scanners call this once per token.
inline void getxtoken() {
  getnext();
  if (curcmd > layout::cmd::max_command) expand_read_token();
  curtok = curcs == 0 ? 256 * curcmd + curchr : tok::cs_token_flag + curcs;
}
// Expands the current token until it is unexpandable, then forms curtok.
void xtoken();
// Extended mode: as getxtoken, but a protected macro is returned unexpanded.
void getxorprotected();

// A constructed name: the character tokens up to the end-of-name command,
// after expansion, in a list with a head node (a missing end is reported
// and the control sequence that came instead is put back).
pointer collect_constructed_name();
// The control sequence named by such a list, which is released. A new
// name is entered into the hash only when enter is true (otherwise it is
// the undefined control sequence). Names of one character are the
// single-character control sequences, the empty name is null_cs.
pointer lookup_constructed_name(pointer head, bool enter);


// Every run: no call in progress, the marks null.
void initialize_expand();
// Records that outer-validity recovery inserted a paragraph end into a
// macro's arguments (longstate = outer call).
void abandon_matching();
