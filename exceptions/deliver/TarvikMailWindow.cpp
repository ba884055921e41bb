#include "exceptions/deliver/TarvikMailWindow.h"

#include <X11/Xatom.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exceptions/base/TarvikTrace.h"
#include "exceptions/base/TarvikX11.h"
#include "platform/sys/Process.h"
#include "platform/sys/Spawn.h"

namespace {
std::atomic<int> WaitMs{12000};

struct TAtoms {
  Atom ClientList, Pid, Type, Normal, State, MaximizedVert, MaximizedHorz, Active;
  explicit TAtoms(const TXLib* L, Display* D)
      : ClientList(L->InternAtom(D, "_NET_CLIENT_LIST", False)),
        Pid(L->InternAtom(D, "_NET_WM_PID", False)),
        Type(L->InternAtom(D, "_NET_WM_WINDOW_TYPE", False)),
        Normal(L->InternAtom(D, "_NET_WM_WINDOW_TYPE_NORMAL", False)),
        State(L->InternAtom(D, "_NET_WM_STATE", False)),
        MaximizedVert(L->InternAtom(D, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
        MaximizedHorz(L->InternAtom(D, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
        Active(L->InternAtom(D, "_NET_ACTIVE_WINDOW", False)) {}
};

// A property of 32-bit items (CARDINAL, ATOM, WINDOW); Present tells an empty one from none.
std::vector<unsigned long> Items(const TXLib* L, Display* D, Window W, Atom Property, Atom Type,
                                 bool* Present = nullptr) {
  std::vector<unsigned long> R;
  Atom Actual = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  bool Got = L->GetProperty(D, W, Property, 0, 1 << 16, False, Type, &Actual, &Format, &Count, &After, &Data) ==
                 Success &&
             Actual == Type && Format == 32;
  // Xlib hands 32-bit items out as longs.
  if (Got && Data) R.assign(reinterpret_cast<long*>(Data), reinterpret_cast<long*>(Data) + Count);
  if (Data) L->Free(Data);
  if (Present) *Present = Got;
  return R;
}

std::string TextProperty(const TXLib* L, Display* D, Window W, Atom Property) {
  Atom Actual = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::string R;
  if (L->GetProperty(D, W, Property, 0, 256, False, AnyPropertyType, &Actual, &Format, &Count, &After, &Data) ==
          Success &&
      Data && Format == 8)
    R.assign(reinterpret_cast<char*>(Data), Count);
  if (Data) L->Free(Data);
  return R;
}

std::string HostName() {
  char Name[256] = {};
  ::gethostname(Name, sizeof Name - 1);
  return Name;
}

// A window's process on this machine (_NET_WM_PID); 0 when it names none or another machine's.
int LocalProcessOf(const TXLib* L, Display* D, const TAtoms& A, Window W, const std::string& Host) {
  std::vector<unsigned long> Pid = Items(L, D, W, A.Pid, XA_CARDINAL);
  if (Pid.size() != 1) return 0;
  std::string Machine = TextProperty(L, D, W, XA_WM_CLIENT_MACHINE);
  return Machine.empty() || Machine == Host ? int(Pid[0]) : 0;
}

// A main window: no dialog of another (WM_TRANSIENT_FOR), no tool window (a type other than normal).
bool IsMainWindow(const TXLib* L, Display* D, const TAtoms& A, Window W) {
  if (!Items(L, D, W, XA_WM_TRANSIENT_FOR, XA_WINDOW).empty()) return false;
  std::vector<unsigned long> Types = Items(L, D, W, A.Type, XA_ATOM);
  return Types.empty() || std::find(Types.begin(), Types.end(), A.Normal) != Types.end();
}

// The first main window among the candidates, in their order, that Whose accepts; 0 when none.
template <class TWhose>
Window MainWindow(const TXLib* L, Display* D, const TAtoms& A, const std::vector<unsigned long>& Candidates,
                  TWhose Whose) {
  for (unsigned long C : Candidates)
    if (Whose(Window(C)) && IsMainWindow(L, D, A, Window(C))) return Window(C);
  return 0;
}

std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

// WM_CLASS: the instance and the class name, each ended by a zero byte.
std::vector<std::string> WindowClasses(const TXLib* L, Display* D, Window W) {
  std::string Raw = TextProperty(L, D, W, XA_WM_CLASS);
  std::vector<std::string> R;
  for (size_t At = 0; At < Raw.size();) {
    size_t End = Raw.find('\0', At);
    if (End == std::string::npos) End = Raw.size();
    if (End > At) R.push_back(Lower(Raw.substr(At, End - At)));
    At = End + 1;
  }
  return R;
}

// Ticks of the clock that /proc/<pid>/stat gives a process's start in (since boot).
unsigned long long BootTicks() {
  timespec T{};
  ::clock_gettime(CLOCK_BOOTTIME, &T);
  const long Hz = ::sysconf(_SC_CLK_TCK);
  return (unsigned long long)T.tv_sec * Hz + (unsigned long long)T.tv_nsec * Hz / 1000000000ULL;
}

// When the process started, in boot ticks; 0 when unknown.
unsigned long long ProcessStart(int Pid) {
  return ProcessStartOfStat(ReadSystemFile(("/proc/" + std::to_string(Pid) + "/stat").c_str()));
}

std::string EnvOr(const char* Name, const std::string& Default) {
  const char* V = std::getenv(Name);
  return V && *V ? V : Default;
}

std::vector<std::string> SplitList(const std::string& Text, char By) {
  std::vector<std::string> R;
  std::string Item;
  std::istringstream In(Text);
  while (std::getline(In, Item, By))
    if (!Item.empty()) R.push_back(Item);
  return R;
}

// The value of Key in Section of a desktop-style file ("[Section]", "Key=Value" lines).
std::string IniValue(const std::string& Text, const std::string& Section, const std::string& Key) {
  std::istringstream In(Text);
  std::string Line;
  bool In_ = false;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (!Line.empty() && Line[0] == '[') {
      In_ = Line == "[" + Section + "]";
    } else if (In_ && Line.compare(0, Key.size() + 1, Key + "=") == 0) {
      return Line.substr(Key.size() + 1);
    }
  }
  return {};
}
}  // namespace

unsigned long long ProcessStartOfStat(const std::string& Stat) {
  const size_t Close = Stat.rfind(')');
  if (Close == std::string::npos) return 0;
  // After the name: state (field 3) ... starttime (field 22), a number of digits only.
  std::istringstream In(Stat.substr(Close + 1));
  std::string Field;
  for (int I = 3; I <= 22; ++I)
    if (!(In >> Field)) return 0;
  if (Field.empty() || Field.size() > 19 || Field.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtoull(Field.c_str(), nullptr, 10);
}

std::vector<std::string> MailProgramWindowClasses() {
  const std::string Home = EnvOr("HOME", "");
  const std::string DataHome = EnvOr("XDG_DATA_HOME", Home + "/.local/share");
  std::vector<std::string> Data{DataHome};
  for (const std::string& Dir : SplitList(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':')) Data.push_back(Dir);
  std::vector<std::string> Lists{EnvOr("XDG_CONFIG_HOME", Home + "/.config") + "/mimeapps.list"};
  for (const std::string& Dir : SplitList(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"), ':')) Lists.push_back(Dir + "/mimeapps.list");
  for (const std::string& Dir : Data) Lists.push_back(Dir + "/applications/mimeapps.list");
  // The first list that names a default mail program decides.
  std::vector<std::string> Entries;
  for (const std::string& List : Lists) {
    Entries = SplitList(IniValue(ReadSystemFile(List.c_str()), "Default Applications", "x-scheme-handler/mailto"), ';');
    if (!Entries.empty()) break;
  }
  std::vector<std::string> R;
  for (const std::string& Id : Entries) {
    if (Id.size() <= 8 || Id.compare(Id.size() - 8, 8, ".desktop") != 0 || Id.find('/') != std::string::npos)
      continue;
    R.push_back(Lower(Id.substr(0, Id.size() - 8)));
    for (const std::string& Dir : Data) {
      std::string Entry = ReadSystemFile((Dir + "/applications/" + Id).c_str());
      if (Entry.empty()) continue;
      std::string WmClass = IniValue(Entry, "Desktop Entry", "StartupWMClass");
      if (!WmClass.empty()) R.push_back(Lower(WmClass));
      std::vector<std::string> Exec = SplitList(IniValue(Entry, "Desktop Entry", "Exec"), ' ');
      // A program named by a folder ("Exec=/") names no window class.
      if (!Exec.empty() && Exec[0].back() != '/') R.push_back(Lower(Exec[0].substr(Exec[0].rfind('/') + 1)));
      break;
    }
  }
  return R;
}

namespace {

void SendToRoot(const TXLib* L, Display* D, Window Root, Window W, Atom Type, std::initializer_list<long> Data) {
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W;
  E.xclient.message_type = Type;
  E.xclient.format = 32;
  int I = 0;
  for (long V : Data) E.xclient.data.l[I++] = V;
  L->SendEvent(D, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
}
}  // namespace

int MailWindowWaitMs() { return WaitMs.load(); }
void SetMailWindowWaitMs(int Ms) { WaitMs.store(Ms); }

TMailWindowSearch::TMailWindowSearch() : FX(std::make_unique<TXConnection>()) {
  if (!FX->D) {
    TraceEntry("Mail window: " + FX->Why);
    return;
  }
  // Before the launch: what is on the screen now is no window of the mail the launch opens.
  FLaunchTicks = BootTicks();
  FBefore = Candidates();
  std::sort(FBefore.begin(), FBefore.end());
  FClasses = MailProgramWindowClasses();
}

std::vector<unsigned long> TMailWindowSearch::Candidates(bool* Managed) const {
  const TXLib* L = FX->L;
  Display* D = FX->D;
  TAtoms A(L, D);
  Window Root = L->RootOf(D);
  // The window manager's list of the windows it manages; without a manager, the top-level windows.
  bool Listed = false;
  std::vector<unsigned long> R = Items(L, D, Root, A.ClientList, XA_WINDOW, &Listed);
  if (!Listed) {
    Window RootOut = 0, Parent = 0, *Children = nullptr;
    unsigned Count = 0;
    if (L->QueryTree(D, Root, &RootOut, &Parent, &Children, &Count))
      for (unsigned I = 0; I < Count; ++I) {
        XWindowAttributes W{};
        if (L->GetWindowAttributes(D, Children[I], &W) && W.map_state == IsViewable && !W.override_redirect)
          R.push_back(Children[I]);
      }
    if (Children) L->Free(Children);
  }
  if (Managed) *Managed = Listed;
  return R;
}

TMailWindowSearch::~TMailWindowSearch() = default;

bool TMailWindowSearch::Possible() const { return FX->D != nullptr; }

bool TMailWindowSearch::ShowIfFound(int Pid) {
  if (!FX->D) return false;
  std::vector<int> Family = SpawnedProcesses(Pid);
  std::sort(Family.begin(), Family.end());
  const TXLib* L = FX->L;
  Display* D = FX->D;
  TXErrorScope Errors(L);
  TAtoms A(L, D);
  Window Root = L->RootOf(D);
  bool Managed = false;
  std::vector<unsigned long> Now = Candidates(&Managed);
  const std::string Host = HostName();
  // A window of the program started, or of a process it started.
  Window W = MainWindow(L, D, A, Now, [&](Window C) {
    int P = LocalProcessOf(L, D, A, C, Host);
    return P != 0 && std::binary_search(Family.begin(), Family.end(), P);
  });
  // Else a window that came after the launch, of a process started since (a mail program that left
  // the launcher's session), or of the mail program's class (one already running that was asked
  // for a new window).
  if (!W)
    W = MainWindow(L, D, A, Now, [&](Window C) {
      if (std::binary_search(FBefore.begin(), FBefore.end(), (unsigned long)C)) return false;
      int P = LocalProcessOf(L, D, A, C, Host);
      if (P != 0 && P != ProcessId() && ProcessStart(P) + 1 >= FLaunchTicks) return true;
      for (const std::string& Class : WindowClasses(L, D, C))
        if (std::find(FClasses.begin(), FClasses.end(), Class) != FClasses.end()) return true;
      return false;
    });
  if (!W) return false;
  if (Managed) {
    // Added (1) by a normal application (1).
    SendToRoot(L, D, Root, W, A.State, {1, long(A.MaximizedVert), long(A.MaximizedHorz), 1, 0});
    // Brought to the front and focused as the task bar would (2): the user asked for the mail in
    // the reporter's dialog, and the window manager would keep an application's request back.
    SendToRoot(L, D, Root, W, A.Active, {2, CurrentTime, 0, 0, 0});
  } else {
    L->RaiseWindow(D, W);
  }
  L->Sync(D, False);
  // The window may have gone in between: then it is looked for again.
  bool Shown = Errors.Errors() == 0;
  TraceEntry("Mail window", {long(W), Shown});
  return Shown;
}

bool TMailWindowSearch::WaitAndShow(int Pid, std::chrono::steady_clock::time_point Deadline) {
  if (!FX->D) return false;
  for (;;) {
    if (ShowIfFound(Pid)) return true;
    // A launcher that has ended may have handed the mail to a program out of its reach: looked for
    // until the deadline all the same.
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}
