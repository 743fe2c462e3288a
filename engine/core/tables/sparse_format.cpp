// The format section of the sparse registers (extended mode): the roots
// of the register trees, between the memory bounds and the memory words.
// A root is null or a location of the variable-size region; the trees
// themselves are checked once the words are loaded.
#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/memory/loadcheck.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/sparse.h"

namespace {

template <class Io>
bool walk_roots(Io& io) {
  if constexpr (layout::extended) {
    if (Ozramode == 1) {
      for (int32_t k = 0; k < layout::sparse::dumped_kinds; ++k)
        if (!io.pointer_or_null(saroot[k], staticmem::last + 1, static_cast<int64_t>(lomemmax) - 1))
          return false;
    }
  }
  return true;
}

using namespace layout::sparse;

// The subtree of node q at level l (digits: a leaf) below parent up with
// digit d, in the tree of the given kind; every node is claimed, every
// leaf's value checked against its kind.
bool tree_ok(pointer q, int32_t l, pointer up, int32_t d, int32_t kind) {
  const bool leaf = l == digits;
  const integer words = !leaf ? words::saindex : kind <= dimen_kind ? words::sawordleaf : words::saptrleaf;
  if (!loadcheck::tree_node(q, words, leaf)) return false;
  if (link(q) != up) return loadcheck::refuse("a register tree node with another parent");
  if (leaf) {
    if (saindex(q) / 16 != kind || saindex(q) % 16 != d) return loadcheck::refuse("a register leaf out of place");
    const pointer v = saptr(q);
    if (kind == glue_kind || kind == mu_kind) return loadcheck::glue_spec(v);
    if (kind == box_kind) return v == null || loadcheck::box(v);
    if (kind == tok_kind) return v == null || loadcheck::token_list(v, loadcheck::list_kind::text);
    return true;
  }
  if (saindex(q) != d) return loadcheck::refuse("a register tree node out of place");
  int32_t used = 0;
  for (int32_t k = 0; k < 16; ++k) {
    const pointer c = sachild(q, k);
    if (c == null) continue;
    ++used;
    if (!tree_ok(c, l + 1, q, k, kind)) return false;
  }
  return used == saused(q) || loadcheck::refuse("a register tree node miscounts its children");
}

}  // namespace

bool verify_loaded_sparse() {
  if (!layout::extended || Ozramode != 1) return true;
  for (int32_t k = 0; k < dumped_kinds; ++k)
    if (saroot[k] != null && !tree_ok(saroot[k], 0, null, k, k)) return false;
  return true;
}

bool sparse_format_section(fmt_dumper& io) { return walk_roots(io); }
bool sparse_format_section(fmt_undumper& io) { return walk_roots(io); }
