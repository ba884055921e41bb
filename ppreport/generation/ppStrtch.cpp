/*
 * Implements the report objects that grow to fit their content, keep their content together on one
 * page and shift below another such object. The property setters keep these options mutually
 * exclusive: stretching drops a bottom anchor, and reprinting on overflow, stretching with the
 * parent or shifting with the parent each cancel both stretching and shifting below another.
 * During generation, CalcPrintPosition places the object below the object it shifts after, inside
 * its parent stretchable region or in its band, and Generate sizes it and generates its content.
 * GenerateShifters then runs the objects shifted below it and grows the object to cover them.
 * BeginGeneration, EndGeneration, Init and the per-page cache records carry the shifter progress
 * from one page to the next.
 */
#include "ppreport/generation/ppStrtch.h"

#include <algorithm>
#include <limits>

#include "platform/classes/Filer.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppLanguageModule.h"
#include "ppreport/core/ppReaderUtils.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppCompUtils.h"
#include "ppreport/generation/ppGenConsts.h"

namespace {

// Answers the loaded language module's string N, falling back to the built-in text when no modules
// are loaded or the module's string is empty.
std::string ModuleText(int N, const char* Ours) {
  if (ppResourceManager().ModulesLoaded()) {
    std::string Text = LanguageString(N);
    if (!Text.empty()) return Text;
  }
  return Ours;
}

}  // namespace

// Publishes KeepTogether and Stretch, both defaulting to false.
const TClassInfo& TppStretchable::StaticClassInfo() {
  using S = TppStretchable;
  static const TClassInfo Info = TClassDef<S>("TppStretchable", &TppComponent::StaticClassInfo())
                                     .Prop("KeepTogether", &S::KeepTogether, &S::SetKeepTogether)
                                     .Default(0)
                                     .Prop("Stretch", &S::Stretch, &S::SetStretch)
                                     .Default(0);
  return Info;
}

// Sizes the per-page cache so TppStretchableCacheRecord fits; objects start without auto size.
TppStretchable::TppStretchable(TComponent* AOwner) : TppComponent(AOwner) {
  SetCacheRecordSize(sizeof(TppStretchableCacheRecord));
  AssignAutoSize(false);
  SetspWidth(185);
  SetspHeight(89);
}

TppStretchable::~TppStretchable() { BeforeDestruction(); }

// While reading or loading, the setters skip their cross-property fix-ups, so the stored values
// load unchanged.
bool TppStretchable::Adjusting() const { return IsReadingOrLoading(); }

void TppStretchable::Changed() {
  PropertyChanged();
  InvalidateLayout();
}

TppCustomBand* TppStretchable::GenerationBand() const { return dynamic_cast<TppCustomBand*>(Band()); }

// Null when the region is absent or is not a stretchable.
TppStretchable* TppStretchable::ParentStretchable() const {
  return dynamic_cast<TppStretchable*>(static_cast<TppComponent*>(Region()));
}

// ---- properties

void TppStretchable::SetStretch(bool Value) {
  // Stretch cannot be turned off while other objects shift below this one.
  if (Value == FStretch) return;
  // An object that others shift below keeps growing: its shifters print at its printed bottom.
  if (!Value && !FShifters.empty()) return;
  FStretch = Value;
  // Turning stretch on goes through the base setters: it swaps a bottom anchor for a top one and
  // clears reprint-on-overflow and stretch-with-parent. A parent region that does not stretch is
  // made to stretch; otherwise, when there is no parent or it already stretches, a static band
  // becomes dynamic.
  if (Value && !Adjusting()) {
    if (Anchors() & ppAnchorBottom) TppComponent::SetAnchors((Anchors() & ~ppAnchorBottom) | ppAnchorTop);
    TppComponent::SetReprintOnOverFlow(false);
    TppComponent::SetStretchWithParent(false);
    if (TppStretchable* P = ParentStretchable(); P && !P->Stretch())
      P->SetStretch(true);
    else if (Band() && Band()->PrintHeight() == phStatic)
      Band()->SetPrintHeight(phDynamic);
  }
  Changed();
}

void TppStretchable::SetKeepTogether(bool Value) {
  FKeepTogether = Value;
  Changed();
}

