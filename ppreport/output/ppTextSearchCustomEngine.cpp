/*
 * Serves as the base of the text-search engines: it walks a report's pages in order and owns the
 * highlight commands drawn over hits. A hidden screen device is handed the viewer's publisher
 * during each page request, so pages made for searching do not reach the viewer;
 * SetScreenDeviceActive counts these hand-overs. Requested pages come back through EventNotify to
 * PageArrived, then to WalkPage and the overridable SearchPage. SetViewer must run first, because
 * Search, Walk and SearchReport fail without a viewer or publisher. Notify clears each partner
 * pointer when that partner is freed.
 */
#include "ppreport/output/ppTextSearchCustomEngine.h"

#include <algorithm>
#include <utility>

#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppProd.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppProdSettings.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/ppSearchConsts.h"
#include "ppreport/output/ppTextSearchHighlighter.h"
#include "ppreport/output/ppViewr.h"

// Built once, with TppCommunicator's info as its parent.
const TClassInfo& TppTextSearchCustomEngine::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppTextSearchCustomEngine>("TppTextSearchCustomEngine", &TppCommunicator::StaticClassInfo());
  return Info;
}

namespace {
// Always throws, so callers need no code after it.
[[noreturn]] void Fail(const char* Operation, const std::string& Text) {
  throw ESearchEngineError(ppErrorText("TppTextSearchCustomEngine", Operation, Text));
}
}  // namespace

// Both events are included so that EventNotify receives page events from the off-screen device and
// from the publisher.
TppTextSearchCustomEngine::TppTextSearchCustomEngine(TComponent* AOwner) : TppCommunicator(AOwner) {
  EventMask().Include(ciDevicePageReceive);
  EventMask().Include(ciPublisherPageReceive);
  OffScreenDevice();
}

TppTextSearchCustomEngine::~TppTextSearchCustomEngine() {
  BeforeDestruction();
  // FCurrentPage is the engine's own fetched page and is freed last.
  if (FCurrentPage) FCurrentPage->Free();
}

void TppTextSearchCustomEngine::Destroying() {
  if (FOffScreenDevice) {
    // The field is cleared before the free, so Notify does not find the device still held. The
    // device loses its publisher first and receives no more pages.
    TppScreenDevice* D = std::exchange(FOffScreenDevice, nullptr);
    D->SetPublisher(nullptr);
    D->Free();
  }
  DropHighlights();
  SetViewer(nullptr);
  SetTextSearchSettings(nullptr);
  TppCommunicator::Destroying();
}

// The device is created lazily with no owner; the engine frees it in Destroying. During
// destruction nothing is created, and the call returns null.
TppScreenDevice* TppTextSearchCustomEngine::OffScreenDevice() {
  if (!FOffScreenDevice && !HasState(csDestroying)) {
    FOffScreenDevice = new TppScreenDevice(nullptr);
    // The pages searched are read where the publisher made them: none is copied or drawn.
    FOffScreenDevice->SetPassesPagesOnly(true);
    // AddNotify tells the engine when the device is freed; AddEventNotify delivers the device's
    // page events to the engine.
    AddNotify(FOffScreenDevice);
    FOffScreenDevice->AddEventNotify(this);
  }
  return FOffScreenDevice;
}

// At most every 20 ms: handling messages costs more than searching a page.
void TppTextSearchCustomEngine::ProcessMessages() {
  // The static is shared by every engine, so the interval is counted across all of them.
  static int64_t LastNs = INT64_MIN / 2;
  ppHandMessages(LastNs);
}

// ---- viewer and settings

void TppTextSearchCustomEngine::SetViewer(IppSearchViewer* Viewer) {
  // The old viewer and publisher are detached first, so calling this again leaves no stale
  // notifications.
  if (FViewerTalkie) RemoveNotify(FViewerTalkie);
  FViewerTalkie = nullptr;
  if (FPublisher) FPublisher->RemoveEventNotify(this);
  FPublisher = nullptr;
  FViewer = Viewer;
  if (!Viewer) return;
  FViewerTalkie = Viewer->WalkieTalkie();
  if (FViewerTalkie) AddNotify(FViewerTalkie);
  TppScreenDevice* Device = Viewer->ScreenDevice();
  FPublisher = Device ? Device->Publisher() : nullptr;
  // When this throws, the viewer and its talkie are already set, but the publisher stays null.
  if (!FPublisher) Fail("SetViewer", SppEngineNoPublisher);
  FPublisher->AddEventNotify(this);
  // The off-screen device holds no publisher except during a request.
  OffScreenDevice()->SetPublisher(nullptr);
  const TSize S = Viewer->SearchViewerSize();
  OffScreenDevice()->Bitmap().SetSize(std::max(0, S.cx), std::max(0, S.cy));
}

