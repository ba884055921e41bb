/*
 * Prints a report's pages through a TppPrinter: each draw command is turned into printer pixels
 * and painted on the printer's canvas. StartJob opens the document, and ReceivePage draws each
 * requested page once per uncollated copy. EndJob either asks for the pages again for the next
 * collated copy or ends the document. CancelJob and Destroying abort an open document instead.
 * Positions arrive in microns, are converted on each axis and shifted by the printer's unprintable
 * margins.
 */
#include "ppreport/output/ppPrnDev.h"

#include <algorithm>
#include <cstdlib>

#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/RtlMath.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppRotatedText.h"
#include "ppreport/output/ppDeviceDraw.h"
#include "ppreport/core/ppDeviceStatus.h"

// The class record, with TppRasterDevice as its parent, built once.
const TClassInfo& TppPrinterDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPrinterDevice>("TppPrinterDevice", &TppRasterDevice::StaticClassInfo());
  return Info;
}

TppPrinterDevice::TppPrinterDevice(TComponent* AOwner) : TppRasterDevice(AOwner), FPrinter(new TppPrinter) {}

TppPrinterDevice::~TppPrinterDevice() = default;

void TppPrinterDevice::Destroying() {
  // A job still open is thrown away rather than sent half-made.
  if (FPrinter && FPrinter->Printing()) {
    // A failure to abort is swallowed, so the rest of the teardown still runs.
    try {
      FPrinter->AbortDoc();
    } catch (...) {
    }
  }
  // The canvas belongs to the printer; the device only borrows it.
  FCanvas = nullptr;
  TppRasterDevice::Destroying();
}

// The microns are cut to a whole number before conversion and the result truncated; at 600 printer
// pixels per inch, 25400 microns gives 600.
int TppPrinterDevice::PixelsX(float Microns) const {
  return static_cast<int>(Trunc(ConvertFromMicrons(static_cast<int32_t>(Microns), utPrinterPixels, ppHorizontal, FPrinter.get())));
}

int TppPrinterDevice::PixelsY(float Microns) const {
  return static_cast<int>(Trunc(ConvertFromMicrons(static_cast<int32_t>(Microns), utPrinterPixels, ppVertical, FPrinter.get())));
}

// ---- the job

void TppPrinterDevice::StartJob() {
  // A job already running is not restarted.
  if (Busy()) return;
  TppRasterDevice::StartJob();
  UpdateStatus(nullptr);
  // With FStartPrintJob off, the document is opened elsewhere, but the canvas is still taken.
  if (FStartPrintJob) FPrinter->BeginDoc();
  FCanvas = FPrinter->GetCanvas();
  FFirstPage = true;
  // Reset here; the first page's setup sets the real count in StartPage.
  FCollatedCopies = 1;
}

void TppPrinterDevice::ReceivePage(TppPage* Page) {
  TppRasterDevice::ReceivePage(Page);
  // The base class sees every page first; only a requested page of a live, uncancelled job is
  // printed.
  if (!Page || !Busy() || Cancelled() || !IsRequestedPage()) return;
  UpdateStatus(Page);
  // A message page updates the status only.
  if (IsMessagePage()) return;
  const TppPrinterSetup& Setup = *Page->PrinterSetup();
  // A collated job draws each page once per pass and EndJob repeats the pass. An uncollated one
  // draws each page Copies times in a row: with 3 copies, pages go 1,1,1,2,2,2. A count below 1
  // prints once.
  const int Copies = Setup.Collation() ? 1 : std::max(1, Setup.Copies());
  for (int Copy = 0; Copy < Copies && !Cancelled(); ++Copy) {
    StartPage(*Page);
    DrawPage(Page);
    EndPage(*Page);
  }
}

// True when no copy remains. Otherwise it counts one down and requests the pages again. With 3
// collated copies, EndJob runs three times, requests the pages twice and ends the document on the
// third.
bool TppPrinterDevice::NextCollatedCopy() {
  if (FCollatedCopies <= 1) return true;
  --FCollatedCopies;
  RequestPages();
  return false;
}

void TppPrinterDevice::EndJob() {
  if (!Busy()) return;
  // A cancelled job skips any remaining copies.
  if (!Cancelled() && !NextCollatedCopy()) return;
  FCanvas = nullptr;
  // The document is ended before the device reports the job done; a refused job raises here.
  try {
    // If EndDoc throws, the base EndJob still runs before the exception goes on, so the device
    // does not stay busy.
    if (FEndPrintJob) FPrinter->EndDoc();
  } catch (...) {
    TppRasterDevice::EndJob();
    throw;
  }
  TppRasterDevice::EndJob();
}

