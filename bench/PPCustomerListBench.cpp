// The pp report on a customer list: A4 portrait, 10 mm margins, a 15 mm page header with the title
// "Relatório de Clientes" in 14 pt bold, a 5 mm detail band with four data-aware texts in 9 pt
// (the id, the name, the date as dd/mm/yyyy and the value with two decimals), a 10 mm page footer
// with the page number (a system variable); 50 records a page, read from a SQLite table the
// benchmark makes. Prints the time to generate every page (and a record's share of it), the peak
// resident memory, and the time to generate one random page again alone from the page-state cache
// (the device keeps no page), median and worst of 200, each checked against the same page of the
// full run (a digest of the texts it draws: its records, not only its number); a page that differs
// fails the benchmark. Targets: <= 5 us a record, under 64 MiB, one random page under 2 ms median
// and 5 ms at worst at 100,000 and 1,000,000 records.
// Each record count runs in a process of its own, so each peak is its own.
// With -o the report reads the customers in another order: "desc" by falling id, "name" by name (a
// text column, indexed for it), "name-unindexed" by name with no index (SQLite sorts), "valor" by a
// value in no particular order of the ids, with no index (SQLite sorts), "id" by rising id (the
// default). Last, the time the first page takes as a preview asks for it (the select opened anew),
// and the time until that request is done: the report lets go of its read of the database then,
// reading the rest of the select.
// The report's outline (on by default) puts a copy of the tree so far on every page: with -n it is
// switched off, to show what that copy costs. With -p it prints the time a page takes along one
// long run (1,000,000 records unless given), in blocks of 2,000 pages, and the last block's time
// against the first's: a page late in the run must cost what an early one does (within 1.2 times).
// With -f it compares a preview's first page of the list as it is (one pass) with the same list
// whose footer reads "Página N de M" (two passes: the pages are counted before the second pass),
// five rounds in turn over one table (1,000,000 records unless given): each round's times, the
// medians and their ratio. Page 1 of the two-pass report must come within 1.5 times the other's.
// With -r it asks for page 1 as the range of pages 1-1 and alone, five rounds in turn over one table
// (1,000,000 records unless given): each request's time to its end, the medians and their ratio.
// With -d the records are the customers' orders (as many as the customers, none to four a customer,
// an index on the customer): the detail band prints each order beside its customer's id and name
// from a detail pipeline linked to the customers, which checks the order of its select before the
// first page.
//   bench_ppcustomers [-n] [-p] [-f] [-r] [-d] [-o id|desc|name|name-unindexed|valor] [records...]   (default 10000 100000; 1000000 as an argument)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/data/DBTables.h"
#include "ppreport/core/ppCache.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppEngine.h"
#include "ppreport/generation/ppPageBands.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppVar.h"

namespace {
using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Start) { return std::chrono::duration<double>(TClock::now() - Start).count(); }

// The run's own processor time: what page 1 costs whatever else the machine runs.
double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

double PeakMiB() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss / 1024.0;
}

struct TOrder {
  const char* Name;
  const char* OrderBy;
  const char* Index;  // made for it, or empty
};
constexpr TOrder Orders[] = {
    {"id", "Id", ""},
    {"desc", "Id DESC", ""},
    {"name", "Name", "CREATE INDEX CustomersByName ON Customers (Name)"},
    {"name-unindexed", "Name", ""},
    {"valor", "Valor", ""},
};

// Set by -d: the detail band prints the customers' orders.
bool WithOrders = false;

