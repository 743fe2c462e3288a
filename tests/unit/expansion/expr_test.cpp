// Expressions and pseudo files: the rounding helpers against exact
// arithmetic, the expression scanner on lines at the terminal level (glue
// subtraction across infinite orders, the result's reference, the overflow
// flag left as it was, the terminator), and pseudo files split into lines,
// read back into the buffer and released.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/expr.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/expansion/scanning.h"
#include "engine/typesetter/page/page.h"
#include "pool_strings.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;
using namespace vallevel;

// One point in scaled points, the unit of the dimensions below.
constexpr scaled pt = 65536;

// x * n / d rounded to nearest, halves away from zero, exactly; nothing
// when the magnitude is above max.
std::optional<int64_t> exact_fract(int64_t x, int64_t n, int64_t d, int64_t max) {
  // The divisor must not be zero. The product is taken in 128 bits, the sign is set aside, and the
  // magnitude is rounded up when twice the remainder reaches the divisor: 7*1/2 has quotient 3 and
  // remainder 1, and 2 >= 2 gives 4, or -4 with one negative operand.
  __int128 p = static_cast<__int128>(x) * n;
  const bool neg = (p < 0) != (d < 0);
  if (p < 0) p = -p;
  const __int128 dd = d < 0 ? -static_cast<__int128>(d) : d;
  __int128 q = p / dd;
  if (2 * (p - q * dd) >= dd) ++q;
  // The limit is tested after rounding, so a value that passes max just by being rounded up also
  // counts as overflow.
  if (q > max) return std::nullopt;
  return static_cast<int64_t>(neg ? -q : q);
}

TEST(ExprHelpers, QuotientRoundsHalvesAwayFromZero) {
  struct Case {
    integer n, d, q;
  };
  // All four sign combinations of 7/2 are here because truncating division alone would give 3 or
  // -3. The largest dividend halved is 1073741823.5 and rounds up to 1073741824, which a method
  // that doubles or adds in 32 bits could overflow on.
  const Case cases[] = {{7, 2, 4},   {-7, 2, -4}, {7, -2, -4}, {-7, -2, 4}, {5, 3, 2},
                        {4, 3, 1},   {1, 2, 1},   {1, 3, 0},   {0, 5, 0},   {2147483647, 2, 1073741824},
                        {-2147483647, 1, -2147483647}};
  for (const Case& c : cases) {
    // The flag is cleared before each call because an earlier call may have set it.
    aritherror = false;
    EXPECT_EQ(zquotient(c.n, c.d), c.q) << c.n << "/" << c.d;
    EXPECT_FALSE(aritherror);
  }
}

TEST(ExprHelpers, DivisionByZeroIsAnErrorWhateverTheDividend) {
  // Zero is among the dividends, so the divisor has to be tested before a shortcut that returns
  // zero for a zero dividend.
  for (integer n : {0, 1, -1, 2147483647}) {
    aritherror = false;
    EXPECT_EQ(zquotient(n, 0), 0);
    EXPECT_TRUE(aritherror) << n;
    aritherror = false;
    EXPECT_EQ(zfract(n, 3, 0, 2147483647), 0);
    EXPECT_TRUE(aritherror) << n;
  }
}

TEST(ExprHelpers, AddOrSubtractStopsAtTheLimit) {
  aritherror = false;
  // The third argument is the largest magnitude allowed and the last one chooses subtraction. A
  // result equal to the limit is accepted, and 5 - 7 gives -2.
  EXPECT_EQ(zaddorsub(1073741823, 0, 1073741823, false), 1073741823);
  EXPECT_EQ(zaddorsub(-1073741823, 0, 1073741823, true), -1073741823);
  EXPECT_EQ(zaddorsub(5, 7, 100, true), -2);
  EXPECT_FALSE(aritherror);
  // One step past the limit gives zero and sets the flag, rather than a value cut down to the
  // limit.
  EXPECT_EQ(zaddorsub(1073741823, 1, 1073741823, false), 0);
  EXPECT_TRUE(aritherror);
  aritherror = false;
  // The difference is -2147483648, which a 32-bit integer could hold, but the limit is symmetric
  // and so it is refused.
  EXPECT_EQ(zaddorsub(-2147483647, 1, 2147483647, true), 0);
  EXPECT_TRUE(aritherror);
}

