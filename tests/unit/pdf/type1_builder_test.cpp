// The subsetter on builder fonts (tests/fonts/type1, made by tools/vykt1):
// the cases no URW glyph reaches. Flex and hint replacement through the
// othersubrs, lenIV 2, seac, a synthetic font, refused charstrings, fatal
// ones, and a built-in encoding made with the copying forms.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fixtures/type1_fixture.h"

using namespace type1_fixture;

namespace {

std::string builder_font(const std::string& name) { return std::string(VYK_BUILD_DATA_DIR) + "/test-t1-" + name + ".pfb"; }

using names = std::vector<std::string>;

class BuilderFont : public Type1Test {
 protected:
  // A subset of the font for the codes; its sections, with the library's
  // messages in *messages.
  sections subset(const std::string& font, const std::vector<int>& codes, std::string* messages) {
    // Codes index this table directly, so they must lie in 0..255. They come as int because a
    // plain char may be signed, and then 193 or 194 would be a negative index.
    bool used[256] = {};
    for (int c : codes) used[c] = true;
    t1_request r = subset_of(builder_font(font), used);
    testing::internal::CaptureStdout();
    // An ASSERT cannot be used in a function that returns a value. With EXPECT a failure is
    // recorded and the capture below is still closed, which the next CaptureStdout needs.
    EXPECT_TRUE(writet1(r));
    *messages = testing::internal::GetCapturedStdout();
    return take_font();
  }
};

TEST_F(BuilderFont, SubsetsHoldWhatTheGlyphsReach) {
  struct row {
    const char* what;
    std::string font;
    std::vector<int> codes;
    names glyphs, subrs;
    // This is the highest kept subroutine number plus one, not the number of entries. The 'H' row
    // keeps 0 to 3 and 5, which is five entries, but expects 6, because subroutine 5 keeps the
    // number its callers use.
    const char* subr_count;  // the Subrs line written
  } rows[] = {
      {"a glyph of its own", "flex", {'A'}, {".notdef", "A"}, {"0", "1", "2", "3"}, "/Subrs 4 array"},
      {"flex through othersubrs 0-2", "flex", {'F'}, {".notdef", "F"}, {"0", "1", "2", "3"}, "/Subrs 4 array"},
      {"hint replacement through othersubr 3 and pop", "flex", {'H'}, {".notdef", "H"},
       {"0", "1", "2", "3", "5"}, "/Subrs 6 array"},
      {"a subroutine called directly, lower ones unused", "flex", {'B'}, {".notdef", "B"},
       {"0", "1", "2", "3", "6"}, "/Subrs 7 array"},
      {"lenIV 2", "leniv2", {'A'}, {".notdef", "A"}, {"0", "1", "2", "3", "4"}, "/Subrs 5 array"},
      {"seac pulls base and accent", "seac", {193}, {".notdef", "A", "Aacute", "acute"},
       {"0", "1", "2", "3"}, "/Subrs 4 array"},
      {"seac with an accent code beyond 255", "seac", {194}, {".notdef", "A", "Abar"},
       {"0", "1", "2", "3"}, "/Subrs 4 array"},
      {"a synthetic font keeps every glyph and subroutine", "synthetic", {'B'}, {".notdef", "A", "B"},
       {"0", "1", "2", "3", "4"}, "/Subrs 5 array"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string messages;
    sections s = subset(r.font, r.codes, &messages);
    EXPECT_EQ(messages.find("Warning"), std::string::npos) << messages;
    EXPECT_EQ(entries(s, "glyph"), r.glyphs);
    EXPECT_EQ(entries(s, "subr"), r.subrs);
    EXPECT_NE(s.plain.find(r.subr_count), std::string::npos);
    // each table's opening line once, with its new count
    EXPECT_EQ(s.plain.find("/Subrs"), s.plain.rfind("/Subrs"));
    // find and rfind also agree when the text is absent, as both then give npos. The next check,
    // which needs the line with its count, rules that out.
    EXPECT_EQ(s.plain.find("/CharStrings"), s.plain.rfind("/CharStrings"));
    // Unlike the Subrs count this is the plain number of glyphs kept: 4 for the seac row with code
    // 193, where one used code brings in two components and .notdef is added.
    EXPECT_NE(s.plain.find("/CharStrings " + std::to_string(r.glyphs.size()) + " dict"), std::string::npos);
    EXPECT_NE(s.plain.find("mark currentfile closefile\n"), std::string::npos);
  }
}

TEST_F(BuilderFont, RefusedCharstringsAreLeftOutWithAWarning) {
  struct row {
    int code;
    // Used as a regular expression, so the literal parentheses of the message are escaped.
    const char* warning;
  } rows[] = {
      {'a', "CharString: command not valid: 35"},
      {'b', "CharString: command value out of range: 72"},
      {'c', "CharString: invalid access \\(2\\) to stack \\(1 entries\\)"},
      {'d', "CharString: invalid access \\(7\\) to stack \\(4 entries\\)"},
      {'e', "CharString: invalid access \\(1\\) to stack \\(0 entries\\)"},
      {'f', "CharString: subroutines nested deeper than 10"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.warning);
    std::string messages;
    // 'A' is a good glyph of the same font. Asking for it together with the bad one shows that a
    // refusal drops just that glyph and that the subset is still written.
    sections s = subset("invalid", {'A', r.code}, &messages);
    EXPECT_TRUE(std::regex_search(messages, std::regex(std::string("Warning: .*") + r.warning))) << messages;
    EXPECT_EQ(entries(s, "glyph"), (names{".notdef", "A"}));
  }
}

TEST_F(BuilderFont, FatalCharstringsEndTheRun) {
  struct row {
    int code;
    const char* error;
  } rows[] = {
      {'x', "CharString: less arguments on stack \\(1\\) than required \\(2\\)"},
      {'y', "Subrs array: entry index out of range \\(99\\)"},
      {'z', "Subrs: entry `5' is not valid"},
  };
  for (const row& r : rows) {
    bool used[256] = {};
    used[r.code] = true;
    t1_request req = subset_of(builder_font("invalid"), used);
    // The statement runs in a child process, so the exit does not end the test program.
    // EXPECT_EXIT matches the child's error stream only, hence the dup2 that sends standard output
    // there before writet1 prints.
    EXPECT_EXIT((dup2(2, 1), writet1(req)), ::testing::ExitedWithCode(255), std::string("Error: .*") + r.error);
  }
}

TEST_F(BuilderFont, CopyingFormsOfTheBuiltInEncoding) {
  // Reading the encoding fills the t1_builtin_ globals, so this has to succeed before the checks
  // below mean anything.
  ASSERT_EQ(t1_read_enc(builder_font("encoding")), 1);
  EXPECT_FALSE(t1_builtin_standard);
  struct row {
    int code;
    const char* name;
  } rows[] = {
      {0, "C"},          {5, "D"},        // 250..255 copied to 0..5: ends at 255
      {254, "A"},        {255, "B"},      // 65..66 copied to 254..255: ends at 255
      {10, ".notdef"},                    // 251..256 reaches past 255: skipped
      {67, ".notdef"},                    // from code 300: skipped
      {68, "B"},         {250, "C"},
  };
  for (const row& r : rows) EXPECT_EQ(t1_builtin_glyph_names[r.code], r.name) << r.code;
  // the subset's encoding names the used codes only
  std::string messages;
  // By the table above, code 0 is C and code 68 is B. The Encoding lines therefore follow the
  // codes, C before B, while the glyph list expected below has B before C.
  sections s = subset("encoding", {0, 68}, &messages);
  EXPECT_NE(s.clear.find("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                         "dup 0 /C put\ndup 68 /B put\nreadonly def\n"),
            std::string::npos)
      << s.clear;
  EXPECT_EQ(entries(s, "glyph"), (names{".notdef", "B", "C"}));
}

// The builder fonts are good fonts for a real reader, and so are their
// subsets: both render alike.
TEST_F(BuilderFont, SubsetsRenderLikeTheWholeFont) {
  if (!have_readers()) GTEST_SKIP() << "poppler-utils is not installed";
  struct row {
    // The doubled backslash leaves an octal escape in the text: \301 is 3 * 64 + 1 = 193, the
    // accented glyph made with seac.
    std::string font, text;
  } rows[] = {{"flex", "ABFH"}, {"leniv2", "AB"}, {"seac", "A\\301"}, {"synthetic", "AB"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.font);
    bool used[256] = {};
    // One set of codes serves all four fonts and covers each text above.
    for (int c : {65, 66, 70, 72, 193}) used[c] = true;
    t1_request sub = subset_of(builder_font(r.font), used);
    ASSERT_TRUE(writet1(sub));
    // No font is passed here, so the call has to come after the writet1 whose result it wraps and
    // before the next one.
    write_file(dir + "/sub.pdf", pdf_of_font("ABCDEF+" + std::string("VykTest"), r.text, ""));
    // A copy of the subset's request, so that the two runs differ in the mode alone.
    t1_request whole = sub;
    whole.mode = t1_embed_whole;
    ASSERT_TRUE(writet1(whole));
    write_file(dir + "/whole.pdf", pdf_of_font("VykTest", r.text, ""));
    EXPECT_EQ(run("pdftoppm -r 72 -png " + dir + "/sub.pdf " + dir + "/sub && pdftoppm -r 72 -png " + dir +
                  "/whole.pdf " + dir + "/whole"),
              "");
    std::string a = file_text(dir + "/sub-1.png"), b = file_text(dir + "/whole-1.png");
    // Guards the comparison below, which two empty results would also pass.
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a, b);
  }
}

}  // namespace
