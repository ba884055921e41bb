/*
 * Printables that draw pen-and-brush shapes and pictures from blob fields, both on the design
 * surface (Paint, in control pixels) and on the printer canvas during a run (PrintAt, in device
 * pixels). A position is the band origin plus the printable's native left and top, turned into
 * device pixels by the printer's XPos and YPos. While exporting, LXHandToFilter hands the
 * printable to the filter as a graphic; for some classes only the PDF filter takes it. The image
 * classes check their field in BeginPrinting, then load the picture from the field's bytes on each
 * print. TLXDBImage places it at natural size, and TLXGrDBImage fits it by FitMode.
 */
#include "lxreport/LXGraphics.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "lxreport/LXConsts.h"
#include "lxreport/LXController.h"
#include "lxreport/LXError.h"
#include "lxreport/LXExport.h"
#include "lxreport/LXPrntr.h"
#include "lxreport/VexaRpt.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DB.h"
#include "platform/graphics/GraphicsConsts.h"
#include "platform/graphics/Jpeg.h"

// ---- Pictures from blobs

void LXLoadBlobPicture(TPicture& Picture, const std::string& Bytes, int DrawWidth, int DrawHeight) {
  // An empty blob leaves the picture without a graphic instead of failing.
  if (Bytes.empty()) {
    Picture.SetGraphic(nullptr);
    return;
  }
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Loading reads from the current position, so the stream returns to its start after being
  // written.
  S.SetPosition(0);
  try {
    // The platform's picture classes, told by the first bytes: what a picture field of the pp
    // library shows, this shows. Loading checks the headers against the picture budget (a JPEG
    // larger than it loads, to be decoded reduced); decoding at the size drawn here puts in the
    // picture cache what the drawing takes, so a damaged picture fails now rather than drawing blank.
    Picture.LoadFromStream(S);
    Picture.Graphic()->CheckDecodes(DrawWidth, DrawHeight);
  } catch (const EInvalidGraphic&) {
    // A picture that fails keeps no half-loaded graphic. Exceptions of other types pass through
    // untouched.
    Picture.SetGraphic(nullptr);
    throw;
  }
}

void LXLoadFieldPicture(TPicture& Picture, const TField* Field, int DrawWidth, int DrawHeight) {
  // A null field value reads as an empty blob. Field itself must not be null.
  LXLoadBlobPicture(Picture, Field->IsNull() ? std::string() : Field->AsString(), DrawWidth, DrawHeight);
}

// ---- Pen and brush printables

namespace {
template <class T>
TClassDef<T>& PublishPenBrush(TClassDef<T>& D) {
  // Pen, brush and size go through accessors. Only VertAdjust has a recorded default (0).
  return D.Prop("Brush", [](const T& S) { return S.Brush(); }, [](T& S, TBrush* B) { S.SetBrush(B); })
      .Prop("Height", [](const T& S) { return S.Height(); }, [](T& S, int V) { S.SetHeight(V); })
      .Prop("Pen", [](const T& S) { return S.Pen(); }, [](T& S, TPen* P) { S.SetPen(P); })
      .Prop("Width", [](const T& S) { return S.Width(); }, [](T& S, int V) { S.SetWidth(V); })
      .Prop("VertAdjust", &T::VertAdjust, &T::SetVertAdjust).Default(0);
}
}  // namespace

const TClassInfo& TLXPenBrushPrintable::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TLXPenBrushPrintable>("TLXPenBrushPrintable", &TLXPrintable::StaticClassInfo());
  return Info;
}

TLXPenBrushPrintable::TLXPenBrushPrintable(TComponent* AOwner)
    : TLXPrintable(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
  // Any change to the pen or brush redraws the design control.
  FBrush->OnChange = [this](TGraphicsObject*) { Invalidate(); };
  FPen->OnChange = [this](TGraphicsObject*) { Invalidate(); };
}

TLXPenBrushPrintable::~TLXPenBrushPrintable() { BeforeDestruction(); }

void TLXPenBrushPrintable::SetBrush(const TBrush* V) {
  // A null brush is ignored; otherwise its settings are copied into the printable's own brush, as
  // SetPen does for the pen.
  if (V) FBrush->Assign(V);
}

void TLXPenBrushPrintable::SetPen(const TPen* V) {
  if (V) FPen->Assign(V);
}

