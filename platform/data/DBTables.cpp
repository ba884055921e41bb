#include "platform/data/DBTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBFile.h"
#include "platform/data/DBFormat.h"
#include "platform/data/DBKeep.h"
#include "platform/data/DBThread.h"
#include "platform/rtl/LocaleCase.h"
#include "platform/rtl/SysUtils.h"

// ---- declared types

namespace {

bool Has(const std::string& S, const char* Word) { return S.find(Word) != std::string::npos; }

// The numbers in "(a)" or "(a,b)".
void Numbers(const std::string& S, int& A, int& B) {
  A = B = 0;
  size_t P = S.find('(');
  if (P == std::string::npos) return;
  int* Out = &A;
  for (++P; P < S.size() && S[P] != ')'; ++P) {
    char C = S[P];
    if (C >= '0' && C <= '9') {
      if (*Out < 100000000) *Out = *Out * 10 + (C - '0');
    } else if (C == ',') {
      if (Out == &B) return;
      Out = &B;
    }
  }
}

// The statement without the semicolons and blanks it may end with, to be wrapped in another.
std::string WithoutStatementEnd(std::string SQL) {
  while (!SQL.empty() && (SQL.back() == ';' || static_cast<unsigned char>(SQL.back()) <= ' ')) SQL.pop_back();
  return SQL;
}

}  // namespace

TFieldType FieldTypeOfDeclared(std::string_view Declared, int& Size) {
  std::string S = UpperCaseAscii(Declared);
  int A, B;
  Numbers(S, A, B);
  Size = 0;
  if (Has(S, "BOOL")) return ftBoolean;
  if (Has(S, "DATETIME") || Has(S, "TIMESTAMP")) return ftDateTime;
  if (Has(S, "DATE")) return ftDate;
  if (Has(S, "TIME")) return ftTime;
  if (Has(S, "WORD")) return ftWord;
  if (Has(S, "SMALLINT") || Has(S, "TINYINT")) return ftSmallint;
  if (Has(S, "INT")) return ftInteger;
  if (Has(S, "MONEY") || Has(S, "CURRENCY")) return ftCurrency;
  if (Has(S, "DECIMAL") || Has(S, "NUMERIC")) {
    Size = B;
    return ftBCD;
  }
  if (Has(S, "REAL") || Has(S, "FLOA") || Has(S, "DOUB")) return ftFloat;
  if (Has(S, "MEMO") || Has(S, "CLOB")) return ftMemo;
  if (Has(S, "CHAR") || Has(S, "TEXT") || Has(S, "STRING")) {
    Size = A;
    return ftString;
  }
  if (Has(S, "GRAPHIC") || Has(S, "IMAGE") || Has(S, "PICTURE")) return ftGraphic;
  if (Has(S, "BLOB") || Has(S, "BINARY")) return ftBlob;
  return ftUnknown;
}

namespace {
// SQLite's rule for a column's affinity by the words of its declared type, in its order.
TDbColumnRule::TAffinity AffinityOfDeclared(std::string_view Declared) {
  const std::string S = UpperCaseAscii(Declared);
  using A = TDbColumnRule::TAffinity;
  if (Has(S, "INT")) return A::Numeric;
  if (Has(S, "CHAR") || Has(S, "CLOB") || Has(S, "TEXT")) return A::Text;
  if (S.empty() || Has(S, "BLOB")) return A::Blob;
  return A::Numeric;  // REAL, FLOA, DOUB and anything else
}

// A result column of the prepared S: a table's column compares by its declared type and collation, an
// expression by neither.
TDbColumnRule ColumnRuleOf(sqlite3_stmt* S, int I) {
  TDbColumnRule R;
  const char* Origin = sqlite3_column_origin_name(S, I);
  if (!Origin) return R;
  const char* Decl = sqlite3_column_decltype(S, I);
  R.Affinity = AffinityOfDeclared(Decl ? Decl : "");
  const char* Collation = nullptr;
  if (sqlite3_table_column_metadata(sqlite3_db_handle(S), sqlite3_column_database_name(S, I),
                                    sqlite3_column_table_name(S, I), Origin, nullptr, &Collation, nullptr, nullptr,
                                    nullptr) == SQLITE_OK &&
      Collation)
    R.Collation = UpperCaseAscii(Collation);
  return R;
}
}  // namespace

bool TDBDataSet::ColumnRule(int FieldNo, TDbColumnRule& Rule) const {
  if (!Active() || FieldNo < 1 || FieldNo > static_cast<int>(FColumnRules.size())) return false;
  Rule = FColumnRules[static_cast<size_t>(FieldNo - 1)];
  return true;
}

std::string QuoteSQLName(std::string_view Name) {
  std::string Q = "\"";
  for (char C : Name) {
    if (C == '"') Q += '"';
    Q += C;
  }
  return Q + "\"";
}

