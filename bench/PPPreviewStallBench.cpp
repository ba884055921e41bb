// The longest stalls of the preview's event loop while a two-pass report over SQLite opens, counts
// its pages, is searched and is cancelled: a timer ticks every 20 ms and the largest gap between two
// ticks is the longest time the window answered nothing. The report is PPGroupedList.h's, read by
// the rowid (indexed) and by a plain integer column with no index, which SQLite sorts in its first
// step.
// The preview is shown maximized on a virtual X display (Xvfb, started by the program, with a
// window manager when there is one), its search panel and outline visible, as a user sees it;
// --offscreen runs it without a display, where the outline tree is never laid out.
// For each count of rows and each order, in one process:
//   open   Print(); 300 ms later "alfa" typed into the search box with Enter (the search waits
//          for the count), Ctrl+PgDn pressed twice 300 ms after page 1 shows (during the count when
//          page 1 comes before its end); until the count has ended, the search has shown its first
//          hit and the keys have been acted on, then 3 s more (the outline tree fills). Longest
//          stall while the select is read before page 1, around page 1's arrival (until 1 s after
//          it), during the count, at the count's end (the 3 s after it, the held search's first
//          step included, reported apart too). Page 1 is noted when the viewer shows it (its page
//          event), wherever the program then is: a two-pass count runs inside the call that printed
//   last   the search panel's Find Last: every page searched, until the last hit is shown
//   cancel Cancelar 50 ms after Print() (during the sort of the unindexed order) and 1 s after it
//          (while the select is read): from the click until the preview is idle again
//   first  (--first alone) until 1 s after page 1 shows: the longest stalls before it and around it,
//          and the process's CPU time and page faults from Print() to page 1
//   bench_pppreviewstall [--offscreen] [--open | --cancel | --first] [--where] [--indexed | --unindexed]
//                        [rows...]
//   (default: every moment, both orders, 1000000 and 4000000 rows; --open leaves out Find Last and
//   Cancelar, --cancel measures Cancelar alone; --where prints where the window stood still, below)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/PPGroupedList.h"
#include "platform/app/Application.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/FormsApplication.h"
#include "platform/forms/StdCtrls.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppOutline.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppFormsInit.h"
#include "ppreport/output/forms/ppPreview.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppTextSearchPreview.h"
#include "ppreport/output/forms/ppViewer.h"
#include "ppreport/output/ppTextSearchCustomEngine.h"

extern char** environ;

namespace {
using groupedlist::Until;
using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point T) { return std::chrono::duration<double, std::milli>(TClock::now() - T).count(); }

