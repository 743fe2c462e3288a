// Format files. The dump writes, and the load reads, one sequence of
// big-endian items without framing: the build check value and the
// constants of this build, the string pool, the variable-size and one-word
// regions of main memory (the free ring sorted first, free blocks skipped
// except for their two header words), the table of equivalents in
// run-length groups, the hash as (location, entry) pairs, the fonts, the
// hyphenation exceptions, the packed trie, the interaction level and the
// identification, and an end mark.
//
// Both directions go through walk_format<Io>: Io is a dumper (writes the
// value, checks nothing) or an undumper (reads it and checks its range,
// allocating tables as their sizes become known). A failed check makes
// the walk return false (the caller prints the stymied line); a short read
// or an entry of a checked array out of range ends the program at once.
// Beyond the ranges of each item, the loader refuses what would let a
// damaged file reach outside a table: sizes computed in 64 bits, free
// blocks that do not climb or overlap, string starts that go backwards,
// hash entries naming missing strings or locations, and an allocator whose
// lists and counters disagree (check_memory).
// Reads and writes the state listed in fmtfile.h. The sections of the
// fonts, the exceptions and the trie go through the stand-in tables of
// fmt_pending until their modules exist.
#include "engine/core/lifecycle/fmtfile.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/arith/arith.h"
#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/filenames.h"
#include "engine/core/lifecycle/finalcleanup.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "frame/fileio.h"
#include "frame/options.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace layout;

FILE* fmtfile = nullptr;

namespace {

// Constants of the file layout.
constexpr int32_t hyph_prime = 607;                 // chain heads of the exception table
constexpr int32_t trie_op_size = 1501;              // operations of all languages
constexpr int32_t char_subst_magic = 0x5155425A;    // "QUBZ"
constexpr int32_t end_mark = 69069;                 // the last item
constexpr int32_t mem_bot = 0;                      // lowest word of the fixed layout
constexpr int32_t min_mem_top = 1100;               // smallest memory a format may have
constexpr int32_t min_lo_mem_max = staticmem::last + 1000;      // the first free block's sentinel
constexpr int32_t max_hash_high = 65535;            // extra hash locations a format may use
constexpr int32_t sup_pool_size = 10000000;
constexpr int32_t sup_max_strings = 65535;
constexpr int32_t sup_font_mem_size = 1000000;
constexpr int32_t null_font_words = 7;              // fontinfo words of the null font
constexpr int32_t non_char = 256;                   // "no boundary character"
constexpr int32_t languages = 256;
// The memory bounds of the internal-constant check (start-up cases 14 and 41).
constexpr int64_t max_mem_max = maxhalfword - 1;
constexpr int64_t max_mem_span = 536870910;

const char* program_name() {
  return vykp_invocation_name != nullptr ? vykp_invocation_name : buildinfo::program;
}


void check_item_size(int size) {
  if (size == 1 || size == 2 || size == 4 || size == 8 || size == 16) return;
  vykp_fatal("Can't swap a %d-byte item for (un)dumping", size);
}

// Items are big-endian in the file; this machine may keep them the other way.
void reverse_items(uint8_t* b, int size, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    if (size == 1) return;
    for (size_t i = 0; i < n; ++i) std::reverse(b + i * size, b + (i + 1) * size);
  }
}

// Writes n items; a failure reports `reported` items (the caller's whole request).
void write_items(const void* p, int size, int32_t n, FILE* f, int32_t reported) {
  check_item_size(size);
  const uint8_t* src = static_cast<const uint8_t*>(p);
  uint8_t chunk[8192];
  const size_t per_chunk = sizeof chunk / static_cast<size_t>(size);
  size_t left = n > 0 ? static_cast<size_t>(n) : 0;
  while (left > 0) {
    const size_t k = std::min(left, per_chunk);
    std::memcpy(chunk, src, k * size);
    reverse_items(chunk, size, k);
    if (std::fwrite(chunk, static_cast<size_t>(size), k, f) != k) {
      std::fprintf(stderr, "! Could not write %d %d-byte item(s).\n", reported, size);
      uexit(1);
    }
    src += k * size;
    left -= k;
  }
}

void read_items(void* p, int size, int32_t n, FILE* f, int32_t reported) {
  check_item_size(size);
  if (n <= 0) return;
  const size_t want = static_cast<size_t>(n);
  if (std::fread(p, static_cast<size_t>(size), want, f) != want)
    vykp_fatal("Could not undump %d %d-byte item(s)", reported, size);
  reverse_items(static_cast<uint8_t*>(p), size, want);
}

// Memory words and hash entries are 8-byte items: the link half (the next
// location of a hash entry), then the info half (its text).
constexpr int32_t word_chunk = 1024;

