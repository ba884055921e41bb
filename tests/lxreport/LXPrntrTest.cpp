/*
 * Tests for the report printer: the run protocol of BeginDoc, NewPage and EndDoc, the conversion
 * of tenths of a millimetre into device pixels, page ranges, saving and loading stored page files,
 * and printing stored pages to a printer. Most tests print to virtual printers installed by the
 * fixture, whose jobs keep each page as an image plus flags for ended and aborted. Run and RunFull
 * draw simple black shapes so a page can be recognised by its pixels. Tests that need a real CUPS
 * queue enable the system printers first and either skip or fall back to a virtual printer when
 * the queue cannot be found.
 */
#include "lxreport/LXPrntr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "lxreport/LXError.h"
#include "platform/app/Application.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/PrintingConsts.h"
#include "platform/printing/VirtualPrinter.h"
#include "tests/lxreport/LXPageTestSupport.h"
#include "tests/platform/printing/CupsPdfQueue.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/platform/printing/VirtualPrinterFixture.h"

using namespace lxtest;

namespace {
// Message target that keeps every message it receives, in order. The tests use it as a status
// window and as a parent report to see what the printer posts or sends.
class TRecorder : public TMessageTarget {
public:
  std::vector<TMessage> Got;

protected:
  void WndProc(TMessage& M) override { Got.push_back(M); }
};

class LXPrinterTest : public VirtualPrinterTest {
protected:
  std::string Temp(const std::string& Name) { return TempFiles.Path(Name); }

  // Runs Pages pages; page N is black over its first N x 10 mm of width.
  static void Run(TLXPrinter& P, int Pages) {
    P.BeginDoc();
    for (int N = 1; N <= Pages; ++N) {
      P.NewPage();
      P.Canvas()->Brush().SetColor(clBlack);
      P.Canvas()->FillRect(Rect(P.XPos(0), P.YPos(0), P.XPos(N * 100), P.YPos(100)));
    }
    P.EndDoc();
  }
  // A page covered in black from edge to edge.
  static void RunFull(TLXPrinter& P, int Pages) {
    P.BeginDoc();
    for (int N = 1; N <= Pages; ++N) {
      P.NewPage();
      P.Canvas()->Brush().SetColor(clBlack);
      // The rectangle starts at device pixel 0,0 rather than at XPos(0), and its size is the whole
      // paper in device units, so the page is black to its edges.
      P.Canvas()->FillRect(Rect(0, 0, P.XSize(P.PaperWidthValue()), P.YSize(P.PaperLengthValue())));
    }
    P.EndDoc();
  }
  static std::vector<char> Bytes(const std::string& File) {
    std::ifstream F(File, std::ios::binary);
    // Reads the whole file as raw bytes so two saved files can be compared byte for byte.
    return {std::istreambuf_iterator<char>(F), {}};
  }
};
}  // namespace

TEST_F(LXPrinterTest, RunProtocolRecordsPagesAndTellsTheStatusWindow) {
  TLXPrinter P;
  TRecorder Status;
  P.SetStatusWindow(Status.Handle());
  // With no run started, EndDoc changes nothing and the status stays ready.
  P.EndDoc();  // no run: nothing
  EXPECT_EQ(P.Status(), lxsReady);
  try {
    // NewPage is only allowed inside a run; outside one it throws ELXError.
    P.NewPage();
    FAIL();
  } catch (const ELXError& E) {
    EXPECT_EQ(E.Message(), "Illegal call to NewPage");
  }
  P.SetPaperSize(TLXPaperSize::A4);
  Run(P, 3);
  EXPECT_EQ(P.Status(), lxsFinished);
  EXPECT_EQ(P.PageCount(), 3);
  EXPECT_EQ(P.PageList()->PageCount(), 3);
  EXPECT_EQ(P.AvailablePages(), 3);
  try {
    // A finished printer refuses a new run until Cleanup returns it to ready.
    P.BeginDoc();
    FAIL();
  } catch (const ELXError& E) {
    EXPECT_EQ(E.Message(), "LXPrinter not ready");
  }
  auto Page = P.GetPage(1);
  ASSERT_TRUE(Page);
  // 2100 units at 96 pixels per inch is 2100 × 96 / 254 = 793.7, rounded to 794; 2970 units gives
  // 1122.5, rounded to 1123.
  EXPECT_EQ(Page->Width(), 794);  // 210 mm on the 96 pixels per inch screen
  EXPECT_EQ(Page->Height(), 1123);
  // Page numbers run from 1, so 0 and 4 are out of range for three pages and give an empty result.
  EXPECT_FALSE(P.GetPage(0));
  EXPECT_FALSE(P.GetPage(4));

  // Posted; EndDoc processes what is pending before it posts the last one.
  EXPECT_EQ(Status.Got.size(), 2u);
  // After the queue is processed, the status window has one WM_LXPAGEAVAILABLE per page, and
  // WParam carries the page number, 1 to 3.
  Application->ProcessMessages();
  ASSERT_EQ(Status.Got.size(), 3u);
  for (size_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Status.Got[I].Msg, WM_LXPAGEAVAILABLE);
    EXPECT_EQ(Status.Got[I].WParam, I + 1);
  }
  // The progress message is posted too, so it only arrives after ProcessMessages.
  P.SetProgress(40);
  EXPECT_EQ(Status.Got.size(), 3u);
  Application->ProcessMessages();
  EXPECT_EQ(Status.Got.back().Msg, WM_LXPROGRESS);
  EXPECT_EQ(Status.Got.back().WParam, 40u);

  // Cleanup drops the stored pages and returns the printer to ready, which lets Run start again.
  P.Cleanup();
  EXPECT_EQ(P.Status(), lxsReady);
  EXPECT_FALSE(P.GetPage(1));
  Run(P, 1);
  EXPECT_EQ(P.PageCount(), 1);
}

