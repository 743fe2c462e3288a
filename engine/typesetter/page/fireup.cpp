// Firing a page: the page is cut at its best break into block 255, the
// insertions on it go to their class blocks (the one split at the break
// keeps its remainder for the next page), the markers of the page are
// set, and then the document's page routine runs or, without one, block
// 255 is emitted as it is. The end of the page routine puts what it left
// in front of the contributions and resumes page building.
//
// Owns nothing beyond page.h. Writes the break-cost parameter of the page
// routine (globally), block 255 and the insertion classes' blocks, the
// current markers and the mark classes, the input stack and the save stack
// (the page routine starts as a group with its own list level), and
// deadcycles. The split-top gap parameter is changed for the pruning of a
// split insertion and put back afterwards.
#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/display.h"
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
#include "engine/typesetter/page/breaks.h"
#include "engine/typesetter/page/page.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "pool_strings.h"

using namespace layout;

namespace {

constexpr int32_t page_block = 255;

// Marker token list m gets one more holder in slot k, replacing what was there.
void hold_mark(pointer& slot, pointer m) {
  if (slot != null) zdeletetokenref(slot);
  slot = m;
  addtokenref(m);
}

// The mark classes (extended mode): action a on every class.
void mark_classes(int32_t a) {
  if constexpr (extended) {
    if (saroot[sparse::mark_kind] != null && zdomarks(a, 0, saroot[sparse::mark_kind]))
      saroot[sparse::mark_kind] = null;
  }
}

// Mark node p is on the page being fired.
void note_page_mark(pointer p) {
  const pointer m = markptr(p);
  if (markclass(p) != 0) {
    zfindsaelement(sparse::mark_kind, markclass(p), true);
    if (safirstmark(curptr) == null) {
      setsafirstmark(curptr, m);
      addtokenref(m);
    }
    if (sabotmark(curptr) != null) zdeletetokenref(sabotmark(curptr));
    setsabotmark(curptr, m);
    addtokenref(m);
    return;
  }
  if (curmark[markcode::first] == null) {
    curmark[markcode::first] = m;
    addtokenref(m);
  }
  hold_mark(curmark[markcode::bot], m);
}

// Every class with material at the best break gets a vertical block to
// receive it (an empty one when void); lastplaced becomes the block's last
// node, or its list word when it is empty.
void prepare_insertion_blocks() {
  for (pointer r = link(pageinshead()); r != pageinshead(); r = link(r)) {
    if (bestplaced(r) == null) continue;
    const int32_t n = subtype(r);
    zensurevbox(n);
    if (box(n) == null) setbox(n, newnullbox());
    pointer p = listword(box(n));
    while (link(p) != null) p = link(p);
    setlastplaced(r, p);
  }
}

// The last insertion of class r's best break: when the class was split at
// this node, the part after the break stays in p (true: p waits for the
// next page). The class block is packed again.
bool close_insertion_block(pointer r, pointer p, pointer s) {
  bool wait = false;
  if (type(r) == pageinskind::split_up && splitnode(r) == p && splitbreak(r) != null) {
    while (link(s) != splitbreak(r)) s = link(s);
    setlink(s, null);
    setequiv(glue_par_loc(gluepar::split_top_skip), splittopptr(p));
    setinsptr(p, zprunepagetop(splitbreak(r), false));
    if (insptr(p) != null) {
      const pointer b = zvpackage(insptr(p), 0, packmode::additional, max_dimen);
      setheight(p, height(b) + depth(b));
      zfreenode(b, words::box);
      wait = true;
    }
  }
  setbestplaced(r, null);
  const int32_t n = subtype(r);
  const pointer list = listptr(box(n));
  zfreenode(box(n), words::box);
  setbox(n, zvpackage(list, 0, packmode::additional, max_dimen));
  return wait;
}

// Insertion p on the page being fired: its material goes to its class
// block when the best break takes it; true when p waits for the next page.
bool place_in_block(pointer p) {
  pointer r = link(pageinshead());
  while (subtype(r) != subtype(p)) r = link(r);
  if (bestplaced(r) == null) return true;
  pointer s = lastplaced(r);
  setlink(s, insptr(p));
  if (bestplaced(r) == p) return close_insertion_block(r, p, s);
  while (link(s) != null) s = link(s);
  setlastplaced(r, s);
  return false;
}

// Walks the page up to the best break: insertions leave it (to their
// blocks, or to the hold list when they wait), markers are noted. Returns
// the node before the break; *held is the last held insertion.
pointer walk_page(pointer* held) {
  pointer q = holdhead();
  setlink(q, null);
  pointer prevp = pagehead();
  pointer p = link(prevp);
  const bool holding = int_par(intpar::holding_inserts) > 0;
  while (p != bestpagebreak) {
    if (type(p) == nodetype::ins) {
      if (!holding) {
        const bool wait = place_in_block(p);
        setlink(prevp, link(p));
        setlink(p, null);
        if (wait) {
          setlink(q, p);
          q = p;
          ++insertpenalties;
        } else {
          zdeleteglueref(splittopptr(p));
          zfreenode(p, words::ins);
        }
        p = prevp;
      }
    } else if (type(p) == nodetype::mark) {
      note_page_mark(p);
    }
    prevp = p;
    p = link(prevp);
  }
  *held = q;
  return prevp;
}

// What the page list still holds goes back in front of the contributions.
void page_back_to_contributions() {
  if (link(pagehead()) == null) return;
  if (link(contribhead()) == null)
    set_contrib_tail(pagetail);
  else
    setlink(pagetail, link(contribhead()));
  setlink(contribhead(), link(pagehead()));
  setlink(pagehead(), null);
  pagetail = pagehead();
}

void start_new_page(pointer held) {
  clear_page_state();
  setlink(pagehead(), null);
  if (held != holdhead()) {
    setlink(pagehead(), link(holdhead()));
    pagetail = held;
  }
  pointer r = link(pageinshead());
  while (r != pageinshead()) {
    const pointer q = link(r);
    zfreenode(r, words::pageins);
    r = q;
  }
  setlink(pageinshead(), pageinshead());
}

// Starts the document's page routine; false when it has looped too often
// (the error is given and the page is emitted as it is).
bool start_page_routine() {
  if (deadcycles >= int_par(intpar::max_dead_cycles)) {
    printerr(txt::pg_loop);
    zprintint(deadcycles);
    zprint(txt::pg_loop_cycles);
    help(txt::pg_loop_help);
    error();
    return false;
  }
  outputactive = true;
  ++deadcycles;
  pushnest();
  mode() = -listmode::vertical;
  setprevdepth(ignore_depth);
  modeline() = -line;
  zbegintokenlist(toks_par(tokpar::output_routine), tokkind::output_text);
  znewsavelevel(groupcode::output);
  normalparagraph();
  scanleftbrace();
  return true;
}

}  // namespace

