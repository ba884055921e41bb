#include "platform/graphics/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/rtl/SysUtils.h"

namespace {
// libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to the call below, where only plain data is alive.
struct TJpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
};
void ErrorExit(j_common_ptr Info) { std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1); }
void Quiet(j_common_ptr, int) {}
void NoMessage(j_common_ptr) {}

struct TDecoded {
  int Width = 0, Height = 0, Components = 0;
  // What libjpeg holds besides the pixels: a picture in several scans (progressive ones among them)
  // keeps the coefficients of the whole declared picture, whatever size it is decoded at.
  int64_t CoefficientBytes = 0;
};

// The coefficients of every component (64 of 2 bytes a block of 8 x 8 samples).
int64_t CoefficientBytes(const jpeg_decompress_struct& C) {
  int MaxH = 1, MaxV = 1;
  for (int I = 0; I < C.num_components; ++I) {
    MaxH = std::max(MaxH, C.comp_info[I].h_samp_factor);
    MaxV = std::max(MaxV, C.comp_info[I].v_samp_factor);
  }
  int64_t Bytes = 0;
  for (int I = 0; I < C.num_components; ++I) {
    const jpeg_component_info& K = C.comp_info[I];
    const int64_t Across = (int64_t(C.image_width) * K.h_samp_factor + 8 * MaxH - 1) / (8 * MaxH);
    const int64_t Down = (int64_t(C.image_height) * K.v_samp_factor + 8 * MaxV - 1) / (8 * MaxV);
    Bytes += (Across + K.h_samp_factor) * (Down + K.v_samp_factor) * 128;
  }
  return Bytes;
}

// How often a picture's scans walk its blocks of 8 x 8 samples: libjpeg visits every block of a
// scan's components whatever the scan holds, and a run of empty blocks codes thousands of them in a
// few bits, so a few bytes of many scans would cost the picture's blocks times the scans. Read from
// the markers alone (the entropy-coded bytes skipped), in one pass over the bytes.
struct TScanWalk {
  int Scans = 0;
  int64_t Blocks = 0;  // of every component
  int64_t Visits = 0;  // summed over the scans
};
// Once over, as a picture in one scan walks them; most pictures in several walk them 5 or 6 times.
constexpr int64_t MaxScanWalks = 32;

TScanWalk WalkScans(const std::vector<uint8_t>& Data) {
  TScanWalk Walk;
  std::vector<std::pair<int, int64_t>> Components;  // id, blocks
  const size_t Size = Data.size();
  auto U16 = [&](size_t At) { return At + 1 < Size ? (Data[At] << 8) | Data[At + 1] : 0; };
  for (size_t At = 2; At + 3 < Size;) {
    if (Data[At] != 0xFF) {  // entropy-coded bytes: on to the next 0xFF
      const void* Next = std::memchr(&Data[At], 0xFF, Size - At);
      if (!Next) break;
      At = static_cast<size_t>(static_cast<const uint8_t*>(Next) - Data.data());
      continue;
    }
    const uint8_t Marker = Data[At + 1];
    if (Marker == 0xFF) {  // fill
      ++At;
      continue;
    }
    if (Marker == 0x00 || Marker == 0x01 || Marker == 0xD8 || (Marker >= 0xD0 && Marker <= 0xD7)) {
      At += 2;  // a coded 0xFF, TEM, SOI, a restart: no length
      continue;
    }
    if (Marker == 0xD9) break;  // EOI
    const size_t Length = static_cast<size_t>(U16(At + 2)), Segment = At + 4;
    if (Length < 2) break;
    if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC &&
        Components.empty() && Segment + 6 <= Size) {  // the frame: each component's samples in blocks
      const int64_t Height = U16(Segment + 1), Width = U16(Segment + 3);
      const size_t Count = Data[Segment + 5];
      int MaxH = 1, MaxV = 1;
      for (size_t I = 0; I < Count && Segment + 8 + 3 * I < Size; ++I) {
        MaxH = std::max(MaxH, Data[Segment + 7 + 3 * I] >> 4);
        MaxV = std::max(MaxV, Data[Segment + 7 + 3 * I] & 15);
      }
      for (size_t I = 0; I < Count && Segment + 8 + 3 * I < Size; ++I) {
        const int H = Data[Segment + 7 + 3 * I] >> 4, V = Data[Segment + 7 + 3 * I] & 15;
        const int64_t Across = ((Width * H + MaxH - 1) / MaxH + 7) / 8, Down = ((Height * V + MaxV - 1) / MaxV + 7) / 8;
        Components.emplace_back(Data[Segment + 6 + 3 * I], Across * Down);
        Walk.Blocks += Across * Down;
      }
    } else if (Marker == 0xDA && Segment < Size) {  // a scan: the blocks of its components
      ++Walk.Scans;
      for (size_t I = 0; I < Data[Segment] && Segment + 1 + 2 * I < Size; ++I)
        for (const auto& [Id, Blocks] : Components)
          if (Id == Data[Segment + 1 + 2 * I]) Walk.Visits += Blocks;
    }
    At += 2 + Length;
  }
  return Walk;
}