std::vector<std::string> ParseSQLParamNames(std::string_view SQL) {
  std::vector<std::string> Names;
  auto IdChar = [](unsigned char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
           C >= 0x80;
  };
  size_t I = 0, N = SQL.size();
  while (I < N) {
    char C = SQL[I];
    if (C == '\'' || C == '"' || C == '`' || C == '[') {
      char Close = C == '[' ? ']' : C;
      size_t E = SQL.find(Close, I + 1);
      I = E == std::string_view::npos ? N : E + 1;  // a doubled quote reopens: skipped the same way
    } else if (C == '-' && I + 1 < N && SQL[I + 1] == '-') {
      size_t E = SQL.find('\n', I);
      I = E == std::string_view::npos ? N : E + 1;
    } else if (C == '/' && I + 1 < N && SQL[I + 1] == '*') {
      size_t E = SQL.find("*/", I + 2);
      I = E == std::string_view::npos ? N : E + 2;
    } else if (C == ':') {
      size_t S = ++I;
      while (I < N && IdChar(static_cast<unsigned char>(SQL[I]))) ++I;
      if (I > S) {
        std::string Name(SQL.substr(S, I - S));
        bool Seen = false;
        for (auto& Old : Names) Seen = Seen || SameTextAscii(Old, Name) || AnsiSameText(Old, Name);
        if (!Seen) Names.push_back(std::move(Name));
      }
    } else {
      ++I;
    }
  }
  return Names;
}

// ---- the final ORDER BY, which a count need not sort for

namespace {

constexpr size_t None = std::string_view::npos;

bool IsWordChar(char C) {
  const auto U = static_cast<unsigned char>(C);
  return (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z') || (U >= '0' && U <= '9') || U == '_' || U == '$' ||
         U >= 0x80;
}

// Where the final ORDER BY at the top level of SQL begins; None when it has none, when a LIMIT or
// OFFSET follows it or when the text cannot be read to its end.
size_t FinalOrderBy(std::string_view SQL) {
  size_t Depth = 0, OrderAt = None;
  for (size_t I = 0; I < SQL.size();) {
    const char C = SQL[I];
    const char Next = I + 1 < SQL.size() ? SQL[I + 1] : '\0';
    if (C == '\'' || C == '"' || C == '`' || C == '[') {
      // A doubled quote inside is two quoted pieces in a row, which changes nothing here.
      I = SQL.find(C == '[' ? ']' : C, I + 1);
      if (I == None) return None;
      ++I;
    } else if (C == '-' && Next == '-') {
      I = SQL.find('\n', I);
      if (I == None) break;
    } else if (C == '/' && Next == '*') {
      I = SQL.find("*/", I + 2);
      if (I == None) return None;
      I += 2;
    } else if (C == '(') {
      ++Depth;
      ++I;
    } else if (C == ')') {
      if (Depth == 0) return None;
      --Depth;
      ++I;
    } else if (IsWordChar(C)) {
      size_t End = I;
      while (End < SQL.size() && IsWordChar(SQL[End])) ++End;
      if (Depth == 0) {
        const std::string_view Word = SQL.substr(I, End - I);
        if (SameTextAscii(Word, "ORDER")) OrderAt = I;
        else if (OrderAt != None && (SameTextAscii(Word, "LIMIT") || SameTextAscii(Word, "OFFSET"))) return None;
      }
      I = End;
    } else {
      ++I;
    }
  }
  return Depth == 0 ? OrderAt : None;
}

}  // namespace

std::string_view WithoutFinalOrderBy(std::string_view SQL) {
  const size_t At = FinalOrderBy(SQL);
  return At == None ? SQL : SQL.substr(0, At);
}

// ---- TDBDataSet

const TClassInfo& TDBDataSet::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TDBDataSet>("TDBDataSet", &TDataSet::StaticClassInfo())
      .Prop("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
  return Info;
}

TDBDataSet::TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TDBDataSet::~TDBDataSet() {
  InternalClose();
  TDbReadMoment::Forget(this);
}

void TDBDataSet::SetDatabaseName(const std::string& V) {
  CheckInactive();
  FDatabaseName = V;
}

// ---- long work

namespace {
constexpr int LockWaitSeconds = 5;

// Another program holds the write lock: wait for it up to 5 s, as a busy time-out does, with the
// scope's Wait every few milliseconds. The wait ends when the clock or the sleeps the file system
// reports (as SQLite's own busy time-out counts them) reach it: the clock bounds a wait whose
// scope takes long, the sleeps one whose file system does not sleep. Spent, when given, is what the
// run waited before: the run's waits together last 5 s.
int WaitForLockOf(sqlite3* Db, int64_t* Spent, int Tries) {
  using Clock = std::chrono::steady_clock;
  TDbThread& T = TDbThread::Mine();
  if (Tries == 0) {
    T.WaitSince = Clock::now();
    T.SleptMs = 0;
    if (T.LockWaitStopped == Db) T.LockWaitStopped = nullptr;
    if (T.LockWaitRanOut == Db) T.LockWaitRanOut = nullptr;
  }
  const int64_t Before = Spent ? *Spent : 0;
  const int64_t Waited =
      std::max<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - T.WaitSince).count(), T.SleptMs);
  if (Before + Waited >= LockWaitSeconds * 1000) {
    if (Spent) *Spent = Before + Waited;
    T.LockWaitRanOut = Db;
    T.LockWaitedSeconds = static_cast<int>((Before + Waited + 500) / 1000);
    return 0;
  }
  if (!TDBWaitScope::Waiting()) {
    if (Spent) *Spent = Before + Waited;
    T.LockWaitStopped = Db;
    return 0;
  }
  const int Slept = sqlite3_sleep(Tries < 4 ? 1 : 5);
  T.SleptMs += Slept;
  // A wait that ends with the lock counts for the run as well, as the clock or the sleeps measured it
  // (a sleep on a busy machine lasts longer than asked).
  if (Spent && Tries % 16 == 15) {
    *Spent += std::max<int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - T.WaitSince).count(), T.SleptMs);
    T.SleptMs = 0;
    T.WaitSince = Clock::now();
  }
  return 1;
}

