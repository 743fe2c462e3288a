// The table of equivalents and the hash: the accessors against the published
// locations of both programs, name lookup with shared chains, the extra hash
// locations and the overflow, and the initial contents of an INI table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using namespace layout;

// The published location of a halvune region base, or sorvan's.
constexpr int32_t loc(int32_t halvune, int32_t sorvan) { return extended ? halvune : sorvan; }

// Checks the table of equivalents by writing and reading its entries directly, and by running name
// lookup, assignments and the magnification check on a table built anew for each test. The base
// fixture sets up the string pool, the line buffer, the table, the save stack and the input stack
// in that order. A name travels from the line buffer through zidlookup into the hash, and its text
// is read back from the pool. All this state is global, so a test that needs another size or a
// second start runs the set-up again. Derived fixtures add the contents of an INI table and a
// reset error history.
class Eqtb : public ::testing::Test {
 protected:
  void SetUp() override { fresh(0); }
  void TearDown() override { Ozramode = 0; }

  // A fresh pool and a zero-filled table with hash_extra extra locations.
  static void fresh(int32_t hash_extra) {
    pool_fixture::fresh_print_state();
    allocate_line_buffer();
    // Has to be set before the table is allocated and its bounds are fixed: with 40 extra
    // locations eqtbtop lies 40 above its value for none.
    hashextra = hash_extra;
    allocate_eqtb_ini();
    initialize_eqtb();
    allocate_save_stack();
    initialize_save();
    allocate_inputstack();  // a group end checks the file it began in
    initialize_inputstack();
    // An empty hash: free slots are searched downwards from frozen_control_sequence, while
    // hashhigh counts the extra locations in use upwards from 0.
    hashused = frozen_control_sequence;
    hashhigh = 0;
    cscount = 0;
    // initialize_eqtb leaves this true, and then a lookup of a new name would return
    // undefined_control_sequence instead of entering it.
    nonewcontrolsequence = false;
  }

  // Looks up name through the line buffer, as the scanner does.
  static pointer lookup(const std::string& name) {
    constexpr int32_t at = 10;  // any position inside the buffer
    // The name is copied without a terminator, since zidlookup gets its start and length. The
    // bytes stay in the buffer, so a test can still compute the hash value from them after the
    // call.
    std::memcpy(buffer + at, name.data(), name.size());
    return zidlookup(at, static_cast<integer>(name.size()));
  }

  static std::string name_of(pointer p) {
    const strnumber s = hashtext(p);
    // Strings in the pool have no terminator, so the length has to come from the string number.
    return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
  }
};

