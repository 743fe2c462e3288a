// The page builder on lists built in memory: what an empty page drops, the
// top gap, the totals, the best break, insertions and their charges, the
// last-item values and the page values; the break search and the pruning
// that splitting shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/memory/nodes.h"
#include "engine/typesetter/page/breaks.h"
#include "engine/typesetter/page/page.h"
#include "engine/core/tables/save.h"
#include "engine/core/expansion/expand.h"
#include "fixtures/main_fixture.h"

namespace {

using namespace layout;
constexpr scaled pt = 65536;

// The specification comes back with one reference, held by the caller. The caller must hand it on,
// as set_glue_par does, or release it, as gap() does.
pointer spec(scaled w, scaled st = 0, quarterword order = glueorders::normal, scaled sh = 0,
             quarterword shorder = glueorders::normal) {
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, w);
  setstretch(g, st);
  setstretchorder(g, order);
  setshrink(g, sh);
  setshrinkorder(g, shorder);
  return g;
}

// Only height and depth matter to the page builder tests. The node is an hlist, which the
// last-item test relies on when it expects nodetype::hlist + 1.
pointer block(scaled h, scaled d = 0) {
  const pointer b = newnullbox();
  setheight(b, h);
  setdepth(b, d);
  return b;
}

pointer gap(scaled w, scaled st = 0, quarterword order = glueorders::normal, scaled sh = 0,
            quarterword shorder = glueorders::normal) {
  const pointer g = spec(w, st, order, sh, shorder);
  // znewglue counts a reference of its own on top of the one from spec(), so at this point the
  // specification has two.
  const pointer p = znewglue(g);
  zdeleteglueref(g);  // the node holds the only reference
  return p;
}

// A list of the nodes, linked in order.
pointer chain(std::initializer_list<pointer> nodes) {
  // The last node's link is not touched, so it must already be null, as it is in a freshly made
  // node. An empty list gives null.
  pointer first = null, last = null;
  for (pointer p : nodes) {
    if (first == null)
      first = p;
    else
      setlink(last, p);
    last = p;
  }
  return first;
}

// Appends at tail() without running the builder, so a test can set up a whole list before calling
// buildpage(). The tail moves with each node because the next link is written there.
void contribute(std::initializer_list<pointer> nodes) {
  for (pointer p : nodes) {
    setlink(tail(), p);
    tail() = p;
  }
}

std::vector<quarterword> page_types() {
  std::vector<quarterword> t;
  for (pointer p = link(pagehead()); p != null; p = link(p)) t.push_back(type(p));
  return t;
}

// An insertion of class n with material list and the given height.
pointer insertion(int32_t n, scaled h, pointer list = null) {
  const pointer p = zgetnode(words::ins);
  settype(p, nodetype::ins);
  setsubtype(p, static_cast<quarterword>(n));
  setheight(p, h);
  setdepth(p, 0);
  setinsptr(p, list);
  // The split-top field holds a counted reference to the shared zero glue. Without this count,
  // freeing the insertion would take away a reference it never had.
  addglueref(staticmem::zeroglue);
  setsplittopptr(p, staticmem::zeroglue);
  setfloatcost(p, 0);
  return p;
}

// The table takes over the reference the caller got from spec(), so the value must not be released
// afterwards.
void set_glue_par(int32_t n, pointer g) { setequiv(glue_par_loc(n), g); }

// Starts from an empty page with a 100pt goal, a 2pt depth limit and 10pt top gaps, and the
// expected numbers below are worked out from these. The invariant checks after the body make a
// test fail if it leaves a damaged page or damaged memory, even when its own expectations hold.
class PageBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    main_fixture::fresh_engine();
    initialize_page();
    set_dimen_par(dimenpar::vsize, 100 * pt);
    set_dimen_par(dimenpar::max_depth, 2 * pt);
    set_glue_par(gluepar::top_skip, spec(10 * pt));
    set_glue_par(gluepar::split_top_skip, spec(10 * pt));
  }
  void TearDown() override {
    std::string why;
    EXPECT_TRUE(page_check_invariants(&why)) << why;
    EXPECT_TRUE(check_memory(&why)) << why;
    scanner_fixture::restore_default_hooks();
  }
};

