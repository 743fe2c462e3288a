// Stubs of hyphenation. The hyphenation module replaces each body here by
// the real routine (same name, same signature) and removes it.
#pragma once

#include "engine/core/memory/memword.h"

// Hyphenation exceptions stored, for the statistics. Stub: 0.
integer hyphexceptioncount();
