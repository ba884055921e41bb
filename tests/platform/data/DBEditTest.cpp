// Changing records of SQLite tables and queries: Edit, Insert, Post, Cancel and the field setters.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>

#include "platform/classes/ScopeGuard.h"
#include "platform/classes/Streams.h"
#include "platform/classes/TempFiles.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBTables.h"
#include "platform/data/MemDataSet.h"
#include "tests/InstantSleeps.h"
#include "tests/platform/data/SQLiteFileTest.h"

namespace {

class SQLiteEdit : public SQLiteFile {
protected:
  // The rows as another connection reads them: one line per row, values separated by "|".
  std::string Dump(const std::string& SQL) {
    sqlite3* Db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* S = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(Db, SQL.c_str(), -1, &S, nullptr)) << sqlite3_errmsg(Db);
    std::string Out;
    while (sqlite3_step(S) == SQLITE_ROW) {
      for (int I = 0; I < sqlite3_column_count(S); ++I) {
        if (I) Out += '|';
        if (sqlite3_column_type(S, I) == SQLITE_NULL)
          Out += "null";
        else
          Out.append(reinterpret_cast<const char*>(sqlite3_column_blob(S, I)),
                     static_cast<size_t>(sqlite3_column_bytes(S, I)));
      }
      Out += '\n';
    }
    sqlite3_finalize(S);
    sqlite3_close(Db);
    return Out;
  }
};

}  // namespace

// Names that need quoting and values that look like SQL are written as they are; the record read
// back is the one written, and another connection sees it at once.
TEST_F(SQLiteEdit, ATableEditsAndInsertsRecordsWithBoundValues) {
  Exec(
      "CREATE TABLE \"Or\"\"ders\" (Id INTEGER PRIMARY KEY, \"Cus\"\"tomer\" VARCHAR(30) NOT NULL UNIQUE,\n"
      "  Total MONEY, Placed DATE, Pic BLOB);\n"
      "INSERT INTO \"Or\"\"ders\" VALUES (1, 'Ana', 10.5, '2024-01-10', NULL), (2, 'Bia', 3, NULL, NULL),\n"
      "  (3, 'Caio', 1, NULL, NULL);");
  const std::string Rows = "SELECT * FROM \"Or\"\"ders\" ORDER BY Id";
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("Or\"ders");
  T.Open();
  ASSERT_EQ(T.FieldCount(), 5);  // the rowid read beside them is no field
  EXPECT_TRUE(T.CanModify());
  EXPECT_EQ(T.State(), dsBrowse);
  TField* Customer = T.FieldByName("Cus\"tomer");
  EXPECT_THROW(Customer->SetAsString("x"), EDatabaseError);  // not editing

  T.Next();
  T.Edit();
  EXPECT_EQ(T.State(), dsEdit);
  const std::string Sly = "O'Brien\"); DROP TABLE x; --";
  Customer->SetAsString(Sly);
  EXPECT_EQ(Customer->AsString(), Sly);  // the record being changed
  T.Cancel();
  EXPECT_EQ(Customer->AsString(), "Bia");
  T.Edit();
  Customer->SetAsString(Sly);
  T.FieldByName("Total")->SetAsVariant(Variant(12.25));
  T.FieldByName("Placed")->SetAsVariant(Variant::OfDate(EncodeDate(2024, 5, 6)));
  T.Post();
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(T.RecNo(), 2);
  EXPECT_EQ(Customer->AsString(), Sly);
  EXPECT_EQ(T.FieldByName("Placed")->AsDateTime(), EncodeDate(2024, 5, 6));
  EXPECT_EQ(Dump(Rows), "1|Ana|10.5|2024-01-10|null\n2|" + Sly + "|12.25|2024-05-06|null\n3|Caio|1|null|null\n");

  // A new record with a blob from a stream (zero bytes included); the data set stands on it.
  const std::string Bytes("\0\x01\xff pic", 7);
  T.Insert();
  EXPECT_EQ(T.State(), dsInsert);
  EXPECT_TRUE(Customer->IsNull());
  Customer->SetAsString("Dora");
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));  // read from its start
  static_cast<TBlobField*>(T.FieldByName("Pic"))->LoadFromStream(M);
  T.Post();
  EXPECT_EQ(T.FieldByName("Id")->AsInteger(), 4);
  EXPECT_EQ(T.FieldByName("Pic")->AsString(), Bytes);
  EXPECT_EQ(T.RecordCount(), 4);
  EXPECT_EQ(Dump("SELECT Customer FROM (SELECT \"Cus\"\"tomer\" AS Customer, Id FROM \"Or\"\"ders\") WHERE Id = 4"),
            "Dora\n");
  EXPECT_EQ(Dump("SELECT length(Pic) FROM \"Or\"\"ders\" WHERE Id = 4"), "7\n");

  // The rowid itself may change: the data set follows the record to it.
  T.First();
  T.Edit();
  T.FieldByName("Id")->SetAsVariant(Variant(int64_t(10)));
  T.Post();
  EXPECT_EQ(T.FieldByName("Id")->AsInteger(), 10);
  EXPECT_EQ(Customer->AsString(), "Ana");
  EXPECT_EQ(T.RecNo(), 4);

  // Moving on posts a changed record; an unchanged one is dropped.
  T.First();
  T.Edit();
  Customer->SetAsString("Bea");
  T.Next();
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(Customer->AsString(), "Caio");
  T.Edit();
  T.Next();
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(Dump("SELECT Id FROM \"Or\"\"ders\" WHERE \"Cus\"\"tomer\" = 'Bea'"), "2\n");
}