TEST_F(PageBuilder, GapsAndCostsOnAnEmptyPageAreDropped) {
  // With no block on the page yet there is nothing to separate or break after, so glue, kerns and
  // penalties vanish. The last-item record still follows them.
  contribute({gap(5 * pt), znewkern(pt), znewpenalty(0), gap(pt)});
  buildpage();
  EXPECT_EQ(link(pagehead()), null);
  EXPECT_EQ(link(contribhead()), null);
  EXPECT_EQ(tail(), contribhead());
  EXPECT_EQ(pagecontents, pagefill::empty);
  EXPECT_EQ(discptr[discard::page], null);
  EXPECT_EQ(lastnodetype, nodetype::glue + 1);  // the last one that left
}

TEST_F(PageBuilder, LeftoversAreKeptWhenAsked) {
  if (!extended) GTEST_SKIP() << "the leftovers belong to the extended mode";
  // With a positive value the dropped nodes are chained in their old order from
  // discptr[discard::page] instead of being freed. The page_tail entry marks where the next one
  // would be joined.
  set_int_par(intpar::saving_vdiscards, 1);
  const pointer k = znewkern(pt), q = znewpenalty(7);
  contribute({k, q});
  buildpage();
  EXPECT_EQ(discptr[discard::page], k);
  EXPECT_EQ(link(k), q);
  EXPECT_EQ(discptr[discard::page_tail], q);
  flushdiscards();
  EXPECT_EQ(discptr[discard::page], null);
}

TEST_F(PageBuilder, TheFirstBlockGetsTheTopGapLessItsHeight) {
  struct {
    scaled height, gap;
  } cases[] = {{3 * pt, 7 * pt}, {10 * pt, 0}, {12 * pt, 0}};
  for (const auto& c : cases) {
    // Runs the set-up again because the first block ends the empty state of the page, and the top
    // gap is only inserted in that state.
    SetUp();
    const pointer b = block(c.height);
    contribute({b});
    buildpage();
    const pointer g = link(pagehead());
    ASSERT_EQ(type(g), nodetype::glue);
    EXPECT_EQ(subtype(g), gluepar::top_skip + 1);
    // The gap is 10pt less the block's height, but not below zero: 3pt leaves 7pt, while 10pt and
    // 12pt both leave 0.
    EXPECT_EQ(specwidth(glueptr(g)), c.gap) << c.height;
    EXPECT_EQ(link(g), b);
    EXPECT_EQ(pagecontents, pagefill::box_there);
    EXPECT_EQ(pagetotal(), c.gap + c.height);
  }
}

TEST_F(PageBuilder, TotalsGrowWithHeightsDepthsStretchAndShrink) {
  contribute({block(8 * pt, pt), gap(4 * pt, 3 * pt, glueorders::normal, pt),
              gap(0, pt, glueorders::fill), block(8 * pt, 5 * pt), znewkern(pt)});
  buildpage();
  // 2pt of top gap, 8pt, its 1pt depth and 4pt of glue, then 8pt whose 5pt
  // depth stops at the 2pt limit (3pt go to the total); the final kern
  // waits for what follows.
  EXPECT_EQ(pagetotal(), (2 + 8 + 1 + 4 + 8) * pt + 3 * pt);
  EXPECT_EQ(pagedepth(), 2 * pt);
  // Stretch is summed separately for each order, so the 3pt of finite stretch and the 1pt of fill
  // do not mix. Shrink has a single sum, since infinite shrink is not allowed on a page.
  EXPECT_EQ(pagesofar[pagesum::stretch], 3 * pt);
  EXPECT_EQ(pagesofar[pagesum::stretch + glueorders::fill], pt);
  EXPECT_EQ(pageshrink(), pt);
  // A kern is a legal break only when glue follows it, so the builder cannot judge a kern at the
  // end of the list and leaves it there.
  EXPECT_EQ(type(link(contribhead())), nodetype::kern);
  EXPECT_EQ(pagedimen(pagesum::total), pagetotal());
}

TEST_F(PageBuilder, AnEmptyPageAimsAtTheLargestLength) {
  // The goal is not taken from vsize until the first block or insertion arrives. Until then a
  // query gives max_dimen, and after the 1pt block it gives the 100pt of the set-up.
  EXPECT_EQ(pagedimen(pagesum::goal), max_dimen);
  EXPECT_EQ(pagedimen(pagesum::total), 0);
  contribute({block(pt)});
  buildpage();
  EXPECT_EQ(pagedimen(pagesum::goal), 100 * pt);
  setpagedimen(pagesum::goal, 50 * pt);
  EXPECT_EQ(pagegoal(), 50 * pt);
  setpageinteger(1, 12);
  EXPECT_EQ(pageinteger(1), 12);
}

