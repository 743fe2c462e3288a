// Format files: the leading items byte by byte, the round trip of every
// table (memory, strings, equivalents, hash, the stand-in font, exception
// and trie tables), the run-length groups, the widened sizes on loading,
// the dump's report and identification, and damaged files: each ends with
// its own report (short read, entry out of range, stymied) and never with
// a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/lifecycle/fmtfile.h"
#include "engine/typesetter/fonts/fonts.h"
#include "engine/core/lifecycle/init.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/fonts/font_format.h"
#include "engine/typesetter/hyphenation/hyph_format.h"
#include "frame/options.h"
#include "fixtures/memory_fixture.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using namespace layout;

// The tables of an INI run after the pool is loaded and the primitives are
// registered, as the dump of a document without definitions sees them.
void ini_state() {
  // The order matters: sizes before the allocations that use them, the memory bounds before
  // allocate_main_memory, and the pool before initprim, whose names are pool strings. Each call
  // builds a whole new state, so tests use it both to prepare a dump and to forget everything
  // before a load.
  reset_size_variables();
  iniversion = true;
  quilbp = false;
  interactionoption = interaction_not_given;
  allocate_line_buffer();
  allocate_nest();
  allocate_save_stack();
  memmin = 0;
  memtop = memmax = mainmemory;
  allocate_main_memory();
  allocate_eqtb_ini();
  allocate_string_pool();
  initialize();
  pool_fixture::plain_charset();
  pool_fixture::load_pool();
  initprim();
  // Marks the end of the program's own strings; what is made later counts as the document's.
  initstrptr = strptr;
  initpoolptr = poolptr;
  // The exception and trie tables are kept apart from the main tables and are emptied here, or
  // values from an earlier test would go into the next dump.
  fmt_pending::reset();
  allocfontinfo(fontmemsize);
  allocfontarrays();
  makenullfont();
  // The writer reports on each section as it goes; with no_print that text is dropped.
  // DumpReportsEverySection selects the transcript to see it.
  selector = sel::no_print;
}

// Writes the items alone, without the file name and identification that storefmtfile adds. The
// tables stay in place, so a test can compare them with the bytes afterwards.
std::string dumped() {
  FILE* f = std::tmpfile();
  writefmtitems(f);
  std::string bytes = pool_fixture::file_text(f);
  std::fclose(f);
  return bytes;
}

// loadfmtfile reads from the global fmtfile, so the bytes are put in a temporary file behind it.
// The result is false when a check refuses a value; a short read or an array entry out of range
// ends the process instead, so those cases need a death test.
bool load(const std::string& bytes) {
  fmtfile = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), fmtfile);
  // Writing leaves the position at the end, and C asks for a repositioning between writing to a
  // stream and reading from it.
  std::rewind(fmtfile);
  const bool ok = loadfmtfile();
  std::fclose(fmtfile);
  fmtfile = nullptr;
  return ok;
}

// A load with its terminal output and error stream caught, with the
// debug listing when asked.
struct caught_load {
  bool ok;
  std::string out, err;
};
// The debug listing is switched on for this one load only and goes to the error stream, apart from
// the loader's report on standard output.
caught_load load_caught(const std::string& bytes, bool debug = false) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  caught_load r;
  debugformatfile = debug;
  r.ok = load(bytes);
  debugformatfile = false;
  r.err = ::testing::internal::GetCapturedStderr();
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

// The format in b, loaded afresh, is refused by the check after the load
// with the loader's report, for the reason given.
void expect_refused(const std::string& b, const char* reason) {
  // The state is rebuilt first, so the refusal comes from the bytes and not from damage still in
  // memory. Standard output is the same for every refusal; only the debug line tells which check
  // refused, and without it a case could pass for the wrong reason.
  ini_state();
  const caught_load r = load_caught(b, true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.out, "(Fatal format file error; I'm stymied)\n");
  EXPECT_NE(r.err.find(std::string("fmtdebug:refused: ") + reason + "\n"), std::string::npos)
      << r.err.substr(r.err.size() > 200 ? r.err.size() - 200 : 0);
}

// The cast to uint8_t keeps a byte such as 0xFF from being sign-extended and setting all the
// higher bits. The bytes 0F FF FF FF give 0x0FFFFFFF.
int32_t be32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return static_cast<int32_t>(v);
}

