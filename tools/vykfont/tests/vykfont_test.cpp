// vykfont: descriptions, assembly, the checker's rules and the AFM import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/vykfont/afm.h"
#include "tools/vykfont/desc.h"
#include "tools/vykfont/tfm.h"

namespace {

using namespace vykfont;
namespace fs = std::filesystem;

// Runs descriptions through reading, assembly and checking in memory, and compares the outcome
// with known rules and numbers. The descriptions are either stored under this directory or written
// to the temporary directory by the test itself. Most results are judged by the checker's message;
// where the layout matters, small readers pick counts and words out of the bytes. The import tests
// need an installed font package and skip themselves when its Roman metrics are absent.
const std::string fonts_dir = VYKFONT_TEST_FONTS;

// An empty result means that either reading or assembly failed, and err, when given, receives the
// message of whichever it was. Assembly is not tried after a failed read.
std::vector<uint8_t> make_from(const std::string& path, std::string* err = nullptr) {
  font_spec font;
  std::string error;
  std::vector<uint8_t> bytes;
  if (read_description(path, font, error)) bytes = assemble(font, error);
  if (err) *err = error;
  return bytes;
}

std::string write_desc(const std::string& name, const std::string& text) {
  const fs::path p = fs::path(::testing::TempDir()) / name;
  // The stream is a temporary, so it is closed and its text is on disk before the path is returned
  // to be read.
  std::ofstream(p) << text;
  return p.string();
}

// Reads the k-th 32-bit word from the start of the file, high byte first. The bytes are widened to
// unsigned before shifting, since a byte of 128 or more shifted by 24 would not fit an int.
uint32_t word(const std::vector<uint8_t>& b, size_t k) {
  return (uint32_t{b[4 * k]} << 24) | (uint32_t{b[4 * k + 1]} << 16) | (uint32_t{b[4 * k + 2]} << 8) | b[4 * k + 3];
}
// The k-th 16-bit count at the head of the file, high byte first. The tests use 1 for the header
// length, 2 and 3 for the first and last character, 4 to 7 for the widths, heights, depths and
// italics, and 8 for the lig/kern words.
int count(const std::vector<uint8_t>& b, int k) { return b[2 * k] * 256 + b[2 * k + 1]; }

TEST(Vykfont, TheTestFontsAreGood) {
  for (const char* n : {"grid", "ligkern", "boundary", "boundary-real", "big", "fewparams", "empty", "longer"}) {
    const std::vector<uint8_t> b = make_from(fonts_dir + "/" + n + ".desc");
    ASSERT_FALSE(b.empty()) << n;
    EXPECT_EQ(check_file(b), "") << n;
  }
}

TEST(Vykfont, EachBrokenFileBreaksItsOwnRule) {
  // Each pair is a file name and a piece of the message expected for it. Two files may share a
  // piece, as with the character range.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"count-byte", "first byte of count lf"}, {"char-range", "character range"},
      {"ec-big", "character range"}, {"length", "lf does not equal"},
      {"no-widths", "table is empty"}, {"header-short", "fewer than two words"},
      {"dsize-negative", "design size is negative"}, {"dsize-small", "below 1pt"},
      {"width-index", "width index"}, {"height-index", "height index"},
      {"depth-index", "depth index"}, {"italic-index", "italic index"},
      {"lig-start", "program starts beyond"}, {"ext-index", "recipe index"},
      {"next-range", "outside bc..ec"}, {"chain-cycle", "comes back to its start"},
      {"fixword", "a dimension is 16"}, {"kern-fixword", "a kern is 16"},
      {"param-fixword", "a parameter is 16"}, {"zero-entry", "first width, height"},
      {"indirection", "indirection points beyond"}, {"lig-next", "names a character the font lacks"},
      {"lig-result", "makes a character the font lacks"}, {"kern-index", "kern beyond the kerns"},
      {"skip", "skips past the end"}, {"ext-piece", "names a piece"},
      {"ext-repeat", "repeated piece"}, {"short", "shorter than lf words"},
  };
  size_t files = 0;
  // Adds 1 for each entry except `base`, which is no case of its own. A file added without a line
  // in the table above makes the next check fail.
  for (const auto& e : fs::directory_iterator(fonts_dir + "/broken")) files += e.path().stem() != "base";
  EXPECT_EQ(files, cases.size()) << "every broken file has its case";
  for (const auto& [name, rule] : cases) {
    const std::vector<uint8_t> b = make_from(fonts_dir + "/broken/" + name + ".desc");
    // A damaged file must still be assembled: the fault is for check_file() to find, not for the
    // assembler to refuse.
    ASSERT_FALSE(b.empty()) << name;
    EXPECT_NE(check_file(b).find(rule), std::string::npos) << name << ": " << check_file(b);
  }
}