int WaitForLock(void* Db, int Tries) { return WaitForLockOf(static_cast<sqlite3*>(Db), nullptr, Tries); }

// Marks the steps made while it lives as ones the wait scope may stop.
class TStoppable {
public:
  explicit TStoppable(bool Stoppable) : FWas(std::exchange(TDbThread::Mine().StoppableStep, Stoppable)) {}
  ~TStoppable() { TDbThread::Mine().StoppableStep = FWas; }
  TStoppable(const TStoppable&) = delete;
  TStoppable& operator=(const TStoppable&) = delete;

private:
  bool FWas;
};
}  // namespace

TDBWaitScope::TDBWaitScope(std::function<bool()> Wait)
    : FWait(std::move(Wait)), FOuter(std::exchange(TDbThread::Mine().WaitScope, this)) {}

TDBWaitScope::~TDBWaitScope() { TDbThread::Mine().WaitScope = FOuter; }

bool TDBWaitScope::Waiting() {
  TDBWaitScope* S = TDbThread::Mine().WaitScope;
  if (!S || S->FInside || !S->FWait) return true;
  S->FInside = true;
  TFinally Out([S] { S->FInside = false; });
  try {
    return S->FWait();
  } catch (...) {
    return false;
  }
}

void TDBDataSet::WatchLongWork(sqlite3* Db) {
  // A new connection may have the address of one closed after a wait.
  TDbThread& T = TDbThread::Mine();
  if (T.LockWaitStopped == Db) T.LockWaitStopped = nullptr;
  if (T.LockWaitRanOut == Db) T.LockWaitRanOut = nullptr;
  sqlite3_busy_handler(Db, WaitForLock, Db);
}

namespace {
// A connection of a run's read moment: its waits are the run's.
int WaitForRunLock(void* Wait, int Tries) {
  auto* W = static_cast<TDbRunWait*>(Wait);
  return WaitForLockOf(W->Db, W->Spent, Tries);
}
}  // namespace

void TDBDataSet::WatchRunLongWork(sqlite3* Db, TDbReadMoment* M) {
  WatchLongWork(Db);
  auto& Waits = M->FWaits;
  Waits.push_back(std::make_unique<TDbRunWait>(TDbRunWait{Db, &M->FLockWaitedMs}));
  sqlite3_busy_handler(Db, WaitForRunLock, Waits.back().get());
}

// SQLite calls it every thousand steps of a statement's program, on every connection a data set
// reads through (its own, a read moment's): a nonzero answer interrupts it.
int TDBDataSet::BetweenSteps(void*) {
  const bool Go = TDBWaitScope::Waiting();
  return Go || !TDbThread::Mine().StoppableStep ? 0 : 1;
}

namespace {
bool Busy(int Rc) { return (Rc & 0xff) == SQLITE_BUSY; }

// What a statement that SQLite would not prepare failed at: the text, or (the file locked while its
// schema was read) what was being done.
const char* PrepareFailure(sqlite3* Db, const char* Doing) {
  return Busy(sqlite3_errcode(Db)) ? Doing : SSQLErrorInSQL;
}

// A failure of Db's that a stopped wait for a lock caused: the wait scope's user stopped the work.
bool WaitStopped(sqlite3* Db, int Rc) {
  TDbThread& T = TDbThread::Mine();
  if (!Db || !Busy(Rc) || T.LockWaitStopped != Db) return false;
  T.LockWaitStopped = nullptr;
  return true;
}

}  // namespace

std::string TDBDataSet::SQLiteMessage(sqlite3* Db, const std::string& Context) {
  if (!Db) return Format(SSQLiteError, {Context, SOutOfMemory});
  // A write refused because a page a report still reads could not be kept: the file layer says why.
  if (std::string Keep = DbKeep::TakeWriteFailure(); !Keep.empty()) return Format(SSQLiteError, {Context, Keep});
  // A lock is no fault of the statement: what was being done matters less than whose lock it is.
  if (Busy(sqlite3_extended_errcode(Db))) {
    const char* Name = sqlite3_db_filename(Db, "main");
    const std::string File = Name ? Name : "";
    if (sqlite3_extended_errcode(Db) == SQLITE_BUSY_SNAPSHOT)
      return Format(SDatabaseChangedMeanwhile, {Context, File});
    // SQLite answers at once where a wait could not end well (a read of this connection's stands in
    // the way of another's write).
    TDbThread& T = TDbThread::Mine();
    if (std::exchange(T.LockWaitRanOut, nullptr) != Db) return Format(SDatabaseBusy, {Context, File});
    // Whose lock it is: a report this program prints on another thread is no other connection.
    if (DbKeep::HeldByAnotherThread(Db)) return Format(SDatabaseLockedByOwnReport, {Context, File, T.LockWaitedSeconds});
    return Format(SDatabaseLocked, {Context, File, T.LockWaitedSeconds});
  }
  return Format(SSQLiteError, {Context, sqlite3_errmsg(Db)});
}