// A write the database refuses raises, leaves the table as it was and the record being changed;
// Cancel goes back to the record as stored and the data set walks on.
TEST_F(SQLiteEdit, AFailedPostChangesNothingAndTheDataSetGoesOn) {
  Exec(
      "CREATE TABLE P (Name TEXT NOT NULL UNIQUE, Qty INTEGER CHECK (Qty >= 0));\n"
      "INSERT INTO P VALUES ('a', 1), ('b', 2);");
  const std::string Before = Dump("SELECT rowid, * FROM P");
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("P");
  T.Open();
  const struct {
    const char* Case;
    bool Insert;
    const char* Name;  // null: left unset
    int Qty;
  } Cases[] = {
      {"NOT NULL", true, nullptr, 3},
      {"UNIQUE on insert", true, "a", 3},
      {"UNIQUE on edit", false, "b", 1},
      {"CHECK", false, "a", -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    T.First();
    C.Insert ? T.Insert() : T.Edit();
    if (C.Name) T.FieldByName("Name")->SetAsString(C.Name);
    T.FieldByName("Qty")->SetAsVariant(Variant(C.Qty));
    EXPECT_THROW(T.Post(), EDatabaseError);
    EXPECT_EQ(T.State(), C.Insert ? dsInsert : dsEdit);
    EXPECT_EQ(T.FieldByName("Qty")->AsInteger(), C.Qty);
    EXPECT_EQ(Dump("SELECT rowid, * FROM P"), Before);
    T.Cancel();
    EXPECT_EQ(T.FieldByName("Name")->AsString(), "a");
    T.Next();
    EXPECT_EQ(T.FieldByName("Qty")->AsInteger(), 2);
  }
  // The row went meanwhile: nothing is written anywhere.
  T.Last();  // the select is done: another connection may write
  T.First();
  T.Edit();
  T.FieldByName("Qty")->SetAsVariant(Variant(5));
  Exec("DELETE FROM P WHERE Name = 'a'");
  try {
    T.Post();
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Erro ao gravar o registro: o registro rowid = 1 do conjunto de dados 'P' não existe mais no "
                           "banco de dados");
  }
  EXPECT_EQ(Dump("SELECT * FROM P"), "b|2\n");
}

