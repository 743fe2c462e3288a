// The base format (macros/base.vyk): an INI run dumps it, and normal runs
// load it by the program's default format name from the current folder.
// Shown: the categories it sets, registers handed out by name from 20 up
// (each kind on its own; the format itself takes the first counter and the
// first length), the end of a kind, the everyday macros, and a document
// typeset in its fonts with the page number in each footer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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
                     " \\counter21 \\counter22 \\length21 \\glue20 \\mathglue20 \\tokens20"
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

// A document of two pages in the commands of the format: the fonts it
// loads, the heading, the centred line and the page break.
const char* const two_pages =
    "\\centred{\\bold Title}\\section{One}Some {\\italic words} in a paragraph.\\smallgap\n"
    "Another paragraph.\\newpage\\section{Two}Text.\n"
    "\\report{[\\valueof\\counter0/\\valueof\\sectionnumber/\\valueof\\linelength/\\valueof\\pagelength]}"
    "\\endrun\n";

// The output of a reader of the PDF files (standard output and error).
std::string reader(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return "(not run)";
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// By default the document becomes a PDF file whose fonts are embedded
// subsets of the URW fonts; the readers find the words and the page
// numbers.
TEST_F(BaseFormat, ADocumentBecomesAPdfFileWithEmbeddedSubsets) {
  const std::string out = run_document(two_pages, 0);
  EXPECT_NE(out.find("Output written on doc.pdf (2 pages"), std::string::npos) << out;
  const std::string pdf = (dir / "doc.pdf").string();
  if (reader("pdffonts -v").find("pdffonts version") == std::string::npos) GTEST_SKIP() << "no PDF readers";
  const std::string fonts = reader("pdffonts " + pdf);
  for (const char* font : {"NimbusRoman-Regular", "NimbusRoman-Italic", "NimbusRoman-Bold"})
    EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-F]{6}\\+" + std::string(font) + " +Type 1 +Custom +yes +yes ")))
        << fonts;
  const std::string text = reader("pdftotext " + pdf + " -");
  for (const char* words : {"Title", "One", "Some words in a paragraph.", "Another paragraph.", "Two", "Text.", "1\n",
                            "2\n"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;
  EXPECT_NE(reader("qpdf --check " + pdf).find("No syntax or stream encoding errors"), std::string::npos);
  EXPECT_EQ(reader("pdftoppm -r 20 -png " + pdf + " " + (dir / "page").string()), "");
}

// The same document as DVI: each page ends with its footer, the page
// number set in the roman font.
TEST_F(BaseFormat, ADocumentIsTypesetWithPageNumbersInTheFooter) {
  const std::string out = run_document(std::string("\\pdfmode=0 ") + two_pages, 0);
  EXPECT_NE(out.find("[1] [2/2/426.79134pt/640.187pt] [2] )"), std::string::npos) << out;
  EXPECT_NE(out.find("Output written on doc.dvi (2 pages"), std::string::npos) << out;
  const fs::path vykdvi = fs::path(VYK_BUILD_DATA_DIR).parent_path() / "tools" / "vykdvi" / "vykdvi";
  if (!fs::exists(vykdvi)) GTEST_SKIP() << "vykdvi is not built";
  const std::string cmd = vykdvi.string() + " dump " + (dir / "doc.dvi").string() + " " +
                          VYK_BUILD_DATA_DIR + " > " + (dir / "dump.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << pr::read_file(dir / "dump.txt");
  const std::string dump = pr::read_file(dir / "dump.txt");
  for (const char* font : {"\"NimbusRoman-Regular\"", "\"NimbusRoman-Italic\"", "\"NimbusRoman-Bold\""})
    EXPECT_NE(dump.find(font), std::string::npos) << font;
  // The last character of each page is its number in the footer.
  std::vector<std::string> last;
  std::string prev;
  size_t at = 0;
  while (at < dump.size()) {
    const size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    if (line.find(" set_char ") != std::string::npos) prev = line.substr(line.rfind(' ') + 1);
    if (line.find(" eop") != std::string::npos) last.push_back(prev);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  EXPECT_EQ(last, (std::vector<std::string>{"49", "50"}));
}

}  // namespace
