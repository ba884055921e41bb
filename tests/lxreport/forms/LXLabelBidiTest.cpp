// Labels that read right to left (BiDiMode) keep that in their page's metafile, and the preview
// control and the printer draw them so: a Hebrew sentence with a Latin word, aligned right, a Latin
// one aligned left whose stop goes to its left end, and Arabic and Latin words in one face that has
// both; each word where LibreOffice draws the same page.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdio>

#include "lxreport/LXLabel.h"
#include "lxreport/forms/LXPreview.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/Canvas.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/Printers.h"
#include "platform/printing/VirtualPrinter.h"
#include "tests/TestTemp.h"
#include "tests/lxreport/LXReportTestSupport.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/graphics/WordPlaces.h"
#include "tests/platform/printing/CupsPdfQueue.h"

namespace {
using namespace lxtest;

class LXLabelBidiTest : public ::testing::Test {
protected:
  void SetUp() override { SetSystemPrintersEnabled(false); }  // A4 stored pages
  void TearDown() override {
    for (TLXPrinter* P : std::vector<TLXPrinter*>(Report->Printers())) delete P;  // a run's printer outlives it
    UninstallAllPrinters();
    FreeGlobalPrinter();
  }

  // The report's one page: the three labels on a title band.
  TLXPrinter& Run() {
    Report->Page()->SetPaperSize(TLXPaperSize::A4);
    Report->SetUnits(TLXUnit::Native);
    Report->SetShowProgress(false);
    TLXBand* Title = Report->NewBand(rbTitle);
    Title->Size()->SetUnits(TLXUnit::Native);
    Title->Size()->SetHeight(420);
    struct TLine {
      const char* Caption;
      TBiDiMode Mode;
      long double Top;
      const char* Face;
      int Size;
    } const Lines[] = {{"אני אוהב Linux מאוד.", bdRightToLeft, 20, "Arial", 14},
                       {"Total 12.", bdRightToLeftNoAlign, 150, "Arial", 14},
                       {"Item 2: مرحبا هنا 2026", bdRightToLeft, 280, "DejaVu Sans", 12}};
    for (const TLine& Line : Lines) {
      auto* L = new TLXLabel(&Form);
      L->SetParent(Title);
      L->SetAutoSize(false);
      L->SetBiDiMode(Line.Mode);
      L->Font()->SetName(Line.Face);
      L->Font()->SetSize(Line.Size);
      L->SetCaption(Line.Caption);
      L->Size()->SetLeft(100);
      L->Size()->SetTop(Line.Top);
      L->Size()->SetWidth(1500);
      L->Size()->SetHeight(100);
    }
    int Records = 0;
    Report->OnNeedData = [&Records](TObject*, bool& More) { More = Records++ < 1; };
    Report->Prepare();
    return *Report->ActivePrinter();
  }

  TGeometryScope Geometry;
  TComponent Form{nullptr};
  TReportPtr Report = NewReport(&Form);
  TTestTempFiles TempFiles;
};

// Where LibreOffice draws the page's metafile placed over an A4 page (a word processor's document,
// converted headless to PDF and read with pdftotext -bbox): each label's words left to right. The
// third, in a face that has both scripts, where LibreOffice sets the same sentence in a paragraph
// read from the right and ending at the label's right edge (its ink at 288 dots an inch).
const wordplaces::TLines Office = {
    {{7044, 7739, ".דואמ"}, {7814, 8496, "Linux"}, {8577, 9192, "בהוא"}, {9278, 9641, "ינא"}},
    {{1136, 1848, ".Total"}, {1919, 2244, "12"}},
    {{7128, 7708, "2026"}, {7823, 8063, "انه"}, {8173, 8688, "ابحرم"}, {8808, 9388, ":Item"}, {9498, 9613, "2"}},
};
}  // namespace