void MakeTable(const std::string& Path, int Records, const TOrder& Order) {
  std::filesystem::remove(Path);
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQL({"CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Since DATE, Balance REAL, Valor REAL)"});
  Q.ExecSQL();
  // Valor: a value of each id scattered over a million (no two alike), in no order of the ids.
  Q.SetSQL({"WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(Records) +
            ") INSERT INTO Customers SELECT I, 'Cliente número ' || I, date('2000-01-01', '+' || (I % 9000) || ' days'),"
            " (I * 37 % 100000) / 7.0, (I * 2654435761 % 1000003) / 100.0 FROM N"});
  Q.ExecSQL();
  if (*Order.Index) {
    Q.SetSQL({Order.Index});
    Q.ExecSQL();
  }
  if (!WithOrders) return;
  // Order k belongs to a customer scattered over the ids: some have none, some several.
  for (const std::string& Sql :
       {std::string("CREATE TABLE Orders (Id INTEGER PRIMARY KEY, CustId INTEGER, Amount REAL)"),
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(Records) +
            ") INSERT INTO Orders SELECT I, (I * 7919) % " + std::to_string(Records) + " + 1, (I * 31 % 10007) / 3.0 FROM N",
        std::string("CREATE INDEX OrdersByCustomer ON Orders (CustId, Id)")}) {
    Q.SetSQL({Sql});
    Q.ExecSQL();
  }
}

// Takes each page as a printer would and keeps none: the page number it last saw, the commands.
class TBenchDevice : public TppDevice {
  DECLARE_CLASSINFO(TBenchDevice)
public:
  using TppDevice::TppDevice;
  ~TBenchDevice() override { BeforeDestruction(); }
  int Pages = 0, Commands = 0;
  std::string LastPageNumber;
  // A digest of the texts each page draws, by page number (kept while Keep is set), and the last page's.
  std::vector<uint64_t> Digests;
  bool Keep = false;
  uint64_t LastDigest = 0;
  // Pages a block when timing blocks of pages (0: none), and each block's time a page.
  int Block = 0;
  std::vector<double> BlockMs, BlockCpuMs;
  double BlockCpuStart = CpuMs();
  bool Quiet = false;
  // Takes pages as a preview does: also a two-pass report's pages drawn while it counts.
  bool AsPreview = false;
  bool FinalPagesOnly() const override { return !AsPreview; }
  TClock::time_point BlockStart = TClock::now();
  void ReceivePage(TppPage* Page) override {
    TppDevice::ReceivePage(Page);
    if (IsMessagePage() || !IsRequestedPage()) return;
    ++Pages;
    if (Block > 0 && Pages % Block == 0) {
      const double Ms = std::chrono::duration<double, std::milli>(TClock::now() - BlockStart).count();
      BlockMs.push_back(Ms / Block);
      BlockCpuMs.push_back((CpuMs() - BlockCpuStart) / Block);
      BlockCpuStart = CpuMs();
      if (!Quiet) std::printf("  pages %6d-%6d: %.3f ms a page\n", Pages - Block + 1, Pages, Ms / Block);
      std::fflush(stdout);
      BlockStart = TClock::now();
    }
    Commands = Page->GetDrawCommandCount();
    uint64_t Digest = 0;
    for (int I = 0; I < Commands; ++I) {
      auto* T = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I));
      if (!T) continue;
      Digest = Digest * 1099511628211ull + std::hash<std::string_view>()(T->Text());
      if (auto* V = dynamic_cast<TppDrawVar*>(T)) LastPageNumber = V->Text();
    }
    LastDigest = Digest;
    if (Keep) {
      const auto No = static_cast<size_t>(Page->AbsolutePageNo());
      if (Digests.size() <= No) Digests.resize(No + 1);
      Digests[No] = Digest;
    }
  }
};

const TClassInfo& TBenchDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TBenchDevice>("TBenchCustomerDevice", &TppDevice::StaticClassInfo());
  return Info;
}

void Text9(TppCustomText* T, TppBand* B, int32_t Left, int32_t Width) {
  T->Font()->SetName("Liberation Sans");
  T->Font()->SetSize(9);
  T->SetBounds(Left, 500, Width, 4000);
  T->SetBand(B);
}

