// The page builder: material moves from the contribution list (the
// outermost vertical list) to the current page, the page keeps its running
// totals and its insertions, and the best break so far is remembered; a
// forced break or an overfull page fires the page (fireup.cpp): box 255 is
// filled, insertions go to their boxes, the marks are updated, and the
// document's page routine runs, or the page is emitted as it is. The same
// break search splits a vertical block (split.cpp).
//
// Owns: the globals below, the page list (behind the page head, last node
// pagetail), the page-insertion records (a ring behind the page-insertion
// head, sorted by class), the hold list of insertions held over, and the
// page and split leftovers.
// Reads and writes: the contribution list and the outermost nest level's
// tail (nest.h), box registers 255 and the insertion classes' boxes, count,
// length and glue registers of the insertion classes, the current marks
// (curmark, expand.h) and the mark classes (sparse.h), the integer and
// length parameters of page building.
//
// Invariant (page_check_invariants): the page list ends at pagetail; the
// insertion ring is sorted by class and closed by its head; pagecontents is
// empty exactly when nothing but leftovers reached the page.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/memory/memword.h"

// What is on the current page.
namespace pagefill {
constexpr uint8_t empty = 0, inserts_only = 1, box_there = 2;
}

// The entries of pagesofar: the goal, the total height, the stretch of each
// order (2 finite .. 5 third order), the shrink, the depth of the last item.
namespace pagesum {
constexpr int32_t goal = 0, total = 1, stretch = 2, shrink = 6, depth = 7;
constexpr int32_t count = 8;
}

// The discards: entry 1 is the tail of the page leftovers, 2 the page
// leftovers, 3 the split leftovers (extended mode).
namespace discard {
constexpr int32_t page_tail = 1, page = 2, split = 3;
}

// The current markers of class 0 (curmark, expand.h), by index.
namespace markcode {
constexpr int32_t top = 0, first = 1, bot = 2, split_first = 3, split_bot = 4;
}

// No glue was the last item moved to the page.
constexpr pointer no_last_glue = maxhalfword;

// ---- changes during a run ----
extern pointer pagetail;          // last node of the current page (the page head when empty)
extern uint8_t pagecontents;      // pagefill::*
extern scaled pagesofar[pagesum::count];
extern scaled pagemaxdepth;       // depth limit of the current page
extern integer leastpagecost;     // cost of the best break so far (awful when none)
extern pointer bestpagebreak;     // the node of the best break so far
extern scaled bestsize;           // the page goal at the best break
extern pointer lastglue;          // spec of the last glue moved (one reference), or no_last_glue
extern integer lastpenalty;       // the last penalty moved, else 0
extern scaled lastkern;           // the last kern moved, else 0
extern integer lastnodetype;      // type + 1 of the last item moved; -1 after a page fired
extern integer insertpenalties;   // costs of split insertions; in the page routine: held ones
extern bool outputactive;         // the page routine is running
extern scaled bestheightplusdepth;  // result of zvertbreak
extern pointer discptr[4];        // discard::*
extern integer deadcycles;        // page routines run since a page was last emitted

inline scaled& pagegoal() { return pagesofar[pagesum::goal]; }
inline scaled& pagetotal() { return pagesofar[pagesum::total]; }
inline scaled& pageshrink() { return pagesofar[pagesum::shrink]; }
inline scaled& pagedepth() { return pagesofar[pagesum::depth]; }

// The height h of an insertion charged to a class whose count is c (per
// mille of the height): divided first, then multiplied, wrapped to 32 bits.
scaled insertion_charge(scaled h, integer c);

// Moves everything on the contribution list to the current page, firing
// pages as breaks are forced or the page overflows. Nothing happens while
// the page routine runs.
void buildpage();
// Cuts the page at the best break; c is the node the builder stopped at.
void zfireup(pointer c);
// The page stops being empty: s (1 or 2) becomes pagecontents, the goal
// and the depth limit are taken from the parameters.
void zfreezepagespecs(uint8_t s);
// Prints the page total and its stretch and shrink.
void printtotals();
// The end of the page routine (its closing brace): the leftovers go back in
// front of the contributions and page building resumes.
void resumepagebuilder();

// The best break in vertical list p for height h and depth limit d (null:
// the end of the list); sets bestheightplusdepth.
pointer zvertbreak(pointer p, scaled h, scaled d);
// List p without the glue, kerns and penalties at its top (kept in the
// split leftovers when s is true); a box at the top gets the split-top glue.
pointer zprunepagetop(pointer p, bool s);
// Splits the top off block register n, packed to height h.
pointer zvsplit(integer n, scaled h);

// After an error with its help already set: shows block register n in a
// diagnostic, then empties it.
void zboxerror(int32_t n);
// Block register n must not hold a horizontal block.
void zensurevbox(int32_t n);

// The page values of the scanners and assignments: page dimension m (the
// goal reads as the largest dimension while the page is empty), the page
// integers (0 empty runs, 1 insertion costs), and what last left the outer
// vertical list (0 penalty, 1 kern, 2 glue spec or null, 3 node kind).
scaled pagedimen(int32_t m);
void setpagedimen(int32_t m, scaled v);
integer pageinteger(int32_t m);
void setpageinteger(int32_t m, integer v);
integer pagelast(int32_t which);
// The current page is empty (its tail is the page head).
bool pageempty();
// The page builder's part of the list display: the current page, its
// totals and goal, and what each insertion class adds.
void showpage();
// Releases the page leftovers; flushdiscards the split leftovers too.
void flushpagediscards();
void flushdiscards();

// Extended mode: the open groups, innermost first.
void showsavegroups();
// Returns b; when b is false, reports that command (j, k) needs a feature
// of the extended mode that is switched off.
bool zOzraenabled(bool b, quarterword j, halfword k);

// A new, empty page: the last-item values, the depth and the depth limit
// start again (the page list itself is the caller's).
void clear_page_state();
// Every run: an empty page, no insertions, no leftovers, no page routine.
void initialize_page();
// The page list, the insertion ring and the totals agree. True when all
// hold; otherwise false with the first fault in *why.
bool page_check_invariants(std::string* why = nullptr);
