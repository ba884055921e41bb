// What this thread writes to a SQLite file is one transaction of the file's, whichever data set makes it:
// every reading at a read moment shows the posts that stand and none a rollback undid, a post writes only
// the row its data set showed, a commit refused part-way leaves the moment reading on, and another
// program's crashed transaction is never part of a moment's reading.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "tests/CrashingWriter.h"
#include "tests/InstantSleeps.h"
#include "tests/SqlFile.h"
#include "tests/TinyDisk.h"
#include "tests/platform/data/SQLiteFileTest.h"

namespace {

class SQLiteTransaction : public SQLiteFile {
protected:
  // Products 1..Count, each with 100 in stock, under the journal asked for.
  void MakeProducts(const std::string& Journal, int Count = 3) {
    DeleteFile(Path);
    Exec("PRAGMA journal_mode = " + Journal +
         "; CREATE TABLE Products (Id INTEGER PRIMARY KEY, Name TEXT, Stock INTEGER);"
         "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < " +
         std::to_string(Count) + ") INSERT INTO Products SELECT X, 'p' || X, 100 FROM C");
  }
  std::unique_ptr<TQuery> Query(const std::string& Sql, const std::string& Name = {}) {
    auto Q = std::make_unique<TQuery>(nullptr);
    Q->SetName(Name);
    Q->SetDatabaseName(Path);
    Q->SetSQLText(Sql);
    return Q;
  }
  // The value another connection reads.
  int64_t FileValue(const std::string& Sql) { return SqlValue(Path, Sql); }
  static void Take(TDataSet& D, int64_t Qty) {
    const int64_t Stock = D.FieldByName("Stock")->AsInteger();
    D.Edit();
    D.FieldByName("Stock")->SetAsInteger(Stock - Qty);
    D.Post();
  }
  static int64_t StockOf(TDataSet& D, int64_t Id) {
    EXPECT_TRUE(D.MoveTo(Id - 1));
    return D.FieldByName("Stock")->AsInteger();
  }
};

// A lookup and a list over the same products, both read at a run's moment, the list read before any post.
// Posts through either show in both and in a select opened at the moment later; a rollback takes back
// every post of its transaction from all of them, whichever data set made it and whichever ends it, and
// the posts after it start from what stands. The file holds the posts kept, under either journal.
TEST_F(SQLiteTransaction, EveryReadingOfAMomentShowsThePostsThatStandAndNoneARollbackUndid) {
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    MakeProducts(Journal);
    auto Lookup = Query("SELECT Id, Name, Stock FROM Products ORDER BY Id", "Produtos");
    auto List = Query("SELECT Id, Stock FROM Products ORDER BY Id", "Lista");
    auto One = Query("SELECT Id, Stock FROM Products WHERE Id = :Id");
    {
      TDbReadMoment Moment;
      for (TQuery* Q : {Lookup.get(), List.get(), One.get()}) Moment.Bind(Q);
      Moment.BeginReading();
      Lookup->Open();
      List->Open();
      List->Last();
      const uint64_t Readings[] = {Lookup->Reading(), List->Reading()};
      auto ReadOne = [&](int64_t Id) {
        One->Close();
        One->ParamByName("Id")->SetAsInteger(Id);
        One->Open();
        return One->FieldByName("Stock")->AsInteger();
      };
      // Kept at once: both show it.
      Take(*Lookup, 1);
      EXPECT_EQ(99, StockOf(*List, 1));
      Lookup->StartTransaction();
      Take(*Lookup, 3);
      ASSERT_TRUE(List->MoveTo(1));
      Take(*List, 5);
      EXPECT_EQ(96, StockOf(*List, 1));
      EXPECT_EQ(95, StockOf(*Lookup, 2));
      EXPECT_EQ(96, ReadOne(1));
      // Another connection sees only what was kept.
      if (Journal == "WAL") EXPECT_EQ(99, FileValue("SELECT Stock FROM Products WHERE Id = 1"));
      List->Rollback();
      for (TDataSet* D : {static_cast<TDataSet*>(Lookup.get()), static_cast<TDataSet*>(List.get())}) {
        EXPECT_EQ(99, StockOf(*D, 1));
        EXPECT_EQ(100, StockOf(*D, 2));
      }
      EXPECT_EQ(99, ReadOne(1));
      EXPECT_EQ(100, ReadOne(2));
      // From what stands, through the data set that posted before.
      ASSERT_TRUE(Lookup->MoveTo(1));
      Take(*Lookup, 7);
      List->StartTransaction();
      ASSERT_TRUE(List->MoveTo(2));
      Take(*List, 11);
      Lookup->Commit();
      EXPECT_EQ(93, StockOf(*List, 2));
      EXPECT_EQ(89, StockOf(*Lookup, 3));
      // Their readings stay: records, order and bookmarks.
      EXPECT_EQ(Readings[0], Lookup->Reading());
      EXPECT_EQ(Readings[1], List->Reading());
    }
    EXPECT_EQ(99, FileValue("SELECT Stock FROM Products WHERE Id = 1"));
    EXPECT_EQ(93, FileValue("SELECT Stock FROM Products WHERE Id = 2"));
    EXPECT_EQ(89, FileValue("SELECT Stock FROM Products WHERE Id = 3"));
  }
}

