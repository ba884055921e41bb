/*
 * Embeds a child report inside a band of its parent report and drives that report's generation in
 * one of three print behaviours. In child behaviour the output flows across parent pages. In fixed
 * behaviour it stays inside the sub-report's own bounds. In section behaviour the child pages
 * replace parent pages. StartOfMainReport, Init and BeginGeneration prepare the run;
 * GenerateContent then dispatches to ChildStep, FixedStep or SectionStep, and each of these asks
 * the child engine for one page through GenerateChildPage. CreateDrawCommand then moves the child
 * page's commands onto the parent page. Run state such as FChildRun, FChildPageNo and FCount is
 * written to a per-page cache record, so regenerating a page resumes where it left off. Drill-down
 * clicks toggle expansion keys and invalidate the affected pages.
 */
#include "ppreport/generation/ppSubRpt.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppOutlineReportNodeCreator.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppReaderUtils.h"
#include "ppreport/generation/ppBands.h"
#include "ppreport/generation/ppChildReport.h"
#include "ppreport/generation/ppCompUtils.h"
#include "ppreport/generation/ppEngineBands.h"

namespace {

constexpr char SppNoDataPipelineAssigned[] = "No Data Pipeline Assigned";

}  // namespace

// ---- construction

TppSubReport::TppSubReport(TComponent* AOwner)
    : TppStretchable(AOwner), FOutlineSettings(std::make_unique<TppOutlineSettings>(this)) {
  // The cache record must be large enough for SaveToCache and RestoreFromCache, which read and
  // write a whole TppSubReportCacheRecord.
  SetCacheRecordSize(sizeof(TppSubReportCacheRecord));
  // EventNotify turns this event into SectionPageSent, but only when it comes from the parent
  // engine that SectionStep subscribed to.
  EventMask().Include(ciEnginePageSent);
  SetStretch(true);
  SetParentWidth(true);
  SetspHeight(19);
}

TppSubReport::~TppSubReport() { BeforeDestruction(); }

// FReport is cleared and unlinked before it is freed, so any remove notice that arrives during the
// free finds nothing left to clear.
void TppSubReport::Destroying() {
  FExpansions.Clear();
  EndSectionJob();
  if (FListenedEngine) {
    FListenedEngine->RemoveEventNotify(this);
    RemoveNotify(FListenedEngine);
    FListenedEngine = nullptr;
  }
  if (FDrillDownComponent) {
    RemoveDrillDownHandlers();
    RemoveNotify(FDrillDownComponent);
    FDrillDownComponent = nullptr;
  }
  if (TppCustomReport* R = FReport) {
    FReport = nullptr;
    RemoveNotify(R);
    R->Free();
  }
  TppStretchable::Destroying();
}

// ---- the child report

void TppSubReport::CreateReport(TppCustomReport* MasterReport) {
  // Does nothing without a master report or when a child report already exists, so repeated
  // PrepareContent calls create only one.
  if (!MasterReport || FReport) return;
  auto* R = dynamic_cast<TppCustomReport*>(CreateUniqueComponent(MasterReport, TppChildReport::StaticClassInfo()));
  if (!R) return;
  R->SetParent(this);  // the child report's SetParent attaches it here
  // SetParent may already have attached the report; AttachReport is called only when it has not.
  if (FReport != R) AttachReport(R);
  R->SetPrinterSetup(MasterReport->PrinterSetup());
  R->SetReportDesigner(MasterReport->GetReportDesigner());
  R->SetUnits(Units());
  R->SetDataPipeline(GetDataPipeline());
  R->SetDefaultBandSet(DefaultBands());
}

// The old report's engine is stopped and reset, and its parent links are dropped, before the new
// report is linked.
void TppSubReport::AttachReport(TppCustomReport* Report) {
  if (Report == FReport) return;
  if (TppCustomReport* Old = FReport) {
    if (TppCustomEngine* E = Old->Engine()) {
      E->SetPrinting(false);
      E->Reset();
    }
    RemoveNotify(Old);
    Old->SetParentReport(nullptr);
    Old->SetPrintingAsSubReport(false);
  }
  FReport = Report;
  if (!Report) return;
  // The band's report becomes the parent only when it is a different report, so a report is never
  // made its own parent.
  if (Band() && Band()->Report() && Band()->Report() != Report) Report->SetParentReport(Band()->Report());
  AddNotify(Report);
  // LanguageChanged copies the band report's language; during loading this is skipped.
  if (!IsReadingOrLoading()) LanguageChanged();
}

// Bit mask of band types. For example, pbChild gives title, detail and summary, while pbFixed or
// pbSection give header, detail and footer.
uint32_t TppSubReport::DefaultBands() const {
  if (FPrintBehavior == pbChild) return (1u << btTitle) | (1u << btDetail) | (1u << btSummary);
  return (1u << btHeader) | (1u << btDetail) | (1u << btFooter);
}

TppCustomReport* TppSubReport::BandReport() const { return Band() ? Band()->Report() : nullptr; }

TppCustomEngine* TppSubReport::ChildEngine() const { return FReport ? FReport->Engine() : nullptr; }

void TppSubReport::PrepareContent() {
  if (TppCustomReport* R = BandReport()) CreateReport(R->GetMainReport());
}

// After moving to another band, the child report is re-parented to the new band's report and given
// the main report's designer.
void TppSubReport::SetBand(TppBand* NewBand) {
  TppStretchable::SetBand(NewBand);
  TppCustomReport* R = BandReport();
  if (!FReport || !R) return;
  if (FReport->ParentReport() != R && FReport != R) FReport->SetParentReport(R);
  FReport->SetReportDesigner(R->GetMainReport()->GetReportDesigner());
}

