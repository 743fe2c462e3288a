// The Type 1 reader's fuzz input (harness.h): the font bytes go through
// the library's reader directly, without a document: embedded whole with
// a slant and an extension (the FontMatrix, ItalicAngle and FontName
// rewrites), as a subset of a few codes (marking by the charstring
// interpreter), and its built-in encoding read. Each of the three runs in
// its own call, so that a fatal library error in one (an exit, which ends
// the call) leaves the others to run. What the reader writes is checked:
// the three lengths add up to the bytes written, and the encrypted part
// starts with four zero bytes.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures/pool_fixture.h"
#include "fuzz/harness.h"
#include "libpdf/output.h"
#include "libpdf/writet1.h"

namespace fuzz {

namespace {

// The library prints through the engine's print routines: a pool and the
// character tables, printing nowhere (on the terminal with VYK_FUZZ_VERBOSE).
void prepare_printing() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  pool_fixture::fresh_print_state();
  selector = std::getenv("VYK_FUZZ_VERBOSE") != nullptr ? sel::term_only : sel::no_print;
}

// The sections of what was just written are consistent; a finding when not.
void check_written() {
  const int64_t sum = int64_t{t1_length1} + t1_length2 + t1_length3;
  if (t1_length1 < 0 || t1_length2 < 4 || t1_length3 < 0 || sum != static_cast<int64_t>(ff_buf_ptr)) std::abort();
  uint16_t key = t1_eexec_key;
  for (int i = 0; i < 4; i++)
    if (t1_decrypt_byte(ff_buf_tab[t1_length1 + i], &key) != 0) std::abort();
}

int embed(const t1_request& r) {
  return fuzz_call([&r] {
    ff_buf_ptr = 0;
    if (writet1(r)) check_written();
  });
}

}  // namespace

int type1(const uint8_t* data, size_t size) {
  prepare();
  prepare_printing();
  static std::string path;
  if (path.empty()) {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) std::abort();
    path = std::string(here) + "/input.t1";
  }
  fuzz_write("input.t1", data, size);
  static bool used[256];
  static const int codes[] = {0, 'A', 'B', 'C', 'D', 'F', 'H', 'a', 'b', 'c', 'd', 'e', 'f', 193, 194};
  for (int c : codes) used[c] = true;

  t1_request whole;
  whole.file = path;
  whole.mode = t1_embed_whole;
  whole.slant = 167;
  whole.extend = 800;
  t1_request subset = whole;
  subset.mode = t1_embed_subset;
  subset.slant = subset.extend = 0;
  subset.tag = "ABCDEF";
  subset.used = used;
  subset.charset = "/acute/zero";

  int worst = 0;
  for (int status : {embed(whole), embed(subset), fuzz_call([] { t1_read_enc(path); })})
    if (status != 0 && worst == 0) worst = status;
  ff_buf_ptr = 0;
  return worst;
}

}  // namespace fuzz
