// TppEngine, the data side: record traversal over the master, detail and lookup pipelines, group
// breaks and keep-together, page numbers under a control group, pipeline positions through
// bookmarks, and the engine's record of each page in the page-state cache.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppComponent.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/generation/ppEngine.h"
#include "ppreport/generation/ppEngineBands.h"
#include "ppreport/generation/ppGenConsts.h"

namespace {
// The engine's record of one page: the state at the end of that page.
#pragma pack(push, 1)
struct TEngineCacheRecord {
  uint8_t AdvanceRecordPending;
  uint8_t AllColumnsStarted;
  uint8_t AllDataTraversed;
  uint8_t Unused3;
  int32_t BandIndex;
  int32_t BandListIndex;
  int32_t ReportBandCount;
  uint8_t Initialized;
  uint8_t Unused17, Unused18;
  uint8_t PrintingSummary, PrintingTitle, SectionOpened, SectionRunning;
  uint8_t Unused23;
  uint8_t Conditions[9];
  uint8_t MasterTraversed, DetailTraversed, CalcsOutOfSync;
  TppPipelineStateRec Master, Detail;
};
#pragma pack(pop)
static_assert(sizeof(TEngineCacheRecord) == TppEngine::CacheRecordBytes);

// The print condition bits in the order of the record's nine bytes.
constexpr uint16_t RecordConditions[9] = {pcTitle,       pcHeader,      pcColumnHeader,
                                          pcGroupHeader, pcDetail,      pcGroupFooter,
                                          pcColumnFooter, pcFooter,     pcSummary};

uint8_t Flag(bool V) { return V ? 1 : 0; }

// A pipeline whose data did not open: named with what it reads, and its data's own reason (an SQL
// error, a lock).
std::string OpenFailedText(const TppDataPipeline& P, const std::string& Why) {
  // The sentence's full stop goes where the name follows it.
  std::string Text = LanguageString(40);
  if (!Text.empty() && Text.back() == '.') Text.pop_back();
  return Text + ": " + P.NameAndData() + (Why.empty() ? "" : "\r\n" + Why);
}
}  // namespace

// ---- record traversal

bool TppEngine::PipelineUsable(TppDataPipeline* P) const { return P && !P->NoRecords() && !P->LastRecord(); }

void TppEngine::NextRecord() {
  SetCheckForGroupBreaks(true);
  if (PrintCondition() & pcTitle) SetGenerationStarted(true);
  ExcludePrintCondition(pcHeader | pcColumnHeader | pcGroupHeader);
  IncludePrintCondition(pcDetail);
  if (AllDataTraversed()) return;
  TraverseRecord();
  if (!FMasterPipeline || FMasterPipeline->GetEOF()) {
    SetAllDataTraversed(true);
    IncludePrintCondition(pcSummary | pcGroupFooter);
    if (FMasterPipeline) MoveMaster(false);
  } else if (PrintCondition() & pcGroupFooter) {
    StepBack();
  } else {
    SetCalcsOutOfSync(true);
  }
}

void TppEngine::AdvanceRecord() {
  if (!AdvanceRecordPending() && !CalcsOutOfSync()) return;
  SetCheckForGroupBreaks(false);
  if (AdvanceRecordPending()) {
    // The record a keep-together group starts with is not counted yet: the group's restore point
    // lies before it, so a roll-back leaves it out of the totals of the page the group leaves.
    if (TppGroup* K = KeepTogetherGroup(); K && K->HeaderBand() && ppEngineBand::Generation(*K->HeaderBand()))
      K->SaveKeepTogetherState();
    SetAdvanceRecordPending(false);
    SetCalcsOutOfSync(false);
    TraverseRecord();
    DoTraversal();
    if (!(PrintCondition() & pcSummary)) ExcludePrintCondition(pcGroupFooter);
    IncludePrintCondition(pcGroupHeader | pcDetail);
  } else {
    SetCalcsOutOfSync(false);
    DoTraversal();
  }
  InitBreakValues();
}

void TppEngine::TraverseRecord() {
  TppCustomReport* R = CustomReport();
  FLowestBreakingGroup = R->GroupCount();
  if (FMasterDetailReport) {
    TraverseMasterDetail();
  } else {
    MoveMaster(true);
    CheckGroupBreaks(FMasterPipeline);
  }
  if (FLowestBreakingGroup < R->GroupCount()) {
    StartGroupBreaks();
    IncludePrintCondition(pcGroupHeader | pcGroupFooter);
  }
}

void TppEngine::TraverseMasterDetail() {
  if (PipelineUsable(FDetailPipeline)) {
    FDetailPipeline->Next();
    FDetailTraversed = true;
    FMasterTraversed = false;
    CheckGroupBreaks(FDetailPipeline);
    if (!FDetailPipeline->GetEOF()) return;
    FDetailTraversed = false;
  } else if (!PipelineUsable(FMasterPipeline)) {
    return;
  }
  MoveMaster(true);
  FDetailPipeline->First();
  CheckGroupBreaks(FMasterPipeline);
}

