/*
 * Implements the region: a stretchable rectangle that groups components on a band, keeps them
 * directly above itself in the band's z-order, and lays them out itself during generation. Init
 * sorts the members into keyed lists. BeginGeneration clears the per-pass flags. GenerateContent
 * walks the lists from the saved list and member index, records each member that used space, and
 * may rewind to a keep-together restore point. PrintToPage then draws the frame and those members.
 * The resume indexes and PartialAdjustment carry over to the next page and are also stored in the
 * page cache. A clear brush and Transparent are kept in step in both directions.
 */
#include "ppreport/generation/ppRegion.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppCtrls.h"

namespace {

// Yields null for members that cannot stretch, so the list key and the overflow checks treat them
// as fixed.
TppStretchable* AsStretchable(TppComponent* C) { return dynamic_cast<TppStretchable*>(C); }

}  // namespace

// ---- construction

TppCustomRegion::TppCustomRegion(TComponent* AOwner)
    : TppStretchable(AOwner), FPen(std::make_unique<TppPen>()), FBrush(std::make_unique<TppBrush>()) {
  // The page cache reserves room for the 20-byte record that SaveToCache writes for each page.
  SetCacheRecordSize(sizeof(TppRegionCacheRecord));
  // PropertiesToDrawCommand fills only a TppDrawShape and returns early for any other command
  // class.
  SetDrawCommandClass([]() -> TppDrawCommand* { return new TppDrawShape(nullptr); });
  // Both handlers capture this, so editing the pen or brush in place, such as setting the brush
  // style to clear, also updates Transparent.
  FPen->OnChange = [this](TGraphicsObject*) { BrushPenChanged(); };
  FBrush->OnChange = [this](TGraphicsObject*) { BrushPenChanged(); };
}

TppCustomRegion::~TppCustomRegion() {
  BeforeDestruction();
  // The handlers are cleared here, before FPen and FBrush themselves are destroyed after this
  // body.
  FPen->OnChange = nullptr;
  FBrush->OnChange = nullptr;
}

void TppCustomRegion::Destroying() {
  // The members go with their region.
  while (MemberCount() > 0) {
    // Takes the last member each time. The loop ends only because SetRegion(nullptr) takes the
    // member out of the list. A member that is already being destroyed is detached but not freed a
    // second time.
    TppComponent* M = GetMember(MemberCount() - 1);
    M->SetRegion(nullptr);
    if (!M->HasState(csDestroying)) M->Free();
  }
  // The snapshots and the page point refer to members and the page, so they are dropped before the
  // base class tears down.
  FSnapshots.clear();
  FPagePoint.reset();
  TppStretchable::Destroying();
}

void TppCustomRegion::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  // Drops the snapshot of a component being removed, so RestoreKeepTogether never writes state
  // back into it.
  if (Operation == ppopRemove && Partner)
    std::erase_if(FSnapshots, [Partner](const auto& S) { return S.first == Partner; });
  TppStretchable::Notify(Partner, Operation);
}

// ---- membership

void TppCustomRegion::AddObject(TppComponent* Component) {
  // A null component, or the region itself, is ignored.
  if (Component && Component != this) Component->SetRegion(this);
}

void TppCustomRegion::RemoveObject(TppComponent* Component) {
  if (Component && Component->Region() == this) Component->SetRegion(nullptr);
}

void TppCustomRegion::MemberAdded(TppComponent* Member) {
  // The member's band follows the region's band even while loading. Z-order and stretch follow
  // only once loading is over.
  if (Member->Band() != Band()) Member->SetBand(Band());
  if (IsReadingOrLoading()) return;
  BringObjectToFront(Member);
  // One stretching member turns Stretch on for the region. Removing that member does not turn it
  // off.
  if (const TppStretchable* S = AsStretchable(Member); S && S->Stretch()) SetStretch(true);
}

void TppCustomRegion::MemberRemoved(TppComponent* Member) {
  RemoveNotify(Member);
  InvalidateLayout();
  if (Band() && !Member->HasState(csDestroying))
    SendDesignerMessage(ppdmObjectMove, ppdmMessageClass, reinterpret_cast<intptr_t>(Member));
}