template <class ToBits>
void write_words(int32_t n, FILE* f, ToBits bits_of) {
  uint64_t buf[word_chunk];
  for (int32_t done = 0; done < n;) {
    const int32_t k = std::min(word_chunk, n - done);
    for (int32_t i = 0; i < k; ++i) buf[i] = bits_of(done + i);
    write_items(buf, 8, k, f, n);
    done += k;
  }
}

template <class FromBits>
void read_words(int32_t n, FILE* f, FromBits store) {
  uint64_t buf[word_chunk];
  for (int32_t done = 0; done < n;) {
    const int32_t k = std::min(word_chunk, n - done);
    read_items(buf, 8, k, f, n);
    for (int32_t i = 0; i < k; ++i) store(done + i, buf[i]);
    done += k;
  }
}

memword hash_word(const halfpair& h) {
  memword w;
  w.setlink(h.next);
  w.setinfo(h.text);
  return w;
}

// ---------------------------------------------------------------------------
// The two directions of the walk.

class dumper {
 public:
  static constexpr bool loading = false;
  explicit dumper(FILE* f) : f_(f) {}

  void item(int32_t v) { write_items(&v, 4, 1, f_, 1); }
  void value(int32_t& v) { item(v); }
  bool expect(int32_t v, const char* = nullptr) {
    item(v);
    return true;
  }
  bool ranged(int32_t& v, int64_t, int64_t, const char* = nullptr) {
    item(v);
    return true;
  }
  bool sized(int32_t& v, int64_t, int64_t, const char*) {
    item(v);
    return true;
  }
  template <class T>
  void array(T* p, int32_t n) {
    write_items(p, sizeof(T), n, f_, n);
  }
  template <class T>
  void checked_array(T* p, int32_t n, int64_t, int64_t, bool) {
    array(p, n);
  }
  void words(memword* p, int32_t n) {
    write_words(n, f_, [p](int32_t i) { return p[i].to_format_bits(); });
  }
  void hash_entries(halfpair* p, int32_t n) {
    write_words(n, f_, [p](int32_t i) { return hash_word(p[i]).to_format_bits(); });
  }

 private:
  FILE* f_;
};

class undumper {
 public:
  static constexpr bool loading = true;
  explicit undumper(FILE* f) : f_(f) {}

  int32_t read() {
    int32_t v = 0;
    read_items(&v, 4, 1, f_, 1);
    return v;
  }
  void value(int32_t& v) { v = read(); }
  // The item must equal v; a label shows the value read under debug-format.
  bool expect(int32_t v, const char* label = nullptr) {
    const int32_t x = read();
    debug(label, x);
    return x == v;
  }
  bool ranged(int32_t& v, int64_t lo, int64_t hi, const char* label = nullptr) {
    const int32_t x = read();
    if (x < lo || x > hi) return false;
    v = x;
    debug(label, x);
    return true;
  }
  // A size item: below lo the file is bad, above hi a capacity of this
  // program is too small for it.
  bool sized(int32_t& v, int64_t lo, int64_t hi, const char* name) {
    const int32_t x = read();
    if (x < lo) return false;
    if (x > hi) {
      std::printf("%s%s\n", "---! Must increase the ", name);
      return false;
    }
    v = x;
    debug(name, x);
    return true;
  }
  template <class T>
  void array(T* p, int32_t n) {
    read_items(p, sizeof(T), n, f_, n);
  }
  // Every entry must lie in lo..hi, else the program ends; with_lower
  // false the message names only the upper bound (unsigned arrays).
  template <class T>
  void checked_array(T* p, int32_t n, int64_t lo, int64_t hi, bool with_lower) {
    array(p, n);
    for (int32_t i = 0; i < n; ++i) {
      const int64_t v = p[i];
      if (v >= lo && v <= hi) continue;
      const unsigned long at = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
      if (with_lower)
        vykp_fatal("Item %u (=%ld) of .fmt array at %lx <%ld or >%ld", static_cast<unsigned>(i),
                     static_cast<long>(v), at, static_cast<long>(lo), static_cast<long>(hi));
      vykp_fatal("Item %u (=%ld) of .fmt array at %lx >%ld", static_cast<unsigned>(i),
                   static_cast<long>(v), at, static_cast<long>(hi));
    }
  }
  void words(memword* p, int32_t n) {
    read_words(n, f_, [p](int32_t i, uint64_t b) { p[i] = memword::from_format_bits(b); });
  }
  void hash_entries(halfpair* p, int32_t n) {
    read_words(n, f_, [p](int32_t i, uint64_t b) {
      const memword w = memword::from_format_bits(b);
      p[i].next = w.link();
      p[i].text = w.info();
    });
  }