TEST(ExprHelpers, FractMatchesExactArithmetic) {
  // The seed is fixed, so a failure can be reproduced by running the test again.
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int32_t> any(-2147483647, 2147483647);
  std::uniform_int_distribution<int32_t> small(-70000, 70000);
  // The edges include both dimension and integer limits. The square of 46341 is 2147488281, just
  // above 2147483647, so products of it with itself overflow by a small amount.
  const integer edges[] = {1, -1, 2, 3, 65536, 1073741823, 2147483647, -2147483647, 46341};
  auto check = [](integer x, integer n, integer d, integer max) {
    // The exact reference would divide by zero here, and that case has its own test.
    if (d == 0) return;
    aritherror = false;
    const integer got = zfract(x, n, d, max);
    const std::optional<int64_t> want = exact_fract(x, n, d, max);
    if (!want) {
      EXPECT_TRUE(aritherror) << x << "*" << n << "/" << d;
      EXPECT_EQ(got, 0);
    } else {
      EXPECT_FALSE(aritherror) << x << "*" << n << "/" << d;
      EXPECT_EQ(got, *want) << x << "*" << n << "/" << d;
    }
  };
  for (integer x : edges)
    for (integer n : edges)
      for (integer d : edges) {
        check(x, n, d, 2147483647);
        check(x, n, d, 1073741823);
      }
  // Three mixtures of ranges are drawn. Full-range operands often overflow, while small factors or
  // a large divisor also bring results within the limit, so both branches of the check are
  // exercised.
  for (int i = 0; i < 20000; ++i) {
    check(any(gen), any(gen), any(gen), 2147483647);
    check(small(gen), any(gen), small(gen), 1073741823);
    check(any(gen), small(gen), any(gen), 1073741823);
  }
}

class Expr : public ::testing::Test {
 public:
  pointer idle = 0;
  void SetUp() override {
    // The scanner state is reset first, the nest is allocated before it is initialized, and the
    // condition stack is cleared so that nothing left by another test is seen.
    fresh_scanner_state();
    allocate_nest();
    initialize_nest();
    initialize_page();
    initialize_scanning();
    set_int_par(layout::intpar::mag, 1000);
    condptr = null;
    idle = define_cs("idle", cmd::do_nothing, 256);
  }
  void TearDown() override {
    condptr = null;
    restore_default_hooks();
  }
  // The expression of level l on the line s, then a semicolon.
  void eval(uint8_t l, const std::string& s) {
    // A semicolon cannot continue an expression, so it stops the scan and should still be in the
    // input afterwards.
    terminal_line(s + ";");
    aritherror = false;
    // The level is an input to scanexpr as well as an output: it tells which kind of operand to
    // read.
    curvallevel = l;
    scanexpr();
  }
};

