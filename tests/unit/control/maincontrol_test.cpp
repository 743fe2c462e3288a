// The main loop on small documents: the dispatch of the commands that exist
// now, the re-dispatch after a token read ahead, the end-of-job test with
// material left on the contribution list, the shared error helpers, the
// group ends and the recovery from misplaced commands, and the loud stop
// of handlers that belong to later modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/nodes.h"
#include "engine/typesetter/control/assign.h"
#include "engine/typesetter/control/groups.h"
#include "engine/typesetter/control/maincontrol.h"
#include "engine/typesetter/fonts/fontload.h"
#include "pool_strings.h"
#include "fixtures/main_fixture.h"

namespace {

using namespace scanner_fixture;
using main_fixture::fresh_engine;

// Runs doc through the main loop; it must end the job.
void run(const std::string& doc) {
  open_file_level(doc);
  maincontrol();
}

bool transcript_has(const std::string& s) { return transcript().find(s) != std::string::npos; }

class MainControl : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_engine();
  }
  void TearDown() override { restore_default_hooks(); }
};

TEST_F(MainControl, AnEmptyDocumentEndsAtTheStopCommand) {
  run("\\endrun\n");
  EXPECT_EQ(history, hist::spotless);
  EXPECT_EQ(curcmd, cmd::stop);
  EXPECT_EQ(curchr, 0);
}

TEST_F(MainControl, AssignmentsAndTheCommandsThatChangeNoListRun) {
  run("\\counter1=5 \\idle\\skipspaces   \\counter2=\\counter1\n\n\\endrun\n");
  EXPECT_EQ(count(1), 5);
  EXPECT_EQ(count(2), 5);
  EXPECT_EQ(history, hist::spotless) << transcript();
}

TEST_F(MainControl, HeldTokensComeBackAfterTheAssignmentAndAfterTheGroup) {
  // The stop command is held in both ways and comes back at its moment.
  run("\\atnextassign\\endrun \\counter3=7 \\counter3=8 ");
  EXPECT_EQ(count(3), 7);
  run("\\opengroup\\atgroupend\\endrun\\counter4=9 \\closegroup\\counter4=1 ");
  EXPECT_EQ(count(4), 0);
  EXPECT_EQ(curlevel, level_one);
}

TEST_F(MainControl, AParagraphEndInVerticalModeResetsTheShape) {
  run("\\extralines=2 \\hangstart=3 \\hangamount=4pt \\endpara\\endrun\n");
  EXPECT_EQ(int_par(layout::intpar::looseness), 0);
  EXPECT_EQ(int_par(layout::intpar::hang_after), 1);
  EXPECT_EQ(dimen_par(layout::dimenpar::hang_indent), 0);
}

// A mode outside the three classes has no row in the table: an internal
// error, never a silent "read on".
TEST_F(MainControl, AnImpossibleDispatchIndexIsAnInternalError) {
  mode() = 0;
  EXPECT_EXIT(
      {
        logfile = stderr;
        run("\\idle\\endrun\n");
      },
      ::testing::ExitedWithCode(1), "Internal error \\(main loop dispatch\\)");
}

TEST_F(MainControl, AnIllegalCommandIsReportedAndDropped) {
  run("#\\endrun\n");
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_TRUE(transcript_has("! The command `parameter character #' is not allowed in vertical mode."))
      << transcript();
  EXPECT_TRUE(transcript_has("The current mode refuses this command"));
}

TEST_F(MainControl, TheStopCommandInAnInnerListIsRefused) {
  run("\\endrun\n");  // leaves curcmd and curchr at the stop command
  mode() = -listmode::vertical;
  EXPECT_FALSE(itsallover());
  EXPECT_TRUE(transcript_has("is not allowed in inner vertical mode.")) << transcript();
  mode() = listmode::vertical;
  EXPECT_TRUE(privileged());
}

TEST_F(MainControl, AMathOnlyCommandGetsAMathShiftInsertedBeforeIt) {
  curcmd = cmd::sup_mark;
  curchr = '^';
  curtok = chr_tok('^', cmd::sup_mark);
  insertdollarsign();
  EXPECT_TRUE(transcript_has("! A math shift was missing and has been inserted.")) << transcript();
  const std::vector<token> expected{{cmd::math_shift, '$', 0}, {cmd::sup_mark, '^', 0}};
  EXPECT_EQ(next_tokens(2), expected);
}

TEST_F(MainControl, CommandTracingShowsEachCommandWithTheMode) {
  run("\\logcommands=1 \\idle\\endrun\n");
  EXPECT_TRUE(transcript_has("{vertical mode: \\idle}")) << transcript();
  EXPECT_TRUE(transcript_has("{\\endrun}"));
}

