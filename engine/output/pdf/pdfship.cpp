// Ship-out of boxes as PDF pages.
#include "engine/output/pdf/pdfship.h"

integer pdflastpage;
integer pdflastpages;
integer pdflaststream;
scaled curpagewidth, curpageheight;
scaled curhoffset, curvoffset;
strnumber pdfresnameprefix;

void initialize_pdf_ship() {
  pdflastpage = pdflastpages = pdflaststream = 0;
  curpagewidth = curpageheight = curhoffset = curvoffset = 0;
  pdfresnameprefix = 0;
}