TEST_F(LXPrinterTest, CoordinatesRoundHalvesToEvenFromThePrintableCorner) {
  TVirtualPrinterConfig C;
  C.PixelsPerInchX = 508;  // two pixels per tenth of a millimetre
  C.PixelsPerInchY = 254;
  C.MarginLeft = 50;
  C.MarginTop = 20;
  Install("Virtual", C);
  TLXPrinter P;
  P.SetDestination(lxdPrinter);
  P.BeginDoc();
  // XFactor is the device pixels per tenth of a millimetre: 508 / 254 = 2 across, and 254 / 254 =
  // 1 down.
  EXPECT_EQ(P.XFactor(), 2.0L);
  EXPECT_EQ(P.YFactor(), 1.0L);
  // The margins of 50 and 20 are in tenths of a millimetre. The positions subtract them before
  // scaling and round halves to even: YPos(22.5) = 22.5 − 20 = 2.5, which rounds to 2; YPos(23.5)
  // = 3.5, which rounds to 4; XPos(51.25) = (51.25 − 50) × 2 = 2.5, which rounds to 2. The sizes
  // scale without subtracting, so YSize(22.5) rounds to 22.
  EXPECT_EQ(P.LeftWaste(), 50);
  EXPECT_EQ(P.TopWaste(), 20);
  struct Case {
    long double In;
    int32_t X, Y, W, H;
  } Cases[] = {
      {50, 0, 30, 100, 50},       {51.25L, 2, 31, 102, 51},  {51.75L, 4, 32, 104, 52},
      {22.5L, -55, 2, 45, 22},    {23.5L, -53, 4, 47, 24},   {0, -100, -20, 0, 0},
  };
  for (const auto& K : Cases) {
    EXPECT_EQ(P.XPos(K.In), K.X) << double(K.In);
    EXPECT_EQ(P.YPos(K.In), K.Y) << double(K.In);
    EXPECT_EQ(P.XSize(K.In), K.W) << double(K.In);
    EXPECT_EQ(P.YSize(K.In), K.H) << double(K.In);
  }
  // Ends the run that was only opened to read the factors and wastes, without finishing a job.
  P.AbortDoc();
}

TEST_F(LXPrinterTest, PrinterRunPrintsOnlyThePageRangeWithOneBreakPerPage) {
  TVirtualPrinterConfig C;
  C.PixelsPerInchX = C.PixelsPerInchY = 50;
  auto V = Install("Virtual", C);
  TLXPrinter P;
  P.SetTitle("Range");
  P.SetDestination(lxdPrinter);
  // Only pages 2 and 3 of the five drawn reach the job, and AfterPrint fires once for the whole
  // job.
  P.SetFirstPage(2);
  P.SetLastPage(3);
  int Printed = 0;
  P.AfterPrint = [&](TLXPrinter*) { ++Printed; };
  Run(P, 5);
  EXPECT_EQ(Printed, 1);
  ASSERT_EQ(V->Jobs().size(), 1u);
  const auto& J = V->Jobs()[0];
  EXPECT_EQ(J.Title, "Range");
  EXPECT_TRUE(J.Ended);
  ASSERT_EQ(J.Pages.size(), 2u);
  // Page 2 is black over 20 mm (39 pixels at 50 dpi), page 3 over 30 mm.
  EXPECT_EQ(J.Pages[0].pixel(38, 5), qRgb(0, 0, 0));
  EXPECT_EQ(J.Pages[0].pixel(40, 5), qRgb(255, 255, 255));
  EXPECT_EQ(J.Pages[1].pixel(58, 5), qRgb(0, 0, 0));
  EXPECT_EQ(J.Pages[1].pixel(60, 5), qRgb(255, 255, 255));
}

TEST_F(LXPrinterTest, LoadGuessesPaperAndOrientationAndSaveCopiesTheFile) {
  struct Case {
    TLXPaperSize Size;
    uint8_t Orientation;
    int Width, Length;  // for Custom
    TLXPaperSize Want;
    uint8_t WantOrientation;
  } Cases[] = {
      {TLXPaperSize::A4, 0, 0, 0, TLXPaperSize::A4, 0},
      {TLXPaperSize::A4, 1, 0, 0, TLXPaperSize::A4, 1},
      {TLXPaperSize::Letter, 0, 0, 0, TLXPaperSize::Letter, 0},
      {TLXPaperSize::Legal, 1, 0, 0, TLXPaperSize::Legal, 1},
      {TLXPaperSize::A3, 0, 0, 0, TLXPaperSize::A3, 0},
      {TLXPaperSize::Env10, 1, 0, 0, TLXPaperSize::Env10, 1},
      {TLXPaperSize::Custom, 0, 1000, 1000, TLXPaperSize::CSheet, 1},
      {TLXPaperSize::Custom, 0, 1234, 567, TLXPaperSize::A4, 0},  // no match: keeps the settings' paper
  };
  for (const auto& K : Cases) {
    std::string File = Temp("guess.lxp"), Copy = Temp("guess-copy.lxp");
    {
      // The inner block destroys the maker once its file is saved, so the loading printer works
      // from the file alone.
      TLXPrinter Maker;
      Maker.SetPaperSize(K.Size);
      Maker.SetPaperWidth(K.Width);
      Maker.SetPaperLength(K.Length);
      Maker.SetOrientation(K.Orientation);
      Run(Maker, 2);
      Maker.Save(File);
    }
    TLXPrinter P;
    P.Load(File);
    EXPECT_EQ(P.Status(), lxsFinished);
    EXPECT_TRUE(P.Prepared());
    EXPECT_EQ(P.PageCount(), 2);
    EXPECT_EQ(P.GetPaperSize(), K.Want) << int(K.Size);
    EXPECT_EQ(P.GetOrientation(), K.WantOrientation) << int(K.Size);
    // The page number is 0 after loading; asking for page 1 fetches it.
    EXPECT_EQ(P.PageNumber(), 0);
    P.SetPageNumber(1);
    ASSERT_NE(P.CurrentPage(), nullptr);
    EXPECT_EQ(P.PageNumber(), 1);
    // A number past the two loaded pages is ignored, and the current page stays 1.
    P.SetPageNumber(3);
    EXPECT_EQ(P.PageNumber(), 1);
    P.Save(Copy);
    // Saving a loaded file writes back exactly the bytes that were read.
    EXPECT_EQ(Bytes(Copy), Bytes(File));
  }
}

