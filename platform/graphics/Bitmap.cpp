#include "platform/graphics/Bitmap.h"

#include <sys/mman.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "platform/classes/ByteReader.h"
#include "platform/graphics/EmfDib.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/rtl/SysUtils.h"

// The canvas paints into a QImage that shares the bitmap's pixel buffer.
struct TBitmap::TCanvasHost {
  QImage Image;
  TQtPainterDC Dc;
  TCanvas Canvas;
  TCanvasHost(uint32_t* Pixels, int W, int H)
      : Image(reinterpret_cast<uchar*>(Pixels), W, H, W * 4, QImage::Format_RGB32),
        Dc(&Image, ScreenPixelsPerInch(), ScreenPixelsPerInch()),
        Canvas(&Dc) {}
};

// A BMP's bytes as loaded (its file header, then the rest) and the pixels they decode to.
struct TBitmap::TSource {
  uint8_t Head[14];
  std::vector<uint8_t> Body;
  size_t Bits = 0;  // where the pixels start in Body
  TLazyPixels Pixels;

  // The pixels reduced by Reduction, as they are decoded.
  std::shared_ptr<const TBitmap> Get(int64_t Width, int64_t Height, int Reduction) const {
    const int64_t Bytes = ((Width + Reduction - 1) / Reduction) * ((Height + Reduction - 1) / Reduction) * 4;
    return Pixels.Get(picturebudget::DetailOf(Reduction), Bytes, [this](int Detail) {
      TByteReader R(Body.data(), Body.size());
      const size_t At = std::min(Bits, Body.size());
      try {
        return DecodeDib(R.Slice(0, At), R.Slice(At, Body.size() - At), picturebudget::ReductionOf(Detail));
      } catch (const EReadError&) {
        throw EInvalidGraphic(SInvalidBitmap);
      }
    });
  }
};

namespace {
// Room for N pixels not yet touched. A window-sized bitmap's memory is touched for the first time
// as it is cleared; in 2 MiB pages that is some 500 page faults fewer a 2 MiB, tens of milliseconds
// for a page at the window's width on some machines, in the window's own thread.
std::vector<uint32_t> FreshPixels(size_t N) {
  std::vector<uint32_t> P;
  P.reserve(N);
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t Huge = uintptr_t{2} << 20;
  const uintptr_t At = reinterpret_cast<uintptr_t>(P.data());
  const uintptr_t From = (At + Huge - 1) & ~(Huge - 1), To = (At + N * sizeof(uint32_t)) & ~(Huge - 1);
  // Only a hint: where the kernel gives no large pages the memory is as before.
  if (To > From) madvise(reinterpret_cast<void*>(From), To - From, MADV_HUGEPAGE);
#endif
  P.resize(N, 0xFFFFFFFFu);
  return P;
}
}  // namespace

TBitmap::TBitmap() = default;
TBitmap::TBitmap(int Width, int Height) { SetSize(Width, Height); }

TBitmap::TBitmap(const TBitmap& B)
    : TGraphic(),
      FWidth(B.FWidth),
      FHeight(B.FHeight),
      FPixelFormat(B.FPixelFormat),
      FPixels(B.FPixels),
      FSource(B.FSource),
      FOrigin(B.FOrigin) {}

TBitmap& TBitmap::operator=(const TBitmap& B) {
  if (&B == this) return *this;
  FreeCanvas();
  FWidth = B.FWidth;
  FHeight = B.FHeight;
  FPixelFormat = B.FPixelFormat;
  FPixels = B.FPixels;
  FSource = B.FSource;
  FOrigin = B.FOrigin;
  return *this;
}

TBitmap::TBitmap(TBitmap&& B) noexcept
    : TGraphic(),
      FWidth(B.FWidth),
      FHeight(B.FHeight),
      FPixelFormat(B.FPixelFormat),
      FPixels(std::move(B.FPixels)),
      FSource(std::move(B.FSource)),
      FOrigin(B.FOrigin) {
  B.FreeCanvas();
  B.FWidth = B.FHeight = 0;
  B.FPixels.clear();
}

