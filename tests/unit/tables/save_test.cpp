// The save stack: what a group end restores and keeps, the tokens held for
// the group end, the capacity checks and the traces of groups and
// restorations, in both programs (and halvune with its extended mode on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "fixtures/memory_fixture.h"
#include "fixtures/pool_fixture.h"
#include "engine/core/tables/sparse.h"
#include "pool_strings.h"

namespace {

using namespace layout;

// The tokens put back into the input, in reading order, and the number of
// token-list levels they are in.
std::vector<halfword> input_ahead(int32_t* levels) {
  std::vector<halfword> out;
  *levels = 0;
  for (int32_t k = inputptr; k > 0; --k) {
    const inputstate& s = k == inputptr ? curinput : inputstack[k];
    if (s.state != instate::token_list) break;
    ++*levels;
    for (pointer p = s.loc; p != null; p = link(p)) out.push_back(info(p));
  }
  return out;
}

class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_fixture::fresh_print_state();
    hashextra = 0;
    allocate_eqtb_ini();
    initialize_eqtb();
    savesize = 600;
    allocate_save_stack();
    initialize_save();
    Ozramode = 0;
    memory_fixture::fresh_memory(3000);
    allocate_inputstack();
    initialize_inputstack();
    initialize_sparse();
    initialize_sparse_ini();
    line = 7;
    interaction = mode_interaction::scroll;
    history = hist::spotless;
  }
  void TearDown() override {
    Ozramode = 0;
    line = 0;
  }

  // The program variants a test runs in: both builds, and halvune once
  // more with the extended mode switched on.
  static std::vector<int32_t> modes() { return extended ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0}; }
};

constexpr pointer c5 = count_base + 5;
constexpr pointer c6 = count_base + 6;
constexpr pointer cat_a = cat_code_base + 'a';

TEST_F(Save, LocalAssignmentsAreUndoneGroupByGroup) {
  for (int32_t mode : modes()) {
    SetUp();
    Ozramode = mode;
    zeqworddefine(c5, 1);
    EXPECT_EQ(saveptr, 0);  // nothing is saved at the outermost level
    znewsavelevel(groupcode::simple);
    zeqworddefine(c5, 2);
    zeqworddefine(c6, 7);
    zeqdefine(cat_a, cmd::data, cmd::other_char);
    znewsavelevel(groupcode::semi_simple);
    zeqworddefine(c5, 3);
    zeqdefine(cat_a, cmd::data, cmd::active_char);
    EXPECT_EQ(wordlevel(c5), 3);
    EXPECT_EQ(eqlevel(cat_a), 3);
    EXPECT_TRUE(save_check_invariants());
    unsave();
    EXPECT_EQ(count(5), 2);
    EXPECT_EQ(count(6), 7);
    EXPECT_EQ(cat_code('a'), cmd::other_char);
    EXPECT_EQ(wordlevel(c5), 2);
    EXPECT_EQ(curgroup, groupcode::simple);
    unsave();
    EXPECT_EQ(count(5), 1);
    EXPECT_EQ(count(6), 0);
    EXPECT_EQ(cat_code('a'), 0);
    EXPECT_EQ(wordlevel(c5), level_one);
    EXPECT_EQ(eqlevel(cat_a), 0);  // the zero-filled table's level, put back
    EXPECT_EQ(saveptr, 0);
    EXPECT_EQ(curlevel, level_one);
    EXPECT_EQ(curgroup, groupcode::bottom_level);
    EXPECT_TRUE(save_check_invariants());
  }
}

TEST_F(Save, SecondLocalAssignmentAtTheSameLevelSavesNothing) {
  znewsavelevel(groupcode::simple);
  zeqworddefine(c5, 2);
  zeqdefine(cat_a, cmd::data, 4);
  const int32_t after_first = saveptr;
  zeqworddefine(c5, 3);
  zeqdefine(cat_a, cmd::data, 5);
  EXPECT_EQ(saveptr, after_first);
  unsave();
  EXPECT_EQ(count(5), 0);
  EXPECT_EQ(cat_code('a'), 0);
}

// The entry stays at level 1, so the group end keeps it.
TEST_F(Save, GlobalAssignmentInsideGroupsSurvivesTheirEnds) {
  zeqworddefine(c5, 1);
  znewsavelevel(groupcode::simple);
  zeqworddefine(c5, 2);
  zeqdefine(cat_a, cmd::data, 4);
  znewsavelevel(groupcode::hblock);
  zeqworddefine(c5, 3);
  zgeqworddefine(c5, 9);
  zgeqdefine(cat_a, cmd::data, 6);
  EXPECT_EQ(wordlevel(c5), level_one);
  EXPECT_EQ(eqlevel(cat_a), level_one);
  unsave();
  unsave();
  EXPECT_EQ(count(5), 9);
  EXPECT_EQ(cat_code('a'), 6);
  EXPECT_EQ(wordlevel(c5), level_one);
  EXPECT_EQ(eqlevel(cat_a), level_one);
}

