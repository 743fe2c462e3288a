// Errors and interaction: the error report in every interaction level, the
// dialogue at the error prompt driven by a scripted terminal, the 100-error
// stop, the ending reports with their exit status, and the terminal input.
// The hooks stand in for the context display, the token reader, the input
// stack and the end of the run, and record what the error routine asks.
#include <gtest/gtest.h>
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/text/print.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "engine/core/text/terminal.h"
#include "frame/options.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using pool_fixture::file_text;

// ---- what the hooks saw ----
int contexts_shown = 0;
int tokens_read = 0;
// One copy of the scanner state for each token read, taken at the moment of reading, so a test can
// check values that the error routine has put back by the time it returns.
std::vector<scanner_token_state> states_while_reading;  // alignstate, OKtointerrupt checked here
// Latches: a single read with interrupts allowed turns it false, and it stays false until SetUp
// sets it again.
bool interrupts_blocked_while_reading = true;
scanner_token_state token_state{0, 0, 0, 0};
int levels_begun = 0;
// -1 means the hook was not called; SetUp puts it back for each case.
int32_t set_loc_to = -1, set_limit_to = -1;
bool file_at_base = false;
strnumber file_name = 0;
int err_helps_given = 0;
bool job_known = true;
int logs_opened = 0;

void record_context() { ++contexts_shown; }
void record_gettoken() {
  ++tokens_read;
  states_while_reading.push_back(token_state);
  // Looked at during the read because OKtointerrupt is true again once the dialogue has ended, so
  // a check afterwards would prove nothing.
  if (OKtointerrupt) interrupts_blocked_while_reading = false;
}
scanner_token_state get_state() { return token_state; }
void set_state(const scanner_token_state& s) { token_state = s; }
void record_level() { ++levels_begun; }
void record_loc(int32_t v) { set_loc_to = v; }
void record_limit(int32_t v) { set_limit_to = v; }
// With no file at the base it returns false and leaves both outputs untouched. Otherwise it gives
// a fixed line, 37, which the test of the E answer expects in the edit record.
bool base_file(strnumber* name, integer* line) {
  if (!file_at_base) return false;
  *name = file_name;
  *line = 37;
  return true;
}
// Prints a marker as well as counting, so a test can see that the document's help really took the
// place of the help lines in the output.
void record_err_help() {
  ++err_helps_given;
  print_cstr("<document help>");
}
bool job() { return job_known; }
void record_log_open() { ++logs_opened; }
// The end of the run in a death test: the outcome and the transcript go to
// standard error, where EXPECT_EXIT looks.
void report_end() {
  // When standard output has been pointed at standard error, the buffered terminal text has to
  // come out before the bracketed record; the expected patterns put the message first and "[end"
  // after it.
  std::fflush(stdout);
  std::fprintf(stderr, "[end history=%d interaction=%d edit=%d/%d/%d]\n", history, interaction,
               editnamestart, editnamelength, editline);
  if (logfile != nullptr) std::fprintf(stderr, "[log]%s[/log]\n", file_text(logfile).c_str());
}

// Appends the bytes to the pool and closes them as a new string, returning its number, which is
// the form that printerr, help and the ending reports take.
strnumber make(const std::string& s) {
  pool_fixture::append_bytes(s);
  return makestring();
}

