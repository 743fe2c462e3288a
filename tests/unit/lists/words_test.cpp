// The word builder on fonts made in memory: ligatures of every kind the
// test fonts hold, kerns, both boundary characters and the command that
// drops them, the space factor and the interword glue, lost characters,
// a looping ligature program, and the widths that packing adds up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/nodes.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/lists/lists.h"
#include "engine/typesetter/pack/pack.h"
#include "fixtures/font_fixture.h"
#include "fixtures/main_fixture.h"

namespace {

using namespace scanner_fixture;
using font_fixture::pt;

void run(const std::string& doc) {
  open_file_level(doc);
  maincontrol();
}
bool transcript_has(const std::string& s) { return transcript().find(s) != std::string::npos; }

// One item of a horizontal list, as the tests compare it: a character
// (code), a ligature (code and the characters it stands for, and its
// boundary subtype), a kern or glue (width), anything else by type.
struct item {
  quarterword kind;  // nodetype, or -1 for a character
  integer value;     // code, or width
  std::string chars = {};
  quarterword sub = 0;
  bool operator==(const item&) const = default;
};
constexpr quarterword character_item = -1;
std::ostream& operator<<(std::ostream& o, const item& i) {
  return o << "{" << i.kind << "," << i.value << ",\"" << i.chars << "\"," << i.sub << "}";
}
item ch(int c) { return {character_item, c}; }
item lig(int c, const std::string& s, quarterword sub = 0) { return {nodetype::ligature, c, s, sub}; }
item kern(double w) { return {nodetype::kern, pt(w)}; }
[[maybe_unused]] item gap(double w) { return {nodetype::glue, pt(w)}; }

std::vector<item> items_of(pointer p) {
  std::vector<item> v;
  for (; p != null; p = link(p)) {
    if (ischarnode(p)) {
      v.push_back(ch(character(p)));
      continue;
    }
    switch (type(p)) {
      case nodetype::ligature: {
        std::string s;
        for (pointer q = ligptr(p); q != null; q = link(q)) s += static_cast<char>(character(q));
        v.push_back(lig(character(ligchar(p)), s, subtype(p)));
        break;
      }
      case nodetype::kern: v.push_back({nodetype::kern, width(p)}); break;
      case nodetype::glue: v.push_back({nodetype::glue, specwidth(glueptr(p))}); break;
      default: v.push_back({type(p), 0}); break;
    }
  }
  return v;
}
std::vector<item> block_items(int n) { return items_of(listptr(box(n))); }

class Words : public ::testing::Test {
 protected:
  void SetUp() override {
    main_fixture::fresh_engine();
    ligfont = font_fixture::make_font(font_fixture::ligature_font());
    setequiv(layout::cur_font_loc, ligfont);
  }
  void TearDown() override { restore_default_hooks(); }
  internalfont ligfont = 0;
};

TEST_F(Words, LigaturesAndKernsFollowTheFontsProgram) {
  struct word_case {
    const char* text;
    std::vector<item> items;
    double width;
  };
  const std::vector<word_case> cases{
      {"ff", {lig(11, "ff")}, 5},
      {"fi", {lig(12, "fi")}, 4},
      {"fl", {lig(13, "fl")}, 4.5},
      {"ffi", {lig(14, "ffi")}, 6},
      {"ffl", {lig(15, "ffl")}, 6.5},
      {"fff", {lig(11, "ff"), ch('f')}, 8},
      {"a.", {ch('a'), kern(-1), ch('.')}, 5},
      {"ia.", {ch('i'), ch('a'), kern(-1), ch('.')}, 7},
      // A brace ends the word: no ligature across it.
      {"f{}i", {ch('f'), ch('i')}, 5},
      {"f{i}", {ch('f'), ch('i')}, 5},
      // A character given by number takes part like any other.
      {"f\\character`i", {lig(12, "fi")}, 4},
  };
  for (const word_case& c : cases) {
    SetUp();
    run(std::string("\\setblock1=\\hblock{") + c.text + "}\\endrun\n");
    EXPECT_EQ(block_items(1), c.items) << c.text;
    EXPECT_EQ(width(box(1)), pt(c.width)) << c.text;
  }
}

TEST_F(Words, SpacesUseTheFontsGlueScaledByTheSpaceFactor) {
  // The period's space factor is 3000: the space after it gets the extra
  // space, stretch times 3, shrink divided by 3; a factor of 999 lets the
  // next 3000 rise only to 1000.
  run("\\charspacefactor`.=3000 \\charspacefactor`i=999 "
      "\\setblock1=\\hblock{a a. a i. a}\\endrun\n");
  const pointer first = link(listptr(box(1)));
  ASSERT_EQ(type(first), nodetype::glue);
  EXPECT_EQ(glueptr(first), fontglue[ligfont]);  // the normal space is the font's cached glue
  EXPECT_EQ(specwidth(fontglue[ligfont]), pt(4));
  std::vector<scaled> widths, stretches;
  for (pointer p = listptr(box(1)); p != null; p = link(p)) {
    if (!ischarnode(p) && type(p) == nodetype::glue) {
      widths.push_back(specwidth(glueptr(p)));
      stretches.push_back(stretch(glueptr(p)));
    }
  }
  EXPECT_EQ(widths, (std::vector<scaled>{pt(4), pt(5), pt(4), pt(4)}));
  EXPECT_EQ(stretches, (std::vector<scaled>{pt(2), pt(6), pt(2), pt(2)}));
  // The sentence gap replaces the font's glue after a sentence.
  run("\\sentencegap=7pt \\setblock2=\\hblock{a. a}\\endrun\n");
  const pointer g = link(link(link(listptr(box(2)))));
  ASSERT_EQ(type(g), nodetype::glue);
  EXPECT_EQ(specwidth(glueptr(g)), pt(7));
}

TEST_F(Words, BoundaryCharactersAtBothEndsOfAWord) {
  // a is 5pt, b 4pt, A 6pt, B 7pt; the right boundary is the absent z.
  font_fixture::font_description d;
  d.glyphs = {{'A', 6, 0, 0, 0, 2}, {'B', 7}, {'a', 5}, {'b', 4, 0, 0, 0, 1}};
  d.program = {{128, 'a', 0, 'A'},   // 0: the left boundary and a make A
               {128, 'z', 0, 'B'},   // 1: b and the right boundary make B
               {128, 'z', 0, 'B'}};  // 2: A and the right boundary make B
  d.bchar = 'z';
  d.boundary_program = 0;
  setequiv(layout::cur_font_loc, font_fixture::make_font(d));
  run("\\setblock1=\\hblock{ab}\\setblock2=\\hblock{a}\\setblock3=\\hblock{\\dropboundary ab\\dropboundary}"
      "\\setblock4=\\hblock{ba}\\endrun\n");
  EXPECT_EQ(block_items(1), (std::vector<item>{lig('A', "a", ligsub::left_boundary),
                                                lig('B', "b", ligsub::right_boundary)}));
  EXPECT_EQ(block_items(2), (std::vector<item>{lig('B', "a", 3)}));
  EXPECT_EQ(block_items(3), (std::vector<item>{ch('a'), ch('b')}));
  EXPECT_EQ(block_items(4), (std::vector<item>{ch('b'), ch('a')}));
}

TEST_F(Words, ALostCharacterEndsTheWordAndIsReportedWhenAsked) {
  run("\\logmissingchars=1 \\setblock1=\\hblock{fzi}\\endrun\n");
  EXPECT_EQ(block_items(1), (std::vector<item>{ch('f'), ch('i')}));
  EXPECT_TRUE(transcript_has("Missing character: there is no z")) << transcript();
}

TEST_F(Words, AHyphenCharacterGetsAnEmptyBreakChoiceInAParagraphOnly) {
  font_fixture::font_description d = font_fixture::ligature_font();
  d.glyphs.push_back({'-', 2});
  setequiv(layout::cur_font_loc, font_fixture::make_font(d));
  run("\\setblock1=\\hblock{a-a}\\endrun\n");
  EXPECT_EQ(block_items(1), (std::vector<item>{ch('a'), ch('-'), ch('a')}));
  // In a paragraph the list shows the break choice after the hyphen.
  run("\\setblock1=\\vblock{\\flushpara a-a\\inspectlists}\\endrun\n");
  EXPECT_TRUE(transcript_has("-\n\\breakchoice\n")) << transcript();
}

TEST_F(Words, AParagraphGetsALanguageNodeWhenTheLanguageChanges) {
  // Language 300 is out of range: language 0, which the paragraph has
  // already, so only the change to 3 gives a node (with the minima).
  run("\\minbeforehyphen=2 \\minafterhyphen=99 \\setblock1=\\vblock{\\flushpara "
      "\\hyphenlanguage=300 a\\hyphenlanguage=3 a\\inspectlists}\\endrun\n");
  EXPECT_TRUE(transcript_has("\\switchlanguage3 (hyphen minimum 2,63)\n")) << transcript();
}

TEST_F(Words, ALoopingLigatureProgramIsReportedAndTheRunGoesOn) {
  font_fixture::font_description d;
  d.glyphs = {{'a', 5, 0, 0, 0, 0}, {'b', 4}};
  d.program = {{128, 'b', 1, 'a'}};  // a b =:| a b: the same pair again, for ever
  setequiv(layout::cur_font_loc, font_fixture::make_font(d));
  run("\\setblock1=\\hblock{ab}\\counter1=1 \\endrun\n");
  EXPECT_TRUE(transcript_has("The ligature and kern program of this font never ends")) << transcript();
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(block_items(1).size(), 2u);
}

TEST_F(Words, TheFirstInstructionThatAppliesWinsPastSkipsAndAnIndirection) {
  // a's program starts with an indirection to instruction 2, whose skip
  // jumps over instruction 3 to 4 and 5; the second entry for b is never
  // reached. Each pair is looked up again in one word and in the next.
  font_fixture::font_description d;
  d.glyphs = {{'a', 5, 0, 0, 0, 0}, {'b', 4}, {'c', 3}, {'d', 2}};
  d.program = {{129, 0, 0, 2},      // 0: go to 2
               {0, 'c', 128, 0},    // 1: not read
               {1, 'b', 128, 1},    // 2: a b: 2pt, then on to 4
               {0, 'c', 128, 0},    // 3: skipped
               {0, 'b', 128, 0},    // 4: a b again: not reached
               {128, 'c', 128, 2}}; // 5: a c: 3pt, the end
  d.kerns = {1, 2, 3};
  setequiv(layout::cur_font_loc, font_fixture::make_font(d));
  run("\\setblock1=\\hblock{abacad ab}\\endrun\n");
  const std::vector<item> expected{ch('a'), kern(2), ch('b'), ch('a'), kern(3), ch('c'), ch('a'),
                                   ch('d'),  {nodetype::glue, 0}, ch('a'), kern(2), ch('b')};
  std::vector<item> got = block_items(1);
  ASSERT_EQ(got.size(), expected.size());
  got[8].value = 0;  // the interword glue's width is not the point here
  EXPECT_EQ(got, expected);
}

TEST_F(Words, DiacriticsAreCentredAndShiftedToTheAccentee) {
  // The accent (period, 1pt wide, 1pt high) over a (5pt wide, 5pt high;
  // x-height 5pt: no shift) and over f (7pt high: shifted up 2pt).
  run("\\setblock1=\\hblock{\\diacritic`.a}\\setblock2=\\hblock{\\diacritic`.f}\\endrun\n");
  EXPECT_EQ(block_items(1), (std::vector<item>{kern(2), ch('.'), kern(-3), ch('a')}));
  EXPECT_EQ(width(box(1)), pt(5));
  const std::vector<item> two = block_items(2);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two[0], kern(1));
  EXPECT_EQ(two[1].kind, nodetype::hlist);
  const pointer accentbox = link(listptr(box(2)));
  EXPECT_EQ(shiftamount(accentbox), pt(-2));
}

