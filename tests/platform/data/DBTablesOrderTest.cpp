// The order a select reads its rows in is SQLite's own, whatever the select says; a record far from
// the window, a bookmark, a step back are the records as first read, the select run once; and a read
// let go of half way goes on with those records, whatever another program writes meanwhile.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/data/DBTables.h"
#include "tests/platform/data/SQLiteFileTest.h"
#include "tests/SqlFile.h"

namespace {

// "<null>" or the text of each column, as the data set's fields read them.
std::string RowOf(TDataSet& D) {
  std::string R;
  for (int I = 0; I < D.FieldCount(); ++I) R += (D.Fields()[I]->IsNull() ? "<null>" : D.Fields()[I]->AsString()) + "|";
  return R;
}

// Column Col of a row so written.
std::string Column(const std::string& Row, int Col) {
  size_t From = 0;
  for (int I = 0; I < Col; ++I) From = Row.find('|', From) + 1;
  return Row.substr(From, Row.find('|', From) - From);
}

std::vector<std::string> Rows(TDataSet& D) {
  std::vector<std::string> L;
  for (D.First(); !D.Eof(); D.Next()) L.push_back(RowOf(D));
  return L;
}

class SQLiteRows : public SQLiteFile {
protected:
  // The rows of SQL as SQLite itself hands them over, on a connection of its own.
  std::vector<std::string> Raw(const std::string& SQL) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* S = nullptr;
    std::vector<std::string> L;
    if (sqlite3_prepare_v2(Db, SQL.c_str(), -1, &S, nullptr) == SQLITE_OK) {
      while (sqlite3_step(S) == SQLITE_ROW) {
        std::string R;
        for (int I = 0; I < sqlite3_column_count(S); ++I) {
          const auto* T = reinterpret_cast<const char*>(sqlite3_column_text(S, I));
          R += (T ? std::string(T) : "<null>") + "|";
        }
        L.push_back(R);
      }
    }
    sqlite3_finalize(S);
    sqlite3_close(Db);
    return L;
  }
  int WriteElsewhere(const std::string& Sql) { return SqlWriteElsewhere(Path, Sql); }
};

// 3,000 rows whose columns sort every way: names in no order of the ids with NULLs among them,
// names that differ only in case, groups of ties, a second term with NULLs, a column of NULLs and
// texts, one with no index; a join partner and a table without rowid.
class SQLiteOrders : public SQLiteRows {
protected:
  void SetUp() override {
    SQLiteRows::SetUp();
    Exec(
        "CREATE TABLE P (Id INTEGER PRIMARY KEY, Name TEXT, Nc TEXT COLLATE NOCASE, G INTEGER, A INTEGER, B INTEGER,"
        " N2 TEXT, Plain TEXT);\n"
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000)\n"
        "INSERT INTO P SELECT X, CASE WHEN X % 17 = 0 THEN NULL ELSE 'n' || (X * 7919 % 3000) END,"
        " CASE X % 2 WHEN 0 THEN 'ab' ELSE 'AB' END || (X / 2), X % 7, X % 11,"
        " CASE WHEN X % 13 = 0 THEN NULL ELSE X % 5 END, CASE WHEN X % 5 = 0 THEN NULL ELSE 'p' || (X % 97) END,"
        " 'q' || (X * 31 % 1000) FROM C;\n"
        "CREATE INDEX ByName ON P (Name); CREATE INDEX ByNc ON P (Nc); CREATE INDEX ByG ON P (G);\n"
        "CREATE INDEX ByAB ON P (A, B DESC); CREATE INDEX ByN2 ON P (N2);\n"
        "CREATE TABLE O (G INTEGER, V TEXT);\n"
        "INSERT INTO O VALUES (0, 'zero'), (1, 'one'), (2, 'two'), (3, 'three'), (3, 'tres');\n"
        "CREATE TABLE W (K TEXT PRIMARY KEY, V INTEGER) WITHOUT ROWID;\n"
        "INSERT INTO W SELECT 'k' || (Id * 13 % 3000), Id % 100 FROM P;");
  }
};

}  // namespace

