#include "platform/data/DBTables.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TempFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/InstantSleeps.h"
#include "tests/TinyDisk.h"
#include "tests/platform/data/SQLiteFileTest.h"

TEST_F(SQLiteFile, QueryWithParamsWalksItsRowsWithTheEofRule) {
  Exec(
      "CREATE TABLE Orders (Id INTEGER PRIMARY KEY, Customer VARCHAR(30), Total MONEY, Placed DATE);\n"
      "INSERT INTO Orders VALUES (1, 'Ana', 10.5, '2024-01-10');\n"
      "INSERT INTO Orders VALUES (2, 'Bia', 99.25, '2024-02-01');\n"
      "INSERT INTO Orders VALUES (3, 'Ana', 7, '2024-03-15');\n"
      "INSERT INTO Orders VALUES (4, 'Caio', 1, '2024-03-20');");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQL({"SELECT Id, Customer, Total, Placed FROM Orders",
            "WHERE Customer = :Who AND Placed >= :Since -- not :InAComment",
            "AND ':NotAParam' <> '' ORDER BY Id"});
  ASSERT_EQ(Q.ParamCount(), 2);
  EXPECT_EQ(Q.Params()[0]->Name(), "Who");
  Q.ParamByName("WHO")->SetAsString("Ana");
  Q.ParamByName("since")->SetAsDate(EncodeDate(2024, 1, 1));
  Q.Open();
  EXPECT_TRUE(Q.Bof());
  TField* Id = Q.FieldByName("id");
  TField* Total = Q.FieldByName("Total");
  EXPECT_STREQ(Q.FieldByName("Customer")->ClassName().c_str(), "TStringField");
  EXPECT_EQ(Q.FieldByName("Customer")->Size(), 30);
  EXPECT_EQ(Total->ClassName(), "TCurrencyField");
  EXPECT_EQ(Q.FieldByName("Placed")->ClassName(), "TDateField");
  std::string Seen;
  for (Q.First(); !Q.Eof(); Q.Next())
    Seen += Id->AsString() + " " + Total->DisplayText() + " " + Q.FieldByName("Placed")->DisplayText() + "; ";
  EXPECT_EQ(Seen, "1 R$ 10,50 10/01/2024; 3 R$ 7,00 15/03/2024; ");
  EXPECT_EQ(Id->AsInteger(), 3);  // EOF stays on the last row
  Q.Prior();
  EXPECT_EQ(Id->AsInteger(), 1);
  EXPECT_EQ(Q.RecordCount(), 2);

  // New values take effect on the next opening; the types stay when the text changes.
  Q.Close();
  Q.ParamByName("Since")->SetAsDate(EncodeDate(2024, 3, 1));
  Q.Open();
  EXPECT_EQ(Q.RecordCount(), 1);
  Q.SetSQLText("SELECT COUNT(*) AS N, MAX(Total) AS M FROM Orders WHERE Placed >= :since");
  EXPECT_FALSE(Q.Active());
  ASSERT_EQ(Q.ParamCount(), 1);
  EXPECT_EQ(Q.Params()[0]->DataType(), ftDate);
  Q.Open();
  EXPECT_EQ(Q.FieldByName("N")->ClassName(), "TIntegerField");
  EXPECT_EQ(Q.FieldByName("N")->AsInteger(), 2);
  EXPECT_EQ(Q.FieldByName("M")->ClassName(), "TIntegerField");  // 7 is stored as an integer
}

// Each column of a select as SQL compares it in a join: a table's column (also through a view) by its
// declared type's affinity, in SQLite's order of the type's words, and its collation; an expression
// by neither.
TEST_F(SQLiteFile, EachColumnSaysHowSqlComparesIt) {
  Exec("CREATE TABLE T (A INTEGER, B VARCHAR(5) COLLATE RTRIM, C, D FLOATING POINT, E BLOB, F DATE, G TEXT "
       "COLLATE NOCASE);\nCREATE VIEW V AS SELECT G AS W FROM T;");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT A, B, C, D, E, F, G, A + 0 AS X, B || '' AS Y, (SELECT W FROM V) AS Z FROM T");
  Q.Open();
  using A = TDbColumnRule::TAffinity;
  const std::pair<A, const char*> Want[] = {{A::Numeric, "BINARY"}, {A::Text, "RTRIM"},  {A::Blob, "BINARY"},
                                            {A::Numeric, "BINARY"}, {A::Blob, "BINARY"},  {A::Numeric, "BINARY"},
                                            {A::Text, "NOCASE"},    {A::None, ""},        {A::None, ""},
                                            {A::Text, "NOCASE"}};
  for (int I = 0; I < 10; ++I) {
    TDbColumnRule Rule;
    ASSERT_TRUE(Q.ColumnRule(I + 1, Rule)) << I;
    EXPECT_EQ(Rule.Affinity, Want[I].first) << Q.Fields()[I]->FieldName();
    EXPECT_EQ(Rule.Collation, Want[I].second) << Q.Fields()[I]->FieldName();
  }
  TDbColumnRule Rule;
  EXPECT_FALSE(Q.ColumnRule(11, Rule));
  Q.Close();
  EXPECT_FALSE(Q.ColumnRule(1, Rule));
}

TEST_F(SQLiteFile, BlobFieldsGiveTheirBytes) {
  std::string Bytes;
  for (int I = 0; I < 300; ++I) Bytes += static_cast<char>(I * 7);
  Exec("CREATE TABLE Pics (Name TEXT, Pic IMAGE, Data BLOB, Notes MEMO)");
  TQuery Ins(nullptr);
  Ins.SetDatabaseName(Path);
  Ins.SetSQLText("INSERT INTO Pics VALUES (:N, :P, :P, :M)");
  Ins.ParamByName("N")->SetAsString("logo");
  Ins.ParamByName("P")->SetAsBlob(Bytes);
  Ins.ParamByName("M")->SetAsMemo("line 1\nline 2");
  Ins.ExecSQL();
  EXPECT_EQ(Ins.RowsAffected(), 1);
  Ins.ParamByName("N")->SetAsString("empty");
  Ins.ParamByName("P")->Clear();
  Ins.ExecSQL();

  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("Pics");
  T.Open();
  auto* Pic = dynamic_cast<TGraphicField*>(T.FieldByName("Pic"));
  ASSERT_NE(Pic, nullptr);
  EXPECT_EQ(T.FieldByName("Data")->ClassName(), "TBlobField");
  EXPECT_EQ(T.FieldByName("Notes")->ClassName(), "TMemoField");
  EXPECT_EQ(Pic->BlobSize(), 300);
  auto S = T.CreateBlobStream(Pic);
  std::string Got(300, '\0');
  S->ReadBuffer(Got.data(), 300);
  EXPECT_EQ(Got, Bytes);
  EXPECT_EQ(T.FieldByName("Data")->AsString(), Bytes);
  EXPECT_EQ(T.FieldByName("Notes")->AsString(), "line 1\nline 2");
  T.Next();
  EXPECT_EQ(T.FieldByName("Name")->AsString(), "empty");
  EXPECT_TRUE(Pic->IsNull());
  EXPECT_EQ(Pic->DisplayText(), "(Graphic)");
  T.Next();
  EXPECT_TRUE(T.Eof());
}

