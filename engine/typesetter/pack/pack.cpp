// Packaging: horizontal and vertical boxes, their glue setting and
// reports, the interline glue of vertical lists, the size specification of
// a box, and the direction markers of the extended mode.
//
// Owns the globals declared in pack.h. zhpack is re-entered once by itself
// in the font-expansion passes; nothing else survives a call but those
// globals. Reports are diagnostics: they change the transcript and, for the
// overfull stroke and the repaired direction markers, the list.
#include "engine/typesetter/pack/pack.h"

#include <cstdint>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/save.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/fonts/fontload.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/typesetter/page/page.h"
#include "pool_strings.h"

using namespace layout;

scaled totalstretch[4] = {0, 0, 0, 0};
scaled totalshrink[4] = {0, 0, 0, 0};
integer lastbadness = 0;
pointer adjusttail = null;
pointer preadjusttail = null;
integer fontexpandratio = 0;
integer packbeginline = 0;
pointer LRptr = null;
integer LRproblems = 0;
pointer LRtemp = null;

void initialize_pack() {
  adjusttail = null;
  preadjusttail = null;
  lastbadness = 0;
  packbeginline = 0;
  LRptr = null;
  LRproblems = 0;
  LRtemp = null;
}

namespace {

// The badness above which a box is called underfull rather than loose.
constexpr integer loose_limit = 100;
// The badness of a box that cannot shrink enough.
constexpr integer overfull_badness = 1000000;
// The bottom entry of the direction stack.
constexpr halfword LR_bottom = 0;
// The math subtype of a direction begun and not yet ended by anything.
constexpr quarterword begin_marker = 2;

// ---------------------------------------------------------------------------
// The direction stack of the extended mode (one-word nodes, info = the end
// marker expected).
bool directions_tracked() {
  if constexpr (extended) return int_par(intpar::lorrol_state) > 0;
  return false;
}
void push_LR(halfword endmarker) {
  const pointer t = getavail();
  setinfo(t, endmarker);
  setlink(t, LRptr);
  LRptr = t;
}
void pop_LR() {
  const pointer t = LRptr;
  LRptr = link(t);
  setlink(t, avail);
  avail = t;
  --dynused;
}
// The end marker that closes the direction begun by math subtype s.
constexpr quarterword end_marker_of(quarterword s) { return 4 * (s / 4) + 3; }

// The last node of the list that starts after q.
pointer last_of(pointer q) {
  while (link(q) != null) q = link(q);
  return q;
}

// ---------------------------------------------------------------------------
}  // namespace