TCanvas* TLXPenBrushPrintable::PrinterCanvas() {
  // Returns null unless the report is rendering, this printable's output is enabled and there is a
  // printer with a canvas. When it returns a canvas, the printable's pen and brush are already set
  // on it.
  if (!Report() || !Report()->Rendering() || !IsOutputEnabled() || !OutputPrinter()) return nullptr;
  TCanvas* C = OutputPrinter()->Canvas();
  if (!C) return nullptr;
  C->SetBrush(*FBrush);
  C->SetPen(*FPen);
  return C;
}

bool LXHandToFilter(TLXPrintable* Printable, int32_t X, int32_t Y, bool PDFOnly) {
  TCustomVexaRep* R = Printable->Report();
  TLXPrinter* P = Printable->OutputPrinter();
  // Returns false and hands nothing over unless an export with a filter is running. With PDFOnly
  // the filter must also bear the PDF document filter's name. A true result means the filter took
  // the printable; the caller still draws it.
  if (!R || !R->Exporting() || !R->ExportFilter() || !P) return false;
  TLXExportFilter* F = R->ExportFilter();
  if (PDFOnly && F->GetFilterName() != LXPDFDocumentFilterName) return false;
  const TLXPrintableSize& S = *Printable->Size();
  // The filter gets the device position of the printable's top-left corner.
  F->AcceptGraphic(P->XPos(X + S.Native(TLXPrintableSize::LeftIndex)), P->YPos(Y + S.Native(TLXPrintableSize::TopIndex)),
                   Printable);
  return true;
}

void TLXPenBrushPrintable::PrintShape(TLXShapeType Type, int32_t X, int32_t Y, int32_t Corner) {
  TCanvas* C = PrinterCanvas();
  if (!C) return;
  TLXPrinter& P = *OutputPrinter();
  const TLXPrintableSize& S = *Size();
  long double L0 = X + S.Native(TLXPrintableSize::LeftIndex), T0 = Y + S.Native(TLXPrintableSize::TopIndex);
  long double W = S.Native(TLXPrintableSize::WidthIndex), H = S.Native(TLXPrintableSize::HeightIndex);
  // Each edge converts from native units on its own, right and bottom from the native left or top
  // plus the size.
  int L = P.XPos(L0), T = P.YPos(T0), R = P.XPos(L0 + W), B = P.YPos(T0 + H);
  switch (Type) {
    case lxsRectangle: C->Rectangle(L, T, R, B); break;
    case lxsCircle: C->Ellipse(L, T, R, B); break;
    case lxsVertLine: {
      // Vertical and horizontal lines run through the middle of the box.
      int Mid = P.XPos(L0 + W / 2);
      C->MoveTo(Mid, T);
      C->LineTo(Mid, B);
      break;
    }
    case lxsHorLine: {
      int Mid = P.YPos(T0 + H / 2);
      C->MoveTo(L, Mid);
      C->LineTo(R, Mid);
      break;
    }
    case lxsTopAndBottom:
      C->MoveTo(L, T);
      C->LineTo(R, T);
      C->MoveTo(L, B);
      C->LineTo(R, B);
      break;
    case lxsRightAndLeft:
      C->MoveTo(L, T);
      C->LineTo(L, B);
      C->MoveTo(R, T);
      C->LineTo(R, B);
      break;
    case lxsRoundRect: {
      // The corner is designed in screen pixels: the same length on paper.
      int D = static_cast<int>(std::lround(Corner * 254.0L / LXScreenPixelsPerInch() * P.XFactor()));
      // Example: 10 screen pixels at 96 per inch are 10 × 254 / 96 ≈ 26.5 tenths of a millimetre,
      // which is then scaled by XFactor. The same value serves both radii.
      C->RoundRect(L, T, R, B, D, D);
      break;
    }
  }
}

