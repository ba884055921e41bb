// A report over SQLite reads the rows in the order its select gives them, whatever the select says:
// each page reached alone, in any order, is the page of the full run, the select run once. Between
// page requests the report holds no read of the database, and whatever another program changes
// meanwhile, the next pages go on with the rows as first read: none lost or repeated.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/SqlFile.h"

namespace reporttest {
namespace {

// Header "H", footer "F", a detail band with the row's columns A and B, 10 mm each: six details a
// page, on a report of its own over the query.
struct TSqlReport {
  TComponent Owner{nullptr};
  TppReport* Report = new TppReport(&Owner);
  TCountingQuery* Query = new TCountingQuery(&Owner);
  TPageKeeper* Device = new TPageKeeper(&Owner);

  TSqlReport(const std::string& Path, const std::string& Sql) {
    UseTestPage(Report);
    Query->SetDatabaseName(Path);
    Query->SetSQLText(Sql);
    auto* Pipe = new TppDataSetPipeline(&Owner);
    Pipe->SetUserName("Rows");
    Pipe->SetDataSet(Query);
    Report->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    Report->OutlineSettings()->SetEnabled(false);
    for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand(), Report->GetDetailBand()})
      B->ChangeHeight(10 * mm);
    for (auto [Band, Text] : {std::pair{Report->GetHeaderBand(), "H"}, std::pair{Report->GetFooterBand(), "F"}}) {
      auto* L = new TppLabel(&Owner);
      L->SetCaption(Text);
      L->SetBounds(0, 0, 25 * mm, 5 * mm);
      L->SetBand(Band);
    }
    int32_t Left = 0;
    for (const char* Field : {"A", "B"}) {
      auto* T = new TppDBText(&Owner);
      T->SetAutoSize(false);
      T->SetBounds(Left, 0, 40 * mm, 5 * mm);
      T->SetBand(Report->GetDetailBand());
      T->SetDataPipeline(Pipe);
      T->SetDataField(Field);
      Left += 45 * mm;
    }
    Device->SetPublisher(Report->Publisher());
  }
  void Print(TppPageSettingType Setting, int No = 0) {
    Device->Pages.clear();
    Device->Reset();
    TppPageRequest R;
    R.SetPageSetting(Setting);
    R.SetPageRequested(No);
    Device->SetPageRequest(&R);
    Report->PrintToDevices();
  }
  std::vector<std::string> Texts(int No) const {
    std::vector<std::string> L;
    auto It = Device->Pages.find(No);
    if (It == Device->Pages.end()) return L;
    for (int I = 0; I < It->second->GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(It->second->GetDrawCommand(I))) L.push_back(C->Text());
    return L;
  }
};

class SqlOrders : public ::testing::Test {
protected:
  void Exec(const std::string& Sql) { SqlExec(Path, Sql); }
  int WriteElsewhere(const std::string& Sql) { return SqlWriteElsewhere(Path, Sql); }

  TTestTempFiles Temp;
  std::string Path = Temp.Path("orders.db");
};

class SqlOrderShapes : public SqlOrders, public ::testing::WithParamInterface<const char*> {};

// 1,200 rows: names in no order of the ids with NULLs among them, names that differ only in case,
// groups of ties, a second term with NULLs, a column with no index.
TEST_P(SqlOrderShapes, EveryPageAloneInAnyOrderIsThePageOfTheFullRun) {
  Exec(
      "CREATE TABLE P (Id INTEGER PRIMARY KEY, Name TEXT, Nc TEXT COLLATE NOCASE, G INTEGER, A INTEGER, B INTEGER,"
      " Plain TEXT);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1200)\n"
      "INSERT INTO P SELECT X, CASE WHEN X % 17 = 0 THEN NULL ELSE 'n' || (X * 7919 % 1200) END,"
      " CASE X % 2 WHEN 0 THEN 'ab' ELSE 'AB' END || (X / 2), X % 7, X % 11,"
      " CASE WHEN X % 13 = 0 THEN NULL ELSE X % 5 END, 'q' || (X * 31 % 1000) FROM C;\n"
      "CREATE INDEX ByName ON P (Name); CREATE INDEX ByNc ON P (Nc); CREATE INDEX ByG ON P (G);\n"
      "CREATE INDEX ByAB ON P (A, B DESC);");
  TSqlReport R(Path, GetParam());
  R.Print(psAll);
  const int Count = static_cast<int>(R.Device->Pages.size());
  ASSERT_EQ(200, Count);
  std::map<int, std::unique_ptr<TppPage>> Full = std::move(R.Device->Pages);
  std::vector<int> Order;
  for (int No = 1; No <= Count; ++No) Order.push_back(No);
  std::shuffle(Order.begin(), Order.end(), std::mt19937(5));
  for (int No : Order) {
    R.Print(psSinglePage, No);
    ASSERT_EQ(1u, R.Device->Pages.count(No)) << "page " << No << " alone did not come";
    std::string Why;
    ASSERT_TRUE(enginetest::SamePage(*Full.at(No), *R.Device->Pages.at(No), No == Count, &Why))
        << "page " << No << ": " << Why;
  }
  EXPECT_EQ(1200, R.Query->Fetched) << "rows taken from SQLite";
}

