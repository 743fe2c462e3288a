// Primitive registration (first version: the row table; registration
// itself follows once the table of equivalents is in place).
#include "engine/core/primitives.h"

#include "engine/core/errors.h"
#include "engine/core/layout.h"
#include "pool_strings.h"

const primitive_row primitive_rows[] = {
#include "primitive_rows.inc"
};
const size_t primitive_row_count = sizeof(primitive_rows) / sizeof(primitive_rows[0]);

pointer parloc = 0;
halfword partoken = 0;
pointer writeloc = 0;
bool quilbenabledp = false;

size_t extended_row_count() {
  if (!layout::extended) return 0;
  size_t n = 0;
  for (const primitive_row& r : primitive_rows)
    if (r.avail == prim_avail::extended) ++n;
  return n;
}

void zprimitive(strnumber s, quarterword c, halfword o) { not_yet_built("zprimitive"); }
void initprim() { not_yet_built("initprim"); }
void register_extended_primitives() { not_yet_built("register_extended_primitives"); }

void initialize_primitives() { quilbenabledp = false; }
