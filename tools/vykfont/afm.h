// `vykfont import`: a font from an AFM file, with its encoding.
#pragma once

#include <array>
#include <string>

#include "tools/vykfont/tfm.h"

namespace vykfont {

struct imported_font {
  font_spec font;                       // design size 10pt
  std::string ps_name;                  // the PostScript name
  std::array<std::string, 256> encoding;  // glyph name by code, "" unused
};

// Reads the AFM at path; false and a message when it cannot be used.
// With expand not 0 the font is stretched (shrunk, for a negative value)
// horizontally by expand thousandths: widths, italic corrections, kerns,
// slant and the horizontal parameters, as an expanded instance's metrics.
bool import_afm(const std::string& path, imported_font& out, std::string& error, int expand = 0);

// The text of an encoding file for enc, under the PostScript name encname.
std::string encoding_file(const std::string& encname, const std::array<std::string, 256>& enc);

}  // namespace vykfont