void TppPrinterDevice::CancelJob() {
  // Nothing of a cancelled job reaches the printer: the pages made so far go with it.
  if (FEndPrintJob && FPrinter->Printing()) FPrinter->AbortDoc();
  FCanvas = nullptr;
  FCollatedCopies = 1;
  TppRasterDevice::CancelJob();
}

void TppPrinterDevice::StartPage(TppPage& Page) {
  const TppPrinterSetup& Setup = *Page.PrinterSetup();
  // Only the first page's setup decides the number of collated passes.
  if (FFirstPage) {
    FCollatedCopies = Setup.Collation() ? std::max(1, Setup.Copies()) : 1;
    FFirstPage = false;
  }
  // The device makes every copy; the driver prints each sheet once.
  TppPrinterSetup Single;
  Single.Assign(&Setup);
  Single.SetCopies(1);
  FPrinter->SetPrinterSetup(Single);
  FPrinter->StartPage();
  FCanvas = FPrinter->GetCanvas();
  const TRect Margins = FPrinter->GetUnprintableMargins();
  // The canvas origin is the printable area's corner; shifting by minus the margins makes page
  // coordinate 0 the paper's edge, so margins of 50 and 60 pixels give an offset of (-50, -60).
  FPageOffset = TPoint{-Margins.Left, -Margins.Top};
  if (OnStartPage) OnStartPage(this, &Page);
}

void TppPrinterDevice::EndPage(TppPage& Page) {
  FPrinter->EndPage();
  if (OnEndPage) OnEndPage(this, &Page);
}

void TppPrinterDevice::UpdateStatus(TppPage* Page) {
  // With no publisher, the report counts as completed.
  const bool Completed = !Publisher() || Publisher()->ReportCompleted();
  ShowDeviceStatus(*this, DevicePageStatus(*this, Page, Completed, FPrinter->GetPrinterName()));
}

// ---- drawing

void TppPrinterDevice::ComputeDrawRect(TppDrawCommand& C) {
  // The right and bottom edges are converted from Left plus Width and Top plus Height, not by
  // adding a converted size, so commands sharing an edge in microns share it in pixels.
  const TRect R{PixelsX(C.Left()) + FPageOffset.X, PixelsY(C.Top()) + FPageOffset.Y,
                PixelsX(static_cast<float>(C.Left()) + C.Width()) + FPageOffset.X,
                PixelsY(static_cast<float>(C.Top()) + C.Height()) + FPageOffset.Y};
  C.SetDrawRect(R);
}

bool TppPrinterDevice::RenderDrawCommand(TppDrawCommand* Command) {
  if (!Command || !FCanvas) return false;
  // The draw rectangle is set for every command, even one of a type this device then refuses.
  ComputeDrawRect(*Command);
  if (auto* T = dynamic_cast<TppDrawText*>(Command)) DrawText(*T);
  else if (auto* S = dynamic_cast<TppDrawShape*>(Command)) DrawShape(*S);
  else if (auto* L = dynamic_cast<TppDrawLine*>(Command)) DrawLine(*L);
  else if (auto* I = dynamic_cast<TppDrawImage*>(Command)) DrawImage(*I);
  else return false;
  return true;
}

void TppPrinterDevice::DrawBorder(TppDrawCommand& Command, const TRect& Rect) {
  if (!FCanvas) return;
  const TppBorder& B = *Command.Border();
  const TPoint Ppi = FPrinter->GetPixelsPerInch();
  // Border weight in points becomes pixels on each axis, at least 1, so the thinnest border still
  // prints.
  const int Nx = std::max(1, PointsToPixels(B.Weight(), Ppi.X));
  const int Ny = std::max(1, PointsToPixels(B.Weight(), Ppi.Y));
  ppDeviceDraw::StrokeBorder(*FCanvas, B, Rect, Nx, Ny);
}

void TppPrinterDevice::DrawLine(TppDrawLine& Line) {
  const TPoint Ppi = FPrinter->GetPixelsPerInch();
  const TppLinePositionType Pos = Line.LinePosition();
  const bool Vertical = Pos == lpLeft || Pos == lpRight;
  // The weight is measured across the line: on the X axis for left and right lines.
  const int W = std::max(1, PointsToPixels(Line.Weight(), Vertical ? Ppi.X : Ppi.Y));
  FCanvas->SetPen(*Line.Pen());
  // The pen stays one pixel wide, and the weight W is passed to StrokeLine separately.
  FCanvas->Pen().SetWidth(1);
  const TRect R = Line.GetDrawRect();
  // The gap between double lines runs across the line: horizontal for left and right lines.
  const int Gap = Line.Pen()->Width() != 0
                      ? 2 * W
                      : static_cast<int>(Trunc(ConvertFromScreenPixels(2, utPrinterPixels, Vertical ? ppHorizontal : ppVertical,
                                                                       FPrinter.get())));
  ppDeviceDraw::StrokeLine(*FCanvas, Pos, R, W, 0);
  if (Line.LineStyle() == lsDouble) ppDeviceDraw::StrokeLine(*FCanvas, Pos, R, W, Gap);
}

