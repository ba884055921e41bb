#include "exceptions/deliver/TarvikMailWindow.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "exceptions/base/TarvikTrace.h"
#include "exceptions/base/TarvikX11.h"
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

// The program's main window among the candidates, in their order; 0 when there is none.
Window MainWindow(const TXLib* L, Display* D, const TAtoms& A, const std::vector<unsigned long>& Candidates,
                  std::vector<int> Family) {
  std::sort(Family.begin(), Family.end());
  const std::string Host = HostName();
  for (unsigned long C : Candidates) {
    Window W = C;
    std::vector<unsigned long> Pid = Items(L, D, W, A.Pid, XA_CARDINAL);
    if (Pid.size() != 1 || !std::binary_search(Family.begin(), Family.end(), int(Pid[0]))) continue;
    // A process id means something only on its own machine.
    std::string Machine = TextProperty(L, D, W, XA_WM_CLIENT_MACHINE);
    if (!Machine.empty() && Machine != Host) continue;
    if (!Items(L, D, W, XA_WM_TRANSIENT_FOR, XA_WINDOW).empty()) continue;
    std::vector<unsigned long> Types = Items(L, D, W, A.Type, XA_ATOM);
    if (!Types.empty() && std::find(Types.begin(), Types.end(), A.Normal) == Types.end()) continue;
    return W;
  }
  return 0;
}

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
  if (!FX->D) TraceEntry("Mail window: " + FX->Why);
}

TMailWindowSearch::~TMailWindowSearch() = default;

bool TMailWindowSearch::Possible() const { return FX->D != nullptr; }

bool TMailWindowSearch::ShowIfFound(int Pid) {
  if (!FX->D) return false;
  std::vector<int> Family = SpawnedProcesses(Pid);
  if (Family.empty()) return false;
  const TXLib* L = FX->L;
  Display* D = FX->D;
  TXErrorScope Errors(L);
  TAtoms A(L, D);
  Window Root = L->RootOf(D);
  // The window manager's list of the windows it manages; without a manager, the top-level windows.
  bool Managed = false;
  std::vector<unsigned long> Candidates = Items(L, D, Root, A.ClientList, XA_WINDOW, &Managed);
  if (!Managed) {
    Window RootOut = 0, Parent = 0, *Children = nullptr;
    unsigned Count = 0;
    if (L->QueryTree(D, Root, &RootOut, &Parent, &Children, &Count))
      for (unsigned I = 0; I < Count; ++I) {
        XWindowAttributes W{};
        if (L->GetWindowAttributes(D, Children[I], &W) && W.map_state == IsViewable && !W.override_redirect)
          Candidates.push_back(Children[I]);
      }
    if (Children) L->Free(Children);
  }
  Window W = MainWindow(L, D, A, Candidates, std::move(Family));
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
    if (SpawnedProcesses(Pid).empty() || std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}
