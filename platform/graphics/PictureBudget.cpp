#include "platform/graphics/PictureBudget.h"

#include <algorithm>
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

int picturebudget::ReductionFor(int64_t Width, int64_t Height, int DrawWidth, int DrawHeight) {
  if (DrawWidth <= 0 || DrawHeight <= 0) return 1;
  int F = 1;
  while (F < MaxReduction && (Width + 2 * F - 1) / (2 * F) >= DrawWidth && (Height + 2 * F - 1) / (2 * F) >= DrawHeight)
    F *= 2;
  return F;
}

TReducedRows::TReducedRows(int Width, int Height, int Factor)
    : FWidth(std::max(Width, 0)),
      FHeight(std::max(Height, 0)),
      FFactor(std::max(Factor, 1)),
      FOut(TBitmap::FromPixels((FWidth + FFactor - 1) / FFactor, (FHeight + FFactor - 1) / FFactor,
                               std::vector<uint32_t>(static_cast<size_t>((FWidth + FFactor - 1) / FFactor) *
                                                     static_cast<size_t>((FHeight + FFactor - 1) / FFactor)))) {
  if (FFactor == 1) return;
  FRow.assign(static_cast<size_t>(FWidth), 0);
  FSums.assign(static_cast<size_t>(FOut.Width()) * 4, 0);
}

void TReducedRows::Enter(int Y) {
  Fold();
  if (Y / FFactor != FBand) {
    Flush();
    FBand = Y / FFactor;
  }
}

uint32_t* TReducedRows::Row(int Y) {
  if (FFactor == 1) return FOut.ScanLine(Y);
  Enter(Y);
  FPending = Y;
  return FRow.data();
}

void TReducedRows::FillRows(int From, int To, uint32_t Colour) {
  const int Step = From <= To ? 1 : -1;
  if (FFactor == 1) {
    for (int Y = From; Y != To + Step; Y += Step) std::fill_n(FOut.ScanLine(Y), FWidth, Colour);
    return;
  }
  const uint32_t A = Colour >> 24;
  for (int Y = From;;) {
    // Y and the rows after it in Y's band, up to To.
    const int Band = Y / FFactor;
    const int Last = Step > 0 ? std::min(To, (Band + 1) * FFactor - 1) : std::max(To, Band * FFactor);
    const uint32_t Rows = static_cast<uint32_t>((Last - Y) * Step + 1);
    Enter(Y);
    if (!FSummed && static_cast<int>(Rows) == std::min(FFactor, FHeight - Band * FFactor)) {
      // The whole band of one colour: its mean is that colour, written at once.
      std::fill_n(FOut.ScanLine(Band), FOut.Width(), A == 0 ? 0u : Colour);
    } else {
      FSummed = true;
      for (int X = 0; X < FOut.Width(); ++X) {
        const uint32_t N = static_cast<uint32_t>(std::min(FFactor, FWidth - X * FFactor)) * Rows;
        uint32_t* Cell = &FSums[static_cast<size_t>(X) * 4];
        Cell[0] += A * N;
        Cell[1] += ((Colour >> 16) & 0xFF) * A * N;
        Cell[2] += ((Colour >> 8) & 0xFF) * A * N;
        Cell[3] += (Colour & 0xFF) * A * N;
      }
    }
    if (Last == To) return;
    Y = Last + Step;
  }
}

// Adds the row written last to its band's sums: alpha, and each colour times its alpha.
void TReducedRows::Fold() {
  if (FPending < 0) return;
  FPending = -1;
  FSummed = true;
  uint32_t* S = FSums.data();
  for (int X = 0; X < FWidth; ++X) {
    const uint32_t P = FRow[static_cast<size_t>(X)], A = P >> 24;
    uint32_t* Cell = S + static_cast<size_t>(X / FFactor) * 4;
    Cell[0] += A;
    Cell[1] += ((P >> 16) & 0xFF) * A;
    Cell[2] += ((P >> 8) & 0xFF) * A;
    Cell[3] += (P & 0xFF) * A;
  }
}

// The band's row of the result from its sums.
void TReducedRows::Flush() {
  // A band of nothing summed is written already (all of one colour) or stays transparent.
  if (FBand >= FOut.Height() || !FSummed) return;
  FSummed = false;
  uint32_t* Out = FOut.ScanLine(FBand);
  const int Rows = std::min(FFactor, FHeight - FBand * FFactor);
  for (int X = 0; X < FOut.Width(); ++X) {
    uint32_t* Cell = &FSums[static_cast<size_t>(X) * 4];
    const uint32_t Count = static_cast<uint32_t>(std::min(FFactor, FWidth - X * FFactor) * Rows), A = Cell[0];
    Out[X] = A == 0 ? 0u
                    : ((A + Count / 2) / Count << 24) | ((Cell[1] + A / 2) / A << 16) | ((Cell[2] + A / 2) / A << 8) |
                          ((Cell[3] + A / 2) / A);
    Cell[0] = Cell[1] = Cell[2] = Cell[3] = 0;
  }
}

TBitmap TReducedRows::Take() {
  if (FFactor > 1) {
    Fold();
    Flush();
    FBand = FOut.Height();
  }
  return std::move(FOut);
}

TBitmap ReducePixels(const TBitmap& Pixels, int Factor) {
  if (Factor <= 1) return Pixels;
  TReducedRows Rows(Pixels.Width(), Pixels.Height(), Factor);
  for (int Y = 0; Y < Pixels.Height(); ++Y) std::copy_n(Pixels.ScanLine(Y), Pixels.Width(), Rows.Row(Y));
  return Rows.Take();
}