// Every entry holds its own index; each accessor must land on the location
// the published table gives for its region in this program.
TEST_F(Eqtb, AccessorsReadThePublishedLocations) {
  // With k stored in entry k, the value an accessor returns is the location it has read, and a
  // wrong base shows directly as the distance between the two numbers.
  for (pointer k = 1; k <= eqtbtop; ++k) zeqtb[k].setlink(k);
  struct Case {
    const char* what;
    integer got;
    integer expected;
  };
  // Both programs agree up to the paragraph shape at 13056. Then halvune has four more locations,
  // 13057 to 13060, which moves token parameter 0 from 13057 to 13061. Its 13 token parameters
  // against 12 make the shift 5, and its 77 integer parameters against 67 make it 15 from the
  // counts on.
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
      {"cat_code A", cat_code('A'), loc(13635, 13630) + 'A'},
      {"lc_code A", lc_code('A'), loc(13891, 13886) + 'A'},
      {"uc_code A", uc_code('A'), loc(14147, 14142) + 'A'},
      {"sf_code A", sf_code('A'), loc(14403, 14398) + 'A'},
      {"ef_code A", ef_code('A'), loc(14659, 14654) + 'A'},
      {"lp_code A", lp_code('A'), loc(14915, 14910) + 'A'},
      {"rp_code A", rp_code('A'), loc(15171, 15166) + 'A'},
      {"math_code A", math_code('A'), loc(15427, 15422) + 'A'},
      {"substcode A", substcode('A'), loc(15683, 15678) + 'A'},
      {"int par 17", int_par(intpar::mag), loc(15939, 15934) + 17},
      {"int par 66", int_par(intpar::tracing_subst), loc(15939, 15934) + 66},
      {"count 5", count(5), loc(16016, 16001) + 5},
      {"del_code .", del_code('.'), loc(16272, 16257) + '.'},
      {"dimen par 27", dimen_par(dimenpar::pdf_thread_margin), loc(16528, 16513) + 27},
      {"dimen 255", dimen(255), loc(16811, 16796)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // These locations have this meaning in halvune alone; in sorvan 13057 is token parameter 0.
  if constexpr (extended) {
    EXPECT_EQ(penaltyarray(0), 13057);
    EXPECT_EQ(toks_par(tokpar::every_eof), 13069);
    EXPECT_EQ(int_par(intpar::lorrol_state), 16015);
  }
  // This is parameter 9 in both programs, but sorvan has no parameter 8 and closes the gap: 13061
  // + 9 = 13070 against 13057 + 8 = 13065.
  EXPECT_EQ(toks_par(tokpar::pdf_pages_attr), loc(13070, 13065));
}

TEST_F(Eqtb, WritersChangeOnlyTheirOwnField) {
  const pointer p = frozen_null_font + 3;
  seteqlevel(p, 7);
  seteqtype(p, cmd::set_font);
  setequiv(p, -5);
  // Read back after all three writes, so a setter that reached into a neighbouring field would
  // have spoiled an earlier value. The negative equivalent also shows that the sign is kept.
  EXPECT_EQ(eqlevel(p), 7);
  EXPECT_EQ(eqtype(p), cmd::set_font);
  EXPECT_EQ(equiv(p), -5);
  set_int_par(intpar::escape_char, -1);
  set_dimen_par(dimenpar::hsize, -65536);
  setbox(3, 777);
  EXPECT_EQ(eqtbint(int_par_loc(intpar::escape_char)), -1);
  EXPECT_EQ(dimen_par(dimenpar::hsize), -65536);
  EXPECT_EQ(equiv(box_base + 3), 777);
  // A count fills its entry with an integer, so its level is kept in a separate array; count 1
  // must still be 0 when its level is 9.
  setwordlevel(count_base + 1, 9);
  EXPECT_EQ(wordlevel(count_base + 1), 9);
  EXPECT_EQ(count(1), 0);
  sethashtext(hash_base + 4, 300);
  sethashnext(hash_base + 4, 10000);
  EXPECT_EQ(hashtext(hash_base + 4), 300);
  EXPECT_EQ(hashnext(hash_base + 4), 10000);
}

TEST_F(Eqtb, BoundsFollowTheExtraHashLocations) {
  // Without extra locations the table ends at dimen 255, and the hash at 12525, just below the
  // glue region. With 40 extra ones both tops meet at the end of the table, 16811 + 40 = 16851 or
  // 16796 + 40 = 16836.
  EXPECT_EQ(eqtbtop, loc(16811, 16796));
  EXPECT_EQ(hashtop, 12525);
  fresh(40);
  EXPECT_EQ(eqtbtop, loc(16851, 16836));
  EXPECT_EQ(hashtop, eqtbtop);
}

TEST_F(Eqtb, NewNamesAreEnteredOnceAndFoundAgain) {
  const int32_t strings_before = strptr;
  const pointer p = lookup("linelength");
  // In an empty hash a name gets the slot of its own hash value. The value must be computed before
  // the next lookup overwrites the buffer.
  EXPECT_EQ(p, hash_base + hashvalue(10, 10));
  EXPECT_EQ(name_of(p), "linelength");
  EXPECT_EQ(cscount, 1);
  EXPECT_EQ(strptr, strings_before + 1);
  const pointer q = lookup("ab");
  EXPECT_NE(q, p);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(lookup("linelength"), p);
    EXPECT_EQ(lookup("ab"), q);
  }
  // One string for each of the two names; the six repeated lookups have added none.
  EXPECT_EQ(strptr, strings_before + 2);
  EXPECT_EQ(cscount, 2);
  EXPECT_TRUE(eqtb_check_hash());
}