TBitmap& TBitmap::operator=(TBitmap&& B) noexcept {
  if (&B == this) return *this;
  FreeCanvas();
  B.FreeCanvas();
  FWidth = B.FWidth;
  FHeight = B.FHeight;
  FPixelFormat = B.FPixelFormat;
  FPixels = std::move(B.FPixels);
  FSource = std::move(B.FSource);
  FOrigin = B.FOrigin;
  B.FWidth = B.FHeight = 0;
  B.FPixels.clear();
  return *this;
}

TBitmap TBitmap::FromPixels(int Width, int Height, std::vector<uint32_t> Pixels) {
  TBitmap B;
  if (Width <= 0 || Height <= 0 || Pixels.size() != static_cast<size_t>(Width) * Height) return B;
  B.FWidth = Width;
  B.FHeight = Height;
  B.FPixels = std::move(Pixels);
  return B;
}

void TBitmap::OwnPixels() const {
  if (!FSource) return;
  std::shared_ptr<const TBitmap> P;
  try {
    P = FSource->Get(FWidth, FHeight, 1);
  } catch (const EInvalidGraphic&) {
    // Pixels that do not decode are white here; a report run asks CheckDecodes and stops first.
  }
  if (P && P->FWidth == FWidth && P->FHeight == FHeight)
    FPixels = P->FPixels;
  else
    FPixels.assign(static_cast<size_t>(FWidth) * FHeight, 0xFFFFFFFFu);
  FSource.reset();
}

const TLazyPixels* TBitmap::LazyPixels() const { return FSource ? &FSource->Pixels : nullptr; }

TDibView TBitmap::Dib() const {
  OwnPixels();
  return TDibView{FWidth, FHeight, FPixels.data()};
}

std::shared_ptr<const TBitmap> TBitmap::DecodedPixels(int Width, int Height) const {
  if (!FSource) return nullptr;
  return FSource->Get(FWidth, FHeight, picturebudget::ReductionFor(FWidth, FHeight, Width, Height));
}

TBitmap::~TBitmap() { FreeCanvas(); }

void TBitmap::FreeCanvas() { FCanvas.reset(); }

void TBitmap::SetSize(int Width, int Height) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  if (Width == FWidth && Height == FHeight) return;
  OwnPixels();
  FreeCanvas();
  const size_t N = static_cast<size_t>(Width) * Height, OldW = FWidth, NewW = Width;
  const int Rows = std::min(Height, FHeight);
  if (N == 0 || N > FPixels.capacity() || N < FPixels.capacity() / 4) {
    std::vector<uint32_t> P = FreshPixels(N);
    if (std::min(NewW, OldW) > 0)
      for (int Y = 0; Y < Rows; ++Y) std::copy_n(&FPixels[Y * OldW], std::min(NewW, OldW), &P[Y * NewW]);
    FPixels = std::move(P);
  } else {
    // The rows are moved within the memory the bitmap holds: memory touched for the first time
    // costs a page fault every 4 KiB, milliseconds a megabyte on some machines, and a view's
    // bitmap changes size with every step of its window's.
    if (N > FPixels.size()) FPixels.resize(N, 0xFFFFFFFFu);
    uint32_t* P = FPixels.data();
    if (NewW <= OldW) {
      for (int Y = 1; Y < Rows; ++Y) std::memmove(P + Y * NewW, P + Y * OldW, NewW * sizeof(uint32_t));
    } else {
      // From the last row up, each row's new end made white once the row is in its place.
      for (int Y = Rows - 1; Y >= 0; --Y) {
        std::memmove(P + Y * NewW, P + Y * OldW, OldW * sizeof(uint32_t));
        std::fill(P + Y * NewW + OldW, P + (Y + 1) * NewW, 0xFFFFFFFFu);
      }
    }
    std::fill(P + Rows * NewW, P + N, 0xFFFFFFFFu);
    FPixels.resize(N);
  }
  FWidth = Width;
  FHeight = Height;
}

void TBitmap::SetPixelFormat(TPixelFormat F) {
  if (F == pf1bit && FPixelFormat != pf1bit) {
    OwnPixels();
    SetMonochrome(true);
    return;
  }
  FPixelFormat = F;
}