void TDBDataSet::RaiseSQLite(sqlite3* Db, const std::string& Context) {
  // Only a wait scope interrupts, or ends a wait for a lock early: its user stopped the work.
  if (Db && sqlite3_errcode(Db) == SQLITE_INTERRUPT) Abort();
  if (Db && WaitStopped(Db, sqlite3_errcode(Db))) Abort();
  throw EDatabaseError(SQLiteMessage(Db, Context));
}

int TDBDataSet::WhileBusy(sqlite3* Db, TDbReadMoment* M, const std::function<int()>& Take, std::string& Why) {
  int Rc;
  for (int Tries = 0; Busy(Rc = Take()); ++Tries) {
    if (WaitForLockOf(Db, &M->FLockWaitedMs, Tries)) continue;
    if (WaitStopped(Db, Rc)) Abort();
    TDbThread& T = TDbThread::Mine();
    T.LockWaitRanOut = nullptr;
    Why = Format(SDatabaseLocked, {SSQLErrorReading, FileOf(Db), T.LockWaitedSeconds});
    break;
  }
  return Rc;
}

std::string SQLiteFileName(const std::string& Path) {
  return Path.empty() || Path.front() == '/' ? Path : "./" + Path;
}

sqlite3* TDBDataSet::OpenDatabase(const std::string& Path, bool Write) {
  if (Path.empty()) throw EDatabaseError(SDatabaseNameMissing);
  sqlite3* Db = nullptr;
  int Flags = Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(SQLiteFileName(Path).c_str(), &Db, Flags, DbKeep::Vfs()) != SQLITE_OK) {
    std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw EDatabaseError(Format(SDatabaseOpenError, {Path, Msg}));
  }
  WatchLongWork(Db);
  return Db;
}

// ---- this thread's reads

namespace {
// A step of SQLite on Db while it lives. Raises where Db is inside one already: a window's message
// handled there (in SQLite's progress or busy handler) may not use it.
class TStepOn {
public:
  explicit TStepOn(sqlite3* Db) : FThread(TDbThread::Mine()) {
    if (std::ranges::find(FThread.InStep, Db) != FThread.InStep.end()) throw EDatabaseError(SDataSetBusy);
    FThread.InStep.push_back(Db);
  }
  ~TStepOn() { FThread.InStep.pop_back(); }
  TStepOn(const TStepOn&) = delete;
  TStepOn& operator=(const TStepOn&) = delete;

private:
  TDbThread& FThread;
};

}  // namespace

int TDBDataSet::Exec(sqlite3* Db, const char* SQL) { return sqlite3_exec(Db, SQL, nullptr, nullptr, nullptr); }

std::string TDBDataSet::FileOf(sqlite3* Db) {
  const char* Name = Db ? sqlite3_db_filename(Db, "main") : nullptr;
  return Name ? Name : "";
}

bool TDBDataSet::InStep(sqlite3* Db) {
  return Db && std::ranges::find(TDbThread::Mine().InStep, Db) != TDbThread::Mine().InStep.end();
}

TDBDataSet::TJournal TDBDataSet::JournalOf(sqlite3* Db, const char* Schema) {
  sqlite3_stmt* Mode = nullptr;
  TFinally Free([&] { sqlite3_finalize(Mode); });
  const std::string Pragma = "PRAGMA " + QuoteSQLName(Schema) + ".journal_mode";
  if (sqlite3_prepare_v2(Db, Pragma.c_str(), -1, &Mode, nullptr) != SQLITE_OK || !Mode ||
      sqlite3_step(Mode) != SQLITE_ROW)
    return TJournal::Unknown;
  const unsigned char* M = sqlite3_column_text(Mode, 0);
  if (!M) return TJournal::Unknown;
  return SameTextAscii(reinterpret_cast<const char*>(M), "wal") ? TJournal::Wal : TJournal::Rollback;
}

