// Background printing of real banded reports over a SQLite table: jobs queued to the CUPS PDF queue
// while the main thread goes on, and a shutdown in the middle of a job.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/app/DataModule.h"
#include "platform/data/DBTables.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/VirtualPrinter.h"
#include "platform/richtext/RichEdit.h"
#include "platform/rtl/Win1252.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppRichTx.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"
#include "ppreport/output/ppArchiveReader.h"
#include "ppreport/output/ppBackgroundContainerAdapter.h"
#include "ppreport/output/ppBackgroundPrintManager.h"
#include "ppreport/output/ppBackgroundPrintThread.h"
#include "tests/InstantSleeps.h"
#include "tests/TestTemp.h"
#include "tests/platform/printing/CupsPdfQueue.h"
#include "tests/ppreport/ppPdfQueue.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/ppreport/output/ppBackgroundPrintTestSupport.h"
#include "tests/ppreport/ppTestPage.h"

namespace {

constexpr int32_t mm = 1000;

// Where the worker holds still: after Hold records it waits until the test lets it go.
struct TRecordGate {
  std::atomic<int> Records{0};
  std::atomic<int> Hold{0};  // 0: never
  std::atomic<bool> Released{false};
  std::atomic<int> MadeNice{-100}, PrintNice{-100};  // the last report made's thread's, a record's
};
TRecordGate& Gate() {
  static TRecordGate G;
  return G;
}

int ThreadNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

std::string& DatabasePath() {
  static std::string P;
  return P;
}

// The owner's content as designed: a query on the sales table, its pipeline and a report of
// 100 x 100 mm pages (a header, one detail band with the name, six records a page).
TppReport* BuildSalesReport(TComponent* Owner) {
  auto* Query = new TQuery(Owner);
  Query->SetName("SalesQuery");
  Query->SetDatabaseName(DatabasePath());
  Query->SetSQLText("SELECT Id, Name FROM Sales ORDER BY Id");
  auto* Pipe = new TppDataSetPipeline(Owner);
  Pipe->SetName("SalesPipe");
  Pipe->SetUserName("Sales");
  Pipe->SetDataSet(Query);
  Pipe->OnNext = [](TObject*) {
    TRecordGate& G = Gate();
    G.PrintNice = ThreadNice();
    if (++G.Records != G.Hold) return;
    while (!G.Released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  auto* Report = new TppReport(Owner);
  Gate().MadeNice = ThreadNice();
  Report->SetName("Report");
  UseTestPage(Report);
  Report->SetDataPipeline(Pipe);
  Report->CreateMissingBands();
  Report->GetHeaderBand()->ChangeHeight(10 * mm);
  Report->GetDetailBand()->ChangeHeight(10 * mm);
  Report->GetDetailBand()->SetName("SalesDetail");
  Report->GetFooterBand()->ChangeHeight(10 * mm);
  auto* Title = new TppLabel(Owner);
  Title->SetCaption("Vendas");
  Title->SetBounds(0, 0, 40 * mm, 5 * mm);
  Title->SetBand(Report->GetHeaderBand());
  auto* Name = new TppDBText(Owner);
  Name->SetBounds(0, 0, 40 * mm, 5 * mm);
  Name->SetBand(Report->GetDetailBand());
  Name->SetDataPipeline(Pipe);
  Name->SetDataField("Name");
  return Report;
}

// The owner the tests register a factory for.
class TSalesModule : public TComponent {
  DECLARE_CLASSINFO(TSalesModule)
public:
  explicit TSalesModule(TComponent* AOwner) : TComponent(AOwner), Report(BuildSalesReport(this)) {}
  ~TSalesModule() override { BeforeDestruction(); }
  TppReport* Report;
};

const TClassInfo& TSalesModule::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TSalesModule>("TSalesModule", &TComponent::StaticClassInfo());
  return Info;
}

// The same in a data module, whose class has no factory: the worker makes it through its class.
class TSalesDataModule : public TDataModule {
  DECLARE_CLASSINFO(TSalesDataModule)
public:
  explicit TSalesDataModule(TComponent* AOwner) : TDataModule(AOwner), Report(BuildSalesReport(this)) {}
  ~TSalesDataModule() override { BeforeDestruction(); }
  TppReport* Report;
};

const TClassInfo& TSalesDataModule::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TSalesDataModule>("TSalesDataModule", &TDataModule::StaticClassInfo());
  return Info;
}

// The same beside a mail-merge text that names the pipeline.
class TMergeDataModule : public TDataModule {
  DECLARE_CLASSINFO(TMergeDataModule)
public:
  explicit TMergeDataModule(TComponent* AOwner) : TDataModule(AOwner), Report(BuildSalesReport(this)) {
    auto* Merge = new TppRichText(this);
    Merge->SetBounds(50 * mm, 0, 40 * mm, 5 * mm);
    Merge->SetBand(Report->GetDetailBand());
    Merge->SetMailMerge(true);
    Merge->SetRichText("{\\rtf1\\ansi <DBTEXT DATAPIPELINE='SalesPipe'>Name</DBTEXT>}");
  }
  ~TMergeDataModule() override { BeforeDestruction(); }
  TppReport* Report;
};

const TClassInfo& TMergeDataModule::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TMergeDataModule>("TMergeDataModule", &TDataModule::StaticClassInfo());
  return Info;
}

