// File search: suffixes, search paths from variables, the default list,
// names with a directory part, "//" subfolders and the must-exist rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fixture.h"

namespace {

using SearchTest = VykpathTest;

// Runs file searches against small folder trees and compares the exact name returned, so both the
// choice of file and its spelling are fixed. Each test writes files below the fixture's root, sets
// search variables or switches, then calls this wrapper, which frees the library's string and
// turns a miss into "(null)". With no variable set, the list starts at the current folder, which
// is why such hits begin with "./". Files are often added between calls, so a later lookup must
// see the changed tree.
std::string find(const std::string& name, int format, bool must_exist = true) {
  return take(vykp_find_file(name.c_str(), format, must_exist));
}

// One request run in a folder holding only the listed files. The name also becomes that folder's
// name, so it must be unique and usable as a path component.
struct SuffixCase {
  const char* name;
  std::vector<const char*> files;  // created in the current directory
  const char* request;
  int format;
  const char* expected;
};

TEST_F(SearchTest, SuffixesPerKind) {
  const SuffixCase cases[] = {
      {"suffix added", {"chap.vyk"}, "chap", vykp_vyk_format, "./chap.vyk"},
      {"suffix already given", {"chap.vyk"}, "chap.vyk", vykp_vyk_format, "./chap.vyk"},
      {"suffix preferred to bare name", {"doc", "doc.vyk"}, "doc", vykp_vyk_format, "./doc.vyk"},
      {"bare name when no suffixed file", {"README"}, "README", vykp_vyk_format, "./README"},
      {"other suffix kept, name as given", {"pic.png"}, "pic.png", vykp_vyk_format, "./pic.png"},
      {"given suffix not doubled", {"a.vyk.vyk"}, "a.vyk", vykp_vyk_format, "(null)"},
      {"tfm", {"serif10.tfm"}, "serif10", vykp_tfm_format, "./serif10.tfm"},
      {"type1 binary before ascii", {"f.pfa", "f.pfb"}, "f", vykp_type1_format, "./f.pfb"},
      {"type1 ascii", {"g.pfa"}, "g", vykp_type1_format, "./g.pfa"},
      {"truetype", {"t.ttf"}, "t", vykp_truetype_format, "./t.ttf"},
      {"virtual font", {"v.vf"}, "v", vykp_vf_format, "./v.vf"},
      {"translation", {"latin.xlt"}, "latin", vykp_framework_format, "./latin.xlt"},
      {"pool as named", {"halvune.pool"}, "halvune.pool", vykp_pool_format, "./halvune.pool"},
      {"map as named", {"fonts.map"}, "fonts.map", vykp_ps_header_format, "./fonts.map"},
      {"halvune formats", {"plain.ofmt", "plain.fmt"}, "plain", vykp_fmt_format, "./plain.ofmt"},
  };
  for (const SuffixCase& c : cases) {
    // A folder per case keeps earlier files out of the way; the current folder has to move with it
    // because the default list begins at ".".
    const fs::path dir = work / c.name;
    fs::create_directories(dir);
    fs::current_path(dir);
    for (const char* f : c.files) write(dir / f);
    EXPECT_EQ(find(c.request, c.format), c.expected) << c.name;
  }
}

// A folder with the right name and suffix must not end the search as a hit.
TEST_F(SearchTest, DirectoriesAreNotFiles) {
  fs::create_directories(work / "chap.vyk");
  EXPECT_EQ(find("chap", vykp_vyk_format), "(null)");
}

TEST_F(SearchTest, FontKindsTakeOnlyRegularFiles) {
  // A FIFO named as a font would block the run that opens it.
  ASSERT_EQ(::mkfifo((work / "pipe.tfm").c_str(), 0600), 0);
  // The same kind of pipe under an input suffix shows that the rule depends on the file kind asked
  // for, not on the pipe.
  ASSERT_EQ(::mkfifo((work / "pipe.vyk").c_str(), 0600), 0);
  EXPECT_EQ(find("pipe", vykp_tfm_format), "(null)");
  // Names with a folder skip the search path, so the regular-file rule has to hold on that route
  // as well.
  EXPECT_EQ(find((work / "pipe.tfm").string(), vykp_tfm_format), "(null)") << "with a folder";
  EXPECT_EQ(find("pipe", vykp_vyk_format), "./pipe.vyk") << "input files may be pipes";
}

// Both format files exist at first, so each answer reveals which suffix was chosen. An explicit
// suffix beats the one derived from the invocation name, and null returns to the derived one.
TEST_F(SearchTest, FormatSuffixFollowsTheProgram) {
  write(work / "plain.ofmt");
  write(work / "plain.fmt");
  vykp_set_program_name("/usr/local/bin/sorvanini", nullptr);
  EXPECT_EQ(find("plain", vykp_fmt_format), "./plain.fmt");
  vykp_set_program_name("halvune", "plain");  // the invocation decides, not the program name
  EXPECT_EQ(find("plain", vykp_fmt_format), "./plain.ofmt");
  vykp_set_format_suffix(".fmt");
  EXPECT_EQ(find("plain", vykp_fmt_format), "./plain.fmt");
  vykp_set_format_suffix(nullptr);
  vykp_set_program_name("unknown", nullptr);  // tells neither: both are tried
  // With the .ofmt file gone, finding plain.fmt proves that the second suffix is tried too.
  fs::remove(work / "plain.ofmt");
  EXPECT_EQ(find("plain", vykp_fmt_format), "./plain.fmt");
}

// Both folders hold both.vyk, so the first element must win. The second element ends in a slash,
// yet the result has just one slash before the file name.
TEST_F(SearchTest, ConfiguredPathIsSearchedInOrder) {
  write(root / "a" / "both.vyk");
  write(root / "b" / "both.vyk");
  write(root / "b" / "onlyb.vyk");
  write(work / "here.vyk");
  set("VYKINPUTS", (root / "a").string() + ":" + (root / "b").string() + "/");
  EXPECT_EQ(find("both", vykp_vyk_format), (root / "a" / "both.vyk").string());
  EXPECT_EQ(find("onlyb", vykp_vyk_format), (root / "b" / "onlyb.vyk").string());
  EXPECT_EQ(find("here", vykp_vyk_format), "(null)") << "\".\" is not in the configured path";
}

// Starts with the later folders and then adds a copy in the current one, so each step shows an
// earlier place taking over.
TEST_F(SearchTest, DefaultListIsCurrentThenBuildThenInstall) {
  write(build / "shared.tfm");
  write(install / "shared.tfm");
  write(install / "late.tfm");
  EXPECT_EQ(find("shared", vykp_tfm_format), (build / "shared.tfm").string());
  EXPECT_EQ(find("late", vykp_tfm_format), (install / "late.tfm").string());
  write(work / "shared.tfm");
  EXPECT_EQ(find("shared", vykp_tfm_format), "./shared.tfm");
  // Null for both folders removes them from the default list, leaving late.tfm out of reach
  // although it still exists.
  vykp_set_default_data_dirs(nullptr, nullptr);
  EXPECT_EQ(find("late", vykp_tfm_format), "(null)");
}

TEST_F(SearchTest, TypeOneFontsAreAlsoSoughtInTheSystemFolder) {
  const std::string system = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
  // The font comes from the system, not from the fixture, so the test is skipped where it is
  // absent.
  if (!fs::exists(system)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  // Found with both data folders still empty of it, so the system folder is part of the default
  // list for this kind.
  EXPECT_EQ(find("NimbusRoman-Regular", vykp_type1_format), system);
  write(build / "NimbusRoman-Regular.pfb");  // the data folders come first
  EXPECT_EQ(find("NimbusRoman-Regular", vykp_type1_format), (build / "NimbusRoman-Regular.pfb").string());
  set("VYKT1FONTS", ":");  // in the default list
  EXPECT_EQ(find("NimbusRoman-Regular.pfb", vykp_type1_format), (build / "NimbusRoman-Regular.pfb").string());
  set("VYKT1FONTS", (root / "mine").string());  // not in a path of one's own
  EXPECT_EQ(find("NimbusRoman-Regular", vykp_type1_format), "(null)");
  EXPECT_EQ(find("NimbusRoman-Regular", vykp_tfm_format), "(null)") << "only for Type 1 fonts";
}

// The position of the empty element decides the order. In ":mine" the defaults come first and
// build's x.vyk wins; in "mine:" the same request gives mine's copy, while y.vyk is still reached
// through the defaults.
TEST_F(SearchTest, EmptyElementStandsForTheDefaultList) {
  write(root / "mine" / "x.vyk");
  write(build / "x.vyk");
  write(build / "y.vyk");
  set("VYKINPUTS", ":" + (root / "mine").string());
  EXPECT_EQ(find("x", vykp_vyk_format), (build / "x.vyk").string());
  set("VYKINPUTS", (root / "mine").string() + ":");
  EXPECT_EQ(find("x", vykp_vyk_format), (root / "mine" / "x.vyk").string());
  EXPECT_EQ(find("y", vykp_vyk_format), (build / "y.vyk").string());
  set("VYKINPUTS", "");
  // An entirely empty value counts as one empty element, so it means the default list and not an
  // empty path.
  EXPECT_EQ(find("y", vykp_vyk_format), (build / "y.vyk").string());
}

// The shared variable serves both kinds until the TFM one is set; from then on f.tfm comes from
// the other folder although the shared one still holds a copy.
TEST_F(SearchTest, KindVariableWinsOverTheSharedFontVariable) {
  write(root / "all" / "f.tfm");
  write(root / "tfm" / "f.tfm");
  write(root / "all" / "v.vf");
  set("VYKFONTS", (root / "all").string());
  EXPECT_EQ(find("f", vykp_tfm_format), (root / "all" / "f.tfm").string());
  EXPECT_EQ(find("v", vykp_vf_format), (root / "all" / "v.vf").string());
  set("VYKTFMFONTS", (root / "tfm").string());
  EXPECT_EQ(find("f", vykp_tfm_format), (root / "tfm" / "f.tfm").string());
}

// The environment has no VYKINPUTS here, so the value comes from the file in the build folder. It
// is written before the first lookup, because the configuration is kept once parsed.
TEST_F(SearchTest, SearchPathFromTheConfigurationFile) {
  write(build / "vykdo.cnf", "VYKINPUTS = " + (root / "cnf").string() + ":\n");
  write(root / "cnf" / "c.vyk");
  EXPECT_EQ(find("c", vykp_vyk_format), (root / "cnf" / "c.vyk").string());
}

// Suffixes are still tried, so "sub/chap" finds sub/chap.vyk, but no "./" is put in front and the
// spelling given is kept.
TEST_F(SearchTest, NamesWithADirectoryPartAreTakenAsGiven) {
  write(work / "sub" / "chap.vyk");
  write(build / "sub" / "other.vyk");
  write(root / "abs" / "f.tfm");
  EXPECT_EQ(find("sub/chap", vykp_vyk_format), "sub/chap.vyk");
  EXPECT_EQ(find("./sub/chap.vyk", vykp_vyk_format), "./sub/chap.vyk");
  // The file exists below the build folder, so a search along the default list would have found
  // it.
  EXPECT_EQ(find("sub/other", vykp_vyk_format), "(null)") << "not searched along the path";
  EXPECT_EQ(find((root / "abs" / "f").string(), vykp_tfm_format), (root / "abs" / "f.tfm").string());
  EXPECT_EQ(find((root / "abs" / "g").string(), vykp_tfm_format), "(null)");
}

// Two copies of deep.tfm tell the orders apart: going level by level would meet b/deep.tfm first,
// while depth first in sorted order finishes all of a, including a/x, before b.
TEST_F(SearchTest, DoubleSlashSearchesSubfoldersOnlyWhenTheFileMustExist) {
  write(root / "fonts" / "top.tfm");
  write(root / "fonts" / "b" / "deep.tfm");
  write(root / "fonts" / "a" / "x" / "deep.tfm");
  set("VYKFONTS", (root / "fonts").string() + "//");
  EXPECT_EQ(find("top", vykp_tfm_format, true), (root / "fonts" / "top.tfm").string());
  EXPECT_EQ(find("top", vykp_tfm_format, false), (root / "fonts" / "top.tfm").string());
  EXPECT_EQ(find("deep", vykp_tfm_format, true), (root / "fonts" / "a" / "x" / "deep.tfm").string())
      << "subfolders in sorted order, depth first";
  // Without must-exist the "//" element covers only the folder itself: top.tfm was found that way,
  // deep.tfm is not.
  EXPECT_EQ(find("deep", vykp_tfm_format, false), "(null)");
  set("VYKFONTS", (root / "fonts").string());
  EXPECT_EQ(find("deep", vykp_tfm_format, true), "(null)") << "no \"//\", no subfolders";
}

// The link leads from fonts/sub/loop back to fonts, so following it without a check would never
// end. The first search has to visit everything, because the file does not exist.
TEST_F(SearchTest, FolderLinksDoNotMakeTheSearchLoop) {
  fs::create_directories(root / "fonts" / "sub");
  fs::create_directory_symlink(root / "fonts", root / "fonts" / "sub" / "loop");
  set("VYKFONTS", (root / "fonts").string() + "//");
  EXPECT_EQ(find("absent", vykp_tfm_format, true), "(null)");
  // "loop" sorts before "z", so a search that entered the link again would return a longer name
  // through it. The expected plain path rules that out.
  write(root / "fonts" / "sub" / "z" / "found.tfm");
  EXPECT_EQ(find("found", vykp_tfm_format, true), (root / "fonts" / "sub" / "z" / "found.tfm").string());
}

TEST_F(SearchTest, MustExistMissRecordsAGenerationRequestOnlyWhenOn) {
  // The request is only recorded, under the name with its suffix; the search itself still returns
  // null.
  vykp_set_generation(vykp_tfm_format, true, 1);
  EXPECT_EQ(find("missing", vykp_tfm_format, false), "(null)");
  EXPECT_EQ(vykp_last_generation_request(), nullptr) << "must_exist false never asks";
  EXPECT_EQ(find("missing", vykp_tfm_format, true), "(null)");
  ASSERT_NE(vykp_last_generation_request(), nullptr);
  EXPECT_STREQ(vykp_last_generation_request(), "missing.tfm");
  // The earlier request stays in place when a miss happens for a kind whose generation is off.
  EXPECT_EQ(find("gone", vykp_vyk_format, true), "(null)");
  EXPECT_STREQ(vykp_last_generation_request(), "missing.tfm") << "generation is off for input files";
  write(work / "there.tfm");
  EXPECT_EQ(find("there", vykp_tfm_format, true), "./there.tfm");
  EXPECT_STREQ(vykp_last_generation_request(), "missing.tfm") << "a hit asks for nothing";
}

// The last argument ranks the setting: off at 3 survives a later on at 1. Kind names match
// regardless of case, and an unknown or null name returns false.
TEST_F(SearchTest, GenerationSwitchLevels) {
  vykp_set_generation(vykp_tfm_format, true, 1);
  EXPECT_TRUE(vykp_generation_enabled(vykp_tfm_format));
  EXPECT_TRUE(vykp_set_generation_by_name("TFM", false, 3));
  EXPECT_FALSE(vykp_generation_enabled(vykp_tfm_format));
  vykp_set_generation(vykp_tfm_format, true, 1);
  EXPECT_FALSE(vykp_generation_enabled(vykp_tfm_format)) << "a default never overrides the command line";
  EXPECT_FALSE(vykp_set_generation_by_name("nosuchkind", true, 3));
  EXPECT_FALSE(vykp_set_generation_by_name(nullptr, true, 3));
}

// The file's values rank between the two levels used here: 1 turns vyk on over a level 1 off, f
// turns tfm off over a level 1 on, and the level 3 call then beats the file.
TEST_F(SearchTest, GenerationSwitchFromConfiguration) {
  write(build / "vykdo.cnf", "MKVYKVYK = 1\nMKVYKTFM = f\n");
  vykp_set_generation(vykp_vyk_format, false, 1);
  vykp_set_generation(vykp_tfm_format, true, 1);
  EXPECT_TRUE(vykp_generation_enabled(vykp_vyk_format));
  EXPECT_FALSE(vykp_generation_enabled(vykp_tfm_format));
  vykp_set_generation_by_name("vyk", false, 3);
  EXPECT_FALSE(vykp_generation_enabled(vykp_vyk_format));
}

// An unknown kind has no suffixes or variables of its own, yet the bare name is still looked up
// along the default list. Empty and null names give null.
TEST_F(SearchTest, UnknownKindAndEmptyNamesFindNothingHarmful) {
  write(work / "plain.txt");
  EXPECT_EQ(find("plain.txt", 999), "./plain.txt");
  EXPECT_EQ(find("", vykp_vyk_format), "(null)");
  EXPECT_EQ(take(vykp_find_file(nullptr, vykp_vyk_format, true)), "(null)");
  EXPECT_EQ(vykp_format_name(999), nullptr);
  EXPECT_STREQ(vykp_format_name(vykp_tfm_format), "tfm");
}

TEST_F(SearchTest, SearchDebugBitsReportOnStandardError) {
  write(work / "chap.vyk");
  vykp_debug = vykp_debug_search | vykp_debug_paths;
  // The capture must begin before the search, since the reports are written while it runs.
  testing::internal::CaptureStderr();
  EXPECT_EQ(find("chap", vykp_vyk_format), "./chap.vyk");
  const std::string err = testing::internal::GetCapturedStderr();
  // The text stops after ".:" because the folders that follow are temporary and differ from run to
  // run.
  EXPECT_NE(err.find("vykpath: search path for vyk (default): .:"), std::string::npos) << err;
  EXPECT_NE(err.find("vykpath: find_file(chap, vyk, must_exist=1) => ./chap.vyk"), std::string::npos) << err;
  vykp_debug = 0;
  // Fetching the output ended the first capture, so the silent run needs its own.
  testing::internal::CaptureStderr();
  find("chap", vykp_vyk_format);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
