// Line input, the command-line first line, the document name policies and
// output-file fallback of the run-time frame.
#include <gtest/gtest.h>
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/input/linebuf.h"
#include "engine/core/lifecycle/sizes.h"
#include "frame/charset.h"
#include "frame/fileio.h"
#include "frame/options.h"

namespace {

// Puts back what these tests change in shared state: the buffer size (and
// a buffer of that size), identity translation, and the argument vector.
class LineBufferTest : public testing::Test {
 protected:
  // Remembers the size alone, not the buffer. The tests replace the buffer itself, so TearDown
  // makes a new one and its contents do not survive from test to test.
  void SetUp() override { saved_bufsize = bufsize; }
  void TearDown() override {
    // The size goes back first because allocate_line_buffer takes no argument and works from
    // bufsize.
    bufsize = saved_bufsize;
    allocate_line_buffer();
    for (int k = 0; k < 256; ++k) xord[k] = static_cast<uint8_t>(k);
    first = last = maxbufstack = 0;
    // set_arguments points argv at vectors local to a test body. They are gone by now, so argv is
    // cleared rather than left dangling.
    argc = 0;
    argv = nullptr;
  }
  int32_t saved_bufsize = 0;
};

// A line buffer of `size` bytes with identity translation, lines read from first = 1.
void fresh_buffer(int32_t size) {
  // bufsize has to be set before the allocation, which reads it.
  bufsize = size;
  allocate_line_buffer();
  for (int k = 0; k < 256; ++k) xord[k] = static_cast<uint8_t>(k);
  first = 1;
  // first equal to last means an empty current line. maxbufstack starts at 0, so a later value can
  // only come from the read under test.
  last = 1;
  maxbufstack = 0;
}

// The stream from tmpfile is binary, so CR and LF reach the reader unchanged, and the file
// disappears when it is closed. The length comes from the string, so an empty string makes an
// empty file. The rewind is needed between writing and reading the same stream.
FILE* file_with(const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// The line occupies buffer[first] to buffer[last - 1]; with first equal to last the result is an
// empty string.
std::string current_line() { return std::string(reinterpret_cast<char*>(buffer) + first, last - first); }

// Every line input_line returns for the file, in order.
std::vector<std::string> all_lines(const std::string& bytes) {
  // The caller must have called fresh_buffer. first does not move between reads here, so a new
  // line overwrites the one before it and has to be copied out at once.
  FILE* f = file_with(bytes);
  std::vector<std::string> lines;
  while (input_line(f)) lines.push_back(current_line());
  std::fclose(f);
  return lines;
}

class FrameInputLine : public LineBufferTest {};
// GoogleTest runs suites whose names end in DeathTest before the others, so the forking tests have
// suites of their own.
class FrameInputLineDeathTest : public LineBufferTest {};
class FrameTopenin : public LineBufferTest {};
class FrameTopeninDeathTest : public LineBufferTest {};

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// CR LF is one line end, but LF CR is two. In "a\r\n\rb\n\nc" the CR LF ends "a", the lone CR ends
// an empty line, LF ends "b", the next LF ends another empty line, and "c" ends with the file. An
// empty file gives no line at all, while a lone LF gives one empty line.
TEST_F(FrameInputLine, LineEndsAndTrailingBlanks) {
  const LineCase cases[] = {
      {"line feed", "abc\ndef\n", {"abc", "def"}},
      {"carriage return", "abc\rdef\r", {"abc", "def"}},
      {"carriage return and line feed", "abc\r\ndef\r\n", {"abc", "def"}},
      {"mixed ends", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
      {"blanks, tab, CR LF removed", "abc  \t\r\nxyz\n", {"abc", "xyz"}},
      {"inner blanks kept", " a \t b \n", {" a \t b"}},
      {"last line without line end", "one\ntwo", {"one", "two"}},
      {"only blanks", "  \t \n", {""}},
      {"empty file", "", {}},
      {"lone line feed", "\n", {""}},
      {"line feed then carriage return", "\n\r", {"", ""}},
  };
  for (const auto& c : cases) {
    fresh_buffer(100);
    EXPECT_EQ(all_lines(c.bytes), c.lines) << c.name;
  }
}

TEST_F(FrameInputLine, StoresBlankAfterLineAndRaisesMaxbufstack) {
  fresh_buffer(100);
  FILE* f = file_with("abc  \t\r\nnext\n");
  ASSERT_TRUE(input_line(f));
  EXPECT_EQ(current_line(), "abc");
  EXPECT_EQ(buffer[last], ' ');
  // "abc  \t" is six bytes at positions 1 to 6, so the mark becomes 7 although last ends at 4.
  EXPECT_EQ(maxbufstack, first + 6);  // before the trailing blanks were removed
  ASSERT_TRUE(input_line(f));
  EXPECT_EQ(current_line(), "next");
  EXPECT_FALSE(input_line(f));
  std::fclose(f);
}

TEST_F(FrameInputLine, TranslatesThroughXord) {
  fresh_buffer(100);
  xord[static_cast<uint8_t>('a')] = 'A';
  // A byte above 127 must index xord by its unsigned value; taken as a signed char, 0x80 would be
  // a negative index.
  xord[0x80] = 0xC4;
  xord[' '] = '_';  // the blank stored after the line is translated too
  FILE* f = file_with("ba\x80\n");
  ASSERT_TRUE(input_line(f));
  EXPECT_EQ(current_line(), "bA\xC4");
  EXPECT_EQ(buffer[last], '_');
  std::fclose(f);
}

// With bufsize 10 and first 1, nine characters fill positions 1 to 9 and last becomes 10. The
// blank then goes to buffer[10], so the index bufsize itself has to be writable.
TEST_F(FrameInputLine, LineThatExactlyFillsTheBufferIsNotTooLong) {
  // Positions first .. bufsize - 1 hold the line; bufsize holds the blank.
  for (const char* end : {"\n", "\r", "\r\n", ""}) {
    fresh_buffer(10);
    // The second line "x" shows that the whole line end was consumed: an LF left over from CR LF
    // would come back as an empty line instead. With no line end the file simply stops, and there
    // is no second line to read.
    FILE* f = file_with(std::string("123456789") + end + (*end ? "x\n" : ""));
    ASSERT_TRUE(input_line(f)) << "end " << end;
    EXPECT_EQ(current_line(), "123456789");
    EXPECT_EQ(last, bufsize);
    EXPECT_EQ(buffer[bufsize], ' ');
    if (*end) {
      ASSERT_TRUE(input_line(f));
      EXPECT_EQ(current_line(), "x");
    }
    std::fclose(f);
  }
}

// Ten characters are one more than positions 1 to 9 can hold. EXPECT_EXIT runs the call in a child
// process, so the parent carries on and still has to close its own stream.
TEST_F(FrameInputLineDeathTest, LineLongerThanTheBufferEndsTheRun) {
  fresh_buffer(10);
  FILE* f = file_with("1234567890\n");
  EXPECT_EXIT(input_line(f), testing::ExitedWithCode(1),
              "! Unable to read an entire line---bufsize=10\\.\nPlease increase buf_size in vykdo\\.cnf\\.\n");
  std::fclose(f);
}

// The handler does nothing, but it must be installed: an ignored signal would not interrupt the
// read, and the default action of SIGUSR1 ends the process.
void ignore_signal(int) {}

TEST_F(FrameInputLine, ReadInterruptedBySignalIsRetried) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct sigaction sa {}, old {};
  sa.sa_handler = ignore_signal;  // no SA_RESTART: the read returns EINTR
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  // Taken before the thread starts, because inside the lambda pthread_self would name the writer.
  const pthread_t reader = pthread_self();
  std::thread writer([&] {
    // The first pause gives the main thread time to block in its read before the signal arrives,
    // the second gives it time to return from the interruption and read again before there is
    // data.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(write(fds[1], "late\n", 5), 5);
    // Closing the write end is what lets the second input_line see end of file rather than wait
    // for more.
    close(fds[1]);
  });
  fresh_buffer(100);
  FILE* f = fdopen(fds[0], "r");
  // Results are kept and checked at the end. A fatal assertion here would leave the test before
  // the join, and destroying a joinable thread ends the process.
  const bool got = input_line(f);
  const std::string line = current_line();
  const bool more = input_line(f);
  writer.join();
  std::fclose(f);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(got);
  EXPECT_EQ(line, "late");
  EXPECT_FALSE(more);
}

// ---- the first line from the command line ----

void set_arguments(std::vector<std::string>& words, std::vector<char*>& ptrs, int options_end) {
  // The pointers lead into the strings of `words`, so both vectors must outlive the use of argv
  // and `words` must not change meanwhile.
  ptrs.clear();
  for (auto& w : words) ptrs.push_back(w.data());
  ptrs.push_back(nullptr);
  argc = static_cast<int32_t>(words.size());
  argv = ptrs.data();
  // optind is getopt's index of the first word that is not an option; topenin starts copying
  // there.
  optind = options_end;
}

// Words are joined by one blank, then trailing blanks are dropped: "doc  " and a tab leave just
// "doc". A leading star stays as typed.
TEST_F(FrameTopenin, CopiesWordsAfterTheOptions) {
  struct Case {
    std::vector<std::string> words;
    int options_end;
    std::string line;
  } cases[] = {
      {{"halvune", "-ini", "\\input", "doc"}, 2, "\\input doc"},
      {{"halvune", "doc  ", "\t"}, 1, "doc"},
      {{"halvune", "*plain"}, 1, "*plain"},
      {{"halvune", "-ini"}, 2, ""},
      {{"halvune"}, 1, ""},
  };
  for (auto& c : cases) {
    std::vector<char*> ptrs;
    set_arguments(c.words, ptrs, c.options_end);
    fresh_buffer(100);
    topenin();
    EXPECT_EQ(current_line(), c.line);
    const bool had_words = c.words.size() > static_cast<size_t>(c.options_end);
    // argc is zeroed when words were taken and left alone otherwise: for "halvune -ini" with
    // optind 2 there is nothing to copy and argc stays 2.
    EXPECT_EQ(argc, had_words ? 0 : static_cast<int32_t>(c.words.size()));
  }
}

TEST_F(FrameTopenin, TranslatesAndIsMadeOnlyOnce) {
  std::vector<std::string> words = {"halvune", "ab"};
  std::vector<char*> ptrs;
  set_arguments(words, ptrs, 1);
  fresh_buffer(100);
  xord[static_cast<uint8_t>('a')] = 'z';
  topenin();
  EXPECT_EQ(current_line(), "zb");
  EXPECT_EQ(argc, 0);
  // After "zb" at positions 1 and 2, last is 3, so first moves to 4. The second call must bring
  // last to 4 as well, not leave the old value.
  first = last + 1;
  topenin();  // the arguments are used up: an empty line
  EXPECT_EQ(last, first);
}

TEST_F(FrameTopenin, WordsThatExactlyFillTheBuffer) {
  std::vector<std::string> words = {"halvune", "1234", "5678"};  // "1234 5678": 9 bytes
  std::vector<char*> ptrs;
  set_arguments(words, ptrs, 1);
  fresh_buffer(10);
  topenin();
  EXPECT_EQ(current_line(), "1234 5678");
  // The joining blank counts: 4 + 1 + 4 bytes fill positions 1 to 9, and last reaches 10.
  EXPECT_EQ(last, bufsize);
}

TEST_F(FrameTopeninDeathTest, WordsLongerThanTheBufferEndTheRun) {
  // "1234 56789" is ten bytes with its blank, one too many for this buffer.
  std::vector<std::string> words = {"halvune", "1234", "56789"};
  std::vector<char*> ptrs;
  set_arguments(words, ptrs, 1);
  fresh_buffer(10);
  EXPECT_EXIT(topenin(), testing::ExitedWithCode(1), "! Unable to read an entire line---bufsize=10\\.\n");
}

// ---- name policies ----

struct PolicyCase {
  const char* name;
  const char* policy;  // null: the variable is unset
  bool allowed;
};

// Two dots are refused as a whole path component, not as part of a name: "a..b/c" passes,
// "a..b/c/../d" does not. A backslash separates components too. A null policy falls back to the
// third argument, "p" here.
TEST(FrameNamePolicy, ParanoidDefaultForWriting) {
  // With this variable set, some absolute names would be allowed, so a value from the caller's
  // environment must not leak in.
  unsetenv("VYKDOOUTPUT");
  const PolicyCase cases[] = {
      {"../x.vyk", nullptr, false},
      {"dir/../x.vyk", nullptr, false},
      {"a..b/c", nullptr, true},
      {"a..b/c/../d", nullptr, false},
      {"a\\..\\b", nullptr, false},
      {"..x/y", nullptr, true},
      {"/etc/passwd", nullptr, false},
      {"chapter.vyk", nullptr, true},
      {"sub/chapter.vyk", nullptr, true},
      {"./chapter.vyk", nullptr, true},
      // hidden files and pure dot names are refused too
      {".profile", nullptr, false},
      {"dir/.hidden", nullptr, false},
      {"..", nullptr, false},
      {"dir/..", nullptr, false},
      {"p", "p", true},
      {"x/.p", "paranoid", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(open_name_allowed(c.name, c.policy, "p"), c.allowed) << c.name << " policy " << (c.policy ? c.policy : "unset");
}

// The restricted check looks at the last component alone. That is why ".dir/x.vyk" and "../x.vyk"
// pass under it while "dir/.login" and ".." are refused.
TEST(FrameNamePolicy, AnyAndRestrictedValues) {
  unsetenv("VYKDOOUTPUT");
  const PolicyCase cases[] = {
      {"../x", "a", true},        {"/etc/passwd", "a", true}, {".profile", "all", true},
      {".profile", "y", true},    {".profile", "1", true},
      // restricted: only names whose last component starts with a dot are refused
      {".profile", "r", false},   {"dir/.login", "restricted", false}, {"..", "n", false},
      {".x", "0", false},         {"../x.vyk", "r", true},    {"/tmp/x.vyk", "r", true},
      {"x.vyk", "0", true},       {".dir/x.vyk", "n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(open_name_allowed(c.name, c.policy, "p"), c.allowed) << c.name << " " << c.policy;
}

// The directory has to match up to a slash: "/srv/outer" shares the characters of "/srv/out" but
// is another directory, and "/srv/out" itself is not inside. A parent component is still refused
// after a matching prefix.
TEST(FrameNamePolicy, AbsoluteNamesInsideTheOutputDirectory) {
  setenv("VYKDOOUTPUT", "/srv/out", 1);
  const PolicyCase cases[] = {
      {"/srv/out/file.log", nullptr, true},
      {"/srv/outer/file.log", nullptr, false},
      {"/srv/out", nullptr, false},
      {"/srv/other/file.log", nullptr, false},
      {"/srv/out/../etc/x", nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(open_name_allowed(c.name, c.policy, "p"), c.allowed) << c.name;
  setenv("VYKDOOUTPUT", "", 1);  // empty counts as unset
  EXPECT_FALSE(open_name_allowed("/srv/out/file.log", nullptr, "p"));
  unsetenv("VYKDOOUTPUT");
}

TEST(FrameNamePolicy, VariablesChooseTheChecks) {
  unsetenv("openin_any");
  unsetenv("openout_any");
  unsetenv("VYKDOOUTPUT");
  EXPECT_TRUE(openinnameok("../x.vyk"));   // reading: any name by default
  EXPECT_FALSE(openoutnameok("../x.vyk")); // writing: paranoid by default
  setenv("openout_any", "a", 1);
  EXPECT_TRUE(openoutnameok("../x.vyk"));
  setenv("openin_any", "r", 1);
  EXPECT_FALSE(openinnameok(".netrc"));
  EXPECT_TRUE(openinnameok("../x.vyk"));
  // The environment belongs to the whole process, so later tests would otherwise inherit these
  // policies.
  unsetenv("openin_any");
  unsetenv("openout_any");
}

// ---- opening and the end tests ----

class FrameFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    dir = std::filesystem::temp_directory_path() / ("frame_fileio_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "out" / "sub");
  }
  void TearDown() override {
    // Done here and not in the tests, because a failed ASSERT leaves a test body early.
    unsetenv("VYKDOOUTPUT");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(FrameFiles, OutputFallsBackToTheOutputDirectory) {
  const std::string out = (dir / "out").string();
  setenv("VYKDOOUTPUT", out.c_str(), 1);
  FILE* f = nullptr;
  set_nameoffile("sub/x.log");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);  // no "sub" here: only the joined name can be created
  // The result is held until the working directory is restored. Asserting first could leave the
  // process in a directory that TearDown removes.
  const bool opened = open_output(&f, "w");
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(opened);
  aclose(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(nameoffile) + 1), out + "/sub/x.log");
  // "/sub/x.log" adds ten characters. The name starts at nameoffile[1], and both it and its length
  // now describe the file really opened.
  EXPECT_EQ(namelength, static_cast<int32_t>(out.size() + 10));
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "sub" / "x.log"));
}

TEST_F(FrameFiles, OutputThatCannotBeOpenedAnywhere) {
  unsetenv("VYKDOOUTPUT");
  const std::string name = (dir / "missing" / "x.log").string();
  set_nameoffile(name.c_str());
  // A non-null start value shows that the failing call itself stores null; the pointer is never
  // followed.
  FILE* f = reinterpret_cast<FILE*>(1);
  EXPECT_FALSE(open_output(&f, "w"));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(nameoffile) + 1), name);
}

TEST_F(FrameFiles, InputWithNegativeFormatOpensTheNameUnchanged) {
  const std::string name = (dir / "plain.bin").string();
  FILE* w = std::fopen(name.c_str(), "wb");
  std::fputs("AB\n", w);
  std::fclose(w);
  set_nameoffile(name.c_str());
  FILE* f = nullptr;
  ASSERT_TRUE(open_input(&f, -1, "rb"));
  // Before 'A' neither test holds. Before the line feed eoln is true and eof false, and after it
  // both are true, so end of file also counts as end of line.
  EXPECT_FALSE(eof(f));
  EXPECT_FALSE(eoln(f));
  EXPECT_EQ(std::getc(f), 'A');  // the end tests put their byte back
  EXPECT_EQ(std::getc(f), 'B');
  EXPECT_TRUE(eoln(f));
  EXPECT_FALSE(eof(f));
  EXPECT_EQ(std::getc(f), '\n');
  EXPECT_TRUE(eof(f));
  EXPECT_TRUE(eoln(f));
  aclose(f);
  EXPECT_TRUE(eof(nullptr));
  aclose(nullptr);  // closing nothing is harmless
  // f still holds the closed stream, so the null check below proves that a failed open overwrites
  // it.
  set_nameoffile((dir / "absent.bin").string().c_str());
  EXPECT_FALSE(open_input(&f, -1, "rb"));
  EXPECT_EQ(f, nullptr);
}

TEST_F(FrameFiles, InputFoundInTheWorkingDirectoryLosesItsDotSlash) {
  std::ofstream(dir / "chapter.vyk") << "text\n";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  for (const char* request : {"chapter", "chapter.vyk"}) {
    set_nameoffile(request);
    vykinputtype = 1;
    FILE* f = nullptr;
    // EXPECT rather than ASSERT, so that a failure still reaches the chdir back at the end.
    EXPECT_TRUE(open_input(&f, 26, "rb")) << request;
    aclose(f);
    // Both requests end as the same eleven characters: the extension is added when absent, and no
    // "./" is left in front.
    EXPECT_STREQ(reinterpret_cast<char*>(nameoffile) + 1, "chapter.vyk") << request;
    EXPECT_EQ(namelength, 11);
  }
  set_nameoffile("./chapter.vyk");  // asked for with the dot: kept
  FILE* f = nullptr;
  EXPECT_TRUE(open_input(&f, 26, "rb"));
  aclose(f);
  EXPECT_STREQ(reinterpret_cast<char*>(nameoffile) + 1, "./chapter.vyk");
  set_nameoffile("absent");
  EXPECT_FALSE(open_input(&f, 26, "rb"));
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FrameFiles, FontMetricFileHasItsFirstByteRead) {
  const std::string name = (dir / "font.tfm").string();
  std::ofstream(name, std::ios::binary) << "\x07rest";
  set_nameoffile(name.c_str());
  // -1 is no byte value, so the 7 seen below must come from open_input. That byte is consumed, and
  // the next read starts at 'r'.
  tfmtemp = -1;
  FILE* f = nullptr;
  ASSERT_TRUE(open_input(&f, 3, "rb"));
  EXPECT_EQ(tfmtemp, 7);
  EXPECT_EQ(std::getc(f), 'r');
  aclose(f);
}

}  // namespace
