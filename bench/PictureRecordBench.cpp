// What pictures inside metafiles and JPEGs of many scans cost against their bytes and the pixels
// they draw: each shape's CPU time (the process's, medians of several rounds) and the peak resident
// memory over what was resident before, against one 4,096 x 4,096 PNG drawn the same way.
//   bench_picture_records [rounds]   (default 5)
// Shapes: EMF bitmap records of a 4,096 x 4,096 run-length DIB of four bytes drawn from a 1 x 1
// source (1, 10 and 100 records); EMF pattern brushes of such a DIB, larger than a pattern (10
// records); 24 records drawing such a DIB of 4,000 x 4,000 whole into one inch by half an inch of a
// PDF page at 600 ppi (as fuzz_emf_pdf plays its seed dib-rle-records-declaring-4000.wmf); a
// grayscale progressive JPEG of 2,048 x 2,048 in 694 scans against the same in 6, loaded and drawn.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/ResidentMemory.h"
#include "platform/app/Application.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/QtPainterDC.h"
#include "tests/platform/graphics/PictureFixtures.h"

namespace {
double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

// EMF records, little-endian, each padded to four bytes.
struct TEmf {
  std::vector<uint8_t> B;
  uint32_t Records = 0;
  void U32(uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(uint8_t(V >> (8 * I)));
  }
  void Bytes(const std::string& S) { B.insert(B.end(), S.begin(), S.end()); }
  size_t Start(uint32_t Type) {
    const size_t At = B.size();
    U32(Type), U32(0);
    ++Records;
    return At;
  }
  void Finish(size_t At) {
    while (B.size() % 4) B.push_back(0);
    const uint32_t Size = uint32_t(B.size() - At);
    for (int I = 0; I < 4; ++I) B[At + 4 + I] = uint8_t(Size >> (8 * I));
  }
  // A header framing 1 x 1 inch (2,540 hundredths of a millimetre) on a 96 ppi screen.
  TEmf() {
    const size_t At = Start(1);
    for (uint32_t V : {0u, 0u, 96u, 96u, 0u, 0u, 2540u, 2540u, 0x464D4520u, 0x10000u, 0u, 0u, 0u, 0u, 0u, 0u, 1920u,
                       1080u, 508u, 286u, 0u, 0u, 0u, 508000u, 285750u})
      U32(V);
    Finish(At);
  }
  std::vector<uint8_t> Done() {
    const size_t At = Start(14);
    U32(0), U32(16), U32(20);
    Finish(At);
    const uint32_t Size = uint32_t(B.size());
    for (int I = 0; I < 4; ++I) B[48 + I] = uint8_t(Size >> (8 * I)), B[52 + I] = uint8_t(Records >> (8 * I));
    return B;
  }
};

// The BITMAPINFO of a Side x Side 8-bit run-length bitmap of one red colour, and its four bytes of
// bits (an empty line, the end).
std::string RleInfo(uint32_t Side) {
  std::string S;
  auto U16 = [&S](uint32_t V) { S += char(V & 0xFF), S += char(V >> 8 & 0xFF); };
  auto U32 = [&](uint32_t V) { U16(V & 0xFFFF), U16(V >> 16); };
  U32(40), U32(Side), U32(Side), U16(1), U16(8), U32(1), U32(4), U32(0), U32(0), U32(1), U32(0), U32(0x00FF0000u);
  return S;
}
const std::string RleBits{char(0), char(0), char(0), char(1)};

// EMR_STRETCHDIBITS: bounds, destination x y, source x y cx cy, offBmi cbBmi offBits cbBits, usage,
// rop, destination cx cy; then the bitmap.
void StretchDib(TEmf& E, int X, int Y, int Cx, int Cy, int Sx, int Sy, int Scx, int Scy, uint32_t Side) {
  const std::string Info = RleInfo(Side);
  const size_t At = E.Start(81);
  for (int I = 0; I < 4; ++I) E.U32(0);
  for (int V : {X, Y, Sx, Sy, Scx, Scy}) E.U32(uint32_t(V));
  E.U32(80), E.U32(uint32_t(Info.size())), E.U32(uint32_t(80 + Info.size())), E.U32(uint32_t(RleBits.size()));
  E.U32(0), E.U32(0x00CC0020u), E.U32(uint32_t(Cx)), E.U32(uint32_t(Cy));
  E.Bytes(Info), E.Bytes(RleBits);
  E.Finish(At);
}

std::vector<uint8_t> OnePixelSources(int Records) {
  TEmf E;
  for (int I = 0; I < Records; ++I) StretchDib(E, I % 10 * 9, I / 10 % 10 * 9, 8, 8, 2000, 2000, 1, 1, 4096);
  return E.Done();
}

// EMR_CREATEDIBPATTERNBRUSHPT: handle, usage, offBmi cbBmi offBits cbBits; then EMR_SELECTOBJECT and
// a rectangle drawn with it.
std::vector<uint8_t> PatternBrushes(int Records) {
  TEmf E;
  const std::string Info = RleInfo(4096);
  for (int I = 0; I < Records; ++I) {
    size_t At = E.Start(94);
    E.U32(1), E.U32(0), E.U32(32), E.U32(uint32_t(Info.size())), E.U32(uint32_t(32 + Info.size()));
    E.U32(uint32_t(RleBits.size()));
    E.Bytes(Info), E.Bytes(RleBits);
    E.Finish(At);
    At = E.Start(37);
    E.U32(1);
    E.Finish(At);
    At = E.Start(43);
    E.U32(0), E.U32(0), E.U32(90), E.U32(90);
    E.Finish(At);
  }
  return E.Done();
}

std::vector<uint8_t> WholeSources(int Records) {
  TEmf E;
  for (int I = 0; I < Records; ++I) StretchDib(E, 0, 0, 96, 48, 0, 0, 4000, 4000, 4000);
  return E.Done();
}

void PlayInto96(const std::vector<uint8_t>& Emf) {
  QImage Img(96, 96, QImage::Format_RGB32);
  Img.fill(Qt::white);
  TQtPainterDC Dc(&Img, 96, 96);
  PlayEnhMetaFile(Dc, Emf.data(), Emf.size(), Rect(0, 0, 96, 96));
}

void PlayIntoPdf(const std::vector<uint8_t>& Emf) {
  TMemoryStream Out;
  TPdfDocument Pdf(Out);
  TDeviceContext& Dc = Pdf.BeginPage(2540, 1270);
  PlayEnhMetaFile(Dc, Emf.data(), Emf.size(), Rect(0, 0, Pdf.PageWidth(), Pdf.PageHeight()));
  Pdf.End();
}

// Loaded from its bytes and drawn into a Side x Side image; a picture refused as it loads costs
// the refusal.
void LoadAndDraw(const std::string& Bytes, int Side) {
  TPicture P;
  TBytesStream S(reinterpret_cast<const uint8_t*>(Bytes.data()), static_cast<int64_t>(Bytes.size()));
  try {
    P.LoadFromStream(S);
  } catch (const EInvalidGraphic&) {
    return;
  }
  QImage Img(Side, Side, QImage::Format_RGB32);
  TQtPainterDC Dc(&Img, 96, 96);
  TCanvas C(&Dc);
  C.StretchDraw(Rect(0, 0, Side, Side), *P.Graphic());
}

std::string ProgressiveGray(int Side, bool Many) {
  static std::vector<jpeg_scan_info> Script{{1, {0}, 0, 0, 0, 0}};
  if (Script.size() == 1)
    for (int K = 1; K < 64; ++K) {
      Script.push_back({1, {0}, K, K, 0, 10});
      for (int Bit = 10; Bit > 0; --Bit) Script.push_back({1, {0}, K, K, Bit, Bit - 1});
    }
  return picturefixtures::JpegInMemory(
      Side, Side, 1, JCS_GRAYSCALE,
      [Many](jpeg_compress_struct& C) {
        if (!Many) return jpeg_simple_progression(&C);
        C.scan_info = Script.data();
        C.num_scans = static_cast<int>(Script.size());
      },
      [Side](int Y, uint8_t* Row) {
        for (int X = 0; X < Side; ++X) Row[X] = uint8_t((X ^ Y) & 0xFF);
      });
}

struct TShape {
  std::string Name;
  size_t Bytes;
  std::function<void()> Run;
};

void Measure(const TShape& S, int Rounds) {
  std::vector<double> Cpu, Peak;
  for (int R = 0; R < Rounds; ++R) {
    picturebudget::ClearCache();
    const double Before = ResidentMiB();
    ResetPeak();
    const double T0 = CpuMs();
    S.Run();
    Cpu.push_back(CpuMs() - T0);
    Peak.push_back(PeakMiB() - Before);
  }
  std::printf("%-78s %9zu bytes %10.2f ms %+8.1f MiB\n", S.Name.c_str(), S.Bytes, Median(Cpu), Median(Peak));
}
}  // namespace

