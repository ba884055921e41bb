#include "ppreport/output/forms/ppTextSearchCustomPreview.h"

#include <exception>
#include <utility>

#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/forms/ppFormsConsts.h"
#include "ppreport/output/forms/ppViewer.h"
#include "ppreport/output/ppTextSearchCustomEngine.h"
#include "ppreport/output/ppTextSearchEngineRegistry.h"
#include "ppreport/output/ppViewr.h"

const TClassInfo& TppCustomSearchPreview::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppCustomSearchPreview>("TppCustomSearchPreview", &TppCommunicator::StaticClassInfo());
  return Info;
}

// Runs the held search action from the message queue, away from the page job that just ended.
class TppSearchPreviewPoster : public TMessageTarget {
public:
  explicit TppSearchPreviewPoster(TppCustomSearchPreview& Owner) : FOwner(Owner) {}
  void Post() {
    if (!FPosted) FPosted = PostMessage(Handle(), WM_USER, 0, 0);
  }

protected:
  void WndProc(TMessage& Message) override;

private:
  TppCustomSearchPreview& FOwner;
  bool FPosted = false;
};

namespace {
[[noreturn]] void Fail(const char* Operation, const std::string& Text) {
  throw ESearchError(std::string("TppCustomSearchPreview.") + Operation + ": " + Text);
}
}  // namespace

TppCustomSearchPreview::TppCustomSearchPreview(TComponent* AOwner)
    : TppCommunicator(AOwner),
      FTextSearchSettings(std::make_unique<TppTextSearchSettings>()),
      FSavedCursor(Screen().Cursor()) {
  for (int E : {ciScreenDeviceBeforePageDraw, ciScreenDeviceAfterPageDraw, ciViewerReset, ciViewerPrintStateChange,
                ciDevicePageReceive, ciSearchEnginePageResults})
    EventMask().Include(E);
  FPoster = std::make_unique<TppSearchPreviewPoster>(*this);
}

void TppSearchPreviewPoster::WndProc(TMessage& Message) {
  if (Message.Msg != WM_USER) return;
  FPosted = false;
  FOwner.RunHeldAction();
}

TppCustomSearchPreview::~TppCustomSearchPreview() { BeforeDestruction(); }

void TppCustomSearchPreview::Destroying() {
  FDestroying = true;
  FHeldAction = -1;
  FPoster.reset();
  StopListening();
  if (FBusy) Screen().SetCursor(FSavedCursor);
  if (FEngine) {
    FEngine->RemoveEventNotify(this);
    FEngine->OffScreenDevice()->RemoveEventNotify(this);
    FEngine.reset();
  }
  TppCommunicator::Destroying();
}

void TppCustomSearchPreview::StopListening() {
  if (FScreenDevice) FScreenDevice->RemoveEventNotify(this);
  FScreenDevice = nullptr;
  if (FViewer) FViewer->WalkieTalkie()->RemoveEventNotify(this);
}

void TppCustomSearchPreview::SetViewer(TppViewer* V) {
  if (V == FViewer) return;
  StopListening();
  FViewer = V;
  if (!FViewer) return;
  FViewer->WalkieTalkie()->AddEventNotify(this);
  FScreenDevice = FViewer->ScreenDevice();
  if (FScreenDevice) FScreenDevice->AddEventNotify(this);
}

// A viewer going away first is forgotten: raising from a free notification would end the program.
void TppCustomSearchPreview::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCommunicator::Notify(Partner, Operation);
  if (Operation != ppopRemove || !Partner) return;
  if (Partner == FScreenDevice) FScreenDevice = nullptr;
  if (!FViewer || Partner != FViewer->WalkieTalkie()) return;
  if (FScreenDevice) FScreenDevice->RemoveEventNotify(this);
  FScreenDevice = nullptr;
  FViewer = nullptr;
  if (FEngine) FEngine->SetViewer(nullptr);
}

int TppCustomSearchPreview::ViewerPageNo() const { return FViewer ? FViewer->GetAbsolutePageNo() : 0; }