// One CMYK pixel as 0xFFRRGGBB: each colour is what its ink and the black leave of the white.
uint32_t CmykToRgb(const uint8_t* S, bool Inverted) {
  auto Left = [&](int I) { return Inverted ? S[I] : 255 - S[I]; };
  const uint32_t K = Left(3);
  auto Colour = [&](int I) { return (Left(I) * K + 127) / 255; };
  return 0xFF000000u | (Colour(0) << 16) | (Colour(1) << 8) | Colour(2);
}

// Header only (Out == nullptr) or full decode into 0xFFRRGGBB pixels, at Detail eighths of the size.
bool Decode(const std::vector<uint8_t>& Data, TDecoded& Info, TBitmap* Out, int Detail = 8) {
  jpeg_decompress_struct Cinfo;
  TJpegError Err;
  std::vector<uint8_t> Row;
  Cinfo.err = jpeg_std_error(&Err.Mgr);
  Err.Mgr.error_exit = ErrorExit;
  Err.Mgr.emit_message = Quiet;
  Err.Mgr.output_message = NoMessage;
  if (setjmp(Err.Jump)) {
    jpeg_destroy_decompress(&Cinfo);
    return false;
  }
  jpeg_create_decompress(&Cinfo);
  jpeg_mem_src(&Cinfo, Data.data(), static_cast<unsigned long>(Data.size()));
  jpeg_read_header(&Cinfo, TRUE);
  Info.Width = static_cast<int>(Cinfo.image_width);
  Info.Height = static_cast<int>(Cinfo.image_height);
  Info.Components = Cinfo.num_components;
  Info.CoefficientBytes = jpeg_has_multiple_scans(&Cinfo) ? CoefficientBytes(Cinfo) : 0;
  if (Out) {
    // Refused when loaded; libjpeg's own limit stands behind that.
    if (Info.CoefficientBytes > picturebudget::MaxDecodedBytes) longjmp(Err.Jump, 1);
    Cinfo.mem->max_memory_to_use = static_cast<long>(picturebudget::MaxDecodedBytes + (int64_t(8) << 20));
    // libjpeg gives CMYK (and YCCK) only as CMYK: this converts it to RGB below.
    const bool Cmyk = Cinfo.jpeg_color_space == JCS_CMYK || Cinfo.jpeg_color_space == JCS_YCCK;
    Cinfo.out_color_space = Cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : Cmyk ? JCS_CMYK : JCS_RGB;
    // Programs that write an Adobe marker store CMYK inverted (0 is full ink).
    const bool Inverted = Cinfo.saw_Adobe_marker;
    Cinfo.scale_num = static_cast<unsigned>(Detail);
    Cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&Cinfo);
    if (int64_t(Cinfo.output_width) * Cinfo.output_height * 4 + Info.CoefficientBytes > picturebudget::MaxDecodedBytes)
      longjmp(Err.Jump, 1);
    jpeg_start_decompress(&Cinfo);
    int N = Cinfo.output_components;
    Out->SetSize(static_cast<int>(Cinfo.output_width), static_cast<int>(Cinfo.output_height));
    Row.resize(static_cast<size_t>(Cinfo.output_width) * N);
    while (Cinfo.output_scanline < Cinfo.output_height) {
      JSAMPROW P = Row.data();
      size_t Y = Cinfo.output_scanline;
      jpeg_read_scanlines(&Cinfo, &P, 1);
      uint32_t* Dst = Out->ScanLine(static_cast<int>(Y));
      for (JDIMENSION X = 0; X < Cinfo.output_width; ++X) {
        const uint8_t* S = &Row[X * N];
        Dst[X] = N == 1   ? 0xFF000000u | (S[0] << 16) | (S[0] << 8) | S[0]
                 : N == 4 ? CmykToRgb(S, Inverted)
                          : 0xFF000000u | (S[0] << 16) | (S[1] << 8) | S[2];
      }
    }
    jpeg_finish_decompress(&Cinfo);
  }
  jpeg_destroy_decompress(&Cinfo);
  return true;
}

