// Fuzz target: a document of an INI run (harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::document(data, size);
  return 0;
}