// Draws in control pixels on the design canvas. Inset moves only the rectangle's top-left corner.
// Lines at W - 1 and H - 1 keep the second edge inside the control. A negative Corner skips the
// round rectangle.
void TLXPenBrushPrintable::PaintShape(TLXShapeType Type, int Inset, int Corner) {
  TCanvas& C = Canvas();
  C.SetPen(*FPen);
  C.SetBrush(*FBrush);
  int W = Width(), H = Height();
  switch (Type) {
    case lxsRectangle: C.Rectangle(Inset, Inset, W, H); break;
    case lxsCircle: C.Ellipse(0, 0, W, H); break;
    case lxsVertLine:
      C.MoveTo(W / 2, 0);
      C.LineTo(W / 2, H);
      break;
    case lxsHorLine:
      C.MoveTo(0, H / 2);
      C.LineTo(W, H / 2);
      break;
    case lxsTopAndBottom:
      C.MoveTo(0, 0);
      C.LineTo(W, 0);
      C.MoveTo(0, H - 1);
      C.LineTo(W, H - 1);
      break;
    case lxsRightAndLeft:
      C.MoveTo(0, 0);
      C.LineTo(0, H);
      C.MoveTo(W - 1, 0);
      C.LineTo(W - 1, H);
      break;
    case lxsRoundRect:
      if (Corner >= 0) C.RoundRect(0, 0, W, H, Corner, Corner);
      break;
  }
}

// ---- TLXHRule

const TClassInfo& TLXHRule::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassDef<TLXHRule> D("TLXHRule", &TLXPenBrushPrintable::StaticClassInfo());
    PublishPenBrush(D);
    return TClassInfo(D);
  }();
  return Info;
}

// The default size is 100 × 10.
TLXHRule::TLXHRule(TComponent* AOwner) : TLXPenBrushPrintable(AOwner) { SetBounds(Left(), Top(), 100, 10); }

void TLXHRule::Paint() {
  // The design paint is skipped while printing.
  if (Printing()) return;
  TLXPrintable::Paint();
  PaintShape(lxsHorLine, 0, 0);
}

void TLXHRule::PrintAt(int32_t X, int32_t Y) {
  // Only the PDF filter takes the rule; the line is drawn on the printer either way.
  LXHandToFilter(this, X, Y, true);
  PrintShape(lxsHorLine, X, Y, 0);
}

// ---- TLXPDFShape

const TClassInfo& TLXPDFShape::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassDef<TLXPDFShape> D("TLXPDFShape", &TLXPenBrushPrintable::StaticClassInfo());
    PublishPenBrush(D).Prop("ShapeType", &TLXPDFShape::ShapeType, &TLXPDFShape::SetShapeType).Default(lxsRectangle);
    return TClassInfo(D);
  }();
  return Info;
}

TLXPDFShape::TLXPDFShape(TComponent* AOwner) : TLXPenBrushPrintable(AOwner) { SetBounds(Left(), Top(), 100, 10); }

void TLXPDFShape::SetShapeType(TLXShapeType V) {
  if (V == FShapeType) return;
  FShapeType = V;
  Invalidate();
}

void TLXPDFShape::Paint() {
  if (Printing()) return;
  TLXPrintable::Paint();
  PaintShape(FShapeType, Pen()->Width(), -1);  // a round rectangle is not drawn
}

void TLXPDFShape::PrintAt(int32_t X, int32_t Y) {
  LXHandToFilter(this, X, Y, true);
  // A round rectangle still goes to the PDF filter but is never drawn on the printer canvas.
  if (FShapeType != lxsRoundRect) PrintShape(FShapeType, X, Y, 0);
}

// ---- TLXShape

const TClassInfo& TLXShape::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassDef<TLXShape> D("TLXShape", &TLXPenBrushPrintable::StaticClassInfo());
    PublishPenBrush(D)
        .Prop("Shape", &TLXShape::Shape, &TLXShape::SetShape).Default(lxsRectangle)
        .Prop("RoundFactor", &TLXShape::RoundFactor, &TLXShape::SetRoundFactor);
    return TClassInfo(D);
  }();
  return Info;
}

// A 65 × 65 square by default.
TLXShape::TLXShape(TComponent* AOwner) : TLXPenBrushPrintable(AOwner) { SetBounds(Left(), Top(), 65, 65); }

void TLXShape::SetShape(TLXShapeType V) {
  if (V == FShape) return;
  FShape = V;
  Invalidate();
}

void TLXShape::SetRoundFactor(float V) {
  if (V == FRoundFactor) return;
  FRoundFactor = V;
  Invalidate();
}

void TLXShape::Paint() {
  if (Printing()) return;
  TLXPrintable::Paint();
  PaintShape(FShape, 0, Corner());
}

void TLXShape::PrintAt(int32_t X, int32_t Y) {
  // Unlike the rule and the PDF shape, this shape goes to any export filter.
  LXHandToFilter(this, X, Y, false);
  PrintShape(FShape, X, Y, Corner());
}