// The pixels of a W x H picture decoded at N eighths of its size.
int64_t PixelsAt(int W, int H, int N) { return ((int64_t(W) * N + 7) / 8) * ((int64_t(H) * N + 7) / 8); }

// The largest share (eighths) of a W x H picture whose pixels fit the budget beside the coefficients
// that a picture in several scans holds while it decodes; 0 when none does.
int MostDetail(int W, int H, int64_t Coefficients) {
  for (int N = 8; N >= 1; --N)
    if (PixelsAt(W, H, N) <= picturebudget::MaxPixels &&
        PixelsAt(W, H, N) * 4 + Coefficients <= picturebudget::MaxDecodedBytes)
      return N;
  return 0;
}
}  // namespace

TJPEGImage::TJPEGImage(const TJPEGImage& J)
    : TGraphic(),
      FData(J.FData),
      FWidth(J.FWidth),
      FHeight(J.FHeight),
      FGrayscale(J.FGrayscale),
      FCoefficientBytes(J.FCoefficientBytes),
      FPixels(J.FPixels) {}

TJPEGImage& TJPEGImage::operator=(const TJPEGImage& J) {
  if (&J == this) return *this;
  FData = J.FData;
  FWidth = J.FWidth;
  FHeight = J.FHeight;
  FGrayscale = J.FGrayscale;
  FCoefficientBytes = J.FCoefficientBytes;
  FPixels = J.FPixels;
  return *this;
}

const std::vector<uint8_t>& TJPEGImage::Data() const {
  static const std::vector<uint8_t> None;
  return FData ? *FData : None;
}

void TJPEGImage::SetData(std::vector<uint8_t> Bytes) {
  TDecoded Info;
  if (Bytes.size() < 4 || Bytes[0] != 0xFF || Bytes[1] != 0xD8 || !Decode(Bytes, Info, nullptr) || Info.Width <= 0 ||
      Info.Height <= 0)
    throw EInvalidGraphic(SInvalidJpeg);
  // The header's size is checked before a pixel is decoded: a few bytes may claim a huge picture. A
  // picture larger than the budget is decoded reduced, down to an eighth.
  if (MostDetail(Info.Width, Info.Height, 0) == 0) picturebudget::Check("JPEG", Info.Width, Info.Height);
  // A picture in several scans is decoded from the coefficients of the whole picture: those and the
  // pixels must fit the budget together, the pixels reduced if need be.
  if (MostDetail(Info.Width, Info.Height, Info.CoefficientBytes) == 0)
    throw EInvalidGraphic(Format(SPictureTooLarge, {"JPEG progressivo", static_cast<int64_t>(Info.Width),
                                                    static_cast<int64_t>(Info.Height),
                                                    static_cast<int>(picturebudget::MaxDecodedBytes >> 20)}));
  // Scans that would walk the picture far more often than pictures do are refused before any is read.
  if (Info.CoefficientBytes > 0)
    if (const TScanWalk Walk = WalkScans(Bytes); Walk.Blocks > 0 && Walk.Visits > MaxScanWalks * Walk.Blocks)
      throw EInvalidGraphic(Format(SJpegTooManyScans, {Walk.Scans, static_cast<int64_t>(Walk.Visits / Walk.Blocks),
                                                       static_cast<int>(MaxScanWalks)}));
  FData = std::make_shared<const std::vector<uint8_t>>(std::move(Bytes));
  FWidth = Info.Width;
  FHeight = Info.Height;
  FGrayscale = Info.Components == 1;
  FCoefficientBytes = Info.CoefficientBytes;
  FPixels.Reset();
}

