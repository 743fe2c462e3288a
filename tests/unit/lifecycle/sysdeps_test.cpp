// The platform services: the clock read into four values, rounding, the
// interrupt handler (installed only over the default action, staying
// installed), the editor template (fields, stray percent signs, repeated
// fields, words and quotes), the editor call with a hostile file name, and
// an interrupt sent to a real run that loops for ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/lifecycle/sysdeps.h"
#include "frame/charset.h"
#include "fixtures/program_runner.h"

namespace {

namespace fs = std::filesystem;
using program_runner::read_file;
using program_runner::write_file;

TEST(Clock, LocalTimeBecomesMinutesDayMonthAndYear) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  integer minutes = 0, day = 0, month = 0, year = 0;
  ASSERT_TRUE(date_and_time_at(983624700, &minutes, &day, &month, &year));  // 3 March 2001, 13:05
  EXPECT_EQ(minutes, 785);
  EXPECT_EQ(day, 3);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(year, 2001);
  ASSERT_TRUE(date_and_time_at(946684799, &minutes, &day, &month, &year));  // 31 December 1999, 23:59
  EXPECT_EQ(minutes, 1439);
  EXPECT_EQ(day, 31);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 1999);
  if (saved)
    setenv("TZ", saved_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(Round, HalvesGoAwayFromZeroAndLargeValuesAreClamped) {
  const struct {
    double in;
    integer out;
  } cases[] = {{2.5, 3},          {-2.5, -3},          {2.49, 2},          {-2.49, -2},
               {0.0, 0},          {1e10, 2147483647},  {-1e10, -2147483647}, {2147483647.0, 2147483647},
               {-2147483647.0, -2147483647}, {2147483646.6, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(zround(c.in), c.out) << c.in;
}

// Runs with the interrupt signal's action as the test sets it, and puts
// the action found before back afterwards.
class InterruptSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    sigaction(SIGINT, nullptr, &saved);
    interrupt = 0;
  }
  void TearDown() override {
    sigaction(SIGINT, &saved, nullptr);
    interrupt = 0;
  }
  static void install(void (*handler)(int)) {
    struct sigaction a {};
    a.sa_handler = handler;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, nullptr);
  }
  static void read_clock() {
    integer m = 0, d = 0, mo = 0, y = 0;
    get_date_and_time(&m, &d, &mo, &y);
  }
  struct sigaction saved {};
};

TEST_F(InterruptSignal, TheHandlerSetsTheFlagAndStaysInstalled) {
  install(SIG_DFL);
  read_clock();
  read_clock();  // the second reading finds the handler and keeps it
  for (int k = 0; k < 2; ++k) {
    interrupt = 0;
    raise(SIGINT);
    EXPECT_EQ(interrupt, 1) << "signal " << k + 1;
  }
}

