// Fuzz target: a format file, loaded by a normal run of the probe
// document that uses what the format defines (harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::format(data, size);
  return 0;
}
