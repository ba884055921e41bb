#pragma once
// Window tests that need a real X display (focus, activation, the window system's key delivery) run
// themselves again under Xvfb when the test program has none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>

// Runs the current test again in this program under Xvfb when this process has no X display: true
// when it did (the test's verdict is that run's), false when the test is to run here.
inline bool RanUnderXvfb() {
  if (QGuiApplication::platformName() == "xcb") return false;
  EXPECT_EQ(std::system("bash '" MOR_SOURCE_DIR "/scripts/deps.sh' >/dev/null"), 0) << "xvfb-run";
  const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string Cmd = "env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LSAN_OPTIONS=suppressions='" MOR_SOURCE_DIR
                          "/tests/ppreport/forms/xcb-leaks.supp' xvfb-run -a -s '-screen 0 1024x768x24' /proc/" +
                          std::to_string(getpid()) + "/exe --gtest_filter=" + Test->test_suite_name() + "." +
                          Test->name();
  const int Status = std::system(Cmd.c_str());
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Cmd;
  return true;
}
