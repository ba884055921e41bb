// TDbReadMoment: the read moment a report's run owns and binds its data sets to, and the copy of a
// file it reads on from once this thread writes to the file under the rollback journal.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TempFiles.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"

namespace {
std::atomic<uint64_t> GReadMoments{0};
// The moments alive in the process, each used by the thread that made it.
std::mutex GMomentsLock;
std::vector<TDbReadMoment*> GMoments;
}  // namespace

TDbReadMoment::TDbReadMoment() : FSerial(++GReadMoments), FThread(std::this_thread::get_id()) {
  std::lock_guard<std::mutex> Guard(GMomentsLock);
  GMoments.push_back(this);
}

TDbReadMoment::~TDbReadMoment() {
  {
    std::lock_guard<std::mutex> Guard(GMomentsLock);
    std::erase(GMoments, this);
  }
  // Each reading goes on from the spool from now on; its file is let go below. A data set bound to
  // another moment before reads at that one again while it lives.
  for (auto It = FBound.rbegin(); It != FBound.rend(); ++It) {
    It->D->LeaveMoment(this);
    It->D->FMoment = Alive(It->Before) ? It->Before : nullptr;
  }
  for (const TReader& R : FReaders) {
    TDBDataSet::Exec(R.Db, "COMMIT");
    sqlite3_close(R.Db);
  }
}

bool TDbReadMoment::Alive(const TDbReadMoment* M) {
  if (!M) return false;
  std::lock_guard<std::mutex> Guard(GMomentsLock);
  return std::ranges::find(GMoments, M) != GMoments.end();
}

void TDbReadMoment::CheckNotChanging(const TDataSet* D, std::string_view Label) {
  if (D && (D->State() == dsEdit || D->State() == dsInsert))
    throw EDatabaseError(Format(SRecordBeingChanged, {Label.empty() ? D->Name() : std::string(Label)}));
}

void TDbReadMoment::Bind(TDataSet* D, std::string_view Label) {
  if (!D) return;
  CheckNotChanging(D, Label);
  auto* B = dynamic_cast<TDBDataSet*>(D);
  if (!B || B->FMoment == this) return;
  FBound.push_back({B, B->FMoment});
  B->FMoment = this;
  // A select half read on the data set's own connection, outside a transaction, with no step of it
  // under way.
  if (B->FStmt && sqlite3_db_handle(B->FStmt) == B->FDb && sqlite3_stmt_busy(B->FStmt) &&
      sqlite3_get_autocommit(B->FDb) && B->FReadError.empty() && !TDBDataSet::InStep(B->FDb) && Adopt(B))
    B->FReadMoment = FSerial;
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
    if (sqlite3_open_v2(SQLiteFileName(B.D->DatabaseName()).c_str(), &Probe, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
      try {
        Begin(Probe);
      } catch (const EDatabaseError&) {
      }
    }
    sqlite3_close(Probe);
  }
}

void TDbReadMoment::Forget(TDBDataSet* D) {
  // Only this thread's moments: another thread's are its own to change.
  const auto Me = std::this_thread::get_id();
  std::lock_guard<std::mutex> Guard(GMomentsLock);
  for (TDbReadMoment* M : GMoments)
    if (M->FThread == Me) std::erase_if(M->FBound, [D](const TBound& B) { return B.D == D; });
}

TDbReadMoment::TReader* TDbReadMoment::ReaderOf(const std::string& File) {
  auto R = std::ranges::find_if(FReaders, [&](const TReader& T) { return T.File == File; });
  return R == FReaders.end() ? nullptr : &*R;
}

bool TDbReadMoment::ReadsThrough(sqlite3* Db) const {
  return Db && std::ranges::any_of(FReaders, [Db](const TReader& R) { return R.Db == Db; });
}

sqlite3* TDbReadMoment::ConnectionFor(TDBDataSet* D) {
  const std::string File = TDBDataSet::FileOf(D->FDb);
  if (File.empty()) return D->FDb;
  if (TReader* R = ReaderOf(File)) return R->Db;
  return Begin(D->FDb).Db;
}

