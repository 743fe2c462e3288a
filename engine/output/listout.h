// The list walking that every back end shares: the horizontal and the
// vertical list writer, written once as templates over a back end type. The
// walker keeps the position (curh, curv) and does the arithmetic of boxes
// and their nesting, rules and their running dimensions, glue (through
// zdoglue), the three kinds of leaders with their compensation, kerns and
// math nodes; the back end writes what the walker places.
//
// A back end B is a type with these static members (no virtual calls: the
// compiler sees every call and inlines the small ones):
//
//   struct box_state;                       what a box's start hands to its end
//   box_state open_box(pointer b, bool horizontal, scaled leftedge, scaled edge);
//       after curs was raised; edge is the baseline (horizontal) or the
//       top edge (vertical) of b.
//   void close_box(box_state& s);           before curs is lowered
//   void sync_h(); void sync_v();           bring the output's own idea of
//       the position up to curh / curv (no-ops for a back end that places
//       everything absolutely)
//   position save_position(); void restore_position(position);
//       the output's position around an inner box or a leader copy
//   void character(pointer p);              character word p (or the
//       character of a ligature) at (curh, curv); advances curh
//   void characters_done();                 after a run of characters
//   void set_rule(scaled ht, scaled wd);    a rule whose bottom left corner
//       is (curh, curv) in a horizontal list (the output moves on by wd)
//   void put_rule(scaled ht, scaled wd);    the same in a vertical list
//       (the output's position stays)
//   void hwhatsit(box_state&, pointer p, pointer b, scaled& leftedge, scaled& baseline);
//   void vwhatsit(box_state&, pointer p, pointer b, scaled& leftedge, scaled& topedge);
//       an extension node; the references let a node move the box's edges
//
// The walkers start with the box in b at (curh, curv): a horizontal box
// with its reference point there, a vertical one with its baseline there
// (its top is height(b) above).
#pragma once

#include "engine/core/diagnostics/errors.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/output/shipout.h"
#include "pool_strings.h"

