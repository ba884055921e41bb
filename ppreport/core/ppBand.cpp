/*
 * A report band: it holds the band's objects and keeps several lists in step. FObjects keeps their
 * order, which is also the front-to-back order. FObjectSet answers membership, FSaves and
 * FVariables hold the saved texts and the variables in their own orders, and FSubReports counts
 * subreports. AddObject and RemoveObject(s) update all of these together; most changes end in
 * Reset and in notices to listeners and the designer. Generation steps are forwarded to every
 * object over a copy of the list. Sizes are kept in microns and converted for the report's units.
 * Streaming reads older formats; FAlive, shared with deferred work, lets a calc-control conversion
 * queued by ConvertFromVersion skip a band already destroyed.
 */
#include "ppreport/core/ppBand.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppReaderUtils.h"

namespace {
// One converter for all bands, made on first use and replaced through SetCalcControlConverter.
TppBand::TCalcControlConverter& CalcControlConverter() {
  static TppBand::TCalcControlConverter Converter;
  return Converter;
}

// Linear search; -1 when C is not in List.
int IndexIn(const std::vector<TppComponent*>& List, const TppComponent* C) {
  auto It = std::find(List.begin(), List.end(), C);
  return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

// Out of range throws EListError: index 3 of a three-item list fails, as does -1.
TppComponent* ItemOf(const std::vector<TppComponent*>& List, int Index) {
  if (Index < 0 || Index >= static_cast<int>(List.size())) throw EListError(Format(SListIndexError, {Index}));
  return List[static_cast<size_t>(Index)];
}

// Clamped, so -1 inserts at the front and an index past the end appends.
void InsertAt(std::vector<TppComponent*>& List, int Index, TppComponent* C) {
  Index = std::clamp(Index, 0, static_cast<int>(List.size()));
  List.insert(List.begin() + Index, C);
}

// Stored-format versions: ConvertFromVersion derives the bottom offset below the first and
// converts the height from screen pixels below the second.
constexpr int ppVersionBottomOffset = 3000;
constexpr int ppVersionBandMicrons = 2097;
}  // namespace

// Without a report the prior bounds are 0 wide; SetReport sets them again when the band joins one.
TppBand::TppBand(TComponent* AOwner) : TppCacheable(AOwner) {
  FPrintMode = 1;  // the band kinds set theirs in their constructors (GetDefaultPrintMode)
  SetPriorBounds();
}

TppBand::~TppBand() { BeforeDestruction(); }

// FAlive goes false first, so a calc-control conversion still queued for this band does nothing.
void TppBand::Destroying() {
  *FAlive = false;
  SendDesignerMessage(ppdmBandFree, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
  // Each object leaves the band itself as it goes.
  while (!FObjects.empty()) {
    // Deleting an object normally takes it out of the band through RemoveObject. If it is still
    // last afterwards, it is popped here, so that the loop always ends.
    TppComponent* Last = FObjects.back();
    delete Last;
    if (!FObjects.empty() && FObjects.back() == Last) {
      FObjects.pop_back();
      FObjectSet.Erase(Last);
    }
  }
  // The lists are dropped without notices; their objects are deleted above or belong to the band's
  // objects.
  FSaves.clear();
  FVariables.clear();
  FSubReports = 0;
  // Leaves the report; SetReport stops there because the band is being destroyed.
  SetReport(nullptr);
  TppCacheable::Destroying();
}

// ---- report

void TppBand::SetReport(TppCustomReport* NewReport) {
  // The old report forgets the band before the new one is set, so a band is listed by one report
  // at most.
  if (FReport) FReport->RemoveBand(this);
  FReport = NewReport;
  // With no report, or while destroying, the band only detaches: caption, units and design state
  // stay as they are.
  if (!FReport || HasState(csDestroying)) return;
  FReport->AddBand(this);
  SetCaption(GetDefaultCaption());
  FUnits = FReport->Units();
  if (FReport->DesignState() & dsDisplayData) AddDesignState(dsDisplayData);
  else RemoveDesignState(dsDisplayData);
  // Objects are anchored to the band as it is when it joins, not to the size it had without a
  // report (no width): else the first size change would move them by the whole band.
  SetPriorBounds();
}

TComponent* TppBand::GetParentComponent() const { return FReport; }

void TppBand::SetParentComponent(TComponent* Value) {
  if (auto* R = dynamic_cast<TppCustomReport*>(Value)) SetReport(R);
}

int TppBand::GetIndex() const { return FReport ? FReport->IndexOfBand(this) : -1; }

void TppBand::Reset() {
  if (FReport) FReport->Reset();
}

bool TppBand::IsMainReportBusy() const {
  if (!FReport) return false;
  TppCustomReport* Main = FReport->GetMainReport();
  return Main && Main->Printing();
}

TppDataPipeline* TppBand::GetDataPipeline() const { return FReport ? FReport->DataPipeline() : nullptr; }

int TppBand::GetLanguageIndex() const { return FReport ? FReport->LanguageIndex() : 0; }

// Without a report every page counts as new.
bool TppBand::IsNewPage() const {
  if (!FReport) return true;
  TppCustomReport* Main = FReport->GetMainReport();
  return Main->IsFirstUncachedPage();
}

// Falls back to the shared printer when the band has no report.
TppPrinter* TppBand::GetCacheablePrinter() const {
  return FReport ? FReport->GetPrinter() : GetSharedPrinter();
}

// ---- objects

void TppBand::AddObject(TppComponent* Component) {
  // FObjectSet makes a second add of the same component a no-op.
  if (!FObjectSet.Insert(Component)) return;
  FObjects.push_back(Component);
  // A band of a report is in the report's user names, and so are its objects.
  if (NameScope()) Component->SetNameScope(NameScope());
  // The object follows the band's owner, so band and objects are streamed and freed by the same
  // owner.
  if (Component->Owner() != Owner()) Component->ChangeOwner(Owner());
  if (Component->IsSavedText()) FSaves.push_back(Component);
  if (Component->IsVariable()) FVariables.push_back(Component);
  if (Component->IsSubReport()) {
    ++FSubReports;
    TppCustomReport::SubReportJoined(Component);
  }
  // While reading or loading, only the lists are updated: no name, height change, reset or notice.
  if (IsReadingOrLoading()) return;
  // A stretching object turns a static band dynamic; a dynamic band stays so.
  if (Component->IsStretching() && FPrintHeight == phStatic) SetPrintHeight(phDynamic);
  if (Component->GetUserName().empty()) {
    // The report's unique name when there is one, so that names differ across all its bands.
    const std::string Name = FReport ? FReport->GetUniqueUserName(Component) : GetUniqueUserName(Component);
    Component->SetUserName(Name);
  }
  Reset();
  SendEventNotify(Component, ciBandObjectAdd, nullptr);
  SendDesignerMessage(ppdmObjectAdd, ppdmMessageClass, reinterpret_cast<intptr_t>(Component));
}

// Removes many objects with one pass over each list. Going holds only the components that were
// really in the band, and the others are ignored.
void TppBand::RemoveObjects(const std::vector<TppComponent*>& Components) {
  std::unordered_set<const TppComponent*> Going;
  for (TppComponent* C : Components)
    if (FObjectSet.Erase(C)) Going.insert(C);
  if (Going.empty()) return;
  auto Leaving = [&Going](TppComponent* C) { return Going.count(C) != 0; };
  std::erase_if(FObjects, Leaving);
  std::erase_if(FSaves, Leaving);
  std::erase_if(FVariables, Leaving);
  bool SubReports = false;
  for (TppComponent* C : Components) {
    if (!Going.count(C)) continue;
    if (C->IsSubReport()) {
      --FSubReports;
      SubReports = true;
    }
    // The name scope is cleared only when it is the band's own.
    if (C->NameScope() && C->NameScope() == NameScope()) C->SetNameScope(nullptr);
  }
  // One subreport-tree notice for the whole batch.
  if (SubReports) TppCustomReport::SubReportTreeChanged();
  // While destroying, the lists are updated but no reset or notice follows.
  if (HasState(csDestroying)) return;
  Reset();
  for (TppComponent* C : Components)
    if (Going.count(C)) {
      SendEventNotify(C, ciBandObjectRemove, nullptr);
      SendDesignerMessage(ppdmObjectRemove, ppdmMessageClass, reinterpret_cast<intptr_t>(C));
    }
}

void TppBand::RemoveObject(TppComponent* Component) {
  // A component not in the band is ignored; past this check it is surely in FObjects.
  if (!FObjectSet.Erase(Component)) return;
  // From the end: a band's objects are freed last first.
  if (auto It = std::find(FObjects.rbegin(), FObjects.rend(), Component); It != FObjects.rend())
    FObjects.erase(std::next(It).base());
  std::erase(FSaves, Component);
  std::erase(FVariables, Component);
  if (Component->IsSubReport()) {
    --FSubReports;
    TppCustomReport::SubReportTreeChanged();
  }
  if (Component->NameScope() && Component->NameScope() == NameScope()) Component->SetNameScope(nullptr);
  if (HasState(csDestroying)) return;
  Reset();
  SendEventNotify(Component, ciBandObjectRemove, nullptr);
  SendDesignerMessage(ppdmObjectRemove, ppdmMessageClass, reinterpret_cast<intptr_t>(Component));
}

TppComponent* TppBand::GetObjects(int Index) const { return ItemOf(FObjects, Index); }
int TppBand::IndexOfObject(const TppComponent* Component) const { return IndexIn(FObjects, Component); }

// The first object whose Name matches; Index is left untouched when none does.
bool TppBand::FindObjectByName(const std::string& Name, int& Index) const {
  for (size_t I = 0; I < FObjects.size(); ++I)
    if (FObjects[I]->Name() == Name) {
      Index = static_cast<int>(I);
      return true;
    }
  return false;
}

// A bad OldIndex throws through GetObjects; NewIndex is clamped to 0..count-1. With five objects,
// MoveObject(1, 9) moves object 1 to index 4, the last.
void TppBand::MoveObject(int OldIndex, int NewIndex) {
  TppComponent* C = GetObjects(OldIndex);
  const int Last = GetObjectCount() - 1;
  if (NewIndex > Last) NewIndex = Last;
  if (NewIndex < 0) NewIndex = 0;
  FObjects.erase(FObjects.begin() + OldIndex);
  FObjects.insert(FObjects.begin() + NewIndex, C);
  // Outside the designer, or while the main report prints, the order changes silently.
  if (!Designing() || IsMainReportBusy()) return;
  // Every object from the lower of the two indexes on has a new stacking place, so each is told.
  for (size_t I = static_cast<size_t>(std::min(OldIndex, NewIndex)); I < FObjects.size(); ++I)
    FObjects[I]->SendEventNotify(FObjects[I], ciBandObjectBringToFront, nullptr);
  SendDesignerMessage(ppdmObjectMove, ppdmMessageClass, reinterpret_cast<intptr_t>(FObjects[NewIndex]));
}

void TppBand::BringObjectToFront(TppComponent* Component) {
  // An object not in the band is ignored.
  if (IndexOfObject(Component) < 0) return;
  std::erase(FObjects, Component);
  FObjects.push_back(Component);
  Component->SendEventNotify(Component, ciBandObjectBringToFront, nullptr);
  SendDesignerMessage(ppdmObjectMove, ppdmMessageClass, reinterpret_cast<intptr_t>(Component));
  Reset();
}

void TppBand::SendObjectToBack(TppComponent* Component) {
  // An object not in the band is ignored.
  if (IndexOfObject(Component) < 0) return;
  std::erase(FObjects, Component);
  FObjects.insert(FObjects.begin(), Component);
  Component->SendEventNotify(Component, ciBandObjectSendToBack, nullptr);
  SendDesignerMessage(ppdmObjectMove, ppdmMessageClass, reinterpret_cast<intptr_t>(Component));
  Reset();
}

void TppBand::GetSubReports(std::vector<TppComponent*>& List) const {
  // Skips the walk when the band holds no subreport.
  if (!HasSubReports()) return;
  for (TppComponent* C : FObjects)
    if (C->IsSubReport()) List.push_back(C);
}

// Iterates a copy, so Proc may change the band's objects.
void TppBand::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) {
  // Objects inside a region are streamed by their region.
  for (TppComponent* C : std::vector<TppComponent*>(FObjects))
    if (C->GetParent() == this) Proc(C);
}

// These helpers change only FSaves or FVariables, never FObjects or FObjectSet. Remove drops every
// copy of the item.
TppComponent* TppBand::GetSaves(int Index) const { return ItemOf(FSaves, Index); }
int TppBand::IndexOfSave(const TppComponent* Text) const { return IndexIn(FSaves, Text); }
void TppBand::AddSave(TppComponent* Text) { FSaves.push_back(Text); }
void TppBand::InsertSave(int Index, TppComponent* Text) { InsertAt(FSaves, Index, Text); }
void TppBand::RemoveSave(TppComponent* Text) { std::erase(FSaves, Text); }
TppComponent* TppBand::GetVariables(int Index) const { return ItemOf(FVariables, Index); }
int TppBand::IndexOfVariable(const TppComponent* Variable) const { return IndexIn(FVariables, Variable); }
void TppBand::AddVariable(TppComponent* Variable) { FVariables.push_back(Variable); }
void TppBand::InsertVariable(int Index, TppComponent* Variable) { InsertAt(FVariables, Index, Variable); }
void TppBand::RemoveVariable(TppComponent* Variable) { std::erase(FVariables, Variable); }

// The band changes owner first, then its objects.
void TppBand::ChangeOwner(TComponent* NewOwner) {
  if (NewOwner == Owner()) return;
  TppCacheable::ChangeOwner(NewOwner);
  std::vector<TppComponent*> Objects(FObjects);
  // Leaving, last first: the owner's list is searched from its end. Joining keeps the order.
  if (!NewOwner) std::reverse(Objects.begin(), Objects.end());
  // Iterates a copy, so an object's move may change FObjects.
  for (TppComponent* C : Objects) C->ChangeOwner(NewOwner);
}

// Flags are added to the band first, then its objects; RemoveDesignState does it the other way
// round.
void TppBand::AddDesignState(uint16_t Flags) {
  TppCacheable::AddDesignState(Flags);
  for (TppComponent* C : FObjects) C->AddDesignState(Flags);
}

void TppBand::RemoveDesignState(uint16_t Flags) {
  for (TppComponent* C : FObjects) C->RemoveDesignState(Flags);
  TppCacheable::RemoveDesignState(Flags);
}

// ---- forwarding

namespace {
template <class F>
void ForEach(const std::vector<TppComponent*>& Objects, F&& Step) {
  for (TppComponent* C : std::vector<TppComponent*>(Objects)) Step(*C);
}
}  // namespace

void TppBand::Init() { ForEach(FObjects, [](TppComponent& C) { C.Init(); }); }
void TppBand::StartOfMainReport() { ForEach(FObjects, [](TppComponent& C) { C.StartOfMainReport(); }); }
void TppBand::StartOfGeneration() { ForEach(FObjects, [](TppComponent& C) { C.StartOfGeneration(); }); }
void TppBand::EndOfMainReport() { ForEach(FObjects, [](TppComponent& C) { C.EndOfMainReport(); }); }
void TppBand::ReprintCheck() { ForEach(FObjects, [](TppComponent& C) { C.ReprintCheck(); }); }
void TppBand::RenameDataField(TppDataPipeline* Pipeline, const std::string& OldName, const std::string& NewName) {
  ForEach(FObjects, [&](TppComponent& C) { C.RenameDataField(Pipeline, OldName, NewName); });
}
void TppBand::ResolveDataPipeline(const TppDataPipelineList& List) {
  ForEach(FObjects, [&](TppComponent& C) { C.ResolveDataPipeline(List); });
}
void TppBand::ReplaceDataPipeline(TppDataPipeline* NewPipeline, const std::string& UserName) {
  ForEach(FObjects, [&](TppComponent& C) { C.ReplaceDataPipeline(NewPipeline, UserName); });
}
void TppBand::LanguageChanged() {
  // The default caption depends on the language, so it is built again.
  SetCaption(GetDefaultCaption());
  ForEach(FObjects, [](TppComponent& C) { C.LanguageChanged(); });
}

// ---- properties

void TppBand::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (Designing()) SendEventNotify(this, ciBandCaptionChange, nullptr);
}

