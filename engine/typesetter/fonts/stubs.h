// Stubs of the font module: what other modules read from the font arrays
// before those arrays exist. Only the null font is known; a routine that
// needs a loaded font stops with the "not yet built" report. The font
// module replaces each body here by the real routine (same name, same
// signature) and removes it from this file.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"
#include "engine/core/diagnostics/display.h"

// Parameter n (font_param::...) of font f, n within the font's count. The
// null font's seven parameters are zero.
scaled fontparam(integer f, integer n);
// The rest of the font-dimension reference once n and f are scanned: the
// font-memory index of the parameter (fmemptr, after the error, when
// there is no such parameter). Stub: stops.
integer fontdimenindex(bool writing, integer n, integer f);
// Reading a font parameter: clears the word at fmemptr, then the scaled
// value of font memory word k. Stub: stops.
scaled fontdimenvalue(integer k);
// The hyphen character (which 0) or skew character (which 1) of font f.
// Stub: stops.
integer fontinteger(integer f, int32_t which);
// Width (0), height (1), depth (2) or italic correction (3) of character
// c in font f after substitution; 0 outside the font's range. Stub: stops.
scaled chardimension(integer f, integer c, int32_t which);
// Character c exists in font f (after character substitution). Stub: stops.
bool fontcharexists(integer f, integer c);
// The interword glue of font f, made from its parameters at first use and
// kept in the font arrays (which own that reference). Stub: stops.
pointer fontspaceglue(integer f);
// Font f's name, size and design size for the displays. Stub: the
// identifier's text as name, sizes 0 (only the null font exists).
font_view fontview(int32_t f);
// Words of font memory in use and the last font loaded, for the
// statistics. Stub: the null font's 7 words, font 0.
integer fontmemoryused();
integer lastfontloaded();
