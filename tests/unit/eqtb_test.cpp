// The table of equivalents and the hash: the accessors against the published
// locations of both programs, name lookup with shared chains, the extra hash
// locations and the overflow, and the initial contents of an INI table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/eqtb.h"
#include "engine/core/errors.h"
#include "engine/core/layout.h"
#include "engine/core/linebuf.h"
#include "engine/core/save.h"
#include "engine/core/sizes.h"
#include "engine/core/strpool.h"
#include "pool_fixture.h"
#include "pool_strings.h"

namespace {

using namespace layout;

// The published location of a halvune region base, or sorvan's.
constexpr int32_t loc(int32_t halvune, int32_t sorvan) { return extended ? halvune : sorvan; }

// Tests start with no extra hash locations; those about overflow or bounds call fresh again with
// their own number, which rebuilds the whole table.
class Eqtb : public ::testing::Test {
 protected:
  void SetUp() override { fresh(0); }

  // A fresh pool and a zero-filled table with hash_extra extra locations.
  static void fresh(int32_t hash_extra) {
    pool_fixture::fresh_print_state();
    allocate_line_buffer();
    // Must precede the allocation, because the size of the table depends on it.
    hashextra = hash_extra;
    allocate_eqtb_ini();
    initialize_eqtb();
    allocate_save_stack();
    initialize_save();
    // Free slots are searched downward from here, so the first collision gets the slot just below
    // frozen_control_sequence.
    hashused = frozen_control_sequence;
    hashhigh = 0;
    cscount = 0;
    // Has to follow initialize_eqtb, which turns entering off; with it on, lookup would give
    // undefined_control_sequence for a new name.
    nonewcontrolsequence = false;
  }

  // Looks up name through the line buffer, as the scanner does.
  static pointer lookup(const std::string& name) {
    constexpr int32_t at = 10;  // any position inside the buffer
    std::memcpy(buffer + at, name.data(), name.size());
    return zidlookup(at, static_cast<integer>(name.size()));
  }

