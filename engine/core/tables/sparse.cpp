// Sparse registers of the extended mode: the trees of registers above 255
// and of the mark classes, lookup and creation of their leaves, local and
// global assignment with the save records that put values back at group
// ends, the traces of both, and the release of leaves and index nodes that
// are no longer needed.
//
// Owns: saroot, sachain, salevel, sanull, curptr.
// Writes main memory (index nodes, leaves, save records, and the reference
// counts of glue specifications and token lists) and pushes restore_sa
// elements on the save stack. The assignments, the scanners, the save stack
// and the final clean-up call it directly.
// A number n is reached from its root through the digits n div 4096,
// (n div 256) mod 16, (n div 16) mod 16 and n mod 16; every node's link is
// its parent (null for a root, whose type quarter is then its kind).
#include "engine/core/tables/sparse.h"

#include <cstdint>

#include "engine/core/arith/arith.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/lifecycle/finalcleanup.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/tables/save.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/diagnostics/tracing.h"
#include "engine/typesetter/control/assign.h"
#include "pool_strings.h"

using namespace layout::sparse;

memword sanull;
pointer saroot[kinds] = {null, null, null, null, null, null, null};
pointer curptr = null;
pointer sachain = null;
quarterword salevel = level_zero;

namespace {

// Digit k (0 the highest) of register number n.
inline int32_t hex_digit(integer n, int32_t k) { return (n >> (4 * (digits - 1 - k))) & 0xF; }

// The kind of a leaf or save record (its type quarter divided by 16).
inline int32_t leaf_kind(pointer p) { return saindex(p) / 16; }
inline bool is_word_leaf(pointer p) { return saindex(p) < dimen_val_limit; }

// Child d of index node q becomes c, one more child in use.
void add_child(pointer q, int32_t d, pointer c) {
  setsachild(q, d, c);
  setsaused(q, static_cast<quarterword>(saused(q) + 1));
}
// Child d of index node q is gone, one child less in use.
void drop_child(pointer q, int32_t d) {
  setsachild(q, d, null);
  setsaused(q, static_cast<quarterword>(saused(q) - 1));
}

// A new leaf of kind t for number n below index node q (digit = n mod 16).
pointer new_leaf(int32_t t, integer n, pointer q) {
  pointer p;
  if (t == mark_kind) {
    p = zgetnode(words::markclass);
    for (int32_t k = 1; k < words::markclass; ++k) zmem[p + k] = sanull;
  } else {
    if (t <= dimen_kind) {
      p = zgetnode(words::sawordleaf);
      setsaint(p, 0);
      setsanum(p, n);
    } else {
      p = zgetnode(words::saptrleaf);
      if (t <= mu_kind) {
        setsaptr(p, staticmem::zeroglue);
        addglueref(staticmem::zeroglue);
      } else {
        setsaptr(p, null);
      }
    }
    setsarefcount(p, null);
  }
  const int32_t d = hex_digit(n, digits - 1);
  setsaindex(p, static_cast<quarterword>(16 * t + d));
  setsalev(p, level_one);
  setlink(p, q);
  add_child(q, d, p);
  return p;
}

// The leaf holds its default value (0, the zero glue, void, empty).
bool holds_default(pointer q) {
  if (is_word_leaf(q)) return saint(q) == 0;
  if (saindex(q) < mu_val_limit) return saptr(q) == staticmem::zeroglue;
  return saptr(q) == null;
}

// Trace of leaf p when parameter n (37 restores, 67 assignments) is positive.
void trace_if(int32_t n, pointer p, strnumber s) {
  if (int_par(n) > 0) zshowsa(p, s);
}
inline void trace_assign(pointer p, strnumber s) { trace_if(layout::intpar::tracing_assigns, p, s); }

// The name of leaf p as the traces show it.
void print_leaf_name(pointer p) {
  const int32_t t = leaf_kind(p);
  if (t < box_kind) {
    zprintcmdchr(layout::cmd::register_, p);
  } else if (t == box_kind) {
    zprintesc(txt::prim_block);
    zprintsanum(p);
  } else if (t == tok_kind) {
    zprintcmdchr(layout::cmd::toks_register, p);
  } else {
    zprintchar('?');
  }
}

// The value of leaf p as the traces show it.
void print_leaf_value(pointer p) {
  const int32_t t = leaf_kind(p);
  if (t == int_kind) {
    zprintint(saint(p));
  } else if (t == dimen_kind) {
    zprintscaled(saint(p));
    zprint(txt::kw_pt);
  } else if (t == glue_kind || t == mu_kind) {
    zprintspec(saptr(p), t == glue_kind ? txt::kw_pt : txt::kw_mpt);
  } else if (t == box_kind) {
    if (saptr(p) == null) {
      zprint(txt::trc_void);
    } else {
      depththreshold = 0;
      breadthmax = 1;
      zshownodelist(saptr(p));
    }
  } else if (t == tok_kind) {
    if (saptr(p) != null) zshowtokenlist(link(saptr(p)), null, 32);
  } else {
    zprintchar('?');
  }
}

// Drops mark k (0 top .. 4 split bottom) of class q, if any.
void drop_mark(pointer q, int32_t k) {
  const pointer m = sachild(q, k);
  if (m == null) return;
  zdeletetokenref(m);
  setsachild(q, k, null);
}

// Action a on mark class q.
void mark_class_action(int32_t a, pointer q) {
  switch (a) {
    case markaction::split_block_init:
      if (sasplitfirstmark(q) != null) {
        drop_mark(q, 3);
        drop_mark(q, 4);
      }
      break;
    case markaction::fire_up_init:
      if (sabotmark(q) != null) {
        if (satopmark(q) != null) zdeletetokenref(satopmark(q));
        zdeletetokenref(safirstmark(q));
        setsafirstmark(q, null);
        if (link(sabotmark(q)) == null) {  // an empty token list
          zdeletetokenref(sabotmark(q));
          setsabotmark(q, null);
        } else {
          addtokenref(sabotmark(q));
        }
        setsatopmark(q, sabotmark(q));
      }
      break;
    case markaction::fire_up_done:
      if (satopmark(q) != null && safirstmark(q) == null) {
        setsafirstmark(q, satopmark(q));
        addtokenref(satopmark(q));
      }
      break;
    default:
      for (int32_t k = 0; k < 5; ++k) drop_mark(q, k);
      break;
  }
}

// Checks the subtree of node q at level l (4: a leaf) below parent up with digit d.
bool check_subtree(pointer q, int32_t l, pointer up, int32_t d, int32_t kind) {
  if (q < memmin || q > lomemmax) return false;
  if (link(q) != up) return false;
  if (l == digits) return leaf_kind(q) == kind && saindex(q) % 16 == d;
  if (up != null && saindex(q) != d) return false;
  int32_t used = 0;
  for (int32_t k = 0; k < 16; ++k) {
    const pointer c = sachild(q, k);
    if (c == null) continue;
    ++used;
    if (!check_subtree(c, l + 1, q, k, kind)) return false;
  }
  return used == saused(q);
}

}  // namespace

