// The graphic draw commands (shape, line, image), the rotated-text routines, and the unit.
#include <algorithm>

#include "platform/classes/ScopeGuard.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Win1252.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppDrwCmdRTTI.h"
#include "ppreport/core/ppRTTI.h"
#include "ppreport/core/ppUnits.h"

// ---- shapes

const TClassInfo& TppDrawShape::StaticClassInfo() {
  using C = TppDrawShape;
  // The shape type defaults to rectangle and both corner radii to zero; brush and pen carry no
  // default here.
  static const TClassInfo Info = TClassDef<C>("TppDrawShape", &TppDrawCommand::StaticClassInfo())
                                     .Prop("Brush", &C::Brush, &C::SetBrush)
                                     .Prop("Pen", &C::Pen, &C::SetPen)
                                     .Prop("ShapeType", &C::ShapeType, &C::SetShapeType)
                                     .Default(stRectangle)
                                     .Prop("XCornerRound", &C::XCornerRound, &C::SetXCornerRound)
                                     .Default(0)
                                     .Prop("YCornerRound", &C::YCornerRound, &C::SetYCornerRound)
                                     .Default(0);
  return Info;
}

// Brush and pen are created with the command and owned by it, so the setters, IsEqual and Assign
// dereference them without a null check.
TppDrawShape::TppDrawShape(TComponent* AOwner)
    : TppDrawCommand(AOwner), FBrush(std::make_unique<TppBrush>()), FPen(std::make_unique<TppPen>()) {
  SetDataType(dtGraphic);
}

// A null brush leaves the current one unchanged. Otherwise the owned brush takes its values
// through Assign, and the pointer passed in is not kept.
void TppDrawShape::SetBrush(const TBrush* V) {
  if (V) FBrush->Assign(*V);
}

void TppDrawShape::SetPen(const TPen* V) {
  if (V) FPen->Assign(*V);
}

bool TppDrawShape::IsEqual(const TppDrawCommand& Other) const {
  const auto* O = dynamic_cast<const TppDrawShape*>(&Other);
  // The cast fails for any non-shape, so a shape never equals another kind of command. Brush and
  // pen are compared by color, style and width, not by identity.
  return O && TppDrawCommand::IsEqual(Other) && FBrush->Color() == O->FBrush->Color() &&
         FBrush->Style() == O->FBrush->Style() && FPen->Color() == O->FPen->Color() &&
         FPen->Style() == O->FPen->Style() && FPen->Width() == O->FPen->Width() && FShapeType == O->FShapeType &&
         FXCornerRound == O->FXCornerRound && FYCornerRound == O->FYCornerRound;
}

void TppDrawShape::Assign(const TPersistent* Source) {
  // The base fields are copied for any source. A source that is not a shape stops after that and
  // leaves the shape's own fields as they were.
  TppDrawCommand::Assign(Source);
  const auto* S = dynamic_cast<const TppDrawShape*>(Source);
  if (!S) return;
  FShapeType = S->FShapeType;
  FXCornerRound = S->FXCornerRound;
  FYCornerRound = S->FYCornerRound;
  FBrush->Assign(*S->FBrush);
  FPen->Assign(*S->FPen);
}

// ---- lines

const TClassInfo& TppDrawLine::StaticClassInfo() {
  using C = TppDrawLine;
  static const TClassInfo Info = TClassDef<C>("TppDrawLine", &TppDrawCommand::StaticClassInfo())
                                     .Prop("LinePosition", &C::LinePosition, &C::SetLinePosition)
                                     .Default(lpTop)
                                     .Prop("LineStyle", &C::LineStyle, &C::SetLineStyle)
                                     .Default(lsSingle)
                                     .Prop("Pen", &C::Pen, &C::SetPen)
                                     .Prop("Weight", &C::Weight, &C::SetWeight);
  return Info;
}

TppDrawLine::TppDrawLine(TComponent* AOwner) : TppDrawCommand(AOwner), FPen(std::make_unique<TppPen>()) {
  SetDataType(dtGraphic);
}

void TppDrawLine::SetPen(const TPen* V) {
  if (V) FPen->Assign(*V);
}