TEST_F(Expr, SubtractingAHigherOrderNegatesThatComponent) {
  struct Case {
    const char* text;
    scaled width, stretch, shrink;
    int stretch_order, shrink_order;
  };
  // In the first row the second stretch has order 2, which outranks the finite 2pt, so the result
  // is -3pt at order 2 and the finite part vanishes. In the third row, subtracting -1infll gives
  // +1pt at order 3, while the shrink becomes -2pt at order 2.
  const Case cases[] = {
      {"1pt plus 2pt - 1pt plus 3infl", 0, -3 * pt, 0, 2, 0},
      {"0pt minus 1pt - 0pt minus 2inf", 0, 0, -2 * pt, 0, 1},
      {"0pt plus 1inf minus 1inf - 0pt plus -1infll minus 2infl", 0, pt, -2 * pt, 3, 2},
      {"1pt plus 1inf + 2pt plus 3pt", 3 * pt, pt, 0, 1, 0},      // the higher order kept
      {"1pt plus 2pt - 2pt plus 2pt", -pt, 0, 0, 0, 0},           // equal orders combine
      {"3pt plus 2inf - 1pt plus 2inf", 2 * pt, 0, 0, 0, 0},      // zero resets the order
      {"1pt plus 0infl - 1pt plus 1pt", 0, -pt, 0, 0, 0},         // a zero order counts as none
  };
  for (const Case& c : cases) {
    eval(glue_val, c.text);
    // The result is kept in q because reading the terminator further down may change curval.
    const pointer q = curval;
    EXPECT_EQ(curvallevel, glue_val);
    EXPECT_EQ(specwidth(q), c.width) << c.text;
    EXPECT_EQ(stretch(q), c.stretch) << c.text;
    EXPECT_EQ(shrink(q), c.shrink) << c.text;
    EXPECT_EQ(stretchorder(q), c.stretch_order) << c.text;
    EXPECT_EQ(shrinkorder(q), c.shrink_order) << c.text;
    EXPECT_EQ(gluerefcount(q), null) << c.text;  // one reference: the caller's
    // With a single reference held, this call frees the specification.
    zdeleteglueref(q);
    getxtoken();
    EXPECT_EQ(curchr, ';');  // the terminator stays
  }
}

TEST_F(Expr, OverflowLeavesTheFlagAsItWasAndGivesTheZeroGlue) {
  const integer used = varused;
  // Doubling 16383pt gives 32766pt, beyond the largest dimension, so the stretch overflows while
  // the width stays zero.
  terminal_line("0pt plus 16383pt*2;");
  // The flag is set beforehand to show that scanexpr restores the caller's value instead of
  // clearing it or leaving its own.
  aritherror = true;
  curvallevel = glue_val;
  scanexpr();
  EXPECT_TRUE(aritherror);
  EXPECT_EQ(curval, staticmem::zeroglue);
  EXPECT_EQ(history, hist::error_message_issued);
  zdeleteglueref(curval);
  EXPECT_EQ(varused, used);  // the computed specification was released

  // The sum overflows halfway. Subtracting 1 afterwards would bring the exact value back into
  // range, but the error stands and the result is 0.
  eval(int_val, "2147483647+1-1");
  EXPECT_FALSE(aritherror);
  EXPECT_EQ(curval, 0);
  // The nested groups give 3*7 = 21, and 21/2 = 10.5 rounds to 11. Each open parenthesis needs a
  // saved level, which the memory count below checks.
  eval(int_val, "(((1+2)*(3+4)))/2");
  EXPECT_FALSE(aritherror);
  EXPECT_EQ(curval, 11);
  EXPECT_EQ(varused, used);  // every stack level was freed
}

TEST_F(Expr, RelaxEndsTheExpressionAndIsConsumed) {
  // Two identical tokens follow the expression, so the test can tell whether one, both or neither
  // was consumed.
  terminal_line("1+2\\idle\\idle");
  curvallevel = int_val;
  scanexpr();
  EXPECT_EQ(curval, 3);
  getxtoken();
  EXPECT_EQ(curcs, idle);  // the second one
  terminal_line("4*5x");
  curvallevel = int_val;
  scanexpr();
  EXPECT_EQ(curval, 20);
  getxtoken();
  EXPECT_EQ(curchr, 'x');
}

TEST_F(Expr, DimensionsScaleExactly) {
  eval(dimen_val, "1pt*3/2");
  EXPECT_EQ(curval, 3 * pt / 2);
  // The exact value is -1.5sp, and the half is rounded away from zero to -2.
  eval(dimen_val, "-1sp*3/2");
  EXPECT_EQ(curval, -2);
  // The product 32766pt would not fit in a dimension. Multiplying and then dividing counts as one
  // scaling step, so just the final 8191.5pt has to fit.
  eval(dimen_val, "16383pt*(1+1)/4");
  EXPECT_EQ(curval, 16383 * pt / 2);
  EXPECT_EQ(history, hist::spotless);
}

