// What the page builder and the block splitter share: the cost values of a
// break, the legal-break test after glue, the repair of glue that shrinks
// infinitely, and the tail of the contribution list.
#pragma once

#include "engine/core/arith/arith.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/tables/nest.h"

constexpr integer awful_bad = 07777777777;  // a break that cannot be taken
constexpr integer inf_penalty = 10000;      // a penalty that forbids the break
constexpr integer eject_penalty = -10000;   // a penalty that forces it
constexpr integer deplorable = 100000;      // the cost of a break worse than inf_bad

// Glue after node p is a legal break: p is neither math, glue, kern nor penalty.
inline bool precedes_break(pointer p) { return type(p) < nodetype::math; }

// Glue node p gets a copy of its specification with finite shrink order;
// the old one loses a reference. Returns the new specification.
inline pointer finite_shrink_copy(pointer p) {
  const pointer g = glueptr(p);
  const pointer r = znewspec(g);
  setshrinkorder(r, glueorders::normal);
  zdeleteglueref(g);
  setglueptr(p, r);
  return r;
}

// The tail of the contribution list is the outermost nest level's tail.
inline void set_contrib_tail(pointer p) {
  if (nestptr == 0)
    tail() = p;
  else
    nest[0].tailfield = p;
}
