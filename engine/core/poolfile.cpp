// The string-pool file (first version).
#include "engine/core/poolfile.h"

#include "engine/core/errors.h"

bool getstringsstarted() { not_yet_built("getstringsstarted"); }
bool readpoolfile(FILE* f) { not_yet_built("readpoolfile"); }
