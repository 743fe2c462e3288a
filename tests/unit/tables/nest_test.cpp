// The semantic nest: entering and leaving levels, the overflow, mode names
// and the activity display of every level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/nest.h"
#include "engine/typesetter/page/page.h"
#include "engine/core/lifecycle/sizes.h"
#include "fixtures/pool_fixture.h"

namespace {


// Drives the semantic nest through pushes and pops and reads its activity display back as text.
// The fixture prepares memory, the table, the nest and the page in turn, since the outermost level
// uses the contribution list and each further level takes a node for its list head. Tests then
// change the fields of the current level through accessors, and activities() sends the display to
// a temporary transcript.
class Nest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_fixture::fresh_print_state();
    maxprintline = 200;  // one display line per printed line
    memmin = 0;
    memtop = memmax = 3000;
    allocate_main_memory();
    initialize_memory_ini();
    hashextra = 0;
    allocate_eqtb_ini();
    initialize_eqtb();  // the box display's depth and breadth: 0
    // Set before the allocation that uses it; the overflow test pushes exactly this many levels.
    nestsize = 40;
    allocate_nest();
    initialize_nest();
    initialize_page();
    // pushnest records this as the line where the new level begins, hence the 12 in the tests.
    line = 12;
    history = hist::spotless;
    interaction = mode_interaction::scroll;
  }
  void TearDown() override { line = 0; }
  // The display as it reaches the transcript, line ends included.
  static std::string activities() {
    FILE* f = std::tmpfile();
    logfile = f;
    logopened = true;
    selector = sel::log_only;
    // The transcript counts as being at the start of a line, so the display begins with the same
    // line ends each time.
    fileoffset = 0;
    showactivities();
    std::string out = pool_fixture::file_text(f);
    std::fclose(f);
    // The file is closed, so the printer must let go of it before anything else is printed.
    logfile = nullptr;
    logopened = false;
    selector = sel::term_only;
    return out;
  }
};

TEST_F(Nest, OutermostLevelIsVerticalOnTheContributionList) {
  EXPECT_EQ(nestptr, 0);
  EXPECT_EQ(mode(), listmode::vertical);
  EXPECT_EQ(head(), contribhead());
  EXPECT_EQ(tail(), contribhead());
  EXPECT_EQ(prevdepth(), ignore_depth);
  EXPECT_EQ(prevgraf(), 0);
  EXPECT_EQ(modeline(), 0);
  EXPECT_EQ(auxptr(), null);
  EXPECT_TRUE(nest_check_invariants());
}

TEST_F(Nest, PushKeepsModeAndAuxAndPopBringsTheLevelBack) {
  setprevdepth(1234);
  prevgraf() = 5;
  auxptr() = 77;
  const integer used = dynused;
  pushnest();
  EXPECT_EQ(nestptr, 1);
  EXPECT_EQ(mode(), listmode::vertical);
  EXPECT_EQ(prevdepth(), 1234);
  EXPECT_EQ(prevgraf(), 0);
  EXPECT_EQ(modeline(), 12);
  EXPECT_EQ(auxptr(), null);
  EXPECT_NE(head(), contribhead());
  EXPECT_EQ(tail(), head());
  // The one word is the list head of the new level; popnest gives it back.
  EXPECT_EQ(dynused, used + 1);
  // The maximum is taken from the level before the push: it is still 0 with one level open and
  // becomes 1 at the second push.
  EXPECT_EQ(maxneststack, 0);
  mode() = -listmode::horizontal;
  setspacefactor(999);
  setclang(4);
  pushnest();
  EXPECT_EQ(mode(), -listmode::horizontal);
  EXPECT_EQ(spacefactor(), 999);
  EXPECT_EQ(clang(), 4);
  EXPECT_EQ(maxneststack, 1);
  EXPECT_TRUE(nest_check_invariants());
  popnest();
  EXPECT_EQ(mode(), -listmode::horizontal);
  EXPECT_EQ(spacefactor(), 999);
  popnest();
  EXPECT_EQ(nestptr, 0);
  EXPECT_EQ(dynused, used);
  EXPECT_EQ(mode(), listmode::vertical);
  EXPECT_EQ(head(), contribhead());
  // The inner levels overwrote their own copies of these fields; the values of the outermost level
  // come back unchanged.
  EXPECT_EQ(prevdepth(), 1234);
  EXPECT_EQ(prevgraf(), 5);
  EXPECT_EQ(auxptr(), 77);
  EXPECT_EQ(maxneststack, 1);
  EXPECT_TRUE(nest_check_invariants());
}

