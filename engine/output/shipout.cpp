// Ship-out shared by the back ends: the choice of the back end, the page
// markers and tracing, the huge-box test, the page's end with the memory
// report, the glue-amount routine, and the output's error routines.
#include "engine/output/shipout.h"
#include "engine/output/pdf/pdfship.h"

#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/lifecycle/sysdeps.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/terminal.h"
#include "engine/output/dvi/dvi.h"
#include "engine/typesetter/page/page.h"
#include "engine/typesetter/fonts/fonts.h"
#include "pool_strings.h"

using namespace layout;

scaled curh = 0, curv = 0;
integer curs = -1;
integer totalpages = 0;
scaled maxh = 0, maxv = 0;
bool doingleaders = false;
integer fixedoutput = 0;
bool outputformatfixed = false;

namespace {

// The largest dimension: a page beyond it cannot be described.
constexpr scaled max_dimen = 1073741823;
// A glue amount beyond this is clamped before it is rounded.
constexpr double glue_amount_limit = 1000000000.0;
// Count registers shown in the page marker.
constexpr int32_t shown_counts = 10;

bool extendedmode() { return extended && Ozramode == 1; }

// The page marker: "[" and the counts 0..j, j the last non-zero one.
void print_page_marker() {
  // Nine columns are kept for the marker: with maxprintline 79 an offset of 71 moves to a new
  // line, while 70 still prints a space.
  if (termoffset > maxprintline - 9)
    println();
  else if (termoffset > 0 || fileoffset > 0)
    zprintchar(' ');
  zprintchar('[');
  // The scan runs down from 9 but stops at 0, so count 0 is printed even when it is zero: counts
  // 3, 0, 2 and then zeros give [3.0.2, while all zeros give [0.
  int32_t j = shown_counts - 1;
  while (count(j) == 0 && j > 0) --j;
  for (int32_t k = 0; k <= j; ++k) {
    zprintint(count(k));
    if (k < j) zprintchar('.');
  }
  updateterminal();
}

void print_memory_usage() {
  zprintint(varused);
  zprintchar('&');
  zprintint(dynused);
}

// The part of glue specification g that box b's setting uses.
int64_t glue_part(pointer g, bool stretching, quarterword order) {
  if (stretching) return stretchorder(g) == order ? stretch(g) : 0;
  // Shrink comes back negative, so zdoglue can use one sum and one ratio for both signs; the
  // widening comes before the negation.
  return shrinkorder(g) == order ? -static_cast<int64_t>(shrink(g)) : 0;
}

// Glue node q becomes a kern of its natural width; its specification loses
// the reference.
void freeze_into_kern(pointer q, pointer g) {
  settype(q, nodetype::kern);
  setsubtype(q, kernsub::normal);
  setwidth(q, specwidth(g));
  zdeleteglueref(g);
}

}  // namespace

void initialize_shipout() {
  curh = curv = 0;
  curs = -1;
  totalpages = 0;
  maxh = maxv = 0;
  doingleaders = false;
  fixedoutput = 0;
  outputformatfixed = false;
}

void fixoutputformat() {
  if (outputformatfixed) return;
  fixedoutput = int_par(intpar::pdf_output);
  outputformatfixed = true;
}

void zshipout(pointer p) {
  // The values are compared, not their signs: a change from 1 to 2 stops the run although both
  // choose PDF.
  if (outputformatfixed && int_par(intpar::pdf_output) != fixedoutput)
    zpdferror(0, txt::out_format_change);
  if (int_par(intpar::pdf_output) > 0)
    pdf_shipout_page(p);
  else
    zdvishipout(p);
}

scaled zdoglue(pointer b, pointer p) {
  const quarterword order = glueorder(b);
  const bool stretching = gluesign(b) == gluesigns::stretching;
  pointer g = glueptr(p);
  // Read before freeze_into_kern below, which gives up p's reference to g.
  int64_t a = glue_part(g, stretching, order);
  if (extendedmode() && subtype(p) < gluesub::aligned_leaders) {
    freeze_into_kern(p, g);
    // The glue of the run up to the next visible node is rounded once.
    for (pointer q = link(p); q != null && !ischarnode(q); q = link(q)) {
      const quarterword t = type(q);
      // These nodes do not end the run, and glue after them still adds to the sum. A character,
      // box, rule or leader ends it.
      if (t == nodetype::ins || t == nodetype::mark || t == nodetype::adjust ||
          t == nodetype::kern || t == nodetype::penalty)
        continue;
      if (t != nodetype::glue || subtype(q) >= gluesub::aligned_leaders) break;
      g = glueptr(q);
      // Two glues of stretch 2 at ratio 0.3 sum to 4 and give 1.2, rounded to 1; rounded one by
      // one they would give 1 each, 2 in all.
      a += glue_part(g, stretching, order);
      freeze_into_kern(q, g);
    }
  }
  if (a == 0) return 0;
  double x = glueset(b) * static_cast<double>(a);
  if (x > glue_amount_limit)
    x = glue_amount_limit;
  else if (x < -glue_amount_limit)
    x = -glue_amount_limit;
  const scaled r = zround(x);
  // If p is still glue here it is a leader, and its node is left as it was. For a kern the
  // returned amount is already inside its width.
  if (extendedmode() && type(p) == nodetype::kern) setwidth(p, width(p) + r);
  return r;
}

