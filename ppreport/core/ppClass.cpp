/*
 * Holds the core of a report: its bands and groups, the settings that reset the engine, its place
 * in a tree of parent and sub-reports, the engine queries it forwards, its events, its page-state
 * cache managers and the printing lifecycle. Bands, groups and their objects share the report's
 * member name scope, joining it when added and leaving it when removed. Most changes end in Reset,
 * which resets the engine only outside loading and producing. FPrintingResetDue marks a report and
 * every report above it once printing begins, so ResetPrinting walks the sub-report tree only
 * after something has printed. Destroying frees the cache managers before the bands whose objects
 * they cache.
 */
#include "ppreport/core/ppClass.h"

#include <algorithm>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDrawing.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppTemplate.h"

namespace {
// A function-local static, so the factory exists on first use whatever order statics are
// initialised in.
TppEngineFactory& EngineFactory() {
  static TppEngineFactory Factory;
  return Factory;
}
}  // namespace

// Only reports constructed afterwards see the new factory; each constructor reads it once.
void SetReportEngineFactory(TppEngineFactory Factory) { EngineFactory() = std::move(Factory); }
const TppEngineFactory& ReportEngineFactory() { return EngineFactory(); }

TppCustomReport::TppCustomReport(TComponent* AOwner)
    : TppProducer(AOwner),
      FMemberNames(std::make_unique<TppUserNameIndex>(TppComponent::StaticClassInfo())),
      FTemplate(std::make_unique<TppReportTemplate>(this)) {
  EventMask().Include(ciReportPipelineNotice);
  FEditedColumnPositions.OnChange = [this](TObject*) { ColumnPositionsChanged(); };
  // An empty factory leaves the report without an engine, and every engine query below then
  // answers 0 or false.
  if (const TppEngineFactory& Make = ReportEngineFactory()) SetEngine(Make(*this));
  PrinterSetup()->SetDocumentName(GetUserName());
  UserNameChanged();  // "Report" from now on
}

TppCustomReport::~TppCustomReport() {
  BeforeDestruction();
  EmptyNameScope(*FMemberNames);
}

