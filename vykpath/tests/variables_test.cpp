// Configuration variables: the environment, the vykdo.cnf files and their
// precedence, program-specific lines, comments, $NAME expansion, and the
// saturating integer conversion.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "fixture.h"

namespace {

using VariablesTest = VykpathTest;

// Checks how a variable gets its value, by writing small vykdo.cnf files into the fixture's
// folders and reading names back through this wrapper, which frees the result and shows an unset
// variable as "(null)". The files are parsed at a lookup and then kept, so most tests write them
// first; environment changes take effect at once. The integer conversion is checked apart from
// this, by a table without the fixture.
std::string value(const char* var) { return take(vykp_var_value(var)); }

TEST_F(VariablesTest, EnvironmentWinsOverTheFile) {
  write(build / "vykdo.cnf", "TESTVAR = from-file\n");
  EXPECT_EQ(value("TESTVAR"), "from-file");
  set("TESTVAR", "from-env");
  // No reset is needed: the environment is asked before the parsed files on each lookup.
  EXPECT_EQ(value("TESTVAR"), "from-env");
  set("TESTVAR", "");
  EXPECT_EQ(value("TESTVAR"), "") << "an empty environment value is still a value";
  EXPECT_EQ(value("NEVER_SET_ANYWHERE"), "(null)");
}

TEST_F(VariablesTest, LineFormsCommentsAndProgramLines) {
  // Each line is cut at its first "=" and both sides are trimmed, so only the inner blanks of a
  // value survive. The name is then cut at its first dot: "dotted.name.with.dots" is the variable
  // dotted for the program name.with.dots.
  write(build / "vykdo.cnf",
        "% a comment line\n"
        "\n"
        "   % an indented comment\n"
        "spaced   =   value with  inner  blanks   \n"
        "tight=1\n"
        "percent = vi +%d %s\n"
        "both.halvune = for halvune\n"
        "both = for everyone\n"
        "other.sorvan = sorvan only\n"
        "other = plain\n"
        "twice = first\n"
        "twice = second\n"
        "empty =\n"
        "dotted.name.with.dots = kept\n");
  EXPECT_EQ(value("spaced"), "value with  inner  blanks");
  EXPECT_EQ(value("tight"), "1");
  EXPECT_EQ(value("percent"), "vi +%d %s") << "a % inside a value is not a comment";
  EXPECT_EQ(value("both"), "for halvune") << "the program line wins wherever it stands";
  EXPECT_EQ(value("other"), "plain");
  // The scan goes through the whole file and keeps the latest match, so "second" replaces "first".
  EXPECT_EQ(value("twice"), "second");
  EXPECT_EQ(value("empty"), "");
  EXPECT_EQ(value("dotted"), "(null)") << "program \"name.with.dots\" is not ours";
  // Lines for other programs are kept when the file is parsed and filtered at lookup, so changing
  // the program needs no new read.
  vykp_set_program_name("sorvan", nullptr);
  EXPECT_EQ(value("both"), "for everyone");
  EXPECT_EQ(value("other"), "sorvan only");
  vykp_reset_program_name("name.with.dots");
  EXPECT_EQ(value("dotted"), "kept");
}

TEST_F(VariablesTest, MalformedLinesAreReportedAndSkipped) {
  write(build / "vykdo.cnf", "good = 1\nno equals sign here\n= no name\nbad name = 2\nafter = 3\n");
  // Warnings come out while the file is being read, which the first lookup causes; the later one
  // uses the parsed lines and prints nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(value("good"), "1");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(value("after"), "3");
  EXPECT_NE(err.find("vykdo.cnf:2: not of the form NAME = VALUE"), std::string::npos) << err;
  EXPECT_NE(err.find("vykdo.cnf:3:"), std::string::npos) << err;
  EXPECT_NE(err.find("vykdo.cnf:4:"), std::string::npos) << err;
  EXPECT_EQ(err.find("vykdo.cnf:5:"), std::string::npos) << err;
}

TEST_F(VariablesTest, ReferencesAreExpanded) {
  write(build / "vykdo.cnf",
        "base = /opt/vyk\n"
        "fonts = $base/fonts:${base}x\n"
        "chain = $fonts\n"
        "self = a$self.b\n"
        "loop1 = $loop2\n"
        "loop2 = <$loop1>\n"
        "unset = [$NOT_SET_ANYWHERE]\n"
        "dollar = cost $ 5 and $\n"
        "brace = ${unclosed\n"
        "quoted = `echo no` $(echo none)\n"
        "fromenv = $TESTREF/sub\n");
  // The braces end the name before the x; without them the reference would be to basex.
  EXPECT_EQ(value("fonts"), "/opt/vyk/fonts:/opt/vykx");
  EXPECT_EQ(value("chain"), "/opt/vyk/fonts:/opt/vykx");
  // While self is being expanded, the inner $self yields nothing, leaving "a" and ".b". In the
  // same way loop1 takes in loop2, whose own $loop1 is empty: "<>".
  EXPECT_EQ(value("self"), "a.b");
  EXPECT_EQ(value("loop1"), "<>");
  EXPECT_EQ(value("unset"), "[]");
  // A "$" before a blank, a "(" or the end of the value starts no name and is copied as it is.
  EXPECT_EQ(value("dollar"), "cost $ 5 and $");
  EXPECT_EQ(value("brace"), "${unclosed");
  EXPECT_EQ(value("quoted"), "`echo no` $(echo none)") << "nothing is ever run";
  set("TESTREF", "/env");
  EXPECT_EQ(value("fromenv"), "/env/sub");
  set("base", "/elsewhere");
  // Values are expanded at each lookup, so the new base shows without a reset. The fixture does
  // not clear base, so this test must unset it itself or later tests would inherit it.
  EXPECT_EQ(value("fonts"), "/elsewhere/fonts:/elsewherex") << "references see the environment first";
  ::unsetenv("base");
}

TEST_F(VariablesTest, FilesInOrderOfPrecedence) {
  const fs::path mine = root / "mine";
  write(mine / "vykdo.cnf", "TESTVAR = mine\n");
  write(build / "vykdo.cnf", "TESTVAR = build\nbuildonly = b\nshared.halvune = build-halvune\n");
  write(install / "vykdo.cnf", "TESTVAR = install\ninstallonly = i\nbuildonly = not this\nshared = install\n");
  EXPECT_EQ(value("TESTVAR"), "build");
  EXPECT_EQ(value("installonly"), "i");
  EXPECT_EQ(value("buildonly"), "b");
  // The search stops at the first file with any usable line, so build's program line wins without
  // install's plain one being considered.
  EXPECT_EQ(value("shared"), "build-halvune") << "the first file that has the variable decides";
  set("VYKDOCNF", mine.string());
  EXPECT_EQ(value("TESTVAR"), "mine") << "a changed VYKDOCNF is picked up";
  // Folders from VYKDOCNF go in front of the data folders and do not replace them.
  EXPECT_EQ(value("installonly"), "i");
}

// The file lies in the folder the fixture made current, while build and install hold none.
TEST_F(VariablesTest, TheCurrentDirectoryIsNeverConsulted) {
  write(work / "vykdo.cnf", "TESTVAR = dangerous\n");
  EXPECT_EQ(value("TESTVAR"), "(null)");
}

TEST_F(VariablesTest, ResetRereadsTheFiles) {
  write(build / "vykdo.cnf", "TESTVAR = old\n");
  EXPECT_EQ(value("TESTVAR"), "old");
  write(build / "vykdo.cnf", "TESTVAR = new\n");
  EXPECT_EQ(value("TESTVAR"), "old") << "parsed once";
  vykp_reset_config();
  EXPECT_EQ(value("TESTVAR"), "new");
}

// The shipped configuration: every line parses, and the table sizes keep
// the "\nNAME = DIGITS" form that the build reads with a pattern.
TEST_F(VariablesTest, ShippedConfigurationParsesCleanly) {
  vykp_set_default_data_dirs(VYKPATH_TEST_DATA_DIR, nullptr);
  testing::internal::CaptureStderr();
  // This first lookup loads the file, so it has to happen inside the capture for parse warnings to
  // be seen.
  const std::string pool = value("pool_size");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Needed beside the digit check, which an empty string would also pass.
  EXPECT_FALSE(pool.empty());
  EXPECT_EQ(pool.find_first_not_of("0123456789"), std::string::npos) << pool;
  std::ifstream in(std::string(VYKPATH_TEST_DATA_DIR) + "/vykdo.cnf");
  std::stringstream text;
  text << in.rdbuf();
  for (const char* var : {"pool_size", "string_vacancies"})
    EXPECT_NE(text.str().find(std::string("\n") + var + " = " + value(var) + "\n"), std::string::npos) << var;
}

struct AtoiCase {
  const char* text;
  int32_t expected;
};

// The limit is tested after each digit: 26 nines stop at the tenth, long before 64 bits could
// overflow. Leading zeros keep the value at 0, so the long form of 42 is not cut short. For
// negatives the limit is 2147483648, one more than for positives.
TEST(VykpAtoi, SaturatesInsteadOfOverflowing) {
  const AtoiCase cases[] = {
      {"123", 123},
      {"  -45x", -45},
      {"+7", 7},
      {"", 0},
      {"abc", 0},
      {"12abc34", 12},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999999", INT32_MAX},
      {"-99999999999999999999999999", INT32_MIN},
      {"0000000000000000000000000042", 42},
  };
  for (const AtoiCase& c : cases) EXPECT_EQ(vykp_atoi(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(vykp_atoi(nullptr), 0);
}

}  // namespace
