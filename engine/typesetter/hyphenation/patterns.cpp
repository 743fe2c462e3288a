// Patterns and exceptions. The patterns of an INI run are gathered in a
// linked trie (first child, next sibling), with the operations they make
// shared per language through a hash; the first use packs the trie,
// merging equal subtries and fitting each family into the holes of the
// packed array. The exceptions live in a hash table of words with a chain
// of overflow slots above the prime.
#include "engine/typesetter/hyphenation/patterns.h"

#include <cstdlib>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "engine/typesetter/hyphenation/hyph_format.h"
#include "pool_strings.h"

using namespace layout;
using fmt_pending::hyph_prime;
using fmt_pending::trie_op_size;

namespace {

constexpr int32_t max_pattern = 63;    // letters of one pattern
// The numbers are kept in 16 bits in trietro and hyfnext, so a language cannot go beyond this.
constexpr int32_t max_lang_ops = 65535;  // operations of one language

// The linked trie of the INI run: node 0 is the root; its first child
// (triel[0]) starts the patterns, its sibling (trier[0]) the saved
// lower-case codes of the extended mode.
struct linked_trie {
  std::vector<uint8_t> c;
  // Among the patterns, the head of an operation chain, numbered within the language, 0 for none;
  // below a language node of the saved codes, the lower-case code itself.
  std::vector<uint16_t> o;
  // Siblings linked by r stay in ascending order of c, and 0 ends a list. The last three serve
  // packing only: ref[p] is the packed base of the family that starts at p, 0 while it has none.
  std::vector<int32_t> l, r, hash, ref, back;
  // Bases in use. Two families on one base would accept each other's characters, because a lookup
  // only checks that position base + c holds c.
  std::vector<bool> taken;
  int32_t ptr = 0;
  // For each character c, the first hole above position c, where first_fit starts its search.
  int32_t min[256] = {};
  // Operations: the hash over -trie_op_size..trie_op_size, and for each
  // operation its language and its number within the language.
  std::vector<int32_t> ophash;
  std::vector<int32_t> oplang, opval;
} lt;

void ensure_linked_trie() {
  // Allocated on first use; an empty c is the sign that this has not happened yet. Nodes are
  // numbered 0 to triesize, hence the extra element.
  if (!lt.c.empty()) return;
  const size_t n = static_cast<size_t>(triesize) + 1;
  lt.c.assign(n, 0);
  lt.o.assign(n, 0);
  lt.l.assign(n, 0);
  lt.r.assign(n, 0);
  lt.ophash.assign(2 * static_cast<size_t>(trie_op_size) + 1, 0);
  lt.oplang.assign(static_cast<size_t>(trie_op_size) + 1, 0);
  lt.opval.assign(static_cast<size_t>(trie_op_size) + 1, 0);
}

int32_t& ophash(int32_t h) { return lt.ophash[static_cast<size_t>(h + trie_op_size)]; }

// The operation "at distance d, value n, then v" of language lang, shared
// with an equal one made before; returns its number within the language.
uint16_t new_trie_op(int32_t d, int32_t n, uint16_t v, int32_t lang) {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  // The remainder is below 2 * trie_op_size, so h starts between -trie_op_size and trie_op_size -
  // 1. Probing goes down and wraps to trie_op_size. There are twice as many slots as operations
  // can exist, so an empty one is always found.
  int32_t h = std::abs(n + 313 * d + 361 * v + 1009 * lang) % (2 * trie_op_size) - trie_op_size;
  for (;;) {
    const int32_t l = ophash(h);
    if (l == 0) {
      if (t.trieopptr == trie_op_size) zoverflow(txt::hyf_overflow_ops, trie_op_size);
      int32_t u = t.trieused[lang];
      if (u == max_lang_ops) zoverflow(txt::hyf_overflow_lang_ops, max_lang_ops);
      ++t.trieopptr;
      t.trieused[lang] = ++u;
      t.hyfdistance[t.trieopptr] = static_cast<uint8_t>(d);
      t.hyfnum[t.trieopptr] = static_cast<uint8_t>(n);
      t.hyfnext[t.trieopptr] = v;
      lt.oplang[t.trieopptr] = lang;
      lt.opval[t.trieopptr] = u;
      // The hash keeps the number over all languages, while the caller gets the one within the
      // language, which stays valid when sort_operations moves the records.
      ophash(h) = t.trieopptr;
      return static_cast<uint16_t>(u);
    }
    if (t.hyfdistance[l] == d && t.hyfnum[l] == n && t.hyfnext[l] == v && lt.oplang[l] == lang)
      return static_cast<uint16_t>(lt.opval[l]);
    h = h > -trie_op_size ? h - 1 : trie_op_size;
  }
}

// A new node of character c between q and p (p becomes it); q's first
// child when first_child, else q's next sibling.
void insert_node(int32_t q, int32_t& p, int32_t c, bool first_child) {
  // p is a reference to the caller's variable: its old value must go into the new node's sibling
  // link before it is overwritten, or the rest of the list would be lost.
  if (lt.ptr == triesize) zoverflow(txt::hyf_overflow_trie, triesize);
  ++lt.ptr;
  lt.r[lt.ptr] = p;
  p = lt.ptr;
  lt.l[p] = 0;
  if (first_child)
    lt.l[q] = p;
  else
    lt.r[q] = p;
  lt.c[p] = static_cast<uint8_t>(c);
  lt.o[p] = 0;
}

void pattern_error(strnumber s) {
  printerr(s);
  help(txt::hyf_pattern_help);
  error();
}

// The pattern hc[1..k] with values hyf[0..k] of language lang.
void insert_pattern(int32_t* hc, int32_t* hyf, int32_t k, int32_t lang) {
  // A value outside the edge of the word means nothing, so it is cleared before operations are
  // made.
  if (hc[1] == 0) hyf[0] = 0;
  if (hc[k] == 0) hyf[k] = 0;
  uint16_t v = 0;
  // Going from the end to the start chains the operations, the last one made being the head. For
  // a1b, k is 2 and hyf[1] is 1, so the single operation has distance 1 and value 1: a match
  // ending at letter l sets position l - 1.
  for (int32_t l = k;; --l) {
    if (hyf[l] != 0) v = new_trie_op(k - l, hyf[l], v, lang);
    if (l == 0) break;
  }
  int32_t q = 0;
  // The language is the first level of the trie, so patterns of different languages never share a
  // path from the root.
  hc[0] = lang;
  for (int32_t l = 0; l <= k; ++l) {
    const int32_t c = hc[l];
    int32_t p = lt.l[q];
    bool first_child = true;
    while (p > 0 && c > lt.c[p]) {
      q = p;
      p = lt.r[q];
      first_child = false;
    }
    if (p == 0 || c < lt.c[p]) insert_node(q, p, c, first_child);
    q = p;
  }
  if (lt.o[q] != 0) pattern_error(txt::hyf_duplicate_pattern);
  // After the error for a duplicate, the later pattern's values replace the earlier ones.
  lt.o[q] = v;
}

// Extended mode: the current lower-case codes become the language's own,
// kept in the trie beside the patterns.
void store_hyph_codes(int32_t lang) {
  int32_t c = lang, p = 0, q = 0;
  bool first_child = false;
  // The walk starts from the root's sibling link, not its child, which keeps the codes apart from
  // the patterns. It stops at the language's node or at the place where it belongs in the order.
  do {
    q = p;
    p = lt.r[q];
  } while (p != 0 && c > lt.c[p]);
  if (p == 0 || c < lt.c[p]) insert_node(q, p, c, first_child);
  q = p;
  p = lt.l[q];
  first_child = true;
  for (c = 0; c <= 255; ++c) {
    // When no character has a code, 255 is still stored, with code 0, so that the language node
    // has a child family.
    if (lc_code(c) > 0 || (c == 255 && first_child)) {
      if (p == 0)
        insert_node(q, p, c, first_child);
      else
        lt.c[p] = static_cast<uint8_t>(c);
      lt.o[p] = static_cast<uint16_t>(lc_code(c));
      q = p;
      p = lt.r[q];
      first_child = false;
    }
  }
  // Nodes left over from a longer earlier set are cut off here.
  if (first_child)
    lt.l[q] = 0;
  else
    lt.r[q] = 0;
}

// ---------------------------------------------------------------------------
// Packing.

int32_t trie_node(int32_t p) {
  // Nodes are compared by character, operation and both links, so equal links must already mean
  // equal subtries. There are at most triesize nodes for triesize + 1 slots, so the probing ends.
  int32_t h = std::abs(lt.c[p] + 1009 * lt.o[p] + 2718 * lt.l[p] + 3142 * lt.r[p]) % triesize;
  for (;;) {
    const int32_t q = lt.hash[h];
    if (q == 0) {
      lt.hash[h] = p;
      return p;
    }
    if (lt.c[q] == lt.c[p] && lt.o[q] == lt.o[p] && lt.l[q] == lt.l[p] && lt.r[q] == lt.r[p])
      return q;
    h = h > 0 ? h - 1 : triesize;
  }
}

int32_t compress_trie(int32_t p) {
  if (p == 0) return 0;
  // Child and sibling are merged first, as trie_node relies on their links being final. The caller
  // must store the result, since p itself may be replaced by an equal node.
  lt.l[p] = compress_trie(lt.l[p]);
  lt.r[p] = compress_trie(lt.r[p]);
  return trie_node(p);
}

// While packing, trietrl links the holes forwards and lt.back backwards.
void first_fit(int32_t p) {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  const int32_t c = lt.c[p];
  int32_t z = lt.min[c];
  int32_t h = 0;
  for (;;) {
    // z is the hole for the family's first character, which fixes the base h. As min[c] starts at
    // c + 1 or more, h is never 0, and 0 in ref can mean not packed.
    h = z - c;
    // Positions up to h + 256 must exist before they are tested, for a family can reach h + 255.
    // New ones join the end of the hole list.
    if (t.triemax < h + 256) {
      if (triesize <= h + 256) zoverflow(txt::hyf_overflow_trie, triesize);
      do {
        ++t.triemax;
        lt.taken[t.triemax] = false;
        t.trietrl[t.triemax] = static_cast<uint16_t>(t.triemax + 1);
        lt.back[t.triemax] = t.triemax - 1;
      } while (t.triemax != h + 256);
    }
    bool fits = !lt.taken[h];
    // A position is a hole exactly while its trietrl is not 0; the first character needs no test
    // because z came from the hole list.
    for (int32_t q = lt.r[p]; fits && q > 0; q = lt.r[q])
      if (t.trietrl[h + lt.c[q]] == 0) fits = false;
    if (fits) break;
    z = t.trietrl[z];
  }
  lt.taken[h] = true;
  lt.ref[p] = h;
  int32_t q = p;
  do {
    z = h + lt.c[q];
    int32_t l = lt.back[z];
    const int32_t r = t.trietrl[z];
    lt.back[r] = l;
    t.trietrl[l] = static_cast<uint16_t>(r);
    t.trietrl[z] = 0;
    // Characters from l to z - 1 had z as their first hole and now get the next one. If 98 is the
    // first position taken, l is 97 and r is 99, so min[97] becomes 99 and the next family
    // starting with 97 tries base 2.
    if (l < 256) {
      const int32_t ll = z < 256 ? z : 256;
      do lt.min[l++] = r;
      while (l < ll);
    }
    q = lt.r[q];
  } while (q != 0);
}

void trie_pack(int32_t p) {
  do {
    const int32_t q = lt.l[p];
    // Merged subtries are reached from several parents; a base already set means the family has
    // been placed.
    if (q > 0 && lt.ref[q] == 0) {
      first_fit(q);
      trie_pack(q);
    }
    p = lt.r[p];
  } while (p != 0);
}

void trie_fix(int32_t p) {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  const int32_t z = lt.ref[p];
  do {
    const int32_t q = lt.l[p];
    const int32_t c = lt.c[p];
    // Only occupied positions are written, so the hole list stays whole for the clearing in
    // init_trie. Without a child, ref[0] gives 0.
    t.trietrl[z + c] = static_cast<uint16_t>(lt.ref[q]);
    t.trietrc[z + c] = static_cast<uint8_t>(c);
    t.trietro[z + c] = lt.o[p];
    if (q > 0) trie_fix(q);
    p = lt.r[p];
  } while (p != 0);
}

// Each language's operations in one run, in the order of the languages.
void sort_operations() {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  t.opstart[0] = 0;
  for (int32_t j = 1; j < fmt_pending::languages; ++j)
    t.opstart[j] = t.opstart[j - 1] + t.trieused[j - 1];
  // The hash is no longer needed, and its slots 1 to trieopptr now hold each operation's
  // destination. With three operations in language 0 and two in language 1, opstart[1] is 3 and
  // the second of language 1 goes to 5.
  for (int32_t j = 1; j <= t.trieopptr; ++j) ophash(j) = t.opstart[lt.oplang[j]] + lt.opval[j];
  for (int32_t j = 1; j <= t.trieopptr; ++j) {
    // Each swap puts one record in its final place, until the right one arrives at j. Destinations
    // 2, 3, 1 take two swaps at j = 1. hyfnext needs no change, as it counts within the language.
    while (ophash(j) > j) {
      const int32_t k = ophash(j);
      std::swap(t.hyfdistance[k], t.hyfdistance[j]);
      std::swap(t.hyfnum[k], t.hyfnum[j]);
      std::swap(t.hyfnext[k], t.hyfnext[j]);
      ophash(j) = ophash(k);
      ophash(k) = k;
    }
  }
}

// Extended mode: the family of the current language's saved codes, 0
// when it has none.
int32_t hyph_index_of(int32_t lang) {
  if constexpr (!extended) return 0;
  const fmt_pending::trie_tables& t = fmt_pending::trie;
  // The result 0 makes letter_code fall back on the current lower-case codes.
  if (t.trienotready || t.trietrc.size() <= static_cast<size_t>(t.hyphstart + lang)) return 0;
  if (t.trietrc[t.hyphstart + lang] != lang) return 0;
  return t.trietrl[t.hyphstart + lang];
}

int32_t letter_code(int32_t index, int32_t c) {
  if (index == 0) return lc_code(c);
  const fmt_pending::trie_tables& t = fmt_pending::trie;
  // Another character at the position means that c has no saved code and is not a letter.
  if (t.trietrc[index + c] != c) return 0;
  return t.trietro[index + c];
}

}  // namespace