void TppEngine::MoveMaster(bool Forward) {
  if (!FMasterPipeline) return;
  if (Forward) {
    FMasterPipeline->Next();
    FMasterTraversed = true;
    FDetailTraversed = FDetailPipeline != nullptr;
  } else if (FMasterPipeline->GetEOF()) {
    FMasterPipeline->Last();
  } else {
    FMasterPipeline->Prior();
  }
}

void TppEngine::StepBack() {
  if (FMasterDetailReport) {
    if (FDetailPipeline && !FDetailPipeline->NoRecords() && !FDetailPipeline->FirstRecord()) {
      if (FDetailPipeline->GetEOF())
        FDetailPipeline->Last();
      else
        FDetailPipeline->Prior();
    } else if (FMasterPipeline && !FMasterPipeline->NoRecords() && !FMasterPipeline->FirstRecord()) {
      MoveMaster(false);
      FDetailPipeline->Last();
    }
    return;
  }
  MoveMaster(false);
}

void TppEngine::DoTraversal() {
  if (FMasterTraversed && FMasterPipeline) FMasterPipeline->DoOnTraversal();
  if (FDetailTraversed && FDetailPipeline) FDetailPipeline->DoOnTraversal();
  SendEventNotify(this, ciEngineTraversal, nullptr);
}

// ---- groups

void TppEngine::CheckGroupBreaks(TppDataPipeline* Pipeline) {
  if (!CheckForGroupBreaks()) return;
  TppCustomReport* R = CustomReport();
  for (int I = R->GroupCount() - 1; I >= 0; --I) {
    TppGroup* G = R->GetGroup(I);
    bool Breaking;
    if (G->DataPipeline() && G->DataPipeline() == Pipeline && Pipeline->GetEOF()) {
      Breaking = true;
    } else {
      G->CheckForBreak();
      Breaking = G->Breaking();
    }
    if (Breaking) FLowestBreakingGroup = I;
  }
}

void TppEngine::StartGroupBreaks() {
  TppCustomReport* R = CustomReport();
  bool PageBreakTaken = false;
  for (int I = FLowestBreakingGroup; I < R->GroupCount(); ++I) {
    TppGroup* G = R->GetGroup(I);
    G->StartBreak();
    // Nested breaks at one record take one page break: the outer group's.
    if (PageBreakTaken) {
      if (TppBand* H = G->HeaderBand())
        if (IppEngineBandSettings* S = ppEngineBand::MutableSettings(*H)) S->SetAlreadyPageBreak(true);
    } else if (G->NewPage()) {
      PageBreakTaken = true;
    }
  }
}

void TppEngine::InitializeGroups() {
  TppCustomReport* R = CustomReport();
  SetControlGroup(nullptr);
  SetKeepTogetherGroup(nullptr);
  for (int I = 0; I < R->GroupCount(); ++I) R->GetGroup(I)->InitializeBreak();
  for (int I = 0; I < R->GroupCount() && !ControlGroup(); ++I) {
    TppGroup* G = R->GetGroup(I);
    if (G->NewPage() && G->ResetPageNo()) SetControlGroup(G);
  }
  for (int I = R->GroupCount() - 1; I >= 0; --I) {
    TppGroup* G = R->GetGroup(I);
    if (G->NewPage()) break;  // a page-breaking group inside it wins
    if (G->KeepTogether()) {
      SetKeepTogetherGroup(G);
      break;
    }
  }
  if (TppGroup* K = KeepTogetherGroup())
    for (int I = R->IndexOfGroup(K) + 1; I < R->GroupCount(); ++I)
      if (R->GetGroup(I)->NewPage()) SetKeepTogetherGroup(nullptr);
}

void TppEngine::InitBreakValues() {
  TppCustomReport* R = CustomReport();
  for (int I = 0; I < R->GroupCount(); ++I) R->GetGroup(I)->InitBreakValue();
}

void TppEngine::CheckKeepTogether(TppBand* Band) {
  TppGroup* K = KeepTogetherGroup();
  if (!K || !Band) return;
  TppCustomReport* R = CustomReport();
  const int Kind = Band->GetBandType();
  bool Applies = Kind == btDetail;
  if ((Kind == btGroupHeader || Kind == btGroupFooter) && Band->GetGroup())
    Applies = R->IndexOfGroup(Band->GetGroup()) >= R->IndexOfGroup(K);
  if (Applies) K->RestoreKeepTogether();
}

