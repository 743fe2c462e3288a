// Options, invocation names, first-line directives, response files, and
// the help, version and unknown-option output of the built program.
#include <gtest/gtest.h>
#include <getopt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/layout.h"
#include "frame/options.h"
#include "frame/response.h"
#include "vykpath/vykpath.h"

namespace {

// A file that cannot be opened reads as an empty string, without an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An argument vector that stays alive for the test.
struct Args {
  // The pointers lead into the strings of `words`, so neither vector may change afterwards, and a
  // copy of the object would still point into the original.
  explicit Args(std::vector<std::string> w) : words(std::move(w)) {
    for (auto& s : words) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  // The closing null pointer is not counted, as with the argc of main.
  int count() const { return static_cast<int>(words.size()); }
  char** vec() { return ptrs.data(); }
  std::vector<std::string> words;
  std::vector<char*> ptrs;
};

// The option is named after the format extension without its first character: an extension ".abc"
// would give "-abc".
std::string fmt_option() { return std::string("-") + (buildinfo::format_ext + 1); }

// ---- option parsing ----

TEST(FrameOptions, InteractionWithOneOrTwoDashes) {
  const struct {
    const char* arg;
    int level;
  } cases[] = {
      {"-interaction=batchmode", 0},     {"--interaction=nonstopmode", 1},
      {"-interaction=scrollmode", 2},    {"--interaction=errorstopmode", 3},
  };
  for (const auto& c : cases) {
    // Options live in globals, so each case has to start from the defaults or it would see the
    // result of the one before.
    reset_options();
    Args a({"halvune", c.arg, "doc"});
    scan_options(a.count(), a.vec());
    EXPECT_EQ(interactionoption, c.level) << c.arg;
    EXPECT_EQ(optind, 2) << "parsing stops at the first non-option";
  }
  reset_options();
  // The value may also be the next word instead of following an equals sign.
  Args two({"halvune", "--interaction", "batchmode"});
  scan_options(two.count(), two.vec());
  EXPECT_EQ(interactionoption, 0);
}

TEST(FrameOptions, UnknownInteractionValueWarnsAndIsIgnored) {
  reset_options();
  Args a({"halvune", "-interaction=batchmode", "-interaction=quiet"});
  testing::internal::CaptureStderr();
  scan_options(a.count(), a.vec());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: Ignoring unknown argument `quiet' to --interaction.\n");
  EXPECT_EQ(interactionoption, 0);  // the earlier valid value stays
  reset_options();
  // Values are compared with regard to case, so "Batchmode" is unknown and the option stays as if
  // never given.
  Args b({"halvune", "-interaction=Batchmode"});
  testing::internal::CaptureStderr();
  scan_options(b.count(), b.vec());
  // The text is not checked again, but the capture has to be ended before another one can start.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(interactionoption, interaction_not_given);
}

// The format name also serves as program name unless -progname is given, and the order of the two
// does not matter: an earlier "cfg" is not overwritten by a later "mine". A program name that came
// from a format option does give way to the next format, as "one" does to "two".
TEST(FrameOptions, FormatOptionAndProgname) {
  const std::string f = fmt_option();
  const struct {
    std::vector<std::string> args;
    const char* dump;
    const char* progname;
  } cases[] = {
      {{"halvune", f + "=mine"}, "mine", "mine"},
      {{"halvune", f + "=mine", "-progname=cfg"}, "mine", "cfg"},
      {{"halvune", "-progname=cfg", f + "=mine"}, "mine", "cfg"},
      {{"halvune", f + "=one", f + "=two"}, "two", "two"},  // the last value counts
      {{"halvune", "-progname=cfg"}, nullptr, "cfg"},
  };
  for (const auto& c : cases) {
    reset_options();
    Args a(c.args);
    scan_options(a.count(), a.vec());
    // Null is turned into text first, because building a std::string from a null pointer is
    // undefined.
    EXPECT_EQ(dump_name ? std::string(dump_name) : "(null)", c.dump ? c.dump : "(null)");
    EXPECT_EQ(dumpoption, c.dump != nullptr);
    ASSERT_NE(user_progname, nullptr);
    EXPECT_STREQ(user_progname, c.progname);
  }
}

TEST(FrameOptions, FlagsAndStrings) {
  reset_options();
  // Set by hand, as values given by the options are merged into what is already there: 4 and 33
  // have no bit in common and make 37.
  vykp_debug = 0;
  Args a({"halvune", "-ini", "--quilb", "-shell-escape", "-debug-format", "-vykpath-debug=4", "--vykpath-debug=33",
          "-translate-file=a.xlt", "-translate-file=b.xlt", "-default-translate-file=c.xlt",
          "-output-comment=hello", "\\relax"});
  scan_options(a.count(), a.vec());
  EXPECT_TRUE(iniversion);
  EXPECT_TRUE(quilbp);
  EXPECT_TRUE(shellenabledp);
  EXPECT_TRUE(debugformatfile);
  EXPECT_EQ(vykp_debug, 37u);  // ORed, not replaced
  EXPECT_STREQ(translate_filename, "b.xlt");
  EXPECT_STREQ(default_translate_filename, "c.xlt");
  EXPECT_STREQ(outputcomment, "hello");
  // "\\relax" is the last word and not an option, so parsing stops at its index.
  EXPECT_EQ(optind, a.count() - 1);
  reset_options();
  vykp_debug = 0;
  Args big({"halvune", "-vykpath-debug=99999999999"});
  scan_options(big.count(), big.vec());
  // 99999999999 does not fit in 31 bits, so the largest value that does is stored.
  EXPECT_EQ(vykp_debug, 2147483647u);  // saturated, not wrapped
  vykp_debug = 0;
}

// The warning quotes the full 300 characters, while the stored comment keeps the first 255. The
// second half tests the limit itself: 255 characters pass whole and without a warning.
TEST(FrameOptions, LongOutputCommentIsTruncated) {
  reset_options();
  const std::string comment(300, 'c');
  Args a({"halvune", "-output-comment=" + comment});
  testing::internal::CaptureStderr();
  scan_options(a.count(), a.vec());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: Comment truncated to 255 characters from 300. (" + comment + ").\n");
  EXPECT_EQ(std::string(outputcomment), comment.substr(0, 255));
  reset_options();
  Args b({"halvune", "-output-comment=" + comment.substr(0, 255)});
  testing::internal::CaptureStderr();
  scan_options(b.count(), b.vec());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(std::strlen(outputcomment), 255u);
}

// The directory is dropped from the program name in the hint. The pattern may match anywhere in
// stderr, so text printed before the hint does not matter.
TEST(FrameOptionsDeathTest, UnknownOptionNamesTheProgram) {
  reset_options();
  Args a({"/some/dir/halvune", "-no-such-option"});
  EXPECT_EXIT(scan_options(a.count(), a.vec()), testing::ExitedWithCode(1),
              "Try `halvune --help' for more information\\.\n");
}

// ---- invocation names and the default format name ----

TEST(FrameInvocationNames, ComparedWithoutRegardToCase) {
  const std::string p = buildinfo::program;
  std::string upper_ini = p + "ini";
  // The cast matters because toupper is undefined for negative char values.
  for (auto& ch : upper_ini) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Case is ignored for recognition but kept in the name: an upper-case ini name selects ini mode
  // and is itself, in upper case, the format name. The "vir" name is the exception, as it yields
  // "plain".
  const struct {
    std::string name;
    bool dump_given;
    bool ini, quilb;
    std::string dump;
  } cases[] = {
      {upper_ini, false, true, false, upper_ini},
      {p + "ini", false, true, false, p + "ini"},
      {p + "VIR", false, false, false, "plain"},
      {p + "vir", true, false, false, "given"},  // the format option wins over "plain"
      {"Quilb", false, false, true, "Quilb"},
      {p, false, false, false, p},
      {p + "ini", true, true, false, "given"},
  };
  for (const auto& c : cases) {
    reset_options();
    // Set before the call, as option parsing would have done, so that the given name is found and
    // kept.
    if (c.dump_given) dump_name = xstrdup("given");
    apply_invocation_name(c.name.c_str());
    EXPECT_EQ(iniversion, c.ini) << c.name;
    EXPECT_EQ(quilbp, c.quilb) << c.name;
    EXPECT_EQ(std::string(dump_name), c.dump) << c.name;
  }
}

TEST(FrameInvocationNames, FormatDefaultHasBlankAndExtension) {
  reset_options();
  dump_name = xstrdup("plain");
  set_format_default();
  EXPECT_EQ(std::string(VYKformatdefault), std::string(" plain") + buildinfo::format_ext);
  // The blank sits at index 0 and is not counted, so "plain" gives 5 plus the length of the
  // extension.
  EXPECT_EQ(formatdefaultlength, static_cast<int32_t>(5 + std::strlen(buildinfo::format_ext)));
}

// Runs the whole start-up, where the sources meet. The directory is cut from the first argument;
// -progname replaces the invocation name, so a plain call can act as "vir"; an explicit format
// beats "plain"; and -shell-escape on the command line beats a configured "0".
TEST(FrameMaininit, NamesOptionsAndConfiguration) {
  const std::string p = buildinfo::program, ext = buildinfo::format_ext;
  std::string upper = p + "ini";
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const struct {
    std::vector<std::string> args;
    const char* shell_escape;  // configuration value, or null
    bool ini, shell;
    std::string formatdefault;
  } cases[] = {
      {{"/usr/bin/" + upper, "-interaction=batchmode"}, nullptr, true, false, " " + upper + ext},
      {{p, "-progname=" + p + "vir"}, "t", false, true, " plain" + ext},
      {{p, "-progname=" + p + "vir", fmt_option() + "=mine"}, "no", false, false, " mine" + ext},
      {{p, "-shell-escape"}, "0", false, true, " " + p + ext},
  };
  for (const auto& c : cases) {
    reset_options();
    // The null row must remove the variable, or the caller's environment would decide the result.
    if (c.shell_escape) setenv("shell_escape", c.shell_escape, 1); else unsetenv("shell_escape");
    // None of the rows gives -output-comment, so the configured text has to be the one that
    // arrives.
    setenv("output_comment", "from configuration", 1);
    Args a(c.args);
    maininit(a.count(), a.vec());
    EXPECT_EQ(iniversion, c.ini) << c.args[1];
    EXPECT_EQ(shellenabledp, c.shell) << c.args[1];
    EXPECT_EQ(std::string(VYKformatdefault), c.formatdefault) << c.args[1];
    // The leading blank is not part of the length.
    EXPECT_EQ(formatdefaultlength, static_cast<int32_t>(c.formatdefault.size() - 1));
    EXPECT_STREQ(outputcomment, "from configuration");
    EXPECT_EQ(argc, a.count());
  }
  EXPECT_EQ(interactionoption, interaction_not_given);  // set afresh by every call
  unsetenv("shell_escape");
  unsetenv("output_comment");
  reset_options();
  // maininit gives the path library the program name of the last case; later tests need the usual
  // one.
  vykp_set_program_name(buildinfo::program, nullptr);
}

// ---- first-line directives ----

class FrameFirstLine : public testing::Test {
 protected:
  void SetUp() override {
    reset_options();
    dir = std::filesystem::temp_directory_path() / ("frame_options_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "sub");
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd = buf;
    // The files below have relative names, so the change of directory comes first.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::ofstream(std::string("myfmt") + buildinfo::format_ext) << "x";
    // This format really exists, so its refusal later is due to the slash in the name and not to a
    // missing file.
    std::ofstream(std::string("sub/inner") + buildinfo::format_ext) << "x";
    unsetenv("parse_first_line");
  }
  void TearDown() override {
    // The process has to leave the directory before it is removed. EXPECT lets the rest of the
    // cleanup run even if this fails.
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    std::filesystem::remove_all(dir);
    unsetenv("parse_first_line");
    reset_options();
    vykp_set_program_name(buildinfo::program, nullptr);  // a found format renames the program
  }
  // Runs the reader on a main input file whose first line is `line`.
  void run(const std::string& line, const char* arg = "doc.vyk") {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the reader opens the file.
    std::ofstream("doc.vyk") << line << "\nsecond line\n";
    // Held in a member because the global argv still points into it after this function returns.
    args = std::make_unique<Args>(std::vector<std::string>{"halvune", arg});
    argc = args->count();
    argv = args->vec();
    // There are no options here, so the word after the program name is the candidate for the main
    // input file.
    optind = 1;
    read_first_line_directives();
  }
  std::string dump() const { return dump_name ? dump_name : "(null)"; }
  std::string xlt() const { return translate_filename ? translate_filename : "(null)"; }
  std::filesystem::path dir;
  std::string cwd;
  std::unique_ptr<Args> args;
};

TEST_F(FrameFirstLine, DirectiveWords) {
  // The "%&" must be at the very start of the line, though blanks may follow it. The translate
  // option counts as the first word or right after the format name; after other words, as in
  // "words that", it is ignored. An unknown format is dropped without losing the option behind it,
  // and an empty value gives no file name.
  const struct {
    const char* line;
    const char* dump;
    const char* xlt;
  } cases[] = {
      {"%&myfmt -translate-file=cp.xlt", "myfmt", "cp.xlt"},
      {"%& \t myfmt --translate-file=cp.xlt", "myfmt", "cp.xlt"},
      {"%&myfmt -translate-file cp.xlt", "myfmt", "cp.xlt"},
      {"%&myfmt --translate-file cp.xlt", "myfmt", "cp.xlt"},
      {"%&myfmt words that -translate-file=x", "myfmt", "(null)"},
      {"%&-translate-file cp.xlt", "(null)", "cp.xlt"},
      {"%&--translate-file=cp.xlt", "(null)", "cp.xlt"},
      {"%&-translate-file=", "(null)", "(null)"},
      {"%&nosuchfmt -translate-file=cp.xlt", "(null)", "cp.xlt"},
      {"%&myfmt", "myfmt", "(null)"},
      {"%myfmt", "(null)", "(null)"},
      {"  %&myfmt", "(null)", "(null)"},
      // a format name from a document is a bare name, never a path
      {"%&sub/inner", "(null)", "(null)"},
      {"%&./myfmt", "(null)", "(null)"},
  };
  for (const auto& c : cases) {
    // Needed between cases, because a format name that is already set would win over the line.
    reset_options();
    run(c.line);
    EXPECT_EQ(dump(), c.dump) << c.line;
    // dumpline records that the format came from the document, so it is true exactly when a format
    // was accepted from the line.
    EXPECT_EQ(dumpline, std::string(c.dump) != "(null)") << c.line;
    EXPECT_EQ(xlt(), c.xlt) << c.line;
  }
}

TEST_F(FrameFirstLine, OptionsAndSwitchesWin) {
  // Both names are set as if options had given them. The line may then change neither, and
  // dumpline stays false.
  dump_name = xstrdup("fromoption");
  translate_filename = xstrdup("opt.xlt");
  run("%&myfmt -translate-file=cp.xlt");
  EXPECT_EQ(dump(), "fromoption");
  EXPECT_EQ(xlt(), "opt.xlt");
  EXPECT_FALSE(dumpline);

  reset_options();
  // The value "f" turns the reading off; "yes" below leaves it on, as does an unset variable in
  // the other tests.
  setenv("parse_first_line", "f", 1);
  run("%&myfmt -translate-file=cp.xlt");
  EXPECT_EQ(dump(), "(null)");
  EXPECT_EQ(xlt(), "(null)");

  reset_options();
  setenv("parse_first_line", "yes", 1);
  run("%&myfmt");
  EXPECT_EQ(dump(), "myfmt");
}

TEST_F(FrameFirstLine, NoFileIsReadForCommandsOrMissingFiles) {
  for (const char* arg : {"\\input doc", "&myfmt", "absent.vyk"}) {
    reset_options();
    // doc.vyk is written with a valid directive each time, so reading it by mistake would show up
    // as "myfmt".
    run("%&myfmt", arg);
    EXPECT_EQ(dump(), "(null)") << arg;
  }
}

// ---- response files ----

class FrameResponseFiles : public FrameFirstLine {};

// Blanks, tabs, LF and CR LF separate words, and runs of them make no empty words. The first
// argument and a lone "@" are left alone, and an empty file contributes nothing. "@nested" comes
// from a file and stays literal, so expansion is one level deep. Six arguments become eight.
TEST_F(FrameResponseFiles, WordsReplaceTheArgument) {
  std::ofstream("opts.rsp") << "-ini  -interaction=batchmode\n\t*plain\r\n@nested\n";
  std::ofstream("empty.rsp") << "";
  Args a({"@argv0", "-progname=x", "@opts.rsp", "@", "@empty.rsp", "doc"});
  int n = a.count();
  // n goes in as the old count and comes back as the new one, not counting the closing null.
  char** v = expand_response_files(&n, a.vec());
  std::vector<std::string> got(v, v + n);
  EXPECT_EQ(v[n], nullptr);
  const std::vector<std::string> want = {"@argv0", "-progname=x", "-ini", "-interaction=batchmode",
                                         "*plain", "@nested", "@", "doc"};
  EXPECT_EQ(got, want);
  // Words passed through still point into the strings of `a`, which must not be freed. The others
  // were allocated for the words of a file and belong to the caller, as does the array itself.
  for (int i = 0; i < n; ++i)
    if (std::find(a.ptrs.begin(), a.ptrs.end(), v[i]) == a.ptrs.end()) std::free(v[i]);
  std::free(v);
}

TEST_F(FrameResponseFiles, MissingFileIsReported) {
  Args a({"/bin/halvune", "@absent.rsp"});
  int n = a.count();
  // The leading ^ demands that nothing is printed before the message, which also shows the
  // directory cut from "/bin/halvune".
  EXPECT_EXIT(expand_response_files(&n, a.vec()), testing::ExitedWithCode(1),
              "^halvune: cannot read response file `absent\\.rsp': No such file or directory\\.\n");
}

// ---- the built program ----

// The program built beside this test binary (one directory up).
std::string program_path() {
  // Two steps up from the running test binary: "/b/tests/t" leads to "/b/" plus the program name.
  // Going by /proc/self/exe keeps this independent of the working directory, which the fixtures
  // above change.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / buildinfo::program).string();
}

struct RunResult {
  // The exit code, or -1 when the program did not exit normally, for example when a signal ended
  // it.
  int status;
  std::string out, err;
};

RunResult run_program(const std::string& args) {
  const auto tmp = std::filesystem::temp_directory_path() / ("frame_run_" + std::to_string(getpid()));
  std::filesystem::create_directories(tmp);
  const std::string out = (tmp / "out").string(), err = (tmp / "err").string();
  // The paths are quoted for the shell but `args` is not, so callers quote words that need it.
  // Input from /dev/null means a program that asks for a line gets end of file instead of waiting.
  const std::string cmd = "'" + program_path() + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
  const int raw = std::system(cmd.c_str());
  // Both outputs must be read before the directory is removed below.
  RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
  std::filesystem::remove_all(tmp);
  return r;
}

std::string expected_help() {
  std::string text = read_file(std::string(VYK_TEST_SOURCE_DIR) + "/unit/data/help_" + buildinfo::program + ".txt");
  std::string address = vykp_bug_address;
  // back() is undefined on an empty string, hence the test for empty first. The newline is added
  // only where the address lacks one.
  if (address.empty() || address.back() != '\n') address += '\n';
  return text + "\n" + address;
}

TEST(FrameProgram, HelpTextExactly) {
  // Fatal, because without the program the runs below would merely report a failing shell command.
  ASSERT_TRUE(std::filesystem::exists(program_path())) << program_path();
  char* text = help_text();
  EXPECT_EQ(std::string(text) + "\n" + vykp_bug_address + "\n", expected_help());
  // help_text hands over an allocated string, which the caller frees.
  std::free(text);
  for (const char* opt : {"--help", "-help"}) {
    const RunResult r = run_program(opt);
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(r.out, expected_help()) << opt;
    EXPECT_EQ(r.err, "") << opt;
  }
}

TEST(FrameProgram, VersionLines) {
  const std::string banner = vyk_banner();
  // The version is what follows the last blank of the banner: "Version 1-2" would give "1-2".
  const std::string version = banner.substr(banner.rfind(' ') + 1);
  const std::string head = std::string(buildinfo::program_title) + versionstring + " " + version + "\n" +
                           vykp_version_string + "\n";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(banner.rfind(std::string("This is ") + buildinfo::program_title + ", Version ", 0), 0u);
  EXPECT_EQ(std::count(version.begin(), version.end(), '-'), layout::extended ? 2 : 1);
  for (const char* opt : {"--version", "-version"}) {
    const RunResult r = run_program(opt);
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(r.out.substr(0, head.size()), head) << opt;
    EXPECT_GT(r.out.size(), head.size()) << "notice lines follow";
    EXPECT_EQ(r.err, "");
  }
}

TEST(FrameProgram, UnknownOption) {
  for (const char* opt : {"--frobnicate", "-frobnicate"}) {
    const RunResult r = run_program(opt);
    EXPECT_EQ(r.status, 1) << opt;
    EXPECT_EQ(r.out, "");
    const std::string tail = std::string("Try `") + buildinfo::program + " --help' for more information.\n";
    // Fatal, because with a shorter text the unsigned subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    // Just the end is compared, so the wording of an earlier message about the option is left
    // open.
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << opt;
  }
}

TEST(FrameProgram, ResponseFileOnTheCommandLine) {
  const auto tmp = std::filesystem::temp_directory_path() / ("frame_rsp_" + std::to_string(getpid()));
  std::filesystem::create_directories(tmp);
  // The leading blanks must not produce an empty first word, which would stand before --help.
  std::ofstream(tmp / "help.rsp") << "  --help\n";
  // The quotes are part of the argument, as run_program passes it to the shell unquoted. Output
  // equal to that of a direct --help shows that the file is expanded before options are scanned.
  const RunResult r = run_program("'@" + (tmp / "help.rsp").string() + "'");
  std::filesystem::remove_all(tmp);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected_help());
}

}  // namespace