// An unchanged value returns early. The child report is updated only when its own pipeline
// differs.
void TppSubReport::SetDataPipeline(TppDataPipeline* Value) {
  if (Value == GetDataPipeline()) return;
  TppStretchable::SetDataPipeline(Value);
  if (Designing()) {
    InvalidateDesignControl();
    SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, 0);
  }
  if (FReport && FReport->DataPipeline() != Value) FReport->SetDataPipeline(Value);
}

void TppSubReport::SetUserName(const std::string& Value) {
  TppStretchable::SetUserName(Value);
  SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, 0);
}

void TppSubReport::ChangeOwner(TComponent* NewOwner) {
  TComponent* Old = Owner();
  TppStretchable::ChangeOwner(NewOwner);
  if (FReport && FReport->Owner() == Old && Old != NewOwner) FReport->ChangeOwner(NewOwner);
}

void TppSubReport::GetDataPipelines(std::vector<TppDataPipeline*>& List) const {
  if (FReport) FReport->GetDataPipelines(List);
}

std::string TppSubReport::MissingDataField() const { return FReport ? FReport->MissingDataField() : std::string(); }

void TppSubReport::RenameDataField(TppDataPipeline* Pipeline, const std::string& OldName, const std::string& NewName) {
  if (FReport) FReport->RenameDataField(Pipeline, OldName, NewName);
}

void TppSubReport::ReplaceDataPipeline(TppDataPipeline* NewPipeline, const std::string& UserName) {
  if (FReport) FReport->ReplaceDataPipeline(NewPipeline, UserName);
}

void TppSubReport::LanguageChanged() {
  TppCustomReport* R = BandReport();
  if (!FReport || !R) return;
  FReport->SetLanguage(R->Language());
  FReport->LanguageChanged();
}

// For example, a sub-report with user name Sub1 and no pipeline yields "Sub1: No Data Pipeline
// Assigned".
std::string TppSubReport::GetCaption() {
  TppDataPipeline* P = GetDataPipeline();
  return GetUserName() + ": " + (P ? P->GetUserName() : std::string(SppNoDataPipelineAssigned));
}

void TppSubReport::DefineProperties(TFiler* Filer) {
  TppStretchable::DefineProperties(Filer);
  // Older streams stored a caption of their own; it is read and dropped.
  Filer->DefineProperty(
      "Caption", [](TReader& Reader) { Reader.ReadString(); }, nullptr, false);
}

// ---- properties

void TppSubReport::SetPrintBehavior(TppPrintBehaviorType Value) {
  if (Value == pbSection && Region()) return;  // a region holds no page breaks
  PropertyChanging("PrintBehavior");
  FPrintBehavior = Value;
  // Only child behaviour stretches; fixed and section take a set height.
  SetStretch(Value == pbChild);
  if (Value == pbFixed) SetKeepTogether(false);
  if (!IsReadingOrLoading()) {
    // These follow-up changes run only outside loading, so a stream's own values for stop
    // position, drill-down and layout are kept.
    if (Value == pbFixed) SetmmStopPosition(0);
    if (Value == pbSection) {
      // These match the guards in SetShiftRelativeTo, SetParentWidth and SetDrillDownComponent,
      // which refuse these settings for a section.
      SetDrillDownComponent(nullptr);
      TppStretchable::SetParentWidth(true);
      TppStretchable::SetShiftRelativeTo(nullptr);
    }
    if (FReport) FReport->SetDefaultBandSet(DefaultBands());
  }
  Changed();
}

// Setting true writes FPrintBehavior directly rather than going through SetPrintBehavior; setting
// false leaves the behaviour as it is.
void TppSubReport::SetNewPrintJob(bool Value) {
  FNewPrintJob = Value;
  if (Value) {
    FPrintBehavior = pbSection;
    // As the section behaviour set directly: a load would drop what a section cannot hold.
    if (!IsReadingOrLoading()) SetDrillDownComponent(nullptr);
  }
  Changed();
}

// Ignored unless the sub-report is a section.
void TppSubReport::SetResetPageNo(bool Value) {
  if (FPrintBehavior != pbSection) return;
  FResetPageNo = Value;
  Changed();
}

void TppSubReport::SetParentPrinterSetup(bool Value) {
  FParentPrinterSetup = Value;
  PropertyChanged();
  // The parent's printer setup is copied only when the flag is switched on.
  if (Value && FReport)
    if (TppCustomReport* R = BandReport()) FReport->SetPrinterSetup(R->PrinterSetup());
}

void TppSubReport::SetTraverseAllData(bool Value) {
  FTraverseAllData = Value;
  Changed();
}

// The expansion list is cleared so every instance starts collapsed or expanded afresh. The
// handlers are needed only while instances expand one by one.
void TppSubReport::SetExpandAll(bool Value) {
  FExpandAll = Value;
  if (!IsReadingOrLoading()) {
    FExpansions.Clear();
    if (Value)
      RemoveDrillDownHandlers();
    else
      InstallDrillDownHandlers();
  }
  Changed();
}

void TppSubReport::SetOutlineSettings(const TppOutlineSettings* Value) {
  // A null value is ignored; otherwise the values are copied into the settings object this
  // sub-report owns.
  if (Value) FOutlineSettings->Assign(Value);
}

void TppSubReport::SetRegion(TppSubReportRegionArg NewRegion) {
  TppStretchable::SetRegion(NewRegion);
  // A region cannot hold a section, so one placed in a region is switched to fixed.
  if (Region() && FPrintBehavior == pbSection) SetPrintBehavior(pbFixed);
}

void TppSubReport::SetShiftRelativeTo(TppStretchable* Value) {
  // A section refuses a shift target except while loading.
  if (FPrintBehavior == pbSection && Value && !IsReadingOrLoading()) return;
  TppStretchable::SetShiftRelativeTo(Value);
}

void TppSubReport::SetParentWidth(bool Value) {
  // A section keeps parent width except while loading.
  if (FPrintBehavior == pbSection && !Value && !IsReadingOrLoading()) return;
  TppStretchable::SetParentWidth(Value);
}

