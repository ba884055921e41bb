/*
 * Turns a report's drawing calls into 136-byte item records for the PDF writer component, which
 * gets each through AddPDFItem or AddImageItem. Start works out the points-per-unit scales and
 * opens the output, a TSafeFileStream that the component fills through WriteOutput. Text and
 * picture-file names follow each record in the block that Block builds. Pictures go as hexadecimal
 * text files in a private temporary folder, which Finish and the destructor remove. Finish commits
 * the output only when the component reports it written, and otherwise discards it and raises
 * EWriteError.
 */
#include "lxreport/LXPDFFilter.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "lxreport/LXError.h"
#include "lxreport/LXGraphics.h"
#include "lxreport/LXPDFPictureFolder.h"
#include "lxreport/LXPrntr.h"
#include "lxreport/VexaRpt.h"
#include "platform/classes/ClassesConsts.h"
#include "platform/classes/SafeFileStream.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TempFiles.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/rtl/RtlConsts.h"
#include "platform/rtl/Win1252.h"

using namespace LXPDFItem;

namespace {
// PDF points per millimetre.
constexpr long double PointsPerMM = 2.8346456692913385826L;

// The component's bytes into the output file; a failure stays in the stream (its Error) for the
// filter to raise, as no exception may cross into the component.
int WriteOutput(void* Context, const char* Data, int64_t Size) {
  try {
    static_cast<TSafeFileStream*>(Context)->WriteBuffer(Data, Size);
    return 1;
  } catch (...) {
    return 0;
  }
}
}  // namespace

// ---- TLXPAbstractExportFilter

std::string TLXPAbstractExportFilter::GetFilterName() const { return SLXPAbstractFilterName; }
// The abstract filter draws nothing: every output call is ignored, and ProcessPage only records
// that a page came.
void TLXPAbstractExportFilter::TextOut(long double, long double, const TFont*, TColor, TAlignment,
                                       const std::string&) {}
void TLXPAbstractExportFilter::AcceptGraphic(long double, long double, TLXPrintable*) {}
void TLXPAbstractExportFilter::NewPage() {}
void TLXPAbstractExportFilter::EndPage() {}
void TLXPAbstractExportFilter::CreateStream(const std::string&) {}
void TLXPAbstractExportFilter::CloseStream() {}
void TLXPAbstractExportFilter::ProcessPage() { FPageProcessed = true; }
void TLXPAbstractExportFilter::StorePage() {}

// ---- Fitting pictures

TLXPictureFit FitPictureInside(int PictureWidth, int PictureHeight, int W, int H) {
  TLXPictureFit Fit{W, H};
  // A zero or negative size on either side leaves the whole box, with no centring.
  if (PictureWidth <= 0 || PictureHeight <= 0 || W <= 0 || H <= 0) return Fit;
  long double XRatio = static_cast<long double>(PictureWidth) / W, YRatio = static_cast<long double>(PictureHeight) / H;
  // The side with the larger ratio fills the box and the other is centred: a 200x100 picture in a
  // 100x100 box gives XRatio 2 and YRatio 1, so H = Round(100/2) = 50 and DY = (100-50)/2 = 25.
  if (XRatio >= YRatio) {
    Fit.H = static_cast<int>(Round(PictureHeight / XRatio));
    Fit.DY = (H - Fit.H) / 2;
  } else {
    Fit.W = static_cast<int>(Round(PictureWidth / YRatio));
    Fit.DX = (W - Fit.W) / 2;
  }
  return Fit;
}

TLXPictureFit FitPicture(TFitMode Mode, int PictureWidth, int PictureHeight, int W, int H) {
  if (Mode == fmInsideProp) return FitPictureInside(PictureWidth, PictureHeight, W, H);
  TLXPictureFit Fit{W, H};
  if (PictureWidth <= 0 || PictureHeight <= 0 || W <= 0 || H <= 0) return Fit;
  long double Aspect = static_cast<long double>(PictureWidth) / PictureHeight;
  bool Wider = static_cast<long double>(PictureWidth) / W >= static_cast<long double>(PictureHeight) / H;
  // Other modes keep the top-left corner and derive one side from the aspect, which may exceed the
  // box: fmProportional with a 100x200 picture in 100x100 is not Wider, so H = Trunc(100/0.5) =
  // 200.
  if (Mode == fmKeepWidth || (Mode == fmProportional && !Wider)) Fit.H = static_cast<int>(Trunc(W / Aspect));
  else Fit.W = static_cast<int>(Trunc(H * Aspect));
  return Fit;
}

