// Scanning numbers, dimensions and glue, driven from a line at the terminal
// level: integers in every radix with their limits, alphabetic constants,
// every unit with the points and true forms under magnification (the step
// that needs 64 bits included), fractions, infinite orders, the errors with
// their recovery values and the tokens they leave in the input, keywords,
// braces and equals signs, bounded numbers, glue with its references, rule
// specifications, font identifiers and the internal quantities that exist
// without the typesetter.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/core/arith/arith.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/typesetter/page/page.h"
#include "pool_strings.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;
using namespace vallevel;

// One point in scaled points, in which dimension results are compared.
constexpr scaled pt = 65536;

// Gives each test an engine with registers, fonts and a known magnification but no document. Input
// comes from a single terminal line closed by \idle, which rest uses as its end mark.
class Scanning : public ::testing::Test {
 public:  // the case helpers below drive the fixture
  pointer idle = 0;  // ends every test line

  void SetUp() override {
    // The scanner state is reset before the nest, page and scanning tables are set up, and the
    // nest's memory is allocated before it is initialized.
    fresh_scanner_state();
    allocate_nest();
    initialize_nest();
    initialize_page();
    initialize_scanning();
    set_int_par(layout::intpar::mag, 1000);
    magset = 0;
    Ozramode = 0;
    // The limit on register numbers and its help text belong together; a test that changes one
    // changes the other as well.
    maxregnum = layout::max_reg_num_base;
    maxreghelpline = txt::init_reg_limit_base;
    condptr = null;
    idle = define_cs("idle", cmd::do_nothing, 256);
    // For register commands the modifier is the value level, so one command code serves integer,
    // dimension, glue and math glue registers.
    define_cs("counter", cmd::register_, int_val);
    define_cs("length", cmd::register_, dimen_val);
    define_cs("glue", cmd::register_, glue_val);
    define_cs("mathglue", cmd::register_, mu_val);
    define_cs("tokens", cmd::toks_register, 0);
    define_cs("nofont", cmd::set_font, 0);
    define_cs("familytext", cmd::def_family, layout::math_font_base + layout::text_size);
  }
  void TearDown() override {
    condptr = null;
    restore_default_hooks();
  }

  // Between the cases of a table: no error counted, the input back at the
  // terminal level, the magnification not yet checked. The transcript and
  // the table of equivalents are kept.
  void fresh_case() {
    // Input levels above the terminal are closed from the top down. Token lists and files are
    // released by different routines, so the state of each level decides which one is called.
    while (inputptr > 0) {
      if (curinput.state == instate::token_list)
        endtokenlist();
      else
        endfilereading();
    }
    // The tables compare an exact error count for each case, so errors must not carry over from
    // the one before.
    errorcount = 0;
    history = hist::spotless;
    aritherror = false;
    set_int_par(layout::intpar::mag, 1000);
    magset = 0;
  }

  // The line s, then \idle, at the terminal level.
  void input(const std::string& s) { terminal_line(s + "\\idle"); }

  // The expanded tokens left before \idle: characters as themselves,
  // control sequences as "\?".
  std::string rest() {
    // The line must still hold an unread \idle, since nothing else ends this loop. Tokens are
    // expanded on the way, so a macro left in the input would appear as its replacement text.
    std::string out;
    for (;;) {
      getxtoken();
      if (curcs == idle) return out;
      out += curcs == 0 ? std::string(1, static_cast<char>(curchr)) : std::string("\\?");
    }
  }

  std::string log() {
    // Line breaks are removed so that a message wrapped in the transcript can still be found as
    // one string. The expected texts therefore must not contain a line break either.
    std::string s = transcript();
    std::erase(s, '\n');
    return s;
  }
  bool logged(const std::string& s) { return log().find(s) != std::string::npos; }
};

// ---------------------------------------------------------------------------
// Integers.

TEST_F(Scanning, IntegersInEveryRadixAndTheirLimits) {
  struct Case {
    const char* text;
    integer value;
    int radix;
    bool too_big;
  };
  // An even number of minus signs cancels, so -+-17 is 17 while three signs give -4. The octal
  // 20000000000 and the hexadecimal 80000000 are both 2147483648, one more than the largest value,
  // and are replaced by that largest value.
  const Case cases[] = {
      {"123", 123, 10, false},
      {"-+-17", 17, 10, false},
      {" - - -  4", -4, 10, false},
      {"'777", 511, 8, false},
      {"\"FF", 255, 16, false},
      {"\"1A", 26, 16, false},  // letter A
      {"2147483647", INT_MAX, 10, false},
      {"-2147483647", -INT_MAX, 10, false},
      {"2147483648", INT_MAX, 10, true},
      {"99999999999", INT_MAX, 10, true},  // reported once, later digits ignored
      {"'17777777777", INT_MAX, 8, false},
      {"'20000000000", INT_MAX, 8, true},
      {"\"7FFFFFFF", INT_MAX, 16, false},
      {"\"80000000", INT_MAX, 16, true},
      {"0009", 9, 10, false},
  };
  for (const Case& c : cases) {
    fresh_case();
    input(c.text);
    scanint();
    EXPECT_EQ(curval, c.value) << c.text;
    // The radix is left behind as a second result, which dimension scanning can use to decide
    // whether a fraction may follow.
    EXPECT_EQ(radix, c.radix) << c.text;
    // Nothing is left even after an overflow, which shows that the surplus digits were consumed.
    EXPECT_EQ(rest(), "") << c.text;
    EXPECT_EQ(errorcount, c.too_big ? 1 : 0) << c.text;
    if (c.too_big) {
      EXPECT_TRUE(logged("! Number out of range.")) << c.text;
    }
  }
}

TEST_F(Scanning, HexadecimalDigitsAreUpperCaseLettersOfEitherCategory) {
  // B gets a different category from A, so the number mixes both kinds of digit token.
  zeqtb[layout::cat_code_base + 'B'].setlink(cmd::other_char);
  input("\"AB9");
  scanint();
  EXPECT_EQ(curval, 0xAB9);
  // The lower-case f is not a digit here. The number stops at 1 and both remaining letters stay in
  // the input.
  input("\"1fx");  // ends at the lower-case letter
  scanint();
  EXPECT_EQ(curval, 1);
  EXPECT_EQ(rest(), "fx");
}

