/*
 * Keeps a printable component attached to one band and, optionally, to a region component inside
 * that band, and keeps the band's object list, the region's member list and the notice links in
 * step whenever either changes. GetParent prefers the region, and every placement rule follows
 * from that parent. ApplyAnchors moves or resizes the component when its parent's bounds move. The
 * bounds setters clamp values while designing. Streaming reads the band or region from the
 * reader's parent before the base reads the properties. TppRegionMembers holds a region's ordered
 * members and the saved bounds that anchoring measures against.
 */
#include "ppreport/core/ppComponent.h"

#include <algorithm>

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppPrinter.h"

TppComponent::TppComponent(TComponent* AOwner) : TppPrintable(AOwner) {}

TppComponent::~TppComponent() { BeforeDestruction(); }

// Unhooks the component before the base teardown: it leaves the region, then the band's object
// list (SetBand with null), then the reset group's link.
void TppComponent::Destroying() {
  SendDesignerMessage(ppdmComponentFree, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
  if (TppRegionMembers* R = RegionMembers()) R->RemoveMember(this);
  FRegion = nullptr;
  SetBand(nullptr);
  if (FResetGroup) RemoveNotify(FResetGroup);
  FResetGroup = nullptr;
  TppPrintable::Destroying();
}

// ---- membership

void TppComponent::SetBand(TppBand* NewBand) {
  // The old band drops the object first; the new band's units, anchoring, display state and band
  // type are taken only while the component is not being destroyed.
  PropertyChanging("Band");
  if (FBand) FBand->RemoveObject(this);
  FBand = NewBand;
  if (FBand && !HasState(csDestroying)) {
    SetUnits(FBand->Units());
    FBand->AddObject(this);
    // With no region the band is the direct parent, so anchors are applied against it; inside a
    // region only a bounds notice is sent.
    if (GetParent() == FBand) ApplyAnchors();
    else NotifyBoundsChange();
    if (FBand->DesignState() & dsDisplayData) AddDesignState(dsDisplayData);
    else RemoveDesignState(dsDisplayData);
    FBandType = FBand->GetBandType();
    TppGroup* Group = FBand->GetGroup();
    // A group number is kept only for the header or footer band of a group; any other band type
    // stores -1.
    FGroupNo = Group && (FBandType == btGroupHeader || FBandType == btGroupFooter) ? Group->GetGroupNo() : -1;
  }
  InvalidateDesignControl();
  InvalidateLayout();
  PropertyChanged();
}

TppRegionMembers* TppComponent::RegionMembers() const { return FRegion ? FRegion->AsRegion() : nullptr; }

void TppComponent::SetRegion(TppComponent* NewRegion) {
  // Self and non-region components are refused silently, without PropertyChanging.
  if (NewRegion == this || (NewRegion && !NewRegion->AsRegion())) return;
  PropertyChanging("Region");
  TppRegionMembers* Old = RegionMembers();
  FRegion = NewRegion;
  if (Old) Old->RemoveMember(this);
  // AddMember also links the region and this component with AddNotify, so freeing the region
  // reaches Notify, which clears FRegion.
  if (FRegion) FRegion->AsRegion()->AddMember(this);
  if (ParentWidth() || ParentHeight()) ApplyAnchors();
  else NotifyBoundsChange();
  InvalidateDesignControl();
  InvalidateLayout();
  PropertyChanged();
}

TComponent* TppComponent::GetParent() const {
  if (FRegion) return FRegion;
  return FBand;
}

int TppComponent::GetIndex() const { return FBand ? FBand->IndexOfObject(this) : -1; }

int TppComponent::GetParentIndex() const {
  if (TppRegionMembers* R = RegionMembers()) return R->IndexOfMember(this);
  return GetIndex();
}

// The band's object order mixes region members and band-level objects, so the next object counts
// as a sibling only when it has the same parent.
TppComponent* TppComponent::GetNextSibling() const {
  if (!FBand) return nullptr;
  const int I = FBand->IndexOfObject(this);
  if (I < 0 || I + 1 >= FBand->GetObjectCount()) return nullptr;
  TppComponent* Next = FBand->GetObjects(I + 1);
  return Next->GetParent() == GetParent() ? Next : nullptr;
}

void TppComponent::BringToFront() {
  PropertyChanging("BringToFront");
  if (TppRegionMembers* R = RegionMembers()) R->MoveMemberToFront(this);
  else if (FBand) FBand->BringObjectToFront(this);
  PropertyChanged();
}

void TppComponent::SendToBack() {
  PropertyChanging("SendToBack");
  if (TppRegionMembers* R = RegionMembers()) R->MoveMemberToBack(this);
  else if (FBand) FBand->SendObjectToBack(this);
  PropertyChanged();
}

TppCustomReport* TppComponent::GetReport() const { return FBand ? FBand->Report() : nullptr; }

TppCustomReport* TppComponent::GetMainReport() const {
  TppCustomReport* R = GetReport();
  return R ? R->GetMainReport() : nullptr;
}

bool TppComponent::IsReportPrinting() const {
  TppCustomReport* Main = GetMainReport();
  return Main && Main->Printing();
}

// A component without a band is always treated as being on a new page.
bool TppComponent::IsNewPage() const { return !FBand || FBand->IsNewPage(); }

void TppComponent::ProcessMessages() {
  if (TppCustomReport* R = GetReport()) R->ProcessMessages();
}

TComponent* TppComponent::GetReportDesigner() const {
  TppCustomReport* R = GetReport();
  return R ? R->GetReportDesigner() : nullptr;
}

int TppComponent::GetLanguageIndex() const { return FBand ? FBand->GetLanguageIndex() : 0; }

TppPrinter* TppComponent::GetPrinter() const {
  if (TppCustomReport* R = GetReport()) return R->GetPrinter();
  // Without a report, the shared printer is used.
  return GetSharedPrinter();
}

// ---- data pipeline and reset group

void TppComponent::SetParentDataPipeline(bool Value) {
  FParentDataPipeline = Value;
  // Switching this on adopts the band's pipeline; switching it off keeps the current one.
  if (Value && FBand && FBand->GetDataPipeline() != GetDataPipeline()) SetDataPipeline(FBand->GetDataPipeline());
}

void TppComponent::SetDataPipeline(TppDataPipeline* Value) {
  TppPrintable::SetDataPipeline(Value);
  // No check is made while reading or loading a template, or without a band or parent following.
  if (IsReadingOrLoading() || (DesignState() & dsTemplateLoading) || !FBand || !FParentDataPipeline) return;
  // Choosing a pipeline other than the band's stops the following; SetParentDataPipeline(false)
  // does not call SetDataPipeline, so the two do not recurse.
  if (GetDataPipeline() != FBand->GetDataPipeline()) SetParentDataPipeline(false);
}

void TppComponent::SetResetGroup(TppGroup* Value) {
  if (FResetGroup) {
    FResetGroup->RemoveEventNotify(this);
    // The group broadcasts ciGroupAfterBreak only to listeners whose mask holds it, so the
    // listener entry and the mask bit change together.
    EventMask().Exclude(ciGroupAfterBreak);
  }
  FResetGroup = Value;
  if (Value) {
    Value->AddEventNotify(this);
    EventMask().Include(ciGroupAfterBreak);
  }
  PropertyChanged();
  InvalidateLayout();
}

void TppComponent::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppPrintable::Notify(Partner, Operation);
  // On ppopRemove, clears whichever of the region or reset group is being freed, so no pointer to
  // it survives.
  if (Operation != ppopRemove || !Partner) return;
  if (Partner == FRegion) FRegion = nullptr;
  if (Partner == FResetGroup) FResetGroup = nullptr;
}

