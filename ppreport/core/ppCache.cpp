/*
 * Keeps per-page records of report objects in shared caches. Each TppCacheable reads and writes
 * fixed-size records at an offset built from page, slot and slot count. TppCacheManager groups
 * cacheables by record size, one stream per size, so a page of one size is one contiguous block.
 * It starts in memory under a byte budget; a failed write makes the cacheable notify it, the
 * manager copies every memory stream to a temp file, rebinds the cacheables, and the cacheable
 * retries once. A second failure ends in RaiseCacheError, and snapshots reuse the same save and
 * restore code on a private one-record stream.
 */
#include "ppreport/core/ppCache.h"

#include <algorithm>
#include <atomic>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppCacheRTTI.h"
#include "ppreport/core/ppCacheStreams.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/core/ppUtils.h"

namespace {
// Index of the language string that every cache failure is thrown with, by cacheables and manager
// alike.
constexpr int ppCacheErrorText = 284;

std::atomic<int64_t>& DefaultBudget() {
  // 64 << 20 = 67,108,864 bytes; atomic because it is process-wide state that each manager's
  // constructor reads.
  static std::atomic<int64_t> Bytes{int64_t(64) << 20};
  return Bytes;
}

bool WriteZeros(TStream& S, int64_t Count) {
  // Writes Count zero bytes in chunks of at most 4096, answering false at the first short write.
  static const std::byte Zeros[4096] = {};
  while (Count > 0) {
    const int64_t N = std::min<int64_t>(Count, sizeof(Zeros));
    if (S.Write(Zeros, N) != N) return false;
    Count -= N;
  }
  return true;
}

// Writes a record at Offset, zeros filling any gap before it. On failure the stream is cut back to
// its size before the write: no part of a record stays behind.
bool WriteRecordAt(TStream& S, int64_t Offset, std::span<const std::byte> Data) {
  const auto Count = static_cast<int64_t>(Data.size());
  int64_t OldSize = -1;
  bool Ok = false;
  try {
    OldSize = S.Size();
    // Example: with a 300-byte stream and Offset 700, 400 zero bytes go after the end before the
    // record; an Offset inside the stream overwrites in place.
    if (Offset > OldSize) {
      S.Seek(OldSize, soBeginning);
      Ok = WriteZeros(S, Offset - OldSize);
    } else {
      Ok = true;
    }
    if (Ok) Ok = S.Seek(Offset, soBeginning) == Offset && S.Write(Data.data(), Count) == Count;
  } catch (const std::exception&) {  // a store's own failure is a failed write like any other
    Ok = false;
  }
  // OldSize stays -1 only when Size itself threw, and then there is no known size to cut back to.
  if (!Ok && OldSize >= 0) {
    try {
      if (S.Size() > OldSize) S.SetSize(OldSize);
    } catch (const std::exception&) {
    }
  }
  return Ok;
}
}  // namespace

// ---- TppCacheable

const TClassInfo& TppCacheable::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppCacheable>("TppCacheable", &TppRelative::StaticClassInfo());
  return Info;
}

TppCacheable::TppCacheable(TComponent* AOwner) : TppRelative(AOwner) {}

TppCacheable::~TppCacheable() { BeforeDestruction(); }

// Offset = (Page × FCacheCount + FCachePosition) × FCacheRecordSize, so each page is a block of
// FCacheCount records. Example: page 2, count 3, position 1, size 100 give slot 7 and offset 700.
// -1 means unbound, a position outside the count, a negative page, or a product that overflows or
// passes 2^62.
int64_t TppCacheable::RecordOffset(int Page) const {
  if (!FCacheStream || FCacheRecordSize <= 0 || FCachePosition < 0 || FCachePosition >= FCacheCount || Page < 0)
    return -1;
  const int64_t Slot = int64_t(Page) * FCacheCount + FCachePosition;  // both below 2^31: no overflow
  int64_t Offset;
  if (__builtin_mul_overflow(Slot, int64_t(FCacheRecordSize), &Offset) || Offset > (int64_t(1) << 62)) return -1;
  return Offset;
}

// A buffer of any other length throws ETalvorError, not the cache error, and nothing is read or
// written.
void TppCacheable::CheckBuffer(size_t Size, const char* Operation) const {
  if (Size != static_cast<size_t>(FCacheRecordSize))
    throw ETalvorError(ppErrorText(ClassName(), Operation, SppCacheBufferSize));
}

