// The window properties the exception reporter reads from an X server: windows whose properties
// the input sets, on a virtual X server (Xvfb) the target starts, are searched for the mail
// program's main window (_NET_CLIENT_LIST, _NET_WM_PID, WM_CLIENT_MACHINE, WM_CLASS,
// WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE) and taken in the screenshot (_NET_WM_PID of the top-level
// windows and of their children). Any property, of any type and format, is only a window that is
// not the one looked for: nothing crashes, and no X error ends the process (Xlib's own handler
// stays, as in the reporter, outside the reporter's error scopes).
//
// The input is a list of windows, each a header byte and its properties (the windows of this
// process's family are looked for when its size is a multiple of 4):
//   header: bits 0-2 how many properties follow, bit 3 made before the search starts, bit 4
//   mapped, bit 5 override-redirect, bit 6 a child of the window before it, bit 7 not a window:
//   the properties go on the root window;
//   a window's size and place (4 bytes), then each property: the name and the type (each a byte,
//   picking from the lists below), the format (a byte: 8, 16 or 32), the length in bytes (a byte), the bytes. In format 32 an item whose top
//   byte is 0xFF names something of this run by its low byte: the k-th window made (0-15), the
//   k-th atom of the lists (16-63), this process (0xF0), the X server's (0xF1).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exceptions/deliver/TarvikMailWindow.h"
#include "exceptions/report/TarvikScreenshot.h"
#include "tests/TestDeadline.h"
#include "tests/Xvfb.h"

namespace {
const char* const Names[] = {"_NET_CLIENT_LIST", "_NET_WM_PID",     "WM_CLIENT_MACHINE", "WM_CLASS",
                             "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",   "WM_NAME"};
const char* const Types[] = {"CARDINAL", "WINDOW", "ATOM",     "STRING",  "UTF8_STRING", "INTEGER",
                             "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY"};
constexpr int Side = 320;  // of the screen: the screenshot goes over all of it

TXvfb* Server = nullptr;
Display* D = nullptr;
std::vector<Atom> Atoms;  // Names, then Types
std::filesystem::path Folder;

void Check(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "fuzz_reporter_window_properties: %s\n", What);
  std::abort();
}

struct TInput {
  const uint8_t* At;
  const uint8_t* End;
  bool Has(size_t N) const { return static_cast<size_t>(End - At) >= N; }
  uint8_t Byte() { return Has(1) ? *At++ : 0; }
};

// Sets one property of W from the input.
void SetProperty(TInput& In, Window W, const std::vector<Window>& Made) {
  if (!In.Has(4)) {
    In.At = In.End;
    return;
  }
  const Atom Name = Atoms[In.Byte() % std::size(Names)];
  const Atom Type = Atoms[std::size(Names) + In.Byte() % std::size(Types)];
  const uint8_t F = In.Byte() % 3;
  const int Format = F == 0 ? 8 : F == 1 ? 16 : 32;
  size_t Length = In.Byte();
  if (!In.Has(Length)) Length = static_cast<size_t>(In.End - In.At);
  const uint8_t* Bytes = In.At;
  In.At += Length;
  if (Format != 32) {
    XChangeProperty(D, W, Name, Type, Format, PropModeReplace, Bytes, static_cast<int>(Length * 8 / Format));
    return;
  }
  // Xlib takes 32-bit items as longs.
  std::vector<long> Items;
  for (size_t I = 0; I + 4 <= Length; I += 4) {
    const uint32_t V = Bytes[I] | Bytes[I + 1] << 8 | Bytes[I + 2] << 16 | uint32_t(Bytes[I + 3]) << 24;
    const uint32_t K = V & 0xFF;
    if (V >> 24 != 0xFF)
      Items.push_back(long(V));
    else if (K < 16)
      Items.push_back(long(K < Made.size() ? Made[K] : W));
    else if (K < 64)
      Items.push_back(long(Atoms[(K - 16) % Atoms.size()]));
    else
      Items.push_back(K == 0xF0 ? ::getpid() : K == 0xF1 ? Server->Pid() : long(V));
  }
  XChangeProperty(D, W, Name, Type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(Items.data()),
                  static_cast<int>(Items.size()));
}

struct TWindow {
  Window Id;
  bool Before, Mapped;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Server = new TXvfb(Side, Side, TestDeadline());
  Check(Server->Error().empty(), Server->Error().c_str());
  const std::string Display = Server->Display();
  ::setenv("DISPLAY", Display.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  D = XOpenDisplay(Display.c_str());
  Check(D != nullptr, "cannot open the X server");
  for (const char* N : Names) Atoms.push_back(XInternAtom(D, N, False));
  for (const char* T : Types) Atoms.push_back(XInternAtom(D, T, False));
  // The desktop's mail program, whose windows are of the class "mivomailer".
  Folder = std::filesystem::temp_directory_path() / ("fuzz_reporter_window_properties-" + std::to_string(getpid()));
  std::filesystem::create_directories(Folder / "data/applications");
  std::ofstream(Folder / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/mailto=mivo.desktop;\n";
  std::ofstream(Folder / "data/applications/mivo.desktop")
      << "[Desktop Entry]\nType=Application\nExec=/opt/mivo/mailer %u\nStartupWMClass=MivoMailer\n";
  ::setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (Folder / "none").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (Folder / "none").c_str(), 1);
  SetMailWindowWaitMs(0);
  std::atexit([] {
    XCloseDisplay(D);
    delete Server;
    std::filesystem::remove_all(Folder);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TInput In{Data, Data + Size};
  const Window Root = DefaultRootWindow(D);
  std::vector<TWindow> Windows;
  std::vector<Window> Made;
  auto Apply = [&](bool Before) {
    for (const TWindow& W : Windows)
      if (W.Before == Before && W.Mapped) XMapWindow(D, W.Id);
    XSync(D, False);
  };
  while (In.Has(1) && Windows.size() < 16) {
    const uint8_t Header = In.Byte();
    Window W = Root;
    if (!(Header & 0x80)) {
      XSetWindowAttributes A{};
      A.override_redirect = (Header & 0x20) != 0;
      const Window Parent = (Header & 0x40) && !Made.empty() ? Made.back() : Root;
      const int X = In.Byte() % Side, Y = In.Byte() % Side;
      W = XCreateWindow(D, Parent, X, Y, 1 + In.Byte() % 64, 1 + In.Byte() % 64, 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWOverrideRedirect, &A);
      Made.push_back(W);
      Windows.push_back({W, (Header & 0x08) != 0, (Header & 0x10) != 0});
    }
    for (int P = 0; P < (Header & 7); ++P) SetProperty(In, W, Made);
  }
  // The windows there before the search began, then those that came after the mail was asked for.
  Apply(true);
  {
    TMailWindowSearch Search;
    Check(Search.Possible(), "no display for the search");
    Apply(false);
    // The windows of this process's family, or (three inputs in four, as the family is read from
    // every process's stat) of a process started since or of the mail program's class.
    Search.ShowIfFound(Size % 4 == 0 ? ::getpid() : 0);
  }
  CaptureScreen();
  for (auto W = Made.rbegin(); W != Made.rend(); ++W) XDestroyWindow(D, *W);  // children before parents
  for (Atom Name : std::vector<Atom>(Atoms.begin(), Atoms.begin() + std::size(Names))) XDeleteProperty(D, Root, Name);
  XSync(D, False);
  return 0;
}
