// The tests' virtual X server start (tests/Xvfb.h): a server that cannot start, or never listens,
// fails with its own words, the latter once the test's time is up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/TestTemp.h"
#include "tests/Xvfb.h"

TEST(XvfbStart, AServerThatDoesNotListenFailsWithItsOwnWords) {
  using namespace std::chrono;
  struct {
    const char* Name;
    const char* Script;  // stands for Xvfb
    const char* Said;
  } const Cases[] = {
      {"ends", "echo 'Fatal server error: no screens' >&2; exit 1", "Xvfb ended at its start"},
      {"hangs", "echo 'Fatal server error: no screens' >&2; exec sleep 600", "Xvfb did not listen within the 1 s"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestTempFiles Temp;
    const std::string Program = Temp.Path("Xvfb");
    std::ofstream(Program) << "#!/bin/sh\n" << C.Script << "\n";
    ASSERT_EQ(0, chmod(Program.c_str(), 0700));
    const auto Started = steady_clock::now();
    TXvfb Server(640, 480, Started + seconds(1), Program);
    EXPECT_LT(steady_clock::now() - Started, seconds(30)) << "the deadline was not kept";
    EXPECT_EQ("", Server.Display());
    EXPECT_NE(std::string::npos, Server.Error().find(C.Said)) << Server.Error();
    EXPECT_NE(std::string::npos, Server.Error().find("Fatal server error: no screens")) << Server.Error();
  }
}