namespace {
void composite_diagnostic(int32_t f, int c, const composite* parts, int end) {
  begindiagnostic();
  zprintnl(parts == nullptr ? txt::fnt_missing_char : txt::out_composite);
  if (parts == nullptr) zprint(txt::fnt_no_substitute);
  zprint(c);
  if (parts != nullptr) {
    zprint(txt::out_composite_of);
    zprint(parts->accent);
    zprint(txt::out_composite_over);
    zprint(parts->base);
  }
  zprint(txt::fnt_in_font);
  zprint(fontname[f]);
  zprintchar(end);
  zenddiagnostic(false);
}
}  // namespace

composite plancomposite(int32_t f, int c) {
  composite k{};
  // Outside subst_low..subst_high the table is not read, and a zero entry means no substitution
  // either.
  const integer s = c >= int_par(intpar::subst_low) && c <= int_par(intpar::subst_high) ? substcode(c) : 0;
  if (s <= 0) {
    composite_diagnostic(f, c, nullptr, '!');
    return k;
  }
  // The entry holds accent times 256 plus base: 4961 gives base 97 and accent 19.
  k.base = s % 256;
  k.accent = s / 256;
  if (!fontcharexists(f, k.base) || !fontcharexists(f, k.accent)) {
    composite_diagnostic(f, c, &k, '!');
    return k;
  }
  if (int_par(intpar::tracing_lost_chars) > 99) composite_diagnostic(f, c, &k, '.');
  const fontinfoword b = rawcharinfo(f, k.base), a = rawcharinfo(f, k.accent);
  const scaled xh = xheight(f);
  const double sl = slant(f) / 65536.0;
  k.basewidth = charwidth(f, b);
  k.accentwidth = charwidth(f, a);
  const scaled bh = charheight(f, heightdepth(b)), ah = charheight(f, heightdepth(a));
  // Centres the accent, then follows the slant from the x-height to the base's height: widths 500
  // and 300, bh 600, xh 400 and sl 0.25 give 100 + 150 - 100 = 150.
  k.delta = zround(0.5 * (k.basewidth - k.accentwidth) + bh * sl - xh * sl);
  // An accent without height is not raised. For a base lower than the x-height raise is negative
  // and lowers the accent.
  k.raised = bh != xh && ah > 0;
  k.raise = bh - xh;
  k.ok = true;
  return k;
}

void shipout_announce(pointer p, bool page) {
  if (int_par(intpar::tracing_output) > 0) {
    zprintnl(txt::empty);
    println();
    zprint(txt::out_shipping);
  }
  if (page) print_page_marker();
  if (int_par(intpar::tracing_output) > 0) {
    // With tracing on, the bracket closes before the box display; otherwise shipout_finish closes
    // it, by a test of the same parameter.
    if (page) zprintchar(']');
    begindiagnostic();
    zshowbox(p);
    zenddiagnostic(true);
  }
}

bool shipout_fits(pointer p) {
  const int64_t hoff = dimen_par(dimenpar::h_offset), voff = dimen_par(dimenpar::v_offset);
  // Height and depth are also tested alone, as a negative offset could pull the sum back under the
  // limit. The sums are in 64 bits because three values near the limit would pass a 32-bit
  // integer.
  if (height(p) <= max_dimen && depth(p) <= max_dimen &&
      static_cast<int64_t>(height(p)) + depth(p) + voff <= max_dimen &&
      static_cast<int64_t>(width(p)) + hoff <= max_dimen)
    return true;
  shipout_too_large(p);
  return false;
}

void shipout_too_large(pointer p) {
  printerr(txt::out_huge);
  help(txt::out_huge_help);
  error();
  // With tracing on, shipout_announce has already displayed the box.
  if (int_par(intpar::tracing_output) <= 0) {
    begindiagnostic();
    zprintnl(txt::out_deleted);
    zshowbox(p);
    zenddiagnostic(true);
  }
}

void shipout_measure(pointer p) {
  // These sums are not widened, so p must have passed shipout_fits first.
  const scaled v = height(p) + depth(p) + dimen_par(dimenpar::v_offset);
  const scaled h = width(p) + dimen_par(dimenpar::h_offset);
  if (v > maxv) maxv = v;
  if (h > maxh) maxh = h;
}

void shipout_finish(pointer p, bool page) {
  if (int_par(intpar::tracing_output) <= 0 && page) zprintchar(']');
  deadcycles = 0;
  updateterminal();
  if (int_par(intpar::tracing_stats) > 1) {
    zprintnl(txt::out_memory_before);
    print_memory_usage();
    zprintchar(';');
  }
  // Freed between the two usage reports, so that their difference shows what the box held; p is
  // invalid from here on.
  zflushnodelist(p);
  if (int_par(intpar::tracing_stats) > 1) {
    zprint(txt::out_memory_after);
    print_memory_usage();
    zprint(txt::out_memory_untouched);
    // The words between the two memory areas: himemmin 9000 and lomemmax 5000 give 3999.
    zprintint(himemmin - lomemmax - 1);
    println();
  }
}

namespace {
void output_report_start(strnumber word, strnumber t, strnumber p) {
  printerr(word);
  if (t != 0) {
    zprint(txt::out_remark_open);
    zprint(t);
    zprintchar(')');
  }
  zprint(txt::out_remark_sep);
  zprint(p);
}
}  // namespace

void zpdferror(strnumber t, strnumber p) {
  normalizeselector();  // as every ending report: the terminal hears it
  output_report_start(txt::out_error_word, t, p);
  // At the error-stop level error() would wait for the user, so the level drops first.
  if (interaction == mode_interaction::error_stop) interaction = mode_interaction::scroll;
  if (logopened) error();
  history = hist::fatal_error_stop;
  jumpout();
}

void zpdfwarning(strnumber t, strnumber p, bool eol) {
  output_report_start(txt::out_warning_word, t, p);
  if (eol) println();
}
