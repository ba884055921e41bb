// The mail program the reporter starts, seen on the screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "exceptions/deliver/TarvikMail.h"
#include "exceptions/deliver/TarvikMailWindow.h"
#include "platform/classes/ScopeGuard.h"
#include "tests/exceptions/ChildProcess.h"
#include "tests/exceptions/MailClientStubs.h"
#include "tests/exceptions/ReporterTestSupport.h"
#include "tests/exceptions/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;

// Ends every process of the group a stub wrote to File.
void EndGroup(const std::string& File) {
  int Group = std::atoi(ReadFile(File).c_str());
  if (Group > 0) ::kill(-Group, SIGTERM);
}

// The ids the window child wrote to File ("tool" and "main"), waited for up to 10 s.
std::map<std::string, unsigned long> WindowIds(const std::string& File) {
  std::map<std::string, unsigned long> R;
  for (int I = 0; I < 200 && !FileExists(File); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::istringstream In(ReadFile(File));
  std::string Name;
  unsigned long Id;
  while (In >> Name >> Id) R[Name] = Id;
  return R;
}

bool Maximised(const std::vector<std::string>& States) {
  auto Has = [&](const char* S) { return std::find(States.begin(), States.end(), S) != States.end(); };
  return Has("_NET_WM_STATE_MAXIMIZED_VERT") && Has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

class TarvikMailWindow : public TMailClientStubs {
protected:
  // Started while the path still finds it.
  static void SetUpTestSuite() { XvfbDisplay(); }
};

// The launcher that starts the mail program and ends, and the mail program started itself: either
// way its main window, not its tool window nor another program's, comes to the front maximised,
// and the reporter goes on as soon as it is there.
TEST_F(TarvikMailWindow, TheProgramsMainWindowIsShownMaximisedOnTop) {
  std::string Display = XvfbDisplay();
  ASSERT_FALSE(Display.empty());
  TEnvScope D("DISPLAY", Display);
  TWindowManager Wm(Display);
  ASSERT_TRUE(Wm.Ready()) << "openbox (scripts/deps.sh installs it)";
  const std::string Child = MOR_MAIL_WINDOW_CHILD;
  struct {
    const char* Name;
    std::string Then;
  } Cases[] = {
      {"launcher", "echo $$ > '" + Dir + "/group'\n'" + Child + "' '" + Dir + "/windows' 300 &"},
      {"program", "echo $$ > '" + Dir + "/group'\nexec '" + Child + "' '" + Dir + "/windows' 300"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove(Dir + "/windows");
    // Another program's window, opened last, is in front before the mail.
    TChildProcess Other = StartProgram(Child, {Dir + "/other", "0"});
    TFinally EndOther([&] {
      ::kill(Other.Pid, SIGTERM);
      WaitChild(Other);
      fs::remove(Dir + "/other");
    });
    std::map<std::string, unsigned long> OtherIds = WindowIds(Dir + "/other");
    ASSERT_EQ(OtherIds.size(), 2u);
    Stub("xdg-email", 0, C.Then);
    TFinally EndMail([&] { EndGroup(Dir + "/group"); });

    auto Start = Clock::now();
    EXPECT_TRUE(MapiSendMail("dev@x.example", "Erro", "Texto", {}));
    EXPECT_LT(Clock::now() - Start, std::chrono::milliseconds(MailProgramWaitMs - 2000));
    std::map<std::string, unsigned long> Ids = WindowIds(Dir + "/windows");
    ASSERT_EQ(Ids.size(), 2u);
    // The window manager acts on the requests in its own time.
    for (int I = 0; I < 100 && !(Maximised(WindowStates(Display, Ids["main"])) && ActiveWindow(Display) == Ids["main"]);
         ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Maximised(WindowStates(Display, Ids["main"])));
    EXPECT_EQ(ActiveWindow(Display), Ids["main"]);
    EXPECT_FALSE(Maximised(WindowStates(Display, Ids["tool"])));
    EXPECT_FALSE(Maximised(WindowStates(Display, OtherIds["main"])));
  }
}

// A mail program that shows no window holds the reporter no longer than the bound; without an X11
// display (a Wayland session) nothing is looked for at all.
TEST_F(TarvikMailWindow, NoWindowHoldsTheMailWithinItsBound) {
  std::string Display = XvfbDisplay();
  ASSERT_FALSE(Display.empty());
  int Saved = MailWindowWaitMs();
  TFinally Restore([Saved] { SetMailWindowWaitMs(Saved); });
  struct {
    std::string Display, Wayland;
    int WaitMs;
  } Cases[] = {{Display, "", 1500}, {"", "wayland-0", 60000}};
  Stub("xdg-email", 0, "echo $$ > '" + Dir + "/group'\nsleep 30 &");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Wayland);
    TEnvScope X("DISPLAY", C.Display), W("WAYLAND_DISPLAY", C.Wayland);
    SetMailWindowWaitMs(C.WaitMs);
    TFinally EndMail([&] { EndGroup(Dir + "/group"); });
    auto Start = Clock::now();
    EXPECT_TRUE(MapiSendMail("dev@x.example", "Erro", "Texto", {}));
    EXPECT_LT(Clock::now() - Start, std::chrono::seconds(8));
  }
}

}  // namespace
