// Printing: every character the engine produces passes through
// zprintvisiblechar, which sends it where the selector says (write stream,
// nowhere, terminal, transcript, both, the pseudo-print buffer of the
// context display, or the string being built), keeps the column counts of
// the terminal and the transcript, wraps their lines at maxprintline and
// counts everything in tally. The other routines build on it.
//
// Owns: selector, termoffset, fileoffset, tally, trickbuf, trickcount,
// firstcount, dig, logfile, logopened, writefile.
// Reads: xchr and isprintable (character sets), the escape and new-line
// characters and the category codes (table of equivalents), the hash texts,
// the string pool (and appends to it under selector 21), maxprintline and
// errorline (size variables).
//
// Terminal and transcript lines wrap independently: each offset is reset
// only by a line end on its own destination.
#include "engine/core/text/print.h"

#include <cstdlib>

#include "engine/core/tables/eqtb.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "frame/charset.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

int selector = sel::term_only;
int32_t termoffset = 0;
int32_t fileoffset = 0;
int32_t tally = 0;
int32_t trickcount = 0;
int32_t firstcount = 0;
uint8_t dig[23] = {};
FILE* logfile = nullptr;
bool logopened = false;
FILE* writefile[16] = {};

namespace {
// errorline is at most 255, so the pseudo-print buffer never needs more.
uint8_t trick_storage[256];
}  // namespace
uint8_t* trickbuf = trick_storage;

void initialize_print() {
  selector = sel::term_only;
  termoffset = 0;
  fileoffset = 0;
  tally = 0;
  trickcount = 0;
  firstcount = 0;
  logopened = false;
}

// ---------------------------------------------------------------------------
// Reads of the table of equivalents.
// Before the table exists (a run that has not loaded its format yet) there
// is neither an escape character nor a new-line character.
namespace {
integer escape_char() { return zeqtb != nullptr ? int_par(layout::intpar::escape_char) : -1; }
integer new_line_char() { return zeqtb != nullptr ? int_par(layout::intpar::new_line_char) : -1; }
}  // namespace

// ---------------------------------------------------------------------------
// Characters and line ends.
// Only the engine's thread prints, so the streams are written without a
// lock per character.
namespace {
void term_put(int c) { putc_unlocked(xchr[c & 0xFF], stdout); }
void log_put(int c) {
  if (logfile != nullptr) putc_unlocked(xchr[c & 0xFF], logfile);
}
void term_cr() { putc_unlocked('\n', stdout); }
void log_cr() {
  if (logfile != nullptr) putc_unlocked('\n', logfile);
}
}  // namespace

void println() {
  switch (selector) {
    case sel::term_and_log:
      term_cr();
      log_cr();
      termoffset = 0;
      fileoffset = 0;
      break;
    case sel::log_only:
      log_cr();
      fileoffset = 0;
      break;
    case sel::term_only:
      term_cr();
      termoffset = 0;
      break;
    case sel::no_print:
    case sel::pseudo:
    case sel::new_string:
      break;
    default:
      if (selector >= 0 && selector < 16 && writefile[selector] != nullptr)
        std::putc('\n', writefile[selector]);
      break;
  }
}

void zprintvisiblechar(int c) {
  c &= 0xFF;
  switch (selector) {
    case sel::term_and_log:
      term_put(c);
      log_put(c);
      ++termoffset;
      ++fileoffset;
      if (termoffset >= maxprintline) {
        term_cr();
        termoffset = 0;
      }
      if (fileoffset >= maxprintline) {
        log_cr();
        fileoffset = 0;
      }
      break;
    case sel::log_only:
      log_put(c);
      ++fileoffset;
      if (fileoffset >= maxprintline) println();
      break;
    case sel::term_only:
      term_put(c);
      ++termoffset;
      if (termoffset >= maxprintline) println();
      break;
    case sel::no_print:
      break;
    case sel::pseudo:
      if (tally >= 0 && tally < trickcount && errorline > 0) trickbuf[tally % errorline] = static_cast<uint8_t>(c);
      break;
    case sel::new_string:
      if (poolptr < poolsize) appendchar(c);
      break;
    default:
      if (selector >= 0 && selector < 16 && writefile[selector] != nullptr)
        std::putc(xchr[c], writefile[selector]);
      break;
  }
  // tally only measures; wrapping past the largest value is harmless.
  tally = static_cast<int32_t>(static_cast<uint32_t>(tally) + 1u);
}