// Overwrites four bytes in place, the highest first (shifts of 24, 16, 8 and 0). The length does
// not change, so offsets worked out before stay right.
void put_be32(std::string& b, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

std::string be32_bytes(int32_t value) {
  std::string b(4, '\0');
  put_be32(b, 0, value);
  return b;
}

// Offsets of the items the damage cases change, for the state the dump saw.
struct item_offsets {
  size_t check = 0, max_half = 4, hash_high = 8;
  size_t mem_bot, mem_top, eqtb_size, hash_prime, hyph_prime, magic, subst, pool_ptr, str_ptr;
  size_t str_start, lo_mem_max, rover;
  // The arguments must be strptr and poolptr as they were at the dump; a later load or ini_state
  // may change both.
  explicit item_offsets(int32_t dumped_strptr, int32_t dumped_poolptr) {
    // The extended build stores one more item, its mode switch at offset 12, and everything after
    // it moves by four bytes: mem_bot is then at 16, pool_ptr at 44 and str_start at 52.
    mem_bot = extended ? 16 : 12;
    mem_top = mem_bot + 4;
    eqtb_size = mem_top + 4;
    hash_prime = eqtb_size + 4;
    hyph_prime = hash_prime + 4;
    magic = hyph_prime + 4;
    subst = magic + 4;
    pool_ptr = subst + 4;
    str_ptr = pool_ptr + 4;
    str_start = str_ptr + 4;
    // There is one start more than there are strings, because the end of the last string is stored
    // too; the pool follows with one byte per character. In the extended build 2 strings of 10
    // bytes in all would put lo_mem_max at 52 + 12 + 10 = 74.
    lo_mem_max = str_start + 4 * (static_cast<size_t>(dumped_strptr) + 1) + dumped_poolptr;
    rover = lo_mem_max + 4;
  }
};

// Low memory as the format keeps it: the words inside free blocks (after
// their two header words) are not part of it.
std::vector<uint64_t> kept_low_memory() {
  // The vector starts at address 0, so an index into it is also a memory address. For a free block
  // of 20 words at q the words q + 2 to q + 19 are set to 0, while its two header words stay in
  // the comparison. The loop ends when the ring is back at rover.
  std::vector<uint64_t> w;
  for (pointer p = 0; p <= lomemmax; ++p) w.push_back(zmem[p].to_format_bits());
  pointer q = rover;
  do {
    for (pointer p = q + 2; p < q + blocksize(q); ++p) w[p] = 0;
    q = ringnext(q);
  } while (q != rover);
  return w;
}

// Everything the format restores that the tests can compare.
struct snapshot {
  std::vector<uint64_t> eqtb, low, high;
  std::vector<std::pair<int32_t, int32_t>> names;
  std::vector<int32_t> starts;
  std::string pool;
  std::vector<int32_t> counters;

  // Copies the tables out of the globals, since ini_state and load replace them. Each range
  // includes its last entry, and strptr + 1 starts are taken so that the end of the last string is
  // compared as well.
  static snapshot take() {
    snapshot s;
    for (pointer p = active_base; p <= eqtbtop; ++p) s.eqtb.push_back(zeqtb[p].to_format_bits());
    for (pointer p = hash_base; p <= hashtop; ++p) s.names.emplace_back(hash[p].next, hash[p].text);
    s.starts.assign(strstart, strstart + strptr + 1);
    s.pool.assign(reinterpret_cast<const char*>(strpool), static_cast<size_t>(poolptr));
    s.low = kept_low_memory();
    for (pointer p = himemmin; p <= memend; ++p) s.high.push_back(zmem[p].to_format_bits());
    s.counters = {lomemmax, rover,    himemmin,    avail,     memend,     memtop,   varused,
                  dynused,  hashused, hashhigh,    cscount,   parloc,     partoken, writeloc,
                  strptr,   poolptr,  formatident, interaction, Ozramode, maxregnum, eqtbtop,
                  hashtop};
    return s;
  }
};

void expect_same(const snapshot& a, const snapshot& b) {
  // The counters come first because the other members take their lengths from them; a difference
  // here explains those that follow.
  EXPECT_EQ(a.counters, b.counters);
  EXPECT_EQ(a.eqtb, b.eqtb);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.starts, b.starts);
  EXPECT_EQ(a.pool, b.pool);
  EXPECT_EQ(a.low, b.low);
  EXPECT_EQ(a.high, b.high);
}

// The location of a new name, entered as a document's definition would.
pointer enter_name(const std::string& name) {
  for (size_t k = 0; k < name.size(); ++k) buffer[k] = static_cast<uint8_t>(name[k]);
  // A lookup enters an unknown name only while this flag is false, so it is lowered for this one
  // call. A name already known gives its existing location, which lets tests call this again to
  // find a macro.
  nonewcontrolsequence = false;
  const pointer p = zidlookup(0, static_cast<integer>(name.size()));
  nonewcontrolsequence = true;
  return p;
}

// What a set-up document leaves behind: a macro, registers, parameters,
// code tables, a string, nodes (with a hole in the free ring) and an
// interaction mode.
void define_things() {
  const pointer m = enter_name("greeting");
  // The macro is three linked one-word nodes: the reference count, the end of an empty parameter
  // list, and the letter x. A character token is 256 times its command plus the character code,
  // here 120 for x.
  const pointer body = getavail();
  setinfo(body, null);  // reference count: the one meaning
  setlink(body, getavail());
  setinfo(link(body), tok::end_match_token);
  setlink(link(body), getavail());
  setinfo(link(link(body)), 256 * cmd::letter + 'x');
  seteqtype(m, cmd::call);
  setequiv(m, body);
  // One value of each kind goes in: an integer, a negative dimension that shows whether the sign
  // survives, and, below, codes and a glue specification.
  seteqtbint(count_base + 3, 42);
  seteqtbint(scaled_base + 7, -65536);
  set_dimen_par(dimenpar::hsize, 100 * 65536);
  set_int_par(intpar::tolerance_first, 9999);
  setequiv(cat_code_base + '@', cmd::letter);
  setequiv(lc_code_base + 'Q', 'q');
  // The 6-word node taken after b is never freed and lies between b and the rest of the free
  // space, so freeing b leaves a hole of 20 words and the ring holds more than one block.
  const pointer a = zgetnode(words::gluespec), b = zgetnode(20);
  (void)zgetnode(6);
  zfreenode(b, 20);
  // A null count stands for one reference, the one from skip_base + 1 below. The verifier compares
  // counts with the references it finds, so the two have to agree.
  setgluerefcount(a, null);
  setstretchorder(a, glueorders::fil);
  setshrinkorder(a, glueorders::normal);
  setequiv(skip_base + 1, a);
  seteqtype(skip_base + 1, cmd::glue_ref);
  for (char c : std::string("made in the run")) appendchar(c);
  (void)makestring();
  interaction = mode_interaction::scroll;
}

class FormatFile : public ::testing::Test {
 protected:
  void SetUp() override { ini_state(); }
  // These are globals that tests outside this fixture use too. logfile is cleared because tests
  // close the stream themselves and would leave a dangling pointer, and quilbenabledp because a
  // load may have set it.
  void TearDown() override {
    iniversion = false;
    quilbp = false;
    quilbenabledp = false;
    interactionoption = interaction_not_given;
    Ozramode = 0;
    maxregnum = max_reg_num_base;
    reset_size_variables();
    selector = sel::term_only;
    logopened = false;
    logfile = nullptr;
  }
};

TEST_F(FormatFile, LeadingItemsAreTheBuildsConstantsBigEndian) {
  const std::string b = dumped();
  const item_offsets at(strptr, poolptr);
  EXPECT_EQ(be32(b, at.check), buildinfo::check_value);
  // The length 4 is given explicitly, and the bytes are compared rather than a number, which fixes
  // the byte order in the file.
  EXPECT_EQ(b.substr(at.max_half, 4), std::string("\x0F\xFF\xFF\xFF", 4));
  EXPECT_EQ(be32(b, at.hash_high), 0);
  if (extended) {
    EXPECT_EQ(be32(b, 12), 0) << "the extended-mode switch";
  }
  EXPECT_EQ(be32(b, at.mem_bot), 0);
  EXPECT_EQ(be32(b, at.mem_top), 250000);
  EXPECT_EQ(be32(b, at.eqtb_size), extended ? 16811 : 16796);
  EXPECT_EQ(be32(b, at.hash_prime), 8501);
  EXPECT_EQ(be32(b, at.hyph_prime), 607);
  EXPECT_EQ(b.substr(at.magic, 4), "QUBZ");
  EXPECT_EQ(be32(b, at.subst), 0);
  EXPECT_EQ(be32(b, at.pool_ptr), poolptr);
  EXPECT_EQ(be32(b, at.str_ptr), strptr);
  EXPECT_EQ(be32(b, at.str_start), 0);
  EXPECT_EQ(be32(b, at.lo_mem_max), lomemmax);
  EXPECT_EQ(be32(b, at.rover), rover);
  // The last three items are found from the end, because the tables before them vary in length:
  // the end mark at -4, the identification at -8 and the interaction at -12.
  EXPECT_EQ(be32(b, b.size() - 4), 69069);
  EXPECT_EQ(be32(b, b.size() - 8), formatident);
  EXPECT_EQ(be32(b, b.size() - 12), interaction);
}

