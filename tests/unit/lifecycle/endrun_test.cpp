// The final clean-up and the end of the run: the reports of groups and
// conditionals left open, the hint at the transcript, the format command
// in and outside INI mode, the statistics in their fixed form, the choice
// between the PDF and DVI endings, the closing of the transcript (also when
// a stop cuts the end of the run short) and the order of destination names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/input/filenames.h"
#include "engine/core/lifecycle/finalcleanup.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/nodes.h"
#include "engine/output/endrun.h"
#include "engine/output/pdf/document.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfship.h"
#include "engine/output/pdf/stream.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/output/shipout.h"
#include "frame/options.h"
#include "fixtures/main_fixture.h"
#include "pool_strings.h"

namespace {

using namespace scanner_fixture;

// The bytes join the open string at the end of the pool and makestring closes it, so the number
// returned is that of the newest string. Nothing else may be half built in the pool when this
// runs.
strnumber make_str(const std::string& s) {
  pool_fixture::append_bytes(s);
  return makestring();
}

// What the routine under test prints on the terminal (standard output).
template <typename F>
std::string terminal_of(F body) {
  ::testing::internal::CaptureStdout();
  // The capture redirects the file descriptor, so text still in stdio's buffer has to be flushed
  // before it counts as part of the result.
  body();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

class FinalCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fresh engine comes first: the job name made next is a string of the new pool, and its
    // number would mean nothing in the pool of the test before.
    main_fixture::fresh_engine();
    jobname = make_str("job");  // the transcript is open: no new one
  }
  void TearDown() override {
    iniversion = saved_ini;
    jobname = 0;
    restore_default_hooks();
  }
  // Read when gtest builds the fixture object, which it does anew for each test and before SetUp,
  // so it holds the mode from before fresh_engine or the test body could change it.
  const bool saved_ini = iniversion;
};

TEST_F(FinalCleanup, OpenGroupsAndConditionalsAreReportedInnermostFirst) {
  open_file_level("\\opengroup{\n\\testnumber1=1 \n\\testnumber2=2 \\endrun\n");
  maincontrol();
  finalcleanup();
  const std::string t = transcript();
  EXPECT_NE(t.find(" )\n(\\endrun came inside an open group at level 2)"), std::string::npos) << t;
  const size_t inner = t.find("(\\endrun came while \\testnumber from line 3 was still open)");
  const size_t outer = t.find("(\\endrun came while \\testnumber from line 2 was still open)");
  ASSERT_NE(inner, std::string::npos) << t;
  ASSERT_NE(outer, std::string::npos) << t;
  EXPECT_LT(inner, outer);
  // The clean-up has to leave nothing behind: no conditional, no input level and no file
  // parenthesis still to be closed.
  EXPECT_EQ(condptr, null);
  EXPECT_EQ(ifline, 0);
  EXPECT_EQ(inputptr, 0);
  EXPECT_EQ(openparens, 0);
  EXPECT_EQ(history, hist::spotless);  // reports, not errors
}

TEST_F(FinalCleanup, TheTerminalIsPointedToTheTranscriptAfterTrouble) {
  struct hint_case {
    int history;
    int interaction;
    int selector;
    bool hint;
  };
  // The rows fit one rule: the hint needs some trouble in the history, a selector that writes to
  // both places, and either a mere warning or an interaction below error_stop. An error in
  // error_stop mode gives no hint, while the same error in scroll mode does.
  const std::vector<hint_case> cases{
      {hist::spotless, mode_interaction::scroll, sel::term_and_log, false},
      {hist::warning_issued, mode_interaction::error_stop, sel::term_and_log, true},
      {hist::error_message_issued, mode_interaction::error_stop, sel::term_and_log, false},
      {hist::error_message_issued, mode_interaction::scroll, sel::term_and_log, true},
      {hist::error_message_issued, mode_interaction::batch, sel::log_only, false},
  };
  for (const hint_case& c : cases) {
    // gtest runs SetUp once for the whole test, so it is called again here for each row. Without
    // it a row would start from the history, the selector and the transcript text the row before
    // had left.
    SetUp();
    history = c.history;
    interaction = c.interaction;
    selector = c.selector;
    // finalcleanup reads curchr to tell its two commands apart: 0 is the plain end of the run, and
    // 1, used in the next test, asks for a format.
    curchr = 0;
    const std::string out = terminal_of(finalcleanup);
    EXPECT_EQ(out.find("(the transcript holds more details)") != std::string::npos, c.hint)
        << c.history << " " << c.interaction << ": " << out;
    // The hint reaches the terminal alone although the row's selector may name both places, so the
    // selector must be back at its old value afterwards.
    EXPECT_EQ(selector, c.selector);
    EXPECT_EQ(transcript().find("transcript holds"), std::string::npos);  // terminal only
  }
}

