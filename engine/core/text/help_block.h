// A help block: the lines of help one error shows, as consecutive pool
// strings. The table of texts writes a block as an entry with continuation
// lines (data/texts/README.md); poolgen makes its constant txt::KEY.
#pragma once

#include <cstdint>

// The most help lines an error holds.
constexpr int max_help_lines = 6;

struct help_block {
  int32_t first;  // the string number of the first line shown
  int32_t count;  // its lines, 1..max_help_lines
};
