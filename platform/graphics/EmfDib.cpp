#include "platform/graphics/EmfDib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/rtl/SysUtils.h"

namespace {
int ShiftOf(uint32_t Mask) {
  int S = 0;
  if (!Mask) return 0;
  while (!(Mask & 1)) Mask >>= 1, ++S;
  return S;
}
// Scales a masked channel to 8 bits.
uint32_t Channel(uint32_t V, uint32_t Mask) {
  if (!Mask) return 0;
  uint32_t Max = Mask >> ShiftOf(Mask);
  return ((V & Mask) >> ShiftOf(Mask)) * 255 / Max;
}

// Run-length coded bits (bottom-up): runs of a count and a colour index (two alternating indices of
// four bits in RLE4), or after a 0: 0 ends the line, 1 the bitmap, 2 moves right and up, and a
// larger number gives that many indices as they are, padded to a word. A pixel no run reaches keeps
// the first colour; a run past the right edge is cut there. Bits that end before the bitmap's end
// code end it.
template <typename TPut>
void WalkRle(const TByteReader& Bits, int Bpp, int64_t W, int64_t H, const TPut& Put) {
  int64_t X = 0, Y = 0;  // Y counts from the bottom row
  auto Next = [&](uint32_t Index) {
    if (X < W && Y < H) Put(X, Y, Index);
    ++X;
  };
  const size_t Size = Bits.Size();
  for (size_t At = 0; At + 1 < Size && Y < H;) {
    const uint8_t Count = Bits.U8(At), Value = Bits.U8(At + 1);
    At += 2;
    if (Count > 0) {
      for (int I = 0; I < Count && X < W; ++I) Next(Bpp == 8 ? Value : (I & 1) ? Value & 0xF : Value >> 4);
      X = std::min<int64_t>(X, W);
    } else if (Value == 0) {
      X = 0, ++Y;
    } else if (Value == 1) {
      break;
    } else if (Value == 2) {
      if (At + 1 >= Size) break;
      X += Bits.U8(At), Y += Bits.U8(At + 1);
      At += 2;
    } else {
      const size_t Bytes = Bpp == 8 ? Value : (Value + 1u) / 2;
      if (At + Bytes > Size) break;
      for (int I = 0; I < Value && X < W; ++I)
        Next(Bpp == 8 ? Bits.U8(At + I) : (I & 1) ? Bits.U8(At + I / 2) & 0xF : Bits.U8(At + I / 2) >> 4);
      X = std::min<int64_t>(X, W);
      At += (Bytes + 1) & ~size_t{1};
    }
  }
}

template <typename TPal>
void DecodeRle(const TByteReader& Bits, int Bpp, TDibImage& Img, const TPal& Pal) {
  const int64_t W = Img.Width, H = Img.Height;
  Img.Pixels.assign(static_cast<size_t>(W * H), Pal(0));
  WalkRle(Bits, Bpp, W, H, [&](int64_t X, int64_t Y, uint32_t Index) {
    Img.Pixels[static_cast<size_t>((H - 1 - Y) * W + X)] = Pal(Index);
  });
}

// The same kept reduced: a row is made only where a run reaches it, the others are the first
// colour at once, so the cost follows the bytes and the reduced pixels.
template <typename TPal>
TBitmap DecodeRleReduced(const TByteReader& Bits, int Bpp, int64_t W, int64_t H, int Reduction, const TPal& Pal) {
  TReducedRows Out(static_cast<int>(W), static_cast<int>(H), Reduction);
  std::vector<uint32_t> Row(static_cast<size_t>(W), Pal(0));
  int64_t Current = 0;
  bool Written = false;
  auto DoneBelow = [&](int64_t Y) {
    for (; Current < Y && Current < H; ++Current) {
      const int Down = static_cast<int>(H - 1 - Current);
      if (!Written) {
        Out.FillRow(Down, Pal(0));
        continue;
      }
      std::copy(Row.begin(), Row.end(), Out.Row(Down));
      std::fill(Row.begin(), Row.end(), Pal(0));
      Written = false;
    }
  };
  WalkRle(Bits, Bpp, W, H, [&](int64_t X, int64_t Y, uint32_t Index) {
    DoneBelow(Y);
    Row[static_cast<size_t>(X)] = Pal(Index);
    Written = true;
  });
  DoneBelow(H);
  return Out.Take();
}

// Bitmap pixels as a DIB image.
TDibImage FromBitmap(const TBitmap& B) {
  TDibImage Img;
  Img.Width = B.Width();
  Img.Height = B.Height();
  Img.Pixels.resize(static_cast<size_t>(Img.Width) * Img.Height);
  for (int Y = 0; Y < Img.Height; ++Y) std::copy_n(B.ScanLine(Y), Img.Width, &Img.Pixels[static_cast<size_t>(Y) * Img.Width]);
  return Img;
}
}  // namespace