TDbReadMoment::TReader& TDbReadMoment::Begin(sqlite3* Named) {
  const std::string File = TDBDataSet::FileOf(Named);
  if (TReader* R = ReaderOf(File)) return *R;
  sqlite3* Db = nullptr;
  if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw EDatabaseError(Format(SDatabaseOpenError, {File, Msg}));
  }
  TOnException Close([Db] { sqlite3_close(Db); });
  TDBDataSet::WatchLongWork(Db);
  // A sort read at the moment handles a window's messages as one read on a data set's own connection.
  sqlite3_progress_handler(Db, 1000, TDBDataSet::BetweenSteps, nullptr);
  TDBDataSet::Exec(Db, "PRAGMA query_only = 1");
  // The read begins here, not at the first select that steps.
  if (TDBDataSet::Exec(Db, "BEGIN; SELECT count(*) FROM sqlite_schema") != SQLITE_OK) TDBDataSet::RaiseSQLite(Db, SSQLErrorReading);
  FReaders.push_back({File, Db, TDBDataSet::JournalOf(Db) == TDBDataSet::TJournal::Wal, false});
  return FReaders.back();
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

namespace {
// A copy of the file Source reads, as its read transaction shows it, in a file of the temporary
// folder, on a connection reading it inside a read transaction of its own. The file has no name
// once that read began: it goes with the connection, whatever ends the program.
sqlite3* CopyAsRead(sqlite3* Source, const std::string& File) {
  auto Failed = [&](const std::string& Why) {
    return EDatabaseError(Format(SMomentCopyError, {File, GetTempPath(), Why}));
  };
  // A copy past the process's file size limit (ulimit -f) would end the program (SIGXFSZ): it fails
  // as a full disk does.
  int64_t Pages = 0, PageSize = 0;
  sqlite3_stmt* S = nullptr;
  for (auto [Pragma, Out] : {std::pair("PRAGMA page_count", &Pages), std::pair("PRAGMA page_size", &PageSize)}) {
    if (sqlite3_prepare_v2(Source, Pragma, -1, &S, nullptr) == SQLITE_OK && sqlite3_step(S) == SQLITE_ROW)
      *Out = sqlite3_column_int64(S, 0);
    sqlite3_finalize(S);
  }
  if (rlimit Limit{}; getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
                      static_cast<uint64_t>(Pages * PageSize) > Limit.rlim_cur)
    throw Failed(SysErrorMessage(EFBIG));
  std::string Path = GetTempPath() + "morXXXXXX.db";
  const int Fd = ::mkostemps(Path.data(), 3, O_CLOEXEC);
  if (Fd < 0) throw Failed(SysErrorMessage(errno));
  ::close(Fd);
  TFinally Remove([&] { ::unlink(Path.c_str()); });
  sqlite3* Db = nullptr;
  if (sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw Failed(Msg);
  }
  TOnException Close([Db] { sqlite3_close(Db); });
  // Nothing to recover if the program stops in the middle: the copy is of no use then.
  sqlite3_exec(Db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  sqlite3_backup* Backup = sqlite3_backup_init(Db, "main", Source, "main");
  if (!Backup) throw Failed(sqlite3_errmsg(Db));
  const int Rc = sqlite3_backup_step(Backup, -1);
  sqlite3_backup_finish(Backup);
  if (Rc != SQLITE_DONE) throw Failed(sqlite3_errstr(Rc));
  sqlite3_exec(Db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
  if (sqlite3_exec(Db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw Failed(sqlite3_errmsg(Db));
  return Db;
}
}  // namespace

void TDbReadMoment::LetGo(const std::string& File) {
  TReader* R = ReaderOf(File);
  if (!R || R->Wal || R->Copy) return;
  for (const TBound& B : FBound)
    if (TDBDataSet::FileOf(B.D->StatementDb()) == File) B.D->LeaveMoment(this);
  // Under the rollback journal the file holds what the moment reads until its read ends: nobody
  // could write meanwhile.
  sqlite3* Copy = CopyAsRead(R->Db, File);
  TDBDataSet::WatchLongWork(Copy);
  sqlite3_progress_handler(Copy, 1000, TDBDataSet::BetweenSteps, nullptr);
  TDBDataSet::Exec(R->Db, "COMMIT");
  sqlite3_close(R->Db);
  R->Db = Copy;
  R->Copy = true;
}

std::vector<TDbReadMoment*> TDbReadMoment::Reading(const std::string& File) {
  std::vector<TDbReadMoment*> Moments;
  const auto Me = std::this_thread::get_id();
  std::lock_guard<std::mutex> Guard(GMomentsLock);
  for (TDbReadMoment* M : GMoments)
    if (M->FThread == Me && M->ReaderOf(File)) Moments.push_back(M);
  return Moments;
}
