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
#include "pool_strings.h"

using namespace layout;

void zcheckpdfoutput(strnumber s) {
  if (int_par(intpar::pdf_output) > 0) return;
  normalizeselector();
  printerr(txt::pdf_needs_output);
  zprintesc(s);
  zprint(txt::pdf_needs_output_tail);
  help1(txt::pdf_needs_output_help);
  succumb();
}

void pdfextension() {
  zcheckpdfoutput(primitive_name(cmd::extension, curchr));
  if (curchr != whatsitkind::literal) not_yet_built("PDF extension commands");
  znewwhatsit(whatsitkind::literal, 2);
  setliteralmode(tail(), zscankeyword(txt::kw_raw) ? 1 : 0);
  zscantoks(false, true);
  setliteraldata(tail(), defref);
}
