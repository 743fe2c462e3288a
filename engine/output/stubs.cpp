#include "engine/output/stubs.h"

#include "engine/core/diagnostics/errors.h"

integer fixedoutput() { return 0; }
integer totalpages() { return 0; }
void zshipout([[maybe_unused]] pointer p) { not_yet_built("zshipout"); }