// False for an unbound cacheable or a record not yet written (the stream ends before its last
// byte); the size test subtracts so it cannot overflow. A short read throws.
bool TppCacheable::ReadFromCache(int Page, std::span<std::byte> Buffer) {
  CheckBuffer(Buffer.size(), "ReadFromCache");
  const int64_t Offset = RecordOffset(Page);
  if (Offset < 0) return false;
  const int64_t Size = FCacheStream->Size();
  if (Size - Offset < FCacheRecordSize) return false;
  if (FCacheStream->Seek(Offset, soBeginning) != Offset ||
      FCacheStream->Read(Buffer.data(), FCacheRecordSize) != FCacheRecordSize) {
    // The manager answers this event with the cache error; it is the answer to a failed read too.
    SendEventNotify(this, ciCacheWriteFailedAgain, nullptr);
    throw EPrintError(LanguageString(ppCacheErrorText));
  }
  return true;
}

void TppCacheable::WriteToCache(int Page, std::span<const std::byte> Buffer) {
  CheckBuffer(Buffer.size(), "WriteToCache");
  // An unbound cacheable drops the write silently; a bound one with an invalid offset goes
  // straight to the final failure.
  if (!FCacheStream || FCacheRecordSize <= 0 || FCachePosition < 0 || Page < 0) return;
  int64_t Offset = RecordOffset(Page);
  if (Offset >= 0 && WriteRecordAt(*FCacheStream, Offset, Buffer)) return;
  if (Offset >= 0) {
    SendEventNotify(this, ciCacheWriteFailed, nullptr);  // the manager moves to files: a new stream
    // Computed again because the manager's refresh rebinds FCacheStream; with no manager listening
    // the retry uses the same stream.
    Offset = RecordOffset(Page);
    if (Offset >= 0 && WriteRecordAt(*FCacheStream, Offset, Buffer)) return;
  }
  SendEventNotify(this, ciCacheWriteFailedAgain, nullptr);
  throw EPrintError(LanguageString(ppCacheErrorText));  // no manager listened: the failure still shows
}

namespace {
// Binds a cacheable to a one-record stream while it lives.
struct TSnapshotBinding {
  // Saves the four binding fields and puts them back in the destructor, so they return even if the
  // save or restore throws. Position 0 and count 1 make page 0's offset 0: the record fills the
  // private stream.
  TStream*& Stream;
  int &Position, &Count, &PageCount;
  TStream* OldStream;
  int OldPosition, OldCount, OldPageCount;
  TSnapshotBinding(TStream*& S, int& P, int& C, int& PC, TStream* Private)
      : Stream(S), Position(P), Count(C), PageCount(PC), OldStream(S), OldPosition(P), OldCount(C), OldPageCount(PC) {
    Stream = Private;
    Position = 0;
    Count = 1;
    PageCount = 0;
  }
  ~TSnapshotBinding() {
    Stream = OldStream;
    Position = OldPosition;
    Count = OldCount;
    PageCount = OldPageCount;
  }
};
}  // namespace

std::vector<std::byte> TppCacheable::SaveSnapshot() {
  // Empty for a cacheable that keeps nothing; otherwise the bytes SaveToCache(0) wrote. The
  // binding's scope ends before reading, so the fields are restored first.
  if (FCacheRecordSize <= 0) return {};
  TMemoryStream Private;
  {
    TSnapshotBinding B(FCacheStream, FCachePosition, FCacheCount, FCachePageCount, &Private);
    SaveToCache(0);
  }
  std::vector<std::byte> Bytes(static_cast<size_t>(Private.Size()));
  Private.SetPosition(0);
  if (!Bytes.empty()) Private.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  return Bytes;
}

void TppCacheable::RestoreSnapshot(const std::vector<std::byte>& Snapshot) {
  // A snapshot shorter than one record is ignored and leaves the object unchanged.
  if (FCacheRecordSize <= 0 || Snapshot.size() < static_cast<size_t>(FCacheRecordSize)) return;
  TMemoryStream Private;
  Private.WriteBuffer(Snapshot.data(), static_cast<int64_t>(Snapshot.size()));
  TSnapshotBinding B(FCacheStream, FCachePosition, FCacheCount, FCachePageCount, &Private);
  RestoreFromCache(0);
}

