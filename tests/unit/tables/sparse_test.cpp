// Sparse registers: lookup and creation of leaves, the sharing of index
// nodes, local and global assignment across group ends, the release of
// leaves and index nodes back to memory, the references of glue and token
// lists, the traces and the mark classes. The module is the same in both
// programs; only the extended mode's callers differ.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/tables/eqtb.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/lifecycle/finalcleanup.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/save.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/typesetter/control/assign.h"
#include "fixtures/memory_fixture.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using namespace layout::sparse;

class Sparse : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_fixture::fresh_print_state();
    memory_fixture::fresh_memory(3000);
    hashextra = 0;
    allocate_eqtb_ini();
    initialize_eqtb();
    savesize = 600;
    allocate_save_stack();
    initialize_save();
    allocate_inputstack();  // a group end checks the file it began in
    initialize_inputstack();
    Ozramode = 1;
    initialize_sparse();
    initialize_sparse_ini();
    start_used = varused;
  }
  void TearDown() override {
    Ozramode = 0;
  }
  // The leaf of kind t and number n, made when missing.
  static pointer leaf(int32_t t, integer n) {
    zfindsaelement(t, n, true);
    return curptr;
  }
  static pointer existing(int32_t t, integer n) {
    zfindsaelement(t, n, false);
    return curptr;
  }
  // Memory is back to the state before the test: nothing of a tree is left.
  void expect_all_freed() {
    for (pointer r : saroot) EXPECT_EQ(r, null);
    EXPECT_EQ(varused, start_used);
    EXPECT_EQ(memory_fixture::problem(), "clean");
  }
  integer start_used = 0;
};

TEST_F(Sparse, LookingUpAnUnassignedRegisterCreatesNothing) {
  for (int32_t t = int_kind; t <= mark_kind; ++t) EXPECT_EQ(existing(t, 300), null);
  // A tree that exists but lacks the path is not extended either.
  static_cast<void>(leaf(int_kind, 300));
  const integer used = varused;
  EXPECT_EQ(existing(int_kind, 301), null);
  EXPECT_EQ(existing(int_kind, 4096), null);
  EXPECT_EQ(varused, used);
}

TEST_F(Sparse, NewLeavesHoldTheDefaultOfTheirKind) {
  const halfword zero_glue_refs = gluerefcount(staticmem::zeroglue);
  const pointer c = leaf(int_kind, 300), d = leaf(dimen_kind, 300);
  const pointer g = leaf(glue_kind, 300), m = leaf(mu_kind, 300);
  const pointer b = leaf(box_kind, 300), k = leaf(tok_kind, 300), mc = leaf(mark_kind, 300);
  EXPECT_EQ(saint(c), 0);
  EXPECT_EQ(sanum(c), 300);
  EXPECT_EQ(saint(d), 0);
  EXPECT_EQ(saptr(g), staticmem::zeroglue);
  EXPECT_EQ(saptr(m), staticmem::zeroglue);
  EXPECT_EQ(gluerefcount(staticmem::zeroglue), zero_glue_refs + 2);
  EXPECT_EQ(saptr(b), null);
  EXPECT_EQ(saptr(k), null);
  for (pointer p : {c, d, g, m, b, k}) {
    EXPECT_EQ(sarefcount(p), null);
    EXPECT_EQ(salev(p), level_one);
  }
  EXPECT_EQ(saindex(k), 16 * tok_kind + 300 % 16);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sachild(mc, i), null);
  EXPECT_TRUE(check_sparse());
}

TEST_F(Sparse, NeighboursShareEveryIndexNode) {
  const pointer a = leaf(box_kind, 4096);
  const integer used = varused;
  const pointer b = leaf(box_kind, 4097);
  EXPECT_EQ(varused, used + words::saptrleaf);  // only the leaf is new
  EXPECT_EQ(link(a), link(b));
  EXPECT_EQ(saused(link(a)), 2);
  EXPECT_EQ(sachild(link(a), 0), a);
  EXPECT_EQ(sachild(link(a), 1), b);
  // The path from the root: digits 1, 0, 0 below it.
  const pointer root = saroot[box_kind];
  EXPECT_EQ(saindex(root), box_kind);
  EXPECT_EQ(link(link(link(link(a)))), root);
  EXPECT_EQ(saindex(link(link(link(a)))), 1);
  EXPECT_EQ(saindex(link(link(a))), 0);
  EXPECT_EQ(saindex(link(a)), 0);
  EXPECT_EQ(existing(box_kind, 4097), b);
  EXPECT_TRUE(check_sparse());
}

