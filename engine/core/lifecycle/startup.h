// The start-up sequence: size variables, table allocation, the internal
// constant check, initial values, pool and primitives in INI mode, the
// banner, the first line, the extended-mode switch, the format, and the
// hand-over to the main loop and the end of the run.
//
// Owns: bounddefault, boundname, formatident, Ozramode, maxregnum,
// maxreghelpline.
// Writes nearly every module's state through their initializers.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- set at start-up ----
extern int32_t bounddefault;      // default of the size variable being read
extern const char* boundname;     // its configuration name
// ---- set at start-up, kept in the format ----
extern strnumber formatident;     // format identification; 0 none yet, the INI one before a load
extern int32_t Ozramode;          // 1 when halvune's extended mode is on
extern int32_t maxregnum;         // largest register number (255 or 32767)
extern strnumber maxreghelpline;  // help line naming that limit

// Reads a size variable: default first, then the configuration value when
// it is a usable number (else a warning on standard error).
void setupboundvariable(int32_t* var, const char* name, int32_t dflt);

// Reads the 25 size variables and clamps them.
void read_size_variables();
// The internal-constant check: 0, or the number of the last failing case.
int32_t internal_constant_case();

// Runs the whole engine: start-up, the main loop, the end of the run. Does not return.
[[noreturn]] void mainbody();