TEST_F(LXPrinterTest, PrintStretchesStoredPagesOverThePrintableAreaAndStopsAtTheLastPage) {
  TVirtualPrinterConfig C;
  C.PixelsPerInchX = C.PixelsPerInchY = 40;
  // 127 units at 40 pixels per inch is 127 × 40 / 254 = 20 pixels on every side. A stored page is
  // stretched over the area inside these margins, so pixel 20,20 is black and pixel 19,19 is
  // white.
  C.MarginLeft = C.MarginTop = C.MarginRight = C.MarginBottom = 127;  // 20 pixels
  auto V = Install("Virtual", C);
  TLXPrinter P;
  P.SetPaperSize(TLXPaperSize::A4);
  RunFull(P, 3);
  // The last page is set past the three stored pages, so printing stops at page 3 and the page
  // number is left at 3.
  P.SetLastPage(10);
  P.SetTitle("Stored");
  EXPECT_TRUE(P.Print());
  ASSERT_EQ(V->Jobs().size(), 1u);
  const auto& J = V->Jobs()[0];
  ASSERT_EQ(J.Pages.size(), 3u);
  const QImage& I = J.Pages[2];
  int W = I.width(), H = I.height();
  EXPECT_EQ(I.pixel(20, 20), qRgb(0, 0, 0));
  // The player maps the metafile's inclusive frame, so the last pixel may stay white.
  EXPECT_EQ(I.pixel(W - 22, H - 22), qRgb(0, 0, 0));
  EXPECT_EQ(I.pixel(19, 19), qRgb(255, 255, 255));
  EXPECT_EQ(I.pixel(W - 20, H - 20), qRgb(255, 255, 255));
  EXPECT_EQ(P.PageNumber(), 3);

  // A second Print of the same stored pages sends only the chosen range, here page 2.
  P.SetFirstPage(2);
  P.SetLastPage(2);
  EXPECT_TRUE(P.Print());
  EXPECT_EQ(V->Jobs()[1].Pages.size(), 1u);
}

// The name a job carries in the queue: the title; without one, the name of the file the pages were
// loaded from; pages made afresh (printed stored or straight) take the program's title.
TEST_F(LXPrinterTest, AJobIsNamedByTheTitleElseTheLoadedFileElseTheProgram) {
  auto V = Install("Virtual");
  std::string File = Temp("vendas.lxp");
  TLXPrinter Maker;
  Run(Maker, 1);
  Maker.Save(File);
  TLXPrinter P;
  // A loaded file with no title names its job after the file's name.
  P.Load(File);
  EXPECT_TRUE(P.Print());
  P.SetTitle("Vendas");
  EXPECT_TRUE(P.Print());
  // With the title cleared, Cleanup and a fresh run, the job takes the program's title. The same
  // holds when the destination is a printer and Run prints straight to it.
  P.SetTitle("");
  P.Cleanup();
  Run(P, 1);
  EXPECT_TRUE(P.Print());
  P.Cleanup();
  P.SetDestination(lxdPrinter);
  Run(P, 1);
  ASSERT_EQ(V->Jobs().size(), 4u);
  EXPECT_EQ(V->Jobs()[0].Title, ExtractFileName(File));
  EXPECT_EQ(V->Jobs()[1].Title, "Vendas");
  EXPECT_EQ(V->Jobs()[2].Title, Application->Title());
  EXPECT_EQ(V->Jobs()[3].Title, Application->Title());
  EXPECT_FALSE(Application->Title().empty());
}