TEST_F(FormatFile, RoundTripRestoresEveryTable) {
  define_things();
  const std::string b = dumped();
  // Taken after the dump and not before it, so that anything the writer settles while dumping is
  // part of the comparison.
  const snapshot before = snapshot::take();
  ini_state();  // a fresh run without the definitions
  // The loading run is an ordinary one; a format must not need INI mode to be read.
  iniversion = false;
  ASSERT_TRUE(load(b));
  expect_same(before, snapshot::take());
  // The marks move up to the loaded counts, so strings that came with the format are not counted
  // as made by this run.
  EXPECT_EQ(initstrptr, strptr);
  EXPECT_EQ(initpoolptr, poolptr);
  EXPECT_TRUE(check_memory());
  EXPECT_TRUE(eqtb_check_hash());
  // The macro is found by name again.
  EXPECT_EQ(eqtype(enter_name("greeting")), cmd::call);
}

TEST_F(FormatFile, MemoryWordIsLinkHalfThenInfoHalf) {
  // The dimension registers, all one value behind the zero dimension
  // parameters: one group [1, the entry, the other 254].
  for (pointer p = scaled_base; p <= eqtb_size; ++p) {
    // Eight different bytes make any swap of the halves or of the byte order visible. The info
    // half is written directly, since the integer setter is meant for the value half.
    seteqtbint(p, 0x01020304);
    zeqtb[p].infohalf = 0x0A0B0C0D;
  }
  const std::string group = be32_bytes(1) + std::string("\x01\x02\x03\x04\x0A\x0B\x0C\x0D", 8) +
                            be32_bytes(eqtb_size - scaled_base);
  EXPECT_NE(dumped().find(group), std::string::npos);
}

TEST_F(FormatFile, WordRegionComparesValuesOnly) {
  // Equal values with different (unused) info halves still form one run;
  // the loaded entries are copies of the explicit one.
  for (pointer p = scaled_base; p <= eqtb_size; ++p) {
    seteqtbint(p, 5);
    zeqtb[p].infohalf = static_cast<uint32_t>(p);
  }
  const std::string b = dumped();
  ini_state();
  ASSERT_TRUE(load(b));
  for (pointer p = scaled_base; p <= eqtb_size; ++p) {
    ASSERT_EQ(eqtbint(p), 5);
    // The entry scaled_base + 1 went out with its own address in the info half and comes back with
    // scaled_base, which shows that it was filled from the first entry and not stored by itself.
    ASSERT_EQ(zeqtb[p].infohalf, static_cast<uint32_t>(scaled_base));
  }
}

TEST_F(FormatFile, ExtraHashLocationsComeBackAndWidenHashExtra) {
  // The primitives' tables, widened to four extra locations, two in use.
  const std::vector<memword> old_eqtb(zeqtb, zeqtb + eqtbtop + 1);
  // Both tables are copied before hashextra is raised, because allocate_eqtb_ini sets them up
  // again at the larger size. The last index belongs to the table, hence the + 1.
  const std::vector<halfpair> old_hash(hash, hash + hashtop + 1);
  hashextra = 4;
  allocate_eqtb_ini();
  std::copy(old_eqtb.begin(), old_eqtb.end(), zeqtb);
  std::copy(old_hash.begin(), old_hash.end(), hash);
  // The added locations lie beyond the copied entries, so each is given the undefined meaning; the
  // dump must not meet entries without one.
  for (pointer p = eqtb_size + 1; p <= eqtbtop; ++p) zeqtb[p] = zeqtb[undefined_control_sequence];
  // hashhigh counts the extra locations in use. Of the four only these two are stored, so the
  // loading run, configured with none, ends with hashextra 2 and eqtbtop at eqtb_size + 2.
  hashhigh = 2;
  for (int k = 1; k <= 2; ++k) {
    const pointer p = eqtb_size + k;
    sethashtext(p, txt::prim_report);
    seteqtype(p, cmd::char_given);
    setequiv(p, 100 + k);
  }
  // A chain that ends in a taken slot continues in the first extra location.
  pointer chain_end = hash_base;
  while (hashtext(chain_end) == 0 || hashnext(chain_end) != 0) ++chain_end;
  // A link from the ordinary part of the hash into the extra part has to survive the load, or
  // names in the extra locations could no longer be reached.
  sethashnext(chain_end, eqtb_size + 1);
  const std::string b = dumped();
  const snapshot before = snapshot::take();
  ini_state();  // configured without extra locations
  ASSERT_TRUE(load(b));
  EXPECT_EQ(hashextra, 2);
  EXPECT_EQ(eqtbtop, eqtb_size + 2);
  EXPECT_EQ(hashtop, eqtbtop);
  snapshot after = snapshot::take();
  // The dumping run had four extra locations; the loader keeps the two in use.
  EXPECT_EQ(after.eqtb, std::vector<uint64_t>(before.eqtb.begin(), before.eqtb.begin() + after.eqtb.size()));
  EXPECT_EQ(hash[eqtb_size + 2].text, txt::prim_report);
  EXPECT_EQ(hashnext(chain_end), eqtb_size + 1);
  EXPECT_EQ(equiv(eqtb_size + 1), 101);
}

