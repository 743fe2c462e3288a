/*
 * Stops the run on either font lookup, but reports a count of zero.
 */
#include "engine/output/dvi/dvifonts.h"

#include "engine/core/diagnostics/errors.h"

dvi_glyph dviglyph(int32_t, int) { not_yet_built("font arrays (character widths)"); }
dvi_font_data dvifontdata(int32_t) { not_yet_built("font arrays (font definitions)"); }
int32_t dvifontcount() { return 0; }
