// The control base (placement on the page, the one-byte page record), the label, and the class
// records and start-up of the text and graphic controls.
#include "ppreport/generation/ppCtrls.h"

#include "platform/classes/Filer.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppLanguageModule.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppGenConsts.h"
#include "ppreport/generation/ppShapes.h"
#include "ppreport/generation/ppStrtch.h"

namespace {

// The region a control lies in, when it is a generating one.
TppStretchable* ParentRegion(const TppComponent& C) {
  // Null when the control has no region or its region is not a TppStretchable. Callers then use
  // the band instead.
  return dynamic_cast<TppStretchable*>(static_cast<TppComponent*>(C.Region()));
}

}  // namespace

// ---- TppCustomComponent

TppCustomComponent::TppCustomComponent(TComponent* AOwner) : TppComponent(AOwner) { SetCacheRecordSize(1); }

TppCustomComponent::~TppCustomComponent() { BeforeDestruction(); }

// A stretchable region's overflow decides for a control inside it. Otherwise the band's does, and
// with neither a region nor a band the answer is false.
bool TppCustomComponent::ParentOverFlow() const {
  if (const TppStretchable* R = ParentRegion(*this)) return R->OverFlow();
  return Band() && Band()->OverFlow();
}

// Only a band of dynamic print height can grow. Inside such a band, a region decides by its
// Stretch setting; with no region, the band alone decides.
bool TppCustomComponent::ParentCanStretch() const {
  if (!Band() || Band()->PrintHeight() != phDynamic) return false;
  const TppStretchable* R = ParentRegion(*this);
  return !R || R->Stretch();
}

// ReprintOnOverFlow marks the control for drawing before OnPrint runs, so the handler sees it
// marked. A control that is neither visible nor marked still gets its OnPrint, and is marked when
// the handler makes it visible.
void TppCustomComponent::Generate() {
  if (ReprintOnOverFlow() && ParentOverFlow()) MarkForDrawing();
  if (!Visible() && !DrawComponent()) {
    DoOnPrint();
    if (Visible()) SetDrawComponent(true);  // the handler showed it
  } else {
    DoOnPrint();
  }
  if (DrawComponent() && Visible()) {
    CalcPrintPosition();
    // GenerationComplete stays false, so the engine calls Generate again.
    if (OutOfSpace()) return;  // generated again on the next page
  }
  SetGenerationComplete(true);
}

// Only custom bands are handled. Any other band, or none, leaves the position as it was.
void TppCustomComponent::CalcPrintPosition() {
  // Once an object a record: the class table answers what a dynamic cast would, for less.
  TppBand* Mine = Band();
  if (!Mine || !Mine->InheritsFrom(TppCustomBand::StaticClassInfo())) return;
  auto* B = static_cast<TppCustomBand*>(Mine);
  // Left always comes from the band's print rectangle, even inside a region. Top inside a region
  // is the control's designed offset from the region's top, added to the region's print top.
  const int32_t Left = B->GetPrintRect().Left + mmLeft();
  int32_t Height = mmHeight();
  const TppComponent* Shifter = nullptr;
  int32_t Growth = 0, Current, Bottom, Adjustment, Top;
  bool Partial;
  if (const TppStretchable* R = ParentRegion(*this)) {
    Current = R->CurrentPosition();
    Bottom = R->PageBottom();
    Partial = R->PartialGeneration();
    Adjustment = R->PartialAdjustment();
    Top = mmTop() - R->mmTop() + R->PrintRect().Top;
    if (R->SpaceUsed() > 0) {
      Shifter = R->MaxStretchable();
      Growth = R->SpaceUsed() - R->mmHeight();
    }
  } else {
    Current = B->GetCurrentPosition();
    Bottom = B->GetPageBottom();
    Partial = B->GetPartialGeneration();
    Adjustment = B->GetPartialAdjustment();
    Top = B->GetPrintRect().Top + mmTop();
    if (B->GetSpaceUsed() > 0) {
      Shifter = B->GetMaxStretchable();
      Growth = B->GetSpaceUsed() - B->mmHeight();
    }
  }
  // On a page continuing a partial generation, the part already printed on the page before is
  // taken off the top.
  if (Partial) Top -= Adjustment;
  if (GetShiftWithParent()) {
    // Keeps the designed gap below the lowest stretchable.
    if (Shifter)
      Top = Shifter->PrintRect().Top + Shifter->SpaceUsed() + (mmTop() - (Shifter->mmTop() + Shifter->mmHeight()));
    else
      Top += Growth;
  }
  if (StretchWithParent()) {
    // Example: Top 50000 and Current 80000 give Height 30000. If Bottom is 70000, the next line
    // cuts it to 20000.
    if (Top < Current) Height = Current - Top;
    if (Top < Bottom && Bottom < Top + Height) Height = Bottom - Top;
  }
  // A fixed band never runs out of space here; the control is placed even past Bottom. One unit
  // past Bottom is tolerated.
  if (ParentCanStretch() && Top + Height > Bottom + 1) {
    SetOutOfSpace(true);
    return;
  }
  SetPrintRect({Left, Top, Left + mmWidth(), Top + Height});
  SetSpaceUsed(Height);
  // UpdateDrawState may set SpaceUsed to 0. The rectangle is then re-cut so that its bottom
  // follows SpaceUsed.
  UpdateDrawState();
  TRect R = PrintRect();
  R.Bottom = R.Top + SpaceUsed();
  SetPrintRect(R);
}