void zprintchar(int c) {
  c &= 0xFF;
  if (selector == sel::new_string) {
    zprintvisiblechar(c);
    return;
  }
  if (c == new_line_char() && selector < sel::pseudo) {
    println();
    return;
  }
  if (isprintable[c]) {
    zprintvisiblechar(c);
    return;
  }
  zprintvisiblechar('^');
  zprintvisiblechar('^');
  if (c < 64) {
    zprintvisiblechar(c + 64);
  } else if (c < 128) {
    zprintvisiblechar(c - 64);
  } else {
    const int hi = c / 16, lo = c % 16;
    zprintvisiblechar(hi < 10 ? '0' + hi : 'a' + hi - 10);
    zprintvisiblechar(lo < 10 ? '0' + lo : 'a' + lo - 10);
  }
}

// ---------------------------------------------------------------------------
// Strings.
void zprint(integer s) {
  if (s < 0 || s >= strptr) {
    if (txt::bad_string >= strptr) return;  // the pool is not loaded yet
    s = txt::bad_string;
  }
  if (s < 256) {
    zprintchar(s);
    return;
  }
  for (int32_t j = strstart[s]; j < strstart[s + 1]; ++j) zprintchar(strpool[j]);
}

void zprintnl(strnumber s) {
  if ((termoffset > 0 && (selector & 1) != 0) || (fileoffset > 0 && selector >= sel::log_only)) println();
  zprint(s);
}

void zprintesc(strnumber s) {
  const integer c = escape_char();
  if (c >= 0 && c < 256) zprint(c);
  zprint(s);
}

// The end is fixed first, so that printing the current string into the
// pool (selector 21) copies it once instead of chasing its own tail.
void printcurrentstring() {
  const int32_t end = poolptr;
  for (int32_t j = strstart[strptr]; j < end; ++j) zprintchar(strpool[j]);
}

void print_cstr(const char* s) {
  for (; *s != '\0'; ++s) zprintchar(static_cast<unsigned char>(*s));
}

// ---------------------------------------------------------------------------
// Numbers.
void zprintthedigs(int k) {
  while (k > 0) {
    --k;
    const int d = dig[k];
    zprintchar(d < 10 ? '0' + d : 'A' - 10 + d);
  }
}

namespace {
// Stores the digits of v from dig[k] on (dig[0..k-1] already hold the lower
// ones) and prints them all.
void print_in_radix(uint32_t v, uint32_t radix, int k) {
  do {
    dig[k++] = static_cast<uint8_t>(v % radix);
    v /= radix;
  } while (v != 0);
  zprintthedigs(k);
}
}  // namespace

// Works on the negative value in its last digit so that the most negative
// integer, which has no positive counterpart, prints in full.
void zprintint(integer n) {
  int k = 0;
  if (n < 0) {
    zprintchar('-');
    if (n > -100000000) {
      n = -n;
    } else {
      integer m = -1 - n;
      n = m / 10;
      m = m % 10 + 1;
      k = 1;
      if (m < 10) {
        dig[0] = static_cast<uint8_t>(m);
      } else {
        dig[0] = 0;
        ++n;
      }
    }
  }
  print_in_radix(static_cast<uint32_t>(n), 10, k);
}

// A negative argument prints its 32-bit two's-complement digits.
void zprinthex(integer n) {
  zprintchar('"');
  print_in_radix(static_cast<uint32_t>(n), 16, 0);
}

void zprinttwo(integer n) {
  int r = n % 100;
  if (r < 0) r = -r;
  zprintchar('0' + r / 10);
  zprintchar('0' + r % 10);
}

// The numeral table holds the letters from 1000 down to 1, each followed by
// the factor (2 or 5) from its value to the next letter's. Subtractive forms
// (iv, ix, xl, ...) come from looking one or two letters further down.
void zprintromanint(integer n) {
  const uint8_t* table = strpool + strstart[txt::roman_table];
  int j = 0;
  integer v = 1000;
  for (;;) {
    while (n >= v) {
      zprintchar(table[j]);
      n -= v;
    }
    if (n <= 0) return;
    int k = j + 2;
    integer u = v / (table[k - 1] - '0');
    if (table[k - 1] == '2') {
      k += 2;
      u /= table[k - 1] - '0';
    }
    if (n + u >= v) {
      zprintchar(table[k]);
      n += u;
    } else {
      j += 2;
      v /= table[j - 1] - '0';
    }
  }
}

