// The RTF reader's shapes: a picture a shape holds (\shp with its "pib" property, as word processors
// write a letterhead's logo anchored to a paragraph or to the page) goes into the text where the
// shape stands, placed on its own at the shape's position, or in its line when the text goes above
// and below it. A shape with no picture (a text box, a drawing) is left out.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>

#include "platform/classes/ByteReader.h"
#include "platform/richtext/RichTextPicture.h"
#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::StartShape() {
  if (FState.Destination != TDestination::Text) return SkipDestination();
  FShape = TShape{};
  FState.Destination = TDestination::Shape;
}

bool TRtfReader::ShapeWord(std::string_view Word, int Param) {
  const int V = std::clamp(Param, -MaxIndentTwips, MaxIndentTwips);
  if (Word == "shpleft") FShape.Left = V;
  else if (Word == "shptop") FShape.Top = V;
  else if (Word == "shpright") FShape.Right = V;
  else if (Word == "shpbottom") FShape.Bottom = V;
  else if (Word == "shpbxmargin") FShape.FromX = 0;
  else if (Word == "shpbxpage") FShape.FromX = 1;
  else if (Word == "shpbxcolumn") FShape.FromX = 2;
  else if (Word == "shpbymargin") FShape.FromY = 0;
  else if (Word == "shpbypage") FShape.FromY = 1;
  else if (Word == "shpbypara") FShape.FromY = 2;
  else if (Word == "shpwr") FShape.Wrap = Param;
  else if (Word == "sn") FState.ShapeText = 1, FShapeName.clear();
  else if (Word == "sv") FState.ShapeText = 2, FShapeValue.clear();
  else return false;
  return true;
}

void TRtfReader::ShapeProperty() {
  // What the position is measured from, when the shape says it as properties (0 margin, 1 page,
  // 2 column or paragraph, 3 character or line: taken as 2).
  const int Value = std::clamp(std::atoi(FShapeValue.c_str()), 0, 3);
  if (FShapeName == "posrelh") FShape.FromX = std::min(Value, 2);
  if (FShapeName == "posrelv") FShape.FromY = std::min(Value, 2);
}

void TRtfReader::ShapePicture(TRichPicture Picture) {
  if (FShapeName != "pib" || !SizeRichPicture(Picture)) return;
  FShape.Picture = std::move(Picture);
  FShape.HasPicture = true;
}

void TRtfReader::EndShape() {
  TShape S = std::move(FShape);
  FShape = TShape{};
  if (!S.HasPicture || FState.Destination != TDestination::Text) return;
  TRichPicture P = std::move(S.Picture);
  // The shape's size is the picture's.
  if (S.Right > S.Left && S.Bottom > S.Top) {
    P.Width = std::min(S.Right - S.Left, MaxIndentTwips);
    P.Height = std::min(S.Bottom - S.Top, MaxIndentTwips);
  }
  P.Floating = S.Wrap != 1;
  P.FloatX = S.Left - (S.FromX == 1 ? FMarginLeft : 0);
  P.FloatY = S.Top - (S.FromY == 1 ? FMarginTop : 0);
  P.FromParagraph = S.FromY == 2;
  AddPictureChar(std::move(P));
}

// A device-independent bitmap (its header, colours and bits, as RTF's \dibitmap carries it) as a PNG,
// through a BMP file's header. Bitmaps whose pixels far outnumber their bytes are not made.
bool TRtfReader::DibToPng(TRichPicture& Picture) {
  const std::vector<uint8_t>& Dib = Picture.Data;
  TByteReader R(Dib.data(), Dib.size());
  if (!R.Has(0, 12)) return false;
  const uint32_t HeaderSize = R.U32(0);
  int64_t W = 0, H = 0;
  uint32_t Bits = 0, Compression = 0, Used = 0;
  if (HeaderSize == 12) {
    W = R.U16(4), H = R.U16(6), Bits = R.U16(10);
  } else if (HeaderSize >= 40 && R.Has(0, 40)) {
    W = R.I32(4), H = std::llabs(int64_t{R.I32(8)}), Bits = R.U16(14), Compression = R.U32(16), Used = R.U32(32);
  } else {
    return false;
  }
  constexpr int64_t MaxPixels = 16LL * 1024 * 1024;
  if (W <= 0 || H <= 0 || W * H > MaxPixels || W * H > 64 * static_cast<int64_t>(Dib.size()) + 4096) return false;
  const uint32_t Colours = Bits <= 8 ? (Used && Used <= 256u ? Used : 1u << Bits) : 0;
  const uint32_t Masks = HeaderSize == 40 && (Compression == 3 || Compression == 6) ? 12 : 0;
  const uint32_t Offset = 14 + HeaderSize + Colours * (HeaderSize == 12 ? 3 : 4) + Masks;
  const uint32_t FileSize = static_cast<uint32_t>(14 + Dib.size());
  QByteArray Bmp("BM", 2);
  for (uint32_t V : {FileSize, 0u, Offset})
    for (int Shift = 0; Shift < 32; Shift += 8) Bmp.append(static_cast<char>(V >> Shift & 0xFF));
  Bmp.append(reinterpret_cast<const char*>(Dib.data()), static_cast<qsizetype>(Dib.size()));
  QImage Img;
  if (!Img.loadFromData(Bmp, "BMP") || Img.isNull()) return false;
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  if (!Img.save(&Buffer, "PNG")) return false;
  Picture.Data.assign(Png.begin(), Png.end());
  Picture.Kind = TRichPictureKind::Png;
  return true;
}