// Every form an order can take, and none: the data set reads the rows exactly as SQLite hands them
// over. Pages of 50 reached alone through a bookmark of their first record, in random order, are
// the pages of the walk, and the select was run once for all of it.
TEST_F(SQLiteOrders, EverySelectIsReadInTheOrderSQLiteGivesItAndRunOnce) {
  const char* Selects[] = {
      "SELECT Id, Name FROM P ORDER BY Name NULLS LAST",
      "SELECT Id, Name FROM P ORDER BY Name NULLS FIRST",
      "SELECT Id, Name FROM P ORDER BY Name DESC NULLS FIRST",
      "SELECT Id, Name FROM P ORDER BY Name DESC NULLS LAST",
      "SELECT Id, N2 FROM P ORDER BY N2 DESC NULLS LAST, Id",
      "SELECT Id, Nc FROM P ORDER BY Nc COLLATE BINARY DESC",
      "SELECT Id, Name FROM P ORDER BY Name COLLATE NOCASE",
      "SELECT Id, Name FROM P ORDER BY lower(Name) DESC, Id * 1",
      "SELECT A, B, Id FROM P ORDER BY A, B DESC",
      "SELECT A, B, Id FROM P ORDER BY A DESC, B NULLS LAST, 3 DESC",
      "SELECT Name, G FROM P ORDER BY 2, 1 DESC",
      "SELECT G, Name FROM P ORDER BY G",
      "SELECT Id, Plain FROM P ORDER BY Plain",
      "SELECT Id, Name FROM P",
      "SELECT P.Id, O.V FROM P JOIN O ON O.G = P.G ORDER BY O.V, P.Id DESC",
      "SELECT K, V FROM W ORDER BY V, K DESC",
      "SELECT Id, Name FROM P ORDER BY Name LIMIT 1000 OFFSET 7",
  };
  constexpr size_t PageRows = 50;
  for (const char* SQL : Selects) {
    SCOPED_TRACE(SQL);
    const std::vector<std::string> Expected = Raw(SQL);
    ASSERT_GT(Expected.size(), 500u);
    TWindowQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(SQL);
    Q.Open();
    EXPECT_EQ(static_cast<int64_t>(Expected.size()), Q.RecordCount());
    std::vector<std::string> All;
    std::vector<TBookmark> Starts;
    for (; !Q.Eof(); Q.Next()) {
      if (All.size() % PageRows == 0) Starts.push_back(Q.GetBookmark());
      All.push_back(RowOf(Q));
    }
    ASSERT_EQ(Expected, All);
    std::vector<size_t> Order(Starts.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::shuffle(Order.begin(), Order.end(), std::mt19937(11));
    for (size_t P : Order) {
      Q.GotoBookmark(Starts[P]);
      for (size_t R = P * PageRows; R < std::min(All.size(), (P + 1) * PageRows); ++R, Q.Next())
        ASSERT_EQ(All[R], RowOf(Q)) << "page " << P << ", record " << R;
      // And a step back over the page's start.
      Q.GotoBookmark(Starts[P]);
      Q.Prior();
      if (P > 0) ASSERT_EQ(All[P * PageRows - 1], RowOf(Q));
      EXPECT_LE(Q.Held(), 1024);
    }
    Q.Last();
    EXPECT_EQ(All.back(), RowOf(Q));
    EXPECT_EQ(static_cast<int64_t>(All.size()), Q.Fetched) << "rows taken from SQLite";
  }
}

namespace {

enum TChangeKind { ckDelete, ckInsert, ckUpdate };
struct TChange {
  const char* Name;
  TChangeKind Kind;
  std::vector<int> Rows;  // by their place from the last row read
};

// Rows with a unique name each (600 of them) in a table with a rowid and one without, a join
// partner; the order of Seq is none of the names' or ids'.
class SQLiteChanged : public SQLiteRows {
protected:
  void TearDown() override {
    DeleteFile(Made);
    SQLiteRows::TearDown();
  }
  // The file as made, again for each case.
  void Fill() {
    if (Made.empty()) {
      Make();
      Made = Path + ".made";
      std::filesystem::copy_file(Path, Made);
    } else {
      std::filesystem::copy_file(Made, Path, std::filesystem::copy_options::overwrite_existing);
    }
  }
  void Make() {
    Exec(
        "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT, Seq INTEGER, Grp INTEGER);\n"
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 600)\n"
        "INSERT INTO T SELECT X, 'n' || X, X * 37 % 600, X % 7 FROM C;\n"
        "CREATE TABLE W (Name TEXT PRIMARY KEY, Seq INTEGER, Grp INTEGER) WITHOUT ROWID;\n"
        "INSERT INTO W SELECT Name, Seq, Grp FROM T;\n"
        "CREATE TABLE U (Id INTEGER PRIMARY KEY, Tag TEXT);\n"
        "INSERT INTO U SELECT Id, 't' || (Id * 11 % 600) FROM T;");
  }
  std::string Made;
  // The change of another program to the rows read at the given places from Held (Names by place).
  std::string ChangeSQL(const TChange& C, const std::string& Table, const std::vector<std::string>& Names,
                        size_t Held) {
    std::string In;
    for (int R : C.Rows) In += (In.empty() ? "'" : ", '") + Names.at(Held + R) + "'";
    switch (C.Kind) {
      case ckDelete: return "DELETE FROM " + Table + " WHERE Name IN (" + In + ")";
      case ckInsert:
        // Next to them in any order: the same values under another name.
        return "INSERT INTO " + Table + " (Name, Seq, Grp) SELECT Name || '+', Seq, Grp FROM " + Table +
               " WHERE Name IN (" + In + ")" +
               (Table == "T" ? "; INSERT INTO U SELECT N.Id, U.Tag FROM T N JOIN T O ON N.Name = O.Name || '+' "
                               "JOIN U ON U.Id = O.Id"
                             : "");
      case ckUpdate:
        return "UPDATE " + Table + " SET Name = Name || '*', Seq = 600 - Seq, Grp = 6 - Grp WHERE Name IN (" + In + ")";
    }
    return "";
  }
};

}  // namespace

