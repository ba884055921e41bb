#include "platform/graphics/RasterImage.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/RasterDecode.h"
#include "platform/graphics/QtSupport.h"

TBitmap QtSupport::ToBitmap(const QImage& Image) {
  const QImage Img = Image.convertToFormat(QImage::Format_ARGB32);
  TBitmap Pixels(Img.width(), Img.height());
  for (int Y = 0; Y < Img.height(); ++Y) {
    const QRgb* Row = reinterpret_cast<const QRgb*>(Img.constScanLine(Y));
    std::copy_n(Row, Img.width(), Pixels.ScanLine(Y));
  }
  return Pixels;
}

namespace {
uint32_t BigEndian32(const uint8_t* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
}

uint32_t Crc32(const uint8_t* P, size_t N) {
  static const auto Table = [] {
    std::array<uint32_t, 256> T{};
    for (uint32_t I = 0; I < 256; ++I) {
      uint32_t C = I;
      for (int K = 0; K < 8; ++K) C = C & 1 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
      T[I] = C;
    }
    return T;
  }();
  uint32_t C = 0xFFFFFFFFu;
  for (size_t I = 0; I < N; ++I) C = Table[(C ^ P[I]) & 0xFF] ^ (C >> 8);
  return C ^ 0xFFFFFFFFu;
}
}  // namespace

bool RasterFormatReadable(const char* Format) {
  const QByteArray Wanted = QByteArray(Format).toLower();
  for (const QByteArray& F : QImageReader::supportedImageFormats())
    if (F.toLower() == Wanted) return true;
  return false;
}

const std::vector<uint8_t>& TRasterImage::Data() const {
  static const std::vector<uint8_t> None;
  return FData ? *FData : None;
}

std::shared_ptr<const TBitmap> TRasterImage::DecodedPixels(int Width, int Height) const {
  if (Empty()) return nullptr;
  const int Reduction = picturebudget::ReductionFor(FWidth, FHeight, Width, Height);
  // A decoder that does not reduce as it goes takes the whole pixels for a moment.
  const int Taken = Reduces(*FData) ? Reduction : 1;
  const int64_t Bytes = ((int64_t(FWidth) + Taken - 1) / Taken) * ((int64_t(FHeight) + Taken - 1) / Taken) * 4;
  return FImage.Get(picturebudget::DetailOf(Reduction), Bytes, [this](int Detail) {
    const int R = picturebudget::ReductionOf(Detail);
    TBitmap Pixels = Decode(*FData, R);
    if (R > 1 && Pixels.Width() == FWidth && Pixels.Height() == FHeight) return ReducePixels(Pixels, R);
    return Pixels;
  });
}