// Font expansion. A font has expansion limits only once the PDF font
// commands give it some; until then every amount is 0, so no line expands.
scaled font_stretch_amount(integer f, integer c) {
  return pdfmaxfontstretch[f] == fontlayout::null_font ? 0 : zcharstretchamount(f, c);
}
scaled font_shrink_amount(integer f, integer c) {
  return pdfmaxfontshrink[f] == fontlayout::null_font ? 0 : zcharshrinkamount(f, c);
}
namespace {

// The expansion ratio in thousandths: x / sum, rounded half away from
// zero, in 64 bits (no divisor limit), clamped to +-1000.
integer expansion_ratio(scaled x, scaled sum) {
  const int64_t num = static_cast<int64_t>(x) * 1000;
  const int64_t q = (num >= 0 ? num + sum / 2 : num - sum / 2) / sum;
  return static_cast<integer>(q > 1000 ? 1000 : q < -1000 ? -1000 : q);
}
// v / 1000000 rounded half away from zero: a product of three values in
// thousandths brought back to thousandths.
integer rounded_millionths(int64_t v) {
  return static_cast<integer>(v >= 0 ? (v + 500000) / 1000000 : -((-v + 500000) / 1000000));
}
// Mode 4: the character node (or ligature character) p takes the instance
// of its font expanded for the line's ratio, scaled by the character's
// expansion code; when no instance can be had it keeps its font.
void substitute_font(pointer p) {
  const internalfont f = font(p);
  if (pdfmaxfontstretch[f] == fontlayout::null_font && pdfmaxfontshrink[f] == fontlayout::null_font)
    return;
  const integer c = character(p);
  const integer e = zeffectivechar(false, f, c);
  if (e < fontbc[f] || e > fontec[f] || !charexists(zeffectivecharinfo(f, c))) {
    zcharwarning(f, c);
    return;
  }
  const integer code = ef_code(c) < 0 ? 0 : ef_code(c) > 1000 ? 1000 : ef_code(c);
  internalfont g = fontlayout::null_font;
  if (pdfmaxfontstretch[f] != fontlayout::null_font && fontexpandratio > 0) {
    const int64_t v = static_cast<int64_t>(fontexpandratio) * pdfexpandratio[pdfmaxfontstretch[f]] * code;
    g = zexpandfont(f, rounded_millionths(v));
  } else if (pdfmaxfontshrink[f] != fontlayout::null_font && fontexpandratio < 0) {
    const int64_t v = static_cast<int64_t>(fontexpandratio) * pdfexpandratio[pdfmaxfontshrink[f]] * code;
    g = zexpandfont(f, -rounded_millionths(v));
  }
  if (g != fontlayout::null_font) setfont(p, g);
}

// ---------------------------------------------------------------------------
// Reports.

// The common ending of the horizontal and vertical reports: where the box
// was made.
void print_where(bool horizontal) {
  if (outputactive) {
    zprint(txt::pk_in_output);
    return;
  }
  if (packbeginline != 0 && (horizontal || packbeginline < 0)) {
    zprint(packbeginline > 0 ? txt::pk_in_paragraph : txt::pk_in_table);
    zprintint(packbeginline > 0 ? packbeginline : -packbeginline);
    zprint(txt::pk_line_range);
  } else {
    zprint(txt::pk_at_line);
  }
  zprintint(line);
}

void finish_hblock_report(pointer r) {
  print_where(true);
  println();
  fontinshortdisplay = fontlayout::null_font;
  zshortdisplay(listptr(r));
  println();
  begindiagnostic();
  zshowbox(r);
  zenddiagnostic(true);
}

void finish_vblock_report(pointer r) {
  print_where(false);
  if (!outputactive) println();
  begindiagnostic();
  zshowbox(r);
  zenddiagnostic(true);
}

// Starts a badness report: "Underfull \hblock (badness 1234)".
void start_badness_report(strnumber kind, strnumber box) {
  println();
  zprintnl(kind);
  zprintchar(' ');
  zprintesc(box);
  zprint(txt::pk_badness);
  zprintint(lastbadness);
  zprintchar(')');
}

void start_overfull_report(strnumber box, scaled excess, strnumber toomuch) {
  println();
  zprintnl(txt::pk_overfull);
  zprintchar(' ');
  zprintesc(box);
  zprintchar(' ');
  zprintchar('(');
  zprintscaled(excess);
  zprint(toomuch);
}

// The highest order with a non-zero total.
quarterword highest_order(const scaled* total) {
  if (total[glueorders::filll] != 0) return glueorders::filll;
  if (total[glueorders::fill] != 0) return glueorders::fill;
  if (total[glueorders::fil] != 0) return glueorders::fil;
  return glueorders::normal;
}

void clear_totals() {
  for (int k = 0; k < 4; ++k) {
    totalstretch[k] = 0;
    totalshrink[k] = 0;
  }
}

void add_glue(pointer g) {
  totalstretch[stretchorder(g)] += stretch(g);
  totalshrink[shrinkorder(g)] += shrink(g);
}

// Moves insertion, mark or adjustment node p (after q) to the adjustment
// lists; returns the node whose link is to be examined next.
pointer migrate(pointer q, pointer p) {
  while (link(q) != p) q = link(q);
  if (type(p) == nodetype::adjust) {
    const bool before = subtype(p) == adjustsub::before;
    pointer& tailref = before ? preadjusttail : adjusttail;
    if (tailref == null) zconfusion(txt::pk_confusion_adjust);  // callers set both tails
    setlink(tailref, adjustptr(p));
    while (link(tailref) != null) tailref = link(tailref);
    const pointer next = link(p);
    zfreenode(p, words::adjust);
    setlink(q, next);
    return q;
  }
  setlink(adjusttail, p);
  adjusttail = p;
  setlink(q, link(p));
  setlink(p, null);
  return q;
}

// The state of a horizontal pass.
struct hmeasure {
  scaled x = 0, h = 0, d = 0;
  scaled fontstretch = 0, fontshrink = 0;
};

inline void measure_plain_char(hmeasure& m, pointer p) {
  const internalfont f = font(p);
  const fontinfoword i = zeffectivecharinfo(f, character(p));
  m.x += charwidth(f, i);
  const int hd = heightdepth(i);
  const scaled hh = charheight(f, hd), dd = chardepth(f, hd);
  if (hh > m.h) m.h = hh;
  if (dd > m.d) m.d = dd;
}

void measure_char(hmeasure& m, pointer p, int32_t mode) {
  const integer f = font(p);
  const integer c = character(p);
  if (mode == packmode::expand_finite || mode == packmode::expand_all) {
    const scaled s = font_stretch_amount(f, c);
    const scaled k = font_shrink_amount(f, c);
    m.fontstretch += s;
    m.fontshrink += k;
    if (mode == packmode::expand_all) {
      totalstretch[glueorders::normal] += s;
      totalshrink[glueorders::normal] += k;
    }
  }
  measure_plain_char(m, p);
}

// The direction marker p in a horizontal list (extended mode).
void track_direction(pointer p) {
  if ((subtype(p) & 1) != 0) {  // an end marker
    if (info(LRptr) == end_marker_of(subtype(p))) {
      pop_LR();
    } else {
      ++LRproblems;
      settype(p, nodetype::kern);
      setsubtype(p, kernsub::explicit_);
    }
  } else {
    push_LR(end_marker_of(subtype(p)));
  }
}

// Closes the directions still open at the end of box r's list and reports
// the problems; true when a report was made (the caller finishes it and
// calls this again).
bool check_directions(pointer r) {
  if (info(LRptr) != LR_bottom) {
    pointer q = last_of(r + off::list);
    do {
      const pointer t = znewmath(0, info(LRptr));
      setlink(q, t);
      q = t;
      LRproblems += 10000;
      pop_LR();
    } while (info(LRptr) != LR_bottom);
  }
  if (LRproblems > 0) {
    println();
    zprintnl(txt::pk_direction_problem);
    zprintint(LRproblems / 10000);
    zprint(txt::pk_direction_missing);
    zprintint(LRproblems % 10000);
    zprint(txt::pk_direction_extra);
    LRproblems = 0;
    return true;
  }
  pop_LR();
  if (LRptr != null) zconfusion(txt::pk_confusion_directions);
  return false;
}


// What differs between the two directions in setting the glue.
struct direction_rules {
  int32_t badness;      // integer parameter: report above this badness
  int32_t fuzz;         // dimension parameter: overfull excess not reported
  strnumber box;        // the block command named in reports
  strnumber toomuch;    // "too wide" or "too high"
  bool overfullstroke;  // an overfull block gets the stroke of dimension parameter 16
};
constexpr direction_rules horizontal_box{intpar::hbadness, dimenpar::hfuzz, txt::prim_hblock,
                                         txt::pk_too_wide, true};
constexpr direction_rules vertical_box{intpar::vbadness, dimenpar::vfuzz, txt::prim_vblock,
                                       txt::pk_too_high, false};

// Sets the glue of box r for the difference x between its size and its
// natural size, and starts the report when one is due (true).
bool set_glue(pointer r, scaled x, const direction_rules& d) {
  if (x == 0) {
    setgluesign(r, gluesigns::normal);
    setglueorder(r, glueorders::normal);
    setglueset(r, 0.0);
    return false;
  }
  const bool stretching = x > 0;
  const scaled* total = stretching ? totalstretch : totalshrink;
  const scaled amount = stretching ? x : -x;
  const quarterword o = highest_order(total);
  setglueorder(r, o);
  setgluesign(r, stretching ? gluesigns::stretching : gluesigns::shrinking);
  if (total[o] != 0) {
    setglueset(r, static_cast<double>(amount) / total[o]);
  } else {
    setgluesign(r, gluesigns::normal);
    setglueset(r, 0.0);
  }
  if (o != glueorders::normal || listptr(r) == null) return false;  // infinite glue: no report
  if (!stretching && total[o] < amount) {
    // The box cannot shrink enough.
    lastbadness = overfull_badness;
    setglueset(r, 1.0);
    const scaled excess = amount - total[o];
    if (excess <= dimen_par(d.fuzz) && int_par(d.badness) >= loose_limit) return false;
    if (d.overfullstroke && dimen_par(dimenpar::overfull_rule) > 0 && excess > dimen_par(d.fuzz)) {
      const pointer t = last_of(r + off::list);
      setlink(t, newrule());
      setwidth(link(t), dimen_par(dimenpar::overfull_rule));
    }
    start_overfull_report(d.box, excess, d.toomuch);
    return true;
  }
  lastbadness = zbadness(amount, total[o]);
  if (lastbadness <= int_par(d.badness)) return false;
  const strnumber kind = !stretching ? txt::pk_tight
                         : lastbadness > loose_limit ? txt::pk_underfull
                                                     : txt::pk_loose;
  start_badness_report(kind, d.box);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
pointer zhpack(pointer p, scaled w, int32_t m) {
  lastbadness = 0;
  const pointer r = newnullbox();
  setlistptr(r, p);
  clear_totals();
  hmeasure s;
  const bool expanding = m == packmode::expand_finite || m == packmode::expand_all;
  if (expanding) fontexpandratio = 0;
  const pointer firstlist = p;
  const scaled firstwidth = w;
  const bool tracked = directions_tracked();
  if (tracked) push_LR(LR_bottom);
  pointer q = r + off::list;
  while (p != null) {
    if (m <= packmode::additional) {
      while (ischarnode(p)) {  // the common case: no font expansion
        measure_plain_char(s, p);
        p = link(p);
      }
    } else {
      while (ischarnode(p)) {
        if (m == packmode::substitute) substitute_font(p);
        measure_char(s, p, m);
        p = link(p);
      }
    }
    if (p == null) break;
    switch (type(p)) {
      case nodetype::hlist:
      case nodetype::vlist:
      case nodetype::rule:
      case nodetype::unset: {
        s.x += width(p);
        const scaled sh = type(p) >= nodetype::rule ? 0 : shiftamount(p);
        if (height(p) - sh > s.h) s.h = height(p) - sh;
        if (depth(p) + sh > s.d) s.d = depth(p) + sh;
        break;
      }
      case nodetype::ins:
      case nodetype::mark:
      case nodetype::adjust:
        if (adjusttail != null) {
          q = migrate(q, p);
          p = q;
        }
        break;
      case nodetype::whatsit:
        if (subtype(p) == whatsitkind::refxform || subtype(p) == whatsitkind::refximage) {
          s.x += pdfwidth(p);
          if (pdfheight(p) > s.h) s.h = pdfheight(p);
          if (pdfdepth(p) > s.d) s.d = pdfdepth(p);
        }
        break;
      case nodetype::glue: {
        const pointer g = glueptr(p);
        s.x += specwidth(g);
        add_glue(g);
        if (subtype(p) >= gluesub::aligned_leaders) {
          const pointer b = leaderptr(p);
          if (height(b) > s.h) s.h = height(b);
          if (depth(b) > s.d) s.d = depth(b);
        }
        break;
      }
      case nodetype::kern:
        s.x += width(p);
        break;
      case nodetype::math:
        s.x += width(p);
        if (tracked) track_direction(p);
        break;
      case nodetype::ligature: {
        const pointer lc = ligchar(p);
        if (m == packmode::substitute) substitute_font(lc);
        if (m <= packmode::additional)
          measure_plain_char(s, lc);
        else
          measure_char(s, lc, m);
        break;
      }
      default:
        break;
    }
    p = link(p);
  }
  if (adjusttail != null) setlink(adjusttail, null);
  if (preadjusttail != null) setlink(preadjusttail, null);
  setheight(r, s.h);
  setdepth(r, s.d);
  if (m == packmode::additional) w = s.x + w;
  setwidth(r, w);
  const scaled x = w - s.x;
  if (expanding && x != 0) {
    // Fonts may take up the difference where only finite glue would.
    const bool stretching = x > 0;
    const scaled* total = stretching ? totalstretch : totalshrink;
    const scaled fontsum = stretching ? s.fontstretch : s.fontshrink;
    if (highest_order(total) == glueorders::normal && total[glueorders::normal] != 0 && fontsum > 0)
      fontexpandratio = expansion_ratio(x, fontsum);
  }
  const bool report = !(expanding && fontexpandratio != 0) && set_glue(r, x, horizontal_box);
  if (report) finish_hblock_report(r);
  if (tracked) {
    while (check_directions(r)) finish_hblock_report(r);
  }
  if (expanding && fontexpandratio != 0) {
    zfreenode(r, words::box);
    return zhpack(firstlist, firstwidth, packmode::substitute);
  }
  return r;
}

// ---------------------------------------------------------------------------
pointer zvpackage(pointer p, scaled h, int32_t m, scaled l) {
  lastbadness = 0;
  const pointer r = newnullbox();
  settype(r, nodetype::vlist);
  setlistptr(r, p);
  scaled w = 0, d = 0, x = 0;
  clear_totals();
  for (; p != null; p = link(p)) {
    if (ischarnode(p)) zconfusion(txt::pk_confusion_vpack);
    switch (type(p)) {
      case nodetype::hlist:
      case nodetype::vlist:
      case nodetype::rule:
      case nodetype::unset: {
        x += d + height(p);
        d = depth(p);
        const scaled s = type(p) >= nodetype::rule ? 0 : shiftamount(p);
        if (width(p) + s > w) w = width(p) + s;
        break;
      }
      case nodetype::whatsit:
        if (subtype(p) == whatsitkind::refxform || subtype(p) == whatsitkind::refximage) {
          x += d + pdfheight(p);
          d = pdfdepth(p);
          if (pdfwidth(p) > w) w = pdfwidth(p);
        }
        break;
      case nodetype::glue: {
        x += d;
        d = 0;
        const pointer g = glueptr(p);
        x += specwidth(g);
        add_glue(g);
        if (subtype(p) >= gluesub::aligned_leaders) {
          const pointer b = leaderptr(p);
          if (width(b) > w) w = width(b);
        }
        break;
      }
      case nodetype::kern:
        x += d + width(p);
        d = 0;
        break;
      default:
        break;
    }
  }
  setwidth(r, w);
  if (d > l) {
    x += d - l;
    setdepth(r, l);
  } else {
    setdepth(r, d);
  }
  if (m == packmode::additional) h = x + h;
  setheight(r, h);
  x = h - x;
  const bool report = set_glue(r, x, vertical_box);
  if (report) finish_vblock_report(r);
  return r;
}

// ---------------------------------------------------------------------------
void zappendtovlist(pointer b) {
  if (prevdepth() > ignore_depth) {
    const scaled d = specwidth(glue_par(gluepar::baseline_skip)) - prevdepth() - height(b);
    pointer p;
    if (d < dimen_par(dimenpar::line_skip_limit)) {
      p = znewparamglue(gluepar::line_skip);
    } else {
      p = znewskipparam(gluepar::baseline_skip);
      setspecwidth(tempptr, d);
    }
    setlink(tail(), p);
    tail() = p;
  }
  setlink(tail(), b);
  tail() = b;
  setprevdepth(depth(b));
}

void zscanspec(int32_t c, bool threecodes) {
  integer kept = 0;
  if (threecodes) kept = saved(0);
  int32_t code;
  if (zscankeyword(txt::kw_to)) {
    code = packmode::exactly;
    zscandimen(false, false, false);
  } else if (zscankeyword(txt::kw_spread)) {
    code = packmode::additional;
    zscandimen(false, false, false);
  } else {
    code = packmode::additional;
    curval = 0;
  }
  if (threecodes) {
    setsaved(0, kept);
    ++saveptr;
  }
  setsaved(0, code);
  setsaved(1, curval);
  saveptr += 2;
  znewsavelevel(static_cast<quarterword>(c));
  scanleftbrace();
}

// ---------------------------------------------------------------------------
bool removeendM() {
  pointer p = head();
  while (link(p) != tail()) p = link(p);
  if (ischarnode(p)) return false;
  LRtemp = tail();
  setlink(p, null);
  tail() = p;
  return true;
}

void insertendM() {
  if (type(tail()) == nodetype::math && subtype(tail()) == begin_marker) {
    zfreenode(LRtemp, words::math);
    pointer p = head();
    while (link(p) != tail()) p = link(p);
    zfreenode(tail(), words::math);
    setlink(p, null);
    tail() = p;
  } else {
    setlink(tail(), LRtemp);
    tail() = LRtemp;
  }
  LRtemp = null;
}
