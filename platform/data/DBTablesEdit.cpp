// Writing the records of tables and queries: which row a record is, and the one statement that
// writes it.
#include <sqlite3.h>

#include <algorithm>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBFile.h"
#include "platform/data/DBTables.h"
#include "platform/data/DBThread.h"
#include "platform/rtl/LocaleCase.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Prepares SQL into S: false where SQLite refuses the text itself (SQLITE_ERROR: a name that reads
// nothing there). Any other failure, the database locked by another program above all, tells
// nothing about the text and is raised as it is.
bool Prepare(sqlite3* Db, const std::string& SQL, sqlite3_stmt*& S) {
  const int Rc = sqlite3_prepare_v2(Db, SQL.c_str(), static_cast<int>(SQL.size()), &S, nullptr);
  if (Rc == SQLITE_OK && S) return true;
  if (Rc == SQLITE_OK || (Rc & 0xff) == SQLITE_ERROR) return false;
  throw EDatabaseError(TDBDataSet::SQLiteMessage(Db, SSQLErrorReading));
}

// The name that reads the rowid of the table From (quoted), and the origin SQLite gives that
// column: "rowid", or the INTEGER PRIMARY KEY column that is the rowid. A name the table uses for
// a column of its own reads that column, so the first of the three names it leaves free is taken.
// False for a view, a table without rowid, or a rowid that cannot be told from a column; raises
// where SQLite cannot answer (a lock), which must not pass for a select without rowid.
bool RowIdOf(sqlite3* Db, const std::string& From, std::string& Name, std::string& Origin) {
  sqlite3_stmt* S = nullptr;
  TFinally Free([&] { sqlite3_finalize(S); });
  const std::string All = "SELECT * FROM " + From;
  if (!Prepare(Db, All, S)) return false;
  std::vector<std::string> Columns;
  for (int I = 0; I < sqlite3_column_count(S); ++I)
    if (const char* C = sqlite3_column_name(S, I)) Columns.emplace_back(C);
  auto Taken = [&](std::string_view N) {
    for (const std::string& C : Columns)
      if (SameTextAscii(C, N)) return true;
    return false;
  };
  for (const char* Candidate : {"rowid", "oid", "_rowid_"}) {
    if (Taken(Candidate)) continue;
    sqlite3_finalize(S);
    S = nullptr;
    const std::string One = std::string("SELECT ") + Candidate + " FROM " + From;
    if (!Prepare(Db, One, S)) return false;
    const char* O = sqlite3_column_origin_name(S, 0);
    if (!O) return false;  // a view's rowid is no row of a table
    // Without an INTEGER PRIMARY KEY the origin is "rowid": a column of that name would read as it.
    if (Taken(O) && SameTextAscii(O, "rowid") && !SameTextAscii(Candidate, "rowid")) return false;
    Name = Candidate;
    Origin = O;
    return true;
  }
  return false;
}

int Bind(sqlite3_stmt* S, int I, const TDbValue& V) {
  switch (V.Kind) {
    case TDbValueKind::Null: return sqlite3_bind_null(S, I);
    case TDbValueKind::Integer: return sqlite3_bind_int64(S, I, V.I);
    case TDbValueKind::Float: return sqlite3_bind_double(S, I, V.F);
    case TDbValueKind::Text: return sqlite3_bind_text64(S, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    case TDbValueKind::Blob: return sqlite3_bind_blob64(S, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT);
  }
  return SQLITE_MISUSE;
}

}  // namespace

