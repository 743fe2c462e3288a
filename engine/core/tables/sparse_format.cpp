// The format section of the sparse registers (extended mode): the roots
// of the register trees, between the memory bounds and the memory words.
// A root is null or a location of the variable-size region; the trees
// themselves are checked once the words are loaded.
#include <cstdint>

#include "engine/core/layout.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/memory/memory.h"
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

}  // namespace

bool sparse_format_section(fmt_dumper& io) { return walk_roots(io); }
bool sparse_format_section(fmt_undumper& io) { return walk_roots(io); }
