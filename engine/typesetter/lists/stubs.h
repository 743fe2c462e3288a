// Stubs of list building (boxes, glue, kerns, penalties, paragraphs, the
// character loop). Each is what the main loop's table calls for its
// command; the list-building module replaces each body here by the real
// routine (same name, same signature) and removes it from this file.
// Every stub stops with the "not yet built" report.
#pragma once

#include "engine/core/memory/memword.h"

// A new paragraph, indented or not (the token that started it is read again).
void newparagraph(bool indented);
// The character loop, from the character curchr in horizontal mode.
void charloop();
// A vertical-mode command in horizontal mode: the paragraph ends first.
void headforvmode();
// The box command (modifier curchr) with box context 0.
void beginbox();
// The box scanned next goes to box context boxcontext (a move, a leader,
// the ship-out).
void scanbox(integer boxcontext);
void unpackage();
void deletelast();
void appendglue();
void appendkern();
void appendpenalty();
void indentinhmode();
void appenditaliccorrection();
void makeaccent();
void appenddiscretionary();
void begininsertoradjust();
// The paragraph end in horizontal mode.
void endgraf();