void TDBDataSet::LetGoBeforeWrite(sqlite3* Writer, const char* Context) {
  // The files the write may change: its main database and the attached ones, by what they are (a hard
  // link is the file it names). WAL lets a write through beside any read; a file that cannot tell
  // (locked by another program) fails the write anyway.
  std::vector<DbKeep::TIdentity> Files;
  for (int I = 0; const char* Schema = sqlite3_db_name(Writer, I); ++I) {
    const char* Name = sqlite3_db_filename(Writer, Schema);
    DbKeep::TIdentity Id;
    if (Name && *Name && DbKeep::IdentityOf(Name, Id) && std::ranges::find(Files, Id) == Files.end() &&
        JournalOf(Writer, Schema) == TJournal::Rollback)
      Files.push_back(Id);
  }
  if (Files.empty()) return;
  TDbThread& T = TDbThread::Mine();
  auto Written = [&Files](sqlite3* Db) {
    DbKeep::TIdentity Id;
    return DbKeep::IdentityOf(FileOf(Db), Id) && std::ranges::find(Files, Id) != Files.end();
  };
  auto OfMoment = [&T](sqlite3* Db) {
    return std::ranges::any_of(T.Moments, [Db](const TDbReadMoment* M) { return M->ReadsThrough(Db); });
  };
  // A read inside its step can be neither finished nor left from here: the write would wait for
  // this thread's own read.
  for (sqlite3* Db : T.InStep)
    if (Written(Db)) throw EDatabaseError(Format(OfMoment(Db) ? SReportReadingFile : SFileBeingRead, {Context, FileOf(Db)}));
  // Every select of those files half read on a data set's own connection on this thread: only this
  // thread's data sets are looked at, and nothing of another thread's is read. A read moment's selects
  // read on where they are: its reading is kept.
  std::vector<TDBDataSet*> Holding;
  for (TDBDataSet* D : T.Open) {
    sqlite3* Db = D->StatementDb();
    if (!Db || !sqlite3_stmt_busy(D->FStmt) || OfMoment(Db) || !Written(Db)) continue;
    // A select on the writing connection itself reads inside the write (Self's own connection, where
    // the write goes beside its select: WriteBesideRead; or the transaction's).
    if (Db == Writer) continue;
    Holding.push_back(D);
  }
  for (TDBDataSet* D : Holding) D->ReleaseRead();
  for (TDbReadMoment* M : std::vector<TDbReadMoment*>(T.Moments)) M->LetGo(Files);
}

sqlite3* TDBDataSet::StatementDb() const { return FStmt ? sqlite3_db_handle(FStmt) : nullptr; }

void TDBDataSet::PrepareSelect() {
  const std::string SQL = SelectSQL();
  sqlite3* Db = ReadingDb();
  if (InStep(Db)) throw EDatabaseError(SDataSetBusy);
  if (sqlite3_prepare_v2(Db, SQL.c_str(), static_cast<int>(SQL.size()), &FStmt, nullptr) != SQLITE_OK)
    RaiseSQLite(Db, PrepareFailure(Db, SSQLErrorReading));
  if (!FStmt) throw EDatabaseError(SEmptySQL);
  FFirstStep = true;
  ReadingOn(Db, ActiveMoment());
  if (sqlite3_column_count(FStmt) == 0) throw EDatabaseError(SNoResultSet);
  BindParams(FStmt, sqlite3_bind_parameter_count(FStmt));
}

void TDBDataSet::DropStatement() {
  sqlite3_finalize(std::exchange(FStmt, nullptr));
}

void TDBDataSet::LeaveMoment(TDbReadMoment* M, const std::function<void()>& Between) {
  // On one of the moment's connections, or on its own one for a reading the moment adopted.
  if (!FStmt || FReadMoment != M->FSerial) return;
  try {
    ReleaseRead(Between);
  } catch (const EAbort&) {
    // Stopped by its user: the select stays half read, for the run's end to stop.
    throw;
  } catch (const std::exception& E) {
    // Raised again by the next step, as a failed reading is.
    if (FReadError.empty()) FReadError = E.what();
  }
  DropStatement();
}

void TDBDataSet::StopReading(TDbReadMoment* M, const std::string& Label) {
  if (!FStmt || FReadMoment != M->FSerial) return;
  DropStatement();
  if (FReadError.empty()) FReadError = Format(SReadingStopped, {Label});
}

void TDBDataSet::LayOver(std::vector<std::optional<TDbValue>>& Values) const {
  const int Col = FTarget.RowIdColumn;
  if (!FSnapshot || Col < 0) return;
  const TDbCell RowId = ReadCell(Col + 1);
  if (RowId.Kind != TDbValueKind::Integer) return;
  FSnapshot->File().Over(FTarget.Table, RowId.I, FSnapshot->Seq(), [&](const std::string& Column, const TDbValue& V) {
    for (size_t I = 0; I < FTarget.Columns.size(); ++I)
      if (SameTextAscii(FTarget.Columns[I], Column)) {
        if (Values.size() <= I) Values.resize(FTarget.Columns.size());
        Values[I] = V;
      }
  });
}

TDbReadMoment* TDBDataSet::BoundMoment() const {
  for (auto It = FBindings.rbegin(); It != FBindings.rend(); ++It)
    if (TDbReadMoment::Alive(It->first) == It->second) return It->second;
  return nullptr;
}

TDbReadMoment* TDBDataSet::ActiveMoment() const {
  TDbReadMoment* M = BoundMoment();
  return M && !M->FWaiting ? M : nullptr;
}

sqlite3* TDBDataSet::ReadingDb() {
  if (TDbReadMoment* Moment = ActiveMoment()) return Moment->ConnectionFor(this);
  // Inside the application's transaction the file is read as it writes it, as one connection would.
  if (FFile && FFile->InTransaction()) return FFile->Writer();
  return FDb;
}

void TDBDataSet::ReadingOn(sqlite3* Db, TDbReadMoment* Moment) {
  FReadMoment = 0;
  FReadInTransaction = 0;
  FSnapshot.reset();
  if (Moment && Db && (Db != FDb || Moment->ReaderOf(FileOf(Db)))) {
    FReadMoment = Moment->FSerial;
    if (const TDbReadMoment::TReader* R = Moment->ReaderOf(FileOf(Db))) FSnapshot = R->Snapshot;
  } else if (FFile && Db && Db == FFile->Writer()) {
    FReadInTransaction = FFile->Transaction();
  }
  SetOverlay(FSnapshot ? &FSnapshot->File().Version() : nullptr);
}