// The typed setters store what the same field's getters read back, in the column's own form.
TEST_F(SQLiteEdit, TypedSettersStoreWhatTheGettersRead) {
  Exec("CREATE TABLE V (I INTEGER, F REAL, B BOOLEAN, D DATETIME, S TEXT)");
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("V");
  T.Open();
  T.Insert();
  T.FieldByName("I")->SetAsInteger(int64_t(1) << 40);
  T.FieldByName("F")->SetAsFloat(-2.5);
  T.FieldByName("B")->SetAsBoolean(true);
  T.FieldByName("D")->SetAsDateTime(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
  T.FieldByName("S")->SetAsInteger(12);  // a number into a text column is its text
  T.Post();
  EXPECT_EQ(T.FieldByName("I")->AsInteger(), int64_t(1) << 40);
  EXPECT_EQ(T.FieldByName("F")->AsFloat(), -2.5);
  EXPECT_TRUE(T.FieldByName("B")->AsBoolean());
  EXPECT_EQ(T.FieldByName("D")->AsDateTime(), EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
  EXPECT_EQ(T.FieldByName("S")->AsString(), "12");
  EXPECT_EQ(Dump("SELECT I, F, B, D, S, typeof(S) FROM V"), "1099511627776|-2.5|1|2024-05-06 07:08:09|12|text\n");
  // Outside an edit, as the other setters.
  EXPECT_THROW(T.FieldByName("F")->SetAsFloat(1), EDatabaseError);
}

// Which selects can be changed: the rows of one table with its rowid. The others say why.
TEST_F(SQLiteEdit, AQueryIsChangedWhereItReadsOneTableWithItsRowid) {
  Exec(
      "CREATE TABLE A (Name TEXT, Qty INTEGER);\n"
      "CREATE TABLE K (Id INTEGER PRIMARY KEY, Name TEXT);\n"
      "CREATE TABLE W (Name TEXT PRIMARY KEY, Qty INTEGER) WITHOUT ROWID;\n"
      "CREATE VIEW V AS SELECT Name, Qty FROM A;\n"
      "INSERT INTO A VALUES ('a', 1), ('b', 2);\n"
      "INSERT INTO K VALUES (7, 'a'), (8, 'b');\n"
      "INSERT INTO W VALUES ('a', 1);");
  const struct {
    const char* SQL;
    const char* Refusal;  // null: editable
  } Cases[] = {
      {"SELECT rowid, Name, Qty FROM A WHERE Qty > 0", nullptr},
      {"SELECT Name, Id FROM K ORDER BY Name", nullptr},
      {"SELECT Name, Qty FROM A", SNoRowId},
      {"SELECT A.rowid, A.Name, K.Id FROM A JOIN K ON K.Name = A.Name", SNotOneTable},
      {"SELECT count(*) FROM A", SNotOneTable},
      {"SELECT Name, Qty FROM V", SNoRowId},
      {"SELECT Name, Qty FROM W", SNoRowId},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.SQL);
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(C.SQL);
    Q.Open();
    EXPECT_EQ(Q.CanModify(), C.Refusal == nullptr);
    if (C.Refusal) {
      try {
        Q.Edit();
        FAIL();
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), C.Refusal);
      }
      EXPECT_THROW(Q.Insert(), EDatabaseError);
      EXPECT_EQ(Q.State(), dsBrowse);
      continue;
    }
    Q.Edit();
    Q.FieldByName("Name")->SetAsString("z");
    Q.Post();
    EXPECT_EQ(Q.FieldByName("Name")->AsString(), "z");
  }
  EXPECT_EQ(Dump("SELECT Name FROM A ORDER BY rowid"), "z\nb\n");
  EXPECT_EQ(Dump("SELECT Id, Name FROM K ORDER BY Id"), "7|z\n8|b\n");

  // An expression column is not written; a table over a view or a table without rowid is not either.
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT rowid, Qty * 2 AS Twice FROM A");
  Q.Open();
  Q.Edit();
  Q.FieldByName("Twice")->SetAsVariant(Variant(8));
  EXPECT_THROW(Q.Post(), EDatabaseError);
  Q.Cancel();
  for (const char* Name : {"V", "W"}) {
    TTable T(nullptr);
    T.SetDatabaseName(Path);
    T.SetTableName(Name);
    T.Open();
    EXPECT_EQ(T.FieldCount(), 2);
    EXPECT_THROW(T.Edit(), EDatabaseError);
  }
  // A select that would write is refused at its first step, and writes nothing.
  Q.Close();
  Q.SetSQLText("INSERT INTO A VALUES ('c', 3) RETURNING *");
  EXPECT_THROW(Q.Open(), EDatabaseError);
  EXPECT_EQ(Dump("SELECT count(*) FROM A"), "2\n");
  // Records fed from code are not written anywhere.
  TMemoryDataSet Mem(nullptr);
  Mem.FieldDefs().Add("X", ftInteger);
  Mem.AppendRecord({1});
  Mem.Open();
  EXPECT_FALSE(Mem.CanModify());
  EXPECT_THROW(Mem.Edit(), EDatabaseError);
}

