/*
 * The end of a run can call closewritestreams without any effect.
 */
#include "engine/output/writes/stubs.h"

void closewritestreams() {}
