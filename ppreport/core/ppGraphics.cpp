/*
 * Persistent wrappers for font, pen, brush, picture, icon and border, with their streamed
 * properties. Pen, brush, picture and icon register under the platform class names. Picture and
 * icon stream their contents as a binary Data property, which is written only when not empty. A
 * picture's Data holds a one-byte name length, the graphic's class name, then the graphic's own
 * bytes; reading finds the class by that name. Each border setter brackets its change with
 * Changing and Changed, and AdjustTextOrigin moves a text origin inward by the border's weight.
 */
#include "ppreport/core/ppGraphics.h"

#include <algorithm>
#include <limits>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppGraphicTypes.h"
#include "ppreport/core/ppMeasuringCanvas.h"
#include "ppreport/core/ppUnits.h"

const TClassInfo& TppFont::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppFont>("TppFont", &TFont::StaticClassInfo());
  return Info;
}

const TClassInfo& TppPen::StaticClassInfo() {
  // Registered under the name TPen, defaulting to black, solid and width 1.
  static const TClassInfo Info = TClassDef<TppPen>("TPen", &TPersistent::StaticClassInfo())
                                     .Prop("Color", &TppPen::Color, &TppPen::SetColor)
                                     .Default(clBlack)
                                     .Prop("Style", &TppPen::Style, &TppPen::SetStyle)
                                     .Default(psSolid)
                                     .Prop("Width", &TppPen::Width, &TppPen::SetWidth)
                                     .Default(1);
  return Info;
}

void TppPen::Assign(const TPersistent* Source) {
  // A TPen source copies through the typed overload, and any other source falls to the generic
  // one.
  if (const auto* P = dynamic_cast<const TPen*>(Source))
    TPen::Assign(*P);
  else
    TPen::Assign(Source);
}

const TClassInfo& TppBrush::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppBrush>("TBrush", &TPersistent::StaticClassInfo())
                                     .Prop("Color", &TppBrush::Color, &TppBrush::SetColor)
                                     .Default(clWhite)
                                     .Prop("Style", &TppBrush::Style, &TppBrush::SetStyle)
                                     .Default(bsSolid);
  return Info;
}

void TppBrush::Assign(const TPersistent* Source) {
  if (const auto* B = dynamic_cast<const TBrush*>(Source))
    TBrush::Assign(*B);
  else
    TBrush::Assign(Source);
}

const TClassInfo& TppPicture::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPicture>("TPicture", &TPersistent::StaticClassInfo());
  return Info;
}

void TppPicture::Assign(const TPersistent* Source) {
  // Only another TppPicture copies its picture here; anything else goes to the generic Assign.
  if (const auto* P = dynamic_cast<const TppPicture*>(Source))
    FPicture.Assign(P->FPicture);
  else
    TPersistent::Assign(Source);
}

void TppPicture::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // Reading throws EReadError on a short read, or on an unknown class or one without a factory.
  // The picture's graphic is replaced only after the new graphic has loaded, so a failed read
  // leaves it as it was.
  Filer->DefineBinaryProperty(
      "Data",
      [this](TStream& S) {
        uint8_t Length = 0;
        if (S.Read(&Length, 1) != 1) throw EReadError(SReadError);
        std::string Name(Length, '\0');
        if (Length > 0 && S.Read(Name.data(), Length) != Length) throw EReadError(SReadError);
        const TGraphicClass* Class = GraphicClasses::FindByClassName(Name);
        if (!Class || !Class->Create) throw EReadError(SInvalidPropertyValue);
        std::unique_ptr<TGraphic> G = Class->Create();
        G->LoadFromStream(S);
        FPicture.SetGraphic(std::move(G));
      },
      [this](TStream& S) {
        const std::string Name = FPicture.Graphic()->ClassName();
        const auto Length = static_cast<uint8_t>(Name.size());
        S.WriteBuffer(&Length, 1);
        S.WriteBuffer(Name.data(), Length);
        FPicture.Graphic()->SaveToStream(S);
      },
      !FPicture.Empty());
}

const TClassInfo& TppIcon::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppIcon>("TIcon", &TPersistent::StaticClassInfo());
  return Info;
}

// A null icon clears to an empty one.
void TppIcon::SetIcon(const TIcon* Value) { FIcon = Value ? *Value : TIcon(); }

void TppIcon::Assign(const TPersistent* Source) {
  if (const auto* I = dynamic_cast<const TppIcon*>(Source))
    FIcon = I->FIcon;
  else
    TPersistent::Assign(Source);
}

void TppIcon::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Data",
      [this](TStream& S) {
        // The icon loads into a local first, so a load that throws leaves FIcon unchanged.
        TIcon Read;
        Read.LoadFromStream(S);
        FIcon = std::move(Read);
      },
      [this](TStream& S) { FIcon.SaveToStream(S); }, !FIcon.Empty());
}

