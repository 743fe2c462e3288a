// Stubs of the control module: routines that need the lists, boxes,
// alignments and math before they can be written. Each is replaced (same
// name, same signature) by whoever builds what it needs, and removed here.
#pragma once

// Extended mode: the open groups, innermost first, each with the command
// that opened it. Stub: stops.
void showsavegroups();
