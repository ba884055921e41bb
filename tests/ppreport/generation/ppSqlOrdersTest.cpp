// A report over SQLite sorted every way an index walks: each page reached alone, in any order, is
// the page of the full run, and SQLite starts the select again at a row of its order to make it.
// Between page requests the report holds no read of the database.
#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "tests/ppreport/generation/ppReportTestSupport.h"

namespace reporttest {
namespace {

// Counts the times SQLite started the select again at a row of its order.
class TKeyedQuery : public TQuery {
public:
  using TQuery::TQuery;
  int Seeks = 0;

protected:
  bool SeekRecord(const std::vector<int>& Columns, const std::vector<TDbCell>& Key) override {
    const bool Done = TQuery::SeekRecord(Columns, Key);
    Seeks += Done;
    return Done;
  }
};

// Header "H", footer "F", a detail band with the row's id and name, 10 mm each: six details a page.
class SqlOrders : public ReportTest {
protected:
  // 1,200 rows: names unique in no order of the ids, names that differ only in case, groups of
  // ties, a second term with NULLs, a column with NULLs; each indexed. And a table the report does
  // not read.
  void Build(const std::string& Sql) {
    Path = Temp.Path("orders.db");
    TQuery Make(nullptr);
    Make.SetDatabaseName(Path);
    Make.SetSQLText(
        "CREATE TABLE P (Id INTEGER PRIMARY KEY, Name TEXT, Nc TEXT COLLATE NOCASE, G INTEGER, A INTEGER, B INTEGER,"
        " N2 TEXT, Plain TEXT);\n"
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1200)\n"
        "INSERT INTO P SELECT X, 'n' || (X * 7919 % 1200), CASE X % 2 WHEN 0 THEN 'ab' ELSE 'AB' END || (X / 2),"
        " X % 7, X % 11, CASE WHEN X % 13 = 0 THEN NULL ELSE X % 5 END,"
        " CASE WHEN X % 5 = 0 THEN NULL ELSE 'p' || (X % 97) END, 'q' || (X * 31 % 1000) FROM C;\n"
        "CREATE INDEX ByName ON P (Name); CREATE INDEX ByNc ON P (Nc); CREATE INDEX ByG ON P (G);\n"
        "CREATE INDEX ByAB ON P (A, B DESC); CREATE INDEX ByN2 ON P (N2);\n"
        "CREATE TABLE Other (V INTEGER);");
    Make.ExecSQL();
    Query = new TKeyedQuery(&Form);
    Query->SetDatabaseName(Path);
    Query->SetSQLText(Sql);
    Pipe = new TppDataSetPipeline(&Form);
    Pipe->SetName("Rows");
    Pipe->SetUserName("Rows");
    Pipe->SetDataSet(Query);
    Report->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand(), Report->GetDetailBand()})
      B->ChangeHeight(10 * mm);
    Label(Report->GetHeaderBand(), "H");
    Label(Report->GetFooterBand(), "F");
    Field<TppDBText>(Report->GetDetailBand(), "Id", 0);
    Field<TppDBText>(Report->GetDetailBand(), "Name");
    Report->OutlineSettings()->SetEnabled(false);
  }
  // The page alone equals the page as the full run made it.
  void ExpectAlone(int No) {
    PrintAlone(No);
    ASSERT_EQ(1u, Device->Pages.count(No)) << "page " << No << " alone did not come";
    std::string Why;
    EXPECT_TRUE(enginetest::SamePage(*Full.at(No), *Device->Pages.at(No), No == Count, &Why)) << "page " << No << ": " << Why;
  }
  // A write from another program that waits for a lock no more than a moment.
  int WriteElsewhere() {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(Db, 20);
    const int Rc = sqlite3_exec(Db, "INSERT INTO Other VALUES (1)", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
    return Rc;
  }

  TKeyedQuery* Query = nullptr;
  std::map<int, std::unique_ptr<TppPage>> Full;
  int Count = 0;
};

class SqlOrderShapes : public SqlOrders, public ::testing::WithParamInterface<const char*> {};

TEST_P(SqlOrderShapes, EveryPageAloneInAnyOrderIsThePageOfTheFullRun) {
  Build(GetParam());
  Run();
  Count = PageCount();
  ASSERT_EQ(200, Count);
  Full = std::move(Device->Pages);
  std::vector<int> Order;
  for (int No = 1; No <= Count; ++No) Order.push_back(No);
  std::shuffle(Order.begin(), Order.end(), std::mt19937(5));
  for (int No : Order) {
    ExpectAlone(No);
    if (HasFailure()) break;
  }
  EXPECT_GT(Query->Seeks, Count / 2);
}

INSTANTIATE_TEST_SUITE_P(Orders, SqlOrderShapes,
                         ::testing::Values("SELECT Id, Name FROM P ORDER BY Id DESC",
                                           "SELECT Id, Name FROM P ORDER BY Name",
                                           "SELECT Id, Name, A, B FROM P ORDER BY A, B DESC",
                                           "SELECT Id, Name, G FROM P ORDER BY G DESC",
                                           "SELECT Id, Name, N2 FROM P ORDER BY N2",
                                           "SELECT Id, Nc AS Name FROM P ORDER BY Name"));

// The preview shows a page and waits for its user: another program writes to the database
// meanwhile (to a table the report does not read), and the pages after are those of a full run.
// Where no index walks the order, the select is passed over up to where it stood.
class SqlOrderIdle : public SqlOrders, public ::testing::WithParamInterface<const char*> {};

TEST_P(SqlOrderIdle, APreviewWaitingForItsUserHoldsNoLockOnTheDatabase) {
  Build(GetParam());
  Device = new TPageKeeper(&Form);
  Device->SetPublisher(Report->Publisher());
  std::map<int, std::unique_ptr<TppPage>> Seen;
  for (int No : {1, 2, 3, 40, 41, 7, 150}) {
    PrintAlone(No);
    ASSERT_EQ(1u, Device->Pages.count(No)) << No;
    Seen[No] = std::move(Device->Pages.at(No));
    ASSERT_EQ(SQLITE_OK, WriteElsewhere()) << "after page " << No;
  }
  Run();
  for (auto& [No, P] : Seen) {
    std::string Why;
    EXPECT_TRUE(enginetest::SamePage(*Device->Pages.at(No), *P, false, &Why)) << "page " << No << ": " << Why;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SqlOrderIdle,
                         ::testing::Values("SELECT Id, Name FROM P ORDER BY Name",
                                           "SELECT Id, Name FROM P ORDER BY Plain"));

}  // namespace
}  // namespace reporttest
