#pragma once
// Window tests that need a real X display (focus, activation, the window system's key delivery, a
// screenshot) run themselves again on the test program's virtual X server (tests/XvfbDisplay.h) when
// the program has none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/XvfbDisplay.h"

// Runs the current test again in this program on the virtual X server when this process has no X
// display: true when it did (the test's verdict is that run's), false when the test is to run here.
// The test programs' application takes Qt's offscreen platform unless QT_QPA_PLATFORM names another.
inline bool RanUnderXvfb() {
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform && std::string_view(Platform).starts_with("xcb")) return false;
  const std::string Display = XvfbDisplay();
  if (Display.empty()) return true;
  const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string Cmd = OnDisplay(Display) + "LSAN_OPTIONS=suppressions='" + XcbLeakSuppressions() + "' /proc/" +
                          std::to_string(getpid()) + "/exe --gtest_filter=" + Test->test_suite_name() + "." +
                          Test->name();
  const int Status = std::system(Cmd.c_str());
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Cmd;
  return true;
}
