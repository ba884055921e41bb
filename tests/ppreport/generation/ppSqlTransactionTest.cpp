// What the application writes from a run's events through the run's own data sets is one state of each
// row for the whole run: two data sets over the same rows show the same values and neither writes over
// the other, a rollback takes its posts back from every data set, a post that moves a line to another
// master leaves each master with the lines the run read, and a transaction held across the run keeps all
// its writes or none. Under either journal, in a whole print, two passes and a preview.
#include <map>
#include <set>

#include "tests/InstantSleeps.h"
#include "tests/ppreport/generation/ppSqlShopTest.h"

namespace reporttest {
namespace {

// Masters m1..m30, each with two lines (quantities 1 and 2) of two of the products p1..p3, 100 in stock.
// The masters print their lines, each with its master and its product; the summary lists the products
// with their stock through a pipeline of its own.
class SqlTransactionTest : public SqlShopTest {
protected:
  TppDataSetPipeline *Lines = nullptr, *Products = nullptr, *List = nullptr;
  TppBandedReport *Child = nullptr, *Summary = nullptr;

  void MakeFile(bool Wal) {
    Path = Temp.Path(Wal ? "wal.db" : "orders.db");
    SqlExec(Path, std::string(Wal ? "PRAGMA journal_mode = WAL;" : "") +
                      "CREATE TABLE Masters (Id INTEGER PRIMARY KEY, Name TEXT, Printed INTEGER DEFAULT 0);"
                      "CREATE TABLE Lines (Id INTEGER PRIMARY KEY, Mid INTEGER, Pid INTEGER, Qty INTEGER,"
                      "  Taken INTEGER DEFAULT 0);"
                      "CREATE TABLE Products (Id INTEGER PRIMARY KEY, Name TEXT, Stock INTEGER);"
                      "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 30)"
                      "  INSERT INTO Masters (Id, Name) SELECT I, 'm' || I FROM S;"
                      "INSERT INTO Lines (Id, Mid, Pid, Qty) SELECT 2 * Id - 1, Id, 1 + Id % 3, 1 FROM Masters;"
                      "INSERT INTO Lines (Id, Mid, Pid, Qty) SELECT 2 * Id, Id, 1 + (Id + 1) % 3, 2 FROM Masters;"
                      "INSERT INTO Products VALUES (1, 'p1', 100), (2, 'p2', 100), (3, 'p3', 100)");
  }
  void Build() {
    Pipe = ppSqlPipeline(&Form, Path, "MastersPipe", "SELECT Id, Name, Printed FROM Masters ORDER BY Id");
    Report->SetDataPipeline(Pipe);
    Lines = ppSqlPipeline(&Form, Path, "LinesPipe", "SELECT Id, Mid, Pid, Qty, Taken FROM Lines ORDER BY Mid, Id");
    Products = ppSqlPipeline(&Form, Path, "ProductsPipe", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
    List = ppSqlPipeline(&Form, Path, "ListPipe", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
    Lines->AddLink(Pipe, "Id", "Mid");
    Products->AddLink(Lines, "Pid", "Id");
    Report->CreateMissingBands();
    Report->OutlineSettings()->SetEnabled(false);
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(10 * mm);
    Text<TppDBText>(Detail, Pipe, "Name", 0);
    Child = SubReport(Detail, Lines, 5 * mm);
    Text<TppDBText>(Child->GetDetailBand(), Lines, "Id", 0);
    Text<TppDBText>(Child->GetDetailBand(), Lines, "Mid", 25 * mm);
    Text<TppDBText>(Child->GetDetailBand(), Products, "Name", 50 * mm);
    TppBand* End = Report->CreateBand(btSummary, 0);
    End->ChangeHeight(10 * mm);
    Summary = SubReport(End, List, 0);
    Text<TppDBText>(Summary->GetDetailBand(), List, "Name", 0);
    Text<TppDBText>(Summary->GetDetailBand(), List, "Stock", 25 * mm);
  }
  // The masters and their lines as SQL joins them (each line with its master as Mids gives it, else its
  // own), then the products with Stock.
  TLines Expected(const std::vector<int64_t>& Stock, const std::map<int64_t, int64_t>& Mids = {}) {
    TLines L;
    for (int64_t M = 1; M <= 30; ++M) {
      L.push_back("m" + std::to_string(M));
      for (int64_t Line : {2 * M - 1, 2 * M}) {
        L.push_back(std::to_string(Line));
        L.push_back(std::to_string(Mids.contains(Line) ? Mids.at(Line) : M));
        L.push_back("p" + std::to_string(1 + (Line % 2 ? M : M + 1) % 3));
      }
    }
    for (int64_t P = 1; P <= 3; ++P) {
      L.push_back("p" + std::to_string(P));
      L.push_back(std::to_string(Stock[static_cast<size_t>(P - 1)]));
    }
    return L;
  }
  std::vector<int64_t> FileStock() {
    std::vector<int64_t> S;
    for (int P = 1; P <= 3; ++P) S.push_back(SqlValue(Path, "SELECT Stock FROM Products WHERE Id = " + std::to_string(P)));
    return S;
  }
  // Takes the line's quantity from its product's stock through the product lookup's own query.
  int64_t TakeStock() {
    TDataSet* P = Products->DataSet();
    const int64_t Qty = Lines->DataSet()->FieldByName("Qty")->AsInteger();
    const int64_t Stock = P->FieldByName("Stock")->AsInteger();
    P->Edit();
    P->FieldByName("Stock")->SetAsInteger(Stock - Qty);
    P->Post();
    return Qty;
  }
};

class SqlTransaction : public SqlTransactionTest, public ::testing::WithParamInterface<TJournalRun> {};

// The lines take stock through the lookup, and the summary's own list of the products takes one more of
// each product it prints, once: every value printed is the one posted last, whichever data set posted it, and
// the file holds every post, none written over.
TEST_P(SqlTransaction, TwoDataSetsOverTheSameRowsShowOneStateAndNeitherWritesOverTheOther) {
  MakeFile(GetParam().Wal);
  Build();
  int64_t Taken = 0;
  Child->GetDetailBand()->BeforePrint = [&](TObject*) { Taken += TakeStock(); };
  TDataSet* L = List->DataSet();
  std::set<int64_t> Listed;
  Summary->GetDetailBand()->BeforePrint = [&](TObject*) {
    // Once a product, however often a preview makes the page again.
    if (!Listed.insert(L->FieldByName("Id")->AsInteger()).second) return;
    L->Edit();
    L->FieldByName("Stock")->SetAsInteger(L->FieldByName("Stock")->AsInteger() - 1);
    L->Post();
    ++Taken;
  };
  const TLines Printed = RunAll(GetParam().Type);
  const std::vector<int64_t> Stock = FileStock();
  EXPECT_EQ(300 - Taken, Stock[0] + Stock[1] + Stock[2]);
  EXPECT_EQ(Expected(Stock), Printed);
}

// A line's own event moves it to the next master through the run's lines query: each master prints the
// lines the run read for it, the moved one showing its new master, none lost or printed twice; the file
// holds the move.
TEST_P(SqlTransaction, APostThatMovesALineToAnotherMasterLeavesEachMasterWithTheLinesTheRunRead) {
  MakeFile(GetParam().Wal);
  Build();
  TDataSet* D = Lines->DataSet();
  Child->GetDetailBand()->BeforePrint = [&](TObject*) {
    if (D->FieldByName("Id")->AsInteger() != 5) return;
    D->Edit();
    D->FieldByName("Mid")->SetAsInteger(4);
    D->Post();
  };
  EXPECT_EQ(Expected(FileStock(), {{5, 4}}), RunAll(GetParam().Type));
  EXPECT_EQ(4, SqlValue(Path, "SELECT Mid FROM Lines WHERE Id = 5"));
}

// The application begins a transaction at master 1 and rolls it back at master 3, the lines taking stock
// all along: after the rollback every data set shows what the file holds, the posts after it start from
// there, and the file ends with the posts kept.
TEST_P(SqlTransaction, ARollbackDuringTheRunTakesItsPostsBackFromEveryDataSet) {
  MakeFile(GetParam().Wal);
  Build();
  TDataSet* M = Pipe->DataSet();
  TDataSet* P = Products->DataSet();
  bool Began = false, Ended = false, Inside = false;
  int64_t Kept = 0;
  Report->GetDetailBand()->BeforePrint = [&](TObject*) {
    const int64_t Id = M->FieldByName("Id")->AsInteger();
    if (Id == 1 && !Began) {
      Began = Inside = true;
      P->StartTransaction();
    } else if (Id == 3 && !Ended) {
      Ended = true;
      Inside = false;
      M->Rollback();
    }
  };
  Child->GetDetailBand()->BeforePrint = [&](TObject*) {
    if (!Inside) {
      const int64_t Pid = Lines->DataSet()->FieldByName("Pid")->AsInteger();
      EXPECT_EQ(SqlValue(Path, "SELECT Stock FROM Products WHERE Id = " + std::to_string(Pid)),
                P->FieldByName("Stock")->AsInteger())
          << "the lookup shows a value the file does not hold";
    }
    const int64_t Qty = TakeStock();
    if (!Inside) Kept += Qty;
  };
  const TLines Printed = RunAll(GetParam().Type);
  ASSERT_TRUE(Ended);
  const std::vector<int64_t> Stock = FileStock();
  EXPECT_EQ(300 - Kept, Stock[0] + Stock[1] + Stock[2]);
  EXPECT_EQ(Expected(Stock), Printed);
}

// The README's all-or-nothing recipe: a transaction begun before the run and ended once it returns keeps the
// masters marked printed (through the run's own master query, from their band's BeforePrint) and the stock
// their lines took (kept by line from AfterPrint on the pages drawn, written once the run returns), or none
// of them when the run fails part way, in a whole print, two passes and a preview. Nothing waits for the
// transaction, and the file holds what was kept.
TEST_P(SqlTransaction, ATransactionAcrossTheRunKeepsMarksAndStockTogetherOrNone) {
  MakeFile(GetParam().Wal);
  Build();
  TQuery* Customers = static_cast<TQuery*>(Pipe->DataSet());
  TDataSet* L = Lines->DataSet();
  Customers->Open();
  int64_t FailAt = 0;
  Report->GetDetailBand()->BeforePrint = [&](TObject*) {
    if (Customers->FieldByName("Id")->AsInteger() == FailAt) throw EDataError("falhou no mestre " + std::to_string(FailAt));
    Customers->Edit();
    Customers->FieldByName("Printed")->SetAsInteger(1);
    Customers->Post();
  };
  std::map<int64_t, std::pair<int64_t, int64_t>> Taken;  // line: product, quantity
  Child->GetDetailBand()->AfterPrint = [&](TObject*) {
    if (!Report->Engine()->DrawPage()) return;  // a page only counted
    Taken[L->FieldByName("Id")->AsInteger()] = {L->FieldByName("Pid")->AsInteger(), L->FieldByName("Qty")->AsInteger()};
  };
  TInstantSleeps Sleeps;
  for (const int64_t Fails : {int64_t{20}, int64_t{0}}) {
    SCOPED_TRACE(Fails ? "the run fails" : "the run prints");
    FailAt = Fails;
    Taken.clear();
    // The recipe.
    Customers->StartTransaction();
    try {
      RunAll(GetParam().Type);
      SqlTakeStock(Path, Taken);
      Customers->Commit();
      EXPECT_EQ(0, Fails) << "the run went through";
    } catch (const std::exception& E) {
      Customers->Rollback();
      EXPECT_NE(std::string::npos, std::string(E.what()).find("falhou no mestre 20")) << E.what();
    }
    EXPECT_EQ(0, Sleeps.Count) << "a write waited for the application's own transaction";
    if (Fails) {
      EXPECT_EQ(0, SqlValue(Path, "SELECT count(*) FROM Masters WHERE Printed = 1"));
      EXPECT_EQ(300, SqlValue(Path, "SELECT sum(Stock) FROM Products"));
    } else {
      EXPECT_EQ(30, SqlValue(Path, "SELECT count(*) FROM Masters WHERE Printed = 1"));
      EXPECT_EQ(60u, Taken.size());
      EXPECT_EQ(300 - 90, SqlValue(Path, "SELECT sum(Stock) FROM Products"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Journals, SqlTransaction,
                         ::testing::Values(TJournalRun{false, rtWhole}, TJournalRun{false, rtTwoPass}, TJournalRun{false, rtPreview},
                                           TJournalRun{true, rtWhole}, TJournalRun{true, rtTwoPass}, TJournalRun{true, rtPreview}),
                         JournalRunName);

}  // namespace
}  // namespace reporttest