void TppEngine::UpdateGroupPageNumbers() {
  if (!ControlGroup() || FBandListIndex == blGroupFooter || FBandListIndex == blSummary) return;
  TppCustomReport* R = CustomReport();
  for (int I = 0; I < R->GroupCount(); ++I) {
    TppGroup* G = R->GetGroup(I);
    if (!G->ResetPageNo()) continue;
    TppBand* H = G->HeaderBand();
    const bool HeaderGenerated = H && ppEngineBand::Generation(*H) && !H->OverFlow();
    if ((PrintCondition() & pcTitle) || HeaderGenerated) G->SetFirstPageNo(AbsolutePageNo());
  }
  for (int I = 0; I < R->GroupCount(); ++I)
    if (R->GetGroup(I)->ResetPageNo()) R->GetGroup(I)->UpdateLastPageNo();
}

// ---- page numbers

namespace {
bool TitleOnOwnPage(const std::vector<TppBand*>& Titles) {
  for (TppBand* T : Titles)
    if (ppEngineBand::Settings(*T).TitleNewPage()) return true;
  return false;
}
}  // namespace

int TppEngine::GetPageNo() {
  if (AbsolutePageNo() == 1 && TitleOnOwnPage(FBandLists[blTitle])) return AbsolutePageNo();
  if (Printing() && ControlGroup()) return ControlGroup()->GetPageNo();
  return AbsolutePageNo();
}

int TppEngine::GetPageCount() {
  if (AbsolutePageNo() == 1 && TitleOnOwnPage(FBandLists[blTitle]))
    return ControlGroup() ? AbsolutePageNo() : AbsolutePageCount();
  if (Printing() && ControlGroup()) return ControlGroup()->GetPageCount();
  return AbsolutePageCount();
}

// ---- pipelines

void TppEngine::ListenTo(TppDataPipeline* Pipeline) {
  if (!Pipeline) return;
  AddNotify(Pipeline);
  Pipeline->AddEventNotify(this);
}

void TppEngine::StopListeningTo(TppDataPipeline* Pipeline) {
  if (!Pipeline) return;
  Pipeline->RemoveEventNotify(this);
  RemoveNotify(Pipeline);
}

TppDataPipeline* TppEngine::DetailBandPipeline() const {
  TppBand* Detail = DetailBand();
  return Detail ? Detail->GetDataPipeline() : nullptr;
}

void TppEngine::OpenDataPipelines() {
  TppCustomReport* R = CustomReport();
  FPipelineStatesRead = false;
  StopListeningTo(FMasterPipeline);
  StopListeningTo(FDetailPipeline);
  FMasterPipeline = R->DataPipeline();
  FDetailPipeline = nullptr;
  if (FMasterPipeline) {
    ListenTo(FMasterPipeline);
    OpenDataPipeline(FMasterPipeline);
    if (IsChildEngine()) {
      FNextStartBookmark = 0;
    } else {
      const TppBookmark B = FMasterPipeline->GetBookmark();
      FNextStartBookmark = static_cast<uint32_t>(B);
      if (B != FNextStartBookmark) FMasterPipeline->FreeBookmark(B), FNextStartBookmark = 0;
    }
    FMasterPipeline->First();
    FMasterTraversed = true;
    TppDataPipeline* Detail = DetailBandPipeline();
    if (Detail && Detail != FMasterPipeline) {
      FDetailPipeline = Detail;
      ListenTo(FDetailPipeline);
      OpenDataPipeline(FDetailPipeline);
      FDetailPipeline->First();
      FDetailTraversed = true;
    }
  }
  OpenLookupPipelines();
}

std::vector<TppDataPipeline*> RunDataPipelines(const TppCustomReport& Report) {
  std::vector<TppDataPipeline*> Pipelines;
  Report.GetDataPipelines(Pipelines);
  for (size_t I = 0; I < Pipelines.size(); ++I)
    if (TppDataPipeline* M = Pipelines[I]->MasterDataPipeline(); M && std::ranges::find(Pipelines, M) == Pipelines.end())
      Pipelines.push_back(M);
  // Masters before their details, as the engine opens them.
  std::stable_partition(Pipelines.begin(), Pipelines.end(), [](TppDataPipeline* P) { return !P->MasterDataPipeline(); });
  return Pipelines;
}

