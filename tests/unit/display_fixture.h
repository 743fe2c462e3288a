// Test support for the node, token-list and tracing displays: the scanner's
// state (main memory, table of equivalents, input stack, transcript), the
// null font named, wide print lines, and a way to catch what a display
// writes to the transcript (the full display builds its nesting prefix in
// the string pool, so it cannot print into the pool itself).
#pragma once

#include <functional>
#include <string>

#include "engine/core/display.h"
#include "engine/core/eqtb.h"
#include "engine/core/layout.h"
#include "engine/core/memory.h"
#include "engine/core/nodes.h"
#include "engine/core/print.h"
#include "engine/core/sizes.h"
#include "engine/core/startup.h"
#include "engine/core/tracing.h"
#include "pool_strings.h"
#include "scanner_fixture.h"

namespace display_fixture {

inline void fresh_display_state() {
  scanner_fixture::fresh_scanner_state();
  maxprintline = 250;
  fontmax = 100;
  sethashtext(layout::font_id_base, txt::prim_nofont);
  displayhooks = default_display_hooks();
  initialize_display();
  initialize_tracing();
  Ozramode = 0;
}

inline void restore_state() {
  displayhooks = default_display_hooks();
  Ozramode = 0;
  scanner_fixture::restore_default_hooks();
}

// What body writes to the transcript (selector log only), from a fresh line.
inline std::string logged(const std::function<void()>& body) {
  const std::string before = scanner_fixture::transcript();
  const int saved = selector;
  selector = sel::log_only;
  fileoffset = 0;
  body();
  selector = saved;
  return scanner_fixture::transcript().substr(before.size());
}

// What body prints into the pool (no line ends there).
inline std::string printed(const std::function<void()>& body) { return pool_fixture::printed_to_pool(body); }

}  // namespace display_fixture
