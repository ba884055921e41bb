// The mail program the reporter starts, seen on the screen, and the reporter's own bugs mailed
// through it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "exceptions/base/TarvikErrors.h"
#include "exceptions/base/TarvikTexts.h"
#include "exceptions/deliver/TarvikMail.h"
#include "exceptions/deliver/TarvikMailWindow.h"
#include "platform/classes/ScopeGuard.h"
#include "tests/TestDeadline.h"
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

// The ids the window child wrote to File ("tool" and "main"), waited for as long as the test may.
std::map<std::string, unsigned long> WindowIds(const std::string& File) {
  std::map<std::string, unsigned long> R;
  WaitUntil([&] { return FileExists(File); });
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

// The launcher that starts the mail program and ends, the mail program started itself, one that
// leaves the launcher's session, and one already running that the launcher asks for a new window:
// each way its main window, not its tool window nor another program's, comes to the front
// maximised, and the reporter goes on as soon as it is there.
TEST_F(TarvikMailWindow, TheProgramsMainWindowIsShownMaximisedOnTop) {
  std::string Display = XvfbDisplay();
  ASSERT_FALSE(Display.empty());
  TEnvScope D("DISPLAY", Display);
  TWindowManager Wm(Display);
  ASSERT_TRUE(Wm.Ready()) << "openbox (scripts/deps.sh installs it) said:\n" << Wm.Output();
  // The desktop's mail program, known by its desktop entry; its windows' class is "MivoMailer".
  fs::create_directories(Dir + "/config");
  fs::create_directories(Dir + "/data/applications");
  WriteFile(Dir + "/config/mimeapps.list", "[Added Associations]\nx-scheme-handler/mailto=other.desktop;\n"
                                           "[Default Applications]\nx-scheme-handler/mailto=mivo.desktop;\n");
  WriteFile(Dir + "/data/applications/mivo.desktop",
            "[Desktop Entry]\nType=Application\nName=Mail\nExec=/opt/mivo/mailer %u\nStartupWMClass=MivoMailer\n");
  TEnvScope Config("XDG_CONFIG_HOME", Dir + "/config"), Data("XDG_DATA_HOME", Dir + "/data");
  EXPECT_EQ(MailProgramWindowClasses(), (std::vector<std::string>{"mivo", "mivomailer", "mailer"}));

  const std::string Child = MOR_MAIL_WINDOW_CHILD;
  const std::string Out = "'" + Dir + "/windows'";
  const std::string Setsid = fs::exists("/usr/bin/setsid") ? "/usr/bin/setsid" : "/bin/setsid";
  struct {
    const char* Name;
    std::string Then;
    bool Running;
  } Cases[] = {
      {"launcher", "echo $$ > '" + Dir + "/group'\n'" + Child + "' " + Out + " 300 &", false},
      {"program", "echo $$ > '" + Dir + "/group'\nexec '" + Child + "' " + Out + " 300", false},
      {"detached", "'" + Setsid + "' -f '" + Child + "' " + Out + " 300", false},
      {"running", "kill -USR1 $(cat '" + Dir + "/running')", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove(Dir + "/windows");
    fs::remove(Dir + "/windows.ready");
    fs::remove(Dir + "/group");
    // Another program's window, opened last, is in front before the mail; it is of the mail
    // program's class too, but was there before the mail was asked for.
    TChildProcess Other = StartProgram(Child, {Dir + "/other", "0"});
    TFinally EndOther([&] {
      ::kill(Other.Pid, SIGTERM);
      WaitChild(Other);
      fs::remove(Dir + "/other");
    });
    std::map<std::string, unsigned long> OtherIds = WindowIds(Dir + "/other");
    ASSERT_EQ(OtherIds.count("main"), 1u);
    // Managed, and so on the screen before the mail is asked for.
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow(Display) == OtherIds["main"]; }))
        << "the other program's window never came to the front; openbox said:\n" << Wm.Output();
    std::optional<TChildProcess> Running;
    if (C.Running) {
      Running = StartProgram(Child, {Dir + "/windows", "-1"});
      ASSERT_TRUE(WaitUntil([&] { return FileExists(Dir + "/windows.ready"); })) << "the running program";
      WriteFile(Dir + "/running", std::to_string(Running->Pid));
    }
    Stub("xdg-email", 0, C.Then);
    TFinally EndMail([&] {
      EndGroup(Dir + "/group");
      if (Running) {
        ::kill(Running->Pid, SIGTERM);
        WaitChild(*Running);
      } else if (int Pid = int(WindowIds(Dir + "/windows")["pid"]); Pid > 0) {
        ::kill(Pid, SIGTERM);
      }
    });

    auto Start = Clock::now();
    EXPECT_TRUE(MapiSendMail("dev@x.example", "Erro", "Texto", {}));
    EXPECT_LT(Clock::now() - Start, std::chrono::milliseconds(MailProgramWaitMs - 2000));
    std::map<std::string, unsigned long> Ids = WindowIds(Dir + "/windows");
    ASSERT_EQ(Ids.count("main"), 1u);
    // The window manager acts on the requests in its own time.
    WaitUntil([&] { return Maximised(WindowStates(Display, Ids["main"])) && ActiveWindow(Display) == Ids["main"]; });
    EXPECT_TRUE(Maximised(WindowStates(Display, Ids["main"])));
    EXPECT_EQ(ActiveWindow(Display), Ids["main"]);
    EXPECT_FALSE(Maximised(WindowStates(Display, Ids["tool"])));
    EXPECT_FALSE(Maximised(WindowStates(Display, OtherIds["main"])));
  }
}

