#pragma once
// Pictures are kept as their bytes; their pixels are decoded when drawn and held in one cache for
// the whole program, within a memory budget: the pixels of the pictures drawn least recently are
// let go first and decoded again when drawn again. A picture whose header declares more pixels than
// one picture may take is refused when it is loaded, with an error naming its format and size,
// before any pixel is allocated (a JPEG is decoded at a smaller size instead, down to an eighth).
// Pixels are decoded at the size drawn: a JPEG in eighths, other pictures reduced by halves, so that
// a page of large pictures drawn small takes the pixels of its drawing, not of its pictures.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/rtl/SysUtils.h"

namespace picturebudget {
// The decoded pixels of one picture at most (4 bytes a pixel): 2^24 pixels, 64 MiB.
constexpr int64_t MaxDecodedBytes = int64_t(64) << 20;
constexpr int64_t MaxPixels = MaxDecodedBytes / 4;

// Raises EInvalidGraphic naming Kind ("PNG") and the declared size when it passes the budget.
inline void Check(const char* Kind, int64_t Width, int64_t Height) {
  if (Width > 0 && Height > 0 && Width <= MaxPixels && Height <= MaxPixels && Width * Height <= MaxPixels) return;
  throw EInvalidGraphic(Format(SPictureTooLarge, {Kind, static_cast<int64_t>(Width), static_cast<int64_t>(Height),
                                                  static_cast<int>(MaxDecodedBytes >> 20)}));
}

// The most a decoder of whole pixels reduces by (a power of two).
constexpr int MaxReduction = 64;
// The largest power-of-two reduction (at most MaxReduction) of a Width x Height picture that still
// covers DrawWidth x DrawHeight; 1 when no size is asked for (0 x 0).
int ReductionFor(int64_t Width, int64_t Height, int DrawWidth, int DrawHeight);
// The detail level of a reduction for TLazyPixels (pixels reduced less serve a larger reduction).
constexpr int DetailOf(int Reduction) { return MaxReduction / Reduction; }
constexpr int ReductionOf(int Detail) { return MaxReduction / Detail; }

// The bytes of decoded pixels the cache holds for pictures that are not being drawn: at most its
// capacity (MaxDecodedBytes unless set), the pixels a drawing holds at that moment aside.
int64_t CachedBytes();
int64_t CacheCapacity();
// For tests and benchmarks; the least recently drawn pixels over the new capacity go at once.
void SetCacheCapacity(int64_t Bytes);
// Lets go of every cached picture's pixels (those being drawn stay with their drawing).
void ClearCache();
}  // namespace picturebudget

// Rows of a Width x Height picture (0xAARRGGBB) taken top to bottom and kept reduced by Factor: each
// pixel kept is the mean of a Factor x Factor block (the blocks at the right and bottom edges
// smaller), its colours weighted by their alpha. Holds one row and one row of sums besides the
// result; with a Factor of 1 the rows are the result's own.
class TReducedRows {
public:
  TReducedRows(int Width, int Height, int Factor);
  // Where row Y is written; rows come in order (top down or bottom up), each once.
  uint32_t* Row(int Y);
  // Row Y all of one colour, in as many steps as the result has columns.
  void FillRow(int Y, uint32_t Colour) { FillRows(Y, Y, Colour); }
  // Rows From to To (in that order, either way) all of one colour, in as many steps as the result
  // has pixels in those rows (a band of the result once, however many rows it reduces).
  void FillRows(int From, int To, uint32_t Colour);
  // The reduced pixels (ceil(Width / Factor) x ceil(Height / Factor)); rows never written are
  // transparent black.
  TBitmap Take();

private:
  void Enter(int Y);
  void Fold();
  void Flush();
  int FWidth, FHeight, FFactor, FPending = -1, FBand = 0;
  bool FSummed = false;  // the band's sums hold something
  TBitmap FOut;
  std::vector<uint32_t> FRow, FSums;
};

// Pixels reduced by Factor as TReducedRows keeps them.
TBitmap ReducePixels(const TBitmap& Pixels, int Factor);

// The pixels of a picture's bytes, decoded when asked for and kept in the picture cache, shared by
// the picture's copies (the bytes are the same); safe to ask for from several threads.
class TLazyPixels {
public:
  // Makes the pixels at Detail (a level the decoder defines: eighths of the natural size for a JPEG,
  // picturebudget::DetailOf a reduction for others; pixels decoded at a higher detail serve a lower
  // one) unless the cache still has them. Decode raises
  // EInvalidGraphic for a body that does not decode: the failure is kept and raised again on every
  // later ask, without decoding again. Bytes: what Decode allocates, made room for first.
  std::shared_ptr<const TBitmap> Get(int Detail, int64_t Bytes, const std::function<TBitmap(int Detail)>& Decode) const;
  std::shared_ptr<const TBitmap> Get(int64_t Bytes, const std::function<TBitmap()>& Decode) const {
    return Get(8, Bytes, [&Decode](int) { return Decode(); });
  }
  // Whether the bytes decoded once (their pixels may have been let go since).
  bool Decoded() const {
    std::lock_guard<std::mutex> L(FState->Lock);
    return FState->Detail > 0;
  }
  // New bytes: the pixels of the old ones are no longer theirs.
  void Reset() { FState = std::make_shared<TState>(); }

private:
  struct TState {
    TState();
    ~TState();
    std::mutex Lock;
    uint64_t Id;
    std::weak_ptr<const TBitmap> Pixels;
    int Detail = 0;
    bool Failed = false;
    std::string Why;
  };
  std::shared_ptr<TState> FState = std::make_shared<TState>();
};