TppComponent* TppSubReport::DrillDownComponent() {
  // A drill-down component that has moved to another band is dropped on read, except while the
  // component is being written.
  if (FDrillDownComponent && !HasState(csWriting) && FDrillDownComponent->Band() != Band()) {
    RemoveDrillDownHandlers();
    RemoveNotify(FDrillDownComponent);
    FDrillDownComponent = nullptr;
  }
  return FDrillDownComponent;
}

void TppSubReport::SetDrillDownComponent(TppComponent* Value) {
  if (Value == FDrillDownComponent) return;
  // A section sub-report starts its own pages: nothing on the parent's band expands it.
  if (Value && FPrintBehavior == pbSection) return;
  if (TppComponent* Old = FDrillDownComponent) {
    // The old component loses its handlers and its notice link before the new one is set.
    RemoveDrillDownHandlers();
    RemoveNotify(Old);
  }
  FDrillDownComponent = Value;
  if (Value) {
    AddNotify(Value);
    // A component drives one sub-report at most.
    if (TppBand* B = Band())
      for (int I = 0; I < B->GetObjectCount(); ++I) {
        // Any other sub-report on the same band that used this component loses it.
        auto* Other = dynamic_cast<TppSubReport*>(B->GetObjects(I));
        if (Other && Other != this && Other->FDrillDownComponent == Value) Other->SetDrillDownComponent(nullptr);
      }
  }
  Changed();
}

// ---- instances and drill-down

std::string TppSubReport::CurrentReportKey() const {
  auto* R = dynamic_cast<TppBandedReport*>(BandReport());
  return R ? R->GetSubReportKey() : std::string();
}

// The instance counter is right-aligned in eight characters. For example, report key "K" and
// FCount 3 give "K" followed by seven spaces and "3", so each instance of the sub-report has its
// own key.
std::string TppSubReport::CurrentExpansionKey() const { return CurrentReportKey() + Format("%8d", {FCount}); }

// Drill-down applies only outside section behaviour, because a section never holds a drill-down
// component.
bool TppSubReport::DrillDownActive() const { return FDrillDownComponent && FPrintBehavior != pbSection; }

bool TppSubReport::DrillDownExpanded() const {
  // An instance is expanded when ExpandAll is on or when its key has been toggled into
  // FExpansions.
  return DrillDownActive() && (FExpandAll || FExpansions.IndexOf(CurrentExpansionKey()) >= 0);
}

void TppSubReport::InstallDrillDownHandlers() {
  if (!DrillDownActive() || FExpandAll) return;
  // Each draw command the component creates is stamped with the instance's key, so a later click
  // knows which instance to toggle.
  FDrillDownComponent->OnDrawCommandCreate = [this](TObject*, TObject* Made) {
    if (auto* C = dynamic_cast<TppDrawCommand*>(Made)) C->SetExpansionKey(CurrentExpansionKey());
  };
  FDrillDownComponent->OnDrawCommandClick = [this](TObject*, TObject* Clicked) {
    if (auto* C = dynamic_cast<TppDrawCommand*>(Clicked)) DrillDownClick(C);
  };
  FHandlersInstalled = true;
}

void TppSubReport::RemoveDrillDownHandlers() {
  // FHandlersInstalled keeps removal from clearing handlers that this sub-report did not install.
  if (!FHandlersInstalled || !FDrillDownComponent) return;
  FDrillDownComponent->OnDrawCommandCreate = nullptr;
  FDrillDownComponent->OnDrawCommandClick = nullptr;
  FHandlersInstalled = false;
}

void TppSubReport::DrillDownClick(TppDrawCommand* Command) {
  TppCustomReport* Main = GetMainReport();
  // Clicks are ignored while the main report or its engine is printing.
  if (!Main || Main->Printing() || (Main->Engine() && Main->Engine()->Printing())) return;
  // A click toggles the key: an expanded instance collapses and a collapsed one expands.
  const int At = FExpansions.IndexOf(Command->ExpansionKey());
  if (At >= 0)
    FExpansions.Delete(At);
  else
    FExpansions.Add(Command->ExpansionKey());
  Command->SetRedrawPage(true);
  TppCustomEngine* E = Main->Engine();
  // In two-pass mode the caches are cleared and the engine reset, so the whole report regenerates.
  if (Main->PassSetting() == psTwoPass) {
    Main->ClearCaches();
    if (E) E->Reset();
    return;
  }
  // Pages before the clicked one stay as they are; generation resumes at the clicked page.
  const int Page = Command->Page() ? Command->Page()->AbsolutePageNo() : 1;
  // For example, a click on page 5 keeps 4 cached pages; a command with no page gives page 1,
  // which keeps 0.
  const int Keep = std::max(Page - 1, 0);
  if (auto* Top = dynamic_cast<TppReport*>(Main))
    Top->TruncateCache(Keep);
  else if (E)
    E->ResetPageNumbers(Keep);
}

// ---- outline

std::vector<TComponent*> TppSubReport::GetOutlineChildren() const {
  std::vector<TComponent*> List;
  // Outline children are the child report's sub-reports, in print order.
  if (FReport) FReport->GetSubReportsInPrintOrder(List);
  return List;
}

TComponent* TppSubReport::GetOutlineParent() const {
  TppCustomReport* Main = GetMainReport();
  if (!Main) return nullptr;
  // The container is found by searching the main report's outline tree for this sub-report.
  return dynamic_cast<TComponent*>(
      TppCustomReport::FindObjectContainer(Main, this, TppCustomReport::OutlineChildrenOf));
}

const TClassInfo& TppSubReport::GetNodeCreatorClass() const { return TppOutlineReportNodeCreator::StaticClassInfo(); }

void TppSubReport::OutlineSettingsChanged() {
  // A change to the outline settings resets the child report so the outline is rebuilt.
  if (FReport) FReport->Reset();
}

