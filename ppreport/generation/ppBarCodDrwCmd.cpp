// The barcode draw command: its settings and streaming, equality, encoding, and its road onto the
// printer and the screen (the painting itself is in ppBarCodDrwCmdPaint.cpp).
#include "ppreport/generation/ppBarCodDrwCmd.h"
#include "ppreport/generation/ppBarCod.h"

#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/RtlMath.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"

// Each Prop names a streamed property with its getter and setter, and a Default or NoDefault after
// it applies to that property. The patterns, FSymbolData, FRefusal and the measured sizes are not
// registered, so they are rebuilt by encoding rather than read back.
const TClassInfo& TppDrawBarCode::StaticClassInfo() {
  using C = TppDrawBarCode;
  static const TClassInfo Info = TClassDef<C>("TppDrawBarCode", &TppDrawCommand::StaticClassInfo())
                                     .Prop("Alignment", &C::Alignment, &C::SetAlignment)
                                     .Default(taLeftJustify)
                                     .Prop("AddOnCode", &C::AddOnCode, &C::SetAddOnCode)
                                     .Prop("AutoEncode", &C::AutoEncode, &C::SetAutoEncode)
                                     .Default(0)
                                     .Prop("AutoSize", &C::AutoSize, &C::SetAutoSize)
                                     .Default(1)
                                     .Prop("AutoSizeFont", &C::AutoSizeFont, &C::SetAutoSizeFont)
                                     .Default(1)
                                     .Prop("BarCodeType", &C::BarCodeType, &C::SetBarCodeType)
                                     .NoDefault()
                                     .Prop("BarColor", &C::BarColor, &C::SetBarColor)
                                     .Default(0)
                                     .Prop("BarWidth", &C::BarWidth, &C::SetBarWidth)
                                     .Default(0)
                                     .Prop("BearerBars", &C::BearerBars, &C::SetBearerBars)
                                     .Default(0)
                                     .Prop("CalcCheckDigit", &C::CalcCheckDigit, &C::SetCalcCheckDigit)
                                     .Default(1)
                                     .Prop("CodeOK", &C::CodeOK, &C::SetCodeOK)
                                     .Default(1)
                                     .Prop("Color", &C::Color, &C::SetColor)
                                     .Default(0)
                                     .Prop("Data", &C::Data, &C::SetData)
                                     .Prop("Font", &C::Font, &C::SetFont)
                                     .Prop("Orientation", &C::Orientation, &C::SetOrientation)
                                     .Default(orLeftToRight)
                                     .Prop("PrintHumanReadable", &C::PrintHumanReadable, &C::SetPrintHumanReadable)
                                     .Default(1)
                                     .Prop("Transparent", &C::Transparent, &C::SetTransparent)
                                     .Default(0)
                                     .Prop("WideBarRatio", &C::WideBarRatio, &C::SetWideBarRatio);
  return Info;
}

// The command owns its own font, which SetFont and Assign copy into. The data type is set to
// dtGraphic to match DefaultDataType.
TppDrawBarCode::TppDrawBarCode(TComponent* AOwner) : TppDrawCommand(AOwner), FFont(std::make_unique<TppFont>()) {
  SetDataType(dtGraphic);
}

TppDrawBarCode::~TppDrawBarCode() = default;

// A null font leaves the current one unchanged.
void TppDrawBarCode::SetFont(const TFont* V) {
  if (V) FFont->Assign(*V);
}

// Shows FSymbolData as the last EncodeSymbol left it: with a computed check digit after a good
// encoding, the raw Data after a refusal or before any encoding.
std::string TppDrawBarCode::HumanReadableText() const {
  if (FBarCodeType != bcCode128) return FSymbolData;
  try {
    return ppCode128HumanReadable(FSymbolData);
  } catch (const EBarCodeError&) {
    return {};  // data Code 128 cannot hold draws no bars either
  }
}

