// TppEngine: one page (its start, the body of band lists, the group footers that open a page) and
// the page end with the two-pass last-page adjustment.
#include <algorithm>

#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/generation/ppEngine.h"
#include "ppreport/generation/ppEngineBands.h"

// ---- one page

void TppEngine::GeneratePage() {
  // The page's cacheables are first put back to the page's start. The pipeline states read back
  // with them are then placed by RestorePipelines, which returns true when no states were read.
  DoOnPageStart();
  // Never onward from a state the pipelines refused, at the page's start or at any restore point
  // within it (a child report going on, a group or region kept together): the page would carry
  // another page's records.
  bool Placed = RestorePipelines();
  // A refused state, found here or thrown from inside the body by a keep-together restore, sends a
  // main engine back through GoBackFromRefusedState, and the body then runs again from the earlier
  // page. A child engine rethrows, because its states live in the main report's page records. When
  // GoBackFromRefusedState returns false, the run has already been stopped through PrintError.
  for (;;) {
    if (!Placed) {
      if (LeavesRefusalsToMainEngine()) throw EppStateRefused();
      if (!GoBackFromRefusedState()) return;
    }
    try {
      GeneratePageBody();
      return;
    } catch (const EppStateRefused&) {
      if (LeavesRefusalsToMainEngine()) throw;
      Placed = false;
    }
  }
}

void TppEngine::GeneratePageBody() {
  // A page that follows one ended by an opened section skips StartPage, so no page style, title or
  // header lists print. It still gets InitPage's fresh position and cleared commands, and the band
  // that opened the section is generated again.
  if (EngineState() & (esSectionOpened | esSectionRunning)) {
    InitPage();
    SetPageStarted(false);
    GenerateBody(FBandListIndex, FBandIndex, true);
    return;
  }
  StartPage();
  // At group footers the record is not advanced here, because GenerateGroupFooters advances it
  // itself once the footers are placed.
  if (FBandListIndex != blGroupFooter) {
    AdvanceRecord();
    InitBreakValues();
  }
  // Where the previous page stopped in the header, title, column header or detail list, the body
  // restarts at the first group header. This reprints the group headers that fall due. Group
  // footers are left for columnar reports to GenerateBody, which handles them after StartColumn.
  switch (FBandListIndex) {
    case blHeader:
    case blTitle:
    case blColumnHeader:
    case blDetail:
      FBandListIndex = blGroupHeader;
      FBandIndex = 0;
      break;
    case blGroupHeader: FBandIndex = 0; break;
    case blGroupFooter:
      if (!FColumnar) GenerateGroupFooters();
      break;
    default: break;
  }
  GenerateBody(FBandListIndex, FBandIndex);
}

void TppEngine::StartPage() {
  SetPageStarted(false);
  // The title and header lists overwrite FBandListIndex, so the body's resume position is kept
  // aside and put back.
  const int KeptList = FBandListIndex, KeptBand = FBandIndex;
  InitPage();
  if (!FPageComplete) {
    IncludePrintCondition(pcHeader);
    GenerateBandList(blPageStyle, 0, false);
    ExcludePrintCondition(pcHeader);
  }
  // The title stays due until its list fits on a page. If it runs out of space, pcTitle stays set
  // and the title prints on the next page too.
  if (PrintCondition() & pcTitle) {
    FBandListIndex = blTitle;
    GenerateBandList(blTitle, 0, false);
    if (!FPageComplete) ExcludePrintCondition(pcTitle);
  }
  if (!FPageComplete) {
    // Page-start kinds stay due until the next record prints.
    IncludePrintCondition(pcHeader);
    FBandListIndex = blHeader;
    GenerateBandList(blHeader, 0, false);
    FBandListIndex = KeptList;
    FBandIndex = KeptBand;
  }
  // Column flags are cleared only after the page-start lists, so every column of the new page
  // starts unstarted.
  std::fill(FColumnStarted.begin(), FColumnStarted.end(), false);
  std::fill(FColumnFinished.begin(), FColumnFinished.end(), false);
}

