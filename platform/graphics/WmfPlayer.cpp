#include "platform/graphics/WmfPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/classes/ByteReader.h"
#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/graphics/EmfDib.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Win1252.h"
#include "platform/rtl/WinCodePages.h"

namespace {
// What a WMF object slot holds; a kind not drawn here still takes its slot.
struct TOther {};
using TObject = std::variant<TLogPen, TLogBrush, TLogFont, TOther>;

class TWmfPlayer {
public:
  TWmfPlayer(TDeviceContext& Dc, const TByteReader& File, size_t First, const TRect& Dest, TRect Bounds)
      : FDc(Dc), FFile(File), FFirst(First), FDest(Dest), FStart(Dc.WorldTransform()) {
    FOrgX = Bounds.Left, FOrgY = Bounds.Top;
    FExtX = std::max(1, Bounds.Right - Bounds.Left), FExtY = std::max(1, Bounds.Bottom - Bounds.Top);
  }
  TEmfPlayResult Play();

private:
  void Map();
  void Record(uint16_t Function, const TByteReader& R);
  int NewSlot();
  std::vector<TPoint> Points(const TByteReader& R, size_t At, int Count) const;
  TRect Box(const TByteReader& R, size_t At) const;  // bottom, right, top, left
  void Text(int X, int Y, uint32_t Options, const TRect* Clip, const TByteReader& R, size_t At, int Count,
            size_t DxAt, bool HasDx);
  void Bitmap(const TByteReader& R, size_t At, uint32_t Rop, TRect Dest, TRect Src);

  TDeviceContext& FDc;
  TByteReader FFile;
  size_t FFirst;
  TRect FDest;
  TXForm FStart;
  int FOrgX = 0, FOrgY = 0, FExtX = 1, FExtY = 1;
  std::vector<std::optional<TObject>> FObjects;
  std::set<int> FFree;  // the empty slots below FObjects.size()
  uint8_t FCharSet = 0;  // of the selected font: the code page of the text records' bytes
  TEmfPlayResult FResult;
  bool FEof = false;
};

void TWmfPlayer::Map() {
  TXForm M;
  M.M11 = double(FDest.Right - FDest.Left) / FExtX;
  M.M22 = double(FDest.Bottom - FDest.Top) / FExtY;
  M.Dx = FDest.Left - FOrgX * M.M11;
  M.Dy = FDest.Top - FOrgY * M.M22;
  FDc.SetWorldTransform(M.Then(FStart));
}

int TWmfPlayer::NewSlot() {
  // A new object takes the lowest free slot, as the format's players count them.
  if (!FFree.empty()) {
    const int Slot = *FFree.begin();
    FFree.erase(FFree.begin());
    return Slot;
  }
  if (FObjects.size() >= 65535) throw EReadError(SReadPastEnd);
  FObjects.emplace_back();
  return static_cast<int>(FObjects.size() - 1);
}

std::vector<TPoint> TWmfPlayer::Points(const TByteReader& R, size_t At, int Count) const {
  std::vector<TPoint> P;
  if (Count < 0 || !R.Has(At, static_cast<size_t>(Count) * 4)) throw EReadError(SReadPastEnd);
  P.reserve(static_cast<size_t>(Count));
  for (int I = 0; I < Count; ++I) P.push_back({R.I16(At + 4 * I), R.I16(At + 4 * I + 2)});
  return P;
}

TRect TWmfPlayer::Box(const TByteReader& R, size_t At) const {
  return TRect{R.I16(At + 6), R.I16(At + 4), R.I16(At + 2), R.I16(At)};
}

void TWmfPlayer::Text(int X, int Y, uint32_t Options, const TRect* Clip, const TByteReader& R, size_t At, int Count,
                      size_t DxAt, bool HasDx) {
  if (Count <= 0 || !R.Has(At, static_cast<size_t>(Count))) return;
  // The bytes are in the code page of the selected font's character set; a double-byte character
  // has an advance for each of its bytes, which add up to its own.
  std::vector<uint8_t> BytesOf;
  const std::u16string S = DecodeFromCodePage(
      CodePageOfCharSet(FCharSet), std::string_view(reinterpret_cast<const char*>(R.Data() + At), Count), &BytesOf);
  std::vector<int> Dx;
  if (HasDx && R.Has(DxAt, static_cast<size_t>(Count) * 2)) {
    size_t Byte = 0;
    for (const uint8_t N : BytesOf) {
      int Sum = 0;
      for (uint8_t I = 0; I < N; ++I, ++Byte) Sum += R.I16(DxAt + 2 * Byte);
      Dx.push_back(Sum);
    }
  }
  FDc.ExtTextOut(X, Y, Options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING), Clip, S, Dx.empty() ? nullptr : Dx.data());
}

