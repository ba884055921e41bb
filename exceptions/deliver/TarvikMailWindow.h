#pragma once
// The mail program's main window, shown maximised on top once the program has opened it, so that
// the user finds the mail in front of the crashed program. On X11 the window is found by its
// process (_NET_WM_PID, on this machine): the program started, or a process of its process group
// or descended from one (a launcher such as xdg-email often ends once it has started the mail
// program). Failing that, a window that was not on the screen before the launch: of a process
// started since (a mail program that detached itself, setsid), or of the class of the desktop's
// mail program (WM_CLASS; one already running that opens a new window). The main window is the first managed one (_NET_CLIENT_LIST order) that is no dialog of
// another (WM_TRANSIENT_FOR) and no tool window (_NET_WM_WINDOW_TYPE other than normal). The
// window manager maximises and activates it (_NET_WM_STATE, _NET_ACTIVE_WINDOW); without one it is
// only raised. Wayland lets no program find or move another's window: without an X11 display
// (XWayland included) nothing is looked for.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class TXConnection;

// How long after the mail program's start its window is looked for (its own wait included).
int MailWindowWaitMs();
void SetMailWindowWaitMs(int Ms);

// The window classes (lower case) the desktop's default mail program may show: from its desktop
// entry (x-scheme-handler/mailto in mimeapps.list), the entry's name, StartupWMClass and program.
std::vector<std::string> MailProgramWindowClasses();

// A process's start in boot ticks from the text of its /proc/<pid>/stat (the name in parentheses
// may hold anything, spaces and parentheses too); 0 when the text does not give it.
unsigned long long ProcessStartOfStat(const std::string& Stat);

class TMailWindowSearch {
public:
  TMailWindowSearch();  // connects to the X11 display, when there is one
  ~TMailWindowSearch();
  TMailWindowSearch(const TMailWindowSearch&) = delete;
  TMailWindowSearch& operator=(const TMailWindowSearch&) = delete;

  // Whether there is a display to look on.
  bool Possible() const;
  // One look for the main window of the program started as Pid; when there is one it is shown
  // maximised on top and the result is true.
  bool ShowIfFound(int Pid);
  // Looks every 100 ms until the window is shown or Deadline.
  bool WaitAndShow(int Pid, std::chrono::steady_clock::time_point Deadline);

private:
  std::vector<unsigned long> Candidates(bool* Managed = nullptr) const;

  std::unique_ptr<TXConnection> FX;
  std::vector<unsigned long> FBefore;  // sorted
  std::vector<std::string> FClasses;
  unsigned long long FLaunchTicks = 0;
};
