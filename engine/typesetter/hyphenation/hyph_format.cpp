// The format sections of hyphenation, over the tables of hyph_format.h. The loader refuses exception slots and links outside the
// table, words that are not strings, trie sizes beyond the configured
// ones and language counts that do not add up to the operations.
#include "engine/typesetter/hyphenation/hyph_format.h"

#include <algorithm>

#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/loadcheck.h"
#include "engine/core/memory/memory.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/hyphenation/patterns.h"
#include "pool_strings.h"

using namespace layout;

namespace fmt_pending {
hyph_tables hyph;
trie_tables trie;
}  // namespace fmt_pending

namespace {

using namespace fmt_pending;

// ---------------------------------------------------------------------------
// The hyphenation exceptions. A used slot k is written as the
// unsigned 32-bit value k + 65536 * its chain link, then its word and list.

template <class Io>
bool walk_exceptions(Io& io) {
  hyph_tables& h = fmt_pending::hyph;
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
    if (!io.ranged(word, 0, static_cast<int64_t>(strptr) - 1)) return false;  // a string of the pool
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
    fmtio::print_count(h.hyphcount, txt::fmt_stat_exceptions);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The packed trie, its operations, and each language's count.

void report_trie(const trie_tables& t) {
  zprintnl(txt::fmt_stat_trie);
  zprintint(t.triemax);
  zprint(txt::fmt_stat_trie_positions);
  fmtio::print_count(t.trieopptr, txt::fmt_stat_trie_ops);
  zprint(txt::fmt_stat_out_of);
  zprintint(trie_op_size);
}

// The languages with operations as (language, count), from the highest
// down; the loader hands out the operations from the top, so each
// language's operations follow those of the languages below it.
template <class Io>
bool walk_languages(Io& io, trie_tables& t) {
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
  trie_tables& t = fmt_pending::trie;
  if constexpr (!Io::loading) {
    if (t.trienotready) init_trie();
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

}  // namespace

void fmt_pending::reset_hyphenation() {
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

bool verify_loaded_exceptions() {
  const hyph_tables& h = fmt_pending::hyph;
  for (size_t k = 0; k < h.hyphword.size(); ++k)
    if (h.hyphword[k] != 0 && h.hyphlist[k] != null && !loadcheck::number_list(h.hyphlist[k]))
      return false;
  return true;
}

bool exception_format_section(fmt_dumper& io) { return walk_exceptions(io); }
bool exception_format_section(fmt_undumper& io) { return walk_exceptions(io); }
bool trie_format_section(fmt_dumper& io) { return walk_trie(io); }
bool trie_format_section(fmt_undumper& io) { return walk_trie(io); }