TEST_F(SQLiteFile, DatesAsIsoTextOrDayCountsAndTypedParams) {
  Exec(
      "CREATE TABLE Ev (At DATETIME, T TIME, Ok BOOLEAN, Amount DECIMAL(10,2), F REAL, S SMALLINT, W WORD);\n"
      "INSERT INTO Ev VALUES ('2024-03-05 14:30:00', '08:15', 1, 12.345, 1.5, -3, 65535);\n"
      "INSERT INTO Ev VALUES (45356.5, 0.75, 'false', NULL, NULL, NULL, NULL);");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT * FROM Ev WHERE Ok = :Ok OR At > :After OR F = :F");
  Q.ParamByName("Ok")->SetAsBoolean(true);
  Q.ParamByName("After")->SetAsDateTime(EncodeDate(2030, 1, 1));
  Q.ParamByName("F")->SetAsFloat(-1);
  Q.Open();
  EXPECT_EQ(Q.FieldByName("Amount")->ClassName(), "TBCDField");
  EXPECT_EQ(Q.FieldByName("Amount")->Size(), 2);
  EXPECT_EQ(Q.FieldByName("S")->ClassName(), "TSmallintField");
  EXPECT_EQ(Q.FieldByName("W")->ClassName(), "TWordField");
  EXPECT_EQ(Q.FieldByName("Ok")->ClassName(), "TBooleanField");
  EXPECT_EQ(Q.FieldByName("T")->ClassName(), "TTimeField");
  EXPECT_EQ(Q.RecordCount(), 1);
  EXPECT_EQ(Q.FieldByName("At")->DisplayText(), "05/03/2024 14:30:00");
  EXPECT_EQ(Q.FieldByName("T")->DisplayText(), "08:15:00");
  EXPECT_TRUE(Q.FieldByName("Ok")->AsBoolean());
  EXPECT_DOUBLE_EQ(Q.FieldByName("Amount")->AsFloat(), 12.345);

  // A date-time parameter binds as ISO text, so it compares with ISO text; a
  // day count is a number, which SQLite orders before any text.
  Q.SetSQLText("SELECT * FROM Ev WHERE At >= :After");
  Q.ParamByName("After")->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(14, 0, 0, 0));
  Q.Open();
  EXPECT_EQ(Q.RecordCount(), 1);
  Q.ParamByName("After")->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(15, 0, 0, 0));
  Q.Close();
  Q.Open();
  EXPECT_TRUE(Q.IsEmpty());

  // Numbers in date and time columns are day counts since 1899-12-30.
  Q.SetSQLText("SELECT * FROM Ev");
  Q.Open();
  Q.Last();
  EXPECT_EQ(Q.FieldByName("At")->DisplayText(), "05/03/2024 12:00:00");
  EXPECT_EQ(Q.FieldByName("T")->DisplayText(), "18:00:00");
  EXPECT_FALSE(Q.FieldByName("Ok")->AsBoolean());
  EXPECT_EQ(Q.FieldByName("Amount")->DisplayText(), "");
}

TEST_F(SQLiteFile, FailuresRaiseAndLeaveTheDataSetClosed) {
  Exec("CREATE TABLE A (X INTEGER)");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path + ".missing");
  Q.SetSQLText("SELECT * FROM A");
  EXPECT_THROW(Q.Open(), EDatabaseError);  // opening never creates a database
  EXPECT_FALSE(FileExists(Path + ".missing"));
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT * FROM Nowhere");
  EXPECT_THROW(Q.Open(), EDatabaseError);
  EXPECT_FALSE(Q.Active());
  Q.SetSQLText("INSERT INTO A VALUES (1)");
  EXPECT_THROW(Q.Open(), EDatabaseError);  // no result set; nothing written
  Q.SetSQLText("SELECT * FROM A WHERE X = ?");
  EXPECT_THROW(Q.Open(), EDatabaseError);
  Q.SetSQLText("SELECT * FROM A WHERE X = :x");
  Q.ParamByName("x")->SetAsInteger(1);
  Q.Open();
  EXPECT_TRUE(Q.IsEmpty());
  EXPECT_THROW(Q.SetDatabaseName("other"), EDatabaseError);
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  EXPECT_THROW(T.Open(), EDatabaseError);
  T.SetTableName("a\"; DROP TABLE A; --");
  EXPECT_THROW(T.Open(), EDatabaseError);
  T.SetTableName("A");
  T.Open();
  EXPECT_EQ(T.FieldCount(), 1);
  Q.SetSQLText("UPDATE A SET X = X + 1; DELETE FROM A WHERE X = :x");
  Q.ExecSQL();
  Q.SetSQLText("BROKEN SQL");
  EXPECT_THROW(Q.ExecSQL(), EDatabaseError);
}

// A row whose expression overflows, far into a select: the step fails, and so does every later
// one, never a row from the start again; the rows read before stay as read.
TEST_F(SQLiteFile, AReadingThatFailedStaysFailed) {
  Exec(
      "CREATE TABLE N (I INTEGER PRIMARY KEY);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000)\n"
      "INSERT INTO N SELECT X FROM C;");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT I, CASE WHEN I = 1500 THEN abs(-9223372036854775807 - 1) ELSE I END AS V FROM N ORDER BY I");
  Q.Open();
  std::string Error;
  try {
    while (!Q.Eof()) Q.Next();
  } catch (const EDatabaseError& E) {
    Error = E.what();
  }
  ASSERT_NE(std::string::npos, Error.find("integer overflow")) << Error;
  EXPECT_EQ(1499, Q.RecNo());
  for (int Again = 0; Again < 3; ++Again) {
    try {
      Q.Next();
      ADD_FAILURE() << "a step after the failure gave row " << Q.FieldByName("I")->AsInteger();
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(Error, E.what());
    }
    EXPECT_THROW(Q.ReleaseRead(), EDatabaseError);
    EXPECT_THROW(Q.RecordCount(), EDatabaseError);
    EXPECT_EQ(1499, Q.FieldByName("I")->AsInteger());
  }
  // The rows read before are there, in their order, up to the failure again.
  Q.First();
  int64_t Rows = 1;
  try {
    for (; !Q.Eof(); ++Rows) {
      ASSERT_EQ(Rows, Q.FieldByName("I")->AsInteger());
      Q.Next();
    }
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(Error, E.what());
  }
  EXPECT_EQ(1499, Rows);
  // Opened again, the select is read anew.
  Q.Close();
  Q.SetSQLText("SELECT I FROM N ORDER BY I");
  Q.Open();
  EXPECT_EQ(2000, Q.RecordCount());
}