bool TppSubReport::IsLastBandGenerated() {
  TppCustomEngine* E = ChildEngine();
  return E && E->LastBandGenerated();
}

// ---- notices

void TppSubReport::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  // On removal only the pointers are cleared. The partner is already going away, so its handlers
  // are not touched and only the flag is reset.
  if (Operation == ppopRemove) {
    if (Partner == FDrillDownComponent) {
      FDrillDownComponent = nullptr;
      FHandlersInstalled = false;
    }
    if (Partner == FReport) FReport = nullptr;
    if (Partner == FListenedEngine) FListenedEngine = nullptr;
    if (Designing() && Partner == GetDataPipeline()) {
      InvalidateDesignControl();
      SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, 0);
    }
  } else if (Designing() && (Operation == ppopDataChange || Operation == ppopUserNameChange) && !IsReportPrinting()) {
    InvalidateDesignControl();
    SendDesignerMessage(ppdmReportPipelineChange, ppdmMessageClass, 0);
  }
  TppStretchable::Notify(Partner, Operation);
}

void TppSubReport::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppStretchable::EventNotify(Sender, EventID, Params);
  if (EventID == ciEnginePageSent && Sender == FListenedEngine) SectionPageSent();
}

// ---- generation: the run

void TppSubReport::ResetRunState() {
  FSectionBreakTaken = false;
  FFirstPassCompleted = false;
  FPageGenerated = false;
  FCompleted = false;
  FChildRun = false;
  FChildPageNo = 1;
  FChildPageCount = 0;
}

void TppSubReport::StartOfMainReport() {
  TppStretchable::StartOfMainReport();
  FLastCachedChildPage = 0;
  if (!FReport) return;
  // The parent drives the pages, so the child runs in one pass even when it is set to two.
  FReport->SetPrintingAsSubReport(true);
  if (FReport->PassSetting() == psTwoPass) FReport->SetPassSetting(psOnePass);
  switch (FPrintBehavior) {
    case pbChild:
      // A child sub-report hides its header and footer bands, then falls through to the drill-down
      // setup it shares with fixed behaviour.
      for (int I = 0; I < FReport->BandCount(); ++I) {
        TppBand* B = FReport->GetBands(I);
        if (B->GetBandType() == btHeader || B->GetBandType() == btFooter) B->SetVisible(false);
      }
      [[fallthrough]];
    case pbFixed:
      if (DrillDownActive() && !FExpandAll) InstallDrillDownHandlers();
      if (FPrintBehavior == pbFixed && FTraverseAllData && !Stretch()) {
        // Stretching would make a static band dynamic: the band keeps its height setting.
        TppBand* B = Band();
        const TppPrintHeightType Kept = B ? B->PrintHeight() : phStatic;
        SetStretch(true);
        if (B && B->PrintHeight() != Kept) B->SetPrintHeight(Kept);
      }
      break;
    case pbSection: {
      TppCustomReport* R = BandReport();
      // FOnMainReport decides whether ChangeEngineState and SectionPageSent act on the main report
      // itself.
      FOnMainReport = R && R == R->GetMainReport();
      break;
    }
  }
  if (TppCustomEngine* E = ChildEngine()) {
    E->SetPrinting(false);
    E->Reset();
    // The child engine is stopped, reset and has its state bits cleared before Initialize, so
    // nothing carries over from a previous run.
    E->ExcludeEngineState(0xFFFF);
    E->Initialize();
  }
  FReport->StartOfMainReport();
}

void TppSubReport::EndOfMainReport() {
  TppStretchable::EndOfMainReport();
  if (TppCustomEngine* E = ChildEngine()) E->SetPrinting(false);
  // Undoes the temporary stretch that StartOfMainReport set for fixed traverse-all, again keeping
  // the band's print height.
  if (FPrintBehavior == pbFixed && FTraverseAllData && Stretch()) {
    TppBand* B = Band();
    const TppPrintHeightType Kept = B ? B->PrintHeight() : phStatic;
    SetStretch(false);
    if (B && B->PrintHeight() != Kept) B->SetPrintHeight(Kept);
  }
}

void TppSubReport::StartOfGeneration() {
  TppStretchable::StartOfGeneration();
  // FCount counts completed instances. It forms part of each expansion key and is stored in each
  // cache record.
  FCount = 0;
}

void TppSubReport::Init() {
  TppStretchable::Init();
  ResetRunState();
  FBandSectionsOnly = false;
  if (FPrintBehavior == pbSection && Band()) {
    // FBandSectionsOnly stays true only when every object on the band is a section sub-report. For
    // example, a band holding a section and a label gives false.
    FBandSectionsOnly = true;
    for (int I = 0; I < Band()->GetObjectCount(); ++I) {
      auto* S = dynamic_cast<TppSubReport*>(Band()->GetObjects(I));
      if (!S || S->PrintBehavior() != pbSection) FBandSectionsOnly = false;
    }
  }
  if (TppCustomEngine* E = ChildEngine()) {
    E->SetPrinting(false);
    E->Initialize();
  }
}

void TppSubReport::BeginGeneration() {
  TppStretchable::BeginGeneration();
  FReportGenerated = false;
}

void TppSubReport::EndGeneration() {
  TppStretchable::EndGeneration();
  // Non-section instances are counted here once they complete; sections count themselves in
  // SectionStep.
  if (FPrintBehavior != pbSection && FReportGenerated && FCompleted) ++FCount;
  if (FPrintBehavior == pbFixed && FTraverseAllData && FStopPositionSaved) {
    // Restores the stop position that CalcPrintPosition saved at the first slice.
    AssignmmStopPosition(FSavedStopPosition);
    FStopPositionSaved = false;
  }
}