void TppTextSearchCustomEngine::SetTextSearchSettings(TppTextSearchSettings* Settings) {
  if (FSettingsTalkie) RemoveNotify(FSettingsTalkie);
  FSettingsTalkie = nullptr;
  FSettings = Settings;
  if (!Settings) return;
  FSettingsTalkie = Settings->WalkieTalkie();
  AddNotify(FSettingsTalkie);
}

// With no settings, all three options read false.
bool TppTextSearchCustomEngine::CaseSensitive() const { return FSettings && FSettings->CaseSensitive(); }
bool TppTextSearchCustomEngine::WholeWord() const { return FSettings && FSettings->WholeWord(); }
bool TppTextSearchCustomEngine::ShowAll() const { return FSettings && FSettings->ShowAll(); }

TppPage* TppTextSearchCustomEngine::ViewerPage() const { return FViewer ? FViewer->GetCurrentPage() : nullptr; }

int TppTextSearchCustomEngine::ViewerPageNo() const {
  const TppPage* P = ViewerPage();
  return P ? P->AbsolutePageNo() : 0;
}

// Canvas and scale always come from the same device, preferring the viewer's.
void TppTextSearchCustomEngine::AssignCanvasScale() {
  TppScreenDevice* Device = FViewer && FViewer->ScreenDevice() ? FViewer->ScreenDevice() : OffScreenDevice();
  FCanvas = Device ? Device->DeviceCanvas() : nullptr;
  if (!FCanvas) Fail("AssignCanvasScale", SppEngineNoCanvas);
  FScaleX = Device->ScaleX();
  FScaleY = Device->ScaleY();
}

void TppTextSearchCustomEngine::SetScreenDeviceActive(bool Active) {
  TppScreenDevice* ViewerDevice = FViewer ? FViewer->ScreenDevice() : nullptr;
  // The canvas before any device changes hands: when there is none, every device keeps its
  // publisher and the page being made reaches the viewer.
  if (!Active && ViewerDevice && FSwitchCount == 1) AssignCanvasScale();
  FSwitchCount += Active ? 1 : -1;
  if (!ViewerDevice) return;
  if (FPublisher) {
    // The screen devices are collected before any is detached, so the indexing does not run over a
    // list that detaching may change.
    std::vector<TppScreenDevice*> Screens;
    for (int I = 0; I < FPublisher->GetDeviceCount(); ++I)
      if (auto* S = dynamic_cast<TppScreenDevice*>(FPublisher->GetDevice(I))) Screens.push_back(S);
    for (TppScreenDevice* S : Screens) S->SetPublisher(nullptr);
  }
  // Example: with a count of 1, deactivating brings it to 0 and the off-screen device gets the
  // publisher; activating brings it back to 1 and the viewer's device gets it again.
  if (FSwitchCount > 0) {
    ViewerDevice->SetPublisher(FPublisher);
  } else {
    OffScreenDevice()->SetPublisher(FPublisher);
  }
}

// ---- searching

bool TppTextSearchCustomEngine::Search(const std::string&) {
  // The flags are cleared at the start of each search, so a stop from the previous run does not
  // carry over.
  FCancelled = false;
  FWalkStopped = false;
  if (!FViewer) Fail("Search", SppEngineSearchNoViewer);
  const TSize S = FViewer->SearchViewerSize();
  OffScreenDevice()->Bitmap().SetSize(std::max(0, S.cx), std::max(0, S.cy));
  AssignCanvasScale();
  return true;
}

bool TppTextSearchCustomEngine::SearchPage(TppPage* Page, const std::string&) {
  AssignCanvasScale();
  if (Page) {
    const int No = Page->AbsolutePageNo();
    FHighestPageNoSearched = std::max(FHighestPageNoSearched, No);
    // A page beyond the walked range is remembered on its own, so PageSearched counts it until the
    // walk passes it.
    if (No > FWalkedTo) FSearchedAlone.insert(No);
  }
  return true;
}

bool TppTextSearchCustomEngine::PageSearched(int No) const {
  // Example: with a starting page of 0 and the walk at 5, pages 1 to 5 count, plus any page
  // searched alone, such as 9.
  return (No >= std::max(FStartingPageNo, 1) && No <= FWalkedTo) || FSearchedAlone.count(No) > 0;
}