// Terminal output is standard output; in a death test it is sent to
// standard error so that the expected text can be matched.
void terminal_to_stderr() {
  // Flushes first, so that text buffered before the switch still goes to the old standard output
  // and does not mix with the text to be matched.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Fixture that gives each test a fresh print state, a temporary file as transcript, another as
// terminal input, and the recording hooks. A test usually sets modes, calls script, raises an
// error and then compares the terminal text, the transcript and the recorded values.
class Errors : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_fixture::fresh_print_state();
    allocate_line_buffer();
    first = 1;
    last = 1;
    // With no interaction option given, the run starts in error_stop mode. The dialogue tests rely
    // on that, since they set no mode of their own.
    interactionoption = interaction_not_given;
    initialize_errors();
    history = hist::spotless;
    contexts_shown = tokens_read = levels_begun = err_helps_given = logs_opened = 0;
    states_while_reading.clear();
    interrupts_blocked_while_reading = true;
    // The first value is tok and the last is alignstate. They are distinctive, so the deletion
    // test can tell a restored state from one left at zero or at the value used while reading.
    token_state = {4123, 11, 'a', 17};
    set_loc_to = set_limit_to = -1;
    file_at_base = false;
    job_known = true;
    // Starts from the defaults so that a hook replaced by an earlier test, such as the end of the
    // run, cannot carry over into this one.
    errhooks = default_error_hooks();
    errhooks.showcontext = record_context;
    errhooks.gettoken = record_gettoken;
    errhooks.get_token_state = get_state;
    errhooks.set_token_state = set_state;
    errhooks.beginfilereading = record_level;
    errhooks.setloc = record_loc;
    errhooks.setlimit = record_limit;
    errhooks.editablefile = base_file;
    errhooks.giveerrhelp = record_err_help;
    errhooks.jobnameknown = job;
    errhooks.openlogfile = record_log_open;
    errhooks.endofrun = report_end;
    // Made after the print state is renewed, so the string number belongs to the current pool. The
    // name is 11 bytes long, the length expected in the edit record.
    file_name = make("chapter.vyk");
    logfile = std::tmpfile();
    logopened = true;
    selector = sel::term_and_log;
    // Empty until script fills it, so a prompt reached without a script meets the end of the file
    // at once.
    termin = std::tmpfile();
  }
  void TearDown() override {
    errhooks = default_error_hooks();
    std::fclose(termin);
    termin = stdin;
    std::fclose(logfile);
    // report_end tests this pointer before reading the transcript, so it must not keep pointing at
    // the closed file.
    logfile = nullptr;
    logopened = false;
    selector = sel::term_only;
  }

  // The lines the user will type.
  void script(const std::string& text) {
    // The rewind makes reading start at the first scripted line; C also requires a repositioning
    // between writing and reading on one stream. Each line answers one prompt, and a dialogue that
    // goes on needs a final empty line to resume.
    std::fputs(text.c_str(), termin);
    std::rewind(termin);
  }
  std::string transcript() { return file_text(logfile); }

  // Starts an error with two help lines and completes it.
  void raise_error() {
    // The order matters: printerr starts the message, help sets the lines that belong to it, and
    // error completes the report. Death tests call this directly after terminal_to_stderr, because
    // the capture in report_error would redirect standard output again.
    printerr(make("Something is wrong"));
    help(make("First help line."), make("Second help line."));
    error();
  }
  // The same, returning what the terminal showed.
  std::string report_error() {
    testing::internal::CaptureStdout();
    raise_error();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  // A fresh state for the next case of a table.
  void next_case() {
    // Also discards the state that the framework's own SetUp made before the first case. Call it
    // before script or any change of mode, since it replaces the input file and resets the
    // settings.
    TearDown();
    SetUp();
  }
};

// ---------------------------------------------------------------------------
// The modes that do not ask.

struct silent_mode_case {
  int mode;
  int selector_before;
  // False only for batch mode, whose selector already leaves the terminal out.
  bool message_on_terminal;
};

