#pragma once
// Tiny valid pictures of every format the picture classes read, for the tests and the fuzz seeds.
// PNG and GIF are 2 x 2 pixels: red, green on top, blue, white below. The others are made by our own
// writers: a 4 x 2 BMP and JPEG (red left half, white right half), an EMF with one red rectangle.
// Other programs' encodings are made byte by byte: CMYK JPEGs, run-length BMPs, a placeable WMF.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// A Width x Height JPEG of Components samples a pixel in Space, written to memory by the JPEG
// library: Tune makes the compressor's choices after its defaults (quality included), Fill(Y, Row)
// gives each row's samples.
template <class TTune, class TFill>
std::string JpegInMemory(int Width, int Height, int Components, J_COLOR_SPACE Space, TTune Tune, TFill Fill) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Mem = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Mem, &Size);
  C.image_width = static_cast<JDIMENSION>(Width), C.image_height = static_cast<JDIMENSION>(Height);
  C.input_components = Components, C.in_color_space = Space;
  jpeg_set_defaults(&C);
  Tune(C);
  jpeg_start_compress(&C, TRUE);
  std::vector<uint8_t> Row(size_t(Width) * size_t(Components));
  while (C.next_scanline < C.image_height) {
    Fill(static_cast<int>(C.next_scanline), Row.data());
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::string S(reinterpret_cast<const char*>(Mem), Size);
  std::free(Mem);
  return S;
}

// A 16 x 8 CMYK JPEG, left half red (magenta and yellow), right half mid grey (half the black), as
// programs write them: Inverted with an Adobe marker (0 is full ink; most programs), YCCK, or plain
// without the marker.
enum class TCmyk { Inverted, Ycck, Plain };
inline std::string CmykJpeg(TCmyk Kind) {
  return JpegInMemory(
      16, 8, 4, JCS_CMYK,
      [Kind](jpeg_compress_struct& C) {
        jpeg_set_colorspace(&C, Kind == TCmyk::Ycck ? JCS_YCCK : JCS_CMYK);
        C.write_Adobe_marker = Kind != TCmyk::Plain;
        jpeg_set_quality(&C, 95, TRUE);
      },
      [Kind](int, uint8_t* Row) {
        for (int X = 0; X < 16; ++X) {
          const uint8_t Ink[4] = {0, uint8_t(X < 8 ? 255 : 0), uint8_t(X < 8 ? 255 : 0), uint8_t(X < 8 ? 0 : 128)};
          for (int I = 0; I < 4; ++I) Row[4 * X + I] = Kind == TCmyk::Plain ? Ink[I] : uint8_t(255 - Ink[I]);
        }
      });
}

// A 5 x 3 bitmap run-length coded in 8 or 4 bits a pixel, colours 0 white, 1 red, 2 green, 3 blue:
//   G G G G G      (a run of nine cut at the edge)
//   W B W W W      (moved two right by a delta, the rest never reached)
//   R R G B G      (a run, then three pixels as they are)
// BMP file; the DIB alone (header, colours, bits) with Dib.
inline std::string RleBmp(bool Four, bool Dib = false) {
  const std::string Bits = Four ? std::string{2, 0x11, 0, 3, 0x23, 0x20, 0, 0, 0, 2, 2, 0, 1, 0x30, 0, 0, 9, 0x22, 0, 1}
                                : std::string{2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 9, 2, 0, 1};
  std::string S;
  auto U16 = [&S](uint32_t V) { S += char(V & 0xFF), S += char(V >> 8 & 0xFF); };
  auto U32 = [&](uint32_t V) { U16(V & 0xFFFF), U16(V >> 16); };
  if (!Dib) S += "BM", U32(14 + 40 + 16 + uint32_t(Bits.size())), U32(0), U32(14 + 40 + 16);
  U32(40), U32(5), U32(3), U16(1), U16(Four ? 4 : 8), U32(Four ? 2 : 1), U32(uint32_t(Bits.size())), U32(0), U32(0);
  U32(4), U32(0);
  for (uint32_t Bgr : {0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu}) U32(Bgr);  // as 0x00RRGGBB
  return S + Bits;
}

// A placeable WMF of Width x Height hundredths of a millimetre, a red rectangle over its left half.
inline std::string Wmf(int Width = 2540, int Height = 1270) {
  TMetafile M;
  M.SetMMWidth(Width);
  M.SetMMHeight(Height);
  {
    TMetafileCanvas C(M);
    C.Brush().SetColor(clRed);
    C.FillRect(Rect(0, 0, M.Width() / 2, M.Height()));
  }
  M.SetEnhanced(false);
  return Saved(M);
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