TEST_F(FormatFile, ExtendedModeKeepsSparseRootsAndRegisterLimit) {
  if (!extended) GTEST_SKIP() << "sorvan has no extended mode";
  Ozramode = 1;
  maxregnum = max_reg_num_extended;
  // With true the element is made if it is missing, together with the tree nodes that lead to it.
  zfindsaelement(sparse::glue_kind, 300, true);  // a tree of one leaf
  const pointer root = saroot[sparse::glue_kind];
  const std::string b = dumped();
  EXPECT_EQ(be32(b, 12), 1);
  ini_state();
  ASSERT_TRUE(load(b));
  EXPECT_EQ(Ozramode, 1);
  EXPECT_EQ(maxregnum, 32767);
  EXPECT_EQ(maxreghelpline, txt::init_reg_limit_extended);
  // Memory comes back at the same addresses, so the root is the same pointer as before. The kind
  // that had no element must stay null.
  EXPECT_EQ(saroot[sparse::glue_kind], root);
  EXPECT_EQ(saroot[sparse::int_kind], null);
  saroot[sparse::glue_kind] = null;
}

TEST_F(FormatFile, SubstitutionRequestIsKept) {
  quilbp = true;
  const std::string b = dumped();
  // The request is withdrawn before the load, so the enabled flag can come only from the file.
  quilbp = false;
  ini_state();
  ASSERT_FALSE(quilbenabledp);
  ASSERT_TRUE(load(b));
  EXPECT_TRUE(quilbenabledp);
}

TEST_F(FormatFile, InteractionOptionWinsOverTheStoredMode) {
  interaction = mode_interaction::nonstop;
  const std::string b = dumped();
  ini_state();
  ASSERT_TRUE(load(b));
  EXPECT_EQ(interaction, mode_interaction::nonstop);
  ini_state();
  // The same bytes are loaded twice: without an option the stored nonstop mode holds, and with one
  // the batch mode asked for replaces it.
  interactionoption = mode_interaction::batch;
  ASSERT_TRUE(load(b));
  EXPECT_EQ(interaction, mode_interaction::batch);
}

TEST_F(FormatFile, ExceptionSlotLinksAboveHalfTheRangeSurvive) {
  // Slot 5 chained to 40000: the packed item 5 + 65536 * 40000 passes 2^31.
  hyphsize = 65535;
  fmt_pending::reset();
  fmt_pending::hyph.hyphcount = 1;
  fmt_pending::hyph.hyphword[5] = static_cast<uint16_t>(txt::prim_report);
  fmt_pending::hyph.hyphlist[5] = null;
  fmt_pending::hyph.hyphlink[5] = 40000;
  const std::string b = dumped();
  // The tables are emptied between dump and load, so the values checked below must come from the
  // file. The packed item is 5 + 2621440000 = 2621440005, which is negative if read as a signed
  // 32-bit number and would then give a wrong slot and link.
  fmt_pending::reset();
  ASSERT_TRUE(load(b));
  EXPECT_EQ(fmt_pending::hyph.hyphlink[5], 40000);
  EXPECT_EQ(fmt_pending::hyph.hyphword[5], txt::prim_report);
  EXPECT_EQ(fmt_pending::hyph.hyphnext, 608);  // one above slot 5 is below the prime
}

// An exception's word must be one of the strings: the count of strings
// itself names none.
TEST_F(FormatFile, ExceptionWordBeyondTheStringsIsRefused) {
  fmt_pending::reset();
  fmt_pending::hyph.hyphcount = 1;
  fmt_pending::hyph.hyphword[5] = static_cast<uint16_t>(strptr);
  fmt_pending::hyph.hyphlist[5] = null;
  const std::string b = dumped();
  fmt_pending::reset();
  EXPECT_FALSE(load_caught(b).ok);
}

TEST_F(FormatFile, TrieOperationsAreHandedOutToTheirLanguages) {
  // A reference to the global tables, so after the reset and the load the same name shows what was
  // read.
  fmt_pending::trie_tables& t = fmt_pending::trie;
  t.trienotready = false;
  t.triemax = 300;
  t.trietrl.assign(302, 0);
  t.trietro.assign(302, 0);
  t.trietrc.assign(302, 0);
  t.trietrc[299] = 'e';
  // The five operations are those of the two languages together, two for language 3 and three for
  // language 7. On loading, language 3 starts at 0 and language 7 at 2, and 2 + 3 uses up all
  // five.
  t.trieopptr = 5;
  t.hyfnum[5] = 4;
  t.trieused[3] = 2;
  t.trieused[7] = 3;
  const std::string b = dumped();
  fmt_pending::reset();
  ASSERT_TRUE(load(b));
  EXPECT_FALSE(t.trienotready);
  EXPECT_EQ(t.triemax, 300);
  EXPECT_EQ(t.trietrc[299], 'e');
  EXPECT_EQ(t.hyfnum[5], 4);
  EXPECT_EQ(t.trieused[7], 3);
  EXPECT_EQ(t.opstart[7], 2);  // language 7's operations come after language 3's
  EXPECT_EQ(t.trieused[3], 2);
  EXPECT_EQ(t.opstart[3], 0);
  // Counts that add up to more than the operations are refused.
  std::string bad = b;
  // Each language is a pair of four-byte numbers, the language and its count. The two pairs take
  // 16 bytes just before the 12 of the last three items, and the higher language comes first.
  const size_t language_pairs = b.size() - 12 - 16;  // before interaction, ident, end mark
  EXPECT_EQ(be32(bad, language_pairs), 7);
  // Raises language 7's count from 3 to 4; with the 2 of language 3 that makes 6, one more than
  // the 5 operations stored.
  put_be32(bad, language_pairs + 4, 4);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(load(bad));
  ::testing::internal::GetCapturedStdout();
}

TEST_F(FormatFile, LoadingRaisesFontMaxToTheFormatsFonts) {
  fontmax = 2000;
  allocfontarrays();
  makenullfont();
  // Fonts without glue and with the usual number of parameters are enough to pass the checks. Only
  // font 600 gets a size and a name, because it lies beyond the limit of 500 in the loading run.
  for (internalfont f = 1; f <= 600; ++f) {
    fontglue[f] = null;
    fontparams[f] = layout::font_param::count;
  }
  fontptr = 600;
  fontsize[600] = 12 * 65536;
  fontname[600] = static_cast<uint16_t>(txt::prim_report);
  const std::string b = dumped();
  reset_size_variables();  // font_max 500
  fmt_pending::reset();
  allocfontarrays();
  makenullfont();
  ASSERT_TRUE(load(b));
  EXPECT_EQ(fontmax, 600);
  EXPECT_EQ(fontptr, 600);
  EXPECT_EQ(fontsize[600], 12 * 65536);
  EXPECT_EQ(fontname[600], txt::prim_report);
  // The loader has to fill these for fonts the run had not made room for: -1 for the font map, and
  // for the character map each code standing for itself, 32 for 32.
  EXPECT_EQ(pdffontmap[600], -1) << "the PDF values start as at start-up";
  EXPECT_EQ(pdfcharmap[600][32], 32);
}