TEST_F(LXLabelBidiTest, ThePreviewShowsEachWordWhereTheSentenceReadFromTheRightHasIt) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TLXPrinter& P = Run();
  ASSERT_EQ(P.PageCount(), 1);
  // The page's metafile says that each label reads right to left.
  auto Page = P.GetPage(1);
  TCallLogDC Log(96, TSize{Page->Width(), Page->Height()});
  TCanvas(&Log).Draw(0, 0, *Page);
  const std::vector<std::string> Texts = Log.Calls("ExtTextOut(");
  ASSERT_EQ(Texts.size(), 3u);
  for (const std::string& T : Texts) EXPECT_NE(T.find(",0x80,"), std::string::npos) << T;
  // The preview at 200 per cent.
  TLXPreview V(nullptr);
  V.SetLXPrinter(&P);
  V.SetZoom(200);
  const QImage Image = V.PreviewImage()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const double PageTwips = Page->MMWidth() * 1440.0 / 2540;
  // The page is stretched over the whole image, its frame and shadow drawn over its edges.
  const int W = Image.width(), H = Image.height();
  const wordplaces::TLines Ink = wordplaces::InkedWords(W, H, W / PageTwips, 0, Office, [&](int X, int Y) {
    return X > 2 && X < W - 4 && Y > 2 && Y < H - 4 && qGray(Image.pixel(X, Y)) < 160;
  });
  EXPECT_EQ(wordplaces::Compare(Ink, Office, 0, false, 45), "") << ::testing::PrintToString(Ink);
}

// Saved, opened again and printed through the CUPS PDF queue (where CUPS is not reachable, a virtual
// printer writing a PDF), the page stretched over the printable area: each word where LibreOffice
// puts it on the page.
TEST_F(LXLabelBidiTest, ThePrintedPageHasEachWordWhereTheSentenceReadFromTheRightHasIt) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  const std::string File = TempFiles.Path("labels.lxp");
  Run().Save(File);
  SetSystemPrintersEnabled(true);
  RefreshPrinters();
  TLXPrinter P;
  P.Load(File);
  const double PageTwips = P.GetPage(1)->MMWidth() * 1440.0 / 2540;
  int Queue = -1;
  for (size_t I = 0; I < P.Printer()->Printers().size(); ++I)
    if (P.Printer()->Printers()[I] == CupsPdfQueueName) Queue = static_cast<int>(I);
  const std::string Token = UniqueJobTitle("MivoLabelRtl");
  const std::string VirtualPdf = TempFiles.Path(Token + ".pdf");
  std::shared_ptr<TVirtualPrinter> Virtual;
  if (Queue < 0) {
    std::printf("CUPS queue %s not reachable: printing on the virtual printer instead\n", CupsPdfQueueName);
    TVirtualPrinterConfig C;
    C.PixelsPerInchX = C.PixelsPerInchY = 300;
    C.MarginLeft = C.MarginTop = C.MarginRight = C.MarginBottom = 75;
    C.OutputFile = VirtualPdf;
    Virtual = std::make_shared<TVirtualPrinter>("Virtual", C);
    InstallPrinter(Virtual);
    P.Printer()->Refresh();
    Queue = static_cast<int>(P.Printer()->Printers().size()) - 1;
  }
  P.SetPrinterIndex(Queue);
  P.SetTitle(Token);
  ASSERT_TRUE(P.Print());
  const TDeviceCaps Caps = P.Printer()->DeviceCaps();
  const std::string Pdf = Virtual ? VirtualPdf : WaitForCupsPdf(Token);
  ASSERT_FALSE(Pdf.empty()) << "no PDF from the CUPS queue";
  if (!Virtual) TempFiles.Adopt(Pdf);
  // The sheet as pixels (a queue's PDF keeps where the glyphs are, not always which): each word's
  // ink, back on the page.
  constexpr int Ppi = 150;
  const QImage Sheet = wordplaces::GrayPage(Pdf, Ppi, TempFiles.Path(Token));
  ASSERT_FALSE(Sheet.isNull());
  const double Scale = Caps.PageWidth / PageTwips;  // printer pixels a twip of the page
  const int Shift = -static_cast<int>(std::lround(Caps.PhysicalOffsetX / Scale));  // the sheet's left, on the page
  const wordplaces::TLines Ink =
      wordplaces::InkedWords(Sheet.width(), Sheet.height(), Scale * Ppi / Caps.PixelsPerInchX, Shift, Office,
                             [&](int X, int Y) { return qGray(Sheet.pixel(X, Y)) < 160; }, 45);
  EXPECT_EQ(wordplaces::Compare(Ink, Office, 0, false, 45), "") << ::testing::PrintToString(Ink);
}

