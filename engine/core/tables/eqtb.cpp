// The table of equivalents and the hash: allocation, the initial contents of
// an INI run, the name lookup and the four assignment routines.
//
// Owns the globals of eqtb.h. Reads buffer (names), the string pool (it makes
// the name strings and compares them), Ozramode and curlevel; writes the save
// stack through zeqsave, and main memory only through zeqdestroy (save.cpp)
// and the zero glue's reference count in an INI run.
//
// A local assignment saves an entry at most once per group level: the
// second assignment at the same level finds the entry at curlevel and
// releases the old value instead. A global assignment sets level 1, so the
// group end keeps it. In the extended mode an assignment of the value the
// entry already has saves nothing; its new reference is given back.
// The hash keeps a chain per hash value: the first name sits at
// hash_base + h, later ones in the extra locations (above eqtb_size) while
// there are any, then in free slots taken from hashused downwards.
#include "engine/core/tables/eqtb.h"

#include <cstdlib>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/input/linebuf.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"
#include "vykpath/vykpath.h"

using namespace layout;

int32_t eqtbtop = eqtb_size;
int32_t hashtop = undefined_control_sequence;
memword* zeqtb = nullptr;
uint8_t zzzaa[eqtb_size + 1];
halfpair* hash = nullptr;
int32_t hashused = frozen_control_sequence;
int32_t hashhigh = 0;
bool nonewcontrolsequence = true;
int32_t cscount = 0;
integer magset = 0;

namespace {

// Assignment traces exist in halvune only (integer parameter 67).
inline bool tracing_assigns() {
  if constexpr (extended) return int_par(intpar::tracing_assigns) > 0;
  return false;
}

inline bool extended_mode_on() {
  if constexpr (extended) return Ozramode == 1;
  return false;
}

inline void trace_assign(pointer p, strnumber word) {
  if (tracing_assigns()) zrestoretrace(p, word);
}

// A free location for a new name whose chain ends in a taken slot: the next
// extra location while any is left, else the highest empty fixed slot.
pointer new_hash_location() {
  if (hashhigh < hashextra) {
    ++hashhigh;
    return eqtb_size + hashhigh;
  }
  do {
    if (hashused == hash_base) zoverflow(txt::eqtb_hash_size, hash_size + hashextra);
    --hashused;
  } while (hashtext(hashused) != 0);
  return hashused;
}

// Makes buffer[j..j+l-1] the name string of p. The string being built (if
// any) is moved up by l bytes, so that the name becomes a complete string
// below it, and then continues behind the name.
void enter_name(pointer p, integer j, integer l) {
  strroom(l);
  const int32_t d = curlength();
  while (poolptr > strstart[strptr]) {
    --poolptr;
    strpool[poolptr + l] = strpool[poolptr];
  }
  for (integer k = j; k < j + l; ++k) appendchar(buffer[k]);
  sethashtext(p, makestring());
  poolptr += d;
  ++cscount;
}

// Copies entry from into every location of first..last.
void fill_region(pointer from, pointer first_loc, pointer last_loc) {
  for (pointer k = first_loc; k <= last_loc; ++k) zeqtb[k] = zeqtb[from];
}

void set_entry(pointer p, quarterword level, quarterword type, halfword value) {
  seteqlevel(p, level);
  seteqtype(p, type);
  setequiv(p, value);
}

void set_code(int32_t base, int32_t c, halfword v) { setequiv(base + c, v); }

}  // namespace

// ---------------------------------------------------------------------------
// Hash

int32_t hashvalue(integer j, integer l) {
  int32_t h = buffer[j];
  for (integer k = j + 1; k < j + l; ++k) {
    h = h + h + buffer[k];
    while (h >= hash_prime) h -= hash_prime;
  }
  return h;
}

pointer zidlookup(integer j, integer l) {
  pointer p = hash_base + hashvalue(j, l);
  for (;;) {
    const strnumber s = hashtext(p);
    if (s > 0 && length(s) == l && zstreqbuf(s, j)) return p;
    if (hashnext(p) == 0) {
      if (nonewcontrolsequence) return undefined_control_sequence;
      if (s > 0) {
        const pointer q = new_hash_location();
        sethashnext(p, q);
        p = q;
      }
      enter_name(p, j, l);
      return p;
    }
    p = hashnext(p);
  }
}