// ---- TLXPDFDocumentFilter

TLXPDFDocumentFilter::TLXPDFDocumentFilter(const std::string& FileName, const std::string& LibraryName)
    : TLXPAbstractExportFilter(FileName), FLibrary(LibraryName) {
  // Each record starts at scale 1, and so does every later one: each sender resets both scales.
  SetFloat(FItem.data(), ScaleX, 1.0L);
  SetFloat(FItem.data(), ScaleY, 1.0L);
  FLibrary.InitLib(Owner());
}

// The component is closed down before the picture folder goes, as it opens the picture files by
// name.
TLXPDFDocumentFilter::~TLXPDFDocumentFilter() {
  FLibrary.CloseDownLib();
  RemovePictureFolder();
}

std::string TLXPDFDocumentFilter::GetFilterName() const { return LXPDFDocumentFilterName; }
std::string TLXPDFDocumentFilter::GetExtension() const { return SLXPDFFilterExtension; }
bool TLXPDFDocumentFilter::GetStreaming() const { return false; }

// The report's active printer comes first, then the source printer of a loaded file; with neither,
// ELXError is raised.
TLXPrinter* TLXPDFDocumentFilter::ReportPrinter() const {
  if (auto* Report = dynamic_cast<TCustomVexaRep*>(Owner()))
    if (Report->ActivePrinter()) return Report->ActivePrinter();
  if (SourcePrinter()) return SourcePrinter();
  throw ELXError(SLXPDFNoPrinter);
}

void TLXPDFDocumentFilter::Start(int PaperWidth, int PaperHeight, const TFont* Font) {
  TLXPAbstractExportFilter::Start(PaperWidth, PaperHeight, Font);
  TLXPrinter* Printer = ReportPrinter();
  // Points per unit of XPos and YPos: an XFactor of 2 gives 1/20 × 2.8346 ≈ 0.1417.
  FXPoints = 1 / (Printer->XFactor() * 10) * PointsPerMM;
  FYPoints = 1 / (Printer->YFactor() * 10) * PointsPerMM;
  long double TopMargin = 0;
  if (auto* Report = dynamic_cast<TCustomVexaRep*>(Owner())) TopMargin = Report->Page()->Native(TLXPage::TopMarginIndex);
  // Paper sizes are tenths of a millimetre: a width of 2100 is 210 mm, about 595.3 points.
  FLibrary.SetPageParams(PaperWidth * 0.1L * PointsPerMM, PaperHeight * 0.1L * PointsPerMM,
                         TopMargin * 0.1L * PointsPerMM, 0, 0);
  OpenOutput();
}

void TLXPDFDocumentFilter::OpenOutput() {
  // Without the component nothing is written, and that was said already.
  if (FLibrary.Missing()) return;
  FOutput = std::make_unique<TSafeFileStream>(FileName());
  // FStreamed records whether the component took the callback; Finish then names the final file
  // rather than the temporary one.
  FStreamed = FLibrary.SetOutput(FOutput.get(), WriteOutput);
}

void TLXPDFDocumentFilter::NotWritten(int Error) {
  // Dropped, not freed: the component may hold the stream until CloseDownLib.
  FOutput->Discard();
  // An error of 0 means the component failed without a system error, so its own message is used.
  throw EWriteError(Format(SLXPDFNotWritten, {FileName(), Error ? SysErrorMessage(Error) : std::string(SLXPDFWriterFailed)}));
}

void TLXPDFDocumentFilter::CheckOutput() {
  if (FOutput && FOutput->Error()) NotWritten(FOutput->Error());
}

void TLXPDFDocumentFilter::NewPage() {
  // The first call sends no break, since the records already begin on page one; only later pages
  // add a break record and count.
  if (FFirstPage) {
    FFirstPage = false;
    return;
  }
  FItem[Kind] = KindPageBreak;
  SetFloat(FItem.data(), ScaleX, 1.0L);
  SetFloat(FItem.data(), ScaleY, 1.0L);
  FLibrary.AddPDFItem(Block().data());
  ++FPageCount;
  // The page before went out now: a full disk stops the run here, not thousands of pages later.
  CheckOutput();
}

void TLXPDFDocumentFilter::EndPage() {}

void TLXPDFDocumentFilter::SetRGB(size_t At, TColor Color) { LXPDFItem::SetRGB(FItem.data(), At, ColorToRGB(Color)); }

