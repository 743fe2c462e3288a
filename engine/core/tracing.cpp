// Command names and tracing displays (first version: stops loudly).
#include "engine/core/tracing.h"

#include "engine/core/errors.h"

// The display and naming routines here hand their own name to not_yet_built and touch no other
// state. The start-up reset puts shownmode back to 0 and leaves oldsetting as it is, while
// connecting the hooks changes nothing.
int oldsetting = 0;
int32_t shownmode = 0;

void begindiagnostic() { not_yet_built("begindiagnostic"); }
void zenddiagnostic(bool) { not_yet_built("zenddiagnostic"); }
void zprintparam(integer) { not_yet_built("zprintparam"); }
void zprintlengthparam(integer) { not_yet_built("zprintlengthparam"); }
void zprintcmdchr(quarterword, halfword) { not_yet_built("zprintcmdchr"); }
void zshoweqtb(pointer) { not_yet_built("zshoweqtb"); }
void printmeaning() { not_yet_built("printmeaning"); }
void showcurcmdchr() { not_yet_built("showcurcmdchr"); }
void showcontext() { not_yet_built("showcontext"); }
strnumber primitive_name(int32_t, int32_t) { not_yet_built("primitive_name"); }
void initialize_tracing() { shownmode = 0; }
void connect_tracing_hooks() {}