void TppEngine::OpenRunData() {
  // Each select steps on a connection of its own and would see the database as it is when its first
  // row is read: a master beside a detail written after it. Bound to one read moment, every select
  // of the run sees each file as it was when the moment began reading them all, whatever the
  // application does meanwhile (opens a query again for each master, writes from an event). Whoever
  // opened a pipeline, the run reads it as it is now.
  const std::vector<TppDataPipeline*> Pipelines = RunDataPipelines(*CustomReport());
  FReadMoment = std::make_unique<TDbReadMoment>();
  StartMakingAtMoment();
  for (TppDataPipeline* P : Pipelines) P->BindToMoment(*FReadMoment);
  FReadMoment->BeginReading();
  for (TppDataPipeline* P : Pipelines) {
    if (!P->GetActive()) {
      OpenDataPipeline(P);
    } else {
      ReadAnew(P);
      // The caller gets the record put back after the run: the one it stands on in the new reading.
      for (auto [Caller, Rec] : {std::pair(FCallerMasterPipeline, &FCallerMaster),
                                 std::pair(FCallerDetailPipeline, &FCallerDetail)})
        if (Caller == P) {
          FreeBookmark(P, *Rec);
          SaveDataPipelineState(*Rec, P);
        }
    }
    if (std::ranges::find(FRunPipelines, P) == FRunPipelines.end()) {
      AddNotify(P);
      FRunPipelines.push_back(P);
    }
  }
  // The detail lists of the last run go: with them the master would skip its records whose detail
  // is not open yet, which counts as empty. The run starts as the first one did.
  for (TppDataPipeline* P : Pipelines) P->InitializeTraversal({});
}

void TppEngine::CheckRunData() {
  TppCustomReport* R = CustomReport();
  for (TppDataPipeline* P : RunDataPipelines(*R)) {
    try {
      P->CheckLinkOrder();
    } catch (const EDataError& E) {
      return R->PrintError(E.Message());
    } catch (const EDatabaseError& E) {
      return R->PrintError(P->NameAndData() + ": " + E.Message());
    }
  }
  if (const std::string Missing = R->MissingDataField(); !Missing.empty()) R->PrintError(Missing);
}

void TppEngine::CheckRunDataToEnd() {
  for (TppDataPipeline* P : RunDataPipelines(*CustomReport())) P->CheckLinkOrderToEnd();
}

void TppEngine::ReadRunDataToEnd() {
  // Cancelar stops the read there: the rest is never wanted (the preview closes the data at once).
  const auto Between = [this] {
    ProcessMessages();
    if (StopPrinting()) Abort();
  };
  FRunDataLetGo = true;
  FReadMoment->LetGoOfFiles(Between, true);
}

void TppEngine::LetGoOfRunData(bool Failed, const std::function<void()>& Between) {
  if (!FReadMoment) return;
  if (Failed)
    FReadMoment->Abandon();
  else
    FReadMoment->LetGoOfFiles(Between);
}

void TppEngine::StartMakingAtMoment() {
  if (!FReadMoment || FMakingAtMoment || IsChildEngine()) return;
  FReadMoment->StartMaking();
  FMakingAtMoment = true;
}

void TppEngine::StopMakingAtMoment() {
  if (!FMakingAtMoment) return;
  FMakingAtMoment = false;
  if (FReadMoment) FReadMoment->StopMaking();
}

void TppEngine::OpenLookupPipelines() {
  TppCustomReport* R = CustomReport();
  for (int B = 0; B < R->BandCount(); ++B) {
    TppBand* Band = R->GetBands(B);
    for (int O = 0; O < Band->GetObjectCount(); ++O) {
      TppDataPipeline* P = Band->GetObjects(O)->GetDataPipeline();
      if (!P || P == FMasterPipeline || P == FDetailPipeline) continue;
      if (std::find(FLookupPipelines.begin(), FLookupPipelines.end(), P) != FLookupPipelines.end()) continue;
      OpenDataPipeline(P);
      AddNotify(P);
      FLookupPipelines.push_back(P);
    }
  }
}

void TppEngine::OpenDataPipeline(TppDataPipeline* Pipeline) {
  TppCustomReport* R = CustomReport();
  const bool WasActive = Pipeline->GetActive();
  // Opened or read anew at the run's start a moment ago: its state is taken from the data as it is
  // now, as an opening takes it (the application may have closed and opened it since).
  if (WasActive && std::ranges::find(FRunPipelines, Pipeline) != FRunPipelines.end()) {
    Pipeline->UpdateState();
    return;
  }
  try {
    Pipeline->Open();
    // Only what the run opened is closed after it: the application's stays as it left it.
    if (!WasActive && Pipeline->GetActive() && std::ranges::find(FOpenedForRun, Pipeline) == FOpenedForRun.end())
      FOpenedForRun.push_back(Pipeline);
  } catch (const EDataError& E) {
    R->PrintError(OpenFailedText(*Pipeline, E.Message()));
    return;
  } catch (const EDatabaseError& E) {
    R->PrintError(OpenFailedText(*Pipeline, E.Message()));
    return;
  }
  if (!Pipeline->GetActive()) R->PrintError(OpenFailedText(*Pipeline, {}));
}