// ---- anchors

void TppComponent::SetAnchors(TppAnchors Value) {
  // Opposite anchors on one axis are refused outright: top plus bottom leaves the anchors
  // unchanged.
  if ((Value & ppAnchorTop) && (Value & ppAnchorBottom)) return;
  if ((Value & ppAnchorLeft) && (Value & ppAnchorRight)) return;
  PropertyChanging("Anchors");
  FAnchors = Value;
  PropertyChanged();
  InvalidateLayout();
}

void TppComponent::SetShiftWithParent(bool Value) {
  // Shifting with the parent means anchoring to the bottom instead of the top.
  if (Value) SetAnchors(static_cast<TppAnchors>((FAnchors | ppAnchorBottom) & ~ppAnchorTop));
  else SetAnchors(static_cast<TppAnchors>((FAnchors & ~ppAnchorBottom) | ppAnchorTop));
}

// For a region, Right and Bottom are edges (left plus width); a band's rect starts at 0,0; without
// a parent the component's own rect is returned.
TRect TppComponent::GetParentBounds() const {
  if (FRegion)
    return TRect{FRegion->mmLeft(), FRegion->mmTop(), FRegion->mmLeft() + FRegion->mmWidth(),
                 FRegion->mmTop() + FRegion->mmHeight()};
  if (FBand) return TRect{0, 0, FBand->GetmmWidth(), FBand->mmHeight()};
  return TRect{mmLeft(), mmTop(), mmLeft() + mmWidth(), mmTop() + mmHeight()};
}

TRect TppComponent::GetPriorParentBounds() const {
  // The saved region bounds hold left, top, width and height, as MembersToBounds stores them.
  if (TppRegionMembers* R = RegionMembers()) return R->SavedBounds();
  if (FBand) return FBand->GetPriorBounds();
  return TRect{};
}

