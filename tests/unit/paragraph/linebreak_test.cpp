// Line breaking and the lines of a paragraph, on paragraphs built in
// memory with the grid font (letters 5pt, spaces 5pt plus 2.5pt minus 1.25pt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/typesetter/pack/pack.h"
#include "engine/typesetter/paragraph/linebreak.h"
#include "engine/typesetter/paragraph/postlinebreak.h"
#include "fixtures/paragraph_fixture.h"

namespace {

using namespace paragraph_fixture;
using namespace layout;

class LineBreak : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override { scanner_fixture::restore_default_hooks(); }

  std::vector<std::string> texts() {
    std::vector<std::string> t;
    for (const line_box& l : lines()) t.push_back(l.text);
    return t;
  }
  bool memory_sound() {
    std::string why;
    const bool ok = check_memory(&why);
    if (!ok) ADD_FAILURE() << why;
    return ok;
  }
};

const std::string sample = "aaa aa aaa aaa a a a a";

// Optimum fit takes three lines (demerits 100 + 1600 + 100) where first
// fit would squeeze the rest into a tight second line.
TEST_F(LineBreak, OptimumFitDiffersFromFirstFit) {
  set_int_par(intpar::club_penalty, 150);
  set_int_par(intpar::widow_penalty, 120);
  paragraph(sample);
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text, "aaa_aa_aaa_");
  EXPECT_EQ(l[1].text, "aaa_a_a_a_");
  EXPECT_EQ(l[2].text, "ap__");  // the last word, the penalty and paragraph fill, the right skip
  for (const line_box& x : l) EXPECT_EQ(x.width, 50 * pt);
  EXPECT_EQ(l[0].sign, gluesigns::normal);
  EXPECT_EQ(l[1].sign, gluesigns::stretching);
  EXPECT_EQ(l[0].penalty, 150);  // club
  EXPECT_EQ(l[1].penalty, 120);  // widow
  EXPECT_EQ(prevgraf(), 3);
  EXPECT_EQ(mode(), listmode::vertical);
  EXPECT_EQ(packbeginline, 0);
  EXPECT_EQ(link(activehead()), activehead());
  EXPECT_TRUE(memory_sound());
}

TEST_F(LineBreak, TraceOfTheFirstPass) {
  set_int_par(intpar::tracing_paragraphs, 1);
  paragraph(sample);
  zlinebreak(false);
  const std::string log = scanner_fixture::transcript();
  EXPECT_NE(log.find("@first pass"), std::string::npos) << log;
  EXPECT_NE(log.find("@@1: line 1.2 t=100 -> @@0"), std::string::npos) << log;
  EXPECT_NE(log.find("@ from @@1 b=30 p=0 d=1600"), std::string::npos) << log;
  EXPECT_NE(log.find("@@2: line 2.1 t=1700 -> @@1"), std::string::npos) << log;
  EXPECT_NE(log.find("@@3: line 3.2- t=1800 -> @@2"), std::string::npos) << log;
  EXPECT_NE(log.find("@\\endpara from @@"), std::string::npos) << log;
  EXPECT_EQ(log.find("@second pass"), std::string::npos) << log;
}

TEST_F(LineBreak, SecondPassWhenTheFirstFindsNothing) {
  set_int_par(intpar::tracing_paragraphs, 1);
  set_int_par(intpar::tolerance_first, 10);  // the second line needs 30
  paragraph(sample);
  zlinebreak(false);
  const std::string log = scanner_fixture::transcript();
  EXPECT_NE(log.find("@second pass"), std::string::npos) << log;
  EXPECT_EQ(lines().size(), 3u);
}