// With --where: while the loop has not ticked for 40 ms, the main thread's stack every 20 ms (a
// signal to it); each stall of 80 ms or more printed with its samples in time order, each as its
// innermost frames and then this program's own (addr2line names them).
namespace Where {
bool On = false;
std::atomic<int64_t> LastTick{0};
constexpr int MaxFrames = 48, MaxSamples = 4096;
struct TSample {
  int64_t Gap;  // the LastTick the stall began after
  double At;    // ms since the gap began
  int Depth;
  void* Frames[MaxFrames];
};
TSample Samples[MaxSamples];
std::atomic<int> Count{0}, Pending{0};
pthread_t Main;
std::atomic<int64_t> Since{0};
int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count(); }
void OnSignal(int) {
  const int I = Pending.load();
  if (I < MaxSamples) {
    Samples[I].Depth = backtrace(Samples[I].Frames, MaxFrames);
    Count.store(I + 1);
  }
}
void Start() {
  On = true;
  Main = pthread_self();
  void* Warm[4];
  backtrace(Warm, 4);
  struct sigaction A{};
  A.sa_handler = OnSignal;
  A.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &A, nullptr);
  LastTick = NowNs();
  std::thread([] {
    int64_t Sampled = 0;
    for (;;) {
      usleep(5000);
      const int64_t Last = LastTick.load(), Gap = NowNs() - Last;
      if (Since == 0 || Gap < 40000000 || NowNs() - Sampled < 20000000 || Count.load() != Pending.load()) continue;
      const int I = Count.load();
      if (I >= MaxSamples) continue;
      Samples[I].Gap = Last;
      Samples[I].At = Gap / 1e6;
      Pending.store(I);
      Sampled = NowNs();
      pthread_kill(Main, SIGUSR2);
      for (int W = 0; W < 200 && Count.load() == I; ++W) usleep(100);
      Pending.store(Count.load());
    }
  }).detach();
}
std::string Name(void* Address) {
  Dl_info Info{};
  if (!dladdr(Address, &Info) || !Info.dli_fname) return "?";
  char Command[600];
  std::snprintf(Command, sizeof Command, "addr2line -f -C -e '%s' %#lx | head -1", Info.dli_fname,
                (unsigned long)((char*)Address - (char*)Info.dli_fbase - 1));
  std::string Out;
  if (FILE* F = popen(Command, "r")) {
    char Line[4096];
    while (std::fgets(Line, sizeof Line, F)) Out += Line;
    pclose(F);
  }
  while (!Out.empty() && Out.back() == '\n') Out.pop_back();
  if (Out.size() > 150) Out = Out.substr(0, 150);
  const char* Base = std::strrchr(Info.dli_fname, '/');
  return Out + "  [" + (Base ? Base + 1 : Info.dli_fname) + "]";
}
// Prints the stalls since the meter's Restart and forgets the samples.
void Print() {
  const int64_t From = Since.load();
  if (!On) return;
  std::map<int64_t, std::vector<int>> Stalls;
  for (int I = 0, N = Count.load(); I < N; ++I)
    if (Samples[I].Gap >= From) Stalls[Samples[I].Gap].push_back(I);
  std::map<void*, std::string> Names;
  for (auto& [Gap, List] : Stalls) {
    const double Length = Samples[List.back()].At + 20;
    if (Length < 80) continue;
    std::printf("  stall at ~%.0f ms, >= %.0f ms, %zu samples\n", (Gap - From) / 1e6, Length, List.size());
    // In time order: the innermost frames, then this program's own (the event loop's omitted).
    for (int I : List) {
      std::string Key;
      for (int F = 2, Shown = 0; F < Samples[I].Depth && Shown < 14; ++F) {
        void* A = Samples[I].Frames[F];
        if (!Names.count(A)) Names[A] = Name(A);
        std::string N = Names[A];
        if (F >= 5 && N.find("[bench_") == std::string::npos) continue;
        if (N.find("notify") != std::string::npos || N.find("std::function") != std::string::npos) continue;
        Key += (Key.empty() ? "" : " < ") + N.substr(0, N.find('('));
        ++Shown;
      }
      std::printf("    +%4.0f %s\n", Samples[I].At, Key.c_str());
    }
  }
  Count = 0;
  Pending = 0;
  std::fflush(stdout);
}
}  // namespace Where

// The ticks of a 20 ms timer since the last Restart, in ms from it: the longest gap between two
// ticks in any stretch of time.
class TStallMeter {
public:
  TStallMeter() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      FTicks.push_back(Now());
      Where::LastTick = Where::NowNs();
    });
    FTimer.start();
  }
  void Restart() {
    FStart = TClock::now();
    Where::Since = Where::NowNs();
    FTicks.assign(1, 0.0);
  }
  double Now() const { return MsSince(FStart); }
  // The longest gap that overlaps [From, To] (ms since Restart); the gap still open counts too.
  double Longest(double From = 0, double To = 1e18) const {
    double Worst = 0;
    std::vector<double> T = FTicks;
    T.push_back(Now());
    for (size_t I = 1; I < T.size(); ++I)
      if (T[I] >= From && T[I - 1] <= To) Worst = std::max(Worst, T[I] - T[I - 1]);
    return Worst;
  }

private:
  QTimer FTimer;
  TClock::time_point FStart = TClock::now();
  std::vector<double> FTicks{0.0};
};

TppReport* MakeReport(TComponent* Owner, const std::string& Path, const char* Sql) {
  TppReport* R = groupedlist::MakeReport(Owner, Path, Sql);
  R->PreviewFormSettings()->SetWindowState(pwsMaximized);
  return R;
}