TEST_F(InterruptSignal, AnIgnoredInterruptStaysIgnored) {
  install(SIG_IGN);
  read_clock();
  raise(SIGINT);
  EXPECT_EQ(interrupt, 0);
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// ---------------------------------------------------------------------------
TEST(EditTemplate, FieldsAndStrayPercentSigns) {
  const struct {
    const char* tmpl;
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"vi +%d %s", "vi +12 doc.vyk", {"vi", "+12", "doc.vyk"}},
      {"ed %s:%d", "ed doc.vyk:12", {"ed", "doc.vyk:12"}},
      {"ed %s %", "ed doc.vyk %", {"ed", "doc.vyk", "%"}},
      {"ed %s 50%", "ed doc.vyk 50%", {"ed", "doc.vyk", "50%"}},
      {"ed %x %s", "ed %x doc.vyk", {"ed", "%x", "doc.vyk"}},
      {"ed %%d %s", "ed %%d doc.vyk", {"ed", "%%d", "doc.vyk"}},
      {"ed", "ed", {"ed"}},
      {"  ed \t %s  ", "  ed \t doc.vyk  ", {"ed", "doc.vyk"}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    const edit_command cmd = expand_edit_template(c.tmpl, "doc.vyk", 12);
    EXPECT_EQ(cmd.status, edit_command::ok) << c.tmpl;
    EXPECT_EQ(cmd.text, c.text) << c.tmpl;
    EXPECT_EQ(cmd.words, c.words) << c.tmpl;
  }
}

TEST(EditTemplate, ARepeatedFieldIsAnError) {
  EXPECT_EQ(expand_edit_template("ed +%d %s %d", "f", 1).status, edit_command::line_twice);
  EXPECT_EQ(expand_edit_template("ed %s %s", "f", 1).status, edit_command::name_twice);
  EXPECT_EQ(expand_edit_template("ed %s%d", "f", 1).status, edit_command::ok);
}

TEST(EditTemplate, QuotesGroupWordsAndTheNameIsNeverSplitOrInterpreted) {
  const std::string name = "it's a \"b\" $(touch x) `y` \\z;*.vyk";
  const struct {
    const char* tmpl;
    std::vector<std::string> words;
  } cases[] = {
      {"ed %s", {"ed", name}},
      {"ed '%s'", {"ed", name}},
      {"ed \"%s\"", {"ed", name}},
      {"ed --file=%s", {"ed", "--file=" + name}},
      {"'my editor' -l %d %s", {"my editor", "-l", "7", name}},
      {"\"my \\\"editor\\\"\" %s", {"my \"editor\"", name}},
      {"my\\ editor 'a''b' \"\" %s", {"my editor", "ab", "", name}},
      {"ed 'it''s' $HOME", {"ed", "its", "$HOME"}},
  };
  for (const auto& c : cases) {
    const edit_command cmd = expand_edit_template(c.tmpl, name, 7);
    EXPECT_EQ(cmd.status, edit_command::ok) << c.tmpl;
    EXPECT_EQ(cmd.words, c.words) << c.tmpl;
  }
}

// The editor call ends the process, so each case runs in a death test.
class EditorCall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sysdeps_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (int c = 0; c < 256; ++c) xchr[c] = static_cast<uint8_t>(c);
    inopen = 0;
    // Writes each argument on a line of its own into args.txt, and says
    // whether anything was run from the name.
    write_file(dir / "record.sh",
               "#!/bin/sh\n: > \"$(dirname \"$0\")/args.txt\"\n"
               "for a in \"$@\"; do printf '<%s>\\n' \"$a\" >> \"$(dirname \"$0\")/args.txt\"; done\n"
               "if [ -e \"$(dirname \"$0\")/pwned\" ]; then echo pwned >> \"$(dirname \"$0\")/args.txt\"; fi\n"
               "exit \"${RECORD_STATUS:-0}\"\n");
    fs::permissions(dir / "record.sh", fs::perms::owner_all);
  }
  void TearDown() override {
    unsetenv("VYKEDIT");
    fs::remove_all(dir);
  }
  // calledit on `name` at line 42 with the template `tmpl`.
  void call(const std::string& name, const std::string& tmpl) {
    setenv("VYKEDIT", tmpl.c_str(), 1);
    chdir(dir.c_str());
    std::vector<uint8_t> pool = {'x', 'x'};
    pool.insert(pool.end(), name.begin(), name.end());
    calledit(pool.data(), 2, static_cast<int32_t>(name.size()), 42);
  }
  fs::path dir;
};