// A file size limit (ulimit -f) below what the records read need fails the read as a full disk
// does, instead of ending the program.
TEST_F(SQLiteFile, AFileSizeLimitFailsTheSpoolWithTheReason) {
  Exec(
      "CREATE TABLE N (I INTEGER PRIMARY KEY, Pad TEXT);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 20000)\n"
      "INSERT INTO N SELECT X, printf('%0100d', X) FROM C;");
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    const rlimit Limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &Limit);
    int Code = 2;
    try {
      TQuery Q(nullptr);
      Q.SetDatabaseName(Path);
      Q.SetSQLText("SELECT I, Pad FROM N ORDER BY I");
      Q.Open();
      Q.ReleaseRead();
    } catch (const EDatabaseError& E) {
      const std::string Expected = "Não foi possível guardar os registros lidos na pasta temporária '" + GetTempPath() + "'";
      Code = std::string(E.what()).starts_with(Expected) && std::string(E.what()).find(SysErrorMessage(EFBIG)) !=
                                                               std::string::npos
                 ? 0
                 : 3;
    }
    _exit(Code);
  }
  int Status = 0;
  ASSERT_EQ(Child, waitpid(Child, &Status, 0));
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(0, WEXITSTATUS(Status)) << "2: no error; 3: another error";
}

TEST(SQLParamTest, NamesSkipQuotesAndComments) {
  struct Case {
    const char* SQL;
    std::vector<std::string> Names;
  } Cases[] = {
      {"SELECT * FROM T WHERE A = :A AND B = :b2 OR C = :a", {"A", "b2"}},
      {"SELECT ':x', \":y\", [z:w] FROM T /* :c */ WHERE D = :D -- :e", {"D"}},
      {"SELECT 'it''s :not' , :Yes", {"Yes"}},
      {"SELECT : FROM T", {}},
      {"SELECT 'open", {}},
  };
  for (auto& C : Cases) EXPECT_EQ(ParseSQLParamNames(C.SQL), C.Names) << C.SQL;
}


// A count goes without the statement's final ordering, which only orders; an ordering that decides
// which rows there are (a LIMIT after it) stays, and so does anything that merely reads like one.
TEST_F(SQLiteFile, RecordCountOfStatementsWithOrderings) {
  Exec(
      "CREATE TABLE N (I INTEGER, Name VARCHAR(20));\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 10)\n"
      "INSERT INTO N SELECT X, 'n' || X FROM C;");
  const struct {
    const char* SQL;
    int64_t Count;
  } Cases[] = {
      {"SELECT I FROM N ORDER BY I DESC", 10},
      {"SELECT I FROM N WHERE I > :Min ORDER BY Name COLLATE NOCASE, I", 7},
      {"SELECT I FROM N ORDER BY I LIMIT 3", 3},
      {"SELECT I FROM N ORDER BY I LIMIT 4 OFFSET 8", 2},
      {"select I from N order by I limit (select 5)", 5},
      {"SELECT I FROM N WHERE Name <> 'x ORDER BY' ORDER BY (SELECT I FROM N LIMIT 1), I", 10},
      {"SELECT I, ROW_NUMBER() OVER (ORDER BY I) FROM N ORDER BY I DESC LIMIT 6", 6},
      {"SELECT I FROM N ORDER BY I /* LIMIT 1 */", 10},
      {"SELECT I FROM N -- ORDER BY I LIMIT 1\nLIMIT 9", 9},
      {"SELECT I FROM N UNION ALL SELECT I FROM N WHERE I < 4 ORDER BY 1", 13},
      {"SELECT \"I\" AS \"ORDER\" FROM N WHERE I % 2 = 0 ORDER BY [ORDER] LIMIT 2", 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.SQL);
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(C.SQL);
    if (Q.ParamCount()) Q.ParamByName("Min")->SetAsInteger(3);
    Q.Open();
    EXPECT_EQ(Q.RecordCount(), C.Count);
  }
}

TEST_F(SQLiteFile, AQueryHoldsAWindowOfRecordsYetStepsBackCountsAndReturnsToBookmarks) {
  Exec(
      "CREATE TABLE N (I INTEGER, Pad BLOB);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000)\n"
      "INSERT INTO N SELECT X, CASE WHEN X <= 60 THEN zeroblob(300000) END FROM C;");
  TWindowQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT I, Pad FROM N WHERE I <= :Last ORDER BY I;");
  Q.ParamByName("Last")->SetAsInteger(4990);
  Q.Open();
  TField* I = Q.FieldByName("I");
  // Counted by the database: nothing read ahead, the current record stays.
  EXPECT_EQ(Q.RecordCount(), 4990);
  EXPECT_EQ(Q.Held(), 1);
  EXPECT_EQ(I->AsInteger(), 1);
  // The engine's walk: forward, and one back and forth again at every group break.
  TBookmark At10, At3000;
  int64_t Expected = 1, MostHeld = 0;
  for (; !Q.Eof(); Q.Next(), ++Expected) {
    ASSERT_EQ(I->AsInteger(), Expected);
    if (Expected == 10) At10 = Q.GetBookmark();
    if (Expected == 3000) At3000 = Q.GetBookmark();
    if (Expected % 7 == 0) {
      Q.Prior();
      ASSERT_EQ(I->AsInteger(), Expected - 1);
      Q.Next();
    }
    // The first records are 300 KB each: the window holds fewer of them.
    if (Expected == 60) EXPECT_LE(Q.Held() * 300000, 20 << 20);
    MostHeld = std::max(MostHeld, Q.Held());
  }
  EXPECT_EQ(Expected, 4991);
  EXPECT_LE(MostHeld, 1024);
  // Back beyond the window: the records as read, the select not run again.
  Q.GotoBookmark(At10);
  EXPECT_EQ(I->AsInteger(), 10);
  Q.Prior();
  EXPECT_EQ(I->AsInteger(), 9);
  Q.Last();
  EXPECT_EQ(I->AsInteger(), 4990);
  EXPECT_LE(Q.Held(), 1024);
  // Far back: what lies around the record is there.
  Q.GotoBookmark(At3000);
  EXPECT_EQ(I->AsInteger(), 3000);
  Q.Prior();
  EXPECT_EQ(I->AsInteger(), 2999);
  Q.Next();
  Q.Next();
  EXPECT_EQ(I->AsInteger(), 3001);
  EXPECT_LE(Q.Held(), 1024);
  Q.First();
  EXPECT_EQ(I->AsInteger(), 1);
  EXPECT_EQ(Q.RecordCount(), 4990);
  EXPECT_EQ(Q.Fetched, 4990) << "rows taken from SQLite";
}