void TppPrinterDevice::DrawShape(TppDrawShape& Shape) {
  TCanvas& C = *FCanvas;
  C.SetPen(*Shape.Pen());
  C.SetBrush(*Shape.Brush());
  // A zero-width pen prints one printer pixel wide; any other width is converted from screen
  // pixels on the horizontal axis for both directions.
  C.Pen().SetWidth(Shape.Pen()->Width() == 0
                       ? 1
                       : static_cast<int>(Trunc(ConvertFromScreenPixels(Shape.Pen()->Width(), utPrinterPixels,
                                                                        ppHorizontal, FPrinter.get()))));
  const TRect R = Shape.GetDrawRect();
  switch (Shape.ShapeType()) {
    case stRectangle:
      // With a clear brush only the outline is drawn, as a closed polyline that repeats its first
      // point.
      if (Shape.Brush()->Style() == bsClear)
        C.Polyline({Point(R.Left, R.Top), Point(R.Right, R.Top), Point(R.Right, R.Bottom), Point(R.Left, R.Bottom),
                    Point(R.Left, R.Top)});
      else
        C.Rectangle(R);
      break;
    case stRoundRect:
      // The corner radii are microns, converted on their own axes.
      C.RoundRect(R.Left, R.Top, R.Right, R.Bottom, PixelsX(Shape.XCornerRound()), PixelsY(Shape.YCornerRound()));
      break;
    case stEllipse: C.Ellipse(R); break;
    // Any other shape type draws nothing.
    default: break;
  }
}

void TppPrinterDevice::DrawImage(TppDrawImage& Image) {
  TGraphic* Graphic = Image.Picture() ? Image.Picture()->Graphic() : nullptr;
  // An image with no graphic, or an empty one, draws nothing, not even its border.
  if (!Graphic || Graphic->Empty()) return;
  if (dynamic_cast<TBitmap*>(Graphic)) {
    DrawPicture(Image, *Graphic);
  } else if (const std::shared_ptr<const TBitmap> Converted = Image.DirectDraw() ? nullptr : ConvertedPicture(Image, *Graphic)) {
    DrawPicture(Image, *Graphic, Converted.get());  // the pixels held while drawn
  } else if (Image.DirectDraw()) {
    DrawPicture(Image, *Graphic);
  } else {
    DrawGraphic(Image, *Graphic);
  }
  // The border is drawn after the picture, on top of it.
  if (Image.Border()->Visible()) DrawBorder(Image, Image.GetDrawRect());
}

// Where a picture goes: at its natural size in printer pixels (width on the horizontal axis,
// height on the vertical one), fitted, centred or clipped to the rectangle.
TRect TppPrinterDevice::PictureTarget(TppDrawImage& Image, const TGraphic& Graphic) const {
  // The natural size in screen pixels is converted per axis to printer pixels before PlaceImage
  // fits it.
  const int Gw = static_cast<int>(Trunc(ConvertFromScreenPixels(Graphic.Width(), utPrinterPixels, ppHorizontal, FPrinter.get())));
  const int Gh = static_cast<int>(Trunc(ConvertFromScreenPixels(Graphic.Height(), utPrinterPixels, ppVertical, FPrinter.get())));
  return ppDeviceDraw::PlaceImage(Image.GetDrawRect(), Gw, Gh, Image.Stretch(), Image.MaintainAspectRatio(), Image.Center());
}

// A picture's pixels decoded for the size it takes on paper.
std::shared_ptr<const TBitmap> TppPrinterDevice::ConvertedPicture(TppDrawImage& Image, const TGraphic& Graphic) const {
  const TRect Target = PictureTarget(Image, Graphic);
  // abs keeps the requested size positive whatever order the target's edges come in.
  return Image.GetAsBitmap(std::abs(Target.Width()), std::abs(Target.Height()));
}

// Bitmaps and pictures that convert to one.
void TppPrinterDevice::DrawPicture(TppDrawImage& Image, TGraphic& Graphic, const TBitmap* Pixels) {
  TCanvas& C = *FCanvas;
  const TRect R = Image.GetDrawRect();
  const TRect Target = PictureTarget(Image, Graphic);
  // Transparent pictures use cmSrcAnd, so white source pixels leave the paper unchanged.
  const TCopyMode Mode = C.CopyMode();
  C.SetCopyMode(Image.Transparent() ? cmSrcAnd : cmSrcCopy);
  const int Saved = C.SaveDC();
  // The device context and copy mode are restored even if drawing throws.
  auto Restore = TFinally([&] {
    C.RestoreDC(Saved);
    C.SetCopyMode(Mode);
  });
  // Only an unstretched picture is clipped to the command's rectangle.
  if (!Image.Stretch()) C.IntersectClipRect(R);
  if (Pixels) {
    TDibView V = Pixels->Dib();
    // Alpha is used only when the graphic itself is transparent.
    V.HasAlpha = V.OverWhite = Graphic.Transparent();
    C.StretchDIB(Target, Rect(0, 0, Pixels->Width(), Pixels->Height()), V);
  } else
    C.StretchDraw(Target, Graphic);
}

