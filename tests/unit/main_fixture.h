// Test support for the main loop and the end of the run: a registered INI
// table with the usual categories on top of the scanner fixture (batch
// interaction, the transcript in a temporary file), and every module the
// loop dispatches to at its start values.
#pragma once

#include "engine/core/conditionals.h"
#include "engine/core/eqtb.h"
#include "engine/core/expand.h"
#include "engine/core/memory.h"
#include "engine/core/nest.h"
#include "engine/core/primitives.h"
#include "engine/core/scanning.h"
#include "engine/core/tracing.h"
#include "engine/typesetter/assign.h"
#include "engine/typesetter/maincontrol.h"
#include "scanner_fixture.h"

namespace main_fixture {

inline void fresh_engine() {
  scanner_fixture::fresh_scanner_state();
  memtop = memmax = 100000;
  allocate_main_memory();
  initialize_memory_ini();
  allocate_eqtb_ini();
  initialize_eqtb();
  initialize_eqtb_ini();
  allocate_nest();
  initialize_nest();
  initialize_scanning();
  initialize_expand();
  initialize_conditionals();
  initialize_assign();
  initialize_maincontrol();
  initialize_tracing();
  initprim();
  scanner_fixture::document_categories();
  set_int_par(layout::intpar::end_line_char, '\r');
  connect_inputstack_hooks();
  connect_expand_hooks();
  connect_conditionals_hooks();
  connect_tracing_hooks();
  mainhooks = default_main_hooks();
}

}  // namespace main_fixture