void TWmfPlayer::Bitmap(const TByteReader& R, size_t At, uint32_t Rop, TRect Dest, TRect Src) {
  TByteReader Dib = R.Slice(At, R.Size() - At);
  const uint64_t InfoSize = DibInfoSize(Dib);
  if (InfoSize > Dib.Size()) throw EReadError(SReadPastEnd);
  // The source counts from the bitmap's lower-left corner; the device's from its top.
  const TByteReader Info = Dib.Slice(0, InfoSize);
  const int64_t H = std::llabs(int64_t{Info.U32(0) == 12 ? Info.I16(6) : Info.I32(8)});
  const TRect S{Src.Left, static_cast<int>(H - Src.Bottom), Src.Right, static_cast<int>(H - Src.Top)};
  StretchDibRecord(FDc, Dest, S, Info, Dib.Slice(InfoSize, Dib.Size() - InfoSize), Rop, false);
}

void TWmfPlayer::Record(uint16_t F, const TByteReader& R) {
  auto Word = [&](size_t I) { return R.I16(6 + 2 * I); };
  switch (F) {
    case 0x0000: FEof = true; return;
    case 0x020B: FOrgY = Word(0), FOrgX = Word(1); return Map();                            // SETWINDOWORG
    case 0x020C: FExtY = Word(0) ? Word(0) : 1, FExtX = Word(1) ? Word(1) : 1; return Map();  // SETWINDOWEXT
    case 0x0102: return FDc.SetBkMode(Word(0));
    case 0x0201: return FDc.SetBkColor(R.U32(6) & 0xFFFFFF);
    case 0x0209: return FDc.SetTextColor(R.U32(6) & 0xFFFFFF);
    case 0x012E: return FDc.SetTextAlign(R.U16(6));
    case 0x0106: return FDc.SetPolyFillMode(Word(0));
    case 0x0104: return FDc.SetROP2(Word(0));
    case 0x0107: return FDc.SetStretchBltMode(Word(0));
    case 0x001E: FDc.SaveDC(); return;
    case 0x0127: return FDc.RestoreDC(Word(0));
    case 0x02FA: FObjects[NewSlot()] = TLogPen{R.U16(6), std::abs(Word(1)), R.U32(10) & 0xFFFFFF}; return;
    case 0x02FC:
      FObjects[NewSlot()] = TLogBrush{R.U16(6) == BS_NULL ? BS_NULL : R.U16(6) == 2 ? 2u : BS_SOLID,
                                      R.U32(8) & 0xFFFFFF, R.U16(12), {}};
      return;
    case 0x02FB: {
      TLogFont L;
      L.Height = Word(0), L.Width = Word(1), L.Escapement = Word(2), L.Orientation = Word(3), L.Weight = Word(4);
      L.Italic = R.U8(16), L.Underline = R.U8(17), L.StrikeOut = R.U8(18), L.CharSet = R.U8(19);
      L.PitchAndFamily = R.U8(23);
      std::string Face;
      for (size_t I = 24; I < R.Size() && I < 56 && R.U8(I); ++I) Face += static_cast<char>(R.U8(I));
      L.FaceName = Win1252ToUtf8(Face);
      FObjects[NewSlot()] = L;
      return;
    }
    case 0x00F7: case 0x06FF: case 0x0142: case 0x01F9:  // palette, region, pattern brushes: slots only
      FObjects[NewSlot()] = F == 0x0142 || F == 0x01F9 ? TObject(TLogBrush{BS_SOLID, 0x808080, 0, {}}) : TOther{};
      return;
    case 0x012D: {
      const size_t I = R.U16(6);
      if (I >= FObjects.size() || !FObjects[I]) return;
      if (auto* P = std::get_if<TLogPen>(&*FObjects[I])) FDc.SelectPen(*P);
      if (auto* B = std::get_if<TLogBrush>(&*FObjects[I])) FDc.SelectBrush(*B);
      if (auto* Fo = std::get_if<TLogFont>(&*FObjects[I])) FDc.SelectFont(*Fo), FCharSet = Fo->CharSet;
      return;
    }
    case 0x01F0:
      if (R.U16(6) < FObjects.size() && FObjects[R.U16(6)]) {
        FObjects[R.U16(6)].reset();
        FFree.insert(R.U16(6));
      }
      return;
    case 0x0214: return FDc.MoveTo(Word(1), Word(0));
    case 0x0213: return FDc.LineTo(Word(1), Word(0));
    case 0x041B: return FDc.Rectangle(Box(R, 6));
    case 0x0418: return FDc.Ellipse(Box(R, 6));
    case 0x061C: return FDc.RoundRect(Box(R, 10), Word(1), Word(0));
    case 0x041F: return FDc.SetPixel(Word(3), Word(2), R.U32(6) & 0xFFFFFF);
    case 0x0324: return FDc.Polygon(Points(R, 8, Word(0)));
    case 0x0325: return FDc.Polyline(Points(R, 8, Word(0)));
    case 0x0538: {
      const int Count = Word(0);
      std::vector<std::vector<TPoint>> Polys;
      size_t At = 8 + 2 * static_cast<size_t>(std::max(0, Count));
      for (int I = 0; I < Count; ++I) {
        const int N = R.I16(8 + 2 * I);
        Polys.push_back(Points(R, At, N));
        At += 4 * static_cast<size_t>(std::max(0, N));
      }
      return FDc.PolyPolygon(Polys);
    }
    // A region is not read: its selection starts the clip afresh, and the rectangle records that
    // follow it (as the WMF recorder writes them) make it again.
    case 0x012C: return FDc.SelectClipRegion(nullptr, RGN_COPY);
    case 0x0416: return FDc.IntersectClipRect(Box(R, 6));
    case 0x0415: return FDc.ExcludeClipRect(Box(R, 6));
    case 0x0A32: {  // y, x, count, options, [rect], string, [dx]
      const int Count = Word(2);
      const uint32_t Options = R.U16(12);
      const bool HasRect = Options & (ETO_OPAQUE | ETO_CLIPPED);
      // The rectangle is there only when the options name it: a short text's record ends before it.
      const TRect Clip = HasRect ? TRect{Word(4), Word(5), Word(6), Word(7)} : TRect{};
      const size_t At = HasRect ? 22 : 14, DxAt = At + ((static_cast<size_t>(std::max(0, Count)) + 1) & ~size_t{1});
      return Text(Word(1), Word(0), Options, HasRect ? &Clip : nullptr, R, At, Count, DxAt, DxAt < R.Size());
    }
    case 0x0521: {  // count, string (padded), y, x
      const int Count = Word(0);
      const size_t End = 8 + ((static_cast<size_t>(std::max(0, Count)) + 1) & ~size_t{1});
      if (!R.Has(End, 4)) throw EReadError(SReadPastEnd);
      return Text(R.I16(End + 2), R.I16(End), 0, nullptr, R, 8, Count, 0, false);
    }
    case 0x0F43:  // rop, usage, src h w y x, dest h w y x, DIB
      return Bitmap(R, 28, R.U32(6),
                    TRect{Word(10), Word(9), Word(10) + Word(8), Word(9) + Word(7)},
                    TRect{Word(6), Word(5), Word(6) + Word(4), Word(5) + Word(3)});
    case 0x0B41:  // rop, src h w y x, dest h w y x, DIB
      return Bitmap(R, 26, R.U32(6),
                    TRect{Word(9), Word(8), Word(9) + Word(7), Word(8) + Word(6)},
                    TRect{Word(5), Word(4), Word(5) + Word(3), Word(4) + Word(2)});
    default: ++FResult.Skipped; return;
  }
}

