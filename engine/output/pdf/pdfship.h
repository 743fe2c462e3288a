// Ship-out of a box as a PDF page: the content stream written by walking
// the box's lists, the page dictionary, the page's resources.
//
// Owns: pdflastpage, pdflastpages, pdflaststream, curpagewidth,
// curpageheight, curhoffset, curvoffset, pdfresnameprefix.
// Reads and writes ship-out's state (shipout.h): curh, curv, curs,
// totalpages.
#pragma once

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern integer pdflastpage;      // the page object being shipped
extern integer pdflastpages;     // the newest pages-tree node
extern integer pdflaststream;    // the content stream of the page being shipped
extern scaled curpagewidth, curpageheight;  // the media box of the page being shipped
extern scaled curhoffset, curvoffset;       // where the box's reference point lies
extern strnumber pdfresnameprefix;          // appended to resource names; 0 = none

void initialize_pdf_ship();

// Ships box p as a PDF page: at the first page the file is opened and the
// PDF dimension parameters left at 0 take the configuration's values
// (its true ones scaled by the magnification first). Pages of rules,
// boxes, glue, leaders, literals and specials; a character stops loudly
// until the font resources exist.
void pdf_shipout_page(pointer p);
// Ships box p as a page (shippingpage) or as a form (not built yet).
void zpdfshipout(pointer p, bool shippingpage);
// The list writers of the PDF back end for the box in tempptr.
void pdfhlistout();
void pdfvlistout();
