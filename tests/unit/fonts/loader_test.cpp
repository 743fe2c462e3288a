// The font loader on the test fonts the build makes (test-*.tfm in the
// build's data folder): exact values at three sizes, the broken files
// (each refused with one error and the null font, the tables unchanged),
// the size bound of the fix-word arithmetic, the room limits, the growth
// of the last font's parameters, and character substitution.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/fonts/fontload.h"
#include "fixtures/main_fixture.h"
#include "fixtures/scanner_fixture.h"
#include "pool_strings.h"

namespace {

using namespace scanner_fixture;
using namespace fontlayout;
// Dimensions are integers in units of 1/65536 pt, so the fractions below are exact: 5 * pt / 4 is
// 81920 with no remainder.
constexpr scaled pt = 65536;

// A file name or number in the document text runs up to a space, hence the blank at the end of the
// texts passed here.
void run(const std::string& doc) { main_fixture::run_assignments(doc); }

// The font a control sequence selects.
internalfont font_of(const char* name) { return equiv(find_cs(name)); }

// Each test begins on a fresh engine, so its font numbers count from 1 and the error count is its
// own.
class FontLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    main_fixture::fresh_engine();
    // The messages searched for below hold names such as \fxshort, whose backslash is printed from
    // this parameter.
    set_int_par(layout::intpar::escape_char, '\\');
    set_int_par(layout::intpar::new_line_char, -1);
    jobname = txt::prim_idle;  // a job name, so that no transcript is opened
    quilbenabledp = false;
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so the switch is cleared here and not at the end
    // of the test that sets it.
    quilbenabledp = false;
    jobname = 0;
    restore_default_hooks();
  }
};

TEST_F(FontLoader, GridLetterAtThreeSizes) {
  run("\\loadfont\\fa=test-grid \\loadfont\\fb=test-grid scaled 2000 \\loadfont\\fc=test-grid at 12pt ");
  EXPECT_EQ(errorcount, 0) << transcript();
  const internalfont a = font_of("fa"), b = font_of("fb"), c = font_of("fc");
  // The lines below index the font arrays with these numbers, so a failed load has to stop the
  // test here.
  ASSERT_EQ(fontptr, 3);
  // The letter is half as wide as the font size: 5pt at the design size of 10pt, 10pt at scaled
  // 2000 (a size of 20pt) and 6pt at 12pt.
  EXPECT_EQ(charwidth(a, charinfo(a, 'A')), 5 * pt);
  EXPECT_EQ(charwidth(b, charinfo(b, 'A')), 10 * pt);
  EXPECT_EQ(charwidth(c, charinfo(c, 'A')), 6 * pt);
  EXPECT_EQ(charheight(a, heightdepth(charinfo(a, 'g'))), 5 * pt);
  EXPECT_EQ(chardepth(a, heightdepth(charinfo(a, 'g'))), 5 * pt / 2);
  EXPECT_EQ(charitalic(a, charinfo(a, 'f')), 5 * pt / 4);
  EXPECT_EQ(space(a), 5 * pt);
  EXPECT_EQ(spacestretch(a), 5 * pt / 2);
  EXPECT_EQ(spaceshrink(a), 5 * pt / 4);
  EXPECT_EQ(quad(b), 20 * pt);
  EXPECT_EQ(fontsize[c], 12 * pt);
  EXPECT_EQ(fontdsize[c], 10 * pt);
  EXPECT_EQ(fontcheck[a].bits, 0x47524944u);
  EXPECT_EQ(hyphenchar[a], int_par(layout::intpar::default_hyphen_char));
  EXPECT_FALSE(charexists(charinfo(a, '~'))) << "not in the font";
  EXPECT_TRUE(checkfonts());
}