TEST_F(Eqtb, UnknownNamesAreNotEnteredWhileEnteringIsOff) {
  lookup("known");
  nonewcontrolsequence = true;
  // Taken after "known" was entered, so growth could come only from the lookup that fails. That
  // lookup must copy nothing into the pool.
  const int32_t strings_before = strptr;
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
  // The first byte is taken as it is, the second added to its double: 2 * 97 + 99 = 293.
  EXPECT_EQ(hashvalue(0, 2), 2 * 'a' + 'c');
  std::vector<uint8_t> long_name(40, 255);
  std::memcpy(buffer, long_name.data(), long_name.size());
  int32_t h = 255;
  // The modulus first matters at the sixth byte: 255, 765, 1785, 3825, 7905, then 16065 - 8501 =
  // 7564.
  for (int k = 1; k < 40; ++k) h = (2 * h + 255) % hash_prime;
  EXPECT_EQ(hashvalue(0, 40), h);
}

// "ac", "ba", "c_", "d]" and "e[" all have hash value 293.
const char* const same_chain[] = {"ac", "ba", "c_", "d]", "e["};

TEST_F(Eqtb, CollisionsTakeExtraLocationsFirstThenTheHighestFreeSlot) {
  fresh(2);
  for (const char* name : same_chain) {
    std::memcpy(buffer, name, 2);
    ASSERT_EQ(hashvalue(0, 2), 293) << name;
  }
  sethashtext(frozen_control_sequence - 2, 'x');  // a taken slot is passed over
  // The first name gets its home slot. The next two use up both extra locations, the fourth takes
  // the slot below frozen_control_sequence, and the fifth skips the occupied slot at -2 and lands
  // at -3.
  const pointer expected[] = {hash_base + 293, extra_hash_base, extra_hash_base + 1,
                              frozen_control_sequence - 1, frozen_control_sequence - 3};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(lookup(same_chain[k]), expected[k]) << same_chain[k];
  // Each new name is linked behind the last one of the chain, so the links follow the order of
  // entry and 0 ends them.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(hashnext(expected[k]), expected[k + 1]);
  EXPECT_EQ(hashnext(expected[4]), 0);
  EXPECT_EQ(hashhigh, 2);
  EXPECT_EQ(hashused, frozen_control_sequence - 3);
  // Now the same names are found by walking the chain, the last one after four links, and nothing
  // is entered again.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(lookup(same_chain[k]), expected[k]);
  EXPECT_TRUE(eqtb_check_hash());
}

TEST_F(Eqtb, WithoutExtraLocationsTheSecondNameTakesTheTopSlot) {
  EXPECT_EQ(lookup("ac"), hash_base + 293);
  // There are no extra locations to use up, so the collision goes straight to the search below
  // frozen_control_sequence.
  EXPECT_EQ(lookup("ba"), frozen_control_sequence - 1);
  EXPECT_EQ(hashhigh, 0);
}

// A name entered while a string is being built becomes a complete string
// below it; the partial string continues behind the name.
TEST_F(Eqtb, NameEnteredWhileAStringIsBuiltKeepsThatString) {
  pool_fixture::append_bytes("partial");
  const pointer p = lookup("fresh");
  EXPECT_EQ(name_of(p), "fresh");
  // The five bytes of "fresh" now lie below the unfinished string. strptr has moved past the name,
  // so strstart[strptr] is the new start of the seven bytes.
  EXPECT_EQ(curlength(), 7);
  EXPECT_EQ(std::memcmp(strpool + strstart[strptr], "partial", 7), 0);
}

