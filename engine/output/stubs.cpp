/*
 * Both functions answer 0: no format fixed, no page shipped.
 */
#include "engine/output/stubs.h"

integer fixedoutput() { return 0; }
integer totalpages() { return 0; }