int main(int argc, char** argv) {
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QImage Red(4096, 4096, QImage::Format_RGB32);
  Red.fill(Qt::red);
  const std::string Png = Encoded(Red, "PNG");
  const std::vector<uint8_t> One = OnePixelSources(1), Ten = OnePixelSources(10), Hundred = OnePixelSources(100);
  const std::vector<uint8_t> Brushes = PatternBrushes(10), Whole = WholeSources(24);
  const std::string Few = ProgressiveGray(2048, false), Many = ProgressiveGray(2048, true);
  const std::vector<TShape> Shapes = {
      {"a 4,096 x 4,096 PNG of one colour drawn into 96 x 96", Png.size(), [&] { LoadAndDraw(Png, 96); }},
      {"EMF: 1 bitmap record, 4,096 x 4,096 run-length DIB from a 1 x 1 source", One.size(), [&] { PlayInto96(One); }},
      {"EMF: 10 such records", Ten.size(), [&] { PlayInto96(Ten); }},
      {"EMF: 100 such records", Hundred.size(), [&] { PlayInto96(Hundred); }},
      {"EMF: 10 pattern brushes of a 4,096 x 4,096 run-length DIB", Brushes.size(), [&] { PlayInto96(Brushes); }},
      {"EMF: 24 records of a 4,000 x 4,000 run-length DIB whole into 1 x 0.5 in of a PDF", Whole.size(),
       [&] { PlayIntoPdf(Whole); }},
      {"progressive JPEG 2,048 x 2,048 in 6 scans, loaded and drawn at 512 x 512", Few.size(),
       [&] { LoadAndDraw(Few, 512); }},
      {"the same in 694 scans", Many.size(), [&] { LoadAndDraw(Many, 512); }},
  };
  for (const TShape& S : Shapes) Measure(S, Rounds);
  FinalizeApplication();
  return 0;
}