// Rows deleted once the select was read to its end: a jump far back, or beyond the first ones, finds
// the records as they were read; opened again, the data set reads the rows left.
TEST_F(SQLiteFile, AJumpAfterRowsWereDeletedFindsTheRecordsAsRead) {
  Exec(
      "CREATE TABLE N (I INTEGER);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000)\n"
      "INSERT INTO N SELECT X FROM C;");
  TWindowQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT I FROM N ORDER BY I -- the rows in order");
  Q.Open();
  TField* I = Q.FieldByName("I");
  ASSERT_TRUE(Q.MoveTo(4000));
  ASSERT_TRUE(Q.MoveTo(2999));
  EXPECT_EQ(I->AsInteger(), 3000);
  Q.Last();  // done: the statement lets go of the file
  EXPECT_EQ(I->AsInteger(), 5000);
  Exec("DELETE FROM N WHERE I > 100");
  ASSERT_TRUE(Q.MoveTo(2999));
  EXPECT_EQ(I->AsInteger(), 3000);
  ASSERT_TRUE(Q.MoveTo(49));
  EXPECT_EQ(I->AsInteger(), 50);
  EXPECT_EQ(Q.RecordCount(), 5000);
  EXPECT_FALSE(Q.MoveTo(5000));
  Q.Close();
  Q.Open();
  I = Q.FieldByName("I");
  ASSERT_TRUE(Q.MoveTo(99));
  EXPECT_EQ(I->AsInteger(), 100);
  EXPECT_FALSE(Q.MoveTo(100));
}

// Table N holding 1 to 3000.
const char* const NumbersTo3000 =
    "CREATE TABLE N (I INTEGER);\n"
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000)\n"
    "INSERT INTO N SELECT X FROM C;";

// Within a read moment every select read at it sees the file as it was when the first read: another
// program's write waits (rollback journal) or stays unseen (WAL). At its end the selects spool their
// rest and let go of the file; a new reading sees the write.
TEST_F(SQLiteFile, AReadMomentReadsItsSelectsAtOneMomentAndLetsGoWhenItEnds) {
  Exec(NumbersTo3000);
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    Exec("PRAGMA journal_mode = " + Journal + ";\n"
         "DELETE FROM N WHERE I > 10;\n"
         "WITH RECURSIVE C(X) AS (SELECT 11 UNION ALL SELECT X + 1 FROM C WHERE X < 3000)\n"
         "INSERT INTO N SELECT X FROM C;");
    TWindowQuery Rows(nullptr), Count(nullptr), Last(nullptr), Now(nullptr);
    Now.SetDatabaseName(Path);
    Now.SetSQLText("SELECT COUNT(*) AS C FROM N");
    Rows.SetDatabaseName(Path);
    Rows.SetSQLText("SELECT I FROM N ORDER BY I");
    Count.SetDatabaseName(Path);
    Count.SetSQLText("SELECT COUNT(*) AS C FROM N");
    Last.SetDatabaseName(Path);
    Last.SetSQLText("SELECT MAX(I) AS M FROM N");
    Count.Open();  // read before the moment: its reading becomes the moment's
    {
      TDbReadMoment Moment;
      for (TQuery* Q : {&Rows, &Count, &Last}) Moment.Bind(Q);
      Moment.BeginReading();
      Rows.Open();
      Count.ReadAnew();
      const bool Written = SqlWriteElsewhere(Path, "DELETE FROM N WHERE I > 10") == SQLITE_OK;
      EXPECT_EQ(Written, Journal == "WAL");
      // A select not bound to the moment reads the file as it is.
      Now.Open();
      EXPECT_EQ(Now.FieldByName("C")->AsInteger(), Written ? 10 : 3000);
      Now.Close();
      Last.Open();
      EXPECT_EQ(Last.FieldByName("M")->AsInteger(), 3000);
      EXPECT_EQ(Count.FieldByName("C")->AsInteger(), 3000);
      EXPECT_EQ(Rows.RecordCount(), 3000);
    }
    EXPECT_EQ(SqlWriteElsewhere(Path, "DELETE FROM N WHERE I > 10"), SQLITE_OK);
    ASSERT_TRUE(Rows.MoveTo(2999));
    EXPECT_EQ(Rows.FieldByName("I")->AsInteger(), 3000);
    EXPECT_EQ(Rows.RecordCount(), 3000);
    Rows.ReadAnew();
    Count.ReadAnew();
    EXPECT_EQ(Rows.RecordCount(), 10);
    EXPECT_EQ(Count.FieldByName("C")->AsInteger(), 10);
  }
}

// A select the application opened just before a run, read at the file's latest state: the run's
// moment takes its reading as its own (no second run of the select) and its other selects read that
// same state. One that another program wrote after (WAL lets it) is read anew at the moment.
TEST_F(SQLiteFile, AReadingOfTheFilesLatestStateIsTheMomentsOwnAndAnOlderOneIsReadAnew) {
  Exec(NumbersTo3000);
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    Exec("PRAGMA journal_mode = " + Journal);
    TWindowQuery Master(nullptr), Detail(nullptr);
    Master.SetDatabaseName(Path);
    Master.SetSQLText("SELECT I FROM N ORDER BY I");
    Detail.SetDatabaseName(Path);
    Detail.SetSQLText("SELECT COUNT(*) AS C FROM N");
    Master.Open();
    Master.Next();
    const uint64_t Reading = Master.Reading();
    const int64_t Fetched = Master.Fetched;
    bool Written;
    {
      TDbReadMoment Moment;
      Moment.Bind(&Master);
      Moment.Bind(&Detail);
      Moment.BeginReading();
      Master.ReadAnew();
      EXPECT_EQ(Master.Reading(), Reading);
      EXPECT_EQ(Master.Fetched, Fetched) << "the select ran again";
      EXPECT_EQ(Master.FieldByName("I")->AsInteger(), 1);
      Written = SqlWriteElsewhere(Path, "INSERT INTO N VALUES (5000)") == SQLITE_OK;
      EXPECT_EQ(Written, Journal == "WAL");
      Detail.Open();
      EXPECT_EQ(Detail.FieldByName("C")->AsInteger(), 3000);
      EXPECT_EQ(Master.RecordCount(), 3000);
    }
    // The moment's end lets go of the file.
    if (!Written) ASSERT_EQ(SqlWriteElsewhere(Path, "INSERT INTO N VALUES (5000)"), SQLITE_OK);
    EXPECT_EQ(Master.RecordCount(), 3000);

    Master.ReadAnew();
    Master.Next();
    EXPECT_EQ(Master.RecordCount(), 3001);
    Written = SqlWriteElsewhere(Path, "DELETE FROM N WHERE I = 5000") == SQLITE_OK;
    EXPECT_EQ(Written, Journal == "WAL") << "the half-read select holds the file";
    {
      TDbReadMoment Moment;
      Moment.Bind(&Master);
      Master.ReadAnew();
      EXPECT_EQ(Master.Reading() != Reading && Master.RecordCount() == 3000, Written);
    }
    if (!Written) Exec("DELETE FROM N WHERE I = 5000");
  }
}