TEST_F(LXPrinterTest, ReprintMessageOnlyForPagesThatAreNotFinal) {
  Install("Virtual");
  TRecorder Report;
  TLXPrinter P;
  P.SetParentReport(Report.Handle());
  // Pages from a run are not final, so Print answers false and posts WM_LXPRINT to the parent
  // report.
  Run(P, 1);
  EXPECT_FALSE(P.Print());
  Application->ProcessMessages();
  ASSERT_EQ(Report.Got.size(), 1u);
  EXPECT_EQ(Report.Got[0].Msg, WM_LXPRINT);

  std::string File = Temp("final.lxp");
  P.Save(File);
  TLXPrinter Loaded;
  Loaded.SetParentReport(Report.Handle());
  // Pages loaded from a file are final: Print answers true and posts nothing more to the report.
  Loaded.Load(File);
  EXPECT_TRUE(Loaded.Print());
  Application->ProcessMessages();
  EXPECT_EQ(Report.Got.size(), 1u);

  Loaded.ClosePreview(nullptr);  // sent: handled before it returns
  ASSERT_EQ(Report.Got.size(), 2u);
  EXPECT_EQ(Report.Got[1].Msg, WM_LXPREVIEWCLOSED);
  // LParam of the closing message carries the printer that sent it.
  EXPECT_EQ(Report.Got[1].LParam, reinterpret_cast<LPARAM>(&Loaded));
}

TEST_F(LXPrinterTest, WithoutPrintersPagesKeepTheReportsPaperAndPrintDoesNothing) {
  TLXPrinter P;
  EXPECT_FALSE(P.PrintersAvailable());
  P.SetPaperSize(TLXPaperSize::Letter);
  // Orientation 1 is landscape for Letter: 2794 units × 96 / 254 = 1056 pixels across and 2159
  // units gives 816 down.
  P.SetOrientation(1);
  Run(P, 1);
  auto Page = P.GetPage(1);
  ASSERT_TRUE(Page);
  EXPECT_EQ(Page->Width(), 1056);  // 279.4 mm across
  EXPECT_EQ(Page->Height(), 816);
  // With no printer installed, Print does nothing and answers false.
  EXPECT_FALSE(P.Print());
  std::string File = Temp("letter.lxp");
  P.Save(File);
  TLXPrinter Loaded;
  Loaded.Load(File);
  EXPECT_EQ(Loaded.GetPaperSize(), TLXPaperSize::Letter);
  EXPECT_EQ(Loaded.GetOrientation(), 1);
}

TEST_F(LXPrinterTest, PreviewClosingCancelsARunAndCallsAfterPreview) {
  TLXPrinter P;
  int Closed = 0;
  P.AfterPreview = [&](TLXPrinter*) {
    ++Closed;
    // The handler throws so the test can show the state is still updated when AfterPreview fails.
    throw ELXError("handler failed");
  };
  P.SetShowingPreview(true);
  P.BeginDoc();
  // Closing the preview during a run passes on the handler's exception. Even so, the flag is
  // cleared, the run is cancelled and AfterPreview has run once.
  EXPECT_THROW(P.SetShowingPreview(false), ELXError);
  EXPECT_FALSE(P.ShowingPreview());
  EXPECT_TRUE(P.Cancelled());
  EXPECT_EQ(Closed, 1);
  // The preview is already closed, so setting false again does not call AfterPreview.
  P.SetShowingPreview(false);
  EXPECT_EQ(Closed, 1);
  TLXPrinter* Seen = nullptr;
  P.OnPreview = [&](TLXPrinter* S) { Seen = S; };
  P.Preview();
  EXPECT_EQ(Seen, &P);
}

// A stored three-page report printed through the CUPS PDF queue: three pages,
// each stretched over the printable area. Without CUPS, the virtual printer.
TEST_F(LXPrinterTest, ThreeStoredPagesThroughCups) {
  // System printers are enabled so the CUPS queues appear in the printer list.
  SetSystemPrintersEnabled(true);
  RefreshPrinters();
  std::string File = Temp("three.lxp");
  {
    TLXPrinter Maker;
    Maker.SetPaperSize(TLXPaperSize::A4);
    RunFull(Maker, 3);
    Maker.Save(File);
  }
  TLXPrinter P;
  int Queue = -1;
  // Finds the index of the CUPS PDF queue by its name, and leaves Queue at −1 if it is not there.
  for (size_t I = 0; I < P.Printer()->Printers().size(); ++I)
    if (P.Printer()->Printers()[I] == CupsPdfQueueName) Queue = static_cast<int>(I);
  std::string Token = UniqueJobTitle("MivoThree");
  std::string VirtualPdf = Temp(Token + ".pdf");
  std::shared_ptr<TVirtualPrinter> V;
  if (Queue < 0) {
    std::printf("CUPS queue %s not reachable: printing on the virtual printer instead\n", CupsPdfQueueName);
    TVirtualPrinterConfig C;
    C.PixelsPerInchX = C.PixelsPerInchY = 72;
    // 64 units at 72 pixels per inch is 64 × 72 / 254 = 18.1, so the margins come to 18 points.
    C.MarginLeft = C.MarginTop = C.MarginRight = C.MarginBottom = 64;  // 18 points
    C.OutputFile = VirtualPdf;
    V = Install("Virtual", C);
    P.Printer()->Refresh();
    // The virtual printer just installed is taken to be the last entry of the refreshed list.
    Queue = static_cast<int>(P.Printer()->Printers().size()) - 1;
  }
  P.Load(File);
  P.SetPrinterIndex(Queue);
  P.SetPaperSize(TLXPaperSize::A4);
  P.SetTitle(Token);
  ASSERT_TRUE(P.Print());

  TDeviceCaps Caps = P.Printer()->DeviceCaps();
  std::string Pdf = V ? VirtualPdf : WaitForCupsPdf(Token);
  ASSERT_FALSE(Pdf.empty()) << "no PDF from the CUPS queue";
  TempFiles.Adopt(Pdf);
  TPdfInfo Info = ReadPdfInfo(Pdf);
  EXPECT_EQ(Info.Pages, 3);
  // Render each page at 72 pixels per inch (one pixel a point) and look at the
  // corners of the printable area.
  std::string Png = Temp(Token);
  RunCommand("pdftoppm -r 72 -gray -png '" + Pdf + "' '" + Png + "'");
  // ToPt turns device pixels into points, so L, T, R and B are the edges of the printable area in
  // pixels of the 72-per-inch rendering.
  double ToPt = 72.0 / Caps.PixelsPerInchX;
  int L = static_cast<int>(Caps.PhysicalOffsetX * ToPt), T = static_cast<int>(Caps.PhysicalOffsetY * ToPt);
  int R = static_cast<int>((Caps.PhysicalOffsetX + Caps.PageWidth) * ToPt);
  int B = static_cast<int>((Caps.PhysicalOffsetY + Caps.PageHeight) * ToPt);
  ASSERT_GT(L, 2);
  for (int Page = 1; Page <= 3; ++Page) {
    QImage I(QString::fromStdString(Png + "-" + std::to_string(Page) + ".png"));
    ASSERT_FALSE(I.isNull()) << Page;
    // Two points inside the printable corners must be dark, and just outside them must be light,
    // on every page.
    EXPECT_LT(qGray(I.pixel(L + 2, T + 2)), 60) << Page;
    EXPECT_LT(qGray(I.pixel(R - 3, B - 3)), 60) << Page;
    EXPECT_GT(qGray(I.pixel(L - 2, T - 2)), 200) << Page;
    EXPECT_GT(qGray(I.pixel(R + 1, B + 1)), 200) << Page;
    // Each PNG file is removed once its page has been checked.
    std::remove((Png + "-" + std::to_string(Page) + ".png").c_str());
  }
}

