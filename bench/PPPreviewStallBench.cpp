// The longest stall of the preview's event loop while a two-pass report over SQLite opens, counts
// its pages and is cancelled: a timer ticks every 10 ms and the largest gap between two ticks is the
// longest time the window answered nothing. The report: a detail band of 4 mm a row with two texts,
// grouped every 100 rows (a group header of 10 mm, an outline entry each), on A4 pages; read by the
// rowid (indexed) and by a plain integer column with no index, which SQLite sorts in its first step.
// For each count of rows and each order, in one process:
//   open   Print() until the pages are counted (the first request of a two-pass report), page 1
//          shown and the outline tree filled; Ctrl+PgDn pressed twice during the count, until page 3
//          is shown
//   cancel Cancelar 50 ms after Print() (during the sort of the unindexed order) and 1 s after it
//          (during the count): from the click until the preview is idle again
//   bench_pppreviewstall [rows...]   (default 1000000 4000000)
#include <sqlite3.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/app/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/FormsApplication.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppOutline.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppFormsInit.h"
#include "ppreport/output/forms/ppPreview.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppViewer.h"
#include "tests/ppreport/ppSqlPipeline.h"

namespace {
using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point T) { return std::chrono::duration<double, std::milli>(TClock::now() - T).count(); }
constexpr int32_t Mm = 1000;

// The largest gap between two ticks of a 10 ms timer since the last Restart.
class TStallMeter {
public:
  TStallMeter() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      FLongest = std::max(FLongest, MsSince(FLast));
      FLast = TClock::now();
    });
    FTimer.start();
  }
  void Restart() {
    FLast = TClock::now();
    FLongest = 0;
  }
  // The gap still open counts too.
  double Longest() const { return std::max(FLongest, MsSince(FLast)); }

private:
  QTimer FTimer;
  TClock::time_point FLast = TClock::now();
  double FLongest = 0;
};

void Exec(sqlite3* Db, const std::string& Sql) {
  char* Error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", Sql.c_str(), Error ? Error : "?");
    std::exit(1);
  }
}