// An entry at level 0 is saved without its old value and comes back as
// the undefined control sequence.
TEST_F(Save, UndefinedEntryComesBackUndefined) {
  const pointer p = hash_base + 77;
  seteqtype(undefined_control_sequence, cmd::undefined_cs);
  setequiv(undefined_control_sequence, null);
  zeqtb[p] = zeqtb[undefined_control_sequence];
  znewsavelevel(groupcode::simple);
  const int32_t before = saveptr;
  zeqdefine(p, cmd::char_given, 'Q');
  EXPECT_EQ(saveptr, before + 1);
  EXPECT_EQ(savetype(before), savekind::restore_zero);
  unsave();
  EXPECT_EQ(eqtype(p), cmd::undefined_cs);
  EXPECT_EQ(equiv(p), null);
  EXPECT_EQ(eqlevel(p), level_zero);
}

// In the extended mode an assignment of the value an entry already has
// saves nothing; otherwise each assignment in a group saves two elements.
TEST_F(Save, UnchangedValueSavesNothingInTheExtendedModeOnly) {
  for (int32_t mode : modes()) {
    SetUp();
    Ozramode = mode;
    set_int_par(intpar::tolerance_first, 200);
    zeqdefine(cat_a, cmd::data, 11);
    znewsavelevel(groupcode::simple);
    const int32_t before = saveptr;
    zeqworddefine(int_par_loc(intpar::tolerance_first), 200);
    zeqdefine(cat_a, cmd::data, 11);
    EXPECT_EQ(saveptr - before, mode == 1 ? 0 : 4) << "extended mode " << mode;
    unsave();
    EXPECT_EQ(int_par(intpar::tolerance_first), 200);
    EXPECT_EQ(cat_code('a'), 11);
  }
}

TEST_F(Save, TokensForAfterTheGroupAreReadInTheirOrder) {
  for (int32_t mode : modes()) {
    SetUp();
    Ozramode = mode;
    znewsavelevel(groupcode::simple);
    zsaveforafter('a');
    zeqworddefine(c5, 4);
    zsaveforafter('b');
    zsaveforafter('c');
    unsave();
    int32_t levels = 0;
    EXPECT_EQ(input_ahead(&levels), (std::vector<halfword>{'a', 'b', 'c'}));
    // The extended mode puts them into one list; otherwise each gets its own.
    EXPECT_EQ(levels, mode == 1 ? 1 : 3);
    EXPECT_EQ(count(5), 0);
  }
}

TEST_F(Save, TokenForAfterTheOutermostLevelIsDropped) {
  zsaveforafter('a');
  EXPECT_EQ(saveptr, 0);
}

// The extended mode keeps the line of each group below its boundary.
TEST_F(Save, ExtendedModeKeepsTheLineBelowTheBoundary) {
  for (int32_t mode : modes()) {
    SetUp();
    Ozramode = mode;
    znewsavelevel(groupcode::vblock);
    EXPECT_EQ(curboundary, mode);
    EXPECT_EQ(saveptr, mode + 1);
    if (mode == 1) {
      EXPECT_EQ(saved(-2), 7);
    }
    EXPECT_EQ(savetype(curboundary), savekind::level_boundary);
    EXPECT_EQ(curgroup, groupcode::vblock);
    EXPECT_EQ(curlevel, 2);
    unsave();
    EXPECT_EQ(saveptr, 0);
  }
}

void terminal_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST_F(Save, CapacityLimitsEndTheRun) {
  const int32_t margin = extended ? 7 : 6;
  struct Case {
    const char* name;
    void (*run)();
    const char* expected;
  };
  static int32_t margin_seen;
  margin_seen = margin;
  const Case cases[] = {
      {"just inside the margin",
       [] {
         saveptr = savesize - margin_seen;
         checkfullsavestack();
         std::fprintf(stderr, "still running");
         std::exit(3);
       },
       "still running"},
      {"one past the margin",
       [] {
         saveptr = savesize - margin_seen + 1;
         checkfullsavestack();
       },
       "save size=600\\]"},
      {"many tokens for after a group",
       [] {
         znewsavelevel(groupcode::simple);
         for (;;) zsaveforafter('x');
       },
       "save size=600\\]"},
      {"255 levels",
       [] {
         for (;;) znewsavelevel(groupcode::simple);
       },
       "grouping levels=255\\]"},
      {"group end at the outermost level", [] { unsave(); }, "group end at the outermost level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    allocate_save_stack();
    initialize_save();
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          c.run();
        },
        testing::ExitedWithCode(c.run == cases[0].run ? 3 : 1), c.expected);
  }
}

TEST_F(Save, RestorationsAreTracedAsRestoredOrKept) {
  set_int_par(intpar::tracing_restores, 1);
  set_int_par(intpar::escape_char, '\\');
  znewsavelevel(groupcode::simple);
  zeqworddefine(c5, 2);
  zeqworddefine(c6, 2);
  zgeqworddefine(c6, 3);
  const std::string out = pool_fixture::printed_to_pool([] { unsave(); });
  // Restored in the reverse order of saving.
  EXPECT_EQ(out, "{kept global \\counter6=3}{restored \\counter5=0}");
}

