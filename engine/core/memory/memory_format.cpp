// The format section of main memory: its bounds (the end of the
// variable-size region and the free ring's entry), then its words. The
// variable-size region goes block by block along the sorted free ring:
// the words up to each free block's two header words are written, the
// rest of the block is skipped. Then the one-word region, the free list's
// head and the usage counters; the loader requires that the allocator
// finds its lists and counters as it left them (check_memory).
#include <cstdint>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/memory/memory.h"
#include "engine/core/text/print.h"
#include "pool_strings.h"

namespace {


constexpr int32_t min_lo_mem_max = staticmem::last + 1000;  // the first free block's sentinel

template <class Io>
bool walk_bounds(Io& io) {
  if constexpr (!Io::loading) {
    sortavail();
    varused = 0;
  }
  if (!io.ranged(lomemmax, min_lo_mem_max, static_cast<int64_t>(memtop) - 15)) return false;
  return io.ranged(rover, staticmem::last + 1, lomemmax);
}

// The next position and free block after free block q, when the file may
// be trusted with them: the block must have its two header words, lie
// inside the region, and the ring must climb (or close at rover).
bool next_block_ok(pointer q, int64_t next_p, pointer next_q) {
  if (next_p > lomemmax || (q >= next_q && next_q != rover)) return false;
  if (next_p < static_cast<int64_t>(q) + 2) return false;
  return next_q == rover || (next_q >= next_p && next_q < lomemmax);
}

template <class Io>
bool walk_variable_region(Io& io, int64_t& written) {
  pointer p = staticmem::bottom, q = rover;
  for (;;) {
    io.words(zmem + p, q + 2 - p);
    written += q + 2 - p;
    if constexpr (!Io::loading) varused += q - p;
    const int64_t next_p = static_cast<int64_t>(q) + blocksize(q);
    const pointer next_q = ringnext(q);
    if constexpr (Io::loading) {
      if (!next_block_ok(q, next_p, next_q)) return false;
    }
    p = static_cast<pointer>(next_p);
    q = next_q;
    if (q == rover) break;
  }
  io.words(zmem + p, lomemmax + 1 - p);
  written += lomemmax + 1 - p;
  if constexpr (Io::loading) {
    link_extra_bottom_memory();
  } else {
    varused += lomemmax - p;
  }
  return true;
}

template <class Io>
bool walk_words(Io& io) {
  int64_t written = 0;
  if (!walk_variable_region(io, written)) return false;
  if (!io.ranged(himemmin, static_cast<int64_t>(lomemmax) + 1, static_cast<int64_t>(memtop) - 14))
    return false;
  if (!io.pointer_or_null(avail, himemmin, memtop)) return false;
  if constexpr (Io::loading) memend = memtop;
  io.words(zmem + himemmin, memend + 1 - himemmin);
  written += memend + 1 - himemmin;
  if constexpr (!Io::loading) {
    dynused = memend + 1 - himemmin;
    for (pointer r = avail; r != null; r = link(r)) --dynused;
  }
  io.value(varused);
  io.value(dynused);
  if constexpr (Io::loading) {
    // The allocator must find its free lists and counters as it left them:
    // the file's pointers are followed by every later allocation.
    if (!check_memory()) return false;
    // A format is written after the run has emptied the page and the
    // contributions: anything hanging from their heads is damage.
    if (link(pagehead()) != null || link(contribhead()) != null || link(pageinshead()) != pageinshead())
      return false;
  }
  if constexpr (!Io::loading) {
    println();
    zprintint(static_cast<integer>(written));
    zprint(txt::fmt_stat_memory);
    zprintint(varused);
    zprintchar('&');
    zprintint(dynused);
  }
  return true;
}

}  // namespace

bool memory_bounds_format_section(fmt_dumper& io) { return walk_bounds(io); }
bool memory_bounds_format_section(fmt_undumper& io) { return walk_bounds(io); }
bool memory_words_format_section(fmt_dumper& io) { return walk_words(io); }
bool memory_words_format_section(fmt_undumper& io) { return walk_words(io); }
