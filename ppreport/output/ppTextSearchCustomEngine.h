#pragma once
// What every text search engine shares: the viewer whose report is searched, an off-screen screen
// device through which pages are fetched without disturbing the page on screen, the walk through
// the report's pages (cached pages taken as they are, the others asked for a few at a time), and
// the highlight commands it makes through the highlighter registry and owns. The engines themselves
// are ppTextSearchEngine.h.
//
// The walk searches the pages in order from StartingPageNo on; a page the viewer shows may be
// searched out of turn (SearchPage), which neither moves the walk nor ends it. Everything runs on
// the main thread. The walk lets pending window messages through between its requests, with the
// viewer's device holding the publisher again, so the user may cancel, page or close meanwhile;
// a page that does not come (a cancelled job, a closing window) ends the walk quietly.
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Types.h"
#include "ppreport/core/ppComm.h"

class TCanvas;
class TppDrawCommand;
class TppPage;
class TppPublisher;
class TppScreenDevice;
class TppTextSearchDrawCommandHighlighter;
class TppTextSearchOccurrence;
class TppTextSearchSettings;

// What an engine asks of the viewer it searches for (the page viewer of output/forms answers it).
class IppSearchViewer {
public:
  virtual TppScreenDevice* ScreenDevice() const = 0;
  // Freed with the viewer: the engine hears of the viewer's end through it.
  virtual TppCommunicator* WalkieTalkie() const = 0;
  // The page on screen (its AbsolutePageNo is 0 before the first page arrives).
  virtual TppPage* GetCurrentPage() const = 0;
  virtual void GotoPage(int PageNo) = 0;
  // The viewer's own width and height, pixels.
  virtual TSize SearchViewerSize() const = 0;

protected:
  ~IppSearchViewer() = default;
};

class TppTextSearchCustomEngine : public TppCommunicator {
  DECLARE_CLASSINFO(TppTextSearchCustomEngine)
public:
  explicit TppTextSearchCustomEngine(TComponent* AOwner = nullptr);
  ~TppTextSearchCustomEngine() override;

  // ---- what a concrete engine answers
  virtual int GetCurrentPageNo() = 0;
  virtual int GetOccurrenceCount() = 0;
  virtual int GetCurrentOccurrenceNo() = 0;
  virtual int GetGotoPageNo() = 0;
  // The page of hit N of the search (0-based), -1 when there is none.
  virtual int GetOccurrencePageNo(int N) = 0;
  // Without a highlight command (a rich text hit coloured in place), the command is drawn again
  // on the viewer's screen device (the off-screen device without a viewer).
  virtual void AfterCreateHighlight(TppTextSearchDrawCommandHighlighter& Highlighter, TppDrawCommand* Command,
                                    TppDrawCommand* Highlight);
  virtual void BeforeCreateHighlight(TppTextSearchDrawCommandHighlighter&, TppTextSearchOccurrence*,
                                     TppDrawCommand*) {}
  virtual void BeforeDrawHighlight(TppDrawCommand*) {}
  virtual void PageCached(TppPage*) {}
  virtual std::string GetDescription() const = 0;
  virtual bool FirstOccurrence() = 0;
  virtual bool LastOccurrence() = 0;
  virtual bool NextOccurrence() = 0;
  virtual bool PriorOccurrence() = 0;
  virtual TppTextSearchOccurrence* GotoOccurrencePage(int PageNo) = 0;
  // Takes every highlight command off its page and frees it.
  virtual void ClearHighlights();
  virtual void HighlightCurrentDrawCommand(TppPage* Page);
  virtual void ResetSearch();
  virtual int ResetSearchIndex(int N) = 0;
  // The checks that open every search; True. ESearchEngineError without a viewer.
  virtual bool Search(const std::string& Text);
  // The base part of a page search; True.
  virtual bool SearchPage(TppPage* Page, const std::string& Text);

  // ---- settings and the viewer
  IppSearchViewer* Viewer() const { return FViewer; }
  // Null lets the viewer go. ESearchEngineError when the viewer's screen device has no publisher.
  void SetViewer(IppSearchViewer* Viewer);
  TppTextSearchSettings* TextSearchSettings() const { return FSettings; }
  void SetTextSearchSettings(TppTextSearchSettings* Settings);
  bool CaseSensitive() const;
  bool WholeWord() const;
  bool ShowAll() const;
  TppPublisher* Publisher() const { return FPublisher; }
  // The engine's own screen device (made again should someone free it).
  TppScreenDevice* OffScreenDevice();

  // ---- the state of a search
  // The walk has searched the report's last page: every hit from StartingPageNo on is known.
  bool AllPagesSearched() const { return FAllPagesSearched; }
  // The last page of the walk (StartingPageNo - 1 before it begins).
  int WalkedTo() const { return FWalkedTo; }
  // Page No has been searched, by the walk or out of turn.
  bool PageSearched(int No) const;
  bool Cancelled() const { return FCancelled; }
  int StartingPageNo() const { return FStartingPageNo; }
  void SetStartingPageNo(int V) { FStartingPageNo = V; }
  // The page RequestPage fetched (the engine's own copy), null when none came.
  TppPage* CurrentPage() const { return FCurrentPage; }
  int HighestPageNoSearched() const { return FHighestPageNoSearched; }
  int GotoPageNo() const { return FGotoPageNo; }
  const std::string& SearchText() const { return FSearchText; }
  double ScaleX() const { return FScaleX; }
  double ScaleY() const { return FScaleY; }
  TCanvas* Canvas() const { return FCanvas; }
  int HighlightCount() const { return static_cast<int>(FHighlights.size()); }
  TppDrawCommand* GetHighlight(int Index) const { return FHighlights.at(static_cast<size_t>(Index)); }

