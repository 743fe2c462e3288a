// Test support for the string pool and printing: a fresh pool holding the
// one-character strings and the build's own pool file, plain character
// tables, and a way to catch what a print routine produces.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/eqtb.h"
#include "engine/core/layout.h"
#include "engine/core/print.h"
#include "engine/core/sizes.h"
#include "engine/core/strpool.h"
#include "frame/charset.h"

namespace pool_fixture {

// Identity translation; 32..126 print as themselves, every other code in
// the two-caret notation.
inline void plain_charset() {
  for (int c = 0; c < 256; ++c) {
    xchr[c] = static_cast<uint8_t>(c);
    xord[c] = static_cast<uint8_t>(c);
    isprintable[c] = c >= 32 && c < 127;
  }
}

inline void append_bytes(const std::string& s) {
  for (unsigned char c : s) appendchar(c);
}

// Empties the pool, makes strings 0..255 and then the strings of the
// generated pool file, in order, as an INI run does.
inline void load_pool() {
  allocate_string_pool();
  for (int k = 0; k < 256; ++k) {
    appendchar(k);
    makestring();
  }
  std::ifstream in(std::string(VYK_BUILD_DATA_DIR) + "/" VYK_PROGRAM ".pool", std::ios::binary);
  std::string line;
  while (std::getline(in, line) && !line.empty() && line[0] != '*') {
    const size_t n = static_cast<size_t>(std::stoi(line.substr(0, 2)));
    std::string text = line.substr(2);
    text.resize(n, ' ');
    append_bytes(text);
    makestring();
  }
  initstrptr = strptr;
  initpoolptr = poolptr;
}

// A zero-filled table of equivalents with what printing reads of it: the
// backslash as escape character, no new-line character, letters of
// category 11 and everything else of category 12.
inline void plain_equivalents() {
  allocate_eqtb_ini();
  set_int_par(layout::intpar::escape_char, '\\');
  set_int_par(layout::intpar::new_line_char, -1);
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    zeqtb[layout::cat_code_base + c].setlink(letter ? layout::cmd::letter : layout::cmd::other_char);
  }
}

// Everything a string pool and printing test needs, from a clean state.
inline void fresh_print_state() {
  reset_size_variables();
  plain_charset();
  load_pool();
  plain_equivalents();
  initialize_print();
}

// What `body` prints with the given selector into the pool (selector 21),
// the pseudo-print buffer or anywhere else: the text as it stands in the
// pool after the call; the pool is left as it was.
inline std::string printed_to_pool(const std::function<void()>& body) {
  const int saved = selector;
  const int32_t start = poolptr;
  selector = sel::new_string;
  body();
  selector = saved;
  std::string out(reinterpret_cast<const char*>(strpool + start), static_cast<size_t>(poolptr - start));
  poolptr = start;
  return out;
}

// The whole content of a temporary file, from its start.
inline std::string file_text(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::getc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

}  // namespace pool_fixture