TEST_F(MainControl, TheJobStartListIsReadBeforeTheDocument) {
  const pointer every_job = shared_list({cs_tok(find_cs("endrun"))});
  setequiv(layout::toks_par_loc(layout::tokpar::every_job), every_job);
  run("\\counter1=1 \\endrun\n");
  EXPECT_EQ(count(1), 0);
}

// Inter-word glue for a space factor other than 1000, from the glue
// parameters or from the font's own glue and extra space.
pointer spec(scaled w, scaled st, scaled sh) {
  const pointer p = znewspec(staticmem::zeroglue);
  setspecwidth(p, w);
  setstretch(p, st);
  setshrink(p, sh);
  return p;
}

TEST_F(MainControl, InterwordGlueFollowsTheSpaceFactor) {
  struct space_case {
    halfword factor;
    bool xspace_given, space_given;
    scaled width, stretch, shrink;
    quarterword subtype;  // glue parameter n + 1, or 0 for a private copy
  };
  const std::vector<space_case> cases{
      {2000, true, true, 5 * 65536, 0, 0, layout::gluepar::xspace_skip + 1},
      {1500, false, true, 3 * 65536, 98304, 43690, 0},
      {500, false, true, 3 * 65536, 32768, 131072, 0},
      {2000, false, false, 5 * 65536, 4 * 65536, 32768, 0},
  };
  for (const space_case& c : cases) {
    SetUp();
    // The null font's extra space is 1pt and its glue is already made.
    fontinfo[paramindex(layout::font_param::extra_space, fontlayout::null_font)].setsc(65536);
    const pointer font_glue = spec(4 * 65536, 2 * 65536, 65536);
    fontglue[fontlayout::null_font] = font_glue;
    if (c.xspace_given) {
      setequiv(layout::glue_par_loc(layout::gluepar::xspace_skip), spec(5 * 65536, 0, 0));
    }
    if (c.space_given) {
      setequiv(layout::glue_par_loc(layout::gluepar::space_skip), spec(3 * 65536, 65536, 65536));
    }
    mode() = listmode::horizontal;
    setspacefactor(c.factor);
    appspace();
    const pointer g = glueptr(tail());
    EXPECT_EQ(type(tail()), nodetype::glue);
    EXPECT_EQ(subtype(tail()), c.subtype) << c.factor;
    EXPECT_EQ(specwidth(g), c.width) << c.factor;
    EXPECT_EQ(stretch(g), c.stretch) << c.factor;
    EXPECT_EQ(shrink(g), c.shrink) << c.factor;
    if (c.subtype == 0) {
      EXPECT_EQ(gluerefcount(g), null);  // the node's own copy
    }
    EXPECT_EQ(specwidth(font_glue), 4 * 65536);  // the font's glue is left alone
  }
}

// Without space glue parameters the font's own glue is made from its
// parameters once and kept; the list gets a copy widened by the extra space.
TEST_F(MainControl, InterwordGlueWithoutParametersComesFromTheFont) {
  using namespace fontlayout;
  const scaled pt = 65536;
  for (auto [k, v] : {std::pair{layout::font_param::space, 4 * pt}, {layout::font_param::space_stretch, 2 * pt},
                      {layout::font_param::space_shrink, pt}, {layout::font_param::extra_space, pt}})
    fontinfo[paramindex(k, null_font)].setsc(v);
  mode() = listmode::horizontal;
  setspacefactor(2000);
  appspace();
  const pointer g = glueptr(tail());
  EXPECT_EQ(specwidth(g), 5 * pt);
  EXPECT_EQ(stretch(g), 4 * pt);
  EXPECT_EQ(shrink(g), pt / 2);
  ASSERT_NE(fontglue[null_font], null);
  EXPECT_EQ(specwidth(fontglue[null_font]), 4 * pt) << "the font's glue is left alone";
  EXPECT_EQ(fontspaceglue(null_font), fontglue[null_font]) << "made once";
}

// Handlers of later modules stop the run, naming what is missing.
struct pending_case {
  const char* doc;
  const char* missing;
};

class PendingHandler : public MainControl, public ::testing::WithParamInterface<pending_case> {};

