#pragma once
// TGraphic: what a canvas can draw and a picture can hold (bitmap, JPEG,
// metafile, icon). Loaded from and saved to streams.
#include <memory>
#include <string>

#include "platform/classes/Streams.h"
#include "platform/graphics/Types.h"
#include "platform/rtl/SysUtils.h"

DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

class TCanvas;
class TBitmap;
class TLazyPixels;

class TGraphic {
public:
  virtual ~TGraphic() = default;
  // Draws the whole graphic stretched over R.
  virtual void Draw(TCanvas& Canvas, const TRect& R) = 0;
  virtual bool Empty() const = 0;
  // Natural size in screen pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) const = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
  virtual const char* ClassName() const = 0;
  virtual bool Transparent() const { return false; }
  // A picture kept as its bytes (PNG, GIF, JPEG, icon, BMP): its decoded pixels, enough to draw it
  // Width x Height device pixels large (0: at its natural size), from the picture cache
  // (PictureBudget.h) or decoded now; the caller holds them while it draws. Raises EInvalidGraphic,
  // with the format's own message, for bytes that do not decode. Null for other graphics.
  virtual std::shared_ptr<const TBitmap> DecodedPixels(int Width = 0, int Height = 0) const;
  // Raises EInvalidGraphic when the graphic's bytes do not decode, decoding them at the size they
  // are drawn (their pixels stay in the cache for the drawing that follows); bytes that decoded once
  // are not decoded again.
  void CheckDecodes(int Width = 0, int Height = 0) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

protected:
  // The pixels of a graphic kept as its bytes; null for others.
  virtual const TLazyPixels* LazyPixels() const { return nullptr; }
};
