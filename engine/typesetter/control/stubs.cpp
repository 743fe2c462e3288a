/*
 * Stops the run, naming the routine, when open groups are to be shown.
 */
#include "engine/typesetter/control/stubs.h"

#include "engine/core/diagnostics/errors.h"

void showsavegroups() { not_yet_built("showsavegroups"); }