TEST_P(PendingHandler, StopsWithTheInternalErrorNamingIt) {
  const pending_case c = GetParam();
  const std::string expected = std::string("not yet built: ") + c.missing;
  EXPECT_EXIT(
      {
        logfile = stderr;
        run(c.doc);
      },
      ::testing::ExitedWithCode(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Later, PendingHandler,
                         ::testing::Values(pending_case{"\\setblock1\\hblock{$}\\endrun\n", "initmath"}));

// ---------------------------------------------------------------------------
// Group ends and recovery.
class Groups : public MainControl {};

TEST_F(Groups, BracesRestoreAndAStrayBraceChangesNothing) {
  run("\\counter1=1 {\\counter1=2 }}\\endrun\n");
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(curlevel, level_one);
  EXPECT_TRUE(transcript_has("! A closing brace came with no group open.")) << transcript();
  EXPECT_EQ(history, hist::error_message_issued);
}

TEST_F(Groups, ABraceInsideASemiSimpleGroupIsDropped) {
  run("\\opengroup\\counter1=3 }\\globally\\counter2=\\counter1 \\closegroup\\endrun\n");
  EXPECT_TRUE(transcript_has("! A closing brace came inside a group that needs \\closegroup."))
      << transcript();
  EXPECT_EQ(count(2), 3);  // the brace did not end the group
  EXPECT_EQ(count(1), 0);  // the closing command did
  EXPECT_EQ(alignstate, align_balanced);
}

TEST_F(Groups, AClosingCommandOfAnotherKindGetsTheBraceInsertedFirst) {
  run("{\\counter1=4 \\closegroup\\counter2=\\counter1 \\endrun\n");
  EXPECT_TRUE(transcript_has("! A group of another kind is still open; inserted } first."))
      << transcript();
  // The inserted brace closed the group; the command then found none.
  EXPECT_TRUE(transcript_has("! Nothing is open for \\closegroup."));
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(curlevel, level_one);
}

// What offsave inserts in front of the command, by the open group.
struct closer_case {
  quarterword group;
  std::vector<halfword> inserted;
  const char* shown;
};

TEST_F(Groups, TheInsertedCloserSuitsTheOpenGroup) {
  const std::vector<closer_case> cases{
      {groupcode::semi_simple, {cs_tok(layout::frozen_end_group)}, "inserted \\closegroup first"},
      {groupcode::math_shift, {chr_tok('$', cmd::math_shift)}, "inserted $ first"},
      {groupcode::math_left,
       {cs_tok(layout::frozen_right), chr_tok('.', cmd::other_char)},
       "inserted \\rightfence. first"},
      {groupcode::hblock, {chr_tok('}', cmd::end_group)}, "inserted } first"},
  };
  for (const closer_case& c : cases) {
    SetUp();
    znewsavelevel(c.group);
    curcmd = cmd::stop;
    curchr = 0;
    curtok = cs_tok(find_cs("endrun"));
    offsave();
    EXPECT_TRUE(transcript_has(c.shown)) << transcript();
    for (halfword t : c.inserted) {
      gettoken();
      EXPECT_EQ(curtok, t) << c.shown;
    }
    gettoken();
    EXPECT_EQ(curcmd, cmd::stop) << c.shown;  // the command itself comes after
  }
}

TEST_F(Groups, ABraceAtATableEntryGetsTheRowEndFirst) {
  znewsavelevel(groupcode::align);
  curcmd = cmd::end_group;
  curchr = '}';
  curtok = chr_tok('}', cmd::end_group);
  handlerightbrace();
  EXPECT_TRUE(transcript_has("a row end has been inserted")) << transcript();
  gettoken();
  EXPECT_EQ(curtok, cs_tok(layout::frozen_cr));
  gettoken();
  EXPECT_EQ(curtok, chr_tok('}', cmd::end_group));
}

TEST_F(Groups, TableCommandsOutsideATableAreReported) {
  run("&\\betweenrows\\notemplate\\endname\\endrun\n");
  const std::string t = transcript();
  EXPECT_NE(t.find("! Used outside a table: column separator character &."), std::string::npos) << t;
  EXPECT_NE(t.find("give it another category code"), std::string::npos);  // help of the & only
  EXPECT_NE(t.find("! Used outside a table: \\betweenrows."), std::string::npos);
  EXPECT_NE(t.find("! Used outside a table: \\notemplate."), std::string::npos);
  EXPECT_NE(t.find("! Nothing to end here: \\endname."), std::string::npos);
}

TEST_F(Groups, AnUnbalancedTableEntryGetsTheMissingBrace) {
  struct balance_case {
    integer state;        // alignstate when the tab mark comes
    halfword inserted;    // the brace put in front of it
    integer state_after;  // alignstate once the brace is read again
  };
  const std::vector<balance_case> cases{{-1, chr_tok('{', cmd::begin_group), 0},
                                        {1, chr_tok('}', cmd::end_group), 0}};
  for (const balance_case& c : cases) {
    SetUp();
    alignstate = c.state;
    curcmd = cmd::tab_mark;
    curchr = '&';
    curtok = chr_tok('&', cmd::tab_mark);
    alignerror();
    EXPECT_TRUE(transcript_has("The braces of a table entry do not balance")) << transcript();
    // (The tab mark behind it would now start a table entry: not read here.)
    gettoken();
    EXPECT_EQ(curtok, c.inserted);
    EXPECT_EQ(alignstate, c.state_after);
  }
}

}  // namespace