// ---------------------------------------------------------------------------
// Control sequences and other names.
namespace {
constexpr pointer first_extra_hash = layout::extra_hash_base;

void print_constructed_name_pair() {
  zprintesc(txt::prim_byname);
  zprintesc(txt::prim_endname);
}
}  // namespace

void zprintcs(integer p) {
  using namespace layout;
  if (p < active_base) {
    zprintesc(txt::print_impossible);
  } else if (p < single_base) {
    zprintchar(p - active_base);
  } else if (p < null_cs) {
    zprintesc(p - single_base);
    if (cat_code(p - single_base) == cmd::letter) zprintchar(' ');
  } else if (p == null_cs) {
    print_constructed_name_pair();
  } else if ((p >= undefined_control_sequence && p < first_extra_hash) || p > eqtbtop) {
    zprintesc(txt::print_impossible);
  } else if (hashtext(p) >= strptr) {
    zprintesc(txt::print_nonexistent);
  } else {
    zprintesc(hashtext(p));
    zprintchar(' ');
  }
}

// Locations outside the hash print the impossible marker instead of being
// read, so a bad location cannot reach past the table.
void zsprintcs(pointer p) {
  using namespace layout;
  if (p < single_base) {
    zprint(p - active_base);
  } else if (p < null_cs) {
    zprintesc(p - single_base);
  } else if (p == null_cs) {
    print_constructed_name_pair();
  } else if ((p >= undefined_control_sequence && p < first_extra_hash) || p > eqtbtop) {
    zprintesc(txt::print_impossible);
  } else {
    zprintesc(hashtext(p));
  }
}

void zprintfilename(integer n, integer a, integer e) {
  zprint(a);
  zprint(n);
  zprint(e);
}

void zprintsize(integer s) {
  if (s == layout::text_size)
    zprintesc(txt::prim_familytext);
  else if (s == layout::script_size)
    zprintesc(txt::prim_familyscript);
  else
    zprintesc(txt::prim_familyscriptscript);
}

// Streams 0..15 are files and show their number; the two stream values
// that are not files show as "*" (16) and "-" (any other).
void zprintwritewhatsit(strnumber s, pointer p) {
  zprintesc(s);
  const halfword stream = whatstream(p);
  if (stream >= 0 && stream < 16)
    zprintint(stream);
  else if (stream == 16)
    zprintchar('*');
  else
    zprintchar('-');
}

// Integer and dimension leaves keep their number; the others are found by
// the path from the root, one hexadecimal digit per level (the leaf's own
// index also carries its kind above the digit).
void zprintsanum(pointer q) {
  constexpr quarterword first_pointer_kind_index = 32;  // 16 * 2: kinds 0 and 1 store the number
  integer n;
  if (saindex(q) < first_pointer_kind_index) {
    n = sanum(q);
  } else {
    n = saindex(q) % 16;
    q = link(q);
    n += 16 * saindex(q);
    q = link(q);
    n += 256 * (saindex(q) + 16 * saindex(link(q)));
  }
  zprintint(n);
}

namespace {
void debug_putbyte(int c) {
  if (std::putc(c, stderr) == EOF) {
    std::fprintf(stderr, "%s: fatal: ", vykp_invocation_name != nullptr ? vykp_invocation_name : VYK_PROGRAM);
    std::fprintf(stderr, "putbyte(%ld) failed", static_cast<long>(c));
    std::fprintf(stderr, ".\n");
    std::exit(1);
  }
}
}  // namespace

void zprintcsnames(integer a, integer b) {
  std::fprintf(stderr, "%s%ld%s%ld%c\n", "fmtdebug:csnames from ", static_cast<long>(a), " to ",
               static_cast<long>(b), ':');
  for (integer p = a; p <= b; ++p) {
    const strnumber t = hashtext(p);
    if (t <= 0) continue;
    for (int32_t j = strstart[t]; j < strstart[t + 1]; ++j) debug_putbyte(strpool[j]);
    std::fprintf(stderr, "%c\n", '|');
  }
}