bool TppTextSearchCustomEngine::SearchReport() {
  if (!FPublisher)
    throw ESearchEngineError(ppErrorText("TppTextSearchEngine", "Search", SppEngineOffScreenDeactivated));
  // The walk restarts just before the starting page.
  FWalkedTo = std::max(FStartingPageNo, 1) - 1;
  FAllPagesSearched = false;
  FSearchedAlone.clear();
  // Before the viewer shows a page there is nothing to start from.
  const int First = ViewerPageNo() > 0 ? Walk(FSearchText, true) : 0;
  if (FCancelled) {
    FGotoPageNo = ViewerPageNo();
    return false;
  }
  // -1 means no hit was found; a cancel keeps the viewer on its current page instead.
  FGotoPageNo = First > 0 ? First : -1;
  return First > 0;
}

int TppTextSearchCustomEngine::Walk(const std::string& Text, bool StopAtHits) {
  if (!FViewer) Fail("NavigateForward", SppEngineNavigateNoViewer);
  FSearchText = Text;
  // FWalking is restored when the call returns, even if it throws.
  TRestore<bool> Walking(FWalking, true);
  FWalkCutShort = false;
  FWalkedTo = std::max(FWalkedTo, std::max(FStartingPageNo, 1) - 1);
  int First = 0;
  // A report the publisher holds whole is searched to its end at once: its pages cost nothing to
  // fetch, and the count is complete from the first hit on.
  if (StopAtHits && FPublisher && FPublisher->CachePages()) {
    const int Count = FPublisher->GetCachedPageCount();
    const TppPage* End = Count > 0 ? FPublisher->GetCachedPage(Count - 1) : nullptr;
    // Example: 12 pages are cached and the last one is page 12, marked LastPage, so the whole
    // report is walked rather than stopping at the first hit.
    StopAtHits = !(End && End->LastPage() && End->AbsolutePageNo() == Count);
  }
  // A few pages at first (the first hit is often near), more as the walk goes on: a request has
  // its own cost, and the report makes the pages of one request one after another.
  int Chunk = 4;
  while (!FAllPagesSearched && !FCancelled && !FWalkStopped && !(StopAtHits && First > 0) && FPublisher) {
    const int From = FWalkedTo + 1;
    TppPage* Ready = FPublisher->CachePages() ? FPublisher->FindCachedPage(From) : nullptr;
    // The viewer's own page serves when it is the next page in order.
    if (!Ready && From == ViewerPageNo()) Ready = ViewerPage();
    if (Ready) {
      WalkPage(Ready, First);
      // WalkPage did not advance, because the number was wrong or the search was cancelled;
      // without this break the loop would repeat forever.
      if (FWalkedTo < From) break;
      ProcessMessages();
    } else {
      FWalkCutShort = true;  // till the pages come: the report's failure may end the walk by raising
      RequestRange(From, From + Chunk - 1, First);
      FWalkCutShort = false;
      // Chunks grow as 4, 8, 16, 32 and then stay at 64. Example: from page 5 with a chunk of 4,
      // pages 5 to 8 are requested.
      Chunk = std::min(Chunk * 2, 64);
      if (FWalkedTo < From) {  // the page did not come: a failed or cancelled job, a report gone
        FWalkCutShort = !FCancelled && !FWalkStopped;
        break;
      }
      // After each request (a few dozen pages at most): what the user did meanwhile comes first.
      if (Application) Application->ProcessMessages();
    }
  }
  return First;
}

int TppTextSearchCustomEngine::FindLastPage(const std::string& Text) {
  Walk(Text, false);
  const int Count = GetOccurrenceCount();
  // Returns 0 when nothing was found, and never a negative page number.
  return Count > 0 ? std::max(GetOccurrencePageNo(Count - 1), 0) : 0;
}

void TppTextSearchCustomEngine::WalkPage(TppPage* Page, int& First) {
  const int No = Page ? Page->AbsolutePageNo() : 0;
  // Past the report's end the engine answers its last page again; a cancel ends the walk.
  if (No != FWalkedTo + 1 || FCancelled || FWalkStopped) return;
  const bool Hits = SearchPage(Page, FSearchText);
  if (FCancelled) return;
  FWalkedTo = No;
  // Pages up to No are now inside the walked range, so they are dropped from the set of pages
  // searched alone.
  FSearchedAlone.erase(FSearchedAlone.begin(), FSearchedAlone.upper_bound(No));
  if (Hits && First == 0) First = No;
  if (Page->LastPage()) FAllPagesSearched = true;
}

