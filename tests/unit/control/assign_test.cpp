// Assignments and show commands driven on small documents: the glue of
// register arithmetic that overflows is given back, a copied meaning of a
// sparse register holds a reference to it (extended mode), the main-memory
// words of a shape are checked before they are asked for, and a show
// command below error-stop interaction is not counted as an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/core/tables/sparse.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/modeind.h"
#include "pool_strings.h"
#include "fixtures/main_fixture.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;

// The main loop's fixture, with no new-line character and empty sparse
// register trees.
void fresh_engine() {
  main_fixture::fresh_engine();
  set_int_par(layout::intpar::escape_char, '\\');
  set_int_par(layout::intpar::new_line_char, -1);
  initialize_modeind();
  initialize_sparse();
  initialize_sparse_ini();
}

// Assignments and show commands, up to the end-run command.
void run(const std::string& doc) { main_fixture::run_assignments(doc, true); }

class Assign : public ::testing::Test {
 protected:
  void SetUp() override { fresh_engine(); }
  void TearDown() override {
    restore_default_hooks();
  }
};

TEST_F(Assign, OverflowingGlueArithmeticGivesItsSpecificationBack) {
  run("\\glue 3=1pt plus 2fil minus 3pt ");
  const integer before = varused;
  const pointer kept = skip(3);
  run("\\scaleup\\glue 3 by 100000 ");
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_NE(transcript().find("Arithmetic overflow"), std::string::npos) << transcript();
  EXPECT_EQ(skip(3), kept);
  EXPECT_EQ(varused, before);
  std::string why;
  EXPECT_TRUE(check_memory(&why)) << why;
}

TEST_F(Assign, OverflowingIntegerArithmeticLeavesTheRegisterAlone) {
  run("\\counter 7=1073741824 \\scaleup\\counter 7 by 2 ");
  EXPECT_EQ(count(7), 1073741824);
  EXPECT_EQ(history, hist::error_message_issued);
  run("\\length 7=9000pt \\scaleup\\length 7 by 2 \\scaledown\\length 7 by 0 ");
  EXPECT_EQ(dimen(7), 9000 * 65536);
}

TEST_F(Assign, ZeroGlueIsSharedAfterArithmetic) {
  const halfword refs = gluerefcount(staticmem::zeroglue);
  run("\\glue 5=2pt \\scaleup\\glue 5 by 0 ");
  EXPECT_EQ(skip(5), staticmem::zeroglue);
  EXPECT_EQ(gluerefcount(staticmem::zeroglue), refs);
}

TEST_F(Assign, AShapeLongerThanMemoryIsACapacityError) {
  // The report goes to the transcript, here standard error of the child.
  EXPECT_EXIT(
      {
        logfile = stderr;
        run("\\lineshape 1500000000 ");
      },
      ::testing::ExitedWithCode(1), "Engine table full \\[main memory size=100001\\]");
}

TEST_F(Assign, ShowsBelowErrorStopAreNotCountedAsErrors) {
  std::string doc;
  for (int k = 0; k < 150; ++k) doc += "\\inspectvalue\\counter 1\n";
  for (const int mode : {mode_interaction::batch, mode_interaction::scroll}) {
    fresh_engine();
    interaction = mode;
    run(doc);
    EXPECT_EQ(errorcount, 0);
    EXPECT_EQ(history, hist::error_message_issued);
  }
}

// Extended mode: a register above 255 lives in a sparse leaf; every
// meaning that names it holds a reference to it.
TEST_F(Assign, ACopiedSparseRegisterMeaningHoldsAReference) {
  if constexpr (!layout::extended) GTEST_SKIP() << "no sparse registers";
  Ozramode = 1;
  maxregnum = layout::max_reg_num_extended;
  run("\\aliascounter\\c=300 ");
  const pointer leaf = find_leaf(0, 300, false);
  ASSERT_NE(leaf, null);
  EXPECT_EQ(sarefcount(leaf), null + 1);  // the count starts at null
  // The look-ahead copy leaves both tokens in the input: \c 5 is performed.
  run("\\alias\\d=\\c \\aliasahead\\e\\idle\\c 5 ");
  EXPECT_EQ(sarefcount(leaf), null + 3);
  EXPECT_EQ(saint(leaf), 5);
  for (int c : {'c', 'd', 'e'}) EXPECT_EQ(equiv(layout::single_base + c), leaf) << char(c);
  EXPECT_EQ(eqtype(layout::single_base + 'd'), cmd::register_);
  Ozramode = 0;
  maxregnum = layout::max_reg_num_base;
}

}  // namespace