void znewindex(quarterword i, pointer q) {
  curptr = zgetnode(words::saindex);
  setsaindex(curptr, i);
  setsaused(curptr, 0);
  setlink(curptr, q);
  for (int32_t k = 1; k < words::saindex; ++k) zmem[curptr + k] = sanull;
}

void zfindsaelement(int32_t t, integer n, bool w) {
  curptr = saroot[t];
  int32_t level = 0;  // index nodes passed
  pointer q = null;
  while (curptr != null && level < digits) {
    q = curptr;
    curptr = sachild(q, hex_digit(n, level));
    ++level;
  }
  if (curptr != null || !w) return;
  if (level == 0) {
    znewindex(static_cast<quarterword>(t), null);
    saroot[t] = curptr;
    q = curptr;
    level = 1;
  }
  // q is the index node passed last, at depth level - 1; make the rest.
  for (; level < digits; ++level) {
    const int32_t d = hex_digit(n, level - 1);
    znewindex(static_cast<quarterword>(d), q);
    add_child(q, d, curptr);
    q = curptr;
  }
  curptr = new_leaf(t, n, q);
}

void addsaref(pointer p) { setsarefcount(p, sarefcount(p) + 1); }

void zdeletesaref(pointer q) {
  setsarefcount(q, sarefcount(q) - 1);
  if (sarefcount(q) != null) return;
  if (!holds_default(q)) return;
  if (!is_word_leaf(q) && saindex(q) < mu_val_limit) zdeleteglueref(staticmem::zeroglue);
  integer s = is_word_leaf(q) ? words::sawordleaf : words::saptrleaf;
  for (;;) {
    const int32_t d = saindex(q) % 16;
    const pointer p = q;
    q = link(p);
    zfreenode(p, s);
    if (q == null) {  // p was a root: its index quarter is the kind
      saroot[d] = null;
      return;
    }
    drop_child(q, d);
    s = words::saindex;
    if (saused(q) > 0) return;
  }
}

void zsadestroy(pointer p) {
  if (saindex(p) < mu_val_limit) {
    zdeleteglueref(saptr(p));
  } else if (saptr(p) != null) {
    if (saindex(p) < box_val_limit)
      zflushnodelist(saptr(p));
    else
      zdeletetokenref(saptr(p));
  }
}

void zsasave(pointer p) {
  if (curlevel != salevel) {
    checkfullsavestack();
    setsavetype(saveptr, savekind::restore_sa);
    setsavelevel(saveptr, salevel);
    setsaveindex(saveptr, sachain);
    ++saveptr;
    sachain = null;
    salevel = curlevel;
  }
  quarterword i = saindex(p);
  pointer q;
  if (is_word_leaf(p)) {
    if (saint(p) == 0) {
      q = zgetnode(words::saptrsave);
      i = tok_val_limit;
    } else {
      q = zgetnode(words::sawordsave);
      setsaint(q, saint(p));
    }
    setsaptr(q, null);
  } else {
    q = zgetnode(words::saptrsave);
    setsaptr(q, saptr(p));
  }
  setsaloc(q, p);
  setsaindex(q, i);
  setsalev(q, salev(p));
  setlink(q, sachain);
  sachain = q;
  addsaref(p);
}