TEST_F(PageBuilder, OfTwoEqualBreaksTheLaterWins) {
  const pointer g1 = gap(0, pt, glueorders::fil), g2 = gap(0, pt, glueorders::fil);
  contribute({block(10 * pt), g1, block(10 * pt), g2, block(10 * pt)});
  buildpage();
  EXPECT_EQ(bestpagebreak, g2);
  // At g2 the fil stretch of g1 is already in the totals, so 20pt of blocks can fill 100pt with
  // badness 0. The penalty of a glue break is 0 too, which makes the cost 0.
  EXPECT_EQ(leastpagecost, 0);
  EXPECT_EQ(bestsize, 100 * pt);
}

TEST_F(PageBuilder, GlueAfterAPenaltyIsNoBreakAndBreakCostsAdd) {
  const pointer q = znewpenalty(300);
  // The glue is a break before its own stretch counts (deplorable); the
  // penalty after it costs only itself; the glue after the penalty is none.
  contribute({block(10 * pt), gap(0, pt, glueorders::fil), q, gap(pt), block(pt)});
  buildpage();
  EXPECT_EQ(bestpagebreak, q);
  // At the penalty the fil glue gives badness 0, and adding 300 gives 300. That beats the 100000
  // of the earlier glue, which was judged with no stretch on the page.
  EXPECT_EQ(leastpagecost, 300);
}

TEST_F(PageBuilder, TheLastItemsAreRecorded) {
  contribute({block(pt), znewpenalty(-55)});
  buildpage();
  EXPECT_EQ(pagelast(0), -55);
  EXPECT_EQ(pagelast(3), nodetype::penalty + 1);
  const pointer g = gap(3 * pt);
  const pointer s = glueptr(g);
  contribute({g});
  buildpage();
  EXPECT_EQ(pagelast(0), 0);
  EXPECT_EQ(pagelast(2), s);
  // A stored count of null stands for one reference, so null + 1 means two.
  EXPECT_EQ(gluerefcount(s), null + 1);  // the node's reference and lastglue's
  // The kern is recorded only until the block after it arrives. A block clears the penalty, kern
  // and glue values, and leaves just its own node type.
  contribute({znewkern(4 * pt), block(pt)});
  buildpage();
  EXPECT_EQ(pagelast(2), null);
  EXPECT_EQ(pagelast(1), 0);
  EXPECT_EQ(pagelast(3), nodetype::hlist + 1);
}

TEST_F(PageBuilder, InfiniteShrinkOnThePageIsMadeFinite) {
  const pointer g = gap(pt, 0, glueorders::normal, pt, glueorders::fil);
  contribute({block(pt), g});
  buildpage();
  // The specification is read through the node again, because the repair can give the node a new
  // one. Infinite shrink has to go, since with it a page of any height would seem to fit.
  EXPECT_EQ(shrinkorder(glueptr(g)), glueorders::normal);
  EXPECT_EQ(errorcount, 1);
}

TEST_F(PageBuilder, TheTraceShowsTotalsGoalAndCosts) {
  set_int_par(intpar::tracing_pages, 1);
  contribute({block(10 * pt), znewpenalty(50)});
  buildpage();
  const std::string t = scanner_fixture::transcript();
  // The page has no stretch to fill the missing 90pt, so the badness is 10000 and the cost is the
  // fixed 100000, whatever the penalty of 50. The message breaks after "page cost" because the
  // transcript wraps at 79 characters.
  EXPECT_EQ(t,
            "% page target 100.0, depth limit 2.0\n"
            "% page break: total 10.0, target 100.0, badness 10000, break cost 50, page cost\n"
            " 100000 (best so far)\n");
}

// ---------------------------------------------------------------------------
// Insertions.