void TppStretchable::SetShiftRelativeTo(TppStretchable* Value) {
  if (Value == FShiftRelativeTo) return;
  // Rejected targets raise EInvalidPropertyError; the link moves from the old target's shifter
  // list to the new one's, which makes the new target stretch.
  if (!ppValidShiftRelativeTo(*this, Value)) throw EInvalidPropertyError(ModuleText(342, SppShiftRelativeToInvalid));
  if (FShiftRelativeTo) FShiftRelativeTo->RemoveShifter(this);
  FShiftRelativeTo = Value;
  if (Value) Value->AddShifter(this);
  TppComponent::SetReprintOnOverFlow(false);
  TppComponent::SetShiftWithParent(false);
  TppComponent::SetStretchWithParent(false);
  Changed();
}

void TppStretchable::AddShifter(TppStretchable* Object) {
  // Null and duplicates are ignored; the notify link makes the shifter's removal reach Notify.
  if (!Object || std::find(FShifters.begin(), FShifters.end(), Object) != FShifters.end()) return;
  FShifters.push_back(Object);
  if (!FStretch) SetStretch(true);
  AddNotify(Object);
}

void TppStretchable::RemoveShifter(TppStretchable* Object) {
  auto It = std::find(FShifters.begin(), FShifters.end(), Object);
  if (It == FShifters.end()) return;
  FShifters.erase(It);
  // Also drops the shifter from the printed shifters, whose key is the z order.
  for (auto P = FPrintedShifters.begin(); P != FPrintedShifters.end();)
    P = P->second == Object ? FPrintedShifters.erase(P) : std::next(P);
  RemoveNotify(Object);
}

// Microns, stored by DefineProperties; each offset setter re-lays out.
void TppStretchable::SetmmBottomOffset(int32_t Value) {
  FBottomOffset = Value;
  Changed();
}

void TppStretchable::SetmmOverFlowOffset(int32_t Value) {
  FOverFlowOffset = Value;
  Changed();
}

void TppStretchable::SetmmStopPosition(int32_t Value) {
  FStopPosition = Value;
  Changed();
}

void TppStretchable::SetAnchors(TppAnchors Value) {
  // Stretching and a bottom anchor exclude each other, so such a request is dropped whole.
  if (FStretch && (Value & ppAnchorBottom)) return;  // a growing object keeps its top
  // Anchored to the bottom it shifts with its parent, which excludes shifting below another.
  if ((Value & ppAnchorBottom) && FShiftRelativeTo && !Adjusting()) SetShiftRelativeTo(nullptr);
  TppComponent::SetAnchors(Value);
}

void TppStretchable::SetReprintOnOverFlow(bool Value) {
  // Each of these three options excludes shifting below another and stretching.
  if (Value && !Adjusting()) {
    SetShiftRelativeTo(nullptr);
    SetStretch(false);
  }
  TppComponent::SetReprintOnOverFlow(Value);
}

void TppStretchable::SetStretchWithParent(bool Value) {
  if (Value && !Adjusting()) {
    SetShiftRelativeTo(nullptr);
    SetStretch(false);
  }
  TppComponent::SetStretchWithParent(Value);
}

void TppStretchable::SetShiftWithParent(bool Value) {
  if (Value && !Adjusting()) {
    SetShiftRelativeTo(nullptr);
    SetStretch(false);
  }
  TppComponent::SetShiftWithParent(Value);
}

void TppStretchable::SetRegion(TppComponent* NewRegion) {
  if (NewRegion == Region()) return;
  TppComponent::SetRegion(NewRegion);
  // A new region cuts this object's shift link, and the parent's link when the parent shifts below
  // this object.
  if (Adjusting()) return;
  if (FShiftRelativeTo) SetShiftRelativeTo(nullptr);
  if (TppStretchable* R = ParentStretchable(); R && R->FShiftRelativeTo == this) R->SetShiftRelativeTo(nullptr);
}

void TppStretchable::SetBand(TppBand* NewBand) {
  if (NewBand == Band()) return;
  TppComponent::SetBand(NewBand);
  if (Adjusting() || HasState(csDestroying)) return;
  if (FShiftRelativeTo && FShiftRelativeTo->Band() != NewBand) SetShiftRelativeTo(nullptr);
  // Iterates a copy: each SetShiftRelativeTo(nullptr) calls RemoveShifter on this object, which
  // erases from FShifters. Links to objects in another band are cut.
  for (const std::vector<TppStretchable*> Shifters = FShifters; TppStretchable* S : Shifters)
    if (S->Band() != NewBand) S->SetShiftRelativeTo(nullptr);
}