void TppEngine::InitPage() {
  TppCustomReport* R = CustomReport();
  if (TppBand* Detail = DetailBand()) ppEngineBand::SetCount(*Detail, 0);
  if (AbsolutePageNo() == 1) SendEventNotify(this, ciEngineReportStart, nullptr);
  R->DoOnStartPage();
  if (AbsolutePageNo() == 1) IncludePrintCondition(pcDetail);
  TppPageDef* Def = Page()->PageDef();
  SetPrintPosition(Def->mmMarginLeft(), Def->mmMarginTop(), Def->mmMarginLeft() + Def->GetmmPrintableWidth(),
                   Def->mmMarginTop());
  SetFirstDetailBandPrinted(false);
  FAllColumnsStarted = false;
  FPageComplete = false;
  SetCurrentColumn(0);
  FColumnStartPosition = 0;
  SetPageBandCount(1);
  // In the first pass the page count grows as pages are made. For example, making page 5 while the
  // count is 4 sets the count to 5 and updates the control group's page numbers.
  if (FirstPass() && AbsolutePageNo() > AbsolutePageCount()) {
    SetAbsolutePageCount(AbsolutePageNo());
    UpdateGroupPageNumbers();
  }
  Page()->ClearDrawCommands();
  SetDrawPage(false);
  UpdatePageProperties();
  // DecideDrawPage settles whether this page is drawn or only counted, and every band is told the
  // same before its reprint check.
  DecideDrawPage();
  for (int I = 0; I < R->BandCount(); ++I) R->GetBands(I)->SetDrawPage(DrawPage());
  for (int I = 0; I < R->BandCount(); ++I) R->GetBands(I)->ReprintCheck();
}

void TppEngine::GenerateBody(int List, int Band, bool SectionGoesOn) {
  FBandListIndex = List;
  FBandIndex = Band;
  // An opened section ends the page; on the next one its band goes on, and the section starts.
  while (FBandListIndex <= blGroupFooter && !FPageComplete && !StopPrinting() &&
         (SectionGoesOn || !(EngineState() & esSectionOpened))) {
    SectionGoesOn = false;
    // At a column's start, StartColumn may move the indices, so they are kept and restored. The
    // group footers, or the group headers before the details, then print again at the top of the
    // column.
    if (FColumnar && (FColumnComplete || CurrentColumn() == 0)) {
      FColumnComplete = false;
      const int L = FBandListIndex, B = FBandIndex;
      StartColumn();
      FBandListIndex = L;
      FBandIndex = B;
      if (FBandListIndex == blGroupFooter) {
        GenerateGroupFooters();
      } else if (FBandListIndex == blGroupHeader || FBandListIndex == blDetail) {
        GenerateBandList(blGroupHeader, 0, false);
        FBandListIndex = blDetail;
        FBandIndex = 0;
      }
    }
    if (!FColumnar || !FColumnComplete) {
      const int Current = FBandListIndex;
      GenerateBandList(FBandListIndex, FBandIndex, true);
      // The list is finished only when it ran to its end without changing the list index or ending
      // the page or column. In that case the engine moves to the next list. After the footers it
      // goes back to the group headers (4) while data remains; otherwise it steps to blSummary
      // (7), which leaves the loop.
      const bool Still = FBandListIndex == Current && ((!FColumnar && !FPageComplete) || (FColumnar && !FColumnComplete));
      if (Still) {
        if (FBandListIndex == blGroupFooter && !AllDataTraversed())
          FBandListIndex = blGroupHeader;
        else
          ++FBandListIndex;
        FBandIndex = 0;
      }
    }
    ProcessMessages();
    if (EngineState() & esSectionOpened) break;
  }
  // The summary prints only once all data is traversed and the page still has room.
  if (!FPageComplete && AllDataTraversed() && !StopPrinting()) {
    FBandListIndex = blSummary;
    GenerateBandList(blSummary, 0, false);
  }
  // A body that ended without running out of space closes its column or page here.
  if (!FPageComplete && !StopPrinting()) {
    if (FColumnar)
      EndColumn();
    else
      EndPage();
  }
}

bool TppEngine::IsPageStartedByBand(TppBand* Band) const {
  if (FBandListIndex >= blHeader && FBandListIndex <= blColumnHeader) return false;
  if (Band->GetBandType() == btGroupHeader && Band->GetGroup() && Band->GetGroup()->ReprintOnSubsequentPage())
    return false;
  // The base engine's flag is read here, so the override is not consulted.
  return const_cast<TppEngine*>(this)->TppCustomEngine::GetPageStarted() || ppEngineBand::SpaceUsed(*Band) > 0;
}

void TppEngine::GenerateBandList(int List, int Start, bool Keep) {
  GenerateBands(FBandLists[static_cast<size_t>(List)], Start, Keep, List);
}

