// File names, the input command and the transcript: splitting names into
// area, name and extension (with equal strings reused), packing them, the
// name string of an opened file, names holding the byte 0, the transcript's
// name and heading (guarded month and time), refused transcript names, the
// prompt for another name, and the input command with nesting parentheses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/input/filenames.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/terminal.h"
#include "frame/options.h"
#include "pool_strings.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;
namespace fs = std::filesystem;

// Takes the byte count from length(s) and not from a terminating zero, so a string that holds the
// byte 0 comes back whole.
std::string str(strnumber s) {
  return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
}
// The packed name starts at nameoffile[1]. It is copied by namelength, so a byte 0 inside the name
// shows up in a comparison instead of ending it.
std::string packed() { return std::string(reinterpret_cast<const char*>(nameoffile + 1), static_cast<size_t>(namelength)); }

// Appends the bytes to the string pool and closes them off as a string. The std::string argument
// carries its own length, so a caller can pass "a\0b" with length 3.
strnumber make(const std::string& s) {
  pool_fixture::append_bytes(s);
  return makestring();
}

// Collects s as a name (blanks end it, as in the input).
void collect(const std::string& s) {
  // Follows the order beginname, zmorename per character, endname. endname also runs when a blank
  // stops the loop early; the three parts are then read from curarea, curname and curext.
  beginname();
  // unsigned char keeps bytes above 127 from turning negative on their way to zmorename.
  for (unsigned char c : s)
    if (!zmorename(c)) break;
  endname();
}

