// Splitting vertical lists: the best break for a given height (shared by
// the page builder's insertions and the split command), the pruning of the
// discardable items at the top of what remains, and the split command's
// cut of a block register with its split markers.
//
// Owns nothing between calls but bestheightplusdepth (page.h) and the
// split leftovers (discptr). Reads the split parameters (depth limit, split
// top gap, leftovers switch); writes the split markers of class 0
// (curmark) and of the mark classes, and the block register being split.
#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/page/breaks.h"
#include "engine/typesetter/page/page.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// The measurements of zvertbreak: 1 height, 2..5 stretch by order, 6 shrink.
constexpr int32_t height_k = 1, stretch_k = 2, shrink_k = 6;

// Cost of breaking with natural height m[1] for goal h. A short list costs 0 as soon as stretch of
// a higher order is present; otherwise its gap is weighed against the finite stretch. A tall one
// may exceed h by at most its shrink: 6pt too much with 5pt of shrink gives awful_bad, which tells
// zvertbreak to stop looking.
integer split_badness(const scaled* m, scaled h) {
  if (m[height_k] < h) {
    if (m[stretch_k + 1] != 0 || m[stretch_k + 2] != 0 || m[stretch_k + 3] != 0) return 0;
    return zbadness(h - m[height_k], m[stretch_k]);
  }
  if (m[height_k] - h > m[shrink_k]) return awful_bad;
  return zbadness(m[height_k] - h, m[shrink_k]);
}

// The block register n: the equivalent, or the sparse leaf's pointer (the
// leaf, or null, left in curptr).
pointer fetch_block(integer n) {
  if (n <= max_reg_num_base) return box(n);
  zfindsaelement(sparse::box_kind, n, false);
  return curptr == null ? null : saptr(curptr);
}

// Register n gets q without the save stack, keeping its level.
void change_block(integer n, pointer q) {
  if (n <= max_reg_num_base) {
    setbox(n, q);
    return;
  }
  // Looked up afresh, because zvsplit has searched for mark classes since fetch_block and those
  // searches also move curptr.
  zfindsaelement(sparse::box_kind, n, false);
  if (curptr == null) return;
  setsaptr(curptr, q);
  // The count ends where it began; the pair lets zdeletesaref look at the leaf with its new
  // pointer.
  addsaref(curptr);
  zdeletesaref(curptr);
}

// The split markers of the part cut off, from the marks of list p before q.
void note_split_marks(pointer p, pointer q) {
  // A null q means the break is at the end of the list, so the walk covers all of it.
  for (; p != q; p = link(p)) {
    if (type(p) != nodetype::mark) continue;
    if (markclass(p) == 0) {
      if (curmark[markcode::split_first] == null) {
        curmark[markcode::split_first] = markptr(p);
        curmark[markcode::split_bot] = markptr(p);
        // Two references at once, one for each slot; later marks replace split_bot alone. With
        // marks A, B, C the slots end as A and C.
        settokenrefcount(markptr(p), tokenrefcount(markptr(p)) + 2);
      } else {
        zdeletetokenref(curmark[markcode::split_bot]);
        curmark[markcode::split_bot] = markptr(p);
        addtokenref(markptr(p));
      }
      continue;
    }
    // Unlike the block lookups this one passes true, and the leaf is used without a null test.
    zfindsaelement(sparse::mark_kind, markclass(p), true);
    if (sasplitfirstmark(curptr) == null) {
      setsasplitfirstmark(curptr, markptr(p));
      addtokenref(markptr(p));
    } else {
      zdeletetokenref(sasplitbotmark(curptr));
    }
    setsasplitbotmark(curptr, markptr(p));
    addtokenref(markptr(p));
  }
}

}  // namespace

// Walks the list with the total in m and the depth of the latest item apart in prevdp, since depth
// counts as height only once something follows. Boxes of 10pt+2pt and 8pt+3pt (height+depth) give
// a height of 20 with 3 pending. Each legal break is priced before the node's own size is added,
// so glue or a kern at the break is not part of the measured height.
pointer zvertbreak(pointer p, scaled h, scaled d) {
  scaled m[7] = {};
  pointer prevp = p;
  integer leastcost = awful_bad;
  pointer bestplace = null;
  scaled prevdp = 0;
  for (;;) {
    integer pi = 0;
    bool legal = true;
    if (p == null) {
      // The end of the list acts as a forced break, so the loop returns there at the latest.
      pi = eject_penalty;
    } else {
      switch (type(p)) {
        case nodetype::hlist:
        case nodetype::vlist:
        case nodetype::rule:
          m[height_k] += prevdp + height(p);
          prevdp = depth(p);
          legal = false;
          break;
        case nodetype::whatsit:
          if (subtype(p) == whatsitkind::refxform || subtype(p) == whatsitkind::refximage) {
            m[height_k] += prevdp + pdfheight(p);
            prevdp = pdfdepth(p);
          }
          legal = false;
          break;
        case nodetype::glue:
          legal = precedes_break(prevp);
          break;
        case nodetype::kern:
          legal = link(p) != null && type(link(p)) == nodetype::glue;
          break;
        case nodetype::penalty:
          pi = penalty(p);
          break;
        case nodetype::mark:
        case nodetype::ins:
          legal = false;
          break;
        default:
          zconfusion(txt::pg_vertbreak_confusion);
      }
    }
    if (legal && pi < inf_penalty) {
      integer b = split_badness(m, h);
      if (b < awful_bad) {
        // A forced break costs its penalty whatever the badness; otherwise badness 50 with penalty
        // 100 costs 150, and badness of inf_bad or more becomes deplorable, still below awful_bad.
        if (pi <= eject_penalty)
          b = pi;
        else if (b < inf_bad)
          b = b + pi;
        else
          b = deplorable;
      }
      // On a tie the later break wins. As leastcost starts at awful_bad, even an overfull first
      // candidate is recorded, so some break is returned.
      if (b <= leastcost) {
        bestplace = p;
        leastcost = b;
        bestheightplusdepth = m[height_k] + prevdp;
      }
      if (b == awful_bad || pi <= eject_penalty) return bestplace;
    }
    if (type(p) == nodetype::glue || type(p) == nodetype::kern) {
      scaled w;
      if (type(p) == nodetype::kern) {
        w = width(p);
      } else {
        pointer g = glueptr(p);
        m[stretch_k + stretchorder(g)] += stretch(g);
        m[shrink_k] += shrink(g);
        if (shrinkorder(g) != glueorders::normal && shrink(g) != 0) {
          printerr(txt::pg_split_shrink);
          help(txt::pg_split_shrink_help, txt::pg_shrink_tail_help);
          error();
          g = finite_shrink_copy(p);
        }
        w = specwidth(g);
      }
      m[height_k] += prevdp + w;
      prevdp = 0;
    }
    // Depth beyond the limit moves into the height: with d = 2pt, a depth of 5pt adds 3pt to the
    // height and leaves 2pt, their sum unchanged.
    if (prevdp > d) {
      m[height_k] += prevdp - d;
      prevdp = d;
    }
    prevp = p;
    p = link(prevp);
  }
}