// A negative first tolerance skips the first pass; a second pass that
// finds nothing is followed by the emergency pass when there is emergency
// stretch, which lets the second line through.
TEST_F(LineBreak, PassesThatRun) {
  struct Case { integer first, second; scaled stretch; bool firstpass, secondpass, emergencypass; };
  const Case cases[] = {
      {-1, 200, 0, false, false, false},  // the second pass, unannounced
      {10, 20, 0, true, true, false},
      {10, 20, 10 * pt, true, true, true},
  };
  for (const Case& c : cases) {
    fresh();
    set_int_par(intpar::tracing_paragraphs, 1);
    set_int_par(intpar::tolerance_first, c.first);
    set_int_par(intpar::tolerance_second, c.second);
    set_dimen_par(dimenpar::emergency_stretch, c.stretch);
    paragraph(sample);
    zlinebreak(false);
    const std::string log = scanner_fixture::transcript();
    EXPECT_EQ(log.find("@first pass") != std::string::npos, c.firstpass) << log;
    EXPECT_EQ(log.find("@second pass") != std::string::npos, c.secondpass) << log;
    EXPECT_EQ(log.find("@emergency pass") != std::string::npos, c.emergencypass) << log;
    EXPECT_GE(lines().size(), 2u);
    EXPECT_TRUE(memory_sound());
  }
}

TEST_F(LineBreak, LoosenessMinusOneShrinksTheLastFullLine) {
  set_int_par(mainloop::looseness, -1);
  paragraph(sample);
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].text, "aaa_a_a_a_ap__");
  EXPECT_EQ(l[1].sign, gluesigns::shrinking);
  EXPECT_EQ(prevgraf(), 2);
}

// Hanging indentation and a shape of one line both give every line 50pt
// of a 60pt measure, indented by 10pt: the same lines as before.
TEST_F(LineBreak, HangingIndentationAndShape) {
  for (int shaped = 0; shaped < 2; ++shaped) {
    fresh();
    set_dimen_par(dimenpar::hsize, 60 * pt);
    if (shaped) {
      const pointer p = zgetnode(3);
      setinfo(p, 1);
      setwordint(p + 1, 10 * pt);
      setwordint(p + 2, 50 * pt);
      setequiv(par_shape_loc, p);
    } else {
      set_dimen_par(dimenpar::hang_indent, 10 * pt);
      set_int_par(intpar::hang_after, 0);
    }
    paragraph(sample);
    zlinebreak(false);
    const std::vector<line_box> l = lines();
    ASSERT_EQ(l.size(), 3u) << shaped;
    for (const line_box& x : l) {
      EXPECT_EQ(x.width, 50 * pt) << shaped;
      EXPECT_EQ(x.shift, 10 * pt) << shaped;
    }
    EXPECT_EQ(l[1].text, "aaa_a_a_a_") << shaped;
  }
}

// With a character protrusion above 1 every line's first character (code
// 1000) hangs into the margin by its width: a margin kern of -5pt starts
// every line, and every line is judged with it, so that four words fit
// where three would without protrusion.
TEST_F(LineBreak, LeftProtrusionOnEveryLine) {
  set_int_par(intpar::pdf_protrude_chars, 2);
  setequiv(lp_code_base + 'a', 1000);
  paragraph("aa aa aa aa aa aa aa aa aa");
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text, "k(-5)aa_aa_aa_aa_");
  EXPECT_EQ(l[1].text, "k(-5)aa_aa_aa_aa_");
  EXPECT_EQ(l[2].text, "k(-5)aap__");
  EXPECT_EQ(l[0].sign, gluesigns::normal);
  EXPECT_TRUE(memory_sound());
}

// A final period hangs into the right margin; the paragraph's last line
// gets no right margin kern.
TEST_F(LineBreak, RightProtrusionOfAPeriod) {
  set_int_par(intpar::pdf_protrude_chars, 2);
  setequiv(rp_code_base + '.', 1000);
  paragraph("aaa aa aaa. aaa a a a.");
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0].text.substr(l[0].text.size() - 8), "a.k(-5)_");
  EXPECT_EQ(l.back().text.find("k("), std::string::npos) << l.back().text;
}

// A forced break at the end leaves an empty last line: two lines, and no
// list head is read as a character for protrusion.
TEST_F(LineBreak, EmptyLastLineAfterAForcedBreak) {
  set_int_par(intpar::pdf_protrude_chars, 2);
  setequiv(rp_code_base + 'a', 1000);
  paragraph("aaa|");
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].text, "_");
  EXPECT_EQ(prevgraf(), 2);
  EXPECT_TRUE(memory_sound());
}

