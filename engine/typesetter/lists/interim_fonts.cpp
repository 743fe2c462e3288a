// INTERIM until the font loader lands (see interim_fonts.h).
#include "engine/typesetter/lists/interim_fonts.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
// A zero or negative parameter only silences the report; maincharloop still frees the character's
// node and ends the word, so the character is lost either way.
void zcharwarning(internalfont f, integer c) {
  if (int_par(layout::intpar::tracing_lost_chars) <= 0) return;
  begindiagnostic();
  print_cstr("Missing character: there is no ");
  zprintchar(c);
  print_cstr(" in font ");
  zprint(fontname[f]);
  zprintchar('!');
  zenddiagnostic(false);
}
void printfontnameandsize(internalfont f) { zprint(fontname[f]); }
