// Stand-ins of pending.h: each stops loudly until its owner lands.
#include "engine/typesetter/page/pending.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/tables/nest.h"

integer deadcycles = 0;

pointer zvpackage(pointer, scaled, int32_t, scaled) { not_yet_built("zvpackage"); }
void zshipout(pointer) { not_yet_built("zshipout"); }
// Outside horizontal mode there is no paragraph to end.
void endgraf() {
  if (mode() == listmode::horizontal) not_yet_built("endgraf");
}