TEST_F(FontLoader, TheSameFileAtTheSameSizeIsLoadedOnce) {
  // All three requests come to 10pt, the design size, so a font is recognized by its resulting
  // size and not by how the size was written.
  run("\\loadfont\\fa=test-grid \\loadfont\\fb=test-grid scaled 1000 \\loadfont\\fc=test-grid at 10pt ");
  EXPECT_EQ(fontptr, 1);
  EXPECT_EQ(font_of("fb"), font_of("fa"));
  EXPECT_EQ(font_of("fc"), font_of("fa"));
  // Taken after the first three loads, so that the difference checked below comes from \fd alone.
  const integer strings = strptr;
  run("\\loadfont\\fd=test-grid at 11pt ");
  EXPECT_EQ(fontptr, 2);
  EXPECT_EQ(fontname[2], fontname[1]) << "a second size shares the name string";
  EXPECT_EQ(strptr, strings + 2) << "only the identifier's name and the test file's are new";
}

TEST_F(FontLoader, BrokenFilesGiveOneErrorAndTheNullFont) {
  const char* broken[] = {"count-byte", "char-range", "ec-big", "length", "no-widths", "header-short",
                          "dsize-negative", "dsize-small", "width-index", "height-index", "depth-index",
                          "italic-index", "lig-start", "ext-index", "next-range", "chain-cycle", "fixword",
                          "kern-fixword", "param-fixword", "zero-entry", "indirection", "lig-next",
                          "lig-result", "kern-index", "skip", "ext-piece", "ext-repeat", "short"};
  // A good font goes in first, so the checks below can show that its number and its words in font
  // memory are still the last ones after all the refusals.
  run("\\loadfont\\fg=test-grid ");
  const integer words = fmemptr;
  std::string doc;
  // Names of letters only: \fxcountbyte for test-bad-count-byte.
  auto cs_name = [](std::string b) {
    std::erase(b, '-');
    return "fx" + b;
  };
  // The line end finishes each file name, as a space does in the other tests.
  for (const char* b : broken) doc += "\\loadfont\\" + cs_name(b) + "=test-bad-" + b + "\n";
  run(doc);
  // This compares only the totals: a file that loads silently could be offset by one that gives
  // two errors. The check of each identifier below catches that case.
  EXPECT_EQ(errorcount, static_cast<integer>(std::size(broken)));
  EXPECT_EQ(fontptr, 1);
  EXPECT_EQ(fmemptr, words);
  for (const char* b : broken) EXPECT_EQ(equiv(find_cs(cs_name(b))), null_font) << b;
  EXPECT_NE(transcript().find("Font \\fxshort=test-bad-short not loadable: bad metric file."), std::string::npos)
      << transcript();
}

TEST_F(FontLoader, FilesOfTheirLengthOrLongerLoad) {
  run("\\loadfont\\fa=test-fewparams \\loadfont\\fb=test-longer \\loadfont\\fe=test-empty ");
  EXPECT_EQ(errorcount, 0) << transcript();
  const internalfont a = font_of("fa"), e = font_of("fe");
  EXPECT_EQ(fontparams[a], layout::font_param::count) << "two parameters become seven";
  // The space width is parameter 2, the last one the file holds, so it keeps its value. The quad
  // and the extra space come later and are filled with zero.
  EXPECT_EQ(space(a), 5 * pt);
  EXPECT_EQ(quad(a), 0);
  EXPECT_EQ(extraspace(a), 0);
  EXPECT_NE(font_of("fb"), null_font);
  // A first code above the last one is the form of an empty range: no code is both at least 1 and
  // at most 0.
  EXPECT_EQ(fontbc[e], 1);
  EXPECT_EQ(fontec[e], 0);
}

TEST_F(FontLoader, SizesReachingTheFixWordBoundAreRefused) {
  // The design size is 1024pt, so scaled 2000 gives exactly 2048pt, or 2^27 units, which is
  // already refused. Scaled 1999 gives about 2046.98pt and still loads.
  run("\\loadfont\\fa=test-big scaled 1999 \\loadfont\\fb=test-big scaled 2000 \\loadfont\\fc=test-big scaled 32768 ");
  EXPECT_EQ(errorcount, 2) << transcript();
  EXPECT_NE(font_of("fa"), null_font);
  EXPECT_EQ(fontsize[font_of("fa")], zxnoverd(1024 * pt, 1999, 1000));
  EXPECT_EQ(font_of("fb"), null_font);
  EXPECT_EQ(font_of("fc"), null_font);
}

