/*
 * Defines a line breaker that breaks nothing and only names itself to not_yet_built.
 */
#include "engine/typesetter/paragraph/stubs.h"

#include "engine/core/diagnostics/errors.h"

// The attribute keeps unread d from raising a warning.
void zlinebreak([[maybe_unused]] bool d) { not_yet_built("zlinebreak"); }