TEST_F(Scanning, TheTerminatingTokenStaysUnlessItIsASpace) {
  // The x is read to find the end of the number and then put back. A blank in the same place is
  // absorbed.
  input("12x");
  scanint();
  EXPECT_EQ(curval, 12);
  EXPECT_EQ(rest(), "x");
  input("12 x");
  scanint();
  EXPECT_EQ(rest(), "x");
}

TEST_F(Scanning, AlphabeticConstants) {
  struct Case {
    const char* text;
    integer value;
  };
  // A control sequence with a one-character name counts as that character, which makes it possible
  // to write codes of characters such as % that would not reach the scanner on their own.
  const Case cases[] = {
      {"`a", 'a'}, {"`\\a", 'a'}, {"`~", '~'}, {"`\\~", '~'}, {"`\\%", '%'},
  };
  for (const Case& c : cases) {
    fresh_case();
    input(c.text);
    scanint();
    EXPECT_EQ(curval, c.value) << c.text;
    // A radix of zero marks a character constant, so it can be told from a number written in
    // digits.
    EXPECT_EQ(radix, 0) << c.text;
    EXPECT_EQ(rest(), "") << c.text;  // one optional space went with it
    EXPECT_EQ(errorcount, 0) << c.text;
  }
}

TEST_F(Scanning, AlphabeticConstantOfABraceKeepsTheBalance) {
  input("`{ `}");
  // Reading a brace token normally moves this counter by one. A brace used as a constant opens or
  // closes nothing, so the change has to be undone; 5 is an arbitrary start that must survive both
  // constants.
  alignstate = 5;
  scanint();
  EXPECT_EQ(curval, '{');
  EXPECT_EQ(alignstate, 5);
  scanint();
  EXPECT_EQ(curval, '}');
  EXPECT_EQ(alignstate, 5);
}

TEST_F(Scanning, AlphabeticConstantOfANameIsAnErrorGivingTheDigitZero) {
  input("`\\idle");  // a multi-letter name
  scanint();
  EXPECT_EQ(curval, '0');
  EXPECT_TRUE(logged("! Bad character constant."));
  EXPECT_EQ(rest(), "");  // the name is read again: it is the \idle that ends the line
  // The null control sequence would give 256.
  SetUp();
  input("");
  // The empty name is supplied as a ready-made token list, which is read before the line below it.
  zbegintokenlist(token_chain({chr_tok('`', cmd::other_char), cs_tok(layout::null_cs)}), tokkind::backed_up);
  scanint();
  EXPECT_EQ(curval, '0');
  EXPECT_EQ(errorcount, 1);
  // The raw read shows that the offending token was put back unchanged.
  gettoken();
  EXPECT_EQ(curcs, layout::null_cs);
}

TEST_F(Scanning, MissingNumberIsZeroAndTheTokenIsReadAgain) {
  input("x");
  scanint();
  EXPECT_EQ(curval, 0);
  EXPECT_TRUE(logged("! Missing number, zero used."));
  EXPECT_EQ(rest(), "x");
  // An octal sign without digits is also a missing number, and the minus in front leaves zero as
  // it is.
  input("-'");
  scanint();
  EXPECT_EQ(curval, 0);
}

TEST_F(Scanning, InternalIntegersAndTheMostNegativeValue) {
  seteqtbint(layout::count_base + 5, 42);
  // A typed constant stops at 2147483647 in magnitude, so the most negative value is stored
  // directly in the register.
  seteqtbint(layout::count_base + 6, INT_MIN);
  // A blank after a register number ends that number and is absorbed, so the four quantities
  // follow one another on the same line.
  input("\\counter5 -\\counter5 -\\counter6 \\counter 6");
  scanint();
  EXPECT_EQ(curval, 42);
  scanint();
  EXPECT_EQ(curval, -42);
  scanint();
  EXPECT_EQ(curval, INT_MIN);  // its negation wraps instead of overflowing
  scanint();
  EXPECT_EQ(curval, INT_MIN);
  EXPECT_EQ(rest(), "");
}

// ---------------------------------------------------------------------------
// Dimensions.

struct DimenCase {
  const char* text;
  scaled value;
  int errors;
  const char* left;  // tokens left in the input
};

// The fixture is passed in so that its case helpers can be used. The log is not cleared between
// rows, which lets the callers look for a message after the whole table has run.
void expect_dimens(Scanning& t, const DimenCase* cases, size_t n, bool mu = false) {
  for (size_t k = 0; k < n; ++k) {
    const DimenCase& c = cases[k];
    t.fresh_case();
    t.input(c.text);
    // The three arguments select math units, permit infinite units, and say that the integer part
    // is already in curval.
    zscandimen(mu, false, false);
    EXPECT_EQ(curval, c.value) << c.text;
    EXPECT_EQ(errorcount, c.errors) << c.text;
    EXPECT_EQ(t.rest(), c.left) << c.text;
    // An overflow must have been turned into an error message and a limited value by now, with the
    // flag cleared for the next calculation.
    EXPECT_FALSE(aritherror) << c.text;
  }
}

TEST_F(Scanning, EveryPhysicalUnit) {
  // Conversions cut off the fraction of a scaled point: 72.27 * 65536 is 4736286.72, so 1in gives
  // 4736286. The same rule makes 1.9sp equal to 1. After a hexadecimal number the point is not
  // read as a decimal sign, so the unit is missing and .5pt stays in the input.
  const DimenCase cases[] = {
      {"1pt", pt, 0, ""},           {"1in", 4736286, 0, ""},      {"1pc", 786432, 0, ""},
      {"1cm", 1864679, 0, ""},      {"1mm", 186467, 0, ""},       {"1bp", 65781, 0, ""},
      {"1dd", 70124, 0, ""},        {"1cc", 841489, 0, ""},       {"3sp", 3, 0, ""},
      {"2.5in", 11840716, 0, ""},   {"2.5pc", 1966080, 0, ""},    {"2.5cm", 4661699, 0, ""},
      {"2.5mm", 466169, 0, ""},     {"2.5bp", 164454, 0, ""},     {"2.5dd", 175310, 0, ""},
      {"2.5cc", 2103722, 0, ""},    {"1.9sp", 1, 0, ""},          {"1PT", pt, 0, ""},
      {"1 Pt x", pt, 0, "x"},       {"-1pt", -pt, 0, ""},         {"- -1.5pt", 3 * pt / 2, 0, ""},
      {"1,5pt", 3 * pt / 2, 0, ""}, {".5pt", pt / 2, 0, ""},      {",25pt", pt / 4, 0, ""},
      {"'10pt", 8 * pt, 0, ""},     {"\"10.5pt", 16 * pt, 1, ".5pt"},  // no fraction after hex
      {"1ptx", pt, 0, "x"},
  };
  expect_dimens(*this, cases, std::size(cases));
}

