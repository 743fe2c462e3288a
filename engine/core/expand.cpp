// Expansion and macro calls (first version: interfaces only).
#include "engine/core/expand.h"

#include "engine/core/errors.h"

// The expansion routines end the run through not_yet_built; only the per-run reset and the empty
// hook connection return to their caller.
pointer pstack[9] = {};
uint8_t longstate = 0;
int32_t expanddepth = 0;
pointer curmark[5] = {null, null, null, null, null};

void expand() { not_yet_built("expand"); }
void macrocall() { not_yet_built("macrocall"); }
void insertrelax() { not_yet_built("insertrelax"); }
void getxtoken() { not_yet_built("getxtoken"); }
void xtoken() { not_yet_built("xtoken"); }
void getxorprotected() { not_yet_built("getxorprotected"); }
void initialize_expand() {
  longstate = 0;
  expanddepth = 0;
  // The reference makes this write the array itself; pstack is not reset here.
  for (pointer& m : curmark) m = null;
}
void connect_expand_hooks() {}
