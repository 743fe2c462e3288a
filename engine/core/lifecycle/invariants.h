// The invariant checkers of the tables, run together in checking builds
// (VYK_CHECKS, see engine/core/diagnostics/check.h): at the end of every
// group the stacks and trees whose size follows the document (save stack,
// nest, input stack, hash, sparse registers) and the current page; at the
// end of the run all of them, main memory included (its check walks the
// whole memory, too slow for every group). A failed check is an internal-error report naming it.
#pragma once

// True once the whole engine is set up (start-up, or a test fixture that
// builds every table): before that, a group end checks nothing.
extern bool invariant_checks_active;

// The checks of a group end (unsave calls it). Does nothing in release
// builds or while invariant_checks_active is false.
void check_group_invariants();
// Every check, at the end of the run. Does nothing in release builds.
void check_run_invariants();
