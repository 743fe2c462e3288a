// The font arrays: their storage, their start-up allocation, the null font,
// the invariant checker and character substitution.
//
// Owns the globals declared in fonts.h. Every array is allocated anew by
// the start-up sequence or the format loader (a second allocation replaces
// the first) and lives until the end of the run.
#include "engine/typesetter/fonts/fonts.h"

#include <cstring>

#include "engine/core/diagnostics/tracing.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"

using namespace fontlayout;

// These pointers are null until the matching allocator runs: allocfontinfo for the font words,
// allocfontused for fontused, allocfontarrays for the per-font arrays.
fontinfoword* fontinfo = nullptr;
integer fmemptr = 0;
internalfont fontptr = 0;
fontinfoword* fontcheck = nullptr;
scaled* fontsize = nullptr;
scaled* fontdsize = nullptr;
integer* fontparams = nullptr;
uint16_t* fontname = nullptr;
uint16_t* fontarea = nullptr;
uint8_t* fontbc = nullptr;
uint8_t* fontec = nullptr;
pointer* fontglue = nullptr;
integer* fontused = nullptr;
integer* hyphenchar = nullptr;
integer* skewchar = nullptr;
integer* bcharlabel = nullptr;
uint16_t* fontbchar = nullptr;
uint16_t* fontfalsebchar = nullptr;
integer* charbase = nullptr;
integer* widthbase = nullptr;
integer* heightbase = nullptr;
integer* depthbase = nullptr;
integer* italicbase = nullptr;
integer* ligkernbase = nullptr;
integer* kernbase = nullptr;
integer* extenbase = nullptr;
integer* parambase = nullptr;
uint8_t (*pdfcharused)[char_used_bytes] = nullptr;
uint8_t (*pdfcharmap)[char_map_bytes] = nullptr;
scaled* pdffontsize = nullptr;
integer* pdffontnum = nullptr;
integer* pdffontmap = nullptr;
integer* pdffontlink = nullptr;
integer* pdfmaxfontstretch = nullptr;
integer* pdfmaxfontshrink = nullptr;
integer* pdffontstep = nullptr;
integer* pdfexpandfactor = nullptr;
integer* pdfexpandratio = nullptr;
uint8_t* pdffonttype = nullptr;
integer* vfpacketbase = nullptr;
integer* vfdefaultfont = nullptr;
integer* vflocalfontnum = nullptr;
integer* vfefnts = nullptr;
integer* vfifnts = nullptr;

namespace {

// Replaces p by n zeroed elements.
template <class T>
void renew(T*& p, size_t n) {
  // Deleting null does nothing, so the first allocation takes the same path as a later one. The
  // old elements are not copied.
  delete[] p;
  p = new T[n]();
}

// Font 0 needs an entry too: a fontmax of 10 gives 11 elements, indexed 0 to 10.
size_t font_count() { return static_cast<size_t>(fontmax) + 1; }

}  // namespace

void allocfontinfo(integer words) { renew(fontinfo, static_cast<size_t>(words) + 1); }

// Sizes come from fontmax at the time of the call, so it must be raised first. Entries already
// filled are lost and must be written again.
void allocfontarrays() {
  const size_t n = font_count();
  renew(fontcheck, n);
  // The lists hold addresses so that renew changes the globals themselves. The scaled and pointer
  // arrays fit in a list of integer** only while those types are the same as integer.
  for (integer** a : {&fontsize, &fontdsize, &fontparams, &fontglue, &hyphenchar, &skewchar,
                      &bcharlabel, &charbase, &widthbase, &heightbase, &depthbase, &italicbase,
                      &ligkernbase, &kernbase, &extenbase, &parambase})
    renew(*a, n);
  for (uint16_t** a : {&fontname, &fontarea, &fontbchar, &fontfalsebchar}) renew(*a, n);
  renew(fontbc, n);
  renew(fontec, n);
  renew(pdfcharused, n);
  renew(pdfcharmap, n);
  for (integer** a : {&pdffontsize, &pdffontnum, &pdffontmap, &pdffontlink, &pdfmaxfontstretch,
                      &pdfmaxfontshrink, &pdffontstep, &pdfexpandfactor, &pdfexpandratio,
                      &vfpacketbase, &vfdefaultfont, &vflocalfontnum, &vfefnts, &vfifnts})
    renew(*a, n);
  renew(pdffonttype, n);
  // Zero is the wrong start for these two arrays: each character map begins as the identity (entry
  // 65 holds 65), and pdffontmap begins at -1.
  for (size_t f = 0; f < n; ++f) {
    for (int k = 0; k < char_map_bytes; ++k) pdfcharmap[f][k] = static_cast<uint8_t>(k);
    pdffontmap[f] = -1;
  }
}

