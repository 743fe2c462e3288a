// Scaled arithmetic: the rounding and overflow rules, as tables of cases,
// with the most negative value and zero divisors among the inputs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/text/print.h"
#include "fixtures/pool_fixture.h"

namespace {

// Negating this value does not fit in 32 bits, since the largest positive value is one smaller in
// size. Rows that use it test the spots where taking an absolute value or flipping a sign would
// overflow.
constexpr int32_t most_negative = INT32_MIN;
constexpr int32_t most_positive = INT32_MAX;

// Odd values round toward plus infinity, not away from zero: 3 gives 2, but -3 gives -1 and -1
// gives 0. At the top of the range the answer is 1073741824, which plain 32-bit (x + 1) / 2 could
// not reach because x + 1 overflows.
TEST(ScaledArithmetic, HalfRoundsOddValuesUp) {
  const struct { integer x, half; } cases[] = {
      {1, 1}, {-1, 0}, {-2, -1}, {-3, -1}, {3, 2}, {0, 0},
      {most_positive, 1073741824}, {most_negative, -1073741824}, {most_negative + 1, -1073741823},
  };
  for (const auto& c : cases) EXPECT_EQ(zhalf(c.x), c.half) << "x=" << c.x;
}

// The expected value is the decimal fraction times 65536, rounded: 0.33333 gives 21845.1, hence
// 21845. Seventeen nines round up to a whole unit, so the result can reach 65536 although the
// input is below one.
TEST(ScaledArithmetic, RoundDecimalsGivesTheNearestScaledValue) {
  const struct { std::vector<uint8_t> digits; scaled value; } cases[] = {
      {{}, 0},
      {{5}, 32768},
      {{1}, 6554},                        // 6553.6 rounds up
      {{3, 3, 3, 3, 3}, 21845},           // 0.33333
      {{0, 0, 0, 0, 1}, 1},               // 0.65536 of a unit
      {{0, 0, 0, 0, 0, 7}, 0},            // 0.4587 of a unit
      {std::vector<uint8_t>(17, 9), 65536},  // 0.99999999999999999
  };
  for (const auto& c : cases) {
    // The digits travel through the global dig, most significant first, and the call receives just
    // their count. For the empty row nothing is written, and a count of 0 must give 0 whatever dig
    // still holds.
    for (size_t j = 0; j < c.digits.size(); ++j) dig[j] = c.digits[j];
    EXPECT_EQ(zrounddecimals(static_cast<int>(c.digits.size())), c.value) << "digits " << c.digits.size();
  }
}

class PrintScaled : public ::testing::Test {
 protected:
  void SetUp() override { pool_fixture::fresh_print_state(); }
  // Captures what zprintscaled prints as a string, so a test can compare it or read it back.
  static std::string shown(scaled s) {
    return pool_fixture::printed_to_pool([s] { zprintscaled(s); });
  }
};

// At least one digit follows the point, and digits stop once they identify the value: 6554 is
// slightly more than a tenth of 65536 but prints as 0.1, because 0.1 rounds back to 6554. The last
// row has a magnitude of 2^31, which has no positive 32-bit form.
TEST_F(PrintScaled, ShortestFraction) {
  const struct { scaled s; const char* text; } cases[] = {
      {0, "0.0"},
      {65536, "1.0"},
      {32768, "0.5"},
      {1, "0.00002"},
      {-1, "-0.00002"},
      {65536 * 3 + 16384, "3.25"},
      {6554, "0.1"},
      {-65536 * 12 - 32768, "-12.5"},
      {max_dimen, "16383.99998"},
      {most_positive, "32767.99998"},
      {most_negative, "-32768.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.s), c.text) << "s=" << c.s;
}

// Reading the printed fraction back through zrounddecimals must give the
// value again, for every fraction of a unit.
TEST_F(PrintScaled, EveryFractionReadsBack) {
  for (scaled s = 0; s < unity; ++s) {
    const std::string text = shown(s);
    // ASSERT leaves the test at the first bad value; EXPECT could report the same fault once for
    // each value in the loop.
    ASSERT_EQ(text.substr(0, 2), "0.") << s;
    const std::string frac = text.substr(2);
    // The length is checked before the digits go into the shared array, so a longer fraction ends
    // the test instead of being copied.
    ASSERT_LE(frac.size(), 17u) << s;
    for (size_t j = 0; j < frac.size(); ++j) dig[j] = static_cast<uint8_t>(frac[j] - '0');
    ASSERT_EQ(zrounddecimals(static_cast<int>(frac.size())), s) << text;
  }
}

// The result is n * x + y if its size is at most max; otherwise it is 0 and the flag is set. The
// bound itself is allowed: 2 * 536870911 + 1 is exactly max_dimen, while 2 * 536870912 is one more
// and fails.
TEST(ScaledArithmetic, MultAndAddChecksTheBound) {
  const struct { integer n; scaled x, y, max, result; bool error; } cases[] = {
      {0, 5, 100, 10, 100, false},  // n = 0 returns y even above the bound
      {3, 5, 1, 100, 16, false},
      {-3, 5, 0, 100, -15, false},
      {2, 536870911, 1, max_dimen, max_dimen, false},
      {2, 536870912, 0, max_dimen, 0, true},
      {2, 1073741824, 0, most_positive, 0, true},
      {-1, most_negative, 0, most_positive, 0, true},
      {1, most_negative, 0, most_positive, 0, true},
      {most_negative, 1, 0, most_positive, 0, true},
      {most_negative, 0, 7, most_positive, 7, false},
      {1, most_positive, most_positive, most_positive, 0, true},
      {-2, -1073741823, 1, most_positive, most_positive, false},
  };
  for (const auto& c : cases) {
    // The flag is global, so it is cleared before each case; the check below then reports what
    // this call did and not an earlier row.
    aritherror = false;
    EXPECT_EQ(zmultandadd(c.n, c.x, c.y, c.max), c.result) << c.n << "*" << c.x << "+" << c.y;
    EXPECT_EQ(aritherror, c.error) << c.n << "*" << c.x << "+" << c.y;
  }
  aritherror = false;
  EXPECT_EQ(zmultintegers(65536, 32768), 0);  // 2^31 is one too many
  EXPECT_TRUE(aritherror);
  aritherror = false;
  EXPECT_EQ(znxplusy(2, 1000, -7), 1993);
  EXPECT_FALSE(aritherror);
}

// Quotient and remainder satisfy x = q * n + r, with r taking the sign of x: -7 = 2 * -3 - 1 and 7
// = -2 * -3 + 1. A zero divisor gives quotient 0 and hands x back as the remainder, with the flag
// set.
TEST(ScaledArithmetic, XOverNTruncatesWithTheDividendsSign) {
  const struct { scaled x; integer n; scaled q, r; bool error; } cases[] = {
      {-7, 2, -3, -1, false},
      {7, -2, -3, 1, false},
      {7, 2, 3, 1, false},
      {-7, -2, 3, -1, false},
      {5, 0, 0, 5, true},
      {most_negative, 0, 0, most_negative, true},
      {most_negative, 1, most_negative, 0, false},
      {most_negative, 2, -1073741824, 0, false},
      {most_negative, 3, -715827882, -2, false},
      {most_negative, -1, most_negative, 0, true},  // the quotient 2^31 does not fit
      {most_positive, most_negative, 0, most_positive, false},
  };
  for (const auto& c : cases) {
    aritherror = false;
    EXPECT_EQ(zxovern(c.x, c.n), c.q) << c.x << "/" << c.n;
    // The remainder comes back through a global, so it is read after the division and before the
    // next one.
    EXPECT_EQ(vykremainder, c.r) << c.x << "/" << c.n;
    EXPECT_EQ(aritherror, c.error) << c.x << "/" << c.n;
  }
}

// The product may be far wider than 32 bits as long as the quotient fits: 123456789 * 65536 /
// 65536 must return x exactly. Negative x mirrors the positive result, so 1001 * 3 = 4 * 750 + 3
// becomes -750 with remainder -3.
TEST(ScaledArithmetic, XnOverDIsExactWithinItsRange) {
  const struct { scaled x; integer n, d; scaled q, r; bool error; } cases[] = {
      {1000, 3, 4, 750, 0, false},
      {1001, 3, 4, 750, 3, false},
      {-1001, 3, 4, -750, -3, false},
      {123456789, 65536, 65536, 123456789, 0, false},
      {-123456789, 777, 777, -123456789, 0, false},
      {max_dimen, 65536, 65536, max_dimen, 0, false},
      {-max_dimen, 65536, 65536, -max_dimen, 0, false},
      {max_dimen, 65536, 1, 0, 0, true},   // far beyond 32 bits: only the flag counts
      {5, 7, 0, 0, 5, true},
      {most_negative, 0, 5, 0, 0, false},
      {most_negative, 1, 2, 0, 0, true},   // 2^31 / 2 overflows the 15-bit split
  };
  for (const auto& c : cases) {
    aritherror = false;
    const scaled q = zxnoverd(c.x, c.n, c.d);
    EXPECT_EQ(aritherror, c.error) << c.x << "*" << c.n << "/" << c.d;
    // Rows with a zero divisor are still checked, because they have a defined outcome: quotient 0
    // and the dividend as remainder.
    if (c.error && c.d != 0) continue;  // the result is meaningless then
    EXPECT_EQ(q, c.q) << c.x << "*" << c.n << "/" << c.d;
    EXPECT_EQ(vykremainder, c.r) << c.x << "*" << c.n << "/" << c.d;
  }
}

// The rows fit r = 297 * t / s and a result of r cubed over 2^18, rounded. For r = 1290 that is
// 8188.97, so 8189; for half the available amount r is 148 and the result 12.37, so 12.
TEST(ScaledArithmetic, BadnessApproximatesTheCubeOfTheRatio) {
  const struct { scaled t, s; int32_t badness; } cases[] = {
      {0, 0, 0},
      {0, -5, 0},
      {1, 0, inf_bad},
      {5, -3, inf_bad},
      {1290, 297, 8189},  // r = 1290
      {1291, 297, inf_bad},  // r = 1291
      {65536, 131072, 12},   // half the available amount: 100/8, rounded
      {7230585, 1000, inf_bad},  // large t against a small s: r = t
      {most_positive, 1, inf_bad},
      {most_negative, 1, -inf_bad},  // never passed by callers; defined all the same
  };
  for (const auto& c : cases) EXPECT_EQ(zbadness(c.t, c.s), c.badness) << c.t << " over " << c.s;
  // Equal amounts must give exactly 100 at every size. The list includes neighbours such as
  // 7230584 and 7230585, between which 297 * t stops fitting in 32 bits.
  for (scaled t : {1, 100, 65536, 1663496, 1663497, 7230584, 7230585, max_dimen, most_positive})
    EXPECT_EQ(zbadness(t, t), 100) << "t=s=" << t;
}

}  // namespace

// Rounded x * n / d: halves go away from zero; a quotient past 2^30 sets
// the error flag.
TEST(RoundXnOverD, Cases) {
  // The rows cover both sides of a half: 1/3 gives 0, 2/3 gives 1, and 65536 * 999 / 1000 =
  // 65470.46 gives 65470. None of them may raise the flag.
  struct Case { scaled x; integer n, d; scaled want; };
  const Case cases[] = {
      {3, 1, 2, 2},   {-3, 1, 2, -2},        {5 * 65536, 1000, 1000, 5 * 65536},
      {5 * 65536, -0, 1000, 0}, {327680, 500, 1000, 163840}, {1, 1, 3, 0},
      {2, 1, 3, 1},   {-5, 1, 2, -3}, {65536, 999, 1000, 65470},
  };
  for (const Case& c : cases) {
    aritherror = false;
    EXPECT_EQ(zroundxnoverd(c.x, c.n, c.d), c.want) << c.x << "*" << c.n << "/" << c.d;
    EXPECT_FALSE(aritherror);
  }
  aritherror = false;
  // The quotient would be 2^32. The returned value is ignored; the flag is the whole result here.
  zroundxnoverd(1 << 30, 4, 1);
  EXPECT_TRUE(aritherror);
}
