// What the DVI writer reads of the fonts: whether a character exists and
// its width, and what a font definition carries. Inline over the font
// arrays, so that the writer's character loop costs no call.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"
#include "engine/typesetter/fonts/fonts.h"

struct dvi_glyph {
  bool exists;
  scaled width;
};
struct dvi_font_data {
  uint8_t check[4];
  scaled size, dsize;
  strnumber area, name;
};

// Character c of font f as the font has it (no substitution): it exists
// when it lies in the font's range and its character word has a width.
inline dvi_glyph dviglyph(int32_t f, int c) {
  if (c < fontbc[f] || c > fontec[f]) return {false, 0};
  const fontinfoword ci = rawcharinfo(f, c);
  if (!charexists(ci)) return {false, 0};
  return {true, charwidth(f, ci)};
}

inline dvi_font_data dvifontdata(int32_t f) {
  const fontinfoword c = fontcheck[f];
  return {{static_cast<uint8_t>(c.b0()), static_cast<uint8_t>(c.b1()), static_cast<uint8_t>(c.b2()),
           static_cast<uint8_t>(c.b3())},
          fontsize[f],
          fontdsize[f],
          fontarea[f],
          fontname[f]};
}

inline int32_t dvifontcount() { return fontptr; }
