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

std::shared_ptr<const TBitmap> TRasterImage::DecodedPixels(int, int) const {
  if (Empty()) return nullptr;
  return FImage.Get(int64_t(FWidth) * FHeight * 4, [this] { return Decode(*FData); });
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
  int64_t DeclaredWidth = 0, DeclaredHeight = 0;
  if (!WholeFile(*B, DeclaredWidth, DeclaredHeight)) throw EInvalidGraphic(InvalidMessage());
  picturebudget::Check(Format(), DeclaredWidth, DeclaredHeight);
  // The picture's own size: the PNG header's, the GIF screen's.
  const std::vector<uint8_t>& D = *B;
  int64_t W = 0, H = 0;
  if (std::strcmp(Format(), "PNG") == 0) {
    if (!PngHeader(D.data(), D.size(), W, H)) throw EInvalidGraphic(InvalidMessage());
  } else {
    W = D[6] | (D[7] << 8);
    H = D[8] | (D[9] << 8);
  }
  if (W <= 0 || H <= 0) throw EInvalidGraphic(InvalidMessage());
  picturebudget::Check(Format(), W, H);
  FData = std::move(B);
  FWidth = static_cast<int>(W);
  FHeight = static_cast<int>(H);
  FImage.Reset();
}

void TRasterImage::SaveToStream(TStream& Stream) const {
  if (!Empty()) Stream.WriteBuffer(FData->data(), static_cast<int64_t>(FData->size()));
}

TBitmap TPngImage::Decode(const std::vector<uint8_t>& Data) const { return DecodePng(Data.data(), Data.size(), SInvalidPng); }

TBitmap TGIFImage::Decode(const std::vector<uint8_t>& Data) const { return DecodeGif(Data.data(), Data.size(), SInvalidGif); }

const char* TPngImage::InvalidMessage() const { return SInvalidPng; }

// The signature, then chunks (length, type, data, CRC over type and data) from IHDR to IEND.
bool TPngImage::WholeFile(const std::vector<uint8_t>& D, int64_t& Width, int64_t& Height) const {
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
      Width = BigEndian32(Type + 4);
      Height = BigEndian32(Type + 8);
    }
    First = false;
    if (Crc32(Type, Length + 4) != BigEndian32(Type + 4 + Length)) return false;
    if (std::memcmp(Type, "IEND", 4) == 0) return true;
    At += 12 + Length;
  }
  return false;
}
const char* TGIFImage::InvalidMessage() const { return SInvalidGif; }

// The header and screen descriptor, then extensions and images (each a run of sub-blocks ended by
// an empty one) up to the trailer.
bool TGIFImage::WholeFile(const std::vector<uint8_t>& D, int64_t& Width, int64_t& Height) const {
  if (D.size() < 13 || std::memcmp(D.data(), "GIF", 3) != 0) return false;
  auto Little16 = [&D](size_t At) { return int64_t(D[At] | (D[At + 1] << 8)); };
  // The screen and every image: a decoder draws the images on a canvas of the screen's size.
  auto Declare = [&Width, &Height](int64_t W, int64_t H) {
    if (W * H > Width * Height) Width = W, Height = H;
  };
  Declare(Little16(6), Little16(8));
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