TEST_F(FontLoader, BoundaryCharacters) {
  run("\\loadfont\\fa=test-boundary \\loadfont\\fb=test-boundary-real ");
  const internalfont a = font_of("fa"), b = font_of("fb");
  EXPECT_EQ(fontbchar[a], 255);
  // The false boundary code repeats the boundary code when the font has no such character, and is
  // non_char when it has one, as with | in \fb.
  EXPECT_EQ(fontfalsebchar[a], 255) << "255 is not a character of the font";
  EXPECT_NE(bcharlabel[a], no_label) << "a left boundary program";
  EXPECT_EQ(fontbchar[b], '|');
  EXPECT_EQ(fontfalsebchar[b], non_char) << "| is a real character";
  EXPECT_EQ(bcharlabel[b], no_label);
}

TEST_F(FontLoader, LigaturesAndKerns) {
  run("\\loadfont\\fa=test-ligkern ");
  const internalfont f = font_of("fa");
  const fontinfoword ci = charinfo(f, 'f');
  ASSERT_EQ(chartag(ci), lig_tag);
  integer k = ligkernstart(f, ci);
  // A first word with a skip byte above stop_flag is no step of the program but tells where it
  // really starts. Without this jump the loop would list that word as an entry and stop at once,
  // because its skip byte also meets the end test.
  if (skipbyte(fontinfo[k]) > stop_flag) k = ligkernrestart(f, fontinfo[k]);
  std::string found;
  for (;; ++k) {
    const fontinfoword w = fontinfo[k];
    if (iskern(w))
      found += std::string(1, static_cast<char>(nextchar(w))) + "k" + std::to_string(charkern(f, w) / pt) + " ";
    else
      found += std::string(1, static_cast<char>(nextchar(w))) + "=" + std::to_string(rembyte(w)) + " ";
    if (skipbyte(w) >= stop_flag) break;
  }
  // Ligatures read as next character = resulting code, kerns as next character, k and whole
  // points. The division drops fractions, so k-1 covers kerns from -1pt to just above -2pt.
  EXPECT_EQ(found, "f=1 i=2 l=3 .k-1 ");
}

TEST_F(FontLoader, NoRoomForMoreFonts) {
  run("\\loadfont\\fa=test-grid ");
  fontmax = fontptr;  // the arrays are larger; only the limit matters
  const integer words = fmemptr;
  run("\\loadfont\\fb=test-fewparams ");
  EXPECT_EQ(font_of("fb"), null_font);
  EXPECT_NE(transcript().find("not loaded: there is no room left for it"), std::string::npos) << transcript();
  // Lifts the limit on the number of fonts again, so that the next refusal comes from font memory.
  reset_size_variables();
  const integer memory = fontmemsize;
  fontmemsize = fmemptr + 10;  // fewparams needs more than ten words
  // Starts the count over, so that the single error expected below belongs to \fc.
  errorcount = 0;
  run("\\loadfont\\fc=test-fewparams ");
  EXPECT_EQ(font_of("fc"), null_font);
  EXPECT_EQ(errorcount, 1);
  // The count was taken before both refusals, so neither of them may leave words behind in font
  // memory.
  EXPECT_EQ(fmemptr, words);
  fontmemsize = memory;
}

TEST_F(FontLoader, ParametersOfTheLastFontGrow) {
  run("\\loadfont\\fa=test-grid \\loadfont\\fb=test-fewparams \\fontparam 9\\fb=3pt ");
  const internalfont a = font_of("fa"), b = font_of("fb");
  EXPECT_EQ(errorcount, 0) << transcript();
  EXPECT_EQ(fontparams[b], 9);
  EXPECT_EQ(param(9, b), 3 * pt);
  EXPECT_EQ(param(8, b), 0);
  // Font memory is one array in which the words of \fb follow those of \fa, so an eighth parameter
  // for \fa would run into them.
  run("\\fontparam 8\\fa=1pt ");
  EXPECT_EQ(errorcount, 1) << "only the last font may grow";
  EXPECT_EQ(fontparams[a], 7);
  EXPECT_NE(transcript().find("Font \\fa has only 7 parameters"), std::string::npos) << transcript();
  EXPECT_TRUE(checkfonts());
}

