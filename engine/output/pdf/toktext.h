// Token lists as PDF text, and the literal and special writers: the text of
// a literal node, a special (\drivercode) in a PDF page, and the page
// entries and assets of the token parameters go through here.
//
// Owns: lasttokensstring.
// Writes the pool (a token list is shown into a new string, released after
// it is written), pdfbuf; ends the text object or moves the origin
// (stream.h) as a literal asks.
#pragma once

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern strnumber lasttokensstring;  // the string the last ztokenstostring made

// Token list p (after its reference count) shown into a new string.
strnumber ztokenstostring(pointer p);
// The text of token list p into the PDF buffer; nothing for an empty text.
void zpdfprinttoks(pointer p);
// The same, then a line feed when the text was not empty.
void pdf_print_toks_ln(pointer p);
inline void zpdfprinttoksln(pointer p) { pdf_print_toks_ln(p); }

// Writes s into the content stream. With resetorigin the text object ends
// and the origin moves to the current position first; a special must
// begin with one of the two prefixes (then a direct marker asks for no
// origin move) or is dropped, with a message when warn is true.
void zliteral(strnumber s, bool resetorigin, bool special, bool warn);
// A literal node (raw: no origin move) and a special node of a page.
void zpdfoutliteral(pointer p);
void zpdfspecial(pointer p);