TEST_F(FormatFile, DebugOptionShowsTheCheckedQuantitiesAndTheNames) {
  const std::string b = dumped();
  const int32_t strings = strptr, pool = poolptr;
  ini_state();
  debugformatfile = true;
  ::testing::internal::CaptureStderr();
  const bool ok = load(b);
  const std::string err = ::testing::internal::GetCapturedStderr();
  debugformatfile = false;
  ASSERT_TRUE(ok);
  // The quantities appear in the order of the leading items, and before anything else in the error
  // stream. The counts were saved above, before ini_state made the state again.
  const std::string expected = "fmtdebug:string pool checksum = " + std::to_string(buildinfo::check_value) +
                               "\nfmtdebug:mem_bot = 0\nfmtdebug:mem_top = 250000\n"
                               "fmtdebug:string pool size = " + std::to_string(pool) +
                               "\nfmtdebug:sup strings = " + std::to_string(strings) + "\n";
  EXPECT_EQ(err.substr(0, expected.size()), expected);
  EXPECT_NE(err.find("fmtdebug:csnames from 514 to 12524:\n"), std::string::npos);
  EXPECT_NE(err.find("\nreport|\n"), std::string::npos) << "a primitive's name";
  EXPECT_NE(err.find("\nfmtdebug:font mem size = 7\nfmtdebug:font max = 0\nfmtdebug:hyph_size = 0\n"
                     "fmtdebug:hyph_size = 608\nfmtdebug:trie size = 256\nfmtdebug:trie op size = 0\n"),
            std::string::npos)
      << err.substr(err.size() - 300);
}

