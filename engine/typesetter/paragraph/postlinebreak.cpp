// The lines of a paragraph. The passive nodes of the chosen breaks are
// turned round to run forward; each line is cut off the paragraph at its
// break, given its right skip, margin kerns and left skip, packed to its
// width and appended with the penalty that follows it; the discardable
// items at the start of the next line are then dropped.
//
// Owns justbox. In the extended mode a direction still open at a line's
// end is closed before its right skip and opened again at the next line's
// start; the stack of open directions lives in the vertical list's auxptr
// between paragraphs, as one-word nodes holding the expected end marker.
#include "engine/typesetter/paragraph/postlinebreak.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/typesetter/pack/pack.h"
#include "engine/typesetter/paragraph/linebreak.h"
#include "pool_strings.h"

using namespace layout;

pointer justbox = null;

namespace {

pointer lrstack = null;  // open directions, innermost first (extended mode)

bool directions_on() {
  if constexpr (extended) return int_par(intpar::lorrol_state) > 0;
  return false;
}

// The end marker that closes the direction math node p opens or closes.
quarterword end_marker_of(pointer p) { return 4 * (subtype(p) / 4) + 3; }

// Math node p opens (even subtype) or closes (odd) a direction.
void track_direction(pointer p) {
  if (subtype(p) & 1) {
    if (lrstack != null && info(lrstack) == end_marker_of(p)) {
      const pointer t = lrstack;
      lrstack = link(t);
      freeavail(t);
    }
  } else {
    const pointer t = getavail();
    setinfo(t, end_marker_of(p));
    setlink(t, lrstack);
    lrstack = t;
  }
}

// Directions open at the line's start are opened again in front of it
// (the outermost first); the line's own markers update the stack.
void open_directions(pointer breaknode) {
  pointer q = link(temphead());
  if (lrstack != null) {
    pointer r = q;
    for (pointer t = lrstack; t != null; t = link(t)) {
      const pointer s = znewmath(0, info(t) - 1);
      setlink(s, r);
      r = s;
    }
    setlink(temphead(), r);
  }
  for (; q != breaknode; q = link(q))
    if (!ischarnode(q) && type(q) == nodetype::math) track_direction(q);
}

// Directions still open are closed just before the right skip q (the
// innermost first).
void close_directions(pointer q) {
  if (lrstack == null) return;
  pointer s = temphead();
  while (link(s) != q) s = link(s);
  for (pointer t = lrstack; t != null; t = link(t)) {
    const pointer m = znewmath(0, info(t));
    setlink(s, m);
    s = m;
  }
  setlink(s, q);
}

// The break at discretionary q becomes compulsory: its replacement text is
// dropped, its post-break text goes in front of the rest of the paragraph
// and its pre-break text ends the line. Returns the line's last node and
// sets postdisc when post-break text was moved.
pointer break_at_disc(pointer q, bool& postdisc) {
  integer t = replacecount(q);
  pointer r;
  if (t == 0) {
    r = link(q);
  } else {
    r = q;
    for (; t > 1; --t) r = link(r);
    const pointer s = link(r);
    r = link(s);
    setlink(s, null);
    zflushnodelist(link(q));
    setreplacecount(q, 0);
  }
  if (postbreak(q) != null) {
    pointer s = postbreak(q);
    while (link(s) != null) s = link(s);
    setlink(s, r);
    r = postbreak(q);
    setpostbreak(q, null);
    postdisc = true;
  }
  if (prebreak(q) != null) {
    pointer s = prebreak(q);
    setlink(q, s);
    while (link(s) != null) s = link(s);
    setprebreak(q, null);
    q = s;
  }
  setlink(q, r);
  return q;
}

struct line_end {
  pointer rightskip;  // the line's last node
  bool discbreak;     // the line ends at a discretionary
  bool postdisc;      // its post-break text starts the next line
};

// Ends the line at break node q (null: the paragraph's end) with the right skip.
line_end end_line(pointer q) {
  line_end e{null, false, false};
  if (q != null) {
    if (type(q) == nodetype::glue) {
      zdeleteglueref(glueptr(q));
      const pointer rs = glue_par(gluepar::right_skip);
      setglueptr(q, rs);
      setsubtype(q, gluepar::right_skip + 1);
      addglueref(rs);
      e.rightskip = q;
      return e;
    }
    if (type(q) == nodetype::disc) {
      q = break_at_disc(q, e.postdisc);
      e.discbreak = true;
    } else if (type(q) == nodetype::math || type(q) == nodetype::kern) {
      setwidth(q, 0);
      if (type(q) == nodetype::math && directions_on()) track_direction(q);
    }
  } else {
    q = temphead();
    while (link(q) != null) q = link(q);
  }
  const pointer r = znewparamglue(gluepar::right_skip);
  setlink(r, link(q));
  setlink(q, r);
  e.rightskip = r;
  return e;
}

// A kern before the right skip q that lets the line's last character
// stick into the margin. The node before q is searched from the line's
// first node: an empty line has none.
void right_margin_kern(pointer q) {
  pointer p = link(temphead());
  if (p == q) return;
  while (link(p) != q) p = link(p);
  const scaled w = zcharpw(p, right_side);
  if (w == 0) return;
  const pointer k = znewkern(-w);
  setlink(k, q);
  setlink(p, k);
}

// The kern in front of line q that lets its first character stick into
// the margin (explicit kerns before it are passed over). Returns the line.
pointer left_margin_kern(pointer q) {
  pointer p = q;
  while (p != null && !ischarnode(p) && type(p) == nodetype::kern && subtype(p) == kernsub::explicit_)
    p = link(p);
  const scaled w = zcharpw(p, left_side);
  if (w == 0) return q;
  const pointer k = znewkern(-w);
  setlink(k, q);
  return k;
}

// Appends the list after head h (whose last node is t) to the current list.
void append_collected(pointer h, pointer t) {
  setlink(tail(), link(h));
  tail() = t;
}

// Penalty array k, or null (always, in sorvan).
pointer penalty_array(int32_t k) {
  if constexpr (extended) return penaltyarray(k);
  return null;
}

integer array_entry(pointer a, integer n) {
  const integer len = penaltyarraylength(a);
  return penaltyarrayentry(a, n > len ? len : n);
}

// The penalty after line n of a paragraph of bestline - 1 lines.
integer penalty_after_line(halfword n, bool d, bool discbreak) {
  integer pen;
  if (const pointer q = penalty_array(penaltyarrays::inter_line); q != null)
    pen = array_entry(q, n);
  else
    pen = int_par(intpar::inter_line_penalty);
  if (const pointer q = penalty_array(penaltyarrays::club); q != null)
    pen += array_entry(q, n - prevgraf());
  else if (n == prevgraf() + 1)
    pen += int_par(intpar::club_penalty);
  if (const pointer q = penalty_array(d ? penaltyarrays::display_widow : penaltyarrays::widow); q != null)
    pen += array_entry(q, bestline - n - 1);
  else if (n + 2 == bestline)
    pen += int_par(d ? intpar::display_widow_penalty : intpar::widow_penalty);
  if (discbreak) pen += int_par(intpar::broken_penalty);
  return pen;
}

// Drops the glue, explicit kerns, math nodes and penalties at the start of
// the next line, up to its break node b.
void prune_line_start(pointer b) {
  pointer r = temphead();
  pointer q;
  for (;;) {
    q = link(r);
    if (q == b || q == null || ischarnode(q) || type(q) < nodetype::math) break;
    if (type(q) == nodetype::kern && subtype(q) != kernsub::explicit_) break;
    r = q;
    if (type(q) == nodetype::math && directions_on()) track_direction(q);
  }
  if (r != temphead()) {
    setlink(r, null);
    zflushnodelist(link(temphead()));
    setlink(temphead(), q);
  }
}

// Makes line n, which ends at passive node p's break, and appends it.
// Returns whether the next line starts with moved post-break text.
bool make_line(pointer p, halfword n, bool d) {
  if (directions_on()) open_directions(curbreak(p));
  const line_end e = end_line(curbreak(p));
  const bool protrude = int_par(intpar::pdf_protrude_chars) > 0;
  if (protrude) right_margin_kern(e.rightskip);
  if (directions_on()) close_directions(e.rightskip);
  // Detach the line.
  pointer q = link(temphead());
  setlink(temphead(), link(e.rightskip));
  setlink(e.rightskip, null);
  if (protrude) q = left_margin_kern(q);
  if (glue_par(gluepar::left_skip) != staticmem::zeroglue) {
    const pointer r = znewparamglue(gluepar::left_skip);
    setlink(r, q);
    q = r;
  }
  const integer spacing = int_par(intpar::pdf_adjust_spacing);
  adjusttail = adjusthead();
  preadjusttail = preadjusthead();
  justbox = zhpack(q, line_width_of(n),
                   spacing > 1   ? packmode::expand_all
                   : spacing == 1 ? packmode::expand_finite
                                  : packmode::exactly);
  setshiftamount(justbox, line_indent_of(n));
  if (preadjusthead() != preadjusttail) append_collected(preadjusthead(), preadjusttail);
  preadjusttail = null;
  zappendtovlist(justbox);
  if (adjusthead() != adjusttail) append_collected(adjusthead(), adjusttail);
  adjusttail = null;
  if (n + 1 != bestline) {
    const integer pen = penalty_after_line(n, d, e.discbreak);
    if (pen != 0) {
      const pointer r = znewpenalty(pen);
      setlink(tail(), r);
      tail() = r;
    }
  }
  return e.postdisc;
}

}  // namespace

void zpostlinebreak(bool d) {
  lrstack = extended ? auxptr() : null;
  // Turn the chain of breaks round: prevbreak then leads forward.
  pointer q = breaknode(bestbet);
  curp = null;
  do {
    const pointer r = q;
    q = prevbreak(q);
    setprevbreak(r, curp);
    curp = r;
  } while (q != null);
  halfword n = prevgraf() + 1;
  do {
    const bool postdisc = make_line(curp, n, d);
    ++n;
    curp = prevbreak(curp);
    if (curp != null && !postdisc) prune_line_start(curbreak(curp));
  } while (curp != null);
  if (n != bestline || link(temphead()) != null) zconfusion(txt::lb_lines_left);
  prevgraf() = bestline - 1;
  if constexpr (extended) auxptr() = lrstack;
}