TEST_F(Scanning, FractionsAndTheLargestDimension) {
  // Decimal fractions are rounded: 0.00001 * 65536 is about 0.66 and gives 1, while 0.000001 gives
  // 0. For the largest dimension, 0.99999 gives 65535, and 16383 * 65536 + 65535 is 1073741823.
  // One scaled point more is an error that keeps the sign and the largest magnitude.
  const DimenCase cases[] = {
      {"0.99999999999999999999pt", pt, 0, ""},  // digits beyond 17 change nothing
      {"0.99999999999999999pt", pt, 0, ""},
      {"0.1234567890123456789012345678901234567890pt", 8091, 0, ""},  // more than the digit buffer
      {"0.00001pt", 1, 0, ""},
      {"0.000001pt", 0, 0, ""},
      {"16383.99999pt", max_dimen, 0, ""},
      {"1073741823sp", max_dimen, 0, ""},
      {"16384pt", max_dimen, 1, ""},
      {"-16384pt", -max_dimen, 1, ""},
      {"1073741824sp", max_dimen, 1, ""},
      {"2147483647in", max_dimen, 1, ""},
      {"1000cc", 841489037, 0, ""},  // 12840pt and a little: fits
      {"10000cc", max_dimen, 1, ""},
  };
  expect_dimens(*this, cases, std::size(cases));
  EXPECT_TRUE(logged("! Length out of range."));
}

TEST_F(Scanning, IllegalUnitsArePointsAndLeaveTheirTokens) {
  // The word true is accepted and consumed before quad is refused, so just quad is left. In the
  // last row the first \idle takes the place of the unit and is put back, and rest stops there.
  const DimenCase cases[] = {
      {"2xx", 2 * pt, 1, "xx"},
      {"2p x", 2 * pt, 1, "p x"},      // a partial match is put back whole
      {"2truequad", 2 * pt, 1, "quad"}, // font units cannot follow true
      {"2 \\idle", 2 * pt, 1, ""},
  };
  expect_dimens(*this, cases, std::size(cases));
  EXPECT_TRUE(logged("! Unknown unit (pt inserted)."));
}

TEST_F(Scanning, TrueUnitsUnderMagnification) {
  struct Case {
    const char* text;
    integer mag;
    scaled value;
  };
  // True units are multiplied by 1000 and divided by the magnification, so 10pt at 2000 becomes
  // 5pt once the document is magnified back.
  const Case cases[] = {
      {"10truept", 2000, 5 * pt},
      {"10 true pt", 1000, 10 * pt},
      {"1truein", 2000, 2368143},
      {"3truesp", 2000, 1},  // 1.5sp: the fraction of a scaled point is dropped
      // 3375 * 1000 leaves the remainder 32766 of 32767: the fraction step
      // is 65536 * 32766 + 1000 * 65535, beyond 32 bits.
      {"3375.99999truept", 32767, 6752206},
      {"3375.99999truein", 32767, 487981927},
  };
  for (const Case& c : cases) {
    fresh_case();
    // The magnification is set after fresh_case, which resets it to 1000 and clears magset. A
    // value of magset left by the previous row would conflict with the new one.
    set_int_par(layout::intpar::mag, c.mag);
    input(c.text);
    zscandimen(false, false, false);
    EXPECT_EQ(curval, c.value) << c.text;
    EXPECT_EQ(errorcount, 0) << c.text;
    // The first true unit fixes the magnification for the rest of the run, and magset records it.
    EXPECT_EQ(magset, c.mag) << c.text;
  }
}

TEST_F(Scanning, TrueWithABadMagnificationIsCorrectedFirst) {
  // Zero would be a divisor in the conversion, so the parameter is replaced by 1000 before it is
  // used. At that value true points and plain points are the same.
  set_int_par(layout::intpar::mag, 0);
  input("10truept");
  zscandimen(false, false, false);
  EXPECT_EQ(curval, 10 * pt);
  EXPECT_EQ(errorcount, 1);
  EXPECT_EQ(int_par(layout::intpar::mag), 1000);
}

TEST_F(Scanning, InternalDimensionsAsValuesAndAsUnits) {
  seteqtbint(layout::scaled_base + 1, 2 * pt);
  seteqtbint(layout::count_base + 1, 3);
  // The new specification starts as a copy of the zero glue with one reference, which passes to
  // the register below.
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, 4 * pt);
  setstretch(g, pt);
  setequiv(layout::skip_base + 2, g);
  // A number in front of an internal quantity is a factor: 1.5 times 2pt is 3pt, and a counter can
  // be the factor too, so 3 times \length1 is 6pt. In the last row 10000 times 2pt is 20000pt,
  // which is too large.
  const DimenCase cases[] = {
      {"\\length1", 2 * pt, 0, ""},
      {"-\\length1", -2 * pt, 0, ""},
      {"1.5\\length1", 3 * pt, 0, ""},
      {"-.5\\length 1", -pt, 0, ""},
      {"\\counter1\\length1", 6 * pt, 0, ""},
      {"\\counter1pt", 3 * pt, 0, ""},
      {"\\counter1 pt", 3 * pt, 0, ""},
      {"\\glue2", 4 * pt, 0, ""},  // glue gives its width
      {"2\\glue2", 8 * pt, 0, ""},
      {"2quad", 0, 0, ""},  // the null font's parameters are zero
      {"2xheight", 0, 0, ""},
      {"10000\\length1", max_dimen, 1, ""},
  };
  expect_dimens(*this, cases, std::size(cases));
  EXPECT_EQ(gluerefcount(g), null);  // every reference taken was given back
}

