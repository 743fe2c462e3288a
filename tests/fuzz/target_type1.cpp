// Fuzz target: a Type 1 font, embedded whole and as a subset, and its
// built-in encoding read (harness.h, type1.cpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::type1(data, size);
  return 0;
}
