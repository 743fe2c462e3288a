// Assignments and definitions (first version: every routine stops loudly
// until it is written).
#include "engine/typesetter/assign.h"

#include "engine/core/errors.h"

// Zero means that no token waits; initialize_assign restores this for each run.
halfword aftertoken = 0;

namespace {
[[noreturn]] void sparse_pending() { not_yet_built("sparse registers"); }
// No return value is needed because sparse_pending does not return.
pointer find_pending(int32_t, integer, bool) { sparse_pending(); }
void ptr_pending(pointer, halfword) { sparse_pending(); }
void ref_pending(pointer) { sparse_pending(); }
void pagedimen_pending(int32_t, scaled) { not_yet_built("page totals"); }
void pageint_pending(int32_t, integer) { not_yet_built("page integers"); }
}  // namespace

assign_hooks default_assign_hooks() {
  assign_hooks h;
  // Each hook set here gets a routine that stops with a message, so a call through it does not
  // meet an empty pointer.
  h.findsaelement = find_pending;
  // One body serves the four definition hooks, local and global, since their parameter types
  // agree.
  h.sadef = ptr_pending;
  h.gsadef = ptr_pending;
  h.sawdef = ptr_pending;
  h.gsawdef = ptr_pending;
  h.addsaref = ref_pending;
  h.deletesaref = ref_pending;
  h.setpagedimen = pagedimen_pending;
  h.setpageinteger = pageint_pending;
  return h;
}
assign_hooks assignhooks = default_assign_hooks();

// From here on each command routine stops with its own name, so the message tells which one the
// run needed.
void prefixedcommand() { not_yet_built("prefixedcommand"); }
void getrtoken() { not_yet_built("getrtoken"); }
void trapzeroglue() { not_yet_built("trapzeroglue"); }
void zdoregistercommand(int32_t) { not_yet_built("zdoregistercommand"); }
void alteraux() { not_yet_built("alteraux"); }
void alterprevgraf() { not_yet_built("alterprevgraf"); }
void alterpagesofar() { not_yet_built("alterpagesofar"); }
void alterinteger() { not_yet_built("alterinteger"); }
void alterboxdimen() { not_yet_built("alterboxdimen"); }
void znewfont(int32_t) { not_yet_built("znewfont"); }
void newinteraction() { not_yet_built("newinteraction"); }
void doassignments() { not_yet_built("doassignments"); }

void initialize_assign() { aftertoken = 0; }