void TppTextSearchCustomEngine::RequestRange(int From, int To, int& First) {
  TppScreenDevice* D = OffScreenDevice();
  // The guards run in reverse order: Done resets the request state first, then SwitchBack returns
  // the publisher, even after a throw or the early return below.
  SetScreenDeviceActive(false);
  TFinally SwitchBack([this] { SetScreenDeviceActive(true); });
  if (!D || !D->Publisher()) return;
  TppPageRequest* R = D->PageRequest();
  R->SetPageSetting(psPageList);
  R->PageList()->Clear();
  for (int No = From; No <= To; ++No) R->PageList()->Add(IntToStr(No));
  FPagesFor = paWalk;
  // Points to the caller's local First; the Done guard clears it before returning, so it never
  // outlives the call.
  FWalkFirst = &First;
  FPageError = nullptr;
  TFinally Done([this] {
    FPagesFor = paNone;
    FWalkFirst = nullptr;
  });
  D->RequestPages();
  // An error caught while a page was being made is raised here, after the report's page making has
  // finished.
  if (FPageError) std::rethrow_exception(std::exchange(FPageError, nullptr));
}

void TppTextSearchCustomEngine::RequestPage(int PageNo) {
  SetScreenDeviceActive(false);
  TFinally SwitchBack([this] { SetScreenDeviceActive(true); });
  TppScreenDevice* D = OffScreenDevice();
  // The previous fetched page is freed before the request, so FCurrentPage holds only the page
  // just asked for.
  if (FCurrentPage) std::exchange(FCurrentPage, nullptr)->Free();
  FPagesFor = paFetch;
  TFinally Done([this] { FPagesFor = paNone; });
  D->PageRequest()->SetPageSetting(psSinglePage);
  D->PageRequest()->SetPageRequested(PageNo);
  D->RequestPages();
}

// A page of the off-screen device's request, where the publisher made it: searched by the walk,
// copied for a fetch. What searching raises goes to the walk once the job is over, never through
// the report's page making (which would take it for a failure of the report).
void TppTextSearchCustomEngine::PageArrived(TppPage* Page) {
  if (FPagesFor == paFetch) {
    if (!FCurrentPage) FCurrentPage = new TppPage(nullptr);
    FCurrentPage->Assign(Page);
  } else if (FPagesFor == paWalk && FWalkFirst && !FPageError) {
    try {
      WalkPage(Page, *FWalkFirst);
    } catch (...) {
      FPageError = std::current_exception();
    }
  }
}

// Asks the viewer's device for its current page again; nothing happens when there is no viewer
// device.
void TppTextSearchCustomEngine::RefreshViewerPage() {
  TppScreenDevice* D = FViewer ? FViewer->ScreenDevice() : nullptr;
  if (!D) return;
  D->PageRequest()->SetPageSetting(psSinglePage);
  D->PageRequest()->SetPageRequested(ViewerPageNo());
  D->RequestPages();
}

void TppTextSearchCustomEngine::CancelSearch() {
  // The flag is set before anything can throw, so a running walk stops either way.
  FCancelled = true;
  if (!FPublisher) Fail("CancelSearch", SppEngineCancelNoPublisher);
  // The job is cancelled only while the off-screen device holds the publisher, that is, during a
  // search request.
  if (FSwitchCount <= 0) FPublisher->CancelJob();
  ResetSearch();
}

void TppTextSearchCustomEngine::ResetSearch() {
  FCanvas = nullptr;
  // FCancelled is left as it is; Search and SearchReport's callers reset it.
  FScaleX = FScaleY = 1.0;
  FHighestPageNoSearched = 0;
  FWalkedTo = 0;
  FWalkCutShort = false;
  FSearchedAlone.clear();
  ClearHighlights();
}

// ---- highlights

TppTextSearchDrawCommandHighlighter& TppTextSearchCustomEngine::PreparedHighlighter(const TppDrawCommand& Command) {
  // The registry's highlighter is reused, and each call overwrites it with the current options and
  // scale.
  TppTextSearchDrawCommandHighlighter& H = TppTextSearchDrawCommandHighlightRegistry::GetHighlighter(Command);
  H.CaseSensitive = CaseSensitive();
  H.WholeWord = WholeWord();
  H.ScaleX = FScaleX;
  H.ScaleY = FScaleY;
  return H;
}

