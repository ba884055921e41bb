#pragma once
// The mail program's main window, shown maximised on top once the program has opened it, so that
// the user finds the mail in front of the crashed program. On X11 the window is found by its
// process (_NET_WM_PID, on this machine): the program started, or a process of its process group
// or descended from one (a launcher such as xdg-email often ends once it has started the mail
// program). The main window is the first managed one (_NET_CLIENT_LIST order) that is no dialog of
// another (WM_TRANSIENT_FOR) and no tool window (_NET_WM_WINDOW_TYPE other than normal). The
// window manager maximises and activates it (_NET_WM_STATE, _NET_ACTIVE_WINDOW); without one it is
// only raised. Wayland lets no program find or move another's window: without an X11 display
// (XWayland included) nothing is looked for.
#include <chrono>
#include <memory>

class TXConnection;

// How long after the mail program's start its window is looked for (its own wait included).
int MailWindowWaitMs();
void SetMailWindowWaitMs(int Ms);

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
  // Looks every 100 ms until the window is shown, every process of the program has ended (no
  // window can come any more), or Deadline.
  bool WaitAndShow(int Pid, std::chrono::steady_clock::time_point Deadline);

private:
  std::unique_ptr<TXConnection> FX;
};