TEST_F(Errors, ModesThatDoNotAskPutTheHelpOnTheTranscriptOnly) {
  const silent_mode_case cases[] = {
      {mode_interaction::batch, sel::log_only, false},
      {mode_interaction::nonstop, sel::term_and_log, true},
      {mode_interaction::scroll, sel::term_and_log, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    next_case();
    interaction = c.mode;
    selector = c.selector_before;
    const std::string term = report_error();
    EXPECT_EQ(term.find("help line"), std::string::npos);
    // Position 0 means that the message opens the terminal output; npos means that it is absent
    // altogether.
    EXPECT_EQ(term.find("! Something is wrong."), c.message_on_terminal ? 0u : std::string::npos);
    EXPECT_NE(transcript().find("! Something is wrong.\nFirst help line.\nSecond help line.\n\n"),
              std::string::npos);
    // The help goes to the transcript alone, so the selector has to be back at its former value
    // once the error is complete.
    EXPECT_EQ(selector, c.selector_before);
    EXPECT_EQ(helpptr, 0);
    EXPECT_EQ(errorcount, 1);
    EXPECT_EQ(history, hist::error_message_issued);
    EXPECT_EQ(contexts_shown, 1);
  }
}

TEST_F(Errors, DocumentHelpReplacesTheHelpLinesOnTheTranscript) {
  interaction = mode_interaction::scroll;
  useerrhelp = true;
  report_error();
  EXPECT_EQ(err_helps_given, 1);
  EXPECT_NE(transcript().find("<document help>"), std::string::npos);
  EXPECT_EQ(transcript().find("First help line."), std::string::npos);
}

// An ordinary error raises history to error_message_issued but must leave a worse outcome alone,
// because the exit status is derived from it.
TEST_F(Errors, ErrorNeverLowersHistory) {
  interaction = mode_interaction::scroll;
  history = hist::fatal_error_stop;
  report_error();
  EXPECT_EQ(history, hist::fatal_error_stop);
}

TEST_F(Errors, IntErrorPrintsTheNumberInParentheses) {
  interaction = mode_interaction::scroll;
  testing::internal::CaptureStdout();
  printerr(make("Bad number"));
  zinterror(-42);
  std::fflush(stdout);
  // rfind with position 0 can match only at the very start, so this is a prefix test; what follows
  // the message is not compared.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("! Bad number (-42).", 0), 0u);
}

TEST_F(Errors, HundredthErrorWithoutParagraphEndStopsTheRun) {
  for (int mode : {mode_interaction::nonstop, mode_interaction::scroll}) {
    SCOPED_TRACE(mode);
    interaction = mode;
    errorcount = 0;
    // Runs 99 errors, k from 1 to 99, in this process. The hundredth is raised in the child
    // process of the death test, so the parent's count stays at 99 and is set back to 0 for the
    // next mode.
    for (int k = 1; k < 100; ++k) report_error();
    EXPECT_EQ(errorcount, 99);
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          raise_error();
        },
        testing::ExitedWithCode(1), "\\(100 errors[^\n]*\\)\\[end history=3");
  }
}

TEST_F(Errors, ErrorStopModeDoesNotCountErrors) {
  // One below the limit: if error_stop mode counted this error, the count would reach 100 and the
  // run would stop instead of returning here.
  errorcount = 99;
  script("\n");
  report_error();
  EXPECT_EQ(errorcount, 99);
}

// ---------------------------------------------------------------------------
// The dialogue.

TEST_F(Errors, EmptyAnswerResumesWithoutHelpOnTheTranscript) {
  script("\n");
  const std::string term = report_error();
  // The prompt follows the message directly because the context hook only counts and prints
  // nothing.
  EXPECT_EQ(term.find("! Something is wrong.\n? "), 0u);
  EXPECT_EQ(transcript().find("help line"), std::string::npos);
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_EQ(interaction, mode_interaction::error_stop);
}

TEST_F(Errors, AnswersAreEchoedToTheTranscriptOnly) {
  // The first line asks for help, which brings the prompt back; the empty second line resumes.
  script("h\n\n");
  const std::string term = report_error();
  EXPECT_NE(transcript().find("? h\n"), std::string::npos);
  EXPECT_EQ(term.find("? h"), std::string::npos);
  EXPECT_EQ(selector, sel::term_and_log);
}

// An answer that starts with a digit, and how many tokens it should make the error routine read.
struct deletion_case {
  const char* answer;
  int tokens;
};

