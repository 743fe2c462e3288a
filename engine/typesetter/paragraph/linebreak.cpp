// Line breaking by optimum fit. Each pass walks the paragraph once; at every
// legal breakpoint trybreak walks the active list once, keeping the widths
// of the line from each active break to the breakpoint up to date through
// the delta nodes between them. Tracing, when off, costs one test per
// feasible break and builds nothing.
//
// Owns the globals of linebreak.h and the pass state below.
// Reads the current list (then leaves its level), the paragraph parameters,
// the font arrays (widths, expansion limits) and the protrusion codes.
#include "engine/typesetter/paragraph/linebreak.h"

#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/expr.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/typesetter/hyphenation/hyphenate.h"
#include "engine/typesetter/pack/pack.h"
#include "engine/typesetter/paragraph/postlinebreak.h"
#include "pool_strings.h"

using namespace layout;

pointer curp = null;
pointer bestbet = null;
halfword bestline = 0;
halfword lastspecialline = 0;
halfword easyline = 0;
scaled firstwidth = 0, secondwidth = 0;
scaled firstindent = 0, secondindent = 0;
int32_t curlang = 0, lhyf = 0, rhyf = 0;
int32_t initcurlang = 0, initlhyf = 0, initrhyf = 0;

namespace {

using widths = scaled[widthentry::count];

constexpr integer inf_penalty = 10000;       // a penalty at least this high forbids a break
constexpr integer eject_penalty = -inf_penalty;  // at most this low forces one
constexpr halfword all_lines_alike = maxhalfword - 1;  // the line class after easyline
constexpr integer fitness_classes = 4;
constexpr quarterword first_direction_marker = 4;  // math subtypes from here on mark directions

// ---- the state of a paragraph and of its passes ----
widths activewidth;     // from the first active break to curp
widths curactivewidth;  // from the active node being looked at to curp
widths background;      // of an empty line: the left and right skips
widths breakwidth;      // what a break at curp takes off the next line
widths discwidth;       // the pre-break text of the discretionary at curp
integer minimaldemerits[fitness_classes];  // best total per class at curp
integer minimumdemerits;                   // the least of them
pointer bestplace[fitness_classes];        // the passive node of each best
halfword bestplline[fitness_classes];      // its line number
scaled bestplshort[fitness_classes];       // last-line fit: its shortfall
scaled bestplglue[fitness_classes];        // and its glue
integer threshold;        // badness limit of the pass
bool secondpass, finalpass;
pointer passive;          // the passive nodes, newest first
halfword passnumber;      // serial number of the newest passive node
pointer printednode;      // tracing: the paragraph is shown up to here
bool tracing;             // integer parameter 32 is positive (read once per paragraph)
bool diagnostic_open;     // the passes' trace is being written (an error must close it first)
bool dolastlinefit;       // extended mode: the last line follows the one before
integer activenodesize;   // words of an active node (3, or 5 with last-line fit)
scaled fillwidth[3];      // last-line fit: the paragraph fill's infinite stretch by order
pointer lastlinefill;     // the glue node of the paragraph fill
bool noshrinkerroryet;    // no infinite shrink reported in this paragraph yet
pointer firstp;           // the paragraph's first node
pointer lbprevp;          // the node before curp, or the first of a run of characters
bool expanding;           // integer parameter 56 above 1: fonts stretch and shrink
bool protruding;          // integer parameter 63 above 1: lines are judged with protrusion

// ---------------------------------------------------------------------------
// Metrics of characters.

scaled char_width_of(quarterword f, quarterword c) { return charwidth(f, charinfo(f, c)); }

// Adds a character's width (and, when fonts expand, its stretch and
// shrink) to a width vector, with the sign s (+1 or -1).
inline void add_char(widths& w, quarterword f, quarterword c, int s) {
  w[widthentry::natural] += s * char_width_of(f, c);
  if (expanding) [[unlikely]] {
    w[widthentry::finite_stretch] += s * font_stretch_amount(f, c);
    w[widthentry::shrink] += s * font_shrink_amount(f, c);
  }
}

// Adds node s of a discretionary text (a character, ligature, box, rule or
// kern) to w; anything else cannot be in such a text.
void add_disc_node(widths& w, pointer s, int sign) {
  if (ischarnode(s)) {
    add_char(w, font(s), character(s), sign);
    return;
  }
  switch (type(s)) {
    case nodetype::ligature: add_char(w, font(ligchar(s)), character(ligchar(s)), sign); break;
    case nodetype::hlist:
    case nodetype::vlist:
    case nodetype::rule:
    case nodetype::kern: w[widthentry::natural] += sign * width(s); break;
    default: zconfusion(txt::lb_bad_disc_node);
  }
}

void add_glue(widths& w, pointer spec) {
  w[widthentry::natural] += specwidth(spec);
  w[widthentry::finite_stretch + stretchorder(spec)] += stretch(spec);
  w[widthentry::shrink] += shrink(spec);
}

bool infinitely_shrinkable(pointer spec) {
  return shrinkorder(spec) != glueorders::normal && shrink(spec) != 0;
}

bool is_explicit_kern(pointer p) {
  return !ischarnode(p) && type(p) == nodetype::kern && subtype(p) == kernsub::explicit_;
}

// ---------------------------------------------------------------------------
// Protrusion. A line is judged by the nodes that the line builder will
// give margin kerns: on the left the first node it keeps after the break,
// on the right the last node before its right skip.

// The first node of the line that starts after break node b (null: the
// paragraph's start) and ends at curp, past explicit kerns; null when the
// line has no such node before curp.
pointer left_margin_node(pointer b) {
  pointer s;
  if (b == null) {
    s = firstp;
  } else if (!ischarnode(b) && type(b) == nodetype::disc && postbreak(b) != null) {
    s = postbreak(b);
  } else {
    s = link(b);
    if (!ischarnode(b) && type(b) == nodetype::disc)
      for (integer t = replacecount(b); t > 0 && s != null; --t) s = link(s);
    // What the line builder discards at the start of a line.
    while (s != null && s != curp && !ischarnode(s) && type(s) > nodetype::whatsit &&
           !(type(s) == nodetype::kern && subtype(s) != kernsub::explicit_))
      s = link(s);
  }
  while (s != null && s != curp && is_explicit_kern(s)) s = link(s);
  return s == curp ? null : s;
}

// The last node before the right skip of a line that ends at curp.
pointer right_margin_node() {
  if (curp == null || ischarnode(curp)) return null;
  if (type(curp) == nodetype::glue) {
    pointer s = lbprevp;
    while (s != null && link(s) != curp) s = link(s);
    return s;
  }
  if (type(curp) == nodetype::disc && prebreak(curp) != null) {
    pointer s = prebreak(curp);
    while (link(s) != null) s = link(s);
    return s;
  }
  return null;  // the break node itself ends the line: not a character
}

// ---------------------------------------------------------------------------
// Tracing.

void print_break_kind() {
  if (curp == null) {
    zprintesc(txt::prim_endpara);
    return;
  }
  switch (type(curp)) {
    case nodetype::glue: break;
    case nodetype::penalty: zprintesc(txt::prim_breakcost); break;
    case nodetype::disc: zprintesc(txt::prim_breakchoice); break;
    case nodetype::kern: zprintesc(txt::prim_fixedgap); break;
    default: zprintesc(txt::disp_formula); break;
  }
}

// The paragraph from printednode up to curp, on a line of its own.
void print_text_up_to_curp() {
  zprintnl(txt::empty);
  if (curp == null) {
    zshortdisplay(link(printednode));
  } else {
    const pointer savelink = link(curp);
    setlink(curp, null);
    zprintnl(txt::empty);
    zshortdisplay(link(printednode));
    setlink(curp, savelink);
  }
  printednode = curp;
}

// Demerits of one line may pass the range of an integer.
void print_demerits(int64_t d) {
  constexpr int64_t billion = 1000000000;
  if (d >= -2147483647 && d <= 2147483647) {
    zprintint(static_cast<integer>(d));
    return;
  }
  if (d < 0) {
    zprintchar('-');
    d = -d;
  }
  zprintint(static_cast<integer>(d / billion));
  const integer low = static_cast<integer>(d % billion);
  for (integer digit = billion / 10; digit > 0; digit /= 10) zprintchar('0' + low / digit % 10);
}

void print_feasible_break(pointer r, integer b, integer pi, int64_t d, bool artificial) {
  if (printednode != curp) print_text_up_to_curp();
  zprintnl('@');
  print_break_kind();
  zprint(txt::lb_from);
  zprintint(breaknode(r) == null ? 0 : serial(breaknode(r)));
  zprint(txt::lb_badness);
  if (b > inf_bad) zprintchar('*'); else zprintint(b);
  zprint(txt::lb_penalty);
  zprintint(pi);
  zprint(txt::lb_demerits);
  if (artificial) zprintchar('*'); else print_demerits(d);
}

void print_new_break(pointer q, quarterword kind) {
  zprintnl('@');
  zprintchar('@');
  zprintint(serial(passive));
  zprint(txt::lb_line);
  zprintint(linenumber(q) - 1);
  zprintchar('.');
  zprintint(fitness(q));
  if (kind == breakkind::hyphenated) zprintchar('-');
  zprint(txt::lb_total);
  zprintint(totaldemerits(q));
  if (dolastlinefit) {
    zprint(txt::lb_shortfall);
    zprintscaled(activeshort(q));
    zprint(curp == null ? txt::lb_last_glue : txt::lb_glue);
    zprintscaled(activeglue(q));
  }
  zprint(txt::lb_previous);
  zprintint(prevbreak(passive) == null ? 0 : serial(prevbreak(passive)));
}

// ---------------------------------------------------------------------------
// Active and delta nodes.

pointer new_delta(const widths& a, const widths& b, pointer next) {
  const pointer q = zgetnode(words::delta);
  settype(q, deltanodetype);
  setsubtype(q, 0);
  setlink(q, next);
  for (int k = 1; k <= 6; ++k) setdeltaentry(q, k, a[k] - b[k]);
  return q;
}

// breakwidth: the background less what a break at curp leaves on this
// line and discards from the next.
void compute_break_width(quarterword kind) {
  for (int k = 1; k <= 6; ++k) breakwidth[k] = background[k];
  pointer s = curp;
  if (kind == breakkind::hyphenated && curp != null) {
    integer t = replacecount(curp);
    pointer v = curp;
    s = postbreak(curp);
    for (; t > 0; --t) {
      v = link(v);
      add_disc_node(breakwidth, v, -1);
    }
    for (; s != null; s = link(s)) add_disc_node(breakwidth, s, +1);
    breakwidth[widthentry::natural] += discwidth[widthentry::natural];
    breakwidth[widthentry::finite_stretch] += discwidth[widthentry::finite_stretch];
    breakwidth[widthentry::shrink] += discwidth[widthentry::shrink];
    if (postbreak(curp) == null) s = link(v);  // discardable nodes may follow
  }
  for (; s != null && !ischarnode(s); s = link(s)) {
    switch (type(s)) {
      case nodetype::glue: {
        const pointer g = glueptr(s);
        breakwidth[widthentry::natural] -= specwidth(g);
        breakwidth[widthentry::finite_stretch + stretchorder(g)] -= stretch(g);
        breakwidth[widthentry::shrink] -= shrink(g);
        break;
      }
      case nodetype::penalty: break;
      case nodetype::math: breakwidth[widthentry::natural] -= width(s); break;
      case nodetype::kern:
        if (subtype(s) != kernsub::explicit_) return;
        breakwidth[widthentry::natural] -= width(s);
        break;
      default: return;
    }
  }
}

// The best breaks of the line class just finished become active nodes
// before r (and the passive nodes behind them), with delta nodes around.
// prevr is the node before r; it is advanced over what is inserted.
void insert_new_breaks(pointer r, pointer& prevr, pointer& prevprevr, bool& nobreakyet,
                       quarterword kind) {
  if (nobreakyet) {
    nobreakyet = false;
    compute_break_width(kind);
  }
  if (type(prevr) == deltanodetype) {
    for (int k = 1; k <= 6; ++k)
      setdeltaentry(prevr, k, deltaentry(prevr, k) - curactivewidth[k] + breakwidth[k]);
  } else if (prevr == activehead()) {
    for (int k = 1; k <= 6; ++k) activewidth[k] = breakwidth[k];
  } else {
    const pointer q = new_delta(breakwidth, curactivewidth, r);
    setlink(prevr, q);
    prevprevr = prevr;
    prevr = q;
  }
  const integer adj = std::abs(int_par(intpar::adj_demerits));
  if (adj >= awful_bad - minimumdemerits)
    minimumdemerits = awful_bad - 1;
  else
    minimumdemerits += adj;
  for (quarterword fc = fitclass::very_loose; fc <= fitclass::tight; ++fc) {
    if (minimaldemerits[fc] <= minimumdemerits) {
      pointer q = zgetnode(words::passive);
      setlink(q, passive);
      passive = q;
      setcurbreak(q, curp);
      ++passnumber;
      setserial(q, passnumber);
      setprevbreak(q, bestplace[fc]);
      q = zgetnode(activenodesize);
      setbreaknode(q, passive);
      setlinenumber(q, bestplline[fc] + 1);
      setfitness(q, fc);
      setbreaktype(q, kind);
      settotaldemerits(q, minimaldemerits[fc]);
      if (dolastlinefit) {
        setactiveshort(q, bestplshort[fc]);
        setactiveglue(q, bestplglue[fc]);
      }
      setlink(q, r);
      setlink(prevr, q);
      prevr = q;
      if (tracing) [[unlikely]] print_new_break(q, kind);
    }
    // Every class starts afresh at the next breakpoint, not only those that made a node.
    minimaldemerits[fc] = awful_bad;
  }
  minimumdemerits = awful_bad;
  if (r != activehead()) {
    const pointer q = new_delta(curactivewidth, breakwidth, r);
    setlink(prevr, q);
    prevprevr = prevr;
    prevr = q;
  }
}

// Frees active node r (the node after prevr) and mends the widths and the
// delta nodes around the gap.
void deactivate(pointer r, pointer& prevr, pointer prevprevr) {
  setlink(prevr, link(r));
  zfreenode(r, activenodesize);
  if (prevr == activehead()) {
    r = link(activehead());
    if (type(r) == deltanodetype) {
      for (int k = 1; k <= 6; ++k) {
        activewidth[k] += deltaentry(r, k);
        curactivewidth[k] = activewidth[k];
      }
      setlink(activehead(), link(r));
      zfreenode(r, words::delta);
    }
  } else if (type(prevr) == deltanodetype) {
    r = link(prevr);
    if (r == activehead()) {
      for (int k = 1; k <= 6; ++k) curactivewidth[k] -= deltaentry(prevr, k);
      setlink(prevprevr, activehead());
      zfreenode(prevr, words::delta);
      prevr = prevprevr;
    } else if (type(r) == deltanodetype) {
      for (int k = 1; k <= 6; ++k) {
        curactivewidth[k] += deltaentry(r, k);
        setdeltaentry(prevr, k, deltaentry(prevr, k) + deltaentry(r, k));
      }
      setlink(prevr, link(r));
      zfreenode(r, words::delta);
    }
  }
}

// The width of line l (the line class of l is already known not to be
// beyond easyline).
scaled width_of_line(halfword l) {
  if (l > lastspecialline) return secondwidth;
  if (parshapeptr() == null) return firstwidth;
  return shapewidth(parshapeptr(), l);
}

struct line_fit {
  integer b;           // badness
  quarterword fc;      // fitness class
  scaled shortfall;    // last-line fit: what the line lacks
  scaled g;            // last-line fit: the glue that provides it
};

inline quarterword stretch_class(integer b) {
  return b > 12 ? (b > 99 ? fitclass::very_loose : fitclass::loose) : fitclass::decent;
}

// The badness of stretching by t with finite stretch s, guarded against
// overflow for a very large t.
inline integer stretch_badness(scaled t, scaled s) {
  if (t > 7230584 && s < 1663497) return inf_bad;
  return zbadness(t, s);
}

// The last line with last-line fit, when its only infinite stretch is the
// paragraph fill: its glue set in the proportion of the line before. False
// when that does not apply (the line is then judged as usual).
bool fit_last_line(pointer r, line_fit& fit) {
  if (activeshort(r) == 0 || activeglue(r) <= 0) return false;
  if (curactivewidth[widthentry::fil] != fillwidth[0] ||
      curactivewidth[widthentry::fill] != fillwidth[1] ||
      curactivewidth[widthentry::filll] != fillwidth[2])
    return false;
  scaled g = activeshort(r) > 0 ? curactivewidth[widthentry::finite_stretch]
                                : curactivewidth[widthentry::shrink];
  if (g <= 0) return false;
  aritherror = false;
  g = zfract(g, activeshort(r), activeglue(r), max_dimen);
  const integer llf = int_par(intpar::last_line_fit);
  if (llf < 1000) g = zfract(g, llf, 1000, max_dimen);
  if (aritherror) g = activeshort(r) > 0 ? max_dimen : -max_dimen;
  if (g > 0) {
    if (g > fit.shortfall) g = fit.shortfall;
    fit.b = stretch_badness(g, curactivewidth[widthentry::finite_stretch]);
    fit.fc = stretch_class(fit.b);
  } else if (g < 0) {
    if (-g > curactivewidth[widthentry::shrink]) g = -curactivewidth[widthentry::shrink];
    fit.b = zbadness(-g, curactivewidth[widthentry::shrink]);
    fit.fc = fit.b > 12 ? fitclass::tight : fitclass::decent;
  } else {
    return false;
  }
  fit.g = g;
  return true;
}

// Badness and fitness class of the line from active node r to curp.
line_fit judge_line(pointer r, scaled linewidth, scaled rightpw) {
  line_fit fit{0, fitclass::decent, linewidth - curactivewidth[widthentry::natural], 0};
  if (protruding) [[unlikely]]
    fit.shortfall += zcharpw(left_margin_node(breaknode(r) == null ? null : curbreak(breaknode(r))),
                             left_side) + rightpw;
  if (fit.shortfall > 0) {
    if (curactivewidth[widthentry::fil] != 0 || curactivewidth[widthentry::fill] != 0 ||
        curactivewidth[widthentry::filll] != 0) {
      if (dolastlinefit) {
        if (curp == null && fit_last_line(r, fit)) return fit;
        fit.shortfall = 0;
      }
      fit.b = 0;
      fit.fc = fitclass::decent;
    } else {
      fit.b = stretch_badness(fit.shortfall, curactivewidth[widthentry::finite_stretch]);
      fit.fc = stretch_class(fit.b);
    }
  } else {
    fit.b = -fit.shortfall > curactivewidth[widthentry::shrink]
                ? inf_bad + 1
                : zbadness(-fit.shortfall, curactivewidth[widthentry::shrink]);
    fit.fc = fit.b > 12 ? fitclass::tight : fitclass::decent;
  }
  if (dolastlinefit) {
    if (curp == null) fit.shortfall = 0;
    fit.g = fit.shortfall > 0   ? curactivewidth[widthentry::finite_stretch]
            : fit.shortfall < 0 ? curactivewidth[widthentry::shrink]
                                : 0;
  }
  return fit;
}

// Demerits of the line from r to curp, before r's total is added.
int64_t line_demerits(pointer r, const line_fit& fit, integer pi, quarterword kind) {
  int64_t d = int64_t{int_par(intpar::line_penalty)} + fit.b;
  d = (d >= 10000 || d <= -10000) ? 100000000 : d * d;
  if (pi > 0)
    d += int64_t{pi} * pi;
  else if (pi > eject_penalty)
    d -= int64_t{pi} * pi;
  if (kind == breakkind::hyphenated && breaktype(r) == breakkind::hyphenated)
    d += curp != null ? int_par(intpar::double_hyphen_demerits)
                      : int_par(intpar::final_hyphen_demerits);
  if (std::abs(fit.fc - fitness(r)) > 1) d += int_par(intpar::adj_demerits);
  return d;
}

// Tests the break at curp (penalty pi) against every active node.
void ztrybreak(integer pi, quarterword kind) {
  if (std::abs(pi) >= inf_penalty) {
    if (pi > 0) return;
    pi = eject_penalty;
  }
  bool nobreakyet = true;
  pointer prevr = activehead();
  pointer prevprevr = null;
  halfword oldl = 0;
  scaled linewidth = 0;
  const scaled rightpw = protruding ? zcharpw(right_margin_node(), right_side) : 0;
  for (int k = 1; k <= 6; ++k) curactivewidth[k] = activewidth[k];
  for (;;) {
    pointer r = link(prevr);
    if (type(r) == deltanodetype) {
      for (int k = 1; k <= 6; ++k) curactivewidth[k] += deltaentry(r, k);
      prevprevr = prevr;
      prevr = r;
      continue;
    }
    const halfword l = linenumber(r);
    if (l > oldl) {
      if (minimumdemerits < awful_bad && (oldl != easyline || r == activehead()))
        insert_new_breaks(r, prevr, prevprevr, nobreakyet, kind);
      if (r == activehead()) break;
      if (l > easyline) {
        linewidth = secondwidth;
        oldl = all_lines_alike;
      } else {
        oldl = l;
        linewidth = width_of_line(l);
      }
    }
    const line_fit fit = judge_line(r, linewidth, rightpw);
    bool artificial = false;
    bool staysactive;
    if (fit.b > inf_bad || pi == eject_penalty) {
      if (finalpass && minimumdemerits == awful_bad && link(r) == activehead() &&
          prevr == activehead())
        artificial = true;  // no feasible break at all: take this one
      else if (fit.b > threshold) {
        deactivate(r, prevr, prevprevr);
        continue;
      }
      staysactive = false;
    } else {
      prevr = r;
      if (fit.b > threshold) continue;
      staysactive = true;
    }
    // A feasible break: is it the best way so far to reach curp in its class?
    int64_t d = artificial ? 0 : line_demerits(r, fit, pi, kind);
    if (tracing) [[unlikely]] print_feasible_break(r, fit.b, pi, d, artificial);
    d += totaldemerits(r);
    if (d <= minimaldemerits[fit.fc]) {
      minimaldemerits[fit.fc] = static_cast<integer>(d);
      bestplace[fit.fc] = breaknode(r);
      bestplline[fit.fc] = l;
      if (dolastlinefit) {
        bestplshort[fit.fc] = fit.shortfall;
        bestplglue[fit.fc] = fit.g;
      }
      if (d < minimumdemerits) minimumdemerits = static_cast<integer>(d);
    }
    if (!staysactive) deactivate(r, prevr, prevprevr);
  }
  if (tracing && curp == printednode && curp != null && type(curp) == nodetype::disc)
    for (integer t = replacecount(curp); t > 0; --t) printednode = link(printednode);
}

// ---------------------------------------------------------------------------
// Passes.

void free_break_nodes() {
  pointer q = link(activehead());
  while (q != activehead()) {
    const pointer next = link(q);
    zfreenode(q, type(q) == deltanodetype ? words::delta : activenodesize);
    q = next;
  }
  setlink(activehead(), activehead());
  q = passive;
  while (q != null) {
    const pointer next = link(q);
    zfreenode(q, words::passive);
    q = next;
  }
  passive = null;
}

void start_pass() {
  const pointer q = zgetnode(activenodesize);
  setbreaktype(q, breakkind::unhyphenated);
  setfitness(q, fitclass::decent);
  setlink(q, activehead());
  setbreaknode(q, null);
  setlinenumber(q, prevgraf() + 1);
  settotaldemerits(q, 0);
  if (dolastlinefit) {
    setactiveshort(q, 0);
    setactiveglue(q, 0);
  }
  setlink(activehead(), q);
  for (int k = 1; k <= 6; ++k) activewidth[k] = background[k];
  passive = null;
  printednode = temphead();
  passnumber = 0;
  fontinshortdisplay = fontlayout::null_font;
}

// A break at an explicit kern or a math node: when glue follows.
inline void kern_break(bool autobreaking) {
  const pointer n = link(curp);
  if (autobreaking && n != null && !ischarnode(n) && type(n) == nodetype::glue)
    ztrybreak(0, breakkind::unhyphenated);
  activewidth[widthentry::natural] += width(curp);
}

// A discretionary at curp: the break after its pre-break text, then its
// replacement text; curp ends at the node after that text.
void disc_break() {
  pointer s = prebreak(curp);
  for (int k = 1; k <= 6; ++k) discwidth[k] = 0;
  if (s == null) {
    ztrybreak(int_par(intpar::empty_hyphen_penalty), breakkind::hyphenated);
  } else {
    for (; s != null; s = link(s)) add_disc_node(discwidth, s, +1);
    activewidth[widthentry::natural] += discwidth[widthentry::natural];
    activewidth[widthentry::finite_stretch] += discwidth[widthentry::finite_stretch];
    activewidth[widthentry::shrink] += discwidth[widthentry::shrink];
    ztrybreak(int_par(intpar::hyphen_penalty), breakkind::hyphenated);
    activewidth[widthentry::natural] -= discwidth[widthentry::natural];
    activewidth[widthentry::finite_stretch] -= discwidth[widthentry::finite_stretch];
    activewidth[widthentry::shrink] -= discwidth[widthentry::shrink];
  }
  s = link(curp);
  for (integer r = replacecount(curp); r > 0; --r) {
    add_disc_node(activewidth, s, +1);
    s = link(s);
  }
  lbprevp = curp;
  curp = s;
}

// One pass over the paragraph: false when the active list ran empty
// before its end.
bool run_pass() {
  curp = link(temphead());
  firstp = curp;
  lbprevp = curp;  // glue at the very start is not a breakpoint
  bool autobreaking = true;
  while (curp != null && link(activehead()) != activehead()) {
    if (ischarnode(curp)) {
      lbprevp = curp;
      do {
        add_char(activewidth, font(curp), character(curp), +1);
        curp = link(curp);
      } while (curp != null && ischarnode(curp));
      if (curp == null) break;
    }
    switch (type(curp)) {
      case nodetype::hlist:
      case nodetype::vlist:
      case nodetype::rule: activewidth[widthentry::natural] += width(curp); break;
      case nodetype::whatsit:
        if (subtype(curp) == whatsitkind::language) {
          curlang = whatlang(curp);
          lhyf = whatlhm(curp);
          rhyf = whatrhm(curp);
          language_changed_in_paragraph();
        } else if (subtype(curp) == whatsitkind::refxform || subtype(curp) == whatsitkind::refximage) {
          activewidth[widthentry::natural] += pdfwidth(curp);
        }
        break;
      case nodetype::glue: {
        if (autobreaking) {
          const pointer p = lbprevp;
          if (ischarnode(p) || type(p) < nodetype::math ||
              (type(p) == nodetype::kern && subtype(p) != kernsub::explicit_))
            ztrybreak(0, breakkind::unhyphenated);
        }
        if (infinitely_shrinkable(glueptr(curp))) setglueptr(curp, zfiniteshrink(glueptr(curp)));
        add_glue(activewidth, glueptr(curp));
        if (secondpass && autobreaking) hyphenate_following_word();
        break;
      }
      case nodetype::kern:
        if (subtype(curp) == kernsub::explicit_)
          kern_break(autobreaking);
        else
          activewidth[widthentry::natural] += width(curp);
        break;
      case nodetype::ligature:
        add_char(activewidth, font(ligchar(curp)), character(ligchar(curp)), +1);
        break;
      case nodetype::disc: disc_break(); continue;
      case nodetype::math:
        if (subtype(curp) < first_direction_marker) autobreaking = (subtype(curp) & 1) != 0;
        kern_break(autobreaking);
        break;
      case nodetype::penalty: ztrybreak(penalty(curp), breakkind::unhyphenated); break;
      case nodetype::mark:
      case nodetype::ins:
      case nodetype::adjust: break;
      default: zconfusion(txt::lb_bad_paragraph_node);
    }
    lbprevp = curp;
    curp = link(curp);
  }
  return curp == null;
}

// After the final break has been tried: picks bestbet; true when this pass
// gives the answer.
bool choose_best() {
  pointer r = link(activehead());
  bestbet = r;
  integer fewest = awful_bad;
  for (; r != activehead(); r = link(r))
    if (type(r) != deltanodetype && totaldemerits(r) < fewest) {
      fewest = totaldemerits(r);
      bestbet = r;
    }
  bestline = linenumber(bestbet);
  const integer looseness = int_par(intpar::looseness);
  if (looseness == 0) return true;
  integer actual = 0;
  for (r = link(activehead()); r != activehead(); r = link(r)) {
    if (type(r) == deltanodetype) continue;
    const integer diff = linenumber(r) - bestline;
    if ((diff < actual && looseness <= diff) || (diff > actual && looseness >= diff)) {
      bestbet = r;
      actual = diff;
      fewest = totaldemerits(r);
    } else if (diff == actual && totaldemerits(r) < fewest) {
      bestbet = r;
      fewest = totaldemerits(r);
    }
  }
  bestline = linenumber(bestbet);
  return actual == looseness || finalpass;
}

// ---------------------------------------------------------------------------
// Getting ready.

// Moves the paragraph under temphead, ends it with an unbreakable penalty
// and the paragraph fill, and leaves the paragraph's level.
void take_paragraph() {
  packbeginline = modeline();
  setlink(temphead(), link(head()));
  if (ischarnode(tail()) || type(tail()) != nodetype::glue) {
    const pointer p = znewpenalty(inf_penalty);
    setlink(tail(), p);
    tail() = p;
  } else {
    // The glue's references go before the node becomes a penalty.
    zdeleteglueref(glueptr(tail()));
    zflushnodelist(leaderptr(tail()));
    settype(tail(), nodetype::penalty);
    setpenalty(tail(), inf_penalty);
  }
  lastlinefill = znewparamglue(gluepar::par_fill_skip);
  setlink(tail(), lastlinefill);
  const integer state = prevgraf();
  initcurlang = state % 65536;
  initlhyf = state / 4194304;
  initrhyf = (state / 65536) % 64;
  popnest();
}

void make_skip_finite(int32_t n) {
  const pointer g = glue_par(n);
  if (infinitely_shrinkable(g)) setequiv(glue_par_loc(n), zfiniteshrink(g));
}

void set_background() {
  noshrinkerroryet = true;
  make_skip_finite(gluepar::left_skip);
  make_skip_finite(gluepar::right_skip);
  const pointer q = glue_par(gluepar::left_skip);
  const pointer r = glue_par(gluepar::right_skip);
  for (int k = 1; k <= 6; ++k) background[k] = 0;
  add_glue(background, q);
  add_glue(background, r);
}

void set_last_line_fit() {
  dolastlinefit = false;
  activenodesize = words::active;
  if constexpr (extended) {
    if (int_par(intpar::last_line_fit) <= 0) return;
    const pointer q = glueptr(lastlinefill);
    if (stretch(q) > 0 && stretchorder(q) > glueorders::normal &&
        background[widthentry::fil] == 0 && background[widthentry::fill] == 0 &&
        background[widthentry::filll] == 0) {
      dolastlinefit = true;
      activenodesize = words::active_lastlinefit;
      fillwidth[0] = fillwidth[1] = fillwidth[2] = 0;
      fillwidth[stretchorder(q) - 1] = stretch(q);
    }
  }
}

void set_line_widths() {
  const pointer shape = parshapeptr();
  const scaled hsize = dimen_par(dimenpar::hsize);
  const scaled hang = dimen_par(dimenpar::hang_indent);
  if (shape != null) {
    lastspecialline = shapelines(shape) - 1;
    secondwidth = shapewidth(shape, lastspecialline + 1);
    secondindent = shapeindent(shape, lastspecialline + 1);
  } else if (hang == 0) {
    lastspecialline = 0;
    secondwidth = hsize;
    secondindent = 0;
  } else {
    const integer after = int_par(intpar::hang_after);
    lastspecialline = std::abs(after);
    const scaled narrow = hsize - std::abs(hang);
    const scaled indent = hang >= 0 ? hang : 0;
    if (after < 0) {
      firstwidth = narrow;
      firstindent = indent;
      secondwidth = hsize;
      secondindent = 0;
    } else {
      firstwidth = hsize;
      firstindent = 0;
      secondwidth = narrow;
      secondindent = indent;
    }
  }
  easyline = int_par(intpar::looseness) == 0 ? lastspecialline : maxhalfword;
}

// Finds the breaks: up to three passes; leaves bestbet and bestline.
void find_breaks() {
  threshold = int_par(intpar::tolerance_first);
  if (threshold >= 0) {
    if (tracing) {
      begindiagnostic();
      diagnostic_open = true;
      zprintnl(txt::lb_first_pass);
    }
    secondpass = finalpass = false;
  } else {
    threshold = int_par(intpar::tolerance_second);
    secondpass = true;
    finalpass = dimen_par(dimenpar::emergency_stretch) <= 0;
    if (tracing) {
      begindiagnostic();
      diagnostic_open = true;
    }
  }
  for (;;) {
    if (threshold > inf_bad) threshold = inf_bad;
    if (secondpass) {
      curlang = initcurlang;
      lhyf = initlhyf;
      rhyf = initrhyf;
      start_hyphenation_pass();
    }
    start_pass();
    if (run_pass()) {
      ztrybreak(eject_penalty, breakkind::hyphenated);
      if (link(activehead()) != activehead() && choose_best()) return;
    }
    free_break_nodes();
    if (!secondpass) {
      if (tracing) zprintnl(txt::lb_second_pass);
      threshold = int_par(intpar::tolerance_second);
      secondpass = true;
      finalpass = dimen_par(dimenpar::emergency_stretch) <= 0;
    } else {
      if (tracing) zprintnl(txt::lb_emergency_pass);
      background[widthentry::finite_stretch] += dimen_par(dimenpar::emergency_stretch);
      finalpass = true;
    }
  }
}

// Last-line fit: the paragraph fill takes what the last line's glue does
// not give.
void adjust_last_line() {
  if (activeshort(bestbet) == 0) {
    dolastlinefit = false;
    return;
  }
  const pointer q = znewspec(glueptr(lastlinefill));
  zdeleteglueref(glueptr(lastlinefill));
  setspecwidth(q, specwidth(q) + activeshort(bestbet) - activeglue(bestbet));
  setstretch(q, 0);
  setglueptr(lastlinefill, q);
}

}  // namespace