// A mail program that shows no window holds the reporter no longer than the bound; without an X11
// display (a Wayland session) nothing is looked for at all.
// A process's start from its stat: after the last parenthesis (a name may hold spaces and
// parentheses), field 22, digits only; 0 when it is not there.
TEST(TarvikMailWindowStat, TheStartTimeIsField22AfterTheName) {
  const std::string Tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";
  EXPECT_EQ(ProcessStartOfStat("42 (mail (x) y)" + Tail + "987654 1 2\n"), 987654u);
  EXPECT_EQ(ProcessStartOfStat("42 (mail)" + Tail), 0u);                            // cut before it
  EXPECT_EQ(ProcessStartOfStat("42 mail" + Tail + "987654"), 0u);                   // no name
  EXPECT_EQ(ProcessStartOfStat("42 (m)" + Tail + "-3"), 0u);                        // no number
  EXPECT_EQ(ProcessStartOfStat("42 (m)" + Tail + "99999999999999999999999"), 0u);  // beyond any clock
}

// The classes of the desktop's mail program: its entry's name, StartupWMClass and program, lower
// case; a program named by a folder names none.
using TarvikMailWindowClasses = TMailClientStubs;
TEST_F(TarvikMailWindowClasses, AreTheEntrysNameItsClassAndItsProgram) {
  const std::string Config = Home + "/XDG_CONFIG_HOME", Apps = Home + "/XDG_DATA_HOME/applications";
  fs::create_directories(Config);
  fs::create_directories(Apps);
  WriteFile(Config + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=mivo.desktop;\n");
  const std::pair<std::string, std::vector<std::string>> Cases[] = {
      {"Exec=/opt/mivo/Mailer %u\nStartupWMClass=MivoMailer", {"mivo", "mivomailer", "mailer"}},
      {"Exec=/", {"mivo"}},
      {"Exec=/opt/mivo/ %u", {"mivo"}},
  };
  for (const auto& [Entry, Classes] : Cases) {
    SCOPED_TRACE(Entry);
    WriteFile(Apps + "/mivo.desktop", "[Desktop Entry]\nType=Application\n" + Entry + "\n");
    EXPECT_EQ(MailProgramWindowClasses(), Classes);
  }
}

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

// Internal errors: with the trace on, the user may send the bug information to the reporter's
// developers through the mail program.
class TarvikBugMail : public TMailClientStubs {
protected:
  void SetUp() override {
    TMailClientStubs::SetUp();
    OldBox = SetReporterMessageBox([this](const std::string& Text, const std::string& Caption, uint32_t Flags) {
      Boxes.push_back({Text, Caption, Flags});
      return Answer;
    });
  }
  void TearDown() override {
    SetReporterMessageBox(OldBox);
    TMailClientStubs::TearDown();
  }
  void Fail() {
    try {
      throw EConvertError("boom");
    } catch (...) {
      ReportInternalError("Log");
    }
  }
  // The copies of the trace beside it.
  std::vector<std::string> Copies(const std::string& Trace) {
    std::vector<std::string> R;
    std::string Folder = ExtractFilePath(Trace);
    std::string Prefix = ExtractFileName(ChangeFileExt(Trace, "")) + "-bug-";
    if (DIR* D = ::opendir(Folder.c_str())) {
      while (dirent* E = ::readdir(D))
        if (std::string(E->d_name).rfind(Prefix, 0) == 0) R.push_back(Folder + E->d_name);
      ::closedir(D);
    }
    std::sort(R.begin(), R.end());
    return R;
  }
  struct TBox {
    std::string Text, Caption;
    uint32_t Flags;
  };
  std::vector<TBox> Boxes;
  int Answer = IDNO;
  TReporterMessageBox OldBox;
};

TEST_F(TarvikBugMail, TheTraceGoesToSupportOrTheUserIsToldWhereItIs) {
  TTraceScope Trace({"debug"});
  TFinally RemoveCopies([&] {
    for (const std::string& F : Copies(Trace.File())) DeleteFile(F);
  });
  Stub("xdg-email", 0);
  Answer = IDNO;
  Fail();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text,
            "Error: 'boom'\r\n\r\nThis is an internal TarvikLog bug.\r\nDo you want to send the bug information to "
            "TarvikLog author?");
  EXPECT_EQ(Boxes[0].Caption, "Probably internal bug");
  EXPECT_EQ(Boxes[0].Flags, 0x00242014u);
  EXPECT_FALSE(FileExists(Dir + "/xdg-email.args"));
  EXPECT_TRUE(Copies(Trace.File()).empty());

  // Yes: a copy of the trace, mailed to the support address; nothing more is asked.
  Answer = IDYES;
  Fail();
  EXPECT_EQ(Boxes.size(), 2u);
  std::vector<std::string> Saved = Copies(Trace.File());
  ASSERT_EQ(Saved.size(), 1u);
  EXPECT_EQ(Args("xdg-email"), (std::vector<std::string>{"--utf8", "--subject", "TarvikLog 4.5.4 critical bug.",
                                                         "--body", "TarvikLog 4.5.4 critical bug.", "--attach",
                                                         Saved[0], InternalBugAddress()}));
  EXPECT_NE(ReadFile(Dir + "/attached").find("[ERROR] - Section: Log - Message: \"boom\""), std::string::npos);

  // The mail program fails: the user is told which file to send where. The earlier file stays as
  // it was, even when both come in the same second.
  Stub("xdg-email", 3);
  Fail();
  std::vector<std::string> Now = Copies(Trace.File());
  ASSERT_EQ(Now.size(), 2u);
  std::string Second = Now[0] == Saved[0] ? Now[1] : Now[0];
  EXPECT_NE(ReadFileBytes(Second).find("[ERROR] - Section: Log"), std::string::npos);
  ASSERT_EQ(Boxes.size(), 4u);
  EXPECT_EQ(Boxes[3].Text, "The mail program could not be reached.\r\nPlease send the file \"" + Second + "\" to " +
                               InternalBugAddress() + " yourself, then press OK.");
  EXPECT_EQ(Boxes[3].Caption, "Information");
  EXPECT_EQ(Boxes[3].Flags, 0x00242030u);
}
}  // namespace
