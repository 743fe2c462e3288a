// Stubs of line breaking. The paragraph module replaces each body here by
// the real routine (same name, same signature) and removes it.
#pragma once

// Breaks the paragraph of the current list into lines (d: it is interrupted
// by a display). Stub: stops.
void zlinebreak(bool d);