TEST_F(Sparse, RegisterNumbersAreRebuiltFromThePath) {
  struct Case {
    int32_t kind;
    integer n;
  };
  for (const Case c : {Case{box_kind, 4660}, Case{tok_kind, 32767}, Case{glue_kind, 256},
                       Case{int_kind, 65535 / 2}}) {
    const pointer p = leaf(c.kind, c.n);
    EXPECT_EQ(pool_fixture::printed_to_pool([&] { zprintsanum(p); }), std::to_string(c.n));
  }
}

TEST_F(Sparse, ALocalValueIsRestoredAndItsNodesFreedAtTheGroupEnd) {
  znewsavelevel(groupcode::simple);
  zsawdef(leaf(int_kind, 300), 5);
  zsawdef(leaf(int_kind, 300), 6);  // same level: no second record
  zsawdef(leaf(dimen_kind, 31000), 65536);
  EXPECT_EQ(saint(existing(int_kind, 300)), 6);
  EXPECT_EQ(salevel, curlevel);
  EXPECT_NE(sachain, null);
  unsave();
  EXPECT_EQ(sachain, null);
  EXPECT_EQ(salevel, level_zero);
  expect_all_freed();
}

TEST_F(Sparse, NestedGroupsRestoreLevelByLevel) {
  zsawdef(leaf(int_kind, 1000), 1);
  znewsavelevel(groupcode::simple);
  zsawdef(leaf(int_kind, 1000), 2);
  znewsavelevel(groupcode::simple);
  zsawdef(leaf(int_kind, 1000), 3);
  zsawdef(leaf(int_kind, 1001), 30);
  unsave();
  EXPECT_EQ(saint(existing(int_kind, 1000)), 2);
  EXPECT_EQ(existing(int_kind, 1001), null);
  unsave();
  EXPECT_EQ(saint(existing(int_kind, 1000)), 1);
  zsawdef(leaf(int_kind, 1000), 0);
  expect_all_freed();
}

TEST_F(Sparse, AGlobalValueSurvivesTheGroupEnd) {
  const halfword zero_glue_refs = gluerefcount(staticmem::zeroglue);
  znewsavelevel(groupcode::simple);
  zsawdef(leaf(int_kind, 500), 5);
  zgsawdef(leaf(int_kind, 500), 7);
  const pointer local = znewspec(staticmem::zeroglue), global = znewspec(staticmem::zeroglue);
  setspecwidth(local, 65536);
  setspecwidth(global, 2 * 65536);
  zsadef(leaf(glue_kind, 500), local);    // the zero glue goes into a save record
  zgsadef(leaf(glue_kind, 500), global);  // frees local
  unsave();                               // the record's zero glue is given back
  EXPECT_EQ(saint(existing(int_kind, 500)), 7);
  EXPECT_EQ(salev(existing(int_kind, 500)), level_one);
  EXPECT_EQ(saptr(existing(glue_kind, 500)), global);
  EXPECT_EQ(gluerefcount(global), null);
  zgsawdef(leaf(int_kind, 500), 0);
  addglueref(staticmem::zeroglue);
  zgsadef(leaf(glue_kind, 500), staticmem::zeroglue);  // frees global, then the leaf
  EXPECT_EQ(gluerefcount(staticmem::zeroglue), zero_glue_refs);
  expect_all_freed();
}

TEST_F(Sparse, TokenListsAndBoxesAreReleasedWithTheirLeaves) {
  const pointer list = getavail();  // reference count node of an empty list
  settokenrefcount(list, null);
  const integer dyn = dynused;
  znewsavelevel(groupcode::simple);
  zsadef(leaf(tok_kind, 700), list);
  const pointer b = newnullbox();
  zsadef(leaf(box_kind, 700), b);
  unsave();
  EXPECT_EQ(existing(tok_kind, 700), null);
  EXPECT_EQ(existing(box_kind, 700), null);
  EXPECT_EQ(dynused, dyn - 1);  // the list's only reference was the register's
  expect_all_freed();
}

