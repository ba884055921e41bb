#pragma once
// What one thread holds of its databases (internal to the data library): the data sets it opened, the
// files they read, its read moments, the connections inside a step of SQLite, its wait scope and its
// waits for a lock. Each thread asks only its own: nothing of another thread's is read here.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3;
class TDBDataSet;
class TDbFile;
class TDbReadMoment;
class TDBWaitScope;

// A connection of a run's read moment: Spent is what the run waited for locks so far.
struct TDbRunWait {
  sqlite3* Db;
  int64_t* Spent;
};

struct TDbThread {
  // The data sets open on the thread.
  std::vector<TDBDataSet*> Open;
  // The files the thread's data sets and moments know (DBFile.h).
  std::vector<std::weak_ptr<TDbFile>> Files;
  // The read moments alive on the thread, oldest first.
  std::vector<TDbReadMoment*> Moments;
  // The moments whose runs are making pages now, innermost last: a run started from one of their
  // events reads at the innermost.
  std::vector<TDbReadMoment*> Making;
  // The connections inside a step of SQLite, innermost last.
  std::vector<sqlite3*> InStep;
  TDBWaitScope* WaitScope = nullptr;
  // The step under way may be stopped by the wait scope.
  bool StoppableStep = false;
  // The connection whose last wait for a lock ended because the wait scope asked to stop, not
  // because the wait ran out; and the one whose last wait ran its whole time, and how long it waited.
  sqlite3* LockWaitStopped = nullptr;
  sqlite3* LockWaitRanOut = nullptr;
  int LockWaitedSeconds = 0;
  // The wait for a lock under way.
  std::chrono::steady_clock::time_point WaitSince;
  int64_t SleptMs = 0;

  // This thread's; kept alive by what still names it (a data set closed after its thread ended).
  static TDbThread& Mine() { return *MineShared(); }
  static const std::shared_ptr<TDbThread>& MineShared() {
    thread_local const std::shared_ptr<TDbThread> T = std::make_shared<TDbThread>();
    return T;
  }
};