void TBitmap::SetMonochrome(bool V) {
  if (!V) {
    if (FPixelFormat == pf1bit) FPixelFormat = pfDevice;
    return;
  }
  OwnPixels();
  FPixelFormat = pf1bit;
  for (uint32_t& P : FPixels) {
    int Luma = (((P >> 16) & 0xFF) * 299 + ((P >> 8) & 0xFF) * 587 + (P & 0xFF) * 114) / 1000;
    P = Luma >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
  }
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) {
    OwnPixels();
    if (FPixels.empty()) FPixels.resize(1, 0xFFFFFFFFu);  // a canvas on an empty bitmap draws nowhere
    FCanvas = std::make_unique<TCanvasHost>(FPixels.data(), std::max(FWidth, 1), std::max(FHeight, 1));
    if (FOrigin.X != 0 || FOrigin.Y != 0) FCanvas->Dc.SetOrigin(FOrigin);
  }
  return FCanvas->Canvas;
}

void TBitmap::SetCanvasOrigin(int X, int Y) {
  if (FOrigin.X == X && FOrigin.Y == Y) return;
  FOrigin = TPoint{X, Y};
  if (FCanvas) FCanvas->Dc.SetOrigin(FOrigin);
}

uint32_t* TBitmap::ScanLine(int Y) {
  if (Y < 0 || Y >= FHeight) throw EInvalidGraphicOperation(SScanLineIndexError);
  OwnPixels();
  return &FPixels[static_cast<size_t>(Y) * FWidth];
}

const uint32_t* TBitmap::ScanLine(int Y) const { return const_cast<TBitmap*>(this)->ScanLine(Y); }

void TBitmap::Draw(TCanvas& Canvas, const TRect& R) {
  if (Empty()) return;
  if (FSource) {
    std::shared_ptr<const TBitmap> P;
    try {
      P = DecodedPixels(std::abs(R.Width()), std::abs(R.Height()));
    } catch (const EInvalidGraphic&) {
      return;  // the devices of a run ask CheckDecodes first
    }
    Canvas.StretchDIB(R, Rect(0, 0, P->FWidth, P->FHeight), TDibView{P->FWidth, P->FHeight, P->FPixels.data()});
    return;
  }
  Canvas.StretchDIB(R, Rect(0, 0, FWidth, FHeight), Dib());
}

void TBitmap::LoadFromStream(TStream& Stream) {
  auto Source = std::make_shared<TSource>();
  uint8_t* Head = Source->Head;
  if (Stream.Read(Head, 14) != 14 || Head[0] != 'B' || Head[1] != 'M') throw EInvalidGraphic(SInvalidBitmap);
  TByteReader H(Head, 14);
  uint32_t FileSize = H.U32(2), OffBits = H.U32(10);
  int64_t Left = Stream.Size() - Stream.Position();
  // Some writers leave the size at 0: the rest of the stream is the bitmap then.
  int64_t Body = FileSize >= 14 ? static_cast<int64_t>(FileSize) - 14 : Left;
  if (Body > Left || Body < 12 || OffBits < 14 + 12) throw EInvalidGraphic(SInvalidBitmap);
  std::vector<uint8_t>& B = Source->Body;
  B.resize(static_cast<size_t>(Body));
  Stream.ReadBuffer(B.data(), Body);
  Source->Bits = OffBits - 14;
  // The headers only: the pixels are decoded when drawn.
  TByteReader R(B.data(), std::min<size_t>(Source->Bits, B.size()));
  int64_t W = 0, Ht = 0;
  unsigned Bpp = 0;
  uint32_t Compression = 0;
  try {
    const uint32_t HeaderSize = R.U32(0);
    if (HeaderSize == 12) {
      W = R.U16(4), Ht = R.I16(6), Bpp = R.U16(10);
    } else if (HeaderSize >= 40) {
      W = R.I32(4), Ht = R.I32(8), Bpp = R.U16(14), Compression = R.U32(16);
      if (Compression == 3) R.Check(40, 12);  // the masks
    } else {
      throw EInvalidGraphic(SInvalidDib);
    }
  } catch (const EReadError&) {
    throw EInvalidGraphic(SInvalidBitmap);
  }
  if (Ht < 0) Ht = -Ht;
  const bool Depth = Bpp == 1 || Bpp == 4 || Bpp == 8 || Bpp == 16 || Bpp == 24 || Bpp == 32;
  const bool Packed = Compression == 0 || Compression == 3;
  const bool RunLength = (Compression == 1 && Bpp == 8) || (Compression == 2 && Bpp == 4);
  if (W <= 0 || Ht == 0 || !Depth || !(Packed || RunLength)) throw EInvalidGraphic(SInvalidDib);
  picturebudget::Check("BMP", W, Ht);
  if (Packed) {
    const size_t Stride = (static_cast<size_t>(W) * Bpp + 31) / 32 * 4;
    if (Source->Bits > B.size() || (B.size() - Source->Bits) / Stride < static_cast<size_t>(Ht))
      throw EInvalidGraphic(SInvalidBitmap);
  }
  FreeCanvas();
  FWidth = static_cast<int>(W);
  FHeight = static_cast<int>(Ht);
  FPixels.clear();
  FPixels.shrink_to_fit();
  FSource = std::move(Source);
  FPixelFormat = Bpp == 1 ? pf1bit : Bpp == 32 ? pf32bit : pf24bit;
}