 private:
  static void debug(const char* label, int32_t v) {
    if (label == nullptr || !debugformatfile) return;
    std::fprintf(stderr, "%s%s", "fmtdebug:", label);
    std::fprintf(stderr, "%s%ld\n", " = ", static_cast<long>(v));
  }
  FILE* f_;
};

// Prints n, then the word and an "s" unless n is 1.
void print_count(integer n, strnumber word) {
  zprintint(n);
  zprint(word);
  if (n != 1) zprintchar('s');
}

// ---------------------------------------------------------------------------
// Items 1-11: the identity of the build, the hash size, the extended-mode
// switch, the memory size and the fixed constants.

void set_up_hash_and_eqtb() {
  if (hashextra < hashhigh) hashextra = hashhigh;
  eqtbtop = eqtb_size + hashextra;
  hashtop = hashextra == 0 ? undefined_control_sequence : eqtbtop;
  allocate_eqtb_tables();  // zero-filled: every hash entry empty
  seteqtype(undefined_control_sequence, cmd::undefined_cs);
  setequiv(undefined_control_sequence, null);
  seteqlevel(undefined_control_sequence, level_zero);
  for (pointer k = eqtb_size + 1; k <= eqtbtop; ++k) zeqtb[k] = zeqtb[undefined_control_sequence];
}

void set_register_limit() {
  if (Ozramode == 1) {
    maxregnum = max_reg_num_extended;
    maxreghelpline = txt::init_reg_limit_extended;
  } else {
    maxregnum = max_reg_num_base;
    maxreghelpline = txt::init_reg_limit_base;
  }
}

// The bounds of a loaded memory of memtop words plus the configured extra
// memory; false when they would pass what one array may span.
bool allocate_loaded_memory() {
  const int64_t lo = -static_cast<int64_t>(extramembot);
  const int64_t hi = static_cast<int64_t>(memtop) + extramemtop;
  if (hi > max_mem_max || hi - lo > max_mem_span) return false;
  memmin = static_cast<pointer>(lo);
  memmax = static_cast<pointer>(hi);
  allocate_main_memory();
  return true;
}

