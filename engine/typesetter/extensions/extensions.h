// The extension commands (command code 59): the dispatcher and the codes
// that every output has: open, write and close of a write stream, special,
// immediate, and the language change. Each of them but immediate appends a
// whatsit node to the current list; immediate carries out the next open,
// write or close at once. The PDF codes (6 and up) are the PDF module's.
//
// Reads: curchr (the extension code), the current list (tail), integer
// parameters 50-52 (language and hyphen minima), writeloc.
// Writes: the current list, clang.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

namespace extcode {
constexpr halfword open = 0, write = 1, close = 2, special = 3, immediate = 4, language = 5;
constexpr halfword last = 31;
}  // namespace extcode

// The extension command whose code is in curchr.
void doextension();
// A whatsit of kind s and w words after the tail; it becomes the tail.
void znewwhatsit(quarterword s, integer w);
// znewwhatsit(curchr, w) with the stream number read into it: for an open
// node (w = 3) 0..15, else any integer, stored as the stream code (16 for
// above 15 other than 18, 17 for negative, 18 kept).
void znewwritewhatsit(integer w);
