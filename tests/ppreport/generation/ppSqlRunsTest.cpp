// Runs of a report over SQLite that another program writes to between them: each print is a run of
// its own and reads the data as it is when it starts, master, detail, sub-reports and lookups alike;
// a data set the application opened itself stays open, on its record, as the application left it.
#include "ppreport/core/ppFormRegistry.h"
#include "ppreport/generation/ppVar.h"
#include "tests/ppreport/generation/ppSqlShopTest.h"

namespace reporttest {
namespace {

// The printer the producer makes for a print run: it keeps the texts of the pages it outputs.
class TRunPrinter : public TppDevice {
  DECLARE_CLASSINFO(TRunPrinter)
public:
  using TppDevice::TppDevice;
  ~TRunPrinter() override { BeforeDestruction(); }
  static std::string DeviceName() { return ppPrinterDeviceName; }
  static std::vector<std::string>* Log;
  void ReceivePage(TppPage* Page) override {
    TppDevice::ReceivePage(Page);
    if (!Log || !IsRequestedPage() || IsMessagePage()) return;
    for (int I = 0; I < Page->GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I))) Log->push_back(C->Text());
  }
};
std::vector<std::string>* TRunPrinter::Log = nullptr;

const TClassInfo& TRunPrinter::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TRunPrinter>("TSqlRunsPrinter", &TppDevice::StaticClassInfo());
  return Info;
}

using TLines = std::vector<std::string>;

enum TRunShape {
  rsMasterDetail,  // the detail band over the orders of each customer, a note looked up beside
  rsSubReports,    // a linked child report of the orders with the note looked up in it, and a
                   // summary sub-report over a select of its own
};
struct TRunCase {
  const char* Name;
  TRunShape Shape;
  TLines Before, After;  // what the first print shows, and the second after the changes
};
void PrintTo(const TRunCase& C, std::ostream* Out) { *Out << C.Name; }

class SqlRunsTest : public SqlShopTest {
protected:
  TLines Log;

  void SetUp() override {
    ReportTest::SetUp();
    RegisterDeviceClass<TRunPrinter>();
    TRunPrinter::Log = &Log;
    MakeShop();
    Report->SetDeviceType(ppPrinterDeviceName);
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
  }
  void TearDown() override {
    TRunPrinter::Log = nullptr;
    UnregisterDeviceClass(TRunPrinter::StaticClassInfo());
  }

  void Build(TRunShape Shape) {
    Orders->AddLink(Pipe, "Id", "CustId");
    Report->CreateMissingBands();
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(5 * mm);
    if (Shape == rsMasterDetail) {
      Detail->SetDataPipeline(Orders);
      Text<TppDBText>(Detail, Pipe, "Name", 0);
      Text<TppDBText>(Detail, Orders, "Item", 25 * mm);
      Text<TppDBText>(Detail, Notes, "Note", 50 * mm);
      return;
    }
    Detail->ChangeHeight(10 * mm);
    Text<TppDBText>(Detail, Pipe, "Name", 0);
    TppBandedReport* Child = SubReport(Detail, Orders, 5 * mm);
    Text<TppDBText>(Child->GetDetailBand(), Orders, "Item", 0);
    Text<TppDBText>(Child->GetDetailBand(), Notes, "Note", 25 * mm);
    // Every order again under the customers, from a select of the summary's own.
    TppDataSetPipeline* All = ppSqlPipeline(&Form, Path, "AllOrdersPipe", "SELECT Item FROM Orders ORDER BY Id");
    TppBand* Summary = Band<TppSummaryBand>(10 * mm);
    TppBandedReport* Totals = SubReport(Summary, All, 0);
    Text<TppDBText>(Totals->GetDetailBand(), All, "Item", 0);
  }

  // Another program renames Ana, removes Bia (her order stays), changes an order and the note.
  void Change() {
    for (const char* Sql : {"UPDATE Customer SET Name = 'Ana2' WHERE Id = 1", "DELETE FROM Customer WHERE Id = 2",
                            "UPDATE Orders SET Item = 'a1x' WHERE Id = 1", "UPDATE Notes SET Note = 'note2'"})
      ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, Sql)) << Sql;
  }
  TLines Printed() {
    Log.clear();
    Report->Print();
    return Log;
  }
};