namespace {
class TFakeReport : public TComponent, public ILXPrinterOwner {
public:
  using TComponent::TComponent;
  TVexaRepPrinterSettings Settings;
  int Reads = 0, Applies = 0;
  const TLXPrinterSettings* ReportPrinterSettings() const override { return &Settings; }
  void GetPrinterSettings(TPrinterSettings*, bool&, TDeviceMode*) override { ++Reads; }
  void ApplyPrinterSettings(TPrinterSettings*, bool&, TDeviceMode* M) override {
    ++Applies;
    M->Copies = 7;
  }
};

class TFakePreview : public TMessageTarget, public ILXPrinterView {
public:
  TLXPrinter* Freed = nullptr;
  void PrinterFreed(TLXPrinter* P) override { Freed = P; }
};
}  // namespace

TEST_F(LXPrinterTest, AReportChoosesThePrinterObjectAndHearsTheDriverAndAPreviewHearsTheFree) {
  Install("Virtual");
  auto Second = std::make_shared<TVirtualPrinter>("Second");
  InstallPrinter(Second);
  // The global printer is created and pointed at the second printer, whose name is "Second".
  CreateGlobalPrinter();
  ::Printer()->SetPrinterIndex(1);
  TFakeReport Report(nullptr);
  {
    TLXPrinter Own(&Report);
    EXPECT_EQ(Own.OwnerReport(), &Report);
    // With an owner report, the printer uses its own printer object, but that object starts on the
    // global printer's selection.
    EXPECT_NE(Own.Printer(), ::Printer());
    EXPECT_EQ(Own.Printer()->PrinterName(), "Second");  // follows the global printer's choice
    EXPECT_EQ(Report.Reads, 2);                         // before and after reading the driver
    Own.SetDestination(lxdPrinter);
    // Starting a run on the printer applies the owner's settings once, and the seven copies reach
    // the printer's device mode.
    Own.BeginDoc();
    EXPECT_EQ(Report.Applies, 1);
    EXPECT_EQ(Own.Printer()->DeviceMode().Copies, 7);
    Own.AbortDoc();
  }
  // With the standard printer option set, the report printer uses the global printer object
  // itself.
  Report.Settings.SetUseStandardprinter(true);
  auto P = std::make_unique<TLXPrinter>(&Report);
  EXPECT_EQ(P->Printer(), ::Printer());
  P->SetPrinterIndex(0);  // never moves the global printer
  EXPECT_EQ(::Printer()->PrinterIndex(), 1);

  TFakePreview Preview;
  P->SetStatusWindow(Preview.Handle());
  TLXPrinter* Raw = P.get();
  // Destroying the printer tells its status window, when that window is a printer view, which
  // printer was freed.
  P.reset();
  EXPECT_EQ(Preview.Freed, Raw);
  EXPECT_NE(::Printer(), nullptr);  // the global printer outlives it
}

TEST_F(LXPrinterTest, CancelDuringPrintAbortsTheJobAndTheNextPrintIsWhole) {
  TVirtualPrinterConfig C;
  C.PixelsPerInchX = C.PixelsPerInchY = 30;
  auto V = Install("Virtual", C);
  TLXPrinter P;
  Run(P, 3);
  struct TCanceller : TMessageTarget {
    TLXPrinter* Printer = nullptr;
    // When the posted message is handled during printing, it calls Cancel on the printer.
    void WndProc(TMessage&) override { Printer->Cancel(); }
  } Canceller;
  Canceller.Printer = &P;
  PostMessage(Canceller.Handle(), WM_USER + 100, 0, 0);  // handled while page 1 prints
  EXPECT_FALSE(P.Print());
  ASSERT_EQ(V->Jobs().size(), 1u);
  EXPECT_TRUE(V->Jobs()[0].Aborted);
  // The cancelled job is aborted with two pages counted. A later Print of the same pages is a
  // whole job of three pages.
  EXPECT_EQ(V->Jobs()[0].PageCount, 2);  // page 2 had been started
  EXPECT_TRUE(P.Print());
  EXPECT_EQ(V->Jobs()[1].PageCount, 3);
  EXPECT_TRUE(V->Jobs()[1].Ended);
}

