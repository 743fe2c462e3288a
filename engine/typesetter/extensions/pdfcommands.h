// The PDF extension commands (codes 6-31 of the extension command): each
// first checks that the document is written as PDF; \pdfcode appends a
// literal node; \pdfembedglyphs marks the characters of its text as used
// in a font. The other PDF commands are not built yet and stop loudly.
#pragma once

#include "engine/core/memory/memword.h"

namespace pdfcode {
constexpr int32_t embed_glyphs = 30;  // the extension modifier of \pdfembedglyphs
constexpr int32_t set_expansion = 31; // of \pdfsetexpansion
}

// Stops the run unless PDF output is selected, naming command s.
void zcheckpdfoutput(strnumber s);
// The PDF command with modifier curchr.
void pdfextension();
