/*
 * Each routine here passes a short text to not_yet_built and has no return statement, so control
 * must not come back from that call.
 */
#include "engine/output/pdf/stubs.h"

#include "engine/core/diagnostics/errors.h"

integer pdflastvalue([[maybe_unused]] int32_t code) { not_yet_built("pdflastobj"); }
raw_object_view rawobject([[maybe_unused]] integer objnum) { not_yet_built("the raw object record"); }
object_size objectsize([[maybe_unused]] quarterword kind, [[maybe_unused]] integer objnum) {
  not_yet_built("the form and image records");
}
void badaction() { not_yet_built("zpdferror"); }