int32_t TppSubReport::CalcPrintPosition() {
  const int32_t Top = TppStretchable::CalcPrintPosition();
  // The original stop position is saved only once per instance, and EndGeneration restores it.
  if (FPrintBehavior == pbFixed && FTraverseAllData) {
    if (!FStopPositionSaved) {
      FSavedStopPosition = mmStopPosition();
      FStopPositionSaved = true;
    }
    // Each slice ends at the sub-report's own bottom.
    const int32_t Stop = Top + mmHeight();
    AssignmmStopPosition(Stop);
    // For example, Top 10000 and mmHeight 25000 give a stop of 35000. If that lies above the page
    // bottom, the bottom moves up to 35000 minus the bottom offset.
    if (Stop < PageBottom()) SetPageBottom(Stop - mmBottomOffset());
  }
  return Top;
}

void TppSubReport::GenerateContent() {
  FReportGenerated = true;
  // With no child report or engine, the instance counts as complete with nothing printed.
  if (!FReport || !ChildEngine()) {
    SetOverFlow(false);
    FCompleted = true;
    return;
  }
  // The main report's cancel reaches the child report while it generates.
  auto* Main = dynamic_cast<TppReport*>(GetMainReport());
  TppCustomReport* KeptActive = Main ? Main->ActiveReport() : nullptr;
  if (Main) Main->SetActiveReport(FReport);
  // TFinally restores the previously active report even if generation throws.
  TFinally Restore([&] {
    if (Main) Main->SetActiveReport(KeptActive);
  });
  switch (FPrintBehavior) {
    case pbChild: ChildStep(); break;
    case pbSection: SectionStep(); break;
    case pbFixed:
      if (FTraverseAllData)
        ChildStep();
      else
        FixedStep();
      break;
  }
}

void TppSubReport::GenerateChildPage() {
  TppCustomEngine* E = ChildEngine();
  TppLastPageCachedEvent KeptLast = E->OnGetLastPageCached;
  // The engine's handlers are saved and replaced only for this one request; TFinally puts them
  // back.
  TNotifyEvent KeptInit = E->OnInitialize, KeptStart = E->OnPageStart, KeptSaved = E->OnDataPipelineStatesSaved;
  TFinally Restore([&] {
    E->OnGetLastPageCached = KeptLast;
    E->OnInitialize = KeptInit;
    E->OnPageStart = KeptStart;
    E->OnDataPipelineStatesSaved = KeptSaved;
  });
  // The engine learns which child page was last cached from FLastCachedChildPage, which the steps
  // update.
  E->OnGetLastPageCached = [this](TObject*, int& Last) { Last = FLastCachedChildPage; };
  E->OnInitialize = nullptr;
  E->OnPageStart = nullptr;
  E->OnDataPipelineStatesSaved = nullptr;
  TppPageRequest Request;
  Request.SetPageSetting(psSinglePage);
  // Each call generates exactly one child page, numbered FChildPageNo.
  Request.SetPageRequested(FChildPageNo);
  E->SetPrinting(false);
  E->Generate(&Request);
  // A stop request resets the engine; otherwise printing stays on so the next step can continue
  // the run.
  if (E->StopPrinting())
    E->Reset();
  else
    E->SetPrinting(true);
}

void TppSubReport::SetChildPageDef(int32_t Width, int32_t Height) {
  TppPageDef* Def = ChildEngine()->Page()->PageDef();
  Def->SetmmWidth(Width);
  Def->SetmmHeight(Height);
  // Zero margins make the child page fill the given area exactly.
  Def->SetmmMarginLeft(0);
  Def->SetmmMarginTop(0);
  Def->SetmmMarginRight(0);
  Def->SetmmMarginBottom(0);
}

void TppSubReport::ChildStep() {
  TppCustomEngine* E = ChildEngine();
  // When no child run is in progress but the sub-report is already overflowing and not kept
  // together, this step does nothing.
  if (!FChildRun && OverFlow() && !KeptTogether()) return;
  // A collapsed drill-down instance prints nothing and counts as complete.
  if (DrillDownActive() && !DrillDownExpanded()) {
    E->SetPrinting(false);
    E->Reset();
    FCompleted = true;
    SetOverFlow(false);
    SetSpaceUsed(0);
    return;
  }
  TppCustomReport* R = BandReport();
  if (R) FReport->SetPrinterSetup(R->PrinterSetup());
  // A new run starts at child page 1 with a reset engine. A resumed run puts the first-pass flag
  // and page count, which may have been restored from the cache, back into the engine.
  if (!FChildRun) {
    FChildRun = true;
    FFirstPassCompleted = false;
    FCompleted = false;
    FChildPageNo = 1;
    FChildPageCount = 1;
    FLastCachedChildPage = 0;
    E->SetPrinting(false);
    E->Reset();
  } else {
    E->SetFirstPassCompleted(FFirstPassCompleted);
    E->SetAbsolutePageCount(FChildPageCount);
  }
  // The run's start lays its page out for the report's paper: the child's area comes after it.
  if (!(E->EngineState() & esInitialized)) E->Initialize();
  if (R) E->Page()->SetPrinterSetup(R->PrinterSetup());
  const TRect Area = PrintRect();
  SetChildPageDef(Area.Right - Area.Left, Area.Bottom - Area.Top);
  // Fixed behaviour never restarts as a whole; this is computed before generation changes the
  // overflow state.
  const bool Keep = KeepTogetherApplies() && FPrintBehavior != pbFixed;
  GenerateChildPage();
  // When the sub-report stops at the page bottom, completion depends on the child's last band;
  // otherwise the whole height is used in one step.
  if (StopsAtPageBottom()) {
    FCompleted = E->LastBandGenerated();
    SetOverFlow(!FCompleted);
    SetSpaceUsed(E->SpaceUsed());
  } else {
    FCompleted = true;
    SetOverFlow(false);
    SetSpaceUsed(mmHeight());
  }
  if (SpaceUsed() > 0) {
    if (OverFlow() && Keep) {
      // The whole child report starts again on the next page.
      SetKeptTogether(true);
      SetSpaceUsed(0);
      FChildRun = false;
      E->Page()->ClearDrawCommands();
      return;
    }
    // On overflow the next step requests the following child page, and GenerateChildPage reports
    // this page as the last one cached.
    if (OverFlow()) {
      ++FChildPageNo;
      FLastCachedChildPage = FReport->AbsolutePageNo();
    }
    FChildPageCount = FReport->AbsolutePageCount();
  } else {
    FLastCachedChildPage = 0;
  }
  // The first pass counts as complete only when all data has been traversed and the last band
  // generated.
  FFirstPassCompleted = E->AllDataTraversed() && E->LastBandGenerated();
  if (FCompleted) FChildRun = false;
  // The kept-together flag is cleared once a kept-together run fits.
  if (!OverFlow() && KeepTogether() && KeptTogether()) SetKeptTogether(false);
}

