// The mode-independent commands (first version: every routine stops
// loudly until it is written).
#include "engine/typesetter/modeind.h"

#include "engine/core/errors.h"

bool longhelpseen = false;

namespace {
void showsavegroups_pending() { not_yet_built("showsavegroups"); }
}  // namespace

modeind_hooks default_modeind_hooks() {
  modeind_hooks h;
  h.showsavegroups = showsavegroups_pending;
  return h;
}
// Filled during static initialisation, before main; initialisers in other files cannot count on it
// being set yet.
modeind_hooks modeindhooks = default_modeind_hooks();

void openorclosein() { not_yet_built("openorclosein"); }
void issuemessage() { not_yet_built("issuemessage"); }
void shiftcase() { not_yet_built("shiftcase"); }
void showwhatever() { not_yet_built("showwhatever"); }
void giveerrhelp() { not_yet_built("giveerrhelp"); }

// The initialiser of longhelpseen acts once per process, so a further run needs this reset.
void initialize_modeind() { longhelpseen = false; }
// Assigns only this one member and leaves the rest of errhooks as it was.
void connect_modeind_hooks() { errhooks.giveerrhelp = giveerrhelp; }