TEST_F(Scanning, MathUnits) {
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, 5 * pt);
  setequiv(layout::mu_skip_base + 1, g);
  // The value is 2sp, small enough for both error rows: taken as a plain integer before mpt it
  // gives 2pt, and taken as a unit after the factor 2 it gives 4.
  seteqtbint(layout::scaled_base + 1, 2);
  const DimenCase cases[] = {
      {"3mpt", 3 * pt, 0, ""},
      {"1.5 MPT", 3 * pt / 2, 0, ""},
      {"3pt", 3 * pt, 1, "pt"},  // mpt inserted
      {"\\mathglue1", 5 * pt, 0, ""},
      {"2\\mathglue1", 10 * pt, 0, ""},
      {"\\length1 mpt", 2 * pt, 1, ""},  // incompatible units, used as the integer part
      {"2\\length1", 4, 1, ""},         // incompatible unit, used as it is
  };
  expect_dimens(*this, cases, std::size(cases), true);
  // Each use of the register as a value or as a unit took just its width, so the count is back at
  // a single reference.
  EXPECT_EQ(gluerefcount(g), null);
  EXPECT_TRUE(logged("! Unknown unit (mpt inserted)."));
  EXPECT_TRUE(logged("! Glue with mixed units."));
}

TEST_F(Scanning, InfiniteOrders) {
  struct Case {
    const char* text;
    scaled value;
    int order;
    int errors;
  };
  // Each further l raises the order by one up to 3, and blanks may stand between them. A fourth l
  // is consumed with an error and leaves the order at 3. On overflow the value is cut to the
  // largest dimension but the order is kept.
  const Case cases[] = {
      {"2inf", 2 * pt, 1, 0},     {"1infl", pt, 2, 0},     {"1 INF L L", pt, 3, 0},
      {"1inflll", pt, 3, 1},      {"-.5infll", -pt / 2, 3, 0}, {"3pt", 3 * pt, 0, 0},
      {"16384inf", max_dimen, 1, 1},
  };
  for (const Case& c : cases) {
    fresh_case();
    input(c.text);
    // The second argument permits the infinite units, and a finite unit then gives order 0.
    zscandimen(false, true, false);
    EXPECT_EQ(curval, c.value) << c.text;
    EXPECT_EQ(curorder, c.order) << c.text;
    EXPECT_EQ(errorcount, c.errors) << c.text;
    EXPECT_EQ(rest(), "") << c.text;
  }
  EXPECT_TRUE(logged("! Unknown unit (infll kept)."));
}

TEST_F(Scanning, ShortcutTakesTheIntegerPartFromCurval) {
  input(".5pt");
  // With the last argument set, scanning starts at the unit. The text .5pt is not a unit, so
  // points are assumed and the given -3 becomes -3pt with its sign kept.
  curval = -3;
  zscandimen(false, false, true);
  EXPECT_EQ(curval, -3 * pt);  // no fraction is read after a given integer part
  EXPECT_EQ(errorcount, 1);    // ".5" is no unit
}

// ---------------------------------------------------------------------------
// Glue.

TEST_F(Scanning, GlueWithStretchAndShrink) {
  struct Case {
    const char* text;
    scaled width, stretch, shrink;
    int stretch_order, shrink_order;
  };
  // A leading minus belongs to the width alone, so the shrink in the second row stays positive.
  // Stretch is looked for before shrink and not again, so in the third row the late plus remains
  // as text.
  const Case cases[] = {
      {"1pt plus 2infl minus 3pt", pt, 2 * pt, 3 * pt, 2, 0},
      {"-1pt minus 1inf", -pt, 0, pt, 0, 1},
      {"1pt minus 1pt plus 1pt", pt, 0, pt, 0, 0},  // plus only before minus
      {"0pt PLUS -1infll", 0, -pt, 0, 3, 0},
  };
  for (const Case& c : cases) {
    fresh_case();
    input(c.text);
    scannormalglue();
    const pointer q = curval;
    EXPECT_EQ(specwidth(q), c.width) << c.text;
    EXPECT_EQ(stretch(q), c.stretch) << c.text;
    EXPECT_EQ(shrink(q), c.shrink) << c.text;
    EXPECT_EQ(stretchorder(q), c.stretch_order) << c.text;
    EXPECT_EQ(shrinkorder(q), c.shrink_order) << c.text;
    EXPECT_EQ(gluerefcount(q), null) << c.text;
    std::string left = rest();
    // The one row that leaves tokens behind is picked out by its text rather than by a field in
    // the table.
    if (std::string(c.text).find("minus 1pt plus") != std::string::npos)
      EXPECT_EQ(left, "plus 1pt");
    else
      EXPECT_EQ(left, "") << c.text;
  }
}

TEST_F(Scanning, GlueFromRegistersAndIntegers) {
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, 4 * pt);
  setstretch(g, pt);
  setstretchorder(g, 1);
  setequiv(layout::skip_base + 2, g);
  seteqtbint(layout::count_base + 1, 3);
  seteqtbint(layout::scaled_base + 1, 2 * pt);

  input("\\glue2");
  scannormalglue();
  EXPECT_EQ(curval, g);  // the register's own specification, one more reference
  EXPECT_EQ(gluerefcount(g), null + 1);
  zdeleteglueref(g);

  // A shared specification must not be altered, so negation works on a copy. Width and stretch
  // change sign, the order stays, and the reference taken on the register's glue is given back.
  input("-\\glue2");
  scannormalglue();
  EXPECT_NE(curval, g);
  EXPECT_EQ(specwidth(curval), -4 * pt);
  EXPECT_EQ(stretch(curval), -pt);
  EXPECT_EQ(stretchorder(curval), 1);
  EXPECT_EQ(gluerefcount(g), null);
  zdeleteglueref(curval);

  // The counter supplies the integer part and the sign goes with it: the width is -3pt, while the
  // stretch read afterwards keeps its own sign.
  input("-\\counter1 pt plus 1pt");
  scannormalglue();
  EXPECT_EQ(specwidth(curval), -3 * pt);
  EXPECT_EQ(stretch(curval), pt);
  zdeleteglueref(curval);

  // An internal dimension is already a complete width, so no unit is read after it and the scan
  // goes straight on to the stretch and shrink.
  input("\\length1 minus 1pt");
  scannormalglue();
  EXPECT_EQ(specwidth(curval), 2 * pt);
  EXPECT_EQ(shrink(curval), pt);
  zdeleteglueref(curval);
  EXPECT_EQ(errorcount, 0);
}

TEST_F(Scanning, MathGlueAndMixedUnits) {
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, 4 * pt);
  setequiv(layout::skip_base + 2, g);
  // With math glue the width and finite components take mpt, while infinite units are written as
  // in ordinary glue.
  input("1mpt plus 2mpt minus 1infl");
  scanmuglue();
  EXPECT_EQ(specwidth(curval), pt);
  EXPECT_EQ(stretch(curval), 2 * pt);
  EXPECT_EQ(shrinkorder(curval), 2);
  zdeleteglueref(curval);
  EXPECT_EQ(errorcount, 0);

  input("\\glue2");  // ordinary glue where math glue is read: used as it is
  scanmuglue();
  EXPECT_EQ(curval, g);
  EXPECT_EQ(errorcount, 1);
  // Although the units were wrong, the register's specification was returned with a further
  // reference, which has to be released like a normal result.
  zdeleteglueref(curval);
}