TEST_F(Errors, DigitsDeleteTokensWithTheScannerStateKept) {
  // At most two digits count: "123" gives 1*10+2 = 12 and the 3 is ignored. "07" gives 0*10+7 = 7,
  // and "9x" gives 9 because the second character is no digit.
  const deletion_case cases[] = {{"3", 3}, {"12", 12}, {"123", 12}, {"07", 7}, {"9x", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    next_case();
    script(std::string(c.answer) + "\n\n");
    report_error();
    EXPECT_EQ(tokens_read, c.tokens);
    // While deleting, alignstate is held at 1000000 in place of the 17 from SetUp; the checks
    // below show that the 17 and the token return afterwards.
    for (const auto& s : states_while_reading) EXPECT_EQ(s.alignstate, 1000000);
    EXPECT_TRUE(interrupts_blocked_while_reading);
    EXPECT_TRUE(OKtointerrupt);
    EXPECT_EQ(token_state.tok, 4123);
    EXPECT_EQ(token_state.alignstate, 17);
    EXPECT_EQ(contexts_shown, 2);  // once with the error, once after deleting
    EXPECT_EQ(helpptr, 2);
    // Help lines are stored last line first, so with two lines index 1 is the one shown first. The
    // help of the original error has been replaced by the one about deleted tokens.
    EXPECT_EQ(helpline[1], txt::err_deleted_help.first);
  }
}

TEST_F(Errors, DigitWithoutDeletionsShowsTheMenu) {
  // With deletions forbidden a digit is treated like an unknown answer: no token is read, and the
  // menu leaves out the line about deleting.
  deletionsallowed = false;
  script("5\n\n");
  const std::string term = report_error();
  EXPECT_EQ(tokens_read, 0);
  EXPECT_NE(term.find("H for help, X to end the run."), std::string::npos);
  EXPECT_EQ(term.find("1 to 99"), std::string::npos);
}

TEST_F(Errors, UnknownAnswerShowsTheMenuAndAsksAgain) {
  script("z\n\n");
  std::string term = report_error();
  EXPECT_NE(term.find("I to insert text, \n1 to 99 to delete"), std::string::npos);
  // The menu offers E only when the hook reports a file that can be edited. The second case below
  // sets file_at_base and expects the entry.
  EXPECT_EQ(term.find("E to edit"), std::string::npos);
  EXPECT_NE(term.find("X to end the run.\n? "), std::string::npos);

  next_case();
  file_at_base = true;
  script("?\n\n");
  term = report_error();
  EXPECT_NE(term.find("I to insert text, E to edit the file,\n"), std::string::npos);
}

TEST_F(Errors, SecondHelpGivesTheFurtherHelp) {
  // The first H shows the error's own two lines. The second finds them used up and gives the
  // further help, and the empty line ends the dialogue.
  script("H\nh\n\n");
  const std::string term = report_error();
  const size_t own = term.find("First help line.\nSecond help line.\n\n? ");
  const size_t further = term.find("That was all the help available for this error.\n");
  EXPECT_NE(own, std::string::npos);
  EXPECT_NE(further, std::string::npos);
  EXPECT_LT(own, further);
  EXPECT_NE(term.find("or X to end the run and fix the input.\n\n? "), std::string::npos);
}

TEST_F(Errors, HelpWithoutHelpLinesGivesTheDefault) {
  script("H\n\n");
  testing::internal::CaptureStdout();
  printerr(make("Bare"));
  // No arguments leave helpptr at 0, so H has nothing of its own to show and falls back on the
  // default text.
  help();
  error();
  std::fflush(stdout);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("No help is available for this error.\n"),
            std::string::npos);
}

TEST_F(Errors, HelpGivesTheDocumentHelpOnce) {
  useerrhelp = true;
  script("H\nH\n\n");
  const std::string term = report_error();
  EXPECT_EQ(err_helps_given, 1);
  // The first H clears the flag, which is why the second one gives the further help instead of
  // calling the hook again. The error's own help lines are not shown at all.
  EXPECT_FALSE(useerrhelp);
  EXPECT_EQ(term.find("First help line."), std::string::npos);
  EXPECT_NE(term.find("That was all the help"), std::string::npos);
}

TEST_F(Errors, InsertTakesTheRestOfTheAnswer) {
  // The answer fills buffer[1..4] with 'I', 'a', ' ', 'b'. The letter is overwritten with a blank,
  // reading starts at 2, the limit is 4, the last character, and first moves to 5 so that later
  // lines do not overwrite the inserted text.
  script("Ia b\n");
  report_error();
  EXPECT_EQ(levels_begun, 1);
  EXPECT_EQ(set_loc_to, 2);  // after the letter, which became a blank
  EXPECT_EQ(buffer[1], ' ');
  EXPECT_EQ(set_limit_to, 4);
  EXPECT_EQ(first, 5);
}

TEST_F(Errors, InsertAloneAsksForTheText) {
  // With nothing after the letter a second line is asked for. It overwrites the answer from
  // buffer[1], so "xyz" is read from 1 to 3 and first becomes 4.
  script("i\nxyz\n");
  const std::string term = report_error();
  EXPECT_NE(term.find("? text> "), std::string::npos);
  EXPECT_EQ(levels_begun, 1);
  EXPECT_EQ(set_loc_to, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), 3), "xyz");
  EXPECT_EQ(set_limit_to, 3);
  EXPECT_EQ(first, 4);
}

