// The PDF file and the content streams: opening the file, emptying the
// buffer into it (plainly or through the compressor), streams with their
// patched lengths, real numbers in big points, the content origin, the
// text state machine (text objects, kerning arrays, text moves), rules,
// rectangles and the small entry writers.
//
// Owns: pdffile, pdffilename, zipwritestate, pdfstreamlength,
// pdfstreamlengthoffset, pdfsaveoffset, the text state (pdforiginh/v,
// pdfh/v, pdflasth/v, pdfdoingtext, pdfdoingstring, pdff, pdffontchanged,
// pdffirstspacecorr) and minbpval.
// Reads: curh, curv (the list writers' position, shipout.h), integer parameters 17
// (magnification), 57 (compression) and 58 (decimal digits), the
// configuration's header-version value.
// Dimensions become big points by dividing by one hundred big points with
// two more digits, so a written number is exact to its last digit and the
// residue of every move stays in the later coordinates: a move adds what
// the file says (scaledout), never the exact request.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/memory/memword.h"

constexpr scaled dim1bp = 65782;  // one big point, rounded: the thin-rule threshold
// The "/Length" line ends in ten blanks the length is patched over, then
// the line end: its placeholder starts this many bytes before the line's end.
constexpr int64_t stream_length_placeholder_back = 11;

// ---- changes during a run ----
extern FILE* pdffile;                  // the PDF file; null until opened
extern strnumber pdffilename;          // its name as opened; 0 until then
extern integer zipwritestate;          // 0 plain, 1 through the compressor, 2 finish it,
                                       // 3 a page's content kept back (pagezip.h)
extern int64_t pdfstreamlength;        // bytes of the current stream's data
extern int64_t pdfstreamlengthoffset;  // offset of its ten-character length placeholder
extern int64_t pdfsaveoffset;          // offset of a plain stream's first data byte
extern scaled pdforiginh, pdforiginv;  // where the content origin lies
extern scaled pdfh, pdfv;              // the reader's text position after what was written
extern scaled pdflasth, pdflastv;      // the text position at the last text move
extern bool pdfdoingtext;              // a text object is open
extern bool pdfdoingstring;            // a kerning array with an open string is open
extern integer pdff;        // font of the last selection in this text object
extern bool pdffontchanged;            // a font was selected since the last move
extern integer pdffirstspacecorr;      // the kern that opened the current array
extern scaled minbpval;                // the smallest distance the digits can express

// Text state and stream state as at start-up (the file stays as it is).
void initialize_pdf_stream();

// The decimal digits of real numbers: integer parameter 58 clamped to 0..5.
integer pdf_decimal_digits();
// minbpval for the digits in force (each page and form recomputes it).
void pdf_set_minbpval();

// Opens the PDF file once; that fixes the output format (a DVI file
// already open is the fatal output-format error).
void ensurepdfopen();
void pdfbeginstream();
void pdfendstream();

void zpdfprintbp(scaled s);
void zpdfprintmagbp(scaled s);

void pdfsetorigin();
void pdfbegintext();
void pdfendtext();
// Opens or continues the kerning array for a character of font f at curh,
// curv: a text move when the line changes, a kern for a horizontal gap.
void pdfbeginstring(integer f, scaled size);
// Selects font f in the text object at its size ("/Fn size Tf") and adds
// its owner to the page's font resources.
void pdfsetfont(integer f);
void pdfendstring();
void zpdfmoveto(integer v, scaled vout);
// Advances pdfh by a character width as the reader computes it from a
// width rounded to thousandths of the font size.
void pdf_add_char_width(scaled w, scaled size);

// A rule with lower-left corner (x, y), the current position.
void zpdfsetrule(scaled x, scaled y, scaled w, scaled h);
// The rectangle entry of an annotation: corners in the PDF frame.
void zpdfrectangle(scaled left, scaled top, scaled right, scaled bottom);

// "/key value" entries; the ln forms end the line.
void zpdfintentry(strnumber key, integer v);
void zpdfintentryln(strnumber key, integer v);
void zpdfindirect(strnumber key, integer n);
void zpdfindirectln(strnumber key, integer n);
void zpdfprintstr(strnumber s);
void zpdfprintstrln(strnumber s);
void zpdfstrentry(strnumber key, strnumber s);
void zpdfstrentryln(strnumber key, strnumber s);
// "N 0 R" followed by a blank.
void pdf_print_ref(integer n);