// A moment over two files reads both as they were when it began reading them, whatever is written
// meanwhile. Another program's write waits (rollback journal) or stays unseen (WAL). This thread's
// own writes, a statement and a post through a data set bound to the moment, go through at once
// under either journal and are in none of the moment's readings (the select half read, the data set
// that posted, which stays on its record, a select opened afterwards), and in the next ones. A data set
// with a record being changed is not bound.
TEST_F(SQLiteFile, AMomentReadsItsFilesAsTheyBeganWhateverThisThreadWrites) {
  const std::string ItemsPath = Path + ".items";
  TFinally Remove([&] { DeleteFile(ItemsPath); });
  Exec(NumbersTo3000);
  SqlExec(ItemsPath, "CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT)");
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    Exec("PRAGMA journal_mode = " + Journal + "; DELETE FROM N;\n"
         "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000) INSERT INTO N SELECT X FROM C");
    SqlExec(ItemsPath, "PRAGMA journal_mode = " + Journal + "; DELETE FROM M; INSERT INTO M VALUES (1, 'a'), (2, 'b')");
    TWindowQuery Rows(nullptr), Late(nullptr);
    TQuery Item(nullptr);
    for (auto [Q, File, SQL] : {std::tuple<TQuery*, std::string, const char*>{&Rows, Path, "SELECT I FROM N ORDER BY I"},
                                {&Late, Path, "SELECT COUNT(*) AS C FROM N"},
                                {&Item, ItemsPath, "SELECT Id, V FROM M ORDER BY Id"}}) {
      Q->SetDatabaseName(File);
      Q->SetSQLText(SQL);
    }
    Item.Open();
    Item.Edit();
    Item.FieldByName("V")->SetAsString("edited");
    {
      TDbReadMoment Moment;
      Moment.Bind(&Rows);
      try {
        Moment.Bind(&Item, "Itens");
        ADD_FAILURE() << "a record being changed was bound";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(std::string::npos, std::string(E.what()).find("'Itens' tem um registro em edição")) << E.what();
      }
      EXPECT_EQ(dsEdit, Item.State());
      EXPECT_EQ("edited", Item.FieldByName("V")->AsString());
      Item.Cancel();
      Moment.Bind(&Item);
      Moment.Bind(&Late);
      Moment.BeginReading();
      const bool Written = SqlWriteElsewhere(ItemsPath, "UPDATE M SET V = 'other' WHERE Id = 2") == SQLITE_OK;
      EXPECT_EQ(Written, Journal == "WAL");
      Rows.Open();
      Rows.Next();
      Item.ReadAnew();
      Item.Edit();
      Item.FieldByName("V")->SetAsString("posted");
      Item.Post();
      SqlExec(Path, "DELETE FROM N WHERE I > 10");
      // The post is in the moment's reading, where it stands; the other program's write is not.
      EXPECT_EQ(1, Item.RecNo());
      EXPECT_EQ("posted", Item.FieldByName("V")->AsString());
      Item.Next();
      EXPECT_EQ("b", Item.FieldByName("V")->AsString());
      EXPECT_EQ(3000, Rows.RecordCount());
      Late.Open();
      EXPECT_EQ(3000, Late.FieldByName("C")->AsInteger());
      Item.ReadAnew();
      EXPECT_EQ("posted", Item.FieldByName("V")->AsString());
      // A select opened at the moment after the post reads it too.
      Item.Close();
      Item.Open();
      EXPECT_EQ("posted", Item.FieldByName("V")->AsString());
      Item.Next();
      EXPECT_EQ("b", Item.FieldByName("V")->AsString());
    }
    Rows.ReadAnew();
    EXPECT_EQ(10, Rows.RecordCount());
    Item.ReadAnew();
    EXPECT_EQ("posted", Item.FieldByName("V")->AsString());
    Item.Next();
    EXPECT_EQ(Journal == "WAL" ? "other" : "b", Item.FieldByName("V")->AsString());
  }
}

// A moment that let its file go (the run waits) reads it again at the state it let go of, for a
// parameter query opened again: under the rollback journal another program may write meanwhile, and
// then the reading names the data set and the file instead of mixing two states; under WAL the moment
// keeps its read and the write stays unseen.
TEST_F(SQLiteFile, AMomentThatLetItsFileGoReadsItAgainAsItWasOrNamesWhatItCannotRead) {
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    Exec("PRAGMA journal_mode = " + Journal + "; DROP TABLE IF EXISTS M; CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT);"
         "INSERT INTO M VALUES (1, 'a'), (2, 'b')");
    TQuery Line(nullptr);
    Line.SetDatabaseName(Path);
    Line.SetSQLText("SELECT V FROM M WHERE Id = :Id");
    auto ReadLine = [&](int Id) {
      Line.Close();
      Line.ParamByName("Id")->SetAsInteger(Id);
      Line.Open();
      return Line.FieldByName("V")->AsString();
    };
    TDbReadMoment Moment;
    Moment.Bind(&Line, "Linhas");
    Moment.BeginReading();
    EXPECT_EQ("a", ReadLine(1));
    Moment.LetGoOfFiles();
    Moment.StartMaking();
    EXPECT_EQ("b", ReadLine(2));  // nobody wrote meanwhile: the same state
    Moment.StopMaking();
    Moment.LetGoOfFiles();
    // The file is free while the run waits, under either journal, and the query reads it as it is then.
    ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "UPDATE M SET V = 'z' WHERE Id = 1"));
    EXPECT_EQ("z", ReadLine(1));
    Moment.StartMaking();
    if (Journal == "WAL") {
      EXPECT_EQ("a", ReadLine(1));
      continue;
    }
    for (int Try = 0; Try < 2; ++Try) {
      try {
        ReadLine(1);
        ADD_FAILURE() << "read a state the moment never saw";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(std::string::npos, std::string(E.what()).find("'Linhas'")) << E.what();
        EXPECT_NE(std::string::npos, std::string(E.what()).find("'" + Path + "'")) << E.what();
      }
    }
  }
}