  // Strings in the pool have no terminator, so the length is passed explicitly.
  static std::string name_of(pointer p) {
    const strnumber s = hashtext(p);
    return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
  }
};

// Every entry holds its own index; each accessor must land on the location
// the published table gives for its region in this program.
TEST_F(Eqtb, AccessorsReadThePublishedLocations) {
  // The link field serves the integer regions too: their accessors must return the same index.
  for (pointer k = 1; k <= eqtbtop; ++k) zeqtb[k].setlink(k);
  struct Case {
    const char* what;
    integer got;
    integer expected;
  };
  // The gap between the two layouts grows along the table: 4 after the penalty arrays, 5 after the
  // additional token parameter and 15 after ten more integer parameters. For the family entry, 18
  // is script_size, 16, plus family 2.
  const Case cases[] = {
      {"glue par 3", glue_par(3), 12526 + 3},
      {"skip 7", skip(7), 12544 + 7},
      {"muskip 7", muskip(7), 12800 + 7},
      {"paragraph shape", parshapeptr(), 13056},
      {"token par 0", toks_par(0), loc(13061, 13057)},
      {"token par 12", toks_par(12), loc(13073, 13068)},
      {"toks 9", toks(9), loc(13074, 13069) + 9},
      {"box 9", box(9), loc(13330, 13325) + 9},
      {"current font", curfont(), loc(13586, 13581)},
      {"family 2, script size", famfnt(script_size + 2), loc(13587, 13582) + 18},
      {"catcode A", catcode('A'), loc(13635, 13630) + 'A'},
      {"lccode A", lccode('A'), loc(13891, 13886) + 'A'},
      {"uccode A", uccode('A'), loc(14147, 14142) + 'A'},
      {"sfcode A", sfcode('A'), loc(14403, 14398) + 'A'},
      {"efcode A", efcode('A'), loc(14659, 14654) + 'A'},
      {"lpcode A", lpcode('A'), loc(14915, 14910) + 'A'},
      {"rpcode A", rpcode('A'), loc(15171, 15166) + 'A'},
      {"mathcode A", mathcode('A'), loc(15427, 15422) + 'A'},
      {"substcode A", substcode('A'), loc(15683, 15678) + 'A'},
      {"int par 17", int_par(intpar::mag), loc(15939, 15934) + 17},
      {"int par 66", int_par(intpar::tracing_subst), loc(15939, 15934) + 66},
      {"count 5", count(5), loc(16016, 16001) + 5},
      {"delcode .", delcode('.'), loc(16272, 16257) + '.'},
      {"dimen par 27", dimen_par(dimenpar::pdf_thread_margin), loc(16528, 16513) + 27},
      {"dimen 255", dimen(255), loc(16811, 16796)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  if constexpr (extended) {
    EXPECT_EQ(penaltyarray(0), 13057);
    EXPECT_EQ(toks_par(tokpar::every_eof), 13069);
    EXPECT_EQ(int_par(intpar::lorrol_state), 16015);
  }
  // Token parameters keep their numbers in both programs, but the one without every_eof stores
  // those after it one place lower: number 9 is at 13061 + 9 = 13070 or at 13057 + 8 = 13065.
  EXPECT_EQ(toks_par(tokpar::pdf_pages_attr), loc(13070, 13065));
}

TEST_F(Eqtb, WritersChangeOnlyTheirOwnField) {
  // Level, type and equivalent are all written before any is read, so a writer that spills into a
  // neighbouring field is noticed.
  const pointer p = frozen_null_font + 3;
  seteqlevel(p, 7);
  seteqtype(p, cmd::set_font);
  setequiv(p, -5);
  EXPECT_EQ(eqlevel(p), 7);
  EXPECT_EQ(eqtype(p), cmd::set_font);
  EXPECT_EQ(equiv(p), -5);
  set_int_par(intpar::escape_char, -1);
  set_dimen_par(dimenpar::hsize, -65536);
  setbox(3, 777);
  EXPECT_EQ(eqtbint(int_par_loc(intpar::escape_char)), -1);
  EXPECT_EQ(dimen_par(dimenpar::hsize), -65536);
  EXPECT_EQ(equiv(box_base + 3), 777);
  // The levels of integer entries are kept apart from their values, so count 1 must still be 0
  // afterwards.
  setwordlevel(count_base + 1, 9);
  EXPECT_EQ(wordlevel(count_base + 1), 9);
  EXPECT_EQ(count(1), 0);
  sethashtext(hash_base + 4, 300);
  sethashnext(hash_base + 4, 10000);
  EXPECT_EQ(hashtext(hash_base + 4), 300);
  EXPECT_EQ(hashnext(hash_base + 4), 10000);
}

TEST_F(Eqtb, BoundsFollowTheExtraHashLocations) {
  EXPECT_EQ(eqtbtop, loc(16811, 16796));
  EXPECT_EQ(hashtop, 12525);
  // Extra locations are added behind the table: 16811 + 40 = 16851. The regions in front keep
  // their places, and hashtop moves from the end of the ordinary hash to the new end.
  fresh(40);
  EXPECT_EQ(eqtbtop, loc(16851, 16836));
  EXPECT_EQ(hashtop, eqtbtop);
}

TEST_F(Eqtb, NewNamesAreEnteredOnceAndFoundAgain) {
  const int32_t strings_before = strptr;
  const pointer p = lookup("linelength");
  // The name is still in the buffer at position 10, with length 10, so its hash can be computed
  // there. The next lookup overwrites it.
  EXPECT_EQ(p, hash_base + hashvalue(10, 10));
  EXPECT_EQ(name_of(p), "linelength");
  EXPECT_EQ(cscount, 1);
  EXPECT_EQ(strptr, strings_before + 1);
  const pointer q = lookup("ab");
  EXPECT_NE(q, p);
  // Repeated lookups must find the entries without making strings or raising cscount, which is
  // checked after the loop.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(lookup("linelength"), p);
    EXPECT_EQ(lookup("ab"), q);
  }
  EXPECT_EQ(strptr, strings_before + 2);
  EXPECT_EQ(cscount, 2);
  EXPECT_TRUE(eqtb_check_hash());
}

TEST_F(Eqtb, UnknownNamesAreNotEnteredWhileEnteringIsOff) {
  lookup("known");
  nonewcontrolsequence = true;
  const int32_t strings_before = strptr;
  // A failed lookup must not leave bytes of the name in the pool either, so poolptr is compared as
  // well as the string count.
  const int32_t pool_before = poolptr;
  EXPECT_EQ(lookup("unknown"), undefined_control_sequence);
  EXPECT_NE(lookup("known"), undefined_control_sequence);
  EXPECT_EQ(strptr, strings_before);
  EXPECT_EQ(poolptr, pool_before);
  EXPECT_EQ(cscount, 1);
}

// The hash value is (2h + b) mod 8501 from the first byte on.
TEST_F(Eqtb, HashValueDoublesAndAdds) {
  std::memcpy(buffer, "ac", 2);
  EXPECT_EQ(hashvalue(0, 2), 2 * 'a' + 'c');
  // Bytes of 255 show that characters are taken as unsigned, and 40 of them would overflow 32 bits
  // if the sum were not reduced at every step.
  std::vector<uint8_t> long_name(40, 255);
  std::memcpy(buffer, long_name.data(), long_name.size());
  int32_t h = 255;
  for (int k = 1; k < 40; ++k) h = (2 * h + 255) % hash_prime;
  EXPECT_EQ(hashvalue(0, 40), h);
}

// "ac", "ba", "c_", "d]" and "e[" all have hash value 293.
const char* const same_chain[] = {"ac", "ba", "c_", "d]", "e["};

TEST_F(Eqtb, CollisionsTakeExtraLocationsFirstThenTheHighestFreeSlot) {
  fresh(2);
  for (const char* name : same_chain) {
    std::memcpy(buffer, name, 2);
    // The rest of the test makes sense only if all five names really collide, so it stops here
    // otherwise.
    ASSERT_EQ(hashvalue(0, 2), 293) << name;
  }
  sethashtext(frozen_control_sequence - 2, 'x');  // a taken slot is passed over
  // The home slot comes first, then both extra locations, then the ordinary slots from the top
  // down. The third name thus gets extra_hash_base + 1, and the fifth skips the taken slot and
  // ends at minus 3.
  const pointer expected[] = {hash_base + 293, extra_hash_base, extra_hash_base + 1,
                              frozen_control_sequence - 1, frozen_control_sequence - 3};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(lookup(same_chain[k]), expected[k]) << same_chain[k];
  // The slots are linked in the order of entry, wherever they lie, and the last one ends the chain
  // with 0.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(hashnext(expected[k]), expected[k + 1]);
  EXPECT_EQ(hashnext(expected[4]), 0);
  EXPECT_EQ(hashhigh, 2);
  EXPECT_EQ(hashused, frozen_control_sequence - 3);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(lookup(same_chain[k]), expected[k]);
  EXPECT_TRUE(eqtb_check_hash());
}

TEST_F(Eqtb, WithoutExtraLocationsTheSecondNameTakesTheTopSlot) {
  EXPECT_EQ(lookup("ac"), hash_base + 293);
  EXPECT_EQ(lookup("ba"), frozen_control_sequence - 1);
  EXPECT_EQ(hashhigh, 0);
}

// A name entered while a string is being built becomes a complete string
// below it; the partial string continues behind the name.
TEST_F(Eqtb, NameEnteredWhileAStringIsBuiltKeepsThatString) {
  pool_fixture::append_bytes("partial");
  const pointer p = lookup("fresh");
  EXPECT_EQ(name_of(p), "fresh");
  // The 7 bytes of "partial" must have moved behind the new name, with strstart[strptr] pointing
  // to their new beginning.
  EXPECT_EQ(curlength(), 7);
  EXPECT_EQ(std::memcmp(strpool + strstart[strptr], "partial", 7), 0);
}

// The exit test matches its pattern against standard error, while the overflow is reported on
// standard output. Flushing first sends text already buffered to the old destination.
void terminal_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST_F(Eqtb, FullHashReportsTheOverflowWithItsSize) {
  struct Case {
    int32_t hash_extra;
    const char* expected;
  };
  // The size reported is the 10000 ordinary slots plus the extra ones. The backslashes make the
  // closing bracket literal in the pattern.
  const Case cases[] = {{0, "hash size=10000\\]"}, {1, "hash size=10001\\]"}};
  for (const Case& c : cases) {
    fresh(c.hash_extra);
    // Any nonzero text marks a slot as taken. The string 'x' also differs from "ac", so the lookup
    // goes through the chain without a match.
    for (pointer k = hash_base; k < frozen_control_sequence; ++k) sethashtext(k, 'x');
    hashhigh = c.hash_extra;  // the extra locations are used up too
    interaction = mode_interaction::scroll;
    // The overflow ends the process, so it runs in a child. The redirection there leaves this
    // process's output alone.
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          lookup("ac");
        },
        testing::ExitedWithCode(1), c.expected);
  }
}

TEST_F(Eqtb, WordLevelsStartAtOne) {
  // Both ends of the integer regions are cleared first, so a level of one can come only from
  // initialize_eqtb.
  zzzaa[int_base] = 0;
  zzzaa[eqtb_size] = 0;
  initialize_eqtb();
  EXPECT_EQ(wordlevel(int_base), level_one);
  EXPECT_EQ(wordlevel(eqtb_size), level_one);
  EXPECT_TRUE(nonewcontrolsequence);
  EXPECT_EQ(magset, 0);
}

}  // namespace