class SqlRuns : public SqlRunsTest, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(SqlRuns, APrintReadsTheDataAsItIsWhenItStarts) {
  const TRunCase& C = GetParam();
  Build(C.Shape);
  EXPECT_EQ(C.Before, Printed());
  Change();
  EXPECT_EQ(C.After, Printed());
  // What the runs opened they closed: nothing is left open, on this report or its sub-reports.
  for (int I = 0; I < Form.ComponentCount(); ++I)
    if (auto* Q = dynamic_cast<TQuery*>(Form.Components(I))) EXPECT_FALSE(Q->Active()) << Q->SQLText();
  // A preview made after a reset reads the data as it is then, too.
  Change();
  SqlWriteElsewhere(Path, "UPDATE Customer SET Name = 'Caio3' WHERE Id = 3");
  Run();
  TLines Fresh;
  for (auto& [No, P] : Device->Pages)
    for (const std::string& T : Texts(No)) Fresh.push_back(T);
  TLines Expected = C.After;
  std::ranges::replace(Expected, std::string("Caio"), std::string("Caio3"));
  EXPECT_EQ(Expected, Fresh);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SqlRuns,
    ::testing::Values(TRunCase{"MasterDetailAndLookup", rsMasterDetail,
                               {"Ana", "a1", "note1", "Ana", "a2", "note1", "Bia", "b1", "note1", "Caio", "c1", "note1"},
                               {"Ana2", "a1x", "note2", "Ana2", "a2", "note2", "Caio", "c1", "note2"}},
                      TRunCase{"ChildReportLookupAndSummarySelect", rsSubReports,
                               {"Ana", "a1", "note1", "a2", "note1", "Bia", "b1", "note1", "Caio", "c1", "note1", "a1",
                                "a2", "b1", "c1"},
                               {"Ana2", "a1x", "note2", "a2", "note2", "Caio", "c1", "note2", "a1x", "a2", "b1", "c1"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The application's own data set: the run reads it as it is when the run starts, and leaves it
// open on the record it stood on (the one of that number in the new reading).
TEST_F(SqlRunsTest, ADataSetTheApplicationOpenedStaysAsTheApplicationLeftIt) {
  Build(rsMasterDetail);
  TDataSet* Customers = Pipe->DataSet();
  Customers->Open();
  Customers->Next();
  ASSERT_EQ("Bia", Customers->FieldByName("Name")->AsString());
  const TLines Before = Printed();
  EXPECT_EQ((TLines{"Ana", "a1", "note1", "Ana", "a2", "note1", "Bia", "b1", "note1", "Caio", "c1", "note1"}), Before);
  EXPECT_TRUE(Customers->Active());
  EXPECT_EQ(2, Customers->RecNo());
  Change();
  const TLines After = Printed();
  EXPECT_TRUE(Customers->Active());
  EXPECT_EQ(2, Customers->RecNo());
  EXPECT_EQ("Caio", Customers->FieldByName("Name")->AsString());
  EXPECT_EQ((TLines{"Ana2", "a1x", "note2", "Ana2", "a2", "note2", "Caio", "c1", "note2"}), After);
  EXPECT_FALSE(Orders->DataSet()->Active());
  EXPECT_FALSE(Notes->DataSet()->Active());
}

// A select that fails stops the print naming its pipeline and the select, with SQLite's reason: a
// column it names that is not there, a table that is not (a pipeline without a name of its own has
// the one it was given), and a column that went after the application had opened the select.
TEST_F(SqlRunsTest, ASelectThatFailsIsNamed) {
  Build(rsSubReports);
  auto Says = [this] {
    try {
      Printed();
      return std::string("printed");
    } catch (const EPrintError& E) {
      return E.Message();
    }
  };
  const std::string Head = "Não foi possível gerar o relatório.\r\n\r\nNão foi possível abrir a Fonte de Dados: ";
  auto* Customers = static_cast<TQuery*>(Pipe->DataSet());
  Customers->SetSQLText("SELECT Id, NameX AS Name FROM Customer ORDER BY Id");
  EXPECT_EQ(Head + "CustomersPipe (SELECT Id, NameX AS Name FROM Customer ORDER BY Id)\r\nErro no SQL: no such column: NameX",
            Says());
  Customers->SetSQLText("SELECT Id, Name FROM Customer ORDER BY Id");

  auto* OrderSet = static_cast<TQuery*>(Orders->DataSet());
  Orders->SetName("");
  OrderSet->SetSQLText("SELECT Id, CustId, Item FROM Ordrs ORDER BY CustId, Id");
  EXPECT_EQ(Head + "DataSetPipeline1 (SELECT Id, CustId, Item FROM Ordrs ORDER BY CustId, Id)\r\n" +
                "Erro no SQL: no such table: Ordrs",
            Says());
  OrderSet->SetSQLText("SELECT Id, CustId, Item FROM Orders ORDER BY CustId, Id");
  EXPECT_EQ("printed", Says());

  Customers->Open();
  Customers->ReleaseRead();
  ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "ALTER TABLE Customer RENAME COLUMN Name TO Nome"));
  EXPECT_EQ(Head + "CustomersPipe (SELECT Id, Name FROM Customer ORDER BY Id)\r\nErro no SQL: no such column: Name",
            Says());
}

// Requests after one that raised: each gets its page or raises, never an empty answer. A select
// that fails at its 1,500th row (an expression overflows) fails every request, which reads it to
// its end to let go of the file; a failure of one page (its text cannot be made) fails that page.
TEST_F(SqlRunsTest, AfterAFailedRequestEveryRequestGetsItsPageOrRaises) {
  Path = Temp.Path("failing.db");
  SqlExec(Path, "CREATE TABLE N (I INTEGER PRIMARY KEY)");
  SqlExec(Path, "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000) "
                "INSERT INTO N SELECT X FROM C");
  Pipe = ppSqlPipeline(&Form, Path, "NumbersPipe",
                       "SELECT I, CASE WHEN I = 1500 THEN abs(-9223372036854775807 - 1) ELSE I END AS V FROM N "
                       "ORDER BY I");
  Report->SetDataPipeline(Pipe);
  Report->CreateMissingBands();
  Report->GetDetailBand()->ChangeHeight(5 * mm);
  auto* Text = Field<TppDBText>(Report->GetDetailBand(), "V", 0);
  Device = new TPageKeeper(&Form);
  Device->SetPublisher(Report->Publisher());
  std::vector<std::string> Answers;
  auto Ask = [&](int No) {
    std::string A;
    try {
      RequestAlone(No);
      A = Device->Pages.contains(No) ? "page " + std::to_string(No) : "nothing";
    } catch (const std::exception& E) {
      A = "error";
    }
    Answers.push_back(A);
  };
  const std::vector<int> Order = {1, 200, 1, 1, 2, 200, 200, 3, 1};
  Report->Reset();
  for (int No : Order) Ask(No);
  EXPECT_EQ(std::vector<std::string>(Order.size(), "error"), Answers);

  Answers.clear();
  auto* Numbers = static_cast<TQuery*>(Pipe->DataSet());
  Numbers->Close();
  Numbers->SetSQLText("SELECT I, I AS V FROM N ORDER BY I");
  Text->OnGetText = [](TObject*, std::string& T) {
    if (T == "1500") throw EPrintError("no text for 1500");
  };
  Report->Reset();
  for (int No : Order) Ask(No);
  EXPECT_EQ((std::vector<std::string>{"page 1", "error", "page 1", "page 1", "page 2", "error", "error", "page 3",
                                      "page 1"}),
            Answers);
}

// A new reading of the report's own select between the requests of one run (a grid over the same
// query refreshed while the preview waits, or the query's own posts): every page asked for after it
// is that page of a fresh run over the new reading, totals, page count and "de N" included, also
// pages whose states were cached from the earlier reading.
enum TNewReading { nrReopened, nrPosted };
struct TReadingCase {
  const char* Name;
  TNewReading How;
  bool PageSet;  // "Página N de M" in the footer, which makes the report two-pass
};
void PrintTo(const TReadingCase& C, std::ostream* Out) { *Out << C.Name; }

class SqlReadingTest : public ReportTest {
protected:
  // 40 sales in regions of four, one region a page with its total: 10 pages, 17 with 25 more.
  void Build(bool PageSet) {
    Path = Temp.Path("sales.db");
    SqlExec(Path, "CREATE TABLE Sales (Id INTEGER PRIMARY KEY, Name TEXT, Region TEXT, Amount REAL)");
    SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 40) "
                  "INSERT INTO Sales SELECT I, 'n' || I, 'r' || ((I - 1) / 4), I FROM S");
    Pipe = ppSqlPipeline(&Form, Path, "SalesPipe", "SELECT Id, Name, Region, Amount FROM Sales ORDER BY Id");
    Report->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand()}) B->ChangeHeight(10 * mm);
    Label(Report->GetHeaderBand(), "H");
    if (PageSet) {
      auto* V = new TppSystemVariable(&Form);
      V->SetBounds(0, 0, 50 * mm, 5 * mm);
      V->SetBand(Report->GetFooterBand());
      V->SetVarType(vtPageSetDesc);
    }
    Report->GetDetailBand()->ChangeHeight(10 * mm);
    Field<TppDBText>(Report->GetDetailBand(), "Name", 0);
    RegionGroup();
    Report->OutlineSettings()->SetEnabled(false);
  }
  TQuery* Query() const { return static_cast<TQuery*>(Pipe->DataSet()); }
  // Sales 41 to 65 (regions r10 to r16), and more on every third sale.
  void ReadAnew(TNewReading How) {
    if (How == nrReopened) {
      Query()->Close();  // an open select keeps writers out
      ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "UPDATE Sales SET Amount = Amount + 1000 WHERE Id % 3 = 0; "
                                                   "WITH RECURSIVE S(I) AS (SELECT 41 UNION ALL SELECT I + 1 FROM S "
                                                   "WHERE I < 65) INSERT INTO Sales SELECT I, 'n' || I, "
                                                   "'r' || ((I - 1) / 4), I FROM S"));
      Query()->Open();
      return;
    }
    ASSERT_TRUE(Query()->Active());
    for (int I = 41; I <= 65; ++I) {
      Query()->Insert();
      Query()->FieldByName("Id")->SetAsVariant(I);
      Query()->FieldByName("Name")->SetAsString("n" + std::to_string(I));
      Query()->FieldByName("Region")->SetAsString("r" + std::to_string((I - 1) / 4));
      Query()->FieldByName("Amount")->SetAsVariant(double(I));
      Query()->Post();
    }
  }
};

