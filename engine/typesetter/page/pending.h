// Stand-ins for the routines of packaging and list building that
// the page builder calls and that other modules own. Each stops the run
// loudly, naming the missing routine; each goes when its owner lands.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"
#include "engine/output/shipout.h"  // zshipout

// Packaging modes: to a given size, or the natural size plus a given amount.
namespace packmode {
constexpr int32_t exactly = 0, additional = 1;
}

// Packs vertical list p to height h (mode m) with depth limit l.
pointer zvpackage(pointer p, scaled h, int32_t m, scaled l);
// Ends the paragraph being built, if any.
void endgraf();