void allocfontused() { renew(fontused, font_count()); }

// Both allocators must have run, since entry 0 and the first font words are written here.
// Resetting fontptr and fmemptr drops every font above 0.
void makenullfont() {
  const internalfont f = null_font;
  fontptr = f;
  fmemptr = null_font_words;
  fontname[f] = static_cast<uint16_t>(txt::prim_nofont);
  fontarea[f] = static_cast<uint16_t>(empty_string);
  hyphenchar[f] = default_hyphen_char;
  skewchar[f] = default_skew_char;
  bcharlabel[f] = no_label;
  fontbchar[f] = non_char;
  fontfalsebchar[f] = non_char;
  // A first code above the last makes the character range empty, which also lets checkfonts skip
  // its test of the bases.
  fontbc[f] = 1;
  fontec[f] = 0;
  fontsize[f] = 0;
  fontdsize[f] = 0;
  charbase[f] = widthbase[f] = heightbase[f] = depthbase[f] = 0;
  italicbase[f] = ligkernbase[f] = kernbase[f] = extenbase[f] = 0;
  fontglue[f] = null;
  fontparams[f] = layout::font_param::count;
  // Parameters count from 1, so a base of -1 puts parameter 1 in fontinfo[0].
  parambase[f] = -1;
  for (integer k = 0; k < null_font_words; ++k) fontinfo[k] = fontinfoword{};
}

bool checkfonts() {
  if (fontptr < 0 || fontptr > fontmax) return false;
  // fmemptr is the next free word. It may equal fontmemsize + 1, the number of words allocated,
  // when the last one is taken.
  if (fmemptr < null_font_words || fmemptr > fontmemsize + 1) return false;
  for (internalfont f = 0; f <= fontptr; ++f) {
    if (fontparams[f] < layout::font_param::count) return false;
    if (parambase[f] + fontparams[f] >= fmemptr) return false;
    // charbase alone may be negative; only its sum with the first code must not be. A base of -30
    // with first code 33 gives index 3.
    if (fontbc[f] <= fontec[f] && (charbase[f] + fontbc[f] < 0 || widthbase[f] > fmemptr))
      return false;
    if (fontbchar[f] > non_char || fontfalsebchar[f] > non_char) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Character substitution (on only when quilbenabledp is set).

namespace {

// The base character that code c may be replaced by, or -1.
integer substitute_of(integer c) {
  if (c < int_par(layout::intpar::subst_low) || c > int_par(layout::intpar::subst_high))
    return -1;
  // Only the low byte names the base: 833 is 3 * 256 + 65 and yields 65. A code of 256 yields 0, a
  // valid base, so callers test for >= 0.
  const integer code = substcode(c);
  return code > 0 ? code % 256 : -1;
}

void report_no_substitute(internalfont f, integer c) {
  begindiagnostic();
  zprintnl(txt::fnt_missing_char);
  zprint(txt::fnt_no_substitute);
  zprint(c);
  zprint(txt::fnt_in_font);
  zprint(fontname[f]);
  zprintchar('!');
  zenddiagnostic(false);
}

}  // namespace

// A character the font has wins over its substitute. With errp false nothing is reported, and the
// result may be a base or a code that f lacks, so the caller must still test that it exists.
integer zeffectivecharsubst(bool errp, internalfont f, integer c) {
  if (rawcharexists(f, c)) return c;
  const integer base = substitute_of(c);
  if (base >= 0 && (!errp || rawcharexists(f, base))) return base;
  if (!errp) return c;
  report_no_substitute(f, c);
  // The first code keeps a later table lookup inside the range of a font that has characters.
  return fontbc[f];
}

// Unlike the code lookup with errp false, this accepts a base only if f has it. Failure is silent
// and shows only as nullcharacter.
fontinfoword zeffectivecharinfosubst(internalfont f, integer c) {
  if (rawcharexists(f, c)) return rawcharinfo(f, c);
  const integer base = substitute_of(c);
  if (base >= 0 && rawcharexists(f, base)) return rawcharinfo(f, base);
  return nullcharacter;
}