// A report reads a page of a select, lets go of the read (a preview waiting for its user: another
// program can write now), and reads on: whatever that program deleted, inserted or changed before,
// at or after the last row read, the records are those of the first read, none lost or repeated,
// and so are the count and the bookmarks. Opened again, the data set reads the data as it is now.
TEST_F(SQLiteChanged, AReadLetGoOfGoesOnWithTheRowsAsFirstRead) {
  const struct {
    const char* SQL;
    const char* Table;
    int NameColumn;
  } Shapes[] = {
      {"SELECT Id, Name, Seq FROM T ORDER BY Seq * 1", "T", 1},
      {"SELECT Name, Grp FROM T ORDER BY Grp", "T", 0},
      {"SELECT T.Name, U.Tag FROM T JOIN U ON U.Id = T.Id ORDER BY U.Tag DESC", "T", 0},
      {"SELECT Name, Seq FROM W ORDER BY Seq DESC", "W", 0},
      {"SELECT Id, Name FROM T ORDER BY Seq LIMIT 500", "T", 1},
      {"SELECT Seq, Name FROM T", "T", 1},
      {"SELECT Id, Name FROM T ORDER BY Id", "T", 1},
      {"SELECT Id, Name, Grp FROM T ORDER BY Grp DESC, Name NULLS LAST", "T", 1},
  };
  const TChange Changes[] = {
      {"three rows before deleted", ckDelete, {-3, -2, -1}},
      {"the row held deleted", ckDelete, {0}},
      {"three rows after deleted", ckDelete, {1, 2, 3}},
      {"two rows inserted before", ckInsert, {-2, -1}},
      {"two rows inserted after", ckInsert, {0, 1}},
      {"the row held and the next changed", ckUpdate, {0, 1}},
  };
  constexpr size_t Held = 7;  // a page of eight rows read
  for (const auto& S : Shapes)
    for (const TChange& C : Changes) {
      SCOPED_TRACE(std::string(S.SQL) + ": " + C.Name);
      Fill();
      const std::vector<std::string> First = Raw(S.SQL);
      TWindowQuery Q(nullptr);
      Q.SetDatabaseName(Path);
      Q.SetSQLText(S.SQL);
      Q.Open();
      std::vector<std::string> Read, Names;
      TBookmark Third;
      for (size_t N = 0; N <= Held; ++N, Q.Next()) {
        if (N == 3) Third = Q.GetBookmark();
        Read.push_back(RowOf(Q));
      }
      Q.Prior();
      for (const std::string& R : First) Names.push_back(Column(R, S.NameColumn));
      const std::string Change = ChangeSQL(C, S.Table, Names, Held);
      ASSERT_EQ(SQLITE_BUSY, WriteElsewhere(Change)) << "the read is held";
      Q.ReleaseRead();
      ASSERT_EQ(SQLITE_OK, WriteElsewhere(Change));
      ASSERT_NE(First, Raw(S.SQL)) << "the change shows in a fresh read";
      EXPECT_EQ(Read.back(), RowOf(Q)) << "the position stays";
      for (Q.Next(); !Q.Eof(); Q.Next()) Read.push_back(RowOf(Q));
      EXPECT_EQ(First, Read);
      EXPECT_EQ(static_cast<int64_t>(First.size()), Q.RecordCount());
      Q.GotoBookmark(Third);
      EXPECT_EQ(First[3], RowOf(Q));
      EXPECT_EQ(static_cast<int64_t>(First.size()), Q.Fetched) << "rows taken from SQLite";
      Q.Close();
      Q.Open();
      EXPECT_EQ(Raw(S.SQL), Rows(Q));
      if (HasFailure()) return;
    }
}

