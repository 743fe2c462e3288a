// The format section of the fonts: the font words, then the per-font
// arrays of fonts 0 .. fontptr (index 0 is the null font).
#pragma once

#include <cstdint>

class fmt_dumper;
class fmt_undumper;

bool font_format_section(fmt_dumper& io);
bool font_format_section(fmt_undumper& io);
// After a load: the fonts' glue specifications (loadcheck.h).
bool verify_loaded_fonts();
// The last font number of the loaded fonts.
int32_t loaded_font_max();