// ---------------------------------------------------------------------------
// Keywords, braces, equals.

TEST_F(Scanning, KeywordsMatchEitherCaseAndAnyCategory) {
  // Keywords are compared by character code. Giving two of the letters unusual categories shows
  // that the category of the token does not matter.
  zeqtb[layout::cat_code_base + 'u'].setlink(cmd::other_char);
  zeqtb[layout::cat_code_base + 's'].setlink(cmd::mac_param);
  input("  PlUs");
  // The count is taken after the line is set up, so it measures just what the keyword scan
  // allocates for tokens it may have to put back.
  const integer used = dynused;
  EXPECT_TRUE(zscankeyword(txt::kw_plus));
  EXPECT_EQ(dynused, used);  // the matched tokens are released
  EXPECT_EQ(rest(), "");
}

TEST_F(Scanning, AFailedKeywordLeavesTheInputAsItWas) {
  // The letters p, l and u match before m fails, so three tokens have to be restored in their old
  // order.
  input("  plum");
  EXPECT_FALSE(zscankeyword(txt::kw_plus));
  EXPECT_EQ(rest(), "plum");  // the leading blanks are gone, nothing else
  input("x");
  EXPECT_FALSE(zscankeyword(txt::kw_plus));
  EXPECT_EQ(rest(), "x");
  input("pl us");  // a blank after a partial match ends it
  EXPECT_FALSE(zscankeyword(txt::kw_plus));
  EXPECT_EQ(rest(), "pl us");
}

TEST_F(Scanning, KeywordsAndNumbersComeFromExpandedMacros) {
  // \unitpt expands to "pt", \onehalf to "1.5"
  define_cs("unitpt", cmd::call,
            shared_list({tok::end_match_token, chr_tok('p', cmd::letter), chr_tok('t', cmd::letter)}));
  define_cs("onehalf", cmd::call,
            shared_list({tok::end_match_token, chr_tok('1', cmd::other_char),
                         chr_tok('.', cmd::other_char), chr_tok('5', cmd::other_char)}));
  // The digits, the decimal point and the unit all come from macro bodies, so both the number scan
  // and the keyword scan have to work on expanded tokens.
  input("\\onehalf\\unitpt");
  zscandimen(false, false, false);
  EXPECT_EQ(curval, 3 * pt / 2);
  EXPECT_EQ(errorcount, 0);
  EXPECT_EQ(rest(), "");
}

TEST_F(Scanning, LeftBrace) {
  // Blanks and commands that do nothing are skipped in front of a required brace.
  input("  \\idle {x");
  scanleftbrace();
  EXPECT_EQ(curcmd, cmd::begin_group);
  EXPECT_EQ(errorcount, 0);
  EXPECT_EQ(rest(), "x");

  input("x");
  // A known starting value makes the effect of the inserted brace visible: it must raise the
  // counter by one as a brace from the input would, or the matching right brace would upset the
  // balance.
  alignstate = 0;
  scanleftbrace();
  EXPECT_EQ(curcmd, cmd::begin_group);
  EXPECT_EQ(curchr, '{');
  // The current token is made to look as if a brace had really been read, while the x that was
  // found instead goes back to the input.
  EXPECT_EQ(curtok, tok::left_brace_token + '{');
  EXPECT_EQ(alignstate, 1);
  EXPECT_TRUE(logged("! Missing left brace inserted."));
  EXPECT_EQ(rest(), "x");
}

TEST_F(Scanning, OptionalEquals) {
  // The run of blanks after the sign reaches the scanner as one blank token, which is why a single
  // blank comes back.
  input("  =  5");
  scanoptionalequals();
  EXPECT_EQ(rest(), " 5");  // blanks after the sign are not skipped
  // Without a sign, the blanks skipped while looking for it are gone, and the first other token is
  // put back.
  input(" 5");
  scanoptionalequals();
  EXPECT_EQ(rest(), "5");
  zeqtb[layout::cat_code_base + '='].setlink(cmd::letter);
  input("=");  // an equals sign of another category is not the sign
  scanoptionalequals();
  EXPECT_EQ(rest(), "=");
}

// ---------------------------------------------------------------------------
// Bounded numbers.

TEST_F(Scanning, BoundedNumbersBecomeZeroOutsideTheirRange) {
  // The scanning function is part of each row, so one loop can cover them all. A null error also
  // stands for an expected error count of zero.
  struct Case {
    void (*scan)();
    const char* text;
    integer value;
    const char* error;  // null: accepted
  };
  // Each range is tried at its upper limit and one above it. Registers and characters share the
  // limit 255 but have different messages, so the error text shows which check was applied.
  const Case cases[] = {
      {scaneightbitint, "255", 255, nullptr},
      {scaneightbitint, "256", 0, "! Register number out of range (256)."},
      {scaneightbitint, "-1", 0, "! Register number out of range (-1)."},
      {scancharnum, "255", 255, nullptr},
      {scancharnum, "256", 0, "! Character code out of range (256)."},
      {scanfourbitint, "15", 15, nullptr},
      {scanfourbitint, "16", 0, "! Small number out of range (16)."},
      {scanfifteenbitint, "32767", 32767, nullptr},
      {scanfifteenbitint, "32768", 0, "! Math character out of range (32768)."},
      {scantwentysevenbitint, "134217727", 134217727, nullptr},
      {scantwentysevenbitint, "134217728", 0, "! Delimiter code out of range (134217728)."},
      {scanregisternum, "255", 255, nullptr},
      {scanregisternum, "256", 0, "! Register number out of range (256)."},
  };
  for (const Case& c : cases) {
    fresh_case();
    input(c.text);
    c.scan();
    EXPECT_EQ(curval, c.value) << c.text;
    EXPECT_EQ(errorcount, c.error ? 1 : 0) << c.text;
    if (c.error) {
      EXPECT_TRUE(logged(c.error)) << c.text << "\n" << log();
    }
  }
}