INSTANTIATE_TEST_SUITE_P(Orders, SqlOrderShapes,
                         ::testing::Values("SELECT Id AS A, Name AS B FROM P ORDER BY Name NULLS LAST",
                                           "SELECT Id AS A, Name AS B FROM P ORDER BY Name DESC NULLS FIRST",
                                           "SELECT Id AS A, B FROM P ORDER BY A DESC, B NULLS LAST, Id",
                                           "SELECT Id AS A, Nc AS B FROM P ORDER BY B COLLATE BINARY",
                                           "SELECT Id AS A, Name AS B FROM P ORDER BY lower(Name), Id * 1",
                                           "SELECT G AS A, Name AS B FROM P ORDER BY G DESC",
                                           "SELECT Id AS A, Name AS B FROM P ORDER BY Plain",
                                           "SELECT Id AS A, Name AS B FROM P"));

enum TChangeKind { ckDelete, ckInsert, ckUpdate };
struct TChange {
  const char* Name;
  TChangeKind Kind;
  std::vector<int> Rows;  // by their place in the first read
};

class SqlChangedBetweenPages : public SqlOrders, public ::testing::WithParamInterface<const char*> {};

// A preview shows page 1 (six rows) and waits; another program deletes, inserts or changes rows
// before, at and after the last row read, then the user turns pages: each is the page as first
// read, and the last page the first count's. 240 rows of unique names (B) in a table with a rowid
// and one without, and a join partner.
TEST_P(SqlChangedBetweenPages, TheNextPagesGoOnWithTheRowsAsFirstRead) {
  Exec(
      "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT, Seq INTEGER, Grp INTEGER);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 240)\n"
      "INSERT INTO T SELECT X, 'n' || X, X * 37 % 240, X % 7 FROM C;\n"
      "CREATE TABLE W (Name TEXT PRIMARY KEY, Seq INTEGER, Grp INTEGER) WITHOUT ROWID;\n"
      "INSERT INTO W SELECT Name, Seq, Grp FROM T;\n"
      "CREATE TABLE U (Id INTEGER PRIMARY KEY, Tag TEXT);\n"
      "INSERT INTO U SELECT Id, 't' || (Id * 11 % 240) FROM T;");
  const std::string Made = Path + ".made";
  std::filesystem::copy_file(Path, Made);
  Temp.Adopt(Made);
  const std::string Sql = GetParam();
  const std::string Table = Sql.find(" FROM W ") != std::string::npos ? "W" : "T";
  // The full run of the data as made.
  std::map<int, std::vector<std::string>> Full;
  std::vector<std::string> Names;  // in the order read
  {
    TSqlReport R(Path, Sql);
    R.Print(psAll);
    for (auto& [No, P] : R.Device->Pages) {
      Full[No] = R.Texts(No);
      for (size_t I = 2; I + 1 < Full[No].size(); I += 2) Names.push_back(Full[No][I]);
    }
  }
  const int Count = static_cast<int>(Full.size());
  ASSERT_GE(Count, 25);
  const TChange Changes[] = {
      {"three rows before deleted", ckDelete, {3, 4, 5}},
      {"the rows about the page's end deleted", ckDelete, {5, 6}},
      {"three rows after deleted", ckDelete, {7, 8, 9}},
      {"rows inserted before and after", ckInsert, {4, 7}},
      {"the rows about the page's end changed", ckUpdate, {5, 6}},
  };
  for (const TChange& C : Changes) {
    SCOPED_TRACE(C.Name);
    std::filesystem::copy_file(Made, Path, std::filesystem::copy_options::overwrite_existing);
    TSqlReport R(Path, Sql);
    R.Print(psSinglePage, 1);
    ASSERT_EQ(Full.at(1), R.Texts(1));
    std::string In;
    for (int Row : C.Rows) In += (In.empty() ? "'" : ", '") + Names.at(static_cast<size_t>(Row)) + "'";
    std::string Change;
    switch (C.Kind) {
      case ckDelete: Change = "DELETE FROM " + Table + " WHERE Name IN (" + In + ")"; break;
      case ckInsert:
        Change = "INSERT INTO " + Table + " (Name, Seq, Grp) SELECT Name || '+', Seq, Grp FROM " + Table +
                 " WHERE Name IN (" + In + "); INSERT INTO U SELECT N.Id, U.Tag FROM T N JOIN T O ON N.Name = "
                 "O.Name || '+' JOIN U ON U.Id = O.Id";
        break;
      case ckUpdate:
        Change = "UPDATE " + Table + " SET Name = Name || '*', Seq = 240 - Seq, Grp = 6 - Grp WHERE Name IN (" + In + ")";
        break;
    }
    ASSERT_EQ(SQLITE_OK, WriteElsewhere(Change)) << "the report holds no read between requests";
    for (int No : {2, 3, Count, 4, 12}) {
      R.Print(psSinglePage, No);
      ASSERT_EQ(Full.at(No), R.Texts(No)) << "page " << No;
    }
    R.Print(psLastPage);
    EXPECT_EQ(Full.at(Count), R.Texts(Count)) << "the last page";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SqlChangedBetweenPages,
                         ::testing::Values("SELECT Id AS A, Name AS B FROM T ORDER BY Seq * 1",
                                           "SELECT Grp AS A, Name AS B FROM T ORDER BY Grp",
                                           "SELECT U.Tag AS A, T.Name AS B FROM T JOIN U ON U.Id = T.Id ORDER BY U.Tag",
                                           "SELECT Seq AS A, Name AS B FROM W ORDER BY Seq DESC",
                                           "SELECT Id AS A, Name AS B FROM T ORDER BY Seq LIMIT 200",
                                           "SELECT Seq AS A, Name AS B FROM T",
                                           "SELECT Id AS A, Name AS B FROM T ORDER BY Id",
                                           "SELECT Grp AS A, Name AS B FROM T ORDER BY Grp, Name"));

}  // namespace
}  // namespace reporttest