void TppCustomRegion::BringObjectToFront(TppComponent* Member) {
  TppBand* B = Band();
  if (!B || IndexOfMember(Member) < 0) return;
  if (!Member->Band()) Member->SetBand(B);
  MoveMemberToFront(Member);
  // Example: the band holds [M, X, R, A], with M and A as members and MemberCount 2. From is 0 and
  // Region is 2, so To = min(2 - 1 + 2, 3) = 3 and the result is [X, R, A, M].
  const int From = B->IndexOfObject(Member), Region = B->IndexOfObject(this);
  if (From < 0 || Region < 0) return;
  // Removing the member from below the region shifts the region's index down by one.
  const int To = std::min(Region - (From < Region ? 1 : 0) + MemberCount(), B->GetObjectCount() - 1);
  B->MoveObject(From, To);
}

void TppCustomRegion::SendObjectToBack(TppComponent* Member) {
  TppBand* B = Band();
  if (!B || IndexOfMember(Member) < 0) return;
  MoveMemberToBack(Member);
  const int From = B->IndexOfObject(Member), Region = B->IndexOfObject(this);
  if (From < 0 || Region < 0) return;
  // Example: [M, R, A] gives From 0 and Region 1, so To is 1 and the result is [R, M, A]. [R, A,
  // M] gives To 1 and the same order.
  const int To = From < Region ? Region : Region + 1;
  B->MoveObject(From, To);
}

void TppCustomRegion::BringToFront() {
  TppBand* B = Band();
  if (B) {
    B->BringObjectToFront(this);
    // A copy is needed because each call moves its member to the end of the member list. Walking
    // the copy visits every member once and keeps their relative order.
    std::vector<TppComponent*> Members;
    for (int I = 0; I < MemberCount(); ++I) Members.push_back(GetMember(I));
    for (TppComponent* M : Members) BringObjectToFront(M);
  }
  PropertyChanged();
}

void TppCustomRegion::SendToBack() {
  TppBand* B = Band();
  if (B) {
    B->SendObjectToBack(this);
    std::vector<TppComponent*> Members;
    for (int I = 0; I < MemberCount(); ++I) Members.push_back(GetMember(I));
    // Going last to first leaves the first member right above the region, so the members' order is
    // kept.
    for (auto M = Members.rbegin(); M != Members.rend(); ++M) SendObjectToBack(*M);
  }
  PropertyChanged();
}

TppComponent* TppCustomRegion::GetNextSibling() const {
  TppBand* B = Band();
  if (!B) return nullptr;
  for (int I = B->IndexOfObject(this) + 1; I > 0 && I < B->GetObjectCount(); ++I)
    if (IndexOfMember(B->GetObjects(I)) < 0) return B->GetObjects(I);
  return nullptr;
}

void TppCustomRegion::SetBand(TppBand* NewBand) {
  TppStretchable::SetBand(NewBand);
  if (HasState(csDestroying)) return;
  // Members are left alone while the region is being destroyed, since Destroying detaches them
  // anyway.
  for (int I = 0; I < MemberCount(); ++I) GetMember(I)->SetBand(NewBand);
}

void TppCustomRegion::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) {
  for (int I = 0; I < MemberCount(); ++I) Proc(GetMember(I));
}

// ---- anchoring

void TppCustomRegion::ReAnchor() {
  if (IsReadingOrLoading()) return;
  const TRect S = SavedBounds();
  const TRect Now{mmLeft(), mmTop(), mmWidth(), mmHeight()};
  // If no bounds have been saved yet (a zero in the third or fourth field) or nothing changed, the
  // current bounds are only recorded. Otherwise MembersToBounds runs while the old saved bounds
  // are still in place.
  if (S.Right == 0 || S.Bottom == 0 || S == Now) {
    SetSavedBounds(Now);
    return;
  }
  MembersToBounds();
}