void TppCustomReport::Destroying() {
  // A tree that counted this report must not take another made where it was for it.
  SubReportTreeChanged();
  // Empties the caches of this report and of every report above it before any cached object goes.
  ClearCaches();
  SendDesignerMessage(ppdmReportFree, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
  // A running print is told to stop before its bands and engine are freed.
  if (FEngine && FEngine->Printing()) FEngine->SetStopPrinting(true);
  // Cache managers go first: they hold the cacheables below.
  while (!FCacheManagers.empty()) delete FCacheManagers.back();
  // The members go with the report: they leave its user names all at once, not one by one.
  EmptyNameScope(*FMemberNames);
  FreeBands();
  // The pipeline is unhooked both ways: its event notices to this report and this report's notices
  // to it.
  if (FDataPipeline) {
    FDataPipeline->RemoveEventNotify(this);
    RemoveNotify(FDataPipeline);
  }
  FDataPipeline = nullptr;
  if (FParentReport) RemoveNotify(FParentReport);
  FParentReport = nullptr;
  // Frees the engine through SetEngine, which clears FEngine first.
  SetEngine(nullptr);
  TppProducer::Destroying();
}

// The old engine is taken off the report before it is freed, so anything that runs while it is
// freed finds no engine here.
void TppCustomReport::SetEngine(TppCustomEngine* Engine) {
  if (Engine == FEngine) return;
  if (FEngine) {
    TppCustomEngine* Old = FEngine;
    FEngine = nullptr;
    Old->Free();
  }
  FEngine = Engine;
  if (!Engine) return;
  // An engine not already owned by the report becomes one of its components.
  if (Engine->Owner() != this) InsertComponent(Engine);
  Engine->OnEndPage = [this](TObject*) { EngineEndPage(); };
  Engine->OnPageFinished = [this](TObject*) { EnginePageFinished(); };
}

// ---- bands and groups

void TppCustomReport::AddBand(TppBand* Band) {
  // Null and a band already listed are ignored, so a band is never listed twice.
  if (!Band || std::find(FBands.begin(), FBands.end(), Band) != FBands.end()) return;
  FBands.push_back(Band);
  BandJoined(Band);
  // A band with another owner is moved to the report's owner.
  if (Owner() && Band->Owner() != Owner()) Band->ChangeOwner(Owner());
  // The band is sorted into place before listeners hear of it, so they see the final order.
  SortBands();
  SendEventNotify(Band, ciReportBandAdd, nullptr);
  Reset();
}

void TppCustomReport::RemoveBand(TppBand* Band) {
  // std::erase returns how many it removed; 0 means the band was not here and nothing else
  // happens.
  if (std::erase(FBands, Band) == 0) return;
  BandLeft(Band);
  SortBands();
  SendEventNotify(Band, ciReportBandRemove, nullptr);
  Reset();
}

void TppCustomReport::SortBands() {
  Reset();
  // Keys are right-aligned numbers, so text order is numeric order; stable keeps the order of
  // equal keys as it was.
  std::stable_sort(FBands.begin(), FBands.end(), [](const TppBand* A, const TppBand* B) {
    // Keys are upper-cased, so case never decides the order. With keys two wide, 9 becomes " 9"
    // and 10 becomes "10"; the space sorts before "1", so 9 comes first.
    return UpperCaseAscii(A->GetBandSortKey()) < UpperCaseAscii(B->GetBandSortKey());
  });
}

TppBand* TppCustomReport::GetBands(int Index) const {
  // Checked against the list, unlike the unchecked vector index below.
  if (Index < 0 || Index >= BandCount()) throw EListError(Format(SListIndexError, {Index}));
  return FBands[static_cast<size_t>(Index)];
}

int TppCustomReport::IndexOfBand(const TppBand* Band) const {
  auto It = std::find(FBands.begin(), FBands.end(), Band);
  return It == FBands.end() ? -1 : static_cast<int>(It - FBands.begin());
}

// Group bands are found through the group at GroupIndex; any other type in the range btHeader to
// btPageStyle gives the first listed band of that type. A bad group index or type gives null
// instead of an error.
TppBand* TppCustomReport::GetBand(int BandType, int GroupIndex) const {
  if (BandType == btGroupHeader || BandType == btGroupFooter) {
    if (GroupIndex < 0 || GroupIndex >= GroupCount()) return nullptr;
    TppGroup* G = FGroups[static_cast<size_t>(GroupIndex)];
    return BandType == btGroupHeader ? G->HeaderBand() : G->FooterBand();
  }
  if (BandType < btHeader || BandType > btPageStyle) return nullptr;
  for (TppBand* B : FBands)
    if (B->GetBandType() == BandType) return B;
  return nullptr;
}

void TppCustomReport::AddGroup(TppGroup* Group) {
  // Null and repeats are ignored; unlike bands, a group is neither sorted nor announced.
  if (!Group || std::find(FGroups.begin(), FGroups.end(), Group) != FGroups.end()) return;
  FGroups.push_back(Group);
  Group->SetNameScope(FMemberNames.get());
  if (Owner() && Group->Owner() != Owner()) Group->ChangeOwner(Owner());
  Reset();
}

void TppCustomReport::RemoveGroup(TppGroup* Group) {
  if (std::erase(FGroups, Group) == 0) return;
  // The scope is cleared only when it is still the report's own.
  if (Group->NameScope() == FMemberNames.get()) Group->SetNameScope(nullptr);
  // The remaining groups refresh their bands, the bands are sorted, and only then are the groups
  // told their bands moved, so they see the sorted positions.
  const std::vector<TppGroup*> Left(FGroups);
  for (TppGroup* G : Left) G->RefreshBands();
  SortBands();
  for (TppGroup* G : Left) G->NotifyBandsMoved();
  Reset();
}

void TppCustomReport::BandJoined(TppBand* Band) {
  // A band carrying sub-reports changes which reports are in the tree.
  if (Band->HasSubReports()) SubReportTreeChanged();
  Band->SetNameScope(FMemberNames.get());
  for (int I = 0; I < Band->GetObjectCount(); ++I) Band->GetObjects(I)->SetNameScope(FMemberNames.get());
}

void TppCustomReport::BandLeft(TppBand* Band) {
  if (Band->HasSubReports()) SubReportTreeChanged();
  // Only objects still in this report's scope leave it; one moved to another scope keeps it.
  for (int I = 0; I < Band->GetObjectCount(); ++I)
    if (TppComponent* C = Band->GetObjects(I); C->NameScope() == FMemberNames.get()) C->SetNameScope(nullptr);
  if (Band->NameScope() == FMemberNames.get()) Band->SetNameScope(nullptr);
}

TppGroup* TppCustomReport::GetGroups(int Index) const {
  if (Index < 0 || Index >= GroupCount()) throw EListError(Format(SListIndexError, {Index}));
  return FGroups[static_cast<size_t>(Index)];
}

int TppCustomReport::IndexOfGroup(const TppGroup* Group) const {
  auto It = std::find(FGroups.begin(), FGroups.end(), Group);
  return It == FGroups.end() ? -1 : static_cast<int>(It - FGroups.begin());
}

// The first match in band order wins.
TppComponent* TppCustomReport::FindObjectByName(const std::string& Name) const {
  for (TppBand* B : FBands) {
    int Index = -1;
    if (B->FindObjectByName(Name, Index)) return B->GetObjects(Index);
  }
  return nullptr;
}

bool TppCustomReport::FindObjectByName(const std::string& Name, int& BandIndex, int& ObjectIndex) const {
  for (size_t I = 0; I < FBands.size(); ++I)
    if (int Index = -1; FBands[I]->FindObjectByName(Name, Index)) {
      BandIndex = static_cast<int>(I);
      ObjectIndex = Index;
      return true;
    }
  // Not found sets both indexes to 0, not -1.
  BandIndex = ObjectIndex = 0;
  return false;
}

// ---- settings

void TppCustomReport::SetUnits(TppUnitType Value) {
  FUnits = Value;
  PrinterSetup()->SetUnits(Value);
  for (TppGroup* G : FGroups) G->SetUnits(Value);
  for (TppBand* B : FBands) B->SetUnits(Value);
  // No designer message while the report is being read or loaded.
  if (!ReadingOrLoading()) SendDesignerMessage(ppdmUnitsChange, ppdmMessageClass, Value);
}

void TppCustomReport::SetPageLimit(int Value) {
  FPageLimit = Value;
  Reset();
}

void TppCustomReport::SetPassSetting(TppPassSettingType Value) {
  FPassSetting = Value;
  SetModified(true);
  Reset();
}

// Blank page and blank report exclude each other, the one newly asked for winning; with neither,
// blank page is set; blank page drops message-on-page. Example: old {blank page}, new
// {message-on-page}: Value has no blank report, so nothing is dropped; neither blank setting is in
// Value, so blank page is added; blank page then drops message-on-page, leaving {blank page}.
void TppCustomReport::SetNoDataBehaviors(TppNoDataBehaviors Value) {
  constexpr TppNoDataBehaviors Page = 1u << ndBlankPage, Report = 1u << ndBlankReport,
                               OnPage = 1u << ndMessageOnPage;
  if ((FNoDataBehaviors & Page) && (Value & Report)) Value &= static_cast<TppNoDataBehaviors>(~Page);
  if ((FNoDataBehaviors & Report) && (Value & Page)) Value &= static_cast<TppNoDataBehaviors>(~Report);
  FNoDataBehaviors = Value;
  if (!(Value & (Page | Report))) FNoDataBehaviors |= Page;
  if ((FNoDataBehaviors & Page) && (FNoDataBehaviors & OnPage))
    FNoDataBehaviors &= static_cast<TppNoDataBehaviors>(~OnPage);
  Reset();
}

void TppCustomReport::SetModified(bool Value) {
  // Ignored while loading or inside BeginUpdate/EndUpdate, so building a report does not mark it
  // changed.
  if (ReadingOrLoading() || (DesignState() & dsUpdating)) return;
  FModified = Value;
  if (GetReportDesigner() && FindComponentCreator()) DesignerModified();
}

void TppCustomReport::BeginUpdate() {
  // Nested calls only count; the outermost one sets dsUpdating and tells the designer.
  if (FUpdateCount++ > 0) return;
  AddDesignState(dsUpdating);
  SendDesignerMessage(ppdmBeginUpdate, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
}

void TppCustomReport::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored; only the last matching one clears
  // dsUpdating.
  if (FUpdateCount <= 0 || --FUpdateCount > 0) return;
  RemoveDesignState(dsUpdating);
  SendDesignerMessage(ppdmEndUpdate, ppdmMessageClass, reinterpret_cast<intptr_t>(this));
}

void TppCustomReport::AddDesignState(uint16_t Flags) {
  TppProducer::AddDesignState(Flags);
  // Walks copies of the lists, so a callee that adds or removes bands or groups does not change
  // the walk.
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->AddDesignState(Flags);
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->AddDesignState(Flags);
  if (FEngine) FEngine->AddDesignState(Flags);
}

void TppCustomReport::RemoveDesignState(uint16_t Flags) {
  TppProducer::RemoveDesignState(Flags);
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->RemoveDesignState(Flags);
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->RemoveDesignState(Flags);
  if (FEngine) FEngine->RemoveDesignState(Flags);
}

void TppCustomReport::SendDesignerMessage(int Msg, intptr_t Arg1, intptr_t Arg2) {
  const TppCustomReport* Main = GetMainReport();
  // Designer messages are dropped while the main report prints.
  if (!Main || !Main->Printing()) TppProducer::SendDesignerMessage(Msg, Arg1, Arg2);
}

void TppCustomReport::NotifyPropertyChange4() { SendNotify(this, ppopReportPropertyChange); }

std::unique_ptr<TBitmap> TppCustomReport::GetBitmap() const { return LoadBitmapResource("PPNOREPORTBITMAP"); }

// ---- the report tree

TppCustomReport* TppCustomReport::GetMainReport() {
  TppCustomReport* R = this;
  while (R->FParentReport) R = R->FParentReport;
  return R;
}

void TppCustomReport::SetParentReport(TppCustomReport* Report) {
  if (Report == FParentReport) return;
  // A report above itself would make every walk to the main report endless.
  for (TppCustomReport* R = Report; R; R = R->FParentReport)
    if (R == this) throw ETalvorError(ppErrorText("TppCustomReport", "SetParentReport", SppParentReportCycle));
  // True when the report leaves a parent it had, not only when it takes its first.
  const bool Moved = FParentReport != nullptr;
  if (FParentReport) RemoveNotify(FParentReport);
  FParentReport = Report;
  // Taking a first parent only adds to trees; leaving one may free numbers.
  if (Moved || !Report) SubReportTreeChanged();
  else ChildReportJoined(this, Report);
  if (Report) {
    AddNotify(Report);
    // The report takes its new parent's designer.
    SetReportDesigner(Report->GetReportDesigner());
    // A report that has printed keeps its reset due in its new tree.
    if (FPrintingResetDue) Report->MarkPrintingResetDue();
  }
}

template <class F>
void TppCustomReport::ForEachChildReport(F&& Visit) const {
  // The sub-report components' child reports, without the captions GetSubReports makes: a report is
  // reset on every change, and thousands of sub-reports would each make theirs every time.
  std::vector<TppComponent*> SubReports;
  // Bands in order, and within each band its sub-report components; only those with a child report
  // are visited.
  for (TppBand* B : FBands) B->GetSubReports(SubReports);
  for (TppComponent* C : SubReports)
    if (TppCustomReport* Child = C->ChildReport()) Visit(*Child);
}

// ---- the engine

int TppCustomReport::AbsolutePageNo() const { return Engine() ? Engine()->AbsolutePageNo() : 0; }
// Each of these queries answers 0 (or false) when the report has no engine.
int TppCustomReport::AbsolutePageCount() const { return Engine() ? Engine()->AbsolutePageCount() : 0; }
int TppCustomReport::PageNo() const { return Engine() ? Engine()->GetPageNo() : 0; }
int TppCustomReport::PageCount() const { return Engine() ? Engine()->GetPageCount() : 0; }
int TppCustomReport::CurrentColumn() const { return Engine() ? Engine()->CurrentColumn() : 0; }
bool TppCustomReport::DonePrinting() const { return Engine() && Engine()->DonePrinting(); }
bool TppCustomReport::FirstPass() const { return Engine() && Engine()->FirstPass(); }
bool TppCustomReport::SecondPass() const { return Engine() && Engine()->SecondPass(); }
TDateTime TppCustomReport::PrintDateTime() const { return Engine() ? Engine()->PrintDateTime() : 0; }
int TppCustomReport::ReportBandCount() const { return Engine() ? Engine()->ReportBandCount() : 0; }
int TppCustomReport::PageBandCount() const { return Engine() ? Engine()->PageBandCount() : 0; }

bool TppCustomReport::IsFirstUncachedPage() const {
  TppCustomEngine* E = Engine();
  // Without an engine every page counts as new, unlike the queries above, which answer false.
  return !E || E->IsFirstUncachedPage();
}

// Sub-reports take the main report's answer, since the main engine decides which pages are
// generated again.
bool TppCustomReport::GetMainReportPageIsNew() const { return GetMainReport()->IsFirstUncachedPage(); }

void TppCustomReport::StopEngine() {
  if (TppCustomEngine* E = Engine()) E->Stop();
}

void TppCustomReport::PageLimitReached() {
  if (TppCustomEngine* E = Engine()) E->PageLimitReached();
}

void TppCustomReport::EngineEndPage() {
  DoOnEndPage();
  // A limit of 0 or less means none. Limit 10: the end of absolute page 10 stops the engine.
  if (FPageLimit > 0 && AbsolutePageNo() >= FPageLimit) PageLimitReached();
}

// ---- report events

void TppCustomReport::FireReportEvent(const TNotifyEvent& Callback, int EventID) {
  // The assigned handler runs first, then listeners get the event.
  if (Callback) Callback(this);
  SendEventNotify(this, EventID, nullptr);
}

void TppCustomReport::DoOnStartFirstPass() { FireReportEvent(OnStartFirstPass, ciReportStartFirstPass); }
void TppCustomReport::DoOnEndFirstPass() { FireReportEvent(OnEndFirstPass, ciReportEndFirstPass); }
void TppCustomReport::DoOnStartSecondPass() { FireReportEvent(OnStartSecondPass, ciReportStartSecondPass); }
void TppCustomReport::DoOnEndSecondPass() { FireReportEvent(OnEndSecondPass, ciReportEndSecondPass); }
void TppCustomReport::DoOnStartPage() { FireReportEvent(OnStartPage, ciReportStartPage); }
void TppCustomReport::DoOnEndPage() { FireReportEvent(OnEndPage, ciReportEndPage); }
void TppCustomReport::DoOnStartColumn() { FireReportEvent(OnStartColumn, ciReportStartColumn); }
void TppCustomReport::DoOnEndColumn() { FireReportEvent(OnEndColumn, ciReportEndColumn); }
void TppCustomReport::NotifyStartOfReport() { SendEventNotify(this, ciReportGenerationStart, nullptr); }

void TppCustomReport::DoOnNoData(TObject* Dialog, bool& ShowDialog, TObject* DrawCommand, bool& AddDrawCommand) {
  if (OnNoData) OnNoData(this, Dialog, ShowDialog, DrawCommand, AddDrawCommand);
  // Listeners get the handler's decisions through bound parameters and may change them; what they
  // leave is written back.
  bool Show = ShowDialog, Add = AddDrawCommand;
  {
    TraParamList Params;
    Params.AddParam("aDialog", vkClass, &TComponent::StaticClassInfo(), {}, true);
    Params.AddParam("aShowDialog", vkBoolean, nullptr, {}, false, true);
    Params.AddParam("aDrawCommand", vkClass, &TppDrawCommand::StaticClassInfo(), {}, true);
    Params.AddParam("aAddDrawCommand", vkBoolean, nullptr, {}, false, true);
    Params.BindConstParam(0, Dialog);
    Params.BindParam(1, &Show);
    Params.BindConstParam(2, DrawCommand);
    Params.BindParam(3, &Add);
    SendEventNotify(this, ciReportNoData, &Params);
  }
  ShowDialog = Show;
  AddDrawCommand = Add;
}

// ---- report-wide steps

void TppCustomReport::StartOfMainReport() {
  // Bands first, then each group prepares its keep-together.
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->StartOfMainReport();
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->PrepareKeepTogether();
}

void TppCustomReport::EndOfMainReport() {
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->EndOfMainReport();
}

void TppCustomReport::StartOfGeneration() {
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->StartOfGeneration();
  for (TppGroup* G : std::vector<TppGroup*>(FGroups)) G->StartOfGeneration();
}

void TppCustomReport::EndOfPage() {
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->EndOfPage();
}

void TppCustomReport::LanguageChanged() {
  TppProducer::LanguageChanged();
  for (TppBand* B : std::vector<TppBand*>(FBands)) B->LanguageChanged();
  FTemplate->SetLanguageIndex(LanguageIndex());
  SendDesignerMessage(ppdmLanguageChange, ppdmMessageClass, 0);
  SendNotify(this, ppopLanguageChange);
}

void TppCustomReport::LayoutChanged() {
  TppProducer::LayoutChanged();
  ColumnsChanged();
}

void TppCustomReport::PrinterSetupChanged() {
  TppProducer::PrinterSetupChanged();
  // The report's units are applied to its printer setup again.
  PrinterSetup()->SetUnits(FUnits);
  std::vector<TppComponent*> SubReports;
  for (TppBand* B : FBands) B->GetSubReports(SubReports);
  for (TppComponent* C : SubReports)
    if (TppCustomReport* Child = C->ChildReport(); Child && C->ParentPrinterSetup()) Child->SetPrinterSetup(PrinterSetup());
}

// ---- page-state caches

void TppCustomReport::ClearCaches() {
  // The parent goes first, so every report from the main report down to this one empties its
  // caches; sibling reports' caches are left.
  if (FParentReport) FParentReport->ClearCaches();
  for (TppCacheManager* M : std::vector<TppCacheManager*>(FCacheManagers)) {
    M->SetTruncateNotices(true);
    // Truncating to 0 pages empties each cache, with truncate notices on so every cacheable hears
    // of it.
    M->TruncateCache(0);
  }
}

void TppCustomReport::RegisterCacheManager(TppCacheManager* Manager) {
  // A manager is listed once, and the report then listens to it.
  if (std::find(FCacheManagers.begin(), FCacheManagers.end(), Manager) != FCacheManagers.end()) return;
  FCacheManagers.push_back(Manager);
  AddNotify(Manager);
}

void TppCustomReport::UnregisterCacheManager(TppCacheManager* Manager) {
  if (std::erase(FCacheManagers, Manager)) RemoveNotify(Manager);
}

void TppCustomReport::GetCacheables(const std::function<void(TppCacheable*)>& Add) {
  // Order given: engine, groups, then each band followed by its objects, then every sub-report's
  // child report, after all bands and in the same order.
  if (TppCustomEngine* E = Engine()) Add(E);
  for (TppGroup* G : FGroups) Add(G);
  std::vector<TppCustomReport*> Children;
  for (TppBand* B : FBands) {
    Add(B);
    for (int I = 0; I < B->GetObjectCount(); ++I) {
      TppComponent* C = B->GetObjects(I);
      Add(C);
      if (TppCustomReport* Child = C->IsSubReport() ? C->ChildReport() : nullptr) Children.push_back(Child);
    }
  }
  // A sub-report's page state lives in its child report's objects.
  for (TppCustomReport* Child : Children) Child->GetCacheables(Add);
}

// ---- printing

void TppCustomReport::Reset() {
  TppProducer::Reset();
  // The engine is not reset while the report is read, loaded or producing.
  if (TppCustomEngine* E = Engine(); E && !ReadingOrLoading() && !Producing()) E->Reset();
}

bool TppCustomReport::RunInProgress() const {
  const TppCustomEngine* E = Engine();
  // Counts as running while printing or while the engine stays initialised after a run.
  return E && (E->Printing() || (E->EngineState() & esInitialized));
}

void TppCustomReport::ReleaseRunData() {
  // Child reports first; the engine's pipelines are released only when it is not printing.
  ForEachChildReport([](TppCustomReport& Child) { Child.ReleaseRunData(); });
  if (TppCustomEngine* E = Engine(); E && !E->Printing()) E->ReleaseDataPipelines();
}

bool TppCustomReport::IsPrintToDevice() const {
  const TppPublisher* P = GetMainReport()->Publisher();
  if (!P) return false;
  for (int I = 0; I < P->GetDeviceCount(); ++I)
    if (!SameTextAscii(P->GetDevice(I)->ClassName(), "TppScreenDevice")) return true;
  return false;
}

void TppCustomReport::MarkPrintingResetDue() {
  // Every report above, whatever its own mark says: one reset alone may have cleared it.
  for (TppCustomReport* R = this; R; R = R->FParentReport) R->FPrintingResetDue = true;
}

void TppCustomReport::BeginPrinting() {
  // The mark is set before printing starts, on this report and every report above, so a later
  // ResetPrinting anywhere above reaches it.
  MarkPrintingResetDue();
  TppProducer::BeginPrinting();
  ForEachChildReport([](TppCustomReport& Child) { Child.BeginPrinting(); });
}

void TppCustomReport::NotifyEndPrinting() {
  TppProducer::NotifyEndPrinting();
  ForEachChildReport([](TppCustomReport& Child) { Child.NotifyEndPrinting(); });
}

void TppCustomReport::ResetPrinting() {
  // Nothing here or below has printed since the last reset: there is no printing to end, and the
  // walk of the tree on every change would make building a large report quadratic.
  if (!FPrintingResetDue) return;
  // Cleared before the walk, so each report is ended and reset once per printing.
  FPrintingResetDue = false;
  ForEachChildReport([](TppCustomReport& Child) {
    Child.EndPrinting();
    Child.ResetPrinting();
  });
  EndPrinting();
  TppProducer::ResetPrinting();
}

void TppCustomReport::PrintError(const std::string& Message) {
  // The message is prefixed with language string 1023 and a blank line.
  const std::string Text = LanguageString(1023) + "\r\n\r\n" + Message;
  TppCustomEngine* E = Engine();
  // A running print is stopped whether the error is raised or not.
  if (E && E->Printing()) E->SetStopPrinting(true);
  // Raised, the page request fails the job (ServePageRequest); silent, the job fails here, its
  // devices told why all the same.
  if (!E || !E->SilentExceptions()) throw EPrintError(Text);
  FailJob(Text);
}
