/*
 * Runs the tables' own checkers one after another and passes the first argument of a failed one to
 * check_failed as its name. Both entry points return at once unless checks are compiled in and
 * invariant_checks_active is set.
 */
#include "engine/core/lifecycle/invariants.h"

#include <string>

#include "engine/core/diagnostics/check.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/tables/eqtb.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/save.h"
#include "engine/core/tables/sparse.h"
#include "engine/typesetter/page/page.h"

namespace {
void require(bool holds, const char* what) {
  if (!holds) check_failed(what, __FILE__, __LINE__);
}
// The reason is taken by reference because callers let the checker fill that same string in the
// first argument; a by-value copy could be made before the text is written.
void require_with_reason(bool holds, const char* what, const std::string& why) {
  if (!holds) check_failed((std::string(what) + ": " + why).c_str(), __FILE__, __LINE__);
}
}  // namespace

bool invariant_checks_active = false;

void check_group_invariants() {
  if constexpr (!checks::enabled) return;
  if (!invariant_checks_active) return;
  require(save_check_invariants(), "save stack");
  require(nest_check_invariants(), "semantic nest");
  require(inputstack_check_invariants(), "input stack");
  require(eqtb_check_hash(), "hash");
  if constexpr (layout::extended) require(check_sparse(), "sparse registers");
  std::string why;
  require_with_reason(page_check_invariants(&why), "current page", why);
}

void check_run_invariants() {
  if constexpr (!checks::enabled) return;
  if (!invariant_checks_active) return;
  check_group_invariants();
  std::string why;
  require_with_reason(check_memory(&why), "main memory", why);
}