void TppCustomRegion::BoundsChanged() {
  TppStretchable::BoundsChanged();
  // During reading, members keep the positions they were loaded with. Loaded records the baseline
  // afterwards.
  if (!IsReadingOrLoading()) ReAnchor();
}

void TppCustomRegion::NotifyBoundsChange() {
  TppStretchable::NotifyBoundsChange();
  ReAnchor();
}

void TppCustomRegion::Loaded() {
  TppStretchable::Loaded();
  SetSavedBounds({mmLeft(), mmTop(), mmWidth(), mmHeight()});
}

// ---- pen and brush

void TppCustomRegion::SetPen(const TPen* Value) {
  // A null value leaves the pen as it is but still refreshes transparency and the design control.
  if (Value) FPen->Assign(*Value);
  BrushPenChanged();
}

void TppCustomRegion::SetBrush(const TBrush* Value) {
  if (Value) FBrush->Assign(*Value);
  BrushPenChanged();
}

void TppCustomRegion::BrushPenChanged() {
  const bool Clear = FBrush->Style() == bsClear;
  // This calls the base setter, not the override, so the brush style is not written back from
  // here; that would otherwise fire OnChange into this method again.
  if (Clear != Transparent()) TppStretchable::SetTransparent(Clear);
  InvalidateDesignControl();
  PropertyChanged();
}

void TppCustomRegion::SetTransparent(bool Value) {
  TppStretchable::SetTransparent(Value);
  if (IsReadingOrLoading()) return;
  // Skipped while loading so the stored brush is not overwritten. Any brush style other than clear
  // or solid is kept when Transparent is false.
  if (Value && FBrush->Style() != bsClear)
    FBrush->SetStyle(bsClear);
  else if (!Value && FBrush->Style() == bsClear)
    FBrush->SetStyle(bsSolid);
}

void TppCustomRegion::GetBackgroundColor(TColor& Value, bool& Transparent) const {
  Value = FBrush->Color();
  Transparent = FBrush->Style() == bsClear;
}

void TppCustomRegion::GetFontColor(TColor& Value, bool& Transparent) const {
  // A region has no font, so its font color is its pen color, and a clear pen counts as
  // transparent.
  Value = FPen->Color();
  Transparent = FPen->Style() == psClear;
}

void TppCustomRegion::SetBackgroundColor(TColor Value, bool Transparent) {
  // The color is written only for an opaque request, so a transparent request keeps the old color
  // for when the style goes back to solid.
  if (!Transparent && Value != FBrush->Color()) {
    PropertyChanging("Brush.Color");
    FBrush->SetColor(Value);
  }
  const TBrushStyle Wanted = Transparent ? bsClear : bsSolid;
  if (FBrush->Style() != Wanted) {
    PropertyChanging("Brush.Style");
    FBrush->SetStyle(Wanted);
  }
}

void TppCustomRegion::SetFontColor(TColor Value, bool Transparent) {
  if (!Transparent && Value != FPen->Color()) {
    PropertyChanging("Pen.Color");
    FPen->SetColor(Value);
  }
  const TPenStyle Wanted = Transparent ? psClear : psSolid;
  if (FPen->Style() != Wanted) {
    PropertyChanging("Pen.Style");
    FPen->SetStyle(Wanted);
  }
}

void TppCustomRegion::SetPenWidth(int Width) { FPen->SetWidth(Width); }

// ---- generation

void TppCustomRegion::Init() {
  TppStretchable::Init();
  for (int I = 0; I < MemberCount(); ++I) GetMember(I)->Init();
  // PartialAdjustment starts at the full height. GenerateMemberList lowers it to the top offset of
  // the highest unfinished member.
  SetPartialAdjustment(mmHeight());
  FListIndex = FMemberIndex = 0;
  BuildMemberLists();
}

