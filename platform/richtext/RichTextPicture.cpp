#include "platform/richtext/RichTextPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classes/ByteReader.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/EmfDib.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/RasterImage.h"
#include "platform/graphics/WmfPlayer.h"
#include "platform/richtext/RtfReaderImpl.h"

namespace {
QSize BitmapSize(const TRichPicture& P) {
  QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(P.Data.data()),
                                             static_cast<qsizetype>(P.Data.size()));
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buffer, P.Kind == TRichPictureKind::Png ? "png" : "jpeg");
  return Reader.size();
}

// A device-independent bitmap as a bitmap, through a BMP file's header: its headers checked against
// the picture budget, its pixels decoded when drawn, at the size drawn. Null when the headers are no
// bitmap's.
std::unique_ptr<TBitmap> DibBitmap(const std::vector<uint8_t>& Dib) {
  TByteReader R(Dib.data(), Dib.size());
  if (!R.Has(0, 12)) return nullptr;
  const uint32_t HeaderSize = R.U32(0);
  if (HeaderSize != 12 && !(HeaderSize >= 40 && R.Has(0, 40))) return nullptr;
  // The bits start where a metafile's bitmap record finds them after the same header.
  const uint64_t Offset = 14 + DibInfoSize(R);
  TMemoryStream S;
  S.WriteByte('B');
  S.WriteByte('M');
  S.WriteUInt32(static_cast<uint32_t>(std::min<size_t>(14 + Dib.size(), UINT32_MAX)));
  S.WriteUInt32(0);
  S.WriteUInt32(static_cast<uint32_t>(std::min<uint64_t>(Offset, UINT32_MAX)));
  S.WriteBuffer(Dib.data(), static_cast<int64_t>(Dib.size()));
  S.SetPosition(0);
  auto B = std::make_unique<TBitmap>();
  try {
    B->LoadFromStream(S);
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
  return B;
}

int Clamp(double V) { return static_cast<int>(std::clamp(std::lround(V), 1L, static_cast<long>(MaxIndentTwips))); }

// A natural size in twips, worked out wide: a header may claim any size, and the result is one the
// reader takes back (its goal sizes stop at a million twips).
int Natural(double Twips) { return static_cast<int>(std::lround(std::clamp(Twips, 1.0, 1e6))); }

// A coordinate of the drawn picture, far off the page for a huge stretch but always an int.
int Coordinate(double V) { return static_cast<int>(std::clamp(V, -1e9, 1e9)); }
}  // namespace

bool SizeRichPicture(TRichPicture& P) {
  double NaturalW = 0, NaturalH = 0;  // twips
  if (P.Kind == TRichPictureKind::Wmf) {
    // Its size in hundredths of a millimetre, or the window it draws in at 1440 units an inch (the
    // placeable header's inch when it has one).
    if (!IsWmf(P.Data.data(), P.Data.size())) return false;
    TByteReader R(P.Data.data(), P.Data.size());
    if (P.PicW > 0 && P.PicH > 0) {
      NaturalW = P.PicW * 1440.0 / 2540, NaturalH = P.PicH * 1440.0 / 2540;
    } else if (R.Has(0, 22) && R.U32(0) == 0x9AC6CDD7 && R.U16(14) > 0) {
      NaturalW = (R.I16(10) - R.I16(6)) * 1440.0 / R.U16(14), NaturalH = (R.I16(12) - R.I16(8)) * 1440.0 / R.U16(14);
    } else {
      NaturalW = NaturalH = 1440;
    }
  } else if (P.Kind == TRichPictureKind::Emf) {
    // The header's frame, in hundredths of a millimetre: left, top, right, bottom at offset 24.
    TByteReader R(P.Data.data(), P.Data.size());
    if (P.Data.size() < 88 || R.U32(0) != 1 || R.U32(40) != 0x464D4520) return false;
    NaturalW = (double(R.I32(32)) - R.I32(24)) * 1440.0 / 2540.0;
    NaturalH = (double(R.I32(36)) - R.I32(28)) * 1440.0 / 2540.0;
    if (P.PicW > 0 && P.PicH > 0) NaturalW = P.PicW * 1440.0 / 2540, NaturalH = P.PicH * 1440.0 / 2540;
  } else if (P.Kind == TRichPictureKind::Dib) {
    const std::unique_ptr<TBitmap> B = DibBitmap(P.Data);
    if (!B) return false;
    NaturalW = (P.PicW > 0 ? P.PicW : B->Width()) * 15.0;
    NaturalH = (P.PicH > 0 ? P.PicH : B->Height()) * 15.0;
  } else {
    const QSize S = BitmapSize(P);
    if (!S.isValid() || S.isEmpty()) return false;
    // Pixels at the screen's 96 per inch: 15 twips each.
    NaturalW = (P.PicW > 0 ? P.PicW : S.width()) * 15.0;
    NaturalH = (P.PicH > 0 ? P.PicH : S.height()) * 15.0;
  }
  if (P.GoalW <= 0) P.GoalW = Natural(NaturalW);
  if (P.GoalH <= 0) P.GoalH = Natural(NaturalH);
  P.Width = Clamp((double(P.GoalW) - P.CropL - P.CropR) * P.ScaleX / 100.0);
  P.Height = Clamp((double(P.GoalH) - P.CropT - P.CropB) * P.ScaleY / 100.0);
  return true;
}

