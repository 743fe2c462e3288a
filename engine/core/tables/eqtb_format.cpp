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

}  // namespace

bool eqtb_format_section(fmt_dumper& io) { return walk_eqtb(io); }
bool eqtb_format_section(fmt_undumper& io) { return walk_eqtb(io); }
bool hash_format_section(fmt_dumper& io) { return walk_hash(io); }
bool hash_format_section(fmt_undumper& io) { return walk_hash(io); }
