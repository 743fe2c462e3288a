// The commands that behave alike in every mode and change no list: opening
// and closing read streams, messages and error messages, case changes of
// a token list, and the show commands; and the display of the document's
// own error help.
//
// Owns: longhelpseen.
// Reads and writes: readfile (toklists.h) and readopen (conditionals.h),
// the current file name (filenames.h), the string pool (a message is
// built as the newest string and withdrawn again), the input stack (a
// case-changed list is read next), useerrhelp, helpline and errorcount
// (errors.h), the selector and the diagnostics (tracing.h).
// A show command always ends in the error routine; below error-stop
// interaction it does not count as an error.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern bool longhelpseen;  // the long help of an error message was given without stopping


// Command 60: modifier 0 closes a read stream, 1 opens it.
void openorclosein();
// Command 58: modifier 0 message, 1 error message.
void issuemessage();
// Command 57: the modifier is the base of the lower- or upper-case code table.
void shiftcase();
// Command 19: modifier 0 meaning, 1 box register, 2 value, 3 lists, and in
// the extended mode 4 groups, 5 token list, 6 conditionals.
void showwhatever();
// Shows the error-help token list (for the error routine).
void giveerrhelp();

// Every run: no long help given yet.
void initialize_modeind();

