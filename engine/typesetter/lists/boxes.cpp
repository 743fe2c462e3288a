// Blocks: the box registers, the box contexts that say where a finished
// block goes (appended with a shift, stored in a register, shipped out, or
// made into leaders), the block commands (take, copy, the last block of the
// list, a block built in a group), unpacking and the removal of the last
// item of the list.
//
// Owns curbox. Reads and writes the box registers (registers above 255 of
// the extended mode are leaves of the sparse tree of kind 4), the current
// list, the save stack (the context and the size a block group keeps) and
// the adjustment lists that packaging collects for a block made in
// vertical mode.
#include <cstdlib>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/scanner.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/save.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/page/page.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/math/stubs.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "pool_strings.h"

using namespace layout;

pointer curbox = null;

namespace {

// The block command's modifiers.
namespace boxcode {
constexpr halfword take = 0, copy = 1, last = 2, split = 3, top_block = 4;
constexpr halfword vblock = top_block + listmode::vertical;      // 5
constexpr halfword hblock = top_block + listmode::horizontal;    // 106
}  // namespace boxcode
// The unpack commands' modifiers.
namespace unpackcode {
constexpr halfword take = 0, copy = 1, page_discards = 2, split_discards = 3;
}
// The end of a direction segment (math subtype) in the extended mode.
constexpr quarterword end_marker = 3;
// The page or split leftovers (unpack modifiers 2 and 3), taken away.
pointer take_leftovers(halfword c) {
  const int32_t k = c == unpackcode::page_discards ? discard::page : discard::split;
  const pointer p = discptr[k];
  discptr[k] = null;
  return p;
}

// The predecessor of the tail, walking from the head; null when the tail
// lies inside the replacement list of a break choice (it must stay).
pointer predecessor_of_tail() {
  pointer q = head();
  pointer p;
  do {
    p = q;
    if (!ischarnode(q) && type(q) == nodetype::disc) {
      for (quarterword m = 1; m <= replacecount(q); ++m) p = link(p);
      if (p == tail()) return null;
    }
    q = link(p);
  } while (q != tail());
  return p;
}

// Extended mode: a direction end at the tail is taken off while the last
// item is examined (true when it was).
bool take_off_end_marker() {
  if constexpr (extended) {
    if (!ischarnode(tail()) && type(tail()) == nodetype::math && subtype(tail()) == end_marker)
      return removeendM();
  }
  return false;
}
void put_back_end_marker() {
  if constexpr (extended) {
    if (LRtemp != null) insertendM();
  }
}

// The last block of the current list, taken off it.
void take_last_box() {
  curbox = null;
  if (std::abs(mode()) == listmode::math) {
    youcant();
    help(txt::bx_lastblock_math_help);
    error();
    return;
  }
  if (mode() == listmode::vertical && head() == tail()) {
    youcant();
    help(txt::bx_page_help, txt::bx_lastblock_page_help);
    error();
    return;
  }
  if (ischarnode(tail())) return;
  take_off_end_marker();
  if (!ischarnode(tail()) && (type(tail()) == nodetype::hlist || type(tail()) == nodetype::vlist)) {
    const pointer p = predecessor_of_tail();
    if (p != null) {
      curbox = tail();
      setshiftamount(curbox, 0);
      tail() = p;
      setlink(p, null);
    }
  }
  put_back_end_marker();
}

// The split command: a register, the keyword of the height (an error when
// it is missing: it is taken as given), the height.
void split_box() {
  scanregisternum();
  const integer n = curval;
  if (!zscankeyword(txt::kw_to)) {
    printerr(txt::bx_split_to);
    help(txt::bx_split_to_help);
    error();
  }
  zscandimen(false, false, false);
  curbox = zvsplit(n, curval);
}

// Moves the material after list head h (ending at t) to the current list.
void move_collected(pointer h, pointer t) {
  if (h != t) {
    setlink(tail(), link(h));
    tail() = t;
  }
}

void append_box_vertically() {
  if (preadjusttail != null) {
    move_collected(preadjusthead(), preadjusttail);
    preadjusttail = null;
  }
  zappendtovlist(curbox);
  if (adjusttail != null) {
    move_collected(adjusthead(), adjusttail);
    adjusttail = null;
  }
  if (mode() > 0) buildpage();
}

void assign_box_register(integer boxcontext) {
  const bool global = boxcontext >= global_box_flag;
  const integer n = boxcontext - (global ? global_box_flag : box_flag);
  if (n <= max_reg_num_base) {
    if (global)
      zgeqdefine(box_base + n, cmd::box_ref, curbox);
    else
      zeqdefine(box_base + n, cmd::box_ref, curbox);
    return;
  }
  zfindsaelement(sparse::box_kind, n, true);
  if (global)
    zgsadef(curptr, curbox);
  else
    zsadef(curptr, curbox);
}

// Leaders: the block must be followed by glue that suits the mode. Glue in
// math units is refused: it would never be converted to a length.
void make_leaders(integer boxcontext) {
  do getxtoken();
  while (curcmd == cmd::spacer || curcmd == cmd::do_nothing);
  const int32_t m = std::abs(mode());
  if ((curcmd == cmd::hgap && m != listmode::vertical) ||
      (curcmd == cmd::vgap && m == listmode::vertical)) {
    appendglue();
    setsubtype(tail(), static_cast<quarterword>(gluesub::aligned_leaders + boxcontext - leader_flag));
    setleaderptr(tail(), curbox);
    return;
  }
  printerr(txt::bx_leaders_glue);
  help(txt::bx_leaders_glue_help);
  backerror();
  zflushnodelist(curbox);
}

// Opens the group of a block built from a list.
void begin_box_group(integer boxcontext, halfword code) {
  setsaved(0, boxcontext);
  int32_t k = code - boxcode::top_block;
  if (k == listmode::horizontal) {
    if (boxcontext < box_flag && std::abs(mode()) == listmode::vertical)
      zscanspec(groupcode::adjusted_hblock, true);
    else
      zscanspec(groupcode::hblock, true);
  } else {
    if (k == listmode::vertical) {
      zscanspec(groupcode::vblock, true);
    } else {
      zscanspec(groupcode::vblocktop, true);
      k = listmode::vertical;
    }
    normalparagraph();
  }
  pushnest();
  mode() = static_cast<int16_t>(-k);
  if (k == listmode::vertical) {
    setprevdepth(ignore_depth);
    if (toks_par(tokpar::every_vblock) != null)
      zbegintokenlist(toks_par(tokpar::every_vblock), tokkind::every_vblock_text);
  } else {
    setspacefactor(1000);
    if (toks_par(tokpar::every_hblock) != null)
      zbegintokenlist(toks_par(tokpar::every_hblock), tokkind::every_hblock_text);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
pointer boxregister(integer n) {
  if (n <= max_reg_num_base) return box(n);
  zfindsaelement(sparse::box_kind, n, false);
  return curptr == null ? null : saptr(curptr);
}

void clearboxregister(integer n) {
  if (n <= max_reg_num_base) {
    setbox(n, null);
    return;
  }
  zfindsaelement(sparse::box_kind, n, false);
  if (curptr != null) {
    setsaptr(curptr, null);
    addsaref(curptr);
    zdeletesaref(curptr);
  }
}

pointer boxed_noad(pointer b) {
  const pointer q = newnoad();
  setmathtype(nucleus(q), mathfieldkind::subbox);
  setinfo(nucleus(q), b);
  return q;
}

void zboxend(integer boxcontext) {
  if (boxcontext < box_flag) {
    if (curbox == null) return;
    setshiftamount(curbox, boxcontext);
    const int32_t m = std::abs(mode());
    if (m == listmode::vertical) {
      append_box_vertically();
      return;
    }
    if (m == listmode::horizontal) {
      setspacefactor(1000);
      tailappend(curbox);
    } else {
      tailappend(boxed_noad(curbox));
    }
  } else if (boxcontext < ship_out_flag) {
    assign_box_register(boxcontext);
  } else if (curbox != null) {
    if (boxcontext > ship_out_flag)
      make_leaders(boxcontext);
    else
      zshipout(curbox);
  }
}

void zbeginbox(integer boxcontext) {
  switch (curchr) {
    case boxcode::take:
      scanregisternum();
      curbox = boxregister(curval);
      clearboxregister(curval);
      break;
    case boxcode::copy:
      scanregisternum();
      curbox = zcopynodelist(boxregister(curval));
      break;
    case boxcode::last:
      take_last_box();
      break;
    case boxcode::split:
      split_box();
      break;
    default:
      begin_box_group(boxcontext, curchr);
      return;  // zpackage finishes the block when its group closes
  }
  zboxend(boxcontext);
}

void zscanbox(integer boxcontext) {
  do getxtoken();
  while (curcmd == cmd::spacer || curcmd == cmd::do_nothing);
  if (curcmd == cmd::make_box) {
    zbeginbox(boxcontext);
  } else if (boxcontext >= leader_flag && (curcmd == cmd::hrule || curcmd == cmd::vrule)) {
    curbox = scanrulespec();
    zboxend(boxcontext);
  } else {
    printerr(txt::bx_block_expected);
    help(txt::bx_block_expected_help);
    backerror();
  }
}

void zpackage(int32_t c) {
  const scaled d = dimen_par(dimenpar::box_max_depth);
  unsave();
  saveptr -= 3;
  if (mode() == -listmode::horizontal) {
    curbox = zhpack(link(head()), saved(2), saved(1));
  } else {
    curbox = zvpackage(link(head()), saved(2), saved(1), d);
    if (c == boxcode::top_block) {
      // The reference point moves to the first item's baseline.
      scaled h = 0;
      const pointer p = listptr(curbox);
      if (p != null && type(p) <= nodetype::rule) h = height(p);
      setdepth(curbox, depth(curbox) - h + height(curbox));
      setheight(curbox, h);
    }
  }
  popnest();
  zboxend(saved(0));
}

// ---------------------------------------------------------------------------
void unpackage() {
  if (curchr > unpackcode::copy) {
    setlink(tail(), take_leftovers(curchr));
  } else {
    const halfword c = curchr;
    scanregisternum();
    const pointer p = boxregister(curval);
    if (p == null) return;
    const int32_t m = std::abs(mode());
    if (m == listmode::math || (m == listmode::vertical && type(p) != nodetype::vlist) ||
        (m == listmode::horizontal && type(p) != nodetype::hlist)) {
      printerr(txt::bx_incompatible);
      help(txt::bx_incompatible_help);
      error();
      return;
    }
    if (c == unpackcode::copy) {
      setlink(tail(), zcopynodelist(listptr(p)));
    } else {
      setlink(tail(), listptr(p));
      clearboxregister(curval);
      zfreenode(p, words::box);
    }
  }
  while (link(tail()) != null) tail() = link(tail());
}

void deletelast() {
  if (mode() == listmode::vertical && tail() == head()) {
    if (curchr != nodetype::glue || lastglue != no_last_glue) {
      youcant();
      help(txt::bx_page_help, curchr == nodetype::kern    ? txt::bx_remove_kern_help
                                : curchr == nodetype::glue  ? txt::bx_remove_glue_help
                                                            : txt::bx_remove_other_help);
      error();
    }
    return;
  }
  if (ischarnode(tail())) return;
  take_off_end_marker();
  if (!ischarnode(tail()) && type(tail()) == curchr) {
    const pointer p = predecessor_of_tail();
    if (p != null) {
      setlink(p, null);
      zflushnodelist(tail());
      tail() = p;
    }
  }
  put_back_end_marker();
}
