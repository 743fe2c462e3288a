// Stubs of the shared ship-out. The ship-out module replaces each body
// here by the real routine (same name, same signature) and removes it.
#pragma once

#include "engine/core/memory/memword.h"

// The output format fixed at the first page (positive: PDF, 0: not fixed
// yet). Stub: 0.
integer fixedoutput();
// Pages shipped so far. Stub: 0.
integer totalpages();