void Click(TControl* C) {
  for (QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QPointF P(5, 5);
    QMouseEvent E(T, P, C->Widget()->mapToGlobal(P), Qt::LeftButton,
                  T == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(C->Widget(), &E);
  }
}

void Key(TControl* C, int K, Qt::KeyboardModifiers M = Qt::NoModifier, const QString& Text = {}) {
  QKeyEvent E(QEvent::KeyPress, K, M, Text);
  QCoreApplication::sendEvent(C->Widget(), &E);
}


// The display the benchmark started has a window manager (which maximizes the preview).
bool WindowManager = false;

struct TRun {
  TComponent Owner{nullptr};
  TppReport* Report;
  // Runs once, when the viewer first shows a page: the run may not come back to the loop that
  // printed (a two-pass count runs inside it), so page 1 is noted from the viewer's page event.
  std::function<void()> OnPageOne;
  TRun(const std::string& Path, const char* Sql) : Report(MakeReport(&Owner, Path, Sql)) {
    Report->OnPreviewFormCreate = [this](TObject*) {
      if (TppViewer* V = Viewer())
        V->OnPageChange = [this, Before = V->OnPageChange](TObject* Sender) {
          if (Before) Before(Sender);
          if (OnPageOne && PageNo() >= 1) std::exchange(OnPageOne, nullptr)();
        };
      // Without a window manager nothing maximizes the window: it takes the screen itself. With one,
      // a window sized so after it was maximized is laid out and painted again, no longer maximized.
      QTimer::singleShot(0, [this] {
        if (!WindowManager && Window() && QGuiApplication::primaryScreen() &&
            QGuiApplication::platformName() != "offscreen")
          Window()->Widget()->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
      });
    };
  }
  ~TRun() {
    if (Window()) Window()->Widget()->close();
    Until([] { return false; }, 0.2);
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return Window() ? dynamic_cast<TppPreview*>(Window()->Preview()) : nullptr; }
  TppTextSearchPreview* Search() const {
    return Preview() ? dynamic_cast<TppTextSearchPreview*>(Preview()->SearchPreview()) : nullptr;
  }
  TppViewer* Viewer() const { return Window() ? Window()->Viewer() : nullptr; }
  int PageNo() const { return Viewer() ? Viewer()->GetAbsolutePageNo() : 0; }
  bool Busy() const { return Viewer() && Viewer()->GetBusy(); }
  bool Counted() const { return Report->Engine() && Report->Engine()->DonePrinting() && !Busy(); }
  std::string Status() const {
    return Window() && Window()->StatusBar()->Panels().Count() > 0 ? Window()->StatusBar()->Panels()[0]->Text() : "";
  }
  std::string HitText() const {
    return Window() && Window()->StatusBar()->Panels().Count() > 1 ? Window()->StatusBar()->Panels()[1]->Text() : "";
  }
  // The search has shown a hit and is done with it.
  bool Found() const {
    return Search() && !Search()->Busy() && !Search()->ActionHeld() && Search()->CurrentOccurrenceNo() >= 0;
  }
};

bool Open = true, Last = true, Cancel = true, First = false;

void Measure(const std::string& Path, int Rows, const char* Order, const char* Sql) {
  TStallMeter Meter;
  if (Open) {
    TRun Run(Path, Sql);
    Meter.Restart();
    double PageOne = -1, Counted = -1, Third = -1, Searched = -1;
    QTimer::singleShot(300, [&] {
      if (!Run.Search() || !Run.Search()->SearchEdit) return;
      Run.Search()->SearchEdit->SetText("alfa");
      Key(Run.Search()->SearchEdit, Qt::Key_Return, Qt::NoModifier, "\r");
    });
    rusage Before{}, AtPageOne{};
    getrusage(RUSAGE_SELF, &Before);
    Run.OnPageOne = [&] {
      PageOne = Meter.Now();
      getrusage(RUSAGE_SELF, &AtPageOne);
      QTimer::singleShot(300, [&] {
        for (int I = 0; I < 2; ++I) Key(Run.Preview()->KeyCatcher, Qt::Key_PageDown, Qt::ControlModifier);
      });
    };
    Run.Report->Print();
    if (First) {
      Until([&] { return PageOne >= 0 && Meter.Now() > PageOne + 1000; });
      const auto Cpu = [](const rusage& U) {
        return (U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1e3 + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e3;
      };
      std::printf("%9d rows, %-9s first: page 1 at %6.0f ms (%5.0f ms of CPU, %6ld page faults); longest stall: "
                  "select read %5.0f ms, page 1's arrival %5.0f ms\n",
                  Rows, Order, PageOne, Cpu(AtPageOne) - Cpu(Before), AtPageOne.ru_minflt - Before.ru_minflt,
                  Meter.Longest(0, PageOne), Meter.Longest(PageOne, PageOne + 1000));
      std::fflush(stdout);
      Where::Print();
      return;
    }
    Until([&] {
      if (Counted < 0 && Run.Counted()) Counted = Meter.Now();
      if (Searched < 0 && Counted >= 0 && Run.Found()) Searched = Meter.Now();
      if (Third < 0 && Counted >= 0 && Run.PageNo() >= 3 && !Run.Busy()) Third = Meter.Now();
      return Counted >= 0 && Third >= 0 && Searched >= 0;
    });
    // The outline tree is filled by slices after the count: three seconds more, still measured.
    const double Settled = Meter.Now();
    Until([] { return false; }, 3);
    const double End = Meter.Now();
    std::printf("%9d rows, %-9s open: %d pages; page 1 at %6.0f ms, counted at %7.0f ms, first hit shown at %7.0f ms "
                "(page %d now); longest stall: select read %5.0f ms, page 1's arrival %5.0f ms, count %5.0f ms, "
                "count's end %5.0f ms (the search's first step %5.0f ms)\n",
                Rows, Order, Run.Report->Engine()->AbsolutePageCount(), PageOne, Counted, Searched, Run.PageNo(),
                Meter.Longest(0, PageOne), Meter.Longest(PageOne, PageOne + 1000), Meter.Longest(PageOne + 1000, Counted),
                Meter.Longest(Counted, End), Meter.Longest(Counted, Settled));
    std::fflush(stdout);
    Where::Print();
    if (!Last) return;
    // Find Last: every page searched to its end.
    Meter.Restart();
    Click(Run.Search()->LastButton);
    Until([&] {
      return Run.Found() && Run.Search()->Engine()->AllPagesSearched() &&
             Run.Search()->CurrentOccurrenceNo() + 1 == Run.Search()->Engine()->GetOccurrenceCount();
    });
    std::printf("%9d rows, %-9s Find Last: hit %d shown on page %d after %7.0f ms (\"%s\"); longest stall %5.0f ms\n",
                Rows, Order, Run.Search()->CurrentOccurrenceNo() + 1, Run.PageNo(), Meter.Now(), Run.HitText().c_str(),
                Meter.Longest());
    std::fflush(stdout);
    Where::Print();
  }
  // Cancelar 50 ms after Print (the sort of an unindexed order, or the count) and 1 s after it.
  for (const int At : {50, 1000}) {
    if (!Cancel) break;
    TRun Run(Path, Sql);
    Meter.Restart();
    auto Clicked = TClock::time_point::max();
    QTimer::singleShot(At, [&] {
      if (!Run.Preview()) return;
      Clicked = TClock::now();
      Click(Run.Preview()->CancelButton);
    });
    Run.Report->Print();
    Until([&] { return Clicked != TClock::time_point::max() && !Run.Busy(); });
    const double Idle = std::chrono::duration<double, std::milli>(TClock::now() - Clicked).count();
    std::printf("%9d rows, %-9s Cancelar at %4d ms: preview idle %6.0f ms after the click, page %d (\"%s\"); "
                "longest stall %6.0f ms\n",
                Rows, Order, At, Idle, Run.PageNo(), Run.Status().c_str(), Meter.Longest());
    std::fflush(stdout);
    Where::Print();
  }
}

// A virtual X display for the program's windows, and a window manager on it when there is one;
// both end with the program.
struct TDisplay {
  pid_t Server = -1, Manager = -1;
  ~TDisplay() {
    for (pid_t P : {Manager, Server})
      if (P > 0) {
        ::kill(P, SIGTERM);
        ::waitpid(P, nullptr, 0);
      }
  }
  pid_t Spawn(std::vector<std::string> Args, int KeepFd = -1) {
    posix_spawn_file_actions_t A;
    posix_spawn_file_actions_init(&A);
    posix_spawn_file_actions_addopen(&A, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (KeepFd < 0) posix_spawn_file_actions_addopen(&A, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> Argv;
    for (auto& Arg : Args) Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    pid_t Pid = -1;
    if (posix_spawnp(&Pid, Argv[0], &A, nullptr, Argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&A);
    return Pid;
  }
  // Xvfb picks a free number and writes it to the descriptor given with -displayfd.
  bool Start() {
    int Fds[2];
    if (::pipe(Fds) != 0) return false;
    ::fcntl(Fds[0], F_SETFD, FD_CLOEXEC);
    Server = Spawn({"Xvfb", "-displayfd", std::to_string(Fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                   Fds[1]);
    ::close(Fds[1]);
    std::string Number;
    pollfd P{Fds[0], POLLIN, 0};
    while (Server > 0 && ::poll(&P, 1, 20000) > 0) {
      char C;
      if (::read(Fds[0], &C, 1) != 1 || C == '\n') break;
      Number += C;
    }
    ::close(Fds[0]);
    if (Number.empty()) return false;
    setenv("DISPLAY", (":" + Number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    Manager = Spawn({"openbox", "--sm-disable"});
    WindowManager = Manager > 0;
    usleep(500000);
    // A display in use has drawn its whole screen before: the new server's first full-screen
    // picture costs it tens of milliseconds of its own, which the window shown first would wait for.
    // Drawn by another process, so none of this one's caches are warmed.
    if (const pid_t Painter = Spawn({"/proc/self/exe", "--paint-screen"}); Painter > 0) {
      int Status = 0;
      ::waitpid(Painter, &Status, 0);
    }
    return true;
  }
};
}  // namespace

// The child that draws the new display's whole screen once (TDisplay::Start).
int PaintScreen(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget W;
  W.setAutoFillBackground(true);
  W.showFullScreen();
  QTimer::singleShot(500, &App, &QCoreApplication::quit);
  return App.exec();
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--paint-screen") == 0) return PaintScreen(argc, argv);
  std::vector<int> Counts;
  bool Offscreen = false;
  std::string Order;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--offscreen") == 0) Offscreen = true;
    else if (std::strcmp(argv[I], "--open") == 0) Last = Cancel = false;
    else if (std::strcmp(argv[I], "--cancel") == 0) Open = Last = false;
    else if (std::strcmp(argv[I], "--where") == 0) Where::Start();
    else if (std::strcmp(argv[I], "--first") == 0) First = true, Last = Cancel = false;
    else if (std::strncmp(argv[I], "--", 2) == 0) Order = argv[I] + 2;
    else Counts.push_back(std::atoi(argv[I]));
  }
  if (Counts.empty()) Counts = {1000000, 4000000};
  TDisplay Display;
  if (!Offscreen && !Display.Start()) {
    std::fprintf(stderr, "Xvfb did not start (scripts/deps.sh installs it); --offscreen runs without a display\n");
    return 1;
  }
  InitializeForms(argc, argv, Offscreen ? TDisplayMode::Offscreen : TDisplayMode::Screen);
  InitializePPForms();
  std::printf("display: %s\n", QGuiApplication::platformName().toUtf8().constData());
  const std::string Path = "/tmp/bench_pppreviewstall_" + std::to_string(getpid()) + ".db";
  for (int Rows : Counts) {
    groupedlist::MakeTable(Path, Rows);
    if (Order != "unindexed") Measure(Path, Rows, "indexed", "SELECT Id, Texto, Nome, Regiao FROM Linha ORDER BY Id");
    if (Order != "indexed") Measure(Path, Rows, "unindexed", "SELECT Id, Texto, Nome, Regiao FROM Linha ORDER BY Ordem");
  }
  std::remove(Path.c_str());
  FinalizePPForms();
  FinalizeForms();
  return 0;
}
