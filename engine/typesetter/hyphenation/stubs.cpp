#include "engine/typesetter/hyphenation/stubs.h"

integer hyphexceptioncount() { return 0; }