int32_t language_of_par() {
  const integer l = int_par(intpar::language);
  // Numbers outside 1 to 255 count as language 0, so the result can index the per-language tables:
  // 256 and -1 both give 0.
  return l <= 0 || l > 255 ? 0 : static_cast<int32_t>(l);
}

void new_patterns() {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  if (!t.trienotready) {
    printerr(txt::hyf_too_late);
    zprintesc(txt::prim_hyphenpatterns);
    help(txt::hyf_too_late_help);
    error();
    // The argument is still read and its tokens freed, so that the patterns are not taken as text.
    zscantoks(false, false);
    zflushlist(defref);
    return;
  }
  ensure_linked_trie();
  const int32_t lang = language_of_par();
  scanleftbrace();
  int32_t hc[max_pattern + 2] = {}, hyf[max_pattern + 2] = {};
  int32_t k = 0;
  bool digit_sensed = false;
  for (;;) {
    getxtoken();
    if (curcmd == cmd::letter || curcmd == cmd::other_char) {
      // Only the first digit after a letter is a value; a digit straight after another digit is
      // looked up as a character. For a1b2, hyf[1] is 1 and hyf[2] is 2.
      if (digit_sensed || curchr < '0' || curchr > '9') {
        int32_t c = 0;  // the edge of the word
        if (curchr != '.') {
          c = lc_code(curchr);
          if (c == 0) pattern_error(txt::hyf_nonletter);
        }
        // Letters beyond the 63rd are dropped, and so is a digit that follows the 63rd.
        if (k < max_pattern) {
          hc[++k] = c;
          hyf[k] = 0;
          digit_sensed = false;
        }
      } else if (k < max_pattern) {
        hyf[k] = curchr - '0';
        digit_sensed = true;
      }
    } else if (curcmd == cmd::spacer || curcmd == cmd::end_group) {
      if (k > 0) insert_pattern(hc, hyf, k, lang);
      if (curcmd == cmd::end_group) break;
      k = 0;
      // The other values are zeroed as their letters arrive, but hyf[0] has no letter and would
      // carry over into the next pattern.
      hyf[0] = 0;
      digit_sensed = false;
    } else {
      pattern_error(txt::hyf_bad_patterns);
    }
  }
  if constexpr (extended) {
    if (int_par(intpar::saving_hyph_codes) > 0) store_hyph_codes(lang);
  }
}