// A post writes a row only while it holds, in each field set, what the data set showed: another
// connection's change since (the same field, or a row deleted), or this thread's own statement, refuses
// it naming the data set, the record's key and the field, the record left being changed; a change to
// another field of the row is kept beside the post. At a moment what it showed is the moment's reading
// with the posts that stand, under either journal.
TEST_F(SQLiteTransaction, APostWritesOnlyTheRowItShowedAndNamesTheFieldAnotherWriterChanged) {
  for (const std::string Journal : {"DELETE", "WAL"})
    for (const bool AtMoment : {false, true}) {
      SCOPED_TRACE(Journal + (AtMoment ? ", at a moment" : ""));
      MakeProducts(Journal);
      auto P = Query("SELECT Id, Name, Stock FROM Products ORDER BY Id", "Produtos");
      std::optional<TDbReadMoment> Moment;
      if (AtMoment) {
        Moment.emplace();
        Moment->Bind(P.get());
        Moment->BeginReading();
      }
      P->Open();
      struct TCase {
        int64_t Id;
        const char* Other;  // the other writer's statement
        const char* Field;  // the field the post sets
        const char* Refused;  // the field named, or null: written
      };
      for (const TCase& C : {TCase{1, "UPDATE Products SET Stock = 50 WHERE Id = 1", "Stock", "Stock"},
                             TCase{2, "UPDATE Products SET Name = 'other' WHERE Id = 2", "Stock", nullptr},
                             TCase{3, "DELETE FROM Products WHERE Id = 3", "Stock", nullptr}}) {
        SCOPED_TRACE(C.Other);
        P->Last();  // the select is done: another connection may write under either journal
        // Under the rollback journal another program waits for the moment: this thread's own statement
        // is as much another writer.
        if (AtMoment && Journal == "DELETE")
          SqlExec(Path, C.Other);
        else
          ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, C.Other));
        ASSERT_TRUE(P->MoveTo(C.Id - 1));
        P->Edit();
        P->FieldByName(C.Field)->SetAsInteger(7);
        try {
          P->Post();
          EXPECT_TRUE(C.Refused == nullptr && C.Id != 3) << "posted over another writer's change";
        } catch (const EDatabaseError& E) {
          const std::string Key = "Erro ao gravar o registro: o registro Id = " + std::to_string(C.Id) +
                                  " do conjunto de dados 'Produtos' ";
          if (C.Id == 3)
            EXPECT_EQ(E.Message(), Key + "não existe mais no banco de dados");
          else
            EXPECT_EQ(E.Message(), Key + "foi alterado por outra gravação depois de lido (campo '" + C.Refused +
                                       "'); leia-o de novo antes de alterá-lo");
          EXPECT_EQ(dsEdit, P->State());
          P->Cancel();
        }
      }
      EXPECT_EQ(50, FileValue("SELECT Stock FROM Products WHERE Id = 1"));
      EXPECT_EQ(7, FileValue("SELECT Stock FROM Products WHERE Id = 2 AND Name = 'other'"));
      // What the data set shows after its own post is what it compares next.
      ASSERT_TRUE(P->MoveTo(1));
      Take(*P, 2);
      EXPECT_EQ(5, FileValue("SELECT Stock FROM Products WHERE Id = 2"));
    }
}

