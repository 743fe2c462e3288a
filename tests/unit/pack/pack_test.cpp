// Packaging on lists built by hand: glue orders and badness, the depth
// limit, adjustment migration, the direction markers of the extended mode
// (unmatched ends become kerns, open directions are closed), the end
// marker taken off and put back around the last item, and leaders that
// must not be made of glue in math units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/nodes.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "fixtures/main_fixture.h"

namespace {

using namespace scanner_fixture;

constexpr scaled pt = 65536;

class Pack : public ::testing::Test {
 protected:
  void SetUp() override { main_fixture::fresh_engine(); }
  void TearDown() override { restore_default_hooks(); }
};

pointer glue(scaled w, scaled st, quarterword sto, scaled sh, quarterword sho) {
  const pointer s = znewspec(staticmem::zeroglue);
  setspecwidth(s, w);
  setstretch(s, st);
  setstretchorder(s, sto);
  setshrink(s, sh);
  setshrinkorder(s, sho);
  const pointer g = znewglue(s);
  setgluerefcount(s, null);
  return g;
}
pointer rule(scaled w, scaled h, scaled d) {
  const pointer r = newrule();
  setwidth(r, w);
  setheight(r, h);
  setdepth(r, d);
  return r;
}
pointer chain(std::vector<pointer> nodes) {
  for (size_t k = 0; k + 1 < nodes.size(); ++k) setlink(nodes[k], nodes[k + 1]);
  return nodes.empty() ? null : nodes.front();
}

TEST_F(Pack, TheHighestOrderOfGlueIsSetAndOnlyFiniteGlueHasBadness) {
  struct order_case {
    quarterword order;
    scaled size;
    quarterword sign, setorder;
    double ratio;
    integer badness;
  };
  const std::vector<order_case> cases{
      {glueorders::normal, 20 * pt, gluesigns::stretching, glueorders::normal, 2.0, 800},
      {glueorders::fil, 20 * pt, gluesigns::stretching, glueorders::fil, 10.0, 0},
      {glueorders::filll, 20 * pt, gluesigns::stretching, glueorders::filll, 10.0, 0},
      {glueorders::normal, 5 * pt, gluesigns::shrinking, glueorders::normal, 1.0, 100},
      {glueorders::normal, 3 * pt, gluesigns::shrinking, glueorders::normal, 1.0, 1000000},
      {glueorders::fill, 5 * pt, gluesigns::shrinking, glueorders::fill, 5.0, 0},
  };
  for (const order_case& c : cases) {
    // 10pt of rules, glue of natural width 0 with 5pt (normal) or 1 unit of stretch and shrink.
    const scaled amount = c.order == glueorders::normal ? 5 * pt : pt;
    const pointer b = zhpack(chain({rule(10 * pt, 0, 0), glue(0, amount, c.order, amount, c.order)}),
                             c.size, packmode::exactly);
    EXPECT_EQ(gluesign(b), c.sign);
    EXPECT_EQ(glueorder(b), c.setorder);
    EXPECT_DOUBLE_EQ(glueset(b), c.ratio);
    EXPECT_EQ(lastbadness, c.badness);
    zflushnodelist(b);
  }
}

TEST_F(Pack, AVerticalBlockKeepsItsDepthWithinTheLimit) {
  const pointer b = zvpackage(chain({rule(0, 2 * pt, 0), rule(3 * pt, 4 * pt, 5 * pt)}), 0,
                              packmode::additional, 2 * pt);
  EXPECT_EQ(height(b), 9 * pt);  // 2 + 4 and the 3pt the depth loses
  EXPECT_EQ(depth(b), 2 * pt);
  EXPECT_EQ(width(b), 3 * pt);
  zflushnodelist(b);
}

TEST_F(Pack, MarksInsertionsAndAttachmentsLeaveALineWhenCollected) {
  // An attachment before the line, one after, and a mark: collected, the
  // box keeps only the rule.
  const pointer pre = zgetnode(words::adjust);
  settype(pre, nodetype::adjust);
  setsubtype(pre, 1);
  setadjustptr(pre, rule(0, pt, 0));
  const pointer post = zgetnode(words::adjust);
  settype(post, nodetype::adjust);
  setsubtype(post, 0);
  setadjustptr(post, rule(0, 2 * pt, 0));
  const pointer mark = zgetnode(words::mark);
  settype(mark, nodetype::mark);
  setmarkptr(mark, null);
  const pointer r = rule(pt, pt, 0);
  adjusttail = adjusthead();
  preadjusttail = preadjusthead();
  const pointer b = zhpack(chain({pre, r, post, mark}), 0, packmode::additional);
  EXPECT_EQ(listptr(b), r);
  EXPECT_EQ(link(r), null);
  EXPECT_EQ(height(link(preadjusthead())), pt);
  EXPECT_EQ(preadjusttail, link(preadjusthead()));
  EXPECT_EQ(height(link(adjusthead())), 2 * pt);
  EXPECT_EQ(adjusttail, mark);
  EXPECT_EQ(link(link(adjusthead())), mark);
  zflushnodelist(b);
  zflushnodelist(link(adjusthead()));
  zflushnodelist(link(preadjusthead()));
  adjusttail = preadjusttail = null;
}

TEST_F(Pack, UnmatchedDirectionMarkersAreRepairedAndReported) {
  if (!layout::extended) GTEST_SKIP() << "directions are the extended mode's";
  set_int_par(layout::intpar::lorrol_state, 1);
  // An end of L without its begin, then a begin of R never ended.
  const pointer stray = znewmath(pt, 7);
  const pointer open = znewmath(0, 10);
  const pointer b = zhpack(chain({stray, rule(pt, 0, 0), open}), 0, packmode::additional);
  EXPECT_EQ(type(stray), nodetype::kern);
  EXPECT_EQ(subtype(stray), kernsub::explicit_);
  const pointer closer = link(open);
  ASSERT_NE(closer, null);
  EXPECT_EQ(type(closer), nodetype::math);
  EXPECT_EQ(subtype(closer), 11);
  EXPECT_EQ(LRptr, null);
  EXPECT_EQ(LRproblems, 0);
  EXPECT_NE(transcript().find("Direction ends do not match their starts (1 missing, 1 extra)"),
            std::string::npos)
      << transcript();
  zflushnodelist(b);
}

TEST_F(Pack, TheEndMarkerIsTakenOffAroundTheLastItemAndPutBack) {
  if (!layout::extended) GTEST_SKIP() << "directions are the extended mode's";
  mode() = -listmode::horizontal;
  const pointer box = newnullbox();
  const pointer begin = znewmath(0, 2), end = znewmath(0, 3);  // a segment's begin and end
  setlink(head(), begin);
  setlink(begin, box);
  setlink(box, end);
  tail() = end;
  // The last block is found behind the segment's end marker; the segment,
  // now empty, is removed with it.
  curchr = 2;
  zbeginbox(layout::box_flag + 1);
  EXPECT_EQ(boxregister(1), box);
  EXPECT_EQ(tail(), head());
  EXPECT_EQ(link(head()), null);
  EXPECT_EQ(LRtemp, null);
}

TEST_F(Pack, LeadersInAFormulaRefuseGlueInMathUnits) {
  curbox = newnullbox();
  mode() = -listmode::math;
  open_file_level("\\mathgap 3mpt\\endrun\n");
  zboxend(layout::leader_flag);
  EXPECT_NE(transcript().find("Leaders must be followed by a gap that suits the list"), std::string::npos)
      << transcript();
  EXPECT_EQ(tail(), head());  // nothing appended; the block was dropped
  getxtoken();
  EXPECT_EQ(curcmd, cmd::mathgap);  // the gap is read again as usual
}

}  // namespace
