// The format sequences of tests/e2e/format: the real programs write a
// format in one run and read it in the next, so each sequence runs several
// programs in one folder through tests/e2e/format/sequence.py (the
// single-run cases of that folder run through the end-to-end driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/layout.h"

namespace {

const std::string program = std::string(VYK_BUILD_DATA_DIR) + "/../" VYK_PROGRAM;
const std::string other = std::string(VYK_BUILD_DATA_DIR) + "/../" + (std::string(VYK_PROGRAM) == "halvune" ? "sorvan" : "halvune");

void run_sequence(const std::string& name) {
  if (!std::filesystem::exists(program) || !std::filesystem::exists(other))
    GTEST_SKIP() << "both programs must be built";
  const std::string command = "python3 " VYK_TEST_SOURCE_DIR "/e2e/format/sequence.py --program '" + program +
                              "' --sequence '" VYK_TEST_SOURCE_DIR "/e2e/format/" + name + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(FormatSequences, DefinitionsComeBackInEveryKindOfRunAndTheOtherProgramRefusesThem) {
  run_sequence("roundtrip");
}

TEST(FormatSequences, TheFirstLineTheProgramNameAndTheFallbackChooseTheFormat) { run_sequence("choice"); }

TEST(FormatSequences, FontsComeBackEvenBeyondTheRunsFontLimit) { run_sequence("fonts"); }

TEST(FormatSequences, TheExtendedModeAndItsRegistersAboveTheBaseRangeComeBack) {
  if (!layout::extended) GTEST_SKIP() << "sorvan has no extended mode";
  run_sequence("extended");
}

}  // namespace
