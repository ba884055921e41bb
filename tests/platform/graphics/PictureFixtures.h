#pragma once
// Tiny valid pictures of every format the picture classes read, for the tests and the fuzz seeds.
// PNG and GIF are 2 x 2 pixels: red, green on top, blue, white below. The others are made by our own
// writers: a 4 x 2 BMP and JPEG (red left half, white right half), an EMF with one red rectangle.
#include <cstdint>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"

namespace picturefixtures {

inline std::string Png() {
  // signature, IHDR (2 x 2, 8-bit RGB), IDAT, IEND
  static const uint8_t B[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00,
      0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78,
      0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC2, 0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F,
      0xEE, 0x05, 0xFB, 0xF1, 0xAB, 0xBA, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
      0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(B), sizeof B);
}

inline std::string Gif() {
  static const uint8_t B[] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00,  // GIF89a 2 x 2, 4 colours
      0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,        // red, green, blue, white
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00,                    // image descriptor
      0x02, 0x03, 0x44, 0x34, 0x05, 0x00,                                            // LZW: 0 1 2 3
      0x3B};
  return std::string(reinterpret_cast<const char*>(B), sizeof B);
}

inline TBitmap HalfRed() {
  TBitmap B(4, 2);
  B.Canvas().Brush().SetColor(clWhite);
  B.Canvas().FillRect(Rect(0, 0, 4, 2));
  B.Canvas().Brush().SetColor(clRed);
  B.Canvas().FillRect(Rect(0, 0, 2, 2));
  return B;
}

inline std::string Saved(const TGraphic& G) {
  TMemoryStream S;
  G.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), S.Bytes().size());
}

inline std::string Bmp() { return Saved(HalfRed()); }

inline std::string Jpeg() {
  TJPEGImage J;
  J.CompressFrom(HalfRed(), 90);
  return Saved(J);
}

inline std::string Emf() {
  TMetafile M;
  {
    TMetafileCanvas C(M);
    C.Brush().SetColor(clRed);
    C.FillRect(Rect(0, 0, 8, 4));
  }
  return Saved(M);
}

// The 2 x 2 PNG with its header claiming Width x Height (its checksum made again): a few bytes
// that would decode into a huge picture.
inline std::string PngClaiming(uint32_t Width, uint32_t Height) {
  std::string S = Png();
  for (int I = 0; I < 4; ++I) {
    S[16 + I] = static_cast<char>(Width >> (24 - 8 * I));
    S[20 + I] = static_cast<char>(Height >> (24 - 8 * I));
  }
  uint32_t C = 0xFFFFFFFFu;
  for (size_t I = 12; I < 29; ++I) {  // IHDR's type and data
    C ^= static_cast<uint8_t>(S[I]);
    for (int K = 0; K < 8; ++K) C = C & 1 ? 0xEDB88320u ^ (C >> 1) : C >> 1;
  }
  C ^= 0xFFFFFFFFu;
  for (int I = 0; I < 4; ++I) S[29 + I] = static_cast<char>(C >> (24 - 8 * I));
  return S;
}

// The 4 x 2 JPEG with its frame header claiming Width x Height.
inline std::string JpegClaiming(uint16_t Width, uint16_t Height) {
  std::string S = Jpeg();
  for (size_t I = 2; I + 9 < S.size(); ++I)
    if (static_cast<uint8_t>(S[I]) == 0xFF && (static_cast<uint8_t>(S[I + 1]) & 0xF0) == 0xC0 &&
        static_cast<uint8_t>(S[I + 1]) != 0xC4 && static_cast<uint8_t>(S[I + 1]) != 0xC8 &&
        static_cast<uint8_t>(S[I + 1]) != 0xCC) {
      S[I + 5] = static_cast<char>(Height >> 8), S[I + 6] = static_cast<char>(Height);
      S[I + 7] = static_cast<char>(Width >> 8), S[I + 8] = static_cast<char>(Width);
      break;
    }
  return S;
}

// An icon file of one image, a PNG (the directory's own size bytes say 0: 256).
inline std::string IconOfPng(const std::string& PngBytes) {
  std::string S = {0, 0, 1, 0, 1, 0};                       // an icon, one image
  S += std::string{0, 0, 0, 0, 1, 0, 32, 0};                // 256 x 256, one plane, 32 bits
  const uint32_t Size = static_cast<uint32_t>(PngBytes.size()), At = 22;
  for (int I = 0; I < 4; ++I) S += static_cast<char>(Size >> (8 * I));
  for (int I = 0; I < 4; ++I) S += static_cast<char>(At >> (8 * I));
  return S + PngBytes;
}

// The 2 x 2 PNG's signature and header, then one IDAT chunk holding Body and the end, every
// checksum right: whole chunks, whatever Body inflates to.
inline std::string PngWithIdat(const std::string& Body) {
  auto Chunk = [](const std::string& Type, const std::string& Data) {
    std::string C;
    for (int I = 0; I < 4; ++I) C += static_cast<char>(static_cast<uint32_t>(Data.size()) >> (24 - 8 * I));
    const std::string Covered = Type + Data;
    uint32_t Crc = 0xFFFFFFFFu;
    for (char Ch : Covered) {
      Crc ^= static_cast<uint8_t>(Ch);
      for (int K = 0; K < 8; ++K) Crc = Crc & 1 ? 0xEDB88320u ^ (Crc >> 1) : Crc >> 1;
    }
    Crc ^= 0xFFFFFFFFu;
    C += Covered;
    for (int I = 0; I < 4; ++I) C += static_cast<char>(Crc >> (24 - 8 * I));
    return C;
  };
  return Png().substr(0, 33) + Chunk("IDAT", Body) + Chunk("IEND", "");
}

// Whole chunks and checksums around a compressed body that does not inflate (a zlib header, then
// blocks of the type no stream has); as many bytes as Png()'s body.
inline std::string PngNotInflating() { return PngWithIdat(std::string("\x78\xDA", 2) + std::string(16, '\xFF')); }

// Gif()'s blocks whole, its image's codes leading nowhere (a code no table holds yet).
inline std::string GifNotDecoding() {
  std::string S = Gif();
  S[37] = S[38] = S[39] = '\xFF';
  return S;
}

}  // namespace picturefixtures
