// What a pp run costs while the application writes to the database it reads, and while another program
// holds that database. Builds against any commit with the pp library (none of the data layer's own
// classes but TQuery), so that one source measures two builds side by side.
//
//   bench_pprunwrite write [MB] [rounds]   (default 1024 MB, 5 rounds)
// A file of MB megabytes (a table of 4 KB rows the report never reads, and 2,000 items it prints, 50 a
// page), made once in $TMPDIR and kept for the next run (removed with -r). For each journal (rollback,
// WAL) and round: a whole print whose detail band, at item 1,000, writes one item through a statement of
// its own (TQuery::ExecSQL): the time of that write; and a preview's page-1 request whose detail band
// writes the same at item 10: the time of the request. Medians, and the CPU time of each.
//
//   bench_pprunwrite lock [rounds]   (default 3 rounds)
// Another process holds the file's write lock for good; a whole print over 1, 4 and 10 pipelines (the
// items and lookups of tables of their own) starts: the time until it stops, and its message.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/data/DBTables.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"

namespace {
using TClock = std::chrono::steady_clock;

double Ms(TClock::time_point Start) { return std::chrono::duration<double, std::milli>(TClock::now() - Start).count(); }

double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

// SQL on the file as another program would run it.
void Raw(const std::string& Path, const std::string& Sql) {
  sqlite3* Db = nullptr;
  sqlite3_open(Path.c_str(), &Db);
  char* Error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", Sql.c_str(), Error ? Error : "?");
    std::exit(2);
  }
  sqlite3_close(Db);
}

class TNullDevice : public TppDevice {
  DECLARE_CLASSINFO(TNullDevice)
public:
  using TppDevice::TppDevice;
  ~TNullDevice() override { BeforeDestruction(); }
  int Pages = 0;
  bool AsPreview = false;
  bool FinalPagesOnly() const override { return !AsPreview; }
  void ReceivePage(TppPage* Page) override {
    TppDevice::ReceivePage(Page);
    if (!IsMessagePage() && IsRequestedPage()) ++Pages;
  }
};

const TClassInfo& TNullDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TNullDevice>("TNullRunWriteDevice", &TppDevice::StaticClassInfo());
  return Info;
}

TppDataSetPipeline* Pipeline(TComponent& Form, const std::string& Path, const std::string& Name, const std::string& Sql) {
  auto* Data = new TQuery(&Form);
  Data->SetDatabaseName(Path);
  Data->SetSQL({Sql});
  auto* Pipe = new TppDataSetPipeline(&Form);
  Pipe->SetDataSet(Data);
  Pipe->SetUserName(Name);
  return Pipe;
}

// The items' list on A4 pages of 50 lines, with a field of each lookup beside each item.
TppReport* MakeReport(TComponent& Form, const std::string& Path, int Lookups, TNullDevice*& Device) {
  TppDataSetPipeline* Items = Pipeline(Form, Path, "Items", "SELECT Id, Name FROM Items ORDER BY Id");
  auto* Report = new TppReport(&Form);
  Report->SetUnits(utMMThousandths);
  Report->PrinterSetup()->SetPaperWidth(210000);
  Report->PrinterSetup()->SetPaperHeight(297000);
  Report->SetDataPipeline(Items);
  auto* Detail = new TppDetailBand(&Form);
  Detail->ChangeHeight(5000);
  Detail->SetReport(Report);
  auto Text = [&](TppDataPipeline* P, const char* Field, int32_t Left) {
    auto* T = new TppDBText(&Form);
    T->SetBounds(Left, 500, 30000, 4000);
    T->SetBand(Detail);
    T->SetDataPipeline(P);
    T->SetDataField(Field);
  };
  Text(Items, "Name", 0);
  for (int L = 1; L < Lookups; ++L)
    Text(Pipeline(Form, Path, "Lookup" + std::to_string(L), "SELECT V FROM Lookup" + std::to_string(L)), "V", 30000 + L * 1000);
  Device = new TNullDevice(&Form);
  Device->SetPublisher(Report->Publisher());
  return Report;
}

