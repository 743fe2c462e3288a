// The page builder proper: contributions move to the current page one item
// at a time, the totals and the insertion charges grow, every legal break
// is priced, and the best one is remembered; a forced break or a page that
// can no longer fit fires the page (fireup.cpp).
//
// Owns the globals of page.h. Reads the page parameters (goal, depth
// limit, top gap, leftovers switch, page tracing) and, per insertion class,
// its count, length and glue registers and its block register.
#include "engine/typesetter/page/page.h"

#include <cstdlib>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/text/print.h"
#include "engine/typesetter/page/breaks.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "pool_strings.h"

using namespace layout;

pointer pagetail = 0;
uint8_t pagecontents = pagefill::empty;
// Running sums for the page being built, indexed by pagesum: the goal and depth sit beside the
// total, a run of stretch sums indexed by glue order, and one shrink sum.
scaled pagesofar[pagesum::count] = {};
scaled pagemaxdepth = 0;
integer leastpagecost = 0;
pointer bestpagebreak = 0;
scaled bestsize = 0;
// Holds a counted reference to a glue specification unless it equals no_last_glue, so it must be
// released before it is overwritten.
pointer lastglue = no_last_glue;
integer lastpenalty = 0;
scaled lastkern = 0;
integer lastnodetype = -1;
integer insertpenalties = 0;
bool outputactive = false;
scaled bestheightplusdepth = 0;
pointer discptr[4] = {};
integer deadcycles = 0;

