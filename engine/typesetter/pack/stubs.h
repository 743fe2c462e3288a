// Stubs of packaging (hpack and vpack). The packager replaces each body
// here by the real routine (same name, same signature) and removes it.
#pragma once

#include "engine/core/memory/memword.h"

// Badness of the last box packaged. Stub: stops.
integer lastbadness();
