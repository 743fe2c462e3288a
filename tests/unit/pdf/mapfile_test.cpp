// Font map lines (their fields, limits and refusals), the first entry of a
// metric name kept, and encoding files (names, their limit, bad syntax).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpdf/mapfile.h"
#include "libpdf/writeenc.h"

namespace {

// One map line and the entry it should give. For a refused line the fields after the verdict are
// not compared, so their zeros and empty strings say nothing about the entry.
struct map_case {
  const char* line;
  bool accepted;
  const char* ps, *enc, *file;
  int flags, slant, extend;
  bool whole, subset;
};

// Slant and extend are kept in thousandths: "-0.25 SlantFont" gives -250 and "1.2 ExtendFont"
// gives 1200. Without a number on the line the flags come out as 4, an explicit 34 replaces that,
// and an unset slant or extend is 0.
TEST(MapFile, LinesGiveTheirFieldsOrAreRefused) {
  const map_case cases[] = {
      // subset, whole and standard entries
      {"cmr A-Font <a.enc <a.t1", true, "A-Font", "a.enc", "a.t1", 4, 0, 0, false, true},
      {"cmr A-Font <<a.pfb <[a.txt", true, "A-Font", "a.txt", "a.pfb", 4, 0, 0, true, false},
      {"tr Times-Roman", true, "Times-Roman", "", "", 4, 0, 0, false, false},
      {"tr Times-Roman 34", true, "Times-Roman", "", "", 34, 0, 0, false, false},
      {"x X \" -0.25 SlantFont 1.2 ExtendFont \" <x.t1", true, "X", "", "x.t1", 4, -250, 1200, false, true},
      // slant and extend limits
      {"x X \"1 SlantFont\" <x.t1", true, "X", "", "x.t1", 4, 1000, 0, false, true},
      {"x X \"1.001 SlantFont\" <x.t1", false, "", "", "", 0, 0, 0, false, false},
      {"x X \"2 ExtendFont\" <x.t1", true, "X", "", "x.t1", 4, 0, 2000, false, true},
      {"x X \"0 ExtendFont\" <x.t1", false, "", "", "", 0, 0, 0, false, false},
      {"x X \"SlantFont\" <x.t1", false, "", "", "", 0, 0, 0, false, false},
      {"tr Times-Roman \".2 SlantFont\"", false, "", "", "", 0, 0, 0, false, false},
      // malformed lines
      {"x X \"0.2 SlantFont <x.t1", false, "", "", "", 0, 0, 0, false, false},
      {"x X < ", false, "", "", "", 0, 0, 0, false, false},
      {"x X <a.enc <b.enc", false, "", "", "", 0, 0, 0, false, false},
      {"x X <a.t1 <b.t1", false, "", "", "", 0, 0, 0, false, false},
      {"x X 4 5", false, "", "", "", 0, 0, 0, false, false},
      {"x X Y", false, "", "", "", 0, 0, 0, false, false},
      {"x", false, "", "", "", 0, 0, 0, false, false},
      {"x X 12a", false, "", "", "", 0, 0, 0, false, false},
  };
  for (const map_case& c : cases) {
    SCOPED_TRACE(c.line);
    fm_entry e;
    std::string error;
    // ASSERT ends the test on a wrong verdict, so the fields of an entry that was not filled are
    // never compared.
    ASSERT_EQ(fm_parse_line(c.line, &e, &error), c.accepted);
    if (!c.accepted) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(e.ps_name, c.ps);
    EXPECT_EQ(e.enc_name, c.enc);
    EXPECT_EQ(e.font_file, c.file);
    EXPECT_EQ(e.flags, c.flags);
    EXPECT_EQ(e.slant, c.slant);
    EXPECT_EQ(e.extend, c.extend);
    EXPECT_EQ(e.whole, c.whole);
    EXPECT_EQ(e.subset, c.subset);
  }
}

TEST(MapFile, CommentsAndBlankLinesAreSkippedWithoutAnError) {
  for (const char* line : {"", "   ", "% note", "# note", "; note", "* note"}) {
    fm_entry e;
    // The text starts non-empty so that the check below proves the parser empties it. False with
    // an empty error marks a skipped line, false with a message a refused one.
    std::string error = "x";
    EXPECT_FALSE(fm_parse_line(line, &e, &error));
    EXPECT_TRUE(error.empty()) << line;
  }
}

TEST(MapFile, TheFirstEntryOfAMetricNameIsKept) {
  // Emptied first so that index 0 is this test's own entry, and again at the end so that the entry
  // does not stay behind.
  initialize_mapfile();
  fm_entry a, b;
  std::string error;
  ASSERT_TRUE(fm_parse_line("dup First", &a, &error));
  ASSERT_TRUE(fm_parse_line("dup Second", &b, &error));
  EXPECT_TRUE(fm_add_entry(a));
  EXPECT_FALSE(fm_add_entry(b));
  EXPECT_EQ(fm_entry_at(0).ps_name, "First");
  initialize_mapfile();
}

TEST(MapFile, ExpandedInstancesNameTheirOwnFontFiles) {
  struct name_case {
    const char* file;
    integer expansion;
    const char* expanded;
  };
  // The signed expansion goes in front of the last dot, so "a.b.t1" at 5 becomes "a.b+5.t1". A
  // name without a dot gets it at the end, and 0 leaves the name as it is.
  for (const name_case& c : {name_case{"serif10.pfb", 20, "serif10+20.pfb"},
                             name_case{"serif10.pfb", -10, "serif10-10.pfb"},
                             name_case{"a.b.t1", 5, "a.b+5.t1"}, name_case{"plain", 20, "plain+20"},
                             name_case{"serif10.pfb", 0, "serif10.pfb"}})
    EXPECT_EQ(fm_expanded_file_name(c.file, c.expansion), c.expanded) << c.file << " " << c.expansion;
}

std::string encoding_text(int names) {
  std::string t = "% comment\n/Enc [ % names follow\n";
  // Multiples of 3 become .notdef and the rest carry their index, so a position can be checked:
  // slot 1 is g1, and slot 255, being 3 * 85, is .notdef.
  for (int k = 0; k < names; ++k) t += k % 3 == 0 ? "/.notdef " : "/g" + std::to_string(k) + "\n";
  return t + "] def\n";
}

TEST(Encodings, UpTo256NamesAreReadAndMoreAreRefused) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(enc_parse(encoding_text(256), &names, &error)) << error;
  ASSERT_EQ(names.size(), 256u);
  EXPECT_EQ(names[0], ".notdef");
  EXPECT_EQ(names[1], "g1");
  EXPECT_EQ(names[255], ".notdef");
  EXPECT_FALSE(enc_parse(encoding_text(257), &names, &error));
  EXPECT_EQ(error, "more than 256 names");
}

TEST(Encodings, BadSyntaxIsRefused) {
  std::vector<std::string> names;
  std::string error;
  for (const char* text : {"/Enc /a /b ]", "/Enc [ /a /b", "/Enc [ a ]", "[ /a ]"}) {
    // Cleared each time, or the message of the previous text would satisfy the check. The texts
    // lack, in turn, the opening bracket, the closing one, the slash of a name and the encoding's
    // own name.
    error.clear();
    EXPECT_FALSE(enc_parse(text, &names, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