sqlite3* TDBDataSet::OpenForEditing(const std::string& Path) {
  if (Path.empty()) throw EDatabaseError(SDatabaseNameMissing);
  sqlite3* Db = nullptr;
  // Read-write only where the file allows it; never made here.
  if (sqlite3_open_v2(SQLiteFileName(Path).c_str(), &Db, SQLITE_OPEN_READWRITE, DbKeep::Vfs()) != SQLITE_OK) {
    std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw EDatabaseError(Format(SDatabaseOpenError, {Path, Msg}));
  }
  WatchLongWork(Db);
  // A select that writes (INSERT ... RETURNING, a pragma that sets) fails instead of writing.
  sqlite3_exec(Db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  return Db;
}

void TDBDataSet::DescribeEditing() {
  FTarget = TEditTarget();
  const int Cols = sqlite3_column_count(FStmt);
  const int Fields = Cols - HiddenColumns();
  const char* Schema = nullptr;
  const char* Table = nullptr;
  for (int I = 0; I < Cols; ++I) {
    const char* T = sqlite3_column_table_name(FStmt, I);
    if (!T) continue;
    const char* D = sqlite3_column_database_name(FStmt, I);
    if (!Table) {
      Schema = D;
      Table = T;
    } else if (std::string_view(T) != Table || std::string_view(D ? D : "") != (Schema ? Schema : "")) {
      FTarget.Refusal = SNotOneTable;
      return;
    }
  }
  if (!Table) {
    FTarget.Refusal = SNotOneTable;
    return;
  }
  const std::string From = QuoteSQLName(Schema ? Schema : "main") + "." + QuoteSQLName(Table);
  std::string RowId, Origin;
  FTarget.Refusal = SNoRowId;
  // Asked where the select reads (at a read moment, its connection holds the file already).
  if (!RowIdOf(sqlite3_db_handle(FStmt), From, RowId, Origin)) return;
  auto FromTable = [&](int I) {
    const char* T = sqlite3_column_table_name(FStmt, I);
    return T && std::string_view(T) == Table;
  };
  int RowIdColumn = -1;
  for (int I = 0; I < Cols && RowIdColumn < 0; ++I) {
    const char* O = sqlite3_column_origin_name(FStmt, I);
    if (FromTable(I) && O && SameTextAscii(O, Origin)) RowIdColumn = I;
  }
  if (RowIdColumn < 0) return;
  FTarget.Columns.resize(static_cast<size_t>(Fields));
  for (int I = 0; I < Fields; ++I)
    if (const char* O = sqlite3_column_origin_name(FStmt, I); O && FromTable(I))
      FTarget.Columns[static_cast<size_t>(I)] = O;
  FTarget.Table = From;
  FTarget.Name = Table;
  FTarget.RowId = RowId;
  FTarget.RowIdColumn = RowIdColumn;
  FTarget.Refusal = nullptr;
}

TField* TDBDataSet::KeyField() const {
  const int Column = FTarget.RowIdColumn;
  return Active() && Column >= 0 && Column < FieldCount() ? Fields()[Column] : nullptr;
}

std::string TDBDataSet::ReadOnlyReason() const {
  return FTarget.Refusal ? FTarget.Refusal : TDataSet::ReadOnlyReason();
}

void TDBDataSet::InternalEdit() {
  const TDbCell RowId = CurrentCell(FTarget.RowIdColumn + 1);
  // A row a view or an outer join made up has no rowid to write to.
  if (RowId.Kind != TDbValueKind::Integer) throw EDatabaseError(SNoRowId);
  // Kept apart: the rowid may be a field, which the edit may change.
  FEditRowId = RowId.I;
}

namespace {
// The record's key as the user knows it: its INTEGER PRIMARY KEY field, else its rowid.
std::string KeyText(const TField* Key, int64_t RowId) {
  return (Key ? Key->FieldName() : std::string("rowid")) + " = " + std::to_string(RowId);
}
}  // namespace

void TDBDataSet::InternalPost(bool Inserting) {
  if (!CanModify()) throw EDatabaseError(ReadOnlyReason());
  const std::vector<TDbValue>& Values = EditValues();
  std::vector<int> Set;
  for (int I = 0; I < FieldCount(); ++I) {
    if (!EditChanged(I)) continue;
    if (FTarget.Columns[static_cast<size_t>(I)].empty())
      throw EDatabaseError(Format(SFieldReadOnly, {Fields()[I]->FieldName()}));
    Set.push_back(I);
  }
  if (!Inserting && Set.empty()) {  // nothing to write
    FPostedRowId = FEditRowId;
    return;
  }
  auto Column = [this](int I) { return QuoteSQLName(FTarget.Columns[static_cast<size_t>(I)]); };
  std::string SQL;
  if (Inserting && Set.empty()) {
    SQL = "INSERT INTO " + FTarget.Table + " DEFAULT VALUES";
  } else if (Inserting) {
    std::string Names, Marks;
    for (int I : Set) {
      Names += (Names.empty() ? "" : ", ") + Column(I);
      Marks += Marks.empty() ? "?" : ", ?";
    }
    SQL = "INSERT INTO " + FTarget.Table + " (" + Names + ") VALUES (" + Marks + ")";
  } else {
    // Written only where the row holds what the data set showed in each field set: another writer's
    // change since is never written over.
    std::string Assign, Held;
    for (int I : Set) {
      Assign += (Assign.empty() ? "" : ", ") + Column(I) + " = ?";
      Held += " AND " + Column(I) + " IS ?";
    }
    SQL = "UPDATE " + FTarget.Table + " SET " + Assign + " WHERE " + FTarget.RowId + " = ?" + Held;
  }
  SQL += " RETURNING " + FTarget.RowId;

  // One statement: SQLite commits it whole or leaves the table as it was. Inside the application's
  // transaction it goes where the transaction's other writes go.
  sqlite3* Db = FFile && FFile->InTransaction() ? FFile->Writer() : FDb;
  LetGoBeforeWrite(Db, SSQLErrorPosting);
  if (Db == FDb) sqlite3_exec(FDb, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
  sqlite3_stmt* S = nullptr;
  TFinally Done([&] {
    sqlite3_finalize(S);
    if (Db == FDb) sqlite3_exec(FDb, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  });
  if (sqlite3_prepare_v2(Db, SQL.c_str(), static_cast<int>(SQL.size()), &S, nullptr) != SQLITE_OK || !S)
    RaiseSQLite(Db, SSQLErrorPosting);
  int N = 0;
  for (int I : Set)
    if (Bind(S, ++N, Values[static_cast<size_t>(I)]) != SQLITE_OK)
      RaiseSQLite(Db, Format(SSQLErrorInParam, {Fields()[I]->FieldName()}));
  if (!Inserting) {
    if (sqlite3_bind_int64(S, ++N, FEditRowId) != SQLITE_OK) RaiseSQLite(Db, SSQLErrorPosting);
    for (int I : Set)
      if (Bind(S, ++N, EditOriginal()[static_cast<size_t>(I)]) != SQLITE_OK) RaiseSQLite(Db, SSQLErrorPosting);
  }
  bool Written = false;
  auto Write = [&] {
    sqlite3_reset(S);
    Written = false;
    int Rc;
    while ((Rc = sqlite3_step(S)) == SQLITE_ROW) {
      FPostedRowId = sqlite3_column_int64(S, 0);
      Written = true;
    }
    return Rc;
  };
  const int Rc = Db == FDb ? WriteBesideRead(Write) : Write();
  if (Rc != SQLITE_DONE) RaiseSQLite(Db, SSQLErrorPosting);
  if (!Written) RefuseUnwritten(Db, Set);
}

void TDBDataSet::RefuseUnwritten(sqlite3* Db, const std::vector<int>& Set) const {
  // The row went, or a field set holds another value than the data set showed: which one is said.
  std::string SQL;
  for (int I : Set)
    SQL += std::string(SQL.empty() ? "SELECT " : ", ") + QuoteSQLName(FTarget.Columns[static_cast<size_t>(I)]) + " IS ?";
  SQL += " FROM " + FTarget.Table + " WHERE " + FTarget.RowId + " = ?";
  sqlite3_stmt* S = nullptr;
  TFinally Free([&] { sqlite3_finalize(S); });
  if (sqlite3_prepare_v2(Db, SQL.c_str(), static_cast<int>(SQL.size()), &S, nullptr) != SQLITE_OK || !S)
    RaiseSQLite(Db, SSQLErrorPosting);
  int N = 0;
  for (int I : Set) Bind(S, ++N, EditOriginal()[static_cast<size_t>(I)]);
  sqlite3_bind_int64(S, ++N, FEditRowId);
  const std::string Key = KeyText(KeyField(), FEditRowId);
  const int Rc = sqlite3_step(S);
  if (Rc == SQLITE_DONE) throw EDatabaseError(Format(SRecordGone, {SSQLErrorPosting, Key, Label()}));
  if (Rc != SQLITE_ROW) RaiseSQLite(Db, SSQLErrorPosting);
  std::string Field = Fields()[Set.front()]->FieldName();
  for (size_t K = 0; K < Set.size(); ++K)
    if (sqlite3_column_int(S, static_cast<int>(K)) == 0) {
      Field = Fields()[Set[K]]->FieldName();
      break;
    }
  throw EDatabaseError(Format(SRecordChanged, {SSQLErrorPosting, Key, Label(), Field}));
}

std::string TDBDataSet::Label() const {
  if (const TDbReadMoment* M = BoundMoment()) return M->LabelOf(this);
  return Name().empty() ? FTarget.Name : Name();
}

void TDBDataSet::AfterPost(int64_t Hint, int64_t Stood, const std::vector<TDbValue>& Written,
                           const std::vector<bool>& Changed) {
  // Every reading at a moment of this thread shows what was posted where the record stands, whichever
  // data set posted it (DBFile.h). A record inserted is in the file, not in any reading.
  if (Hint >= 0 && FFile) {
    TDbFile::TRow Row;
    for (size_t I = 0; I < Changed.size() && I < FTarget.Columns.size(); ++I)
      if (Changed[I] && !FTarget.Columns[I].empty()) Row.emplace_back(FTarget.Columns[I], Written[I]);
    if (!Row.empty()) FFile->Posted(FTarget.Table, FEditRowId, Row);
  }
  // Bound to a run's read moment, the data set keeps the run's reading, its records and their order, and
  // stays where it stood.
  if (ActiveMoment()) {
    (void)Stood;
    return;
  }
  FCount = -1;
  ReadAgain();
  auto OnPosted = [&] {
    const TDbCell C = CurrentCell(FTarget.RowIdColumn + 1);
    return C.Kind == TDbValueKind::Integer && C.I == FPostedRowId;
  };
  // Mostly an edited record keeps its place and a new one comes last: look there first.
  const int64_t Guess = Hint >= 0 ? Hint : RecordCount() - 1;
  if (Guess >= 0 && MoveTo(Guess) && OnPosted()) return;
  for (First(); !Eof(); Next())
    if (OnPosted()) return;
  // The select leaves the record out now (its condition no longer holds): stand where it was.
  if (Guess < 0 || !MoveTo(Guess)) First();
}

void TDBDataSet::StartTransaction() {
  CheckActive();
  if (!FFile) throw EDatabaseError(Format(SDatabaseOpenError, {FDatabaseName, SDatabaseNameMissing}));
  if (FFile->InTransaction()) throw EDatabaseError(Format(SInTransaction, {FFile->Name()}));
  // A connection of the transaction's own, every write of the thread's data sets over the file going
  // through it until the transaction ends. IMMEDIATE: the write lock now, so the posts to come never
  // fail to upgrade a read lock.
  sqlite3* Db = nullptr;
  if (sqlite3_open_v2(FFile->Name().c_str(), &Db, SQLITE_OPEN_READWRITE, DbKeep::Vfs()) != SQLITE_OK) {
    std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw EDatabaseError(Format(SDatabaseOpenError, {FFile->Name(), Msg}));
  }
  TOnException Close([Db] { sqlite3_close(Db); });
  WatchLongWork(Db);
  sqlite3_progress_handler(Db, 1000, BetweenSteps, nullptr);
  LetGoBeforeWrite(Db, SSQLErrorTransaction);
  if (Exec(Db, "BEGIN IMMEDIATE") != SQLITE_OK) RaiseSQLite(Db, SSQLErrorTransaction);
  FFile->Began(Db);
}

int TDBDataSet::WriteBesideRead(const std::function<int()>& Write) {
  const int Rc = Write();
  // The select's read is the one this connection writes from: under WAL it may be of an earlier
  // state than the file's, which SQLite never writes over, and SQLite does not wait for a lock on
  // behalf of a connection that holds a read. Once the rest of the select is in the spool, the write
  // begins from the file as it is, and waits.
  if ((Rc & 0xff) != SQLITE_BUSY || !FStmt || sqlite3_db_handle(FStmt) != FDb || !sqlite3_stmt_busy(FStmt) ||
      !sqlite3_get_autocommit(FDb) || InStep(FDb))
    return Rc;
  ReleaseRead();
  if (FStmt) return Rc;
  return Write();
}

std::shared_ptr<TDbFile> TDBDataSet::FileInTransaction() const {
  // Closed, the data set still names its file: a parameter query closed between two masters ends the
  // transaction as well as any.
  std::shared_ptr<TDbFile> File = FFile;
  if (!File && !FDatabaseName.empty()) File = TDbFile::Find(SQLiteFileName(FDatabaseName));
  return File && File->InTransaction() ? File : nullptr;
}

void TDBDataSet::Commit() {
  if (const std::shared_ptr<TDbFile> File = FileInTransaction()) EndTransaction(*File, true);
}

void TDBDataSet::Rollback() {
  Cancel();
  if (const std::shared_ptr<TDbFile> File = FileInTransaction()) EndTransaction(*File, false);
}

void TDBDataSet::EndTransaction(TDbFile& File, bool Keep) {
  sqlite3* Db = File.Writer();
  const uint64_t Serial = File.Transaction();
  // The selects read inside the transaction read on from their spool: its connection goes.
  std::vector<TDBDataSet*> Readers;
  for (TDBDataSet* D : TDbThread::Mine().Open)
    if (D->FFile.get() == &File && D->Active() && (D->StatementDb() == Db || D->FReadInTransaction == Serial))
      Readers.push_back(D);
  std::string Failed;
  if (Keep) {
    for (TDBDataSet* D : Readers)
      if (D->StatementDb() == Db) {
        try {
          D->ReleaseRead();
        } catch (const std::exception& E) {
          // Raised again by its next step, as a failed reading is.
          if (D->FReadError.empty()) D->FReadError = E.what();
        }
        D->DropStatement();
      }
    // The file is written here (a full disk shows now): what could not be kept is all dropped. Reads
    // this thread began since the last write would keep it out (rollback journal).
    try {
      LetGoBeforeWrite(Db, SSQLErrorCommitting);
    } catch (const EDatabaseError& E) {
      Failed = E.Message();
    }
    if (Failed.empty() && Exec(Db, "COMMIT") == SQLITE_OK) {
      File.Committed();
      return;
    }
    if (Failed.empty()) Failed = SQLiteMessage(Db, SSQLErrorCommitting);
  }
  for (TDBDataSet* D : Readers) D->DropStatement();
  // SQLite may have dropped the transaction already (a full disk, an I/O error).
  if (!sqlite3_get_autocommit(Db)) Exec(Db, "ROLLBACK");
  File.RolledBack();
  // What was read inside the transaction may hold what was dropped: it is read again. A reading at a
  // run's moment shows the posts that stand (DBFile.h), as it stands.
  for (TDBDataSet* D : std::vector<TDBDataSet*>(TDbThread::Mine().Open))
    if (std::ranges::find(Readers, D) != Readers.end() && D->Active()) {
      D->Cancel();
      D->FCount = -1;
      D->ReadAgain();
    }
  if (!Failed.empty()) throw EDatabaseError(Failed);
}

// ---- TTable

void TTable::BeforeSelect(sqlite3* Db) {
  FRowId.clear();
  if (FTableName.empty()) return;
  std::string Name, Origin;
  if (RowIdOf(Db, QuoteSQLName(FTableName), Name, Origin)) FRowId = Name;
}
