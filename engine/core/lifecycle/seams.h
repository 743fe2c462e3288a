// The test seams: the only function pointers of the engine. Everything
// else calls its owner directly; a routine whose owner is not built yet is
// a plain stub in the folder of that owner (its stubs.h), never a pointer.
//
// A seam is kept where unit tests must play the part of a whole module:
//   errhooks (engine/core/diagnostics/errors.h) - what the error routine
//     asks the input stack, the context display, the token reader, the
//     transcript and the end of the run, so that the error routine and its
//     interaction are tested on their own;
//   endrunhooks (engine/output/endrun.h) - what the end of the run asks
//     the output writers, the write streams, the fonts and the editor, so
//     that a run with pages, PDF output or an editor call can be played.
// Each table's default (default_error_hooks, default_endrun_hooks) is the
// stand-alone form used by those tests; start-up connects every seam to
// its owner (connect_seams), and seams_left_at_default names any that a
// forgotten connection left at its default.
#pragma once

#include <string>
#include <vector>

// Connects every seam to the routine of its owner (start-up).
void connect_seams();
// Only the error seams that the input stack answers (for tests of the
// input stack and the scanner without the rest of the engine).
void connect_input_error_seams();
// The names of the seams that still hold their default.
std::vector<std::string> seams_left_at_default();