TEST_F(FontLoader, SpaceParametersDropTheCachedGlue) {
  run("\\loadfont\\fa=test-grid ");
  const internalfont a = font_of("fa");
  // The first request builds the glue from the font's parameters and caches it. The pointer is
  // read only before the parameter changes, because the cached glue is dropped then.
  const pointer g = fontspaceglue(a);
  EXPECT_EQ(specwidth(g), 5 * pt);
  run("\\fontparam 2\\fa=6pt ");
  EXPECT_EQ(fontglue[a], null);
  // With the cache empty the glue is built anew, now from the 6pt parameter.
  EXPECT_EQ(specwidth(fontspaceglue(a)), 6 * pt);
}

TEST_F(FontLoader, SubstitutionUsesTheBaseCharacterAndKeepsTheCode) {
  run("\\loadfont\\fa=test-grid ");
  const internalfont a = font_of("fa");
  const integer c = 0xC4;  // not in the grid font
  EXPECT_EQ(znewcharacter(a, c), null) << "without substitution it is missing";
  quilbenabledp = true;
  // Both 0xC4 (196) and 0xC5 (197) lie in this range, so only the substitution entry tells them
  // apart.
  set_int_par(layout::intpar::subst_low, 128);
  set_int_par(layout::intpar::subst_high, 255);
  // The entry is 65 + 256 * 66 = 16961, and its low byte, 16961 mod 256, is 65 again, the code of
  // A.
  setequiv(layout::subst_code_base + c, 'A' + 256 * 'B');  // base character A (low byte)
  EXPECT_EQ(zeffectivechar(true, a, c), 'A');
  EXPECT_EQ(charwidth(a, zeffectivecharinfo(a, c)), 5 * pt);
  const pointer p = znewcharacter(a, c);
  ASSERT_NE(p, null);
  EXPECT_EQ(character(p), c) << "the node keeps the code as given";
  EXPECT_EQ(zeffectivecharinfo(a, 0xC5).bits, nullcharacter.bits) << "no substitution entry";
  // The transcript only grows, so its length now marks where the text of the next call begins.
  const std::string before = transcript();
  // Without an entry the call still returns a code that can be used as an index, the font's first
  // character, and reports the failure.
  EXPECT_EQ(zeffectivechar(true, a, 0xC5), fontbc[a]);
  EXPECT_NE(transcript().substr(before.size()).find("Missing character: there is no substitute for"),
            std::string::npos);
  EXPECT_EQ(znewcharacter(a, 0xC5), null);
}

TEST_F(FontLoader, MissingCharactersAreReportedWhenTraced) {
  run("\\loadfont\\fa=test-grid ");
  const internalfont a = font_of("fa");
  const std::string before = transcript();
  EXPECT_EQ(znewcharacter(a, '~'), null);
  EXPECT_EQ(transcript(), before) << "not traced";
  set_int_par(layout::intpar::tracing_lost_chars, 1);
  EXPECT_EQ(znewcharacter(a, '~'), null);
  EXPECT_NE(transcript().substr(before.size()).find("Missing character: there is no ~ in font test-grid!"),
            std::string::npos)
      << transcript();
  const pointer p = znewcharacter(a, 'A');
  ASSERT_NE(p, null);
  EXPECT_EQ(font(p), a);
  EXPECT_EQ(character(p), 'A');
}

TEST_F(FontLoader, AFifoNamedAsAFontIsNotOpened) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::string dir = ::testing::TempDir() + "fifo_font_" + std::to_string(getpid());
  ::mkdir(dir.c_str(), 0700);
  const std::string fifo = dir + "/pipe.tfm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading waits for a writer, and none comes here, so a loader that opened it
  // would hang instead of failing. The name is given without .tfm, which the loader adds.
  run("\\loadfont\\fp=" + dir + "/pipe ");
  EXPECT_EQ(font_of("fp"), null_font);
  EXPECT_NE(transcript().find("metric file not found"), std::string::npos) << transcript();
  ::unlink(fifo.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