// One mode-changing answer: the mode it selects, the mode's name as printed, and the selector
// expected once the error has returned.
struct mode_answer_case {
  const char* answer;
  int mode;
  std::string name;
  int selector_after;
};

TEST_F(Errors, QRSChangeTheInteractionLevel) {
  const mode_answer_case cases[] = {
      {"q", mode_interaction::batch, "runsilent", sel::log_only},
      {"R", mode_interaction::nonstop, "runnonstop", sel::term_and_log},
      {"s", mode_interaction::scroll, "runscrolling", sel::term_and_log},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    next_case();
    // A count other than zero, to show that changing the mode starts the count of errors afresh.
    errorcount = 50;
    script(std::string(c.answer) + "\n");
    const std::string term = report_error();
    EXPECT_EQ(interaction, c.mode);
    EXPECT_EQ(errorcount, 0);
    EXPECT_EQ(selector, c.selector_after);
    // The mode's name carries the escape character, if any is set.
    const std::string closing = " mode: errors no longer stop the run.\n";
    EXPECT_NE(term.find("Now in "), std::string::npos);
    EXPECT_NE(term.find(c.name), std::string::npos);
    // In batch mode the terminal is dropped after the mode's name is printed, so the closing words
    // reach only the transcript. The other two modes show the whole sentence in both places.
    EXPECT_EQ(term.find(closing) != std::string::npos, c.mode != mode_interaction::batch);
    EXPECT_NE(transcript().find("Now in "), std::string::npos);
    EXPECT_NE(transcript().find(c.name + closing), std::string::npos);
  }
}

TEST_F(Errors, XEndsTheRunInScrollMode) {
  script("x\n");
  // History 2 is the error already reported, which gives exit status 1; interaction 2 is scroll
  // mode, and edit=0 shows that no file was recorded for editing. The record goes to standard
  // error, so the capture in report_error does not hide it.
  EXPECT_EXIT(report_error(), testing::ExitedWithCode(1), "\\[end history=2 interaction=2 edit=0/");
}

TEST_F(Errors, ERecordsTheFileAndLineAndEndsTheRun) {
  file_at_base = true;
  script("e\n");
  const std::string expected = "edit=" + std::to_string(strstart[file_name]) + "/11/37\\]";
  EXPECT_EXIT(report_error(), testing::ExitedWithCode(1), expected);
}

TEST_F(Errors, EWithoutAFileShowsTheMenu) {
  // Here base_file returns false, so E counts as an unknown answer. The empty line then resumes
  // the run.
  script("E\n\n");
  const std::string term = report_error();
  EXPECT_EQ(editnamestart, 0);
  EXPECT_NE(term.find("H for help"), std::string::npos);
}

TEST_F(Errors, EndOfFileAtThePromptIsFatal) {
  // Nothing to read, so the first prompt fails. The pattern expects a line break after the prompt,
  // then the fatal report in scroll mode; the reason is looked for in the transcript part.
  script("");
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        raise_error();
      },
      testing::ExitedWithCode(1),
      "\\? \n! Fatal error, the run stops\\.\n\\[end history=3 interaction=2.*"
      "\\[log\\].*End of file on the terminal!");
}

TEST_F(Errors, InterruptPauseAsksWithoutDeletions) {
  // Starts from the quietest mode to show that an interrupt switches to error_stop and brings the
  // terminal back, since the user has to be able to answer.
  interaction = mode_interaction::batch;
  selector = sel::log_only;
  interrupt = 1;
  script("7\n\n");
  testing::internal::CaptureStdout();
  pauseforinstructions();
  std::fflush(stdout);
  const std::string term = testing::internal::GetCapturedStdout();
  EXPECT_EQ(term.find("! Interrupted."), 0u);
  EXPECT_EQ(term.find("1 to 99"), std::string::npos);
  EXPECT_EQ(tokens_read, 0);
  EXPECT_EQ(interaction, mode_interaction::error_stop);
  EXPECT_EQ(selector, sel::term_and_log);
  // Deletions are forbidden only during the pause: the 7 reads no token, and afterwards the
  // permission is back and the interrupt request is cleared.
  EXPECT_TRUE(deletionsallowed);
  EXPECT_EQ(interrupt, 0);
}