// A record far beyond the first window: after the post the data set stands on it again, the
// records around it read as before, and bookmarks of the earlier reading are refused.
TEST_F(SQLiteEdit, APostFarIntoALargeTableReadsAgainAndStaysOnTheRecord) {
  Exec(
      "CREATE TABLE N (I INTEGER, S TEXT);\n"
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 3000)\n"
      "INSERT INTO N SELECT X, 's' || X FROM C;");
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("N");
  T.Open();
  ASSERT_TRUE(T.MoveTo(2499));
  const TBookmark Old = T.GetBookmark();
  T.Edit();
  T.FieldByName("S")->SetAsString("changed");
  T.Post();
  EXPECT_EQ(T.RecNo(), 2500);
  EXPECT_EQ(T.FieldByName("S")->AsString(), "changed");
  EXPECT_FALSE(T.BookmarkValid(Old));
  T.Prior();
  EXPECT_EQ(T.FieldByName("I")->AsInteger(), 2499);
  T.Insert();
  T.FieldByName("I")->SetAsVariant(Variant(3001));
  T.Post();
  EXPECT_EQ(T.RecNo(), 3001);
  EXPECT_EQ(T.FieldByName("I")->AsInteger(), 3001);
  T.First();
  EXPECT_EQ(T.FieldByName("S")->AsString(), "s1");
  // Closing drops a change not posted.
  T.Edit();
  T.FieldByName("S")->SetAsString("dropped");
  T.Close();
  EXPECT_EQ(T.State(), dsInactive);
  EXPECT_FALSE(T.CanModify());
  T.Open();
  EXPECT_EQ(T.FieldByName("S")->AsString(), "s1");
}