void init_trie() {
  fmt_pending::trie_tables& t = fmt_pending::trie;
  if (!t.trienotready) return;
  // An INI run without patterns still comes here and needs the arrays for the steps below.
  ensure_linked_trie();
  const size_t n = static_cast<size_t>(triesize) + 1;
  t.trietrl.assign(n, 0);
  t.trietro.assign(n, 0);
  t.trietrc.assign(n, 0);
  // This has to come before the linked trie is dropped, since the language and number of each
  // operation are kept there.
  sort_operations();
  lt.hash.assign(n, 0);
  lt.r[0] = compress_trie(lt.r[0]);
  lt.l[0] = compress_trie(lt.l[0]);
  lt.ref.assign(n, 0);
  lt.back.assign(n, 0);
  lt.taken.assign(n, false);
  for (int32_t p = 0; p <= 255; ++p) lt.min[p] = p + 1;
  t.trietrl[0] = 1;
  t.triemax = 0;
  if (lt.l[0] != 0) {
    // The first family finds only holes and gets base 1. The lookup depends on this: it reads the
    // language's entry at position curlang + 1.
    first_fit(lt.l[0]);
    trie_pack(lt.l[0]);
  }
  if (extended && lt.r[0] != 0) {
    // Without patterns, base 1 must stay unused, or the saved codes would be read as the pattern
    // family; starting at p + 2 makes the lowest base 2.
    if (lt.l[0] == 0)
      for (int32_t p = 0; p <= 255; ++p) lt.min[p] = p + 2;
    first_fit(lt.r[0]);
    trie_pack(lt.r[0]);
    t.hyphstart = lt.ref[lt.r[0]];
  }
  if (t.triemax == 0) {
    // Nothing was packed: positions 0 to 256 are emptied, so that the lookup at curlang + 1 stays
    // in range and finds no patterns.
    for (int32_t r = 0; r <= 256; ++r) t.trietrl[r] = t.trietro[r] = t.trietrc[r] = 0;
    t.triemax = 256;
  } else {
    if (lt.r[0] > 0) trie_fix(lt.r[0]);
    if (lt.l[0] > 0) trie_fix(lt.l[0]);
    int32_t r = 0;  // clear the holes
    do {
      // The link to the next hole is read before it is cleared. The last hole points past triemax,
      // which ends the loop.
      const int32_t s = t.trietrl[r];
      t.trietrl[r] = t.trietro[r] = t.trietrc[r] = 0;
      r = s;
    } while (r <= t.triemax);
  }
  t.trietrc[0] = '?';  // no language's character
  t.trienotready = false;
  lt = linked_trie{};
}