bool TDBDataSet::ReadAtThisMoment() const {
  const TDbReadMoment* Moment = ActiveMoment();
  return Moment && FReadMoment != 0 && FReadMoment == Moment->FSerial;
}

void TDBDataSet::CheckCanReadAgain() const {
  if (InStep(StatementDb())) throw EDatabaseError(SDataSetBusy);
}

void TDBDataSet::Refetch() {
  FCount = -1;
  FReadError.clear();
  if (FStmt && FDb && StatementDb() == ReadingDb()) {
    sqlite3_reset(FStmt);
    FFirstStep = true;
    return;
  }
  // The statement went when it was done, or reads elsewhere (at a moment, or not): a fresh one
  // reads from the first row.
  DropStatement();
  if (!FDb) return;
  try {
    PrepareSelect();
    if (sqlite3_column_count(FStmt) != Records().Columns()) throw EDatabaseError(SRecordsMismatch);
  } catch (const std::exception& E) {
    FReadError = E.what();
    DropStatement();
    throw;
  }
}

std::string TDBDataSet::SourceIdentity() const { return FDatabaseName + '\n' + SelectSQL(); }

int64_t TDBDataSet::CountRecords() {
  if (FCount >= 0) return FCount;
  // Only a count made while the select holds its read sees the rows it reads: on its connection.
  if (!FDb || !FStmt || !sqlite3_stmt_busy(FStmt)) return -1;
  sqlite3* Db = sqlite3_db_handle(FStmt);
  TStepOn Step(Db);
  TStoppable Stoppable(true);
  // SQLite counts the rows of the statement itself, without handing them over; a statement it
  // will not take as a subquery is stepped through as a second statement instead.
  const std::string SQL = WithoutStatementEnd(SelectSQL());
  sqlite3_stmt* Count = nullptr;
  TFinally Free([&] { sqlite3_finalize(Count); });
  // SQLite sorts a subquery's rows even to count them: the count goes without the ordering.
  for (std::string_view Counted : {WithoutFinalOrderBy(SQL), std::string_view(SQL)}) {
    const std::string Wrapped = "SELECT COUNT(*) FROM (" + std::string(Counted) + "\n)";
    if (sqlite3_prepare_v2(Db, Wrapped.c_str(), static_cast<int>(Wrapped.size()), &Count, nullptr) == SQLITE_OK &&
        Count) {
      BindParams(Count, sqlite3_bind_parameter_count(Count));
      if (sqlite3_step(Count) != SQLITE_ROW) RaiseSQLite(Db, SSQLErrorReading);
      FCount = sqlite3_column_int64(Count, 0);
      return FCount;
    }
    sqlite3_finalize(Count);
    Count = nullptr;
  }
  if (sqlite3_prepare_v2(Db, SQL.c_str(), static_cast<int>(SQL.size()), &Count, nullptr) != SQLITE_OK || !Count)
    RaiseSQLite(Db, PrepareFailure(Db, SSQLErrorReading));
  BindParams(Count, sqlite3_bind_parameter_count(Count));
  int64_t N = 0;
  int Rc;
  while ((Rc = sqlite3_step(Count)) == SQLITE_ROW) ++N;
  if (Rc != SQLITE_DONE) RaiseSQLite(Db, SSQLErrorReading);
  FCount = N;
  return FCount;
}

void TDBDataSet::InternalOpen() {
  FCount = -1;
  FReadError.clear();
  FDb = OpenForEditing(FDatabaseName);
  FOwner = TDbThread::MineShared();
  FOwner->Open.push_back(this);
  if ((FFile = TDbFile::Of(FDb))) FFile->Opened();
  sqlite3_progress_handler(FDb, 1000, BetweenSteps, this);
  // Asked where the select will read: at a read moment, its connection holds the file already, and
  // another program waiting to write keeps a new read of the file waiting until the moment ends.
  sqlite3* Db = ReadingDb();
  if (InStep(Db)) throw EDatabaseError(SDataSetBusy);
  BeforeSelect(Db);
  PrepareSelect();
  const int Hidden = HiddenColumns();
  const int Cols = sqlite3_column_count(FStmt) - Hidden;
  SetHiddenColumns(Hidden);
  DescribeEditing();

  // Names and declared types before the first step: a statement that has no
  // records is released by that step.
  FieldDefs().Clear();
  std::vector<bool> Untyped(static_cast<size_t>(Cols));
  FColumnRules.clear();
  for (int I = 0; I < Cols; ++I) FColumnRules.push_back(ColumnRuleOf(FStmt, I));
  for (int I = 0; I < Cols; ++I) {
    const char* Name = sqlite3_column_name(FStmt, I);
    const char* Decl = sqlite3_column_decltype(FStmt, I);
    int Size = 0;
    TFieldType T = FieldTypeOfDeclared(Decl ? Decl : "", Size);
    Untyped[static_cast<size_t>(I)] = T == ftUnknown;
    FieldDefs().Add(Name ? Name : "", T, Size);
  }
  Records().Reset(Cols + Hidden);
  const bool HasRow = StepRow();
  TFieldDefs Defs;
  for (int I = 0; I < Cols; ++I) {
    TFieldDef D = FieldDefs().Items(I);
    if (Untyped[static_cast<size_t>(I)]) {
      TDbValueKind K = HasRow ? Records().Cell(0, I).Kind : TDbValueKind::Null;
      D.DataType = K == TDbValueKind::Integer ? ftInteger
                   : K == TDbValueKind::Float ? ftFloat
                   : K == TDbValueKind::Blob  ? ftBlob
                                              : ftString;
    }
    Defs.Add(D.Name, D.DataType, D.Size);
  }
  FieldDefs() = Defs;
}