// A page the moment's reading needed that could not be kept (the temporary folder missing) refuses the
// write naming the folder, and is not tried again in the same moment: the next write is refused at once
// with the same error (the folder named is the missing one, though a good one is set by then). The
// reading stays as it was.
TEST_F(SQLiteFile, AMomentsPageThatCouldNotBeKeptIsNotTriedAgainAndItsReadingStays) {
  Exec("CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT); INSERT INTO M VALUES (1, 'a'), (2, 'b')");
  TQuery Item(nullptr), Other(nullptr);
  for (TQuery* Q : {&Item, &Other}) {
    Q->SetDatabaseName(Path);
    Q->SetSQLText("SELECT Id, V FROM M ORDER BY Id");
  }
  Item.Open();
  TDbReadMoment Moment;
  Moment.Bind(&Item);
  Moment.BeginReading();
  Item.ReadAnew();
  const std::string Missing = Path + ".none";
  for (const char* Tmp : {Missing.c_str(), "/tmp"}) {
    ASSERT_EQ(0, setenv("TMPDIR", Tmp, 1));
    Item.Edit();
    Item.FieldByName("V")->SetAsString("posted");
    try {
      Item.Post();
      ADD_FAILURE() << "posted without keeping the moment's page";
    } catch (const EDatabaseError& E) {
      EXPECT_NE(std::string::npos, std::string(E.what()).find("pasta temporária '" + Missing + "/'")) << E.what();
    }
    Item.Cancel();
  }
  unsetenv("TMPDIR");
  EXPECT_EQ("a", Item.FieldByName("V")->AsString());
  Item.Next();
  EXPECT_EQ("b", Item.FieldByName("V")->AsString());
  Other.Open();
  EXPECT_EQ("a", Other.FieldByName("V")->AsString());
}

// While another program holds the file through the run's start, the run waits for it once: 5 s for
// every data set and file of the moment together, and each opening afterwards says so at once.
TEST_F(SQLiteFile, AMomentWaitsForALockOnceForAllItsDataSets) {
  Exec("CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT); INSERT INTO M VALUES (1, 'a')");
  TInstantSleeps Sleeps;
  sqlite3* Holder = nullptr;
  TFinally Close([&] { sqlite3_close(Holder); });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Holder));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  std::vector<std::unique_ptr<TQuery>> Queries;
  TDbReadMoment Moment;
  for (int I = 0; I < 4; ++I) {
    Queries.push_back(std::make_unique<TQuery>(nullptr));
    Queries.back()->SetDatabaseName(Path);
    Queries.back()->SetSQLText("SELECT V FROM M");
    Moment.Bind(Queries.back().get());
  }
  Moment.BeginReading();
  for (auto& Q : Queries) {
    try {
      Q->Open();
      ADD_FAILURE() << "opened through another's lock";
    } catch (const EDatabaseError& E) {
      EXPECT_NE(std::string::npos, std::string(E.what()).find("durante os 5 s de espera")) << E.what();
    }
  }
  EXPECT_GE(Sleeps.Slept, 5'000'000);
  EXPECT_LT(Sleeps.Slept, 6'000'000);
}

// On a busy machine a sleep lasts longer than asked: the run's wait is 5 s by the clock all the same,
// not 5 s of sleeps asked.
TEST_F(SQLiteFile, AMomentsWaitForALockIsCountedByTheClock) {
  Exec("CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT); INSERT INTO M VALUES (1, 'a')");
  TInstantSleeps Sleeps;
  Sleeps.OnSleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
  sqlite3* Holder = nullptr;
  TFinally Close([&] { sqlite3_close(Holder); });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Holder));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT V FROM M");
  TDbReadMoment Moment;
  Moment.Bind(&Q);
  Moment.BeginReading();
  try {
    Q.Open();
    ADD_FAILURE() << "opened through another's lock";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find("durante os 5 s de espera")) << E.what();
  }
  // Each sleep of 1 or 5 ms asked took 10 ms or more: 5 s of them is at most some 2.5 s asked.
  EXPECT_LT(Sleeps.Slept, 3'500'000);
}

// A window's message handled inside a step of SQLite on the moment's connection (the sort before a
// select's first row): that connection is left alone, another data set of the moment reading through
// it is refused; this thread's write goes through (WAL) or is refused at once saying that a report
// reads the file (rollback journal); a nested run's moment reads the file as it is then, on a
// connection of its own. The outer reading stays one.
TEST_F(SQLiteFile, DuringAStepOfAMomentsReadItsConnectionIsLeftAloneAndANestedMomentReadsOnItsOwn) {
  Exec("CREATE TABLE L (Id INTEGER PRIMARY KEY, V INTEGER);"
       "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 20000) "
       "INSERT INTO L SELECT I, (I * 7919) % 20011 FROM S");
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    Exec("PRAGMA journal_mode = " + Journal + "; DELETE FROM L WHERE Id > 20000");
    TQuery Sorted(nullptr), Other(nullptr);
    Sorted.SetDatabaseName(Path);
    Sorted.SetSQLText("SELECT Id, V FROM L ORDER BY V");
    Other.SetDatabaseName(Path);
    Other.SetSQLText("SELECT Id FROM L");
    std::string WriteResult, OtherResult;
    int64_t NestedCount = -1;
    bool Handled = false;
    TDBWaitScope Scope([&] {
      if (std::exchange(Handled, true)) return true;
      try {
        SqlExec(Path, "INSERT INTO L VALUES (20001, -1)");
        WriteResult = "written";
      } catch (const EDatabaseError& E) {
        WriteResult = E.what();
      }
      try {
        while (!Other.Eof()) Other.Next();
      } catch (const EDatabaseError& E) {
        OtherResult = E.what();
      }
      TDbReadMoment Nested;
      TQuery Count(nullptr);
      Count.SetDatabaseName(Path);
      Count.SetSQLText("SELECT COUNT(*) AS C FROM L");
      Nested.Bind(&Count);
      Count.Open();
      NestedCount = Count.FieldByName("C")->AsInteger();
      return true;
    });
    TDbReadMoment Moment;
    Moment.Bind(&Sorted);
    Moment.Bind(&Other);
    Moment.BeginReading();
    Other.Open();
    Sorted.Open();
    ASSERT_TRUE(Handled) << "the sort handled no message";
    if (Journal == "WAL") {
      EXPECT_EQ("written", WriteResult);
    } else {
      EXPECT_EQ(0u, WriteResult.find("Erro ao executar o SQL: um relatório está lendo o banco de dados '")) << WriteResult;
    }
    EXPECT_EQ(Journal == "WAL" ? 20001 : 20000, NestedCount);
    EXPECT_EQ("O conjunto de dados ainda está lendo seus registros", OtherResult);
    EXPECT_EQ(20000, Sorted.RecordCount());
  }
}