// The report and its device, owned by Form.
TppReport* MakeReport(TComponent& Form, const std::string& Path, bool Outline, const TOrder& Order, TBenchDevice*& Device,
                      bool PageSet = false) {
  auto* Data = new TQuery(&Form);
  Data->SetDatabaseName(Path);
  Data->SetSQL({std::string("SELECT Id, Name, Since, Balance FROM Customers ORDER BY ") + Order.OrderBy});
  auto* Pipe = new TppDataSetPipeline(&Form);
  Pipe->SetDataSet(Data);
  Pipe->SetUserName("Customers");
  auto* Report = new TppReport(&Form);
  Report->SetName("Customers");
  Report->OutlineSettings()->SetEnabled(Outline);
  Report->SetUnits(utMMThousandths);
  TppPrinterSetup* Setup = Report->PrinterSetup();
  Setup->SetPaperWidth(210000);
  Setup->SetPaperHeight(297000);
  for (auto Set : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight, &TppPrinterSetup::SetMarginTop,
                   &TppPrinterSetup::SetMarginBottom})
    (Setup->*Set)(10000);
  Report->SetDataPipeline(Pipe);

  auto* Header = new TppHeaderBand(&Form);
  Header->ChangeHeight(15000);
  Header->SetReport(Report);
  auto* Title = new TppLabel(&Form);
  Title->Font()->SetName("Liberation Sans");
  Title->Font()->SetSize(14);
  Title->Font()->SetStyle(fsBold);
  Title->SetBounds(0, 3000, 100000, 7000);
  Title->SetBand(Header);
  Title->SetCaption("Relatório de Clientes");

  auto* Detail = new TppDetailBand(&Form);
  Detail->ChangeHeight(5000);
  Detail->SetReport(Report);
  struct TColumn {
    const char* Field;
    int32_t Left, Width;
    const char* Format;
  };
  TppDataSetPipeline* Lines = nullptr;
  if (WithOrders) {
    auto* OrderData = new TQuery(&Form);
    OrderData->SetDatabaseName(Path);
    OrderData->SetSQL({"SELECT Id AS OrderId, CustId, Amount FROM Orders ORDER BY CustId, Id"});
    Lines = new TppDataSetPipeline(&Form);
    Lines->SetDataSet(OrderData);
    Lines->SetUserName("Orders");
    Lines->AddLink(Pipe, "Id", "CustId");
    Detail->SetDataPipeline(Lines);
  }
  for (const TColumn& C : {TColumn{"Id", 0, 15000, ""}, TColumn{"Name", 20000, 90000, ""},
                           TColumn{"Since", 115000, 30000, "dd/mm/yyyy"}, TColumn{"Balance", 150000, 40000, "0.00"}}) {
    auto* T = new TppDBText(&Form);
    Text9(T, Detail, C.Left, C.Width);
    // With orders: the order's id and amount in place of the date and balance.
    const bool OfOrder = Lines && C.Left >= 115000;
    T->SetDataPipeline(OfOrder ? Lines : Pipe);
    T->SetDataField(OfOrder ? (C.Left == 115000 ? "OrderId" : "Amount") : C.Field);
    T->SetDisplayFormat(OfOrder && C.Left == 115000 ? "" : C.Format);
  }

  auto* Footer = new TppFooterBand(&Form);
  Footer->ChangeHeight(10000);
  Footer->SetReport(Report);
  auto* PageNo = new TppSystemVariable(&Form);
  Text9(PageNo, Footer, 0, 30000);
  PageNo->SetVarType(PageSet ? vtPageSetDesc : vtPageNo);
  if (PageSet) Report->SetPassSetting(psTwoPass);

  Device = new TBenchDevice(&Form);
  Device->SetPublisher(Report->Publisher());
  return Report;
}

// Where FirstPage keeps page 1's processor time, and the whole request's time, when asked.
std::vector<double>* CpuPage1 = nullptr;
std::vector<double>* RequestMs = nullptr;