void TppBand::SetPrintHeight(TppPrintHeightType Value) {
  // Setting the same value does nothing, with no reset or notice.
  if (Value == FPrintHeight) return;
  FPrintHeight = Value;
  PropertyChanged();
  Reset();
}

void TppBand::SetVisible(bool Value) {
  // While reading, the value is only stored.
  FVisible = Value;
  if (IsReading()) return;
  PropertyChanged();
  Reset();
}

void TppBand::SetSave(bool Value) {
  FSave = Value;
  if (IsReading()) return;
  PropertyChanged();
  Reset();
}

void TppBand::SetPrintCount(int Value) {
  FPrintCount = Value;
  // A non-zero count selects print mode 3; zero returns to the kind's default mode.
  FPrintMode = Value != 0 ? 3 : GetDefaultPrintMode();
  if (IsReading()) return;
  PropertyChanged();
  Reset();
}

// Objects take the band's units too.
void TppBand::SetUnits(TppUnitType Value) {
  FUnits = Value;
  for (TppComponent* C : FObjects) C->SetUnits(Value);
}

float TppBand::FromMicrons(int32_t Value, TppUnitType Unit, int Axis) const {
  // A printer is passed only for printer pixels; other units need none.
  return ConvertFromMicrons(Value, Unit, Axis, Unit == utPrinterPixels ? GetCacheablePrinter() : nullptr);
}