TEST_F(FormatFile, DumpReportsEverySection) {
  // The report goes to the transcript while the items go to f, so the text can be read apart from
  // the format's bytes.
  logfile = std::tmpfile();
  logopened = true;
  selector = sel::log_only;
  FILE* f = std::tmpfile();
  writefmtitems(f);
  std::fclose(f);
  const std::string log = pool_fixture::file_text(logfile);
  std::fclose(logfile);
  // The expected numbers are taken from the globals after the dump, so the report must agree with
  // the state the writer leaves.
  EXPECT_NE(log.find(std::to_string(strptr) + " strings with " + std::to_string(poolptr) + " characters\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" words of memory written; in use: " + std::to_string(varused) + "&" +
                     std::to_string(dynused) + "\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(std::to_string(cscount) + " multi-letter control sequences\n"), std::string::npos);
  EXPECT_NE(log.find("\\nofont=nofont\n0 words of font data for 0 loaded fonts\n"), std::string::npos) << log;
  EXPECT_NE(log.find("0 hyphenation exceptions\nPattern trie of 256 positions with 0 operations out of 1501"),
            std::string::npos)
      << log;
}

TEST_F(FormatFile, StoreNamesTheFileAfterTheJobAndKeepsTheIdentification) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vykfmt" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path home = std::filesystem::current_path();
  // The format is written to the current directory, so the test works in a folder of its own,
  // named after the process, and goes back before it checks anything.
  std::filesystem::current_path(dir);
  for (char c : std::string("unitjob")) appendchar(c);
  jobname = makestring();
  set_int_par(intpar::year, 2031);
  set_int_par(intpar::month, 2);
  set_int_par(intpar::day, 9);
  interaction = mode_interaction::batch;
  logfile = std::tmpfile();
  logopened = true;
  const int32_t strings = strptr;
  storefmtfile();
  std::filesystem::current_path(home);
  const std::string log = pool_fixture::file_text(logfile);
  std::fclose(logfile);
  // Two strings are made on the way. The identification is kept because formatident names it and
  // it goes into the file; the file name is dropped again, so the count rises by just one.
  EXPECT_EQ(strptr, strings + 1) << "the identification stays, the file name goes";
  const std::string ident(reinterpret_cast<const char*>(strpool + strstart[formatident]), length(formatident));
  // Month and day are printed without leading zeros, and the leading space belongs to the string.
  EXPECT_EQ(ident, " (format unitjob 2031.2.9)");
  const std::string file = std::string("unitjob") + buildinfo::format_ext;
  EXPECT_NE(log.find("Writing the format file " + file + "\n (format unitjob 2031.2.9)\n"), std::string::npos)
      << log;
  EXPECT_TRUE(std::filesystem::exists(dir / file));
  EXPECT_EQ(int_par(intpar::tracing_stats), 0);
  std::filesystem::remove_all(dir);
}

using FormatFileDeath = FormatFile;

TEST_F(FormatFileDeath, DumpInsideAGroupStopsTheRun) {
  // The body runs in a child process, and the death test matches only its error stream, so the
  // terminal is sent there. A nonzero saveptr is what tells the writer that a group is open.
  EXPECT_EXIT(
      {
        memory_fixture::terminal_to_stderr();
        selector = sel::term_only;
        saveptr = 1;
        storefmtfile();
      },
      ::testing::ExitedWithCode(1), "A format cannot be written inside a group");
}

// A file cut short ends the program with the short-read report.
TEST_F(FormatFileDeath, TruncatedFilesEndWithTheShortReadReport) {
  const std::string b = dumped();
  const item_offsets at(strptr, poolptr);
  // The cuts fall at the empty file, inside the first item, inside the array of string starts,
  // just before the free ring's pointer, in the middle, and one byte short of the end, so single
  // items, arrays and the end mark each meet a short read.
  for (size_t cut : {size_t{0}, size_t{3}, at.str_start + 2, at.rover, b.size() / 2, b.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EXIT(load(b.substr(0, cut)), ::testing::ExitedWithCode(1),
                "fatal: Could not undump [0-9]+ [0-9]+-byte item\\(s\\)\\.\n");
  }
  // The whole request is reported, not the piece that failed.
  EXPECT_EXIT(load(b.substr(0, at.str_start + 2)), ::testing::ExitedWithCode(1),
              "Could not undump " + std::to_string(strptr + 1) + " 4-byte item\\(s\\)");
}

// A value a check refuses: the loader says it is stymied and gives up.
TEST_F(FormatFile, RefusedValuesMakeTheLoadFail) {
  const std::string good = dumped();
  const item_offsets at(strptr, poolptr);
  struct damage {
    const char* what;
    size_t offset;
    int32_t value;
    const char* also_printed;  // a capacity line before the stymied one, or ""
  };
  // Most values miss their range by a little, so a bound that is off by one would show: 65536
  // where 65535 is the limit, a rover at lomemmax + 1, an identification equal to strptr when the
  // last string is strptr - 1. The magic number differs from the bytes QUBZ in its last bit only.
  const damage cases[] = {
      {"check value of another build", at.check, buildinfo::check_value + 1, ""},
      {"largest half-word", at.max_half, 0x0FFFFFFE, ""},
      {"hash extra beyond 65535", at.hash_high, 65536, ""},
      {"memory bottom", at.mem_bot, 1, ""},
      {"memory too small", at.mem_top, 1099, ""},
      {"memory beyond one array", at.mem_top, maxhalfword, ""},
      {"table size of the other program", at.eqtb_size, extended ? 16796 : 16811, ""},
      {"hash prime", at.hash_prime, 8500, ""},
      {"exception prime", at.hyph_prime, 608, ""},
      {"substitution magic", at.magic, 0x5155425B, ""},
      {"substitution flag", at.subst, 2, ""},
      {"negative pool length", at.pool_ptr, -1, ""},
      {"pool beyond every size", at.pool_ptr, 10000000, "---! Must increase the string pool size\n"},
      {"string count beyond every size", at.str_ptr, 65535, "---! Must increase the sup strings\n"},
      {"variable region too small", at.lo_mem_max, 1018, ""},
      {"free ring in the static area", at.rover, 19, ""},
      {"free ring beyond the region", at.rover, lomemmax + 1, ""},
      {"interaction level", good.size() - 12, 4, ""},
      {"identification beyond the strings", good.size() - 8, strptr, ""},
      {"end mark", good.size() - 4, 69070, ""},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string b = good;
    put_be32(b, d.offset, d.value);
    // A refused load has already replaced some of the tables, so each row begins with a new state.
    ini_state();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(load(b));
    // The whole output is compared: a capacity line comes only before the refusals of the two
    // oversized counts, and no other row may print one.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(d.also_printed) + "(Fatal format file error; I'm stymied)\n");
  }
}

// A format is written with an empty page: a list hanging from the page's or
// the contributions' head, or an open insertion ring, is damage.
TEST_F(FormatFile, AFormatWithSomethingOnThePageIsRefused) {
  struct damage {
    const char* what;
    void (*make)();
  };
  const damage cases[] = {
      {"a node on the page", [] { setlink(pagehead(), getavail()); }},
      {"a node among the contributions", [] { setlink(contribhead(), getavail()); }},
      {"an insertion ring that does not close", [] { setlink(pageinshead(), null); }},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    // The damage is made in memory and then dumped, so it passes through the writer and reaches
    // the loader as a well-formed file. The second ini_state removes it from memory before the
    // load.
    ini_state();
    d.make();
    const std::string b = dumped();
    ini_state();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(load(b));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(Fatal format file error; I'm stymied)\n");
  }
}

// What the loaded tables point to: each damage passes every item's own
// range, and the check after the load refuses it with its reason.
TEST_F(FormatFile, TheVerifierRefusesWhatTheTablesMustNotPointTo) {
  struct damage {
    const char* what;
    void (*make)();
    const char* reason;
  };
  // Lambdas without captures turn into plain function pointers but cannot hold a local variable,
  // so the macro's body is passed to them in a static. It is set anew for each row, once
  // define_things has built the macro.
  static pointer body = null;
  // The verifier follows the pointers from the tables, marks the words it visits and counts
  // references. A loop therefore shows up as a word claimed twice, and a macro whose meaning is
  // copied to a second name as two references against a count of one.
  const damage cases[] = {
      {"the code-table command's modifier past its table",
       [] { setequiv(single_base + 'A', cat_code_base + 100000), seteqtype(single_base + 'A', cmd::def_code); },
       "a meaning no primitive has"},
      {"a category beyond the largest", [] { setequiv(cat_code_base + '@', 16); },
       "a code out of its table's range"},
      {"a macro body leaving the one-word region", [] { setlink(link(body), lomemmax - 3); },
       "a token list leaves the one-word region"},
      {"a macro body looping", [] { setlink(link(link(body)), link(body)); },
       "a token list runs into free or claimed words"},
      {"a macro body running into the free list",
       [] {
         // Taken and given back at once, q is known to be a free one-word node, so the body now
         // leads into the free list.
         const pointer q = getavail();
         freeavail(q);
         setlink(link(link(body)), q);
       },
       "a token list runs into free or claimed words"},
      {"a token naming a location of the word region",
       [] { setinfo(link(link(body)), tok::cs_token_flag + int_base); }, "a token names no control sequence"},
      {"a parameter token beyond the macro's parameters",
       [] { setinfo(link(link(body)), tok::out_param_token + 1); }, "a misplaced parameter token"},
      {"a macro without the end of its parameters",
       [] { setinfo(link(body), 256 * cmd::letter + 'y'); }, "a macro without the end of its parameters"},
      {"a second name for a macro counted once",
       [] { zeqtb[single_base + 'B'] = zeqtb[single_base + 'A'], zeqtb[single_base + 'A'] = zeqtb[enter_name("greeting")]; },
       "a reference count below the references found"},
      {"a glue parameter at -2", [] { setequiv(glue_base + 3, -2); },
       "a node outside the variable-size region"},
      {"a glue parameter inside a free block", [] { setequiv(glue_base + 3, rover + 4); },
       "a node on free or claimed words"},
      {"a glue specification of no order", [] { setstretchorder(equiv(skip_base + 1), 4); },
       "a glue specification of no order"},
      {"a shape longer than the region",
       [] {
         // The node has three words but claims a length of 100000, which would carry the walk far
         // beyond the region.
         const pointer p = zgetnode(3);
         setinfo(p, 100000);
         setequiv(par_shape_loc, p);
       },
       "a node outside the variable-size region"},
      {"a font identifier of a font that is not there",
       [] { seteqtype(single_base + 'C', cmd::set_font), setequiv(single_base + 'C', 1); },
       "a font identifier of no font"},
      {"a counter meaning of a location outside the counters",
       [] { seteqtype(single_base + 'D', cmd::assign_int), setequiv(single_base + 'D', dimen_base); },
       "an integer meaning of no integer"},
      {"a token-list parameter holding a glue kind", [] { seteqtype(toks_base + 2, cmd::glue_ref); },
       "a token-list entry of another kind"},
      {"a meaning at a level above the outermost", [] { seteqlevel(single_base + 'E', 2); },
       "a meaning of a level above the outermost"},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    ini_state();
    define_things();
    body = equiv(enter_name("greeting"));
    d.make();
    expect_refused(dumped(), d.reason);
  }
}

// The names are listed under debug-format only once every hash entry is
// known to name a string.
TEST_F(FormatFile, DebugListingOfADamagedHashIsNotReached) {
  // The number names no string. If the listing came before the check, printing this name would
  // read string starts that do not exist, so even the heading of the listing must be missing.
  sethashtext(enter_name("greeting"), strptr + 1000);
  const std::string b = dumped();
  ini_state();
  const caught_load r = load_caught(b, true);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err.find("csnames"), std::string::npos);
}

// A stored block with contents: a character, glue, a kern, a math node
// and a nested vertical block with a marker, an insertion and an
// attachment; the nodes after the character are returned for damage. In
// the extended mode the outer block is a display's and the math node a
// direction marker.
struct stored_block {
  pointer outer, chr, glue, kern, math, inner, mark, ins, adjust;
};
// The outer list runs from the character through glue, kern and math node to the inner block, and
// the inner list from the marker through the insertion to the attachment. The block must pass the
// verifier as it stands, so that each refusal in the next test is due to the one change made to
// it.
stored_block store_block() {
  stored_block b{};
  b.outer = newnullbox();
  if (extended) setsubtype(b.outer, boxsub::display);
  b.inner = newnullbox();
  settype(b.inner, nodetype::vlist);
  b.chr = znewcharnode(0, 'a');
  b.glue = znewglue(staticmem::zeroglue);
  b.kern = znewkern(65536);
  // The direction marker is used only in the extended build, and the other build gets an ordinary
  // formula start, so the undamaged block is valid in both.
  b.math = znewmath(0, extended ? mathsub::begin_R : mathsub::before);
  b.ins = zgetnode(words::ins);
  settype(b.ins, nodetype::ins);
  setsubtype(b.ins, 254);
  setinsptr(b.ins, newrule());
  // The insertion names the shared zero glue directly, so its reference is counted by hand;
  // otherwise the count would fall below the references the verifier finds.
  addglueref(staticmem::zeroglue);
  setsplittopptr(b.ins, staticmem::zeroglue);
  setfloatcost(b.ins, 0);
  b.adjust = zgetnode(words::adjust);
  settype(b.adjust, nodetype::adjust);
  setsubtype(b.adjust, adjustsub::before);
  setadjustptr(b.adjust, newnullbox());
  b.mark = zgetnode(words::mark);
  settype(b.mark, nodetype::mark);
  setsubtype(b.mark, 0);
  setmarkclass(b.mark, 0);
  // The marker's text is a token list like a macro's body: first a node with the count, null for
  // one reference, and then the letter m.
  const pointer text = getavail();
  setinfo(text, null);
  setlink(text, getavail());
  setinfo(link(text), 256 * cmd::letter + 'm');
  setmarkptr(b.mark, text);
  setlistptr(b.outer, b.chr);
  setlink(b.chr, b.glue);
  setlink(b.glue, b.kern);
  setlink(b.kern, b.math);
  setlink(b.math, b.inner);
  setlink(b.inner, null);
  setlistptr(b.inner, b.mark);
  setlink(b.mark, b.ins);
  setlink(b.ins, b.adjust);
  // Box register 7 makes the block reachable from the tables; a block that nothing names would not
  // be walked.
  setbox(7, b.outer);
  return b;
}

TEST_F(FormatFile, StoredBlocksAreWalkedNodeByNode) {
  store_block();
  const std::string good = dumped();
  ini_state();
  // The undamaged block has to load first, or a refusal below would prove nothing about the
  // damage.
  ASSERT_TRUE(load(good));
  struct damage {
    const char* what;
    void (*make)(const stored_block&);
    const char* reason;
  };
  // The looping list and the shared list give the same reason: the walk claims each node's words,
  // and meeting them a second time is refused, which also ends the loop. Several rows step just
  // past a valid range, such as subtype display + 1 or class -1.
  const damage cases[] = {
      {"a list that loops", [](const stored_block& b) { setlink(b.kern, b.glue); },
       "a node on free or claimed words"},
      {"a node of unknown kind", [](const stored_block& b) { settype(b.kern, 40); },
       "a node of no kind in a box"},
      {"a math list node in a block", [](const stored_block& b) { settype(b.kern, nodetype::style); },
       "a node of no kind in a box"},
      {"a character of an unloaded font", [](const stored_block& b) { setfont(b.chr, 3); },
       "a character of a font that is not loaded"},
      {"a nested block sharing the outer one's list",
       [](const stored_block& b) { setlistptr(b.inner, b.glue); }, "a node on free or claimed words"},
      {"a character of a negative font", [](const stored_block& b) { setfont(b.chr, -3); },
       "a character of a font that is not loaded"},
      {"a marker of a negative class", [](const stored_block& b) { setmarkclass(b.mark, -1); },
       "a marker of no class"},
      {"a marker text named twice with one reference",
       [](const stored_block& b) {
         const pointer m = zgetnode(words::mark);
         // The copy takes over the link and the text pointer of b.mark. Put in right after it, it
         // leads on to the insertion as before, but the text now has two owners and a count of
         // one.
         copywords(m, b.mark, words::mark);
         setlink(b.mark, m);
       },
       "a reference count below the references found"},
      {"glue without its specification", [](const stored_block& b) { setglueptr(b.glue, null); },
       "a node without its contents"},
      {"a node running into free words",
       [](const stored_block& b) {
         // A node that is taken and freed again lies in free memory, so the kern's link now leads
         // to words that belong to no list.
         const pointer q = zgetnode(words::kern);
         zfreenode(q, words::kern);
         setlink(b.kern, q);
       },
       "a node on free or claimed words"},
      {"a vertical block marked as a display",
       [](const stored_block& b) { setsubtype(b.inner, boxsub::display); }, "a box of no kind"},
      {"a horizontal block of no Lorrol state",
       [](const stored_block& b) { setsubtype(b.outer, boxsub::display + 1); }, "a box of no kind"},
      {"an insertion into the ring's head class",
       [](const stored_block& b) { setsubtype(b.ins, inssub::ins_sentinel); }, "an insertion of no class"},
      {"an insertion of a negative class", [](const stored_block& b) { setsubtype(b.ins, -1); },
       "an insertion of no class"},
      {"an insertion without its top glue", [](const stored_block& b) { setsplittopptr(b.ins, null); },
       "a node without its contents"},
      {"a character in an insertion's vertical list",
       [](const stored_block& b) { setinsptr(b.ins, znewcharnode(0, 'b')); },
       "a character in a vertical list"},
      {"a character in an attachment's vertical list",
       [](const stored_block& b) { setlink(adjustptr(b.adjust), znewcharnode(0, 'c')); },
       "a character in a vertical list"},
      {"an attachment of no kind", [](const stored_block& b) { setsubtype(b.adjust, adjustsub::before + 1); },
       "an attachment of no kind"},
      {"a math node between the formula ends and the markers",
       [](const stored_block& b) { setsubtype(b.math, extended ? 4 : mathsub::begin_M); },
       "a math node of no kind"},
      {"a math node past the last marker",
       [](const stored_block& b) { setsubtype(b.math, mathsub::end_R + 1); }, "a math node of no kind"},
      {"a glue node of a negative kind", [](const stored_block& b) { setsubtype(b.glue, -1); },
       "a glue node of no kind"},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    ini_state();
    d.make(store_block());
    expect_refused(dumped(), d.reason);
  }
}

TEST_F(FormatFile, ExtendedModeTreesAreWalked) {
  if (!extended) GTEST_SKIP() << "sorvan has no extended mode";
  Ozramode = 1;
  maxregnum = max_reg_num_extended;
  zfindsaelement(sparse::tok_kind, 1000, true);
  // zfindsaelement leaves the element it found or made in curptr, which the next call changes, so
  // the leaf is saved here.
  const pointer leaf = curptr;
  const pointer list = getavail();
  setinfo(list, null);
  setsaptr(leaf, list);
  // A counter named by a meaning, its leaf counting the reference.
  zfindsaelement(sparse::int_kind, 3000, true);
  // The meaning set below points at this leaf, and its count must include that reference; the
  // first damaged case takes it away again.
  addsaref(curptr);
  seteqtype(single_base + 'F', cmd::register_);
  setequiv(single_base + 'F', curptr);
  const std::string good = dumped();
  ini_state();
  ASSERT_TRUE(load(good));
  // The meaning without its reference, and a leaf's list in a free word.
  for (int k = 0; k < 2; ++k) {
    // Both cases start from the good format loaded again. Addresses do not change across a load,
    // so leaf still points at the token-list leaf, and in the second case its list is moved to a
    // word just given back.
    SCOPED_TRACE(k);
    ini_state();
    Ozramode = 1;
    ASSERT_TRUE(load(good));
    if (k == 0) setsarefcount(equiv(single_base + 'F'), null);
    if (k == 1) {
      const pointer q = getavail();
      freeavail(q);
      setsaptr(leaf, q);
    }
    const std::string b = dumped();
    ini_state();
    EXPECT_FALSE(load_caught(b).ok);
  }
  Ozramode = 0;
  // The roots are globals that point into this test's memory, so they are cleared before another
  // test builds its own.
  for (int32_t k = 0; k < sparse::dumped_kinds; ++k) saroot[k] = null;
}

TEST_F(FormatFileDeath, StringStartOutsideThePoolEndsTheProgram) {
  std::string b = dumped();
  const item_offsets at(strptr, poolptr);
  // Start number 3 lies 12 bytes into the array. A start may be from 0 to poolptr, the end of the
  // last string included, so poolptr + 1 is the smallest value too large.
  put_be32(b, at.str_start + 4 * 3, poolptr + 1);
  EXPECT_EXIT(load(b), ::testing::ExitedWithCode(1),
              "fatal: Item 3 \\(=" + std::to_string(poolptr + 1) + "\\) of \\.fmt array at [0-9a-f]+ <0 or >" +
                  std::to_string(poolptr) + "\\.\n");
}

// A damaged byte anywhere: the load succeeds, fails, or ends with one of
// its fatal reports, and never crashes (the same under the sanitizers,
// whose reports would not match). The bytes are sampled densely where the
// sizes and pointers are (the leading items, main memory, the tail) and
// sparsely in the string pool and the tables.
TEST_F(FormatFileDeath, DamagedBytesNeverCrash) {
  define_things();
  const std::string good = dumped();
  const item_offsets at(strptr, poolptr);
  std::vector<size_t> offsets;
  // Each leading item is four bytes with the lowest last, so k + 3 changes its low byte and shifts
  // the value a little instead of throwing it far out of range.
  for (size_t k = 0; k < at.str_start + 8; k += 4) offsets.push_back(k + 3);
  // A step of 9 moves one place on within an eight-byte word each time, so every byte position of
  // the memory words gets its turn.
  for (size_t k = at.lo_mem_max; k < at.lo_mem_max + 500; k += 9) offsets.push_back(k);
  for (size_t k = at.lo_mem_max + 500; k < good.size(); k += good.size() / 30) offsets.push_back(k);
  for (size_t k = good.size() - 1600; k < good.size(); k += 97) offsets.push_back(k);
  // Leaving with status 0 or 1 is orderly; a child killed by a signal fails WIFEXITED, and that is
  // how a crash shows.
  const auto orderly = [](int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
  };
  for (size_t n = 0; n < offsets.size(); ++n) {
    // The two patterns alternate: 0x80 flips the top bit, which is the sign when it hits the first
    // byte of a number, and 0x11 flips two lower bits. Neither is zero, so the byte does change.
    const uint8_t flip = n % 2 == 0 ? 0x80 : 0x11;
    SCOPED_TRACE("byte " + std::to_string(offsets[n]) + " xor " + std::to_string(flip));
    std::string b = good;
    b[offsets[n]] = static_cast<char>(b[offsets[n]] ^ flip);
    // Each load runs in its own child, so a fatal exit or a crash ends only that case. The child
    // exits with 0 whether the load succeeded or was refused, and its error stream must be empty
    // or hold one of the two fatal reports.
    EXPECT_EXIT(
        {
          (void)std::freopen("/dev/null", "w", stdout);
          load(b);
          std::exit(0);
        },
        orderly, "^$|fatal: (Could not undump|Item )");
  }
}

}  // namespace
