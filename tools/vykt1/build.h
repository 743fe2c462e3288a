// The Type 1 builder: a font program from a description of its glyphs as
// charstring text (tools/README.md, "vykt1"), with the eexec and
// charstring encryption done right.
#pragma once

#include <string>

#include "tools/vykt1/t1file.h"

namespace vykt1 {

// The font of a description; false with "line N: reason" in *error.
bool build_font(const std::string& description, font_parts* out, std::string* error);

}  // namespace vykt1
