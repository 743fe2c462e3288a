// The format section of the fonts: the font words, then the per-font
// arrays of fonts 0 .. fontptr (index 0 is the null font).
//
// Until the font arrays exist, the section goes through the stand-in
// tables below: the dump writes what they hold (after reset: the null
// font only) and the load fills them, sized as the real tables will be.
// The font module puts its own arrays in their place.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/memory/memword.h"

class fmt_dumper;
class fmt_undumper;

namespace fmt_pending {

constexpr int32_t null_font_words = 7;  // font words of the null font
constexpr int32_t non_char = 256;       // "no boundary character"

// The per-font arrays, fontptr + 1 fonts.
struct font_tables {
  int32_t fmemptr = 0;              // words of fontinfo in use
  std::vector<int32_t> fontinfo;    // the font words
  int32_t fontptr = 0;              // the last font number
  std::vector<int32_t> fontcheck, fontsize, fontdsize, fontparams, hyphenchar, skewchar;
  std::vector<uint16_t> fontname, fontarea;  // string numbers
  std::vector<uint8_t> fontbc, fontec;
  std::vector<int32_t> charbase, widthbase, heightbase, depthbase, italicbase;
  std::vector<int32_t> ligkernbase, kernbase, extenbase, parambase;
  std::vector<int32_t> fontglue, bcharlabel;
  std::vector<uint16_t> fontbchar, fontfalsebchar;
};

extern font_tables fonts;

// The null font as the start-up sequence makes it.
void reset_fonts();

}  // namespace fmt_pending

bool font_format_section(fmt_dumper& io);
bool font_format_section(fmt_undumper& io);
