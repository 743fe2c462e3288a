/*
 * Answers for an empty page with constants, empty bodies and tests of two list heads; requests
 * that need real page state end in not_yet_built.
 */
#include "engine/typesetter/page/stubs.h"

#include "engine/core/diagnostics/errors.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"

bool pageempty() { return link(pagehead()) == null; }
integer deadcycles() { return 0; }
void resetdeadcycles() {}
void buildpage() {
  if (link(contribhead()) == null) return;
  not_yet_built("buildpage");
}
// The call must not return: no value follows it, and running off the end would be undefined
// behaviour.
integer pagelast([[maybe_unused]] int32_t which) { not_yet_built("lastpenalty"); }
scaled pagedimen([[maybe_unused]] int32_t m) { not_yet_built("pagesofar"); }
integer pageinteger([[maybe_unused]] int32_t m) { not_yet_built("deadcycles"); }
void setpagedimen([[maybe_unused]] int32_t m, [[maybe_unused]] scaled v) { not_yet_built("page totals (pagesofar)"); }
void setpageinteger([[maybe_unused]] int32_t m, [[maybe_unused]] integer v) {
  not_yet_built("page integers (deadcycles, insertpenalties)");
}
void showpage() {}
void flushdiscards() {}
// Writable, so false is only its starting value.
bool outputactive = false;
pointer zvsplit([[maybe_unused]] integer n, [[maybe_unused]] scaled h) { not_yet_built("zvsplit"); }
