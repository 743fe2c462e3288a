// Stand-ins for the routines of packaging, list building and ship-out that
// the page builder calls and that other modules own. Each stops the run
// loudly, naming the missing routine; each goes when its owner lands.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// Packaging modes: to a given size, or the natural size plus a given amount.
namespace packmode {
constexpr int32_t exactly = 0, additional = 1;
}

extern integer deadcycles;  // page routines run since the last page was emitted

// Packs vertical list p to height h (mode m) with depth limit l.
pointer zvpackage(pointer p, scaled h, int32_t m, scaled l);
// Emits box p as a page and frees it.
void zshipout(pointer p);
// Ends the paragraph being built, if any.
void endgraf();