// ---- TppCacheManager

const TClassInfo& TppCacheManager::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppCacheManager>("TppCacheManager", &TppCommunicator::StaticClassInfo());
  return Info;
}

int64_t TppCacheManager::DefaultMemoryBudget() { return DefaultBudget().load(); }

// Negative budgets are stored as 0; managers already built keep the limit their constructor
// copied.
void TppCacheManager::SetDefaultMemoryBudget(int64_t Bytes) { DefaultBudget().store(std::max<int64_t>(Bytes, 0)); }

TppCacheManager::TppCacheManager(TComponent* Report)
    : TppCommunicator(Report), FCachePath(GetTempDirectory()), FBudget(std::make_unique<TBudget>()) {
  FBudget->Limit = DefaultMemoryBudget();
  // Both failure events must be in the mask for EventNotify to receive them.
  EventMask().Include(ciCacheWriteFailed);
  EventMask().Include(ciCacheWriteFailedAgain);
  if (auto* R = dynamic_cast<IppCacheReport*>(Report)) R->RegisterCacheManager(this);
}

TppCacheManager::~TppCacheManager() { BeforeDestruction(); }

void TppCacheManager::Destroying() {
  // Leaves the report first, then frees every cache, which also unsubscribes each cacheable.
  if (auto* R = dynamic_cast<IppCacheReport*>(Owner())) R->UnregisterCacheManager(this);
  FreeCache();
  TppCommunicator::Destroying();
}

void TppCacheManager::SetMemoryBudget(int64_t Bytes) { FBudget->Limit = std::max<int64_t>(Bytes, 0); }

TppCacheable* TppCacheManager::GetCacheable(int Index) const {
  if (Index < 0 || Index >= CacheableCount()) throw EListError(Format(SListIndexError, {Index}));
  return FCacheables[static_cast<size_t>(Index)];
}

TppCacheManager::TCache* TppCacheManager::FindCache(int RecordSize) const {
  for (const TCache& C : FCaches)
    if (C.RecordSize == RecordSize) return const_cast<TCache*>(&C);
  return nullptr;
}

TStream* TppCacheManager::CacheStreamForSize(int RecordSize) const {
  const TCache* C = FindCache(RecordSize);
  return C ? C->Stream.get() : nullptr;
}

// Slots per page for that size, including slots left empty by removed cacheables.
int TppCacheManager::GetCacheCount(int RecordSize) const {
  const TCache* C = FindCache(RecordSize);
  return C ? C->HighestPosition + 1 : 0;
}

void TppCacheManager::AddCacheable(TppCacheable* Object) {
  // Null and already registered objects are ignored; a new one is subscribed so its failure events
  // reach this manager.
  if (!Object || FRegistered.Contains(Object)) return;
  FCacheables.push_back(Object);
  FRegistered.Insert(Object);
  Object->AddEventNotify(this);
  // A newcomer changes the layout: allowed only while no page is stored in it.
  if (FAllocated && FCachePageCount < 0) {
    AllocateCache(Object);
    // Growing a cache changes every page's block size, so every cacheable's count is recomputed,
    // not only the newcomer's.
    NotifyCacheables(opRecount, 0);
  }
}

void TppCacheManager::RemoveCacheable(TppCacheable* Cacheable) {
  if (!Cacheable || !FRegistered.Contains(Cacheable)) return;
  // Unbinding first makes later writes by the object drop and reads answer false; its cache's
  // HighestPosition is not lowered.
  Cacheable->FCacheStream = nullptr;
  Cacheable->FCachePosition = -1;
  // From the end: cacheables mostly go in the reverse of the order they came.
  auto It = std::prev(std::find(FCacheables.rbegin(), FCacheables.rend(), Cacheable).base());
  // The walk goes on with the entry after the one removed (unsigned wrap-around included).
  if (FWalking && static_cast<size_t>(It - FCacheables.begin()) <= FWalkIndex) --FWalkIndex;
  FCacheables.erase(It);
  FRegistered.Erase(Cacheable);
  Cacheable->RemoveEventNotify(this);
}