// A factor of 1000 returns h untouched, which avoids rounding. Otherwise the division comes first
// and its remainder is lost: h = 655360 with c = 500 gives 655 * 500 = 327500. The product is
// formed in 64 bits and cut to its low 32.
scaled insertion_charge(scaled h, integer c) {
  if (c == 1000) return h;
  const int64_t v = static_cast<int64_t>(zxovern(h, 1000)) * c;
  return static_cast<scaled>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

namespace {

// " plus 3.0pt", " plus 1.0fill": stretch of order k when it is not zero.
void print_stretch(int32_t k) {
  const scaled s = pagesofar[pagesum::stretch + k];
  if (s == 0) return;
  zprint(txt::pg_plus);
  zprintglue(s, k, 0);
}

// The record of insertion class n, made when there is none yet: the
// class's block height (scaled by its count) and its glue are charged to
// the page.
pointer insertion_record(int32_t n) {
  // The records form a ring in ascending class order, closed by its head. The walk stops at the
  // last record whose class is not above n: with classes 100 and 200 present and n = 150 it stops
  // at 100, and the new record goes in after it.
  pointer r = pageinshead();
  while (n >= subtype(link(r))) r = link(r);
  if (subtype(r) == n) return r;
  const pointer q = zgetnode(words::pageins);
  setlink(q, link(r));
  setlink(r, q);
  r = q;
  setsubtype(r, static_cast<quarterword>(n));
  settype(r, pageinskind::inserting);
  zensurevbox(n);
  setinsheight(r, box(n) == null ? 0 : height(box(n)) + depth(box(n)));
  setbestplaced(r, null);
  const pointer g = skip(n);
  // These charges fall due once per page and class, when the record is made. With a factor of
  // 1000, a 10pt block and 12pt of glue, the goal drops by 22pt.
  pagegoal() -= insertion_charge(insheight(r), count(n)) + specwidth(g);
  pagesofar[pagesum::stretch + stretchorder(g)] += stretch(g);
  pageshrink() += shrink(g);
  if (shrinkorder(g) != glueorders::normal && shrink(g) != 0) {
    printerr(txt::pg_ins_shrink);
    zprintesc(txt::prim_glue);
    zprintint(n);
    help(txt::pg_ins_shrink_help);
    error();
  }
  return r;
}

// Insertion p does not fit whole: the part that fits is found, charged,
// and the class is marked split at that break.
void split_insertion(pointer r, pointer p) {
  const int32_t n = subtype(p);
  scaled w;
  // With a factor of zero or less the insertion takes no room from the page, so only the class's
  // size limit below bounds the split.
  if (count(n) <= 0) {
    w = max_dimen;
  } else {
    // The room left on the page is turned into insertion height, the inverse of insertion_charge:
    // 50pt of room with a factor of 500 admits 100pt of insertion.
    w = pagegoal() - pagetotal() - pagedepth();
    if (count(n) != 1000) {
      const int64_t v = static_cast<int64_t>(zxovern(w, count(n))) * 1000;
      w = static_cast<scaled>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    }
  }
  // The size limit covers the whole class, so what its record already holds is taken off first.
  if (w > dimen(n) - insheight(r)) w = dimen(n) - insheight(r);
  // The call also leaves the size of the chosen piece in bestheightplusdepth, which the record,
  // the trace and the goal all use below.
  const pointer q = zvertbreak(insptr(p), w, depth(p));
  setinsheight(r, insheight(r) + bestheightplusdepth);
  if (int_par(intpar::tracing_pages) > 0) {
    begindiagnostic();
    zprintnl(txt::pg_split_trace);
    zprintint(n);
    zprint(txt::pg_split_to);
    zprintscaled(w);
    zprint(txt::pg_split_found);
    zprintscaled(bestheightplusdepth);
    zprint(txt::pg_split_cost);
    if (q == null)
      zprintint(eject_penalty);
    else if (type(q) == nodetype::penalty)
      zprintint(penalty(q));
    else
      zprintchar('0');
    zenddiagnostic(false);
  }
  pagegoal() -= insertion_charge(bestheightplusdepth, count(n));
  // From here on place_insertion adds only the floating cost for further insertions of this class
  // on this page; splitnode and splitbreak tell where the division fell.
  settype(r, pageinskind::split_up);
  setsplitbreak(r, q);
  setsplitnode(r, p);
  if (q == null)
    insertpenalties += eject_penalty;
  else if (type(q) == nodetype::penalty)
    insertpenalties += penalty(q);
}

// Insertion p arrives on the page.
void place_insertion(pointer p) {
  // An insertion can start the page and fix its goal before any box arrives. The state stays below
  // box_there, so leading glue, kerns and penalties are still discarded.
  if (pagecontents == pagefill::empty) zfreezepagespecs(pagefill::inserts_only);
  const int32_t n = subtype(p);
  const pointer r = insertion_record(n);
  if (type(r) == pageinskind::split_up) {
    insertpenalties += floatcost(p);
    return;
  }
  setlastplaced(r, p);
  // Shrink counts as room here: goal 500pt, total 450pt, depth 2pt and shrink 5pt leave 53pt, so a
  // charge of 50pt fits whole.
  const scaled delta = pagegoal() - pagetotal() - pagedepth() + pageshrink();
  const scaled h = insertion_charge(height(p), count(n));
  // A charge of zero or less fits even on an overfull page, but the class's size limit must hold
  // in either case.
  if ((h <= 0 || h <= delta) && height(p) + insheight(r) <= dimen(n)) {
    pagegoal() -= h;
    setinsheight(r, insheight(r) + height(p));
  } else {
    split_insertion(r, p);
  }
}

// The badness of the page as it stands.
integer page_badness() {
  // A total equal to the goal takes the second path with an excess of 0. Any infinite stretch
  // makes a short page perfect, while an excess beyond the available shrink cannot be repaired and
  // gives awful_bad.
  if (pagetotal() < pagegoal()) {
    const scaled* fil = &pagesofar[pagesum::stretch + glueorders::fil];
    if (fil[0] != 0 || fil[1] != 0 || fil[2] != 0) return 0;
    return zbadness(pagegoal() - pagetotal(), pagesofar[pagesum::stretch]);
  }
  if (pagetotal() - pagegoal() > pageshrink()) return awful_bad;
  return zbadness(pagetotal() - pagegoal(), pageshrink());
}

void print_cost(integer c) {
  if (c == awful_bad)
    zprintchar('*');
  else
    zprintint(c);
}

void trace_break(integer b, integer pi, integer c) {
  begindiagnostic();
  zprintnl(txt::pg_break_trace);
  printtotals();
  zprint(txt::pg_break_goal);
  zprintscaled(pagegoal());
  zprint(txt::pg_break_badness);
  print_cost(b);
  zprint(txt::pg_break_penalty);
  zprintint(pi);
  zprint(txt::pg_break_cost);
  print_cost(c);
  // The comparison needs the old minimum, so consider_break must call this before it updates
  // leastpagecost.
  if (c <= leastpagecost) zprint(txt::pg_break_best);
  zenddiagnostic(false);
}

// A legal break at p with penalty pi: priced, remembered when it is the
// best so far; true when the page must be fired now.
bool consider_break(pointer p, integer pi) {
  // An ordinary break costs badness plus penalties: badness 50, penalty 100 and no insertion
  // penalties make 150. A forced break costs its own penalty, and badness of inf_bad or more costs
  // deplorable, but an overfull page stays awful_bad whatever the penalty.
  const integer b = page_badness();
  integer c = b;
  if (b < awful_bad) {
    if (pi <= eject_penalty)
      c = pi;
    else if (b < inf_bad)
      c = b + pi + insertpenalties;
    else
      c = deplorable;
  }
  if (insertpenalties >= 10000) c = awful_bad;
  if (int_par(intpar::tracing_pages) > 0) trace_break(b, pi, c);
  // Equality lets the later of two equal breaks win. It also records the first break of a page
  // even at awful_bad, the value leastpagecost starts from.
  if (c <= leastpagecost) {
    // The goal and each class's last placed insertion are saved along with the break, since later
    // contributions may change them before the page is fired.
    bestpagebreak = p;
    bestsize = pagegoal();
    leastpagecost = c;
    for (pointer r = link(pageinshead()); r != pageinshead(); r = link(r))
      setbestplaced(r, lastplaced(r));
  }
  return c == awful_bad || pi <= eject_penalty;
}

// Glue or kern p adds its height, stretch and shrink to the page.
void add_gap(pointer p) {
  scaled w;
  if (type(p) == nodetype::kern) {
    w = width(p);
  } else {
    pointer g = glueptr(p);
    pagesofar[pagesum::stretch + stretchorder(g)] += stretch(g);
    pageshrink() += shrink(g);
    if (shrinkorder(g) != glueorders::normal && shrink(g) != 0) {
      printerr(txt::pg_page_shrink);
      help(txt::pg_page_shrink_help,
            txt::pg_shrink_tail_help);
      error();
      // The old specification may be freed once its reference is dropped, so g must be replaced
      // before its width is read. Other nodes sharing the old one keep it unchanged.
      g = finite_shrink_copy(p);
    }
    w = specwidth(g);
  }
  // The depth of the preceding box becomes part of the height once something follows it, and a gap
  // has no depth of its own.
  pagetotal() += pagedepth() + w;
  pagedepth() = 0;
}

// Records p as the last item that left the outer vertical list.
void note_last_item(pointer p) {
  if (lastglue != no_last_glue) zdeleteglueref(lastglue);
  lastpenalty = 0;
  lastkern = 0;
  // Types are stored shifted by one; -1 is kept for no item at all.
  lastnodetype = type(p) + 1;
  if (type(p) == nodetype::glue) {
    lastglue = glueptr(p);
    // The extra reference keeps the specification alive after its node is freed, which discard may
    // do in the same round.
    addglueref(lastglue);
    return;
  }
  lastglue = no_last_glue;
  if (type(p) == nodetype::penalty)
    lastpenalty = penalty(p);
  else if (type(p) == nodetype::kern)
    lastkern = width(p);
}

// The first box of the page gets the top gap in front of it, less the
// box's height (never below zero).
void insert_top_gap(pointer p) {
  // If insertions have already started the page, freezing again would wipe out what they took from
  // the goal, so only the state changes.
  if (pagecontents == pagefill::empty)
    zfreezepagespecs(pagefill::box_there);
  else
    pagecontents = pagefill::box_there;
  const pointer q = znewskipparam(gluepar::top_skip);
  // tempptr is the specification znewskipparam has just made for q. A 10pt top gap before a box
  // 7pt high becomes 3pt; before one 12pt high it becomes 0.
  setspecwidth(tempptr, specwidth(tempptr) > height(p) ? specwidth(tempptr) - height(p) : 0);
  setlink(q, p);
  setlink(contribhead(), q);
}

// p leaves the contributions for the end of the page.
void contribute(pointer p) {
  // Depth above the limit is counted as height: depth 5pt with a limit of 2pt adds 3pt to the
  // total. Callers must therefore set pagedepth for p before calling.
  if (pagedepth() > pagemaxdepth) {
    pagetotal() += pagedepth() - pagemaxdepth;
    pagedepth() = pagemaxdepth;
  }
  setlink(pagetail, p);
  pagetail = p;
  // The successor must be taken from p before its link is cleared.
  setlink(contribhead(), link(p));
  setlink(p, null);
}

// p arrived on an empty page: it goes to the page leftovers or away.
void discard(pointer p) {
  setlink(contribhead(), link(p));
  setlink(p, null);
  if (extended && int_par(intpar::saving_vdiscards) > 0) {
    if (discptr[discard::page] == null)
      discptr[discard::page] = p;
    else
      setlink(discptr[discard::page_tail], p);
    // The tail entry means something only while the head entry is not null; flushing resets the
    // head alone.
    discptr[discard::page_tail] = p;
  } else {
    zflushnodelist(p);
  }
}

// What one contribution does.
enum class step { next, wait, stop };

// The result steers buildpage: next goes on with the head of the contributions, wait leaves p
// there until more material comes, and stop ends the work because the output routine has become
// active.
step move_one(pointer p) {
  const bool gap = type(p) == nodetype::glue || type(p) == nodetype::kern;
  if ((gap || type(p) == nodetype::penalty) && pagecontents < pagefill::box_there) {
    discard(p);
    return step::next;
  }
  integer pi = 0;
  switch (type(p)) {
    case nodetype::hlist:
    case nodetype::vlist:
    case nodetype::rule:
      if (pagecontents < pagefill::box_there) {
        insert_top_gap(p);  // the gap is the next contribution, then p
        return step::next;
      }
      pagetotal() += pagedepth() + height(p);
      pagedepth() = depth(p);
      contribute(p);
      return step::next;
    case nodetype::whatsit:
      if (subtype(p) == whatsitkind::refxform || subtype(p) == whatsitkind::refximage) {
        pagetotal() += pagedepth() + pdfheight(p);
        pagedepth() = pdfdepth(p);
      }
      contribute(p);
      return step::next;
    case nodetype::glue:
      // A break at glue is possible only after an item that precedes_break accepts. It then leaves
      // the switch with pi = 0 to be priced.
      if (!precedes_break(pagetail)) {
        add_gap(p);
        contribute(p);
        return step::next;
      }
      break;
    case nodetype::kern:
      // A kern is a legal break only when glue follows it, which cannot be decided while it is the
      // last contribution.
      if (link(p) == null) return step::wait;
      if (type(link(p)) != nodetype::glue) {
        add_gap(p);
        contribute(p);
        return step::next;
      }
      break;
    case nodetype::penalty:
      pi = penalty(p);
      break;
    case nodetype::mark:
      contribute(p);
      return step::next;
    case nodetype::ins:
      place_insertion(p);
      contribute(p);
      return step::next;
    default:
      zconfusion(txt::pg_confusion);
  }
  // The break is priced before p's own gap is added, so space at the break does not count against
  // the page. When the page fires, p is handed to zfireup without being contributed here.
  if (pi < inf_penalty && consider_break(p, pi)) {
    zfireup(p);
    return outputactive ? step::stop : step::next;
  }
  if (gap) add_gap(p);
  contribute(p);
  return step::next;
}

}  // namespace

void buildpage() {
  // While the output routine is active, contributions just pile up.
  if (link(contribhead()) == null || outputactive) return;
  do {
    const pointer p = link(contribhead());
    note_last_item(p);
    const step s = move_one(p);
    if (s == step::wait || s == step::stop) return;
  } while (link(contribhead()) != null);
  // The list has been emptied, so its tail must return to the head or later additions would hang
  // on a node that has left it.
  set_contrib_tail(contribhead());
}

// The goal and depth limit are copied, so later changes to those parameters leave the current page
// alone. Insertion charges are then subtracted from this copy.
void zfreezepagespecs(uint8_t s) {
  pagecontents = s;
  pagegoal() = dimen_par(dimenpar::vsize);
  pagemaxdepth = dimen_par(dimenpar::max_depth);
  pagedepth() = 0;
  for (int32_t k = pagesum::total; k <= pagesum::shrink; ++k) pagesofar[k] = 0;
  leastpagecost = awful_bad;
  if (int_par(intpar::tracing_pages) > 0) {
    begindiagnostic();
    zprintnl(txt::pg_goal_trace);
    zprintscaled(pagegoal());
    zprint(txt::pg_goal_depth);
    zprintscaled(pagemaxdepth);
    zenddiagnostic(false);
  }
}

void printtotals() {
  zprintscaled(pagetotal());
  for (int32_t k = glueorders::normal; k <= glueorders::filll; ++k) print_stretch(k);
  if (pageshrink() != 0) {
    zprint(txt::pg_minus);
    zprintscaled(pageshrink());
  }
}

void flushpagediscards() {
  zflushnodelist(discptr[discard::page]);
  discptr[discard::page] = null;
}

void flushdiscards() {
  flushpagediscards();
  zflushnodelist(discptr[discard::split]);
  discptr[discard::split] = null;
}

// ---------------------------------------------------------------------------
// Page values.

scaled pagedimen(int32_t m) {
  // Before a page has started its goal reads as max_dimen and its other sums as 0, whatever the
  // array still holds.
  if (pagecontents == pagefill::empty && !outputactive) return m == pagesum::goal ? max_dimen : 0;
  return pagesofar[m];
}

void setpagedimen(int32_t m, scaled v) { pagesofar[m] = v; }

integer pageinteger(int32_t m) { return m == 0 ? deadcycles : insertpenalties; }

void setpageinteger(int32_t m, integer v) {
  if (m == 0)
    deadcycles = v;
  else
    insertpenalties = v;
}

integer pagelast(int32_t which) {
  switch (which) {
    case 0: return lastpenalty;
    case 1: return lastkern;
    case 2: return lastglue == no_last_glue ? null : lastglue;
    default: return lastnodetype;
  }
}

bool pageempty() { return pagetail == pagehead(); }

void showpage() {
  if (pagehead() == pagetail) return;
  zprintnl(txt::pg_show_page);
  if (outputactive) zprint(txt::pg_show_held);
  zshowbox(link(pagehead()));
  if (pagecontents == pagefill::empty) return;
  zprintnl(txt::pg_show_total);
  printtotals();
  zprintnl(txt::pg_show_goal);
  zprintscaled(pagegoal());
  for (pointer r = link(pageinshead()); r != pageinshead(); r = link(r)) {
    println();
    zprintesc(txt::prim_insertion);
    const int32_t n = subtype(r);
    zprintint(n);
    zprint(txt::pg_show_adds);
    zprintscaled(insertion_charge(insheight(r), count(n)));
    if (type(r) != pageinskind::split_up) continue;
    // Counts the insertions of this class up to and including the split one, giving its ordinal on
    // the page. The loop relies on splitnode being in the page list, where move_one puts it right
    // after place_insertion.
    integer k = 0;
    pointer q = pagehead();
    do {
      q = link(q);
      if (type(q) == nodetype::ins && subtype(q) == subtype(r)) ++k;
    } while (q != splitnode(r));
    zprint(txt::pg_show_split_at);
    zprintint(k);
    zprint(txt::pg_show_might_split);
  }
}

// ---------------------------------------------------------------------------
// Start values and invariants.

void clear_page_state() {
  if (lastglue != no_last_glue) zdeleteglueref(lastglue);
  pagecontents = pagefill::empty;
  pagetail = pagehead();
  lastglue = no_last_glue;
  lastpenalty = 0;
  lastkern = 0;
  lastnodetype = -1;
  pagedepth() = 0;
  pagemaxdepth = 0;
}

void initialize_page() {
  // Set first so that clear_page_state does not try to release a reference left from before
  // initialization.
  lastglue = no_last_glue;
  clear_page_state();
  for (scaled& v : pagesofar) v = 0;
  leastpagecost = 0;
  bestpagebreak = null;
  bestsize = 0;
  bestheightplusdepth = 0;
  deadcycles = 0;
  insertpenalties = 0;
  outputactive = false;
  for (pointer& d : discptr) d = null;
}

bool page_check_invariants(std::string* why) {
  auto fail = [why](const char* s) {
    if (why != nullptr) *why = s;
    return false;
  };
  pointer p = pagehead();
  while (link(p) != null) {
    if (ischarnode(link(p))) return fail("a character node on the page");
    p = link(p);
  }
  if (p != pagetail) return fail("the page list does not end at pagetail");
  if (pagecontents > pagefill::box_there) return fail("pagecontents out of range");
  if (pagecontents == pagefill::empty && link(pageinshead()) != pageinshead())
    return fail("insertion records on an empty page");
  // Starting below every class and requiring a strict rise also catches two records for the same
  // class.
  int32_t last = -1;
  for (pointer r = link(pageinshead()); r != pageinshead(); r = link(r)) {
    if (subtype(r) <= last || subtype(r) >= inssub::ins_sentinel)
      return fail("the insertion ring is not sorted");
    if (type(r) > pageinskind::split_up) return fail("an insertion record of unknown kind");
    last = subtype(r);
  }
  if (lastglue != no_last_glue && (lastglue < memmin || lastglue >= lomemmax))
    return fail("lastglue outside the variable-size region");
  return true;
}
