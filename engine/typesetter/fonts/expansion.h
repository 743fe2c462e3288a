// Font expansion: the instances of a font's metrics stretched or shrunk by
// a signed ratio in thousandths (metric files named after the base font
// with "+20" or "-20" after the name), chained to their base font, and the
// amounts the line breaker and the packager ask for.
//
// Owns: the list of instances that could not be loaded (each is reported
// once; later requests keep the base font).
// Reads and writes: the expansion arrays of the font arrays (fonts.h):
// pdffontlink (a base font's chain of instances), pdfmaxfontstretch and
// pdfmaxfontshrink (the instances at the limits), pdffontstep,
// pdfexpandfactor and pdfexpandratio. Loads fonts through the loader.
//
// Invariants: an instance has a ratio other than 0 and sits on exactly one
// chain; the null font is never on a chain and never gets a ratio.
#pragma once

#include "engine/core/memory/memword.h"
#include "engine/typesetter/fonts/fonts.h"

// How far character c of f stretches (shrinks) at f's limits: the
// difference of its widths in the limit instance and in f, scaled by c's
// expansion code (clamped to 0..1000). 0 when f has no such limit.
scaled zcharstretchamount(internalfont f, integer c);
scaled zcharshrinkamount(internalfont f, integer c);
// The loaded font of f's metrics expanded by e at f's size, or the null
// font (after the loader's report) when its metric file cannot be loaded.
internalfont zreadexpandfont(internalfont f, integer e);
// Instance k of base f takes ratio e and f's step and factor.
void zsetexpandparam(internalfont k, internalfont f, integer e);
// The instance of f for ratio e, found on f's chain or loaded and chained;
// the null font when it cannot be loaded.
internalfont znewexfont(internalfont f, integer e);
// e rounded to the nearest multiple of f's step (halves away from 0) and
// limited by m (m is the limit on e's side, with e's sign).
integer zgetexpandvalue(internalfont f, integer e, integer m);
// The font that realises expansion e of f (f itself for 0, or when no
// instance can be had). A font never given limits is a fatal error.
internalfont zexpandfont(internalfont f, integer e);
// The expansion, in thousandths, that the PDF writer gives f's glyphs:
// its ratio times its factor, rounded to its step. 0 for a font that is
// not an instance.
integer zgetexpandfactor(internalfont f);
// Gives f expansion limits (each in thousandths, clamped to 0..1000 by the
// caller, step above 0): stretch and shrink rounded down to multiples of
// the step, their instances loaded; a limit of 0 takes that side away.
void set_expansion_limits(internalfont f, integer stretch, integer shrink, integer step,
                          integer factor);
// The state of a fresh run (no instance has failed yet).
void initialize_expansion();
