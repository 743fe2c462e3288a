/*
 * The one definition reports through not_yet_built instead of returning a badness.
 */
#include "engine/typesetter/pack/stubs.h"

#include "engine/core/diagnostics/errors.h"

integer lastbadness() { not_yet_built("lastbadness"); }