void zsadef(pointer p, pointer e) {
  addsaref(p);
  if (saptr(p) == e) {
    trace_assign(p, txt::eqtb_trace_unchanged);
    zsadestroy(p);  // the caller's reference to e is not needed
  } else {
    trace_assign(p, txt::eqtb_trace_assigning);
    if (salev(p) == curlevel)
      zsadestroy(p);
    else
      zsasave(p);
    setsalev(p, curlevel);
    setsaptr(p, e);
    trace_assign(p, txt::eqtb_trace_giving);
  }
  zdeletesaref(p);
}

void zsawdef(pointer p, integer w) {
  addsaref(p);
  if (saint(p) == w) {
    trace_assign(p, txt::eqtb_trace_unchanged);
  } else {
    trace_assign(p, txt::eqtb_trace_assigning);
    if (salev(p) != curlevel) zsasave(p);
    setsalev(p, curlevel);
    setsaint(p, w);
    trace_assign(p, txt::eqtb_trace_giving);
  }
  zdeletesaref(p);
}

void zgsadef(pointer p, pointer e) {
  addsaref(p);
  trace_assign(p, txt::eqtb_trace_global);
  zsadestroy(p);
  setsalev(p, level_one);
  setsaptr(p, e);
  trace_assign(p, txt::eqtb_trace_giving);
  zdeletesaref(p);
}

void zgsawdef(pointer p, integer w) {
  addsaref(p);
  trace_assign(p, txt::eqtb_trace_global);
  setsalev(p, level_one);
  setsaint(p, w);
  trace_assign(p, txt::eqtb_trace_giving);
  zdeletesaref(p);
}

void sarestore() {
  constexpr int32_t restores = layout::intpar::tracing_restores;
  while (sachain != null) {
    const pointer p = saloc(sachain);
    if (salev(p) == level_one) {
      if (!is_word_leaf(p)) zsadestroy(sachain);
      trace_if(restores, p, txt::save_trace_kept);
    } else {
      if (is_word_leaf(p))
        setsaint(p, saindex(sachain) < dimen_val_limit ? saint(sachain) : 0);
      else {
        zsadestroy(p);
        setsaptr(p, saptr(sachain));
      }
      setsalev(p, salev(sachain));
      trace_if(restores, p, txt::save_trace_restored);
    }
    zdeletesaref(p);
    const pointer r = sachain;
    sachain = link(r);
    zfreenode(r, saindex(r) < dimen_val_limit ? words::sawordsave : words::saptrsave);
  }
}

void zshowsa(pointer p, strnumber s) {
  begindiagnostic();
  zprintchar('{');
  zprint(s);
  zprintchar(' ');
  if (p == null) {
    zprintchar('?');
  } else {
    print_leaf_name(p);
    zprintchar('=');
    print_leaf_value(p);
  }
  zprintchar('}');
  zenddiagnostic(false);
}

bool zdomarks(int32_t a, int32_t l, pointer q) {
  if (l < digits) {
    for (int32_t k = 0; k < 16; ++k) {
      const pointer c = sachild(q, k);
      if (c != null && zdomarks(a, l + 1, c)) drop_child(q, k);
    }
    if (saused(q) == 0) {
      zfreenode(q, words::saindex);
      return true;
    }
    return false;
  }
  mark_class_action(a, q);
  if (sabotmark(q) == null && sasplitbotmark(q) == null) {
    zfreenode(q, words::markclass);
    return true;
  }
  return false;
}

void destroymarkclasses() {
  if (saroot[mark_kind] != null && zdomarks(markaction::destroy_marks, 0, saroot[mark_kind]))
    saroot[mark_kind] = null;
}

bool check_sparse() {
  for (int32_t t = 0; t < kinds; ++t) {
    const pointer r = saroot[t];
    if (r == null) continue;
    if (saindex(r) != t || !check_subtree(r, 0, null, t, t)) return false;
  }
  return true;
}

void initialize_sparse() {
  sanull.setinfo(null);
  sanull.setlink(null);
  saroot[mark_kind] = null;
  sachain = null;
  salevel = level_zero;
  curptr = null;
}

void initialize_sparse_ini() {
  for (int32_t t = 0; t < dumped_kinds; ++t) saroot[t] = null;
}

// ---------------------------------------------------------------------------
// The forms the assignments, the scanners and the save stack use.
pointer find_leaf(int32_t kind, integer n, bool create) {
  zfindsaelement(kind, n, create);
  return curptr;
}
pointer existing_leaf(int32_t kind, integer n) { return find_leaf(kind, n, false); }
void restore_level(pointer chain, quarterword level) {
  sarestore();
  sachain = chain;
  salevel = level;
}