void TLXPDFDocumentFilter::TextOut(long double X, long double Y, const TFont* Font, TColor, TAlignment Alignment,
                                   const std::string& Text) {
  TLXPrinter* Printer = ReportPrinter();
  long double Px = Printer->XPos(X), Py = Printer->YPos(Y);
  long double Left = Px * FXPoints;
  // Measured in points, at the size the writer draws: whole pixels of a screen-sized font run
  // a few percent short and a right-aligned line would overshoot its edge.
  if (Alignment == taRightJustify)
    Left -= LXPDFTextWidth(*Font, Text);
  else if (Alignment == taCenter)
    Left -= LXPDFTextWidth(*Font, Text) / 2;
  FItem[Kind] = KindText;
  SetFloat(FItem.data(), LXPDFItem::X, Left);
  // The top converted to points, moved down by the font size in points.
  SetFloat(FItem.data(), LXPDFItem::Y, Font->Size() + Py * FYPoints);
  // The font name and the text travel after the record, through Block.
  FFontName = Font->Name();
  FText = Text;
  SetInt(FItem.data(), FontSize, Font->Size());
  FItem[Bold] = (Font->Style() & fsBold) ? 1 : 0;
  FItem[Italic] = (Font->Style() & fsItalic) ? 1 : 0;
  FItem[RightToLeft] = ReadsRightToLeft() ? 1 : 0;
  SetRGB(Color, Font->Color());
  SetFloat(FItem.data(), ScaleX, 1.0L);
  SetFloat(FItem.data(), ScaleY, 1.0L);
  FLibrary.AddPDFItem(Block().data());
}

// With Size 10, Height is -1000, so advances come in hundredths of a point and the sum divided by
// 100 is points.
long double LXPDFTextWidth(const TFont& Font, const std::string& Text) {
  // Hundredths of a point as logical units keep the advances' fractions.
  TLogFont L = Font.LogFont();
  L.Height = -Font.Size() * 100;
  long double Sum = 0;
  for (double A : FontEngine::Advances(L, Utf8ToUtf16(Text))) Sum += A;
  return Sum / 100;
}

uint8_t LXPDFShapeKind(TLXShapeType Type) {
  switch (Type) {
    case lxsCircle: return ShapeEllipse;
    case lxsVertLine: return ShapeVertLine;
    case lxsHorLine: return ShapeHorLine;
    case lxsTopAndBottom: return ShapeTopAndBottom;
    case lxsRightAndLeft: return ShapeRightAndLeft;
    case lxsRoundRect: return ShapeRoundRect;
    // A shape type not listed is drawn as a rectangle.
    default: return ShapeRectangle;
  }
}

void TLXPDFDocumentFilter::AcceptGraphic(long double X, long double Y, TLXPrintable* Control) {
  // Scales are reset before any early return, so the record never keeps a picture's scales.
  SetFloat(FItem.data(), ScaleX, 1.0L);
  SetFloat(FItem.data(), ScaleY, 1.0L);
  if (!Control) return;
  // Sizes in device pixels of the report's printer, as the positions are.
  TLXPrinter& Printer = *ReportPrinter();
  const TLXPrintableSize& Size = *Control->Size();
  int W = Printer.XSize(Size.Native(TLXPrintableSize::WidthIndex));
  int H = Printer.YSize(Size.Native(TLXPrintableSize::HeightIndex));
  // The casts are tried in this order and the first match wins; anything else must be a data-bound
  // image with a field.
  if (auto* Rule = dynamic_cast<TLXHRule*>(Control)) return SendRule(X, Y, *Rule->Pen(), W, H);
  if (auto* S = dynamic_cast<TLXPDFShape*>(Control))
    return SendShape(X, Y, LXPDFShapeKind(S->ShapeType()), *S->Pen(), *S->Brush(), W, H);
  if (auto* S = dynamic_cast<TLXShape*>(Control))
    return SendShape(X, Y, LXPDFShapeKind(S->Shape()), *S->Pen(), *S->Brush(), W, H);
  auto* Image = dynamic_cast<TLXCustomDBImage*>(Control);
  if (!Image || !Image->Field()) return;
  TPicture Picture;
  Image->LoadPicture(Picture);
  if (Picture.Empty()) return;
  // The picture travels at its own pixels and the item's scales draw it into
  // the box the printed page fits it in, so the PDF shows what paper does.
  TRect Box = Rect(0, 0, W, H);
  auto* GrImage = dynamic_cast<TLXGrDBImage*>(Control);
  // A stretched picture fills the whole box; otherwise it is fitted, by the image's own FitMode
  // when it has one.
  if (!Image->Stretch()) {
    TLXPictureFit Fit = GrImage ? FitPicture(GrImage->FitMode(), Picture.Width(), Picture.Height(), W, H)
                                : FitPictureInside(Picture.Width(), Picture.Height(), W, H);
    Box = Rect(Fit.DX, Fit.DY, Fit.DX + Fit.W, Fit.DY + Fit.H);
  }
  // A picture larger than the picture budget travels at the pixels it decodes to (a JPEG reduced).
  int PW = Picture.Width(), PH = Picture.Height();
  // The product is taken in 64 bits so that large sizes cannot overflow int.
  if (int64_t(PW) * PH > picturebudget::MaxPixels)
    if (const std::shared_ptr<const TBitmap> Pixels = Picture.Graphic()->DecodedPixels()) PW = Pixels->Width(), PH = Pixels->Height();
  TBitmap Bitmap(PW, PH);
  // Clipping: the bitmap is the box's size and the picture is drawn unscaled at its corner, so
  // what lies beyond the box is cut.
  if (GrImage && GrImage->ClipImage() && !GrImage->Stretch()) {
    // Unscaled, cut to the box.
    Bitmap.SetSize(Box.Right - Box.Left, Box.Bottom - Box.Top);
    Bitmap.Canvas().Draw(0, 0, *Picture.Graphic());
  } else {
    Bitmap.Canvas().StretchDraw(Rect(0, 0, Bitmap.Width(), Bitmap.Height()), *Picture.Graphic());
  }
  if (Bitmap.Empty()) return;
  // The file is written first so that FPictureFile names it when Block copies it into the image
  // record.
  WritePictureFile(Bitmap);
  SendPicture(X + Box.Left, Y + Box.Top, Bitmap, Box.Right - Box.Left, Box.Bottom - Box.Top, true);
}