std::unique_ptr<TStream> TppCacheManager::NewStream() {
  // Memory streams draw on this manager's budget; each file stream is named in FCachePath and the
  // name kept in FCacheFileNames.
  if (FCacheType == ctMemory) return std::make_unique<TppCacheMemoryStream>(*FBudget);
  std::string Name;
  auto S = std::make_unique<TppCacheFileStream>(FCachePath, Name);
  FCacheFileNames.push_back(std::move(Name));
  return S;
}

void TppCacheManager::AllocateCache(TppCacheable* Object) {
  // Example: sizes 40, 40 and 96 in that order give the 40-byte cache positions 0 and 1 and a new
  // 96-byte cache position 0. FCacheCount is left to opRecount.
  const int Size = Object->FCacheRecordSize;
  if (Size <= 0) return;  // nothing to keep
  if (TCache* C = FindCache(Size)) {
    Object->FCachePosition = ++C->HighestPosition;
    Object->FCacheStream = C->Stream.get();
    return;
  }
  FCaches.push_back({Size, 0, NewStream()});
  Object->FCachePosition = 0;
  Object->FCacheStream = FCaches.back().Stream.get();
}

// A cacheable keeps the position it was allocated: one that leaves the cache leaves its slot
// empty instead of moving the records of the others.
void TppCacheManager::UpdateCacheable(TppCacheable* Object) {
  const TCache* C = Object->FCachePosition >= 0 ? FindCache(Object->FCacheRecordSize) : nullptr;
  Object->FCacheStream = C ? C->Stream.get() : nullptr;
  // An unallocated object gets no stream and count 0, so RecordOffset answers -1 for it.
  Object->FCacheCount = C ? C->HighestPosition + 1 : 0;
  Object->FCachePageCount = FCachePageCount;
}

void TppCacheManager::NotifyCacheables(TOperation Operation, int Arg) {
  // FWalking and FWalkIndex hold the walk's state for RemoveCacheable to adjust; the size is read
  // each step, so cacheables added during a walk are visited too.
  TRestore Walking(FWalking, true);
  TRestore Index(FWalkIndex, size_t(0));
  for (; FWalkIndex < FCacheables.size(); ++FWalkIndex) {
    TppCacheable* Object = FCacheables[FWalkIndex];
    switch (Operation) {
      case opAllocate: AllocateCache(Object); break;
      case opSave:
        UpdateCacheable(Object);
        Object->SaveToCache(Arg);
        break;
      case opRestore:
        UpdateCacheable(Object);
        Object->RestoreFromCache(Arg);
        break;
      case opTruncate:
      case opFree:
        UpdateCacheable(Object);
        Object->CacheTruncated(Arg);
        // After opFree (Arg 0) each object's page count is -1, the value for no pages stored.
        Object->FCachePageCount = Arg - 1;
        break;
      case opRefresh: UpdateCacheable(Object); break;
      case opRecount: Object->FCacheCount = Object->FCachePosition >= 0 ? GetCacheCount(Object->FCacheRecordSize) : 0; break;
    }
  }
}

void TppCacheManager::Reset() {
  FreeCache();
  CollectReportCacheables();
}

void TppCacheManager::CollectReportCacheables() {
  if (auto* R = dynamic_cast<IppCacheReport*>(Owner()))
    R->GetCacheables([this](TppCacheable* C) { AddCacheable(C); });
  // FAllocated is set only after the walk, so cacheables added during it are allocated once, by
  // the walk; the recount follows because allocation never sets FCacheCount.
  NotifyCacheables(opAllocate, 0);
  FAllocated = true;
  NotifyCacheables(opRecount, 0);
}

void TppCacheManager::SetCacheables(const std::vector<TppCacheable*>& List) {
  FreeCache();
  for (TppCacheable* C : List) AddCacheable(C);
  NotifyCacheables(opAllocate, 0);
  FAllocated = true;
  NotifyCacheables(opRecount, 0);
}

void TppCacheManager::SaveToCache(int Page) {
  NotifyCacheables(opSave, Page);
  // The highest page saved so far: saving page 3 after page 5 leaves 5.
  FCachePageCount = std::max(FCachePageCount, Page);
}