int32_t TppBand::ToMicrons(TppUnitType Unit, int Axis, float Value) const {
  return ConvertToMicrons(Unit, Axis, Unit == utPrinterPixels ? GetCacheablePrinter() : nullptr, Value);
}

float TppBand::GetHeight() const { return FromMicrons(FHeight, FUnits, ppVertical); }

void TppBand::SetHeight(float Value) {
  // While reading, the value is already in microns and is only rounded; otherwise it is converted
  // from the band's units and goes through ChangeHeight.
  if (IsReading()) FHeight = static_cast<int32_t>(Round(Value));
  else ChangeHeight(ToMicrons(FUnits, ppVertical, Value));
}

float TppBand::GetBottomOffset() const { return FromMicrons(FBottomOffset, FUnits, ppVertical); }

void TppBand::SetBottomOffset(float Value) {
  FBottomOffset = ToMicrons(FUnits, ppVertical, Value);
  PropertyChanged();
  Reset();
}

float TppBand::GetPrintPosition() const { return FromMicrons(FPrintPosition, FUnits, ppVertical); }

void TppBand::SetPrintPosition(float Value) {
  FPrintPosition = ToMicrons(FUnits, ppVertical, Value);
  PropertyChanged();
  Reset();
}

// Listeners to ciBandHeightChanging may set IsValid false, and the height then stays. A negative
// height stores 0. SizeChanged, Reset and PropertyChanged run either way, so anchors are applied
// again even when the height stays.
void TppBand::ChangeHeight(int32_t NewHeight) {
  bool IsValid = true;
  {
    int32_t Proposed = NewHeight;
    TraParamList Params;
    Params.AddParam("NewHeight", vkInteger);
    Params.AddParam("IsValid", vkBoolean, nullptr, {}, false, true);
    Params.BindParam(0, &Proposed);
    Params.BindParam(1, &IsValid);
    SendEventNotify(this, ciBandHeightChanging, &Params);
  }
  if (IsValid) {
    PropertyChanging("Height");
    int32_t OldHeight = FHeight;
    FHeight = NewHeight < 0 ? 0 : NewHeight;
    TraParamList Params;
    Params.AddParam("OldHeight", vkInteger);
    Params.BindParam(0, &OldHeight);
    SendEventNotify(this, ciBandHeightChange, &Params);
  }
  SizeChanged();
  Reset();
  PropertyChanged();
}