TEmfPlayResult TWmfPlayer::Play() {
  FDc.SelectPen(TLogPen{PS_SOLID, 0, 0});
  FDc.SelectBrush(TLogBrush{BS_SOLID, 0xFFFFFF, 0, {}});
  FDc.SelectFont(TLogFont{});
  FDc.SetTextColor(0);
  FDc.SetBkColor(0xFFFFFF);
  FDc.SetBkMode(OPAQUE);
  FDc.SetTextAlign(TA_LEFT | TA_TOP);
  Map();
  for (size_t At = FFirst; FFile.Has(At, 6) && !FEof;) {
    const uint32_t Words = FFile.U32(At);
    if (Words < 3 || !FFile.Has(At, size_t{Words} * 2)) {
      ++FResult.Failed;  // framing is lost: nothing after this can be trusted
      break;
    }
    const size_t Played = FResult.Skipped;
    try {
      Record(FFile.U16(At + 4), FFile.Slice(At, size_t{Words} * 2));
      if (FResult.Skipped == static_cast<int>(Played)) ++FResult.Played;
    } catch (const Exception&) {
      ++FResult.Failed;
    }
    At += size_t{Words} * 2;
  }
  return FResult;
}

// Where the records start and the picture's bounds in its own units; nullopt for no WMF.
std::optional<std::pair<size_t, TRect>> Layout(const TByteReader& F) {
  size_t At = 0;
  TRect Bounds{0, 0, 1, 1};
  if (F.Has(0, 22) && F.U32(0) == WmfPlaceableKey) {
    Bounds = TRect{F.I16(6), F.I16(8), F.I16(10), F.I16(12)};
    At = 22;
  }
  // The metafile header: type 1 or 2, header size 9 words, version 0x0100 or 0x0300.
  if (!F.Has(At, 18) || (F.U16(At) != 1 && F.U16(At) != 2) || F.U16(At + 2) != 9 ||
      (F.U16(At + 4) != 0x0100 && F.U16(At + 4) != 0x0300))
    return std::nullopt;
  return std::pair(At + 18, Bounds);
}
}  // namespace

bool IsWmf(const uint8_t* Data, size_t Size) { return Layout(TByteReader(Data, Size)).has_value(); }

TEmfPlayResult PlayWinMetaFile(TDeviceContext& Dc, const uint8_t* Data, size_t Size, const TRect& Dest) {
  const TByteReader F(Data, Size);
  const auto L = Layout(F);
  if (!L) throw EInvalidGraphic(SInvalidMetafile);
  int Level = Dc.SaveDC();
  if (Level == 0) return TEmfPlayResult{0, 0, 1};
  TFinally Restore([&Dc, Level] { Dc.RestoreDC(Level); });
  Dc.SetMetaRgn();
  Dc.SetGraphicsMode(GM_ADVANCED);
  TWmfPlayer Player(Dc, F, L->first, Dest, L->second);
  return Player.Play();
}