// A value a field's type cannot hold is refused naming the field and the value; one that converts
// is stored as that type keeps it.
TEST_F(SQLiteEdit, AValueTheFieldCannotHoldIsRefusedNamingFieldAndValue) {
  Exec("CREATE TABLE P (Name INTEGER, Day DATE); INSERT INTO P VALUES (1, NULL);");
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("P");
  T.Open();
  T.Edit();
  const struct {
    const char* Field;
    Variant Value;
    const char* Message;
  } Cases[] = {
      {"Name", Variant("Sales"), "O valor 'Sales' não é válido para o campo 'Name' (Integer)"},
      {"Name", Variant(1e300), "O valor '1E300' não é válido para o campo 'Name' (Integer)"},
      {"Day", Variant("ontem"), "O valor 'ontem' não é válido para o campo 'Day' (Date)"},
      // Beyond the years 1 to 9999 a date has no ISO text that reads back.
      {"Day", Variant::OfDate(2958466), "O valor '00/00/0000' não é válido para o campo 'Day' (Date)"},
      {"Day", Variant::OfDate(-9007199254740993.0), "O valor '00/00/0000' não é válido para o campo 'Day' (Date)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Message);
    try {
      T.FieldByName(C.Field)->SetAsVariant(C.Value);
      ADD_FAILURE() << "set";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  EXPECT_FALSE(T.Modified());
  T.FieldByName("Name")->SetAsString("42");
  T.Post();
  EXPECT_EQ(Dump("SELECT typeof(Name), Name FROM P"), "integer|42\n");
}

// Posts in a transaction are the data set's own until Commit keeps them or Rollback drops them all
// and reads the records again.
TEST_F(SQLiteEdit, ATransactionKeepsOrDropsEveryPostTogether) {
  Exec("CREATE TABLE P (Name TEXT, Qty INTEGER); INSERT INTO P VALUES ('a', 1);");
  TInstantSleeps Sleeps;  // a lock is waited for without a wait
  TTable T(nullptr);
  T.SetDatabaseName(Path);
  T.SetTableName("P");
  T.Open();
  auto Change = [&] {
    T.Edit();
    T.FieldByName("Qty")->SetAsVariant(Variant(2));
    T.Post();
    T.Insert();
    T.FieldByName("Name")->SetAsString("b");
    T.Post();
    EXPECT_EQ(T.RecordCount(), 2);
  };
  T.StartTransaction();
  EXPECT_THROW(T.StartTransaction(), EDatabaseError);
  Change();
  EXPECT_EQ(Dump("SELECT * FROM P"), "a|1\n");  // another connection sees none of it yet
  T.Edit();
  T.FieldByName("Qty")->SetAsVariant(Variant(3));
  T.Rollback();  // the record being changed goes too
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(T.RecordCount(), 1);
  EXPECT_EQ(T.FieldByName("Qty")->AsInteger(), 1);
  EXPECT_EQ(Dump("SELECT * FROM P"), "a|1\n");

  T.StartTransaction();
  Change();
  T.Commit();
  EXPECT_EQ(Dump("SELECT * FROM P"), "a|2\nb|null\n");
  // Without one, each post is kept at once.
  T.First();
  T.Edit();
  T.FieldByName("Qty")->SetAsVariant(Variant(4));
  T.Post();
  T.Rollback();
  EXPECT_EQ(Dump("SELECT Qty FROM P WHERE Name = 'a'"), "4\n");
  // A commit that another program's read holds off raises and keeps nothing.
  sqlite3* Reader = nullptr;
  TFinally CloseReader([&] { sqlite3_close(Reader); });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Reader));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Reader, "BEGIN; SELECT count(*) FROM P;", nullptr, nullptr, nullptr));
  T.StartTransaction();
  T.Insert();
  T.FieldByName("Name")->SetAsString("c");
  T.Post();
  try {
    T.Commit();
    ADD_FAILURE() << "committed";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Erro ao confirmar a transação: o banco de dados '" + Path +
                               "' continuou bloqueado por outra conexão durante os 5 s de espera; tente de novo quando "
                               "ela o liberar");
  }
  EXPECT_EQ(T.RecordCount(), 2);
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Reader, "COMMIT", nullptr, nullptr, nullptr));
  EXPECT_EQ(Dump("SELECT count(*) FROM P"), "2\n");
  // Closing drops what was not committed.
  T.StartTransaction();
  T.Insert();
  T.FieldByName("Name")->SetAsString("c");
  T.Post();
  T.Close();
  EXPECT_EQ(Dump("SELECT count(*) FROM P"), "2\n");
}