// ---- Data images

namespace {
template <class T>
TClassDef<T>& PublishImage(TClassDef<T>& D) {
  // Center defaults to true and Stretch to false.
  return D.Prop("Center", &T::Center, &T::SetCenter).Default(1)
      .Prop("DataField", &T::DataField, &T::SetDataField)
      .Prop("DataSet", &T::DataSet, &T::SetDataSet)
      .Prop("Stretch", &T::Stretch, &T::SetStretch).Default(0);
}
}  // namespace

const TClassInfo& TLXCustomDBImage::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXCustomDBImage>("TLXCustomDBImage", &TLXPrintable::StaticClassInfo());
  return Info;
}

TLXCustomDBImage::TLXCustomDBImage(TComponent* AOwner) : TLXPrintable(AOwner) { SetBounds(Left(), Top(), 105, 105); }

TLXCustomDBImage::~TLXCustomDBImage() { BeforeDestruction(); }

void TLXCustomDBImage::SetCenter(bool V) {
  if (V == FCenter) return;
  FCenter = V;
  Invalidate();
}

void TLXCustomDBImage::SetStretch(bool V) {
  if (V == FStretch) return;
  FStretch = V;
  Invalidate();
}

void TLXCustomDBImage::SetDataSet(TDataSet* V) {
  FDataSet = V;
  // FreeNotification makes Notification clear the data set and field pointers when the data set is
  // freed.
  if (V) V->FreeNotification(this);
}

void TLXCustomDBImage::Notification(TComponent* AComponent, TOperation Operation) {
  TLXPrintable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) {
    FDataSet = nullptr;
    FField = nullptr;
  }
}

// FField is set only here and cleared at EndPrinting. With no data set nothing is checked and no
// picture prints.
void TLXCustomDBImage::BeginPrinting() {
  TLXPrintable::BeginPrinting();
  FField = nullptr;
  if (!FDataSet) return;
  // A field the image cannot read would print an empty box on every record: the run stops first.
  auto Refuse = [this](const std::string& Why) {
    throw ELXError(Format(SLXImageFieldRefused, {LXRunPlace(this), FDataField, Why}));
  };
  // Each failed check throws through Refuse, so the lines after it never run, including the
  // dereference of a missing field.
  if (!FDataSet->Active()) Refuse(Format(LXExprText::DataSetClosed, {FDataSet->Name()}));
  FField = FDataSet->FindField(FDataField);
  if (!FField) Refuse(Format(SLXNoSuchField, {FDataSet->Name()}));
  if (!FField->IsBlob()) {
    // Cleared before throwing, so the printable never holds a non-blob field.
    FField = nullptr;
    Refuse(SLXNotABlobField);
  }
}

void TLXCustomDBImage::LoadPicture(TPicture& Picture, int DrawWidth, int DrawHeight) const {
  try {
    LXLoadFieldPicture(Picture, FField, DrawWidth, DrawHeight);
  } catch (const EInvalidGraphic& E) {
    // Adds the place, the field and the record to the message while keeping the exception type, so
    // handlers that catch EInvalidGraphic still catch it.
    throw EInvalidGraphic(Format(SLXPictureFailed, {LXRunPlace(this, false), FDataField, LXRecordPlace(FDataSet), E.Message()}));
  }
}

void TLXCustomDBImage::EndPrinting() {
  // Cleared so no field pointer outlives the run.
  FField = nullptr;
  TLXPrintable::EndPrinting();
}

bool TLXCustomDBImage::HasBlobField() const { return FField && FField->IsBlob(); }

TSize TLXCustomDBImage::NaturalSize(const TPicture& P) const {
  const TLXPrinter& Pr = *OutputPrinter();
  long double Ppi = LXScreenPixelsPerInch();
  // Converts screen pixels to tenths of a millimetre (254 per inch), then to device units by the
  // printer factors: 96 pixels at 96 per inch are 254 tenths, one inch, times XFactor.
  return TSize{static_cast<int>(std::lround(P.Width() / Ppi * 254 * Pr.XFactor())),
               static_cast<int>(std::lround(P.Height() / Ppi * 254 * Pr.YFactor()))};
}