// Metafiles and icons, drawn as they are (vectors stay vectors on paper), clipped to the rectangle.
void TppPrinterDevice::DrawGraphic(TppDrawImage& Image, TGraphic& Graphic) { DrawPicture(Image, Graphic); }

void TppPrinterDevice::DrawText(TppDrawText& Text) {
  // Any non-zero angle takes the rotated path; wrapped text is drawn unrotated.
  if (Text.Angle() != 0) DrawRotatedText(Text);
  else DrawWrappedText(Text);
}

void TppPrinterDevice::DrawRotatedText(TppDrawText& Text) {
  // Empty rotated text draws nothing: no background and no border.
  if (Text.Text().empty()) return;
  TCanvas& C = *FCanvas;
  C.Font().Assign(*Text.Font());
  // The font name is swapped for its device substitute, if one is set.
  C.Font().SetName(TppDeviceSubstitutions::SubstituteFont(Text.Font()->Name()));
  TRect R = Text.GetDrawRect();
  // The rotated origin is an offset in microns from the rectangle's top-left corner.
  TPoint Origin{R.Left + PixelsX(Text.RotatedOriginLeft()), R.Top + PixelsY(Text.RotatedOriginTop())};
  if (Text.AutoSize()) {
    TppRotatedBounds B;
    TppRotatedText::CalcBoundsRect(C, Text.Text(), B, Text.Border(), Text.Alignment(), true, Text.Angle(),
                                   Text.Height(), Text.Width(), Text.Top(), Text.Left(), *Text.Font());
    // Each edge on its own axis: width across, height down.
    const int NewW = PixelsX(B.Width), NewH = PixelsY(B.Height);
    const int OldW = R.Width(), OldH = R.Height();
    // The rectangle moves only when the measured size differs; left-justified text keeps its
    // origin.
    if (NewW != OldW || NewH != OldH) {
      TppRotatedText::AdjustRectForSize(Text.Alignment(), Text.Angle(), R.Left, R, OldH, OldW, NewH, NewW, R.Top);
      if (Text.Alignment() != taLeftJustify)
        TppRotatedText::AdjustOriginForSize(Origin, Text.Alignment(), Text.Angle(), Origin, NewH - OldH, NewW - OldW);
      Text.SetDrawRect(R);
    }
  }
  // An opaque text first fills its whole, possibly resized, rectangle.
  if (!Text.Transparent()) {
    C.Brush().SetStyle(bsSolid);
    C.Brush().SetColor(Text.Color());
    C.FillRect(R);
  }
  if (Text.Border()->Visible())
    Origin = TppBorder::AdjustTextOrigin(*Text.Border(), Text.Angle(), FPrinter.get(), Origin.Y, Origin.X);
  TppRotatedText::TextOut(C, C.Font(), Origin.X, Origin.Y, Text.Angle(), Text.Text());
  DrawBorder(Text, R);
}

void TppPrinterDevice::DrawWrappedText(TppDrawText& Text) {
  TCanvas& C = *FCanvas;
  ppDeviceDraw::TppTextLines Layout;
  // Tab stops are converted only for a memo that has some.
  if (Text.IsMemo() && Text.TabStopPositions()->Count() > 0)
    TppPlainText::ConvertTabStops(utPrinterPixels, Text.TabStopPositions(), FPrinter.get(), Layout.TabCount, Layout.Tabs);
  C.Font().Assign(*Text.Font());
  const TPoint Ppi = FPrinter->GetPixelsPerInch();
  Layout.Bx = PointsToPixels(Text.Border()->Weight(), Ppi.X);
  Layout.By = PointsToPixels(Text.Border()->Weight(), Ppi.Y);
  const TTextMetric M = C.TextMetrics();
  // A memo spaces lines by its own leading in microns, other text by the font's external leading.
  Layout.LineHeight = M.Height + (Text.IsMemo() ? PixelsY(Text.Leading()) : M.ExternalLeading);
  ppDeviceDraw::DrawTextLines(C, Text, Layout);
  if (Text.Border()->Visible()) DrawBorder(Text, Text.GetDrawRect());
}