// The merged texts of an archive's pages, in order.
std::vector<std::string> MergedTexts(const std::string& Archive) {
  std::vector<std::string> Texts;
  TppArchiveReader Reader(Archive);
  for (int I = 0; I < Reader.PageCount(); ++I) {
    TppOwnedPage Page = Reader.ReadPage(I);
    for (int C = 0; C < Page->GetDrawCommandCount(); ++C)
      if (auto* D = dynamic_cast<TppDrawRichText*>(Page->GetDrawCommand(C))) {
        TRichEdit E;
        const auto& B = D->RichTextStream().Bytes();
        E.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(B.data()), B.size()));
        const int Length = D->EndCharPos() - D->StartCharPos() + 1;
        Texts.push_back(Utf16ToUtf8(E.Document().TextRange(D->StartCharPos(), Length)));
      }
  }
  return Texts;
}

class ppBackgroundReportPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    Gate().Records = 0;
    Gate().Hold = 0;
    Gate().Released = false;
    RegisterBackgroundContainerClass(TSalesModule::StaticClassInfo(), [] { return new TSalesModule(nullptr); });
    Manager = std::make_unique<TppBackgroundPrintManager>();
    Manager->OnError = [this](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
    Manager->OnAllRequestsFinished = [this](TObject*) { ++AllFinished; };
  }
  void TearDown() override {
    Gate().Released = true;
    Manager.reset();
    ClearBackgroundContainerClasses();
    if (Virtual) {
      UninstallAllPrinters();
      GetPrinterList()->RefreshPrinters();
    }
  }
  void Table(int Rows) {
    DatabasePath() = Temp.Path("sales.db");
    TQuery Q(nullptr);
    Q.SetDatabaseName(DatabasePath());
    Q.SetSQLText("CREATE TABLE Sales (Id INTEGER, Name TEXT)");
    Q.ExecSQL();
    Q.SetSQLText("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                 std::to_string(Rows) + ") INSERT INTO Sales SELECT I, 'n' || I FROM N");
    Q.ExecSQL();
  }
  // The CUPS PDF queue, or a virtual PDF printer where CUPS is not reachable (said in the output).
  std::string PdfQueue() { return ppPdfQueueOrVirtual(Virtual, VirtualPdf = Temp.Path("virtual.pdf")); }
  // Each job titled by a token is a PDF of Pages pages; the virtual printer keeps only the last
  // job's file, which every job went through.
  void ExpectEachJobPrinted(const std::vector<std::string>& Tokens, int Pages) {
    if (Virtual) {
      EXPECT_EQ(Pages, ReadPdfInfo(VirtualPdf).Pages);
      return;
    }
    for (const std::string& Token : Tokens) {
      SCOPED_TRACE(Token);
      const std::string Pdf = WaitForCupsPdf(Token);
      ASSERT_FALSE(Pdf.empty()) << "no PDF from the CUPS queue";
      Temp.Adopt(Pdf);
      EXPECT_EQ(Pages, ReadPdfInfo(Pdf).Pages);
    }
  }

  TTestTempFiles Temp;
  std::unique_ptr<TppBackgroundPrintManager> Manager;
  std::vector<std::string> Errors;
  int AllFinished = 0;
  std::shared_ptr<TVirtualPrinter> Virtual;
  std::string VirtualPdf;
};

