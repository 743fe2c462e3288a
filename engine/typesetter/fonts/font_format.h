// The format section of the fonts: the font words, then the per-font
// arrays of fonts 0 .. fontptr (index 0 is the null font).
#pragma once

class fmt_dumper;
class fmt_undumper;

bool font_format_section(fmt_dumper& io);
bool font_format_section(fmt_undumper& io);
