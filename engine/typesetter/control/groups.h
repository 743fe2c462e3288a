// Closing groups and recovering from misplaced commands: the closing brace
// finishes whatever the innermost group was opened for; a group-ending
// command that does not fit the open group gets the missing token inserted
// before it; stray alignment characters, alignment commands and name ends
// are reported. The simple and semi-simple groups are opened and closed
// here too.
//
// Owns nothing between calls.
// Reads and writes: the save stack (curgroup, unsave), the input stack (a
// command is backed up and the missing tokens inserted in front of it),
// the scanner's current token, alignstate, the help lines (errors.h), main
// memory (the temporary head carries the inserted tokens).
// Group ends that belong to constructs built later (boxes, alignments,
// output routines, math, discretionaries, insertions) stop loudly.
#pragma once

// Command 2 in every mode: ends the innermost group by its kind.
void handlerightbrace();
// A closing brace inside a semi-simple, math-shift or math-left group.
void extrarightbrace();
// A group-ending command that does not match the current group.
void offsave();
// Alignment tab or row end (commands 4 and 5) outside an alignment.
void alignerror();
// The no-align command (34) or the omit command (63) outside an alignment.
void noalignerror();
void omiterror();
// The end of an alignment template entry (command 9).
void doendv();
// The end-of-name command (67) without a name being built.
void cserror();

// The groups of the dispatch: begin-group character (simple group), the
// semi-simple group's opening command (61) and its closing command (62).
void opensimplegroup();
void opensemisimplegroup();
void closesemisimplegroup();