std::shared_ptr<const TBitmap> TJPEGImage::DecodedPixels(int Width, int Height) const {
  if (Empty()) return nullptr;
  const int Most = MostDetail(FWidth, FHeight, FCoefficientBytes);
  int Detail = 1;
  if (Width <= 0 || Height <= 0) Detail = Most;
  else
    while (Detail < Most && ((int64_t(FWidth) * Detail + 7) / 8 < Width || (int64_t(FHeight) * Detail + 7) / 8 < Height))
      ++Detail;
  // The cache makes room for the coefficients too: they are held until the pixels are made.
  const int64_t Bytes = PixelsAt(FWidth, FHeight, Detail) * 4 + FCoefficientBytes;
  return FPixels.Get(Detail, Bytes, [this](int D) {
    TBitmap Pixels;
    TDecoded Info;
    if (!Decode(*FData, Info, &Pixels, D)) throw EInvalidGraphic(SInvalidJpeg);
    return Pixels;
  });
}

std::shared_ptr<const TBitmap> TJPEGImage::Bitmap() const {
  try {
    return DecodedPixels();
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

void TJPEGImage::Draw(TCanvas& Canvas, const TRect& R) {
  std::shared_ptr<const TBitmap> B;
  try {
    B = DecodedPixels(std::abs(R.Width()), std::abs(R.Height()));
  } catch (const EInvalidGraphic&) {
    return;  // the devices of a run ask CheckDecodes first
  }
  if (B && !B->Empty()) Canvas.StretchDIB(R, Rect(0, 0, B->Width(), B->Height()), B->Dib());
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  int64_t Left = Stream.Size() - Stream.Position();
  if (Left <= 0) throw EInvalidGraphic(SInvalidJpeg);
  std::vector<uint8_t> B(static_cast<size_t>(Left));
  Stream.ReadBuffer(B.data(), Left);
  SetData(std::move(B));
}

void TJPEGImage::SaveToStream(TStream& Stream) const {
  if (!Empty()) Stream.WriteBuffer(FData->data(), static_cast<int64_t>(FData->size()));
}

void TJPEGImage::CompressFrom(const TBitmap& Bitmap, int Quality) {
  if (Bitmap.Empty()) throw EInvalidGraphic(SInvalidJpeg);
  jpeg_compress_struct Cinfo;
  TJpegError Err;
  unsigned char* Mem = nullptr;
  unsigned long MemSize = 0;
  std::vector<uint8_t> Row(static_cast<size_t>(Bitmap.Width()) * 3);
  Cinfo.err = jpeg_std_error(&Err.Mgr);
  Err.Mgr.error_exit = ErrorExit;
  if (setjmp(Err.Jump)) {
    jpeg_destroy_compress(&Cinfo);
    std::free(Mem);
    throw EInvalidGraphic(SInvalidJpeg);
  }
  jpeg_create_compress(&Cinfo);
  jpeg_mem_dest(&Cinfo, &Mem, &MemSize);
  Cinfo.image_width = static_cast<JDIMENSION>(Bitmap.Width());
  Cinfo.image_height = static_cast<JDIMENSION>(Bitmap.Height());
  Cinfo.input_components = 3;
  Cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&Cinfo);
  jpeg_set_quality(&Cinfo, std::clamp(Quality, 1, 100), TRUE);
  jpeg_start_compress(&Cinfo, TRUE);
  while (Cinfo.next_scanline < Cinfo.image_height) {
    const uint32_t* P = Bitmap.ScanLine(static_cast<int>(Cinfo.next_scanline));
    for (int X = 0; X < Bitmap.Width(); ++X) {
      Row[3 * X] = (P[X] >> 16) & 0xFF;
      Row[3 * X + 1] = (P[X] >> 8) & 0xFF;
      Row[3 * X + 2] = P[X] & 0xFF;
    }
    JSAMPROW R = Row.data();
    jpeg_write_scanlines(&Cinfo, &R, 1);
  }
  jpeg_finish_compress(&Cinfo);
  jpeg_destroy_compress(&Cinfo);
  std::vector<uint8_t> Bytes(Mem, Mem + MemSize);
  std::free(Mem);
  SetData(std::move(Bytes));
}