TEST_F(Words, ItalicCorrectionAfterACharacterOrLigature) {
  run("\\setblock1=\\hblock{f\\/}\\setblock2=\\hblock{ff\\/}\\setblock3=\\hblock{a\\/}\\endrun\n");
  EXPECT_EQ(block_items(1), (std::vector<item>{ch('f'), kern(1)}));
  EXPECT_EQ(block_items(2), (std::vector<item>{lig(11, "ff"), kern(0)}));
  EXPECT_EQ(block_items(3), (std::vector<item>{ch('a'), kern(0)}));
}

TEST_F(Words, BreakChoicesCountTheirReplacement) {
  run("\\setblock1=\\hblock{\\breakchoice{f}{i}{fi}a\\-}\\endrun\n");
  const pointer d = listptr(box(1));
  ASSERT_EQ(type(d), nodetype::disc);
  EXPECT_EQ(replacecount(d), 1);  // the fi ligature is one item
  EXPECT_EQ(items_of(prebreak(d)), (std::vector<item>{ch('f')}));
  EXPECT_EQ(items_of(postbreak(d)), (std::vector<item>{ch('i')}));
  EXPECT_EQ(block_items(1), (std::vector<item>{{nodetype::disc, 0}, lig(12, "fi"), ch('a'),
                                                {nodetype::disc, 0}}));
  EXPECT_EQ(width(box(1)), pt(9));
}

