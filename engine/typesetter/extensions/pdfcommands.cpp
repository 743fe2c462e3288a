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
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/output/shipout.h"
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
  pdf_check_font_ident(curval);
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

// An integer clamped to 0..1000 (the expansion values are thousandths).
integer scan_thousandths() {
  scanint();
  return curval < 0 ? 0 : curval > 1000 ? 1000 : curval;
}

// A font and its expansion limits: stretch, shrink, step and factor.
void set_expansion() {
  scanfontident();
  const internalfont f = curval;
  pdf_check_font_ident(f);
  const integer stretch = scan_thousandths();
  const integer shrink = scan_thousandths();
  const integer step = scan_thousandths();
  const integer factor = scan_thousandths();
  if (step == 0) {
    help(txt::exp_bad_step_help);
    zpdferror(txt::exp_title, txt::exp_bad_step);
  }
  set_expansion_limits(f, stretch, shrink, step, factor);
}

}  // namespace

void pdfextension() {
  zcheckpdfoutput(primitive_name(cmd::extension, curchr));
  if (curchr == pdfcode::embed_glyphs) {
    embed_glyphs();
    return;
  }
  if (curchr == pdfcode::set_expansion) {
    set_expansion();
    return;
  }
  if (curchr != whatsitkind::literal) not_yet_built("PDF extension commands");
  znewwhatsit(whatsitkind::literal, 2);
  setliteralmode(tail(), zscankeyword(txt::kw_raw) ? 1 : 0);
  zscantoks(false, true);
  setliteraldata(tail(), defref);
}