// Two jobs queued for the PDF printer: the main thread is back at once and goes on working while
// they print one after the other; each job is a PDF of its own pages, and the all-finished
// notification comes once.
TEST_F(ppBackgroundReportPrintTest, TwoQueuedJobsPrintToThePdfQueueWhileTheMainThreadGoesOn) {
  Table(9);  // two pages
  const std::string Queue = PdfQueue();
  TSalesModule Module(nullptr);
  TppReport* R = Module.Report;
  R->SetDeviceType("Printer");
  R->PrinterSetup()->SetPrinterName(Queue);
  std::vector<std::string> Tokens;
  for (int Job = 0; Job < 2; ++Job) {
    Tokens.push_back(UniqueJobTitle("MivoBg" + std::to_string(Job)));
    R->PrinterSetup()->SetDocumentName(Tokens.back());
    Manager->Print(R, nullptr, "", "", "Printer");
  }
  int MainWork = 0;
  ASSERT_TRUE(bgtest::PumpUntil([&] {
    ++MainWork;
    return AllFinished > 0;
  }));
  EXPECT_GT(MainWork, 1);
  for (int I = 0; I < 50; ++I) Application->ProcessMessages();
  EXPECT_EQ(1, AllFinished);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  ExpectEachJobPrinted(Tokens, 2);
}