void TppEngine::ReadAnew(TppDataPipeline* Pipeline) {
  try {
    Pipeline->ReadAnew();
  } catch (const EDatabaseError& E) {
    CustomReport()->PrintError(OpenFailedText(*Pipeline, E.Message()));
  }
}

void TppEngine::ReleaseDataPipelines() {
  // The run ends here: what it left half read is not read on (a new run reads it anew).
  if (FReadMoment) {
    StopMakingAtMoment();
    FReadMoment->Abandon();
    FReadMoment.reset();
  }
  // Forgotten before they close: a closing pipeline tells the report, which resets its engine.
  TppDataPipeline* const Pair[] = {std::exchange(FMasterPipeline, nullptr), std::exchange(FDetailPipeline, nullptr)};
  const std::vector<TppDataPipeline*> Lookups = std::exchange(FLookupPipelines, {});
  std::vector<TppDataPipeline*> Opened = std::exchange(FOpenedForRun, {});
  const std::vector<TppDataPipeline*> Run = std::exchange(FRunPipelines, {});
  auto Close = [this, &Opened](TppDataPipeline* P) {
    auto It = std::ranges::find(Opened, P);
    if (It == Opened.end()) return;
    Opened.erase(It);
    // Another run over the same pipeline (a second preview of the data module) still reads it: closed,
    // it would start that run anew at a reading of its own. The last run over it closes it.
    for (int I = 0; I < P->GetNotifyCount(); ++I)
      if (auto* Other = dynamic_cast<TppEngine*>(P->GetNotifyItem(I));
          Other && Other != this && std::ranges::find(Other->FRunPipelines, P) != Other->FRunPipelines.end()) {
        if (std::ranges::find(Other->FOpenedForRun, P) == Other->FOpenedForRun.end()) Other->FOpenedForRun.push_back(P);
        return;
      }
    P->Close();
  };
  for (TppDataPipeline* P : Pair) {
    if (!P) continue;
    StopListeningTo(P);
    Close(P);
  }
  for (auto It = Lookups.rbegin(); It != Lookups.rend(); ++It) {
    RemoveNotify(*It);
    Close(*It);
  }
  // The sub-reports' own, opened at the run's start, details before their masters.
  for (auto It = Run.rbegin(); It != Run.rend(); ++It) {
    RemoveNotify(*It);
    Close(*It);
  }
}

bool TppEngine::HasData() {
  if (StopPrinting()) return false;
  if (!FMasterPipeline) return true;
  return !(FMasterPipeline->NoRecords() || (FMasterPipeline->GetBOF() && FMasterPipeline->GetEOF()));
}

void TppEngine::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCustomEngine::Notify(Partner, Operation);
  if (Operation != ppopRemove || !Partner) return;
  if (Partner == FMasterPipeline || Partner == FDetailPipeline) {
    RestoreSavedBookmarks();
    RestoreCallerBookmarks();
    if (Partner == FMasterPipeline) FMasterPipeline = nullptr;
    if (Partner == FDetailPipeline) FDetailPipeline = nullptr;
    if (Partner == FCallerMasterPipeline) FCallerMasterPipeline = nullptr;
    if (Partner == FCallerDetailPipeline) FCallerDetailPipeline = nullptr;
  }
  auto* Gone = dynamic_cast<TppDataPipeline*>(Partner);
  std::erase(FLookupPipelines, Gone);
  std::erase(FOpenedForRun, Gone);
  std::erase(FRunPipelines, Gone);
}

void TppEngine::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppCustomEngine::EventNotify(Sender, EventID, Params);
  if (EventID == ciPipelineEngineNotice && Sender && (Sender == FMasterPipeline || Sender == FDetailPipeline)) {
    RestoreSavedBookmarks();
    RestoreCallerBookmarks();
  }
}

// ---- pipeline states

void TppEngine::SaveDataPipelineState(TppPipelineStateRec& Rec, TppDataPipeline* Pipeline) {
  Rec = TppPipelineStateRec{};
  if (!Pipeline) return;
  Rec.NoRecords = Flag(Pipeline->NoRecords());
  Rec.LastRecord = Flag(Pipeline->LastRecord());
  Rec.FirstRecord = Flag(Pipeline->FirstRecord());
  Rec.TraversalCount = Pipeline->TraversalCount();
  if (Pipeline->LastRecord()) Rec.RecordNo = Pipeline->RecordNo();
  if (Pipeline->GetActive()) {
    const TppBookmark B = Pipeline->GetBookmark();
    // The record keeps 32 bits: a handle beyond them is not kept rather than kept wrong.
    if (B != 0 && B <= UINT32_MAX) {
      Rec.Bookmark = static_cast<uint32_t>(B);
      Rec.Bookmarked = 1;
    } else if (B != 0) {
      Pipeline->FreeBookmark(B);
    }
    Rec.RecordNo = Pipeline->RecordNo();
  }
}

