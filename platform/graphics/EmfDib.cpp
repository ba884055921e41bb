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

// Run-length bits into the rows of Part (counted from the top): a row is made only where a run
// reaches it, the rows between are the first colour at once, so the cost follows the bytes and
// the pixels made.
template <typename TPal>
void DecodeRle(const TByteReader& Bits, int Bpp, int64_t W, int64_t H, const TRect& Part, TReducedRows& Out,
               const TPal& Pal) {
  // Part's rows counted from the bottom, as the runs count them: [Low, High).
  const int64_t Low = H - Part.Bottom, High = H - Part.Top;
  auto OutRow = [&](int64_t Y) { return static_cast<int>(H - 1 - Y - Part.Top); };
  std::vector<uint32_t> Row(static_cast<size_t>(Part.Width()), Pal(0));
  int64_t Current = Low;
  bool Written = false;
  auto DoneBelow = [&](int64_t Y) {
    const int64_t To = std::min(Y, High);
    if (Current >= To) return;
    if (Written) {
      std::copy(Row.begin(), Row.end(), Out.Row(OutRow(Current++)));
      std::fill(Row.begin(), Row.end(), Pal(0));
      Written = false;
    }
    if (Current < To) Out.FillRows(OutRow(Current), OutRow(To - 1), Pal(0));
    Current = To;
  };
  WalkRle(Bits, Bpp, W, H, [&](int64_t X, int64_t Y, uint32_t Index) {
    if (Y < Low || Y >= High || X < Part.Left || X >= Part.Right) return;
    DoneBelow(Y);
    Row[static_cast<size_t>(X - Part.Left)] = Pal(Index);
    Written = true;
  });
  DoneBelow(High);
}
}  // namespace

TDibHeader ReadDibHeader(const TByteReader& Info) {
  TDibHeader D;
  D.HeaderSize = Info.U32(0);
  int64_t SignedH;
  if (D.HeaderSize == 12) {  // BITMAPCOREHEADER
    D.Width = Info.U16(4);
    SignedH = Info.I16(6);
    D.Bpp = Info.U16(10);
  } else {
    D.Width = Info.I32(4);
    SignedH = Info.I32(8);
    D.Bpp = Info.U16(14);
    D.Compression = Info.U32(16);
    D.ClrUsed = Info.U32(32);
  }
  D.TopDown = SignedH < 0;
  D.Height = std::llabs(SignedH);
  if (D.Width <= 0 || D.Height == 0 || D.Width * D.Height > picturebudget::MaxPixels) throw EInvalidGraphic(SInvalidDib);
  return D;
}