TEST_F(Save, GroupsAreTracedWithTheirLineInTheExtendedMode) {
  if constexpr (!extended) GTEST_SKIP() << "sorvan has no group tracing";
  Ozramode = 1;
  set_int_par(intpar::tracing_groups, 1);
  std::string out = pool_fixture::printed_to_pool([] { znewsavelevel(groupcode::adjusted_hblock); });
  EXPECT_EQ(out, "{opening adjusted hblock group (depth 1), on line 7}");
  out = pool_fixture::printed_to_pool([] { unsave(); });
  EXPECT_EQ(out, "{closing adjusted hblock group (depth 1), opened on line 7}");
}

TEST_F(Save, EveryGroupKindHasItsDescription) {
  const std::pair<quarterword, const char*> cases[] = {
      {groupcode::simple, "braced"},
      {groupcode::hblock, "hblock"},
      {groupcode::adjusted_hblock, "adjusted hblock"},
      {groupcode::vblock, "vblock"},
      {groupcode::vblocktop, "vblocktop"},
      {groupcode::align, "table"},
      {groupcode::no_align, "betweenrows table"},
      {groupcode::output, "output"},
      {groupcode::math, "math"},
      {groupcode::disc, "breakchoice"},
      {groupcode::insert, "insertion"},
      {groupcode::center_on_axis, "centeronaxis"},
      {groupcode::math_choice, "math choice"},
      {groupcode::semi_simple, "unbraced"},
      {groupcode::math_shift, "math shift"},
      {groupcode::math_left, "math fence"},
  };
  curlevel = 4;
  for (const auto& [code, name] : cases) {
    curgroup = code;
    EXPECT_EQ(pool_fixture::printed_to_pool([] { zprintgroup(false); }),
              std::string(name) + " group (depth 4)");
  }
  curgroup = groupcode::bottom_level;
  EXPECT_EQ(pool_fixture::printed_to_pool([] { zprintgroup(true); }), "outermost level");
  curlevel = level_one;
}

// ---------------------------------------------------------------------------
// What replaced entries own goes back to main memory.
class SaveRelease : public Save {
 protected:
  void SetUp() override {
    Save::SetUp();
    memmin = 0;
    memtop = memmax = 3000;
    allocate_main_memory();
    initialize_memory_ini();
  }
  // A shape of n lines: 2n + 1 words, n in the first word.
  static pointer new_shape(integer n) {
    const pointer p = zgetnode(2 * n + 1);
    setinfo(p, n);
    return p;
  }
};

TEST_F(SaveRelease, ReplacedShapesAreFreedOnceEach) {
  const integer used = varused;
  zeqdefine(par_shape_loc, cmd::shape_ref, new_shape(1));  // level 1 over a null shape
  znewsavelevel(groupcode::simple);
  zeqdefine(par_shape_loc, cmd::shape_ref, new_shape(2));  // saves the first
  zeqdefine(par_shape_loc, cmd::shape_ref, new_shape(3));  // frees the second
  EXPECT_EQ(varused, used + 3 + 7);
  unsave();  // frees the third, the first comes back
  EXPECT_EQ(varused, used + 3);
  EXPECT_EQ(info(parshapeptr()), 1);
  znewsavelevel(groupcode::simple);
  zeqdefine(par_shape_loc, cmd::shape_ref, new_shape(2));
  zgeqdefine(par_shape_loc, cmd::shape_ref, new_shape(4));  // frees the local one
  unsave();  // the saved first shape is freed, the global one stays
  EXPECT_EQ(varused, used + 9);
  EXPECT_EQ(info(parshapeptr()), 4);
  zgeqdefine(par_shape_loc, cmd::shape_ref, null);
  EXPECT_EQ(varused, used);
  EXPECT_TRUE(check_memory());
}

// Register commands with a value 0..19 name a kind of register; any other
// value is a sparse register whose reference is dropped (halvune only).
TEST_F(Save, RegisterMeaningsDropSparseReferences) {
  if constexpr (!extended) GTEST_SKIP() << "no sparse registers";
  const pointer leaf = find_leaf(0, 300, true);
  addsaref(leaf);
  addsaref(leaf);
  const auto destroy = [](quarterword type, halfword value) {
    memword w;
    w.settype(type);
    w.setlink(value);
    zeqdestroy(w);
  };
  for (const halfword value : {0, 19})
    for (const quarterword type : {cmd::register_, cmd::toks_register}) destroy(type, value);
  EXPECT_EQ(sarefcount(leaf), null + 2);  // the count starts at null
  destroy(cmd::register_, leaf);
  EXPECT_EQ(sarefcount(leaf), null + 1);
  destroy(cmd::toks_register, leaf);
  EXPECT_EQ(find_leaf(0, 300, false), null);  // unreferenced at its default: freed
}

}  // namespace