TEST(InsertionCharge, DividesFirstThenMultipliesAndWrapsTo32Bits) {
  // A factor of 1000 returns the height untouched. Otherwise 20pt is 1310720 units, divided to
  // 1310 and multiplied by 500 to give 655000, not the exact half 655360. In the last case the
  // product 107374100000 lies 82400 below 25 times 2^32, hence the negative result.
  struct {
    scaled h;
    integer c;
    scaled want;
  } cases[] = {
      {20 * pt, 1000, 20 * pt},          // one for one
      {20 * pt, 500, 655000},            // half the height, less the thousandths
      {1999, 1500, 1500},                // 1999 / 1000 = 1, times 1500
      {1999, 0, 0},
      {max_dimen, 100000, -82400},       // 1073741 * 100000 wrapped
  };
  for (const auto& c : cases) EXPECT_EQ(insertion_charge(c.h, c.c), c.want) << c.h << " " << c.c;
}

// For insertion class 5 the count register is the charge per thousand, the dimension register the
// limit on its material, and the skip register the gap charged when the class first appears on a
// page.
class Insertions : public PageBuilder {
 protected:
  void SetUp() override {
    PageBuilder::SetUp();
    seteqtbint(count_base + 5, 500);
    seteqtbint(scaled_base + 5, max_dimen);
    setequiv(skip_base + 5, spec(3 * pt, pt, glueorders::normal, 2 * pt));
  }
};

TEST_F(Insertions, AClassWithCount500ChargesHalfTheHeight) {
  const pointer p = insertion(5, 20 * pt);
  contribute({p});
  buildpage();
  EXPECT_EQ(pagecontents, pagefill::inserts_only);
  // The class's glue (3pt) is charged once, the material at half its height.
  EXPECT_EQ(pagegoal(), (100 - 3) * pt - 655000);
  EXPECT_EQ(pagesofar[pagesum::stretch], pt);
  EXPECT_EQ(pageshrink(), 2 * pt);
  const pointer r = link(pageinshead());
  // The records form a circular list, so an empty one links back to its own head rather than to
  // null.
  ASSERT_NE(r, pageinshead());
  EXPECT_EQ(subtype(r), 5);
  // The record keeps the full natural height. Only the page goal is reduced by the scaled charge.
  EXPECT_EQ(insheight(r), 20 * pt);
  EXPECT_EQ(lastplaced(r), p);
  EXPECT_EQ(page_types(), std::vector<quarterword>{nodetype::ins});
}

TEST_F(Insertions, RecordsStaySortedByClassAndTheBlockAlreadyThereCounts) {
  seteqtbint(count_base + 2, 1000);
  seteqtbint(scaled_base + 2, max_dimen);
  setequiv(skip_base + 2, staticmem::zeroglue);
  // The skip register now refers to the shared zero glue as well, and that reference must be
  // counted.
  addglueref(staticmem::zeroglue);
  const pointer b = newnullbox();
  settype(b, nodetype::vlist);
  setheight(b, 4 * pt);
  setdepth(b, pt);
  setbox(2, b);
  // Class 5 arrives first on purpose, so the order found below can only come from sorting.
  contribute({insertion(5, 20 * pt), insertion(2, 6 * pt)});
  buildpage();
  const pointer r2 = link(pageinshead()), r5 = link(r2);
  EXPECT_EQ(subtype(r2), 2);
  EXPECT_EQ(subtype(r5), 5);
  EXPECT_EQ(link(r5), pageinshead());
  EXPECT_EQ(insheight(r2), (4 + 1 + 6) * pt);
  // The goal loses 3pt of glue for class 5, the 5pt of height plus depth already in box 2, the 6pt
  // of new material at full charge, and 655000 for class 5 at half charge.
  EXPECT_EQ(pagegoal(), (100 - 3 - 5 - 6) * pt - 655000);
}

TEST_F(Insertions, MaterialBeyondTheClassLimitIsSplit) {
  seteqtbint(count_base + 5, 1000);
  seteqtbint(scaled_base + 5, 25 * pt);
  const pointer g1 = gap(2 * pt), g2 = gap(2 * pt);
  const pointer list = chain({block(10 * pt), g1, block(10 * pt), g2, block(10 * pt)});
  // The height is given by hand and must agree with the list: three blocks of 10pt and two gaps of
  // 2pt make 34pt. The page has more than 25pt left, so the class limit is what forces the split.
  const pointer p = insertion(5, 34 * pt, list);
  contribute({block(pt), p});
  buildpage();
  const pointer r = link(pageinshead());
  EXPECT_EQ(type(r), pageinskind::split_up);
  EXPECT_EQ(splitnode(r), p);
  EXPECT_EQ(splitbreak(r), g2);        // 22pt fits in 25pt, 34pt does not
  EXPECT_EQ(insheight(r), 22 * pt);
  EXPECT_EQ(pagegoal(), (100 - 3 - 22) * pt);
  EXPECT_EQ(insertpenalties, 0);     // glue breaks cost nothing
  // A later insertion of a split class only adds its floating cost.
  const pointer p2 = insertion(5, pt);
  setfloatcost(p2, 77);
  contribute({p2});
  buildpage();
  EXPECT_EQ(insertpenalties, 77);
  EXPECT_EQ(pagegoal(), (100 - 3 - 22) * pt);
}