int Write(int MB, int Rounds, bool Remove) {
  const char* Tmp = std::getenv("TMPDIR");
  const std::string Path = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/pprunwrite-" + std::to_string(MB) + ".db";
  std::error_code Ec;
  if (std::filesystem::file_size(Path, Ec) < uint64_t(MB) * 1000000 * 95 / 100 || Ec) {
    std::filesystem::remove(Path);
    std::printf("making %s (%d MB)...\n", Path.c_str(), MB);
    std::fflush(stdout);
    Raw(Path, "PRAGMA journal_mode = DELETE; CREATE TABLE Big (Id INTEGER PRIMARY KEY, Pad BLOB);"
              "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                  std::to_string(int64_t(MB) * 1000000 / 4200) +
                  ") INSERT INTO Big SELECT I, zeroblob(4000) FROM N;"
                  "CREATE TABLE Items (Id INTEGER PRIMARY KEY, Name TEXT, Marked INTEGER DEFAULT 0);"
                  "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2000) "
                  "INSERT INTO Items (Id, Name) SELECT I, 'Item ' || I FROM N");
  }
  std::printf("%s: %.0f MB; a report of 2,000 items, one write of an item from its event\n", Path.c_str(),
              double(std::filesystem::file_size(Path)) / 1e6);
  for (const char* Journal : {"DELETE", "WAL"}) {
    Raw(Path, std::string("PRAGMA journal_mode = ") + Journal);
    std::vector<double> WriteMs, WriteCpu, PageMs, PageCpu;
    for (int Round = 0; Round < Rounds; ++Round) {
      for (bool Preview : {false, true}) {
        TComponent Form(nullptr);
        TNullDevice* Device = nullptr;
        TppReport* Report = MakeReport(Form, Path, 1, Device);
        TQuery Mark(nullptr);
        Mark.SetDatabaseName(Path);
        Mark.SetSQL({"UPDATE Items SET Marked = Marked + 1 WHERE Id = 1"});
        TppDataPipeline* Items = Report->DataPipeline();
        const int At = Preview ? 10 : 1000;
        double Took = -1, TookCpu = -1;
        Report->GetDetailBand()->BeforePrint = [&](TObject*) {
          if (Took >= 0 || Items->GetFieldValue("Id").AsInteger() != At) return;
          const double Cpu = CpuMs();
          const auto Start = TClock::now();
          Mark.ExecSQL();
          Took = Ms(Start);
          TookCpu = CpuMs() - Cpu;
        };
        TppPageRequest R;
        if (Preview) {
          R.SetPageSetting(psSinglePage);
          R.SetPageRequested(1);
          Device->SetPageRequest(&R);
          Device->AsPreview = true;
        }
        const double Cpu = CpuMs();
        const auto Start = TClock::now();
        Report->PrintToDevices();
        if (Preview) {
          PageMs.push_back(Ms(Start));
          PageCpu.push_back(CpuMs() - Cpu);
        } else {
          WriteMs.push_back(Took);
          WriteCpu.push_back(TookCpu);
        }
        if (Took < 0 || Device->Pages == 0) {
          std::fprintf(stderr, "the write did not run (%d pages)\n", Device->Pages);
          return 1;
        }
      }
    }
    std::printf("%-8s the write during a whole print: %.2f ms median (CPU %.2f ms); a preview's page-1 request with "
                "the write: %.1f ms (CPU %.1f ms)\n",
                Journal, Median(WriteMs), Median(WriteCpu), Median(PageMs), Median(PageCpu));
    std::fflush(stdout);
  }
  Raw(Path, "PRAGMA journal_mode = DELETE");
  if (Remove) std::filesystem::remove(Path);
  return 0;
}

int Lock(const std::vector<int>& Counts, int Rounds) {
  const char* Tmp = std::getenv("TMPDIR");
  const std::string Path = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/pprunwrite-lock-" + std::to_string(getpid()) + ".db";
  std::string Make = "CREATE TABLE Items (Id INTEGER PRIMARY KEY, Name TEXT, Marked INTEGER DEFAULT 0);"
                     "INSERT INTO Items (Id, Name) VALUES (1, 'a'), (2, 'b');";
  for (int L = 1; L < 10; ++L) Make += "CREATE TABLE Lookup" + std::to_string(L) + " (V TEXT); INSERT INTO Lookup" + std::to_string(L) + " VALUES ('v');";
  Raw(Path, Make);
  // Another program takes the write lock and keeps it until it is ended.
  int Ready[2];
  if (pipe(Ready) != 0) return 2;
  const pid_t Holder = fork();
  if (Holder == 0) {
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    sqlite3_exec(Db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    (void)write(Ready[1], "x", 1);
    for (;;) pause();
  }
  char C;
  (void)read(Ready[0], &C, 1);
  for (int Count : Counts) {
    std::vector<double> Took;
    std::string Said;
    for (int Round = 0; Round < Rounds; ++Round) {
      TComponent Form(nullptr);
      TNullDevice* Device = nullptr;
      TppReport* Report = MakeReport(Form, Path, Count, Device);
      const auto Start = TClock::now();
      try {
        Report->PrintToDevices();
        Said = "(printed)";
      } catch (const std::exception& E) {
        Said = E.what();
      }
      std::replace(Said.begin(), Said.end(), '\n', ' ');
      Took.push_back(Ms(Start) / 1000);
    }
    std::printf("%2d pipelines: stopped after %.1f s median; said: %s\n", Count, Median(Took), Said.c_str());
    std::fflush(stdout);
  }
  kill(Holder, SIGKILL);
  waitpid(Holder, nullptr, 0);
  std::filesystem::remove(Path);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string Mode = argc > 1 ? argv[1] : "";
  std::vector<int> Numbers;
  bool Remove = false;
  for (int I = 2; I < argc; ++I) {
    if (std::string(argv[I]) == "-r") Remove = true;
    else Numbers.push_back(std::atoi(argv[I]));
  }
  if (Mode != "write" && Mode != "lock") {
    std::fprintf(stderr, "bench_pprunwrite write [MB] [rounds] [-r] | lock [rounds]\n");
    return 2;
  }
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPGeneration();
  const int Status = Mode == "write" ? Write(Numbers.size() > 0 ? Numbers[0] : 1024, Numbers.size() > 1 ? Numbers[1] : 5, Remove)
                                     : Lock({1, 4, 10}, Numbers.empty() ? 3 : Numbers[0]);
  FinalizePPGeneration();
  FinalizeApplication();
  return Status;
}
