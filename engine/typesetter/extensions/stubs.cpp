/*
 * Hands the extension command's name to not_yet_built and does nothing else.
 */
#include "engine/typesetter/extensions/stubs.h"

#include "engine/core/diagnostics/errors.h"

void doextension() { not_yet_built("doextension"); }