namespace listout {

// Leader copies are placed 10 sp generously: rounding of the glue must not
// lose the last copy.
constexpr scaled leader_slack = 10;

inline bool isrunning(scaled d) { return d == nullflag; }

// Where the copies of a box leader of size w start, for glue of size s
// (already with the slack) that begins at pos in a box whose edge is e.
// lx is the gap between copies (expanded leaders).
struct leader_start {
  scaled first;
  scaled gap;
};
inline leader_start place_leaders(quarterword kind, scaled pos, scaled e, scaled w, scaled s) {
  if (kind == gluesub::aligned_leaders) {
    scaled first = e + w * ((pos - e) / w);
    if (first < pos) first += w;
    return {first, 0};
  }
  const scaled lq = s / w, lr = s % w;
  if (kind == gluesub::centred_leaders) return {pos + lr / 2, 0};
  const scaled lx = (2 * lr + lq + 1) / (2 * lq + 2);
  return {pos + (lr - (lq - 1) * lx) / 2, lx};
}

template <class B> void vlistout(pointer thisbox);
template <class B> void hlistout(pointer thisbox);

// Box b by the writer of its kind.
template <class B> void box_out(pointer b) {
  tempptr = b;
  if (type(b) == nodetype::vlist)
    vlistout<B>(b);
  else
    hlistout<B>(b);
}

// One copy of a leader box output with doingleaders set.
template <class B> void leader_copy(pointer leaderbox) {
  const bool outer = doingleaders;
  doingleaders = true;
  box_out<B>(leaderbox);
  doingleaders = outer;
}

// The copies of leader box lb, of size `size` along the list, over glue of
// size `room` that starts at the current position along the list (curh
// in a horizontal list, curv in a vertical one) in a box whose edge along
// the list is boxedge; across is the baseline (horizontal) or the left
// edge (vertical) that a copy's shift is measured from. The position ends
// at the end of the glue.
template <class B, bool horizontal>
void box_leaders(pointer lb, quarterword kind, scaled size, scaled room, scaled boxedge, scaled across) {
  scaled& along = horizontal ? curh : curv;
  scaled& side = horizontal ? curv : curh;
  room += leader_slack;
  const scaled edge = along + room;
  const leader_start ls = place_leaders(kind, along, boxedge, size, room);
  along = ls.first;
  while (along + size <= edge) {
    side = across + shiftamount(lb);
    const scaled start = along;
    if constexpr (horizontal) {
      B::sync_v();
      B::sync_h();
    } else {  // a vertical copy is placed by its baseline
      B::sync_h();
      along += height(lb);
      B::sync_v();
    }
    const auto pos = B::save_position();
    leader_copy<B>(lb);
    B::restore_position(pos);
    side = across;
    along = start + size + ls.gap;
  }
  along = edge - leader_slack;
}

// Glue node p of box b, whose glue sign is gsign, at the position along
// the list; size becomes the glue's size along the list. Plain glue and
// box leaders move the position past the glue and give null; stroke
// leaders give their stroke, whose size across the list is the caller's,
// and leave the position. The glue's fields are read before zdoglue,
// which may turn p into a kern.
template <class B, bool horizontal>
pointer glue_out(pointer p, pointer b, quarterword gsign, scaled& size, scaled boxedge, scaled across) {
  size = specwidth(glueptr(p));
  const quarterword kind = subtype(p);
  const pointer leaderbox = leaderptr(p);
  if (gsign != gluesigns::normal) size += zdoglue(b, p);
  if (kind >= gluesub::aligned_leaders) {
    if (type(leaderbox) == nodetype::rule) return leaderbox;
    const scaled boxsize = horizontal ? width(leaderbox) : height(leaderbox) + depth(leaderbox);
    if (boxsize > 0 && size > 0) {
      box_leaders<B, horizontal>(leaderbox, kind, boxsize, size, boxedge, across);
      return null;
    }
  }
  (horizontal ? curh : curv) += size;
  return null;
}

template <class B> void hlistout(pointer thisbox) {
  const quarterword gsign = gluesign(thisbox);
  pointer p = listptr(thisbox);
  ++curs;
  const scaled baseline0 = curv;
  scaled baseline = baseline0;
  scaled leftedge = curh;
  typename B::box_state st = B::open_box(thisbox, true, leftedge, baseline);
  while (p != null) {
    if (ischarnode(p)) {
      B::sync_h();
      B::sync_v();
      do {
        B::character(p);
        p = link(p);
      } while (p != null && ischarnode(p));
      B::characters_done();
      continue;
    }
    scaled ruleht = 0, ruledp = 0, rulewd = 0;
    switch (type(p)) {
      case nodetype::hlist:
      case nodetype::vlist:
        if (listptr(p) == null) {
          curh += width(p);
        } else {
          const auto pos = B::save_position();
          curv = baseline + shiftamount(p);
          const scaled edge = curh + width(p);
          box_out<B>(p);
          B::restore_position(pos);
          curh = edge;
          curv = baseline;
        }
        p = link(p);
        continue;
      case nodetype::rule:
        ruleht = height(p);
        ruledp = depth(p);
        rulewd = width(p);
        break;  // to the rule ending
      case nodetype::whatsit:
        B::hwhatsit(st, p, thisbox, leftedge, baseline);
        p = link(p);
        continue;
      case nodetype::glue: {
        const pointer rule = glue_out<B, true>(p, thisbox, gsign, rulewd, leftedge, baseline);
        if (rule == null) {
          p = link(p);
          continue;
        }
        ruleht = height(rule);
        ruledp = depth(rule);
        break;  // to the rule ending
      }
      case nodetype::kern:
        curh += width(p);
        p = link(p);
        continue;
      case nodetype::math:
        if (Ozramode == 1) settype(p, nodetype::kern);  // a kern to later glue runs
        curh += width(p);
        p = link(p);
        continue;
      case nodetype::ligature:
        B::sync_h();
        B::sync_v();
        B::character(ligchar(p));
        B::characters_done();
        p = link(p);
        continue;
      case nodetype::edge:
        curh += width(p);
        leftedge = curh + edgedist(p);
        p = link(p);
        continue;
      default:  // insertions, marks, adjusts, penalties, discretionaries, unset
        p = link(p);
        continue;
    }
    // The rule ending: running dimensions take the box's.
    if (isrunning(ruleht)) ruleht = height(thisbox);
    if (isrunning(ruledp)) ruledp = depth(thisbox);
    ruleht += ruledp;
    if (ruleht > 0 && rulewd > 0) {
      curv = baseline + ruledp;
      B::set_rule(ruleht, rulewd);
      curv = baseline;
    }
    curh += rulewd;
    p = link(p);
  }
  (void)baseline0;
  B::close_box(st);
  --curs;
}

template <class B> void vlistout(pointer thisbox) {
  const quarterword gsign = gluesign(thisbox);
  pointer p = listptr(thisbox);
  ++curs;
  scaled leftedge = curh;
  curv -= height(thisbox);
  scaled topedge = curv;
  typename B::box_state st = B::open_box(thisbox, false, leftedge, topedge);
  while (p != null) {
    if (ischarnode(p)) zconfusion(txt::out_vlistout);
    scaled ruleht = 0, ruledp = 0, rulewd = 0;
    switch (type(p)) {
      case nodetype::hlist:
      case nodetype::vlist:
        if (listptr(p) == null) {
          curv += height(p) + depth(p);
        } else {
          curv += height(p);
          B::sync_v();
          const auto pos = B::save_position();
          const scaled savev = curv;
          curh = leftedge + shiftamount(p);
          box_out<B>(p);
          B::restore_position(pos);
          curv = savev + depth(p);
          curh = leftedge;
        }
        p = link(p);
        continue;
      case nodetype::rule:
        ruleht = height(p);
        ruledp = depth(p);
        rulewd = width(p);
        break;  // to the rule ending
      case nodetype::whatsit:
        B::vwhatsit(st, p, thisbox, leftedge, topedge);
        p = link(p);
        continue;
      case nodetype::glue: {
        const pointer rule = glue_out<B, false>(p, thisbox, gsign, ruleht, topedge, leftedge);
        if (rule == null) {
          p = link(p);
          continue;
        }
        rulewd = width(rule);
        break;  // to the rule ending
      }
      case nodetype::kern:
        curv += width(p);
        p = link(p);
        continue;
      default:
        p = link(p);
        continue;
    }
    // The rule ending of a vertical list.
    if (isrunning(rulewd)) rulewd = width(thisbox);
    ruleht += ruledp;
    curv += ruleht;
    if (ruleht > 0 && rulewd > 0) B::put_rule(ruleht, rulewd);
    p = link(p);
  }
  B::close_box(st);
  --curs;
}

}  // namespace listout