// halvune's assignment traces; the entry shows as its location until the
// table display is wired in.
TEST_F(Eqtb, AssignmentsAreTracedInTheExtendedMode) {
  if constexpr (!extended) GTEST_SKIP() << "sorvan has no assignment tracing";
  Ozramode = 1;
  set_int_par(intpar::tracing_assigns, 1);
  // The table starts filled with zeros, so without this the escape character would be 0 and not
  // the backslash in the expected texts.
  set_int_par(intpar::escape_char, '\\');
  // Static, so that the lambdas can use it without a capture.
  static const pointer c = count_base + 2;
  znewsavelevel(groupcode::simple);
  EXPECT_EQ(pool_fixture::printed_to_pool([] { zeqworddefine(c, 5); }),
            "{assigning \\counter2=0}{giving \\counter2=5}");
  // Assigning the value the count already has gives a single note. The global assignment below is
  // traced with both texts although the value stays 5.
  EXPECT_EQ(pool_fixture::printed_to_pool([] { zeqworddefine(c, 5); }), "{unchanged \\counter2=5}");
  EXPECT_EQ(pool_fixture::printed_to_pool([] { zgeqworddefine(c, 5); }),
            "{globally assigning \\counter2=5}{giving \\counter2=5}");
  unsave();
  Ozramode = 0;
  set_int_par(intpar::tracing_assigns, 0);
}

// A death test matches the standard error of its child process, while the overflow message goes to
// the terminal. Flushing first sends text already buffered to the old destination.
void terminal_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST_F(Eqtb, FullHashReportsTheOverflowWithItsSize) {
  struct Case {
    int32_t hash_extra;
    const char* expected;
  };
  const Case cases[] = {{0, "hash size=10000\\]"}, {1, "hash size=10001\\]"}};
  for (const Case& c : cases) {
    fresh(c.hash_extra);
    // The home slot of "ac" then holds a different name, and the downward search for a free slot
    // finds none before hash_base. The reported size is 10000 plus the extra locations.
    for (pointer k = hash_base; k < frozen_control_sequence; ++k) sethashtext(k, 'x');
    hashhigh = c.hash_extra;  // the extra locations are used up too
    interaction = mode_interaction::scroll;
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          lookup("ac");
        },
        testing::ExitedWithCode(1), c.expected);
  }
}

TEST_F(Eqtb, WordLevelsStartAtOne) {
  // Zeros at both ends of the range show that initialize_eqtb itself writes the levels, from the
  // first integer parameter to the last dimen.
  zzzaa[int_base] = 0;
  zzzaa[eqtb_size] = 0;
  initialize_eqtb();
  EXPECT_EQ(wordlevel(int_base), level_one);
  EXPECT_EQ(wordlevel(eqtb_size), level_one);
  EXPECT_TRUE(nonewcontrolsequence);
  EXPECT_EQ(magset, 0);
}

// ---------------------------------------------------------------------------
// The table of a new INI run.
class EqtbIni : public Eqtb {
 protected:
  void SetUp() override {
    // Two extra locations keep the region from extra_hash_base to eqtbtop from being empty.
    fresh(2);
    memmin = 0;
    memtop = memmax = 3000;
    allocate_main_memory();
    initialize_memory_ini();
    // Read once memory is initialized and before the table adds its own references, so that the
    // test can check the exact increase.
    zero_glue_refs_before = gluerefcount(staticmem::zeroglue);
    initialize_eqtb_ini();
  }
  halfword zero_glue_refs_before = 0;

  static void expect_region(pointer first_loc, pointer last_loc, quarterword level, quarterword type,
                            halfword value, const char* what) {
    // Both ends are included. A failed assertion leaves this helper at the first wrong location,
    // but the calling test goes on to the next region.
    for (pointer k = first_loc; k <= last_loc; ++k) {
      ASSERT_EQ(eqlevel(k), level) << what << " at " << k;
      ASSERT_EQ(eqtype(k), type) << what << " at " << k;
      ASSERT_EQ(equiv(k), value) << what << " at " << k;
    }
  }
};

