// The base format (macros/base.vyk): an INI run dumps it, and normal runs
// load it by the program's default format name from the current folder.
// Shown: the categories it sets, registers handed out by name from 20 up
// (each kind on its own), the end of a kind, and the everyday macros.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/program_runner.h"

namespace {

namespace fs = std::filesystem;
namespace pr = program_runner;

// The format's file name as the program looks for it by default.
std::string default_format_name() {
  return std::string(VYK_PROGRAM) + (std::string(VYK_PROGRAM) == "halvune" ? ".ofmt" : ".fmt");
}
std::string dumped_format_name() { return std::string(VYK_PROGRAM) == "halvune" ? "base.ofmt" : "base.fmt"; }

class BaseFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pr::program_built()) GTEST_SKIP() << "the program is not built";
    dir = fs::temp_directory_path() / ("base_format_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(VYK_TEST_SOURCE_DIR) / ".." / "macros" / "base.vyk", dir / "base.vyk");
    fs::copy_file(fs::path(VYK_TEST_SOURCE_DIR) / ".." / "macros" / "hyphen-en.vyk", dir / "hyphen-en.vyk");
    pr::run_options o;
    o.args = {"-ini", "-interaction=batchmode", "base.vyk"};
    const pr::child c = pr::run(dir, o);
    ASSERT_EQ(c.status, 0) << pr::read_file(dir / "base.log");
    fs::rename(dir / dumped_format_name(), dir / default_format_name());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs doc.vyk with the default format; the output after the banner
  // (lines long enough for the reports to follow each other on one).
  std::string run_document(const std::string& text, int expected_status) {
    pr::write_file(dir / "doc.vyk", text);
    pr::run_options o;
    o.args = {"-interaction=nonstopmode", "doc.vyk"};
    o.env = {{"max_print_line", "200"}};
    const pr::child c = pr::run(dir, o);
    EXPECT_EQ(c.status, expected_status);
    const std::string out = c.out();
    return out.substr(out.find('\n') + 1);
  }
  fs::path dir;
};

TEST_F(BaseFormat, RegistersAreHandedOutByNameForEachKind) {
  const std::string out = run_document(
      "\\allocatecounter\\pages \\allocatecounter\\lines \\allocatelength\\gutter \\allocateglue\\spread\n"
      "\\allocatemathglue\\thin \\allocatetokens\\notes \\allocateblock\\figure \\allocatereadstream\\source\n"
      "\\allocatewritestream\\sink \\allocatewritestream\\sinktwo\n"
      "\\pages=7 \\gutter=2.5pt \\notes={a b}\n"
      "\\report{\\meaningof\\pages\\blank\\meaningof\\lines\\blank\\meaningof\\gutter\\blank\\meaningof\\spread"
      "\\blank\\meaningof\\thin\\blank\\meaningof\\notes}\n"
      "\\report{\\meaningof\\figure\\blank\\meaningof\\source\\blank\\meaningof\\sink\\blank\\meaningof\\sinktwo}\n"
      "\\report{\\valueof\\pages/\\valueof\\gutter/\\valueof\\notes}\\endrun\n",
      0);
  const std::string cfg = "{" + (fs::path(VYK_BUILD_DATA_DIR) / "sorvan.cfg").string() + "}";
  EXPECT_EQ(out, "(doc.vyk" + cfg +
                     " \\counter20 \\counter21 \\length20 \\glue20 \\mathglue20 \\tokens20"
                     " \\character\"14 \\character\"0 \\character\"0 \\character\"1"
                     " 7/2.5pt/a b )\nNo pages were written.\nThe transcript is in doc.log.\n");
}

TEST_F(BaseFormat, AKindThatIsUsedUpIsAnErrorAndDefinesNothing) {
  const std::string out = run_document(
      "\\countersused=238 \\allocatecounter\\last \\allocatecounter\\toomany\n"
      "\\report{\\meaningof\\last\\blank\\meaningof\\toomany}\\endrun\n",
      1);
  EXPECT_NE(out.find("! No register left for \\toomany."), std::string::npos) << out;
  EXPECT_NE(out.find("\\counter239 undefined"), std::string::npos) << out;
}

TEST_F(BaseFormat, CategoriesAndEverydayMacros) {
  const std::string out = run_document(
      "\\setmacro\\pair#1#2{(#1,#2)}\n"
      "\\report{\\pair ab\\firstof xy\\secondof xy[\\ignore{gone}\\nothing]}\n"
      "\\report{\\meaningof\\openbrace\\blank\\meaningof\\closebrace}\n"
      "\\report{\\testnumber\\charcategory`\\$=3 \\testnumber\\charcategory`\\&=4 \\testnumber\\charcategory`\\^=7 "
      "\\testnumber\\charcategory`\\_=8 \\testnumber\\charcategory`\\^^I=10 ok\\endtest\\endtest\\endtest\\endtest\\endtest}\n"
      "\\report{\\valueof\\catletter\\valueof\\catother\\valueof\\catactive}\n"
      "\\calendaryear=2001 \\calendarmonth=3 \\calendarday=3 \\report{\\rundate}\\endrun\n",
      0);
  EXPECT_NE(out.find(" (a,b)xy[] opening brace character { closing brace character } ok 111213 2001/3/3 )"),
            std::string::npos)
      << out;
}

}  // namespace