void TppEngine::GenerateBands(const std::vector<TppBand*>& Bands, int Start, bool Keep, int List) {
  bool OutOfSpace = false;
  int Index = Start;
  // The loop stops at the first band that runs out of space; the break at the end of the loop
  // comes before ++Index, so Index stays on that band.
  for (; Index < static_cast<int>(Bands.size()) && !OutOfSpace && !StopPrinting(); ++Index) {
    TppBand* B = Bands[static_cast<size_t>(Index)];
    FCurrentBand = B;
    ppEngineBand::Generate(*B);
    if (StopPrinting()) {
      FCurrentBand = nullptr;
      return;
    }
    if (IsPageStartedByBand(B)) SetPageStarted(true);
    // The space used is the lowest position reached on the page, whichever column reached it.
    SetSpaceUsed(std::max(SpaceUsed(), PrintPosition().Bottom));
    OutOfSpace = ppEngineBand::OutOfSpace(*B);
    // A band running out of space inside the keep-together group (a detail, or a header or footer
    // of that group or an inner one) rolls the group back.
    if (OutOfSpace) CheckKeepTogether(B);
    if (AllDataTraversed() && B == FLastBand && !OutOfSpace) SetLastBandGenerated(true);
    ProcessMessages();
    if (OutOfSpace) break;
  }
  // Only the real group header list clears the page-start conditions; the orphaned-footer reprint
  // passes -1 and clears them itself.
  if (List == blGroupHeader && !OutOfSpace) ExcludePrintCondition(pcTitle | pcHeader | pcColumnHeader);
  // Where the list stopped: the band that ran out of space resumes itself on the next page.
  if (Keep) FBandIndex = OutOfSpace ? Index : std::max(0, static_cast<int>(Bands.size()) - 1);
  // While the footers print, pcFooter is set, so a footer running out of space does not re-enter
  // EndPage.
  if (OutOfSpace && !(PrintCondition() & pcFooter) && !StopPrinting()) {
    if (FColumnar)
      EndColumn();
    else
      EndPage();
  }
  FCurrentBand = nullptr;
}

void TppEngine::GenerateGroupFooters() {
  TppCustomReport* R = CustomReport();
  std::vector<TppBand*> Headers = FBandLists[blGroupHeader];
  // Each header's break flag is kept aside while the headers reprint above orphaned footers.
  std::vector<bool> SaveGeneration;
  for (TppBand* H : Headers) {
    SaveGeneration.push_back(ppEngineBand::Generation(*H));
    // Break flags are cleared so that the reprinted headers are not taken as a new group break;
    // they are restored after the reprint.
    ppEngineBand::SetGeneration(*H, false);
  }
  const auto& Footers = FBandLists[blGroupFooter];
  if (FBandIndex < static_cast<int>(Footers.size())) {
    TppGroup* G = Footers[static_cast<size_t>(FBandIndex)]->GetGroup();
    const int GroupNo = G ? R->IndexOfGroup(G) : -1;
    // Example: for a footer of group 2, headers of groups 0 and 1 reprint. With
    // HeaderForOrphanedFooter set, group 2's header reprints as well. A footer with no group
    // reprints none.
    const int Last = G && !G->HeaderForOrphanedFooter() ? GroupNo - 1 : GroupNo;
    std::vector<TppBand*> Reprint;
    for (TppBand* H : Headers) {
      TppGroup* HG = H->GetGroup();
      if (HG && R->IndexOfGroup(HG) <= Last) Reprint.push_back(H);
    }
    const int Kept = FBandListIndex;
    FBandListIndex = blGroupHeader;
    GenerateBands(Reprint, 0, false, -1);
    FBandListIndex = Kept;
  }
  ExcludePrintCondition(pcTitle | pcHeader | pcColumnHeader);
  for (size_t I = 0; I < Headers.size(); ++I) ppEngineBand::SetGeneration(*Headers[I], SaveGeneration[I]);
  // If the reprinted headers filled the page, it has ended and the footers wait for the next one.
  if (FPageComplete) return;
  const int From = FBandIndex;
  GenerateBandList(blGroupFooter, From, true);
  bool AllFit = true;
  TppBand* LastExamined = nullptr;
  for (int I = From; I < static_cast<int>(Footers.size()); ++I) {
    LastExamined = Footers[static_cast<size_t>(I)];
    if (ppEngineBand::OutOfSpace(*LastExamined)) {
      AllFit = false;
      break;
    }
  }
  // When every remaining footer fits, the body moves on to the summary or to the next group's
  // headers. Otherwise the index stays on the footer that ran out of space.
  if (AllFit) {
    FBandListIndex = AllDataTraversed() ? blSummary : blGroupHeader;
    FBandIndex = 0;
  }
  InitBreakValues();
  TppGroup* LG = LastExamined ? LastExamined->GetGroup() : nullptr;
  // If the last footer's group starts a new page, the record advance is left to the next page's
  // start in GeneratePageBody.
  if (!(LG && LG->NewPage())) AdvanceRecord();
}