void TppSubReport::FixedStep() {
  TppCustomEngine* E = ChildEngine();
  TppCustomReport* R = BandReport();
  const TRect Area = PrintRect();
  // An area shorter than the sub-report's height sends the whole sub-report to the next page.
  if (Area.Bottom - Area.Top < mmHeight()) {
    SetOverFlow(true);  // the area moves to the next page whole
    return;
  }
  // Each fixed instance is a fresh single page clipped to mmWidth by mmHeight. It always completes
  // in one step, however much child data remains.
  FChildPageNo = 1;
  FLastCachedChildPage = 0;
  FChildPageCount = 1;
  E->SetPrinting(false);
  E->Reset();
  E->Initialize();
  if (R) E->Page()->SetPrinterSetup(R->PrinterSetup());
  SetChildPageDef(mmWidth(), mmHeight());
  GenerateChildPage();
  FCompleted = true;
  SetOverFlow(false);
  SetSpaceUsed(mmHeight());
  FFirstPassCompleted = E->AllDataTraversed() && E->LastBandGenerated();
}

void TppSubReport::ChangeEngineState(uint16_t Bits, bool Include) {
  TppCustomReport* R = BandReport();
  // On the main report the bits go to the banded report itself; otherwise they go to the parent
  // report's engine.
  if (auto* Banded = dynamic_cast<TppBandedReport*>(R); Banded && FOnMainReport) {
    if (Include)
      Banded->IncludeEngineState(Bits);
    else
      Banded->ExcludeEngineState(Bits);
    return;
  }
  TppCustomEngine* E = R ? R->Engine() : nullptr;
  if (!E) return;
  if (Include)
    E->IncludeEngineState(Bits);
  else
    E->ExcludeEngineState(Bits);
}

void TppSubReport::SectionStep() {
  TppCustomEngine* E = ChildEngine();
  auto* B = dynamic_cast<TppCustomBand*>(Band());
  TppCustomReport* R = BandReport();
  TppCustomEngine* PE = R ? R->Engine() : nullptr;
  TppCustomReport* Main = GetMainReport();
  TppCustomEngine* ME = Main ? Main->Engine() : nullptr;
  if (!B || !PE || !ME) return;
  SetSpaceUsed(0);
  // A group header printed again at the top of a later page of its group: the section printed its
  // pages when the group began, and would otherwise print them on every page of the group.
  if (!FSectionBreakTaken && B->GetBandType() == btGroupHeader && !B->Breaking()) {
    SetOverFlow(false);
    FCompleted = true;
    return;
  }
  // A run already in progress continues unless the section's break is being taken now.
  bool MustStart = FChildRun;
  if (!FSectionBreakTaken) {
    FSectionBreakTaken = true;
    SetOverFlow(true);
    // The section's page break is its own: its opening group breaks add none.
    for (int I = 0; I < FReport->GroupCount(); ++I) {
      TppGroup* G = FReport->GetGroup(I);
      if (G->NewPage() && G->HeaderBand())
        if (IppEngineBandSettings* S = ppEngineBand::MutableSettings(*G->HeaderBand())) S->SetAlreadyPageBreak(true);
    }
    // A fresh start happens only when the main engine is before its first page or past its cached
    // pages. For example, with 3 pages cached, page 5 starts afresh while page 2 resumes from
    // restored state.
    MustStart = ME->AbsolutePageNo() == 0 || ME->AbsolutePageNo() > ME->LastPageCached();
    FChildRun = MustStart;
    FCompleted = false;
    ChangeEngineState(esSectionOpened, true);
    B->SetPrintingSection(true);
    // Begins on the next page when anything has printed on this one. The engine's space used
    // starts at its page's top margin, not at 0; the band's other objects count where they print,
    // not on the page after theirs when the band goes on there.
    const int32_t PageTop = PE->Page() && PE->Page()->PageDef() ? PE->Page()->PageDef()->mmMarginTop() : 0;
    const bool OthersHere = !FBandSectionsOnly && !B->GetPartialGeneration();
    // With overflow set, returning here moves the section to the next page.
    if (B->GetSpaceUsed() > 0 || PE->SpaceUsed() > PageTop || OthersHere) return;
    // On page 1, once the main report knows more than one page, the run resumes instead of
    // restarting.
    if (ME->AbsolutePageNo() == 1 && Main->AbsolutePageCount() > 1) MustStart = FChildRun = false;
  }
  if (MustStart) {
    FChildRun = false;
    FChildPageNo = 1;
    FChildPageCount = 0;
    FLastCachedChildPage = 0;
    FFirstPassCompleted = false;
    FCompleted = false;
    E->SetPrinting(false);
    E->Reset();
  } else {
    E->SetFirstPassCompleted(FFirstPassCompleted);
    E->SetAbsolutePageCount(FChildPageCount);
  }
  // The parent engine's state moves from opened to running.
  if (PE->EngineState() & esSectionOpened) ChangeEngineState(esSectionOpened, false);
  if (!(PE->EngineState() & esSectionRunning)) ChangeEngineState(esSectionRunning, true);
  B->SetPrintingSection(true);
  if (!(E->EngineState() & esInitialized)) E->Initialize();
  // The printer setup is reassigned only when it differs from the child report's.
  if (!E->Page()->PrinterSetup()->IsEqual(*FReport->PrinterSetup())) E->Page()->SetPrinterSetup(FReport->PrinterSetup());
  E->Page()->SetProducer(FReport);
  GenerateChildPage();
  TppPage* ChildPage = E->Page();
  // FPageGenerated records whether the child page holds any draw commands; SectionPageSent clears
  // it.
  FPageGenerated = ChildPage->GetDrawCommandCount() > 0;
  SetOverFlow(!E->LastBandGenerated());
  SetSpaceUsed(E->SpaceUsed());
  FCompleted = !OverFlow();
  if (FCompleted) {
    ChangeEngineState(esSectionRunning, false);
    ChangeEngineState(esSectionDone, true);
  }
  if (SpaceUsed() > 0) {
    if (OverFlow()) ++FChildPageNo;
    FLastCachedChildPage = FReport->AbsolutePageNo();
    FChildPageCount = FReport->AbsolutePageCount();
  } else {
    FLastCachedChildPage = 0;
  }
  FFirstPassCompleted = E->AllDataTraversed() && E->LastBandGenerated();
  UpdateCachedRunState();
  // The sub-report listens for page-sent events from the current parent engine and switches when
  // that engine changes.
  if (FListenedEngine != PE) {
    if (FListenedEngine) {
      FListenedEngine->RemoveEventNotify(this);
      RemoveNotify(FListenedEngine);
    }
    FListenedEngine = PE;
    PE->AddEventNotify(this);
    AddNotify(PE);
  }
  if (FPageGenerated) {
    // The section page takes the parent page's place, with the child's page setup.
    ME->Page()->Assign(ChildPage);
    // A separate job starts only for a new print job going to the printer device, when the page is
    // drawn and no section device exists yet.
    if (FNewPrintJob && SameTextAscii(Main->DeviceType(), ppPrinterDeviceName) && ME->DrawPage() && !FSectionDevice)
      StartSectionJob();
  }
  if (!FResetPageNo) {
    // Without ResetPageNo, the parent's page number and count continue on the section page.
    TppPage* Target = FPageGenerated ? ME->Page() : ChildPage;
    Target->SetPageNo(PE->GetPageNo());
    Target->SetPageCount(PE->GetPageCount());
    Target->RedrawUpdateables(nullptr);
  }
  // A completed section clears its run state so that the band's next instance starts fresh.
  if (FCompleted) {
    ++FCount;
    FSectionBreakTaken = false;
    FChildPageNo = 1;
    FChildPageCount = 0;
    FLastCachedChildPage = 0;
    FFirstPassCompleted = false;
    E->SetPrinting(false);
    E->Reset();
    E->Initialize();
  }
}

