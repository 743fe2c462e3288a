// Test support for main memory and nodes: a fresh INI memory, the checker's
// verdict as text, and the set-up for tests that watch the engine stop.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/memory.h"
#include "engine/core/print.h"
#include "pool_fixture.h"

namespace memory_fixture {

// A fresh INI main memory of top + 1 words, with extra_top words above memtop.
inline void fresh_memory(pointer top, pointer extra_top = 0) {
  memmin = 0;
  memtop = top;
  memmax = top + extra_top;
  allocate_main_memory();
  initialize_memory_ini();
}

// "clean", or the checker's description of the first fault.
inline std::string problem() {
  std::string why;
  return check_memory(&why) ? "clean" : why;
}

// A string pool and the error routine in scroll mode, so that an overflow
// or internal error prints its report and ends the run with status 1.
inline void prepare_for_stop() {
  pool_fixture::fresh_print_state();
  initialize_errors();
  interaction = mode_interaction::scroll;
  history = hist::spotless;
  logopened = false;
  errhooks = default_error_hooks();
}

// The engine's reports go to the terminal; in a death test the terminal is
// sent to standard error, where EXPECT_EXIT looks.
inline void terminal_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace memory_fixture
