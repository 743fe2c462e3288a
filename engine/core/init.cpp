// The initial values of the engine tables (first version).
#include "engine/core/init.h"

#include "engine/core/errors.h"

void initialize() { not_yet_built("initialize"); }