void TppCustomRegion::BuildMemberLists() {
  // Keys: '1' for fixed members, '2' for stretching, '3' for stretch with parent, '4' for shift
  // with parent. Example: a fixed label, a stretching memo and a shape that stretches with its
  // parent give '1':[label], '2':[memo] and '3':[shape].
  FLists.clear();
  for (int I = 0; I < MemberCount(); ++I) {
    TppComponent* M = GetMember(I);
    M->SetZOrder(I);  // the band puts its own index here when it builds its lists
    char Key = '1';
    if (TppStretchable* S = AsStretchable(M)) {
      if (S->ShiftRelativeTo()) continue;  // generated by the object it shifts relative to
      if (S->Stretch())
        Key = '2';
      else if (S->StretchWithParent())
        Key = '3';
      else if (S->GetShiftWithParent())
        Key = '4';
    } else if (dynamic_cast<TppCustomComponent*>(M)) {
      // A non-stretchable component can still follow its parent. Any other member stays under '1'.
      if (M->StretchWithParent())
        Key = '3';
      else if (M->GetShiftWithParent())
        Key = '4';
    }
    auto It = std::find_if(FLists.begin(), FLists.end(), [Key](const TMemberList& L) { return L.first == Key; });
    // The first member with a new key opens its list. The sort afterwards puts the lists in key
    // order, whatever order the members came in.
    if (It == FLists.end()) It = FLists.insert(FLists.end(), {Key, {}});
    It->second.push_back(M);
  }
  std::sort(FLists.begin(), FLists.end(), [](const TMemberList& A, const TMemberList& B) { return A.first < B.first; });
}

void TppCustomRegion::BeginGeneration() {
  // FListIndex and FMemberIndex are not reset here, so a region carried over from the previous
  // page resumes where it stopped.
  TppStretchable::BeginGeneration();
  FAllMembersPrinted = true;
  FFirstUnfinishedNoted = FFirstUnfinishedStretches = FResumeListNoted = false;
  FPrinted.clear();
  FMaxStretchable = nullptr;
}

void TppCustomRegion::MarkForDrawing() {
  TppStretchable::MarkForDrawing();
  for (int I = 0; I < MemberCount(); ++I) GetMember(I)->MarkForDrawing();
}

bool TppCustomRegion::InSectionState() const {
  TppCustomBand* B = GenerationBand();
  TppCustomEngine* E = B ? B->Engine() : nullptr;
  return E && (E->EngineState() & (esSectionOpened | esSectionRunning | esSectionDone)) != 0;
}

void TppCustomRegion::TakeRestorePoint() {
  TppCustomBand* B = GenerationBand();
  TppCustomEngine* E = B ? B->Engine() : nullptr;
  if (!E || !E->GetPage()) return;
  // The restore point is created on first use and reused after that. The member snapshots are
  // replaced on each take.
  if (!FPagePoint) FPagePoint = std::make_unique<TppPageRestorePoint>();
  FPagePoint->Take(*E->GetPage());
  FSnapshots.clear();
  for (int I = 0; I < MemberCount(); ++I) FSnapshots.emplace_back(GetMember(I), GetMember(I)->SaveSnapshot());
}

void TppCustomRegion::RestoreKeepTogether() {
  // This is reached only after TakeRestorePoint ran with an engine and a page, so FPagePoint
  // exists. Member state comes back first, then the pipelines, then the page.
  TppCustomEngine* E = GenerationBand()->Engine();
  for (auto& [Member, Snapshot] : FSnapshots) Member->RestoreSnapshot(Snapshot);
  // A state the pipelines refuse does not come back: the engine makes the page again.
  E->RestoreDataPipelineStates();
  FPagePoint->Restore(*E->GetPage());
  SetSpaceUsed(0);
  SetKeptTogether(true);
  // Every member is drawn again from its start, and the resume position returns to the first list.
  for (int I = 0; I < MemberCount(); ++I) {
    GetMember(I)->SetDrawComponent(true);
    GetMember(I)->SetGenerationComplete(false);
  }
  FPrinted.clear();
  FListIndex = FMemberIndex = 0;
  SetPartialGeneration(false);
  SetPartialAdjustment(mmHeight());
}