std::shared_ptr<const TBitmap> TRasterImage::Image() const {
  try {
    return DecodedPixels();
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

void TRasterImage::Draw(TCanvas& Canvas, const TRect& R) {
  const std::shared_ptr<const TBitmap> Pixels = Image();
  if (!Pixels || Pixels->Empty()) return;
  TDibView V = Pixels->Dib();
  V.HasAlpha = true;
  Canvas.StretchDIB(R, Rect(0, 0, Pixels->Width(), Pixels->Height()), V);
}

void TRasterImage::LoadFromStream(TStream& Stream) {
  const int64_t Left = Stream.Size() - Stream.Position();
  if (Left <= 0 || Left > (int64_t(1) << 30)) throw EInvalidGraphic(InvalidMessage());
  auto B = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(Left));
  Stream.ReadBuffer(B->data(), Left);
  TDeclared D;
  if (!WholeFile(*B, D)) throw EInvalidGraphic(InvalidMessage());
  picturebudget::Check(Format(), D.LargestWidth, D.LargestHeight);
  if (D.Width <= 0 || D.Height <= 0) throw EInvalidGraphic(InvalidMessage());
  picturebudget::Check(Format(), D.Width, D.Height);
  FData = std::move(B);
  FWidth = static_cast<int>(D.Width);
  FHeight = static_cast<int>(D.Height);
  FImage.Reset();
}

void TRasterImage::SaveToStream(TStream& Stream) const {
  if (!Empty()) Stream.WriteBuffer(FData->data(), static_cast<int64_t>(FData->size()));
}

TBitmap TPngImage::Decode(const std::vector<uint8_t>& Data, int Reduction) const {
  return DecodePng(Data.data(), Data.size(), SInvalidPng, Reduction);
}

bool TPngImage::Reduces(const std::vector<uint8_t>& Data) const { return !PngInterlaced(Data.data(), Data.size()); }

TBitmap TGIFImage::Decode(const std::vector<uint8_t>& Data, int) const { return DecodeGif(Data.data(), Data.size(), SInvalidGif); }

const char* TPngImage::InvalidMessage() const { return SInvalidPng; }

// The signature, then chunks (length, type, data, CRC over type and data) from IHDR to IEND.
bool TPngImage::WholeFile(const std::vector<uint8_t>& D, TDeclared& Declared) const {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (D.size() < 8 || !std::equal(Signature, Signature + 8, D.begin())) return false;
  size_t At = 8;
  bool First = true;
  while (D.size() - At >= 12) {
    const uint32_t Length = BigEndian32(&D[At]);
    if (Length > D.size() - At - 12) return false;
    const uint8_t* Type = &D[At + 4];
    if (First && (std::memcmp(Type, "IHDR", 4) != 0 || Length < 8)) return false;
    if (First) {
      Declared.LargestWidth = BigEndian32(Type + 4);
      Declared.LargestHeight = BigEndian32(Type + 8);
    }
    First = false;
    if (Crc32(Type, Length + 4) != BigEndian32(Type + 4 + Length)) return false;
    if (std::memcmp(Type, "IEND", 4) == 0) return PngHeader(D.data(), D.size(), Declared.Width, Declared.Height);
    At += 12 + Length;
  }
  return false;
}
const char* TGIFImage::InvalidMessage() const { return SInvalidGif; }

// The header and screen descriptor, then extensions and images (each a run of sub-blocks ended by
// an empty one) up to the trailer.
bool TGIFImage::WholeFile(const std::vector<uint8_t>& D, TDeclared& Declared) const {
  if (D.size() < 13 || std::memcmp(D.data(), "GIF", 3) != 0) return false;
  auto Little16 = [&D](size_t At) { return int64_t(D[At] | (D[At + 1] << 8)); };
  // The screen and every image: a decoder draws the images on a canvas of the screen's size.
  auto Declare = [&Declared](int64_t W, int64_t H) {
    if (W * H > Declared.LargestWidth * Declared.LargestHeight) Declared.LargestWidth = W, Declared.LargestHeight = H;
  };
  Declared.Width = Little16(6);
  Declared.Height = Little16(8);
  Declare(Declared.Width, Declared.Height);
  size_t At = 13;
  auto ColorTable = [&D, &At](uint8_t Flags) {
    if (Flags & 0x80) At += size_t(3) << ((Flags & 7) + 1);
    return At <= D.size();
  };
  auto SubBlocks = [&D, &At] {
    while (At < D.size()) {
      const uint8_t N = D[At++];
      if (N == 0) return true;
      At += N;
    }
    return false;
  };
  if (!ColorTable(D[10])) return false;
  while (At < D.size()) {
    const uint8_t Kind = D[At++];
    if (Kind == 0x3B) return true;
    if (Kind == 0x21) {
      if (++At > D.size() || !SubBlocks()) return false;  // the label, then its data
    } else if (Kind == 0x2C) {
      if (D.size() - At < 10) return false;
      const uint8_t Flags = D[At + 8];
      Declare(Little16(At) + Little16(At + 4), Little16(At + 2) + Little16(At + 6));  // left + width, top + height
      At += 9;
      if (!ColorTable(Flags) || ++At > D.size() || !SubBlocks()) return false;  // the code size, then the data
    } else {
      return false;
    }
  }
  return false;
}

const char* TIcon::InvalidMessage() const { return SInvalidIcon; }

namespace {
uint32_t Little32(const uint8_t* P) {
  return P[0] | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

bool IsPng(const uint8_t* Image) { return Image[0] == 0x89 && Image[1] == 'P' && Image[2] == 'N' && Image[3] == 'G'; }

// The size an icon's image declares in its own header: a PNG's IHDR, or a bitmap header whose
// height counts the mask too.
void IconImageSize(const uint8_t* Image, int64_t& W, int64_t& H) {
  if (IsPng(Image)) {
    W = BigEndian32(Image + 16);
    H = BigEndian32(Image + 20);
  } else {
    W = static_cast<int32_t>(Little32(Image + 4));
    H = static_cast<int32_t>(Little32(Image + 8)) / 2;
    if (H < 0) H = -H;
  }
}

// The directory entry of the image drawn, the largest (the first of them), in a file WholeFile took.
size_t LargestIconEntry(const std::vector<uint8_t>& B) {
  const size_t Count = B[4] | (size_t(B[5]) << 8);
  size_t Largest = 0;
  int64_t Area = -1;
  for (size_t I = 0; I < Count; ++I) {
    int64_t W = 0, H = 0;
    IconImageSize(&B[Little32(&B[6 + 16 * I + 12])], W, H);
    if (W * H > Area) Largest = I, Area = W * H;
  }
  return Largest;
}
}  // namespace

// The image drawn: a PNG through the project's decoder, as every other PNG; a bitmap through Qt's
// icon reader, as an icon of that image alone.
TBitmap TIcon::Decode(const std::vector<uint8_t>& Data, int) const {
  QtSupport::RequireGraphics();
  const size_t Entry = LargestIconEntry(Data);
  const uint8_t* Dir = &Data[6 + 16 * Entry];
  const uint32_t Size = Little32(Dir + 8), At = Little32(Dir + 12);
  if (IsPng(&Data[At])) return DecodePng(&Data[At], Size, SInvalidIcon);
  std::vector<uint8_t> One = {0, 0, 1, 0, 1, 0};
  One.insert(One.end(), Dir, Dir + 12);
  for (uint32_t V = 22, K = 0; K < 4; ++K, V >>= 8) One.push_back(static_cast<uint8_t>(V));
  One.insert(One.end(), Data.begin() + At, Data.begin() + At + Size);
  QImage Img;
  if (!Img.loadFromData(One.data(), static_cast<int>(One.size()), "ICO")) throw EInvalidGraphic(SInvalidIcon);
  return QtSupport::ToBitmap(Img);
}

// The directory, then each image's own header, which declares its size (the directory's bytes stop
// at 256). The largest is the one drawn.
bool TIcon::WholeFile(const std::vector<uint8_t>& B, TDeclared& Declared) const {
  if (B.size() < 6 || B[0] || B[1] || B[2] != 1 || B[3]) return false;
  const size_t Count = B[4] | (size_t(B[5]) << 8);
  if (Count == 0 || (B.size() - 6) / 16 < Count) return false;
  for (size_t I = 0; I < Count; ++I) {
    const uint8_t* E = &B[6 + 16 * I];
    const uint32_t Size = Little32(E + 8), At = Little32(E + 12);
    if (At > B.size() || Size > B.size() - At || Size < 24) return false;
    int64_t W = 0, H = 0;
    IconImageSize(&B[At], W, H);
    picturebudget::Check(Format(), W, H);
    if (W * H > Declared.Width * Declared.Height) Declared.Width = W, Declared.Height = H;
  }
  Declared.LargestWidth = Declared.Width;
  Declared.LargestHeight = Declared.Height;
  return true;
}
