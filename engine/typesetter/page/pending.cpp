// Stand-ins of pending.h: each stops loudly until its owner lands.
#include "engine/typesetter/page/pending.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/tables/nest.h"

pointer zvpackage(pointer, scaled, int32_t, scaled) { not_yet_built("zvpackage"); }
// Outside horizontal mode there is no paragraph to end.
void endgraf() {
  if (mode() == listmode::horizontal) not_yet_built("endgraf");
}