void TppCustomRegion::GenerateContent() {
  const bool RestorePoint = KeepTogetherApplies() && GenerationBand()->Engine() && GenerationBand()->Engine()->GetPage();
  if (RestorePoint) TakeRestorePoint();
  GenerateMembers(FListIndex, FMemberIndex);
  // If the region overflowed, the page and the members are rewound so the region can move whole to
  // the next page.
  if (RestorePoint && OverFlow()) RestoreKeepTogether();
  // Nothing goes back to the point after this: the page need not keep it.
  if (RestorePoint && FPagePoint) FPagePoint->Release();
  // KeptTogether stays set until a generation fits without overflow.
  if (KeptTogether() && !OverFlow()) SetKeptTogether(false);
}

void TppCustomRegion::GenerateMembers(int ListIndex, int MemberIndex) {
  FMaxStretchable = nullptr;
  const bool Section = InSectionState();
  const auto Static = std::find_if(FLists.begin(), FLists.end(), [](const TMemberList& L) { return L.first == '1'; });
  // When a region resumes past the first list after a full (not partial) overflow, the fixed list
  // is generated again from its first member before the resume list.
  if (OverFlow() && !PartialGeneration() && Static != FLists.end() && ListIndex != 0)
    GenerateMemberList(static_cast<int>(Static - FLists.begin()), 0);
  for (int L = std::max(ListIndex, 0); L < static_cast<int>(FLists.size()); ++L) {
    // Only the resume list starts partway through; every later list starts at 0.
    GenerateMemberList(L, L == ListIndex ? MemberIndex : 0);
    // The first list that leaves a member unfinished becomes the resume list. FResumeListNoted
    // keeps later lists from overwriting it.
    if (!FAllMembersPrinted && !FResumeListNoted) {
      FResumeListNoted = true;
      FListIndex = L;
    }
    // In a section state, only one list is generated per call.
    if (Section) break;
    if (FLists[L].first == '2' && SpaceUsed() == 0) break;
    ProcessMessages();
  }
  // Overflow comes only from the first unfinished member being a stretching one.
  SetOverFlow(FFirstUnfinishedStretches);
  // Generation is partial when some member is unfinished and the region did not overflow.
  SetPartialGeneration(!(FAllMembersPrinted || OverFlow()));
  if (PartialGeneration() && FPrinted.empty())
    SetPartialAdjustment(0);
  else if (!PartialGeneration())
    SetPartialAdjustment(mmHeight());
  // When everything printed, the next generation starts from the first list again.
  if (FAllMembersPrinted) FListIndex = FMemberIndex = 0;
  // A region always goes on as an overflowing stretchable.
  if (PartialGeneration()) SetOverFlow(true);
}

