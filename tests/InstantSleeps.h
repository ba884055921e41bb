#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <functional>

// The default VFS with sleeps that return at once and are counted. A wait for a lock counts its
// sleeps (SQLite's busy wait and the data sets' own): it gives up at once, and a test acts at a
// known sleep.
class TInstantSleeps {
public:
  TInstantSleeps() : FBase(sqlite3_vfs_find(nullptr)), FShim(*FBase) {
    Current = this;
    FShim.zName = "mor-instant-sleeps";
    FShim.xSleep = [](sqlite3_vfs*, int Microseconds) {
      ++Current->Count;
      Current->Slept += Microseconds;
      if (Current->OnSleep) Current->OnSleep();
      return Microseconds;
    };
    sqlite3_vfs_register(&FShim, 1);
  }
  ~TInstantSleeps() {
    sqlite3_vfs_unregister(&FShim);
    sqlite3_vfs_register(FBase, 1);
    Current = nullptr;
  }
  TInstantSleeps(const TInstantSleeps&) = delete;
  TInstantSleeps& operator=(const TInstantSleeps&) = delete;
  int Count = 0;
  int64_t Slept = 0;  // microseconds
  std::function<void()> OnSleep;

private:
  static inline TInstantSleeps* Current = nullptr;
  sqlite3_vfs* FBase;
  sqlite3_vfs FShim;
};
