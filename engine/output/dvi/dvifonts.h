// What the DVI writer reads of the fonts: whether a character exists and
// its width, and what a font definition carries. Kept to this one header so
// that the writer's character loop sees the font arrays directly.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

struct dvi_glyph {
  bool exists;
  scaled width;
};
struct dvi_font_data {
  uint8_t check[4];
  scaled size, dsize;
  strnumber area, name;
};

dvi_glyph dviglyph(int32_t f, int c);
dvi_font_data dvifontdata(int32_t f);
int32_t dvifontcount();  // the highest font number in use