void TppCustomRegion::GenerateMemberList(int ListIndex, int From) {
  // FLowestBottom starts at the current position, so members that end above it leave SpaceUsed
  // unchanged.
  FLowestBottom = CurrentPosition();
  // A copy, since generating a member cannot change it mid-loop.
  const std::vector<TppComponent*> List = FLists[static_cast<size_t>(ListIndex)].second;
  TppCustomBand* B = GenerationBand();
  // Only a stretching region on a dynamic-height band tracks its lowest member.
  const bool Grows = B && B->PrintHeight() == phDynamic && Stretch();
  const bool Section = InSectionState();
  for (int I = std::max(From, 0); I < static_cast<int>(List.size()); ++I) {
    TppComponent& M = *List[static_cast<size_t>(I)];
    M.Generate();
    // The key is the ZOrder that BuildMemberLists set, so PrintToPage draws in member order, not
    // list order.
    if (M.SpaceUsed() > 0) FPrinted[M.ZOrder()] = &M;
    if (!M.GenerationComplete()) {
      if (!FFirstUnfinishedNoted) {
        FFirstUnfinishedNoted = true;
        FMemberIndex = I;
        const TppStretchable* S = AsStretchable(&M);
        FFirstUnfinishedStretches = S && S->Stretch();
      }
      // Example: the region top is 10000 and an unfinished member's top is 14000, so
      // PartialAdjustment drops from, say, 20000 to 4000.
      if (M.mmTop() - mmTop() < PartialAdjustment()) SetPartialAdjustment(M.mmTop() - mmTop());
      FAllMembersPrinted = false;
    }
    TppStretchable* S = AsStretchable(&M);
    // The first stretchable member is kept as a fallback when no member grows.
    if (S && !FMaxStretchable) FMaxStretchable = S;
    if (Grows && M.SpaceUsed() > 0) {
      // Example: PrintRect().Top 50000 plus SpaceUsed 8000 gives 58000, which beats a lowest
      // bottom of 52000, so this member becomes FMaxStretchable.
      const int32_t Bottom = M.PrintRect().Top + M.SpaceUsed();
      if (Bottom > FLowestBottom) {
        FLowestBottom = Bottom;
        if (S) FMaxStretchable = S;
      }
    }
    // In a section state, an unfinished member that is not last in its list ends the list, and the
    // region is marked complete.
    if (Section && !M.GenerationComplete() && I + 1 < static_cast<int>(List.size())) {
      SetGenerationComplete(true);
      break;
    }
    ProcessMessages();
  }
  if (FLowestBottom > CurrentPosition()) {
    SetCurrentPosition(FLowestBottom);
    // Example: with PrintRect().Top at 50000 and a lowest bottom of 58000, the region uses 8000.
    SetSpaceUsed(FLowestBottom - PrintRect().Top);
  }
}

void TppCustomRegion::PrintToPage(TppPage* Page) {
  TppStretchable::PrintToPage(Page);
  // Members lie above the frame, in their drawing order.
  for (const auto& [Index, Member] : FPrinted) {
    Member->PrintToPage(Page);
    ProcessMessages();
  }
}

void TppCustomRegion::PropertiesToDrawCommand(TppDrawCommand* DrawCommand) {
  TppStretchable::PropertiesToDrawCommand(DrawCommand);
  auto* S = dynamic_cast<TppDrawShape*>(DrawCommand);
  if (!S) return;
  const TRect R = PrintRect();
  // The pen's half width stays inside the print rectangle: the pen is in screen pixels, the
  // rectangle in thousandths of a millimetre.
  const int32_t WX = ConvertToMicrons(utScreenPixels, ppHorizontal, nullptr, static_cast<float>(FPen->Width())) / 2;
  const int32_t WY = ConvertToMicrons(utScreenPixels, ppVertical, nullptr, static_cast<float>(FPen->Width())) / 2;
  S->SetLeft(R.Left + WX);
  S->SetTop(R.Top + WY);
  S->SetWidth(R.Right - WX - (R.Left + WX));
  S->SetHeight(R.Bottom - WY - (R.Top + WY));
  S->SetBrush(FBrush.get());
  S->SetPen(FPen.get());
  S->SetShapeType(stRectangle);
  // Example: a 40000 by 20000 rectangle gets a corner radius of 5000.
  const int32_t Corner = std::min(R.Width(), R.Height()) / 4;
  S->SetXCornerRound(Corner);
  S->SetYCornerRound(Corner);
}

// ---- the page cache

void TppCustomRegion::CacheTruncated(int Pages) {
  TppStretchable::CacheTruncated(Pages);
  // Pages are made again after truncation, so a keep-together carried from a dropped page no
  // longer applies.
  SetKeptTogether(false);
}

void TppCustomRegion::SaveToCache(int Page) {
  TppStretchableCacheRecord S{};
  FillStretchableRecord(S);
  TppRegionCacheRecord R{};
  R.DrawComponent = S.DrawComponent;
  R.ShiftersActive = S.ShiftersActive;
  R.KeptTogether = KeptTogether();
  // Three bytes hold any shifter index a band can have.
  const uint32_t Shifter = static_cast<uint32_t>(std::clamp(S.ShifterIndex, 0, 0xFFFFFF));
  R.ShifterIndexLow = static_cast<uint8_t>(Shifter);
  R.ShifterIndexHigh[0] = static_cast<uint8_t>(Shifter >> 8);
  R.ShifterIndexHigh[1] = static_cast<uint8_t>(Shifter >> 16);
  R.MemberIndex = FMemberIndex;
  R.OverFlow = S.OverFlow;
  R.PartialGeneration = S.PartialGeneration;
  R.ListIndex = FListIndex;
  R.PartialAdjustment = PartialAdjustment();
  WriteRecord(Page, R);
}

