// TDbReadMoment: the read moment a report's run owns and binds its data sets to; under the rollback
// journal its reading of a file is kept (DBKeep.h) once this thread writes to the file.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBFile.h"
#include "platform/data/DBKeep.h"
#include "platform/data/DBTables.h"
#include "platform/data/DBThread.h"
#include "platform/rtl/SysUtils.h"

namespace {
std::atomic<uint64_t> GReadMoments{0};

// The file's version as Db's read sees it: another connection's commit changes it.
int64_t DataVersion(sqlite3* Db) {
  sqlite3_stmt* S = nullptr;
  int64_t V = -1;
  if (sqlite3_prepare_v2(Db, "PRAGMA data_version", -1, &S, nullptr) == SQLITE_OK && sqlite3_step(S) == SQLITE_ROW)
    V = sqlite3_column_int64(S, 0);
  sqlite3_finalize(S);
  return V;
}
}  // namespace

TDbReadMoment::TDbReadMoment() : FSerial(++GReadMoments), FThread(TDbThread::MineShared()) {
  FThread->Moments.push_back(this);
}

TDbReadMoment::~TDbReadMoment() {
  std::erase(FThread->Moments, this);
  std::erase(FThread->Making, this);
  // Each reading goes on from the spool from now on; its file is let go below. A data set bound to
  // other moments reads at the last of them that lives, whatever order they end in.
  for (auto It = FBound.rbegin(); It != FBound.rend(); ++It) {
    It->D->LeaveMoment(this);
    std::erase_if(It->D->FBindings, [this](const auto& B) { return B.first == FSerial; });
  }
  for (const TReader& R : FReaders) {
    TDBDataSet::Exec(R.Db, "COMMIT");
    sqlite3_close(R.Db);
  }
}

TDbReadMoment* TDbReadMoment::Alive(uint64_t Serial) {
  for (TDbReadMoment* M : TDbThread::Mine().Moments)
    if (M->FSerial == Serial) return M;
  return nullptr;
}

void TDbReadMoment::StartMaking() {
  ++FMaking;
  FWaiting = false;
  FThread->Making.push_back(this);
}

void TDbReadMoment::StopMaking() {
  if (FMaking == 0) return;
  --FMaking;
  auto It = std::ranges::find(FThread->Making.rbegin(), FThread->Making.rend(), this);
  if (It != FThread->Making.rend()) FThread->Making.erase(std::next(It).base());
}

bool TDbReadMoment::ReadsNow(const TDataSet* D) {
  const auto* B = dynamic_cast<const TDBDataSet*>(D);
  const TDbReadMoment* M = B ? B->BoundMoment() : nullptr;
  return M && M->FMaking > 0;
}

void TDbReadMoment::CheckNotChanging(const TDataSet* D, std::string_view Label) {
  if (D && (D->State() == dsEdit || D->State() == dsInsert))
    throw EDatabaseError(Format(SRecordBeingChanged, {Label.empty() ? D->Name() : std::string(Label)}));
}

void TDbReadMoment::Bind(TDataSet* D, std::string_view Label) {
  if (!D) return;
  CheckNotChanging(D, Label);
  auto* B = dynamic_cast<TDBDataSet*>(D);
  if (!B) return;
  const TDbReadMoment* Now = B->BoundMoment();
  if (Now == this || (Now && Now->FMaking > 0)) return;
  // Bound before and since bound to another: it reads at this one again, the last to bind it.
  std::erase_if(B->FBindings, [this](const auto& Binding) { return Binding.first == FSerial; });
  if (std::ranges::none_of(FBound, [B](const TBound& Bound) { return Bound.D == B; }))
    FBound.push_back({B, Label.empty() ? B->Name() : std::string(Label)});
  B->FBindings.emplace_back(FSerial, this);
  // A select half read on the data set's own connection, outside a transaction, with no step of it
  // under way.
  if (B->FStmt && sqlite3_db_handle(B->FStmt) == B->FDb && sqlite3_stmt_busy(B->FStmt) &&
      sqlite3_get_autocommit(B->FDb) && B->FReadError.empty() && !TDBDataSet::InStep(B->FDb) && Adopt(B))
    B->ReadingOn(B->FDb, this);
}

const std::string& TDbReadMoment::LabelOf(const TDBDataSet* D) const {
  for (const TBound& B : FBound)
    if (B.D == D) return B.Label;
  return D->Name();
}