bool TppDrawLine::IsEqual(const TppDrawCommand& Other) const {
  const auto* O = dynamic_cast<const TppDrawLine*>(&Other);
  // Besides the base fields, only position, style and the pen's color, style and width decide
  // equality.
  return O && TppDrawCommand::IsEqual(Other) && FLinePosition == O->FLinePosition && FLineStyle == O->FLineStyle &&
         FPen->Color() == O->FPen->Color() && FPen->Style() == O->FPen->Style() && FPen->Width() == O->FPen->Width();
}

void TppDrawLine::Assign(const TPersistent* Source) {
  // As with shapes, a non-line source copies only the base fields.
  TppDrawCommand::Assign(Source);
  const auto* S = dynamic_cast<const TppDrawLine*>(Source);
  if (!S) return;
  FLinePosition = S->FLinePosition;
  FLineStyle = S->FLineStyle;
  FPen->Assign(*S->FPen);
  FWeight = S->FWeight;
}

// ---- images

const TClassInfo& TppDrawImage::StaticClassInfo() {
  using C = TppDrawImage;
  static const TClassInfo Info =
      TClassDef<C>("TppDrawImage", &TppDrawCommand::StaticClassInfo())
          .Prop("Center", &C::Center, &C::SetCenter)
          .Default(0)
          .Prop("DirectDraw", &C::DirectDraw, &C::SetDirectDraw)
          .Default(0)
          .Prop("ImageName", &C::ImageName, &C::SetImageName)
          .Prop("MaintainAspectRatio", &C::MaintainAspectRatio, &C::SetMaintainAspectRatio)
          .Default(0)
          .Prop("Picture", &C::Picture, [](C& S, TppPicture* P) { S.SetPicture(P); })
          .Prop("Scale", &C::Scale, &C::SetScale)
          .Default(0)
          .Prop("Stretch", &C::Stretch, &C::SetStretch)
          .Default(0)
          .Prop("Transparent", &C::Transparent, &C::SetTransparent)
          .Default(0);
  return Info;
}

// The picture wrapper exists from construction, so GetAsBitmap, Assign and SetPicture can
// dereference FPicture directly.
TppDrawImage::TppDrawImage(TComponent* AOwner) : TppDrawCommand(AOwner), FPicture(std::make_unique<TppPicture>()) {
  SetDataType(dtGraphic);
}

TppDrawImage::~TppDrawImage() { BeforeDestruction(); }

void TppDrawImage::SetPicture(const TppPicture* V) {
  // A null picture is ignored; otherwise the inner TPicture goes to the overload that copies it.
  if (V) SetPicture(V->Picture());
}

void TppDrawImage::SetPicture(const TPicture& V) {
  // Every bitmap of the platform is device-independent already: a copy is all it takes.
  FPicture->Picture().Assign(V);
}

// Returns null for no graphic, an empty one, a metafile or an icon, and when decoding throws.
// Decoded pixels at the asked size come first; otherwise a graphic that is itself a bitmap is
// returned as it is.
std::shared_ptr<const TBitmap> TppDrawImage::GetAsBitmap(int Width, int Height) {
  TGraphic* G = FPicture->Graphic();
  if (!G || G->Empty() || dynamic_cast<TMetafile*>(G) || dynamic_cast<TIcon*>(G)) return nullptr;
  try {
    // Drawn from the cache's pixels as they are: a copy of them would take the budget twice.
    if (std::shared_ptr<const TBitmap> Decoded = G->DecodedPixels(Width, Height)) return Decoded;
    // The aliasing constructor with an empty owner points at B but owns nothing. The picture keeps
    // ownership, and the pointer is valid only while the picture holds that graphic.
    if (auto* B = dynamic_cast<TBitmap*>(G)) return std::shared_ptr<const TBitmap>(std::shared_ptr<const TBitmap>(), B);
  } catch (...) {
  }
  return nullptr;
}

