// Virtual fonts in PDF pages: which kind a font is, decided at its first
// use in a PDF page. A font with a virtual-font file would be drawn by
// playing its packets, which is not built yet: such a font stops the run
// there, naming what is missing.
//
// Reads and writes: pdffonttype (fonts.h).
#pragma once

#include "engine/core/memory/memword.h"
#include "engine/typesetter/fonts/fonts.h"

namespace pdffontkind {
constexpr uint8_t unexamined = 0, virtual_font = 1, real = 2;  // pdffonttype
}

// Looks for f's virtual-font file: none makes f a real font; one stops.
void pdf_examine_font_kind(integer f);

// Makes sure f's kind is known before its characters are written.
inline void pdf_check_font_kind(integer f) {
  if (pdffonttype[f] == pdffontkind::unexamined) pdf_examine_font_kind(f);
}