TEST_F(Sparse, AReferenceKeepsADefaultLeafAlive) {
  const pointer p = leaf(int_kind, 12345);
  addsaref(p);  // a meaning names the register
  zsawdef(p, 0);
  EXPECT_EQ(existing(int_kind, 12345), p);
  zdeletesaref(p);  // the meaning is gone
  expect_all_freed();
}

TEST_F(Sparse, AssignmentsAndRestoresAreTraced) {
  if constexpr (!layout::extended) GTEST_SKIP() << "sorvan's command names know no sparse register";
  set_int_par(layout::intpar::tracing_assigns, 1);
  set_int_par(layout::intpar::tracing_restores, 1);
  set_int_par(layout::intpar::escape_char, '\\');
  const std::string local = pool_fixture::printed_to_pool([] {
    znewsavelevel(groupcode::simple);
    zsawdef(leaf(int_kind, 300), 5);
    zsawdef(leaf(int_kind, 300), 5);
    zgsawdef(leaf(dimen_kind, 301), 65536);
    zsawdef(leaf(dimen_kind, 301), 0);
    unsave();
  });
  EXPECT_EQ(local,
            "{assigning \\counter300=0}{giving \\counter300=5}"
            "{unchanged \\counter300=5}"
            "{globally assigning \\length301=0.0pt}{giving \\length301=1.0pt}"
            "{assigning \\length301=1.0pt}{giving \\length301=0.0pt}"
            "{restored \\length301=1.0pt}{restored \\counter300=0}");
  const std::string kept = pool_fixture::printed_to_pool([] {
    znewsavelevel(groupcode::simple);
    zsadef(leaf(tok_kind, 300), null);
    zsawdef(leaf(int_kind, 302), 1);
    zgsawdef(leaf(int_kind, 302), 2);
    unsave();
  });
  EXPECT_EQ(kept,
            "{unchanged \\tokens300=}"
            "{assigning \\counter302=0}{giving \\counter302=1}"
            "{globally assigning \\counter302=1}{giving \\counter302=2}"
            "{kept global \\counter302=2}");
  EXPECT_EQ(pool_fixture::printed_to_pool([] { zshowsa(leaf(box_kind, 4660), txt::save_trace_restored); }),
            "{restored \\block4660=void}");
  set_int_par(layout::intpar::tracing_assigns, 0);
  set_int_par(layout::intpar::tracing_restores, 0);
}

TEST_F(Sparse, MarkClassesAreDestroyedWithTheirTree) {
  const pointer mc = leaf(mark_kind, 3);
  const pointer top = getavail(), bot = getavail();
  settokenrefcount(top, null);
  settokenrefcount(bot, null + 1);  // shared by the bottom and first mark
  setsatopmark(mc, top);
  setsabotmark(mc, bot);
  setsafirstmark(mc, bot);
  static_cast<void>(leaf(mark_kind, 30000));  // a class without marks
  const integer dyn = dynused;
  destroymarkclasses();
  EXPECT_EQ(dynused, dyn - 2);
  expect_all_freed();
}

TEST_F(Sparse, AClassWithBottomMarksLivesOnAfterFiringUp) {
  const pointer mc = leaf(mark_kind, 1);
  const pointer bot = getavail();
  setlink(bot, getavail());  // a list of one token
  settokenrefcount(bot, null + 1);
  setsabotmark(mc, bot);
  setsafirstmark(mc, bot);
  EXPECT_FALSE(zdomarks(markaction::fire_up_init, 0, saroot[mark_kind]));
  EXPECT_EQ(satopmark(mc), bot);
  EXPECT_EQ(safirstmark(mc), null);
  EXPECT_FALSE(zdomarks(markaction::fire_up_done, 0, saroot[mark_kind]));
  EXPECT_EQ(safirstmark(mc), bot);
  destroymarkclasses();
  EXPECT_EQ(saroot[mark_kind], null);
  EXPECT_EQ(memory_fixture::problem(), "clean");
}

}  // namespace