class SqlReading : public SqlReadingTest, public ::testing::WithParamInterface<TReadingCase> {};

TEST_P(SqlReading, AfterANewReadingEveryPageIsOfIt) {
  const TReadingCase& C = GetParam();
  Build(C.PageSet);
  Run();
  ASSERT_EQ(10, PageCount());
  // The states of every page cached from the first reading; the run stands on page 1.
  PrintAlone(10);
  PrintAlone(1);
  const std::vector<std::string> First = Texts(1);
  ASSERT_EQ((std::vector<std::string>{"H", "GH", "r0", "n1", "n2", "n3", "n4", "GF", "10"}),
            std::vector<std::string>(First.begin(), First.begin() + std::min<size_t>(First.size(), 9)));
  ReadAnew(C.How);
  // The old last page first, whose state was cached; then the first, the new last and one between.
  std::map<int, std::unique_ptr<TppPage>> Alone;
  for (int No : {10, 1, 17, 12}) {
    PrintAlone(No);
    ASSERT_TRUE(Device->Pages.contains(No)) << "page " << No << " did not come";
    Alone[No] = std::move(Device->Pages[No]);
  }
  Run();  // a fresh run over the same reading
  ASSERT_EQ(17, PageCount());
  for (auto& [No, Page] : Alone) {
    std::string Why;
    EXPECT_TRUE(enginetest::SamePage(*Device->Pages.at(No), *Page, C.PageSet || No == 17, &Why))
        << "page " << No << ": " << Why;
  }
  // Region r2's total over the new amounts (1009 + 10 + 11 + 1012 once changed), and the count of
  // the new reading.
  EXPECT_EQ(C.How == nrReopened ? "2042" : "42", Texts(3).at(Texts(3).size() - (C.PageSet ? 2 : 1)));
  if (C.PageSet) EXPECT_EQ("Página 17 de 17", Texts(17).back());
  // The run over, what it opened is closed; the query the application opened again is the
  // application's and stays open.
  Report->ReleaseRunData();
  EXPECT_EQ(C.How == nrReopened, Query()->Active());
}