TppDrawCommand* TppTextSearchCustomEngine::CreateHighlightDrawCommand(TppDrawCommand* Command,
                                                                      TppTextSearchOccurrence* Occurrence) {
  if (!Command || !TppTextSearchDrawCommandHighlightRegistry::HasHighlighter(*Command->ClassInfo()))
    Fail("CreateHighlightDrawCommand",
         Format(SppEngineHighlighterNotRegistered, {Command ? Command->ClassName() : std::string("nil")}));
  TppTextSearchDrawCommandHighlighter& H = PreparedHighlighter(*Command);
  BeforeCreateHighlight(H, Occurrence, Command);
  TppOwnedDrawCommand Made;
  try {
    Made = H.CreateHighlight(Command, Occurrence, FSearchText, FCanvas);
  } catch (const ESearchHighlightError& E) {
    // Only ESearchHighlightError is rewrapped; any other exception passes through unchanged.
    Fail("CreateHighlightDrawCommand", Format(SppEngineHighlightNotCreated, {Command->ClassName(), E.Message()}));
  }
  // The engine owns each highlight and frees it in DropHighlights. A null result owns nothing, and
  // AfterCreateHighlight then draws the original command instead.
  TppDrawCommand* Highlight = Made.release();
  if (Highlight) {
    AddNotify(Highlight);
    FHighlights.push_back(Highlight);
  }
  AfterCreateHighlight(H, Command, Highlight);
  return Highlight;
}

void TppTextSearchCustomEngine::AfterCreateHighlight(TppTextSearchDrawCommandHighlighter&, TppDrawCommand* Command,
                                                     TppDrawCommand* Highlight) {
  if (Highlight || !Command) return;
  TppScreenDevice* D = FViewer && FViewer->ScreenDevice() ? FViewer->ScreenDevice() : OffScreenDevice();
  Command->Draw(D);
}

void TppTextSearchCustomEngine::DrawHighlights(TppPage* Page) {
  TppScreenDevice* D = FViewer ? FViewer->ScreenDevice() : nullptr;
  // A copy: a command freed while it is drawn leaves the list.
  const std::vector<TppDrawCommand*> List = FHighlights;
  for (TppDrawCommand* H : List) {
    // Skips any highlight freed by an earlier draw in this loop.
    if (std::find(FHighlights.begin(), FHighlights.end(), H) == FHighlights.end()) continue;
    BeforeDrawHighlight(H);
    H->SetPage(Page);
    // Without a viewer device the page is still assigned, but nothing is drawn.
    if (D) H->Draw(D);
  }
}

void TppTextSearchCustomEngine::HighlightCurrentDrawCommand(TppPage*) { AssignCanvasScale(); }

void TppTextSearchCustomEngine::DropHighlights() {
  std::vector<TppDrawCommand*> List;
  // FHighlights is empty before any free, so Notify's erase during a free finds nothing to remove.
  List.swap(FHighlights);
  for (TppDrawCommand* H : List) {
    RemoveNotify(H);
    H->SetPage(nullptr);
    H->Free();
  }
}

// Clearing is the same as dropping here: every highlight is freed.
void TppTextSearchCustomEngine::ClearHighlights() { DropHighlights(); }

// ---- notices

void TppTextSearchCustomEngine::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  if (Operation == ppopRemove && Partner) {
    // A free cannot be refused: an off-screen device freed from outside is made again when next needed.
    if (Partner == FOffScreenDevice) FOffScreenDevice = nullptr;
    if (Partner == FSettingsTalkie) {
      FSettingsTalkie = nullptr;
      FSettings = nullptr;
    }
    if (Partner == FViewerTalkie) {
      FViewerTalkie = nullptr;
      FViewer = nullptr;
      if (FPublisher) FPublisher->RemoveEventNotify(this);
      FPublisher = nullptr;
    }
    if (Partner == FPublisher) FPublisher = nullptr;
    // A partner that is not a draw command casts to null, and erasing null removes nothing, since
    // only non-null highlights are stored.
    std::erase(FHighlights, static_cast<TppDrawCommand*>(dynamic_cast<TppDrawCommand*>(Partner)));
  }
  TppCommunicator::Notify(Partner, Operation);
}

void TppTextSearchCustomEngine::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  // The base class handles the event first.
  TppCommunicator::EventNotify(Sender, EventID, Params);
  if (EventID == ciDevicePageReceive && Sender && Sender == FOffScreenDevice) {
    auto* Page = Params && Params->Count() > 0 ? dynamic_cast<TppPage*>(Params->ParamObject(0)) : nullptr;
    // Only requested, non-message pages of the off-screen device are passed on for searching or
    // fetching.
    if (Page && FOffScreenDevice->IsRequestedPage() && !FOffScreenDevice->IsMessagePage()) PageArrived(Page);
  } else if (EventID == ciPublisherPageReceive && Sender && Sender == FPublisher && FPublisher->CachePages() &&
             Params && Params->Count() > 0) {
    // A publisher page is handled only while the publisher caches pages.
    if (auto* Page = dynamic_cast<TppPage*>(Params->ParamObject(0))) PageCached(Page);
  }
}
