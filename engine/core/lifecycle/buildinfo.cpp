// The build's identity, chosen by the VYK_EXTENDED switch.
#include "engine/core/lifecycle/buildinfo.h"

#include "build_check.h"
#include "engine/core/layout.h"

namespace buildinfo {
const char* const program = layout::extended ? "halvune" : "sorvan";
const char* const program_title = layout::extended ? "Halvune" : "Sorvan";
const char* const pool_name = layout::extended ? "halvune.pool" : "sorvan.pool";
// The length, 5 or 4 with the dot, is what openfmtfile subtracts from formatdefaultlength.
const char* const format_ext = layout::extended ? ".ofmt" : ".fmt";
// A format whose first item differs is refused before walk_header allocates any table.
const int32_t check_value = layout::extended ? halvune_check_value : sorvan_check_value;
}  // namespace buildinfo