// A bookmark names its row whatever the window holds, and across a reopening of the same select:
// far ahead, far back, in any order. A row changed or moved since, or another select, is refused,
// and the position stays.
TEST_F(SQLiteFile, BookmarksLandOnTheirRowOrFail) {
  Exec("CREATE TABLE N (Id INTEGER PRIMARY KEY, V TEXT)");
  for (const char* SQL : {"SELECT Id, V FROM N ORDER BY Id", "SELECT V, Id FROM N ORDER BY V DESC"}) {
    SCOPED_TRACE(SQL);
    Exec(
        "DELETE FROM N;\n"
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000)\n"
        "INSERT INTO N SELECT X, 'v' || X FROM C;");
    TWindowQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(SQL);
    Q.Open();
    // Fields are made anew at every opening.
    auto V = [&Q] { return Q.FieldByName("V"); };
    std::map<std::string, TBookmark> Marks;
    for (int64_t N = 0; !Q.Eof(); Q.Next(), ++N)
      if (N % 499 == 0) Marks[V()->AsString()] = Q.GetBookmark();
    std::vector<std::string> Order;
    for (auto& [Text, B] : Marks) Order.push_back(Text);
    std::shuffle(Order.begin(), Order.end(), std::mt19937(3));
    auto Visit = [&] {
      for (const std::string& Text : Order) {
        ASSERT_TRUE(Q.BookmarkValid(Marks[Text]));
        Q.GotoBookmark(Marks[Text]);
        ASSERT_EQ(V()->AsString(), Text);
        EXPECT_LE(Q.Held(), 1024);
      }
    };
    Q.First();
    Visit();
    EXPECT_EQ(5000, Q.Fetched);
    Q.Close();
    Q.Open();
    Visit();
    // A row changed since, or rows before it gone (the rows after moved up), is not its row.
    const std::string Changed = Order.front();
    Q.Close();  // an open select keeps writers out
    Exec("UPDATE N SET V = 'x' WHERE V = '" + Changed + "'");
    Q.Open();
    Q.GotoBookmark(Marks[Order.back()]);
    EXPECT_THROW(Q.GotoBookmark(Marks[Changed]), EDatabaseError);
    EXPECT_EQ(V()->AsString(), Order.back()) << "the position stays";
    Q.Close();
    Exec("DELETE FROM N WHERE Id = 1 OR Id = 2500");
    Q.Open();
    int Refused = 0;
    for (const std::string& Text : Order) {
      try {
        Q.GotoBookmark(Marks[Text]);
        EXPECT_EQ(V()->AsString(), Text);
      } catch (const EDatabaseError&) {
        ++Refused;
      }
    }
    EXPECT_GT(Refused, 1);
    // Another select, or other parameter values, are other rows.
    Q.SetSQLText(std::string(SQL) + " -- again");
    Q.Open();
    EXPECT_FALSE(Q.BookmarkValid(Marks[Order.back()]));
  }
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT Id, V FROM N WHERE Id > :From ORDER BY Id");
  Q.ParamByName("From")->SetAsInteger(10);
  Q.Open();
  const TBookmark B = Q.GetBookmark();
  Q.Close();
  Q.Open();
  EXPECT_TRUE(Q.BookmarkValid(B));
  Q.Close();
  Q.ParamByName("From")->SetAsInteger(20);
  Q.Open();
  EXPECT_FALSE(Q.BookmarkValid(B));
  // Back to the values it was opened with (a parameter detail opened again for an earlier master
  // after others): the same rows, its bookmarks good again; a new reading of them is refused.
  Q.Close();
  Q.ParamByName("From")->SetAsInteger(10);
  Q.Open();
  Q.Next();
  ASSERT_TRUE(Q.BookmarkValid(B));
  Q.GotoBookmark(B);
  EXPECT_EQ(11, Q.FieldByName("Id")->AsInteger());
  Q.ReadAnew();
  EXPECT_FALSE(Q.BookmarkValid(B));
}

namespace {
// The files of the temporary folder this process holds open: those with a name, and those without.
std::pair<int, int> OpenTempFiles(const std::string& Folder) {
  int Named = 0, Unnamed = 0;
  for (const auto& E : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code Ec;
    const std::string Target = std::filesystem::read_symlink(E.path(), Ec).string();
    if (Ec || Target.rfind(Folder, 0) != 0) continue;
    ++(Target.ends_with(" (deleted)") ? Unnamed : Named);
  }
  return {Named, Unnamed};
}
}  // namespace

// The records read go to a file of the temporary folder that has no name there and goes with the
// data set. A folder that cannot take them makes the read fail with the reason: no record is lost
// without a word.
TEST_F(SQLiteFile, TheRecordsReadGoToATemporaryFileOfTheirOwn) {
  if (!InsideTinyDisk()) return RunOnTinyDisk(512);
  Exec(
      "CREATE TABLE N (I INTEGER, Pad TEXT);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 20000)\n"
      "INSERT INTO N SELECT X, printf('%0100d', X) FROM C;");
  const std::string Folder = TinyDiskFolder();
  ASSERT_EQ(0, setenv("TMPDIR", Folder.c_str(), 1));
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT I, Pad FROM N ORDER BY I");
  Q.Open();
  for (int I = 0; I < 3000; ++I) Q.Next();
  EXPECT_EQ(std::make_pair(0, 1), OpenTempFiles(Folder));
  EXPECT_TRUE(std::filesystem::is_empty(Folder));
  try {
    Q.ReleaseRead();
    ADD_FAILURE() << "2 MB of records went into a folder of 512 KiB";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(0u, std::string(E.what()).find("Não foi possível guardar os registros lidos na pasta temporária '" +
                                             GetTempPath() + "'"))
        << E.what();
  }
  Q.Close();
  EXPECT_EQ(std::make_pair(0, 0), OpenTempFiles(Folder));
  unsetenv("TMPDIR");
}

namespace {
// The bytes of the files without a name in Folder that this process holds open.
int64_t UnnamedTempBytes(const std::string& Folder) {
  int64_t Bytes = 0;
  for (const auto& E : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code Ec;
    const std::string Target = std::filesystem::read_symlink(E.path(), Ec).string();
    struct stat S {};
    if (!Ec && Target.rfind(Folder, 0) == 0 && Target.ends_with(" (deleted)") && ::stat(E.path().c_str(), &S) == 0)
      Bytes += S.st_size;
  }
  return Bytes;
}
}  // namespace

