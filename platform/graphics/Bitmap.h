#pragma once
// TBitmap: a 32-bit pixel buffer with a canvas (drawn through the Qt backend
// at the screen's resolution), loaded from and saved as BMP. A bitmap loaded from a BMP keeps its
// bytes (shared by copies) and is drawn from pixels decoded into the picture cache
// (PictureBudget.h); it takes pixels of its own only when they are asked for or changed.
#include <memory>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap : public TGraphic {
public:
  TBitmap();
  TBitmap(int Width, int Height);
  TBitmap(const TBitmap& B);
  TBitmap& operator=(const TBitmap& B);
  // Takes the pixels without copying them (B is left empty): decoded pictures are moved, never copied.
  TBitmap(TBitmap&& B) noexcept;
  TBitmap& operator=(TBitmap&& B) noexcept;
  ~TBitmap() override;
  // Pixels made elsewhere (0xAARRGGBB, top row first, Width x Height of them).
  static TBitmap FromPixels(int Width, int Height, std::vector<uint32_t> Pixels);

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  // Keeps the pixels that still fit; new ones are white.
  void SetSize(int Width, int Height);
  void SetWidth(int W) { SetSize(W, FHeight); }
  void SetHeight(int H) { SetSize(FWidth, H); }
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Pixels stay 32-bit in memory; pf1bit also makes the bitmap monochrome.
  void SetPixelFormat(TPixelFormat F);
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  // Turns the pixels black and white (threshold at mid grey).
  void SetMonochrome(bool V);

  // The canvas draws straight into the pixels; it lives until the size changes.
  TCanvas& Canvas();
  // The bitmap holds part of a larger picture, its top-left pixel at (X, Y) of it: the canvas
  // draws in the larger picture's coordinates (pixels read and written alike; ScanLine and Draw
  // see the bitmap's own). (0, 0) at first.
  void SetCanvasOrigin(int X, int Y);
  TPoint CanvasOrigin() const { return FOrigin; }
  // 0xAARRGGBB, top row first.
  uint32_t* ScanLine(int Y);
  const uint32_t* ScanLine(int Y) const;
  TDibView Dib() const;

  void Draw(TCanvas& Canvas, const TRect& R) override;
  // A bitmap loaded from a BMP: its pixels through the picture cache, reduced by halves as far as
  // they still cover Width x Height; null for any other.
  std::shared_ptr<const TBitmap> DecodedPixels(int Width = 0, int Height = 0) const override;
  // Reads a BMP file ("BM", then the header's byte count); raises EInvalidGraphic for bytes whose
  // headers are not a bitmap's and naming the size of one that passes the picture budget.
  void LoadFromStream(TStream& Stream) override;
  // Writes a 24-bit BMP (1-bit when monochrome).
  void SaveToStream(TStream& Stream) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }
  const char* ClassName() const override { return "TBitmap"; }
  void Assign(const TBitmap& B) { *this = B; }

protected:
  const TLazyPixels* LazyPixels() const override;

private:
  void FreeCanvas();
  // A bitmap still drawn from its BMP's bytes takes pixels of its own.
  void OwnPixels() const;
  int FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  mutable std::vector<uint32_t> FPixels;
  struct TSource;
  mutable std::shared_ptr<const TSource> FSource;
  struct TCanvasHost;
  std::unique_ptr<TCanvasHost> FCanvas;
  TPoint FOrigin;
};

// A device context drawing straight into Bitmap's pixels at the given resolution (a memory device
// compatible with a device of that resolution). The bitmap must keep its size while it lives.
std::unique_ptr<TDeviceContext> CreateBitmapDC(TBitmap& Bitmap, int PpiX, int PpiY);