bool TppEngine::RestoreDataPipelineState(TppPipelineStateRec& Rec, TppDataPipeline* Pipeline, bool Free) {
  if (!Pipeline) return true;
  Pipeline->ExcludeState(ppdsNoRecords | ppdsLastRecord | ppdsFirstRecord);
  if (Rec.NoRecords) Pipeline->IncludeState(ppdsNoRecords);
  if (Rec.LastRecord) Pipeline->IncludeState(ppdsLastRecord);
  if (Rec.FirstRecord) Pipeline->IncludeState(ppdsFirstRecord);
  Pipeline->SetTraversalCount(Rec.TraversalCount);
  bool Placed = true;
  if (Pipeline->FirstRecord()) {
    Pipeline->First();
  } else if (Pipeline->LastRecord()) {
    Pipeline->SetRecordNo(Rec.RecordNo);
    Pipeline->Last();
  } else if (Pipeline->GetActive() && !Rec.NoRecords) {
    Pipeline->SetRecordNo(Rec.RecordNo);
    // A bookmark the pipeline no longer knows is refused, not followed: the caller learns it.
    Placed = Rec.Bookmarked && Pipeline->GotoBookmark(Rec.Bookmark);
  }
  if (Rec.Bookmarked && Free) FreeBookmark(Pipeline, Rec);
  return Placed;
}

bool TppEngine::CallerStateRestored(TppPipelineStateRec& Rec, TppDataPipeline* Pipeline) {
  const bool HadRecord = Rec.Bookmarked != 0;
  return RestoreDataPipelineState(Rec, Pipeline, true) || !HadRecord;
}

bool TppEngine::CanRestoreDataPipelineState(const TppPipelineStateRec& Rec, TppDataPipeline* Pipeline) const {
  if (!Pipeline || Rec.NoRecords || Rec.FirstRecord || Rec.LastRecord || !Pipeline->GetActive()) return true;
  return Rec.Bookmarked && Pipeline->IsBookmarkValid(Rec.Bookmark);
}

void TppEngine::FreeBookmark(TppDataPipeline* Pipeline, TppPipelineStateRec& Rec) {
  if (Pipeline && Rec.Bookmarked && Rec.Bookmark) Pipeline->FreeBookmark(Rec.Bookmark);
  Rec.Bookmarked = 0;
  Rec.Bookmark = 0;
}

void TppEngine::RestoreDataPipelineStates() {
  // A keep-together point the pipelines refuse: the page is made again from further back.
  if (!RestorePipelines()) throw EppStateRefused();
}

bool TppEngine::RestorePipelines() {
  if (!FPipelineStatesRead) return true;
  FPipelineStatesRead = false;
  const bool Master = RestoreDataPipelineState(FSavedMaster, FMasterPipeline, false);
  // The detail follows its master: placed only when the master is.
  return Master && RestoreDataPipelineState(FSavedDetail, FDetailPipeline, false);
}

bool TppEngine::LeavesRefusalsToMainEngine() const {
  TppCustomReport* R = CustomReport();
  TppCustomReport* M = R ? R->GetMainReport() : nullptr;
  return M && M != R && M->Engine() && M->Engine()->Printing();
}

void TppEngine::StateRefused() {
  if (LeavesRefusalsToMainEngine()) throw EppStateRefused();
  CustomReport()->PrintError(SppDataChangedUnderRun);
}

bool TppEngine::GoBackFromRefusedState() {
  // Page P starts from the record of page P-1. One written anew since the request went back
  // refused: the data changes under the run.
  const int Start = AbsolutePageNo() - 1;
  if (Start >= 0 && static_cast<size_t>(Start) < FRewritten.size() && FRewritten[static_cast<size_t>(Start)]) {
    CustomReport()->PrintError(SppDataChangedUnderRun);
    return false;
  }
  if (FRestartedFor == 0) FRestartedFor = AbsolutePageNo();
  // Everything back at the page's start first: a restore point within the page (a group kept
  // together) leaves the objects reading another cache than the report's.
  DoOnPageStart();
  // The page gone back to may refuse a state of its own (a child report's, one kept together):
  // the next refusal goes further back from there.
  return RestartFromRestorablePage(Start - 1, std::max(FCatchUpTo, AbsolutePageNo()));
}

bool TppEngine::RestartFromRestorablePage(int From, int Wanted) {
  // Pages are numbered from 1; the record of page P-1 holds the state page P starts from. The
  // record of page 0 is the run's start, which every pipeline takes (its first record).
  for (int Record = From; Record >= 0; --Record) {
    TEngineCacheRecord Rec{};
    if (Record > 0 && (!ReadRecord(Record, Rec) || !CanRestoreDataPipelineState(Rec.Master, FMasterPipeline) ||
                       !CanRestoreDataPipelineState(Rec.Detail, FDetailPipeline)))
      continue;
    SetAbsolutePageNo(Record + 1);
    DoOnPageStart();
    if (RestorePipelines()) {
      FCatchUpTo = Wanted;
      return true;
    }
  }
  CustomReport()->PrintError(SppDataChangedUnderRun);
  return false;
}

