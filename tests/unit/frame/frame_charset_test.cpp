// Character sets: the default tables, translation-file lines and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/charset.h"
#include "frame/options.h"
#include "vykpath/vykpath.h"

namespace {

// Identity maps and 32..126 printable, as setupcharset's first step leaves them.
void identity_tables() {
  for (int k = 0; k < 256; ++k) {
    // A translation line sets xord at its source code and xchr at its destination, so the two
    // tables are inverse to each other here.
    xord[k] = xchr[k] = static_cast<uint8_t>(k);
    isprintable[k] = k >= 32 && k <= 126;
  }
}

// For the default tables the result is 95, the codes 32 to 126.
int printable_count() {
  int n = 0;
  for (bool p : isprintable) n += p;
  return n;
}

// Holds the whole effect of one line: the test compares all 256 codes, so a change that is not
// listed here fails too.
struct TranslationLineCase {
  const char* name;
  const char* line;
  int source, dest;           // a mapping the line makes (-1: none)
  int printable;              // a code the line makes printable (-1: none)
  const char* message;        // the text on standard error
};

// Leaves the tables as an identity translation for the tests that follow.
class FrameTranslationLine : public testing::Test {
 protected:
  void TearDown() override { identity_tables(); }
};

TEST_F(FrameTranslationLine, GoodAndBadLines) {
  // Numbers follow C notation: 0241 is 2 * 64 + 4 * 8 + 1 = 161, and 0101 is 65. One too large for
  // an int is reported as 2147483647, the largest int.
  const TranslationLineCase cases[] = {
      {"hexadecimal pair", "0x80 0xC4", 0x80, 0xC4, 0xC4, ""},
      {"decimal pair", "  161\t65 trailing text", 161, 65, 65, ""},
      {"octal pair", "0241 0101", 161, 65, 65, ""},
      {"single number", "161", -1, -1, 161, ""},
      {"single number and comment", "161 % 162", -1, -1, 161, ""},
      {"comment line", "% 128 196", -1, -1, -1, ""},
      {"blank line", "   \t ", -1, -1, -1, ""},
      {"source out of range", "300 65", -1, -1, -1, "t.xlt:7: Destination charcode 300 <0 or >255.\n"},
      {"destination out of range", "65 256", -1, -1, 65, "t.xlt:7: Destination charcode 256 <0 or >255.\n"},
      {"negative source", "-1 65", -1, -1, -1, "t.xlt:7: Destination charcode -1 <0 or >255.\n"},
      {"huge source", "99999999999999999999 65", -1, -1, -1,
       "t.xlt:7: Destination charcode 2147483647 <0 or >255.\n"},
      {"starts with a letter", "abc 12", -1, -1, -1, "t.xlt:7: Expected numeric constant, not `abc 12'.\n"},
      {"second number unusable", "200 x7", -1, -1, 200, "t.xlt:7: Expected numeric constant, not `x7'.\n"},
  };
  for (const auto& c : cases) {
    // Mappings add up from line to line, so each case has to start from clean tables.
    identity_tables();
    // The function is given a writable buffer, which a string literal must not be used as.
    std::string line = c.line;
    testing::internal::CaptureStderr();
    apply_translation_line("t.xlt", 7, line.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    for (int k = 0; k < 256; ++k) {
      EXPECT_EQ(xord[k], k == c.source ? c.dest : k) << c.name << " xord " << k;
      // For 0x80 0xC4 only xchr[0xC4] changes, to 0x80, while xchr[0x80] keeps its own code.
      EXPECT_EQ(xchr[k], k == c.dest && c.source >= 0 ? c.source : k) << c.name << " xchr " << k;
      // A pair makes its destination printable. When the second number is missing or unusable, the
      // first one becomes printable instead and nothing is mapped, as with 200 x7.
      EXPECT_EQ(isprintable[k], (k >= 32 && k <= 126) || k == c.printable) << c.name << " printable " << k;
    }
  }
}

class FrameTranslationFile : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("frame_charset_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Drops the translation file name set by the test, so that it does not reach the next one.
    reset_options();
    identity_tables();
    std::filesystem::remove_all(dir);
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(FrameTranslationFile, FileChangesTheTablesAndKeepsItsName) {
  const std::string path = write("latin.xlt", "% a translation\n0x80 0xC4\n\n161\nbad line\n");
  const std::string request = (dir / "latin").string();  // extension added
  // A heap copy, because setupcharset replaces this variable: with the full path when the file is
  // found, with null when it is not.
  translate_filename = xstrdup(request.c_str());
  testing::internal::CaptureStderr();
  setupcharset();
  const std::string err = testing::internal::GetCapturedStderr();
  // Comments and blank lines count in the line number, so the bad line is the fifth. The lines
  // before it stay in force.
  EXPECT_EQ(err, path + ":5: Expected numeric constant, not `bad line'.\n");
  EXPECT_EQ(xord[0x80], 0xC4);
  EXPECT_EQ(xchr[0xC4], 0x80);
  EXPECT_TRUE(isprintable[0xC4]);
  EXPECT_FALSE(isprintable[0x80]);
  EXPECT_TRUE(isprintable[161]);
  EXPECT_EQ(xord[161], 161);
  // The two extra codes are 0xC4, the destination of the pair, and 161, which stands alone on its
  // line.
  EXPECT_EQ(printable_count(), 95 + 2);  // the locale adds nothing while a file is in force
  ASSERT_NE(translate_filename, nullptr);
  EXPECT_EQ(std::string(translate_filename), path);
}

TEST_F(FrameTranslationFile, NameWithExtensionIsSearchedUnchanged) {
  write("codes.map", "65 66\n");
  // This name already has an extension, so .xlt is not added; the mapping below shows that
  // codes.map itself was read.
  const std::string request = (dir / "codes.map").string();
  translate_filename = xstrdup(request.c_str());
  setupcharset();
  EXPECT_EQ(xord[65], 66);
}

TEST_F(FrameTranslationFile, MissingFileWarnsAndLeavesDefaults) {
  const std::string request = (dir / "absent").string();
  translate_filename = xstrdup(request.c_str());
  testing::internal::CaptureStderr();
  setupcharset();
  // The warning names the file with the extension that was tried, not the name as requested.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: Could not open char translation file `" + request + ".xlt'.\n");
  EXPECT_EQ(translate_filename, nullptr);
  EXPECT_EQ(printable_count(), 95);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(xord[k], k);
    EXPECT_EQ(xchr[k], k);
  }
}

TEST(FrameCharset, InitialTablesWithoutTranslationFile) {
  // Clears any translation file name first, so that the tables come from the defaults alone.
  reset_options();
  initialize_charset();
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(xord[k], k);
    EXPECT_EQ(xchr[k], k);
  }
  // The tests run in the C locale: exactly the visible ASCII codes print.
  EXPECT_TRUE(isprintable[' ']);
  EXPECT_TRUE(isprintable['~']);
  EXPECT_FALSE(isprintable[127]);
  EXPECT_FALSE(isprintable[31]);
  EXPECT_FALSE(isprintable[200]);
}

}  // namespace