void TDBDataSet::InternalClose() {
  FCount = -1;
  FReadError.clear();
  DropStatement();
  FSnapshot.reset();
  FReadMoment = FReadInTransaction = 0;
  if (FOwner) std::erase(std::exchange(FOwner, nullptr)->Open, this);
  sqlite3_close(FDb);
  FDb = nullptr;
  // The last data set of the thread over the file drops the transaction it left open.
  if (FFile) std::exchange(FFile, nullptr)->Closed();
}

bool TDBDataSet::StepRow() {
  // SQLite runs a statement stepped after an error again from its first row: a failed reading
  // stays failed instead, and lets go of the file.
  if (!FReadError.empty()) throw EDatabaseError(FReadError);
  if (!FStmt) return false;
  // A statement not yet stepping at a moment whose file was let go: the moment takes it again first.
  if (TDbReadMoment* M = FReadMoment && !sqlite3_stmt_busy(FStmt) ? TDbReadMoment::Alive(FReadMoment) : nullptr) {
    sqlite3* Db = sqlite3_db_handle(FStmt);
    if (TDbReadMoment::TReader* R = M->ReaderThrough(Db); R && R->State == TDbReadMoment::TState::LetGo)
      M->TakeAgain(*R, M->LabelOf(this));
  }
  int Rc;
  {
    // A window's messages handled during the step must not use its connection meanwhile.
    TStepOn Step(sqlite3_db_handle(FStmt));
    TStoppable Stoppable(std::exchange(FFirstStep, false));
    Rc = sqlite3_step(FStmt);
  }
  if (Rc == SQLITE_DONE) {
    // Done: release the statement and its read lock now, not at Close.
    DropStatement();
    return false;
  }
  if (Rc != SQLITE_ROW) {
    sqlite3* Db = sqlite3_db_handle(FStmt);
    FReadError = SQLiteMessage(Db, SSQLErrorReading);
    DropStatement();
    // Stopped by its user (a wait scope): quietly, and the reading stays stopped.
    if (Rc == SQLITE_INTERRUPT || WaitStopped(Db, Rc)) Abort();
    throw EDatabaseError(FReadError);
  }
  TRecordStore& R = Records();
  int Cols = R.Columns();
  for (int I = 0; I < Cols; ++I) {
    switch (sqlite3_column_type(FStmt, I)) {
      case SQLITE_INTEGER: R.PutInteger(sqlite3_column_int64(FStmt, I)); break;
      case SQLITE_FLOAT: R.PutFloat(sqlite3_column_double(FStmt, I)); break;
      case SQLITE_TEXT: {
        const unsigned char* T = sqlite3_column_text(FStmt, I);
        R.PutBytes(TDbValueKind::Text, T, static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
        break;
      }
      case SQLITE_BLOB: {
        const void* B = sqlite3_column_blob(FStmt, I);
        R.PutBytes(TDbValueKind::Blob, B, static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
        break;
      }
      default: R.PutNull(); break;
    }
  }
  return true;
}

bool TDBDataSet::FetchRecord() { return StepRow(); }

// ---- TTable

const TClassInfo& TTable::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TTable>("TTable", &TDBDataSet::StaticClassInfo())
      .Prop("TableName", &TTable::TableName, &TTable::SetTableName);
  return Info;
}

TTable::TTable(TComponent* AOwner) : TDBDataSet(AOwner) {}

void TTable::SetTableName(const std::string& V) {
  CheckInactive();
  FTableName = V;
}

std::string TTable::SelectSQL() const {
  if (FTableName.empty()) throw EDatabaseError(STableNameMissing);
  return "SELECT *" + (FRowId.empty() ? std::string() : ", " + FRowId) + " FROM " + QuoteSQLName(FTableName);
}

// ---- TQuery

const TClassInfo& TQuery::StaticClassInfo() {
  // SQL is a list of lines here, not yet a streamed string list: not published.
  static const TClassInfo Info = TClassDef<TQuery>("TQuery", &TDBDataSet::StaticClassInfo());
  return Info;
}

TQuery::TQuery(TComponent* AOwner) : TDBDataSet(AOwner) {}

void TQuery::SetSQL(const std::vector<std::string>& Lines) {
  Close();
  FSQL = Lines;
  TParams Old;
  std::swap(Old, FParams);
  for (const std::string& Name : ParseSQLParamNames(SQLText())) FParams.CreateParam(ftUnknown, Name);
  FParams.AssignValues(Old);
}

std::string TQuery::SQLText() const {
  std::string S;
  for (const std::string& L : FSQL) {
    S += L;
    S += '\n';
  }
  return S;
}

void TQuery::SetSQLText(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t P = 0;
  while (P < Text.size()) {
    size_t E = Text.find('\n', P);
    if (E == std::string::npos) E = Text.size();
    std::string L = Text.substr(P, E - P);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Lines.push_back(std::move(L));
    P = E + 1;
  }
  SetSQL(Lines);
}

std::string TQuery::SourceIdentity() const {
  std::string S = TDBDataSet::SourceIdentity();
  for (int I = 0; I < FParams.Count(); ++I) {
    const TParam& P = *FParams[I];
    const TDbValue& V = P.Value();
    S += '\n' + P.Name() + '\x1f' + std::to_string(P.DataType()) + '\x1f' + std::to_string(static_cast<int>(V.Kind)) +
         '\x1f' + std::to_string(V.I) + '\x1f';
    S.append(reinterpret_cast<const char*>(&V.F), sizeof V.F);
    S += '\x1f' + std::to_string(V.S.size()) + '\x1f' + V.S;
  }
  return S;
}

void TQuery::BindParams(sqlite3_stmt* Stmt, int Count) const {
  for (int I = 1; I <= Count; ++I) {
    const char* Raw = sqlite3_bind_parameter_name(Stmt, I);
    if (!Raw || Raw[0] != ':') throw EDatabaseError(SUnnamedParam);
    TParam* P = FParams.ParamByName(Raw + 1);
    const TDbValue& V = P->Value();
    int Rc;
    if (V.Kind == TDbValueKind::Null) {
      Rc = sqlite3_bind_null(Stmt, I);
    } else {
      std::string Text;
      bool AsText = false;
      switch (P->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
          Rc = sqlite3_bind_int64(Stmt, I, P->DataType() == ftBoolean ? (P->AsBoolean() ? 1 : 0) : P->AsInteger());
          break;
        case ftFloat:
        case ftCurrency:
        case ftBCD: Rc = sqlite3_bind_double(Stmt, I, P->AsFloat()); break;
        case ftDate:
        case ftTime:
        case ftDateTime:
          if (V.Kind == TDbValueKind::Text) {
            Text = V.S;
          } else {
            TDateTime D = P->AsDateTime();
            Text = P->DataType() == ftDate ? DateToIso(D) : P->DataType() == ftTime ? TimeToIso(D) : DateTimeToIso(D);
          }
          AsText = true;
          Rc = SQLITE_OK;
          break;
        case ftBlob:
        case ftGraphic:
          Rc = sqlite3_bind_blob64(Stmt, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT);
          break;
        case ftString:
        case ftMemo:
          Text = P->AsString();
          AsText = true;
          Rc = SQLITE_OK;
          break;
        default:  // no type: as the value came
          if (V.Kind == TDbValueKind::Integer)
            Rc = sqlite3_bind_int64(Stmt, I, V.I);
          else if (V.Kind == TDbValueKind::Float)
            Rc = sqlite3_bind_double(Stmt, I, V.F);
          else if (V.Kind == TDbValueKind::Blob)
            Rc = sqlite3_bind_blob64(Stmt, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT);
          else {
            Text = V.S;
            AsText = true;
            Rc = SQLITE_OK;
          }
          break;
      }
      if (AsText) Rc = sqlite3_bind_text64(Stmt, I, Text.data(), Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (Rc != SQLITE_OK) RaiseSQLite(sqlite3_db_handle(Stmt), Format(SSQLErrorInParam, {P->Name()}));
  }
}

void TQuery::ExecSQL() {
  // Inside the application's transaction on the file, the statements are part of it, as on one connection.
  const std::shared_ptr<TDbFile> File =
      DatabaseName().empty() ? nullptr : TDbFile::Find(SQLiteFileName(DatabaseName()));
  const bool Own = !File || !File->InTransaction();
  sqlite3* Db = Own ? OpenDatabase(DatabaseName(), true) : File->Writer();
  sqlite3_stmt* Stmt = nullptr;
  // Both handles go, whatever raises.
  TFinally Close([&] {
    sqlite3_finalize(Stmt);
    if (Own) sqlite3_close(Db);
  });
  std::string SQL = SQLText();
  const char* P = SQL.c_str();
  const char* End = P + SQL.size();
  FRowsAffected = 0;
  while (P < End) {
    const char* Tail = nullptr;
    if (sqlite3_prepare_v2(Db, P, static_cast<int>(End - P), &Stmt, &Tail) != SQLITE_OK)
      RaiseSQLite(Db, PrepareFailure(Db, SSQLErrorExecuting));
    P = Tail;
    if (!Stmt) continue;  // only blanks or comments left
    BindParams(Stmt, sqlite3_bind_parameter_count(Stmt));
    if (!sqlite3_stmt_readonly(Stmt)) LetGoBeforeWrite(Db, SSQLErrorExecuting);
    int Rc;
    while ((Rc = sqlite3_step(Stmt)) == SQLITE_ROW) {
    }
    if (Rc != SQLITE_DONE) RaiseSQLite(Db, SSQLErrorExecuting);
    FRowsAffected = sqlite3_changes64(Db);
    sqlite3_finalize(Stmt);
    Stmt = nullptr;
  }
}