void TppEngine::SaveStatesAtPageEnd() {
  TppCustomReport* R = CustomReport();
  TppCustomReport* M = R->GetMainReport() ? R->GetMainReport() : R;
  // Once a state was refused, the pages made again write their records anew, every object's and
  // every child report's: the pages after them start from what the data holds now.
  const bool MadeAgain = FRestartedFor != 0 && !IsPageToGenerate();
  if (!IsChildEngine() && !MadeAgain) {
    if (FirstPassCompleted()) return;
    if (M != R && M->Engine() && M->Engine()->FirstPassCompleted()) return;
  }
  RestoreSavedBookmarks();
  FPipelineStatesSaved = true;
  SaveDataPipelineState(FSavedMaster, FMasterPipeline);
  SaveDataPipelineState(FSavedDetail, FDetailPipeline);
  if (!MadeAgain && !(M->Engine() && M->Engine()->IsPageToGenerate())) return;
  DoOnDataPipelineStatesSaved();
  if (FRestartedFor == 0 || IsChildEngine()) return;
  const auto Page = static_cast<size_t>(AbsolutePageNo());
  if (FRewritten.size() <= Page) FRewritten.resize(Page + 1);
  FRewritten[Page] = true;
}

void TppEngine::RestoreSavedBookmarks() {
  if (!FPipelineStatesSaved) return;
  FPipelineStatesSaved = false;
  FreeBookmark(FMasterPipeline, FSavedMaster);
  FreeBookmark(FDetailPipeline, FSavedDetail);
}

void TppEngine::RestoreCallerBookmarks() {
  FreeBookmark(FCallerMasterPipeline, FCallerMaster);
  FreeBookmark(FCallerDetailPipeline, FCallerDetail);
}

// ---- a main run started from one of another's events

namespace {
// The main runs making pages on this thread, the outermost first.
thread_local std::vector<TppEngine*> MainRunsMaking;

int MasterDepth(const TppDataPipeline* P) {
  int Depth = 0;
  for (const TppDataPipeline* M = P->MasterDataPipeline(); M; M = M->MasterDataPipeline()) ++Depth;
  return Depth;
}

// Every pipeline the runs read, each once, masters before their details at any depth.
std::vector<TppDataPipeline*> PipelinesOf(const std::vector<TppEngine*>& Runs) {
  std::vector<TppDataPipeline*> All;
  for (TppEngine* E : Runs)
    if (TppCustomReport* R = E->CustomReport())
      for (TppDataPipeline* P : RunDataPipelines(*R))
        if (std::ranges::find(All, P) == All.end()) All.push_back(P);
  std::ranges::stable_sort(All, {}, MasterDepth);
  return All;
}
}  // namespace

std::vector<TppEngine::TOuterPlace> TppEngine::EnterMainRun() {
  std::vector<TOuterPlace> Outer;
  for (TppDataPipeline* P : PipelinesOf(MainRunsMaking)) {
    TOuterPlace& Place = Outer.emplace_back();
    Place.Pipeline = P;
    SaveDataPipelineState(Place.Rec, P);
    Place.Traversal = P->SaveTraversalState();
  }
  MainRunsMaking.push_back(this);
  return Outer;
}

void TppEngine::LeaveMainRun(std::vector<TOuterPlace>& Outer) {
  std::erase(MainRunsMaking, this);
  if (Outer.empty()) return;
  // Each handle goes back to its pipeline, whatever happens below.
  TFinally Free([&] {
    for (TOuterPlace& Place : Outer) FreeBookmark(Place.Pipeline, Place.Rec);
  });
  // Only pipelines the outer runs still read: one freed meanwhile is not touched.
  const std::vector<TppDataPipeline*> Alive = PipelinesOf(MainRunsMaking);
  auto Reads = [&](const TppDataPipeline* P) { return std::ranges::find(Alive, P) != Alive.end(); };
  // Their detail lists first, which a master's skipping of empty records reads as it moves; then
  // every record, masters first (a linked detail goes to its first record when its master moves);
  // then the counts and marks the moves changed.
  for (TOuterPlace& Place : Outer)
    if (Reads(Place.Pipeline)) Place.Pipeline->RestoreTraversalState(Place.Traversal, Alive);
  for (TOuterPlace& Place : Outer) {
    TppDataPipeline* P = Place.Pipeline;
    if (!Reads(P) || !P->GetActive()) continue;
    if (!RestoreDataPipelineState(Place.Rec, P, true))
      throw EPrintError(Format(SppOuterRunLostPlace, {P->DisplayName()}));
  }
  for (TOuterPlace& Place : Outer)
    if (Reads(Place.Pipeline)) Place.Pipeline->RestoreTraversalState(Place.Traversal, Alive);
}