TEST_F(Scanning, RegisterNumbersAbove255OnlyInTheExtendedMode) {
  // Both settings are changed, but they have an effect just where the extended register code is
  // compiled in. Otherwise 32767 is refused against the limit of 255.
  maxregnum = layout::max_reg_num_extended;
  maxreghelpline = txt::init_reg_limit_extended;
  input("32767 32768");
  scanregisternum();
  if constexpr (layout::extended) {
    EXPECT_EQ(curval, 32767);
    EXPECT_EQ(errorcount, 0);
  } else {
    EXPECT_EQ(curval, 0);
    EXPECT_EQ(errorcount, 1);
  }
  // The second number is too large in both builds, so here just the help text depends on the
  // build.
  scanregisternum();
  EXPECT_EQ(curval, 0);
  EXPECT_TRUE(logged(layout::extended ? "Register numbers run from 0 to 32767."
                                      : "A register code must lie between 0 and 255."));
}

// ---------------------------------------------------------------------------
// Fonts and rules.

TEST_F(Scanning, FontIdentifiers) {
  // Two different font numbers are used so that a family member cannot be mistaken for the current
  // font.
  setequiv(layout::math_font_base + layout::text_size + 3, 7);
  setequiv(layout::cur_font_loc, 5);
  define_cs("loadfont", cmd::def_font, 0);
  // These are the three ways to name a font: a font command gives its own number, a family command
  // reads a family number and looks up the member, and the font-loading command stands for the
  // current font.
  input("\\nofont \\familytext 3 \\loadfont x");
  scanfontident();
  EXPECT_EQ(curval, 0);
  scanfontident();
  EXPECT_EQ(curval, 7);
  scanfontident();
  EXPECT_EQ(curval, 5);
  EXPECT_EQ(errorcount, 0);
  // The x names no font. It is put back after the error, and font 0 is the recovery value.
  scanfontident();
  EXPECT_EQ(curval, 0);
  EXPECT_TRUE(logged("! A font was expected."));
  EXPECT_EQ(rest(), "x");
}

TEST_F(Scanning, RuleSpecificationsLastKeywordWins) {
  input("height 2pt depth 1pt WIDTH 3pt height 4pt x");
  // The rule's defaults depend on the command, which is taken from curcmd, so it has to be set
  // after the line is prepared and before the scan.
  curcmd = cmd::hrule;
  pointer q = scanrulespec();
  EXPECT_EQ(type(q), nodetype::rule);
  EXPECT_EQ(width(q), 3 * pt);
  EXPECT_EQ(height(q), 4 * pt);
  EXPECT_EQ(depth(q), pt);
  EXPECT_EQ(rest(), "x");
  zfreenode(q, words::rule);

  input("");
  curcmd = cmd::vrule;
  q = scanrulespec();
  // The default thickness is 0.4pt: 0.4 * 65536 is 26214.4, cut to 26214. A vertical rule gets it
  // as its width, a horizontal rule as its height. The null flag marks a dimension left open.
  EXPECT_EQ(width(q), 26214);
  EXPECT_EQ(height(q), nullflag);
  EXPECT_EQ(depth(q), nullflag);
  zfreenode(q, words::rule);

  input("");
  curcmd = cmd::hrule;
  q = scanrulespec();
  EXPECT_EQ(width(q), nullflag);
  EXPECT_EQ(height(q), 26214);
  EXPECT_EQ(depth(q), 0);
  zfreenode(q, words::rule);
}

// ---------------------------------------------------------------------------
// Internal quantities.

// The value of the quantity named at the start of text, read at level, as
// the value-insertion command reads it.
void read_internal(Scanning& t, const std::string& text, uint8_t level, bool negative = false) {
  t.input(text);
  // The scan below works on the current command and modifier, so the token that names the quantity
  // has to be fetched first.
  getxtoken();
  zscansomethinginternal(level, negative);
}

TEST_F(Scanning, TablesParametersAndGivenCharacters) {
  // For a code table the modifier is the start of the table, and the character number read from
  // the input is added to it.
  define_cs("charcategory", cmd::def_code, layout::cat_code_base);
  define_cs("charfence", cmd::def_code, layout::del_code_base);
  define_cs("aliaschar", cmd::char_given, 65);
  define_cs("aliasmath", cmd::math_given, 0x7161);
  define_cs("intpar", cmd::assign_int, layout::int_par_loc(layout::intpar::mag));
  define_cs("dimenpar", cmd::assign_dimen, layout::dimen_par_loc(layout::dimenpar::hsize));
  // A negative entry shows that the table value is returned with its sign.
  seteqtbint(layout::del_code_base + '(', -1);
  set_dimen_par(layout::dimenpar::hsize, 7 * pt);
  struct Case {
    const char* text;
    integer value;
    int level;
  };
  // Character 92 is the backslash, whose category as the escape character is 0. The other rows
  // show that a value keeps its own level, integer or dimension.
  const Case cases[] = {
      {"\\charcategory`a", cmd::letter, int_val},
      {"\\charcategory92", 0, int_val},
      {"\\charfence`(", -1, int_val},
      {"\\aliaschar", 65, int_val},
      {"\\aliasmath", 0x7161, int_val},
      {"\\intpar", 1000, int_val},
      {"\\dimenpar", 7 * pt, dimen_val},
  };
  for (const Case& c : cases) {
    // Token level is the highest request, so no result is coerced down and curvallevel shows what
    // the quantity really is.
    read_internal(*this, c.text, tok_val);
    EXPECT_EQ(curval, c.value) << c.text;
    EXPECT_EQ(curvallevel, c.level) << c.text;
    EXPECT_EQ(rest(), "") << c.text;
  }
  // Asked for an integer, a dimension is passed on as its number of scaled points without an
  // error, and the sign is applied to that.
  read_internal(*this, "\\dimenpar", int_val, true);  // coerced and negated
  EXPECT_EQ(curval, -7 * pt);
  EXPECT_EQ(curvallevel, int_val);
}

TEST_F(Scanning, GlueCoercionAndReferences) {
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, 4 * pt);
  setshrink(g, pt);
  setequiv(layout::mu_skip_base + 1, g);
  read_internal(*this, "\\mathglue1", mu_val);
  EXPECT_EQ(curval, g);
  EXPECT_EQ(gluerefcount(g), null + 1);
  zdeleteglueref(g);
  // Negation needs a copy, so the register's glue goes back to one reference and the caller owns
  // the new specification.
  read_internal(*this, "\\mathglue1", mu_val, true);
  EXPECT_EQ(shrink(curval), -pt);
  EXPECT_EQ(gluerefcount(g), null);
  zdeleteglueref(curval);
  // Coercing to an integer keeps just the width. The glue is no longer needed, so its reference
  // has to be dropped although an error was reported.
  read_internal(*this, "\\mathglue1", int_val);  // math glue coerced: a units error
  EXPECT_EQ(curval, 4 * pt);
  EXPECT_EQ(curvallevel, int_val);
  EXPECT_EQ(errorcount, 1);
  EXPECT_EQ(gluerefcount(g), null);
}

