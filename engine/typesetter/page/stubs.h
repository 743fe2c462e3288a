// Stubs of the page builder: what other modules read from it or hand to
// it before it exists. Where a plausible value is known (no page yet, no
// dead cycles) the stub gives it; otherwise it stops with the "not yet
// built" report. The page builder replaces each body here by the real
// routine (same name, same signature) and removes it from this file.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// The current page is empty (its tail is the page head). Stub: the page
// head has nothing after it.
bool pageempty();
// Output routines run without a ship-out. Stub: 0.
integer deadcycles();
// A page was shipped: the count of dead cycles starts again. Stub: nothing
// (no output routine can run yet).
void resetdeadcycles();
// Moves the contribution list to the page. Stub: nothing when the
// contribution list is empty, a stop otherwise.
void buildpage();
// What left the outer vertical list last: the penalty (0), kern (1), glue
// (2: a specification, or null) and the node kind (3). Stub: stops.
integer pagelast(int32_t which);
// Page dimension m (0 goal .. 7 depth) and the page integers (0 dead
// cycles, 1 insertion penalties), read and set. Stubs: stop.
scaled pagedimen(int32_t m);
integer pageinteger(int32_t m);
void setpagedimen(int32_t m, scaled v);
void setpageinteger(int32_t m, integer v);
// The page builder's part of the activity display of the outermost level
// (the current page, its totals and goal, the insertions). Stub: nothing.
void showpage();
// Releases the page and split discards. Stub: nothing (none exist).
void flushdiscards();
// An output routine is running. Stub: false (none runs before the page
// builder exists); the page builder makes it its own global.
extern bool outputactive;
// The top of vertical block register n split off to height h. Stub: stops.
pointer zvsplit(integer n, scaled h);