TEST_F(LineBreak, InfiniteShrinkIsOneErrorAndTheParagraphIsBroken) {
  paragraph(sample);
  for (int k = 0; k < 2; ++k) {
    const pointer s = znewspec(staticmem::zeroglue);
    setshrink(s, pt);
    setshrinkorder(s, glueorders::fil);
    const pointer g = znewglue(s);
    setgluerefcount(s, null);
    append(znewcharnode(grid, 'a'));
    append(g);
  }
  append(znewcharnode(grid, 'a'));
  const int before = errorcount;
  zlinebreak(false);
  EXPECT_EQ(errorcount, before + 1);
  EXPECT_GE(lines().size(), 3u);
  EXPECT_TRUE(memory_sound());
}

// A break at a discretionary: its pre-break text ends the line, the broken
// penalty follows it, and the glue after it starts no line.
TEST_F(LineBreak, BreakAtADiscretionary) {
  set_int_par(intpar::broken_penalty, 77);
  set_int_par(intpar::ex_hyphen_penalty, 50);
  paragraph("aa aa aaa-aa aaaa aa");
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "aa_aa_aaad-_");
  EXPECT_EQ(l[0].penalty, 77);
  EXPECT_EQ(l[1].text, "aa_aaaa_aap__");
  EXPECT_TRUE(memory_sound());
}

TEST_F(LineBreak, ProtrusionAmounts) {
  setequiv(lp_code_base + 'x', 500);
  setequiv(rp_code_base + 'x', -2000);
  const pointer x = znewcharnode(grid, 'x');
  EXPECT_EQ(zcharpw(x, left_side), 5 * pt / 2);
  EXPECT_EQ(zcharpw(x, right_side), -5 * pt);  // clamped to -1000
  EXPECT_EQ(zcharpw(null, left_side), 0);
  const pointer k = znewkern(pt);
  EXPECT_EQ(zcharpw(k, left_side), 0);
  const pointer lig = znewligature(grid, 'x', null);
  EXPECT_EQ(zcharpw(lig, left_side), 5 * pt / 2);
}

#if VYK_EXTENDED
// Last-line fit at 1000: the last line's spaces stretch as much as those of
// the line before (the paragraph fill gives up its stretch for a fixed
// width); at 500 they stretch half as much.
TEST_F(LineBreak, LastLineFit) {
  for (const integer fit : {1000, 500}) {
    fresh();
    set_int_par(intpar::last_line_fit, fit);
    paragraph("aaa aa aaa aaa a a a a a");
    zlinebreak(false);
    std::vector<pointer> boxes;
    for (pointer p = link(head()); p != null; p = link(p))
      if (!ischarnode(p) && type(p) == nodetype::hlist) boxes.push_back(p);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(describe(listptr(boxes[2])), "a_ap__");
    EXPECT_EQ(gluesign(boxes[2]), gluesigns::stretching);
    EXPECT_NEAR(glueset(boxes[2]), glueset(boxes[1]) * fit / 1000, 1e-4) << fit;
    EXPECT_TRUE(memory_sound());
  }
}

// The extended mode's penalty arrays: entry min(n, length).
TEST_F(LineBreak, PenaltyArrays) {
  auto array = [](std::vector<integer> v) {
    const integer n = static_cast<integer>(v.size());
    const pointer p = zgetnode(n / 2 + 2);
    setinfo(p, n / 2 + 1);
    setwordint(p + 1, n);
    for (integer k = 0; k < n; ++k) setwordint(p + 2 + k, v[k]);
    return p;
  };
  setequiv(penalty_arrays_base + penaltyarrays::inter_line, array({1, 2}));
  setequiv(penalty_arrays_base + penaltyarrays::club, array({1000}));
  setequiv(penalty_arrays_base + penaltyarrays::widow, array({30000, 500}));
  set_dimen_par(dimenpar::hsize, 20 * pt);
  set_int_par(intpar::tolerance_first, 10000);
  paragraph("aaa aaa aaa aaa");
  zlinebreak(false);
  const std::vector<line_box> l = lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].penalty, 1 + 1000 + 500);    // three lines follow: the last entry
  EXPECT_EQ(l[1].penalty, 2 + 1000 + 500);    // two follow
  EXPECT_EQ(l[2].penalty, 2 + 1000 + 30000);  // one follows
  EXPECT_EQ(l[3].penalty, 0);
}
#endif

}  // namespace