void TppStretchable::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  // A removed partner is forgotten as target and shifter, unless this object is itself being
  // destroyed.
  if (Operation == ppopRemove && !HasState(csDestroying)) {
    if (Partner == FShiftRelativeTo) FShiftRelativeTo = nullptr;
    auto It = std::find(FShifters.begin(), FShifters.end(), Partner);
    if (It != FShifters.end()) {
      FShifters.erase(It);
      for (auto P = FPrintedShifters.begin(); P != FPrintedShifters.end();)
        P = P->second == Partner ? FPrintedShifters.erase(P) : std::next(P);
    }
  }
  TppComponent::Notify(Partner, Operation);
}

void TppStretchable::BoundsChanged() {
  TppComponent::BoundsChanged();
  // Only a stretching object at design time, not during printing, re-lays out on a bounds change.
  if (Designing() && !IsReportPrinting() && Band() && !Adjusting() && FStretch) InvalidateLayout();
}

void TppStretchable::DefineProperties(TFiler* Filer) {
  TppComponent::DefineProperties(Filer);
  // With no ancestor, the values are compared against nothing.
  const auto* Anc = dynamic_cast<const TppStretchable*>(Filer->Ancestor());
  TppHReaderUtils::DefineMicrons(*Filer, "mmBottomOffset", FBottomOffset, Anc ? &Anc->FBottomOffset : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmOverFlowOffset", FOverFlowOffset, Anc ? &Anc->FOverFlowOffset : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmStopPosition", FStopPosition, Anc ? &Anc->FStopPosition : nullptr);
}

// ---- layout questions

bool TppStretchable::IsContainerDynamic() const {
  // Dynamic only in a dynamic band, and only when any parent stretchable stretches too.
  if (!Band() || Band()->PrintHeight() != phDynamic) return false;
  const TppStretchable* P = ParentStretchable();
  return !P || P->Stretch();
}

bool TppStretchable::StopsAtPageBottom() const { return (IsContainerDynamic() && FStretch) || FStopPosition != 0; }

bool TppStretchable::KeepTogetherApplies() const {
  // Applies once per generation, and only when something is already above it: along the shift
  // chain the summed space used, otherwise a started page or space used in the band. On an empty
  // page it never applies, so the text is not moved again and again.
  if (!FKeepTogether || FKeptTogether) return false;
  if (FShiftRelativeTo) {
    int64_t Above = 0;
    for (const TppStretchable* R = FShiftRelativeTo; R; R = R->FShiftRelativeTo) Above += R->SpaceUsed();
    return Above != 0;
  }
  TppCustomBand* B = GenerationBand();
  if (!B) return false;
  TppCustomEngine* E = B->Engine();
  return (E && E->GetPageStarted()) || B->GetSpaceUsed() > 0;
}

// ---- generation

int32_t TppStretchable::CalcPrintPosition() {
  TppCustomBand* B = GenerationBand();
  // Lower stays NoLimit for an object that shifts below another, so only then is its top never
  // clamped.
  constexpr int32_t NoLimit = std::numeric_limits<int32_t>::min();
  int32_t Base = 0, Bottom = 0, Lower = NoLimit, Top = 0, Adjustment = 0, Growth = 0;
  bool Partial = false;
  const TppComponent* Lowest = nullptr;
  if (FShiftRelativeTo) {
    Base = Top = FShiftRelativeTo->FCurrentPosition;
    Bottom = B ? B->GetPageBottom() : 0;
  } else if (TppStretchable* P = ParentStretchable()) {
    Base = P->FCurrentPosition;
    Bottom = P->FPageBottom;
    Partial = P->FPartialGeneration;
    Adjustment = P->FPartialAdjustment;
    Lower = P->PrintRect().Top;
    // Parent-relative top: parent print top 10000, this mmTop 5000, parent mmTop 2000 gives 13000.
    Top = Lower + mmTop() - P->mmTop();
    if (P->SpaceUsed() > 0) {
      Lowest = P->MaxStretchable();
      // Growth is how far the container grew past its design height.
      Growth = P->SpaceUsed() - P->mmHeight();
    }
  } else if (B) {
    Base = B->GetCurrentPosition();
    Bottom = B->GetPageBottom();
    Partial = B->GetPartialGeneration();
    Adjustment = B->GetPartialAdjustment();
    Lower = B->GetPrintRect().Top;
    Top = Lower + mmTop();
    if (B->GetSpaceUsed() > 0) {
      Lowest = B->GetMaxStretchable();
      Growth = B->GetSpaceUsed() - B->mmHeight();
    }
  }
  // Partial: the part already printed is subtracted. Overflow: continues at the base (plus the
  // overflow offset unless it shifts below another). Shift with parent: keeps its design gap below
  // the lowest object's grown bottom. For example, print top 20000, used 8000, design top 1000,
  // height 3000, this mmTop 6000 give 30000.
  if (Partial)
    Top -= Adjustment;  // the part that already printed is gone from above
  else if (OverFlow() && FStopPosition == 0)
    Top = Base + (FShiftRelativeTo ? 0 : FOverFlowOffset);
  else if (GetShiftWithParent() && !FShiftRelativeTo) {
    if (Lowest && Lowest != this)
      Top = Lowest->PrintRect().Top + Lowest->SpaceUsed() + mmTop() - Lowest->mmTop() - Lowest->mmHeight();
    else
      Top += Growth;
  }
  // Never above the container's print top.
  if (Lower != NoLimit) Top = std::max(Top, Lower);
  FCurrentPosition = Top;
  // Stop 200000 under bottom 250000 with bottom offset 5000 gives 195000.
  FPageBottom = (FStopPosition != 0 && FStopPosition < Bottom ? FStopPosition : Bottom) - FBottomOffset;
  return Top;
}