void DrawRichPicture(TDeviceContext& Dc, const TRichPicture& P, const TRect& Dest) {
  if (Dest.Right <= Dest.Left || Dest.Bottom <= Dest.Top || P.GoalW <= 0 || P.GoalH <= 0) return;
  // The share of the whole picture each crop cuts off.
  const double L = double(P.CropL) / P.GoalW, R = double(P.CropR) / P.GoalW;
  const double T = double(P.CropT) / P.GoalH, B = double(P.CropB) / P.GoalH;
  if (L + R >= 1 || T + B >= 1) return;
  if (P.Kind == TRichPictureKind::Emf || P.Kind == TRichPictureKind::Wmf) {
    // The whole picture stretched so that its uncropped part fills Dest, clipped to Dest.
    const double W = (Dest.Right - Dest.Left) / (1 - L - R), H = (Dest.Bottom - Dest.Top) / (1 - T - B);
    const TRect Whole{Coordinate(Dest.Left - L * W), Coordinate(Dest.Top - T * H), Coordinate(Dest.Right + R * W),
                      Coordinate(Dest.Bottom + B * H)};
    auto Saved = SaveDCScope(Dc);
    Dc.IntersectClipRect(Dest);
    // A header that sizing let through may still not play (its record's size past the bytes): such a
    // picture is left out, as a bitmap that does not decode is, and the text is drawn on.
    try {
      if (P.Kind == TRichPictureKind::Emf)
        PlayEnhMetaFile(Dc, P.Data.data(), P.Data.size(), Whole);
      else
        PlayWinMetaFile(Dc, P.Data.data(), P.Data.size(), Whole);
    } catch (const EInvalidGraphic&) {
    }
    return;
  }
  if (!P.Tried) {
    P.Tried = true;
    // PNG and JPEG as picture controls read them: a picture too large for the budget is not drawn
    // (a JPEG is decoded reduced instead).
    try {
      std::unique_ptr<TGraphic> G;
      if (P.Kind == TRichPictureKind::Dib) {
        G = DibBitmap(P.Data);
      } else {
        if (P.Kind == TRichPictureKind::Png) G = std::make_unique<TPngImage>();
        else G = std::make_unique<TJPEGImage>();
        TMemoryStream S;
        S.WriteBuffer(P.Data.data(), static_cast<int64_t>(P.Data.size()));
        S.SetPosition(0);
        G->LoadFromStream(S);
      }
      P.Graphic = std::move(G);
    } catch (const EInvalidGraphic&) {
    }
  }
  if (!P.Graphic) return;
  // Enough pixels for the whole picture at Dest's scale; held while drawn.
  const double WholeW = (Dest.Right - Dest.Left) / (1 - L - R), WholeH = (Dest.Bottom - Dest.Top) / (1 - T - B);
  std::shared_ptr<const TBitmap> Pixels;
  try {
    Pixels = P.Graphic->DecodedPixels(static_cast<int>(std::min(WholeW, 1e9)), static_cast<int>(std::min(WholeH, 1e9)));
  } catch (const EInvalidGraphic&) {
    return;
  }
  if (!Pixels || Pixels->Empty()) return;
  const int PixW = Pixels->Width(), PixH = Pixels->Height();
  const TRect Src{static_cast<int>(std::lround(L * PixW)), static_cast<int>(std::lround(T * PixH)),
                  static_cast<int>(std::lround((1 - R) * PixW)), static_cast<int>(std::lround((1 - B) * PixH))};
  TDibView V = Pixels->Dib();
  V.HasAlpha = P.Kind == TRichPictureKind::Png;
  Dc.StretchDIBits(Dest, Src, V, SRCCOPY);
}

// ---- the reader's side

void TRtfReader::StartPicture() {
  FState.Destination = TDestination::Picture;
  FPict = TRichPicture{};
  FPictKnown = false;
  FPictNibble = -1;
}

void TRtfReader::PictureByte(uint8_t C) {
  if (!FPictKnown) return;
  int V = -1;
  if (C >= '0' && C <= '9') V = C - '0';
  else if (C >= 'a' && C <= 'f') V = C - 'a' + 10;
  else if (C >= 'A' && C <= 'F') V = C - 'A' + 10;
  if (V < 0) return;
  if (FPictNibble < 0) {
    FPictNibble = V;
  } else {
    FPict.Data.push_back(static_cast<uint8_t>(FPictNibble << 4 | V));
    FPictNibble = -1;
  }
}

void TRtfReader::EndPicture() {
  const bool Known = FPictKnown;
  FPictKnown = false;
  TRichPicture Picture = std::move(FPict);
  FPict = TRichPicture{};
  if (!Known || FState.Destination != TDestination::Text || !SizeRichPicture(Picture)) return;
  AddPictureChar(std::move(Picture));
}

void TRtfReader::AddPictureChar(TRichPicture&& Picture) {
  const int Index = Target().AddPicture(std::move(Picture));
  if (Index < 0) return;
  const int Was = FState.Char.Picture;
  FState.Char.Picture = Index;
  AddChar(RichObjectChar);
  FState.Char.Picture = Was;
}
