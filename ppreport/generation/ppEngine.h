#pragma once
// TppEngine: the page generation engine of every report. It walks the report's band lists in print
// order page by page, fills its one page with what the bands draw, decides which pages are drawn
// and which only counted, steps the master, detail and lookup pipelines, finds group breaks, runs
// columns, passes and the no-data rules, and hands each page to its report through the hooks.
// Between pages it saves its state (and the report's cacheables save theirs), so any page can be
// generated again from the state at the end of the page before it.
//
// The page side lives in ppEngine.cpp (run, passes, page properties), ppEngineBody.cpp (one page)
// and ppEnginePages.cpp (page selection, columns, no data); the data side (record traversal, group
// breaks, keep-together, pipelines, the page record) in ppEngineData.cpp.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppEngine.h"

class TDbReadMoment;
class TppBand;
class TppCustomReport;
class TppDrawText;

// The band lists, in print order (the band list index).
enum TppBandListIndex : int {
  blPageStyle = 0, blHeader = 1, blTitle = 2, blColumnHeader = 3, blGroupHeader = 4, blDetail = 5,
  blGroupFooter = 6, blSummary = 7, blColumnFooter = 8, blFooter = 9, blCount = 10
};

// A pipeline's position as the engine keeps it (16 bytes in the page record).
#pragma pack(push, 1)
struct TppPipelineStateRec {
  uint8_t NoRecords = 0, LastRecord = 0, FirstRecord = 0, Bookmarked = 0;
  uint32_t Bookmark = 0;  // a handle of the pipeline's, 0 for none
  int32_t TraversalCount = 0;
  int32_t RecordNo = 0;
};
#pragma pack(pop)
static_assert(sizeof(TppPipelineStateRec) == 16);

// Raised where generation meets a saved state a pipeline refuses (the records it names are gone or
// moved): the page being made is given up, and the engine of the main report makes it again from
// further back or stops the run (TppEngine::GeneratePage). Not an error and no std::exception, so
// that no handler of generation errors takes it for one.
class EppStateRefused {};

// Every pipeline a run of Report reads: its own, its sub-reports' and their lookups, and the masters
// of them all.
std::vector<TppDataPipeline*> RunDataPipelines(const TppCustomReport& Report);

class TppEngine : public TppCustomEngine {
  DECLARE_CLASSINFO(TppEngine)
public:
  static constexpr int CacheRecordBytes = 68;

  // Owner is the report.
  explicit TppEngine(TComponent* AOwner);
  ~TppEngine() override;

  TppCustomReport* CustomReport() const;

  // ---- communicator and cacheable
  void Notify(TppCommunicator* Partner, TppNotifyOperation Operation) override;
  void EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) override;
  void CacheTruncated(int Page) override;
  void RestoreFromCache(int Page) override;
  void SaveToCache(int Page) override;

  // ---- the engine's operations
  bool IsFirstUncachedPage() override;
  bool GetColumnFinished(int Index) override;
  bool GetColumnStarted(int Index) override;
  void SetColumnFinished(int Index, bool Value) override;
  void SetColumnStarted(int Index, bool Value) override;
  TppCustomBand* GetCurrentBand() override;
  TppBand* CurrentBand() const { return FCurrentBand; }
  int GetBandListIndex() override { return FBandListIndex; }
  int BandIndex() const { return FBandIndex; }
  // The page height less the bottom margin and the visible column footer and footer bands.
  int32_t GetPageBottom() override;
  int GetPageCount() override;
  int GetPageNo() override;
  bool GetPageStarted() override;
  void SetPageStarted(bool Value) override;
  bool IsPageToGenerate() override;
  void ReleaseDataPipelines() override;
  void Stop() override;
  void PageLimitReached() override;
  void Initialize() override;
  void Generate(TppPageRequest* PageRequest) override;
  void Reset() override;
  void ResetPageNumbers(int Count) override;
  void RestoreDataPipelineStates() override;
  void AdvanceRecord() override;
  void NextRecord() override;

  // A child engine belongs to a sub-report's child report or to a report printing as one.
  bool IsChildEngine() const;
  bool Columnar() const { return FColumnar; }
  bool PageComplete() const { return FPageComplete; }
  bool ColumnComplete() const { return FColumnComplete; }
  int32_t ColumnStartPosition() const { return FColumnStartPosition; }
  TppDataPipeline* MasterPipeline() const { return FMasterPipeline; }
  TppDataPipeline* DetailPipeline() const { return FDetailPipeline; }
  int LookupPipelineCount() const { return static_cast<int>(FLookupPipelines.size()); }
  TppBand* LastBand() const { return FLastBand; }
  const std::vector<TppBand*>& BandList(int Index) const { return FBandLists[static_cast<size_t>(Index)]; }
  TppDrawText* NoDataText() const { return FNoDataText; }
  TppPageRequest* PageRequest() const { return FPageRequest.get(); }
  // The run waits for its next request: every select read at the run's moment is read to its end
  // (into the data's spool, Between every so often) and, under the rollback journal, the database
  // let go of until the run reads it again. Failed: the run's selects stop where they are, unread.
  void LetGoOfRunData(bool Failed, const std::function<void()>& Between = {});