void TppCustomComponent::SaveToCache(int Page) {
  // One byte per page, matching the record size set in the constructor: just the draw flag.
  const uint8_t Record = DrawComponent() ? 1 : 0;
  WriteRecord(Page, Record);
}

void TppCustomComponent::RestoreFromCache(int Page) {
  uint8_t Record = 0;
  // When no record is read for the page, the draw flag keeps its current value.
  if (ReadRecord(Page, Record)) SetDrawComponent(Record != 0);
}

void TppCustomComponent::DefineProperties(TFiler* Filer) {
  TppComponent::DefineProperties(Filer);
  // Old streams: the two band-relative options before anchors and parent stretching had names.
  Filer->DefineProperty("ShiftWithBand", [this](TReader& R) { SetShiftWithParent(R.ReadBoolean()); }, nullptr, false);
  Filer->DefineProperty("StretchWithBand", [this](TReader& R) { SetStretchWithParent(R.ReadBoolean()); }, nullptr,
                        false);
}

// ---- TppLabel

TppLabel::TppLabel(TComponent* AOwner) : TppCustomText(AOwner) { SetDefaultProp("Caption", 0); }

TppLabel::~TppLabel() { BeforeDestruction(); }

std::string TppLabel::GetDefaultPropHint() const {
  // The hint comes from language string 119 when the modules are loaded and give a non-empty text;
  // otherwise the built-in text is used.
  if (ppResourceManager().ModulesLoaded()) {
    std::string Text = LanguageString(119);
    if (!Text.empty()) return Text;
  }
  return SppHintLabelCaption;
}

void TppLabel::SetUserName(const std::string& Value) {
  const std::string Old = GetUserName();
  TppCustomText::SetUserName(Value);
  // The caption follows only an actual rename made outside loading, so a streamed caption is kept
  // as read. A caption that differed from the old name stays unchanged.
  if (GetUserName() == Old || IsReadingOrLoading()) return;
  if (Caption() == Old) SetCaption(GetUserName());
}

// ---- class records

const TClassInfo& TppCustomComponent::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppCustomComponent>("TppCustomComponent", &TppComponent::StaticClassInfo());
  return Info;
}

const TClassInfo& TppCustomText::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppCustomText>("TppCustomText", &TppCustomComponent::StaticClassInfo());
  return Info;
}

const TClassInfo& TppLabel::StaticClassInfo() {
  using C = TppLabel;
  // Left, Top, Width and Height are published but marked not stored, so no stream carries them
  // under these names.
  static const TClassInfo Info =
      TClassDef<C>("TppLabel", &TppCustomText::StaticClassInfo())
          .SetProp<TppAnchorType>("Anchors", &C::Anchors, &C::SetAnchors)
          .Default(ppAnchorLeft | ppAnchorTop)
          .Prop("Angle", &C::Angle, &C::SetAngle)
          .Default(0)
          .Prop("AutoSize", &C::AutoSize, &C::SetAutoSize)
          .Default(1)
          .Prop("Border", &C::Border, &C::SetBorder)
          .Prop("Caption", &C::Caption, &C::SetCaption)
          .Prop("CharWrap", &C::CharWrap, &C::SetCharWrap)
          .Default(0)
          .Prop("Color", &C::Color, &C::SetColor)
          .Default(clWhite)
          .Prop("Font", &C::Font, &C::SetFont)
          .Prop("Height", &C::GetHeight, &C::SetHeight)
          .Stored(false)
          .Prop("Left", &C::GetLeft, &C::SetLeft)
          .Stored(false)
          .Prop("Top", &C::GetTop, &C::SetTop)
          .Stored(false)
          .Prop("Width", &C::GetWidth, &C::SetWidth)
          .Stored(false)
          .Event("OnDrawCommandClick", &C::OnDrawCommandClick)
          .Event("OnDrawCommandCreate", &C::OnDrawCommandCreate)
          .Event("OnGetText", &C::OnGetText)
          .Event("OnPrint", &C::OnPrint)
          .Prop("ReprintOnOverFlow", &C::ReprintOnOverFlow, &C::SetReprintOnOverFlow)
          .Default(0)
          .Prop("Save", &C::Save, &C::SetSave)
          .Default(0)
          .Prop("SaveLength", &C::SaveLength, &C::SetSaveLength)
          .Default(0)
          .Prop("SaveOrder", &C::SaveOrder, &C::SetSaveOrder)
          .Default(-1)
          .Prop("TextAlignment", &C::TextAlignment, &C::SetTextAlignment)
          .Default(taLeftJustified)
          .Prop("Transparent", &C::Transparent, &C::SetTransparent)
          .Default(0)
          .Prop("Visible", &C::Visible, &C::SetVisible)
          .Default(1)
          .Prop("WordWrap", &C::WordWrap, &C::SetWordWrap)
          .Default(0);
  return Info;
}