// ---------------------------------------------------------------------------
// The break search and the pruning of splitting.

TEST_F(PageBuilder, TheBestBreakOfAListAndItsHeightWithDepth) {
  const pointer g1 = gap(3 * pt), g2 = gap(3 * pt);
  const pointer list =
      chain({block(10 * pt, 2 * pt), g1, block(10 * pt, 2 * pt), g2, block(10 * pt, 2 * pt)});
  // The limit h is compared with the height alone, while bestheightplusdepth adds the depth of the
  // last block. At g2 the height is 10 + 2 + 3 + 10 = 25pt, which fits in 26pt, and its 2pt depth
  // makes 27pt. The end of the list counts as a forced break, so it wins when everything fits, and
  // is reported as null.
  struct {
    scaled h, d;
    pointer best;
    scaled heightdepth;
  } cases[] = {
      {26 * pt, max_dimen, g2, 27 * pt},
      {26 * pt, pt, g2, 27 * pt},   // depths limited to 1pt: 26pt fit exactly
      {12 * pt, max_dimen, g1, 12 * pt},
      {60 * pt, max_dimen, null, 42 * pt},  // everything fits: the end of the list
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zvertbreak(list, c.h, c.d), c.best) << c.h;
    EXPECT_EQ(bestheightplusdepth, c.heightdepth) << c.h;
  }
  zflushnodelist(list);
}

TEST_F(PageBuilder, InfiniteShrinkInASplitListIsMadeFinite) {
  const pointer g = gap(pt, 0, glueorders::normal, 2 * pt, glueorders::fill);
  const pointer list = chain({block(10 * pt), g, block(10 * pt)});
  // Breaking after the second block would need 10 + 1 + 10 = 21pt, and 2pt of finite shrink brings
  // that only to 19pt, still over 15pt. Left infinite, the shrink would have made it fit.
  EXPECT_EQ(zvertbreak(list, 15 * pt, max_dimen), g);
  EXPECT_EQ(shrinkorder(glueptr(g)), glueorders::normal);
  EXPECT_EQ(shrink(glueptr(g)), 2 * pt);
  EXPECT_EQ(errorcount, 1);
  zflushnodelist(list);
}

TEST_F(PageBuilder, PruningDropsGapsAndCostsAboveTheFirstBlock) {
  for (bool keep : {false, true}) {
    const pointer k = znewkern(pt), q = znewpenalty(5), m = zgetnode(words::mark);
    settype(m, nodetype::mark);
    setmarkclass(m, 0);
    setmarkptr(m, null);
    const pointer b = block(3 * pt);
    pointer list = chain({gap(pt), k, m, q, b});
    // The result must replace the old head, because the first nodes may be removed. Here the mark,
    // which survives pruning, becomes the new head.
    list = zprunepagetop(list, keep);
    ASSERT_EQ(list, m);
    const pointer g = link(m);
    ASSERT_EQ(type(g), nodetype::glue);
    EXPECT_EQ(subtype(g), gluepar::split_top_skip + 1);
    EXPECT_EQ(specwidth(glueptr(g)), 7 * pt);
    EXPECT_EQ(link(g), b);
    if (keep) {
      ASSERT_NE(discptr[discard::split], null);
      EXPECT_EQ(type(discptr[discard::split]), nodetype::glue);
      // The discards keep their order, and the mark that stood between the kern and the penalty is
      // no longer linked among them.
      EXPECT_EQ(link(discptr[discard::split]), k);
      EXPECT_EQ(link(k), q);
      EXPECT_EQ(link(q), null);
    } else {
      EXPECT_EQ(discptr[discard::split], null);
    }
    setlink(m, null);  // the mark has no token list
    zfreenode(m, words::mark);
    zflushnodelist(g);
    // Empties the list of split discards, so that the memory check after the test does not meet
    // leftovers.
    flushdiscards();
  }
}

}  // namespace

