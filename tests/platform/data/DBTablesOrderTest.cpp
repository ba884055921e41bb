// The order a select reads its rows in: read from its final ORDER BY, walked by an index from any
// row of it, and the database let go of between reads.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <random>

#include "platform/data/DBTables.h"
#include "tests/platform/data/SQLiteFileTest.h"

TEST(SQLOrderTest, TheFinalOrderByTermByTerm) {
  auto Term = [](std::string Name, std::string Table = "", std::string Collate = "", bool Desc = false, int Nulls = 0) {
    TSQLOrderTerm T;
    T.Name = std::move(Name);
    T.Table = std::move(Table);
    T.Collate = std::move(Collate);
    T.Descending = Desc;
    T.Nulls = Nulls;
    return T;
  };
  TSQLOrderTerm Second;
  Second.Position = 2;
  const struct {
    const char* SQL;
    std::optional<std::vector<TSQLOrderTerm>> Terms;
  } Cases[] = {
      {"SELECT a FROM t ORDER BY a", std::vector{Term("a")}},
      {"SELECT * FROM t WHERE x IN (SELECT y FROM u ORDER BY y)\n order   by \"Na\"\"me\" collate NOCASE Desc NULLS last, "
       "t.[b c] ASC, 2 /* done */;;",
       std::vector{Term("Na\"me", "", "NOCASE", true, 2), Term("b c", "t"), Second}},
      {"SELECT a, ROW_NUMBER() OVER (ORDER BY b) FROM t ORDER BY `a` NULLS FIRST -- the end", std::vector{Term("a", "", "", false, 1)}},
      // None, or not terms this reads.
      {"SELECT a FROM t", std::nullopt},
      {"SELECT (SELECT b FROM u ORDER BY b) FROM t", std::nullopt},
      {"SELECT a FROM t ORDER BY a LIMIT 3", std::nullopt},
      {"SELECT a FROM t ORDER BY a + 1", std::nullopt},
      {"SELECT a FROM t ORDER BY lower(a)", std::nullopt},
      {"SELECT a FROM t ORDER BY 'a'", std::nullopt},
      {"SELECT a FROM t ORDER BY a,", std::nullopt},
      {"SELECT a FROM t ORDER BY 0", std::nullopt},
      {"SELECT a FROM t ORDER BY a COLLATE", std::nullopt},
      {"SELECT a FROM t ORDER BY a NULLS", std::nullopt},
      {"SELECT a FROM t ORDER BY \"a", std::nullopt},
  };
  auto Same = [](const TSQLOrderTerm& A, const TSQLOrderTerm& B) {
    return A.Name == B.Name && A.Table == B.Table && A.Position == B.Position && A.Collate == B.Collate &&
           A.Descending == B.Descending && A.Nulls == B.Nulls;
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.SQL);
    const auto Got = ParseSQLOrderBy(C.SQL);
    ASSERT_EQ(Got.has_value(), C.Terms.has_value());
    if (!Got) continue;
    ASSERT_EQ(Got->size(), C.Terms->size());
    for (size_t I = 0; I < Got->size(); ++I) EXPECT_TRUE(Same((*Got)[I], (*C.Terms)[I])) << I;
  }
}

namespace {
// 3,000 rows whose columns sort every way: unique names in no order of the ids, names that differ
// only in case, groups of ties, a second term with NULLs, a column of NULLs and texts; indexes on
// all but Plain.
class SQLiteOrders : public SQLiteFile {
protected:
  void SetUp() override {
    SQLiteFile::SetUp();
    Exec(
        "CREATE TABLE P (Id INTEGER PRIMARY KEY, Name TEXT, Nc TEXT COLLATE NOCASE, G INTEGER, A INTEGER, B INTEGER,"
        " N2 TEXT, Plain TEXT);\n"
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000)\n"
        "INSERT INTO P SELECT X, 'n' || (X * 7919 % 3000), CASE X % 2 WHEN 0 THEN 'ab' ELSE 'AB' END || (X / 2),"
        " X % 7, X % 11, CASE WHEN X % 13 = 0 THEN NULL ELSE X % 5 END,"
        " CASE WHEN X % 5 = 0 THEN NULL ELSE 'p' || (X % 97) END, 'q' || (X * 31 % 1000) FROM C;\n"
        "CREATE INDEX ByName ON P (Name); CREATE INDEX ByNc ON P (Nc); CREATE INDEX ByG ON P (G);\n"
        "CREATE INDEX ByAB ON P (A, B DESC); CREATE INDEX ByN2 ON P (N2);\n"
        "CREATE TABLE Other (V INTEGER);");
  }
  // The current record's values, and each record's from the first.
  static std::string Row(TDataSet& D) {
    std::string R;
    for (int I = 0; I < D.FieldCount(); ++I) R += (D.Fields()[I]->IsNull() ? "<null>" : D.Fields()[I]->AsString()) + "|";
    return R;
  }
  static std::vector<std::string> Rows(TDataSet& D) {
    std::vector<std::string> L;
    for (D.First(); !D.Eof(); D.Next()) L.push_back(Row(D));
    return L;
  }
  // A write from another connection that waits for locks no more than a moment.
  int WriteElsewhere(const std::string& SQL) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(Db, 20);
    const int Rc = sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(Db);
    return Rc;
  }
};
}  // namespace