namespace {
// Read and write whole files as bytes, so a test can spoil one page record of a saved file.
std::vector<uint8_t> ReadBytes(const std::string& File) {
  TMemoryStream M;
  M.LoadFromFile(File);
  return M.Bytes();
}
void WriteBytes(const std::string& File, const std::vector<uint8_t>& B) {
  TFileStream F(File, fmCreate);
  F.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}
}  // namespace

TEST_F(LXPrinterTest, PaperWidthAndLengthAreThePapersSize) {
  struct Case {
    TLXPaperSize Size;
    uint8_t Orientation;
    int32_t Width, Length, WantWidth, WantLength;
  } Cases[] = {
      {TLXPaperSize::A4, 0, 0, 0, 2100, 2970},
      {TLXPaperSize::A4, 1, 0, 0, 2100, 2970},  // the paper, not as oriented
      {TLXPaperSize::Letter, 0, 0, 0, 2159, 2794},
      {TLXPaperSize::Custom, 0, 1234, 567, 1234, 567},
  };
  for (const Case& K : Cases) {
    TLXPrinter P;
    P.SetPaperSize(K.Size);
    P.SetOrientation(K.Orientation);
    P.SetPaperWidth(K.Width);
    P.SetPaperLength(K.Length);
    EXPECT_EQ(P.GetPaperWidth(), K.WantWidth) << int(K.Size);
    EXPECT_EQ(P.GetPaperLength(), K.WantLength) << int(K.Size);
  }
}

TEST_F(LXPrinterTest, NothingToPrintOpensNoJobAndAFailingPageThrowsTheJobAway) {
  TVirtualPrinterConfig C;
  C.PixelsPerInchX = C.PixelsPerInchY = 30;
  auto V = Install("Virtual", C);
  TLXPrinter P;
  Run(P, 3);
  // A first page past the three stored pages leaves nothing to print, so Print answers false and
  // no job is opened.
  for (int32_t First : {4, 9}) {
    P.SetFirstPage(First);
    EXPECT_FALSE(P.Print()) << First;
  }
  EXPECT_TRUE(V->Jobs().empty());

  std::string File = Temp("spoilt-page-2.lxp");
  P.Save(File);
  auto B = ReadBytes(File);
  SpoilPage(B, 2);
  WriteBytes(File, B);
  TLXPrinter Loaded;
  Loaded.Load(File);
  // The spoilt second page makes Print throw EInvalidGraphic. The job is aborted rather than
  // ended, and the printer is no longer printing.
  EXPECT_THROW(Loaded.Print(), EInvalidGraphic);
  ASSERT_EQ(V->Jobs().size(), 1u);
  EXPECT_TRUE(V->Jobs()[0].Aborted);
  EXPECT_FALSE(V->Jobs()[0].Ended);
  EXPECT_FALSE(Loaded.Printer()->Printing());
  std::remove(File.c_str());
}

// A load that fails leaves the printer with what it held: pages of a run stay
// unprepared (printing re-runs the report), a loaded file stays loaded.
TEST_F(LXPrinterTest, AFailedLoadKeepsThePagesHeldBefore) {
  std::string Good = Temp("good.lxp"), BadFirst = Temp("spoilt-page-1.lxp"), Missing = Temp("missing.lxp");
  {
    TLXPrinter Maker;
    Run(Maker, 3);
    Maker.Save(Good);
    Maker.Save(BadFirst);
  }
  auto B = ReadBytes(BadFirst);
  SpoilPage(B, 1);
  WriteBytes(BadFirst, B);
  std::remove(Missing.c_str());

  TLXPrinter P;
  Run(P, 2);
  // Checks that the printer still holds Count pages and whether they count as prepared, meaning
  // loaded from a file rather than made by a run.
  auto Expect = [&](int32_t Count, bool Prepared) {
    EXPECT_EQ(P.Status(), lxsFinished);
    EXPECT_EQ(P.PageCount(), Count);
    EXPECT_EQ(P.Prepared(), Prepared);
    EXPECT_TRUE(P.GetPage(Count));
  };
  // Neither a missing file nor one whose first page is spoilt replaces the two pages of the run,
  // and those pages stay unprepared.
  EXPECT_THROW(P.Load(Missing), EFOpenError);
  Expect(2, false);
  EXPECT_THROW(P.Load(BadFirst), EInvalidGraphic);
  Expect(2, false);
  P.Load(Good);
  Expect(3, true);
  // After a good load, a failing load keeps the three loaded pages and they stay prepared.
  EXPECT_THROW(P.Load(BadFirst), EInvalidGraphic);
  Expect(3, true);
  std::remove(Good.c_str());
  std::remove(BadFirst.c_str());
}