pointer zprunepagetop(pointer p, bool s) {
  pointer prevp = temphead();
  setlink(temphead(), p);
  pointer last = null;  // the last split leftover appended
  while (p != null) {
    switch (type(p)) {
      case nodetype::hlist:
      case nodetype::vlist:
      case nodetype::rule: {
        const pointer q = znewskipparam(gluepar::split_top_skip);
        setlink(prevp, q);
        setlink(q, p);
        // The gap shrinks by the height of the box: 10pt before a 7pt box leaves 3pt, before a
        // 12pt box 0. tempptr is the spec of the glue just made.
        setspecwidth(tempptr, specwidth(tempptr) > height(p) ? specwidth(tempptr) - height(p) : 0);
        // Ends the loop; the rest of the list stays linked behind the box.
        p = null;
        break;
      }
      case nodetype::whatsit:
      case nodetype::mark:
      case nodetype::ins:
        prevp = p;
        p = link(prevp);
        break;
      case nodetype::glue:
      case nodetype::kern:
      case nodetype::penalty: {
        const pointer q = p;
        p = link(q);
        // Detached first, or flushing q would take the rest of the list with it.
        setlink(q, null);
        setlink(prevp, p);
        if (s) {
          // last starts as null on each call, so with s true the split leftovers must be empty on
          // entry; zvsplit clears them beforehand.
          if (discptr[discard::split] == null)
            discptr[discard::split] = q;
          else
            setlink(last, q);
          last = q;
        } else {
          zflushnodelist(q);
        }
        break;
      }
      default:
        zconfusion(txt::pg_prune_confusion);
    }
  }
  return link(temphead());
}

pointer zvsplit(integer n, scaled h) {
  const pointer v = fetch_block(n);
  // Leftovers and split markers of the previous split are dropped before the register is examined,
  // so they are cleared even when it is void or of the wrong kind.
  zflushnodelist(discptr[discard::split]);
  discptr[discard::split] = null;
  if constexpr (extended) {
    if (saroot[sparse::mark_kind] != null &&
        zdomarks(markaction::split_block_init, 0, saroot[sparse::mark_kind]))
      saroot[sparse::mark_kind] = null;
  }
  // Both slots are filled together in note_split_marks, so one test serves for both.
  if (curmark[markcode::split_first] != null) {
    zdeletetokenref(curmark[markcode::split_first]);
    curmark[markcode::split_first] = null;
    zdeletetokenref(curmark[markcode::split_bot]);
    curmark[markcode::split_bot] = null;
  }
  if (v == null) return null;
  if (type(v) != nodetype::vlist) {
    printerr(txt::empty);
    zprintesc(txt::prim_splitblock);
    zprint(txt::pg_split_needs);
    zprintesc(txt::prim_vblock);
    help(txt::pg_split_needs_help);
    error();
    return null;
  }
  pointer q = zvertbreak(listptr(v), h, dimen_par(dimenpar::split_max_depth));
  const pointer top = listptr(v);
  // Must come before the cut below, as the walk follows the links up to q.
  note_split_marks(top, q);
  if (top == q) {
    setlistptr(v, null);
  } else {
    pointer p = top;
    while (link(p) != q) p = link(p);
    setlink(p, null);
  }
  q = zprunepagetop(q, extended && int_par(intpar::saving_vdiscards) > 0);
  // The upper list is fetched before its box node is freed; from here p and q are separate lists.
  const pointer p = listptr(v);
  zfreenode(v, words::box);
  // The remainder is packed at its natural height; if pruning left nothing, the register becomes
  // void.
  change_block(n, q == null ? null : zvpackage(q, 0, packmode::additional, max_dimen));
  return zvpackage(p, h, packmode::exactly, dimen_par(dimenpar::split_max_depth));
}