void TLXPDFDocumentFilter::SetPen(const TPen& Pen) {
  SetFloat(FItem.data(), PenWidth, Pen.Width());
  SetRGB(PenColor, Pen.Color());
}

void TLXPDFDocumentFilter::SendRule(long double X, long double Y, const TPen& Pen, long double Width,
                                    long double Height) {
  FItem[Kind] = KindShape;
  FItem[ShapeKind] = ShapeHorLine;
  SetFloat(FItem.data(), LXPDFItem::X, X * FXPoints);
  SetFloat(FItem.data(), LXPDFItem::Y, Y * FYPoints);
  SetPen(Pen);
  SetFloat(FItem.data(), LXPDFItem::Width, Width * FXPoints);
  SetFloat(FItem.data(), LXPDFItem::Height, Height * FYPoints);
  FItem[Filled] = 0;
  FFontName.clear(), FText.clear();
  FLibrary.AddPDFItem(Block().data());
}

void TLXPDFDocumentFilter::SendShape(long double X, long double Y, uint8_t Shape, const TPen& Pen,
                                     const TBrush& Brush, long double Width, long double Height) {
  FItem[Kind] = KindShape;
  FItem[ShapeKind] = Shape;
  SetFloat(FItem.data(), LXPDFItem::X, X * FXPoints);
  SetFloat(FItem.data(), LXPDFItem::Y, Y * FYPoints);
  SetPen(Pen);
  SetRGB(Color, Brush.Color());
  SetFloat(FItem.data(), LXPDFItem::Width, Width * FXPoints);
  SetFloat(FItem.data(), LXPDFItem::Height, Height * FYPoints);
  // A clear brush gives an outline; any other style fills with the brush colour.
  FItem[Filled] = Brush.Style() == bsClear ? 0 : 1;
  FFontName.clear(), FText.clear();
  FLibrary.AddPDFItem(Block().data());
}