// Fonts compare by name, size, style and colour, not by object. FWideBarRatio != FWideBarRatio
// holds only for NaN, so two NaN ratios count as equal, where a plain == would make a command
// unequal even to itself. The patterns and measured sizes are not compared.
bool TppDrawBarCode::IsEqual(const TppDrawCommand& Other) const {
  const auto* O = dynamic_cast<const TppDrawBarCode*>(&Other);
  return O && TppDrawCommand::IsEqual(Other) && FAlignment == O->FAlignment && FAddOnCode == O->FAddOnCode &&
         FAutoEncode == O->FAutoEncode && FAutoSize == O->FAutoSize && FAutoSizeFont == O->FAutoSizeFont &&
         FBarCodeType == O->FBarCodeType && FBarColor == O->FBarColor && FBarWidth == O->FBarWidth &&
         FBearerBars == O->FBearerBars && FCalcCheckDigit == O->FCalcCheckDigit && FCodeOK == O->FCodeOK &&
         FColor == O->FColor && FData == O->FData && FFont->Name() == O->FFont->Name() &&
         FFont->Size() == O->FFont->Size() && FFont->Style() == O->FFont->Style() &&
         FFont->Color() == O->FFont->Color() && FOrientation == O->FOrientation &&
         FPrintHumanReadable == O->FPrintHumanReadable && FTransparent == O->FTransparent &&
         (FWideBarRatio == O->FWideBarRatio || (FWideBarRatio != FWideBarRatio && O->FWideBarRatio != O->FWideBarRatio));
}

// The base class is assigned first. A source that is not a barcode command, or this command
// itself, changes nothing further. The patterns and refusal text stay as they were until the next
// EncodeSymbol rebuilds them.
void TppDrawBarCode::Assign(const TPersistent* Source) {
  TppDrawCommand::Assign(Source);
  const auto* S = dynamic_cast<const TppDrawBarCode*>(Source);
  if (!S || S == this) return;
  FAlignment = S->FAlignment;
  FAddOnCode = S->FAddOnCode;
  FAutoEncode = S->FAutoEncode;
  FAutoSize = S->FAutoSize;
  FAutoSizeFont = S->FAutoSizeFont;
  FBarCodeType = S->FBarCodeType;
  FBarColor = S->FBarColor;
  FBarWidth = S->FBarWidth;
  FBearerBars = S->FBearerBars;
  FCalcCheckDigit = S->FCalcCheckDigit;
  FCodeOK = S->FCodeOK;
  FColor = S->FColor;
  FData = S->FData;
  FFont->Assign(*S->FFont);
  FOrientation = S->FOrientation;
  FPrintHumanReadable = S->FPrintHumanReadable;
  FTransparent = S->FTransparent;
  FWideBarRatio = S->FWideBarRatio;
}

// ---- encoding

std::string ppBarCodeErrorText(const EBarCodeError& E) {
  // The module text is used only when the fault has a number and language modules are loaded. It
  // is formatted only when there is an argument to fill its placeholder, and an empty module text
  // falls back to the message.
  if (E.Number() != 0 && ppResourceManager().ModulesLoaded()) {
    try {
      const std::string Text = E.Argument().empty() ? LanguageString(E.Number())
                                                    : FormatLanguageString(E.Number(), {E.Argument()});
      if (!Text.empty()) return Text;
    } catch (const EConvertError&) {
      // a module text whose placeholders do not fit: the message says it as well
    }
  }
  return E.Message();
}