protected:
  void Destroying() override;

private:
  // ---- page side (ppEngine.cpp, ppEngineBody.cpp)
  void BuildBandLists();
  void GeneratePages();
  void GeneratePage();
  void GeneratePageBody();
  void StartPage();
  void InitPage();
  // SectionGoesOn: the page follows one whose section took its break; its band is generated again.
  void GenerateBody(int List, int Band, bool SectionGoesOn = false);
  void GenerateBandList(int List, int Start, bool Keep);
  void GenerateBands(const std::vector<TppBand*>& Bands, int Start, bool Keep, int List);
  void GenerateGroupFooters();
  bool IsPageStartedByBand(TppBand* Band) const;
  void StartPass();
  void EndPass();
  void DecideDrawPage();
  void UpdatePageProperties();
  void EndPage();
  void AdjustLastPage();
  // ---- page selection and columns (ppEnginePages.cpp)
  void SetFirstPage();
  void NextPage();
  bool NextPageInList();
  bool ReadPageListEntry();
  void CheckGenerationComplete();
  int ClampRequestedPage(int Page) const;
  void StartColumn();
  bool PositionColumn();
  void EndColumn();
  void HandleNoDataBlankPage();
  void ShowNoDataMessage();
  TComponent* CreateNoDataDialog();
  TppDrawText* CreateNoDataText();
  void ShowNoDataDialog(TComponent*& Dialog, bool Show);
  TppBand* DetailBand() const;
  void ProcessMessages();

  // ---- data side (ppEngineData.cpp)
  void TraverseRecord();
  void TraverseMasterDetail();
  void MoveMaster(bool Forward);
  void StepBack();
  void DoTraversal();
  void CheckGroupBreaks(TppDataPipeline* Pipeline);
  void StartGroupBreaks();
  void InitializeGroups();
  void InitBreakValues();
  void CheckKeepTogether(TppBand* Band);
  void UpdateGroupPageNumbers();
  void OpenDataPipelines();
  void OpenLookupPipelines();
  // A run starts: every pipeline it reads is opened, or read anew when another opened it, all at
  // one read moment of their databases.
  void OpenRunData();
  // The rest of every select of the run read into the spool, messages handled between slices, and
  // the read moment ended: a run that counts its pages, or makes them all, does it once its first
  // page is made.
  void ReadRunDataToEnd();
  // Opens a pipeline for the run, or stops it through PrintError naming the pipeline and why.
  void OpenDataPipeline(TppDataPipeline* Pipeline);
  // A pipeline another opened, read anew for the run; a failure stops it as an opening's does.
  void ReadAnew(TppDataPipeline* Pipeline);
  // Before the first page: the run's linked details and lookups start checking their records against
  // their links' order as they are read, and every link field and data-aware component's field is
  // there, or the run stops through PrintError naming it.
  void CheckRunData();
  // Every record of the master traversed: the records of the linked details no page read are checked
  // too (one of them out of order would belong to a master already printed).
  void CheckRunDataToEnd();
  void ListenTo(TppDataPipeline* Pipeline);
  void StopListeningTo(TppDataPipeline* Pipeline);
  bool HasData();
  void SaveStatesAtPageEnd();
  void RestoreSavedBookmarks();
  void RestoreCallerBookmarks();
  void FreeCachedBookmarks(int Page);
  void FreeBookmark(TppDataPipeline* Pipeline, TppPipelineStateRec& Rec);
  void SaveDataPipelineState(TppPipelineStateRec& Rec, TppDataPipeline* Pipeline);
  // Whether the pipeline now stands where the record says (a bookmark it no longer knows: no).
  bool RestoreDataPipelineState(TppPipelineStateRec& Rec, TppDataPipeline* Pipeline, bool Free);
  bool CanRestoreDataPipelineState(const TppPipelineStateRec& Rec, TppDataPipeline* Pipeline) const;
  // The caller's position back, its handle freed; true also when it had no record to go back to.
  bool CallerStateRestored(TppPipelineStateRec& Rec, TppDataPipeline* Pipeline);
  // The saved states read from the cache put back; false when a pipeline could not take its state.
  bool RestorePipelines();
  // A state the page needs was refused: the run goes back to the nearest page before it whose state
  // the pipelines take (the run's start at worst) and makes its way here from there; false when the
  // run stops instead (the states written on the way refused too: the data changes under the run).
  bool GoBackFromRefusedState();
  bool RestartFromRestorablePage(int From, int Wanted);
  bool CatchingUp() const { return FCatchUpTo > AbsolutePageNo(); }
  // A child report's states live in the main report's page records: its main engine goes back.
  bool LeavesRefusalsToMainEngine() const;
  // A state refused outside a page of this engine: the main engine goes back, or the run stops.
  void StateRefused();
  TppDataPipeline* DetailBandPipeline() const;
  bool PipelineUsable(TppDataPipeline* P) const;
  // ---- a main run started from one of another's events (a band's BeforePrint prints a report)
  struct TOuterPlace {
    TppDataPipeline* Pipeline = nullptr;
    TppPipelineStateRec Rec;
    TppDataPipeline::TTraversalState Traversal;
  };
  // This main run begins making pages on its thread: where every pipeline of the main runs making
  // pages around it stands (they read the same pipelines, or masters of the details they read).
  std::vector<TOuterPlace> EnterMainRun();
  // It ends: each of them back where it stood, masters before their details, so the outer runs go on
  // from their own records. EPrintError naming a pipeline that cannot be put back.
  void LeaveMainRun(std::vector<TOuterPlace>& Outer);

  bool FAllColumnsStarted = false;
  int FBandIndex = 0;
  int FBandListIndex = 0;
  bool FColumnComplete = false, FColumnar = false;
  int32_t FColumnStartPosition = 0;
  TppBand* FCurrentBand = nullptr;
  uint32_t FStartBookmark = 0, FNextStartBookmark = 0;
  TppDataPipeline* FDetailPipeline = nullptr;
  bool FEndOfFirstPassFired = false, FStartOfFirstPassFired = false;
  TppBand* FLastBand = nullptr;
  int FLastPageGenerated = 0;
  std::vector<TppDataPipeline*> FLookupPipelines;
  std::vector<TppDataPipeline*> FOpenedForRun;  // closed by ReleaseDataPipelines
  std::vector<TppDataPipeline*> FRunPipelines;  // opened or read anew at the run's start
  // The moment a main run reads at, from its start until it ends (ReleaseDataPipelines).
  std::unique_ptr<TDbReadMoment> FReadMoment;
  // The run makes pages at its moment (Generate), and its selects were let go of in this request.
  bool FMakingAtMoment = false, FRunDataLetGo = false;
  void StartMakingAtMoment();
  void StopMakingAtMoment();
  bool FMainReportStarted = false;
  TppDataPipeline* FMasterPipeline = nullptr;
  bool FMasterDetailReport = false;
  int FLowestBreakingGroup = 0;
  TComponent* FNoDataDialog = nullptr;
  TppDrawText* FNoDataText = nullptr;  // owned until placed on the page
  bool FPageComplete = false;
  int FPageListIndex = 0;
  std::unique_ptr<TppPageRequest> FPageRequest;
  bool FRangeAsked = false;  // the request being served is a range of pages
  bool FStartOfSecondPassFired = false, FEndOfSecondPassFired = false;
  bool FDetailTraversed = false, FMasterTraversed = false;
  TppPipelineStateRec FSavedMaster, FSavedDetail, FCallerMaster, FCallerDetail;
  TppDataPipeline* FCallerMasterPipeline = nullptr;
  TppDataPipeline* FCallerDetailPipeline = nullptr;
  bool FPipelineStatesRead = false, FPipelineStatesSaved = false;
  // The page a run makes its way to, page by page undrawn, from an earlier page whose state the
  // pipelines could take (0: none).
  int FCatchUpTo = 0;
  int FRestartedFor = 0;  // the page a request last went back for (0: none yet)
  std::vector<bool> FRewritten;  // by page: its record written since the request went back
  std::array<std::vector<TppBand*>, blCount> FBandLists;
  std::vector<bool> FColumnStarted, FColumnFinished;
  bool FPageStartedFlag = false;
};

// Creates the engine of every report from now on (the generation library's start-up calls it).
void RegisterEngineFactory();
void UnregisterEngineFactory();

// Gives a no-data dialog just made from the form registry its report, language and icon, before
// the report's no-data event is handed it; the forms library installs it.
using TppNoDataDialogPreparer = std::function<void(TComponent& Dialog, TppCustomReport& Report)>;
void SetNoDataDialogPreparer(TppNoDataDialogPreparer Preparer);
// Shows a no-data dialog made from the form registry modally; the forms library installs it. The
// engine only makes, shows and frees the dialog.
using TppNoDataDialogShower = std::function<void(TComponent& Dialog, TppCustomReport& Report)>;
void SetNoDataDialogShower(TppNoDataDialogShower Shower);