int TppBand::GetspHeight() const { return static_cast<int>(ConvertFromMicrons(FHeight, utScreenPixels, ppVertical, nullptr)); }

void TppBand::SetspHeight(int Pixels) {
  ChangeHeight(ConvertToMicrons(utScreenPixels, ppVertical, nullptr, static_cast<float>(Pixels)));
}

// In a report of more than one column a column band is one column wide; any other band spans the
// page's printable width. Without a report the width is 0.
int32_t TppBand::GetmmWidth() const {
  if (!FReport) return 0;
  if (FReport->Columns() > 1 && IsColumnBand()) return FReport->mmColumnWidth();
  return FReport->PrinterSetup()->PageDef()->GetmmPrintableWidth();
}

int TppBand::GetspWidth() const {
  return static_cast<int>(ConvertFromMicrons(GetmmWidth(), utScreenPixels, ppHorizontal, nullptr));
}

// The designer answers through the notice; outside it, or with no answer, the top is 0.
int TppBand::GetspTop() {
  if (!Designing()) return 0;
  int32_t Value = 0;
  TraParamList Params;
  Params.AddParam("Value", vkInteger, nullptr, {}, false, true);
  Params.BindParam(0, &Value);
  SendEventNotify(this, ciBandGetScreenTop, &Params);
  return Value;
}