// Both patterns are cleared and FSymbolData reset to the raw data before anything else, so every
// early return or refusal leaves nothing to draw.
void TppDrawBarCode::EncodeSymbol(int Dpi) {
  FMainPattern.clear();
  FAddOnPattern.clear();
  FSymbolData = FData;
  // While CodeOK is false, FRefusal is not cleared here and no encoding is tried, so a refusal
  // from the component or an earlier encode keeps its text. Blank data draws nothing at all.
  if (!FCodeOK || !ppHasBarCodeData(FData)) return;  // a refusal stands
  FRefusal.clear();
  TppBarCodeSettings S;
  S.BarCodeType = FBarCodeType;
  S.CalcCheckDigit = FCalcCheckDigit;
  S.AutoEncode = FAutoEncode;
  // FBarWidth 254 (thousandths of a millimetre) becomes 0.01 inch; at 600 dpi the narrow element
  // is round(0.01 × 600) = 6 columns.
  S.BarWidth = static_cast<float>(MicronsToInches(FBarWidth));
  S.WideBarRatio = FWideBarRatio;
  S.Dpi = Dpi;
  // The main symbol and the add-on are both encoded before any field changes, so an add-on that is
  // refused also leaves the main pattern empty.
  try {
    TppBarCodeSymbol Symbol = ppEncodeSymbol(FData, S);
    std::string AddOn = ppEncodeAddOn(FAddOnCode, S);
    FMainPattern = std::move(Symbol.Pattern);
    FAddOnPattern = std::move(AddOn);
    FSymbolData = std::move(Symbol.Data);
  } catch (const EBarCodeError& E) {
    // CodeOK stays false after this, so later encodes return early until SetCodeOK or Assign sets
    // it again.
    FCodeOK = false;
    FRefusal = ppBarCodeErrorText(E);
  }
}

// Blank data with CodeOK false is not refused; it paints only the background.
bool TppDrawBarCode::Refused() const { return !FCodeOK && ppHasBarCodeData(FData); }

// ---- devices

namespace {
// The border's width in pixels across one edge, 0 without a visible border.
int BorderPixels(const TppBorder* Border, double PixelsPerInch) {
  if (!Border || !Border->Visible()) return 0;
  // Weight is in points. Long double is used, and the range check sends NaN, zero, negative and
  // absurdly large results to 0 before the cast to int.
  const long double W = PixelsPerInch * static_cast<long double>(Border->Weight()) / ppPointsPerInch;
  return W > 0 && W < 1e6 ? static_cast<int>(Round(W)) : 0;
}

bool HasEdge(const TppBorder* Border, TppBorderPositionType Side) {
  return Border && Border->Visible() && Border->Has(Side);
}

TPoint CanvasResolution(TCanvas& Canvas) {
  // Falls back to the screen's resolution when the canvas has no device context or the context
  // reports a non-positive resolution.
  if (const TDeviceContext* Dc = Canvas.Handle())
    if (Dc->PixelsPerInchX() > 0 && Dc->PixelsPerInchY() > 0) return {Dc->PixelsPerInchX(), Dc->PixelsPerInchY()};
  return {ScreenPixelsPerInch(), ScreenPixelsPerInch()};
}
}  // namespace

void TppDrawBarCode::Draw(TppDevice* Device) {
  auto* Raster = dynamic_cast<TppRasterDevice*>(Device);
  // Only raster devices draw, and among them only printers and screens.
  if (!Raster) return;
  if (Raster->RasterKind() == rkPrinter)
    DrawOnPrinter(*Raster);
  else if (Raster->RasterKind() == rkScreen)
    DrawOnScreen(*Raster);
}

bool TppDrawBarCode::DrawOnPrinter(TppRasterDevice& Device) {
  // TFinally resets FDrawing even when painting throws, so Drawing() is true only while the
  // printer paint runs.
  FDrawing = true;
  TFinally Clear([&] { FDrawing = false; });
  TCanvas* Canvas = Device.DeviceCanvas();
  if (!Canvas) return false;
  const TPoint Res = Device.DevicePixelsPerInch();
  const int BorderX = BorderPixels(Border(), Res.X), BorderY = BorderPixels(Border(), Res.Y);
  Device.ComputeDrawRect(*this);
  // The pattern is encoded at the resolution along the bars' run, which is the Y resolution for a
  // vertical symbol.
  EncodeSymbol(Vertical() ? Res.Y : Res.X);
  const TRect R = GetDrawRect();
  // The symbol is shifted by the border width only on the sides where a border edge is drawn. The
  // border is drawn afterwards, so it lies over the symbol.
  Paint(Canvas, R.Left + (HasEdge(Border(), bpLeft) ? BorderX : 0), true, Res,
        R.Top + (HasEdge(Border(), bpTop) ? BorderY : 0));
  Device.DrawBorder(*this, GetDrawRect());
  return true;
}

