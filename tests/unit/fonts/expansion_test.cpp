// Font expansion on the URW roman and its instances at +20 and -20 (made
// by the build): the limits and their rounding, instances loaded once and
// chained, a missing instance reported once and never chained, the
// character amounts by expansion code, and the rounding of a requested
// expansion to the step and the limits.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/expansion.h"
#include "engine/typesetter/fonts/fontload.h"
#include "fixtures/main_fixture.h"
#include "libpdf/mapfile.h"
#include "fixtures/scanner_fixture.h"
#include "pool_strings.h"

namespace {

using namespace scanner_fixture;
using fontlayout::null_font;

std::string name_of(internalfont f) {
  return std::string(reinterpret_cast<const char*>(strpool + strstart[fontname[f]]),
                     static_cast<size_t>(length(fontname[f])));
}

class Expansion : public ::testing::Test {
 protected:
  void SetUp() override {
    main_fixture::fresh_engine();
    fontmemsize = 50000;  // room for the roman, its instances and another size
    allocfontinfo(fontmemsize);
    makenullfont();
    set_int_par(layout::intpar::escape_char, '\\');
    set_int_par(layout::intpar::new_line_char, -1);
    jobname = txt::prim_idle;  // a job name, so that no transcript is opened
    initialize_expansion();
    main_fixture::run_assignments("\\loadfont\\rm=NimbusRoman-Regular ");
    rm = equiv(find_cs("rm"));
    if (rm == null_font) GTEST_SKIP() << "the URW fonts are not in the build";
  }
  void TearDown() override {
    jobname = 0;
    restore_default_hooks();
  }
  internalfont rm = null_font;
};

TEST_F(Expansion, LimitsLoadTheInstancesOnceAndChainThem) {
  set_expansion_limits(rm, 25, 20, 20, 1000);  // 25 rounds down to 20
  const internalfont up = pdfmaxfontstretch[rm], down = pdfmaxfontshrink[rm];
  ASSERT_NE(up, null_font) << transcript();
  ASSERT_NE(down, null_font);
  EXPECT_EQ(name_of(up), "NimbusRoman-Regular+20");
  EXPECT_EQ(name_of(down), "NimbusRoman-Regular-20");
  EXPECT_EQ(pdfexpandratio[up], 20);
  EXPECT_EQ(pdfexpandratio[down], -20);
  EXPECT_EQ(pdffontstep[up], 20);
  EXPECT_EQ(pdfexpandfactor[down], 1000);
  EXPECT_EQ(fontsize[up], fontsize[rm]);
  // The chain: the newest first, ending at 0.
  EXPECT_EQ(pdffontlink[rm], down);
  EXPECT_EQ(pdffontlink[down], up);
  EXPECT_EQ(pdffontlink[up], null_font);
  const internalfont loaded = fontptr;
  EXPECT_EQ(zexpandfont(rm, 20), up);
  EXPECT_EQ(zexpandfont(rm, -13), down) << "rounded to the step";
  EXPECT_EQ(zexpandfont(rm, 9), rm) << "rounded to 0";
  EXPECT_EQ(zexpandfont(rm, 0), rm);
  EXPECT_EQ(fontptr, loaded) << "found on the chain, not loaded again";
  // Setting the limits again finds the same instances.
  set_expansion_limits(rm, 20, 20, 20, 1000);
  EXPECT_EQ(fontptr, loaded);
  EXPECT_EQ(pdfmaxfontstretch[rm], up);
  EXPECT_EQ(errorcount, 0) << transcript();
}

TEST_F(Expansion, AMissingInstanceIsReportedOnceAndNeverChained) {
  set_expansion_limits(rm, 20, 0, 10, 1000);
  const internalfont up = pdfmaxfontstretch[rm];
  ASSERT_NE(up, null_font);
  EXPECT_EQ(pdfmaxfontshrink[rm], null_font) << "no shrink asked for";
  EXPECT_EQ(zexpandfont(rm, 10), rm) << "+10 is missing: the base font stays";
  EXPECT_EQ(errorcount, 1);
  EXPECT_NE(transcript().find("Font \\rm=NimbusRoman-Regular+10 at 10.0pt not loadable: metric file not found"),
            std::string::npos)
      << transcript();
  EXPECT_EQ(zexpandfont(rm, 10), rm);
  EXPECT_EQ(zexpandfont(rm, 8), rm);
  EXPECT_EQ(errorcount, 1) << "reported once";
  // The null font took no ratio and joined no chain.
  EXPECT_EQ(pdfexpandratio[null_font], 0);
  EXPECT_EQ(pdffontlink[null_font], null_font);
  EXPECT_EQ(pdffontlink[rm], up);
  EXPECT_EQ(pdffontlink[up], null_font);
  // Limits whose instance is missing leave that side without expansion.
  set_expansion_limits(rm, 35, 20, 10, 1000);  // stretch 30, shrink 20
  EXPECT_EQ(pdfmaxfontstretch[rm], null_font);
  EXPECT_NE(pdfmaxfontshrink[rm], null_font);
  EXPECT_EQ(errorcount, 2) << transcript();
  EXPECT_EQ(zcharstretchamount(rm, 'a'), 0);
}

TEST_F(Expansion, CharacterAmountsFollowTheExpansionCodes) {
  set_expansion_limits(rm, 20, 20, 20, 1000);
  const internalfont up = pdfmaxfontstretch[rm], down = pdfmaxfontshrink[rm];
  ASSERT_NE(down, null_font);
  const scaled a = charwidth(rm, charinfo(rm, 'a'));
  const scaled wide = charwidth(up, charinfo(up, 'a')) - a;
  const scaled narrow = a - charwidth(down, charinfo(down, 'a'));
  EXPECT_GT(wide, 0);
  EXPECT_EQ(zcharstretchamount(rm, 'a'), wide) << "code 1000 at the start";
  EXPECT_EQ(zcharshrinkamount(rm, 'a'), narrow);
  struct code_case {
    integer code;
    scaled stretch;
  };
  for (const code_case& k : {code_case{0, 0}, code_case{500, (wide + 1) / 2}, code_case{1500, wide}}) {
    setequiv(layout::ef_code_base + 'a', k.code);
    EXPECT_EQ(zcharstretchamount(rm, 'a'), k.stretch) << "code " << k.code;
  }
  EXPECT_EQ(zcharstretchamount(up, 'a'), 0) << "an instance has no limits of its own";
  EXPECT_EQ(zgetexpandfactor(rm), 0);
  EXPECT_EQ(zgetexpandfactor(up), 20);
}

// The map entry of an instance is made from its base font's: the same
// PostScript name, encoding and font file, with the instance's own file
// name; an instance at another size shares it; a base without a Type 1
// font file gives none.
TEST_F(Expansion, AnInstanceTakesItsMapEntryFromItsBaseFont) {
  initialize_mapfile();
  fm_entry base;
  std::string error;
  ASSERT_TRUE(fm_parse_line("NimbusRoman-Regular Roman 34 <r.enc <NimbusRoman-Regular.t1", &base, &error));
  ASSERT_TRUE(fm_add_entry(base));
  set_expansion_limits(rm, 20, 20, 20, 1000);
  const internalfont up = pdfmaxfontstretch[rm], down = pdfmaxfontshrink[rm];
  ASSERT_NE(down, null_font);
  const integer m = fmlookup(up);
  ASSERT_GT(m, 0);
  const fm_entry& e = fm_entry_at(m);
  EXPECT_EQ(e.tfm_name, "NimbusRoman-Regular+20");
  EXPECT_EQ(e.exp_name, "NimbusRoman-Regular+20.t1");
  EXPECT_EQ(e.font_file, "NimbusRoman-Regular.t1");
  EXPECT_EQ(e.ps_name, "Roman");
  EXPECT_EQ(e.enc_name, "r.enc");
  EXPECT_EQ(e.flags, 34);
  EXPECT_EQ(fm_entry_at(fmlookup(down)).exp_name, "NimbusRoman-Regular-20.t1");
  EXPECT_EQ(fmlookup(rm), 0);
  // The same instance at 12pt shares the entry.
  main_fixture::run_assignments("\\loadfont\\big=NimbusRoman-Regular at 12pt ");
  const internalfont big = equiv(find_cs("big"));
  set_expansion_limits(big, 20, 0, 20, 1000);
  EXPECT_EQ(fmlookup(pdfmaxfontstretch[big]), m);
  // A standard font without a file: no entry for its instances.
  initialize_mapfile();
  ASSERT_TRUE(fm_parse_line("NimbusRoman-Regular Times-Roman", &base, &error));
  ASSERT_TRUE(fm_add_entry(base));
  pdffontmap[down] = -1;
  EXPECT_EQ(fmlookup(down), -2);
  initialize_mapfile();
}

TEST_F(Expansion, RequestsRoundToTheStepAndStopAtTheLimit) {
  pdffontstep[rm] = 5;
  struct rounding_case {
    integer request, limit, result;
  };
  for (const rounding_case& k : {rounding_case{12, 20, 10}, rounding_case{13, 20, 15},
                                 rounding_case{20, 18, 15}, rounding_case{-12, -20, -10},
                                 rounding_case{-13, -20, -15}, rounding_case{-20, -18, -15},
                                 rounding_case{0, 20, 0}, rounding_case{5, 5, 5}}) {
    EXPECT_EQ(zgetexpandvalue(rm, k.request, k.limit), k.result)
        << k.request << " limited by " << k.limit;
  }
  // The factor scales an instance's ratio before the rounding.
  pdfexpandratio[rm] = 20;
  pdfexpandfactor[rm] = 500;
  EXPECT_EQ(zgetexpandfactor(rm), 10);
  pdfexpandratio[rm] = 0;
}

}  // namespace
