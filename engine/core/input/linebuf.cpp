// Storage of the line buffer.
#include "engine/core/input/linebuf.h"

#include <cstdlib>

#include "engine/core/lifecycle/sizes.h"
#include "vykpath/vykpath.h"

// Keeps the line buffer and its position counters; bufsize must be set before allocation.
uint8_t* buffer = nullptr;
int32_t first = 0;
int32_t last = 0;
int32_t maxbufstack = 0;

void allocate_line_buffer() {
  std::free(buffer);
  // The extra byte makes index bufsize valid.
  buffer = static_cast<uint8_t*>(xcalloc(static_cast<size_t>(bufsize) + 1, 1));
}
