// Fuzz target: a metric file, loaded by an INI run at two sizes and
// used (harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::metric(data, size);
  return 0;
}
