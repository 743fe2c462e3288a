// The font arrays: font memory (fontinfo) and the per-font arrays that
// describe every loaded font, with the accessors every consumer of
// character metrics goes through.
//
// Owns: fontinfo, fmemptr, fontptr and every per-font array below
// (including the PDF, expansion and virtual-font ones, which the PDF side
// fills), and the start-up allocation of them all.
// Reads: fontmax and fontmemsize (size variables), quilbenabledp
// (character substitution), the substitution codes of the equivalents.
//
// Invariants: fonts 0..fontptr are loaded; font 0 is the null font (no
// characters, seven zero parameters in words 0..6). A font owns one
// contiguous stretch of fontinfo below fmemptr; its base indices point into
// it, with kernbase offset by -kern_base_offset so that a kern instruction's
// operation byte (128 or more) indexes the kerns directly. Words are never
// released. fontparams[f] >= 7, and only the last font loaded may grow its
// parameters (the new words go at fmemptr).
#pragma once

#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/memory/memword.h"
#include "engine/core/tables/primitives.h"

// ---------------------------------------------------------------------------
// The font word: a scaled value, or four bytes b0..b3 with b0 the most
// significant. As a plain 32-bit unit its format-file bytes are big-endian
// like every other 4-byte item.
struct fontinfoword {
  uint32_t bits = 0;

  scaled sc() const { return static_cast<scaled>(bits); }
  void setsc(scaled v) { bits = static_cast<uint32_t>(v); }
  int b0() const { return static_cast<int>(bits >> 24); }
  int b1() const { return static_cast<int>((bits >> 16) & 0xFFu); }
  int b2() const { return static_cast<int>((bits >> 8) & 0xFFu); }
  int b3() const { return static_cast<int>(bits & 0xFFu); }
  static fontinfoword of_bytes(int a, int b, int c, int d) {
    return fontinfoword{(static_cast<uint32_t>(a & 0xFF) << 24) |
                        (static_cast<uint32_t>(b & 0xFF) << 16) |
                        (static_cast<uint32_t>(c & 0xFF) << 8) | static_cast<uint32_t>(d & 0xFF)};
  }
};
static_assert(sizeof(fontinfoword) == 4, "a font word is 4 bytes");

using internalfont = int32_t;  // a font number, 0..fontmax

namespace fontlayout {
constexpr internalfont null_font = 0;
constexpr int32_t null_font_words = 7;       // the null font's seven parameters
constexpr int32_t kern_base_offset = 32768;  // 256 * the kern flag 128
constexpr int32_t non_char = 256;            // "no boundary character"
constexpr int32_t no_label = 0;              // bcharlabel of a font without a left boundary
constexpr int32_t default_hyphen_char = '-'; // the null font's
constexpr int32_t default_skew_char = -1;
constexpr int32_t stop_flag = 128;           // skip byte of a program's last instruction
constexpr int32_t kern_flag = 128;           // operation byte of a kern
constexpr int32_t char_used_bytes = 32;      // pdfcharused: one bit per code
constexpr int32_t char_map_bytes = 33;       // pdfcharmap: codes 0..32
// Character tags (the low two bits of b2 of a character's word).
constexpr int32_t no_tag = 0, lig_tag = 1, list_tag = 2, ext_tag = 3;
}  // namespace fontlayout

