// Building token lists (see toklists.h for what the module owns).
#include "engine/core/toklists.h"

#include "engine/core/errors.h"

// Keeps the sixteen read streams and sets every slot to null at start-up; the token-list routines
// beside them pass their own name to not_yet_built and do nothing else.
FILE* readfile[16] = {};

pointer zstrtoks(int32_t) { not_yet_built("zstrtoks"); }
pointer thetoks() { not_yet_built("thetoks"); }
void insthetoks() { not_yet_built("insthetoks"); }
void convtoks() { not_yet_built("convtoks"); }
pointer zscantoks(bool, bool) { not_yet_built("zscantoks"); }
void zreadtoks(integer, pointer, halfword) { not_yet_built("zreadtoks"); }
void scangeneraltext() { not_yet_built("scangeneraltext"); }

void initialize_toklists() {
  for (FILE*& f : readfile) f = nullptr;
}