// Let go of with something to run between slices (a window's messages): it runs every few hundred
// records while the read is still held, and the records stay those of the reading.
TEST_F(SQLiteChanged, ALetGoOfReadRunsBetweenSlicesOfTheRest) {
  Fill();
  const std::string SQL = "SELECT Id, Name FROM T ORDER BY Seq";
  const std::vector<std::string> First = Raw(SQL);
  ASSERT_GE(First.size(), 600u);
  TWindowQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText(SQL);
  Q.Open();
  Q.Next();
  int Slices = 0, HeldMeanwhile = 0;
  Q.ReleaseRead([&] {
    ++Slices;
    if (WriteElsewhere("DELETE FROM T WHERE Id = 1") == SQLITE_BUSY) ++HeldMeanwhile;
  });
  EXPECT_GE(Slices, static_cast<int>(First.size()) / 256 - 1);
  EXPECT_EQ(Slices, HeldMeanwhile);
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM T"));
  EXPECT_EQ(First[1], RowOf(Q)) << "the position stays";
  EXPECT_EQ(First, Rows(Q));
}

// Let go of before anything was read past the first record, or once read to its end, or twice: the
// records stay those of the reading; a data set read to its end holds nothing of the file.
TEST_F(SQLiteChanged, ALetGoOfReadAtItsStartOrEndKeepsItsRecords) {
  Fill();
  const std::string SQL = "SELECT Id, Name FROM T ORDER BY Seq";
  const std::vector<std::string> First = Raw(SQL);
  TWindowQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText(SQL);
  Q.Open();
  Q.ReleaseRead();
  Q.ReleaseRead();
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM T WHERE Id < 300"));
  EXPECT_EQ(First, Rows(Q));
  EXPECT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM T"));
  Q.ReleaseRead();
  EXPECT_EQ(First, Rows(Q));
  EXPECT_EQ(static_cast<int64_t>(First.size()), Q.Fetched);
}

// While a wait scope lives, SQLite's sort before a select's first row calls its Wait (a window
// handles its messages there), never inside Wait itself (a query opened from it works on its own);
// Wait answering false stops the opening with EAbort and the query stays closed, to open again. A
// count stops too, and the select goes on; a step after the first never stops, which would leave the
// select half read.
TEST_F(SQLiteFile, LongWorkCallsTheWaitScopeAndStopsOnlyWhereNothingIsLeftHalfRead) {
  Exec("CREATE TABLE L (Id INTEGER PRIMARY KEY, V INTEGER);"
       "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 20000) "
       "INSERT INTO L SELECT I, (I * 7919) % 20011 FROM S");
  const std::string SQL = "SELECT Id, V FROM L WHERE V >= 0 ORDER BY V";  // a count that walks the rows
  TWindowQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText(SQL);
  int Calls = 0, Depth = 0, Deepest = 0;
  bool Go = true;
  std::vector<std::string> Inner;
  {
    TDBWaitScope Scope([&] {
      ++Calls;
      Deepest = std::max(Deepest, ++Depth);
      if (Calls == 1) {
        TQuery R(nullptr);
        R.SetDatabaseName(Path);
        R.SetSQLText(SQL);
        R.Open();
        Inner = Rows(R);
      }
      --Depth;
      return Go;
    });
    Q.Open();
    EXPECT_GT(Calls, 1) << "the sort never called Wait";
    EXPECT_EQ(1, Deepest);
    EXPECT_EQ(20000u, Inner.size());
    Go = false;
    EXPECT_THROW(Q.RecordCount(), EAbort);
    EXPECT_EQ(Inner, Rows(Q)) << "the steps after the first stopped";
    Q.Close();
    Calls = 0;
    EXPECT_THROW(Q.Open(), EAbort);
    EXPECT_EQ(1, Calls);
    EXPECT_FALSE(Q.Active());
  }
  Q.Open();
  EXPECT_EQ(Inner, Rows(Q));
  EXPECT_EQ(20000, Q.RecordCount());

  // Read at a moment, through the moment's connection: its sort calls Wait too. A stop before a new
  // reading's first row leaves it stopped (the next step says so), to be read anew.
  Go = true;
  Calls = 0;
  TDBWaitScope Scope([&] {
    ++Calls;
    return Go;
  });
  {
    TDbReadMoment Moment;
    Moment.Bind(&Q);
    Q.ReadAnew();
    EXPECT_GT(Calls, 1) << "the sort at the moment never called Wait";
    Go = false;
    Q.Close();
    EXPECT_THROW(Q.Open(), EAbort);
    EXPECT_FALSE(Q.Active());
  }
  Go = true;
  Q.Open();
  Go = false;
  EXPECT_THROW(Q.ReadAnew(), EAbort);
  EXPECT_THROW(Q.First(), EDatabaseError);
  Go = true;
  Q.ReadAnew();
  EXPECT_EQ(Inner, Rows(Q));
}