// ---------------------------------------------------------------------------
// Pseudo files (extended build only: the text levels record groups there).

class Pseudo : public Expr {
 public:
  void SetUp() override {
    // Skipping here leaves SetUp at once and the test body is not run, although TearDown still is.
    if constexpr (!layout::extended) GTEST_SKIP() << "pseudo files exist only in halvune";
    Expr::SetUp();
    initialize_pseudo();
    set_int_par(layout::intpar::new_line_char, '|');
  }
  // The lines pseudoinput gives, until it reports the end.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (;;) {
      // Lines are read into the buffer at first. Resetting it makes each line overwrite the one
      // before, so the text is copied out before the next call.
      first = curinput.start;
      if (!pseudoinput()) return out;
      out.emplace_back(reinterpret_cast<const char*>(buffer + first), last - first);
    }
  }
};

TEST_F(Pseudo, TextIsSplitAtTheNewLineCharacterWithoutTrailingBlanks) {
  const integer used = varused, dyn = dynused;
  terminal_line("{abc|defgh  ||x|}");
  pseudostart();
  EXPECT_EQ(curinput.name, inname::pseudo);
  EXPECT_EQ(line, 0);
  EXPECT_GT(curinput.loc, curinput.limit);  // the first line is read at once
  // The two blanks after defgh are removed, the two adjacent bars give an empty line, and the bar
  // before the closing brace does not start a further one.
  EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "defgh", "", "x"}));
  EXPECT_EQ(varused, used);  // every line node freed as it was read
  // The entry in the list of pseudo files outlives its lines and goes away here, which is why
  // dynused is compared after this call.
  endfilereading();
  EXPECT_EQ(pseudofiles, null);
  EXPECT_EQ(dynused, dyn);
}

TEST_F(Pseudo, ClosingReleasesOnlyTheInnerFilesUnreadLines) {
  const integer used = varused, dyn = dynused;
  terminal_line("{one|two}");
  pseudostart();
  const pointer outer = pseudofiles;
  // The text is 16 characters long and is copied without a terminator. The limit is the position
  // of the last character, the closing brace, hence first + 15.
  std::memcpy(buffer + first, "{1234|12345678|}", 16);
  curinput.loc = first;
  curinput.limit = first + 15;
  // In this state the scanner goes on with the text just placed in the buffer.
  curinput.state = instate::mid_line;
  pseudostart();
  EXPECT_NE(pseudofiles, outer);
  // Open pseudo files form a stack: the newest is at the head and links to the one around it.
  EXPECT_EQ(link(pseudofiles), outer);
  // Neither inner line has been read, so closing has to free both of them and leave the outer
  // file's lines alone. The reads that follow confirm the second part.
  endfilereading();  // the inner one, unread
  EXPECT_EQ(pseudofiles, outer);
  EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
  endfilereading();
  EXPECT_EQ(pseudofiles, null);
  EXPECT_EQ(varused, used);
  EXPECT_EQ(dynused, dyn);
}

TEST_F(Pseudo, LineNodesHoldFourCharactersAWordAndAtLeastTwoWords) {
  set_int_par(layout::intpar::new_line_char, 300);  // never matches
  terminal_line("{a|b}");
  pseudostart();
  // The info field of a file's entry points to its first unread line.
  const pointer first_line = info(pseudofiles);
  // The info field of a line node is its size in words: one word for the node's own fields and one
  // for the three characters, rounded up to four.
  EXPECT_EQ(info(first_line), 2);
  EXPECT_EQ(zmem[first_line + 1].b(0), 'a');
  EXPECT_EQ(zmem[first_line + 1].b(1), '|');
  // The unused place in the last word is filled with a blank. It does not come back when the line
  // is read, because trailing blanks are dropped.
  EXPECT_EQ(zmem[first_line + 1].b(3), ' ');
  EXPECT_EQ(link(first_line), null);
  EXPECT_EQ(lines(), (std::vector<std::string>{"a|b"}));
  endfilereading();
}

}  // namespace