  // ---- operations
  // The canvas and zoom of the viewer's screen device (of the off-screen device without a viewer).
  void AssignCanvasScale();
  // False switches the publisher over to the off-screen device, True back to the viewer's; the
  // calls nest (the viewer's device gets the publisher back with the last True).
  void SetScreenDeviceActive(bool Active);
  // Walks from StartingPageNo on for the stored text until a page with hits; sets GotoPageNo (the
  // first page with hits, -1 none). False when nothing was found or the search was cancelled.
  bool SearchReport();
  // Fetches the page through the off-screen device; a copy becomes CurrentPage (null when none came).
  void RequestPage(int PageNo);
  // The viewer's page produced and painted again.
  void RefreshViewerPage();
  // The highlight command of a hit (null when the highlighter colours the command itself).
  TppDrawCommand* CreateHighlightDrawCommand(TppDrawCommand* Command, TppTextSearchOccurrence* Occurrence);
  // Puts every highlight command on Page and draws it on the viewer's screen device.
  void DrawHighlights(TppPage* Page);
  // The walk goes on for Text until it has searched a page with hits (a page searched out of turn
  // counts when the walk reaches it): that page's number, 0 when the walk ended without one.
  int FindNextPage(const std::string& Text) { return Walk(Text, true); }
  // The walk goes on to the report's end: the last page with hits of the search, 0 when none.
  int FindLastPage(const std::string& Text);
  // Ends a running walk after its current request, keeping what it found (a new search follows);
  // False takes a stop back. A new search starts unstopped.
  void StopWalk(bool Stop = true) { FWalkStopped = Stop; }
  bool WalkStopped() const { return FWalkStopped; }
  // The last walk ended before the report's end because a page it asked for never came (the
  // report failed making it, or its job was cancelled): the pages after it are not searched.
  bool WalkCutShort() const { return FWalkCutShort; }
  bool Walking() const { return FWalking; }
  // The viewer goes to the first page with hits when a search finds one (True); a caller that
  // shows the hits itself turns it off.
  bool MovesViewer() const { return FMovesViewer; }
  void SetMovesViewer(bool V) { FMovesViewer = V; }
  void CancelSearch();

  void Notify(TppCommunicator* Partner, TppNotifyOperation Operation) override;
  void EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) override;

protected:
  void Destroying() override;
  void SetAllPagesSearched(bool V) { FAllPagesSearched = V; }
  void SetGotoPageNo(int V) { FGotoPageNo = V; }
  void SetSearchText(const std::string& V) { FSearchText = V; }
  // The highlighter of Command with this engine's options and zoom.
  TppTextSearchDrawCommandHighlighter& PreparedHighlighter(const TppDrawCommand& Command);
  // The page on screen, null without a viewer.
  TppPage* ViewerPage() const;
  int ViewerPageNo() const;
  // Lets pending window messages through (the user's cancel among them), at most every 20 ms.
  static void ProcessMessages();

private:
  // The walk on from WalkedTo: the first page with hits it searched, 0 when none.
  int Walk(const std::string& Text, bool StopAtHits);
  // Searches the walk's next page (others are passed over); First: the walk's first page with hits.
  void WalkPage(TppPage* Page, int& First);
  // Pages From..To through the off-screen device, each searched by WalkPage as it comes.
  void RequestRange(int From, int To, int& First);
  void PageArrived(TppPage* Page);
  void DropHighlights();

  bool FCancelled = false;
  bool FAllPagesSearched = false;
  IppSearchViewer* FViewer = nullptr;
  TppCommunicator* FViewerTalkie = nullptr;  // the viewer's walkie-talkie, linked for its free
  TppScreenDevice* FOffScreenDevice = nullptr;  // owned
  int FSwitchCount = 1;
  TppPublisher* FPublisher = nullptr;
  std::vector<TppDrawCommand*> FHighlights;  // owned
  int FStartingPageNo = 0;
  TppPage* FCurrentPage = nullptr;  // owned: RequestPage's copy
  int FHighestPageNoSearched = 0;
  int FWalkedTo = 0;
  std::set<int> FSearchedAlone;  // pages beyond the walk searched out of turn
  bool FWalking = false, FWalkStopped = false, FWalkCutShort = false, FMovesViewer = true;
  // What the off-screen device's pages are for: a single fetch, or the walk (its first page with
  // hits), and an error raised while a page was searched (raised again once the job is over).
  enum { paNone, paFetch, paWalk } FPagesFor = paNone;
  int* FWalkFirst = nullptr;
  std::exception_ptr FPageError;
  double FScaleX = 1.0, FScaleY = 1.0;
  std::string FSearchText;
  TCanvas* FCanvas = nullptr;
  TppTextSearchSettings* FSettings = nullptr;
  TppCommunicator* FSettingsTalkie = nullptr;
  int FGotoPageNo = -1;
};
