// The start-up sequence (first version).
#include "engine/core/startup.h"

#include "engine/core/errors.h"

// Holds the start-up settings, with maxregnum at 255 and the others zero or null, beside start-up
// routines that stop in not_yet_built.
int32_t bounddefault = 0;
const char* boundname = nullptr;
int32_t Ozramode = 0;
int32_t maxregnum = 255;
strnumber maxreghelpline = 0;

void setupboundvariable(int32_t* var, const char* name, int32_t dflt) { not_yet_built("setupboundvariable"); }
void read_size_variables() { not_yet_built("read_size_variables"); }
int32_t internal_constant_case() { not_yet_built("internal_constant_case"); }
// Declared [[noreturn]] in the header, so control must never reach the closing brace.
void mainbody() { not_yet_built("mainbody"); }