TDibImage DecodeDib(const TByteReader& Info, const TByteReader& Bits, int Reduction) {
  uint32_t HeaderSize = Info.U32(0);
  int32_t W, H;
  uint16_t Bpp;
  uint32_t Compression = 0, ClrUsed = 0;
  if (HeaderSize == 12) {  // BITMAPCOREHEADER
    W = Info.U16(4);
    H = Info.I16(6);
    Bpp = Info.U16(10);
  } else {
    if (HeaderSize < 40) throw EInvalidGraphic(SInvalidDib);
    W = Info.I32(4);
    H = Info.I32(8);
    Bpp = Info.U16(14);
    Compression = Info.U32(16);
    ClrUsed = Info.U32(32);
  }
  bool TopDown = H < 0;
  long long AbsH = std::llabs(static_cast<long long>(H));
  if (W <= 0 || AbsH == 0 || static_cast<long long>(W) * AbsH > picturebudget::MaxPixels)
    throw EInvalidGraphic(SInvalidDib);
  // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS; run-length bitmaps are bottom-up only.
  const bool Rle = Compression == 1 || Compression == 2;
  if (Compression > 3 || (Compression == 1 && Bpp != 8) || (Compression == 2 && Bpp != 4) || (Rle && TopDown))
    throw EInvalidGraphic(SInvalidDib);
  // Colour table for palette formats.
  std::vector<uint32_t> Palette;
  size_t EntrySize = HeaderSize == 12 ? 3 : 4;
  if (Bpp <= 8) {
    uint32_t Count = ClrUsed ? ClrUsed : (1u << Bpp);
    if (Count > 256) Count = 256;
    for (uint32_t I = 0; I < Count; ++I) {
      size_t At = HeaderSize + I * EntrySize;
      if (!Info.Has(At, 3)) break;
      Palette.push_back(0xFF000000u | (Info.U8(At + 2) << 16) | (Info.U8(At + 1) << 8) | Info.U8(At));
    }
  }
  uint32_t Masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (Bpp == 16) Masks[0] = 0x7C00, Masks[1] = 0x3E0, Masks[2] = 0x1F;
  if (Compression == 3) {
    // BI_BITFIELDS: masks follow a 40-byte header, or sit inside a larger one.
    for (int I = 0; I < 3; ++I) Masks[I] = Info.U32(40 + 4 * I);
  }
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32)
    throw EInvalidGraphic(SInvalidDib);
  auto Pal = [&](uint32_t I) { return I < Palette.size() ? Palette[I] : 0xFF000000u; };
  TDibImage Img;
  Img.Width = W;
  Img.Height = static_cast<int>(AbsH);
  if (Rle) {
    if (Reduction > 1) return FromBitmap(DecodeRleReduced(Bits, Bpp, W, AbsH, Reduction, Pal));
    DecodeRle(Bits, Bpp, Img, Pal);
    return Img;
  }
  size_t Stride = (static_cast<size_t>(W) * Bpp + 31) / 32 * 4;
  Bits.Check(0, Stride * static_cast<size_t>(AbsH));
  std::optional<TReducedRows> Reduced;
  if (Reduction > 1) Reduced.emplace(W, static_cast<int>(AbsH), Reduction);
  else Img.Pixels.resize(static_cast<size_t>(W) * AbsH);
  const uint8_t* Base = Bits.Data();
  for (long long Y = 0; Y < AbsH; ++Y) {
    const uint8_t* Row = Base + (TopDown ? Y : AbsH - 1 - Y) * Stride;
    uint32_t* Out = Reduced ? Reduced->Row(static_cast<int>(Y)) : &Img.Pixels[static_cast<size_t>(Y) * W];
    for (int X = 0; X < W; ++X) {
      switch (Bpp) {
        case 1: Out[X] = Pal((Row[X >> 3] >> (7 - (X & 7))) & 1); break;
        case 4: Out[X] = Pal((Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF); break;
        case 8: Out[X] = Pal(Row[X]); break;
        case 16: {
          uint32_t V = Row[2 * X] | (Row[2 * X + 1] << 8);
          Out[X] = 0xFF000000u | (Channel(V, Masks[0]) << 16) | (Channel(V, Masks[1]) << 8) | Channel(V, Masks[2]);
          break;
        }
        case 24: Out[X] = 0xFF000000u | (Row[3 * X + 2] << 16) | (Row[3 * X + 1] << 8) | Row[3 * X]; break;
        default: {
          uint32_t V = Row[4 * X] | (Row[4 * X + 1] << 8) | (Row[4 * X + 2] << 16) | (uint32_t(Row[4 * X + 3]) << 24);
          if (Compression == 3)
            Out[X] = 0xFF000000u | (Channel(V, Masks[0]) << 16) | (Channel(V, Masks[1]) << 8) | Channel(V, Masks[2]);
          else
            Out[X] = 0xFF000000u | (V & 0xFFFFFF);
        }
      }
    }
  }
  return Reduced ? FromBitmap(Reduced->Take()) : Img;
}