void TDbReadMoment::BeginReading() {
  for (const TBound& B : FBound) {
    if (B.D->FDb) {
      ConnectionFor(B.D);
      continue;
    }
    // A file that will not open is left to the data set's own opening, which says so where it is.
    if (B.D->DatabaseName().empty()) continue;
    sqlite3* Probe = nullptr;
    if (sqlite3_open_v2(SQLiteFileName(B.D->DatabaseName()).c_str(), &Probe, SQLITE_OPEN_READWRITE, DbKeep::Vfs()) ==
        SQLITE_OK) {
      try {
        Begin(Probe);
      } catch (const EDatabaseError&) {
        // Said by the data set's opening (a lock the moment waited for is not waited for again).
      }
    }
    sqlite3_close(Probe);
  }
}

void TDbReadMoment::Forget(TDBDataSet* D) {
  // Only this thread's moments: another thread's are its own to change.
  for (TDbReadMoment* M : TDbThread::Mine().Moments) std::erase_if(M->FBound, [D](const TBound& B) { return B.D == D; });
}

TDbReadMoment::TReader* TDbReadMoment::ReaderOf(const std::string& File) {
  auto R = std::ranges::find_if(FReaders, [&](const TReader& T) { return T.File == File; });
  return R == FReaders.end() ? nullptr : &*R;
}

TDbReadMoment::TReader* TDbReadMoment::ReaderThrough(sqlite3* Db) {
  auto R = std::ranges::find_if(FReaders, [&](const TReader& T) { return T.Db == Db; });
  return R == FReaders.end() ? nullptr : &*R;
}

bool TDbReadMoment::ReadsThrough(sqlite3* Db) const {
  return Db && std::ranges::any_of(FReaders, [Db](const TReader& R) { return R.Db == Db; });
}

sqlite3* TDbReadMoment::ConnectionFor(TDBDataSet* D) {
  const std::string File = TDBDataSet::FileOf(D->FDb);
  if (File.empty()) return D->FDb;
  TReader* R = ReaderOf(File);
  if (!R) return Begin(D->FDb).Db;
  if (R->State == TState::LetGo) TakeAgain(*R, LabelOf(D));
  if (R->State == TState::Lost) throw EDatabaseError(Format(SMomentLost, {LabelOf(D), R->Error}));
  return R->Db;
}

TDbReadMoment::TReader& TDbReadMoment::Begin(sqlite3* Named) {
  const std::string File = TDBDataSet::FileOf(Named);
  if (TReader* R = ReaderOf(File)) return *R;
  sqlite3* Db = nullptr;
  if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE, DbKeep::Vfs()) != SQLITE_OK) {
    std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw EDatabaseError(Format(SDatabaseOpenError, {File, Msg}));
  }
  TOnException Close([Db] { sqlite3_close(Db); });
  TDBDataSet::WatchRunLongWork(Db, this);
  // A sort read at the moment handles a window's messages as one read on a data set's own connection.
  sqlite3_progress_handler(Db, 1000, TDBDataSet::BetweenSteps, nullptr);
  // Every page read through the file layer, where a kept reading finds its pages.
  TDBDataSet::Exec(Db, "PRAGMA query_only = 1; PRAGMA mmap_size = 0");
  // The read begins here, not at the first select that steps.
  if (TDBDataSet::Exec(Db, "BEGIN; SELECT count(*) FROM sqlite_schema") != SQLITE_OK) TDBDataSet::RaiseSQLite(Db, SSQLErrorReading);
  const bool Wal = TDBDataSet::JournalOf(Db) == TDBDataSet::TJournal::Wal;
  if (!Wal) DbKeep::Reader(Db);
  TReader R{File, Db, Wal, TState::Reading, 0, {}, {}, {}};
  DbKeep::IdentityOf(File, R.Id);
  if (std::shared_ptr<TDbFile> Known = TDbFile::Of(Db)) R.Snapshot = std::make_shared<TDbFileSnapshot>(std::move(Known));
  FReaders.push_back(std::move(R));
  return FReaders.back();
}