bool TppDrawBarCode::DrawOnScreen(TppRasterDevice& Device) {
  TCanvas* Canvas = Device.DeviceCanvas();
  if (!Canvas) return false;
  const int Ppi = ScreenPixelsPerInch();
  const TPoint Res{Ppi, Ppi};
  // The border width is scaled by the device's zoom (ScaleX), while the symbol itself is encoded
  // at the plain screen resolution.
  const int BorderWidth = BorderPixels(Border(), Ppi * Device.ScaleX());
  EncodeSymbol(Ppi);
  TBitmap Bitmap(1, 1);
  // This first paint only measures; FTotalWidth and FTotalHeight then give the bitmap's size. For
  // a vertical symbol the two are swapped.
  Paint(&Bitmap.Canvas(), 0, false, Res, 0);
  const int EW = Vertical() ? FTotalHeight : FTotalWidth, EH = Vertical() ? FTotalWidth : FTotalHeight;
  SetDrawRect(Rect(0, 0, EW, EH));
  // Data that asks for a symbol larger than any screen shows draws nothing rather than a bitmap
  // the size of the request.
  const bool Fits = EW > 0 && EH > 0 && static_cast<int64_t>(EW) * EH <= ppMaxBarCodeBitmapPixels;
  if (Fits) {
    Bitmap.SetSize(EW, EH);
    Paint(&Bitmap.Canvas(), 0, true, Res, 0);
  }
  Device.ComputeDrawRect(*this);
  TRect R = GetDrawRect();
  if (HasEdge(Border(), bpLeft)) R.Left += BorderWidth;
  if (HasEdge(Border(), bpTop)) R.Top += BorderWidth;
  if (Fits) {
    // A transparent symbol's bitmap is white around the bars, which AND leaves as the page was.
    const TCopyMode Mode = Canvas->CopyMode();
    // The canvas's copy mode is put back even if StretchDraw throws.
    TFinally Restore([&] { Canvas->SetCopyMode(Mode); });
    Canvas->SetCopyMode(FTransparent ? cmSrcAnd : cmSrcCopy);
    Canvas->StretchDraw(R, Bitmap);
  }
  Device.DrawBorder(*this, GetDrawRect());
  return true;
}

void TppDrawBarCode::CalcSize(TppCustomPrinter* Printer) {
  // A null Printer means the shared printer. Without a measuring canvas, a 1×1 bitmap is measured
  // at the screen's resolution in screen pixels, and the conversion below then uses no printer.
  TppCustomPrinter* P = Printer ? Printer : GetSharedPrinter();
  TCanvas* Canvas = P ? P->MeasuringCanvas() : nullptr;
  TBitmap Bitmap(1, 1);
  TPoint Res{ScreenPixelsPerInch(), ScreenPixelsPerInch()};
  TppUnitType Unit = utScreenPixels;
  if (Canvas) {
    Res = P->GetPixelsPerInch();
    Unit = utPrinterPixels;
  } else {
    Canvas = &Bitmap.Canvas();
  }
  EncodeSymbol(Vertical() ? Res.Y : Res.X);
  Paint(Canvas, 0, false, Res, 0);
  const int EW = Vertical() ? FTotalHeight : FTotalWidth, EH = Vertical() ? FTotalWidth : FTotalHeight;
  // Converts the measured pixel size to microns in the unit it was measured in, with the axes
  // already swapped for a vertical symbol.
  SetWidth(ConvertToMicrons(Unit, ppHorizontal, Canvas == &Bitmap.Canvas() ? nullptr : P, static_cast<float>(EW)));
  SetHeight(ConvertToMicrons(Unit, ppVertical, Canvas == &Bitmap.Canvas() ? nullptr : P, static_cast<float>(EH)));
}

void TppDrawBarCode::MeasureOnCanvas(TCanvas& Canvas) {
  // Measures at the canvas's own resolution, or the screen's when it has none. Nothing is drawn,
  // so only the measured sizes and patterns change.
  const TPoint Res = CanvasResolution(Canvas);
  EncodeSymbol(Vertical() ? Res.Y : Res.X);
  Paint(&Canvas, 0, false, Res, 0);
}