TEST_F(FinalCleanup, TheFormatCommandWritesOnlyInIniMode) {
  iniversion = false;
  curchr = 1;
  finalcleanup();
  EXPECT_NE(transcript().find("(\\makeformat writes a format file only in INI mode)"),
            std::string::npos)
      << transcript();
  EXPECT_EQ(transcript().find("Beginning to dump"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The end of the run. The transcript is a named file here, so that it can
// be read once it is closed.
std::vector<std::string> calls;
// The statistics take their font and hyphenation figures from here through the hook. In {120, 1,
// 1} the first value is printed as the words of font info, and the other two supply the numbers of
// fonts and of exceptions.
endrun_counts counts{7, 0, 0};
endrun_counts recorded_counts() { return counts; }
// Stands in for the start of an editor: it only leaves a trace in calls, which SetUp empties.
void editor_called() { calls.push_back("edit"); }

class EndRun : public ::testing::Test {
 protected:
  void SetUp() override {
    main_fixture::fresh_engine();
    // The process number keeps test programs that run side by side from writing to the same file.
    path = ::testing::TempDir() + "endrun_test_" + std::to_string(getpid()) + ".log";
    logfile = std::fopen(path.c_str(), "w");
    ASSERT_NE(logfile, nullptr);
    logopened = true;
    selector = sel::log_only;
    vykdologname = make_str("job.log");
    calls.clear();
    initialize_shipout();
    counts = {7, 0, 0};
    // The defaults go in first and then two hooks are replaced, so the counts are the test's own
    // and no editor is started.
    endrunhooks = default_endrun_hooks();
    endrunhooks.counts = recorded_counts;
    endrunhooks.calledit = editor_called;
  }
  void TearDown() override {
    // closefilesandterminate closes the file and clears logopened. The file is closed here only if
    // the test did not get that far, since closing a stream twice is undefined.
    if (logopened) std::fclose(logfile);
    std::remove(path.c_str());
    endrunhooks = default_endrun_hooks();
    initialize_shipout();
    editnamestart = 0;
    restore_default_hooks();
  }
  std::string closed_transcript() const {
    // The file is complete only after fclose has written out the buffer; read earlier, it could
    // lack its last lines.
    EXPECT_FALSE(logopened);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

// The x leaves a line unfinished, so the notice has to begin a new one. The line that names the
// transcript comes only after the file is closed, which is why the terminal has one line more than
// the file, and the selector drops its transcript half, from term_and_log to term_only.
TEST_F(EndRun, ARunWithoutPagesSaysSoAndClosesTheTranscript) {
  selector = sel::term_and_log;
  const std::string out = terminal_of([] {
    zprint('x');
    closefilesandterminate();
  });
  EXPECT_EQ(closed_transcript(), "x\nNo pages were written.\n");
  EXPECT_EQ(out, "x\nNo pages were written.\nThe transcript is in job.log.\n");
  EXPECT_EQ(selector, sel::term_only);
  EXPECT_TRUE(calls.empty());
}

// SetUp chose log_only; once the transcript is closed no destination remains, so the selector ends
// as no_print.
TEST_F(EndRun, InBatchModeTheTerminalHearsNothing) {
  const std::string out = terminal_of(closefilesandterminate);
  EXPECT_EQ(out, "");
  EXPECT_EQ(closed_transcript(), "No pages were written.\n");
  EXPECT_EQ(selector, sel::no_print);
}

TEST_F(EndRun, TheStatisticsHaveTheirFixedForm) {
  set_int_par(layout::intpar::tracing_stats, 1);
  // Usage is counted from the marks initstrptr and initpoolptr, so moving them back by 1 and 23
  // yields one string of 23 characters. The limits are set relative to the same marks, so that
  // 13761 and 179539 come out whatever the pool already holds.
  initstrptr = strptr - 1;
  initpoolptr = poolptr - 23;
  maxstrings = initstrptr + 13761;
  poolsize = initpoolptr + 179539;
  // Both ends of each region count: 0 to 1020 is 1021 words and memtop - 14 to memtop is 15,
  // together the 1036 words of the report.
  memmin = 0;
  lomemmax = 1020;
  memend = memtop;
  himemmin = memtop - 14;
  cscount = 381;
  hashextra = 0;
  fontmemsize = 20000;
  fontmax = 50;
  hyphsize = 610;
  // The first three stack figures are printed as they are set, 3i, 1n and 2p. The line buffer's is
  // printed one higher, 31 as 32b, and the save stack's six higher, 4 as 10s.
  maxinstack = 3;
  maxneststack = 1;
  maxparamstack = 2;
  maxbufstack = 31;
  maxsavestack = 4;
  stacksize = 300;
  nestsize = 50;
  paramsize = 60;
  bufsize = 3000;
  savesize = 4000;
  closefilesandterminate();
  EXPECT_EQ(closed_transcript(),
            " \n"
            "Here is how much of Vyk's memory you used:\n"
            " 1 string out of 13761\n"
            " 23 string characters out of 179539\n"
            " 1036 words of memory out of 100001\n"
            " 381 multiletter control sequences out of 10000+0\n"
            " 7 words of font info for 0 fonts, out of 20000 for 50\n"
            " 0 hyphenation exceptions out of 610\n"
            " 3i,1n,2p,32b,10s stack positions out of 300i,50n,60p,3000b,4000s\n"
            "No pages were written.\n");  // the statistics leave the line count alone
}

TEST_F(EndRun, TheStatisticsUsePluralsExceptForOne) {
  set_int_par(layout::intpar::tracing_stats, 1);
  initstrptr = strptr - 2;
  counts = {120, 1, 1};
  closefilesandterminate();
  const std::string t = closed_transcript();
  EXPECT_NE(t.find(" 2 strings out of "), std::string::npos) << t;
  EXPECT_NE(t.find(" 120 words of font info for 1 font, out of "), std::string::npos) << t;
  EXPECT_NE(t.find(" 1 hyphenation exception out of "), std::string::npos) << t;
}

TEST_F(EndRun, WithoutStatisticsTracingNothingIsCounted) {
  closefilesandterminate();
  EXPECT_EQ(closed_transcript().find("memory you used"), std::string::npos);
}

TEST_F(EndRun, TheOutputFormatAndThePagesChooseTheEnding) {
  struct ending_case {
    integer format;
    integer pages;
    int history;
    std::vector<std::string> calls;
    const char* text;  // in the transcript, or "" for none of the notices
  };
  // The absence of pages decides before the history does: a fatal stop with 0 pages still gives
  // the plain notice, and only with pages already written, 3 in the last row, is the PDF called
  // unfinished.
  const std::vector<ending_case> cases{
      {0, 0, hist::spotless, {}, "No pages were written."},
      {0, 0, hist::fatal_error_stop, {}, "No pages were written."},
      {1, 0, hist::spotless, {}, "No pages were written."},
      {1, 3, hist::fatal_error_stop, {},
       "! A fatal error stopped the run; the PDF file is left unfinished."},
  };
  for (const ending_case& c : cases) {
    // The row before closed its transcript, so SetUp can open the same path again; mode "w"
    // empties it, and each row reads only its own text.
    SetUp();
    fixedoutput = c.format;
    totalpages = c.pages;
    history = c.history;
    closefilesandterminate();
    const std::string t = closed_transcript();
    EXPECT_EQ(calls, c.calls) << c.format << " " << c.pages;
    if (*c.text != '\0') {
      EXPECT_NE(t.find(c.text), std::string::npos) << t;
    } else {
      EXPECT_EQ(t.find("No pages"), std::string::npos) << t;
      EXPECT_EQ(t.find("fatal error"), std::string::npos) << t;
    }
  }
}

// A nonzero editnamestart is the request for the editor. It is honoured in scroll mode and ignored
// in batch mode, where nobody is there to answer.
TEST_F(EndRun, TheEditorStartsOnlyWhenSomeoneAskedAndCanAnswer) {
  editnamestart = 5;
  interaction = mode_interaction::scroll;
  closefilesandterminate();
  EXPECT_EQ(calls.back(), "edit");
  SetUp();
  editnamestart = 5;
  interaction = mode_interaction::batch;
  closefilesandterminate();
  EXPECT_TRUE(calls.empty());
}

TEST_F(EndRun, AStopDuringThePdfFinishLeavesTheFileUnfinishedAndSaysSo) {
  // The object table fills while the catalog is made: the capacity report,
  // then the unfinished-file notice, once, and a complete transcript.
  EXPECT_EXIT(
      {
        errhooks.endofrun = closefilesandterminate;
        close_transcript_at_exit_once();
        objtabsize = 4;
        allocate_pdf_objects();
        pdffile = std::tmpfile();
        pdffilename = make_str("t.pdf");
        zpdfcreateobj(objkind::page, 1);
        obj_aux(1) = 1;
        zpdfcreateobj(objkind::pages, 6);
        pdflastpages = 2;
        objptr = objtabsize;
        fixedoutput = 1;
        totalpages = 1;
        zprint('y');
        closefilesandterminate();
      },
      ::testing::ExitedWithCode(1), "");
  // The body above ran in a child process, so the parent's stream is still open and logopened
  // still true. The parent closes its own copy, which has nothing buffered, and then reads what
  // the child wrote.
  std::fclose(logfile);
  logopened = false;
  const std::string t = closed_transcript();
  EXPECT_NE(t.find("y\n! Engine table full [PDF object table size=4]."), std::string::npos) << t;
  const size_t notice = t.find("! A fatal error stopped the run; the PDF file is left unfinished.");
  EXPECT_NE(notice, std::string::npos) << t;
  // The words searched for start 4 characters into the notice, so a search from notice + 10 skips
  // the first one and would find only a repetition.
  EXPECT_EQ(t.find("fatal error stopped", notice + 10), std::string::npos) << t;
}


TEST(DestinationNames, SortOrderIsBytewiseWithPrefixesFirst) {
  pool_fixture::fresh_print_state();
  struct order_case {
    const char* a;
    const char* b;
    bool less;
  };
  // Bytes compare as unsigned: "\xe9" is 233 and sorts after "z" at 122, where a signed char would
  // make it negative and put it first. Equal names are not less in either direction, which a
  // strict order needs.
  const std::vector<order_case> cases{
      {"abc", "abd", true}, {"abd", "abc", false}, {"ab", "abc", true},  {"abc", "ab", false},
      {"abc", "abc", false}, {"", "a", true},       {"Z", "a", true},    {"\xe9", "z", false},
  };
  for (const order_case& c : cases) {
    // In every row a is made before b, so the rows expecting false show that the contents decide
    // and not the order in which the strings were made.
    const strnumber a = make_str(c.a);
    const strnumber b = make_str(c.b);
    EXPECT_EQ(zstrlessstr(a, b), c.less) << c.a << " < " << c.b;
  }
}

}  // namespace