TEST_F(Scanning, TokenListsOnlyWhereATokenListMayCome) {
  const pointer list = shared_list({chr_tok('a', cmd::letter)});
  setequiv(layout::toks_base + 3, list);
  read_internal(*this, "\\tokens3", tok_val);
  EXPECT_EQ(curval, list);
  EXPECT_EQ(curvallevel, tok_val);
  // A font is returned as the control sequence that identifies it, counted from font_id_base, and
  // not as a font number. Font 0 therefore gives the base itself.
  read_internal(*this, "\\nofont", tok_val);
  EXPECT_EQ(curval, layout::font_id_base);
  EXPECT_EQ(curvallevel, ident_val);
  read_internal(*this, "\\tokens3", int_val);
  EXPECT_EQ(curval, 0);
  EXPECT_EQ(errorcount, 1);
  EXPECT_TRUE(logged("! Missing number, zero used."));
  // After the error the command is put back, so the caller can still carry it out.
  getxtoken();  // the register command is read again
  EXPECT_EQ(curcmd, cmd::toks_register);
}

TEST_F(Scanning, ListValuesOfTheNest) {
  define_cs("lastblockdepth", cmd::set_aux, listmode::vertical);
  define_cs("paralines", cmd::set_prev_graf, 0);
  setprevdepth(-3 * pt);
  prevgraf() = 4;
  read_internal(*this, "\\lastblockdepth", dimen_val);
  EXPECT_EQ(curval, -3 * pt);
  EXPECT_EQ(curvallevel, dimen_val);
  // The new level starts an inner list, while the paragraph count set above stays with the outer
  // one.
  pushnest();
  mode() = -listmode::horizontal;  // a restricted horizontal list inside the vertical one
  // The count belongs to a vertical list, so the search goes outwards through the nest until it
  // finds one and returns the outer level's 4.
  read_internal(*this, "\\paralines", int_val);
  EXPECT_EQ(curval, 4);
  // Without a mode there is no list to look for, and the answer is zero rather than the count of
  // an outer level.
  mode() = listmode::none;
  read_internal(*this, "\\paralines", int_val);
  EXPECT_EQ(curval, 0);
  popnest();
}

TEST_F(Scanning, ValuesThatDoNotExistHereAreZeroAfterAnError) {
  define_cs("nextspacefactor", cmd::set_aux, listmode::horizontal);
  define_cs("hgap", cmd::hgap, 0);  // shown by its primitive name
  read_internal(*this, "\\nextspacefactor", int_val);  // vertical mode has no space factor
  EXPECT_EQ(curval, 0);
  EXPECT_EQ(curvallevel, int_val);
  EXPECT_TRUE(logged("! Not available here: \\nextspacefactor."));
  // Even when a token list would be accepted, the recovery value is a plain integer zero.
  read_internal(*this, "\\nextspacefactor", tok_val);
  EXPECT_EQ(curvallevel, int_val);
  // A command without a value gives a zero dimension even though glue was asked for. No
  // specification is involved, so there is no reference to release.
  read_internal(*this, "\\hgap", glue_val);
  EXPECT_EQ(curval, 0);
  EXPECT_EQ(curvallevel, dimen_val);
  EXPECT_TRUE(logged("! Cannot use \\hspring after \\valueof.")) << log();
  EXPECT_EQ(errorcount, 3);
  EXPECT_EQ(rest(), "");  // nothing was put back
}

TEST_F(Scanning, BoxDimensionsAndShapes) {
  // The modifier is the offset of the wanted field within the box node, so one command code covers
  // the box dimensions.
  define_cs("blockwidth", cmd::set_box_dimen, off::width);
  define_cs("blockdepth", cmd::set_box_dimen, off::depth);
  // sorvan registers the shape with modifier 0
  define_cs("lineshape", cmd::set_shape, layout::extended ? layout::par_shape_loc : 0);
  const pointer b = newnullbox();
  setwidth(b, 5 * pt);
  setdepth(b, 2 * pt);
  setbox(7, b);
  read_internal(*this, "\\blockwidth7", dimen_val);
  EXPECT_EQ(curval, 5 * pt);
  read_internal(*this, "\\blockdepth 7", dimen_val);
  EXPECT_EQ(curval, 2 * pt);
  // An empty register has no node to read, so the dimension is zero without an error.
  read_internal(*this, "\\blockwidth8", dimen_val);  // void
  EXPECT_EQ(curval, 0);
  read_internal(*this, "\\lineshape", int_val);
  EXPECT_EQ(curval, 0);
  // A shape takes one word for the number of lines and two for each line, its indent and its
  // length, which makes 5 words for two lines.
  const integer shape_words = 2 * 2 + 1;  // two lines
  const pointer s = zgetnode(shape_words);
  setinfo(s, 2);
  setequiv(layout::par_shape_loc, s);
  // Read as an integer, a shape gives its number of lines, taken from the info field. The words
  // for the lines themselves are not looked at and can stay unset here.
  read_internal(*this, "\\lineshape", int_val);
  EXPECT_EQ(curval, 2);
  // The parameter is cleared before the node is freed, so it does not point to released memory.
  setequiv(layout::par_shape_loc, null);
  zfreenode(s, shape_words);
}

