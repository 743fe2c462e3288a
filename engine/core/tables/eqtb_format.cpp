// The format sections of the table of equivalents and of the hash.
//
// The equivalents go as run-length groups [n, n entries, m]: m more
// entries equal the last explicit one. Below int_base entries are equal
// when both halves are; in the word region only the value counts. The
// hash goes as the two primitive locations, then the taken entries up to
// hashused as (location, entry) pairs, then the entries above it whole.
// The loader refuses groups that would run past the table and hash
// entries naming missing strings or locations.
#include <cstdint>

#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/memory/loadcheck.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/save.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "frame/options.h"
#include "pool_strings.h"

using namespace layout;

namespace {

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
  if (hashhigh > 0) io.hash_entries(hash + eqtb_size + 1, hashhigh);
  if constexpr (Io::loading) {
    if (!hash_entries_ok()) return false;
    // The names are listed only once every entry is known to name a string.
    if (debugformatfile) {
      zprintcsnames(hash_base, undefined_control_sequence - 1);
      if (hashhigh > 0) zprintcsnames(eqtb_size + 1, eqtb_size + hashhigh);
    }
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
// The verifier of the loaded table: every entry against its kind.

bool in(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// A category a character token's meaning may have (a \let to a character).
bool character_category(int32_t c) {
  switch (c) {
    case cmd::begin_group: case cmd::end_group: case cmd::math_shift: case cmd::tab_mark:
    case cmd::mac_param: case cmd::sup_mark: case cmd::sub_mark: case cmd::spacer:
    case cmd::letter: case cmd::other_char:
      return true;
    default:
      return false;
  }
}

// A register meaning of the extended mode naming a leaf of kind lo .. hi.
bool sparse_meaning(pointer e, int32_t lo, int32_t hi) {
  if (!extended || !loadcheck::sparse_leaf_ref(e)) return false;
  const int32_t kind = saindex(e) / 16;
  return in(kind, lo, hi) || loadcheck::refuse("a register meaning names a register of another kind");
}

// The meaning of control sequence p: a primitive's registered modifier,
// a definition's number in its range, or the structure it points to.
bool meaning_ok(pointer p, int32_t last_font) {
  if (eqlevel(p) > level_one) return loadcheck::refuse("a meaning of a level above the outermost");
  const int32_t c = eqtype(p);
  const halfword e = equiv(p);
  switch (c) {
    case cmd::call: case cmd::long_call: case cmd::outer_call: case cmd::long_outer_call:
      if (e == null && p == end_write) return true;
      return loadcheck::token_list(e, loadcheck::list_kind::macro);
    case cmd::end_template:
      return e == emptylist() || loadcheck::refuse("an end of template without the empty list");
    case cmd::undefined_cs:
    case cmd::dont_expand:
      return e == null || loadcheck::refuse("an undefined meaning with a value");
    case cmd::set_font:
      return in(e, 0, last_font) || loadcheck::refuse("a font identifier of no font");
    case cmd::char_given:
      return in(e, 0, 255) || loadcheck::refuse("a character code out of range");
    case cmd::math_given:
      return in(e, 0, 0x8000) || loadcheck::refuse("a math character out of range");
    case cmd::assign_int:
      return in(e, int_base, del_code_base - 1) || loadcheck::refuse("an integer meaning of no integer");
    case cmd::assign_dimen:
      return in(e, dimen_base, eqtb_size) || loadcheck::refuse("a dimension meaning of no dimension");
    case cmd::assign_glue: case cmd::assign_mu_glue:
      return in(e, glue_base, local_base - 1) || loadcheck::refuse("a glue meaning of no glue");
    case cmd::assign_toks:
      return in(e, toks_par_base, box_base - 1) || loadcheck::refuse("a token meaning of no token list");
    case cmd::register_:
      if (is_registered_meaning(c, e)) return true;
      return sparse_meaning(e, sparse::int_kind, sparse::mu_kind) ||
             loadcheck::refuse("a register meaning of no register");
    case cmd::toks_register:
      if (is_registered_meaning(c, e)) return true;
      return sparse_meaning(e, sparse::tok_kind, sparse::tok_kind) ||
             loadcheck::refuse("a register meaning of no register");
    default:
      if (c == cmd::endv && e == emptylist()) return true;
      if (character_category(c) && in(e, 0, 255)) return true;
      return is_registered_meaning(c, e) || loadcheck::refuse("a meaning no primitive has");
  }
}

// An entry of the local region: its kind is fixed by its location.
bool local_entry_ok(pointer p, int32_t last_font) {
  if (eqlevel(p) > level_one) return loadcheck::refuse("an entry of a level above the outermost");
  const int32_t c = eqtype(p);
  const halfword e = equiv(p);
  if (p < toks_par_base) {  // the paragraph shape and the penalty arrays
    if (c != cmd::shape_ref) return loadcheck::refuse("a shape entry of another kind");
    return e == null || loadcheck::shape(e, p != par_shape_loc);
  }
  if (p < box_base) {  // token-list parameters and registers
    if (c == cmd::undefined_cs && e == null) return true;
    if (c != cmd::call) return loadcheck::refuse("a token-list entry of another kind");
    return loadcheck::token_list(e, loadcheck::list_kind::text);
  }
  if (p < cur_font_loc) {
    if (c != cmd::box_ref) return loadcheck::refuse("a box entry of another kind");
    return e == null || loadcheck::box(e);
  }
  if (c != cmd::data) return loadcheck::refuse("a code entry of another kind");
  if (p < cat_code_base) return in(e, 0, last_font) || loadcheck::refuse("a font entry of no font");
  const pointer base = cat_code_base + 256 * ((p - cat_code_base) / 256);
  return in(e, 0, largest_code(base)) || loadcheck::refuse("a code out of its table's range");
}

}  // namespace

bool verify_loaded_eqtb(int32_t last_font) {
  for (pointer p = active_base; p <= undefined_control_sequence; ++p)
    if (!meaning_ok(p, last_font)) return false;
  for (pointer p = eqtb_size + 1; p <= eqtbtop; ++p)
    if (!meaning_ok(p, last_font)) return false;
  for (pointer p = glue_base; p < local_base; ++p) {
    if (eqlevel(p) > level_one || eqtype(p) != cmd::glue_ref)
      return loadcheck::refuse("a glue entry of another kind");
    if (!loadcheck::glue_spec(equiv(p))) return false;
  }
  for (pointer p = local_base; p < int_base; ++p)
    if (!local_entry_ok(p, last_font)) return false;
  for (pointer p = del_code_base; p < dimen_base; ++p)
    if (eqtbint(p) > largest_code(del_code_base)) return loadcheck::refuse("a delimiter code out of range");
  return true;
}

bool eqtb_format_section(fmt_dumper& io) { return walk_eqtb(io); }
bool eqtb_format_section(fmt_undumper& io) { return walk_eqtb(io); }
bool hash_format_section(fmt_dumper& io) { return walk_hash(io); }
bool hash_format_section(fmt_undumper& io) { return walk_hash(io); }