// Pages of 50 records reached alone through a bookmark of their first, in random order, are the
// pages of the walk from the first record. Where an index walks the select's order, SQLite starts
// it again at a row of that order and passes over no rows; elsewhere it passes over them.
TEST_F(SQLiteOrders, EveryPageReachedAloneIsThePageOfTheWholeWalk) {
  const struct {
    const char* SQL;
    bool Keyed;
  } Cases[] = {
      {"SELECT Id, Name FROM P ORDER BY Id DESC", true},
      {"SELECT Id, Name FROM P ORDER BY Name", true},
      {"SELECT Name, Id FROM P ORDER BY Name DESC", true},
      {"SELECT Id, G, Name FROM P ORDER BY G DESC", true},
      {"SELECT A, B, Id FROM P ORDER BY A, B DESC", true},
      {"SELECT Id, N2 FROM P ORDER BY N2", true},
      {"SELECT Id, N2 AS Label FROM P ORDER BY Label DESC", true},
      {"SELECT Id, Nc FROM P ORDER BY Nc", true},
      {"SELECT Id, Name FROM P WHERE G <> 3 ORDER BY 2 ASC, Id", true},
      // No index walks these: passed over.
      {"SELECT Id, Nc FROM P ORDER BY Nc COLLATE BINARY", false},
      {"SELECT Id, Plain FROM P ORDER BY Plain", false},
      {"SELECT Id, Name FROM P ORDER BY lower(Name)", false},
      // Ties the select cannot tell apart (no rowid among its columns).
      {"SELECT G, Name FROM P ORDER BY G", false},
  };
  constexpr int PageRows = 50;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.SQL);
    TWindowQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(C.SQL);
    Q.Open();
    std::vector<std::string> All;
    std::vector<TBookmark> Starts;
    for (; !Q.Eof(); Q.Next()) {
      if (All.size() % PageRows == 0) Starts.push_back(Q.GetBookmark());
      All.push_back(Row(Q));
    }
    std::vector<size_t> Order(Starts.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::shuffle(Order.begin(), Order.end(), std::mt19937(11));
    for (size_t P : Order) {
      Q.GotoBookmark(Starts[P]);
      for (size_t R = P * PageRows; R < std::min(All.size(), (P + 1) * PageRows); ++R, Q.Next())
        ASSERT_EQ(Row(Q), All[R]) << "page " << P << ", record " << R;
      EXPECT_LE(Q.Held(), 1024);
    }
    EXPECT_EQ(C.Keyed, Q.Seeks > 0) << Q.Seeks;
    EXPECT_EQ(C.Keyed, Q.Passed == 0) << Q.Passed;
    // The records of the select as written, ties perhaps otherwise.
    TQuery Plain(nullptr);
    Plain.SetDatabaseName(Path);
    Plain.SetSQLText(C.SQL);
    Plain.Open();
    std::vector<std::string> Expected = Rows(Plain);
    std::ranges::sort(Expected);
    std::ranges::sort(All);
    EXPECT_EQ(Expected, All);
  }
}

// A select read half way holds the database: another program's write waits for it and fails. Let
// go of, the write goes through; reading on gives the records where it stood, at a row of its order
// or past as many rows.
TEST_F(SQLiteOrders, AReadLetGoOfLetsOthersWriteAndReadsOnWhereItStood) {
  for (const char* SQL : {"SELECT Id, Name FROM P ORDER BY Name", "SELECT Id, Plain FROM P ORDER BY Plain, Id",
                          "SELECT Id, A, B FROM P ORDER BY A, B DESC"}) {
    SCOPED_TRACE(SQL);
    TWindowQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(SQL);
    Q.Open();
    const std::vector<std::string> All = Rows(Q);
    Q.First();
    std::vector<std::string> Read;
    TBookmark At500;
    for (int N = 0; !Q.Eof(); Q.Next(), ++N) {
      if (N == 500) At500 = Q.GetBookmark();
      Read.push_back(Row(Q));
      if (N % 400 != 399) continue;
      EXPECT_EQ(SQLITE_BUSY, WriteElsewhere("INSERT INTO Other VALUES (1)"));
      Q.ReleaseRead();
      Q.ReleaseRead();
      ASSERT_EQ(SQLITE_OK, WriteElsewhere("INSERT INTO Other VALUES (2)"));
      if (N == 1999) {
        // Back to a row far behind, read a little, let go there.
        Q.GotoBookmark(At500);
        EXPECT_EQ(Row(Q), All[500]);
        Q.Next();
        EXPECT_EQ(Row(Q), All[501]);
        Q.ReleaseRead();
        ASSERT_EQ(SQLITE_OK, WriteElsewhere("INSERT INTO Other VALUES (3)"));
        for (int R = 502; R <= N; ++R) Q.Next();
        EXPECT_EQ(Row(Q), All[N]);
      }
    }
    EXPECT_EQ(Read, All);
    // Read to its end, the select holds nothing to let go of.
    EXPECT_EQ(SQLITE_OK, WriteElsewhere("INSERT INTO Other VALUES (4)"));
  }
}