// ---------------------------------------------------------------------------
// Memory: building and dropping blocks a thousand times leaves main memory
// as one pass leaves it.
TEST_F(Words, AThousandBlockConstructionsLeaveMemoryAsOneDoes) {
  const std::string body =
      "\\setblock1=\\hblock to 30pt{ffi a. \\vstroke\\breakchoice{f}{i}{fi}\\vattach{\\hstroke}"
      "\\tile\\hblock{}\\hspring}"
      "\\setblock2=\\vblock{\\copyblock1 \\vgap 3pt\\insertion5{\\block1}\\marker{m}}"
      "\\setblock2=\\hblock{\\hunpackcopy1}\\setblock1=\\hblock{}\\setblock2=\\hblock{}";
  auto passes = [&](int n) {
    run("\\counter9=0 \\counter8=" + std::to_string(n) +
        " \\setmacro\\loop{\\increase\\counter9 by1 " + body +
        "\\testnumber\\counter9<\\counter8 \\expandpast\\loop\\endtest}\\loop\\endrun\n");
    EXPECT_EQ(count(9), n);
  };
  passes(1);
  const integer var1 = varused, dyn1 = dynused;
  passes(1000);
  EXPECT_EQ(varused, var1);
  EXPECT_EQ(dynused, dyn1);
  EXPECT_EQ(history, hist::spotless) << transcript();
}

}  // namespace
