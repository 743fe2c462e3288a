// Line breaking: chooses the breakpoints of a paragraph by optimum fit and
// hands them to the builder of the lines (postlinebreak.h).
//
// Owns: the active, passive and delta nodes (their layout is in nodes.h),
// the width vectors, the pass state, the line widths of the paragraph
// (firstwidth ... lastspecialline, which the line builder reads), the best
// break (bestbet, bestline), curp and the hyphenation state
// of the word search (curlang, lhyf, rhyf and their start values).
// Reads: the current list of the nest (the paragraph and its hyphenation
// state in the previous-graf word), the paragraph parameters of the table
// of equivalents, the fonts' character widths and protrusion codes.
// Writes: packbeginline (packaging's) while the paragraph is broken and
// packed; the left and right skips in the table of equivalents when their
// shrink is infinite (made finite, once reported per paragraph).
//
// While a paragraph is broken it hangs from temphead(); the active list
// hangs from activehead(), which is also its end marker. Between passes and
// after the last one every active, delta and passive node is freed.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// The largest demerits value: a sum above it is never recorded.
constexpr integer awful_bad = 07777777777;

// Entries 1..6 of a width vector: natural width, finite stretch, stretch of
// the three infinite orders, shrink. Entry 0 is unused.
namespace widthentry {
constexpr int natural = 1, finite_stretch = 2, fil = 3, fill = 4, filll = 5, shrink = 6;
constexpr int count = 7;
}  // namespace widthentry

// Fitness classes of a line.
namespace fitclass {
constexpr quarterword very_loose = 0, loose = 1, decent = 2, tight = 3;
}
// Kinds of break.
namespace breakkind {
constexpr quarterword unhyphenated = 0, hyphenated = 1;
}

// ---- changes during a run ----
extern pointer curp;               // the node the breaker is looking at (null at the end)
extern pointer bestbet;            // the active node the accepted pass ends with
extern halfword bestline;          // line number after the last line of the answer
extern halfword lastspecialline;   // lines up to this one have their own width
extern halfword easyline;          // lines after this one are all alike
extern scaled firstwidth, secondwidth;    // line width before and after lastspecialline
extern scaled firstindent, secondindent;  // their indentation
extern int32_t curlang, lhyf, rhyf;       // hyphenation state of the word search
extern int32_t initcurlang, initlhyf, initrhyf;  // the paragraph's start values

// Breaks the current paragraph (the current list of the nest, in
// horizontal mode) and appends its lines to the enclosing vertical list.
// d: a display follows the paragraph.
void zlinebreak(bool d);

// The protrusion of p's character into the left margin (side 1) or the
// right margin (side 0): 0 for anything but a character or a ligature.
constexpr int left_side = 1, right_side = 0;
scaled zcharpw(pointer p, int side);

// A copy of glue specification p with finite shrink, reporting the first
// such glue of the paragraph; one reference to p is released.
pointer zfiniteshrink(pointer p);

// The line width and indentation of line n of the current paragraph.
scaled line_width_of(halfword n);
scaled line_indent_of(halfword n);