// A transaction the application begins through one data set covers every data set of the thread over
// the file (by any of its names) and its statements, as one connection would: no write waits for it,
// each reads what it wrote, another connection sees none of it until the commit, made through any of
// them. A rollback takes it all back, and what was read inside it is read again. Closing the last data
// set over the file drops it.
TEST_F(SQLiteTransaction, ATransactionCoversEveryDataSetOfTheThreadOverTheFile) {
  for (const std::string Journal : {"DELETE", "WAL"})
    for (const bool Keep : {true, false}) {
      SCOPED_TRACE(Journal + (Keep ? ", kept" : ", dropped"));
      MakeProducts(Journal);
      TInstantSleeps Sleeps;
      auto Marks = Query("SELECT Id, Name FROM Products ORDER BY Id", "Marcas");
      auto Stock = Query("SELECT Id, Stock FROM Products ORDER BY Id", "Estoque");
      // The same file by another name.
      const std::filesystem::path Named(Path);
      Stock->SetDatabaseName((Named.parent_path() / "." / Named.filename()).string());
      Marks->Open();
      Stock->Open();
      Marks->StartTransaction();
      try {
        Stock->StartTransaction();
        ADD_FAILURE() << "a second transaction began";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(std::string::npos, E.Message().find("Já há uma transação aberta")) << E.Message();
      }
      Marks->Edit();
      Marks->FieldByName("Name")->SetAsString("marked");
      Marks->Post();
      Take(*Stock, 10);
      SqlExec(Path, "INSERT INTO Products VALUES (4, 'p4', 1)");
      auto Later = Query("SELECT count(*) AS N, sum(Stock) AS S FROM Products WHERE Name = 'marked' OR Id = 4");
      Later->Open();
      EXPECT_EQ(2, Later->FieldByName("N")->AsInteger());
      EXPECT_EQ(91, Later->FieldByName("S")->AsInteger());
      EXPECT_EQ("marked", Marks->FieldByName("Name")->AsString());
      EXPECT_EQ(90, Stock->FieldByName("Stock")->AsInteger());
      EXPECT_EQ(0, Sleeps.Count) << "a write waited for the thread's own transaction";
      if (Journal == "WAL") EXPECT_EQ(0, FileValue("SELECT count(*) FROM Products WHERE Id = 4 OR Stock < 100"));
      if (Keep) {
        Stock->Commit();
        EXPECT_EQ(1, FileValue("SELECT count(*) FROM Products WHERE Id = 1 AND Name = 'marked' AND Stock = 90"));
        EXPECT_EQ(4, FileValue("SELECT count(*) FROM Products"));
        EXPECT_EQ(2, Later->FieldByName("N")->AsInteger());
      } else {
        Stock->Rollback();
        EXPECT_EQ(0, FileValue("SELECT count(*) FROM Products WHERE Id = 4 OR Stock < 100 OR Name = 'marked'"));
        EXPECT_EQ("p1", Marks->FieldByName("Name")->AsString());
        EXPECT_EQ(100, Stock->FieldByName("Stock")->AsInteger());
        EXPECT_EQ(0, Later->FieldByName("N")->AsInteger());
      }
      // Closed with the last data set over the file, a transaction left open is dropped.
      Marks->StartTransaction();
      Take(*Stock, 1);
      Later.reset();
      Marks.reset();
      EXPECT_EQ(Keep ? 89 : 99, Stock->FieldByName("Stock")->AsInteger());
      Stock.reset();
      EXPECT_EQ(Keep ? 90 : 100, FileValue("SELECT Stock FROM Products WHERE Id = 1"));
    }
}

// Leaves Left bytes free on the file system of Folder, filled with a file of its own.
void FillDisk(const std::string& Folder, int64_t Left) {
  struct statvfs S {};
  ASSERT_EQ(0, statvfs(Folder.c_str(), &S));
  const int64_t Free = static_cast<int64_t>(S.f_bavail) * static_cast<int64_t>(S.f_frsize);
  ASSERT_GT(Free, Left);
  std::ofstream Filler(Folder + "/filler", std::ios::binary);
  const std::string Block(4096, '\0');
  for (int64_t Put = 0; Put + 4096 <= Free - Left; Put += 4096) Filler.write(Block.data(), 4096);
}