// Runs after the parent engine sends a page, which may be a section page. It clears the done bit,
// ends the section job once the section completes or printing is done, and gives the main page
// back the parent's setup and producer.
void TppSubReport::SectionPageSent() {
  if (FPrintBehavior != pbSection) return;
  if (FCompleted) ChangeEngineState(esSectionDone, false);
  if (FPageGenerated) FPageGenerated = false;
  TppCustomReport* Main = GetMainReport();
  TppCustomEngine* ME = Main ? Main->Engine() : nullptr;
  if (FSectionDevice && (FCompleted || (ME && ME->DonePrinting()))) EndSectionJob();
  if (FOnMainReport && ME) {
    TppCustomReport* R = BandReport();
    ME->Page()->SetPrinterSetup(R->PrinterSetup());
    ME->Page()->SetProducer(R);
  }
}

void TppSubReport::StartSectionJob() {
  // The printer device is created by class name. An object that is not a device is deleted.
  const TClassInfo* Class = DeviceClassForName(ppPrinterDeviceName);
  TppCustomReport* Main = GetMainReport();
  if (!Class || !Class->Create || !Main) return;
  TPersistent* Made = Class->Create(nullptr);
  auto* D = dynamic_cast<TppDevice*>(Made);
  if (!D) {
    delete Made;
    return;
  }
  FSectionDevice = D;
  D->SetStackable(true);
  if (TppPrinter* P = D->Printer()) P->SetPrinterSetup(*FReport->PrinterSetup());
  D->SetPublisher(Main->Publisher());
  D->StartJob();
}

void TppSubReport::EndSectionJob() {
  // The field is cleared before the job ends and the device is freed, so a repeated call does
  // nothing.
  TppDevice* D = FSectionDevice;
  if (!D) return;
  FSectionDevice = nullptr;
  if (D->Busy()) D->EndJob();
  D->Free();
}

void TppSubReport::UpdateCachedRunState() {
  TppCustomReport* Main = GetMainReport();
  // Runs only for a generated instance on the last known page of the main report, and only when a
  // cache stream exists.
  if (!FReportGenerated || !Main || Main->AbsolutePageNo() < Main->AbsolutePageCount() || !CacheStream()) return;
  // Earlier pages of this run learn its final page count, so any of them regenerates alike.
  for (int Page = CachePageCount(); Page >= 1; --Page) {
    TppSubReportCacheRecord Rec{};
    // Stops at the first record that cannot be read or that belongs to another instance.
    if (!ReadRecord(Page, Rec) || Rec.Count != FCount) break;
    Rec.ChildRun = FChildRun;
    Rec.FirstPassCompleted = FFirstPassCompleted;
    Rec.LastCachedChildPage = FLastCachedChildPage;
    Rec.ChildPageCount = FReport->AbsolutePageCount();
    WriteRecord(Page, Rec);
  }
}

