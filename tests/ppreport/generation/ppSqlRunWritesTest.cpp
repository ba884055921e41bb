// What an application does to the data from a run's events, through the run's own data sets, over a
// SQLite file under either journal: every page is of the run's reading (its records in their order,
// each post where it stands), in every run type, and the file holds every write.
#include <sqlite3.h>

#include <cctype>
#include <map>

#include "tests/ppreport/generation/ppSqlShopTest.h"

namespace reporttest {
namespace {

// Masters m1..m60, each with lines of two products; a master query that reads the unprinted ones.
class SqlRunWritesTest : public SqlShopTest {
protected:
  TppDataSetPipeline *Lines = nullptr, *Products = nullptr;
  TppBandedReport* Child = nullptr;

  void MakeFile(bool Wal) {
    Path = Temp.Path("orders.db");
    SqlExec(Path, std::string(Wal ? "PRAGMA journal_mode = WAL;" : "") +
                      "CREATE TABLE Masters (Id INTEGER PRIMARY KEY, Name TEXT, Printed INTEGER DEFAULT 0);"
                      "CREATE TABLE Lines (Id INTEGER PRIMARY KEY, Mid INTEGER, Pid INTEGER, Qty INTEGER,"
                      "  LPrinted INTEGER DEFAULT 0);"
                      "CREATE TABLE Products (Id INTEGER PRIMARY KEY, Name TEXT, Stock INTEGER);"
                      "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 60)"
                      "  INSERT INTO Masters (Id, Name) SELECT I, 'm' || I FROM S;"
                      "INSERT INTO Lines (Id, Mid, Pid, Qty) SELECT 2 * Id - 1, Id, 1 + Id % 3, 1 FROM Masters;"
                      "INSERT INTO Lines (Id, Mid, Pid, Qty) SELECT 2 * Id, Id, 1 + (Id + 1) % 3, 2 FROM Masters;"
                      "INSERT INTO Products VALUES (1, 'p1', 100), (2, 'p2', 100), (3, 'p3', 100)");
  }
  // The masters in the detail band, their lines in a child report, each line's product beside it.
  void Build(const char* MasterSql, const char* LinesSql, bool Linked = true) {
    Pipe = ppSqlPipeline(&Form, Path, "MastersPipe", MasterSql);
    Report->SetDataPipeline(Pipe);
    Lines = ppSqlPipeline(&Form, Path, "LinesPipe", LinesSql);
    Products = ppSqlPipeline(&Form, Path, "ProductsPipe", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
    if (Linked) Lines->AddLink(Pipe, "Id", "Mid");
    Products->AddLink(Lines, "Pid", "Id");
    Report->CreateMissingBands();
    Report->OutlineSettings()->SetEnabled(false);
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(10 * mm);
    Text<TppDBText>(Detail, Pipe, "Name", 0);
    Child = SubReport(Detail, Lines, 5 * mm);
    Text<TppDBText>(Child->GetDetailBand(), Lines, "Id", 0);
    Text<TppDBText>(Child->GetDetailBand(), Products, "Name", 25 * mm);
  }
  TQuery* Query(TppDataSetPipeline* P) const { return static_cast<TQuery*>(P->DataSet()); }

  // The masters and lines as SQL joins them, each line with its product.
  TLines Expected(int64_t From = 1) {
    TLines L;
    for (int64_t M = From; M <= 60; ++M) {
      L.push_back("m" + std::to_string(M));
      for (int64_t Line : {2 * M - 1, 2 * M}) {
        L.push_back(std::to_string(Line));
        L.push_back("p" + std::to_string(1 + (Line % 2 ? M : M + 1) % 3));
      }
    }
    return L;
  }
};

class SqlRunWrites : public SqlRunWritesTest, public ::testing::WithParamInterface<TJournalRun> {};

// The master band marks each master printed through the run's own master query, which reads the
// unprinted ones; the lines mark themselves through the linked lines query, one of them from an edit
// left open for the run's next move to post. Every master is printed once, in order, with its own
// lines and products, and the file has every mark.
TEST_P(SqlRunWrites, MarksPostedThroughTheRunsOwnQueriesLeaveItsReadingWhole) {
  const TJournalRun& C = GetParam();
  MakeFile(C.Wal);
  Build("SELECT Id, Name, Printed FROM Masters WHERE Printed = 0 ORDER BY Id",
        "SELECT Id, Mid, Pid, LPrinted FROM Lines WHERE LPrinted = 0 ORDER BY Mid, Id");
  TDataSet* M = Pipe->DataSet();
  TDataSet* L = Lines->DataSet();
  Report->GetDetailBand()->BeforePrint = [&](TObject*) {
    M->Edit();
    M->FieldByName("Printed")->SetAsInteger(1);
    M->Post();
    EXPECT_EQ(1, M->FieldByName("Printed")->AsInteger()) << "the application reads back what it wrote";
  };
  Child->GetDetailBand()->BeforePrint = [&](TObject*) {
    L->Edit();
    L->FieldByName("LPrinted")->SetAsInteger(1);
    // Every third line's edit is left for the run's next move to post.
    if (L->FieldByName("Id")->AsInteger() % 3 != 0) L->Post();
  };
  EXPECT_EQ(Expected(), RunAll(C.Type));
  if (L->State() != dsBrowse) L->Post();
  EXPECT_EQ(60, SqlValue(Path, "SELECT count(*) FROM Masters WHERE Printed = 1"));
  EXPECT_EQ(120, SqlValue(Path, "SELECT count(*) FROM Lines WHERE LPrinted = 1"));
  // The next run reads the file as it is now: nothing left to print.
  Report->GetDetailBand()->BeforePrint = nullptr;
  Child->GetDetailBand()->BeforePrint = nullptr;
  EXPECT_EQ(TLines{}, RunAll(C.Type));
}

// Each line takes its quantity from its product's stock through the product lookup's own query
// (stock := stock - qty) whenever its band is about to print (which a line moved to the next page, or
// a first pass, does more than once): every post starts from the value the one before it wrote, none
// is lost.
TEST_P(SqlRunWrites, AReadModifyWriteThroughALookupsQueryLosesNoUpdate) {
  const TJournalRun& C = GetParam();
  MakeFile(C.Wal);
  Build("SELECT Id, Name FROM Masters ORDER BY Id", "SELECT Id, Mid, Pid, Qty FROM Lines ORDER BY Mid, Id");
  TDataSet* P = Products->DataSet();
  TDataSet* L = Lines->DataSet();
  int64_t Taken = 0;
  Child->GetDetailBand()->BeforePrint = [&](TObject*) {
    Taken += L->FieldByName("Qty")->AsInteger();
    const int64_t Stock = P->FieldByName("Stock")->AsInteger();
    P->Edit();
    P->FieldByName("Stock")->SetAsInteger(Stock - L->FieldByName("Qty")->AsInteger());
    P->Post();
  };
  EXPECT_EQ(Expected(), RunAll(C.Type));
  // 60 lines of quantity 1 and 60 of quantity 2, at least.
  EXPECT_GE(Taken, 180);
  EXPECT_EQ(300 - Taken, SqlValue(Path, "SELECT sum(Stock) FROM Products"));
}

// The README's recipe for a write made once a record, however often the events run: each line's
// quantity kept by the line's key from the line band's AfterPrint on the pages drawn, and taken from its
// product's stock once the run is done. Lines moved to the next page, two passes and a preview's pages in
// any order take each line once; a range takes the lines of its pages and no others.
TEST_F(SqlRunWritesTest, TheStockRecipeTakesEachLineOnce) {
  MakeFile(false);
  Build("SELECT Id, Name FROM Masters ORDER BY Id", "SELECT Id, Mid, Pid, Qty FROM Lines ORDER BY Mid, Id");
  TppBand* LinesBand = Child->GetDetailBand();
  const std::string Db = Path;
  std::map<int64_t, std::pair<int64_t, int64_t>> Taken;  // line ID: product ID, quantity
  LinesBand->AfterPrint = [&](TObject*) {
    if (!Report->Engine()->DrawPage()) return;  // a page only counted (two passes, before a range)
    TDataSet* L = Lines->DataSet();
    Taken[L->FieldByName("Id")->AsInteger()] = {L->FieldByName("Pid")->AsInteger(), L->FieldByName("Qty")->AsInteger()};
  };
  auto TakeStock = [&] { SqlTakeStock(Db, Taken); };

  // Products 1 to 3 once the lines given are taken from them, as SQL has the lines.
  std::map<int64_t, std::pair<int64_t, int64_t>> AsSql;
  for (int64_t Line = 1; Line <= 120; ++Line)
    AsSql[Line] = {SqlValue(Path, "SELECT Pid FROM Lines WHERE Id = " + std::to_string(Line)),
                   SqlValue(Path, "SELECT Qty FROM Lines WHERE Id = " + std::to_string(Line))};
  auto StockAfter = [&](const std::vector<int64_t>& Printed) {
    std::vector<int64_t> Stock(4, 100);
    for (int64_t Line : Printed) Stock[static_cast<size_t>(AsSql.at(Line).first)] -= AsSql.at(Line).second;
    return Stock;
  };
  auto Stock = [&] {
    std::vector<int64_t> S(4, 100);
    for (int64_t P = 1; P <= 3; ++P)
      S[static_cast<size_t>(P)] = SqlValue(Path, "SELECT Stock FROM Products WHERE Id = " + std::to_string(P));
    return S;
  };
  std::vector<int64_t> AllLines;
  for (int64_t L = 1; L <= 120; ++L) AllLines.push_back(L);
  for (TRunType Type : {rtWhole, rtTwoPass, rtPreview, rtRange}) {
    SCOPED_TRACE(RunName(Type));
    SqlExec(Path, "UPDATE Products SET Stock = 100");
    Taken.clear();
    RunAll(Type);
    TakeStock();
    EXPECT_EQ(StockAfter(AllLines), Stock());
  }
  // Pages 2 and 3 of a range: the lines on them, which the pages show.
  SqlExec(Path, "UPDATE Products SET Stock = 100");
  Taken.clear();
  std::vector<int64_t> OnPages;
  for (const std::string& T : RunRange(2, 3))
    if (std::isdigit(static_cast<unsigned char>(T[0]))) OnPages.push_back(std::stoll(T));
  TakeStock();
  ASSERT_EQ(2u, Device->Pages.size());
  EXPECT_GT(OnPages.size(), 5u);
  EXPECT_EQ(StockAfter(OnPages), Stock());
}

// The README's parameter detail: the application opens the lines again for each master from the
// master's record position change, and writes meanwhile, with a statement of its own and (under WAL)
// from another program: every master beside its own lines as the run read them.
TEST_P(SqlRunWrites, AParameterDetailReadsAtTheRunsMomentWhateverIsWrittenMeanwhile) {
  const TJournalRun& C = GetParam();
  MakeFile(C.Wal);
  Build("SELECT Id, Name FROM Masters ORDER BY Id", "SELECT Id, Mid, Pid FROM Lines WHERE Mid = :mid ORDER BY Id", false);
  TQuery* Q = Query(Lines);
  Pipe->OnRecordPositionChange = [&](TObject*) {
    Q->Close();
    Q->ParamByName("mid")->SetAsInteger(Pipe->DataSet()->FieldByName("Id")->AsInteger());
    Q->Open();
  };
  int Written = 0;
  Report->GetDetailBand()->AfterPrint = [&](TObject*) {
    const std::string Sql = "UPDATE Lines SET Pid = 4 WHERE Mid > 0; UPDATE Products SET Name = 'x' || Name";
    ++Written;
    if (C.Wal && Written % 2 == 0) {
      EXPECT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, Sql));
      return;
    }
    TQuery W(nullptr);
    W.SetDatabaseName(Path);
    W.SetSQLText(Sql);
    W.ExecSQL();
  };
  EXPECT_EQ(Expected(), RunAll(C.Type));
  EXPECT_GT(Written, 0);
  EXPECT_EQ(120, SqlValue(Path, "SELECT count(*) FROM Lines WHERE Pid = 4"));
}

INSTANTIATE_TEST_SUITE_P(Journals, SqlRunWrites,
                         ::testing::Values(TJournalRun{false, rtWhole}, TJournalRun{false, rtTwoPass},
                                           TJournalRun{false, rtPreview}, TJournalRun{false, rtRange},
                                           TJournalRun{true, rtWhole}, TJournalRun{true, rtTwoPass},
                                           TJournalRun{true, rtPreview}, TJournalRun{true, rtRange}),
                         JournalRunName);

// A parameter sub-detail one level down (sub-lines the application opens again for each line), with
// nothing written anywhere: every run type prints every line's sub-lines, with no refusal, also where
// a page ends inside one line's sub-lines (the query is opened again for other lines in between).
TEST_F(SqlRunWritesTest, AParameterSubDetailOneLevelDownPrintsInEveryRunType) {
  MakeFile(false);
  // Line L has 1 + 7L mod 12 sub-lines, "sL.1" on.
  SqlExec(Path, "CREATE TABLE Subs (Id INTEGER PRIMARY KEY, Did INTEGER, Note TEXT);"
                "WITH RECURSIVE K(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM K WHERE I < 12)"
                "  INSERT INTO Subs SELECT 100 * Id + I, Id, 's' || Id || '.' || I FROM Lines, K"
                "  WHERE I <= 1 + Id * 7 % 12");
  Build("SELECT Id, Name FROM Masters ORDER BY Id", "SELECT Id, Mid, Pid FROM Lines ORDER BY Mid, Id");
  TppDataSetPipeline* Subs = ppSqlPipeline(&Form, Path, "SubsPipe", "SELECT Note FROM Subs WHERE Did = :did ORDER BY Id");
  TppBandedReport* Grand = SubReport(Child->GetDetailBand(), Subs, 5 * mm);
  Child->GetDetailBand()->ChangeHeight(10 * mm);
  Text<TppDBText>(Grand->GetDetailBand(), Subs, "Note", 50 * mm);
  TQuery* Q = Query(Subs);
  Lines->OnRecordPositionChange = [&](TObject*) {
    Q->Close();
    Q->ParamByName("did")->SetAsInteger(Lines->DataSet()->FieldByName("Id")->AsInteger());
    Q->Open();
  };
  TLines Want;
  for (const std::string& T : Expected()) {
    Want.push_back(T);
    if (T[0] != 'p') continue;
    const std::string Line = Want[Want.size() - 2];
    for (int I = 1; I <= 1 + std::stoi(Line) * 7 % 12; ++I) Want.push_back("s" + Line + "." + std::to_string(I));
  }
  for (TRunType Type : {rtWhole, rtTwoPass, rtPreview, rtRange}) {
    SCOPED_TRACE(RunName(Type));
    EXPECT_EQ(Want, RunAll(Type));
  }
  // The fixture shows it: a page that ends among a line's sub-lines, the next going on with them.
  int Inside = 0;
  for (auto& [No, Page] : Device->Pages) {
    const TLines Next = Texts(No + 1), This = Texts(No);
    auto LineOf = [](const std::string& T) { return T[0] == 's' ? T.substr(0, T.find('.')) : std::string(); };
    if (!This.empty() && !Next.empty() && !LineOf(This.back()).empty() && LineOf(This.back()) == LineOf(Next.front()))
      ++Inside;
  }
  EXPECT_GT(Inside, 3);
}

// The user marks master 1 printed through the run's own master query (the unprinted ones) while a
// preview waits between its requests, and a statement of the application's own renames master 2: the
// next page asked for is made as a fresh run makes it, from the reading after the post, and so is every
// page after it, page 1 asked again included; no page mixes the two readings. The statement is in every
// page of the new reading too.
TEST_F(SqlRunWritesTest, APostWhileThePreviewWaitsMakesEveryLaterPageOfOneNewReading) {
  MakeFile(false);
  Build("SELECT Id, Name, Printed FROM Masters WHERE Printed = 0 ORDER BY Id",
        "SELECT Id, Mid, Pid FROM Lines ORDER BY Mid, Id");
  Device = new TPageKeeper(&Form);
  Device->SetPublisher(Report->Publisher());
  Device->Reset();
  Report->Reset();
  RequestAlone(1);
  ASSERT_EQ("m1", Texts(1).at(0));
  RequestAlone(2);
  TDataSet* M = Pipe->DataSet();
  M->First();
  M->Edit();
  M->FieldByName("Printed")->SetAsInteger(1);
  M->Post();
  SqlExec(Path, "UPDATE Masters SET Name = 'renamed' WHERE Id = 2");
  TLines All, Want = Expected(2);
  Want.at(0) = "renamed";
  for (int No : {3, 1}) {
    RequestAlone(No);
    if (No == 1) ASSERT_EQ("renamed", Texts(1).at(0));
  }
  for (int No = 1; No < 500; ++No) {
    RequestAlone(No);
    if (!Device->Pages.contains(No)) break;
    for (const std::string& T : Texts(No)) All.push_back(T);
  }
  EXPECT_EQ(Want, All);
}

// The application closes a query the run reads from an event (the master, the sub-report's lines
// linked or not, the products the lines look up), and does not open it again: the run stops there
// naming the pipeline, instead of ending the document, blanking every later value or reading it anew.
TEST_F(SqlRunWritesTest, ClosingADataSetTheRunReadsStopsTheRunNamingIt) {
  MakeFile(false);
  Build("SELECT Id, Name FROM Masters ORDER BY Id", "SELECT Id, Mid, Pid FROM Lines ORDER BY Mid, Id");
  for (bool Linked : {true, false}) {
    if (!Linked) Lines->SetMasterDataPipeline(nullptr);
    for (TppDataSetPipeline* Closed : {Pipe, Lines, Products}) {
      if (!Linked && Closed != Lines) continue;
      SCOPED_TRACE(Closed->Name() + (Linked ? "" : ", not linked"));
      Report->GetDetailBand()->AfterPrint = [&](TObject*) {
        if (Pipe->DataSet()->FieldByName("Id")->AsInteger() == 3) Closed->DataSet()->Close();
      };
      try {
        RunAll(rtWhole);
        ADD_FAILURE() << "a run went on over a data set closed under it";
      } catch (const std::exception& E) {
        EXPECT_NE(std::string::npos, std::string(E.what()).find(Closed->Name())) << E.what();
      }
      Report->GetDetailBand()->AfterPrint = nullptr;
    }
    if (Linked) EXPECT_EQ(Expected(), RunAll(rtWhole));
  }
}

// A report printed from a band's BeforePrint over a pipeline the run reads (its masters, or the lines
// linked to them), on a master's band or on a line's: the inner report walks that pipeline as the run
// reads it, and every band of the run still prints its own record, each master once with its own lines
// (master 5, which has none, left out), in every run type. A value posted during the run prints as
// posted.
TEST_F(SqlRunWritesTest, AReportPrintedFromABandsEventLeavesEveryBandItsOwnRecord) {
  MakeFile(false);
  SqlExec(Path, "DELETE FROM Lines WHERE Mid = 5");
  Build("SELECT Id, Name FROM Masters ORDER BY Id", "SELECT Id, Mid, Pid FROM Lines ORDER BY Mid, Id");
  Text<TppDBText>(Child->GetDetailBand(), Products, "Stock", 50 * mm);
  bool FromLine = false, OverLines = false;
  TLines Inner;
  // Once a run: a band that went back to an earlier record would print the inner report again.
  auto PrintInner = [&] {
    if (!Inner.empty()) return;
    TppDataSetPipeline* Over = OverLines ? Lines : Pipe;
    auto* Other = new TppReport(&Form);
    UseTestPage(Other);
    Other->SetDataPipeline(Over);
    Other->CreateMissingBands();
    Other->OutlineSettings()->SetEnabled(false);
    auto* Text = new TppDBText(&Form);
    Text->SetBounds(0, 0, 25 * mm, 5 * mm);
    Text->SetBand(Other->GetDetailBand());
    Text->SetDataPipeline(Over);
    Text->SetDataField(OverLines ? "Id" : "Name");
    auto* Keeper = new TPageKeeper(&Form);
    Keeper->SetPublisher(Other->Publisher());
    Other->PrintToDevices();
    for (int I = 0; Keeper->Pages.contains(1) && I < Keeper->Pages.at(1)->GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(Keeper->Pages.at(1)->GetDrawCommand(I))) Inner.push_back(C->Text());
  };
  Report->GetDetailBand()->BeforePrint = [&](TObject*) {
    if (!FromLine && Pipe->DataSet()->FieldByName("Id")->AsInteger() == 2) PrintInner();
  };
  TDataSet* P = Products->DataSet();
  Child->GetDetailBand()->BeforePrint = [&](TObject*) {
    // The second line of master 2.
    if (FromLine && Lines->DataSet()->FieldByName("Id")->AsInteger() == 4) PrintInner();
    if (P->FieldByName("Id")->AsInteger() != 1 || P->FieldByName("Stock")->AsInteger() != 100) return;
    P->Edit();
    P->FieldByName("Stock")->SetAsInteger(7);
    P->Post();
  };
  TLines Want;
  bool Master5 = false;
  for (const std::string& T : Expected()) {
    if (T[0] == 'm') Master5 = T == "m5";
    if (Master5) continue;
    Want.push_back(T);
    if (T[0] == 'p') Want.push_back(T == "p1" ? "7" : "100");
  }
  for (bool Line : {false, true})
    for (bool Over : {false, true})
      for (TRunType Type : {rtWhole, rtTwoPass, rtPreview, rtRange}) {
        SCOPED_TRACE(std::string(Line ? "from a line's band" : "from a master's band") +
                     (Over ? " over the lines" : " over the masters") + ", " + RunName(Type));
        FromLine = Line;
        OverLines = Over;
        Inner.clear();
        EXPECT_EQ(Want, RunAll(Type));
        ASSERT_FALSE(Inner.empty());
        EXPECT_EQ(Over ? "3" : "m1", Inner.front());
      }
}

// A run that fails, or is cancelled, on its first page over a long select lets the select go where it
// is: no row after that is read (the window would wait for all of them before the error showed), in
// a whole print and in a preview. The next run reads it anew.
TEST_F(SqlRunWritesTest, AFailedOrCancelledRunReadsNoFurtherRow) {
  Path = Temp.Path("long.db");
  SqlExec(Path, "CREATE TABLE N (I INTEGER PRIMARY KEY);"
                "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 50000) INSERT INTO N SELECT I FROM S");
  auto* Set = new TCountingQuery(&Form);
  Set->SetDatabaseName(Path);
  Set->SetSQLText("SELECT I FROM N ORDER BY I");
  Pipe = new TppDataSetPipeline(&Form);
  Pipe->SetName("LongPipe");
  Pipe->SetDataSet(Set);
  Report->SetDataPipeline(Pipe);
  Report->CreateMissingBands();
  Report->OutlineSettings()->SetEnabled(false);
  Report->GetDetailBand()->ChangeHeight(5 * mm);
  Field<TppDBText>(Report->GetDetailBand(), "I", 0);
  for (bool Cancelled : {false, true})
    for (bool Preview : {false, true}) {
      SCOPED_TRACE(std::string(Cancelled ? "cancelled" : "failed") + (Preview ? ", preview" : ", whole print"));
      Report->GetDetailBand()->BeforePrint = [&](TObject*) {
        if (Set->FieldByName("I")->AsInteger() != 5) return;
        if (Cancelled) Report->Cancel();
        else throw EDataError("falhou");
      };
      Set->Fetched = 0;
      try {
        if (Preview) {
          if (!Device) {
            Device = new TPageKeeper(&Form);
            Device->SetPublisher(Report->Publisher());
          }
          Device->Reset();
          Report->Reset();
          RequestAlone(1);
        } else {
          Run();
        }
        EXPECT_TRUE(Cancelled) << "the failure was not said";
      } catch (const std::exception& E) {
        // Said as the run's failure, the event's own words kept.
        EXPECT_FALSE(Cancelled) << E.what();
        EXPECT_NE(std::string(E.what()).find("falhou"), std::string::npos) << E.what();
      }
      EXPECT_LT(Set->Fetched, 2000);
    }
  Report->GetDetailBand()->BeforePrint = nullptr;
  Run();
  EXPECT_GT(PageCount(), 100);
}

}  // namespace
}  // namespace reporttest
