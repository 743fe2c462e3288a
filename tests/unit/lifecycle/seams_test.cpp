// The test seams: start-up connects every one of them to its owner, so a
// seam left at its stand-alone default is a forgotten connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/diagnostics/errors.h"
#include "engine/core/lifecycle/seams.h"
#include "engine/output/endrun.h"

namespace {

TEST(Seams, StartUpLeavesNoSeamAtItsDefault) {
  const error_hooks saved_errors = errhooks;
  const endrun_hooks saved_endrun = endrunhooks;
  errhooks = default_error_hooks();
  endrunhooks = default_endrun_hooks();
  EXPECT_EQ(seams_left_at_default().size(), 15u);  // every seam is counted
  connect_seams();
  EXPECT_EQ(seams_left_at_default(), std::vector<std::string>{});
  EXPECT_EQ(errhooks.endofrun, closefilesandterminate);
  errhooks = saved_errors;
  endrunhooks = saved_endrun;
}

}  // namespace