// A preview's first request, on a report of its own: the time to the first page, and to the end of
// the request (the rest of the select read as the report lets go of its read).
double FirstPage(const std::string& Path, bool Outline, const TOrder& Order, bool PageSet = false, bool Range = false) {
  TComponent Form(nullptr);
  TBenchDevice* Device = nullptr;
  TppReport* Report = MakeReport(Form, Path, Outline, Order, Device, PageSet);
  TppPageRequest R;
  R.SetPageSetting(psSinglePage);
  R.SetPageRequested(1);
  if (Range) R.SetPageRangeBounds(1, 1);
  Device->SetPageRequest(&R);
  Device->Block = 1;
  Device->Quiet = true;
  Device->AsPreview = true;
  const auto Start = TClock::now();
  Device->BlockStart = Start;
  Device->BlockCpuStart = CpuMs();
  Report->PrintToDevices();
  const double All = Seconds(Start) * 1000;
  const double First = Device->BlockMs.empty() ? -1.0 : Device->BlockMs.front();
  const double FirstCpu = Device->BlockCpuMs.empty() ? -1.0 : Device->BlockCpuMs.front();
  std::printf("  %sfirst page as %s: %.1f ms (%.1f ms of CPU); the request done (%s) %.1f ms\n",
              PageSet ? "two passes: " : "", Range ? "the range of pages 1-1" : "a preview asks for it", First, FirstCpu,
              PageSet ? "every page counted" : "the rest of the select read", All);
  std::fflush(stdout);
  if (CpuPage1) CpuPage1->push_back(FirstCpu);
  if (RequestMs) RequestMs->push_back(All);
  return First;
}

// Page 1 asked for as the range of pages 1-1 and alone, in turn: the range lays out no further than the
// page alone does, so the request costs the same.
int RangeOfOne(const std::string& Path, int Records, bool Outline, const TOrder& Order) {
  std::vector<double> Alone, Range;
  for (int Round = 0; Round < 5; ++Round) {
    RequestMs = &Alone;
    FirstPage(Path, Outline, Order);
    RequestMs = &Range;
    FirstPage(Path, Outline, Order, false, true);
  }
  RequestMs = nullptr;
  for (auto* V : {&Alone, &Range}) std::sort(V->begin(), V->end());
  std::printf("%d records, order %s: the request done, median of 5: page 1 alone %.1f ms, range 1-1 %.1f ms (%.2f times)\n",
              Records, Order.Name, Alone[2], Range[2], Range[2] / Alone[2]);
  return 0;
}

// Page 1 of the list in one pass and with "Página N de M", in turn.
int FirstPages(const std::string& Path, int Records, bool Outline, const TOrder& Order) {
  std::vector<double> One, Two, OneCpu, TwoCpu;
  for (int Round = 0; Round < 5; ++Round) {
    CpuPage1 = &OneCpu;
    One.push_back(FirstPage(Path, Outline, Order, false));
    CpuPage1 = &TwoCpu;
    Two.push_back(FirstPage(Path, Outline, Order, true));
  }
  CpuPage1 = nullptr;
  for (auto* V : {&One, &Two, &OneCpu, &TwoCpu}) std::sort(V->begin(), V->end());
  const double Ratio = Two[2] / One[2];
  std::printf("%d records, order %s: first page, median of 5: one pass %.1f ms (%.1f ms of CPU), two passes %.1f ms "
              "(%.1f ms of CPU) (%.2f times)\n",
              Records, Order.Name, One[2], OneCpu[2], Two[2], TwoCpu[2], Ratio);
  return Ratio <= 1.5 ? 0 : 1;
}