const TClassInfo& TppBorder::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppBorder>("TppBorder", &TPersistent::StaticClassInfo())
          .SetProp<TppBorderPositionType>("BorderPositions", &TppBorder::BorderPositions,
                                          &TppBorder::SetBorderPositions)
          .Default(0)
          .Prop("Color", &TppBorder::Color, &TppBorder::SetColor)
          .Default(clBlack)
          .Prop("Style", &TppBorder::Style, &TppBorder::SetStyle)
          .Default(psSolid)
          // Setting the sides sets Visible as well: stored only where it says otherwise, so that a
          // border hidden with its sides kept reads back hidden.
          .Prop("Visible", &TppBorder::Visible, &TppBorder::SetVisible)
          .NoDefault()
          .Stored([](const TppBorder& B) { return B.Visible() != (B.BorderPositions() != 0); })
          .Prop("Weight", &TppBorder::Weight, &TppBorder::SetWeight);
  return Info;
}

void TppBorder::SetBorderPositions(TppBorderPositions Value) {
  Changing("Border.Positions");
  // The old sides are kept, and Visible follows whether any side is set.
  FPreviousPositions = FBorderPositions;
  FBorderPositions = Value;
  FVisible = Value != 0;
  Changed();
}

void TppBorder::SetColor(TColor Value) {
  Changing("Border.Color");
  FColor = Value;
  Changed();
}

void TppBorder::SetStyle(TPenStyle Value) {
  Changing("Border.Style");
  FStyle = Value;
  Changed();
}

void TppBorder::SetVisible(bool Value) {
  Changing("Border.Visible");
  FVisible = Value;
  Changed();
}

void TppBorder::SetWeight(float Value) {
  Changing("Border.Weight");
  FWeight = Value;
  Changed();
}

void TppBorder::Assign(const TPersistent* Source) {
  const auto* B = dynamic_cast<const TppBorder*>(Source);
  if (!B) {
    TPersistent::Assign(Source);
    return;
  }
  // Order matters: SetBorderPositions sets Visible from the sides, then SetVisible overwrites it
  // with the source's, so a hidden border with sides copies as hidden.
  SetBorderPositions(B->BorderPositions());
  SetColor(B->Color());
  SetStyle(B->Style());
  SetVisible(B->Visible());
  SetWeight(B->Weight());
}

// The weight is kept in points; this gives thousandths of a millimetre, and GetspWeight gives
// screen pixels.
int32_t TppBorder::GetmmWeight() const { return PointsToMicrons(FWeight); }

int TppBorder::GetspWeight() const { return PointsToScreenPixels(FWeight); }

TPoint TppBorder::AdjustTextOrigin(const TppBorder& Border, int Angle, const IppPrinterResolution* Printer, int Y,
                                   int X) {
  // With a printer, E and D come from its horizontal and vertical pixels per inch; without one,
  // both are the screen weight. Note that Y is passed before X.
  int E, D;
  if (Printer) {
    const TPoint Ppi = Printer->GetPixelsPerInch();
    E = PointsToPixels(Border.Weight(), Ppi.X);
    D = PointsToPixels(Border.Weight(), Ppi.Y);
  } else {
    E = D = Border.GetspWeight();
  }
  // The side a text at that angle starts from, horizontally and vertically.
  const bool FromRight = Angle > 90 && Angle <= 270;
  // At angle 0, neither flag is set, so a left side shifts X right by E and a top side shifts Y
  // down by D. At 180, both are set, so a right side and a bottom side move the origin back. At
  // 90, only FromBottom holds.
  const bool FromBottom = Angle > 0 && Angle <= 180;
  // A weight read from a template may be absurd; the origin stays a coordinate.
  auto Moved = [](int V, int64_t By) {
    // The sum is taken in 64 bits and clamped, so an extreme weight cannot overflow int.
    return static_cast<int>(std::clamp<int64_t>(V + By, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  TPoint Origin{X, Y};
  if (!FromRight && Border.Has(bpLeft)) Origin.X = Moved(Origin.X, E);
  if (FromRight && Border.Has(bpRight)) Origin.X = Moved(Origin.X, -int64_t(E));
  if (FromBottom && Border.Has(bpBottom)) Origin.Y = Moved(Origin.Y, -int64_t(D));
  if (!FromBottom && Border.Has(bpTop)) Origin.Y = Moved(Origin.Y, D);
  return Origin;
}

void InitializeGraphicsUnit() { RegisterPPClasses({&TppFont::StaticClassInfo()}); }

void FinalizeGraphicsUnit() {
  // The measuring bitmap is released before the font class is unregistered.
  ppReleaseMeasuringBitmap();
  UnregisterPPClasses({&TppFont::StaticClassInfo()});
}