void TppComponent::ApplyAnchors() {
  if (IsReadingOrLoading() || !GetParent()) return;
  const TRect P = GetParentBounds();
  const TRect Q = GetPriorParentBounds();  // left, top, width, height
  int32_t L = mmLeft(), T = mmTop(), W = mmWidth(), H = mmHeight();
  if (FAnchors & ppAnchorLeft) L = mmLeft() + (P.Left - Q.Left);
  if (FAnchors & ppAnchorTop) T = mmTop() + (P.Top - Q.Top);
  // Q.Right holds the old width, so Q.Left+Q.Right is the old right edge: a parent going from left
  // 1000 and width 4000 (right 5000) to right 6000 shifts the component by 1000.
  if (FAnchors & ppAnchorRight) L = mmLeft() + (P.Right - (Q.Left + Q.Right));
  if (FAnchors & ppAnchorBottom) T = mmTop() + (P.Bottom - (Q.Top + Q.Bottom));
  // Parent width or height overrides the anchored position and size so the component fills that
  // axis of the parent.
  if (ParentWidth()) {
    L = P.Left;
    W = P.Right - P.Left;
  }
  if (ParentHeight()) {
    T = P.Top;
    H = P.Bottom - P.Top;
  }
  // SetBounds is called only when some anchor or parent sizing applies.
  if (FAnchors != 0 || ParentWidth() || ParentHeight()) SetBounds(L, T, W, H);
}

// ---- bounds

void TppComponent::SetmmLeft(int32_t Value) {
  // Ignored while the parent governs the width; otherwise clamped to 0 up to the band width
  // (250000 on a band 200000 wide gives 200000).
  if (ParentWidth()) return;
  if (Value < 0) Value = 0;
  else if (FBand && Value > FBand->GetmmWidth()) Value = FBand->GetmmWidth();
  if (Value != mmLeft()) TppPrintable::SetmmLeft(Value);
}

void TppComponent::SetmmTop(int32_t Value) {
  if (ParentHeight()) return;
  if (Value < 0) Value = 0;
  else if (Designing() && !IsReportPrinting() && FBand && Value > FBand->mmHeight()) Value = FBand->mmHeight();
  if (Value != mmTop()) TppPrintable::SetmmTop(Value);
}

void TppComponent::SetmmWidth(int32_t Value) {
  if (ParentWidth()) return;
  if (Value < 0) Value = 0;
  if (Value != mmWidth()) TppPrintable::SetmmWidth(Value);
}

void TppComponent::SetmmHeight(int32_t Value) {
  if (ParentHeight()) return;
  if (Value < 0) Value = 0;
  if (Value != mmHeight()) TppPrintable::SetmmHeight(Value);
}

void TppComponent::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  // Left and Top are clamped only while designing outside printing; Width and Height pass
  // unchanged.
  if (Designing() && !IsReportPrinting()) {
    if (Top < 0) Top = 0;
    else if (FBand && Top > FBand->mmHeight()) Top = FBand->mmHeight();
    if (Left < 0) Left = 0;
    else if (FBand && Left > FBand->GetmmWidth()) Left = FBand->GetmmWidth();
  }
  TppPrintable::SetBounds(Left, Top, Width, Height);
}

void TppComponent::SetParentWidth(bool Value) {
  PropertyChanging("ParentWidth");
  TppPrintable::SetParentWidth(Value);
  if (Value) ApplyAnchors();
  // Listeners of ciComponentParentWidth hear of the change after the component has been fitted to
  // its parent.
  SendEventNotify(this, ciComponentParentWidth, nullptr);
  PropertyChanged();
}

void TppComponent::SetParentHeight(bool Value) {
  PropertyChanging("ParentHeight");
  TppPrintable::SetParentHeight(Value);
  if (Value) ApplyAnchors();
  SendEventNotify(this, ciComponentParentHeight, nullptr);
  PropertyChanged();
}

TRect TppComponent::GetClientRect() const {
  if (!FRegion) return TppPrintable::GetClientRect();
  const TRect Own = GetSpBoundsRect();
  const TRect Reg = FRegion->GetSpBoundsRect();
  // Inside a region, the area is cut at the region's right and bottom edges in the component's own
  // coordinates: own left 100 and right 500 with the region's right at 400 gives a width of 300.
  return TRect{0, 0, std::min(Own.Right, Reg.Right) - Own.Left, std::min(Own.Bottom, Reg.Bottom) - Own.Top};
}

void TppComponent::NotifyBoundsChange() {
  // Bounds notices go out only while designing with a band, outside printing and loading.
  if (Designing() && !IsReportPrinting() && FBand && !IsReadingOrLoading()) TppPrintable::NotifyBoundsChange();
}

void TppComponent::InvalidateLayout() {
  if (FBand) FBand->Reset();
}