// Another program holds the database locked while a data set opens, and lets go during the open:
// the open says the database is locked (never that the select has no rowid), and once the lock is
// gone the same data set opens and changes records.
TEST_F(SQLiteEdit, ALockDuringOpenIsNamedAndTheDataSetEditsOnceItIsGone) {
  Exec("CREATE TABLE P (Name TEXT, Qty INTEGER); INSERT INTO P VALUES ('a', 1);");
  TInstantSleeps Sleeps;
  sqlite3* Other = nullptr;
  sqlite3* Probe = nullptr;
  TFinally Close([&] {
    sqlite3_close(Probe);
    sqlite3_close(Other);
  });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Other));
  bool Locked = false;
  auto Lock = [&](bool On) {
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(Other, On ? "BEGIN EXCLUSIVE" : "ROLLBACK", nullptr, nullptr, nullptr));
    Locked = On;
  };
  // The sleeps of one wait that gives up.
  Lock(true);
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Probe));
  sqlite3_busy_timeout(Probe, 5000);
  sqlite3_stmt* S = nullptr;
  EXPECT_EQ(SQLITE_BUSY, sqlite3_prepare_v2(Probe, "SELECT * FROM P", -1, &S, nullptr));
  const int Wait = Sleeps.Count;
  ASSERT_GT(Wait, 0);

  for (bool Query : {false, true}) {
    SCOPED_TRACE(Query ? "query" : "table");
    if (!Locked) Lock(true);
    // The lock goes at the first sleep of a second wait within the open.
    Sleeps.Count = 0;
    Sleeps.OnSleep = [&] {
      if (Sleeps.Count == Wait + 1) Lock(false);
    };
    TTable Table(nullptr);
    TQuery Select(nullptr);
    Select.SetSQLText("SELECT rowid, * FROM P");
    Table.SetTableName("P");
    TDBDataSet& D = Query ? static_cast<TDBDataSet&>(Select) : Table;
    D.SetDatabaseName(Path);
    try {
      D.Open();
    } catch (const EDatabaseError& E) {
      EXPECT_NE(E.Message().find("continuou bloqueado por outra conexão"), std::string::npos) << E.Message();
      EXPECT_FALSE(D.Active());
    }
    Sleeps.OnSleep = nullptr;
    if (Locked) Lock(false);
    if (!D.Active()) D.Open();
    ASSERT_TRUE(D.CanModify());
    D.Edit();
    D.FieldByName("Qty")->SetAsVariant(Variant(Query ? 3 : 2));
    D.Post();
    EXPECT_EQ(Dump("SELECT Qty FROM P"), Query ? "3\n" : "2\n");
  }
}