TEST_F(Errors, InterruptWaitsWhileInterruptsAreBlocked) {
  // The request must stay pending rather than be lost, so interrupt keeps its value. No script is
  // needed because no prompt appears.
  OKtointerrupt = false;
  interrupt = 1;
  pauseforinstructions();
  EXPECT_EQ(interrupt, 1);
  EXPECT_EQ(contexts_shown, 0);
}

// ---------------------------------------------------------------------------
// Ending reports and the exit status.

TEST_F(Errors, NormalizeselectorFollowsTranscriptAndMode) {
  struct {
    bool log;
    int mode;
    int expected;
  } cases[] = {{true, mode_interaction::scroll, sel::term_and_log},
               {false, mode_interaction::error_stop, sel::term_only},
               {true, mode_interaction::batch, sel::log_only},
               {false, mode_interaction::batch, sel::no_print}};
  for (const auto& c : cases) {
    logopened = c.log;
    interaction = c.mode;
    // A value that none of the cases expects, so a call that left the selector alone would fail
    // the comparison.
    selector = sel::pseudo;
    normalizeselector();
    EXPECT_EQ(selector, c.expected);
  }
  EXPECT_EQ(logs_opened, 0);
  // The hook that opens the transcript is called only while the job name is not yet known; in the
  // loop above the name was known and the count stayed 0.
  job_known = false;
  normalizeselector();
  EXPECT_EQ(logs_opened, 1);
}

struct ending_case {
  const char* name;
  int history_before;
  bool log;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*stop)();
  const char* expected;  // on the terminal
};

TEST_F(Errors, EndingReportsStopWithStatusOne) {
  // Static so that the lambdas can use it without a capture. It is assigned separately because a
  // static initializer would run only once, while each run of the test makes a new string.
  static strnumber operation = 0;
  operation = make("zflushlist");
  // The two confusion cases differ by history: after a mere warning the report names the
  // operation, but once an error has been issued it says only that the run cannot go on.
  const ending_case cases[] = {
      {"overflow", hist::spotless, true, [] { zoverflow(txt::main_memory_size, 5000); },
       "! Engine table full \\[main memory size=5000\\]\\.\n"},
      {"confusion", hist::warning_issued, true, [] { zconfusion(operation); },
       "! Internal error \\(zflushlist\\)\\.\n"},
      {"confusion after an error", hist::error_message_issued, true, [] { zconfusion(operation); },
       "! Cannot go on after the errors above\\.\n"},
      {"fatal", hist::spotless, true, [] { zfatalerror(txt::eof_on_terminal); },
       "! Fatal error, the run stops\\.\n[^!]*history=3 interaction=2"},
      // Without a transcript only the message: no period, no context.
      {"fatal before the transcript", hist::spotless, false, [] { zfatalerror(txt::eof_on_terminal); },
       "! Fatal error, the run stops\\[end history=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    history = c.history_before;
    logopened = c.log;
    // The stop takes place in a child process, so this process survives it and can set up the next
    // case.
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          c.stop();
        },
        testing::ExitedWithCode(1), c.expected);
  }
}

TEST_F(Errors, EndingReportsPutTheHelpOnTheTranscript) {
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        zoverflow(txt::pool_size, 12);
      },
      testing::ExitedWithCode(1), "\\[log\\].*\\[pool size=12\\]\\.\nThe input needs more room");
  static strnumber operation = 0;
  operation = make("zflushlist");
  // Selects the other wording of the internal error. The pattern allows no opening parenthesis
  // between the start of the transcript and that message, so a report with the operation's name
  // before it would fail.
  history = hist::error_message_issued;
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        zconfusion(operation);
      },
      testing::ExitedWithCode(1), "\\[log\\][^(]*errors above\\.\nAn earlier");
}