// ---------------------------------------------------------------------------
// Exceptions.

namespace {

// The word s with positions p goes into the table; a word already there
// is replaced (its old list freed, the count unchanged).
void insert_exception(strnumber s, pointer p, int32_t h) {
  fmt_pending::hyph_tables& x = fmt_pending::hyph;
  // Once the slots above the prime are used up, hyphnext moves down through the chain heads to a
  // free one; 0 means that none is left.
  if (x.hyphnext <= hyph_prime)
    while (x.hyphnext > 0 && x.hyphword[x.hyphnext - 1] > 0) --x.hyphnext;
  if (x.hyphcount == hyphsize || x.hyphnext == 0) zoverflow(txt::hyf_overflow_exceptions, hyphsize);
  ++x.hyphcount;
  while (x.hyphword[h] != 0) {
    const strnumber k = x.hyphword[h];
    if (length(k) == length(s)) {
      int32_t u = strstart[k], v = strstart[s];
      while (u < strstart[k + 1] && strpool[u] == strpool[v]) ++u, ++v;
      if (u == strstart[k + 1]) {
        // The table keeps its own string number for the word, so the new string is given back and
        // only the list changes.
        zflushstr(s);
        --x.hyphcount;
        zflushlist(x.hyphlist[h]);
        x.hyphlist[h] = p;
        return;
      }
    }
    if (x.hyphlink[h] == 0) {
      // Links are 1-based so that 0 can end a chain. With hyphnext 608, the link is 608, the word
      // goes to slot 607, the first above the heads, and hyphnext becomes 609.
      x.hyphlink[h] = static_cast<uint16_t>(x.hyphnext);
      if (x.hyphnext >= hyphsize) x.hyphnext = hyph_prime;
      if (x.hyphnext > hyph_prime) ++x.hyphnext;
    }
    h = x.hyphlink[h] - 1;
  }
  x.hyphword[h] = static_cast<uint16_t>(s);
  x.hyphlist[h] = p;
}

}  // namespace

