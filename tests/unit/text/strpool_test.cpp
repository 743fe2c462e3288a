// The string pool: making, comparing and looking up strings, and the
// capacity check of the string count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/input/linebuf.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using pool_fixture::append_bytes;

// Each call creates a new string, even when an equal one exists; the search tests depend on having
// such duplicates.
strnumber make(const std::string& s) {
  append_bytes(s);
  return makestring();
}

std::string text_of(strnumber s) {
  return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
}

class StringPool : public ::testing::Test {
 protected:
  void SetUp() override { pool_fixture::fresh_print_state(); }
};

TEST_F(StringPool, LoadedPoolHasTheFixedStrings) {
  EXPECT_EQ(length(empty_string), 0);
  EXPECT_EQ(text_of('A'), "A");
  EXPECT_EQ(text_of(txt::roman_table), "m2d5c2l5x2v5i");
  EXPECT_EQ(strstart[0], 0);
}

// The new string gets the number strptr had before the call. Its end becomes the start of the next
// string, which is why curlength drops to 0.
TEST_F(StringPool, MakestringClosesTheCurrentString) {
  const strnumber before = strptr;
  append_bytes("abc");
  EXPECT_EQ(curlength(), 3);
  const strnumber s = makestring();
  EXPECT_EQ(s, before);
  EXPECT_EQ(strptr, before + 1);
  EXPECT_EQ(text_of(s), "abc");
  EXPECT_EQ(curlength(), 0);
}

TEST_F(StringPool, SearchOfAnEmptyStringGivesTheEmptyStringAtOnce) {
  // A scan would find the newer empty string first; the answer is 263.
  const strnumber newer_empty = makestring();
  const strnumber s = makestring();
  // This confirms that a newer empty string really exists; without it the search result below
  // would prove nothing.
  EXPECT_GT(newer_empty, empty_string);
  EXPECT_EQ(zsearchstring(s), empty_string);
}

// The search leaves out the probe itself and prefers newer strings, so it finds b and not a. A
// result of 0 means that no equal string was found.
TEST_F(StringPool, SearchFindsTheMostRecentEqualString) {
  const strnumber a = make("twice");
  make("other");
  const strnumber b = make("twice");
  const strnumber probe = make("twice");
  EXPECT_NE(a, b);
  EXPECT_EQ(zsearchstring(probe), b);
  EXPECT_EQ(zsearchstring(make("nowhere")), 0);
}

TEST_F(StringPool, SearchComparesBytesNotJustLengths) {
  // The first probe has the same length but another last byte; the second is a mere prefix.
  make("abcd");
  EXPECT_EQ(zsearchstring(make("abce")), 0);
  EXPECT_EQ(zsearchstring(make("abc")), 0);
}

// On a match the new string is given up completely: the older number is returned, and strptr and
// poolptr go back to their former values. The next string that is really new therefore gets the
// number top.
TEST_F(StringPool, SlowmakestringMergesWithAnOlderEqualString) {
  const strnumber old = make("repeated.vyk");
  const strnumber top = strptr;
  const int32_t ptr = poolptr;
  append_bytes("repeated.vyk");
  EXPECT_EQ(slowmakestring(), old);
  EXPECT_EQ(strptr, top);
  EXPECT_EQ(poolptr, ptr);
  append_bytes("fresh.vyk");
  const strnumber fresh = slowmakestring();
  EXPECT_EQ(fresh, top);
  EXPECT_EQ(strptr, top + 1);
}

// The pool already holds a one-character string for x, under its character code, yet a new number
// is returned.
TEST_F(StringPool, OneCharacterStringsAreNeverMerged) {
  const strnumber top = strptr;
  append_bytes("x");
  EXPECT_EQ(slowmakestring(), top);
  EXPECT_EQ(text_of(top), "x");
}

TEST_F(StringPool, StreqstrAndStreqbuf) {
  const strnumber a = make("name");
  const strnumber b = make("name");
  const strnumber c = make("nam");
  EXPECT_TRUE(zstreqstr(a, b));
  EXPECT_FALSE(zstreqstr(a, c));
  EXPECT_TRUE(zstreqstr(empty_string, make("")));

  allocate_line_buffer();
  const std::string line = "xnamey";
  for (size_t i = 0; i < line.size(); ++i) buffer[i] = static_cast<uint8_t>(line[i]);
  // The length compared comes from the string, not the buffer: from position 1 the buffer reads
  // "name", from position 0 "xnam". An empty string matches at any position.
  EXPECT_TRUE(zstreqbuf(a, 1));
  EXPECT_FALSE(zstreqbuf(a, 0));
  EXPECT_TRUE(zstreqbuf(empty_string, 4));
}

// Flushing a does nothing, because b lies above it. Flushing b gives back both its number and its
// bytes.
TEST_F(StringPool, FlushstrDiscardsOnlyTheMostRecentString) {
  const strnumber a = make("first");
  const strnumber b = make("second");
  const int32_t ptr = poolptr;
  zflushstr(a);
  EXPECT_EQ(strptr, b + 1);
  EXPECT_EQ(poolptr, ptr);
  zflushstr(b);
  EXPECT_EQ(strptr, b);
  EXPECT_EQ(poolptr, strstart[b]);
}

using StringPoolDeathTest = StringPool;

// An exit handler takes no arguments, so the values to compare with are kept in globals.
int32_t strptr_before, poolptr_before;

void report_pool_at_exit() {
  const bool same = strptr == strptr_before && poolptr == poolptr_before;
  std::fprintf(stderr, "pool %s\n", same ? "unchanged" : "changed");
}

// The overflow ends the run; an exit handler shows whether the tables were
// touched before the report.
TEST_F(StringPoolDeathTest, MakestringAtMaxStringsStopsBeforeChangingAnything) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        maxstrings = strptr;
        append_bytes("one too many");
        strptr_before = strptr;
        poolptr_before = poolptr;
        std::atexit(report_pool_at_exit);
        makestring();
      },
      ::testing::ExitedWithCode(1), "pool unchanged");
}

TEST_F(StringPoolDeathTest, StrroomReportsAFullPool) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  strroom(poolsize - poolptr);  // exactly full is still room
  // The empty pattern accepts any message; only the exit code 1 is checked.
  EXPECT_EXIT(strroom(poolsize - poolptr + 1), ::testing::ExitedWithCode(1), "");
}

}  // namespace