TBitmap DecodeDib(const TByteReader& Info, const TByteReader& Bits, int Reduction, const std::optional<TRect>& Part) {
  const TDibHeader D = ReadDibHeader(Info);
  const int64_t W = D.Width, H = D.Height;
  const uint16_t Bpp = D.Bpp;
  // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS; run-length bitmaps are bottom-up only.
  const uint32_t C = D.Compression;
  if ((D.HeaderSize != 12 && D.HeaderSize < 40) || C > 3 || (C == 1 && Bpp != 8) || (C == 2 && Bpp != 4) ||
      ((C == 1 || C == 2) && D.TopDown) || (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32))
    throw EInvalidGraphic(SInvalidDib);
  // Colour table for palette formats.
  std::vector<uint32_t> Palette;
  size_t EntrySize = D.HeaderSize == 12 ? 3 : 4;
  if (Bpp <= 8) {
    uint32_t Count = D.ClrUsed ? D.ClrUsed : (1u << Bpp);
    if (Count > 256) Count = 256;
    for (uint32_t I = 0; I < Count; ++I) {
      size_t At = D.HeaderSize + I * EntrySize;
      if (!Info.Has(At, 3)) break;
      Palette.push_back(0xFF000000u | (Info.U8(At + 2) << 16) | (Info.U8(At + 1) << 8) | Info.U8(At));
    }
  }
  uint32_t Masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (Bpp == 16) Masks[0] = 0x7C00, Masks[1] = 0x3E0, Masks[2] = 0x1F;
  if (D.Compression == 3) {
    // BI_BITFIELDS: masks follow a 40-byte header, or sit inside a larger one.
    for (int I = 0; I < 3; ++I) Masks[I] = Info.U32(40 + 4 * I);
  }
  auto Pal = [&](uint32_t I) { return I < Palette.size() ? Palette[I] : 0xFF000000u; };
  const TRect P = Part ? IntersectRect(*Part, Rect(0, 0, static_cast<int>(W), static_cast<int>(H)))
                       : Rect(0, 0, static_cast<int>(W), static_cast<int>(H));
  if (P.IsEmpty()) throw EInvalidGraphic(SInvalidDib);
  TReducedRows Out(P.Width(), P.Height(), std::max(Reduction, 1));
  if (D.Compression == 1 || D.Compression == 2) {
    DecodeRle(Bits, Bpp, W, H, P, Out, Pal);
    return Out.Take();
  }
  size_t Stride = (static_cast<size_t>(W) * Bpp + 31) / 32 * 4;
  Bits.Check(0, Stride * static_cast<size_t>(H));
  const uint8_t* Base = Bits.Data();
  for (int Y = P.Top; Y < P.Bottom; ++Y) {
    const uint8_t* Row = Base + (D.TopDown ? Y : H - 1 - Y) * Stride;
    uint32_t* Made = Out.Row(Y - P.Top);
    for (int X = P.Left; X < P.Right; ++X) {
      uint32_t& To = Made[X - P.Left];
      switch (Bpp) {
        case 1: To = Pal((Row[X >> 3] >> (7 - (X & 7))) & 1); break;
        case 4: To = Pal((Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF); break;
        case 8: To = Pal(Row[X]); break;
        case 16: {
          uint32_t V = Row[2 * X] | (Row[2 * X + 1] << 8);
          To = 0xFF000000u | (Channel(V, Masks[0]) << 16) | (Channel(V, Masks[1]) << 8) | Channel(V, Masks[2]);
          break;
        }
        case 24: To = 0xFF000000u | (Row[3 * X + 2] << 16) | (Row[3 * X + 1] << 8) | Row[3 * X]; break;
        default: {
          uint32_t V = Row[4 * X] | (Row[4 * X + 1] << 8) | (Row[4 * X + 2] << 16) | (uint32_t(Row[4 * X + 3]) << 24);
          if (D.Compression == 3)
            To = 0xFF000000u | (Channel(V, Masks[0]) << 16) | (Channel(V, Masks[1]) << 8) | Channel(V, Masks[2]);
          else
            To = 0xFF000000u | (V & 0xFFFFFF);
        }
      }
    }
  }
  return Out.Take();
}

uint64_t DibInfoSize(const TByteReader& Dib) {
  const uint32_t HeaderSize = Dib.U32(0);
  const bool Core = HeaderSize == 12;
  const uint16_t Bits = Core ? Dib.U16(10) : Dib.U16(14);
  const uint32_t Used = HeaderSize >= 40 ? Dib.U32(32) : 0;
  const uint32_t Masks = HeaderSize == 40 && Dib.U32(16) == 3 ? 12 : 0;
  const uint64_t Colours = Bits <= 8 ? (Used ? Used : (1u << Bits)) : Used;
  return uint64_t{HeaderSize} + Masks + Colours * (Core ? 3 : 4);
}

int PackedDibSourceY(const TDibView& Dib, const TRect& Src) {
  const TByteReader Info(Dib.PackedInfo, Dib.PackedInfoSize);
  const bool BottomUp = Info.Has(0, 12) && (Info.U32(0) == 12 ? Info.I16(6) > 0 : Info.Has(0, 16) && Info.I32(8) > 0);
  return BottomUp ? Dib.Height - Src.Bottom : Src.Top;
}

void StretchDibRecord(TDeviceContext& Dc, const TRect& Dest, const TRect& Src, const TByteReader& Info,
                      const TByteReader& Bits, uint32_t Rop, bool FromBottom) {
  const TDibHeader D = ReadDibHeader(Info);
  const int64_t W = D.Width, H = D.Height;
  TRect S = Src;
  if (FromBottom && !D.TopDown) {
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
  // Only the part of the bitmap the source takes is drawn; an operation that reads no source, or a
  // source outside the bitmap, draws with none.
  const TRect N = NormalizedRect(S);
  TRect Part = IntersectRect(N, Rect(0, 0, static_cast<int>(W), static_cast<int>(H)));
  if (Part.IsEmpty() || Rop == BLACKNESS || Rop == WHITENESS || Rop == PATCOPY) {
    Dc.StretchDIBits(Dest, S, TDibView{}, Rop);
    return;
  }
  // The device pixels that part covers, through the world transform.
  const TXForm X = Dc.WorldTransform();
  const double DrawW = std::abs(double(Dest.Width())) * std::hypot(X.M11, X.M12) * Part.Width() / std::max(N.Width(), 1);
  const double DrawH = std::abs(double(Dest.Height())) * std::hypot(X.M21, X.M22) * Part.Height() / std::max(N.Height(), 1);
  const int F = picturebudget::ReductionFor(Part.Width(), Part.Height(), static_cast<int>(std::min(DrawW + 1, 1e9)),
                                            static_cast<int>(std::min(DrawH + 1, 1e9)));
  // In whole blocks of the reduction, as the whole bitmap's are.
  auto Below = [F](int V) { return V / F * F; };
  auto Above = [F](int V, int64_t Most) { return static_cast<int>(std::min<int64_t>((int64_t{V} + F - 1) / F * F, Most)); };
  Part = TRect{Below(Part.Left), Below(Part.Top), Above(Part.Right, W), Above(Part.Bottom, H)};
  const TBitmap Img = DecodeDib(Info, Bits, F, Part);
  S = TRect{S.Left - Part.Left, S.Top - Part.Top, S.Right - Part.Left, S.Bottom - Part.Top};
  if (F > 1) {
    auto Down = [F](int V) { return V >= 0 ? V / F : -((-V + F - 1) / F); };
    auto Up = [F](int V) { return V >= 0 ? (V + F - 1) / F : -(-V / F); };
    S = S.Left <= S.Right ? TRect{Down(S.Left), S.Top, Up(S.Right), S.Bottom} : TRect{Up(S.Left), S.Top, Down(S.Right), S.Bottom};
    S = S.Top <= S.Bottom ? TRect{S.Left, Down(S.Top), S.Right, Up(S.Bottom)} : TRect{S.Left, Up(S.Top), S.Right, Down(S.Bottom)};
  }
  Dc.StretchDIBits(Dest, S, Img.Dib(), Rop);
}