TEST(Vykfont, LigatureLoopsAreFound) {
  // 65 and 66 are the codes of A and B.
  EXPECT_NE(check_file(make_from(fonts_dir + "/loop.desc")).find("loops on the pair 65 66"), std::string::npos);
  // |=: replaces the right character: B after A becomes C, C after A becomes B.
  const std::string d = write_desc("loop2.desc",
                                   "param space 1\nchar A width 1\nchar B width 1\nchar C width 1\n"
                                   "lig A B |=: C\nlig A C |=: B\n");
  EXPECT_NE(check_file(make_from(d)).find("loops"), std::string::npos);
  // The pair is replaced by a single A, so A B B becomes A B and then A: each step shortens the
  // text and the rule comes to an end.
  const std::string ok = write_desc("noloop.desc", "param space 1\nchar A width 1\nchar B width 1\nlig A B =: A\n");
  EXPECT_EQ(check_file(make_from(ok)), "") << "=: consumes the right character";
}

TEST(Vykfont, HeightsAndDepthsAreReducedToFifteenValues) {
  std::string d = "param space 1\n";
  // Forty characters, codes 42 to 81, each with its own width, height and depth. Heights run from
  // 1 to 391 and depths from 1 to 196, far more values than the 15 nonzero ones a 4-bit index can
  // reach.
  for (int k = 0; k < 40; ++k)
    d += "char " + std::to_string(32 + k + 10) + " width " + std::to_string(100 + k) + " height " +
         std::to_string(10 * k + 1) + " depth " + std::to_string(5 * k + 1) + "\n";
  const std::vector<uint8_t> b = make_from(write_desc("many.desc", d));
  ASSERT_FALSE(b.empty());
  // The 40 widths and the zero entry.
  EXPECT_EQ(count(b, 4), 41) << "every width kept";
  EXPECT_EQ(count(b, 5), 16) << "15 heights and the zero entry";
  EXPECT_EQ(count(b, 6), 16);
  EXPECT_EQ(check_file(b), "");
}

TEST(Vykfont, LongProgramsStartThroughIndirections) {
  std::string d = "param space 1\n";
  for (int c = 65; c < 91; ++c) d += "char " + std::to_string(c) + " width 500\n";
  // 26 letters on each side give 676 kerns. The amount depends on the left letter alone, from -5
  // for A to -30 for Z.
  for (int a = 65; a < 91; ++a)
    for (int b = 65; b < 91; ++b) d += "kern " + std::to_string(a) + " " + std::to_string(b) + " -" + std::to_string(a - 60) + "\n";
  const std::vector<uint8_t> b = make_from(write_desc("kerns.desc", d));
  ASSERT_FALSE(b.empty());
  // A character's program start is one byte, so a table of more than 256 words makes sure that
  // some programs lie out of its direct reach.
  EXPECT_GT(count(b, 8), 256);
  EXPECT_EQ(check_file(b), "");
}

TEST(Vykfont, ValuesAreFixWordsRoundedToNearest) {
  EXPECT_EQ(fix_of_thousandths(444), 465568);  // 465567.744
  // A quarter of 2^20 is a whole number, so this tests the sign without any rounding.
  EXPECT_EQ(fix_of_thousandths(-250), -262144);
  EXPECT_EQ(fix_of_thousandths(500), fix_one / 2);
}

TEST(Vykfont, BoundaryCharacterOpensTheProgram) {
  const std::vector<uint8_t> b = make_from(fonts_dir + "/boundary.desc");
  const size_t lh = static_cast<size_t>(count(b, 1)), bc = static_cast<size_t>(count(b, 2)),
               ec = static_cast<size_t>(count(b, 3));
  // Finds the lig/kern table in words: 6 for the twelve counts, the header, one for each code from
  // bc to ec, then the four dimension tables added by the loop.
  size_t lk = 6 + lh + ec - bc + 1;
  for (int k = 4; k < 8; ++k) lk += static_cast<size_t>(count(b, k));
  // The shift drops the lower two bytes, leaving the skip byte and the next character.
  EXPECT_EQ(word(b, lk) >> 16, 0xFFFFu) << "skip 255, next character 255";
  const uint32_t last = word(b, lk + static_cast<size_t>(count(b, 8)) - 1);
  EXPECT_EQ(last >> 24, 255u) << "the last word labels the left boundary's program";
}