// Runs with a fresh scanner state in a temporary working directory.
class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_scanner_state();
    initialize_filenames();
    reset_job_name();
    formatident = txt::init_ini_ident;
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("filenames_" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    // Has to be saved before the next line changes it; TearDown goes back there.
    old_cwd = fs::current_path();
    fs::current_path(dir);
    // Values inherited from the environment could change which files may be opened, and the
    // refusal of "../up" further down depends on the default rules.
    unsetenv("openout_any");
    unsetenv("openin_any");
  }
  void TearDown() override {
    // Closes a transcript that a test opened itself; the fixture's own transcript_file is left
    // alone.
    if (logfile != nullptr && logfile != transcript_file) std::fclose(logfile);
    logfile = nullptr;
    // Leaves the temporary directory before deleting it.
    fs::current_path(old_cwd);
    fs::remove_all(dir);
    reset_job_name();
    // The prompting test closes its answer file while termin still points to it, so the terminal
    // input is put back here.
    termin = stdin;
    restore_default_hooks();
  }
  // The transcript opened by openlogfile.
  std::string log_text(const std::string& name) {
    // The transcript is still open for writing. Without the flush its last text would sit in the
    // stdio buffer and the second stream would miss it.
    std::fflush(logfile);
    std::ifstream in(dir / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The transcript is not open yet; the terminal is the destination.
  void before_transcript() {
    logfile = nullptr;
    logopened = false;
    selector = sel::term_only;
  }
  fs::path dir;
  fs::path old_cwd;
};

// ---------------------------------------------------------------------------
// Names.

TEST_F(FileNames, NamesSplitAtTheLastSeparatorAndTheLastDotAfterIt) {
  struct Case {
    const char* name;
    const char* area;
    const char* base;
    const char* ext;
  };
  // Both '/' and '\' separate. In "a.b/c\d.tar.gz" the area runs to the backslash, so the dot in
  // "a.b" does not count, and the extension starts at the last dot after it: "d.tar" and ".gz". A
  // leading dot leaves the name empty, and a trailing dot is an extension of its own.
  const Case cases[] = {
      {"story.vyk", "", "story", ".vyk"},
      {"a.b/c\\d.tar.gz", "a.b/c\\", "d.tar", ".gz"},
      {"dir.x/plain", "dir.x/", "plain", ""},
      {"/", "/", "", ""},
      {".vyk", "", "", ".vyk"},
      {"name.", "", "name", "."},
      {"two words", "", "two", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    collect(c.name);
    EXPECT_EQ(str(curarea), c.area);
    EXPECT_EQ(str(curname), c.base);
    EXPECT_EQ(str(curext), c.ext);
    // No characters of a half-built string may be left in the pool.
    EXPECT_EQ(curlength(), 0);
  }
}

TEST_F(FileNames, BlanksStayInANameWhenTheyDoNotEndIt) {
  stopatspace = false;
  collect("my file.vyk");
  EXPECT_EQ(str(curname), "my file");
  // With the flag back on, a blank ends the name even as its first character and is not stored.
  stopatspace = true;
  beginname();
  EXPECT_FALSE(zmorename(' '));
  EXPECT_EQ(curlength(), 0);
}

TEST_F(FileNames, EqualNamesReuseTheirStrings) {
  collect("sub/chapter.vyk");
  const strnumber area = curarea, name = curname, ext = curext;
  // Both counters are taken after the first round. If they stand still in the second, neither a
  // new string nor new pool bytes were kept.
  const int32_t strings = strptr, pool = poolptr;
  collect("sub/chapter.vyk");
  EXPECT_EQ(curarea, area);
  EXPECT_EQ(curname, name);
  EXPECT_EQ(curext, ext);
  EXPECT_EQ(strptr, strings);
  EXPECT_EQ(poolptr, pool);
}

TEST_F(FileNames, PackingTranslatesForOutputAndAppendsTheZero) {
  // Makes the output translation visible: only the extension holds a q, so ".qq" has to come out
  // as ".QQ".
  xchr['q'] = 'Q';
  zpackfilename(make("name"), make("dir/"), make(".qq"));
  EXPECT_EQ(packed(), "dir/name.QQ");
  // The name fills positions 1 to namelength, which puts the closing zero one place further.
  EXPECT_EQ(nameoffile[namelength + 1], 0);
  EXPECT_TRUE(packed_name_usable());
  // xchr is global, so the mapping is undone for the code that follows.
  xchr['q'] = 'q';
  zpackfilename(make(std::string("a\0b", 3)), empty_string, empty_string);
  EXPECT_EQ(namelength, 3);
  EXPECT_FALSE(packed_name_usable());  // the zero would cut the name short
}

TEST_F(FileNames, BufferedFormatNameTakesTheDefaultsPieces) {
  char* const saved = VYKformatdefault;
  const int32_t saved_length = formatdefaultlength;
  // The default name is indexed from 1. The leading blank fills position 0, and the length below
  // leaves it out.
  std::string deflt = std::string(" plain") + buildinfo::format_ext;
  VYKformatdefault = deflt.data();
  formatdefaultlength = static_cast<int32_t>(deflt.size()) - 1;
  std::memcpy(buffer + 10, "mine", 4);
  // Takes no characters of the default, then buffer positions 10 to 13, then the default's
  // extension.
  zpackbufferedname(0, 10, 13);
  EXPECT_EQ(packed(), std::string("mine") + buildinfo::format_ext);
  // Three characters of the default, "pla", then buffer positions 10 and 11, "mi", give "plami"
  // before the extension.
  zpackbufferedname(3, 10, 11);
  EXPECT_EQ(packed(), std::string("plami") + buildinfo::format_ext);
  // deflt dies with this test, so the global pointer must not keep pointing into it.
  VYKformatdefault = saved;
  formatdefaultlength = saved_length;
}

TEST_F(FileNames, NameStringIsAQuestionMarkWhenNoStringCanBeMade) {
  set_nameoffile("x/y.vyk");
  const strnumber s = makenamestring();
  EXPECT_EQ(str(s), "x/y.vyk");
  appendchar('z');  // a string is being built
  EXPECT_EQ(makenamestring(), '?');
  flushchar();
  const int32_t saved = maxstrings;
  // Leaves no free string number, the second reason why no name string can be made.
  maxstrings = strptr;
  EXPECT_EQ(zamakenamestring(nullptr), '?');
  maxstrings = saved;
}

// ---------------------------------------------------------------------------
// The transcript.

TEST_F(FileNames, TranscriptHeadingShowsOnlyRealMonthsAndTimes) {
  struct Case {
    integer month, time;
    const char* date;
  };
  const Case cases[] = {
      {1, 0, "JAN 2025 00:00"},    {12, 1439, "DEC 2025 23:59"}, {0, 61, "??? 2025 01:01"},
      {13, 1440, "??? 2025 00:00"}, {-5, -1, "??? 2025 23:59"},  {INT_MAX, INT_MIN, "??? 2025 "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    before_transcript();
    // A new job name for each case gives each its own transcript file.
    const std::string job = "job" + std::to_string(n++);
    jobname = make(job);
    set_int_par(layout::intpar::day, 7);
    set_int_par(layout::intpar::month, c.month);
    set_int_par(layout::intpar::year, 2025);
    set_int_par(layout::intpar::time, c.time);
    terminal_line("\\first line");
    openlogfile();
    EXPECT_TRUE(logopened);
    EXPECT_EQ(selector, sel::term_and_log);
    EXPECT_EQ(str(vykdologname), job + ".log");
    const std::string text = log_text(job + ".log");
    const std::string heading = std::string(vyk_banner()) + versionstring + " (INI mode)  7 " + c.date;
    EXPECT_EQ(text.substr(0, heading.size()), heading);
    const size_t eol = text.find('\n');
    ASSERT_NE(eol, std::string::npos);
    // The heading line ends with the time, so its last five characters are hh:mm.
    const std::string time = text.substr(eol - 5, 5);  // hh:mm
    EXPECT_TRUE(time[2] == ':' && std::stoi(time.substr(0, 2)) < 24 && std::stoi(time.substr(3)) < 60)
        << time;
    EXPECT_EQ(text.substr(eol), "\n**\\first line\n");  // without the end-of-line character
    std::fclose(logfile);
    // Cleared after closing, so that TearDown does not close the same file again.
    logfile = nullptr;
  }
}

TEST_F(FileNames, TranscriptWithoutAJobNameGetsTheDefaultName) {
  before_transcript();
  terminal_line("x");
  openlogfile();
  EXPECT_EQ(jobname, txt::fn_default_job);
  EXPECT_TRUE(fs::exists(dir / (str(txt::fn_default_job) + ".log")));
}

TEST_F(FileNames, RefusedTranscriptNameIsFatalInBatchMode) {
  // The first name leads out of the working directory; the second would be cut to "a" at its zero
  // byte.
  const std::string names[] = {"../up", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    before_transcript();
    jobname = make(name);
    terminal_line("x");
    // EXPECT_EXIT matches what the child writes to stderr, so the child sends its standard output
    // there. It flushes first, which keeps earlier pending text out of the match.
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(STDERR_FILENO, STDOUT_FILENO);
          openlogfile();
        },
        testing::ExitedWithCode(1), "Cannot write the file `.*\\.log'\\.\nType another transcript file name");
  }
  EXPECT_FALSE(fs::exists(dir / ".." / "up.log"));
  EXPECT_FALSE(fs::exists(dir / "a"));
}

// ---------------------------------------------------------------------------
// Prompting.

TEST_F(FileNames, PromptTakesTheTypedNameWithTheDefaultExtension) {
  interaction = mode_interaction::scroll;
  FILE* answers = std::tmpfile();
  // The first answer has leading blanks, which are skipped, and ends at the blank before "rest".
  // Its own extension ".name" stays, while "plain" has none and gets ".log".
  std::fputs("   other.name rest\nplain\n", answers);
  std::rewind(answers);
  termin = answers;
  collect("missing.log");
  zpromptfilename(txt::fn_transcript_file_name, txt::fn_log_ext);
  EXPECT_EQ(packed(), "other.name");
  zpromptfilename(txt::fn_transcript_file_name, txt::fn_log_ext);
  EXPECT_EQ(packed(), "plain.log");
  EXPECT_NE(transcript().find("! Cannot write the file `missing.log'."), std::string::npos) << transcript();
  std::fclose(answers);
}

// ---------------------------------------------------------------------------
// The input command.

TEST_F(FileNames, InputOpensTheFileAndShowsItsName) {
  std::ofstream(dir / "sub" / "inner.vyk") << "first\nsecond\n";
  jobname = make("already");
  // The name has no extension, so ".vyk" is supplied; the blank ends it and "rest" stays unread.
  terminal_line("sub/inner rest");
  startinput();
  EXPECT_EQ(inopen, 1);
  EXPECT_EQ(openparens, 1);
  EXPECT_EQ(str(curinput.name), "sub/inner.vyk");
  EXPECT_EQ(str(curarea), "sub/");
  EXPECT_EQ(str(curname), "inner");
  EXPECT_EQ(str(curext), ".vyk");
  EXPECT_EQ(line, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + curinput.start),
                        static_cast<size_t>(curinput.limit - curinput.start)),
            "first");
  // The end-of-line character is stored at limit itself, and the free part of the buffer begins
  // right after it.
  EXPECT_EQ(buffer[curinput.limit], '\r');
  EXPECT_EQ(first, curinput.limit + 1);
  EXPECT_EQ(transcript(), "(sub/inner.vyk");
  EXPECT_EQ(str(jobname), "already");
}

