#include "platform/graphics/PictureBudget.h"

#include <atomic>
#include <list>
#include <unordered_map>

namespace {
// Decoded pixels by picture, the most recently drawn first. Dropping an entry only drops the
// cache's hold: a drawing that holds the pixels keeps them until it ends.
struct TPixelCache {
  struct TEntry {
    std::shared_ptr<const TBitmap> Pixels;
    int64_t Bytes = 0;
    std::list<uint64_t>::iterator At;
  };
  std::mutex Lock;
  std::list<uint64_t> Order;
  std::unordered_map<uint64_t, TEntry> Entries;
  int64_t Bytes = 0, Capacity = picturebudget::MaxDecodedBytes;

  void Drop(std::unordered_map<uint64_t, TEntry>::iterator It) {
    Bytes -= It->second.Bytes;
    Order.erase(It->second.At);
    Entries.erase(It);
  }
  // Lets go of the least recently drawn until Need more bytes fit (Keep stays).
  void MakeRoom(int64_t Need, uint64_t Keep) {
    auto Next = Order.end();
    while (Bytes + Need > Capacity && Next != Order.begin()) {
      const auto Victim = std::prev(Next);
      if (*Victim == Keep) {
        Next = Victim;
        continue;
      }
      Drop(Entries.find(*Victim));  // Next stays valid
    }
  }
  void Put(uint64_t Id, std::shared_ptr<const TBitmap> Pixels) {
    auto It = Entries.find(Id);
    if (It != Entries.end()) {
      if (It->second.Pixels == Pixels) {
        Order.splice(Order.begin(), Order, It->second.At);
        return;
      }
      Drop(It);
    }
    const int64_t Size = Pixels ? int64_t(Pixels->Width()) * Pixels->Height() * 4 : 0;
    Order.push_front(Id);
    Entries[Id] = TEntry{std::move(Pixels), Size, Order.begin()};
    Bytes += Size;
    MakeRoom(0, Id);
  }
  void Remove(uint64_t Id) {
    auto It = Entries.find(Id);
    if (It != Entries.end()) Drop(It);
  }
};

// Never freed: pictures held by statics may go after it at exit.
TPixelCache& Cache() {
  static auto* const C = new TPixelCache;
  return *C;
}

std::atomic<uint64_t> NextId{1};
}  // namespace

int64_t picturebudget::CachedBytes() {
  std::lock_guard L(Cache().Lock);
  return Cache().Bytes;
}

int64_t picturebudget::CacheCapacity() {
  std::lock_guard L(Cache().Lock);
  return Cache().Capacity;
}

void picturebudget::SetCacheCapacity(int64_t Bytes) {
  std::lock_guard L(Cache().Lock);
  Cache().Capacity = std::max<int64_t>(0, Bytes);
  Cache().MakeRoom(0, 0);
}

void picturebudget::ClearCache() {
  std::lock_guard L(Cache().Lock);
  Cache().Entries.clear();
  Cache().Order.clear();
  Cache().Bytes = 0;
}

TLazyPixels::TState::TState() : Id(NextId++) {}

TLazyPixels::TState::~TState() {
  std::lock_guard L(Cache().Lock);
  Cache().Remove(Id);
}

std::shared_ptr<const TBitmap> TLazyPixels::Get(int Detail, int64_t Bytes,
                                                const std::function<TBitmap(int Detail)>& Decode) const {
  TState& S = *FState;
  std::lock_guard L(S.Lock);
  if (S.Failed) throw EInvalidGraphic(S.Why);
  std::shared_ptr<const TBitmap> P = S.Pixels.lock();
  if (P && S.Detail >= Detail) {
    std::lock_guard C(Cache().Lock);
    Cache().Put(S.Id, P);
    return P;
  }
  P.reset();
  {
    // The old pixels and those of pictures not drawn lately make room before the decoder allocates.
    std::lock_guard C(Cache().Lock);
    Cache().Remove(S.Id);
    Cache().MakeRoom(Bytes, 0);
  }
  try {
    P = std::make_shared<const TBitmap>(Decode(Detail));
  } catch (const EInvalidGraphic& E) {
    S.Failed = true;
    S.Why = E.Message();
    throw;
  }
  S.Pixels = P;
  S.Detail = Detail;
  std::lock_guard C(Cache().Lock);
  Cache().Put(S.Id, P);
  return P;
}
