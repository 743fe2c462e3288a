// The dump of a Type 1 font: its clear-text part, its decrypted private
// part with every Subrs and CharStrings entry decoded to charstring text,
// and its trailer; and the same for every font file embedded in a PDF.
#pragma once

#include <string>

#include "tools/vykt1/t1file.h"

namespace vykt1 {

std::string dump_font(const font_parts& f);

// The dumps of a PDF's embedded Type 1 font files (the streams with a
// /Length1), each after a line with its three lengths and the stream's
// CRC-32; false with the reason in *error.
bool dump_pdf(const std::string& pdf, std::string* out, std::string* error);

}  // namespace vykt1