// Rows rows: "Linha i", a name, a region every 100 rows, and the row's number again in a column with
// no index.
void MakeTable(const std::string& Path, int Rows) {
  std::remove(Path.c_str());
  sqlite3* Db = nullptr;
  sqlite3_open(Path.c_str(), &Db);
  Exec(Db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  Exec(Db, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT, Nome TEXT, Regiao TEXT, Ordem INTEGER)");
  Exec(Db, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(Rows) +
               ") INSERT INTO Linha SELECT I, 'Linha ' || I, 'n' || I || 'x', 'r' || ((I - 1) / 100 + 1), I FROM S");
  sqlite3_close(Db);
}

void Text(TppBand* B, TppDataPipeline* P, const char* Field, int32_t Left) {
  auto* T = new TppDBText(B->Owner());
  T->SetAutoSize(false);
  T->SetBounds(Left, 0, 60 * Mm, 4 * Mm);
  T->SetBand(B);
  T->SetDataPipeline(P);
  T->SetDataField(Field);
}

TppReport* MakeReport(TComponent* Owner, const std::string& Path, const char* Sql) {
  TppDataSetPipeline* Pipe = ppSqlPipeline(Owner, Path, "Linhas", Sql);
  auto* R = new TppReport(Owner);
  R->SetUnits(utMMThousandths);
  TppPrinterSetup* S = R->PrinterSetup();
  S->SetPaperWidth(210 * Mm);
  S->SetPaperHeight(297 * Mm);
  for (auto Set : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight, &TppPrinterSetup::SetMarginTop,
                   &TppPrinterSetup::SetMarginBottom})
    (S->*Set)(10 * Mm);
  R->SetDataPipeline(Pipe);
  R->CreateMissingBands();
  for (TppBand* B : {R->GetHeaderBand(), R->GetFooterBand()}) B->SetVisible(false);
  R->GetDetailBand()->ChangeHeight(4 * Mm);
  Text(R->GetDetailBand(), Pipe, "Texto", 0);
  Text(R->GetDetailBand(), Pipe, "Nome", 70 * Mm);
  auto* G = new TppGroup(Owner);
  G->SetReport(R);
  G->SetBreakName("Regiao");
  G->SetDataPipeline(Pipe);
  R->CreateMissingBands();
  R->GetGroupHeaderBand(G->GetGroupNo())->ChangeHeight(10 * Mm);
  Text(R->GetGroupHeaderBand(G->GetGroupNo()), Pipe, "Regiao", 0);
  R->SetPassSetting(psTwoPass);
  R->SetDeviceType("Screen");
  R->SetModalPreview(false);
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

// Handles messages until Done answers true; false after Seconds.
bool Until(const std::function<bool()>& Done, double Seconds = 600) {
  const auto Start = TClock::now();
  while (!Done()) {
    if (MsSince(Start) > Seconds * 1000) return false;
    Application->ProcessMessages();
    usleep(1000);
  }
  return true;
}

struct TRun {
  TComponent Owner{nullptr};
  TppReport* Report;
  TRun(const std::string& Path, const char* Sql) : Report(MakeReport(&Owner, Path, Sql)) {}
  ~TRun() {
    if (Window()) Window()->Widget()->close();
    Until([] { return false; }, 0.2);
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return Window() ? dynamic_cast<TppPreview*>(Window()->Preview()) : nullptr; }
  TppViewer* Viewer() const { return Window() ? Window()->Viewer() : nullptr; }
  int PageNo() const { return Viewer() ? Viewer()->GetAbsolutePageNo() : 0; }
  bool Busy() const { return Viewer() && Viewer()->GetBusy(); }
  bool Counted() const { return Report->Engine() && Report->Engine()->DonePrinting() && !Busy(); }
};

void Measure(const std::string& Path, int Rows, const char* Order, const char* Sql) {
  TStallMeter Meter;
  {
    // The count runs before page 1 shows its total; Ctrl+PgDn twice 300 ms after Print.
    TRun Run(Path, Sql);
    Meter.Restart();
    const auto Start = TClock::now();
    double PageOne = -1, Counted = -1, Third = -1;
    QTimer::singleShot(300, [&] {
      if (!Run.Preview()) return;
      for (int I = 0; I < 2; ++I) {
        QKeyEvent E(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
        QCoreApplication::sendEvent(Run.Preview()->KeyCatcher->Widget(), &E);
      }
    });
    Run.Report->Print();
    Until([&] {
      if (PageOne < 0 && Run.PageNo() >= 1) PageOne = MsSince(Start);
      if (Counted < 0 && Run.Counted()) Counted = MsSince(Start);
      if (Third < 0 && Run.PageNo() == 3) Third = MsSince(Start);
      return Counted >= 0 && Third >= 0;
    });
    // The outline tree is filled by slices after the count (1.4 s at 4,000,000 rows): three seconds
    // more, still measured.
    Until([] { return false; }, 3);
    std::printf("%9d rows, %-9s open and count: %d pages counted after %7.0f ms, first page shown after %7.0f ms, "
                "Ctrl+PgDn x2 at 300 ms acted on (page 3) after %7.0f ms; longest stall %6.0f ms\n",
                Rows, Order, Run.Report->Engine()->AbsolutePageCount(), Counted, PageOne, Third, Meter.Longest());
    std::fflush(stdout);
  }
  // Cancelar 50 ms after Print (the sort of an unindexed order, or the count) and 1 s after it.
  for (const int At : {50, 1000}) {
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
    std::printf("%9d rows, %-9s Cancelar at %4d ms: preview idle %6.0f ms after the click, page %d; longest stall "
                "%6.0f ms\n",
                Rows, Order, At, Idle, Run.PageNo(), Meter.Longest());
    std::fflush(stdout);
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> Counts;
  for (int I = 1; I < argc; ++I) Counts.push_back(std::atoi(argv[I]));
  if (Counts.empty()) Counts = {1000000, 4000000};
  InitializeForms(argc, argv, TDisplayMode::Offscreen);
  InitializePPForms();
  const std::string Path = "/tmp/bench_pppreviewstall_" + std::to_string(getpid()) + ".db";
  for (int Rows : Counts) {
    MakeTable(Path, Rows);
    Measure(Path, Rows, "indexed", "SELECT Id, Texto, Nome, Regiao FROM Linha ORDER BY Id");
    Measure(Path, Rows, "unindexed", "SELECT Id, Texto, Nome, Regiao FROM Linha ORDER BY Ordem");
  }
  std::remove(Path.c_str());
  FinalizePPForms();
  FinalizeForms();
  return 0;
}