// A write of this thread refused inside its commit, after page 1 went to the file (the database's disk
// full as the file grows, or the temporary folder full after some of the moment's pages were kept):
// SQLite puts the pages back, and the moment reads on at its state, the run making pages or waiting,
// with the write's error naming its real cause, never another connection.
TEST_F(SQLiteTransaction, AWriteRefusedPartWayThroughItsCommitLeavesTheMomentReadingOn) {
  if (!InsideTinyDisk()) return RunOnTinyDisk(1024);
  const std::string Tiny = TinyDiskFolder();
  for (const bool TempFull : {false, true})
    for (const bool Waiting : {false, true}) {
      SCOPED_TRACE(std::string(TempFull ? "temporary folder full" : "database disk full") +
                   (Waiting ? ", the run waiting" : ""));
      std::filesystem::remove(Tiny + "/filler");
      const std::string Db = TempFull ? Path : Tiny + "/shop.db";
      std::filesystem::remove(Db);
      SqlExec(Db, "CREATE TABLE Big (Id INTEGER PRIMARY KEY, V INTEGER, Pad BLOB);"
                  "CREATE TABLE Files (Id INTEGER PRIMARY KEY, Data BLOB);"
                  "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200) "
                  "INSERT INTO Big SELECT X, 1000, zeroblob(300) FROM C");
      if (TempFull) {
        ASSERT_EQ(0, setenv("TMPDIR", Tiny.c_str(), 1));
        FillDisk(Tiny, 3 * 4096);
      } else {
        FillDisk(Tiny, 64 * 1024);
      }
      TFinally Restore([] { unsetenv("TMPDIR"); });
      TQuery Rows(nullptr), One(nullptr);
      Rows.SetName("Linhas");
      for (TQuery* Q : {&Rows, &One}) Q->SetDatabaseName(Db);
      Rows.SetSQLText("SELECT Id, V FROM Big ORDER BY Id");
      One.SetSQLText("SELECT V FROM Big WHERE Id = :Id");
      TDbReadMoment Moment;
      Moment.Bind(&Rows);
      Moment.Bind(&One);
      Moment.BeginReading();
      Rows.Open();
      Rows.Next();
      if (Waiting) Moment.LetGoOfFiles();
      // Every page of the table and, on the full disk, a file that grows past it.
      const std::string Write = TempFull ? "UPDATE Big SET V = V + 1"
                                         : "UPDATE Big SET V = V + 1; INSERT INTO Files VALUES (1, zeroblob(200000))";
      try {
        TQuery W(nullptr);
        W.SetDatabaseName(Db);
        W.SetSQLText("BEGIN;" + Write + "; COMMIT");
        W.ExecSQL();
        ADD_FAILURE() << "written on a full disk";
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(std::string::npos, E.Message().find("outra conexão")) << E.Message();
        EXPECT_NE(std::string::npos, E.Message().find(TempFull ? "pasta temporária" : "disk is full")) << E.Message();
      }
      if (Waiting) Moment.StartMaking();
      One.ParamByName("Id")->SetAsInteger(150);
      One.Open();
      EXPECT_EQ(1000, One.FieldByName("V")->AsInteger());
      for (int64_t Id = 3; Id <= 200; ++Id) {
        Rows.Next();
        ASSERT_EQ(Id, Rows.FieldByName("Id")->AsInteger());
        ASSERT_EQ(1000, Rows.FieldByName("V")->AsInteger());
      }
      if (Waiting) Moment.StopMaking();
    }
}