void zfireup(pointer c) {
  if (type(bestpagebreak) == nodetype::penalty) {
    zgeqworddefine(int_par_loc(intpar::output_penalty), penalty(bestpagebreak));
    setpenalty(bestpagebreak, inf_penalty);
  } else {
    zgeqworddefine(int_par_loc(intpar::output_penalty), inf_penalty);
  }
  mark_classes(markaction::fire_up_init);
  if (curmark[markcode::bot] != null) {
    hold_mark(curmark[markcode::top], curmark[markcode::bot]);
    if (curmark[markcode::first] != null) zdeletetokenref(curmark[markcode::first]);
    curmark[markcode::first] = null;
  }
  if (c == bestpagebreak) bestpagebreak = null;
  if (box(page_block) != null) {
    printerr(txt::empty);
    zprintesc(txt::prim_block);
    zprint(txt::pg_255_not_void);
    help(txt::pg_255_not_void_help);
    zboxerror(page_block);
  }
  insertpenalties = 0;
  const pointer savesplittop = glue_par(gluepar::split_top_skip);
  if (int_par(intpar::holding_inserts) <= 0) prepare_insertion_blocks();
  pointer held;
  const pointer prevp = walk_page(&held);
  setequiv(glue_par_loc(gluepar::split_top_skip), savesplittop);
  if (bestpagebreak != null) {  // the rest of the page goes back to the contributions
    if (link(contribhead()) == null) set_contrib_tail(pagetail);
    setlink(pagetail, link(contribhead()));
    setlink(contribhead(), bestpagebreak);
    setlink(prevp, null);
  }
  const integer savevbadness = int_par(intpar::vbadness);
  const scaled savevfuzz = dimen_par(dimenpar::vfuzz);
  set_int_par(intpar::vbadness, inf_bad);
  set_dimen_par(dimenpar::vfuzz, max_dimen);
  setbox(page_block, zvpackage(link(pagehead()), bestsize, packmode::exactly, pagemaxdepth));
  set_int_par(intpar::vbadness, savevbadness);
  set_dimen_par(dimenpar::vfuzz, savevfuzz);
  start_new_page(held);
  mark_classes(markaction::fire_up_done);
  if (curmark[markcode::top] != null && curmark[markcode::first] == null) {
    curmark[markcode::first] = curmark[markcode::top];
    addtokenref(curmark[markcode::top]);
  }
  if (toks_par(tokpar::output_routine) != null && start_page_routine()) return;
  page_back_to_contributions();
  flushpagediscards();
  zshipout(box(page_block));
  setbox(page_block, null);
}

void resumepagebuilder() {
  if (curinput.loc != null ||
      (curinput.index != tokkind::output_text && curinput.index != tokkind::backed_up)) {
    printerr(txt::pg_unbalanced);
    help(txt::pg_unbalanced_help);
    error();
    do {
      gettoken();
    } while (curinput.loc != null);
  }
  endtokenlist();
  endgraf();
  unsave();
  outputactive = false;
  insertpenalties = 0;
  if (box(page_block) != null) {
    printerr(txt::pg_unused);
    zprintesc(txt::prim_block);
    zprintint(page_block);
    help(txt::pg_unused_help);
    zboxerror(page_block);
  }
  if (tail() != head()) {  // what the routine built follows the held insertions
    setlink(pagetail, link(head()));
    pagetail = tail();
  }
  page_back_to_contributions();
  flushpagediscards();
  popnest();
  buildpage();
}

void zboxerror(int32_t n) {
  error();
  begindiagnostic();
  zprintnl(txt::pg_box_deleted);
  zshowbox(box(n));
  zenddiagnostic(true);
  zflushnodelist(box(n));
  setbox(n, null);
}

void zensurevbox(int32_t n) {
  const pointer t = box(n);
  if (t == null || type(t) != nodetype::hlist) return;
  printerr(txt::pg_ins_needs_vblock);
  help(txt::pg_ins_needs_vblock_help);
  zboxerror(n);
}
