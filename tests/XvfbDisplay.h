#pragma once
// The virtual X server of a test program (tests/Xvfb.h): one for all its tests, started on first use
// with a screen of XvfbWidth x XvfbHeight and ended with the program. A test that needs a display
// takes it from here, whether it draws on it itself, runs a program or a script on it, or runs itself
// again on it (tests/XvfbRun.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/TestDeadline.h"
#include "tests/Xvfb.h"

inline constexpr int XvfbWidth = 1024, XvfbHeight = 768;

// ":N" of the running server; fails the calling test, with the server's words, and returns empty
// when it could not start.
inline std::string XvfbDisplay() {
  static const TXvfb Server(XvfbWidth, XvfbHeight, TestDeadline());
  EXPECT_EQ(Server.Error(), "") << "the virtual X server";
  return Server.Display();
}

// The start of a shell command that runs a program on Display with Qt's X11 platform and this test's
// deadline: "env ... " (the program and its arguments follow). MOR_WAIT_SECONDS tells a script how
// long it may wait for a window.
inline std::string OnDisplay(const std::string& Display) {
  return "env -u WAYLAND_DISPLAY DISPLAY='" + Display + "' QT_QPA_PLATFORM=xcb " + TestDeadlineEnv() +
         " MOR_WAIT_SECONDS=" + std::to_string(TestSecondsLeft()) + " ";
}
