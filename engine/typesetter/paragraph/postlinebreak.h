// The lines of a paragraph: the breaks the line breaker chose become line
// boxes on the enclosing vertical list, with the interline glue, the
// material that packaging moves out of the lines, and the penalties
// between lines.
//
// Owns: justbox.
// Reads: the breaks (bestbet, bestline) and line widths of linebreak.h,
// the paragraph under temphead(), the skips, protrusion codes and
// penalties of the table of equivalents. Writes: the current (vertical)
// list, its previous-graf value and, in the extended mode, its saved
// direction stack (auxptr); adjusttail and preadjusttail while a line is
// packed.
#pragma once

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern pointer justbox;  // the line box made last

// Builds the lines; d: a display follows the paragraph (its widow penalties apply).
void zpostlinebreak(bool d);