void TBitmap::SaveToStream(TStream& Stream) const {
  if (FSource) {
    // As loaded, with the file's size written in.
    uint8_t Head[14];
    std::copy_n(FSource->Head, 14, Head);
    const uint32_t Size = static_cast<uint32_t>(14 + FSource->Body.size());
    for (int I = 0; I < 4; ++I) Head[2 + I] = static_cast<uint8_t>(Size >> (8 * I));
    Stream.WriteBuffer(Head, 14);
    Stream.WriteBuffer(FSource->Body.data(), static_cast<int64_t>(FSource->Body.size()));
    return;
  }
  bool Mono = Monochrome();
  int Bpp = Mono ? 1 : 24;
  uint32_t Stride = (static_cast<uint32_t>(FWidth) * Bpp + 31) / 32 * 4;
  uint32_t Palette = Mono ? 8 : 0, OffBits = 14 + 40 + Palette, Size = OffBits + Stride * FHeight;
  Stream.WriteByte('B');
  Stream.WriteByte('M');
  Stream.WriteUInt32(Size);
  Stream.WriteUInt32(0);
  Stream.WriteUInt32(OffBits);
  Stream.WriteUInt32(40);
  Stream.WriteInt32(FWidth);
  Stream.WriteInt32(FHeight);
  Stream.WriteUInt16(1);
  Stream.WriteUInt16(static_cast<uint16_t>(Bpp));
  Stream.WriteUInt32(0);
  Stream.WriteUInt32(Stride * FHeight);
  Stream.WriteInt32(3780);
  Stream.WriteInt32(3780);
  Stream.WriteUInt32(Mono ? 2 : 0);
  Stream.WriteUInt32(0);
  if (Mono) {
    Stream.WriteUInt32(0);
    Stream.WriteUInt32(0xFFFFFF);
  }
  std::vector<uint8_t> Row(Stride);
  for (int Y = FHeight - 1; Y >= 0; --Y) {
    std::fill(Row.begin(), Row.end(), 0);
    const uint32_t* P = &FPixels[static_cast<size_t>(Y) * FWidth];
    for (int X = 0; X < FWidth; ++X) {
      if (Mono) {
        if (P[X] & 0xFFFFFF) Row[X >> 3] |= 0x80 >> (X & 7);
      } else {
        Row[3 * X] = P[X] & 0xFF;
        Row[3 * X + 1] = (P[X] >> 8) & 0xFF;
        Row[3 * X + 2] = (P[X] >> 16) & 0xFF;
      }
    }
    Stream.WriteBuffer(Row.data(), Stride);
  }
}

namespace {
// The image a DC paints on must exist before the DC and outlive it: a base constructed first.
struct TImageHolder {
  QImage Image;
};
struct TBitmapDC : private TImageHolder, public TQtPainterDC {
  TBitmapDC(uint32_t* Pixels, int W, int H, int PpiX, int PpiY)
      : TImageHolder{QImage(reinterpret_cast<uchar*>(Pixels), W, H, W * 4, QImage::Format_RGB32)},
        TQtPainterDC(&Image, PpiX, PpiY) {}
};
}  // namespace

std::unique_ptr<TDeviceContext> CreateBitmapDC(TBitmap& Bitmap, int PpiX, int PpiY) {
  if (Bitmap.Empty()) throw EInvalidGraphicOperation(SInvalidBitmapDC);
  return std::make_unique<TBitmapDC>(Bitmap.ScanLine(0), Bitmap.Width(), Bitmap.Height(), PpiX, PpiY);
}