// ---- allocated at start-up (INI) or by the format loader ----
extern fontinfoword* fontinfo;   // font memory, 0..fontmemsize
extern integer fmemptr;          // first unused word of fontinfo
extern internalfont fontptr;     // largest font number in use
extern fontinfoword* fontcheck;  // check sum of the metric file
extern scaled* fontsize;         // size at which the font is used
extern scaled* fontdsize;        // design size
extern integer* fontparams;      // number of parameters, at least 7
extern uint16_t* fontname;       // file name as given (string number)
extern uint16_t* fontarea;       // directory as given (string number)
extern uint8_t* fontbc;          // smallest character code
extern uint8_t* fontec;          // largest character code
extern pointer* fontglue;        // interword glue, built on first use (null until then)
extern integer* fontused;        // the font was used on an output page
extern integer* hyphenchar;      // hyphen character (-1 or out of range: none)
extern integer* skewchar;        // skew character for accents in math
extern integer* bcharlabel;      // start of the left-boundary program, 0 = none
extern uint16_t* fontbchar;      // right boundary character, 256 = none
extern uint16_t* fontfalsebchar; // the boundary character when not a real one, else 256
extern integer* charbase;        // character word of code c at charbase[f] + c
extern integer* widthbase;       // widths
extern integer* heightbase;      // heights
extern integer* depthbase;       // depths
extern integer* italicbase;      // italic corrections
extern integer* ligkernbase;     // lig/kern instructions
extern integer* kernbase;        // kerns, offset by -kern_base_offset
extern integer* extenbase;       // extensible recipes
extern integer* parambase;       // parameter k at parambase[f] + k
// The PDF side's per-font values (filled by the PDF back end).
extern uint8_t (*pdfcharused)[fontlayout::char_used_bytes];  // codes written, one bit each
extern uint8_t (*pdfcharmap)[fontlayout::char_map_bytes];    // code written for 0..32
extern scaled* pdffontsize;      // size as written in the content stream
extern integer* pdffontnum;      // font object number, or minus the font sharing it
extern integer* pdffontmap;      // font-map entry, -1 not looked up yet
extern integer* pdffontlink;     // next expanded instance of a base font
extern integer* pdfmaxfontstretch;  // the instance at the largest stretch
extern integer* pdfmaxfontshrink;   // the instance at the largest shrink
extern integer* pdffontstep;     // expansion step (thousandths)
extern integer* pdfexpandfactor; // expansion factor (thousandths)
extern integer* pdfexpandratio;  // expansion ratio of this instance (thousandths)
extern uint8_t* pdffonttype;     // 0 not examined, 1 virtual, 2 real
// Virtual fonts.
extern integer* vfpacketbase;    // the font's packets
extern integer* vfdefaultfont;   // the first local font
extern integer* vflocalfontnum;  // number of local fonts
extern integer* vfefnts;         // local fonts: engine font numbers
extern integer* vfifnts;         // local fonts: their numbers in the VF file

// The character word with all four bytes 0: "no such character".
constexpr fontinfoword nullcharacter{};

// ---------------------------------------------------------------------------
// Start-up.

// fontinfo for words 0..words (contents zero).
void allocfontinfo(integer words);
// Every per-font array for fonts 0..fontmax, zeroed, and the PDF values as
// at start-up (identity character maps, font maps not looked up).
void allocfontarrays();
// fontused for fonts 0..fontmax, all cleared.
void allocfontused();
// The null font as the only font: fontptr 0, fmemptr 7.
void makenullfont();
// The font tables hold together (bounds, bases within font memory).
bool checkfonts();

// ---------------------------------------------------------------------------
// Character substitution. The out-of-line workers run only when
// substitution is on; the inline forms cost one test otherwise.
integer zeffectivecharsubst(bool errp, internalfont f, integer c);
fontinfoword zeffectivecharinfosubst(internalfont f, integer c);

// The code whose metrics f uses for c (errp: report a missing character).
inline integer zeffectivechar(bool errp, internalfont f, integer c) {
  if (!quilbenabledp) [[likely]] return c;
  return zeffectivecharsubst(errp, f, c);
}
// c's character word after substitution (nullcharacter when none; without
// substitution the word is read with no range test).
inline fontinfoword zeffectivecharinfo(internalfont f, integer c) {
  if (!quilbenabledp) [[likely]] return fontinfo[charbase[f] + c];
  return zeffectivecharinfosubst(f, c);
}

// ---------------------------------------------------------------------------
// Character words and what they lead to.

