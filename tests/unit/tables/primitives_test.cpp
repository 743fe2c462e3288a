// Primitive registration: every generated row lands at its command code
// and modifier, the extended and substitution rows only when their run
// asks for them, the frozen copies and recorded locations are right, and
// the string pool is left as the pool file made it.
#include <gtest/gtest.h>

#include "engine/core/tables/eqtb.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "frame/options.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using namespace layout;

// The table location of a name, looked up without entering it.
pointer location_of(strnumber name) {
  // A one-character string has a fixed slot at its character code, so this branch never reports a
  // name as missing.
  if (name < 256) return single_base + name;
  const int32_t l = length(name);
  // The name is laid against the end of the buffer: three characters fill bufsize - 3 to bufsize -
  // 1.
  const int32_t at = bufsize - l;
  for (int32_t j = 0; j < l; ++j) buffer[at + j] = strpool[strstart[name] + j];
  const bool saved = nonewcontrolsequence;
  // With the flag set, a name that isn't in the table gives undefined_control_sequence instead of
  // a new entry. The old value goes back afterwards because tests read and set the flag
  // themselves.
  nonewcontrolsequence = true;
  const pointer p = zidlookup(at, l);
  nonewcontrolsequence = saved;
  return p;
}

// sorvan's single shape command carries modifier 0.
halfword expected_modifier(const primitive_row& r) {
  return !extended && r.cmd == cmd::set_shape ? 0 : r.mod;
}

void expect_registered(const primitive_row& r) {
  const pointer p = location_of(r.name);
  // The assertion leaves only this helper, so a caller's loop goes on and reports the remaining
  // rows too.
  ASSERT_NE(p, undefined_control_sequence) << "row " << r.name << " not found";
  EXPECT_EQ(eqlevel(p), 1) << "row " << r.name;
  EXPECT_EQ(eqtype(p), r.cmd) << "row " << r.name;
  EXPECT_EQ(equiv(p), expected_modifier(r)) << "row " << r.name;
  // One-character names are found by position alone, so only longer ones have their hash text
  // compared.
  if (r.name >= 256) {
    EXPECT_EQ(hashtext(p), r.name);
  }
}

class Primitives : public ::testing::Test {
 protected:
  // The tables of an INI run, initialised and with the pool file loaded,
  // as start-up has them just before the registration.
  void SetUp() override {
    reset_size_variables();
    iniversion = true;
    quilbp = false;
    allocate_line_buffer();
    memtop = mainmemory;
    memmax = mainmemory;
    memmin = 0;
    allocate_main_memory();
    initialize_memory_ini();
    allocate_eqtb_ini();
    initialize_eqtb();
    initialize_eqtb_ini();
    initialize_primitives();
    pool_fixture::plain_charset();
    pool_fixture::load_pool();
  }
  // Both flags are globals that outlive the fixture, so they are cleared for whatever test runs
  // next.
  void TearDown() override {
    quilbp = false;
    iniversion = false;
  }
};

TEST_F(Primitives, EveryBaseRowResolvesToItsCodeAndModifier) {
  initprim();
  for (size_t k = 0; k < primitive_row_count; ++k)
    if (primitive_rows[k].avail == prim_avail::base) expect_registered(primitive_rows[k]);
  // The lookups above put the flag back each time, so this still sees the value initprim left.
  EXPECT_TRUE(nonewcontrolsequence);
}

TEST_F(Primitives, ExtendedRowsAppearOnlyWithTheExtendedMode) {
  initprim();
  size_t extended_rows = 0;
  for (size_t k = 0; k < primitive_row_count; ++k) {
    if (primitive_rows[k].avail != prim_avail::extended) continue;
    ++extended_rows;
    // This can hold only for names numbered 256 or more, since location_of gives a shorter name
    // its fixed slot whether or not it is registered.
    EXPECT_EQ(location_of(primitive_rows[k].name), undefined_control_sequence);
  }
  EXPECT_EQ(extended_rows, 66u);
  // initprim leaves the flag set, and new names can be entered only while it is clear.
  nonewcontrolsequence = false;
  register_extended_primitives();
  nonewcontrolsequence = true;
  // The row table holds the 66 extended rows in both builds; this count drops to 0 where the
  // extended mode is not built in.
  EXPECT_EQ(extended_row_count(), extended ? 66u : 0u);
  for (size_t k = 0; k < primitive_row_count; ++k) {
    const primitive_row& r = primitive_rows[k];
    if (r.avail != prim_avail::extended) continue;
    if (extended)
      expect_registered(r);
    else
      EXPECT_EQ(location_of(r.name), undefined_control_sequence);
  }
}