// A report printed whole over 1,200 rows, in one pass and then counting its pages first: another
// program writing to the file while the pages are made is let in at once, and the pages show the
// rows as read when the run began.
TEST_F(SqlReadingTest, AnotherProgramWritesWhileTheReportIsPrinted) {
  Build(false);
  SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 41 UNION ALL SELECT I + 1 FROM S WHERE I < 1200) "
                "INSERT INTO Sales SELECT I, 'n' || I, 'r' || ((I - 1) / 4), I FROM S");
  std::vector<int> Answers;
  Report->OnEndPage = [&](TObject*) {
    if (Report->AbsolutePageNo() % 100 == 0)
      Answers.push_back(SqlWriteElsewhere(Path, "UPDATE Sales SET Name = 'w' WHERE Id > 1100"));
  };
  for (TppPassSettingType Passes : {psOnePass, psTwoPass}) {
    SCOPED_TRACE(Passes == psOnePass ? "one pass" : "two passes");
    Report->SetPassSetting(Passes);
    Answers.clear();
    Run();
    ASSERT_EQ(300, PageCount());
    EXPECT_EQ(std::vector<int>(Passes == psOnePass ? 3 : 6, SQLITE_OK), Answers) << "a write was refused";
    // Changed by the first run's writes only after it began.
    EXPECT_EQ(Passes == psOnePass ? "n1197" : "w", Texts(300).at(3));
  }
  Report->OnEndPage = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Readings, SqlReading,
    ::testing::Values(TReadingCase{"ReopenedOnePass", nrReopened, false},
                      TReadingCase{"ReopenedTwoPasses", nrReopened, true},
                      TReadingCase{"PostedTwoPasses", nrPosted, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace reporttest