// The character word of c in f, as every metric lookup reads it.
inline fontinfoword charinfo(internalfont f, integer c) {
  return fontinfo[charbase[f] + zeffectivechar(true, f, c)];
}
// The word of c as stored, without substitution (the loader, the tests).
inline fontinfoword rawcharinfo(internalfont f, integer c) { return fontinfo[charbase[f] + c]; }

inline bool charexists(fontinfoword ci) { return ci.b0() > 0; }
inline int chartag(fontinfoword ci) { return ci.b2() % 4; }
inline int heightdepth(fontinfoword ci) { return ci.b1(); }
inline int rembyte(fontinfoword w) { return w.b3(); }

inline scaled charwidth(internalfont f, fontinfoword ci) {
  return fontinfo[widthbase[f] + ci.b0()].sc();
}
inline scaled charheight(internalfont f, int hd) { return fontinfo[heightbase[f] + hd / 16].sc(); }
inline scaled chardepth(internalfont f, int hd) { return fontinfo[depthbase[f] + hd % 16].sc(); }
inline scaled charitalic(internalfont f, fontinfoword ci) {
  return fontinfo[italicbase[f] + ci.b2() / 4].sc();
}

// c lies in f's range and exists there (no substitution).
inline bool rawcharexists(internalfont f, integer c) {
  return c >= fontbc[f] && c <= fontec[f] && charexists(rawcharinfo(f, c));
}
// c lies in f's range and f can set it, itself or through substitution
// (the glyph test). Like a character node, it asks for the substitute
// without the missing-character report, so that a missing character is
// never taken for the font's smallest one.
inline bool fontcharexists(internalfont f, integer c) {
  return c >= fontbc[f] && c <= fontec[f] && rawcharexists(f, zeffectivechar(false, f, c));
}

// Lig/kern instructions: skip byte, next character, operation byte, remainder.
inline int skipbyte(fontinfoword w) { return w.b0(); }
inline int nextchar(fontinfoword w) { return w.b1(); }
inline int opbyte(fontinfoword w) { return w.b2(); }
inline bool iskern(fontinfoword w) { return w.b2() >= fontlayout::kern_flag; }
// Index of the first instruction of c's program (ci has lig_tag).
inline integer ligkernstart(internalfont f, fontinfoword ci) {
  return ligkernbase[f] + rembyte(ci);
}
// Index of the real first instruction when the first one is an indirection.
inline integer ligkernrestart(internalfont f, fontinfoword w) {
  return ligkernbase[f] + 256 * opbyte(w) + rembyte(w);
}
// The kern of a kern instruction.
inline scaled charkern(internalfont f, fontinfoword w) {
  return fontinfo[kernbase[f] + 256 * opbyte(w) + rembyte(w)].sc();
}
// The extensible recipe of a character with ext_tag, and its pieces.
inline fontinfoword extrecipe(internalfont f, fontinfoword ci) {
  return fontinfo[extenbase[f] + rembyte(ci)];
}
inline int exttop(fontinfoword r) { return r.b0(); }
inline int extmid(fontinfoword r) { return r.b1(); }
inline int extbot(fontinfoword r) { return r.b2(); }
inline int extrep(fontinfoword r) { return r.b3(); }

// ---------------------------------------------------------------------------
// Font parameters by number (layout::font_param) and by name.

// The fontinfo index of parameter n of f.
inline integer paramindex(integer n, internalfont f) { return n + parambase[f]; }
inline scaled param(integer n, internalfont f) { return fontinfo[n + parambase[f]].sc(); }
inline scaled slant(internalfont f) { return param(layout::font_param::slant, f); }
inline scaled space(internalfont f) { return param(layout::font_param::space, f); }
inline scaled spacestretch(internalfont f) { return param(layout::font_param::space_stretch, f); }
inline scaled spaceshrink(internalfont f) { return param(layout::font_param::space_shrink, f); }
inline scaled xheight(internalfont f) { return param(layout::font_param::x_height, f); }
inline scaled quad(internalfont f) { return param(layout::font_param::quad, f); }
inline scaled extraspace(internalfont f) { return param(layout::font_param::extra_space, f); }
