// The checked helpers: line reading, allocation failures, checked file
// calls, string joining, program names and absolute names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"

// Huge requests must come back as null under the address sanitizer too, so
// that the library's own exhaustion messages are what the tests see.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using HelpersTest = VykpathTest;

// Checks the library's helper functions directly: small tables run against pure functions, death
// tests for calls that end the program, and fixture tests where the current folder or program name
// matters. Text for the line reader goes through an unnamed temporary file, rewound before
// reading, and each returned line is copied and then freed until null marks the end. Tests using
// HelpersTest start in a fresh folder with the program named halvune, which the expected messages
// rely on.
std::vector<std::string> lines_of(const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  std::vector<std::string> lines;
  while (char* line = read_line(f)) {
    lines.push_back(line);
    std::free(line);
  }
  std::fclose(f);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// An end closes a line and does not open another, so "x\r" gives one line. "\n\r\n\r" splits as
// \n, \r\n, \r: three empty lines, because a return followed by a newline counts once.
TEST(ReadLine, LineEnds) {
  const LineCase cases[] = {
      {"empty file", "", {}},
      {"last line without end", "abc\ndef", {"abc", "def"}},
      {"three line ends", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"carriage return at the end", "x\r", {"x"}},
      {"blanks kept", "  a b \t\n", {"  a b \t"}},
      {"two returns are two lines", "a\r\rb", {"a", "", "b"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines) << c.name;
}

// The 300000 characters must arrive as one piece, with the two-character end removed and the
// unterminated "end" still delivered.
TEST(ReadLine, LinesOfAnyLength) {
  const std::string longline(300000, 'q');
  EXPECT_EQ(lines_of(longline + "\r\nend"), (std::vector<std::string>{longline, "end"}));
}

TEST(Concat, JoinsAndTreatsNullAsEmpty) {
  EXPECT_EQ(take(concat("ab", "cd")), "abcd");
  EXPECT_EQ(take(concat3("a", "/", "b.vyk")), "a/b.vyk");
  EXPECT_EQ(take(concat3(nullptr, "x", nullptr)), "x");
  EXPECT_EQ(take(xstrdup("copy")), "copy");
}

TEST(Allocation, ZeroFilledAndZeroSized) {
  auto* p = static_cast<unsigned char*>(xcalloc(1000, 4));
  for (int k = 0; k < 4000; ++k) ASSERT_EQ(p[k], 0);
  std::free(p);
  // A zero-sized request may yield null or a block here; free accepts both, so the test only
  // demands that the call returns and its result can be freed.
  std::free(xmalloc(0));
  std::free(xcalloc(0, 0));
}

// Keeps the compiler from judging the request size at compile time.
volatile size_t huge = SIZE_MAX - 4096;
// Keeps the block whose growth fails reachable, so that no leak report
// changes the exit status under the sanitizers.
void* volatile kept_block = nullptr;

// The messages are matched anywhere: the address sanitizer may warn first.
TEST(AllocationDeathTest, ExhaustionMessagesAndStatuses) {
  // Each death-test statement runs in a child process, so the exit leaves this one running. With
  // 64-bit sizes the request exceeds the 4294967295 reported: the message caps the number, since
  // plain truncation to 32 bits would show 4294963199.
  EXPECT_EXIT(xmalloc(huge), testing::ExitedWithCode(75),
              "fatal: memory exhausted \\(xmalloc of 4294967295 bytes\\)\\.\n");
  // Here the product of count and size overflows size_t. The pattern stops before the byte count,
  // so only the wording and status 75 are fixed.
  EXPECT_EXIT(xcalloc(huge, 16), testing::ExitedWithCode(75), "fatal: memory exhausted \\(xmalloc of");
  EXPECT_EXIT(
      {
        kept_block = xmalloc(8);
        kept_block = xrealloc(kept_block, huge);
      },
      testing::ExitedWithCode(66), "fatal: memory exhausted \\(realloc of 4294967295 bytes\\)\\.\n");
}

TEST_F(HelpersTest, CheckedFileCalls) {
  write(work / "data.bin", "0123456789");
  FILE* f = xfopen("data.bin", "rb");
  xfseek(f, 0, SEEK_END, "data.bin");
  EXPECT_EQ(xftell(f, "data.bin"), 10);
  xfseek(f, 3, SEEK_SET, "data.bin");
  EXPECT_EQ(std::fgetc(f), '3');
  xfclose(f, "data.bin");
  xfclose(nullptr, "nothing");  // nothing to close
}

TEST_F(HelpersTest, OpenedFilesAreClosedInStartedPrograms) {
  write(work / "data.bin", "x");
  // All three files are opened before the first pass of the loop. Without the close-on-exec flag,
  // a program started later would inherit the descriptors.
  for (FILE* f : {xfopen("data.bin", "rb"), vykp_fopen("data.bin", "r"), vykp_fopen("out.bin", "wb")}) {
    ASSERT_NE(f, nullptr);
    EXPECT_NE(::fcntl(::fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(f);
  }
}

TEST_F(HelpersTest, CheckedFileCallsEndTheProgram) {
  using testing::ExitedWithCode;
  EXPECT_EXIT(xfopen("no/such/file.vyk", "rb"), ExitedWithCode(1),
              "^halvune: fatal: could not open no/such/file.vyk: No such file or directory\\.\n$");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A pipe cannot be positioned, so seek and tell fail with "Illegal seek" without needing a
  // damaged file. The stream stays open here because the failing calls exit only in their child
  // processes.
  FILE* pipe_end = ::fdopen(fds[0], "rb");
  EXPECT_EXIT(xfseek(pipe_end, 5, SEEK_SET, "job.pdf"), ExitedWithCode(1),
              "^halvune: fatal: could not seek in job.pdf: Illegal seek\\.\n$");
  EXPECT_EXIT(xftell(pipe_end, "job.pdf"), ExitedWithCode(1),
              "^halvune: fatal: could not tell the position in job.pdf: Illegal seek\\.\n$");
  std::fclose(pipe_end);
  ::close(fds[1]);
}

TEST_F(HelpersTest, ProgramNames) {
  // The invocation name is the last part of the path. The program name follows it unless a
  // non-empty second argument is given.
  vykp_set_program_name("/opt/bin/halvuneini", nullptr);
  EXPECT_STREQ(vykp_invocation_name, "halvuneini");
  EXPECT_STREQ(vykp_program_name, "halvuneini");
  vykp_set_program_name("sorvan", "myformat");
  EXPECT_STREQ(vykp_invocation_name, "sorvan");
  EXPECT_STREQ(vykp_program_name, "myformat");
  vykp_set_program_name("bin/sorvan", "");
  EXPECT_STREQ(vykp_program_name, "sorvan") << "an empty progname gives none";
  vykp_reset_program_name("plain");
  EXPECT_STREQ(vykp_program_name, "plain");
  EXPECT_STREQ(vykp_invocation_name, "sorvan");
  // Null leaves the program name as it was, and neither reset touches the invocation name.
  vykp_reset_program_name(nullptr);
  EXPECT_STREQ(vykp_program_name, "plain");
}

struct AbsoluteCase {
  const char* name;
  bool relative_ok;
  bool expected;
};

// Leading "./" and "../" count only when relative names are allowed. "..x" and ".vyk/x" merely
// begin with dots, so they stay false even then.
TEST(AbsoluteNames, Table) {
  const AbsoluteCase cases[] = {
      {"/etc/x", false, true}, {"/", false, true},     {"./x", false, false}, {"./x", true, true},
      {"../x", true, true},    {"..x", true, false},   {"x/y", true, false},  {"", true, false},
      {".", true, false},      {".vyk/x", true, false}, {"../x", false, false},
  };
  for (const AbsoluteCase& c : cases)
    EXPECT_EQ(vykp_absolute_p(c.name, c.relative_ok), c.expected) << c.name << " " << c.relative_ok;
  EXPECT_FALSE(vykp_absolute_p(nullptr, true));
}

TEST(VersionLines, AreSet) {
  // With start position 0, rfind can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(std::string(vykp_version_string).rfind("vykpath ", 0), 0u);
  EXPECT_NE(std::string(vykp_bug_address).find("issue tracker"), std::string::npos);
}

TEST(Bitmaps, ResolutionHelpers) {
  // The odd starting value shows that the call really writes 0 rather than leaving the variable
  // alone.
  int m = 99;
  EXPECT_EQ(vykp_magstep_fix(600, 600, &m), 600u);
  EXPECT_EQ(m, 0);
  // The count is in half magsteps: 600 * 1.2 = 720 is one whole step, hence 2.
  EXPECT_EQ(vykp_magstep_fix(720, 600, &m), 720u);  // magstep 1
  EXPECT_EQ(m, 2);
  EXPECT_EQ(vykp_magstep_fix(658, 600, &m), 657u);  // magstep 0.5 is 657.27
  EXPECT_EQ(m, 1);
  EXPECT_EQ(vykp_magstep_fix(500, 600, &m), 500u);  // 1.2^-1 gives 500
  EXPECT_EQ(m, -2);
  // The neighbours are about 946 (magstep 2.5) and 1037 (magstep 3), both too far from 1000 to
  // snap to.
  EXPECT_EQ(vykp_magstep_fix(1000, 600, &m), 1000u);  // between magsteps: unchanged
  EXPECT_EQ(m, 0);
  EXPECT_EQ(vykp_bitmap_tolerance(600), 2u);
  EXPECT_EQ(vykp_bitmap_tolerance(-1), 1u);
}

TEST_F(HelpersTest, GlyphSearchSaysItIsNotAvailable) {
  // A nonzero start makes the reset to 0 on failure visible.
  unsigned dpi = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(vykp_find_glyph("serif10", 600, vykp_pk_format, &dpi), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dpi, 0u);
  EXPECT_NE(err.find("halvune: bitmap-font search is not available yet"), std::string::npos) << err;
}

}  // namespace