TEST_F(Errors, ExitStatusFollowsTheWorstOutcome) {
  // The status turns from 0 to 1 between a warning and an error message.
  const std::pair<int, int> cases[] = {{hist::spotless, 0},
                                       {hist::warning_issued, 0},
                                       {hist::error_message_issued, 1},
                                       {hist::fatal_error_stop, 1}};
  for (auto [h, status] : cases) {
    history = h;
    EXPECT_EXIT(jumpout(), testing::ExitedWithCode(status), "\\[end history=");
  }
}

TEST_F(Errors, StopDuringTheEndOfTheRunDoesNotRestartIt) {
  errhooks.endofrun = [] {
    std::fprintf(stderr, "[ending]\n");
    zfatalerror(txt::eof_on_terminal);
  };
  history = hist::spotless;
  EXPECT_EXIT(jumpout(), testing::ExitedWithCode(1), "^\\[ending\\]\n$");
}

TEST_F(Errors, NotYetBuiltNamesWhatIsMissing) {
  // Printing is fully off here, yet the message is expected before the "[end" record, which means
  // on the terminal and not just in the transcript copied after it.
  interaction = mode_interaction::batch;
  selector = sel::no_print;
  history = hist::spotless;
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        not_yet_built("zscanint");
      },
      testing::ExitedWithCode(1), "! Internal error \\(not yet built: zscanint\\)\\.\n\\[end history=3");
}

// ---------------------------------------------------------------------------
// The terminal.

TEST_F(Errors, TerminputReadsALineAndEchoesItToTheTranscript) {
  script("a line  \n");
  // A column other than 0, to show that reading a line resets it: the user's return key has moved
  // the cursor to the start of a line.
  termoffset = 5;
  testing::internal::CaptureStdout();
  terminput();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The two trailing blanks are dropped, so last - first is 6, and the echo in the transcript is
  // the trimmed line.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + first), last - first), "a line");
  EXPECT_EQ(transcript(), "a line\n");
  EXPECT_EQ(termoffset, 0);
  EXPECT_EQ(selector, sel::term_and_log);
}

TEST_F(Errors, InitterminalAsksUntilALineIsNotBlank) {
  // Without arguments the name has to come from the terminal. The blank first line brings the
  // request and a second prompt; "  story" is then accepted with its two leading blanks skipped,
  // hence first + 2.
  argc = 0;
  script("   \n  story\n");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(initterminal());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "**Please type the name of your input file.\n**");
  EXPECT_EQ(set_loc_to, first + 2);
}

TEST_F(Errors, InitterminalTakesTheCommandLine) {
  char prog[] = "halvune", blank[] = "  ", doc[] = "doc";
  char* args[] = {prog, blank, doc, nullptr};
  argc = 3;
  argv = args;
  // The index of the first argument to use, which passes over the program name. The blank argument
  // is skipped too, so reading starts at the 'd' of "doc" and no prompt is shown.
  optind = 1;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(initterminal());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(buffer[set_loc_to], 'd');
  // args is local to this test, so the global pointer has to be cleared before the array goes out
  // of scope.
  argc = 0;
  argv = nullptr;
}

TEST_F(Errors, InitterminalAtEndOfFileReturnsFalse) {
  argc = 0;
  script("");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(initterminal());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "**\n! End of file on the terminal... why?\n");
}

TEST(ErrorsHelp, HelpLinesAreStoredLastLineFirst) {
  // The line shown first gets the highest index, helpptr - 1: 301 goes to index 2 and 303 to index
  // 0. Each later call replaces the whole set instead of adding to it.
  help(301, 302, 303);
  EXPECT_EQ(helpptr, 3);
  EXPECT_EQ(helpline[2], 301);
  EXPECT_EQ(helpline[0], 303);
  help(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(helpline[5], 1);
  EXPECT_EQ(helpline[0], 6);
  help();
  EXPECT_EQ(helpptr, 0);
}

TEST(ErrorsHelp, BlocksAndLinesJoinInTheOrderGiven) {
  help(help_block{301, 3}, 310, help_block{320, 2});
  EXPECT_EQ(helpptr, 6);
  const strnumber shown_first_to_last[] = {301, 302, 303, 310, 320, 321};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(helpline[5 - i], shown_first_to_last[i]) << i;
  help(txt::err_more_help);
  EXPECT_EQ(helpptr, txt::err_more_help.count);
  EXPECT_EQ(helpline[helpptr - 1], txt::err_more_help.first);
}

}  // namespace