// Under the rollback journal a moment's reading of a file of 3 MB this thread writes to is kept at the
// cost of the pages written over, in a file of the temporary folder that never has a name there: a
// statement that writes nothing to the file (a temporary table, an insert SQLite refuses) keeps
// nothing, a write of one row a page or two. The select half read reads on where it was, not read to
// its end first, and the reading stays as it began; the file has the writes.
TEST_F(SQLiteFile, AMomentsReadingIsKeptAtTheCostOfThePagesWrittenOver) {
  Exec("CREATE TABLE Big (Id INTEGER PRIMARY KEY, Pad BLOB);"
       "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000) "
       "INSERT INTO Big SELECT X, zeroblob(1000) FROM C;"
       "CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT); INSERT INTO M VALUES (1, 'a'), (2, 'b')");
  const std::string Folder = Path + ".tmp";
  std::filesystem::create_directory(Folder);
  TFinally Remove([&] {
    unsetenv("TMPDIR");
    std::filesystem::remove_all(Folder);
  });
  ASSERT_EQ(0, setenv("TMPDIR", Folder.c_str(), 1));
  TWindowQuery Rows(nullptr);
  TQuery Item(nullptr), Count(nullptr);
  for (auto [Q, SQL] : {std::pair<TQuery*, const char*>{&Rows, "SELECT Id, length(Pad) AS L FROM Big ORDER BY Id"},
                        {&Item, "SELECT Id, V FROM M ORDER BY Id"},
                        {&Count, "SELECT COUNT(*) AS C, MAX(V) AS V FROM M"}}) {
    Q->SetDatabaseName(Path);
    Q->SetSQLText(SQL);
  }
  std::optional<TDbReadMoment> Moment(std::in_place);
  for (TQuery* Q : {static_cast<TQuery*>(&Rows), &Item, &Count}) Moment->Bind(Q);
  Moment->BeginReading();
  Rows.Open();
  Rows.Next();
  Item.Open();
  const int64_t Page = 4096;
  struct TWrite {
    const char* SQL;  // through ExecSQL; none: a post through Item
    int64_t AtMost;   // bytes kept after it
  };
  for (const TWrite& W : {TWrite{"CREATE TEMP TABLE T (X); INSERT INTO T VALUES (1)", 0},
                          TWrite{"INSERT INTO M VALUES (1, 'dup')", 0}, TWrite{"UPDATE M SET V = 'z' WHERE Id = 2", 2 * Page},
                          TWrite{nullptr, 2 * Page}}) {
    SCOPED_TRACE(W.SQL ? W.SQL : "post");
    if (W.SQL) {
      try {
        SqlExec(Path, W.SQL);
      } catch (const EDatabaseError& E) {
        EXPECT_NE(std::string::npos, std::string(E.what()).find("UNIQUE")) << E.what();
      }
    } else {
      Item.Edit();
      Item.FieldByName("V")->SetAsString("posted");
      Item.Post();
    }
    EXPECT_LE(UnnamedTempBytes(Folder), W.AtMost);
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
  }
  EXPECT_LT(Rows.Fetched, 1000) << "the select was read to its end before the write";
  for (int64_t Id = 2; Id <= 3000; ++Id, Rows.Next()) {
    ASSERT_FALSE(Rows.Eof());
    ASSERT_EQ(Id, Rows.FieldByName("Id")->AsInteger());
    ASSERT_EQ(1000, Rows.FieldByName("L")->AsInteger());
  }
  EXPECT_TRUE(Rows.Eof());
  // The post is in the moment's reading, where it stands; the statement's write is not.
  Count.Open();
  EXPECT_EQ(2, Count.FieldByName("C")->AsInteger());
  EXPECT_EQ("b", Count.FieldByName("V")->AsString());
  EXPECT_EQ("posted", Item.FieldByName("V")->AsString());
  Item.Next();
  EXPECT_EQ("b", Item.FieldByName("V")->AsString());
  Count.Close();
  Count.SetSQLText("SELECT group_concat(V) AS V FROM M ORDER BY Id");
  Moment.reset();
  Count.Open();
  EXPECT_EQ("posted,z", Count.FieldByName("V")->AsString());
  EXPECT_EQ(0, UnnamedTempBytes(Folder));
}

// A write of this thread to a file a moment reads under the rollback journal, through a hard link to it
// or attached to another file's connection, is the file's: it goes through at once, with no wait for the
// moment's lock, and the moment's reading is kept. While the run waits, its kept reading lets the file
// go: this thread's writes meanwhile stay out of it; another program's write meanwhile stops the next
// read at the moment naming the data set and the file.
TEST_F(SQLiteFile, AWriteToTheFileByAnyNameKeepsTheMomentsReading) {
  Exec("CREATE TABLE M (Id INTEGER PRIMARY KEY, V TEXT); INSERT INTO M VALUES (1, 'a'), (2, 'b');"
       "CREATE TABLE N (I INTEGER);"
       "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000) INSERT INTO N SELECT X FROM C");
  const std::string Link = Path + ".link", Other = Path + ".other";
  TFinally Remove([&] {
    DeleteFile(Link);
    DeleteFile(Other);
  });
  std::filesystem::create_hard_link(Path, Link);
  SqlExec(Other, "CREATE TABLE O (X)");
  TInstantSleeps Sleeps;
  TWindowQuery Rows(nullptr);
  Rows.SetDatabaseName(Path);
  Rows.SetSQLText("SELECT I FROM N ORDER BY I");
  TQuery Line(nullptr);
  Line.SetDatabaseName(Path);
  Line.SetSQLText("SELECT V FROM M WHERE Id = :Id");
  auto ReadLine = [&](int Id) {
    Line.Close();
    Line.ParamByName("Id")->SetAsInteger(Id);
    Line.Open();
    return Line.FieldByName("V")->AsString();
  };
  TDbReadMoment Moment;
  Moment.Bind(&Rows);
  Moment.Bind(&Line, "Linhas");
  Moment.BeginReading();
  Rows.Open();
  Rows.Next();
  SqlExec(Link, "UPDATE M SET V = 'link' WHERE Id = 1");
  SqlExec(Other, "ATTACH '" + Path + "' AS b; UPDATE b.M SET V = 'attached' WHERE Id = 2");
  EXPECT_EQ(0, Sleeps.Count) << "a write waited for the moment's lock";
  EXPECT_EQ("a", ReadLine(1));
  EXPECT_EQ("b", ReadLine(2));
  EXPECT_EQ(2000, Rows.RecordCount());
  Moment.LetGoOfFiles();
  SqlExec(Path, "UPDATE M SET V = 'waiting' WHERE Id = 1");
  Moment.StartMaking();
  EXPECT_EQ("a", ReadLine(1));
  Moment.StopMaking();
  Moment.LetGoOfFiles();
  ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "UPDATE M SET V = 'elsewhere' WHERE Id = 2"));
  Moment.StartMaking();
  try {
    ReadLine(2);
    ADD_FAILURE() << "read a state the moment never saw";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find("'Linhas'")) << E.what();
    EXPECT_NE(std::string::npos, std::string(E.what()).find(Path + "'")) << E.what();
  }
  Moment.StopMaking();
  Moment.LetGoOfFiles();
  EXPECT_EQ("waiting", ReadLine(1));
  EXPECT_EQ("elsewhere", ReadLine(2));
}
