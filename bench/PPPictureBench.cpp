// The memory a report's pictures take: a template of N distinct 1024 x 1024 PNG pictures (4 to a
// page) loaded, every page drawn by the screen device, then the report reset (memory a picture
// byte, and what stays); then what decoding one large picture takes at its peak: a 16-bit PNG and
// a GIF of 4096 x 4096, an 8 MB BMP, and an 11,000 x 11,000 JPEG photograph drawn 1,000 pixels
// wide, and the peak while that PNG prints on an A4 page at 300 dpi. Memory is the process's
// resident size after returning freed memory to the system.
//   bench_pppicture [pictures...]   (defaults 40 and 200)
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <malloc.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/ResidentMemory.h"
#include "platform/app/Application.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/graphics/RasterImage.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/VirtualPrinter.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppPrinterList.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/ppOutput.h"
#include "ppreport/output/ppPrnDev.h"
#include "ppreport/output/ppViewr.h"
#include "tests/platform/graphics/PictureFixtures.h"

namespace {
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// A 1024 x 1024 picture of its own: a tint, stripes and a frame (about 12 KB of PNG).
std::string Picture(int No) { return StripedPng(1024, No, 20); }

std::unique_ptr<TGraphic> Load(const std::string& Bytes) {
  TPicture P;
  TBytesStream S(reinterpret_cast<const uint8_t*>(Bytes.data()), static_cast<int64_t>(Bytes.size()));
  P.LoadFromStream(S);
  return P.Graphic()->Clone();
}

// A report of Count pictures, 4 to a page (5 cm each), saved as a binary template.
std::string Template(int Count, int64_t& PictureBytes) {
  TComponent Form(nullptr);
  auto* Report = new TppReport(&Form);
  Report->SetName("Report");
  Report->CreateMissingBands();
  TppBand* Detail = Report->GetDetailBand();
  Detail->ChangeHeight(Count * 55000 + 1000);
  PictureBytes = 0;
  for (int I = 0; I < Count; ++I) {
    const std::string Bytes = Picture(I);
    PictureBytes += static_cast<int64_t>(Bytes.size());
    TppPicture Held;
    TBytesStream S(reinterpret_cast<const uint8_t*>(Bytes.data()), static_cast<int64_t>(Bytes.size()));
    Held.Picture().LoadFromStream(S);
    auto* Image = new TppImage(&Form);
    Image->SetName("Image" + std::to_string(I + 1));
    Image->SetBand(Detail);
    Image->SetBounds(10000, 1000 + I * 55000, 50000, 50000);
    Image->SetStretch(true);
    Image->SetPicture(&Held);
  }
  Detail->SetPrintHeight(phDynamic);
  TMemoryStream M;
  Report->Template()->SetFormat(ftBinary);
  Report->Template()->SaveToStream(M);
  return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

void Preview(int Count) {
  int64_t PictureBytes = 0;
  const std::string Saved = Template(Count, PictureBytes);
  const double Base = ResidentMiB();
  TComponent Form(nullptr);
  auto* Report = new TppReport(&Form);
  Report->SetName("Report");
  TMemoryStream M;
  M.WriteBuffer(Saved.data(), static_cast<int64_t>(Saved.size()));
  M.SetPosition(0);
  Report->Template()->LoadFromStream(M);
  M.Clear();
  const double Loaded = ResidentMiB() - Base;
  const auto Start = TClock::now();
  int Pages = 0;
  {
    TppScreenDevice Screen(nullptr);
    Screen.SetPublisher(Report->Publisher());
    Report->PrintToDevices();
    Pages = 1;
    while (!Screen.Page()->LastPage() && Pages < 10000) Screen.GotoPage(++Pages);
    Screen.SetPublisher(nullptr);
  }
  const double Ms = MsSince(Start);
  const double Drawn = ResidentMiB() - Base;
  Report->Reset();
  const double AfterReset = ResidentMiB() - Base;
  std::printf("%4d pictures of 1024 x 1024, %.0f KB of PNG: template loaded +%.1f MiB (%.2f bytes a picture byte); "
              "%d pages drawn by the screen device in %.0f ms: +%.1f MiB; after the reset +%.1f MiB (cache %.1f MiB)\n",
              Count, PictureBytes / 1024.0, Loaded, Loaded * (1 << 20) / PictureBytes, Pages, Ms, Drawn, AfterReset,
              picturebudget::CachedBytes() / double(1 << 20));
  picturebudget::ClearCache();
}

// The peak while G's pixels are made (and drawn to Width pixels), over what was resident before.
void Peak(const char* What, const std::string& Bytes, int Width = 0) {
  picturebudget::ClearCache();
  const double Base = ResidentMiB();
  ResetPeak();
  const auto Start = TClock::now();
  std::unique_ptr<TGraphic> G = Load(Bytes);
  const double Loaded = ResidentMiB() - Base;
  size_t Pixels = 0;
  {
    std::shared_ptr<const TBitmap> P = G->DecodedPixels(Width, Width);
    Pixels = size_t(P->Width()) * P->Height();
  }
  const double Ms = MsSince(Start);
  std::printf("%-34s %6.1f MB: loaded +%.1f MiB; decoded %zu pixels (%.0f MiB) in %.0f ms, peak +%.1f MiB\n", What,
              Bytes.size() / 1e6, Loaded, Pixels, Pixels * 4.0 / (1 << 20), Ms, PeakMiB() - Base);
  picturebudget::ClearCache();
}

// The peak while a report prints Bytes stretched over an A4 page (190 x 277 mm) on a 300 dpi
// printer, where it decodes whole: its pixels and the page's raster, with no copy of either.
void PrintedPeak(const char* What, const std::string& Bytes, bool Transparent = false) {
  picturebudget::ClearCache();
  SetSystemPrintersEnabled(false);
  TVirtualPrinterConfig Config;
  Config.KeepPageImages = false;
  InstallPrinter(std::make_shared<TVirtualPrinter>("Bench 300", Config), true);
  GetPrinterList()->RefreshPrinters();
  TComponent Form(nullptr);
  auto* Report = new TppReport(&Form);
  Report->SetName("Report");
  Report->PrinterSetup()->SetPrinterName("Bench 300");
  Report->CreateMissingBands();
  TppBand* Detail = Report->GetDetailBand();
  Detail->ChangeHeight(240000);
  auto* Image = new TppImage(&Form);
  Image->SetName("Image1");
  Image->SetBand(Detail);
  Image->SetBounds(0, 0, 190000, 240000);
  Image->SetStretch(true);
  Image->SetTransparent(Transparent);
  const double Base = ResidentMiB();
  ResetPeak();
  const auto Start = TClock::now();
  {
    TppPicture Held;
    TBytesStream S(reinterpret_cast<const uint8_t*>(Bytes.data()), static_cast<int64_t>(Bytes.size()));
    Held.Picture().LoadFromStream(S);
    Image->SetPicture(&Held);
  }
  {
    TppPrinterDevice Printer(nullptr);
    Printer.Printer()->SetPrinterName("Bench 300");
    Printer.SetPublisher(Report->Publisher());
    Report->PrintToDevices();
    Printer.SetPublisher(nullptr);
  }
  const double Ms = MsSince(Start);
  const double Page = 2480.0 * 3508 * 4 / (1 << 20);
  std::printf("%-34s printed on a 300 dpi A4 page in %.0f ms: peak +%.1f MiB (%.0f MiB of it the page's raster)\n", What,
              Ms, PeakMiB() - Base, Page);
  UninstallAllPrinters();
  picturebudget::ClearCache();
}

// An 11,000 x 11,000 photograph-like JPEG written a row at a time.
std::string LargeJpeg(int Side) {
  uint32_t Noise = 12345;
  return picturefixtures::JpegInMemory(
      Side, Side, 3, JCS_RGB, [](jpeg_compress_struct& C) { jpeg_set_quality(&C, 85, TRUE); },
      [Side, &Noise](int Y, uint8_t* Row) {
        for (int X = 0; X < Side; ++X) {
          Noise = Noise * 1103515245 + 12345;
          Row[3 * X] = static_cast<uint8_t>((X / 40 + (Noise >> 28)) & 0xFF);
          Row[3 * X + 1] = static_cast<uint8_t>((Y / 40 + (Noise >> 27)) & 0xFF);
          Row[3 * X + 2] = static_cast<uint8_t>(((X + Y) / 80) & 0xFF);
        }
      });
}

std::string Bmp(int Side) {
  TBitmap B(Side, Side);
  B.Canvas().Brush().SetColor(clTeal);
  B.Canvas().FillRect(Rect(0, 0, Side, Side));
  TMemoryStream S;
  B.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// A GIF whose screen is Side x Side, its one image a pixel: a few bytes that decode to the screen.
std::string TinyGif(int Side) {
  std::string G = "GIF89a";
  G += {static_cast<char>(Side & 0xFF), static_cast<char>(Side >> 8), static_cast<char>(Side & 0xFF),
        static_cast<char>(Side >> 8), static_cast<char>(0x80), 0, 0};
  G += std::string("\xFF\x00\x00\x00\x00\xFF", 6);
  G += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
  G += std::string("\x02\x02\x44\x01\x00\x3B", 6);
  return G;
}
}  // namespace

int main(int argc, char** argv) {
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPReport();
  InitializePPGeneration();
  InitializePPReportOutput();
  std::printf("picture cache capacity %.0f MiB\n", picturebudget::CacheCapacity() / double(1 << 20));
  std::vector<int> Counts;
  for (int I = 1; I < argc; ++I) Counts.push_back(std::max(1, std::atoi(argv[I])));
  if (Counts.empty()) Counts = {40, 200};
  for (int N : Counts) Preview(N);

  {
    QImage Deep(4096, 4096, QImage::Format_RGBA64);
    for (int Y = 0; Y < Deep.height(); ++Y) {
      auto* Row = reinterpret_cast<QRgba64*>(Deep.scanLine(Y));
      for (int X = 0; X < Deep.width(); ++X) Row[X] = QRgba64::fromRgba64(uint16_t(X * 16), uint16_t(Y * 16), 30000, 65535);
    }
    const std::string Png = Encoded(Deep, "PNG");
    Peak("16-bit PNG, 4096 x 4096", Png);
    PrintedPeak("16-bit PNG, 4096 x 4096", Png);
    PrintedPeak("16-bit PNG, 4096 x 4096, transparent", Png, true);
  }
  Peak("GIF, 4096 x 4096 screen", TinyGif(4096));
  Peak("BMP, 1672 x 1672, 24-bit", Bmp(1672));
  const std::string Photo = LargeJpeg(11000);
  Peak("JPEG, 11000 x 11000, drawn 1000 wide", Photo, 1000);
  Peak("JPEG, 11000 x 11000, natural size", Photo);

  FinalizePPReportOutput();
  FinalizePPGeneration();
  FinalizePPReport();
  FinalizeApplication();
  return 0;
}
