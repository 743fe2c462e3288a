// Loading fonts, character nodes, missing characters, and the font
// commands: definition, parameters, hyphen and skew characters.
//
// Owns no tables of its own: it fills and reads the font arrays (fonts.h).
// Reads and writes the table of equivalents (font identifiers and the
// names being defined), the string pool (names), main memory (character
// nodes, the cached interword glue).
#pragma once

#include "engine/core/memory/memword.h"
#include "engine/typesetter/fonts/fonts.h"

// The font of metric file area+name at size s, loaded: s >= 0 the size
// itself, -1000 the design size, other negative s the design size times
// -s/1000. u names the font in messages. After any failure, an ordinary
// error and the null font.
internalfont zreadfontinfo(pointer u, strnumber nom, strnumber aire, scaled s);
// Reports that f has no character c (when lost characters are traced).
void zcharwarning(internalfont f, integer c);
// A character node of f and c when c (after substitution) exists in f;
// else the warning and null.
pointer znewcharacter(internalfont f, integer c);

// Font definition (the loadfont command) with prefix bits a.
void znewfont(int32_t a);
// The font-memory index of parameter n of f for reading or writing;
// the parameters of the last font loaded grow to n. fmemptr (after an
// error) when f has no such parameter. Writing a space parameter drops
// the font's cached interword glue.
integer fontdimenindex(bool writing, integer n, internalfont f);
// The font-parameter assignment and the hyphen/skew character assignment.
void assignfontdimen();
void assignfontint();

// The interword glue of f, made from its space parameters at first use
// and kept in fontglue[f] (which owns that reference).
pointer fontspaceglue(internalfont f);

// Font f's file name, and " at SIZEpt" when that is not its design size.
void printfontnameandsize(internalfont f);