void TppDrawImage::Assign(const TPersistent* Source) {
  TppDrawCommand::Assign(Source);
  const auto* S = dynamic_cast<const TppDrawImage*>(Source);
  if (!S) return;
  FCenter = S->FCenter;
  FDirectDraw = S->FDirectDraw;
  FMaintainAspectRatio = S->FMaintainAspectRatio;
  FScale = S->FScale;
  FStretch = S->FStretch;
  FTransparent = S->FTransparent;
  FImageName = S->FImageName;
  // The picture goes through SetPicture, so the source's graphic is assigned into this command's
  // own picture rather than shared.
  SetPicture(S->FPicture.get());
}

// ---- routines

double MicronsToInches(int32_t Value) { return ConvertFromMicrons(Value, utInches, 0, nullptr); }

// Builds a logical font from a canvas font and an angle in degrees.
TLogFont CreateRotatedFont(const TFont& Font, int Angle) {
  TLogFont F;
  // A size or angle read from an archive may be absurd; the font stays a font.
  const long double Height = Round(static_cast<long double>(Font.Size()) * Font.PixelsPerInch() / 72);
  F.Height = -static_cast<int>(std::clamp<long double>(Height, -ppMaxFontHeight, ppMaxFontHeight));
  F.Width = 0;
  // Escapement is in tenths of a degree. Angle 450 gives 90, which gives 900; since % keeps the
  // sign, -90 gives -900.
  F.Escapement = F.Orientation = (Angle % 360) * 10;
  F.CharSet = DEFAULT_CHARSET;
  // A logical font holds at most 31 characters of its face name.
  std::string_view Name = Font.Name();
  size_t End = 0;
  // Counts characters, not bytes, with NextUtf8, so a multi-byte character is never cut. End ends
  // as the byte offset after the 31st character or at the name's end.
  for (int Count = 0; End < Name.size() && Count < 31; ++Count) NextUtf8(Name, End);
  F.FaceName = std::string(Name.substr(0, End));
  // A weight of 0 leaves the font's default weight; only bold sets FW_BOLD.
  F.Weight = (Font.Style() & fsBold) ? FW_BOLD : 0;
  F.Italic = (Font.Style() & fsItalic) != 0;
  F.Underline = (Font.Style() & fsUnderline) != 0;
  F.StrikeOut = (Font.Style() & fsStrikeOut) != 0;
  return F;
}

void TextOutRotated(TCanvas& Canvas, const TFont& Font, int X, int Y, const std::string& Text, int Angle) {
  // A clear brush keeps the text's background from painting over what lies below. The guard
  // restores the brush style and refreshes the canvas on every exit, including the early return
  // and a throwing TextOut.
  const TBrushStyle BrushStyle = Canvas.Brush().Style();
  // The canvas's own font is selected again by its next drawing call.
  TFinally Restore([&] {
    Canvas.Refresh();
    Canvas.Brush().SetStyle(BrushStyle);
  });
  Canvas.Brush().SetStyle(bsClear);
  // RequiredState makes the handle exist before the rotated font is selected into it.
  Canvas.RequiredState();
  if (!Canvas.Handle()) return;
  Canvas.Handle()->SelectFont(CreateRotatedFont(Font, Angle));
  Canvas.TextOut(X, Y, Text);
}

// ---- the unit

namespace {
// One list serves both registration and unregistration, so the two stay the same seven classes.
#define PP_DRAW_COMMAND_CLASSES                                                                              \
  {&TppDrawText::StaticClassInfo(), &TppDrawVariable::StaticClassInfo(), &TppDrawVar::StaticClassInfo(),     \
   &TppDrawCalc::StaticClassInfo(), &TppDrawShape::StaticClassInfo(), &TppDrawLine::StaticClassInfo(),       \
   &TppDrawImage::StaticClassInfo()}
}  // namespace

// The classes are registered before the RTTI class. FinalizeDrawCommandUnit undoes the two steps
// in reverse order.
void InitializeDrawCommandUnit() {
  RegisterPPClasses(PP_DRAW_COMMAND_CLASSES);
  TraRTTIClassRegistry::RegisterRTTIClass(TraTppDrawTextRTTI());
}

void FinalizeDrawCommandUnit() {
  TraRTTIClassRegistry::UnregisterRTTIClass(TraTppDrawTextRTTI());
  UnregisterPPClasses(PP_DRAW_COMMAND_CLASSES);
}
