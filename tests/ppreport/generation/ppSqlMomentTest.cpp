// A run of a report over several selects of one SQLite file (master, detail, lookups, sub-reports)
// reads them all at one moment, whoever opened them: another program's write made between two
// selects' openings is in none of the run's pages and in all of the next run's, under WAL and under
// the rollback journal (where the write waits until the run's selects are read, not for the run).
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <utility>

#include "ppreport/generation/ppVar.h"
#include "tests/ppreport/generation/ppSqlShopTest.h"

namespace reporttest {
namespace {

using TLines = std::vector<std::string>;

// Another program's write, from a thread of its own: it waits for the file as long as it must.
std::future<int> WriteMeanwhile(const std::string& Path, const std::string& Sql) {
  return std::async(std::launch::async, [Path, Sql] {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(Db, 30000);
    const int Rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(Db);
    return Rc;
  });
}

// A second report of its own over Pipe, listing field Name; the texts of its page 1 (none when it
// printed no page).
TLines PrintNames(TComponent& Owner, TppDataPipeline* Pipe) {
  auto* B = new TppReport(&Owner);
  UseTestPage(B);
  B->SetDataPipeline(Pipe);
  B->CreateMissingBands();
  B->OutlineSettings()->SetEnabled(false);
  auto* Name = new TppDBText(&Owner);
  Name->SetBounds(0, 0, 25 * mm, 5 * mm);
  Name->SetBand(B->GetDetailBand());
  Name->SetDataPipeline(Pipe);
  Name->SetDataField("Name");
  auto* Device = new TPageKeeper(&Owner);
  Device->SetPublisher(B->Publisher());
  B->PrintToDevices();
  TLines Printed;
  if (Device->Pages.contains(1))
    for (int I = 0; I < Device->Pages.at(1)->GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(Device->Pages.at(1)->GetDrawCommand(I))) Printed.push_back(C->Text());
  B->ReleaseRunData();
  return Printed;
}

class SqlMomentTest : public SqlShopTest {
protected:
  void SetUp() override {
    ReportTest::SetUp();
    MakeShop();
    Orders->AddLink(Pipe, "Id", "CustId");
  }