// One CUPS queue printed to from two threads at once: a job in the background beside a print in
// the foreground, and two managers' workers side by side. Each job is a PDF of its own pages (the
// ThreadSanitizer run checks that the queue's shared printer is used under its lock).
TEST_F(ppBackgroundReportPrintTest, TwoThreadsPrintToOneQueueAtOnce) {
  Table(30);  // five pages
  const std::string Queue = PdfQueue();
  auto Manager2 = std::make_unique<TppBackgroundPrintManager>();
  int AllFinished2 = 0;
  Manager2->OnError = [this](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
  Manager2->OnAllRequestsFinished = [&AllFinished2](TObject*) { ++AllFinished2; };
  TSalesModule Module(nullptr);
  TppReport* R = Module.Report;
  R->SetDeviceType("Printer");
  R->SetShowPrintDialog(false);
  R->SetShowCancelDialog(false);
  R->PrinterSetup()->SetPrinterName(Queue);
  std::vector<std::string> Tokens;
  auto Title = [&](const std::string& Prefix) {
    Tokens.push_back(UniqueJobTitle(Prefix));
    R->PrinterSetup()->SetDocumentName(Tokens.back());
  };
  Title("MivoBgBeside");
  Manager->Print(R, nullptr, "", "", "Printer");
  Title("MivoFgBeside");
  R->Print();  // in the foreground while the worker prints
  ASSERT_TRUE(bgtest::PumpUntil([&] { return AllFinished > 0; }));
  Title("MivoBgFirst");
  Manager->Print(R, nullptr, "", "", "Printer");
  Title("MivoBgSecond");
  Manager2->Print(R, nullptr, "", "", "Printer");
  ASSERT_TRUE(bgtest::PumpUntil([&] { return AllFinished > 1 && AllFinished2 > 0; }));
  Manager2.reset();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  ExpectEachJobPrinted(Tokens, 5);
}

// A report whose background printing is on hands its print to the process-wide manager and is
// free again at once; the copy writes the archive.
TEST_F(ppBackgroundReportPrintTest, AReportPrintsThroughTheProcessManager) {
  Table(9);
  TSalesModule Module(nullptr);
  TppReport* R = Module.Report;
  const std::string Archive = Temp.Path("report.raf");
  R->SetDeviceType("ArchiveFile");
  R->SetArchiveFileName(Archive);
  R->SetShowPrintDialog(false);
  R->SetShowCancelDialog(false);
  R->BackgroundPrintSettings()->SetEnabled(true);
  R->BackgroundPrintSettings()->SetActive(true);
  TppBackgroundPrintManager* Global = ppBackgroundPrintManager();
  ASSERT_TRUE(Global);
  int Done = 0;
  std::vector<std::string> GlobalErrors;
  Global->OnAllRequestsFinished = [&Done](TObject*) { ++Done; };
  Global->OnError = [&GlobalErrors](TObject*, const Exception& E) { GlobalErrors.push_back(E.Message()); };
  R->Print();
  EXPECT_FALSE(R->Printing());
  EXPECT_TRUE(bgtest::PumpUntil([&Done] { return Done > 0; }));
  Global->OnAllRequestsFinished = nullptr;
  Global->OnError = nullptr;
  EXPECT_TRUE(GlobalErrors.empty()) << GlobalErrors.front();
  EXPECT_TRUE(std::filesystem::exists(Archive));
}

// An event the application set in code is no part of the report's definition: where the copy the
// worker makes has no handler for it, the print is refused before it starts, naming the event, and
// no file is written. A band's is never in the copy (made from the definition); a pipeline's is where
// the container sets it as the application's form does (the sales pipeline's OnNext), and runs there.
TEST_F(ppBackgroundReportPrintTest, AnEventSetInCodeRunsInTheCopyOrThePrintIsRefused) {
  Table(9);
  const std::string Archive = Temp.Path("events.raf");
  auto Print = [&](TSalesModule& Module) {
    Errors.clear();
    const int Finished = AllFinished;
    Manager->Print(Module.Report, nullptr, "", Archive, "ArchiveFile");
    EXPECT_TRUE(bgtest::PumpUntil([&] { return AllFinished > Finished; }));
    return Errors.empty() ? std::string("printed") : Errors.front();
  };
  {
    TSalesModule Module(nullptr);
    Module.Report->GetDetailBand()->BeforePrint = [](TObject*) {};
    EXPECT_NE(std::string::npos, Print(Module).find("The event SalesDetail.BeforePrint was set in code"));
    EXPECT_FALSE(std::filesystem::exists(Archive));
  }
  {
    TSalesModule Module(nullptr);
    Module.Report->DataPipeline()->OnFirst = [](TObject*) {};
    EXPECT_NE(std::string::npos, Print(Module).find("The event SalesPipe.OnFirst was set in code"));
    EXPECT_FALSE(std::filesystem::exists(Archive));
  }
  TSalesModule Module(nullptr);
  Gate().Records = 0;
  EXPECT_EQ("printed", Print(Module));
  EXPECT_GT(Gate().Records.load(), 0) << "the copy's pipeline ran no OnNext";
  EXPECT_TRUE(std::filesystem::exists(Archive));
}

// An owner that is a data module needs no factory: the worker makes one through its class while
// the main thread makes and frees data modules of its own. The copy is the worker's alone (the main
// thread's list never holds it), writes every page and goes with its job.
TEST_F(ppBackgroundReportPrintTest, ADataModuleOwnerIsMadeThroughItsClass) {
  Table(30);  // five pages
  const std::string Archive = Temp.Path("module.raf");
  TSalesDataModule Module(nullptr);
  const int Before = DataModuleCount();
  auto ListChurn = [] {
    std::unique_ptr<TDataModule, TComponentDeleter> Mine(new TDataModule(nullptr));
    for (int I = 0; I < DataModuleCount(); ++I) (void)DataModules(I);
  };
  Gate().Hold = 10;
  Manager->Print(Module.Report, nullptr, "", Archive, "ArchiveFile");
  ASSERT_TRUE(bgtest::PumpUntil([&] {
    ListChurn();
    return Gate().Records >= 10 || AllFinished > 0;
  }));
  EXPECT_EQ(0, AllFinished) << (Errors.empty() ? "" : Errors.front());
  EXPECT_EQ(Before, DataModuleCount());
  Gate().Released = true;
  ASSERT_TRUE(bgtest::PumpUntil([&] {
    ListChurn();
    return AllFinished > 0;
  }));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Before, DataModuleCount());
  TppArchiveReader Reader(Archive);
  EXPECT_EQ(5, Reader.PageCount());
}