void TppSubReport::CreateDrawCommand(TppPage* Page) {
  TppCustomEngine* E = ChildEngine();
  // A section's output already replaced the page, and a collapsed instance prints nothing.
  if (!E || !Page || FPrintBehavior == pbSection) return;
  if (DrillDownActive() && !DrillDownExpanded()) return;
  TppPage* Child = E->Page();
  const TRect Area = PrintRect();
  const TppPageDef* Def = Child->PageDef();
  TRect Printable;
  // For example, a fixed area at Left 5000, Top 2000 with mmWidth 80000, mmHeight 30000 and zero
  // margins gives the page rectangle (5000, 2000, 85000, 32000).
  if (FPrintBehavior == pbChild)
    Printable = {Area.Left + Def->mmMarginLeft(), Area.Top + Def->mmMarginTop(), Area.Right - Def->mmMarginRight(),
                 Area.Bottom - Def->mmMarginBottom()};
  else  // the fixed area: the commands stay inside the sub-report's own bounds
    Printable = {Area.Left + Def->mmMarginLeft(), Area.Top + Def->mmMarginTop(),
                 Area.Left + mmWidth() - Def->mmMarginRight(), Area.Top + mmHeight() - Def->mmMarginBottom()};
  Child->PreserveRestorePoints();  // the commands move before they leave
  // Each pass takes the first command, so it relies on that command leaving the child page, either
  // through SetPage or through removal below.
  while (Child->GetDrawCommandCount() > 0) {
    TppDrawCommand* C = Child->GetDrawCommand(0);
    // A null entry ends the move and clears whatever remains.
    if (!C) {
      Child->ClearDrawCommands();
      break;
    }
    // Child coordinates are relative to the child page; adding the area's origin places them on
    // the parent page.
    C->SetLeft(C->Left() + Area.Left);
    C->SetTop(C->Top() + Area.Top);
    C->SetPageRect(Printable);
    C->SetPage(Page);
    if (C->Page() != Page) {  // refused (a second outline command): it goes
      Child->RemoveDrawCommand(C);
      C->Free();
    }
  }
}

// ---- the page record

void TppSubReport::SaveToCache(int Page) {
  TppSubReportCacheRecord R{};
  FillStretchableRecord(R.Stretchable);
  // The kept-together and section-break flags are stored in the stretchable record's reserved
  // bytes; RestoreFromCache reads them from the same places.
  R.Stretchable.Reserved1[0] = KeptTogether();
  R.Stretchable.Reserved2[0] = FSectionBreakTaken;
  R.Count = FCount;
  R.ChildRun = FChildRun;
  R.LastCachedChildPage = FLastCachedChildPage;
  R.Completed = FCompleted;
  R.ChildPageNo = FChildPageNo;
  R.ChildPageCount = FChildPageCount;
  R.FirstPassCompleted = FFirstPassCompleted;
  WriteRecord(Page, R);
}

void TppSubReport::RestoreFromCache(int Page) {
  TppSubReportCacheRecord R{};
  // Without a record for the page, the current state is left unchanged.
  if (!ReadRecord(Page, R)) return;
  TakeStretchableRecord(R.Stretchable);
  SetKeptTogether(R.Stretchable.Reserved1[0] != 0);
  FSectionBreakTaken = R.Stretchable.Reserved2[0] != 0;
  FCount = R.Count;
  FChildRun = R.ChildRun != 0;
  FLastCachedChildPage = R.LastCachedChildPage;
  FCompleted = R.Completed != 0;
  FChildPageNo = R.ChildPageNo;
  FChildPageCount = R.ChildPageCount;
  FFirstPassCompleted = R.FirstPassCompleted != 0;
}

// ---- class record

const TClassInfo& TppSubReport::StaticClassInfo() {
  using C = TppSubReport;
  // Built once, on first use, from a static initializer.
  static const TClassInfo Info = [] {
    TClassDef<C> D("TppSubReport", &TppStretchable::StaticClassInfo());
    D.SetProp<TppAnchorType>("Anchors", &C::Anchors, &C::SetAnchors).Default(ppAnchorLeft | ppAnchorTop);
    D.Prop("DataPipeline", &C::GetDataPipeline, &C::SetDataPipeline);
    D.Prop("DrillDownComponent", [](const C& S) { return const_cast<C&>(S).DrillDownComponent(); },
           &C::SetDrillDownComponent);
    D.Prop("ExpandAll", &C::ExpandAll, &C::SetExpandAll).Default(0);
    D.Prop("NewPrintJob", &C::NewPrintJob, &C::SetNewPrintJob).Default(0);
    D.Prop("OutlineSettings", &C::OutlineSettings, &C::SetOutlineSettings);
    D.Prop("ParentPrinterSetup", &C::ParentPrinterSetup, &C::SetParentPrinterSetup).Default(1);
    D.Prop("ParentWidth", &C::ParentWidth, &C::SetParentWidth).Default(1);
    D.Prop("PrintBehavior", &C::PrintBehavior, &C::SetPrintBehavior).Default(pbChild);
    D.Prop("ResetPageNo", &C::ResetPageNo, &C::SetResetPageNo).Default(1);
    D.Prop("ShiftRelativeTo", &C::ShiftRelativeTo, &C::SetShiftRelativeTo);
    D.Prop("TraverseAllData", &C::TraverseAllData, &C::SetTraverseAllData).Default(0);
    D.Prop("Stretch", &C::Stretch, &C::SetStretch).Default(1);
    D.Prop("Visible", &C::Visible, &C::SetVisible).Default(1);
    // Streamed as the thousandths of a millimetre (mmStopPosition, mmLeft...).
    D.Prop("StopPosition", &C::GetStopPosition, &C::SetStopPosition).Stored(false);
    // The unit-based positions are not stored; only the thousandths-of-a-millimetre properties
    // are.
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