void TppStretchable::Generate() {
  TppCustomBand* B = GenerationBand();
  if (!B) return;
  const TppStretchable* P = ParentStretchable();
  // Reprint-on-overflow objects draw again whenever their container overflows.
  if (ReprintOnOverFlow() && (P ? P->OverFlow() : B->GetOverFlow())) MarkForDrawing();
  DoOnPrint();
  const bool Drawn = DrawComponent() && Visible();
  // An undrawn object sits at the band's left edge with zero height.
  const int32_t Left = B->GetPrintRect().Left + (Drawn ? mmLeft() : 0);
  const int32_t Top = CalcPrintPosition();
  const bool ToBottom = StopsAtPageBottom();
  int32_t Height = 0;
  if (Drawn) {
    // A height that runs to the page bottom starts at 0 and is set by the content.
    Height = ToBottom ? 0 : mmHeight();
    bool FollowsContainer = false;
    if (StretchWithParent()) {
      const int32_t Container = P ? P->FCurrentPosition : B->GetCurrentPosition();
      if (Top < Container) {
        Height = Container - Top;
        FollowsContainer = true;
      }
    }
    // A height that follows the container stops at the page bottom. An object of its own height in
    // a container that grows is not cut: it does not fit (below) and goes on in the next page whole,
    // so none of its content is lost.
    if ((FollowsContainer || !IsContainerDynamic()) && FPageBottom > Top && FPageBottom < Top + Height)
      Height = FPageBottom - Top;
  }
  TRect Rect{Left, Top, Left + mmWidth(), ToBottom ? FPageBottom : Top + Height};
  SetPrintRect(Rect);
  // One unit of slack; an object out of space returns before content or shifters run.
  if (Drawn && Top + Height > FPageBottom + 1) {
    SetOutOfSpace(true);
    return;
  }
  if (Drawn) {
    // SpaceUsed is preset to the height; GenerateContent may change it.
    if (!ToBottom) SetSpaceUsed(Height);
    GenerateContent();
  }
  Rect = PrintRect();
  Rect.Bottom = Rect.Top + SpaceUsed();
  SetPrintRect(Rect);
  // The bottom offset is added only to the space used, after the rectangle is trimmed, so it is
  // room below the drawing.
  if (Drawn && SpaceUsed() > 0) SetSpaceUsed(SpaceUsed() + FBottomOffset);
  // The first drawn, non-overflowing pass turns drawing on for all shifters; they stay active
  // until EndGeneration sees nothing continuing.
  if (DrawComponent() && !OverFlow() && !FShiftersActive) {
    FShiftersActive = true;
    for (TppStretchable* S : FShifters) S->SetDrawComponent(true);
  }
  if (FShiftersActive) GenerateShifters(FShifterIndex);
  if (!OverFlow() && !FPartialGeneration) SetGenerationComplete(true);
}