// The worker makes the report's copy at the caller's priority, since the caller waits for it (10 s
// at most; at the lowest, a busy machine starved it past that), and prints it at the lowest.
TEST_F(ppBackgroundReportPrintTest, TheCopyIsMadeAtTheCallersPriorityAndPrintedAtTheLowest) {
  Table(6);
  TSalesModule Module(nullptr);
  Manager->Print(Module.Report, nullptr, "", Temp.Path("nice.raf"), "ArchiveFile");
  ASSERT_TRUE(bgtest::PumpUntil([&] { return AllFinished > 0; }));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(ThreadNice(), Gate().MadeNice);
  EXPECT_EQ(ppLowestThreadPriority, Gate().PrintNice);
}

// A report printed on the main thread while a background print of it is held mid-job: each merges
// its own records into the mail-merge text, and the main thread's pipelines are its own.
TEST_F(ppBackgroundReportPrintTest, APrintBesideABackgroundOneMergesItsOwnRecords) {
  Table(30);
  const std::string Background = Temp.Path("background.raf"), Foreground = Temp.Path("foreground.raf");
  TMergeDataModule Module(nullptr);
  Gate().Hold = 10;
  Manager->Print(Module.Report, nullptr, "", Background, "ArchiveFile");
  ASSERT_TRUE(bgtest::PumpUntil([] { return Gate().Records >= 10; }));
  TppDataPipelineList Pipelines(Module.Report);
  ASSERT_GT(Pipelines.Count(), 0);
  for (int I = 0; I < Pipelines.Count(); ++I) EXPECT_EQ(&Module, Pipelines.GetDataPipeline(I)->Owner());
  TppReport* R = Module.Report;
  R->SetDeviceType("ArchiveFile");
  R->SetArchiveFileName(Foreground);
  R->SetShowPrintDialog(false);
  R->SetShowCancelDialog(false);
  R->Print();
  Gate().Released = true;
  ASSERT_TRUE(bgtest::PumpUntil([&] { return AllFinished > 0; }));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  std::vector<std::string> Rows;
  for (int I = 1; I <= 30; ++I) Rows.push_back("n" + std::to_string(I));
  EXPECT_EQ(Rows, MergedTexts(Foreground));
  EXPECT_EQ(Rows, MergedTexts(Background));
}

// The main thread writes again and again, to another database (rollback journal) and to the one a
// background print reads (WAL), with a select of its own half read, while the print reads from its
// first record to its last: each thread looks only at its own data sets and files (the
// ThreadSanitizer run checks it), every write is in its file and the job prints every record as it
// read it when it began.
TEST_F(ppBackgroundReportPrintTest, TheMainThreadWritesWhileABackgroundPrintReads) {
  Table(120);  // twenty pages
  const std::string Archive = Temp.Path("read.raf"), Other = Temp.Path("other.db");
  TQuery Writer(nullptr), Renamer(nullptr);
  Renamer.SetDatabaseName(DatabasePath());
  Renamer.SetSQLText("PRAGMA journal_mode = WAL");
  Renamer.ExecSQL();
  Renamer.SetSQLText("UPDATE Sales SET Name = Name || '.'");
  Writer.SetDatabaseName(Other);
  Writer.SetSQLText("CREATE TABLE Log (I INTEGER)");
  Writer.ExecSQL();
  Writer.SetSQLText("INSERT INTO Log VALUES (1)");
  TQuery Mine(nullptr);
  Mine.SetDatabaseName(DatabasePath());
  Mine.SetSQLText("SELECT Id FROM Sales ORDER BY Id");
  Mine.Open();
  TMergeDataModule Module(nullptr);
  Gate().Hold = 3;
  Manager->Print(Module.Report, nullptr, "", Archive, "ArchiveFile");
  ASSERT_TRUE(bgtest::PumpUntil([] { return Gate().Records >= 3; }));
  Gate().Released = true;
  int Writes = 0;
  ASSERT_TRUE(bgtest::PumpUntil([&] {
    Writer.ExecSQL();
    Renamer.ExecSQL();
    ++Writes;
    return AllFinished > 0;
  }));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  std::vector<std::string> Rows;
  for (int I = 1; I <= 120; ++I) Rows.push_back("n" + std::to_string(I));
  EXPECT_EQ(Rows, MergedTexts(Archive));
  Writer.SetSQLText("SELECT COUNT(*) AS N FROM Log");
  Writer.Open();
  EXPECT_EQ(Writes, Writer.FieldByName("N")->AsInteger());
  EXPECT_EQ(1, Mine.FieldByName("Id")->AsInteger());
  Renamer.SetSQLText("SELECT Name FROM Sales WHERE Id = 1");
  Renamer.Open();
  EXPECT_EQ("n1" + std::string(static_cast<size_t>(Writes), '.'), Renamer.FieldByName("Name")->AsString());
}