void StretchDibRecord(TDeviceContext& Dc, const TRect& Dest, const TRect& Src, const TByteReader& Info,
                      const TByteReader& Bits, uint32_t Rop, bool FromBottom) {
  const bool Core = Info.U32(0) == 12;
  const int64_t W = Core ? Info.U16(4) : Info.I32(4);
  const int64_t SignedH = Core ? Info.I16(6) : Info.I32(8);
  const int64_t H = std::llabs(SignedH);
  if (W <= 0 || H == 0 || W * H > picturebudget::MaxPixels) throw EInvalidGraphic(SInvalidDib);
  TRect S = Src;
  if (FromBottom && SignedH > 0) {
    const int Height = S.Height();
    S.Top = static_cast<int>(H - S.Top - Height);
    S.Bottom = S.Top + Height;
  }
  if (Dc.KeepsPackedDibs()) {
    TDibView V{static_cast<int>(W), static_cast<int>(H), nullptr};
    V.PackedInfo = Info.Data();
    V.PackedInfoSize = Info.Size();
    V.PackedBits = Bits.Data();
    V.PackedBitsSize = Bits.Size();
    Dc.StretchDIBits(Dest, S, V, Rop);
    return;
  }
  // The device pixels Dest covers, through the world transform.
  const TXForm X = Dc.WorldTransform();
  const double DrawW = std::abs(double(Dest.Width())) * std::hypot(X.M11, X.M12);
  const double DrawH = std::abs(double(Dest.Height())) * std::hypot(X.M21, X.M22);
  const TRect N = NormalizedRect(S);
  const int F = picturebudget::ReductionFor(std::max(N.Width(), 1), std::max(N.Height(), 1),
                                            static_cast<int>(std::min(DrawW + 1, 1e9)),
                                            static_cast<int>(std::min(DrawH + 1, 1e9)));
  const TDibImage Img = DecodeDib(Info, Bits, F);
  if (F > 1) {
    auto Down = [F](int V) { return V >= 0 ? V / F : -((-V + F - 1) / F); };
    auto Up = [F](int V) { return V >= 0 ? (V + F - 1) / F : -(-V / F); };
    S = S.Left <= S.Right ? TRect{Down(S.Left), S.Top, Up(S.Right), S.Bottom} : TRect{Up(S.Left), S.Top, Down(S.Right), S.Bottom};
    S = S.Top <= S.Bottom ? TRect{S.Left, Down(S.Top), S.Right, Up(S.Bottom)} : TRect{S.Left, Up(S.Top), S.Right, Down(S.Bottom)};
  }
  Dc.StretchDIBits(Dest, S, Img.View(), Rop);
}
