// A report's rich text over its pages: bench_richtext's table of rows of 63 cells, split into pages
// as the rich text components split their text (ppFitRichTextPage on a 600 dpi printer, an A4 page's
// text area, page after page) and each page printed by its own draw command (the whole RTF with the
// page's range) on a printer device. Both must cost in proportion to the rows, whatever the merges.
// Prints the times.
//   bench_pprichtext ROWS plain|merged|text
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/RichTextRows.h"
#include "platform/app/Application.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/Canvas.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"

namespace {
constexpr int Ppi = 600;
// An A4 page's text area at 600 dpi, as pixels.
const TRect PageRect{0, 0, 9000 * Ppi / 1440, 13000 * Ppi / 1440};

double Ms(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// A printer that logs the calls of a page instead of printing them.
class TBenchPrinter : public TppRasterDevice {
public:
  TBenchPrinter() : TppRasterDevice(nullptr), Dc(Ppi), FCanvas(&Dc) {}
  TCallLogDC Dc;
  TppRasterKind RasterKind() const override { return rkPrinter; }
  TCanvas* DeviceCanvas() override { return &FCanvas; }
  TPoint DevicePixelsPerInch() const override { return {Ppi, Ppi}; }
  void ComputeDrawRect(TppDrawCommand& C) override { C.SetDrawRect(PageRect); }

private:
  TCanvas FCanvas;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_pprichtext ROWS plain|merged|text\n");
    return 2;
  }
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPGeneration();
  const std::string Rtf = RichTextRows(std::atoi(argv[1]), argv[2]);
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<int, int>> Pages;
  const auto T0 = Clock::now();
  {
    std::unique_ptr<TppRichEdit> Edit = CreateRichEdit();
    Edit->LoadFromBytes(Rtf);
    TCallLogDC Dc(Ppi);
    for (int Start = 0; Start >= 0;) {
      const TppRichTextPageFit Fit = ppFitRichTextPage(*Edit, Dc, PageRect, Start, true, false);
      if (Fit.StartCharPos < 0) break;
      Pages.emplace_back(Fit.StartCharPos, Fit.EndCharPos);
      Start = Fit.NextStart;
    }
  }
  const auto T1 = Clock::now();
  for (const auto& [First, Last] : Pages) {
    std::unique_ptr<TppDrawRichText, TComponentDeleter> Command(new TppDrawRichText(nullptr));
    Command->RichTextStream().Write(Rtf.data(), static_cast<int64_t>(Rtf.size()));
    Command->SetStartCharPos(First);
    Command->SetEndCharPos(Last);
    Command->SetTransparent(true);
    std::unique_ptr<TBenchPrinter, TComponentDeleter> Printer(new TBenchPrinter);
    Command->Draw(Printer.get());
  }
  const auto T2 = Clock::now();
  std::printf("report rows %s %s: %zu bytes, %zu pages: paginate %.1f ms, draw %.1f ms\n", argv[1], argv[2], Rtf.size(),
              Pages.size(), Ms(T1 - T0), Ms(T2 - T1));
  FinalizePPGeneration();
  return 0;
}