void TLXCustomDBImage::Paint() {
  if (Printing()) return;
  TCanvas& C = Canvas();
  C.Brush().SetColor(Color());
  C.Brush().SetStyle(bsSolid);
  C.FillRect(ClientRect());
  // FField is set only during a run, so at design time the component name shows.
  std::string Text = "(" + (FField ? FField->DisplayLabel() : Name()) + ")";
  TSize Ext = C.TextExtent(Text);
  C.TextRect(ClientRect(), (Width() - Ext.cx) / 2, (Height() - Ext.cy) / 2, Text);
  TLXPrintable::Paint();
}

namespace {
// The device rectangle of a printable at band origin (X, Y).
TRect DeviceBox(const TLXPrinter& P, const TLXPrintableSize& S, int32_t X, int32_t Y) {
  // Uses the same edge-by-edge conversion as PrintShape, so images and shapes share one device
  // geometry.
  long double L = X + S.Native(TLXPrintableSize::LeftIndex), T = Y + S.Native(TLXPrintableSize::TopIndex);
  return Rect(P.XPos(L), P.YPos(T), P.XPos(L + S.Native(TLXPrintableSize::WidthIndex)),
              P.YPos(T + S.Native(TLXPrintableSize::HeightIndex)));
}

// Draws G over Box inside Clip; the clip that was there before comes back.
void DrawClipped(TCanvas& C, const TRect& Clip, const TRect& Box, TGraphic& G) {
  // RestoreDC runs even when drawing throws, so the earlier clip always comes back.
  int Saved = C.SaveDC();
  TFinally Restore([&] { C.RestoreDC(Saved); });
  C.IntersectClipRect(Clip);
  C.StretchDraw(Box, G);
}
}  // namespace

const TClassInfo& TLXDBImage::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassDef<TLXDBImage> D("TLXDBImage", &TLXCustomDBImage::StaticClassInfo());
    PublishImage(D);
    return TClassInfo(D);
  }();
  return Info;
}

void TLXCustomDBImage::PrintAt(int32_t X, int32_t Y) {
  // The data image goes to any filter before it draws; the graphic image to the PDF filter after.
  if (!ExportsToPDFOnly()) LXHandToFilter(this, X, Y, false);
  PrintPicture(X, Y);
  if (ExportsToPDFOnly()) LXHandToFilter(this, X, Y, true);
}

void TLXCustomDBImage::PrintPicture(int32_t X, int32_t Y) {
  TLXPrinter* P = OutputPrinter();
  // Without a printer canvas, neither the picture nor the base class prints.
  if (!P || !P->Canvas()) return;
  TCanvas& C = *P->Canvas();
  // This brush colour is what FillRect paints for a stretched empty picture.
  C.Brush().SetColor(Color());
  C.Brush().SetStyle(bsSolid);
  if (HasBlobField()) {
    TPicture Picture;
    const TRect Box = DeviceBox(*P, *Size(), X, Y);
    // A stretched picture decodes at the box size it fills. The absolute values keep both sizes
    // positive whichever way the device edges come out.
    if (Stretch()) LoadPicture(Picture, std::abs(Box.Right - Box.Left), std::abs(Box.Bottom - Box.Top));
    else LoadPicture(Picture);
    // An empty picture has no proportions: Stretch fills the box, otherwise nothing is drawn.
    if (Picture.Empty()) {
      if (Stretch()) C.FillRect(Box);
    } else if (Stretch()) {
      C.StretchDraw(Box, *Picture.Graphic());
    } else {
      DrawUnstretched(C, Box, Picture, X, Y);
    }
  }
  // The base class prints after the picture, and also when there is no blob field.
  TLXPrintable::PrintAt(X, Y);
}

void TLXDBImage::DrawUnstretched(TCanvas& C, const TRect& Box, TPicture& Picture, int32_t, int32_t) {
  // The picture sits at natural size from the box's top-left. Center shifts it by half the spare
  // room: in a box 200 wide, a picture 120 wide moves 40 right. A larger picture moves left and
  // the box clips it.
  TSize N = NaturalSize(Picture);
  TRect R = Rect(Box.Left, Box.Top, Box.Left + N.cx, Box.Top + N.cy);
  if (Center()) {
    int DX = (Box.Right - Box.Left - N.cx) / 2, DY = (Box.Bottom - Box.Top - N.cy) / 2;
    R = Rect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
  }
  DrawClipped(C, Box, R, *Picture.Graphic());
}

