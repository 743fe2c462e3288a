// Format files. The dump writes, and the load reads, one sequence of
// big-endian items without framing, in this order of sections: the build
// check value and the constants of this build (here), the string pool
// (strpool), the memory bounds (memory), the sparse-register roots
// (sparse), the memory words (memory), the table of equivalents and the
// hash (eqtb), the fonts (fonts), the hyphenation exceptions and the packed
// trie (their stand-in sections), then the interaction level, the
// identification and an end mark (here).
//
// Every section is one walk over its items for both directions (fmtio.h):
// the dumper writes each value and checks nothing, the undumper reads it
// and checks its range, allocating tables as their sizes become known. A
// failed check makes the walk return false and this module prints the
// stymied line; a short read or an entry of a checked array out of range
// ends the program at once.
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
#include "engine/core/memory/loadcheck.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/input/pseudo.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/tables/sparse.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/typesetter/fonts/font_format.h"
#include "engine/typesetter/hyphenation/hyph_format.h"
#include "frame/fileio.h"
#include "frame/options.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace layout;

FILE* fmtfile = nullptr;

namespace {

// Constants of the file layout.
constexpr int32_t char_subst_magic = 0x5155425A;    // "QUBZ"
constexpr int32_t end_mark = 69069;                 // the last item
constexpr int32_t min_mem_top = 1100;               // smallest memory a format may have
constexpr int32_t max_hash_high = 65535;            // extra hash locations a format may use
// The memory bounds of the internal-constant check (start-up cases 14 and 41).
constexpr int64_t max_mem_max = maxhalfword - 1;
constexpr int64_t max_mem_span = 536870910;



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

// Memory words and hash entries are 8-byte items: the link half (the next
// location of a hash entry), then the info half (its text).
constexpr int32_t word_chunk = 1024;

template <class ToBits>
void write_words(int32_t n, FILE* f, ToBits bits_of) {
  uint64_t buf[word_chunk];
  for (int32_t done = 0; done < n;) {
    const int32_t k = std::min(word_chunk, n - done);
    for (int32_t i = 0; i < k; ++i) buf[i] = bits_of(done + i);
    fmtio::write_items(buf, 8, k, f, n);
    done += k;
  }
}

template <class FromBits>
void read_words(int32_t n, FILE* f, FromBits store) {
  uint64_t buf[word_chunk];
  for (int32_t done = 0; done < n;) {
    const int32_t k = std::min(word_chunk, n - done);
    fmtio::read_items(buf, 8, k, f, n);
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

}  // namespace

// ---------------------------------------------------------------------------
// The two directions of the item I/O (fmtio.h).

namespace fmtio {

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

void array_entry_fatal(int32_t i, int64_t v, const void* p, int64_t lo, int64_t hi, bool with_lower) {
  const unsigned long at = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
  if (with_lower)
    vykp_fatal("Item %u (=%ld) of .fmt array at %lx <%ld or >%ld", static_cast<unsigned>(i),
               static_cast<long>(v), at, static_cast<long>(lo), static_cast<long>(hi));
  vykp_fatal("Item %u (=%ld) of .fmt array at %lx >%ld", static_cast<unsigned>(i),
             static_cast<long>(v), at, static_cast<long>(hi));
}

void print_count(integer n, strnumber word) {
  zprintint(n);
  zprint(word);
  if (n != 1) zprintchar('s');
}

}  // namespace fmtio

void fmt_dumper::words(memword* p, int32_t n) {
  write_words(n, f_, [p](int32_t i) { return p[i].to_format_bits(); });
}
void fmt_dumper::hash_entries(halfpair* p, int32_t n) {
  write_words(n, f_, [p](int32_t i) { return hash_word(p[i]).to_format_bits(); });
}
void fmt_undumper::words(memword* p, int32_t n) {
  read_words(n, f_, [p](int32_t i, uint64_t b) { p[i] = memword::from_format_bits(b); });
}
void fmt_undumper::hash_entries(halfpair* p, int32_t n) {
  read_words(n, f_, [p](int32_t i, uint64_t b) {
    const memword w = memword::from_format_bits(b);
    p[i].next = w.link();
    p[i].text = w.info();
  });
}
void fmt_undumper::debug(const char* label, int32_t v) {
  if (label == nullptr || !debugformatfile) return;
  std::fprintf(stderr, "%s%s", "fmtdebug:", label);
  std::fprintf(stderr, "%s%ld\n", " = ", static_cast<long>(v));
}

namespace {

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
  if (!io.expect(staticmem::bottom, "mem_bot")) return false;
  if (!io.ranged(memtop, min_mem_top, maxhalfword, "mem_top")) return false;
  if constexpr (Io::loading) {
    if (!allocate_loaded_memory()) return false;
  }
  if (!io.expect(eqtb_size)) return false;
  if (!io.expect(hash_prime)) return false;
  if (!io.expect(fmt_pending::hyph_prime)) return false;
  if (!io.expect(char_subst_magic)) return false;
  int32_t subst = quilbp ? 1 : 0;
  if (!io.ranged(subst, 0, 1)) return false;
  if constexpr (Io::loading) {
    if (subst == 1) quilbenabledp = true;
  }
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
  if (!io.ranged(formatident, 0, static_cast<int64_t>(strptr) - 1)) return false;  // a string of the pool
  if (!io.expect(end_mark)) return false;
  if constexpr (!Io::loading) set_int_par(intpar::tracing_stats, 0);
  return true;
}

template <class Io>
bool walk_format(Io& io) {
  return walk_header(io) && string_format_section(io) && memory_bounds_format_section(io) &&
         sparse_format_section(io) && memory_words_format_section(io) &&
         eqtb_format_section(io) && hash_format_section(io) && font_format_section(io) &&
         exception_format_section(io) && trie_format_section(io) && walk_trailer(io);
}

// ---------------------------------------------------------------------------
// The dump before the items: the identification and the file.

strnumber format_extension() { return extended ? txt::fmt_ext_halvune : txt::fmt_ext_sorvan; }

[[noreturn]] void refuse_dump_in_group() {
  printerr(txt::fmt_in_group);
  help(txt::fmt_in_group_help);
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
void fmt_pending::reset() { reset_hyphenation(); }

// ---------------------------------------------------------------------------
void do_dump(const void* p, int size, int32_t n, FILE* f) { fmtio::write_items(p, size, n, f, n); }
void do_undump(void* p, int size, int32_t n, FILE* f) { fmtio::read_items(p, size, n, f, n); }

void writefmtitems(FILE* f) {
  fmt_dumper io(f);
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

// What the loaded tables point to, before anything uses them: each owner
// claims the structures its entries name (loadcheck.h).
bool verify_loaded_format() {
  loadcheck::begin();
  if (verify_loaded_sparse() && verify_loaded_eqtb(loaded_font_max()) && verify_loaded_fonts() &&
      verify_loaded_exceptions() && loadcheck::end())
    return true;
  loadcheck::abandon();
  if (debugformatfile) std::fprintf(stderr, "%s%s\n", "fmtdebug:refused: ", loadcheck::why());
  return false;
}

bool loadfmtfile() {
  fmt_undumper io(fmtfile);
  if (walk_format(io) && verify_loaded_format()) return true;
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