TEST_F(EqtbIni, RegionsHoldTheirInitialMeanings) {
  const pointer undefined = undefined_control_sequence;
  expect_region(active_base, end_write - 1, level_zero, cmd::undefined_cs, null, "names");
  expect_region(frozen_null_font, undefined, level_zero, cmd::undefined_cs, null, "fonts");
  expect_region(extra_hash_base, eqtbtop, level_zero, cmd::undefined_cs, null, "extra hash locations");
  // These are 18 glue parameters, 256 skips and 256 muskips, the 530 references counted below.
  expect_region(glue_base, local_base - 1, level_one, cmd::glue_ref, staticmem::zeroglue, "glue");
  // One location in sorvan, five in halvune, where the penalty arrays follow the paragraph shape.
  expect_region(par_shape_loc, toks_par_base - 1, level_one, cmd::shape_ref, null, "shapes");
  expect_region(toks_par_base, box_base - 1, level_zero, cmd::undefined_cs, null, "token lists");
  expect_region(box_base, box_base + 255, level_one, cmd::box_ref, null, "boxes");
  expect_region(cur_font_loc, cat_code_base - 1, level_one, cmd::data, 0, "fonts in use");
  // Every glue location holds one reference to the zero glue.
  EXPECT_EQ(gluerefcount(staticmem::zeroglue), zero_glue_refs_before + 530);
}

TEST_F(EqtbIni, FrozenEntriesThatAreNotPrimitivesHaveTheirNames) {
  EXPECT_EQ(eqtype(frozen_dont_expand), cmd::dont_expand);
  EXPECT_EQ(name_of(frozen_dont_expand), "dontexpandmarker");
  EXPECT_EQ(name_of(frozen_protection), "unreachable");
  EXPECT_EQ(name_of(end_write), "writeend");
  EXPECT_EQ(eqtype(end_write), cmd::outer_call);
  EXPECT_EQ(eqlevel(end_write), level_one);
  EXPECT_EQ(equiv(end_write), null);
  // The frozen names were given to fixed locations without taking a free slot, so the hash still
  // counts as empty.
  EXPECT_EQ(hashused, frozen_control_sequence);
  EXPECT_EQ(hashhigh, 0);
  EXPECT_EQ(cscount, 0);
}

TEST_F(EqtbIni, CodeTablesOfEveryCharacter) {
  for (int32_t c = 0; c <= 255; ++c) {
    const bool capital = c >= 'A' && c <= 'Z';
    const bool small = c >= 'a' && c <= 'z';
    const bool digit = c >= '0' && c <= '9';
    integer cat = cmd::other_char;
    if (capital || small) cat = cmd::letter;
    // The characters with a category of their own; braces, the dollar sign and others stay
    // other_char in an INI table.
    switch (c) {
      case 0: cat = cmd::ignore; break;
      case '\r': cat = cmd::car_ret; break;
      case ' ': cat = cmd::spacer; break;
      case '%': cat = cmd::comment; break;
      case '\\': cat = 0; break;
      case 127: cat = cmd::invalid_char; break;
      default: break;
    }
    SCOPED_TRACE(c);
    EXPECT_EQ(cat_code(c), cat);
    // Digits and letters get their code added to a base: '7' gives 0x7037 and 'A' gives 0x7141.
    EXPECT_EQ(math_code(c), digit ? 0x7000 + c : capital || small ? 0x7100 + c : c);
    // Both cases of a letter map to the small one, so 'A' and 'a' give 97. A character that is no
    // letter has 0 here and in the uppercase table.
    EXPECT_EQ(lc_code(c), capital ? c + 32 : small ? c : 0);
    EXPECT_EQ(uc_code(c), small ? c - 32 : capital ? c : 0);
    EXPECT_EQ(sf_code(c), capital ? 999 : 1000);
    EXPECT_EQ(ef_code(c), 1000);
    EXPECT_EQ(lp_code(c), 0);
    EXPECT_EQ(rp_code(c), 0);
    EXPECT_EQ(substcode(c), 0);
    EXPECT_EQ(del_code(c), c == '.' ? 0 : -1);
    EXPECT_EQ(eqtype(cat_code_base + c), cmd::data);
    EXPECT_EQ(eqlevel(math_code_base + c), level_one);
  }
}