// Under the rollback journal a background print's read keeps writes out: the main thread's write that
// waited for it in vain says the reader is this program's own report, not another connection, and
// goes through once the print is done.
TEST_F(ppBackgroundReportPrintTest, AWriteBesideThisProgramsBackgroundPrintSaysWhoseReadItWaitedFor) {
  Table(120);
  TSalesModule Module(nullptr);
  Gate().Hold = 3;
  Manager->Print(Module.Report, nullptr, "", Temp.Path("held.raf"), "ArchiveFile");
  ASSERT_TRUE(bgtest::PumpUntil([] { return Gate().Records >= 3; }));
  TQuery Writer(nullptr);
  Writer.SetDatabaseName(DatabasePath());
  Writer.SetSQLText("UPDATE Sales SET Name = 'x' WHERE Id = 1");
  std::string Said;
  {
    TInstantSleeps Sleeps;  // the wait's 5 s at once
    try {
      Writer.ExecSQL();
    } catch (const EDatabaseError& E) {
      Said = E.Message();
    }
  }
  EXPECT_NE(std::string::npos, Said.find("durante os 5 s de espera por um relatório que este programa gera em outra "
                                         "linha de execução (uma impressão em segundo plano)"))
      << Said;
  Gate().Released = true;
  ASSERT_TRUE(bgtest::PumpUntil([this] { return AllFinished > 0; }));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  Writer.ExecSQL();
}

// Shutting down while a job is in the middle of an archive: the worker is cancelled and joined,
// and neither its temporary file nor a cut archive stays.
TEST_F(ppBackgroundReportPrintTest, ShutdownWithAJobRunningJoinsAndLeavesNoFile) {
  Table(600);
  const std::string TempDir = Temp.Path("tmp");
  std::filesystem::create_directory(TempDir);
  const char* OldTmp = std::getenv("TMPDIR");
  const std::string Saved = OldTmp ? OldTmp : "";
  setenv("TMPDIR", TempDir.c_str(), 1);
  const std::string Archive = Temp.Path("jobs.raf");
  TSalesModule Module(nullptr);
  Gate().Hold = 20;  // the worker stops on page 4 until the shutdown
  Manager->Print(Module.Report, nullptr, "", Archive, "ArchiveFile");
  ASSERT_TRUE(bgtest::PumpUntil([] { return Gate().Records >= 20; }));
  EXPECT_FALSE(std::filesystem::is_empty(TempDir));  // the archive's pages so far
  EXPECT_EQ(1, Manager->RequestCount());
  Manager->CancelAll();
  Gate().Released = true;
  Manager.reset();  // joins
  EXPECT_LT(Gate().Records, 600);
  EXPECT_TRUE(std::filesystem::is_empty(TempDir));
  EXPECT_FALSE(std::filesystem::exists(Archive));
  if (OldTmp)
    setenv("TMPDIR", Saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::filesystem::remove(TempDir);
}

}  // namespace
