// The real program, started as its own process and used through its window by a script, on
// Qt's offscreen platform and on a real X server (Xvfb).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RealProgram.h"

namespace {

using Texts = std::vector<std::string>;

const std::string kAskClose = "Do you want to close the application?";

using ProgramTest = RealProgramTest;

TEST_P(ProgramTest, LogWithAnEmptyTreeIsRefusedAndTheWindowClosesOnlyOnYes) {
  const std::optional<int> code = Run({
      "click Log",
      "answer no",
      "close",
      "report caption",  // the window is still there to be looked at
      "answer yes",
      "close",
  });
  if (!code) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  const std::string& output = run->Output();
  EXPECT_EQ(*code, 16) << output;
  EXPECT_EQ(run->Reported("message"), (Texts{"Please select file to recover data.", kAskClose, kAskClose})) << output;
  EXPECT_EQ(run->Reported("caption"), (Texts{"Kestrune"})) << output;
  // Only the close answered Yes logs its line and opens the product page, after its question.
  EXPECT_EQ(run->Reported("log"), (Texts{"Application has been closed."})) << output;
  ASSERT_EQ(run->Reported("open").size(), 1u) << output;
  EXPECT_NE(run->Reported("open")[0].find("kestrune-help.html"), std::string::npos) << output;
  EXPECT_LT(run->Position("caption: Kestrune"), run->Position("step: answer yes")) << output;
  EXPECT_LT(run->Position("step: answer yes"), run->Position("log: Application has been closed.")) << output;
}

TEST_P(ProgramTest, AStepThatCannotBeDoneEndsTheRunWithCode3) {
  const std::optional<int> code = Run({"click About", "press OK", "click Export"});
  if (!code) GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  EXPECT_EQ(*code, 3) << run->Output();
  EXPECT_EQ(run->Reported("step"), (Texts{"click About", "press OK"})) << run->Output();
  EXPECT_EQ(run->Reported("script failed"), (Texts{"line 3: click Export: no ribbon button has this label"}))
      << run->Output();
}

TEST_P(ProgramTest, AWaitEndsTheRunAtTheStepLimitTheEnvironmentSets) {
  // Benchmarks whose scan or save takes longer than the 120 s limit raise it; here it is
  // lowered, so that the wait fails long before the run's own limit.
  environment["KESTRUNE_TEST_STEP_LIMIT_S"] = "1";
  environment["KESTRUNE_TEST_SCRIPT"] = home.WriteScript({"wait-log a line that never comes"});
  run = std::make_unique<Program>(environment);
  ASSERT_TRUE(run->Started());
  const int code = run->Finish(std::chrono::seconds(60));
  if (GetParam() == "xcb" && run->Output().find("kestrune: main window shown") == std::string::npos) {
    GTEST_SKIP() << "Qt cannot reach the X server here: " << run->Output();
  }
  EXPECT_EQ(code, 3) << run->Output();
  const Texts failed = run->Reported("script failed");
  ASSERT_EQ(failed.size(), 1u) << run->Output();
  EXPECT_EQ(failed[0].rfind("line 1: wait-log a line that never comes: ", 0), 0u) << failed[0];
}

INSTANTIATE_TEST_SUITE_P(WindowSystems, ProgramTest, ::testing::Values("offscreen", "xcb"),
                         RealProgramTest::WindowSystemName);

}  // namespace