  // The names, each order beside its customer's name and the note; with sub-reports, the orders in
  // a linked child report and all of them again in a summary sub-report of its own select.
  void Build(bool SubReports) {
    Report->CreateMissingBands();
    Report->OutlineSettings()->SetEnabled(false);
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(5 * mm);
    if (!SubReports) {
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
    TppDataSetPipeline* All = ppSqlPipeline(&Form, Path, "AllOrdersPipe", "SELECT Item FROM Orders ORDER BY Id");
    TppBand* Summary = Band<TppSummaryBand>(10 * mm);
    Text<TppDBText>(SubReport(Summary, All, 0)->GetDetailBand(), All, "Item", 0);
  }
  // Page 1 as a preview asks for it, on a new run.
  TLines FirstPage() {
    if (!Device) {
      Device = new TPageKeeper(&Form);
      Device->SetPublisher(Report->Publisher());
    }
    Report->Reset();
    PrintAlone(1);
    return Texts(1);
  }
};

enum TShape { shMasterDetail, shSubReports };
struct TMomentCase {
  const char* Name;
  TShape Shape;
  bool Wal;
  const char* Hooked;  // the pipeline at whose BeforeOpen the other program writes
};
void PrintTo(const TMomentCase& C, std::ostream* Out) { *Out << C.Name; }

class SqlMoment : public SqlMomentTest, public ::testing::WithParamInterface<TMomentCase> {};

TEST_P(SqlMoment, AWriteBetweenTwoSelectsOpeningsIsInNoneOfTheRunsPagesAndInAllOfTheNext) {
  const TMomentCase& C = GetParam();
  if (C.Wal) SqlExec(Path, "PRAGMA journal_mode = WAL");
  Build(C.Shape == shSubReports);
  const TLines Before = FirstPage();
  ASSERT_FALSE(Before.empty());
  // Ana and her orders renamed in one transaction, with the note.
  std::future<int> Write;
  bool Written = false;
  TppDataPipeline* Hooked = Form.FindComponent(C.Hooked) ? static_cast<TppDataPipeline*>(Form.FindComponent(C.Hooked))
                                                         : nullptr;
  ASSERT_TRUE(Hooked);
  Hooked->BeforeOpen = [&](TObject*) {
    if (Written) return;
    Written = true;
    Write = WriteMeanwhile(Path, "BEGIN; UPDATE Customer SET Name = 'Ana2' WHERE Id = 1; "
                                 "UPDATE Orders SET Item = Item || 'x' WHERE CustId = 1; "
                                 "UPDATE Notes SET Note = 'note2'; COMMIT");
    // Under WAL the write goes through at once; under the rollback journal it waits for the run.
    Write.wait_for(std::chrono::milliseconds(C.Wal ? 5000 : 200));
  };
  EXPECT_EQ(Before, FirstPage());
  ASSERT_TRUE(Written);
  EXPECT_EQ(SQLITE_OK, Write.get()) << "the write was held out past the run's reading";
  Hooked->BeforeOpen = nullptr;
  TLines After = Before;
  for (std::string& T : After) {
    if (T == "Ana") T = "Ana2";
    if (T == "a1" || T == "a2") T += "x";
    if (T == "note1") T = "note2";
  }
  EXPECT_EQ(After, FirstPage());
  EXPECT_NE(Before, After);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SqlMoment,
    ::testing::Values(TMomentCase{"DetailWal", shMasterDetail, true, "OrdersPipe"},
                      TMomentCase{"DetailRollbackJournal", shMasterDetail, false, "OrdersPipe"},
                      TMomentCase{"LookupWal", shMasterDetail, true, "NotesPipe"},
                      TMomentCase{"LookupRollbackJournal", shMasterDetail, false, "NotesPipe"},
                      TMomentCase{"ChildReportWal", shSubReports, true, "OrdersPipe"},
                      TMomentCase{"ChildReportRollbackJournal", shSubReports, false, "OrdersPipe"},
                      TMomentCase{"SummarySelectWal", shSubReports, true, "AllOrdersPipe"},
                      TMomentCase{"SummarySelectRollbackJournal", shSubReports, false, "AllOrdersPipe"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Report A is previewed over the customers; another program removes Bia and renames Ana; report B
// prints with A's pipeline, or with one of its own over A's query: B reads the rows as they are now,
// and A's preview, asked for a page again, starts over from page 1 over that reading.
TEST_F(SqlMomentTest, ARunReadsAnewWhatAnotherOpened) {
  for (bool OwnPipeline : {false, true}) {
    SCOPED_TRACE(OwnPipeline ? "a pipeline of its own over the query" : "the same pipeline");
    SqlExec(Path, "DELETE FROM Customer");
    SqlExec(Path, "INSERT INTO Customer VALUES (1, 'Ana'), (2, 'Bia'), (3, 'Caio')");
    if (!Device) {
      Report->CreateMissingBands();
      Report->OutlineSettings()->SetEnabled(false);
      Text<TppDBText>(Report->GetDetailBand(), Pipe, "Name", 0);
    }
    ASSERT_EQ((TLines{"Ana", "Bia", "Caio"}), FirstPage());
    ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "DELETE FROM Customer WHERE Id = 2; "
                                                 "UPDATE Customer SET Name = 'Ana2' WHERE Id = 1"));
    TComponent Other(nullptr);
    TppDataPipeline* BPipe = Pipe;
    if (OwnPipeline) {
      auto* P = new TppDataSetPipeline(&Other);
      P->SetDataSet(Pipe->DataSet());
      BPipe = P;
    }
    EXPECT_EQ((TLines{"Ana2", "Caio"}), PrintNames(Other, BPipe));
    RequestAlone(1);
    EXPECT_EQ((TLines{"Ana2", "Caio"}), Texts(1));
  }
}

// The application opened the master and detail queries itself and stands on Bia; another program
// renames Ana and removes Bia with her order; the application posts an order of Ana's through the
// detail query. The preview, asked for page 1 again, starts over with every select read anew at one
// moment: the page of a fresh run. The application's queries stay open, the master on its record.
TEST_F(SqlMomentTest, AfterTheApplicationWritesTheWholeReportIsReadAnew) {
  Build(false);
  TDataSet* Customers = Pipe->DataSet();
  TDataSet* Items = Orders->DataSet();
  Customers->Open();
  Customers->Next();
  Items->Open();
  ASSERT_EQ((TLines{"Ana", "a1", "note1", "Ana", "a2", "note1", "Bia", "b1", "note1", "Caio", "c1", "note1"}),
            FirstPage());
  ASSERT_EQ(2, Customers->RecNo());
  ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "UPDATE Customer SET Name = 'Ana2' WHERE Id = 1; "
                                               "DELETE FROM Orders WHERE CustId = 2; DELETE FROM Customer WHERE Id = 2"));
  Items->Insert();
  Items->FieldByName("Id")->SetAsVariant(5);
  Items->FieldByName("CustId")->SetAsVariant(1);
  Items->FieldByName("Item")->SetAsString("POSTED1");
  Items->Post();
  RequestAlone(1);
  const TLines Now{"Ana2", "a1", "note1", "Ana2", "a2", "note1", "Ana2", "POSTED1", "note1", "Caio", "c1", "note1"};
  EXPECT_EQ(Now, Texts(1));
  EXPECT_TRUE(Customers->Active());
  EXPECT_TRUE(Items->Active());
  EXPECT_EQ(2, Customers->RecNo());
  EXPECT_EQ("Caio", Customers->FieldByName("Name")->AsString());
  EXPECT_EQ(Now, FirstPage());
}

// The application's own parameter detail: it closes its lines query and opens it again with the
// customer's id whenever the customer pipeline moves. Each run, the first included, prints every
// customer's lines; the customer without any is left out when the lines name the customers as their
// master (SkipWhenNoRecords), and printed without lines when they do not.
TEST_F(SqlMomentTest, AParameterDetailTheApplicationReopensIsFollowedOnEveryRun) {
  SqlExec(Path, "INSERT INTO Customer VALUES (4, 'Dani'), (5, 'Edu'); INSERT INTO Orders VALUES (5, 5, 'e1')");
  TppDataSetPipeline* Lines =
      ppSqlPipeline(&Form, Path, "LinesPipe", "SELECT Item FROM Orders WHERE CustId = :cid ORDER BY Id");
  auto* Query = static_cast<TQuery*>(Lines->DataSet());
  Pipe->OnRecordPositionChange = [&](TObject*) {
    Query->Close();
    Query->ParamByName("cid")->SetAsInteger(Pipe->DataSet()->FieldByName("Id")->AsInteger());
    Query->Open();
  };
  Report->CreateMissingBands();
  Report->OutlineSettings()->SetEnabled(false);
  TppBand* Detail = Report->GetDetailBand();
  Detail->ChangeHeight(5 * mm);
  Detail->SetDataPipeline(Lines);
  Text<TppDBText>(Detail, Pipe, "Name", 0);
  Text<TppDBText>(Detail, Lines, "Item", 25 * mm);
  for (bool Linked : {true, false}) {
    SCOPED_TRACE(Linked ? "the customers are the lines' master" : "no master");
    Lines->SetMasterDataPipeline(Linked ? Pipe : nullptr);
    Query->Close();
    TLines Expected{"Ana", "a1", "Ana", "a2", "Bia", "b1", "Caio", "c1", "Dani", "", "Edu", "e1"};
    if (Linked) Expected.erase(Expected.begin() + 8, Expected.begin() + 10);
    for (int Run = 1; Run <= 3; ++Run) {
      SCOPED_TRACE("run " + std::to_string(Run));
      EXPECT_EQ(Expected, FirstPage());
    }
    // Open before the run, on another customer's lines, or on none.
    for (int Customer : {3, 4}) {
      Query->Close();
      Query->ParamByName("cid")->SetAsInteger(Customer);
      Query->Open();
      EXPECT_EQ(Expected, FirstPage());
    }
  }
  // Opened by the application for one customer before each run, and left as it is during it.
  Pipe->OnRecordPositionChange = nullptr;
  for (int Customer : {4, 1}) {
    SCOPED_TRACE("the lines of customer " + std::to_string(Customer));
    Query->Close();
    Query->ParamByName("cid")->SetAsInteger(Customer);
    Query->Open();
    TLines Expected;
    for (const char* Name : {"Ana", "Bia", "Caio", "Dani", "Edu"})
      for (const char* Item : Customer == 1 ? std::vector<const char*>{"a1", "a2"} : std::vector<const char*>{""})
        Expected.insert(Expected.end(), {Name, Item});
    EXPECT_EQ(Expected, FirstPage());
  }
}

// The application acts from the run's events, under either journal: it posts an order through the
// run's own detail query, or writes with a statement of its own and then runs another report over
// the customers. The run's pages are one reading without the write; the other report, run inside
// this one, reads the file as it is then; the write is kept and every page of the next run shows it.
TEST_F(SqlMomentTest, TheApplicationsWritesAndRunsDuringARunAreInNoneOfItsPages) {
  Build(false);
  const TLines Before = FirstPage();
  TDataSet* Items = Orders->DataSet();
  for (bool Wal : {false, true})
    for (bool ThroughDetail : {true, false}) {
      SCOPED_TRACE(std::string(Wal ? "WAL" : "rollback journal") + (ThroughDetail ? ", a post" : ", ExecSQL"));
      if (Wal) SqlExec(Path, "PRAGMA journal_mode = WAL");
      SqlExec(Path, "DELETE FROM Orders WHERE Id > 4; DELETE FROM Customer WHERE Id > 3");
      ASSERT_EQ(Before, FirstPage());
      TLines Nested;
      bool Acted = false;
      Report->GetDetailBand()->BeforePrint = [&](TObject*) {
        if (std::exchange(Acted, true)) return;
        if (ThroughDetail) {
          Items->Insert();
          Items->FieldByName("Id")->SetAsVariant(5);
          Items->FieldByName("CustId")->SetAsVariant(2);
          Items->FieldByName("Item")->SetAsString("NEW");
          Items->Post();
        }
        TQuery Write(nullptr);
        Write.SetDatabaseName(Path);
        Write.SetSQLText(ThroughDetail ? "INSERT INTO Customer VALUES (4, 'Dani')"
                                       : "INSERT INTO Orders VALUES (5, 2, 'NEW'); INSERT INTO Customer VALUES (4, 'Dani')");
        Write.ExecSQL();
        TComponent Other(nullptr);
        Nested = PrintNames(Other, ppSqlPipeline(&Other, Path, "", "SELECT Name FROM Customer ORDER BY Id"));
      };
      EXPECT_EQ(Before, FirstPage());
      ASSERT_TRUE(Acted);
      EXPECT_EQ((TLines{"Ana", "Bia", "Caio", "Dani"}), Nested);
      Report->GetDetailBand()->BeforePrint = nullptr;
      TLines After = Before;
      After.insert(After.begin() + 9, {"Bia", "NEW", "note1"});
      EXPECT_EQ(After, FirstPage());
    }
}

// A query the run opened, where the application then began changing a record (an edit, an insert),
// stops the next run before its first page, naming it; the change is kept, and the run goes once it
// is cancelled.
TEST_F(SqlMomentTest, ARunOverAQueryLeftInEditStopsNamingIt) {
  Build(false);
  const TLines Before = FirstPage();
  TDataSet* Items = Orders->DataSet();
  for (bool Inserting : {false, true}) {
    SCOPED_TRACE(Inserting ? "Insert" : "Edit");
    ASSERT_TRUE(Items->Active());
    if (Inserting) Items->Insert();
    else Items->Edit();
    Items->FieldByName("Item")->SetAsString("edited");
    try {
      FirstPage();
      ADD_FAILURE() << "the run went over a record being changed";
    } catch (const std::exception& E) {
      EXPECT_NE(std::string::npos, std::string(E.what()).find("'OrdersPipe' tem um registro em edição")) << E.what();
    }
    EXPECT_EQ(Inserting ? dsInsert : dsEdit, Items->State());
    EXPECT_EQ("edited", Items->FieldByName("Item")->AsString());
    Items->Cancel();
    EXPECT_EQ(Before, FirstPage());
  }
}

// A second run starts as the first does: the detail opens before the master moves, so the master is
// not walked over records whose detail, not yet open, would count as empty.
TEST_F(SqlMomentTest, ASecondRunOpensItsDetailBeforeItWalksItsMaster) {
  SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 4 UNION ALL SELECT I + 1 FROM S WHERE I < 3000) "
                "INSERT INTO Customer SELECT I, 'c' || I FROM S");
  SqlExec(Path, "INSERT INTO Orders (CustId, Item) SELECT Id, 'i' || Id FROM Customer WHERE Id > 3");
  Build(false);
  int Moves = 0, MovesToFirstPage = 0;
  int64_t MasterAtDetailOpen = -1;
  Pipe->OnRecordPositionChange = [&](TObject*) { ++Moves; };
  Report->OnEndPage = [&](TObject*) {
    if (Report->AbsolutePageNo() == 1) MovesToFirstPage = Moves;
  };
  Orders->BeforeOpen = [&](TObject*) {
    if (MasterAtDetailOpen < 0) MasterAtDetailOpen = Pipe->DataSet()->RecNo();
  };
  std::vector<std::pair<int, int64_t>> Runs;
  for (int Run = 0; Run < 2; ++Run) {
    Moves = 0;
    MasterAtDetailOpen = -1;
    FirstPage();
    Runs.emplace_back(MovesToFirstPage, MasterAtDetailOpen);
  }
  EXPECT_EQ(Runs[0], Runs[1]);
  EXPECT_LT(Runs[1].first, 100);
  EXPECT_LE(Runs[1].second, 1);
}

