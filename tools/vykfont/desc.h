// The font description that `vykfont make` reads (see tools/README.md).
#pragma once

#include <string>

#include "tools/vykfont/tfm.h"

namespace vykfont {

// Reads the description in the file at path (with the files it includes);
// false and a message naming the file and line on a mistake.
bool read_description(const std::string& path, font_spec& font, std::string& error);

}  // namespace vykfont