void TppBand::SetspTop(int Value) {
  if (!Designing()) return;
  int32_t V = Value;
  TraParamList Params;
  Params.AddParam("Value", vkInteger);
  Params.BindParam(0, &V);
  SendEventNotify(this, ciBandSetScreenTop, &Params);
}

int32_t TppBand::GetmmTop() {
  if (!Designing()) return 0;
  return ConvertToMicrons(utScreenPixels, ppVertical, nullptr, static_cast<float>(GetspTop()));
}

// The band's bounds when anchors were last applied; ApplyAnchors compares the new size with these.
void TppBand::SetPriorBounds() { FPriorBounds = TRect{0, 0, GetmmWidth(), FHeight}; }

// Works on a copy and skips objects no longer in the band, since applying one object's anchors may
// remove others. Prior bounds are updated last, so every object sees the same old bounds.
void TppBand::SizeChanged() {
  SendEventNotify(this, ciBandSizeChange, nullptr);
  for (TppComponent* C : std::vector<TppComponent*>(FObjects))
    if (IndexOfObject(C) >= 0) C->ApplyAnchors();
  SetPriorBounds();
}

void TppBand::PropertyChanged() {
  // Only while designing and not printing; otherwise changes reach no designer.
  if (FReport && !FReport->Printing() && Designing()) {
    SendDesignerMessage(ppdmPropertyChange, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
    DesignerModified();
  }
}

// ---- events

void TppBand::DoAfterGenerate() {
  // The band's own handler runs before the listeners; the other three Do methods keep that order.
  if (AfterGenerate) AfterGenerate(this);
  SendEventNotify(this, ciBandAfterGenerate, nullptr);
}
void TppBand::DoBeforeGenerate() {
  if (BeforeGenerate) BeforeGenerate(this);
  SendEventNotify(this, ciBandBeforeGenerate, nullptr);
}
void TppBand::DoAfterPrint() {
  if (AfterPrint) AfterPrint(this);
  SendEventNotify(this, ciBandAfterPrint, nullptr);
}
void TppBand::DoBeforePrint() {
  if (BeforePrint) BeforePrint(this);
  SendEventNotify(this, ciBandBeforePrint, nullptr);
}

// ---- streaming

void TppBand::Loaded() {
  // Prior bounds come from the height just read, before the base class finishes loading.
  SetPriorBounds();
  TppCacheable::Loaded();
}

void TppBand::ReadState(TReader& Reader) {
  TppCacheable::ReadState(Reader);
  // Once all objects are read, the saves and variables go back to their stored orders.
  SortSaves();
  SortVariables();
}

// Saved texts missing from FSaves are appended, then each goes to its stored position in ascending
// order. With FSaves [A, B, C], A at 2 and B at 0, B moves to give [B, A, C], then A moves to give
// [B, C, A]. A position outside 0..count-1 is ignored, and its text is not appended. Of two texts
// with the same position, the first keeps it.
void TppBand::SortSaves() {
  if (FObjects.empty()) return;
  std::map<int, TppComponent*> Noted;
  const int Limit = GetObjectCount() - 1;
  for (TppComponent* C : FObjects) {
    if (!C->IsSavedText()) continue;
    const int P = C->StoredSavePosition();
    if (P < 0 || P > Limit) continue;
    if (IndexOfSave(C) < 0) FSaves.push_back(C);
    Noted.emplace(P, C);
  }
  for (auto [Position, Text] : Noted) {
    std::erase(FSaves, Text);
    InsertAt(FSaves, Position, Text);
  }
}

// Same as SortSaves, with the stored calc order over FVariables: positions outside 0..count-1 are
// ignored, and with duplicate positions the first wins.
void TppBand::SortVariables() {
  if (FVariables.empty()) return;
  std::map<int, TppComponent*> Noted;
  const int Limit = GetVariableCount() - 1;
  for (TppComponent* V : FVariables) {
    const int P = V->StoredCalcOrder();
    if (P >= 0 && P <= Limit) Noted.emplace(P, V);
  }
  for (auto [Position, Variable] : Noted) {
    std::erase(FVariables, Variable);
    InsertAt(FVariables, Position, Variable);
  }
}

// The micron sizes are stored in place of Height, each with the ancestor's value when there is
// one. The old properties are only read: OnPrint keeps the handler's name for ConvertFromVersion,
// and the rest are read past and never written.
void TppBand::DefineProperties(TFiler* Filer) {
  TppCacheable::DefineProperties(Filer);
  const auto* Anc = dynamic_cast<const TppBand*>(Filer->Ancestor());
  TppHReaderUtils::DefineMicrons(*Filer, "mmBottomOffset", FBottomOffset, Anc ? &Anc->FBottomOffset : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmHeight", FHeight, Anc ? &Anc->FHeight : nullptr);
  TppHReaderUtils::DefineMicrons(*Filer, "mmPrintPosition", FPrintPosition, Anc ? &Anc->FPrintPosition : nullptr);
  Filer->DefineProperty("OnPrint", [this](TReader& R) { FOldPrintHandlerName = R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty("OnSaveLineEnd", [](TReader& R) { R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty("OnSaveLineStart", [](TReader& R) { R.ReadIdent(); }, nullptr, false);
  Filer->DefineProperty("Left", [](TReader& R) { R.SkipValue(); }, nullptr, false);
  Filer->DefineProperty("Top", [](TReader& R) { R.SkipValue(); }, nullptr, false);
}

// Brings a band read from an older version up to date. An old OnPrint handler is looked up on the
// report's owner and bound as BeforePrint. A height in screen pixels becomes microns, and each
// object converts itself. A dynamic band gets a bottom offset of its height minus its lowest
// object's bottom: height 50000 and lowest bottom 42000 give 8000.
void TppBand::ConvertFromVersion(int Version) {
  if (Version < ppVersionDataField && FReport && FReport->Owner() && !FOldPrintHandlerName.empty()) {
    TComponent* Owner = FReport->Owner();
    const TMethodInfo* M = Owner->ClassInfo()->FindMethod(FOldPrintHandlerName);
    const TPropInfo* Event = ClassInfo()->FindProp("BeforePrint");
    if (M && Event && Event->SetMethod) Event->SetMethod(this, TMethod{FOldPrintHandlerName, M->Bind(Owner)});
  }
  if (Version < ppVersionBandMicrons && FReport)
    FHeight = ConvertToMicrons(utScreenPixels, ppVertical, nullptr, static_cast<float>(FHeight));
  for (TppComponent* C : std::vector<TppComponent*>(FObjects)) C->ConvertFromVersion(Version);
  if (Version < ppVersionBottomOffset && FReport && FPrintHeight == phDynamic) {
    int32_t Bottom = 0;
    // An object's bottom is its top plus its height; the largest is the band's lowest point.
    for (TppComponent* C : FObjects) Bottom = std::max(Bottom, C->mmTop() + C->mmHeight());
    if (Bottom != 0) FBottomOffset = FHeight - Bottom;
  }
  if (Version <= ppVersionCalcControls) {
    // Once the whole reading is loaded (at once outside a reading): no component may be freed
    // while the reader still has components to load, and no event loop is needed.
    std::weak_ptr<bool> Alive = FAlive;
    TReader::WhenLoaded([this, Alive] {
      if (auto A = Alive.lock(); A && *A) ConvertCalcControls();
    });
  }
}

// Replaces the converter for every band, including conversions already queued.
void TppBand::SetCalcControlConverter(TCalcControlConverter Converter) {
  CalcControlConverter() = std::move(Converter);
}

// By class name only, so no class of that name needs to be linked in.
bool TppBand::IsCalcControl(const TppComponent& Component) { return Component.ClassName() == "TppCalc"; }

// Replaces each old calc control with what the installed converter makes. A control for which the
// converter answers null stays in the band. Without a converter nothing changes.
void TppBand::ConvertCalcControls() {
  std::vector<TppComponent*> Old;
  for (TppComponent* C : FObjects)
    if (IsCalcControl(*C)) Old.push_back(C);
  if (Old.empty() || !CalcControlConverter()) return;
  // The old controls leave the band and their owners a slice at a time: one at a time, each removal
  // would walk every replacement appended after it; all at once, every old control would be held
  // until the last is replaced (their memory on top of all the new ones'). Sixteen slices at most
  // keep the walks linear in the band's objects and hold a sixteenth of the old controls at once.
  const size_t Slice = std::max<size_t>(64, (Old.size() + 15) / 16);
  std::vector<std::pair<TppComponent*, TppComponent*>> Replaced;
  std::vector<TppComponent*> Going;
  std::unordered_map<TComponent*, std::vector<TComponent*>> ByOwner;
  for (size_t From = 0; From < Old.size(); From += Slice) {
    Replaced.clear();
    Going.clear();
    ByOwner.clear();
    for (size_t I = From; I < std::min(Old.size(), From + Slice); ++I) {
      // Still in the band (a converter may take others out), and so still the control listed.
      TppComponent* C = Old[I];
      if (!FObjectSet.Contains(C) || !IsCalcControl(*C)) continue;
      if (TppComponent* New = CalcControlConverter()(*this, *C)) Replaced.emplace_back(C, New);
    }
    for (auto [C, New] : Replaced) {
      Going.push_back(C);
      if (C->Owner()) ByOwner[C->Owner()].push_back(C);
    }
    RemoveObjects(Going);
    // Each owner drops its controls in one call rather than one at a time.
    for (auto& [Owner, Owned] : ByOwner) Owner->RemoveComponents(Owned);
    for (auto [C, New] : Replaced) {
      const std::string Name = C->Name();
      // The old control is deleted before the new one takes its name, so the name is never held by
      // both.
      delete C;
      New->SetName(Name);
    }
  }
}

// ---- class record

const TClassInfo& TppBand::StaticClassInfo() {
  using B = TppBand;
  // Height is not stored here, since DefineProperties writes it as mmHeight. Save defaults to
  // false and Visible to true.
  static const TClassInfo Info =
      TClassDef<B>("TppBand", &TppCacheable::StaticClassInfo())
          .Event("AfterGenerate", &B::AfterGenerate)
          .Event("AfterPrint", &B::AfterPrint)
          .Event("BeforeGenerate", &B::BeforeGenerate)
          .Event("BeforePrint", &B::BeforePrint)
          .Prop("Height", &B::GetHeight, &B::SetHeight)
          .Stored(false)
          .Prop("Save", &B::Save, &B::SetSave)
          .Default(0)
          .Prop("Visible", &B::Visible, &B::SetVisible)
          .Default(1);
  return Info;
}
