// INTERIM until the font loader lands: the two font routines the word
// builder calls. Removed at the merge with the font module.
#pragma once
#include "engine/typesetter/fonts/fonts.h"
void zcharwarning(internalfont f, integer c);
void printfontnameandsize(internalfont f);
