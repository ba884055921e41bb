#include "tests/exceptions/XvfbServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/TestDeadline.h"

extern char** environ;

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names above.
#include <X11/Xlib.h>

bool PaintRootBands(const std::string& Name, const std::vector<uint32_t>& Colours) {
  ::Display* D = XOpenDisplay(Name.c_str());
  if (!D || Colours.empty()) return false;
  Window Root = DefaultRootWindow(D);
  GC G = XCreateGC(D, Root, 0, nullptr);
  const int Band = XvfbWidth / static_cast<int>(Colours.size());
  for (size_t K = 0; K < Colours.size(); ++K) {
    XSetForeground(D, G, Colours[K]);
    XFillRectangle(D, Root, G, static_cast<int>(K) * Band, 0, static_cast<unsigned>(Band), XvfbHeight);
  }
  XSync(D, False);
  XFreeGC(D, G);
  XCloseDisplay(D);
  return true;
}

#include <X11/Xatom.h>

TTestWindows::TTestWindows(const std::string& Name) : FDisplay(XOpenDisplay(Name.c_str())) {}

TTestWindows::~TTestWindows() {
  if (FDisplay) XCloseDisplay(static_cast<::Display*>(FDisplay));
}

bool TTestWindows::Add(int X, int Y, int Width, int Height, uint32_t Colour, long Pid) {
  auto* D = static_cast<::Display*>(FDisplay);
  if (!D) return false;
  Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), X, Y, static_cast<unsigned>(Width),
                                 static_cast<unsigned>(Height), 0, 0, Colour);
  Atom PidAtom = XInternAtom(D, "_NET_WM_PID", False);
  XChangeProperty(D, W, PidAtom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&Pid), 1);
  XMapRaised(D, W);
  XSync(D, False);
  return true;
}

namespace {
std::vector<unsigned long> RootItems(::Display* D, Window W, const char* Property, Atom Type) {
  std::vector<unsigned long> R;
  Atom Actual = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(D, W, XInternAtom(D, Property, False), 0, 1024, False, Type, &Actual, &Format, &Count,
                         &After, &Data) == Success &&
      Data && Format == 32)
    R.assign(reinterpret_cast<long*>(Data), reinterpret_cast<long*>(Data) + Count);
  if (Data) XFree(Data);
  return R;
}
}  // namespace

TWindowManager::TWindowManager(const std::string& Display) : FDisplay(Display) {
  // The package's own settings and theme (without a theme it ends at once); the user's settings
  // stay wherever XDG_CONFIG_HOME points.
  std::vector<std::string> Env = {"DISPLAY=" + Display, "XDG_CONFIG_DIRS=/etc/xdg", "XDG_DATA_DIRS=/usr/share"};
  for (char** E = environ; *E; ++E)
    if (std::strncmp(*E, "DISPLAY=", 8) != 0 && std::strncmp(*E, "XDG_CONFIG_DIRS=", 16) != 0 &&
        std::strncmp(*E, "XDG_DATA_DIRS=", 14) != 0)
      Env.emplace_back(*E);
  std::vector<char*> Envp;
  for (auto& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  std::string Program = access("/usr/bin/openbox", X_OK) == 0 ? "/usr/bin/openbox" : "openbox";
  std::vector<std::string> Args = {Program, "--sm-disable"};
  std::vector<char*> Argv;
  for (auto& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t A;
  posix_spawn_file_actions_init(&A);
  if (FOutput.Fd() >= 0) {
    posix_spawn_file_actions_adddup2(&A, FOutput.Fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&A, FOutput.Fd(), STDERR_FILENO);
  }
  pid_t Pid;
  if (posix_spawnp(&Pid, Program.c_str(), &A, nullptr, Argv.data(), Envp.data()) == 0) FPid = Pid;
  posix_spawn_file_actions_destroy(&A);
}

TWindowManager::~TWindowManager() {
  if (FPid <= 0) return;
  ::kill(FPid, SIGTERM);
  ::waitpid(FPid, nullptr, 0);
}

bool TWindowManager::Ready() const {
  using namespace std::chrono;
  if (FPid <= 0) return false;
  ::Display* D = XOpenDisplay(FDisplay.c_str());
  if (!D) return false;
  // Looked at, not reaped: the destructor waits for it.
  const auto Ended = [this] {
    siginfo_t Info{};
    return ::waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0 || Info.si_pid == FPid;
  };
  const Window Root = DefaultRootWindow(D);
  bool Found = false;
  while (!Found && !Ended() && steady_clock::now() < TestDeadline()) {
    // The server keeps the root's properties when a manager ends: this one names itself.
    std::vector<unsigned long> Pid = RootItems(D, Root, "_OPENBOX_PID", XA_CARDINAL);
    Found = Pid.size() == 1 && long(Pid[0]) == FPid;
    if (!Found) std::this_thread::sleep_for(milliseconds(50));
  }
  // It names itself before it takes the windows already mapped, which it manages without bringing
  // one to the front: it is ready once a window mapped afterwards comes to the front. A window of
  // ours is mapped again, at growing intervals, in case it came too early.
  if (Found) {
    const Window Probe = XCreateSimpleWindow(D, Root, 0, 0, 16, 16, 0, 0, 0);
    Found = false;
    auto Again = steady_clock::now();
    for (auto Interval = milliseconds(500); !Found && !Ended() && steady_clock::now() < TestDeadline();) {
      if (steady_clock::now() >= Again) {
        XUnmapWindow(D, Probe);
        XMapWindow(D, Probe);
        XSync(D, False);
        Again = steady_clock::now() + Interval;
        Interval *= 2;
      }
      std::this_thread::sleep_for(milliseconds(50));
      const std::vector<unsigned long> Active = RootItems(D, Root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
      Found = Active.size() == 1 && Active[0] == Probe;
    }
    XDestroyWindow(D, Probe);
    XSync(D, False);
  }
  XCloseDisplay(D);
  return Found;
}

std::vector<std::string> WindowStates(const std::string& Name, unsigned long W) {
  std::vector<std::string> R;
  ::Display* D = XOpenDisplay(Name.c_str());
  if (!D) return R;
  // A window gone (its program ended) has no states; Xlib's own handler would end the test.
  const auto Before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const std::vector<unsigned long> Atoms = RootItems(D, W, "_NET_WM_STATE", XA_ATOM);
  XSync(D, False);
  XSetErrorHandler(Before);
  for (unsigned long A : Atoms)
    if (char* Text = XGetAtomName(D, A)) {
      R.emplace_back(Text);
      XFree(Text);
    }
  XCloseDisplay(D);
  return R;
}

unsigned long ActiveWindow(const std::string& Name) {
  ::Display* D = XOpenDisplay(Name.c_str());
  if (!D) return 0;
  std::vector<unsigned long> W = RootItems(D, DefaultRootWindow(D), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  XCloseDisplay(D);
  return W.empty() ? 0 : W[0];
}