void terminal_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST_F(Nest, FullNestReportsTheOverflowWithItsSize) {
  // Level 0 is not counted in the size, so 40 pushes fit and the next one overflows.
  for (int k = 0; k < nestsize; ++k) pushnest();
  EXPECT_EQ(nestptr, nestsize);
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        pushnest();
      },
      testing::ExitedWithCode(1), "semantic nest size=40\\]");
}

TEST_F(Nest, ModeNames) {
  const std::pair<integer, const char*> cases[] = {
      {listmode::vertical, "vertical mode"},          {listmode::horizontal, "horizontal mode"},
      {listmode::math, "display math mode"},          {listmode::none, "no mode"},
      {-listmode::vertical, "inner vertical mode"},   {-listmode::horizontal, "inner horizontal mode"},
      {-listmode::math, "inline math mode"},
  };
  for (const auto& [m, name] : cases) {
    // Static, because the lambda has no capture and so cannot read the loop's own variables.
    static integer shown;
    shown = m;
    EXPECT_EQ(pool_fixture::printed_to_pool([] { zprintmode(shown); }), name);
  }
}

TEST_F(Nest, ActivitiesShowEveryLevelInnermostFirst) {
  setprevdepth(-65535999);  // just above "ignore it"
  prevgraf() = 1;
  pushnest();
  mode() = listmode::horizontal;
  // The upper part holds 64 times the minimum before a hyphen plus the minimum after it, the lower
  // 16 bits the language: here 2, 3 and 0.
  prevgraf() = (2 * 64 + 3) * 65536;  // the default hyphenation state has no note
  setspacefactor(1000);
  setclang(3);

  pushnest();
  mode() = -listmode::math;
  // A negative line marks a level begun inside the output routine; the display shows 30 with a
  // note.
  modeline() = -30;
  const pointer numerator = znewpenalty(7);
  setincompleatnoad(numerator);
  const std::string out = activities();
  const std::string expected =
      "\n"
      "== inline math mode begun on line 30 (inside the output routine)\n"
      "pending fraction, numerator so far:\n"
      "\n"
      "breakcost 7\n"  // the numerator, shown as a box
      "== horizontal mode begun on line 12\n"
      "space factor 1000, language 3\n"
      "== vertical mode begun on line 0\n"
      "previous depth -999.99998, previous paragraph 1 line";
  EXPECT_EQ(out, expected);
  // The numerator hangs on the level's fraction field and not on a list, so the test frees it
  // itself.
  zflushnodelist(numerator);
}

TEST_F(Nest, HorizontalLevelShowsANonDefaultHyphenationState) {
  struct Case {
    integer pg;
    const char* note;
  };
  const Case cases[] = {
      {(2 * 64 + 3) * 65536, ""},
      {(2 * 64 + 3) * 65536 + 1, " (hyphenation language 1, at least 2 before and 3 after a hyphen)"},
      {(1 * 64 + 3) * 65536, " (hyphenation language 0, at least 1 before and 3 after a hyphen)"},
      {(2 * 64 + 4) * 65536, " (hyphenation language 0, at least 2 before and 4 after a hyphen)"},
  };
  for (const Case& c : cases) {
    // A new start for each case, or the levels pushed by earlier cases would still be in the
    // display and could satisfy the search.
    SetUp();
    pushnest();
    mode() = listmode::horizontal;
    prevgraf() = c.pg;
    const std::string out = activities();
    EXPECT_NE(out.find(std::string("horizontal mode begun on line 12") + c.note + "\n"), std::string::npos)
        << out;
  }
}

TEST_F(Nest, VerticalLevelShowsDepthAndLines) {
  struct Case {
    scaled depth;
    integer lines;
    const char* shown;
  };
  const Case cases[] = {
      {ignore_depth, 0, "previous depth none"},
      {ignore_depth - 1, 2, "previous depth none, previous paragraph 2 lines"},
      {65536, 1, "previous depth 1.0, previous paragraph 1 line"},
  };
  for (const Case& c : cases) {
    SetUp();
    setprevdepth(c.depth);
    prevgraf() = c.lines;
    const std::string out = activities();
    // The outermost level is shown last, so its depth line is the text after the last line end.
    EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.shown);
  }
}

TEST_F(Nest, RestrictedHorizontalLevelShowsNoLanguage) {
  pushnest();
  mode() = -listmode::horizontal;
  setspacefactor(2000);
  setclang(3);
  const std::string out = activities();
  // The line end right after the number shows that no language follows, even though one was set.
  EXPECT_NE(out.find("space factor 2000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("language 3"), std::string::npos) << out;
}

}  // namespace