// Each file's header says whether its pages are coded; the report's own option
// decides only the pages of its runs.
TEST_F(LXPrinterTest, ACompressingPrinterLoadsPlainFiles) {
  std::string CodedFile = Temp("coded.lxp"), PlainFile = Temp("plain.lxp");
  {
    TLXPrinter M;
    M.SetCompression(true);
    Run(M, 2);
    M.Save(CodedFile);
  }
  {
    TLXPrinter M;
    Run(M, 2);
    M.Save(PlainFile);
  }
  TLXPrinter P;
  P.SetCompression(true);
  Run(P, 1);
  // One compressing printer loads a plain file, a coded file and the plain file again, and reads
  // page 2 each time. Each file's own header decides how its pages are read.
  for (const std::string& F : {PlainFile, CodedFile, PlainFile}) {
    P.Load(F);
    EXPECT_TRUE(P.GetPage(2)) << F;
  }
  P.Cleanup();
  Run(P, 1);
  // After Cleanup, a new run codes its pages by the printer's own option. Q never set the option,
  // so its run is plain even after loading a coded file.
  EXPECT_TRUE(P.PageList()->Compression());
  TLXPrinter Q;
  Q.Load(CodedFile);
  Q.Cleanup();
  Run(Q, 1);
  EXPECT_FALSE(Q.PageList()->Compression());
  std::remove(CodedFile.c_str());
  std::remove(PlainFile.c_str());
}

TEST_F(LXPrinterTest, PrintingReadsEachStoredPageOnce) {
  TVirtualPrinterConfig C;
  C.PixelsPerInchX = C.PixelsPerInchY = 30;
  Install("Virtual", C);
  TLXPrinter P;
  Run(P, 4);
  TMemoryStream Copy;
  // The printer's pages are copied into a stream that counts the bytes read, and that stream then
  // stands in for the page list's own.
  P.Stream()->SaveToStream(Copy);
  auto Counting = std::make_unique<TCountingStream>(Copy.Bytes());
  TCountingStream* S = Counting.get();
  P.PageList()->SetStream(std::move(Counting));
  // Fetching every page once lets the list find its records in the new stream before the count is
  // reset.
  for (int32_t N = 1; N <= 4; ++N) ASSERT_TRUE(P.GetPage(N));  // the list finds its records again
  S->BytesRead = 0;
  ASSERT_TRUE(P.Print());
  // Reading no more than the stream's size means no page was read twice while printing.
  EXPECT_LE(S->BytesRead, S->Size());  // each record's head and data, once
}

// On the real queue: a print that fails half-way or is cancelled sends nothing to CUPS, a whole one
// does, and a queue that refuses jobs makes Print raise the printing error instead of answering true.
TEST_F(LXPrinterTest, OnlyAWholeJobReachesCupsAndARefusingQueueRaises) {
  SetSystemPrintersEnabled(true);
  RefreshPrinters();
  std::string Good = Temp("cups-good.lxp"), Spoilt = Temp("cups-spoilt.lxp");
  {
    TLXPrinter Maker;
    Maker.SetPaperSize(TLXPaperSize::A4);
    Run(Maker, 3);
    Maker.Save(Good);
  }
  auto B = ReadBytes(Good);
  SpoilPage(B, 3);
  WriteBytes(Spoilt, B);
  TLXPrinter P;
  auto QueueIndex = [&P](const std::string& Name) {
    P.Printer()->Refresh();
    for (size_t I = 0; I < P.Printer()->Printers().size(); ++I)
      if (P.Printer()->Printers()[I] == Name) return static_cast<int>(I);
    return -1;
  };
  int Queue = QueueIndex(CupsPdfQueueName);
  // Without the CUPS PDF queue the rest of the test cannot run, so it is skipped.
  if (Queue < 0) GTEST_SKIP() << "CUPS queue " << CupsPdfQueueName << " not reachable (the virtual printer's abort is tested above)";
  P.SetPrinterIndex(Queue);

  std::string Failed = UniqueJobTitle("MivoFailed");
  P.Load(Spoilt);
  P.SetTitle(Failed);
  // Page 3 of the spoilt copy is damaged, so Print throws after drawing two pages.
  EXPECT_THROW(P.Print(), EInvalidGraphic);  // pages 1 and 2 were drawn

  std::string Cancelled = UniqueJobTitle("MivoCancelled");
  P.Load(Good);
  P.SetTitle(Cancelled);
  struct TCanceller : TMessageTarget {
    TLXPrinter* Printer = nullptr;
    void WndProc(TMessage&) override { Printer->Cancel(); }
  } Canceller;
  Canceller.Printer = &P;
  PostMessage(Canceller.Handle(), WM_USER + 100, 0, 0);  // handled while page 1 prints
  EXPECT_FALSE(P.Print());

  std::string Whole = UniqueJobTitle("MivoWhole");
  P.SetTitle(Whole);
  ASSERT_TRUE(P.Print());
  // Only the whole job is found in CUPS. The failed job and the cancelled one never reached it.
  EXPECT_TRUE(CupsJobExists(Whole));
  EXPECT_FALSE(CupsJobExists(Failed));
  EXPECT_FALSE(CupsJobExists(Cancelled));
  std::string Pdf = WaitForCupsPdf(Whole);
  if (!Pdf.empty()) TempFiles.Adopt(Pdf);
  EXPECT_EQ(ReadPdfInfo(Pdf).Pages, 3);

  TCupsTestQueue Refusing("MivoRefusing" + std::to_string(getpid()));
  // The test is skipped when a queue cannot be added or set to reject jobs.
  if (!Refusing.Ok() || !Refusing.Reject()) GTEST_SKIP() << "no rights to add a CUPS queue for the refused job";
  RefreshPrinters();
  int R = QueueIndex(Refusing.Name());
  ASSERT_GE(R, 0);
  P.SetPrinterIndex(R);
  std::string Refused = UniqueJobTitle("MivoRefused");
  P.SetTitle(Refused);
  try {
    P.Print();
    ADD_FAILURE() << "a refused job was reported as printed";
  } catch (const EPrinter& E) {
    EXPECT_NE(std::string(E.what()).find(Refusing.Name()), std::string::npos) << E.what();
    // The message must be longer than the job-refused text plus the queue's name, so it carries a
    // reason from CUPS as well.
    EXPECT_GT(std::string(E.what()).size(), std::string(SPrintJobRefused).size() + Refusing.Name().size()) << "with CUPS's reason";
  }
  EXPECT_FALSE(CupsJobExists(Refused));
  EXPECT_FALSE(P.Printer()->Printing());
}