// The viewer's device has a job running, or has shown no page yet: a search now would take the
// publisher from under the page being made, and has no page to start from.
bool TppCustomSearchPreview::PagesBeingMade() const {
  return FViewer && FViewer->ScreenDevice() && (FViewer->GetBusy() || ViewerPageNo() <= 0);
}

void TppCustomSearchPreview::SetHeldAction(int Action) {
  if (Action == FHeldAction) return;
  FHeldAction = Action;
  if (!FDestroying) HeldActionChanged();
}

void TppCustomSearchPreview::RunHeldAction() {
  if (FHeldAction < 0 || FDestroying || PagesBeingMade()) return;
  // The pages were cancelled, not made: nothing to search.
  if (!FViewer || !FViewer->ScreenDevice() || FViewer->ScreenDevice()->Cancelled()) {
    SetHeldAction(-1);
    return;
  }
  // A toolbar action of the preview still unwinding: after it (AfterPreviewAction).
  if (FActionCount != 0) return;
  const int Action = FHeldAction;
  FHeldAction = -1;
  try {
    PerformSearchAction(Action);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

bool TppCustomSearchPreview::HasHits() const { return FEngine && FEngine->GetOccurrenceCount() > 0; }

void TppCustomSearchPreview::CreateControls(TWinControl* Toolbar) {
  FToolbar = Toolbar;
  if (FToolbar) FToolbar->SetVisible(FPanelVisible);
}

void TppCustomSearchPreview::CreateSearchEngine() {
  const std::string Description = GetSearchEngineDescription();
  const TppTextSearchEngineClass* Class = TppTextSearchEngineRegistry::GetEngineClass(Description);
  if (!Class) Class = TppTextSearchEngineRegistry::GetEngineClass("Full Search");
  if (!Class) Fail("CreateSearchEngine", SppSearchEngineNotFound + Description);
  if (Class == FEngineClass && FEngine) return;
  if (FEngine) {
    FEngine->RemoveEventNotify(this);
    FEngine->OffScreenDevice()->RemoveEventNotify(this);
    FEngine.reset();
  }
  FEngine.reset(Class->Create(nullptr));
  FEngineClass = Class;
  // The plug-in shows the first hit itself, where the user has not moved the viewer meanwhile.
  FEngine->SetMovesViewer(false);
  FEngine->AddEventNotify(this);
  FEngine->OffScreenDevice()->AddEventNotify(this);
}

void TppCustomSearchPreview::BeforePreview() {
  if (!FViewer) Fail("BeforePreview", SppSearchPreviewNoViewer);
  if (!FViewer->ScreenDevice()) Fail("BeforePreview", SppSearchPreviewNoScreenDevice);
  if (!FStatusBar) Fail("BeforePreview", SppSearchPreviewNoStatusBar);
  if (FScreenDevice != FViewer->ScreenDevice()) {
    if (FScreenDevice) FScreenDevice->RemoveEventNotify(this);
    FScreenDevice = FViewer->ScreenDevice();
    FScreenDevice->AddEventNotify(this);
  }
  CreateSearchEngine();
  FSearchState &= static_cast<uint8_t>(~ppSearchStateCancelled);
  FOptionsChanged = false;
  FPanelVisible = FTextSearchSettings->Enabled() && FTextSearchSettings->Visible();
  ShowPanel();
  if (FPanelVisible) return;
  if (FSearchState & ppSearchStateActive) {
    CancelQuietly();
  } else {
    ResetState();
    UpdateStatus();
  }
}

void TppCustomSearchPreview::AfterPreview() {
  FSearchState &= static_cast<uint8_t>(~ppSearchStateSearching);
  FOptionsChanged = false;
  FCurrentOccurrenceNo = -1;
  FSearchText.clear();
  FStartPageNo = 1;
  FPageMoved = false;
  if (FEngine) FEngine->ResetSearch();
}

void TppCustomSearchPreview::ResetState() {
  FSearchState &= static_cast<uint8_t>(~(ppSearchStateSearching | ppSearchStateCancelled));
  SearchEnded();
  FCurrentOccurrenceNo = -1;
  FSearchText.clear();
  FStartPageNo = 1;
  FPageMoved = false;
  if (FEngine) FEngine->ResetSearch();
}

void TppCustomSearchPreview::SearchStarted() {
  if (FSearchState & ppSearchStateActive) return;
  FSearchState |= ppSearchStateActive;
  FSearchState &= static_cast<uint8_t>(~ppSearchStateCancelled);
  if (FToolbar) FToolbar->SetColor(clBtnFace);
}

void TppCustomSearchPreview::ClearSearch() {
  UpdateStatus();
  ResetState();
  RedrawPage();
}

void TppCustomSearchPreview::HandleSearchError() {
  if (Application) Application->HandleException(this);
  CancelQuietly();
  SetBusy(false);
}

void TppCustomSearchPreview::EnableSearch() {
  ResetState();
  FPanelVisible = true;
  if (FToolbar) FToolbar->SetEnabled(true);
}

void TppCustomSearchPreview::SetBusy(bool Busy) {
  if (Busy == FBusy) return;
  FBusy = Busy;
  if (Busy) {
    FSavedCursor = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
  } else {
    Screen().SetCursor(FSavedCursor);
  }
}

void TppCustomSearchPreview::ShowPanel() {
  if (FToolbar) FToolbar->SetVisible(FPanelVisible);
  SendEventNotify(this, ciSearchToolbarVisibleChange, nullptr);
}

void TppCustomSearchPreview::UpdateStatus() {
  if (!FStatusBar || !FViewer || FStatusBar->SimplePanel() || FStatusBar->Panels().Count() == 0) return;
  TppPage* Page = FViewer->GetCurrentPage();
  if (!Page || Page->AbsolutePageNo() == 0) return;
  TppPublisher* Publisher = FViewer->ScreenDevice() ? FViewer->ScreenDevice()->Publisher() : nullptr;
  FStatusBar->Panels()[0]->SetText(Publisher && Publisher->ReportCompleted() ? Page->GetPageOfPagesText()
                                                                             : Page->GetPageNoText());
}

void TppCustomSearchPreview::StatusChange() {
  if (!FStatusBar) return;
  if (FStatusBar->SimplePanel()) Fail("StatusChange", SppSearchPreviewSimplePanel);
  if (FStatusBar->Panels().Count() == 0) FStatusBar->Panels().Add();
  if (FStatusBar->Panels().Count() == 1) FStatusBar->Panels().Add();
  FStatusBar->Panels()[0]->SetWidth(275);
  FStatusBar->Panels()[0]->SetAlignment(taLeftJustify);
}

void TppCustomSearchPreview::RedrawPage() {
  if (!FViewer || !FViewer->ScreenDevice()) return;
  FViewer->ScreenDevice()->RenderPage();
  FViewer->RefreshPage();
}

void TppCustomSearchPreview::ToggleSearchPanel() {
  {
    TRestore<int> Lock(FHighlightLock, FHighlightLock - 1);
    FPanelVisible = !FPanelVisible;
    FTextSearchSettings->SetVisible(FPanelVisible);
    ShowPanel();
    if (FPanelVisible) {
      ResetState();
    } else {
      if (FSearchState & ppSearchStateActive)
        CancelQuietly();
      else
        ResetState();
      RedrawPage();
    }
  }
  UpdateStatus();
  SendEventNotify(this, ciSearchStateChange, nullptr);
}

void TppCustomSearchPreview::CancelQuietly() {
  TRestore<bool> Quiet(FQuiet, true);
  PerformSearchAction(saCancel);
}

// ---- actions

void TppCustomSearchPreview::PerformSearchAction(int Action) {
  if (Action == saCancel || Action == saClear) SetHeldAction(-1);
  // Also while a page jump of the preview's toolbar makes its page.
  if (FEngine && Action != saCancel && Action != saClear && PagesBeingMade()) {
    // The latest request wins; it runs when the viewer's job ends (event 95).
    SetHeldAction(Action);
    return;
  }
  if (FActionCount != 0 && Action != saCancel) {
    // Another search action or a toolbar action of the preview runs: this one follows it, from the
    // message queue once the counter is back at 0. A new search ends the walk of the one running.
    if (FEngine && Action != saClear) {
      SetHeldAction(Action);
      if (Action == saFind && FRunningAction >= 0) FEngine->StopWalk();
    }
    return;
  }
  if (FEngine) {
    const bool Counted = Action != saCancel;
    if (Counted) {
      --FActionCount;
      FEngine->StopWalk(false);
      FPageAtStart = ViewerPageNo();
    }
    TRestore<int> Running(FRunningAction, Counted ? Action : FRunningAction);
    SearchStarted();
    // A cancel taken while a find runs leaves the busy state to the find.
    const bool WasBusy = FBusy;
    SetBusy(true);
    std::exception_ptr Error;
    try {
      switch (Action) {
        case saFind: Find(); break;
        case saFirst:
          if (!HitKnown(0)) break;
          FEngine->FirstOccurrence();
          ShowHit(0);
          break;
        case saNext: {
          const int Next = FCurrentOccurrenceNo + 1;
          if (!HitKnown(Next)) break;
          if (FCurrentOccurrenceNo >= 0) {
            FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
            FEngine->NextOccurrence();
          } else {
            FEngine->FirstOccurrence();
          }
          ShowHit(Next);
          break;
        }
        case saPrior:
          if (Cancelled() || FCurrentOccurrenceNo <= 0) break;
          FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
          FEngine->PriorOccurrence();
          ShowHit(FCurrentOccurrenceNo - 1);
          break;
        case saLast:
          if (!FEngine->AllPagesSearched()) FEngine->FindLastPage(FSearchText);
          if (Cancelled() || !FEngine->AllPagesSearched() || !HasHits()) break;
          FEngine->LastOccurrence();
          ShowHit(FEngine->GetOccurrenceCount() - 1);
          break;
        case saCancel:
          FSearchState |= ppSearchStateCancelled;
          SearchEnded();
          FEngine->CancelSearch();
          UpdateStatus();
          RedrawPage();
          break;
        case saClear: ClearSearch(); break;
        default: break;
      }
    } catch (...) {
      Error = std::current_exception();
    }
    if (Action != saCancel && Cancelled()) {
      ClearSearch();
      UpdateStatus();
    }
    if (Counted) ++FActionCount;
    UpdateStatus();
    if (!WasBusy) SetBusy(false);
    if (FActionCount == 0 && FHeldAction >= 0 && FPoster) FPoster->Post();
    if (Error) {
      try {
        std::rethrow_exception(Error);
      } catch (const ESearchError&) {
        HandleSearchError();
      } catch (...) {
        // The report's own failure (a page it could not make): told to the program here, once the
        // search's state is whole, rather than raised through the window's event handling.
        if (!Application) throw;
        Application->HandleException(this);
      }
    }
  }
  if (!FQuiet) SendEventNotify(this, ciSearchStateChange, nullptr);
}

// Hit N stands in its place once the walk has passed its page (every page before it searched);
// the walk goes on until it has, or cannot (the end, a cancel, a new search).
bool TppCustomSearchPreview::HitKnown(int N) {
  while (FEngine && N >= 0 && !Cancelled() && !FEngine->WalkStopped()) {
    if (N < FEngine->GetOccurrenceCount() &&
        (FEngine->AllPagesSearched() || FEngine->GetOccurrencePageNo(N) <= FEngine->WalkedTo()))
      return true;
    if (FEngine->AllPagesSearched()) return false;
    const int Before = FEngine->WalkedTo();
    FEngine->FindNextPage(FSearchText);
    if (FEngine->WalkedTo() <= Before) return false;
  }
  return false;
}

// The engine's cursor is on hit N: it becomes the hit shown, on its page unless the user has moved
// the viewer since the action began.
void TppCustomSearchPreview::ShowHit(int N) {
  if (Cancelled() || FEngine->WalkStopped()) return;
  FCurrentOccurrenceNo = N;
  GotoHitPage(FEngine->GetCurrentPageNo());
  HighlightPage();
}

bool TppCustomSearchPreview::NeedsNewSearch() { return FOptionsChanged || FPageMoved || !HasHits(); }

bool TppCustomSearchPreview::Find() {
  bool Result = false;
  if (NeedsNewSearch()) {
    FSearchState |= ppSearchStateSearching;
    auto Done = TFinally([this] { FSearchState &= static_cast<uint8_t>(~ppSearchStateSearching); });
    ReadControls();
    FEngine->ResetSearch();
    FPageMoved = false;
    FEngine->SetTextSearchSettings(FTextSearchSettings.get());
    FEngine->SetViewer(FViewer);
    FCurrentOccurrenceNo = -1;
    FStartPageNo = FTextSearchSettings->SearchFromCurrentPage() ? ViewerPageNo() : 1;
    FEngine->SetStartingPageNo(FStartPageNo);
    TRestore<int> Lock(FHighlightLock, FHighlightLock - 1);
    UpdateStatus();
    Result = FEngine->Search(FSearchText);
    FOptionsChanged = false;
  } else if (HasHits()) {
    ShowFirstHit();
    return false;
  }
  if (Cancelled() || FEngine->WalkStopped()) return Result;
  if (Result) {
    if (FGoToFirst) ShowFirstHit();
  } else {
    TRestore<int> Lock(FHighlightLock, FHighlightLock - 1);
    RedrawPage();
  }
  return Result;
}

void TppCustomSearchPreview::ShowFirstHit() {
  FEngine->FirstOccurrence();
  ShowHit(0);
}

// A page the user moved to while the action ran (held by the viewer or made) is where the viewer
// stays: the action's hit is then only counted.
bool TppCustomSearchPreview::UserMoved() {
  if (!FViewer) return false;
  FViewer->MakeHeldMove();
  return ViewerPageNo() != FPageAtStart;
}

bool TppCustomSearchPreview::GotoHitPage(int PageNo) {
  TRestore<int> Lock(FHighlightLock, FHighlightLock - 1);
  if (PageNo == -1 || Cancelled() || !FViewer || ViewerPageNo() == PageNo || UserMoved()) return false;
  FEngine->ClearHighlights();
  FViewer->GotoPage(PageNo);
  FPageAtStart = ViewerPageNo();
  return true;
}

// The hit shown is highlighted when the viewer shows its page (with show-all, every hit of the
// page on screen).
void TppCustomSearchPreview::HighlightPage() {
  if (!HasHits() || !FViewer) return;
  TRestore<int> Lock(FHighlightLock, FHighlightLock - 1);
  FEngine->ClearHighlights();
  if (!FEngine->ShowAll()) {
    // Off screen (the user paged away meanwhile): the page shows no highlight.
    if (FCurrentOccurrenceNo < 0 || FEngine->GetOccurrencePageNo(FCurrentOccurrenceNo) != ViewerPageNo()) {
      if (!Cancelled()) RedrawPage();
      return;
    }
    FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
  }
  try {
    FEngine->HighlightCurrentDrawCommand(FViewer->GetCurrentPage());
  } catch (const ESearchEngineError& E) {
    throw ESearchPreviewError(std::string("TppCustomSearchPreview.HighlightPage: ") + SppSearchCannotHighlight +
                              "\r\n" + E.what());
  }
  if (!Cancelled()) RedrawPage();
}

// ---- the preview's own actions and page jumps

void TppCustomSearchPreview::AfterPreviewAction(int) {
  ++FActionCount;
  if (FActionCount == 0 && FHeldAction >= 0 && FPoster) FPoster->Post();
}

void TppCustomSearchPreview::BeforePreviewAction(int Action) {
  --FActionCount;
  // Autosearch, cancel and close drop a search waiting for the pages.
  if (Action == 1 || Action == 10 || Action == 11) SetHeldAction(-1);
  if (!(FSearchState & ppSearchStateActive)) {
    if (Cancelled()) FSearchState = 0;
    return;
  }
  switch (Action) {
    case 1:
    case 11: CancelQuietly(); break;
    case 10:
      CancelQuietly();
      if (FToolbar) FToolbar->SetEnabled(false);
      UpdateStatus();
      break;
    // A page moved to is searched when it is drawn, in its place among the hits: the walk
    // need not reach it first.
    case 6:
    case 7:
    case 8:
    case 9: FPageMoved = true; break;
    default: break;
  }
}

void TppCustomSearchPreview::BeforeGotoPage(int) {
  if ((FSearchState & ppSearchStateActive) && FEngine) FPageMoved = true;
}

// ---- keeping the highlights in step with the page on screen

void TppCustomSearchPreview::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppCommunicator::EventNotify(Sender, EventID, Params);
  if (!Sender) return;
  if (FScreenDevice && Sender == FScreenDevice) {
    if (EventID == ciScreenDeviceBeforePageDraw && FHighlightLock > 0 && FEngine) FEngine->ClearHighlights();
    if (EventID == ciScreenDeviceAfterPageDraw) PageDrawn();
  } else if (FViewer && Sender == FViewer->WalkieTalkie() && EventID == ciViewerReset) {
    ResetState();
  } else if (FViewer && Sender == FViewer->WalkieTalkie() && EventID == ciViewerPrintStateChange) {
    if (FHeldAction >= 0 && !FViewer->GetBusy() && FPoster) FPoster->Post();
  } else if (FEngine && Sender == FEngine->OffScreenDevice() && EventID == ciDevicePageReceive) {
    auto* Page = Params && Params->Count() > 0 ? dynamic_cast<TppPage*>(Params->ParamObject(0)) : nullptr;
    if (Page && FStatusBar && !FStatusBar->SimplePanel() && FStatusBar->Panels().Count() > 0)
      FStatusBar->Panels()[0]->SetText(FormatLanguageString(4, {std::to_string(Page->AbsolutePageNo()), Page->DocumentName()}));
  } else if (FEngine && Sender == FEngine.get() && EventID == ciSearchEnginePageResults) {
    StatusChange();
  }
}

void TppCustomSearchPreview::PageDrawn() {
  const int PageNo = ViewerPageNo();
  // Without an active search a page gets no highlights, whatever hits the engine still holds.
  if (PageNo == 0 || FHighlightLock <= 0 || !FEngine || !(FSearchState & ppSearchStateActive)) return;
  TRestore<int> Lock(FHighlightLock, FHighlightLock - 1);
  TppPage* Page = FViewer->GetCurrentPage();
  // A page the walk has not reached is searched as it shows (never one before the search's start):
  // its hits count at once, in their place.
  if (PageNo >= FStartPageNo && !FEngine->PageSearched(PageNo)) FEngine->SearchPage(Page, FSearchText);
  if (!HasHits()) return;
  bool Highlightable = false;
  if (FEngine->ShowAll()) {
    const bool BeforeStart = FTextSearchSettings->SearchFromCurrentPage() && PageNo < FStartPageNo;
    Highlightable = !BeforeStart && FEngine->PageSearched(PageNo) && FEngine->GotoOccurrencePage(PageNo) &&
                    FEngine->GetCurrentPageNo() == PageNo;
  } else if (FCurrentOccurrenceNo >= 0 && FEngine->GetOccurrencePageNo(FCurrentOccurrenceNo) == PageNo) {
    FEngine->ResetSearchIndex(FCurrentOccurrenceNo);
    Highlightable = true;
  }
  if (Highlightable) {
    FEngine->HighlightCurrentDrawCommand(Page);
    StatusChange();
    RedrawPage();
  }
  UpdateStatus();
}