namespace {

using namespace layout;

// ---------------------------------------------------------------------------
// Firing a page into the document's page routine.

class FireUp : public PageBuilder {
 protected:
  void SetUp() override {
    PageBuilder::SetUp();
    using scanner_fixture::chr_tok;
    // An output routine must be set, or a finished page would be shipped out directly. This one is
    // an empty group, and its braces belong to the stored token list.
    setequiv(toks_par_loc(tokpar::output_routine),
             scanner_fixture::shared_list({chr_tok('{', cmd::begin_group), chr_tok('}', cmd::end_group)}));
  }
  pointer mark(pointer text) {
    const pointer m = zgetnode(words::mark);
    settype(m, nodetype::mark);
    setmarkclass(m, 0);
    setmarkptr(m, text);
    return m;
  }
};

TEST_F(FireUp, AForcedBreakFillsBlock255AndStartsThePageRoutine) {
  const pointer a = scanner_fixture::shared_list({scanner_fixture::chr_tok('a', cmd::letter)});
  const pointer b = scanner_fixture::shared_list({scanner_fixture::chr_tok('b', cmd::letter)});
  // A penalty of -10000 or less forces a break, and its exact value is then passed on in
  // output_penalty.
  const pointer q = znewpenalty(-10005);
  const pointer after = block(4 * pt);
  contribute({block(10 * pt), mark(a), block(10 * pt), mark(b), q, after});
  buildpage();
  EXPECT_TRUE(outputactive);
  EXPECT_EQ(deadcycles, 1);
  EXPECT_EQ(mode(), -listmode::vertical);
  EXPECT_EQ(curgroup, groupcode::output);
  EXPECT_EQ(int_par(intpar::output_penalty), -10005);
  // The page: block 255 at the goal; the rest, from the break on, waits.
  ASSERT_NE(box(255), null);
  // The box is packed to the page goal, not to its contents, so 20pt of blocks still give a height
  // of 100pt.
  EXPECT_EQ(height(box(255)), 100 * pt);
  // The running routine has opened a level of its own, so head() and tail() now refer to that
  // level. The waiting material has to be read from nest[0].
  EXPECT_EQ(link(nest[0].headfield), q);
  // The penalty that caused the break is raised to the infinite value, or it would force another
  // break as soon as it returned to the page.
  EXPECT_EQ(penalty(q), inf_penalty);
  EXPECT_EQ(link(q), after);
  EXPECT_EQ(nest[0].tailfield, after);
  EXPECT_EQ(link(pagehead()), null);
  EXPECT_EQ(pagecontents, pagefill::empty);
  EXPECT_EQ(lastnodetype, -1);
  // No page came before this one, so there is no earlier bottom mark to become the top mark.
  EXPECT_EQ(curmark[markcode::top], null);
  EXPECT_EQ(curmark[markcode::first], a);
  EXPECT_EQ(curmark[markcode::bot], b);
  // While the routine runs, nothing moves to the page.
  buildpage();
  EXPECT_EQ(link(pagehead()), null);
}

TEST_F(FireUp, HeldInsertionsStayInThePagesMaterial) {
  set_int_par(intpar::holding_inserts, 1);
  seteqtbint(count_base + 5, 1000);
  seteqtbint(scaled_base + 5, max_dimen);
  setequiv(skip_base + 5, staticmem::zeroglue);
  addglueref(staticmem::zeroglue);
  const pointer p = insertion(5, 6 * pt, block(6 * pt));
  contribute({block(10 * pt), p, znewpenalty(eject_penalty), block(pt)});
  buildpage();
  ASSERT_TRUE(outputactive);
  EXPECT_EQ(box(5), null);  // no insertion block is touched
  bool found = false;
  // Compares node addresses, so it is the original insertion that must be in block 255, not a
  // copy.
  for (pointer r = listptr(box(255)); r != null; r = link(r)) found = found || r == p;
  EXPECT_TRUE(found);
  EXPECT_EQ(link(pageinshead()), pageinshead());  // the records are gone
}

}  // namespace