std::string TLXPDFDocumentFilter::WritePictureFile(const TBitmap& Bitmap) {
  // The folder is made at the first picture of the run and kept for the rest.
  if (FPictureFolder.empty()) FPictureFolder = MakePDFPictureFolder(GetTempPath());
  char Name[32];
  // The count is zero-padded to six digits: FImageCount 0 gives TF000000.tmp.
  std::snprintf(Name, sizeof Name, "TF%-6.6d.tmp", FImageCount);
  std::string Path = FPictureFolder + "/" + Name;
  std::vector<uint32_t> Pixels;
  Pixels.reserve(size_t(Bitmap.Width()) * Bitmap.Height());
  for (int Row = 0; Row < Bitmap.Height(); ++Row) {
    const uint32_t* Line = Bitmap.ScanLine(Row);
    // Only red, green and blue are kept; the top byte is masked away before encoding.
    for (int Col = 0; Col < Bitmap.Width(); ++Col) Pixels.push_back(Line[Col] & 0xFFFFFF);
  }
  std::string Text = LXPDFPicture::Encode(Pixels.data(), Pixels.size());
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) throw EInOutError(Format(SLXPDFPictureNotWritten, {Path, SysErrorMessage(errno)}));
  // errno is cleared so that a short write is not blamed on an earlier error; the close is checked
  // too, as buffered bytes may fail there, and EIO stands in when neither call set errno.
  errno = 0;
  bool Written = std::fwrite(Text.data(), 1, Text.size(), F) == Text.size();
  int Error = errno;
  Written = std::fclose(F) == 0 && Written;
  if (!Written) throw EInOutError(Format(SLXPDFPictureNotWritten, {Path, SysErrorMessage(Error ? Error : errno ? errno : EIO)}));
  // The count and FPictureFile change only after a complete write.
  ++FImageCount;
  FPictureFile = Path;
  return Path;
}

void TLXPDFDocumentFilter::SendPicture(long double X, long double Y, const TBitmap& Bitmap, int W, int H,
                                       bool Written) {
  // An empty bitmap sends nothing.
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) return;
  FItem[Kind] = KindImage;
  if (!Written) FPictureFile.clear();
  SetFloat(FItem.data(), LXPDFItem::X, X * FXPoints);
  // Y is the picture's bottom edge, Y + H, in points.
  SetFloat(FItem.data(), LXPDFItem::Y, (Y + H) * FYPoints);
  SetFloat(FItem.data(), LXPDFItem::Width, Bitmap.Width() * FXPoints);
  SetFloat(FItem.data(), LXPDFItem::Height, Bitmap.Height() * FYPoints);
  SetInt(FItem.data(), PictureWidth, Bitmap.Width());
  SetInt(FItem.data(), PictureHeight, Bitmap.Height());
  // The scales draw the bitmap's own pixels into the box: a bitmap 400 wide in a box 200 wide
  // gives 0.5.
  SetFloat(FItem.data(), ScaleX, static_cast<long double>(W) / Bitmap.Width());
  SetFloat(FItem.data(), ScaleY, static_cast<long double>(H) / Bitmap.Height());
  FLibrary.AddImageItem(Block().data(), 0);
}

std::vector<uint8_t> TLXPDFDocumentFilter::Block() const {
  // The record is copied, and each non-empty text is appended with a terminating zero, its slot
  // holding its offset: a font name "Arial" sits at offset 136 and the text after it at 142, while
  // an empty text leaves its slot 0.
  std::vector<uint8_t> B(FItem.begin(), FItem.end());
  auto Put = [&](size_t Slot, const std::string& S) {
    if (S.empty()) return SetInt(B.data(), Slot, 0);
    SetInt(B.data(), Slot, static_cast<int32_t>(B.size()));
    B.insert(B.end(), S.begin(), S.end());
    B.push_back(0);
  };
  Put(FontName, FFontName);
  Put(LXPDFItem::Text, FText);
  Put(PictureFile, FPictureFile);
  // BlockSize is set last, so it counts every text appended.
  SetInt(B.data(), BlockSize, static_cast<int32_t>(B.size()));
  return B;
}

void TLXPDFDocumentFilter::Finish() {
  // The folder is removed and the base Finish runs even when this method raises.
  TFinally BaseFinish([&] {
    RemovePictureFolder();
    TLXPAbstractExportFilter::Finish();
  });
  // Without output yet, it is opened now; with the component missing it stays null and FinishDoc
  // alone runs.
  if (!FOutput) OpenOutput();
  // When the component writes through the callback or there is no stream, it gets the final name;
  // otherwise it gets the stream's temporary file.
  const bool Written = FLibrary.FinishDoc(FStreamed || !FOutput ? FileName() : FOutput->TempFileName());
  if (!FOutput) return;
  if (!Written) NotWritten(FOutput->Error());
  try {
    // The stream takes its final name only here; a failed commit is reported like a failed write.
    FOutput->Commit();
  } catch (const EWriteError&) {
    NotWritten(FOutput->Error());
  }
  // The component let go of it with FinishDoc.
  FOutput.reset();
}

void TLXPDFDocumentFilter::RemovePictureFolder() {
  if (FPictureFolder.empty()) return;
  std::error_code Ec;
  // Errors are collected in Ec and ignored, so removal never raises; the name is cleared either
  // way.
  std::filesystem::remove_all(FPictureFolder, Ec);
  FPictureFolder.clear();
}