TEST_F(EqtbIni, ParametersStartAtZeroExceptTheFewWithDefaults) {
  // Parameters missing from this list must be 0. subst_low starts above subst_high, so no code
  // lies between the two.
  const std::pair<int32_t, integer> defaults[] = {
      {intpar::tolerance_second, 10000}, {intpar::mag, 1000},         {intpar::hang_after, 1},
      {intpar::max_dead_cycles, 25},     {intpar::escape_char, '\\'}, {intpar::end_line_char, '\r'},
      {intpar::subst_low, 256},          {intpar::subst_high, -1},
  };
  for (int32_t n = 0; n < int_pars; ++n) {
    integer expected = 0;
    for (const auto& [par, value] : defaults)
      if (par == n) expected = value;
    EXPECT_EQ(int_par(n), expected) << "integer parameter " << n;
  }
  for (int32_t n = 0; n <= 255; ++n) {
    EXPECT_EQ(count(n), 0);
    EXPECT_EQ(dimen(n), 0);
  }
  for (int32_t n = 0; n < dimen_pars; ++n) EXPECT_EQ(dimen_par(n), 0);
}

// ---------------------------------------------------------------------------
// The magnification check.
class Magnification : public Eqtb {
 protected:
  void SetUp() override {
    fresh(0);
    interaction = mode_interaction::scroll;
    history = hist::spotless;
    errorcount = 0;
  }
  static std::string check(integer value) {
    // The value is assigned at the current group level before the check runs, so inside a group
    // the check meets a local value.
    zeqworddefine(int_par_loc(intpar::mag), value);
    return pool_fixture::printed_to_pool(preparemag);
  }
};

TEST_F(Magnification, OutOfRangeValuesBecomeOneThousand) {
  struct Case {
    integer value, kept;
    bool error;
  };
  const Case cases[] = {{32768, 32768, false}, {1, 1, false}, {32769, 1000, true}, {0, 1000, true}, {-5, 1000, true}};
  for (const Case& c : cases) {
    // The first check fixes magset, so without a new start each later case would be compared with
    // the value kept from the one before.
    SetUp();
    const std::string out = check(c.value);
    EXPECT_EQ(int_par(intpar::mag), c.kept) << c.value;
    EXPECT_EQ(magset, c.kept);
    EXPECT_EQ(out.find("Output scale outside 1..32768 replaced by 1000 (" + std::to_string(c.value) + ")") !=
                  std::string::npos,
              c.error)
        << out;
    EXPECT_EQ(history, c.error ? hist::error_message_issued : hist::spotless);
  }
}

TEST_F(Magnification, ChangeAfterTheFirstCheckRestoresTheFirstValue) {
  check(2000);
  EXPECT_EQ(history, hist::spotless);
  check(2000);  // the same value again is no change
  EXPECT_EQ(history, hist::spotless);
  znewsavelevel(groupcode::simple);
  // The value 1500 is local to the group; the check must both report it and put 2000 back.
  const std::string out = check(1500);
  EXPECT_NE(out.find("Output scale changed after it was fixed (1500); the fixed value stays (2000)"),
            std::string::npos)
      << out;
  EXPECT_EQ(int_par(intpar::mag), 2000);
  // The level tells a global restore from a local one, which the value alone could not: after the
  // group ends it would be 2000 either way.
  EXPECT_EQ(wordlevel(int_par_loc(intpar::mag)), level_one);  // set back globally
  unsave();
  EXPECT_EQ(int_par(intpar::mag), 2000);
  EXPECT_EQ(magset, 2000);
}

}  // namespace
