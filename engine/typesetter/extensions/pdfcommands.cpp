// PDF extension commands: the needs-PDF-output check and \pdfcode.
#include "engine/typesetter/extensions/pdfcommands.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/extensions/extensions.h"
#include "engine/core/memory/memory.h"
#include "engine/typesetter/fonts/fonts.h"
#include "libpdf/writefont.h"
#include "pool_strings.h"

using namespace layout;

void zcheckpdfoutput(strnumber s) {
  if (int_par(intpar::pdf_output) > 0) return;
  normalizeselector();
  printerr(txt::pdf_needs_output);
  zprintesc(s);
  zprint(txt::pdf_needs_output_tail);
  help(txt::pdf_needs_output_help);
  succumb();
}

namespace {

// A font and a text: the text's characters (its character tokens) count as
// used in the font's object, so its widths include them.
void embed_glyphs() {
  scanfontident();
  const integer o = pdf_font_owner(curval);
  zscantoks(false, true);
  for (pointer p = link(defref); p != null; p = link(p)) {
    const halfword t = info(p);
    if (t >= tok::cs_token_flag) continue;
    const int c = tok::chr_of(t);
    pdfcharused[o][c / 8] |= static_cast<uint8_t>(1u << (c % 8));
  }
  zflushlist(defref);
}

}  // namespace

void pdfextension() {
  zcheckpdfoutput(primitive_name(cmd::extension, curchr));
  if (curchr == pdfcode::embed_glyphs) {
    embed_glyphs();
    return;
  }
  if (curchr != whatsitkind::literal) not_yet_built("PDF extension commands");
  znewwhatsit(whatsitkind::literal, 2);
  setliteralmode(tail(), zscankeyword(txt::kw_raw) ? 1 : 0);
  zscantoks(false, true);
  setliteraldata(tail(), defref);
}