void TppComponent::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppPrintable::PropertiesToDrawCommand(DrawCommand);
  DrawCommand->SetBand(FBand);
}

// ---- streaming

void TppComponent::UserNameReplaced(const std::string& Old) {
  TppPrintable::UserNameReplaced(Old);
  // Only subreports report name changes to their report tree.
  if (!IsSubReport()) return;
  // Its first name only adds a number to its tree; any other change may free one.
  if (Old.empty())
    TppCustomReport::SubReportNamed(this);
  else
    TppCustomReport::SubReportTreeChanged();
}

void TppComponent::ReadState(TReader& Reader) {
  // The reader's parent decides membership before the properties are read: a band parent calls
  // SetBand, a region parent calls SetRegion.
  TComponent* Parent = Reader.Parent();
  if (auto* B = dynamic_cast<TppBand*>(Parent)) SetBand(B);
  else if (auto* R = dynamic_cast<TppComponent*>(Parent); R && R->AsRegion()) SetRegion(R);
  TppPrintable::ReadState(Reader);
}

void TppComponent::DefineProperties(TFiler* Filer) {
  TppPrintable::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppComponent*>(Filer->Ancestor());
  Filer->DefineProperty(
      "BandType",
      [this](TReader& R) {
        const int V = R.ReadInteger();
        // The stored band type is kept only when there is no band yet and the value lies in
        // btHeader..btPageStyle.
        if (!FBand && V >= btHeader && V <= btPageStyle) FBandType = static_cast<TppBandType>(V);
      },
      [this](TWriter& W) { W.WriteInteger(FBandType); }, !Anc || Anc->FBandType != FBandType);
  Filer->DefineProperty(
      "GroupNo", [this](TReader& R) { FGroupNo = R.ReadInteger(); },
      [this](TWriter& W) { W.WriteInteger(FGroupNo); }, FGroupNo >= 0 && (!Anc || Anc->FGroupNo != FGroupNo));
  Filer->DefineProperty(
      "ShiftWithParent",
      [this](TReader& R) {
        // Read but never written; true sets the same anchors as SetShiftWithParent(true).
        if (R.ReadBoolean()) SetAnchors(static_cast<TppAnchors>((FAnchors | ppAnchorBottom) & ~ppAnchorTop));
      },
      nullptr, false);
}

// ---- regions

void TppRegionMembers::ReleaseMembers() {
  // Members stay in the band, outside any region.
  while (!FMembers.empty()) FMembers.back()->SetRegion(nullptr);
}

TppComponent* TppRegionMembers::GetMember(int Index) const {
  // Indexes outside 0..MemberCount-1 throw EListError.
  if (Index < 0 || Index >= MemberCount()) throw EListError(Format(SListIndexError, {Index}));
  return FMembers[static_cast<size_t>(Index)];
}

int TppRegionMembers::IndexOfMember(const TppComponent* Component) const {
  auto It = std::find(FMembers.begin(), FMembers.end(), Component);
  return It == FMembers.end() ? -1 : static_cast<int>(It - FMembers.begin());
}

void TppRegionMembers::AddMember(TppComponent* Component) {
  // A member already present is not added twice, but AddNotify and MemberAdded still run on every
  // call.
  if (IndexOfMember(Component) < 0) FMembers.push_back(Component);
  RegionComponent()->AddNotify(Component);
  MemberAdded(Component);
}

void TppRegionMembers::RemoveMember(TppComponent* Component) {
  // An absent component is ignored; the region's notice link to the member remains.
  if (IndexOfMember(Component) < 0) return;
  std::erase(FMembers, Component);
  MemberRemoved(Component);
}

void TppRegionMembers::MoveMemberToFront(TppComponent* Component) {
  // The end of the list counts as the front and index 0 as the back.
  std::erase(FMembers, Component);
  FMembers.push_back(Component);
}

void TppRegionMembers::MoveMemberToBack(TppComponent* Component) {
  std::erase(FMembers, Component);
  FMembers.insert(FMembers.begin(), Component);
}

void TppRegionMembers::MembersToBounds() {
  // Walks a copy of the list so the walk survives any member-list changes made by ApplyAnchors;
  // members read the old saved bounds before they are overwritten below.
  for (TppComponent* M : std::vector<TppComponent*>(FMembers)) M->ApplyAnchors();
  const TppComponent* R = RegionComponent();
  FSavedBounds = TRect{R->mmLeft(), R->mmTop(), R->mmWidth(), R->mmHeight()};
}

// ---- class records

const TClassInfo& TppComponent::StaticClassInfo() {
  using C = TppComponent;
  // Built once, as a function-local static, and publishes UserName through its getter and setter.
  static const TClassInfo Info = TClassDef<C>("TppComponent", &TppPrintable::StaticClassInfo())
                                     .Prop("UserName", &C::GetUserName, &C::SetUserName);
  return Info;
}

