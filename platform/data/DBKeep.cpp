// The data library's file layer: SQLite's own files, with the pages a read moment still reads kept
// before this process writes over them (DBKeep.h).
#include "platform/data/DBKeep.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/classes/TempFiles.h"
#include "platform/data/DBConsts.h"
#include "platform/rtl/SysUtils.h"

namespace DbKeep {
namespace {

// A kept reading: the file as the reading knows it is the file as it is, but for the pages kept.
struct TKept {
  int64_t Size = 0;       // the file's size when the reading was kept
  int64_t PageSize = 0;
  uint32_t Counter = 0;   // the file's change counter this process's writes have brought it to
  const void* AdvancedBy = nullptr;  // the writer whose transaction brought it there last
  std::unordered_map<int64_t, int64_t> Pages;  // page number: where its bytes lie in Spill
  int Spill = -1;         // the file of the temporary folder with no name
  int64_t SpillSize = 0;
  std::string Error;      // a page could not be kept: later writes are refused with it
  std::string Lost;       // another connection wrote to the file: the reading cannot go on
  bool Locked = true;     // holds the file's shared lock
  bool ByWriter = false;  // let go by a writer of this process, which holds the file meanwhile

  ~TKept() {
    if (Spill >= 0) ::close(Spill);
  }
};

struct TFile {
  sqlite3_file Base;
  sqlite3_file* Sub;
  bool Main = false;
  TIdentity Id;
  std::string Name;
  std::thread::id Thread;
  bool Reader = false;
  // What SQLite believes the connection holds; read by other threads (HeldByAnotherThread).
  std::atomic<int> PagerLock{SQLITE_LOCK_NONE};
  std::unique_ptr<TKept> Keep;
  std::vector<TFile*> Released;      // readings this writer let go of for its exclusive lock
  // Rolling back another program's transaction (its journal left behind): the pages it writes are the
  // file as that program found it, not pages any reading knows.
  bool Replaying = false;
};

sqlite3_vfs* GBase = nullptr;
sqlite3_vfs GVfs;
// Guards the main files' list and every kept reading (a writer of one thread keeps pages for the
// readings of all). The counts let files of no reading go by without it.
std::mutex GMutex;
std::vector<TFile*> GMain;
std::atomic<int> GReaders{0}, GKept{0};
thread_local std::string GWriteFailure;

TFile* FileOf(sqlite3_file* F) { return reinterpret_cast<TFile*>(F); }

int ReadSub(sqlite3_file* Sub, void* Buf, int64_t Amt, int64_t Off) {
  return Sub->pMethods->xRead(Sub, Buf, static_cast<int>(Amt), Off);
}

uint32_t BigEndian32(const unsigned char* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}

// The reading of R is kept from now on: its file as it is now, which its lock kept from every writer.
void StartKeeping(TFile* R) {
  auto K = std::make_unique<TKept>();
  sqlite3_int64 Size = 0;
  R->Sub->pMethods->xFileSize(R->Sub, &Size);
  K->Size = Size;
  unsigned char Header[100] = {};
  if (Size >= 100) ReadSub(R->Sub, Header, sizeof Header, 0);
  const int64_t PageSize = (int64_t(Header[16]) << 8) | Header[17];
  K->PageSize = PageSize == 1 ? 65536 : PageSize >= 512 ? PageSize : 4096;
  K->Counter = BigEndian32(Header + 24);
  R->Keep = std::move(K);
  ++GKept;
}

void StopKeeping(TFile* R) {
  if (!R->Keep) return;
  R->Keep.reset();
  --GKept;
}

// The bytes of a page kept for K, or its write failed (Why said).
bool Spill(TKept& K, const TFile& Reader, int64_t Page, const unsigned char* Bytes) {
  auto Fail = [&](int Err) {
    K.Error = Format(SMomentKeepError, {GetTempPath(), Reader.Name, SysErrorMessage(Err)});
    return false;
  };
  if (K.Spill < 0) {
    const std::string Dir = GetTempPath();
    K.Spill = ::open(Dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (K.Spill < 0 && errno != ENOENT && errno != EACCES) {
      // A file system without nameless files: the name goes at once, the descriptor stays.
      std::string Path = Dir + "morXXXXXX.pages";
      K.Spill = ::mkostemps(Path.data(), 6, O_CLOEXEC);
      if (K.Spill >= 0) ::unlink(Path.c_str());
    }
    if (K.Spill < 0) return Fail(errno);
  }
  // Past the process's file size limit (ulimit -f) a write would end the program (SIGXFSZ).
  if (rlimit Limit{}; getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
                      static_cast<uint64_t>(K.SpillSize + K.PageSize) > Limit.rlim_cur)
    return Fail(EFBIG);
  int64_t Done = 0;
  while (Done < K.PageSize) {
    const ssize_t N = ::pwrite(K.Spill, Bytes + Done, static_cast<size_t>(K.PageSize - Done), K.SpillSize + Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return Fail(N < 0 ? errno : ENOSPC);
    Done += N;
  }
  K.Pages.emplace(Page, K.SpillSize);
  K.SpillSize += K.PageSize;
  return true;
}

// Before Writer writes Amt bytes (New, or a truncation when null) at Off of its file: each page there
// that a kept reading of the file still reads as it was is kept for it, unless the write leaves it as it
// is. False (the write refused, GWriteFailure said) when a page could not be kept.
bool KeepPagesBefore(TFile* Writer, const unsigned char* New, int64_t Amt, int64_t Off) {
  // What the crashed program left in the file is no reading's: the pages written back are the file as
  // every reading knows it (a reading let go meanwhile checks that no commit came in between).
  if (Writer->Replaying) return true;
  std::vector<unsigned char> Old;
  for (TFile* R : GMain) {
    if (R == Writer || !R->Keep || !(R->Id == Writer->Id)) continue;
    TKept& K = *R->Keep;
    if (!K.Lost.empty()) continue;
    const int64_t End = std::min(Off + Amt, K.Size);
    for (int64_t Page = Off / K.PageSize; Page * K.PageSize < End; ++Page) {
      if (K.Pages.contains(Page)) continue;
      const int64_t At = Page * K.PageSize;
      Old.assign(static_cast<size_t>(K.PageSize), 0);
      // Past the file's end (a short read) the page reads as zeros, as SQLite reads it.
      const int Rc = ReadSub(Writer->Sub, Old.data(), K.PageSize, At);
      if (Rc != SQLITE_OK && Rc != SQLITE_IOERR_SHORT_READ) {
        K.Error = Format(SMomentKeepError, {GetTempPath(), R->Name, SysErrorMessage(EIO)});
        GWriteFailure = K.Error;
        return false;
      }
      if (New) {
        // A write that leaves the page as it is (a rollback putting it back) changes nothing.
        const int64_t From = std::max(Off, At), To = std::min(Off + Amt, At + K.PageSize);
        if (std::memcmp(Old.data() + (From - At), New + (From - Off), static_cast<size_t>(To - From)) == 0) continue;
      }
      if (!K.Error.empty() || !Spill(K, *R, Page, Old.data())) {
        GWriteFailure = K.Error;
        return false;
      }
    }
  }
  return true;
}

// A write of page 1 brings the file's change counter: one more than the reading knows is this
// process's next transaction, and one less, from the writer that brought it there, that transaction
// rolled back (a commit refused part-way puts page 1 back); anything else, another connection's write.
void CounterWritten(TFile* Writer, const unsigned char* Header) {
  const uint32_t Counter = BigEndian32(Header + 24);
  for (TFile* R : GMain) {
    if (R == Writer || !R->Keep || !(R->Id == Writer->Id) || !R->Keep->Lost.empty()) continue;
    TKept& K = *R->Keep;
    if (Counter == K.Counter + 1) {
      K.Counter = Counter;
      K.AdvancedBy = Writer;
    } else if (Counter + 1 == K.Counter && K.AdvancedBy == Writer) {
      K.Counter = Counter;
      K.AdvancedBy = nullptr;
    } else if (Counter != K.Counter) {
      K.Lost = Format(SMomentFileWritten, {R->Name});
    }
  }
}

// Before Writer takes its file's exclusive lock: this thread's moment readings of the file let go of
// their shared locks, kept from now on.
void LetReadersGo(TFile* Writer) {
  const std::thread::id Me = std::this_thread::get_id();
  for (TFile* R : GMain) {
    if (R == Writer || !R->Reader || R->Thread != Me || !(R->Id == Writer->Id) || R->PagerLock < SQLITE_LOCK_SHARED)
      continue;
    if (!R->Keep) StartKeeping(R);
    if (!R->Keep->Locked) continue;
    R->Sub->pMethods->xUnlock(R->Sub, SQLITE_LOCK_NONE);
    R->Keep->Locked = false;
    R->Keep->ByWriter = true;
    Writer->Released.push_back(R);
  }
}

// Writer goes below its exclusive lock: the readings it let go of take their shared locks again, from
// its own shared one, so that no other program writes in between.
int TakeReadersBack(TFile* Writer) {
  if (Writer->Released.empty()) return SQLITE_OK;
  int Rc = SQLITE_OK;
  if (Writer->PagerLock > SQLITE_LOCK_SHARED) Rc = Writer->Sub->pMethods->xUnlock(Writer->Sub, SQLITE_LOCK_SHARED);
  for (TFile* R : std::exchange(Writer->Released, {})) {
    if (!R->Keep) continue;
    R->Keep->ByWriter = false;
    if (Rc == SQLITE_OK && Writer->PagerLock >= SQLITE_LOCK_SHARED &&
        R->Sub->pMethods->xLock(R->Sub, SQLITE_LOCK_SHARED) == SQLITE_OK)
      R->Keep->Locked = true;
    else if (R->Keep->Lost.empty())
      R->Keep->Lost = Format(SMomentFileWritten, {R->Name});
  }
  return Rc;
}

// ---- the file's methods

int Close(sqlite3_file* F) {
  TFile* T = FileOf(F);
  if (T->Main) {
    std::lock_guard Lock(GMutex);
    TakeReadersBack(T);
    for (TFile* W : GMain) std::erase(W->Released, T);
    std::erase(GMain, T);
    if (T->Reader) --GReaders;
    StopKeeping(T);
  }
  const int Rc = T->Sub->pMethods ? T->Sub->pMethods->xClose(T->Sub) : SQLITE_OK;
  T->~TFile();
  return Rc;
}

int Read(sqlite3_file* F, void* Buf, int Amt, sqlite3_int64 Off) {
  TFile* T = FileOf(F);
  if (!T->Keep) return T->Sub->pMethods->xRead(T->Sub, Buf, Amt, Off);
  std::lock_guard Lock(GMutex);
  TKept& K = *T->Keep;
  // Let go while the run waits, the file is another program's to write: the reading takes it again first.
  if (!K.Lost.empty() || (!K.Locked && !K.ByWriter)) return SQLITE_IOERR_READ;
  auto* Out = static_cast<unsigned char*>(Buf);
  int64_t Done = 0;
  int Rc = SQLITE_OK;
  while (Done < Amt) {
    const int64_t At = Off + Done;
    if (At >= K.Size) {
      std::memset(Out + Done, 0, static_cast<size_t>(Amt - Done));
      return SQLITE_IOERR_SHORT_READ;
    }
    const int64_t Page = At / K.PageSize, InPage = At % K.PageSize;
    const int64_t N = std::min<int64_t>({Amt - Done, K.PageSize - InPage, K.Size - At});
    if (auto P = K.Pages.find(Page); P != K.Pages.end()) {
      int64_t Got = 0;
      while (Got < N) {
        const ssize_t R = ::pread(K.Spill, Out + Done + Got, static_cast<size_t>(N - Got), P->second + InPage + Got);
        if (R < 0 && errno == EINTR) continue;
        if (R <= 0) return SQLITE_IOERR_READ;
        Got += R;
      }
    } else if ((Rc = ReadSub(T->Sub, Out + Done, N, At)) != SQLITE_OK) {
      return Rc;
    }
    Done += N;
  }
  return SQLITE_OK;
}

int Write(sqlite3_file* F, const void* Buf, int Amt, sqlite3_int64 Off) {
  TFile* T = FileOf(F);
  if (T->Main && GKept > 0) {
    std::lock_guard Lock(GMutex);
    const auto* Bytes = static_cast<const unsigned char*>(Buf);
    if (!KeepPagesBefore(T, Bytes, Amt, Off)) return SQLITE_IOERR_WRITE;
    if (Off == 0 && Amt >= 28) CounterWritten(T, Bytes);
  }
  return T->Sub->pMethods->xWrite(T->Sub, Buf, Amt, Off);
}

int Truncate(sqlite3_file* F, sqlite3_int64 Size) {
  TFile* T = FileOf(F);
  if (T->Main && GKept > 0) {
    std::lock_guard Lock(GMutex);
    if (!KeepPagesBefore(T, nullptr, INT64_MAX / 2 - Size, Size)) return SQLITE_IOERR_TRUNCATE;
  }
  return T->Sub->pMethods->xTruncate(T->Sub, Size);
}

int Sync(sqlite3_file* F, int Flags) { return FileOf(F)->Sub->pMethods->xSync(FileOf(F)->Sub, Flags); }

int FileSize(sqlite3_file* F, sqlite3_int64* Size) {
  TFile* T = FileOf(F);
  if (T->Keep) {
    std::lock_guard Lock(GMutex);
    *Size = T->Keep->Size;
    return SQLITE_OK;
  }
  return T->Sub->pMethods->xFileSize(T->Sub, Size);
}

int Lock(sqlite3_file* F, int Level) {
  TFile* T = FileOf(F);
  // A kept reading never asks for more than the shared lock it holds (or its writer holds for it).
  if (T->Keep) {
    T->PagerLock = std::max(T->PagerLock.load(), Level);
    return SQLITE_OK;
  }
  if (T->Main && Level == SQLITE_LOCK_EXCLUSIVE && GReaders > 0) {
    std::lock_guard Lock(GMutex);
    LetReadersGo(T);
  }
  const int Rc = T->Sub->pMethods->xLock(T->Sub, Level);
  if (Rc != SQLITE_OK) return Rc;
  // SQLite goes from the shared lock straight to the exclusive one only to roll back a journal another
  // connection left (a write takes the reserved lock on the way).
  if (T->Main && Level == SQLITE_LOCK_EXCLUSIVE && T->PagerLock == SQLITE_LOCK_SHARED) {
    std::lock_guard Lock(GMutex);
    T->Replaying = true;
  }
  T->PagerLock = std::max(T->PagerLock.load(), Level);
  return Rc;
}

int Unlock(sqlite3_file* F, int Level) {
  TFile* T = FileOf(F);
  if (T->Main && (T->Keep || !T->Released.empty())) {
    std::lock_guard Lock(GMutex);
    if (T->Keep) {
      // The reading ends (its transaction does): the file is read as it is from then on.
      if (Level == SQLITE_LOCK_NONE) {
        if (T->Keep->Locked) T->Sub->pMethods->xUnlock(T->Sub, SQLITE_LOCK_NONE);
        StopKeeping(T);
      }
      T->PagerLock = std::min(T->PagerLock.load(), Level);
      return SQLITE_OK;
    }
    if (Level < SQLITE_LOCK_EXCLUSIVE) TakeReadersBack(T);
  }
  const int Rc = T->Sub->pMethods->xUnlock(T->Sub, Level);
  if (Rc == SQLITE_OK) T->PagerLock = std::min(T->PagerLock.load(), Level);
  if (Level < SQLITE_LOCK_EXCLUSIVE && T->Replaying) {
    std::lock_guard Lock(GMutex);
    T->Replaying = false;
  }
  return Rc;
}

int CheckReservedLock(sqlite3_file* F, int* Out) {
  return FileOf(F)->Sub->pMethods->xCheckReservedLock(FileOf(F)->Sub, Out);
}

int FileControl(sqlite3_file* F, int Op, void* Arg) {
  return FileOf(F)->Sub->pMethods->xFileControl(FileOf(F)->Sub, Op, Arg);
}

int SectorSize(sqlite3_file* F) { return FileOf(F)->Sub->pMethods->xSectorSize(FileOf(F)->Sub); }

int DeviceCharacteristics(sqlite3_file* F) {
  return FileOf(F)->Sub->pMethods->xDeviceCharacteristics(FileOf(F)->Sub);
}

int ShmMap(sqlite3_file* F, int Pg, int PgSz, int Extend, void volatile** Pp) {
  return FileOf(F)->Sub->pMethods->xShmMap(FileOf(F)->Sub, Pg, PgSz, Extend, Pp);
}
int ShmLock(sqlite3_file* F, int Offset, int N, int Flags) {
  return FileOf(F)->Sub->pMethods->xShmLock(FileOf(F)->Sub, Offset, N, Flags);
}
void ShmBarrier(sqlite3_file* F) { FileOf(F)->Sub->pMethods->xShmBarrier(FileOf(F)->Sub); }
int ShmUnmap(sqlite3_file* F, int Delete) { return FileOf(F)->Sub->pMethods->xShmUnmap(FileOf(F)->Sub, Delete); }

int Fetch(sqlite3_file* F, sqlite3_int64 Off, int Amt, void** Pp) {
  TFile* T = FileOf(F);
  // A kept reading reads through Read, where its pages are.
  if (T->Keep || T->Reader || T->Sub->pMethods->iVersion < 3) {
    *Pp = nullptr;
    return SQLITE_OK;
  }
  return T->Sub->pMethods->xFetch(T->Sub, Off, Amt, Pp);
}
int Unfetch(sqlite3_file* F, sqlite3_int64 Off, void* P) {
  TFile* T = FileOf(F);
  if (T->Sub->pMethods->iVersion < 3) return SQLITE_OK;
  return T->Sub->pMethods->xUnfetch(T->Sub, Off, P);
}

const sqlite3_io_methods GMethods2 = {2,         Close,     Read,         Write,    Truncate,   Sync,
                                      FileSize,  Lock,      Unlock,       CheckReservedLock,    FileControl,
                                      SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
                                      nullptr,   nullptr};
const sqlite3_io_methods GMethods3 = {3,         Close,     Read,         Write,    Truncate,   Sync,
                                      FileSize,  Lock,      Unlock,       CheckReservedLock,    FileControl,
                                      SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
                                      Fetch,     Unfetch};

constexpr int64_t SubOffset = (sizeof(TFile) + 15) / 16 * 16;

int Open(sqlite3_vfs*, sqlite3_filename Name, sqlite3_file* F, int Flags, int* OutFlags) {
  auto* T = new (F) TFile{};
  T->Sub = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(F) + SubOffset);
  T->Base.pMethods = nullptr;
  std::memset(T->Sub, 0, static_cast<size_t>(GBase->szOsFile));
  const int Rc = GBase->xOpen(GBase, Name, T->Sub, Flags, OutFlags);
  if (Rc != SQLITE_OK) {
    // SQLite closes nothing that did not open; the sub-file closed itself.
    T->~TFile();
    return Rc;
  }
  T->Base.pMethods = T->Sub->pMethods->iVersion >= 3 ? &GMethods3 : &GMethods2;
  if ((Flags & SQLITE_OPEN_MAIN_DB) && Name) {
    T->Main = true;
    T->Name = Name;
    T->Thread = std::this_thread::get_id();
    IdentityOf(Name, T->Id);
    std::lock_guard Lock(GMutex);
    GMain.push_back(T);
  }
  return SQLITE_OK;
}

// A file SQLite unlinked as it opened it (a sort's, a temporary table's) is freed by the system at its
// last close, some 100 ms for a few hundred megabytes: a big one is closed on a thread of its own, so
// that the step that finished with it (a select's last row, maybe on a window's thread) does not wait.
// Its descriptor stays taken until then, so no other file gets its number meanwhile.
int CloseFreeingLater(int Fd) {
  struct stat S {};
  constexpr int64_t Big = 16 << 20;
  if (::fstat(Fd, &S) == 0 && S_ISREG(S.st_mode) && S.st_nlink == 0 && int64_t{S.st_blocks} * 512 >= Big) {
    try {
      std::thread([Fd] { ::close(Fd); }).detach();
      return 0;
    } catch (const std::system_error&) {
      // No thread to be had: closed here.
    }
  }
  return ::close(Fd);
}

void Register() {
  // SQLite's own, never a layer a program registered as the default for a while.
  GBase = sqlite3_vfs_find("unix");
  if (!GBase) GBase = sqlite3_vfs_find(nullptr);
  GVfs = *GBase;
  GVfs.iVersion = std::min(GBase->iVersion, 3);
  GVfs.szOsFile = static_cast<int>(SubOffset) + GBase->szOsFile;
  GVfs.zName = "mor-keep";
  GVfs.pNext = nullptr;
  GVfs.pAppData = nullptr;
  GVfs.xOpen = Open;
  GVfs.xDelete = [](sqlite3_vfs*, const char* N, int Sync) { return GBase->xDelete(GBase, N, Sync); };
  GVfs.xAccess = [](sqlite3_vfs*, const char* N, int Flags, int* Out) { return GBase->xAccess(GBase, N, Flags, Out); };
  GVfs.xFullPathname = [](sqlite3_vfs*, const char* N, int Size, char* Out) {
    return GBase->xFullPathname(GBase, N, Size, Out);
  };
  GVfs.xDlOpen = [](sqlite3_vfs*, const char* N) { return GBase->xDlOpen(GBase, N); };
  GVfs.xDlError = [](sqlite3_vfs*, int N, char* Out) { GBase->xDlError(GBase, N, Out); };
  GVfs.xDlSym = [](sqlite3_vfs*, void* H, const char* N) { return GBase->xDlSym(GBase, H, N); };
  GVfs.xDlClose = [](sqlite3_vfs*, void* H) { GBase->xDlClose(GBase, H); };
  GVfs.xRandomness = [](sqlite3_vfs*, int N, char* Out) { return GBase->xRandomness(GBase, N, Out); };
  GVfs.xSleep = [](sqlite3_vfs*, int Us) { return GBase->xSleep(GBase, Us); };
  GVfs.xCurrentTime = [](sqlite3_vfs*, double* Out) { return GBase->xCurrentTime(GBase, Out); };
  GVfs.xGetLastError = [](sqlite3_vfs*, int N, char* Out) { return GBase->xGetLastError(GBase, N, Out); };
  if (GVfs.iVersion >= 2)
    GVfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* Out) { return GBase->xCurrentTimeInt64(GBase, Out); };
  if (GVfs.iVersion >= 3) {
    GVfs.xSetSystemCall = [](sqlite3_vfs*, const char* N, sqlite3_syscall_ptr P) {
      return GBase->xSetSystemCall(GBase, N, P);
    };
    GVfs.xGetSystemCall = [](sqlite3_vfs*, const char* N) { return GBase->xGetSystemCall(GBase, N); };
    GVfs.xNextSystemCall = [](sqlite3_vfs*, const char* N) { return GBase->xNextSystemCall(GBase, N); };
  }
  if (GBase->iVersion >= 3 && GBase->xSetSystemCall)
    GBase->xSetSystemCall(GBase, "close", reinterpret_cast<sqlite3_syscall_ptr>(&CloseFreeingLater));
  sqlite3_vfs_register(&GVfs, 0);
}

// The main file of Db as the file layer opened it; null for one it did not.
TFile* MainOf(sqlite3* Db) {
  sqlite3_file* F = nullptr;
  if (!Db || sqlite3_file_control(Db, "main", SQLITE_FCNTL_FILE_POINTER, &F) != SQLITE_OK || !F) return nullptr;
  if (F->pMethods != &GMethods2 && F->pMethods != &GMethods3) return nullptr;
  TFile* T = FileOf(F);
  return T->Main ? T : nullptr;
}

}  // namespace

const char* Vfs() {
  static std::once_flag Once;
  std::call_once(Once, Register);
  return GVfs.zName;
}

bool IdentityOf(const std::string& Path, TIdentity& Id) {
  struct stat S {};
  if (Path.empty() || ::stat(Path.c_str(), &S) != 0) return false;
  Id = {S.st_dev, S.st_ino};
  return true;
}

void Reader(sqlite3* Db) {
  TFile* T = MainOf(Db);
  if (!T || T->Reader) return;
  std::lock_guard Lock(GMutex);
  T->Reader = true;
  T->Thread = std::this_thread::get_id();
  ++GReaders;
}

bool HeldByAnotherThread(sqlite3* Db) {
  TFile* W = MainOf(Db);
  if (!W || GReaders == 0) return false;
  const std::thread::id Me = std::this_thread::get_id();
  std::lock_guard Lock(GMutex);
  for (const TFile* R : GMain)
    if (R != W && R->Reader && R->Thread != Me && R->Id == W->Id && R->PagerLock >= SQLITE_LOCK_SHARED &&
        (!R->Keep || R->Keep->Locked))
      return true;
  return false;
}

bool Kept(sqlite3* Db) {
  TFile* T = MainOf(Db);
  return T && T->Keep;
}

void LetGo(sqlite3* Db) {
  TFile* T = MainOf(Db);
  if (!T || !T->Reader || T->PagerLock < SQLITE_LOCK_SHARED) return;
  std::lock_guard Lock(GMutex);
  if (!T->Keep) StartKeeping(T);
  TKept& K = *T->Keep;
  if (!K.Locked || K.ByWriter) return;
  T->Sub->pMethods->xUnlock(T->Sub, SQLITE_LOCK_NONE);
  K.Locked = false;
}

int TakeAgain(sqlite3* Db, std::string& Why) {
  TFile* T = MainOf(Db);
  if (!T || !T->Keep) return SQLITE_OK;
  std::lock_guard Lock(GMutex);
  TKept& K = *T->Keep;
  if (K.Locked || K.ByWriter) return K.Lost.empty() ? SQLITE_OK : (Why = K.Lost, SQLITE_ERROR);
  const int Rc = T->Sub->pMethods->xLock(T->Sub, SQLITE_LOCK_SHARED);
  if (Rc != SQLITE_OK) return Rc;
  K.Locked = true;
  // Another program wrote meanwhile (its change counter moved on), or began to and stopped (its
  // journal is there for the next reader to roll back): the file is no longer what the reading knows.
  unsigned char Header[28] = {};
  const int Read = ReadSub(T->Sub, Header, sizeof Header, 0);
  bool Hot = false;
  int Exists = 0, Reserved = 0;
  const std::string Journal = T->Name + "-journal";
  if (GBase->xAccess(GBase, Journal.c_str(), SQLITE_ACCESS_EXISTS, &Exists) == SQLITE_OK && Exists &&
      T->Sub->pMethods->xCheckReservedLock(T->Sub, &Reserved) == SQLITE_OK && !Reserved) {
    const int J = ::open(Journal.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char First[8] = {};
    Hot = J >= 0 && ::pread(J, First, sizeof First, 0) > 0 &&
          std::any_of(std::begin(First), std::end(First), [](unsigned char C) { return C != 0; });
    if (J >= 0) ::close(J);
  }
  if (K.Lost.empty() && (Read != SQLITE_OK || Hot || BigEndian32(Header + 24) != K.Counter))
    K.Lost = Format(SMomentFileWritten, {T->Name});
  if (K.Lost.empty()) return SQLITE_OK;
  T->Sub->pMethods->xUnlock(T->Sub, SQLITE_LOCK_NONE);
  K.Locked = false;
  Why = K.Lost;
  return SQLITE_ERROR;
}

std::string Failure(sqlite3* Db) {
  TFile* T = MainOf(Db);
  if (!T || !T->Keep) return {};
  std::lock_guard Lock(GMutex);
  return T->Keep->Error;
}

std::string TakeWriteFailure() { return std::exchange(GWriteFailure, {}); }

}  // namespace DbKeep