// A post through a query whose select is half read, under WAL and the rollback journal: another
// connection wrote since the select began (WAL lets it), or holds the write lock when the post comes
// and lets go during the post's wait. The post is written beside the other's write, and the query
// reads the file anew, standing on its record. A lock held through the whole wait is named, the
// record stays being changed, and the post goes through once the lock is gone.
TEST_F(SQLiteEdit, APostBesideAHalfReadSelectIsWrittenWhateverAnotherConnectionDid) {
  Exec("CREATE TABLE P (Name TEXT, Qty INTEGER);"
       "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 100) "
       "INSERT INTO P SELECT 'a' || I, I FROM S");
  TInstantSleeps Sleeps;
  sqlite3* Other = nullptr;
  TFinally Close([&] { sqlite3_close(Other); });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Other));
  auto OtherExec = [&](const char* Sql) { return sqlite3_exec(Other, Sql, nullptr, nullptr, nullptr); };
  struct TCase {
    const char* Journal;
    bool HoldsLock;  // else: wrote and committed before the post
  };
  int Row = 0;
  for (const TCase C : {TCase{"DELETE", true}, TCase{"WAL", false}, TCase{"WAL", true}}) {
    SCOPED_TRACE(std::string(C.Journal) + (C.HoldsLock ? " lock held" : " written since"));
    Exec(std::string("PRAGMA journal_mode = ") + C.Journal);
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText("SELECT rowid, Name, Qty FROM P ORDER BY rowid");
    Q.Open();
    Q.Next();
    Q.Next();  // on a3, the select half read
    const std::string Name = "other" + std::to_string(++Row);
    const std::string Insert = "INSERT INTO P VALUES ('" + Name + "', 0)";
    ASSERT_EQ(SQLITE_OK, OtherExec(C.HoldsLock ? "BEGIN IMMEDIATE" : "BEGIN"));
    ASSERT_EQ(SQLITE_OK, OtherExec(Insert.c_str()));
    if (C.HoldsLock) {
      // Let go at the third sleep of the post's wait.
      Sleeps.Count = 0;
      Sleeps.OnSleep = [&] {
        if (Sleeps.Count == 3) EXPECT_EQ(SQLITE_OK, OtherExec("COMMIT"));
      };
    } else {
      ASSERT_EQ(SQLITE_OK, OtherExec("COMMIT"));
    }
    Q.Edit();
    Q.FieldByName("Qty")->SetAsVariant(Variant(1000 + Row));
    Q.Post();
    Sleeps.OnSleep = nullptr;
    EXPECT_EQ(Q.State(), dsBrowse);
    EXPECT_EQ(Q.FieldByName("Name")->AsString(), "a3");
    EXPECT_EQ(Q.FieldByName("Qty")->AsInteger(), 1000 + Row);
    EXPECT_EQ(Q.RecordCount(), 100 + Row);
    EXPECT_EQ(Dump("SELECT Qty FROM P WHERE Name = 'a3'"), std::to_string(1000 + Row) + "\n");
    EXPECT_EQ(Dump("SELECT count(*) FROM P WHERE Name = '" + Name + "'"), "1\n");
  }

  // Held through the whole wait.
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT rowid, Name, Qty FROM P ORDER BY rowid");
  Q.Open();
  Q.Next();
  ASSERT_EQ(SQLITE_OK, OtherExec("BEGIN IMMEDIATE"));
  Q.Edit();
  Q.FieldByName("Qty")->SetAsVariant(Variant(7));
  try {
    Q.Post();
    ADD_FAILURE() << "posted while another connection held the lock";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Erro ao gravar o registro: o banco de dados '" + Path +
                               "' continuou bloqueado por outra conexão durante os 5 s de espera; tente de novo quando "
                               "ela o liberar");
  }
  EXPECT_EQ(Q.State(), dsEdit);
  EXPECT_EQ(Dump("SELECT Qty FROM P WHERE Name = 'a2'"), "2\n");
  ASSERT_EQ(SQLITE_OK, OtherExec("ROLLBACK"));
  Q.Post();
  EXPECT_EQ(Q.FieldByName("Name")->AsString(), "a2");
  EXPECT_EQ(Dump("SELECT Qty FROM P WHERE Name = 'a2'"), "7\n");
}

// Another connection holds the file locked past the 5 s wait while a query opens: the error names the
// lock and the file, not the select's text; the open goes through once the lock is gone.
TEST_F(SQLiteEdit, AnOpenPastTheWaitForALockNamesTheLock) {
  Exec("CREATE TABLE P (Name TEXT, Qty INTEGER); INSERT INTO P VALUES ('a', 1);");
  TInstantSleeps Sleeps;
  sqlite3* Other = nullptr;
  TFinally Close([&] { sqlite3_close(Other); });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("SELECT Name, Qty FROM P");
  try {
    Q.Open();
    ADD_FAILURE() << "opened while another connection held the file";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Erro ao ler registros: o banco de dados '" + Path +
                               "' continuou bloqueado por outra conexão durante os 5 s de espera; tente de novo quando "
                               "ela o liberar");
  }
  EXPECT_GE(Sleeps.Slept, 5'000'000);  // the whole wait, not a give-up at the first busy answer
  EXPECT_FALSE(Q.Active());
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Other, "COMMIT", nullptr, nullptr, nullptr));
  Q.Open();
  EXPECT_EQ(Q.FieldByName("Name")->AsString(), "a");
}
