// What this build is: the program's name in its two spellings, its build
// check value (the last line of its pool file and the first item of every
// format it writes), and the file names that differ between the programs.
#pragma once

#include <cstdint>

namespace buildinfo {
extern const char* const program;        // "halvune" or "sorvan"
extern const char* const program_title;  // "Halvune" or "Sorvan"
extern const char* const pool_name;      // "halvune.pool" or "sorvan.pool"
extern const char* const format_ext;     // ".ofmt" or ".fmt"
extern const int32_t check_value;        // nine digits, fixed when the pool is generated
}  // namespace buildinfo