bool eqtb_check_hash() {
  if (hash == nullptr) return false;
  if (hashused < hash_base || hashused > frozen_control_sequence) return false;
  if (hashhigh < 0 || hashhigh > hashextra) return false;
  if (hashhigh > 0 && eqtb_size + hashhigh > hashtop) return false;
  for (pointer start = hash_base; start < frozen_control_sequence; ++start) {
    pointer p = start;
    int32_t steps = 0;
    while (hashnext(p) != 0) {
      const pointer q = hashnext(p);
      const bool fixed_slot = q >= hash_base && q < frozen_control_sequence;
      const bool extra_slot = q > eqtb_size && q <= eqtb_size + hashhigh;
      if (!fixed_slot && !extra_slot) return false;
      if (hashtext(p) == 0 || hashtext(q) == 0) return false;
      if (++steps > hash_size + hashextra) return false;  // a cycle
      p = q;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Assignments

void zeqdefine(pointer p, quarterword t, halfword e) {
  if (extended_mode_on() && eqtype(p) == t && equiv(p) == e) {
    trace_assign(p, txt::eqtb_trace_unchanged);
    zeqdestroy(zeqtb[p]);  // the caller passed a reference of its own
    return;
  }
  trace_assign(p, txt::eqtb_trace_assigning);
  if (eqlevel(p) == curlevel)
    zeqdestroy(zeqtb[p]);
  else if (curlevel > level_one)
    zeqsave(p, eqlevel(p));
  set_entry(p, curlevel, t, e);
  trace_assign(p, txt::eqtb_trace_giving);
}

void zeqworddefine(pointer p, integer w) {
  if (extended_mode_on() && eqtbint(p) == w) {
    trace_assign(p, txt::eqtb_trace_unchanged);
    return;
  }
  trace_assign(p, txt::eqtb_trace_assigning);
  if (wordlevel(p) != curlevel) {
    zeqsave(p, static_cast<quarterword>(wordlevel(p)));
    setwordlevel(p, curlevel);
  }
  seteqtbint(p, w);
  trace_assign(p, txt::eqtb_trace_giving);
}

void zgeqdefine(pointer p, quarterword t, halfword e) {
  trace_assign(p, txt::eqtb_trace_global);
  zeqdestroy(zeqtb[p]);
  set_entry(p, level_one, t, e);
  trace_assign(p, txt::eqtb_trace_giving);
}

void zgeqworddefine(pointer p, integer w) {
  trace_assign(p, txt::eqtb_trace_global);
  seteqtbint(p, w);
  setwordlevel(p, level_one);
  trace_assign(p, txt::eqtb_trace_giving);
}

void preparemag() {
  const pointer loc = int_par_loc(intpar::mag);
  if (magset > 0 && int_par(intpar::mag) != magset) {
    printerr(txt::eqtb_mag_changed);
    zprintint(int_par(intpar::mag));
    zprint(txt::eqtb_mag_kept);
    help(txt::eqtb_mag_help);
    zinterror(magset);
    zgeqworddefine(loc, magset);
  }
  if (int_par(intpar::mag) <= 0 || int_par(intpar::mag) > 32768) {
    printerr(txt::eqtb_mag_bad);
    help(txt::eqtb_mag_bad_help);
    zinterror(int_par(intpar::mag));
    zgeqworddefine(loc, 1000);
  }
  magset = int_par(intpar::mag);
}

// ---------------------------------------------------------------------------
// Allocation and start values

void allocate_eqtb_ini() {
  eqtbtop = eqtb_size + hashextra;
  hashtop = hashextra == 0 ? undefined_control_sequence : eqtbtop;
  allocate_eqtb_tables();
}

void allocate_eqtb_tables() {
  std::free(zeqtb);
  std::free(hash);
  zeqtb = static_cast<memword*>(xcalloc(static_cast<size_t>(eqtbtop) + 1, sizeof(memword)));
  hash = static_cast<halfpair*>(xcalloc(static_cast<size_t>(hashtop) + 1, sizeof(halfpair)));
}

void initialize_eqtb() {
  for (pointer k = int_base; k <= eqtb_size; ++k) setwordlevel(k, level_one);
  nonewcontrolsequence = true;
  magset = 0;
}

namespace {

// Category, case, space-factor and math codes of a new table.
void initialize_code_tables() {
  for (int32_t k = 0; k <= 255; ++k) {
    set_code(cat_code_base, k, cmd::other_char);
    set_code(math_code_base, k, k);
    set_code(sf_code_base, k, 1000);
    set_code(ef_code_base, k, 1000);
    set_code(lp_code_base, k, 0);
    set_code(rp_code_base, k, 0);
  }
  set_code(cat_code_base, '\r', cmd::car_ret);
  set_code(cat_code_base, ' ', cmd::spacer);
  set_code(cat_code_base, '\\', 0);  // escape
  set_code(cat_code_base, '%', cmd::comment);
  set_code(cat_code_base, 127, cmd::invalid_char);
  set_code(cat_code_base, 0, cmd::ignore);
  constexpr int32_t digit_class = 0x7000;   // math class 7 (variable family), family 0
  constexpr int32_t letter_class = 0x7100;  // math class 7, family 1
  for (int32_t k = '0'; k <= '9'; ++k) set_code(math_code_base, k, k + digit_class);
  for (int32_t k = 'A'; k <= 'Z'; ++k) {
    const int32_t small = k + ('a' - 'A');
    set_code(cat_code_base, k, cmd::letter);
    set_code(cat_code_base, small, cmd::letter);
    set_code(math_code_base, k, k + letter_class);
    set_code(math_code_base, small, small + letter_class);
    set_code(lc_code_base, k, small);
    set_code(lc_code_base, small, small);
    set_code(uc_code_base, k, k);
    set_code(uc_code_base, small, k);
    set_code(sf_code_base, k, 999);
  }
}

// Integer, delimiter and dimension values of a new table.
void initialize_word_region() {
  for (pointer k = int_base; k < del_code_base; ++k) seteqtbint(k, 0);
  set_int_par(intpar::subst_low, 256);  // the substitution range starts empty
  set_int_par(intpar::subst_high, -1);
  set_int_par(intpar::mag, 1000);
  set_int_par(intpar::tolerance_second, 10000);
  set_int_par(intpar::hang_after, 1);
  set_int_par(intpar::max_dead_cycles, 25);
  set_int_par(intpar::escape_char, '\\');
  set_int_par(intpar::end_line_char, '\r');
  for (int32_t k = 0; k <= 255; ++k) seteqtbint(del_code_base + k, -1);
  seteqtbint(del_code_base + '.', 0);
  for (pointer k = dimen_base; k <= eqtb_size; ++k) seteqtbint(k, 0);
}

}  // namespace

void initialize_eqtb_ini() {
  set_entry(undefined_control_sequence, level_zero, cmd::undefined_cs, null);
  fill_region(undefined_control_sequence, active_base, eqtbtop);

  set_entry(glue_base, level_one, cmd::glue_ref, staticmem::zeroglue);
  fill_region(glue_base, glue_base + 1, local_base - 1);
  setgluerefcount(staticmem::zeroglue, gluerefcount(staticmem::zeroglue) + (local_base - glue_base));

  set_entry(par_shape_loc, level_one, cmd::shape_ref, null);
  fill_region(par_shape_loc, par_shape_loc + 1, toks_par_base - 1);  // the penalty arrays
  fill_region(undefined_control_sequence, toks_par_base, box_base - 1);
  set_entry(box_base, level_one, cmd::box_ref, null);
  fill_region(box_base, box_base + 1, box_base + 255);
  set_entry(cur_font_loc, level_one, cmd::data, 0);  // the null font
  fill_region(cur_font_loc, math_font_base, cat_code_base - 1);
  set_entry(cat_code_base, level_one, cmd::data, 0);
  fill_region(cat_code_base, cat_code_base + 1, int_base - 1);
  initialize_code_tables();
  initialize_word_region();

  hashused = frozen_control_sequence;
  hashhigh = 0;
  cscount = 0;
  seteqtype(frozen_dont_expand, cmd::dont_expand);
  sethashtext(frozen_dont_expand, txt::eqtb_dontexpandmarker);
  sethashtext(frozen_protection, txt::eqtb_unreachable);
  sethashtext(end_write, txt::eqtb_writeend);
  set_entry(end_write, level_one, cmd::outer_call, null);
}