TEST_F(LXPrinterTest, AScratchPageStartsEmptyAgainWithoutANewPage) {
  // An export run draws all its pages on one scratch page: restarting it keeps it one page long.
  auto Utf16 = [](const std::string& S) {
    std::string R;
    for (char C : S) R += C, R += '\0';
    return R;
  };
  TLXPrinter P;
  P.BeginDoc();
  P.NewPage();
  P.Canvas()->TextOut(10, 10, "primeira");
  // Restarting the scratch page wipes what was drawn on it without adding a page, so only
  // "segunda" is stored and the page count stays 1.
  P.RestartScratchPage();
  P.Canvas()->TextOut(10, 10, "segunda");
  P.EndDoc();
  ASSERT_EQ(P.PageCount(), 1);
  const auto Page = P.GetPage(1);
  const std::string Bytes(Page->Data().begin(), Page->Data().end());
  EXPECT_EQ(Bytes.find(Utf16("primeira")), std::string::npos);
  EXPECT_NE(Bytes.find(Utf16("segunda")), std::string::npos);
}

// The bin is the paper source: on a queue whose PPD lists trays, the job carries the tray that the
// bin's code names (CUPS turns it into the PPD's InputSlot); a bin the queue lacks, and any bin on
// a queue without trays, leave the tray to the queue. Both queues hold their jobs for reading.
TEST_F(LXPrinterTest, TheOutputBinReachesTheCupsJobAsItsPaperSource) {
  SetSystemPrintersEnabled(true);
  std::string Ppd = Temp("trays.ppd");
  // Writes the PPD with trays for the tray queue. The other queue is made without a PPD.
  std::ofstream(Ppd) << TrayPrinterPpd();
  TCupsTestQueue Trays("MivoTrays" + std::to_string(getpid()), Ppd);
  TCupsTestQueue Plain("MivoNoTrays" + std::to_string(getpid()));
  if (!Trays.Ok() || !Trays.Stop() || !Plain.Ok() || !Plain.Stop())
    GTEST_SKIP() << "no CUPS scheduler, or no rights to add a CUPS queue: the bin's job option is not tested";
  RefreshPrinters();
  std::string Stored = Temp("bins.lxp");
  {
    TLXPrinter Maker;
    Maker.SetPaperSize(TLXPaperSize::A4);
    Run(Maker, 1);
    Maker.Save(Stored);
  }
  TLXPrinter P;
  // Selects the queue with the given name, if it is listed, and answers whether the printer now
  // has that name.
  auto Select = [&P](const std::string& Name) {
    for (size_t I = 0; I < P.Printer()->Printers().size(); ++I)
      if (P.Printer()->Printers()[I] == Name) P.SetPrinterIndex(static_cast<int>(I));
    return P.Printer()->PrinterName() == Name;
  };
  // Prints the loaded pages under a unique title, then reads the media source that CUPS holds for
  // that job. Found must be true even when the source is empty.
  auto PrintedSource = [&P](const std::string& Prefix) {
    std::string Title = UniqueJobTitle(Prefix);
    P.SetTitle(Title);
    EXPECT_TRUE(P.Print());
    bool Found = false;
    std::string Source = CupsJobMediaSource(Title, &Found);
    EXPECT_TRUE(Found) << Title;
    return Source;
  };
  P.Load(Stored);
  ASSERT_TRUE(Select(Trays.Name()));
  struct {
    TLXBin Bin;
    int CustomCode;
    const char* Source;
  } const Cases[] = {
      {TLXBin::Lower, 0, "bottom"},
      {TLXBin::First, 0, "top"},  // First and Upper share code 1
      {TLXBin::Envelope, 0, "envelope"},
      {TLXBin::Auto, 0, ""},      // the queue offers no automatic selection
      {TLXBin::Cassette, 0, ""},  // nor a cassette
      {TLXBin::Lower, DMBIN_USER + 1, "tray-5"},  // a tray of the queue's own, by the code it lists
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Bin));
    EXPECT_TRUE(P.PrinterSettings()->SetOutputBin(C.Bin));
    // A custom bin code is only used when the case gives a non-zero one, which here is a code the
    // queue's PPD lists.
    P.SetUseCustomBinCode(C.CustomCode != 0);
    P.SetCustomBinCode(C.CustomCode);
    EXPECT_EQ(PrintedSource("MivoBin"), C.Source);
  }

  P.SetUseCustomBinCode(false);
  ASSERT_TRUE(Select(Plain.Name()));
  // The queue without trays refuses the bin, and its job carries no media source.
  EXPECT_FALSE(P.PrinterSettings()->SetOutputBin(TLXBin::Lower));
  EXPECT_EQ(PrintedSource("MivoNoBin"), "");
}
