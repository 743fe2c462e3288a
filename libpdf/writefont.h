// Fonts in PDF pages: each mapped font's PDF font object (fonts of one
// metric file at several sizes share one, owned by the first used), the
// /Font resources of the page being written, and at the end of the run the
// font dictionaries with their widths, descriptors and encodings, and the
// Type 1 font files of the map entries, embedded whole or as subsets named
// by a six-letter tag (writet1.h).
//
// Owns: the list of owners used on the current page, the subset tags of
// the map entries.
// Reads and fills: pdffontnum (fonts.h: > 0 the owner's object, < 0 minus
// the owning font), pdfcharused, the font map (mapfile.h).
#pragma once

#include "engine/core/memory/memword.h"
#include "engine/typesetter/fonts/fonts.h"

// The font of a PDF font command or conversion: the null font has no PDF
// font, a fatal error.
void pdf_check_font_ident(integer f);
// The font that owns f's PDF object, set up at f's first use on a page
// (a font with no map entry stops: bitmap fonts are not built yet).
integer pdf_font_owner(integer f);
// The owner of f once f was selected (the text object selects before the
// first character is written).
inline integer pdf_char_owner(integer f) { return pdffontnum[f] < 0 ? -pdffontnum[f] : f; }
// Records owner o as used on the current page.
void pdf_page_uses_font(integer o);
// Writes the "/Font << ... >>" entry of the page's resources (when any font
// was used) and starts the next page's list.
void pdf_write_font_resources();
// The resource name of owner o: "/", the unique prefix, "F", o and the
// tag of an expanded instance.
void pdf_print_font_name(integer o);
// The tag of expanded instance f: its signed ratio ("+20", "-20"); nothing
// for a font that is not an instance.
void zpdfprintfonttag(integer f);
// The font dictionary (and descriptor) of owner f as object objnum.
void dopdffont(integer objnum, integer f);
// The font steps of the end of the run: every font object, then the
// encodings they name.
void pdf_write_fonts();
void initialize_writefont();