// ---- page end

void TppEngine::EndPage() {
  TppCustomReport* R = CustomReport();
  FPageComplete = true;
  if (!FColumnar) SaveStatesAtPageEnd();
  FLastPageGenerated = AbsolutePageNo();
  if (!FColumnar && CalcsOutOfSync()) StepBack();
  R->EndOfPage();
  // Footers print once per page and not while a section runs or is done. The list indices are kept
  // around them.
  if (!(PrintCondition() & pcFooter) && !(EngineState() & (esSectionRunning | esSectionDone))) {
    IncludePrintCondition(pcFooter);
    const int L = FBandListIndex, B = FBandIndex;
    GenerateBandList(blFooter, 0, false);
    FBandListIndex = L;
    FBandIndex = B;
  }
  DoOnEndPage();
  // The first pass ends on the page where all data is traversed and the last band fitted. Only a
  // main engine that started the main report ends it.
  if (FirstPass() && AllDataTraversed() && LastBandGenerated()) {
    SetFirstPassCompleted(true);
    SendEventNotify(this, ciEngineReportEnd, nullptr);
    if (!IsChildEngine() && FMainReportStarted) R->EndOfMainReport();
  }
  // Pages made again over changed data ended it before its old last page: the report is shorter now.
  if (FRestartedFor != 0 && AllDataTraversed() && LastBandGenerated() && AbsolutePageNo() < AbsolutePageCount())
    SetAbsolutePageCount(AbsolutePageNo());
  // The last-page adjustment needs the final page count, so it waits until the first pass is
  // complete, and it applies only to a drawn page.
  if (FirstPassCompleted() && AbsolutePageNo() == AbsolutePageCount() && DrawPage()) AdjustLastPage();
  // HasData is also false when printing is stopped.
  if (!HasData() && SpaceUsed() > 0) ShowNoDataMessage();
  DoBeforeSendPage();
  UpdatePageProperties();
  CheckGenerationComplete();
  DoAfterSendPage();
  ExcludePrintCondition(pcFooter);
}

void TppEngine::AdjustLastPage() {
  TppPage* P = Page();
  P->PreserveRestorePoints();
  std::vector<TppDrawCommand*> Remove;
  auto CommandsOf = [P](TppBand* B) {
    std::vector<TppDrawCommand*> L;
    for (int I = 0; I < P->GetDrawCommandCount(); ++I)
      if (TppDrawCommand* C = P->GetDrawCommand(I); C && C->Band() == B) L.push_back(C);
    return L;
  };
  auto KindOf = [](TppDrawCommand* C) {
    auto* B = dynamic_cast<TppBand*>(C->Band());
    return B ? static_cast<int>(B->GetBandType()) : -1;
  };
  int32_t H = 0;
  // H is the largest space used among the header bands seen so far, and it is subtracted once for
  // each removed band. Example: header bands using 10 and 15, both removed, lift the body by 10
  // and then 15, 25 in all. Title, footer and column footer commands keep their places.
  for (TppBand* B : FBandLists[blHeader]) {
    H = std::max(H, ppEngineBand::SpaceUsed(*B));
    if (ppEngineBand::Settings(*B).PrintOnLastPage()) continue;
    for (TppDrawCommand* C : CommandsOf(B)) Remove.push_back(C);
    for (int I = 0; I < P->GetDrawCommandCount(); ++I) {
      TppDrawCommand* C = P->GetDrawCommand(I);
      if (!C || C->Band() == B) continue;
      const int K = KindOf(C);
      if (K != btTitle && K != btFooter && K != btColumnFooter) C->SetTop(C->Top() - H);
    }
  }
  int32_t F = 0;
  for (TppBand* B : FBandLists[blFooter]) {
    const int32_t Used = ppEngineBand::SpaceUsed(*B);
    // F takes the band's used space when it exceeds the previous F, otherwise the band's height.
    // Column footer commands move down by F for each removed footer.
    F = Used > F ? Used : B->mmHeight();
    if (ppEngineBand::Settings(*B).PrintOnLastPage()) continue;
    for (TppDrawCommand* C : CommandsOf(B)) Remove.push_back(C);
    for (int I = 0; I < P->GetDrawCommandCount(); ++I)
      if (TppDrawCommand* C = P->GetDrawCommand(I); C && KindOf(C) == btColumnFooter) C->SetTop(C->Top() + F);
  }
  // Commands are removed only after every scan, so the page's command list keeps its indices while
  // it is walked. They are freed here once removed from the page.
  for (TppDrawCommand* C : Remove) {
    P->RemoveDrawCommand(C);
    delete C;
  }
}