TEST(Vykfont, DescriptionMistakesNameTheLine) {
  std::string err;
  EXPECT_TRUE(make_from(write_desc("bad1.desc", "param space 1\nchar A widht 5\n"), &err).empty());
  // The good first line is there to show that the number follows the lines and is not fixed at 1.
  EXPECT_NE(err.find("bad1.desc:2: unknown character field `widht'"), std::string::npos) << err;
  EXPECT_TRUE(make_from(write_desc("bad2.desc", "designsize 4096\n"), &err).empty());
  EXPECT_NE(err.find(":1: the design size"), std::string::npos) << err;
  // Each line is valid alone; the clash between a next character and a program shows only once
  // both are read.
  EXPECT_TRUE(make_from(write_desc("bad3.desc", "char A width 1 next B\nlig A A A\n"), &err).empty());
  EXPECT_NE(err.find("more than one of"), std::string::npos) << err;
  EXPECT_TRUE(make_from(write_desc("bad4.desc", "include nowhere.desc\n"), &err).empty());
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

TEST(Vykfont, ImportOfAnUrwFont) {
  const std::string afm = std::string(VYKFONT_URW_DIR) + "/NimbusRoman-Regular.afm";
  if (!fs::exists(afm)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  imported_font f;
  std::string error;
  ASSERT_TRUE(import_afm(afm, f, error)) << error;
  EXPECT_EQ(f.ps_name, "NimbusRoman-Regular");
  ASSERT_TRUE(f.font.chars['a']);
  EXPECT_EQ(f.font.chars['a']->width, 465568) << "444 units";
  EXPECT_EQ(f.encoding['a'], "a");
  // Standard encoding has quoteright at 39, so this name shows that the codes are not simply taken
  // from there.
  EXPECT_EQ(f.encoding[39], "quotesingle") << "printable ASCII keeps its codes";
  EXPECT_EQ(f.encoding[2], "fi");
  bool fi = false;
  // The result 2 is the code at which fi was found in the encoding above.
  for (const instruction& in : f.font.chars['f']->program) fi = fi || (!in.kern && in.next == 'i' && in.result == 2);
  EXPECT_TRUE(fi) << "f followed by i makes fi";
  EXPECT_EQ(f.font.params[1], fix_of_thousandths(250)) << "the space";
  const std::vector<uint8_t> b = assemble(f.font, error);
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_EQ(check_file(b), "");
  // The names are listed from code 0, which puts fi third and so at code 2, in agreement with the
  // ligature.
  EXPECT_NE(encoding_file("E", f.encoding).find("/E [\n/.notdef /ff /fi /fl"), std::string::npos);

  imported_font sym;
  ASSERT_TRUE(import_afm(std::string(VYKFONT_URW_DIR) + "/StandardSymbolsPS.afm", sym, error)) << error;
  EXPECT_EQ(sym.encoding[97], "alpha") << "a symbol font keeps its own codes";
}

TEST(Vykfont, AnExpandedImportStretchesTheHorizontalMetrics) {
  const std::string afm = std::string(VYKFONT_URW_DIR) + "/NimbusRoman-Regular.afm";
  if (!fs::exists(afm)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  imported_font base, wide, narrow;
  std::string error;
  ASSERT_TRUE(import_afm(afm, base, error)) << error;
  ASSERT_TRUE(import_afm(afm, wide, error, 20)) << error;
  ASSERT_TRUE(import_afm(afm, narrow, error, -20)) << error;
  // The factor applies to the AFM units before rounding: 444 * 1.02 is 452.88 thousandths.
  EXPECT_EQ(wide.font.chars['a']->width, fix_of_thousandths(444 * 1.02));
  EXPECT_EQ(narrow.font.chars['a']->width, fix_of_thousandths(444 * 0.98));
  EXPECT_EQ(wide.font.chars['a']->height, base.font.chars['a']->height) << "heights stay";
  EXPECT_EQ(wide.font.params[1], fix_of_thousandths(250 * 1.02)) << "the space";
  EXPECT_EQ(wide.font.params[4], base.font.params[4]) << "the x-height stays";
  // The kern of A and V, the first kern of A's program to V.
  auto kern_av = [](const imported_font& f) {
    for (const instruction& in : f.font.chars['A']->program)
      if (in.kern && in.next == 'V') return in.amount;
    // With no such kern the 0 returned here differs from the expected -130.56 thousandths, so the
    // comparison fails.
    return 0;
  };
  EXPECT_EQ(kern_av(wide), fix_of_thousandths(-128 * 1.02));
  EXPECT_FALSE(assemble(wide.font, error).empty()) << error;
}

}  // namespace