// ---- TLXGrDBImage

const TClassInfo& TLXGrDBImage::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassDef<TLXGrDBImage> D("TLXGrDBImage", &TLXCustomDBImage::StaticClassInfo());
    PublishImage(D)
        .Prop("ClipImage", &TLXGrDBImage::ClipImage, &TLXGrDBImage::SetClipImage).Default(0)
        .Prop("FitMode", &TLXGrDBImage::FitMode, &TLXGrDBImage::SetFitMode).Default(fmProportional);
    return TClassInfo(D);
  }();
  return Info;
}

// Returns the device rectangle the picture fills. Stretch returns the box unchanged. L and T are
// the native top-left from which KeepWidth and KeepHeight rebuild an edge.
TRect TLXGrDBImage::FitBox(const TRect& Box, int PW, int PH, long double L, long double T) const {
  const TLXPrinter& P = *OutputPrinter();
  const TLXPrintableSize& S = *Size();
  long double Ratio = static_cast<long double>(PW) / PH;
  TRect R = Box;
  if (Stretch()) return R;
  // One unit for the box and the picture: device pixels.
  long double BW = Box.Right - Box.Left, BH = Box.Bottom - Box.Top;
  // Wider means the picture is wider than the box in proportion, PW / BW ≥ PH / BH, or the box has
  // no area.
  bool Wider = BW <= 0 || BH <= 0 || PW / BW >= PH / BH;
  bool KeepWidth = false, KeepHeight = false;
  switch (FFitMode) {
    case fmKeepWidth: KeepWidth = true; break;
    case fmKeepHeight: KeepHeight = true; break;
    // Fits the picture wholly inside the box, centred. Example: a 400 × 300 box and an 800 × 400
    // picture give Ratio 2 and Wider, so the height becomes 400 / 2 = 200 and the top moves down
    // (300 - 200) / 2 = 50.
    case fmInsideProp:
      if (BW <= 0 || BH <= 0) break;
      if (Wider) {
        int NewH = static_cast<int>(std::lround(BW / Ratio));
        int Shift = static_cast<int>(BH - NewH) / 2;
        R.Top += Shift;
        R.Bottom = R.Top + NewH;
      } else {
        int NewW = static_cast<int>(std::lround(BH * Ratio));
        int Shift = static_cast<int>(BW - NewW) / 2;
        R.Left += Shift;
        R.Right = R.Left + NewW;
      }
      break;
    // When the picture is wider, the box's height is kept and the width grows past the box;
    // otherwise the width is kept.
    default:
      if (Wider)
        KeepHeight = true;
      else
        KeepWidth = true;
      break;
  }
  // The kept side stays as designed. The other edge follows from the designed native size and
  // Ratio, converted back to device pixels.
  if (KeepWidth) R.Bottom = P.YPos(T + S.Native(TLXPrintableSize::WidthIndex) / Ratio);
  if (KeepHeight) R.Right = P.XPos(L + S.Native(TLXPrintableSize::HeightIndex) * Ratio);
  return R;
}

void TLXGrDBImage::DrawUnstretched(TCanvas& C, const TRect& Box, TPicture& Picture, int32_t X, int32_t Y) {
  const TLXPrinter& P = *OutputPrinter();
  const TLXPrintableSize& S = *Size();
  TRect R = FitBox(Box, Picture.Width(), Picture.Height(), X + S.Native(TLXPrintableSize::LeftIndex),
                   Y + S.Native(TLXPrintableSize::TopIndex));
  // The clip is the fitted rectangle, not the printable's box.
  TRect Clip = R;
  // ClipImage draws at natural size from the fitted corner, centred on the printable's designed
  // size, and the fitted rectangle cuts off the rest. Without it, the picture stretches into the
  // fitted rectangle.
  if (FClipImage) {
    TSize N = NaturalSize(Picture);
    R = Rect(R.Left, R.Top, R.Left + N.cx, R.Top + N.cy);
    if (Center()) {
      int DX = (P.XSize(S.Native(TLXPrintableSize::WidthIndex)) - N.cx) / 2;
      int DY = (P.YSize(S.Native(TLXPrintableSize::HeightIndex)) - N.cy) / 2;
      R = Rect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
    }
  }
  DrawClipped(C, Clip, R, *Picture.Graphic());
}
