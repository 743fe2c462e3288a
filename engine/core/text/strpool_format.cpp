// The format section of the string pool: its length, the string count,
// the string starts and the characters. The loader widens the pool and the
// string table to what the format needs plus the configured free room, and
// refuses starts outside the pool or going backwards.
#include <cstdint>

#include "engine/core/lifecycle/fmtio.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/print.h"
#include "engine/core/text/strpool.h"
#include "pool_strings.h"

namespace {

constexpr int32_t sup_pool_size = 10000000;
constexpr int32_t sup_max_strings = 65535;

template <class Io>
bool walk_strings(Io& io) {
  if (!io.sized(poolptr, 0, static_cast<int64_t>(sup_pool_size) - poolfree, "string pool size"))
    return false;
  if constexpr (Io::loading) {
    if (poolsize < poolptr + poolfree) poolsize = poolptr + poolfree;
  }
  if (!io.sized(strptr, 0, static_cast<int64_t>(sup_max_strings) - stringsfree, "sup strings"))
    return false;
  if constexpr (Io::loading) {
    if (maxstrings < strptr + stringsfree) maxstrings = strptr + stringsfree;
    const int32_t p = poolptr, s = strptr;
    allocate_string_pool();  // empties the counters
    poolptr = p;
    strptr = s;
  }
  io.checked_array(strstart, strptr + 1, 0, poolptr, true);
  if constexpr (Io::loading) {
    // A string may not end before it starts: lengths are never negative.
    for (int32_t s = 0; s < strptr; ++s)
      if (strstart[s] > strstart[s + 1]) return false;
  }
  io.array(strpool, poolptr);
  if constexpr (Io::loading) {
    initstrptr = strptr;
    initpoolptr = poolptr;
  } else {
    println();
    zprintint(strptr);
    zprint(txt::fmt_stat_strings);
    zprintint(poolptr);
    zprint(txt::fmt_stat_characters);
  }
  return true;
}

}  // namespace

bool string_format_section(fmt_dumper& io) { return walk_strings(io); }
bool string_format_section(fmt_undumper& io) { return walk_strings(io); }