TEST_F(Scanning, LastItemsOfTheCurrentList) {
  define_cs("lastbreakcost", cmd::last_item, 0);
  define_cs("lastfixedgap", cmd::last_item, 1);
  define_cs("lastgap", cmd::last_item, 2);
  define_cs("sourceline", cmd::last_item, layout::last_item_mod(4));
  // A new level provides an empty list, so the first reads show the values given when there is no
  // last item.
  pushnest();
  mode() = -listmode::horizontal;
  read_internal(*this, "\\lastbreakcost", int_val);  // empty list
  EXPECT_EQ(curval, 0);
  read_internal(*this, "\\lastgap", glue_val);
  // A missing glue item still gives a specification with a reference of its own, which the caller
  // has to release.
  EXPECT_EQ(curval, staticmem::zeroglue);
  zdeleteglueref(curval);
  const pointer p = znewpenalty(-55);
  setlink(tail(), p);
  tail() = p;
  read_internal(*this, "\\lastbreakcost", int_val);
  EXPECT_EQ(curval, -55);
  // The last item is a penalty, so a request for a kern finds the wrong type and gives zero. The
  // penalty request after the kern is added shows the same the other way round.
  read_internal(*this, "\\lastfixedgap", dimen_val);
  EXPECT_EQ(curval, 0);
  const pointer k = znewkern(3 * pt);
  setlink(tail(), k);
  tail() = k;
  read_internal(*this, "\\lastfixedgap", dimen_val);
  EXPECT_EQ(curval, 3 * pt);
  EXPECT_EQ(curvallevel, dimen_val);
  read_internal(*this, "\\lastbreakcost", int_val);
  EXPECT_EQ(curval, 0);
  // The nodes are released while this level is still current, because its head is no longer
  // reachable through head() after popnest.
  zflushnodelist(link(head()));
  setlink(head(), null);
  popnest();
  line = 17;
  read_internal(*this, "\\sourceline", int_val);
  EXPECT_EQ(curval, 17);
  EXPECT_EQ(errorcount, 0);
}

TEST_F(Scanning, ExtendedModeReadOnlyValues) {
  // The skip returns from the test before the commands below are defined, since the standard build
  // does not have these values.
  if constexpr (!layout::extended) GTEST_SKIP() << "extended mode only";
  define_cs("lastitemkind", cmd::last_item, 3);
  define_cs("groupdepth", cmd::last_item, 15);
  define_cs("conddepth", cmd::last_item, 17);
  define_cs("extendedversion", cmd::last_item, 14);
  define_cs("stretchorder", cmd::last_item, 20);
  define_cs("shrinkamount", cmd::last_item, 30);
  define_cs("lineshapeindent", cmd::last_item, 27);
  define_cs("lineshapevalue", cmd::last_item, 28);
  define_cs("asmathglue", cmd::last_item, 32);
  define_cs("runmode", cmd::set_page_int, 2);

  pushnest();
  mode() = -listmode::vertical;
  read_internal(*this, "\\lastitemkind", int_val);  // an empty list
  // An empty list is told apart from an item whose type is zero by giving -1, and real node types
  // are returned one higher.
  EXPECT_EQ(curval, -1);
  const pointer k = znewkern(pt);
  setlink(tail(), k);
  tail() = k;
  read_internal(*this, "\\lastitemkind", int_val);
  EXPECT_EQ(curval, nodetype::kern + 1);
  zflushnodelist(link(head()));
  setlink(head(), null);
  // The tail pointed to the freed kern, so it is moved back to the head before the level is left.
  tail() = head();
  popnest();

  // Opening one group raises the depth from 0 to 1, and unsave closes it again.
  znewsavelevel(groupcode::simple);
  read_internal(*this, "\\groupdepth", int_val);
  EXPECT_EQ(curval, 1);
  unsave();

  // The depth is found by following the links from condptr, so two linked nodes are enough and
  // their other fields do not matter.
  const pointer c1 = zgetnode(if_node_size), c2 = zgetnode(if_node_size);
  setlink(c1, c2);
  setlink(c2, null);
  condptr = c1;
  read_internal(*this, "\\conddepth", int_val);
  EXPECT_EQ(curval, 2);
  condptr = null;
  zfreenode(c1, if_node_size);
  zfreenode(c2, if_node_size);

  read_internal(*this, "\\extendedversion", int_val);
  EXPECT_EQ(curval, extended_version_number);
  // The command reads a whole glue specification and returns one part of it, here the order 2 of
  // infl.
  read_internal(*this, "\\stretchorder 1pt plus 2infl", int_val);
  EXPECT_EQ(curval, 2);
  read_internal(*this, "\\shrinkamount 1pt minus 3pt", dimen_val);
  EXPECT_EQ(curval, 3 * pt);
  EXPECT_EQ(curvallevel, dimen_val);

  const integer shape_words = 2 * 2 + 1;
  const pointer s = zgetnode(shape_words);  // indent 1pt length 10pt, indent 2pt length 20pt
  setinfo(s, 2);
  setwordint(s + 1, pt);
  setwordint(s + 2, 10 * pt);
  setwordint(s + 3, 2 * pt);
  setwordint(s + 4, 20 * pt);
  setequiv(layout::par_shape_loc, s);
  struct Case {
    const char* text;
    scaled value;
  };
  // A line number past the end repeats the last line, so indent 9 is 2pt, and number 0 gives zero.
  // For single values, odd numbers are indents and even ones lengths. Number 7 is past the end and
  // odd, so it gives the last line's indent, 2pt.
  const Case cases[] = {{"\\lineshapeindent 1", pt},   {"\\lineshapeindent 9", 2 * pt},
                        {"\\lineshapeindent 0", 0},    {"\\lineshapevalue 1", pt},
                        {"\\lineshapevalue 2", 10 * pt}, {"\\lineshapevalue 3", 2 * pt},
                        {"\\lineshapevalue 4", 20 * pt}, {"\\lineshapevalue 7", 2 * pt}};
  for (const Case& c : cases) {
    read_internal(*this, c.text, dimen_val);
    EXPECT_EQ(curval, c.value) << c.text;
  }
  setequiv(layout::par_shape_loc, null);
  zfreenode(s, shape_words);

  // Ordinary glue is read and its numbers are used unchanged as math glue, without the error that
  // mixing units causes elsewhere.
  read_internal(*this, "\\asmathglue 1pt plus 1pt", mu_val);
  EXPECT_EQ(curvallevel, mu_val);
  EXPECT_EQ(stretch(curval), pt);
  EXPECT_EQ(gluerefcount(curval), null);  // the scanned glue's one reference, no more
  zdeleteglueref(curval);
  read_internal(*this, "\\asmathglue 1pt", mu_val, true);
  EXPECT_EQ(specwidth(curval), -pt);
  zdeleteglueref(curval);

  interaction = mode_interaction::scroll;
  read_internal(*this, "\\runmode", int_val);
  EXPECT_EQ(curval, mode_interaction::scroll);
  // The interaction mode is a global, so it is set to batch before the test ends.
  interaction = mode_interaction::batch;
}

}  // namespace
