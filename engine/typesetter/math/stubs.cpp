#include "engine/typesetter/math/stubs.h"

#include "engine/core/diagnostics/errors.h"

bool removeenddir() { not_yet_built("removeendM"); }
void restoreenddir() { not_yet_built("insertendM"); }