TEST_F(FileNames, InputCommandInsideANameIsPutBackUnexpanded) {
  const pointer inc = define_cs("inc", cmd::input, 0);
  seteqtype(layout::frozen_relax, cmd::do_nothing);
  setequiv(layout::frozen_relax, 256);
  // The command ends the name "ab". It comes back as two tokens, the frozen relax first and then
  // the command itself, so the name in progress is not disturbed by another file being opened.
  terminal_line("ab\\inc x");
  scanfilename();
  EXPECT_EQ(str(curname), "ab");
  EXPECT_FALSE(nameinprogress);
  gettoken();
  EXPECT_EQ(curcs, layout::frozen_relax);
  gettoken();
  EXPECT_EQ(curcs, inc);
}

TEST_F(FileNames, ReopenedFileReusesItsNameString) {
  std::ofstream(dir / "twice.vyk") << "a\n";
  jobname = make("already");
  terminal_line("twice twice x");
  startinput();
  const strnumber name = curinput.name;
  const int32_t strings = strptr;
  endfilereading();  // back on the terminal line, before the second name
  startinput();
  EXPECT_EQ(curinput.name, name);
  EXPECT_EQ(strptr, strings);
}

TEST_F(FileNames, FirstInputFixesTheJobNameAndOpensTheTranscript) {
  std::ofstream(dir / "story.vyk") << "text\n";
  // No job name is set here, so startinput has to take it from the file name and open the
  // transcript before it shows the file.
  before_transcript();
  terminal_line("story");
  startinput();
  EXPECT_EQ(str(jobname), "story");
  EXPECT_TRUE(logopened);
  const std::string text = log_text("story.log");
  EXPECT_NE(text.find("\n**story\n(story.vyk"), std::string::npos) << text;
}

TEST_F(FileNames, MissingInputIsFatalInBatchMode) {
  jobname = make("already");
  terminal_line("absent");
  // The child uses stderr as its transcript, so the messages written there reach the pattern of
  // EXPECT_EXIT.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        logfile = stderr;
        startinput();
      },
      testing::ExitedWithCode(1), "Cannot find the file `absent'\\.\nType another input file name");
}

TEST_F(FileNames, InputNameWithAZeroByteIsRefused) {
  std::ofstream(dir / "a") << "text\n";  // what a cut name would open
  // Character 0 would otherwise be ignored by the scanner and drop out of the name.
  zeqtb[layout::cat_code_base + 0].setlink(cmd::other_char);
  jobname = make("already");
  // '@' is 64, so ^^@ becomes character 0. The error message shows it in the caret form again.
  terminal_line(std::string("a^^@b"));
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        logfile = stderr;
        startinput();
      },
      testing::ExitedWithCode(1), "Cannot find the file `a\\^\\^@b'\\.");
}

}  // namespace