void TppCustomRegion::RestoreFromCache(int Page) {
  TppRegionCacheRecord R{};
  // If the page has no record, the current state stays as it is.
  if (!ReadRecord(Page, R)) return;
  TppStretchableCacheRecord S{};
  S.DrawComponent = R.DrawComponent;
  S.ShiftersActive = R.ShiftersActive;
  // Rebuilds the index from the three bytes that SaveToCache split it into.
  S.ShifterIndex = R.ShifterIndexLow | R.ShifterIndexHigh[0] << 8 | R.ShifterIndexHigh[1] << 16;
  S.OverFlow = R.OverFlow;
  S.PartialGeneration = R.PartialGeneration;
  TakeStretchableRecord(S);
  SetKeptTogether(R.KeptTogether != 0);
  FMemberIndex = R.MemberIndex;
  FListIndex = R.ListIndex;
  SetPartialAdjustment(R.PartialAdjustment);
}

// ---- TppRegion

TppRegion::TppRegion(TComponent* AOwner) : TppCustomRegion(AOwner) { SetDefaultProp("Caption", 0); }

TppRegion::~TppRegion() { BeforeDestruction(); }

// ---- class records

const TClassInfo& TppCustomRegion::StaticClassInfo() {
  // Registers the class with TppStretchable as its parent, with no properties of its own.
  static const TClassInfo Info = TClassDef<TppCustomRegion>("TppCustomRegion", &TppStretchable::StaticClassInfo());
  return Info;
}

const TClassInfo& TppRegion::StaticClassInfo() {
  using C = TppRegion;
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppRegion", &TppCustomRegion::StaticClassInfo());
    D.SetProp<TppAnchorType>("Anchors", &C::Anchors, &C::SetAnchors).Default(ppAnchorLeft | ppAnchorTop);
    D.Prop("Brush", &C::Brush, &C::SetBrush);
    D.Prop("Caption", &C::Caption, &C::SetCaption);
    D.Event("OnDrawCommandClick", &C::OnDrawCommandClick);
    D.Event("OnDrawCommandCreate", &C::OnDrawCommandCreate);
    D.Prop("ParentHeight", &C::ParentHeight, &C::SetParentHeight).Default(0);
    D.Prop("ParentWidth", &C::ParentWidth, &C::SetParentWidth).Default(0);
    D.Prop("Pen", &C::Pen, &C::SetPen);
    D.Prop("ReprintOnOverFlow", &C::ReprintOnOverFlow, &C::SetReprintOnOverFlow).Default(0);
    D.Prop("ShiftRelativeTo", &C::ShiftRelativeTo, &C::SetShiftRelativeTo);
    D.Prop("StretchWithParent", &C::StretchWithParent, &C::SetStretchWithParent).Default(0);
    D.Prop("Transparent", &C::Transparent, &C::SetTransparent).Default(0);
    D.Prop("Visible", &C::Visible, &C::SetVisible).Default(1);
    // These position properties are listed but are not written when the report is stored.
    D.Prop("BottomOffset", &C::GetBottomOffset, &C::SetBottomOffset).Stored(false);
    D.Prop("OverFlowOffset", &C::GetOverFlowOffset, &C::SetOverFlowOffset).Stored(false);
    D.Prop("Left", &C::GetLeft, &C::SetLeft).Stored(false);
    D.Prop("Top", &C::GetTop, &C::SetTop).Stored(false);
    D.Prop("Width", &C::GetWidth, &C::SetWidth).Stored(false);
    D.Prop("Height", &C::GetHeight, &C::SetHeight).Stored(false);
    return TClassInfo(D);
  }();
  return Info;
}