// ---------------------------------------------------------------------------

scaled zcharpw(pointer p, int side) {
  if (p == null) return 0;
  if (!ischarnode(p)) {
    if (type(p) != nodetype::ligature) return 0;
    p = ligchar(p);
  }
  const quarterword f = font(p);
  integer code = side == left_side ? lp_code(character(p)) : rp_code(character(p));
  if (code == 0) return 0;
  if (code > 1000) code = 1000;
  if (code < -1000) code = -1000;
  return zroundxnoverd(char_width_of(f, character(p)), code, 1000);
}

pointer zfiniteshrink(pointer p) {
  if (noshrinkerroryet) {
    noshrinkerroryet = false;
    if (diagnostic_open) zenddiagnostic(true);
    printerr(txt::lb_infinite_shrink);
    help(txt::lb_infinite_shrink_help);
    error();
    if (diagnostic_open) begindiagnostic();
  }
  const pointer q = znewspec(p);
  setshrinkorder(q, glueorders::normal);
  zdeleteglueref(p);
  return q;
}

scaled line_width_of(halfword n) {
  if (n > lastspecialline) return secondwidth;
  if (parshapeptr() == null) return firstwidth;
  return shapewidth(parshapeptr(), n);
}

scaled line_indent_of(halfword n) {
  if (n > lastspecialline) return secondindent;
  if (parshapeptr() == null) return firstindent;
  return shapeindent(parshapeptr(), n);
}

void zlinebreak(bool d) {
  tracing = int_par(intpar::tracing_paragraphs) > 0;
  diagnostic_open = false;
  expanding = int_par(intpar::pdf_adjust_spacing) > 1;
  protruding = int_par(intpar::pdf_protrude_chars) > 1;
  take_paragraph();
  set_background();
  set_last_line_fit();
  for (int k = 0; k < fitness_classes; ++k) minimaldemerits[k] = awful_bad;
  minimumdemerits = awful_bad;
  set_line_widths();
  find_breaks();
  if (tracing) {
    zenddiagnostic(true);
    diagnostic_open = false;
    normalizeselector();
  }
  if (dolastlinefit) adjust_last_line();
  zpostlinebreak(d);
  free_break_nodes();
  packbeginline = 0;
}