// ---- the page record

void TppEngine::SaveToCache(int Page) {
  TEngineCacheRecord Rec{};
  Rec.AdvanceRecordPending = Flag(AdvanceRecordPending());
  Rec.AllColumnsStarted = Flag(FAllColumnsStarted);
  Rec.AllDataTraversed = Flag(AllDataTraversed());
  Rec.BandIndex = FBandIndex;
  Rec.BandListIndex = FBandListIndex;
  Rec.ReportBandCount = ReportBandCount();
  const uint16_t S = EngineState();
  Rec.Initialized = Flag(S & esInitialized);
  Rec.PrintingSummary = Flag(S & esPrintingSummary);
  Rec.PrintingTitle = Flag(S & esPrintingTitle);
  Rec.SectionOpened = Flag(S & esSectionOpened);
  Rec.SectionRunning = Flag(S & esSectionRunning);
  for (int I = 0; I < 9; ++I) Rec.Conditions[I] = Flag(PrintCondition() & RecordConditions[I]);
  Rec.MasterTraversed = Flag(FMasterTraversed);
  Rec.DetailTraversed = Flag(FDetailTraversed);
  Rec.CalcsOutOfSync = Flag(CalcsOutOfSync());
  if (FPipelineStatesSaved) {
    // The saved records move into the cache, bookmarks and all.
    FPipelineStatesSaved = false;
    Rec.Master = FSavedMaster;
    Rec.Detail = FSavedDetail;
    FSavedMaster = FSavedDetail = TppPipelineStateRec{};
  } else {
    SaveDataPipelineState(Rec.Master, FMasterPipeline);
    SaveDataPipelineState(Rec.Detail, FDetailPipeline);
  }
  // A page made again: the record it replaces gives its handles back.
  if (TEngineCacheRecord Old{}; ReadRecord(Page, Old)) {
    FreeBookmark(FMasterPipeline, Old.Master);
    FreeBookmark(FDetailPipeline, Old.Detail);
  }
  WriteRecord(Page, Rec);
}

void TppEngine::RestoreFromCache(int Page) {
  TEngineCacheRecord Rec{};
  if (!ReadRecord(Page, Rec)) return;
  SetAdvanceRecordPending(Rec.AdvanceRecordPending != 0);
  FAllColumnsStarted = Rec.AllColumnsStarted != 0;
  SetAllDataTraversed(Rec.AllDataTraversed != 0);
  FBandIndex = Rec.BandIndex;
  FBandListIndex = Rec.BandListIndex;
  SetReportBandCount(Rec.ReportBandCount);
  auto SetState = [this](uint16_t Bit, uint8_t On) { On ? IncludeEngineState(Bit) : ExcludeEngineState(Bit); };
  SetState(esInitialized, Rec.Initialized);
  SetState(esPrintingTitle, Rec.PrintingTitle);
  SetState(esPrintingSummary, Rec.PrintingSummary);
  SetState(esSectionOpened, Rec.SectionOpened);
  SetState(esSectionRunning, Rec.SectionRunning);
  ExcludePrintCondition(0xFFFF);
  for (int I = 0; I < 9; ++I)
    if (Rec.Conditions[I]) IncludePrintCondition(RecordConditions[I]);
  FMasterTraversed = Rec.MasterTraversed != 0;
  FDetailTraversed = Rec.DetailTraversed != 0;
  SetCalcsOutOfSync(Rec.CalcsOutOfSync != 0);
  RestoreSavedBookmarks();
  FPipelineStatesRead = true;
  // The bookmarks stay the cache's: the saved records only borrow them (they are released only
  // while the saved flag is set, which a restore leaves off).
  FSavedMaster = Rec.Master;
  FSavedDetail = Rec.Detail;
}

void TppEngine::CacheTruncated(int Page) { FreeCachedBookmarks(Page); }

void TppEngine::FreeCachedBookmarks(int Page) {
  RestoreSavedBookmarks();
  if (!CacheStream()) return;
  if (FMasterPipeline && FStartBookmark) FMasterPipeline->FreeBookmark(FStartBookmark);
  FStartBookmark = 0;
  for (int P = Page; P <= CachePageCount(); ++P) {
    TEngineCacheRecord Rec{};
    if (!ReadRecord(P, Rec)) continue;
    // Pipelines refuse handles they no longer know; nothing here depends on catching faults.
    FreeBookmark(FMasterPipeline, Rec.Master);
    FreeBookmark(FDetailPipeline, Rec.Detail);
  }
}