TEST_F(EditorCall, TheFileNameArrivesAsOneArgumentExactlyAsItStands) {
  const std::string name = "it's a $(touch pwned) `touch pwned`;touch pwned \"q\".vyk";
  const std::string script = (dir / "record.sh").string();
  EXPECT_EXIT(call(name, script + " +%d %s"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file(dir / "args.txt"), "<+42>\n<" + name + ">\n");
  EXPECT_EXIT(call(name, "'" + script + "' --line=%d '%s'"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file(dir / "args.txt"), "<--line=42>\n<" + name + ">\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(EditorCall, AFailingEditorIsReported) {
  const std::string script = (dir / "record.sh").string();
  setenv("RECORD_STATUS", "3", 1);
  EXPECT_EXIT(call("doc.vyk", script + " %s"), ::testing::ExitedWithCode(1),
              "^! Trouble executing `" + script + " doc.vyk'\\.\n$");
  unsetenv("RECORD_STATUS");
  EXPECT_EXIT(call("doc.vyk", "/nonexistent/editor +%d %s"), ::testing::ExitedWithCode(1),
              "^! Trouble executing `/nonexistent/editor \\+42 doc.vyk'\\.\n$");
}

TEST_F(EditorCall, ARepeatedFieldEndsTheRunWithoutStartingTheEditor) {
  const std::string script = (dir / "record.sh").string();
  EXPECT_EXIT(call("doc.vyk", script + " %d %s %d"), ::testing::ExitedWithCode(1),
              ": fatal: call_edit: `%%d' appears twice in editor command\\.\n$");
  EXPECT_EXIT(call("doc.vyk", script + " %s %s"), ::testing::ExitedWithCode(1),
              ": fatal: call_edit: `%%s' appears twice in editor command\\.\n$");
  EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

// ---------------------------------------------------------------------------
// A document that loops for ever through the main loop, run in batch mode;
// the interrupt is sent once the transcript exists (the handler is
// installed before that).
class InterruptedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!program_runner::program_built()) GTEST_SKIP() << "the program is not built";
    dir = fs::temp_directory_path() / ("interrupted_run_" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_file(dir / "loop.vyk",
               "\\charcategory`\\{=1 \\charcategory`\\}=2\n"
               "\\setmacro\\loop{\\idle\\loop}\n"
               "\\loop\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the loop, interrupts it and returns the ended run.
  program_runner::child interrupted(const std::string& answer) {
    program_runner::run_options o;
    o.args = {"-ini", "-interaction=batchmode", "loop.vyk"};
    o.stdin_text = answer;
    program_runner::child c = program_runner::start(dir, o);
    EXPECT_TRUE(program_runner::wait_for_file(dir / "loop.log", 20));
    kill(c.pid, SIGINT);
    EXPECT_TRUE(c.wait(30)) << "the run did not end after the interrupt";
    return c;
  }
  fs::path dir;
};

TEST_F(InterruptedRun, BatchModeTurnsInteractiveAndTheAnswerXEndsTheRun) {
  const program_runner::child c = interrupted("X\n");
  EXPECT_EQ(c.status, 1);
  const std::string out = c.out();
  // The terminal sees the report and the prompt although the run was silent.
  EXPECT_NE(out.find("! Interrupted."), std::string::npos) << out;
  EXPECT_NE(out.find("\n? "), std::string::npos) << out;
  const std::string log = read_file(dir / "loop.log");
  EXPECT_NE(log.find("! Interrupted."), std::string::npos) << log;
  EXPECT_NE(log.find("\n? X\n"), std::string::npos) << log;  // the answer, echoed
}

TEST_F(InterruptedRun, NoAnswerAtThePromptEndsTheRunAsAFatalError) {
  const program_runner::child c = interrupted("");
  EXPECT_EQ(c.status, 1);
  const std::string log = read_file(dir / "loop.log");
  EXPECT_NE(log.find("! Interrupted."), std::string::npos) << log;
  EXPECT_NE(log.find("End of file on the terminal"), std::string::npos) << log;
}

TEST_F(InterruptedRun, AnInterruptIgnoredAtTheStartIsNeverSeen) {
  program_runner::run_options o;
  o.args = {"-ini", "-interaction=batchmode", "loop.vyk"};
  o.ignore_interrupt = true;
  program_runner::child c = program_runner::start(dir, o);
  ASSERT_TRUE(program_runner::wait_for_file(dir / "loop.log", 20));
  kill(c.pid, SIGINT);
  EXPECT_FALSE(c.wait(1.5)) << "the run ended: the interrupt was taken";
}

}  // namespace

// The build's data folder is searched only by the programs of the build
// tree: a copy elsewhere (as an installed program is) does not find the
// build's pool file, while the test binary's own check names the tree.
TEST(BuildTree, OnlyProgramsOfTheBuildTreeSearchTheBuildsData) {
  EXPECT_STREQ(build_data_dir_if_in_build_tree("/nonexistent/build/data"), "");
  if (!program_runner::program_built()) GTEST_SKIP() << "the program is not built";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vyk-installed-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(program_runner::program(), dir / VYK_PROGRAM, fs::copy_options::overwrite_existing);
  program_runner::write_file(dir / "x.vyk", "\\endrun\n");
  const std::string command = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin ./" VYK_PROGRAM
                              " -ini -interaction=batchmode x.vyk >out.txt 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(program_runner::read_file(dir / "out.txt").find(".pool"), std::string::npos)
      << program_runner::read_file(dir / "out.txt");
  fs::remove_all(dir);
}
