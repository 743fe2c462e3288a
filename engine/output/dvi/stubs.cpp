/*
 * Closing open pages returns silently; finishing the file stops the run.
 */
#include "engine/output/dvi/stubs.h"

#include "engine/core/diagnostics/errors.h"

void closedvipages() {}
void finishdvifile() { not_yet_built("DVI postamble"); }
