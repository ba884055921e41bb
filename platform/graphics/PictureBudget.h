#pragma once
// Pictures are kept as their bytes until drawn, then decoded once within a memory budget: a
// picture whose header declares more pixels than the budget holds is refused when it is loaded,
// with an error naming its format and size, before any pixel is allocated.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/rtl/SysUtils.h"

namespace picturebudget {
// The decoded pixels of one picture at most (4 bytes a pixel): 2^24 pixels, 64 MiB.
constexpr int64_t MaxDecodedBytes = int64_t(64) << 20;

// Raises EInvalidGraphic naming Kind ("PNG") and the declared size when it passes the budget.
inline void Check(const char* Kind, int64_t Width, int64_t Height) {
  constexpr int64_t MaxPixels = MaxDecodedBytes / 4;
  if (Width > 0 && Height > 0 && Width <= MaxPixels && Height <= MaxPixels && Width * Height <= MaxPixels) return;
  throw EInvalidGraphic(Format(SPictureTooLarge, {Kind, static_cast<int64_t>(Width), static_cast<int64_t>(Height),
                                                  static_cast<int>(MaxDecodedBytes >> 20)}));
}
}  // namespace picturebudget

// The pixels of a picture's bytes, decoded on first use and shared by its copies (the bytes are the
// same); safe to ask for from several threads.
class TLazyPixels {
public:
  // Decode runs once; what it answers (empty for a body damaged past its header) is kept.
  const TBitmap& Get(const std::function<TBitmap()>& Decode) const {
    std::lock_guard<std::mutex> L(FState->Lock);
    if (!FState->Done) {
      FState->Pixels = Decode();
      FState->Done = true;
    }
    return FState->Pixels;
  }
  // New bytes: the pixels of the old ones are no longer theirs.
  void Reset() { FState = std::make_shared<TState>(); }

private:
  struct TState {
    std::mutex Lock;
    bool Done = false;
    TBitmap Pixels;
  };
  std::shared_ptr<TState> FState = std::make_shared<TState>();
};