TEST_F(Primitives, SubstitutionRowsOnlyWhenRequested) {
  for (bool requested : {false, true}) {
    SCOPED_TRACE(requested ? "requested" : "not requested");
    // Rebuilding the tables keeps one pass from seeing the other's entries. It also clears quilbp,
    // so the request has to be set after it and before initprim.
    SetUp();
    quilbp = requested;
    initprim();
    EXPECT_EQ(quilbenabledp, requested);
    int rows = 0;
    for (size_t k = 0; k < primitive_row_count; ++k) {
      const primitive_row& r = primitive_rows[k];
      if (r.avail != prim_avail::substitution) continue;
      ++rows;
      if (requested)
        expect_registered(r);
      else
        EXPECT_EQ(location_of(r.name), undefined_control_sequence);
    }
    EXPECT_EQ(rows, 3);
  }
}

TEST_F(Primitives, RegistrationKeepsTheStringCount) {
  // Taken after the pool file is loaded, so any difference at the end comes from registration
  // alone.
  const int32_t strings = strptr, pool = poolptr;
  // Requesting the substitution rows as well, and registering the extended ones below, puts every
  // kind of row through the check.
  quilbp = true;
  initprim();
  nonewcontrolsequence = false;
  register_extended_primitives();
  EXPECT_EQ(strptr, strings);
  EXPECT_EQ(poolptr, pool);
}

TEST_F(Primitives, ParagraphEndAndWriteLocationsAreRecorded) {
  initprim();
  EXPECT_EQ(parloc, location_of(txt::prim_endpara));
  EXPECT_EQ(partoken, 4095 + parloc);
  pointer write_row = 0;
  for (size_t k = 0; k < primitive_row_count; ++k)
    if (primitive_rows[k].cmd == cmd::extension && primitive_rows[k].mod == 1)
      write_row = location_of(primitive_rows[k].name);
  EXPECT_EQ(writeloc, write_row);
}

TEST_F(Primitives, FrozenEntriesCopyTheirOriginals) {
  initprim();
  struct frozen_case {
    pointer frozen;
    int32_t cmd, mod;
  };
  const frozen_case cases[] = {
      {frozen_cr, cmd::car_ret, 257},        {frozen_end_group, cmd::end_semi_group, 0},
      {frozen_right, cmd::left_right, 31},   {frozen_fi, cmd::fi_or_else, 2},
      {frozen_relax, cmd::do_nothing, 256},  {frozen_null_font, cmd::set_font, 0},
  };
  for (const frozen_case& c : cases) {
    SCOPED_TRACE(c.frozen);
    // Zero stands for no matching row. Command and modifier must both match, because rows can
    // share a command and differ only in the modifier.
    pointer original = 0;
    for (size_t k = 0; k < primitive_row_count; ++k)
      if (primitive_rows[k].cmd == c.cmd && primitive_rows[k].mod == c.mod &&
          primitive_rows[k].avail == prim_avail::base)
        original = location_of(primitive_rows[k].name);
    ASSERT_NE(original, 0);
    EXPECT_EQ(eqtype(c.frozen), c.cmd);
    EXPECT_EQ(equiv(c.frozen), c.mod);
    EXPECT_EQ(eqlevel(c.frozen), 1);
    // The copy carries the same name as the entry it was made from, not one of its own.
    EXPECT_EQ(hashtext(c.frozen), hashtext(original));
  }
  // Both template ends share one name and hold the empty list.
  EXPECT_EQ(eqtype(frozen_end_template), cmd::end_template);
  EXPECT_EQ(eqtype(frozen_endv), cmd::endv);
  for (pointer p : {frozen_end_template, frozen_endv}) {
    EXPECT_EQ(equiv(p), emptylist());
    EXPECT_EQ(eqlevel(p), 1);
    EXPECT_EQ(hashtext(p), txt::init_frozen_templateend);
  }
}

TEST_F(Primitives, OneLetterNamesUseTheirSingleCharacterLocation) {
  initprim();
  // The slots are spelled out here without location_of, so a mistake in that helper can't hide a
  // misplaced entry.
  EXPECT_EQ(eqtype(single_base + '/'), cmd::ital_corr);
  EXPECT_EQ(eqtype(single_base + '-'), cmd::discretionary);
  EXPECT_EQ(equiv(single_base + '-'), 1);
  EXPECT_EQ(eqtype(single_base + ' '), cmd::ex_space);
}

TEST_F(Primitives, HalvuneStopsWhenANameDoesNotFitBehindFirst) {
  if (!extended) GTEST_SKIP() << "sorvan copies names to the buffer's start";
  nonewcontrolsequence = false;
  first = bufsize - 2;  // room for three characters
  // The call runs in a child process, so its exit with status 1 doesn't end the test program. The
  // empty pattern accepts any error output.
  EXPECT_EXIT(zprimitive(txt::prim_endpara, cmd::par_end, 256), ::testing::ExitedWithCode(1), "");
}

}  // namespace