void new_hyph_exceptions() {
  scanleftbrace();
  const int32_t lang = language_of_par();
  // Once the trie is packed, words are read with the language's saved codes where it has them, the
  // same codes that hyphenation then uses for lookup.
  const int32_t index = fmt_pending::trie.trienotready ? 0 : hyph_index_of(lang);
  int32_t hc[66] = {};
  int32_t n = 0;
  pointer p = null;
  for (;;) {
    getxtoken();
    bool reswitch = true;
    while (reswitch) {
      reswitch = false;
      switch (curcmd) {
        case cmd::letter:
        case cmd::other_char:
        case cmd::char_given:
          if (curchr == '-') {
            if (n < 63) {
              const pointer q = getavail();
              setlink(q, p);
              // The node stores the number of letters before the hyphen: ta-ble gives 2, and
              // find_hyphens then sets hyf[2].
              setinfo(q, n);
              p = q;
            }
          } else {
            const int32_t c = letter_code(index, curchr);
            if (c == 0) {
              printerr(txt::hyf_not_a_letter);
              help(txt::hyf_not_a_letter_help);
              error();
            } else if (n < 63) {
              hc[++n] = c;
            }
          }
          break;
        case cmd::char_num:
          scancharnum();
          curchr = static_cast<halfword>(curval);
          curcmd = cmd::char_given;
          // The number is handled as a given character by a second turn of the switch, without
          // reading another token.
          reswitch = true;
          break;
        case cmd::spacer:
        case cmd::end_group: {
          // A word of fewer than two letters is not stored, but its hyphen list must still be
          // freed.
          if (n > 1) {
            // The language ends the stored string, so equal words of two languages stay distinct.
            // At most 63 letters and this code fit in hc.
            hc[++n] = lang;
            strroom(n);
            int32_t h = 0;
            for (int32_t j = 1; j <= n; ++j) {
              h = (h + h + hc[j]) % hyph_prime;
              appendchar(hc[j]);
            }
            insert_exception(makestring(), p, h);
          } else {
            zflushlist(p);
          }
          if (curcmd == cmd::end_group) return;
          n = 0;
          p = null;
          break;
        }
        default:
          printerr(txt::hyf_improper);
          zprintesc(txt::prim_hyphenexceptions);
          zprint(txt::hyf_improper_tail);
          help(txt::hyf_improper_help);
          error();
          break;
      }
    }
  }
}

integer hyphexceptioncount() { return fmt_pending::hyph.hyphcount; }

int32_t find_exception(const int32_t* hc, int32_t hn, int32_t lang) {
  const fmt_pending::hyph_tables& x = fmt_pending::hyph;
  if (x.hyphcount == 0) return -1;  // no exceptions: no word to hash
  // The hash must match the one in new_hyph_exceptions. The first letter needs no remainder there
  // or here, as a character code is below the prime.
  int32_t h = hc[1];
  for (int32_t j = 2; j <= hn; ++j) h = (h + h + hc[j]) % hyph_prime;
  h = (h + h + lang) % hyph_prime;
  for (;;) {
    const strnumber k = x.hyphword[h];
    // The result -1 sends find_hyphens to the patterns; for a stored word its list is used instead
    // of them.
    if (k == 0) return -1;
    // The stored string has the language after its letters, hence one more character than the
    // word.
    if (length(k) == hn + 1) {
      int32_t u = strstart[k], j = 1;
      while (j <= hn && strpool[u] == hc[j]) ++u, ++j;
      if (j > hn && strpool[u] == lang) return x.hyphlist[h];
    }
    if (x.hyphlink[h] == 0) return -1;
    h = x.hyphlink[h] - 1;
  }
}