// A report that counts its pages ("Página N de M") makes its first page as soon as that page's rows
// are read; the rest of the select is read after it, before the other pages are counted, and those
// pages are laid out holding no read of the file, under either journal.
TEST_F(SqlMomentTest, ATwoPassReportsFirstPageComesBeforeTheRestOfItsSelectIsRead) {
  for (bool Wal : {false, true}) {
    SCOPED_TRACE(Wal ? "WAL" : "rollback journal");
    if (Wal) SqlExec(Path, "PRAGMA journal_mode = WAL");
    SqlExec(Path, "DELETE FROM Customer");
    SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 3000) "
                  "INSERT INTO Customer SELECT I, 'c' || I FROM S");
    TComponent Own(nullptr);
    auto* R = new TppReport(&Own);
    UseTestPage(R);
    auto* Query = new TCountingQuery(&Own);
    Query->SetDatabaseName(Path);
    Query->SetSQLText("SELECT Id, Name FROM Customer ORDER BY Id");
    auto* P = new TppDataSetPipeline(&Own);
    P->SetDataSet(Query);
    R->SetDataPipeline(P);
    R->CreateMissingBands();
    R->OutlineSettings()->SetEnabled(false);
    R->GetDetailBand()->ChangeHeight(5 * mm);
    R->GetFooterBand()->ChangeHeight(10 * mm);
    auto* Name = new TppDBText(&Own);
    Name->SetBounds(0, 0, 25 * mm, 5 * mm);
    Name->SetBand(R->GetDetailBand());
    Name->SetDataPipeline(P);
    Name->SetDataField("Name");
    auto* PageSet = new TppSystemVariable(&Own);
    PageSet->SetBounds(0, 0, 50 * mm, 5 * mm);
    PageSet->SetBand(R->GetFooterBand());
    PageSet->SetVarType(vtPageSetDesc);
    int64_t ReadAtFirstPage = -1;
    std::vector<int> Writes;
    R->OnEndPage = [&](TObject*) {
      if (R->AbsolutePageNo() == 1 && ReadAtFirstPage < 0) ReadAtFirstPage = Query->Fetched;
      if (R->AbsolutePageNo() % 100 == 50) Writes.push_back(SqlWriteElsewhere(Path, "UPDATE Notes SET Note = 'n'"));
    };
    auto* Pages = new TPageKeeper(&Own);
    Pages->SetPublisher(R->Publisher());
    TppPageRequest Request;
    Request.SetPageSetting(psSinglePage);
    Request.SetPageRequested(1);
    Pages->SetPageRequest(&Request);
    R->PrintToDevices();
    EXPECT_GT(ReadAtFirstPage, 0);
    EXPECT_LT(ReadAtFirstPage, 1000) << "the select was read before the first page";
    EXPECT_EQ(3000, Query->Fetched);
    // Another program wrote while the pages were counted.
    ASSERT_TRUE(Pages->Pages.contains(1));
    const TppPage& First = *Pages->Pages.at(1);
    auto* Last = dynamic_cast<TppDrawText*>(First.GetDrawCommand(First.GetDrawCommandCount() - 1));
    ASSERT_TRUE(Last);
    EXPECT_EQ("Página 1 de " + std::to_string(R->Engine()->AbsolutePageCount()), Last->Text());
    EXPECT_GT(R->Engine()->AbsolutePageCount(), 100);
    EXPECT_EQ(std::vector<int>(Writes.size(), SQLITE_OK), Writes);
    EXPECT_FALSE(Writes.empty());
    R->ReleaseRunData();
  }
}

}  // namespace
}  // namespace reporttest
