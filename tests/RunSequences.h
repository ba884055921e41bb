#pragma once
// Random sequences of what an application does to a SQLite file while reports run over it, shared by the
// report libraries' sequence tests: the shop the file holds (masters in regions, their lines of products),
// what each action does to it, and the oracle: the rows the file must hold after the writes committed, and
// what a run must show (its reading at its moment, with this process's posts laid over it since).
//
// A sequence is made from a seed alone; the seeds kept in RunSequenceSeeds.txt (those that found faults
// among them) are replayed by every test run. MOR_RUN_SEQUENCES=<count> runs that many fresh ones more,
// MOR_RUN_SEQUENCE=<seed> one alone, and MOR_RUN_SEQUENCE_TRACE=1 prints each sequence's actions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "tests/SqlFile.h"

namespace runseq {

// A value as the file holds it: an integer, or a text.
struct TCell {
  bool IsText = false;
  int64_t I = 0;
  std::string S;
  static TCell Int(int64_t V) { return {false, V, {}}; }
  static TCell Text(std::string V) { return {true, 0, std::move(V)}; }
  std::string Shown() const { return IsText ? S : std::to_string(I); }
  bool operator==(const TCell&) const = default;
};
using TRow = std::map<std::string, TCell>;
using TTable = std::map<int64_t, TRow>;  // by rowid

// The three tables of the shop.
struct TDb {
  std::map<std::string, TTable> Tables;
  TTable& operator[](const std::string& T) { return Tables[T]; }
  const TTable& At(const std::string& T) const { return Tables.at(T); }
  bool operator==(const TDb&) const = default;
};

inline const char* ShopSchema() {
  return "CREATE TABLE Masters (Id INTEGER PRIMARY KEY, Name TEXT, Region TEXT, Amount INTEGER, Printed INTEGER);"
         "CREATE TABLE Lines (Id INTEGER PRIMARY KEY, Mid INTEGER, Pid INTEGER, Qty INTEGER, Taken INTEGER);"
         "CREATE TABLE Products (Id INTEGER PRIMARY KEY, Name TEXT, Stock INTEGER);"
         "CREATE TABLE Log (Id INTEGER PRIMARY KEY, Text TEXT);";
}

// The file's rows as another connection reads them.
inline TDb ReadFile(const std::string& Path) {
  TDb Db;
  sqlite3* C = nullptr;
  // Read-write: a journal a crashed program left is rolled back first, as any reader does.
  sqlite3_open_v2(Path.c_str(), &C, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(C, 5000);
  for (const char* T : {"Masters", "Lines", "Products"}) {
    sqlite3_stmt* S = nullptr;
    const std::string Sql = std::string("SELECT * FROM ") + T;
    if (sqlite3_prepare_v2(C, Sql.c_str(), -1, &S, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(S) == SQLITE_ROW) {
      TRow R;
      for (int I = 0; I < sqlite3_column_count(S); ++I) {
        const std::string Name = sqlite3_column_name(S, I);
        R[Name] = sqlite3_column_type(S, I) == SQLITE_TEXT
                      ? TCell::Text(reinterpret_cast<const char*>(sqlite3_column_text(S, I)))
                      : TCell::Int(sqlite3_column_int64(S, I));
      }
      Db[T][R.at("Id").I] = std::move(R);
    }
    sqlite3_finalize(S);
  }
  sqlite3_close(C);
  return Db;
}

// Where two shops differ, one row a line.
inline std::string Difference(const TDb& Want, const TDb& Got) {
  std::string Out;
  auto RowText = [](const TRow* R) {
    if (!R) return std::string("none");
    std::string T;
    for (const auto& [N, C] : *R) T += N + "=" + C.Shown() + " ";
    return T;
  };
  for (const char* Table : {"Masters", "Lines", "Products"}) {
    std::map<int64_t, std::pair<const TRow*, const TRow*>> Rows;
    if (Want.Tables.contains(Table))
      for (const auto& [Id, R] : Want.At(Table)) Rows[Id].first = &R;
    if (Got.Tables.contains(Table))
      for (const auto& [Id, R] : Got.At(Table)) Rows[Id].second = &R;
    for (const auto& [Id, Pair] : Rows)
      if (!Pair.first || !Pair.second || !(*Pair.first == *Pair.second))
        Out += std::string(Table) + " " + std::to_string(Id) + ": want " + RowText(Pair.first) + "got " +
               RowText(Pair.second) + "\n";
  }
  return Out;
}

// The SQL that writes Db into the shop's empty tables.
inline std::string InsertAll(const TDb& Db) {
  std::string Sql;
  for (const auto& [Table, Rows] : Db.Tables)
    for (const auto& [Id, Row] : Rows) {
      std::string Names, Values;
      for (const auto& [Name, Cell] : Row) {
        Names += (Names.empty() ? "" : ", ") + Name;
        Values += (Values.empty() ? "" : ", ") + (Cell.IsText ? "'" + Cell.S + "'" : std::to_string(Cell.I));
      }
      Sql += "INSERT INTO " + Table + " (" + Names + ") VALUES (" + Values + ");";
    }
  return Sql;
}

// A shop of a few masters in regions A..C, each with 0 to 3 lines of the products 1..3.
inline TDb MakeShop(std::mt19937& Rng) {
  TDb Db;
  auto Pick = [&Rng](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  const int Masters = Pick(5, 12);
  int64_t Line = 500;
  for (int M = 1; M <= Masters; ++M) {
    const int64_t Id = 100 + M;
    Db["Masters"][Id] = {{"Id", TCell::Int(Id)},
                         {"Name", TCell::Text("m" + std::to_string(Id))},
                         {"Region", TCell::Text(std::string(1, static_cast<char>('A' + Pick(0, 2))))},
                         {"Amount", TCell::Int(1000 + 10 * M)},
                         {"Printed", TCell::Int(0)}};
    for (int L = Pick(0, 3); L > 0; --L) {
      ++Line;
      Db["Lines"][Line] = {{"Id", TCell::Int(Line)},     {"Mid", TCell::Int(Id)},  {"Pid", TCell::Int(Pick(1, 3))},
                           {"Qty", TCell::Int(Pick(1, 3))}, {"Taken", TCell::Int(0)}};
    }
  }
  for (int64_t P = 1; P <= 3; ++P)
    Db["Products"][P] = {{"Id", TCell::Int(P)}, {"Name", TCell::Text("p" + std::to_string(P))}, {"Stock", TCell::Int(500)}};
  return Db;
}

// What this process wrote through data sets (posts), laid over a run's reading when its read lacks it.
struct TPost {
  std::string Table;
  int64_t Id;
  std::string Column;
  TCell Value;
  uint64_t Seq;  // made part of the file then; UINT64_MAX while its transaction lasts
};

// A run's reading: the file as it was when the run began reading it, and the posts that were part of it.
struct TSnapshot {
  TDb Db;
  uint64_t Seq = 0;
};

// The oracle's file: what is committed, the transaction this process holds open, and the posts made.
class TModel {
public:
  explicit TModel(TDb Start) : FFile(std::move(Start)) {}
  const TDb& File() const { return FFile; }
  bool InTransaction() const { return FTxn.has_value(); }
  // The file as this process's transaction reads it.
  const TDb& Current() const { return FTxn ? *FTxn : FFile; }
  TSnapshot Snapshot() const { return {FFile, FSeq}; }
  // What a run reading Snap shows.
  TDb Shown(const TSnapshot& Snap) const {
    TDb Db = Snap.Db;
    for (const TPost& P : FPosts)
      if (P.Seq > Snap.Seq) {
        auto& Rows = Db[P.Table];
        if (auto It = Rows.find(P.Id); It != Rows.end()) It->second[P.Column] = P.Value;
      }
    return Db;
  }
  // A post that found Old in the row: written (true), or refused because the row holds another value.
  bool Post(const std::string& Table, int64_t Id, const std::string& Column, const TCell& Old, const TCell& New) {
    TDb& Db = FTxn ? *FTxn : FFile;
    auto Row = Db[Table].find(Id);
    if (Row == Db[Table].end() || !(Row->second.at(Column) == Old)) return false;
    Row->second[Column] = New;
    FPosts.push_back({Table, Id, Column, New, FTxn ? UINT64_MAX : ++FSeq});
    return true;
  }
  // The application's own statement: in the file (or its transaction), never laid over a reading.
  void Statement(const std::function<void(TDb&)>& Change) { Change(FTxn ? *FTxn : FFile); }
  // Another program's committed write.
  void Elsewhere(const std::function<void(TDb&)>& Change) { Change(FFile); }
  void Begin() { FTxn = FFile; }
  void Commit() {
    if (!FTxn) return;
    FFile = std::move(*FTxn);
    FTxn.reset();
    ++FSeq;
    for (TPost& P : FPosts)
      if (P.Seq == UINT64_MAX) P.Seq = FSeq;
  }
  void Rollback() {
    FTxn.reset();
    std::erase_if(FPosts, [](const TPost& P) { return P.Seq == UINT64_MAX; });
  }

private:
  TDb FFile;
  std::optional<TDb> FTxn;
  std::vector<TPost> FPosts;
  uint64_t FSeq = 0;
};

// The application's transaction through D: begun when none is open (nullopt), else ended, kept when Keep
// (asked only then) says so; whether it was kept.
inline std::optional<bool> BeginOrEnd(TDataSet& D, TModel& Model, std::vector<std::string>& Trace,
                                      const std::function<bool()>& Keep) {
  if (!Model.InTransaction()) {
    Trace.push_back("begin");
    D.StartTransaction();
    Model.Begin();
    return std::nullopt;
  }
  const bool Kept = Keep();
  Trace.push_back(Kept ? "commit" : "rollback");
  Kept ? D.Commit() : D.Rollback();
  Kept ? Model.Commit() : Model.Rollback();
  return Kept;
}

// A post through D of Column of its current record of Table, D showing Shown (as the oracle says): written
// exactly where the row holds what D showed, else refused naming the field (or the row gone), and kept by
// the oracle. Where names the sequence in a failure. True when written.
inline bool PostChecked(TDataSet& D, TModel& Model, const TDb& Shown, const std::string& Table,
                        const std::string& Column, const TCell& New, const std::string& Where) {
  const int64_t Id = D.FieldByName("Id")->AsInteger();
  const TCell Old = Shown.At(Table).at(Id).at(Column);
  TField* F = D.FieldByName(Column);
  EXPECT_EQ(Old.Shown(), F->AsString()) << D.Name() << " shows another " << Column << " of " << Id << "; " << Where;
  const auto& Rows = Model.Current().At(Table);
  const bool Writes = Rows.contains(Id) && Rows.at(Id).at(Column) == Old;
  bool Written = false;
  try {
    D.Edit();
    New.IsText ? F->SetAsString(New.S) : F->SetAsInteger(New.I);
    D.Post();
    Written = true;
  } catch (const EDatabaseError& E) {
    D.Cancel();
    EXPECT_NE(std::string::npos, E.Message().find(Rows.contains(Id) ? "campo '" + Column + "'" : "não existe mais"))
        << E.Message();
  }
  EXPECT_EQ(Writes, Written) << "post of " << Table << "." << Column << " of " << Id << "; " << Where;
  if (Written) Model.Post(Table, Id, Column, Old, New);
  return Written;
}

// Master Id renamed by the application's own statement (Own) or by another program: neither shows in a run's
// reading. False when another program found the file locked and wrote nothing.
inline bool RenameMaster(TModel& Model, const std::string& Path, bool Own, int64_t Id, int Step,
                         std::vector<std::string>& Trace) {
  const std::string Name = "m" + std::to_string(Id) + (Own ? "s" : "o") + std::to_string(Step);
  const std::string Sql = "UPDATE Masters SET Name = '" + Name + "' WHERE Id = " + std::to_string(Id);
  auto Change = [&](TDb& Db) { Db["Masters"][Id]["Name"] = TCell::Text(Name); };
  Trace.push_back((Own ? "statement " : "another program ") + std::to_string(Id));
  if (Own) {
    SqlExec(Path, Sql);
    Model.Statement(Change);
    return true;
  }
  if (SqlWriteElsewhere(Path, Sql) != SQLITE_OK) return false;
  Model.Elsewhere(Change);
  return true;
}

// Another program's write that dies before its commit: rows of Masters and a large row of Log, beyond a
// small cache (tests/CrashingWriter.h).
inline const char* CrashedWrite() {
  return "UPDATE Masters SET Amount = 7, Name = 'crashed'; INSERT INTO Log (Text) VALUES (zeroblob(100000))";
}

// The seeds kept in the repository (one a line, '#' starts a comment), then Fresh more from the clock
// (MOR_RUN_SEQUENCES, Fresh by default), or the one MOR_RUN_SEQUENCE names alone.
inline std::vector<uint32_t> Seeds(const std::string& File, int Fresh) {
  if (const char* One = std::getenv("MOR_RUN_SEQUENCE")) return {static_cast<uint32_t>(std::strtoul(One, nullptr, 10))};
  std::vector<uint32_t> Out;
  std::ifstream In(File);
  for (std::string Line; std::getline(In, Line);) {
    Line = Line.substr(0, Line.find('#'));
    std::istringstream Words(Line);
    uint32_t Seed;
    if (Words >> Seed) Out.push_back(Seed);
  }
  if (const char* More = std::getenv("MOR_RUN_SEQUENCES")) Fresh = std::atoi(More);
  std::random_device Device;
  for (int I = 0; I < Fresh; ++I) Out.push_back(Device());
  return Out;
}

}  // namespace runseq