void TDbReadMoment::TakeAgain(TReader& R, const std::string& Label) {
  if (DbKeep::Kept(R.Db)) {
    // Kept (this thread wrote to the file): its transaction stays, the lock is taken again.
    std::string Why;
    if (TDBDataSet::WhileBusy(R.Db, this, [&] { return DbKeep::TakeAgain(R.Db, Why); }, Why) == SQLITE_OK) {
      R.State = TState::Reading;
      return;
    }
    R.State = TState::Lost;
    R.Error = Why;
    throw EDatabaseError(Format(SMomentLost, {Label, R.Error}));
  }
  if (TDBDataSet::Exec(R.Db, "BEGIN; SELECT count(*) FROM sqlite_schema") != SQLITE_OK) {
    const std::string Message = TDBDataSet::SQLiteMessage(R.Db, SSQLErrorReading);
    if (!sqlite3_get_autocommit(R.Db)) TDBDataSet::Exec(R.Db, "COMMIT");
    throw EDatabaseError(Format(SMomentLost, {Label, Message}));
  }
  if (DataVersion(R.Db) == R.DataVersion) {
    R.State = TState::Reading;
    return;
  }
  TDBDataSet::Exec(R.Db, "COMMIT");
  R.State = TState::Lost;
  R.Error = Format(SMomentFileWritten, {R.File});
  throw EDatabaseError(Format(SMomentLost, {Label, R.Error}));
}

void TDbReadMoment::LetGoOf(TReader& R) {
  if (R.Wal || R.State != TState::Reading) return;
  if (DbKeep::Kept(R.Db)) {
    // A statement still stepping would read the file let go.
    for (sqlite3_stmt* S = sqlite3_next_stmt(R.Db, nullptr); S; S = sqlite3_next_stmt(R.Db, S))
      if (sqlite3_stmt_busy(S)) return;
    DbKeep::LetGo(R.Db);
    R.State = TState::LetGo;
    return;
  }
  R.DataVersion = DataVersion(R.Db);
  // A statement still stepping would keep the read (a count, a select of another data set's): the read
  // stays then, as it would for the run.
  if (TDBDataSet::Exec(R.Db, "COMMIT") == SQLITE_OK && sqlite3_get_autocommit(R.Db)) R.State = TState::LetGo;
}

void TDbReadMoment::LetGoOfFiles(const std::function<void()>& Between, bool Making) {
  if (FMaking != (Making ? 1 : 0)) return;
  for (size_t I = 0; I < FBound.size(); ++I) FBound[I].D->LeaveMoment(this, Between);
  for (TReader& R : FReaders) LetGoOf(R);
  if (!Making) FWaiting = true;
}

void TDbReadMoment::Abandon() {
  if (FMaking > 0) return;
  for (const TBound& B : FBound) B.D->StopReading(this, B.Label);
  for (TReader& R : FReaders) LetGoOf(R);
  FWaiting = true;
}

bool TDbReadMoment::Adopt(TDBDataSet* D) {
  sqlite3* Own = D->FDb;
  const std::string File = TDBDataSet::FileOf(Own);
  if (File.empty() || ReaderOf(File)) return false;
  // The select's read is of the file's latest state exactly when its connection may take the write
  // lock: SQLite refuses it to a read of an earlier state. Held, it keeps every writer out while the
  // moment's own read begins, at that same state. Taken without waiting: a busy file is read anew.
  sqlite3_busy_handler(Own, nullptr, nullptr);
  TDBDataSet::Exec(Own, "PRAGMA query_only = 0");
  const int Rc = TDBDataSet::Exec(Own, "BEGIN IMMEDIATE");
  TFinally Restore([Own] {
    // Nothing was written. Its end leaves the select its read (a commit would need the file to
    // itself under the rollback journal, which the moment's read keeps).
    if (!sqlite3_get_autocommit(Own)) TDBDataSet::Exec(Own, "ROLLBACK");
    TDBDataSet::Exec(Own, "PRAGMA query_only = 1");
    TDBDataSet::WatchLongWork(Own);
  });
  if (Rc != SQLITE_OK) return false;
  Begin(Own);
  return true;
}

void TDbReadMoment::LetGo(const std::vector<DbKeep::TIdentity>& Files) {
  for (TReader& R : FReaders) {
    if (R.Wal || R.State == TState::Lost || std::ranges::find(Files, R.Id) == Files.end()) continue;
    // A page the reading needed could not be kept: the write is refused with that error, at once.
    if (std::string Failed = DbKeep::Failure(R.Db); !Failed.empty()) throw EDatabaseError(Failed);
    // Let go while the run waits: read again inside its transaction, it is kept and let go as it was.
    // Written by another connection meanwhile, the moment lost that file already: the write goes on.
    if (R.State == TState::LetGo && !DbKeep::Kept(R.Db)) {
      try {
        TakeAgain(R, {});
      } catch (const EDatabaseError&) {
        continue;
      }
      DbKeep::LetGo(R.Db);
      R.State = TState::LetGo;
    }
  }
}