void TppStretchable::GenerateShifters(int From) {
  // Shifters start at this object's bottom; the page bottom gets back the offset CalcPrintPosition
  // subtracted.
  FCurrentPosition = PrintRect().Top + SpaceUsed();
  FPageBottom += FBottomOffset;
  int32_t Lowest = FCurrentPosition;
  for (int I = std::max(From, 0); I < static_cast<int>(FShifters.size()); ++I) {
    TppStretchable& S = *FShifters[static_cast<size_t>(I)];
    S.Generate();
    if (S.SpaceUsed() > 0) {
      FPrintedShifters[S.ZOrder()] = &S;
      Lowest = std::max(Lowest, S.PrintRect().Top + S.SpaceUsed());
    }
    if (!S.GenerationComplete()) {
      // Only the first unfinished shifter of a pass is recorded: the next page resumes there, and
      // whether it stretches decides overflow.
      if (!FFirstUnfinishedNoted) {
        FFirstUnfinishedNoted = true;
        FShifterIndex = I;
        FFirstUnfinishedStretches = S.Stretch();
      }
      // Keeps the smallest top of the unfinished shifters.
      if (S.mmTop() < FPartialAdjustment) FPartialAdjustment = S.mmTop();
      FAllShiftersPrinted = false;
    }
    ProcessMessages();
  }
  // The object grows to cover its shifters.
  if (Lowest > FCurrentPosition) {
    FCurrentPosition = Lowest;
    SetSpaceUsed(Lowest - PrintRect().Top);
  }
  // Overflow when the first unfinished shifter stretches; partial generation when some are
  // unfinished but that one does not stretch.
  SetOverFlow(FFirstUnfinishedStretches);
  FPartialGeneration = !(FAllShiftersPrinted || FFirstUnfinishedStretches);
}

// Per-pass state: everything counts as printed until a shifter proves otherwise.
void TppStretchable::BeginGeneration() {
  TppComponent::BeginGeneration();
  FAllShiftersPrinted = true;
  FCurrentPosition = 0;
  FFirstUnfinishedNoted = FFirstUnfinishedStretches = false;
  FPageBottom = 0;
  FPrintedShifters.clear();
}

void TppStretchable::EndGeneration() {
  TppComponent::EndGeneration();
  // Drawing is switched off once the shifters cascade; they deactivate when nothing continues, and
  // the index rewinds once all have printed.
  if (DrawComponent() && FShiftersActive) SetDrawComponent(false);
  if (FShiftersActive && !OverFlow() && !FPartialGeneration) FShiftersActive = false;
  if (FAllShiftersPrinted) FShifterIndex = 0;
}

// Resets the progress kept across pages.
void TppStretchable::Init() {
  TppComponent::Init();
  FShiftersActive = false;
  FKeptTogether = false;
  FShifterIndex = 0;
  FPartialAdjustment = 0;
  FPartialGeneration = false;
}

void TppStretchable::PrintToPage(TppPage* Page) {
  TppComponent::PrintToPage(Page);
  // Printed shifters follow this object onto the page, in the order of their z-order keys.
  for (const auto& [Index, Shifter] : FPrintedShifters) {
    Shifter->PrintToPage(Page);
    ProcessMessages();
  }
}

// Keeps what a later page needs in order to resume: drawing, shifter progress, overflow and
// partial generation.
void TppStretchable::FillStretchableRecord(TppStretchableCacheRecord& R) const {
  R.DrawComponent = DrawComponent();
  R.ShiftersActive = FShiftersActive;
  R.ShifterIndex = FShifterIndex;
  R.OverFlow = OverFlow();
  R.PartialGeneration = FPartialGeneration;
}

void TppStretchable::TakeStretchableRecord(const TppStretchableCacheRecord& R) {
  SetDrawComponent(R.DrawComponent != 0);
  FShiftersActive = R.ShiftersActive != 0;
  FShifterIndex = R.ShifterIndex;
  SetOverFlow(R.OverFlow != 0);
  FPartialGeneration = R.PartialGeneration != 0;
}

void TppStretchable::SaveToCache(int Page) {
  TppStretchableCacheRecord R{};
  FillStretchableRecord(R);
  WriteRecord(Page, R);
}

void TppStretchable::RestoreFromCache(int Page) {
  TppStretchableCacheRecord R{};
  // When no record exists for the page, the current state stays.
  if (ReadRecord(Page, R)) TakeStretchableRecord(R);
}
