/*
 * Reaching insertvtemplate stops the run with a message naming alignment templates.
 */
#include "engine/typesetter/align/stubs.h"

#include "engine/core/diagnostics/errors.h"

void insertvtemplate() { not_yet_built("alignment templates"); }
