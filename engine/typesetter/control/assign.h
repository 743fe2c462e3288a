// Assignments and definitions: every command that may carry a prefix
// (command codes 71..100) ends in prefixedcommand, which reads the
// prefixes, performs exactly one assignment and then gives back the token
// saved by the after-assignment command.
//
// Owns: aftertoken (set by the main loop's after-assignment command,
// given back here).
// Reads and writes: the table of equivalents through the defining routines
// (eqtb.h), the save stack (save.h), the semantic nest (nest.h: auxiliary
// values and previous graf), interaction and the selector (errors.h,
// print.h), setboxallowed (errors.h), the
// scanning results (curval, curvallevel), main memory (glue
// specifications, shapes, token lists), the box registers.
// Invariant: a glue value taken from curval carries one reference, which
// the assignment either stores or gives back; nothing is stored after an
// arithmetic overflow.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// Prefix bits of prefixedcommand (the modifiers of the prefix command).
namespace prefixbit {
constexpr int32_t long_ = 1, outer = 2, global = 4, protected_ = 8;
}  // namespace prefixbit

// ---- changes during a run ----
extern halfword aftertoken;  // token saved by the after-assignment command; 0 = none


// ---------------------------------------------------------------------------
// The assignment whose command is in curcmd and curchr (possibly a prefix).
void prefixedcommand();
// Reads the control sequence to be defined into curcs (and curtok).
void getrtoken();
// Replaces the glue specification in curval by the shared zero glue when
// width, stretch and shrink are all zero.
void trapzeroglue();
// The register commands (codes 89..92) with prefix bits a.
void zdoregistercommand(int32_t a);
// Codes 79..83: auxiliary value, previous graf, page totals, page integers
// (and the interaction level), box dimensions.
void alteraux();
void alterprevgraf();
void alterpagesofar();
void alterinteger();
void alterboxdimen();
// Code 100: the interaction level curchr.
void newinteraction();
// Performs assignments until a command that is not one; that command is
// left in curcmd and curchr (not put back).
void doassignments();

// Every run: no after-assignment token.
void initialize_assign();