void TppCacheManager::RestoreFromCache(int Page) {
  // On files a page of one record size is one block: one read each instead of one a record.
  if (FCacheType == ctFile && Page >= 0)
    for (TCache& C : FCaches) {
      const int64_t Block = int64_t(C.RecordSize) * (C.HighestPosition + 1);
      int64_t Offset;
      if (!__builtin_mul_overflow(Block, int64_t(Page), &Offset))
        static_cast<TppCacheFileStream&>(*C.Stream).ReadAhead(Offset, Block);
    }
  NotifyCacheables(opRestore, Page);
}

void TppCacheManager::TruncateCache(int Pages) {
  // Keeps pages 0 to Pages-1. Example: with pages 0 to 4 stored, 10 clamps to 5 and keeps all,
  // while 2 cuts each stream to 2 blocks. Cacheables hear of it only when FTruncateNotices is set.
  if (FCachePageCount < 0) return;
  Pages = std::clamp(Pages, 0, FCachePageCount + 1);
  if (FTruncateNotices) NotifyCacheables(opTruncate, Pages);
  for (TCache& C : FCaches) {
    const int64_t Keep = int64_t(Pages) * C.RecordSize * (C.HighestPosition + 1);
    if (C.Stream->Size() > Keep) C.Stream->SetSize(Keep);
  }
  FCachePageCount = Pages - 1;
}

void TppCacheManager::SwitchToFileCache() {
  // A failure while already on files cannot be helped by switching, so it ends the print.
  if (FCacheType == ctFile) RaiseCacheError();
  std::vector<std::unique_ptr<TStream>> Files;
  const size_t NamesBefore = FCacheFileNames.size();
  try {
    FCacheType = ctFile;
    for (TCache& C : FCaches) {
      Files.push_back(NewStream());
      static_cast<const TppCacheMemoryStream&>(*C.Stream).CopyTo(*Files.back());
    }
  } catch (const std::exception&) {
    // The cache stays in memory as it was; the files made so far go with their streams.
    FCacheType = ctMemory;
    FCacheFileNames.resize(NamesBefore);
    Files.clear();
    RaiseCacheError();
  }
  // Files replace streams only after every copy succeeded; the refresh then rebinds every
  // cacheable, whose old pointers named the freed memory streams.
  for (size_t I = 0; I < FCaches.size(); ++I) {
    FCaches[I].Stream = std::move(Files[I]);  // frees the memory stream and its chunks
    FCaches[I].Stream->Seek(0, soEnd);
  }
  NotifyCacheables(opRefresh, 0);
}

void TppCacheManager::FreeCache() {
  // opFree runs while cacheables are still registered, telling each it has no pages; they are then
  // removed from the back, where RemoveCacheable's reverse search finds them first.
  NotifyCacheables(opFree, 0);
  FCachePageCount = -1;
  while (!FCacheables.empty()) RemoveCacheable(FCacheables.back());
  while (!FCaches.empty()) FCaches.pop_back();
  FAllocated = false;
  // The files' names were removed when they were opened; one that came back is not ours.
  FCacheFileNames.clear();
}

void TppCacheManager::RaiseCacheError() {
  // The engine is stopped only while printing; the exception is thrown either way.
  if (auto* R = dynamic_cast<IppCacheReport*>(Owner()))
    if (R->IsEnginePrinting()) R->StopEngine();
  throw EPrintError(LanguageString(ppCacheErrorText));
}

void TppCacheManager::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  if (Operation == ppopRemove)
    if (auto* C = dynamic_cast<TppCacheable*>(Partner)) RemoveCacheable(C);
  TppCommunicator::Notify(Partner, Operation);
}

void TppCacheManager::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppCommunicator::EventNotify(Sender, EventID, Params);
  auto* C = dynamic_cast<TppCacheable*>(Sender);
  // Events from unregistered senders go to the base only; a first write failure moves to files, a
  // second raises the cache error.
  if (!C || !FRegistered.Contains(C)) return;
  if (EventID == ciCacheWriteFailed)
    SwitchToFileCache();
  else if (EventID == ciCacheWriteFailedAgain)
    RaiseCacheError();
}

// ---- the unit

void InitializeCacheUnit() { TraRTTIClassRegistry::RegisterRTTIClass(TraTppCacheableRTTI()); }

// Undoes the registration made by InitializeCacheUnit.
void FinalizeCacheUnit() { TraRTTIClassRegistry::UnregisterRTTIClass(TraTppCacheableRTTI()); }