int Run(const std::string& Path, int Records, bool Outline, bool PerPage, const TOrder& Order) {
  TComponent Form(nullptr);
  TBenchDevice* Device = nullptr;
  TppReport* Report = MakeReport(Form, Path, Outline, Order, Device);
  if (PerPage) Device->Block = 2000;
  Device->Keep = !PerPage;
  auto Start = TClock::now();
  Device->BlockStart = Start;
  Report->PrintToDevices();
  const double All = Seconds(Start);
  const int Pages = Device->Pages;
  std::printf("%s%s", Outline ? "" : "(no outline) ", WithOrders ? "(orders) " : "");
  std::printf(
      "%d records, order %s: %d pages (%d commands on the last, page number %s) in %.3f s (%.2f us a record), peak RSS %.1f "
      "MiB\n",
      Records, Order.Name, Pages, Device->Commands, Device->LastPageNumber.c_str(), All, All * 1e6 / Records, PeakMiB());
  std::fflush(stdout);
  if (PerPage) {
    if (Device->BlockMs.size() > 1)
      std::printf("  last block / first block: %.2f\n", Device->BlockMs.back() / Device->BlockMs.front());
    return Device->LastPageNumber == std::to_string(Pages) ? 0 : 1;
  }

  std::mt19937 Random(38);
  std::uniform_int_distribution<int> Page(1, Pages);
  const int Runs = 200;
  std::vector<double> Ms;
  bool Right = true, SameRecords = true;
  Device->Keep = false;
  for (int I = 0; I < Runs; ++I) {
    const int No = Page(Random);
    TppPageRequest R;
    R.SetPageSetting(psSinglePage);
    R.SetPageRequested(No);
    Device->Reset();
    Device->SetPageRequest(&R);
    Start = TClock::now();
    Report->PrintToDevices();
    Ms.push_back(Seconds(Start) * 1000);
    Right = Right && Device->LastPageNumber == std::to_string(No);
    if (Device->LastDigest != Device->Digests.at(static_cast<size_t>(No))) {
      if (SameRecords) std::printf("  page %d alone differs from page %d of the full run\n", No, No);
      SameRecords = false;
    }
  }
  std::sort(Ms.begin(), Ms.end());
  std::printf("%s%s", Outline ? "" : "(no outline) ", WithOrders ? "(orders) " : "");
  std::printf("%d records, order %s: one random page alone %.3f ms median, %.3f ms at worst (%s, %s), peak RSS %.1f MiB\n",
              Records, Order.Name, Ms[Ms.size() / 2], Ms.back(), Right ? "numbers right" : "WRONG page numbers",
              SameRecords ? "records right" : "WRONG records", PeakMiB());
  FirstPage(Path, Outline, Order);
  return Right && SameRecords ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> Counts;
  bool Outline = true, PerPage = false, First = false, RangeOne = false;
  const TOrder* Order = &Orders[0];
  for (int I = 1; I < argc; ++I) {
    if (std::string(argv[I]) == "-n") {
      Outline = false;
    } else if (std::string(argv[I]) == "-p") {
      PerPage = true;
    } else if (std::string(argv[I]) == "-f") {
      First = true;
    } else if (std::string(argv[I]) == "-r") {
      RangeOne = true;
    } else if (std::string(argv[I]) == "-d") {
      WithOrders = true;
    } else if (std::string(argv[I]) == "-o" && I + 1 < argc) {
      const std::string Name = argv[++I];
      Order = nullptr;
      for (const TOrder& O : Orders)
        if (Name == O.Name) Order = &O;
      if (!Order) {
        std::fprintf(stderr, "no order %s: id, desc, name, name-unindexed or valor\n", Name.c_str());
        return 2;
      }
    } else {
      Counts.push_back(std::atoi(argv[I]));
    }
  }
  if (Counts.empty()) Counts = PerPage || First || RangeOne ? std::vector<int>{1000000} : std::vector<int>{10000, 100000};
  if (Counts.size() > 1) {
    // One process a count: the peak memory of one run is not the peak of the one before.
    for (int N : Counts)
      if (std::system((std::string("'") + argv[0] + "' " + (Outline ? "" : "-n ") + (PerPage ? "-p " : "") +
                       (First ? "-f " : "") + (RangeOne ? "-r " : "") + (WithOrders ? "-d " : "") + "-o " +
                       Order->Name + " " + std::to_string(N))
                          .c_str()) != 0)
        return 1;
    return 0;
  }
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPGeneration();
  const std::string Path = (std::filesystem::temp_directory_path() / ("bench_ppcustomers_" + std::to_string(getpid()) + ".db")).string();
  MakeTable(Path, Counts[0], *Order);
  const int Result = RangeOne ? RangeOfOne(Path, Counts[0], Outline, *Order)
                     : First  ? FirstPages(Path, Counts[0], Outline, *Order)
                              : Run(Path, Counts[0], Outline, PerPage, *Order);
  std::filesystem::remove(Path);
  FinalizePPGeneration();
  FinalizeApplication();
  return Result;
}