// Another program is killed in the middle of its transaction while a run waits, after this process wrote
// to the file (its reading kept by the file layer). Whoever reads next: the application's own query rolls
// the journal back, and the run then reads on at its moment; or the run reads first and stops with the
// plain error that another connection wrote. No page of the dead transaction is read, under either
// journal.
TEST_F(SQLiteTransaction, AnotherProgramsCrashedTransactionIsNeverPartOfAMomentsReading) {
  if (ActAsCrashingWriter()) return;
  for (const std::string Journal : {"DELETE", "WAL"})
    for (const bool ApplicationFirst : {true, false}) {
      SCOPED_TRACE(Journal + (ApplicationFirst ? ", the application reads first" : ", the run reads first"));
      DeleteFile(Path);
      Exec("PRAGMA journal_mode = " + Journal +
           "; CREATE TABLE Accounts (Id INTEGER PRIMARY KEY, Balance INTEGER, Note TEXT);"
           "CREATE TABLE Log (Id INTEGER PRIMARY KEY, Text TEXT);"
           "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 2000) "
           "INSERT INTO Accounts SELECT X, 1000, printf('%0200d', X) FROM C");
      TQuery Page(nullptr);
      Page.SetName("Contas");
      Page.SetDatabaseName(Path);
      Page.SetSQLText("SELECT Id, Balance FROM Accounts WHERE Id BETWEEN :A AND :B ORDER BY Id");
      auto ReadPage = [&](int64_t From) {
        Page.Close();
        Page.ParamByName("A")->SetAsInteger(From);
        Page.ParamByName("B")->SetAsInteger(From + 9);
        Page.Open();
        int64_t Sum = 0;
        for (; !Page.Eof(); Page.Next()) Sum += Page.FieldByName("Balance")->AsInteger();
        return Sum;
      };
      TDbReadMoment Moment;
      Moment.Bind(&Page);
      Moment.BeginReading();
      Moment.StartMaking();
      EXPECT_EQ(10000, ReadPage(1));
      SqlExec(Path, "INSERT INTO Log (Text) VALUES ('printed page 1')");
      Moment.StopMaking();
      Moment.LetGoOfFiles();
      ASSERT_TRUE(CrashWhileWriting(Path, "UPDATE Accounts SET Balance = 1007, Note = 'crashed'"));
      if (Journal == "DELETE") {
        std::ifstream Raw(Path, std::ios::binary);
        const std::string Bytes((std::istreambuf_iterator<char>(Raw)), std::istreambuf_iterator<char>());
        ASSERT_NE(std::string::npos, Bytes.find("crashed")) << "the dead transaction left nothing in the file";
      }
      if (ApplicationFirst) {
        auto Other = std::make_unique<TQuery>(nullptr);
        Other->SetDatabaseName(Path);
        Other->SetSQLText("SELECT sum(Balance) AS S FROM Accounts");
        Other->Open();
        EXPECT_EQ(2'000'000, Other->FieldByName("S")->AsInteger());
      }
      Moment.StartMaking();
      try {
        EXPECT_EQ(10000, ReadPage(991));
        EXPECT_EQ(10000, ReadPage(1991));
        EXPECT_TRUE(ApplicationFirst || Journal == "WAL") << "read on over another program's journal";
      } catch (const EDatabaseError& E) {
        EXPECT_FALSE(ApplicationFirst || Journal == "WAL") << E.Message();
        EXPECT_EQ(E.Message(), "O conjunto de dados 'Contas' não pode mais ser lido como no início da execução do "
                               "relatório: outra conexão gravou no banco de dados '" + Path +
                                   "' depois que o relatório começou a lê-lo");
      }
      Moment.StopMaking();
    }
}

// Two runs over one query (two previews of one data module), each at its own moment; another program
// writes after both began (WAL). Whichever ends first, the query reads at the other's moment, opened
// again for each record as a parameter query is; once both end it reads the file as it is.
TEST_F(SQLiteTransaction, MomentsEndedInAnyOrderLeaveTheOthersReadingAsItWas) {
  MakeProducts("WAL");
  auto Line = Query("SELECT Stock FROM Products WHERE Id = :Id");
  auto Read = [&] {
    Line->Close();
    Line->ParamByName("Id")->SetAsInteger(1);
    Line->Open();
    return Line->FieldByName("Stock")->AsInteger();
  };
  for (const bool FirstEndsFirst : {true, false}) {
    SCOPED_TRACE(FirstEndsFirst ? "the first ends first" : "the second ends first");
    Exec("UPDATE Products SET Stock = 100");
    auto First = std::make_unique<TDbReadMoment>();
    First->Bind(Line.get());
    First->BeginReading();
    auto Second = std::make_unique<TDbReadMoment>();
    Second->Bind(Line.get());
    Second->BeginReading();
    ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "UPDATE Products SET Stock = 1"));
    (FirstEndsFirst ? First : Second).reset();
    TDbReadMoment& Left = FirstEndsFirst ? *Second : *First;
    Left.StartMaking();
    EXPECT_EQ(100, Read());
    Left.StopMaking();
    First.reset();
    Second.reset();
    EXPECT_EQ(1, Read());
  }
}

}  // namespace