template <class Io>
bool walk_header(Io& io) {
  if (!io.expect(buildinfo::check_value, "string pool checksum")) return false;
  if (!io.expect(maxhalfword)) return false;
  if (!io.ranged(hashhigh, 0, max_hash_high)) return false;
  if constexpr (Io::loading) set_up_hash_and_eqtb();
  if constexpr (extended) {
    if (!io.ranged(Ozramode, 0, 1)) return false;
    if constexpr (Io::loading) set_register_limit();
  }
  if constexpr (!Io::loading && extended) {
    set_int_par(intpar::lorrol_state, 0);
    while (pseudofiles != null) pseudoclose();
  }
  if (!io.expect(mem_bot, "mem_bot")) return false;
  if (!io.ranged(memtop, min_mem_top, maxhalfword, "mem_top")) return false;
  if constexpr (Io::loading) {
    if (!allocate_loaded_memory()) return false;
  }
  if (!io.expect(eqtb_size)) return false;
  if (!io.expect(hash_prime)) return false;
  if (!io.expect(hyph_prime)) return false;
  if (!io.expect(char_subst_magic)) return false;
  int32_t subst = quilbp ? 1 : 0;
  if (!io.ranged(subst, 0, 1)) return false;
  if constexpr (Io::loading) {
    if (subst == 1) quilbenabledp = true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Items 12-15: the string pool.

template <class Io>
bool walk_strings(Io& io) {
  if (!io.sized(poolptr, 0, static_cast<int64_t>(sup_pool_size) - poolfree, "string pool size"))
    return false;
  if constexpr (Io::loading) {
    if (poolsize < poolptr + poolfree) poolsize = poolptr + poolfree;
  }
  if (!io.sized(strptr, 0, static_cast<int64_t>(sup_max_strings) - stringsfree, "sup strings"))
    return false;
  if constexpr (Io::loading) {
    if (maxstrings < strptr + stringsfree) maxstrings = strptr + stringsfree;
    const int32_t p = poolptr, s = strptr;
    allocate_string_pool();  // empties the counters
    poolptr = p;
    strptr = s;
  }
  io.checked_array(strstart, strptr + 1, 0, poolptr, true);
  if constexpr (Io::loading) {
    // A string may not end before it starts: lengths are never negative.
    for (int32_t s = 0; s < strptr; ++s)
      if (strstart[s] > strstart[s + 1]) return false;
  }
  io.array(strpool, poolptr);
  if constexpr (Io::loading) {
    initstrptr = strptr;
    initpoolptr = poolptr;
  } else {
    println();
    zprintint(strptr);
    zprint(txt::fmt_stat_strings);
    zprintint(poolptr);
    zprint(txt::fmt_stat_characters);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Items 16-23: main memory. The variable-size region goes block by block
// along the sorted free ring: the words up to each free block's two header
// words are written, the rest of the block is skipped.

// The next position and free block after free block q, when the file may
// be trusted with them: the block must have its two header words, lie
// inside the region, and the ring must climb (or close at rover).
bool next_block_ok(pointer q, int64_t next_p, pointer next_q) {
  if (next_p > lomemmax || (q >= next_q && next_q != rover)) return false;
  if (next_p < static_cast<int64_t>(q) + 2) return false;
  return next_q == rover || (next_q >= next_p && next_q < lomemmax);
}

template <class Io>
bool walk_variable_region(Io& io, int64_t& written) {
  pointer p = mem_bot, q = rover;
  for (;;) {
    io.words(zmem + p, q + 2 - p);
    written += q + 2 - p;
    if constexpr (!Io::loading) varused += q - p;
    const int64_t next_p = static_cast<int64_t>(q) + blocksize(q);
    const pointer next_q = ringnext(q);
    if constexpr (Io::loading) {
      if (!next_block_ok(q, next_p, next_q)) return false;
    }
    p = static_cast<pointer>(next_p);
    q = next_q;
    if (q == rover) break;
  }
  io.words(zmem + p, lomemmax + 1 - p);
  written += lomemmax + 1 - p;
  if constexpr (Io::loading) {
    link_extra_bottom_memory();
  } else {
    varused += lomemmax - p;
  }
  return true;
}

template <class Io>
bool walk_memory(Io& io) {
  if constexpr (!Io::loading) {
    sortavail();
    varused = 0;
  }
  if (!io.ranged(lomemmax, min_lo_mem_max, static_cast<int64_t>(memtop) - 15)) return false;
  if (!io.ranged(rover, staticmem::last + 1, lomemmax)) return false;
  if constexpr (extended) {
    if (Ozramode == 1) {
      for (int32_t k = 0; k < sparse::dumped_kinds; ++k)
        if (!io.ranged(saroot[k], null, lomemmax)) return false;
    }
  }
  int64_t written = 0;
  if (!walk_variable_region(io, written)) return false;
  if (!io.ranged(himemmin, static_cast<int64_t>(lomemmax) + 1, static_cast<int64_t>(memtop) - 14))
    return false;
  if (!io.ranged(avail, null, memtop)) return false;
  if constexpr (Io::loading) memend = memtop;
  io.words(zmem + himemmin, memend + 1 - himemmin);
  written += memend + 1 - himemmin;
  if constexpr (!Io::loading) {
    dynused = memend + 1 - himemmin;
    for (pointer r = avail; r != null; r = link(r)) --dynused;
  }
  io.value(varused);
  io.value(dynused);
  if constexpr (Io::loading) {
    // The allocator must find its free lists and counters as it left them:
    // the file's pointers are followed by every later allocation.
    if (!check_memory()) return false;
  }
  if constexpr (!Io::loading) {
    println();
    zprintint(static_cast<integer>(written));
    zprint(txt::fmt_stat_memory);
    zprintint(varused);
    zprintchar('&');
    zprintint(dynused);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Items 24-26: the table of equivalents as groups [n, n entries, m]: m
// more entries equal the last explicit one. Below int_base entries are
// equal when both halves are; in the word region only the value counts.

bool same_as_next(pointer j) {
  if (j >= int_base) return zeqtb[j].intval() == zeqtb[j + 1].intval();
  return zeqtb[j].infohalf == zeqtb[j + 1].infohalf && zeqtb[j].linkhalf == zeqtb[j + 1].linkhalf;
}

// The writer's group at k in a region ending at last: n explicit entries up
// to and including the first of two equal neighbours, then m copies.
void plan_group(pointer k, pointer last, int32_t& n, int32_t& m) {
  pointer j = k;
  while (j < last && !same_as_next(j)) ++j;
  if (j == last) {
    n = last + 1 - k;
    m = 0;
    return;
  }
  ++j;
  n = j - k;
  while (j < last && same_as_next(j)) ++j;
  m = j + 1 - (k + n);
}

// Groups from k while k is at most last; a group may not run past the end
// of the fixed table (a loaded group of the first region may spill into
// the second, which then continues behind it).
template <class Io>
bool walk_eqtb_region(Io& io, pointer& k, pointer last) {
  while (k <= last) {
    int32_t n = 0, m = 0;
    if constexpr (!Io::loading) plan_group(k, last, n, m);
    if (!io.ranged(n, 1, static_cast<int64_t>(eqtb_size) + 1 - k)) return false;
    io.words(zeqtb + k, n);
    k += n;
    if (!io.ranged(m, 0, static_cast<int64_t>(eqtb_size) + 1 - k)) return false;
    if constexpr (Io::loading) {
      for (pointer j = k; j < k + m; ++j) zeqtb[j] = zeqtb[k - 1];
    }
    k += m;
  }
  return true;
}

template <class Io>
bool walk_eqtb(Io& io) {
  pointer k = active_base;
  if (!walk_eqtb_region(io, k, int_base - 1)) return false;
  if (!walk_eqtb_region(io, k, eqtb_size)) return false;
  if (hashhigh > 0) io.words(zeqtb + eqtb_size + 1, hashhigh);
  return true;
}

// ---------------------------------------------------------------------------
// Items 27-33: the two primitive locations and the hash.

// Every loaded hash entry names a string that exists and chains to a hash
// location (or ends its chain), so that lookups stay inside the tables.
bool hash_entries_ok() {
  for (pointer p = hash_base; p <= hashtop; ++p) {
    const halfpair& h = hash[p];
    if (h.text < 0 || h.text >= strptr) return false;
    if (h.next != 0 && (h.next < hash_base || h.next > hashtop)) return false;
  }
  return true;
}

template <class Io>
bool walk_hash(Io& io) {
  if (!io.ranged(parloc, hash_base, hashtop)) return false;
  if constexpr (Io::loading) partoken = tok::cs_token_flag + parloc;
  if (!io.ranged(writeloc, hash_base, hashtop)) return false;
  if (!io.ranged(hashused, hash_base, frozen_control_sequence)) return false;
  if constexpr (!Io::loading) cscount = frozen_control_sequence - 1 - hashused + hashhigh;
  // The taken entries up to hashused as (location, entry); the last one
  // is hashused itself.
  pointer p = hash_base - 1;
  for (;;) {
    pointer x = p + 1;
    if constexpr (!Io::loading) {
      while (x <= hashused && hashtext(x) == 0) ++x;
      if (x > hashused) break;
      ++cscount;
    }
    if (!io.ranged(x, static_cast<int64_t>(p) + 1, hashused)) return false;
    p = x;
    io.hash_entries(hash + p, 1);
    if constexpr (Io::loading) {
      if (p == hashused) break;
    }
  }
  io.hash_entries(hash + hashused + 1, undefined_control_sequence - 1 - hashused);
  if constexpr (Io::loading) {
    if (debugformatfile) zprintcsnames(hash_base, undefined_control_sequence - 1);
  }
  if (hashhigh > 0) {
    io.hash_entries(hash + eqtb_size + 1, hashhigh);
    if constexpr (Io::loading) {
      if (debugformatfile) zprintcsnames(eqtb_size + 1, eqtb_size + hashhigh);
    }
  }
  if constexpr (Io::loading) {
    if (!hash_entries_ok()) return false;
  }
  io.value(cscount);
  if constexpr (!Io::loading) {
    println();
    zprintint(cscount);
    zprint(txt::fmt_stat_cs);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Items 34-37: the fonts (the stand-in tables until the font module exists).

void size_font_arrays(fmt_pending::font_tables& t, size_t n) {
  for (auto* v : {&t.fontcheck, &t.fontsize, &t.fontdsize, &t.fontparams, &t.hyphenchar,
                  &t.skewchar, &t.charbase, &t.widthbase, &t.heightbase, &t.depthbase,
                  &t.italicbase, &t.ligkernbase, &t.kernbase, &t.extenbase, &t.parambase,
                  &t.fontglue, &t.bcharlabel})
    v->assign(n, 0);
  for (auto* v : {&t.fontname, &t.fontarea, &t.fontbchar, &t.fontfalsebchar}) v->assign(n, 0);
  t.fontbc.assign(n, 0);
  t.fontec.assign(n, 0);
}

void report_fonts(const fmt_pending::font_tables& t) {
  for (int32_t k = 0; k <= t.fontptr; ++k) {
    zprintnl(empty_string);
    zprintesc(hashtext(font_id_base + k));
    zprintchar('=');
    zprintfilename(t.fontname[k], t.fontarea[k], empty_string);
    if (t.fontsize[k] != t.fontdsize[k]) {
      zprint(txt::fmt_stat_font_at);
      zprintscaled(t.fontsize[k]);
      zprint(txt::fmt_stat_pt);
    }
  }
  println();
  zprintint(t.fmemptr - null_font_words);
  zprint(txt::fmt_stat_font_words);
  print_count(t.fontptr, txt::fmt_stat_fonts);
}

template <class Io>
bool walk_fonts(Io& io) {
  fmt_pending::font_tables& t = fmt_pending::fonts;
  if (!io.sized(t.fmemptr, null_font_words, sup_font_mem_size, "font mem size")) return false;
  if constexpr (Io::loading) {
    if (fontmemsize < t.fmemptr) fontmemsize = t.fmemptr;
    t.fontinfo.assign(static_cast<size_t>(fontmemsize) + 1, 0);
  }
  io.array(t.fontinfo.data(), t.fmemptr);
  if (!io.sized(t.fontptr, 0, font_max_ids, "font max")) return false;
  if constexpr (Io::loading) {
    // Every font of the format gets its entries, whatever font_max says.
    if (fontmax < t.fontptr) fontmax = t.fontptr;
    size_font_arrays(t, static_cast<size_t>(fontmax) + 1);
    // pending (PDF and virtual fonts): their per-font values start as at
    // start-up for fonts 0 .. fontmax.
  }
  const int32_t n = t.fontptr + 1;
  io.array(t.fontcheck.data(), n);
  io.array(t.fontsize.data(), n);
  io.array(t.fontdsize.data(), n);
  io.checked_array(t.fontparams.data(), n, null, maxhalfword, true);
  io.array(t.hyphenchar.data(), n);
  io.array(t.skewchar.data(), n);
  io.checked_array(t.fontname.data(), n, 0, strptr, false);
  io.checked_array(t.fontarea.data(), n, 0, strptr, false);
  io.array(t.fontbc.data(), n);
  io.array(t.fontec.data(), n);
  for (auto* v : {&t.charbase, &t.widthbase, &t.heightbase, &t.depthbase, &t.italicbase,
                  &t.ligkernbase, &t.kernbase, &t.extenbase, &t.parambase})
    io.array(v->data(), n);
  io.checked_array(t.fontglue.data(), n, null, lomemmax, true);
  io.checked_array(t.bcharlabel.data(), n, 0, static_cast<int64_t>(t.fmemptr) - 1, true);
  io.checked_array(t.fontbchar.data(), n, 0, non_char, true);
  io.checked_array(t.fontfalsebchar.data(), n, 0, non_char, true);
  if constexpr (!Io::loading) report_fonts(t);
  return true;
}

// ---------------------------------------------------------------------------
// Items 38-40: the hyphenation exceptions. A used slot k is written as the
// unsigned 32-bit value k + 65536 * its chain link, then its word and list.

template <class Io>
bool walk_exceptions(Io& io) {
  fmt_pending::hyph_tables& h = fmt_pending::hyph;
  if (!io.sized(h.hyphcount, 0, hyphsize, "hyph_size")) return false;
  if constexpr (!Io::loading) {
    if (h.hyphnext <= hyph_prime) h.hyphnext = hyphsize;
  }
  if (!io.sized(h.hyphnext, hyph_prime, hyphsize, "hyph_size")) return false;
  if constexpr (Io::loading) {
    h.hyphword.assign(static_cast<size_t>(hyphsize) + 1, 0);
    h.hyphlist.assign(static_cast<size_t>(hyphsize) + 1, 0);
    h.hyphlink.assign(static_cast<size_t>(hyphsize) + 1, 0);
  }
  uint32_t slot = 0;
  size_t k = 0;  // the writer's next slot to look at
  for (int32_t i = 0; i < h.hyphcount; ++i) {
    uint32_t link = 0;
    int32_t packed = 0, word = 0, list = 0;
    if constexpr (!Io::loading) {
      while (k < h.hyphword.size() && h.hyphword[k] == 0) ++k;
      if (k == h.hyphword.size()) break;
      slot = static_cast<uint32_t>(k++);
      link = h.hyphlink[slot];
      packed = static_cast<int32_t>(slot + 65536u * link);
      word = h.hyphword[slot];
      list = h.hyphlist[slot];
    }
    io.value(packed);
    if constexpr (Io::loading) {
      const uint32_t u = static_cast<uint32_t>(packed);
      link = u > 65535 ? u / 65536 : 0;
      slot = u - link * 65536;
      if (slot >= static_cast<uint32_t>(hyphsize) || link > static_cast<uint32_t>(hyphsize))
        return false;
    }
    if (!io.ranged(word, 0, strptr)) return false;
    if (!io.ranged(list, null, maxhalfword)) return false;
    if constexpr (Io::loading) {
      h.hyphlink[slot] = static_cast<uint16_t>(link);
      h.hyphword[slot] = static_cast<uint16_t>(word);
      h.hyphlist[slot] = list;
    }
  }
  if constexpr (Io::loading) {
    // The next free overflow slot: above the last slot read, at least the prime.
    int32_t j = h.hyphcount > 0 ? static_cast<int32_t>(slot) + 1 : 1;
    if (j < hyph_prime) j = hyph_prime;
    h.hyphnext = j;
    if (h.hyphnext >= hyphsize)
      h.hyphnext = hyph_prime;
    else if (h.hyphnext >= hyph_prime)
      ++h.hyphnext;
  } else {
    println();
    print_count(h.hyphcount, txt::fmt_stat_exceptions);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Items 41-46: the packed trie, its operations, and each language's count.

// pending (patterns): packing the trie. With no patterns the packed trie
// is 257 cleared positions, position 0 carrying a character no language
// matches.
void pack_pending_trie() {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  constexpr int32_t empty_trie_max = 256;
  t.triemax = empty_trie_max;
  t.trietrl.assign(empty_trie_max + 2, 0);
  t.trietro.assign(empty_trie_max + 2, 0);
  t.trietrc.assign(empty_trie_max + 2, 0);
  t.trietrc[0] = '?';
  t.trienotready = false;
}

void report_trie(const fmt_pending::trie_tables& t) {
  zprintnl(txt::fmt_stat_trie);
  zprintint(t.triemax);
  zprint(txt::fmt_stat_trie_positions);
  print_count(t.trieopptr, txt::fmt_stat_trie_ops);
  zprint(txt::fmt_stat_out_of);
  zprintint(trie_op_size);
}

// The languages with operations as (language, count), from the highest
// down; the loader hands out the operations from the top, so each
// language's operations follow those of the languages below it.
template <class Io>
bool walk_languages(Io& io, fmt_pending::trie_tables& t) {
  if constexpr (Io::loading) std::fill(std::begin(t.trieused), std::end(t.trieused), 0);
  int32_t k = languages, left = t.trieopptr;
  for (;;) {
    int32_t lang = k - 1, count = 0;
    if constexpr (!Io::loading) {
      while (lang >= 0 && t.trieused[lang] == 0) --lang;
      if (lang < 0) break;
      count = t.trieused[lang];
      zprintnl(txt::fmt_stat_language_indent);
      zprintint(count);
      zprint(txt::fmt_stat_language);
      zprintint(lang);
    } else if (left <= 0) {
      break;
    }
    if (!io.ranged(lang, 0, k - 1)) return false;
    if (!io.ranged(count, 1, left)) return false;
    k = lang;
    left -= count;
    if constexpr (Io::loading) {
      t.trieused[k] = count;
      t.opstart[k] = left;
    }
  }
  return true;
}

template <class Io>
bool walk_trie(Io& io) {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  if constexpr (!Io::loading) {
    if (t.trienotready) pack_pending_trie();
  }
  if (!io.sized(t.triemax, 0, triesize, "trie size")) return false;
  if constexpr (extended) {
    if (!io.ranged(t.hyphstart, 0, t.triemax)) return false;
  }
  if constexpr (Io::loading) {
    const size_t n = static_cast<size_t>(t.triemax) + 2;
    if (t.trietrl.size() < n) t.trietrl.assign(n, 0);
    if (t.trietro.size() < n) t.trietro.assign(n, 0);
    if (t.trietrc.size() < n) t.trietrc.assign(n, 0);
  }
  io.array(t.trietrl.data(), t.triemax + 1);
  io.array(t.trietro.data(), t.triemax + 1);
  io.array(t.trietrc.data(), t.triemax + 1);
  if (!io.sized(t.trieopptr, 0, trie_op_size, "trie op size")) return false;
  if constexpr (Io::loading) {
    t.hyfdistance.assign(trie_op_size + 1, 0);
    t.hyfnum.assign(trie_op_size + 1, 0);
    t.hyfnext.assign(trie_op_size + 1, 0);
  } else {
    report_trie(t);
  }
  io.array(t.hyfdistance.data() + 1, t.trieopptr);
  io.array(t.hyfnum.data() + 1, t.trieopptr);
  io.array(t.hyfnext.data() + 1, t.trieopptr);
  if (!walk_languages(io, t)) return false;
  if constexpr (Io::loading) t.trienotready = false;
  return true;
}

// ---------------------------------------------------------------------------
// Items 47-49: the interaction level, the identification and the end mark.

template <class Io>
bool walk_trailer(Io& io) {
  int32_t level = interaction;
  if (!io.ranged(level, mode_interaction::batch, mode_interaction::error_stop)) return false;
  if constexpr (Io::loading) {
    interaction = interactionoption != interaction_not_given ? interactionoption : level;
  }
  if (!io.ranged(formatident, 0, strptr)) return false;
  if (!io.expect(end_mark)) return false;
  if constexpr (!Io::loading) set_int_par(intpar::tracing_stats, 0);
  return true;
}

template <class Io>
bool walk_format(Io& io) {
  return walk_header(io) && walk_strings(io) && walk_memory(io) && walk_eqtb(io) &&
         walk_hash(io) && walk_fonts(io) && walk_exceptions(io) && walk_trie(io) &&
         walk_trailer(io);
}

// ---------------------------------------------------------------------------
// The dump before the items: the identification and the file.

strnumber format_extension() { return extended ? txt::fmt_ext_halvune : txt::fmt_ext_sorvan; }

[[noreturn]] void refuse_dump_in_group() {
  printerr(txt::fmt_in_group);
  help1(txt::fmt_in_group_help);
  succumb();
}

void make_format_ident() {
  selector = sel::new_string;
  zprint(txt::fmt_ident_prefix);
  zprint(jobname);
  zprintchar(' ');
  zprintint(int_par(intpar::year));
  zprintchar('.');
  zprintint(int_par(intpar::month));
  zprintchar('.');
  zprintint(int_par(intpar::day));
  zprintchar(')');
  selector = interaction == mode_interaction::batch ? sel::log_only : sel::term_and_log;
  strroom(1);
  formatident = makestring();
}

void open_format_for_writing() {
  zpackjobname(format_extension());
  while (!open_output(&fmtfile, "wb")) zpromptfilename(txt::fmt_file_kind, format_extension());
  zprintnl(txt::fmt_writing);
  const strnumber name = zwmakenamestring(fmtfile);
  zprint(name);
  zflushstr(name);  // the name is not part of the format
  zprintnl(empty_string);
  zprint(formatident);
}

}  // namespace

// ---------------------------------------------------------------------------
namespace fmt_pending {

font_tables fonts;
hyph_tables hyph;
trie_tables trie;

// The null font as the start-up sequence makes it.
void reset_fonts() {
  font_tables& t = fonts;
  t.fmemptr = null_font_words;
  t.fontinfo.assign(null_font_words, 0);
  t.fontptr = 0;
  size_font_arrays(t, 1);
  t.fontparams[0] = null_font_words;
  t.hyphenchar[0] = '-';
  t.skewchar[0] = -1;
  t.fontname[0] = static_cast<uint16_t>(txt::prim_nofont);
  t.fontarea[0] = static_cast<uint16_t>(empty_string);
  t.fontbc[0] = 1;
  t.fontec[0] = 0;
  t.parambase[0] = -1;
  t.fontglue[0] = null;
  t.bcharlabel[0] = 0;
  t.fontbchar[0] = non_char;
  t.fontfalsebchar[0] = non_char;
}

void reset() {
  reset_fonts();
  hyph = hyph_tables{};
  hyph.hyphnext = hyphsize > hyph_prime ? hyph_prime + 1 : hyph_prime;
  hyph.hyphword.assign(static_cast<size_t>(hyphsize) + 1, 0);
  hyph.hyphlist.assign(static_cast<size_t>(hyphsize) + 1, 0);
  hyph.hyphlink.assign(static_cast<size_t>(hyphsize) + 1, 0);
  trie = trie_tables{};
  trie.hyfdistance.assign(trie_op_size + 1, 0);
  trie.hyfnum.assign(trie_op_size + 1, 0);
  trie.hyfnext.assign(trie_op_size + 1, 0);
}

}  // namespace fmt_pending

// ---------------------------------------------------------------------------
void do_dump(const void* p, int size, int32_t n, FILE* f) { write_items(p, size, n, f, n); }
void do_undump(void* p, int size, int32_t n, FILE* f) { read_items(p, size, n, f, n); }

void writefmtitems(FILE* f) {
  dumper io(f);
  walk_format(io);
}

void storefmtfile() {
  if (saveptr != 0) refuse_dump_in_group();
  make_format_ident();
  open_format_for_writing();
  writefmtitems(fmtfile);
  aclose(fmtfile);
  fmtfile = nullptr;
}

bool loadfmtfile() {
  undumper io(fmtfile);
  if (walk_format(io)) return true;
  std::printf("%s\n", "(Fatal format file error; I'm stymied)");
  return false;
}

bool openfmtfile() {
  int32_t j = curinput.loc;
  if (buffer[curinput.loc] == '&') {
    ++curinput.loc;
    j = curinput.loc;
    buffer[last] = ' ';
    while (buffer[j] != ' ') ++j;
    zpackbufferedname(0, curinput.loc, j - 1);
    if (open_input(&fmtfile, vykp_fmt_format, "rb")) {
      curinput.loc = j;
      return true;
    }
    std::fputs("Sorry, I can't find the format `", stdout);
    std::fputs(reinterpret_cast<const char*>(nameoffile + 1), stdout);
    std::fputs("'; will try `", stdout);
    std::fputs(VYKformatdefault + 1, stdout);
    std::fputs("'.\n", stdout);
    std::fflush(stdout);
  }
  // The default format; the input goes on after a name that was not found.
  const int32_t ext = static_cast<int32_t>(std::strlen(buildinfo::format_ext));
  zpackbufferedname(formatdefaultlength - ext, 1, 0);
  if (open_input(&fmtfile, vykp_fmt_format, "rb")) {
    curinput.loc = j;
    return true;
  }
  std::fputs("I can't find the format file `", stdout);
  std::fputs(VYKformatdefault + 1, stdout);
  std::fputs("'!\n", stdout);
  return false;
}


