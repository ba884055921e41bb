/*
 * Carries report pages from a publisher to its attached devices, and keeps a process-wide registry
 * of device classes. A device joins a publisher through SetPublisher, which calls AddDevice.
 * RequestPages then runs the publisher's job: StartJob on every active device, Publish to gather
 * each waiting device's request into one union, then either ServeFromCache or the owner's
 * OnPageRequest to generate pages. Each page reaching TppPublisher::ReceivePage is deep-copied
 * into a cache keyed by absolute page number and handed to every device still waiting. The job is
 * closed by EndJob, CancelJob, FailJob or EndJobWithoutPages, all applied through NotifyDevices
 * under the publisher's lock.
 */
#include "ppreport/core/ppDevice.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppDrwCmdRTTI.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppUnits.h"


// ---- the device

const TClassInfo& TppDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppDevice>("TppDevice", &TppCommunicator::StaticClassInfo());
  return Info;
}

// The request exists from construction, so PageRequest() is not null and SetPageRequest copies
// into it instead of replacing it.
TppDevice::TppDevice(TComponent* AOwner) : TppCommunicator(AOwner), FPageRequest(std::make_unique<TppPageRequest>()) {}

TppDevice::~TppDevice() { BeforeDestruction(); }

void TppDevice::Destroying() {
  // Clearing the dialog first undoes the FreeNotification link before the base class tears the
  // component down.
  SetCancelDialog(nullptr);
  TppCommunicator::Destroying();
}

void TppDevice::SetActive(bool Value) {
  // Ignored while busy, so a device cannot join or leave NotifyDevices partway through a job.
  if (!FBusy) FActive = Value;
}

void TppDevice::SetCancelDialog(TComponent* Value) {
  // Setting the same dialog again, or the device itself, changes nothing, so the device never
  // watches itself.
  if (Value == FCancelDialog || Value == this) return;
  if (FCancelDialog) RemoveFreeNotification(FCancelDialog);
  // While the device is being destroyed, no new dialog is taken, so no new notification link is
  // made.
  FCancelDialog = HasState(csDestroying) ? nullptr : Value;
  if (FCancelDialog) FreeNotification(FCancelDialog);
}

void TppDevice::Notification(TComponent* AComponent, TOperation Operation) {
  TppCommunicator::Notification(AComponent, Operation);
  // A freed dialog is forgotten here, so CancelDialog does not keep pointing at it.
  if (Operation == opRemove && AComponent && AComponent == FCancelDialog) FCancelDialog = nullptr;
}

void TppDevice::SetPageRequest(const TppPageRequest* Request) { FPageRequest->Assign(Request); }

void TppDevice::SetPublisher(TppPublisher* Value) {
  // The device leaves the old publisher first. Setting the same publisher again removes and
  // re-adds it, which moves it to the end of FDevices and re-evaluates its stack.
  if (FPublisher) FPublisher->RemoveDevice(this);
  FPublisher = Value;
  if (Value) Value->AddDevice(this);
  if (OnSetPublisher) OnSetPublisher(this);
}

void TppDevice::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCommunicator::Notify(Partner, Operation);
  // Only the pointer is cleared; RemoveDevice is not called. OnSetPublisher still fires so
  // listeners see the detach.
  if (Operation == ppopRemove && Partner && Partner == FPublisher) {
    FPublisher = nullptr;
    if (OnSetPublisher) OnSetPublisher(this);
  }
}

void TppDevice::SetStackable(bool Value) {
  // Stack settings are fixed while attached, because AddDevice filed the device under its stack
  // name at that moment.
  if (!FPublisher && !FBusy) FStackable = Value;
}

void TppDevice::SetStackName(const std::string& Value) {
  if (!FPublisher && !FBusy) FStackName = Value;
}

void TppDevice::SetStatus(const std::string& Text) { FStatus = Text; }

void TppDevice::StartJob() {
  // A second StartJob while busy is ignored, so OnStartJob fires once per job.
  // FRequestedPageReceived starts false for CheckRequestedPagesFound.
  if (FBusy) return;
  FBusy = true;
  FCancelled = false;
  FRequestedPageReceived = false;
  if (OnStartJob) OnStartJob(this);
}

void TppDevice::EndJob() {
  if (!FBusy) return;
  FBusy = false;
  // Waiting again means the next doCollect includes this device's request.
  FWaitingForPage = true;
  if (OnEndJob) OnEndJob(this);
}

void TppDevice::CancelJob() {
  FBusy = false;
  FCancelled = true;
  // The next job asks for its pages again, whatever this one had received before it failed.
  FWaitingForPage = true;
  if (OnCancelJob) OnCancelJob(this);
}

void TppDevice::JobFailed(const std::string&) { CancelJob(); }

void TppDevice::JobWithoutPages() { CancelJob(); }

void TppDevice::Reset() {
  // FBusy is left as it is; Reset only rewinds the request and the waiting state.
  FPageRequest->Reset();
  FCancelled = false;
  FWaitingForPage = true;
}

bool TppDevice::RenderDrawCommand(TppDrawCommand*) { return false; }

bool TppDevice::RedrawDrawCommand(TppDrawCommand*) { return false; }

void TppDevice::ReceivePage(TppPage* Page) {
  if (!Page) return;
  FIsMessagePage = false;
  FIsRequestedPage = FPageRequest->IsRequestedPage(*Page);
  // A calculation page is always a message page, and a non-final page is one while FinalPagesOnly
  // holds. Example: a request for 2–3 with a final, non-calculation page 2 sets
  // FRequestedPageReceived, while the same page from a calculation pass does not.
  if (Page->Calculation() || (!Page->Final() && FinalPagesOnly())) FIsMessagePage = true;
  if (FIsRequestedPage && !FIsMessagePage) FRequestedPageReceived = true;
  if (OnPageReceive) OnPageReceive(this, Page);
  SendObjectEvent(ciDevicePageReceive, "Page", TppPage::StaticClassInfo(), Page);
  // This runs after the handlers, so they still see WaitingForPage true for the last page.
  UpdateWaitingForPage(*Page);
}

void TppDevice::UpdateWaitingForPage(const TppPage& Page) {
  // Only a final, non-calculation page can end the wait. Example: with range 1–3, final page 3
  // clears it, and NotifyDevices then skips this device for later doPage calls.
  if (FWaitingForPage && Page.Final() && !Page.Calculation())
    FWaitingForPage = !FPageRequest->IsLastRequestedPage(Page);
}

void TppDevice::RequestPages() {
  // The publisher is kept locally because a handler run during the job may change FPublisher.
  TppPublisher* P = FPublisher;
  if (!P) return;
  FWaitingForPage = true;
  // The job ends once this device has its last page, also when generation fails.
  TFinally End([&] {
    if (!FWaitingForPage && FPublisher == P) P->EndJob();
  });
  P->StartJob();
  // A cancel raised while the devices start (from an OnStartJob handler, say) skips generation.
  // The guard then ends nothing, because the device is still waiting.
  if (P->JobCancelled()) return;
  P->Publish();
  // This is reached only when Publish returns normally.
  CheckRequestedPagesFound();
}

void TppDevice::CheckRequestedPagesFound() {
  const TppPageSettingType Setting = FPageRequest->PageSetting();
  // Only an active, busy, uncancelled device that asked for a list or range and got no requested,
  // non-message page goes on. Example: a range 10–12 on an 8-page report receives none.
  if (!FActive || !FBusy || FCancelled || FRequestedPageReceived || (Setting != psPageList && Setting != psPageRange))
    return;
  // Cancelling first leaves the device not busy and fires OnCancelJob before the exception unwinds
  // through RequestPages.
  CancelJob();
  throw EPrintError(LanguageString(1077));
}

void TppDevice::DrawPage(TppPage* Page) {
  if (!Page) return;
  const TppPageDef* Def = Page->PageDef();
  for (int I = 0; I < Page->GetDrawCommandCount(); ++I) {
    TppDrawCommand* C = Page->GetDrawCommand(I);
    // Left and Top are compared with the page definition's mmWidth and mmHeight. A command
    // starting exactly on the edge still draws; null commands are skipped.
    if (C && C->Left() <= Def->mmWidth() && C->Top() <= Def->mmHeight()) C->Draw(this);
  }
}

const TClassInfo& TppRasterDevice::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppRasterDevice>("TppRasterDevice", &TppDevice::StaticClassInfo());
  return Info;
}

TPoint TppRasterDevice::DevicePixelsPerInch() const {
  // A printer device uses its printer's resolution; any other device uses the screen's for both
  // axes.
  if (const TppPrinter* P = Printer()) return P->GetPixelsPerInch();
  return TPoint{ScreenPixelsPerInch(), ScreenPixelsPerInch()};
}


// ---- the publisher

const TClassInfo& TppPublisher::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPublisher>("TppPublisher", &TppCommunicator::StaticClassInfo());
  return Info;
}

TppPublisher::TppPublisher(TComponent* AOwner)
    : TppCommunicator(AOwner), FPageRequest(std::make_unique<TppPageRequest>()) {}

TppPublisher::~TppPublisher() { BeforeDestruction(); }

void TppPublisher::Destroying() {
  // Cached pages are freed before the base class tells the devices.
  FreeCachedPages();
  TppCommunicator::Destroying();  // the devices hear of it and forget this publisher
}

TppDevice* TppPublisher::GetDevice(int Index) const {
  // An out-of-range index raises EListError.
  if (Index < 0 || Index >= GetDeviceCount()) throw EListError(Format(SListIndexError, {Index}));
  return FDevices[static_cast<size_t>(Index)];
}

TppPage* TppPublisher::GetCachedPage(int Index) const {
  // The map is ordered by page number, so index 0 is the lowest cached page. std::advance walks
  // Index entries.
  if (Index < 0 || Index >= GetCachedPageCount()) throw EListError(Format(SListIndexError, {Index}));
  auto It = FPageCache.begin();
  std::advance(It, Index);
  return It->second;
}

TppPage* TppPublisher::FindCachedPage(int AbsolutePageNo) const {
  auto It = FPageCache.find(AbsolutePageNo);
  return It == FPageCache.end() ? nullptr : It->second;
}

// ---- devices and stacks

void TppPublisher::AddDevice(TppDevice* Device) {
  if (!Device) return;
  TLock Guard(FLock);
  // A device already in the list, or held in any stack, is not added twice.
  if (std::find(FDevices.begin(), FDevices.end(), Device) != FDevices.end()) return;
  for (const auto& [Name, Stack] : FStacks)
    if (std::find(Stack.begin(), Stack.end(), Device) != Stack.end()) return;
  // The newest stackable device goes to its stack's front and replaces the previous front in
  // FDevices. Example: A then B on stack "x" gives a stack of [B, A] with only B in FDevices.
  if (Device->Stackable()) {
    auto It = std::find_if(FStacks.begin(), FStacks.end(), [&](const auto& S) { return S.first == Device->StackName(); });
    if (It == FStacks.end()) It = FStacks.insert(FStacks.end(), {Device->StackName(), {}});
    if (!It->second.empty()) std::erase(FDevices, It->second.front());
    It->second.insert(It->second.begin(), Device);
  }
  FDevices.push_back(Device);
  // AddNotify makes the device's removal reach Notify, and so RemoveDevice.
  AddNotify(Device);
}

void TppPublisher::RemoveDevice(TppDevice* Device) {
  if (!Device) return;
  TLock Guard(FLock);
  std::erase(FDevices, Device);
  for (auto It = FStacks.begin(); It != FStacks.end(); ++It) {
    auto& Stack = It->second;
    auto At = std::find(Stack.begin(), Stack.end(), Device);
    if (At == Stack.end()) continue;
    // Removing a stack's front brings the new front back to the end of FDevices; removing an inner
    // device only drops it. Example: removing B from [B, A] puts A back.
    const bool WasFirst = At == Stack.begin();
    Stack.erase(At);
    // The device stacked before it takes its turn again.
    if (WasFirst && !Stack.empty()) FDevices.push_back(Stack.front());
    if (Stack.empty()) FStacks.erase(It);
    // AddDevice keeps a device in at most one stack, so the search stops at the first hit.
    break;
  }
  RemoveNotify(Device);
}

void TppPublisher::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCommunicator::Notify(Partner, Operation);
  if (Operation == ppopRemove)
    if (auto* D = dynamic_cast<TppDevice*>(Partner)) RemoveDevice(D);
}

std::string TppPublisher::GetStatus() const {
  // Devices are checked in list order, inactive ones included.
  for (TppDevice* D : FDevices)
    if (!D->Status().empty()) return D->Status();
  return {};
}

void TppPublisher::SetStatus(const std::string& Text) {
  // A copy is iterated, so a SetStatus override that changes the device list does not break the
  // loop.
  for (TppDevice* D : std::vector<TppDevice*>(FDevices)) D->SetStatus(Text);
}

bool TppPublisher::HasOnlyScreenDevices() const {
  // The class name is compared ignoring ASCII case, so a descendant with another class name does
  // not count. An empty list answers true.
  return std::all_of(FDevices.begin(), FDevices.end(),
                     [](const TppDevice* D) { return SameTextAscii(D->ClassName(), "TppScreenDevice"); });
}

// ---- the job

void TppPublisher::NotifyDevices(TppDeviceOperation Operation, TppPage* Page) {
  TLock Guard(FLock);
  // A device may leave (or be freed) while the others are told: each one still attached when its
  // turn comes is told once.
  const std::vector<TppDevice*> Devices = FDevices;
  for (TppDevice* D : Devices) {
    // Inactive devices are skipped for every operation, doStart and doReset included.
    if (std::find(FDevices.begin(), FDevices.end(), D) == FDevices.end() || !D->Active()) continue;
    switch (Operation) {
      case doCancel:
        // One that has its pages but whose job has not ended (a preview's first page shown while the
        // count goes on) is cancelled too: a cancelled run ends no job, and none may stay busy.
        if (D->WaitingForPage() || D->Busy()) D->CancelJob();
        break;
      case doFail:
        if (D->WaitingForPage() || D->Busy()) D->JobFailed(FFailure);
        break;
      case doNoPages:
        if (D->WaitingForPage() || D->Busy()) D->JobWithoutPages();
        break;
      // doEnd and doStart are sent unconditionally; each device's own FBusy guard turns repeats
      // into no-ops.
      case doEnd: D->EndJob(); break;
      case doCollect:
        if (D->WaitingForPage()) {
          // The device's handler may adjust its request before it is merged into the union.
          if (D->OnPageRequest) D->OnPageRequest(D);
          AddDevicePageRequest(*D->PageRequest());
        }
        break;
      case doPage:
        if (D->WaitingForPage()) D->ReceivePage(Page);
        break;
      case doStart: D->StartJob(); break;
      case doReset: D->Reset(); break;
    }
  }
}

void TppPublisher::StartJob() {
  // Clearing before the devices start lets RequestPages see a cancel raised by their handlers.
  FJobCancelled = false;
  NotifyDevices(doStart);
}

void TppPublisher::EndJob() {
  // EndJob also resets the union, so the next collected request starts fresh through
  // FFirstPageRequest.
  FGeneratingPages = false;
  NotifyDevices(doEnd);
  ResetPageRequest();
}

void TppPublisher::CancelJob() {
  FJobCancelled = true;
  NotifyDevices(doCancel);
}

void TppPublisher::FailJob(const std::string& Why) {
  FJobCancelled = true;
  FFailure = Why;
  // FFailure is cleared even if a device throws while being told.
  TFinally Told([this] { FFailure.clear(); });
  NotifyDevices(doFail);
}

void TppPublisher::EndJobWithoutPages() {
  FJobCancelled = true;
  NotifyDevices(doNoPages);
}

void TppPublisher::ResetDevices() { NotifyDevices(doReset); }

void TppPublisher::Publish() {
  FRequestingPages = true;
  // With FFirstPageRequest set, the first collected request replaces the old union and later ones
  // merge into it.
  FFirstPageRequest = true;
  {
    TFinally Collected([this] { FRequestingPages = false; });
    NotifyDevices(doCollect);
  }
  // This stays set until EndJob, so requests arriving during generation merge instead of starting
  // over.
  FGeneratingPages = true;
  ProcessPageRequest();
}

void TppPublisher::AddDevicePageRequest(const TppPageRequest& Request) {
  // A request between cycles starts a new union.
  if (!FFirstPageRequest && !FRequestingPages && !FGeneratingPages) FFirstPageRequest = true;
  // Any new request withdraws the granted state, so ProcessPageRequest serves again.
  FPageRequestsGranted = false;
  if (FFirstPageRequest) {
    FFirstPageRequest = false;
    FPageRequest->Assign(&Request);
  } else if (FPageRequest->PageSetting() != psAll) {
    FPageRequest->Merge(Request);
  }
}

void TppPublisher::ProcessPageRequest() {
  // Nothing is served during collection or after everything is granted. A cache hit covering the
  // whole union skips generation entirely.
  if (FRequestingPages || FPageRequestsGranted) return;
  FPageRequestsGranted = ServeFromCache();
  if (FPageRequestsGranted) return;
  if (OnPageRequest) OnPageRequest(this, FPageRequest.get());
  SendEventNotify(this, ciPublisherPagesPending, nullptr);
}

void TppPublisher::ReceivePage(TppPage* Page) {
  if (!Page) return;
  // The page is cached before devices see it, so FindCachedPage finds it while they handle it.
  CachePage(*Page);
  NotifyDevices(doPage, Page);
  // Pages served from the cache also pass here, which is how ServeFromCache's calls update
  // FPageRequestsGranted.
  FPageRequestsGranted = FPageRequest->IsLastRequestedPage(*Page);
  // Only the first last page fixes the count. Example: a final page 5 flagged last sets
  // FAbsolutePageCount to 5.
  if (!FReportCompleted && Page->LastPage()) {
    FReportCompleted = true;
    FAbsolutePageCount = Page->AbsolutePageNo();
  }
  SendObjectEvent(ciPublisherPageReceive, "Page", TppPage::StaticClassInfo(), Page);
}

// ---- the cache

void TppPublisher::ResetPageCache() {
  // Unlike Reset, this keeps the union request.
  FReportCompleted = false;
  FAbsolutePageCount = 0;
  FPageRequestsGranted = false;
  FreeCachedPages();
}

void TppPublisher::Reset() {
  FReportCompleted = false;
  FAbsolutePageCount = 0;
  FPageRequestsGranted = false;
  ResetPageRequest();
  FreeCachedPages();
  SendEventNotify(this, ciPublisherReset, nullptr);
}

void TppPublisher::ResetPageRequest() {
  FFirstPageRequest = true;
  FPageRequest->Reset();
}

void TppPublisher::FreeCachedPages() {
  std::map<int, TppPage*> Pages;
  // Swapping first empties FPageCache before any page's Free runs.
  Pages.swap(FPageCache);
  for (auto& [No, P] : Pages) P->Free();
}

void TppPublisher::CachePage(const TppPage& Page) {
  // Skipping while FReadingCache is set keeps a served cached page from replacing, and freeing,
  // itself.
  if (!FCachePages || FReadingCache || !Page.Final() || Page.Calculation()) return;
  const int Key = Page.AbsolutePageNo();
  if (auto It = FPageCache.find(Key); It != FPageCache.end()) {
    TppPage* Old = It->second;
    FPageCache.erase(It);
    Old->Free();
  }
  // The unique_ptr frees the copy if Assign throws.
  std::unique_ptr<TppPage, TComponentDeleter> Copy(new TppPage(nullptr));
  Copy->Assign(&Page);
  Copy->SetCalculation(false);
  FPageCache[Key] = Copy.release();
  // Older pages may carry smaller counts. Example: page 1 cached with count 1 is raised to 3 when
  // page 3 arrives with AbsolutePageCount 3.
  if (FPageCache.size() > 1) UpdateCachedPageCounts(Page);
}

void TppPublisher::UpdateCachedPageCounts(const TppPage& Page) {
  for (auto& [No, P] : FPageCache) {
    if (P->AbsolutePageCount() >= Page.AbsolutePageCount()) continue;
    P->SetAbsolutePageCount(Page.AbsolutePageCount());
    // PageCount is raised only for pages in the same control group break.
    if (P->ControlGroupBreakNo() == Page.ControlGroupBreakNo() && P->PageCount() < Page.PageCount())
      P->SetPageCount(Page.PageCount());
    // Page counts drawn on the page follow, without drawing.
    if (P->HasUpdateables()) P->RedrawUpdateables(nullptr);
  }
}

bool TppPublisher::ServePages(int From, int To) {
  // All pages are checked first, so either the whole range is sent or none of it. Example: 1–3
  // with page 2 missing sends nothing.
  for (int No = From; No <= To; ++No)
    if (!FindCachedPage(No)) return false;
  for (int No = From; No <= To; ++No)
    if (TppPage* P = FindCachedPage(No)) ReceivePage(P);
  return true;
}

bool TppPublisher::ServeFromCache() {
  if (!FCachePages) return false;
  // TRestore sets the flag and restores it on exit, exceptions included.
  TRestore Reading(FReadingCache, true);
  const TppPageRequest& R = *FPageRequest;
  switch (R.PageSetting()) {
    case psAll: {
      TppPage* First = FindCachedPage(1);
      // All pages are served only after the report completed and with no gap, the cache holding as
      // many pages as page 1's AbsolutePageCount.
      if (!FReportCompleted || !First || First->AbsolutePageCount() != GetCachedPageCount()) return false;
      return ServePages(1, GetCachedPageCount());
    }
    case psPageList: {
      // Served pages leave the list; what is missing stays for generation.
      TStringList Missing;
      const std::vector<std::string> Entries = [&] {
        std::vector<std::string> E;
        for (int I = 0; I < R.PageList()->Count(); ++I) E.push_back(R.PageList()->Get(I));
        return E;
      }();
      for (const std::string& Entry : Entries) {
        // Each entry is trimmed and read as a number, 0 when it does not parse.
        if (TppPage* P = FindCachedPage(static_cast<int>(StrToIntDef(Trim(Entry), 0))))
          ReceivePage(P);
        else
          Missing.Add(Entry);
      }
      // The union shrinks to the entries not served. Example: a list 2,5,9 with 2 and 5 cached
      // leaves 9 for generation.
      FPageRequest->SetPageList(&Missing);
      return Missing.Count() == 0;
    }
    case psSinglePage:
      if (TppPage* P = FindCachedPage(R.PageRequested())) {
        ReceivePage(P);
        return true;
      }
      return false;
    case psFirstPage:
      if (TppPage* P = FindCachedPage(1)) {
        ReceivePage(P);
        return true;
      }
      return false;
    case psLastPage:
      // The last page's number is known only after the report completed.
      if (TppPage* P = FReportCompleted ? FindCachedPage(FAbsolutePageCount) : nullptr) {
        ReceivePage(P);
        return true;
      }
      return false;
    case psPageRange: {
      // Every page of the range there is, once the report's end is known where the range passes it.
      int To = R.RangeTo();
      // Example: range 4–10 on a completed 6-page report serves 4–6 if all are cached, while 8–10
      // answers false. Before completion, every page up to 10 must be cached.
      if (FReportCompleted) To = std::min(To, FAbsolutePageCount);
      if (R.RangeFrom() > To) return false;
      return ServePages(R.RangeFrom(), To);
    }
  }
  return false;
}

// ---- the device class registry

namespace {
// Function-local statics are built on first use, whatever the initialisation order of other units.
std::mutex& DeviceClassLock() {
  static std::mutex M;
  return M;
}
std::unique_ptr<std::vector<TppDeviceClassEntry>>& DeviceClassList() {
  static std::unique_ptr<std::vector<TppDeviceClassEntry>> L;
  return L;
}
}  // namespace

// Duplicates are detected by class record, not by name. A duplicate returns inside the lock and
// skips RegisterPPClasses.
void RegisterDeviceClass(const TClassInfo& Class, const std::string& DeviceName, const TppFileTypeInfo& FileType) {
  {
    std::lock_guard<std::mutex> Guard(DeviceClassLock());
    auto& L = DeviceClassList();
    // The list is created on demand, so registering after FinalizeDeviceUnit builds a new one.
    if (!L) L = std::make_unique<std::vector<TppDeviceClassEntry>>();
    for (const TppDeviceClassEntry& E : *L)
      if (E.Class == &Class) return;
    L->push_back({DeviceName, &Class, FileType});
  }
  RegisterPPClasses({&Class});
}

void UnregisterDeviceClass(const TClassInfo& Class) {
  UnregisterPPClasses({&Class});
  std::lock_guard<std::mutex> Guard(DeviceClassLock());
  // A missing list makes removal a no-op.
  if (auto& L = DeviceClassList()) std::erase_if(*L, [&](const TppDeviceClassEntry& E) { return E.Class == &Class; });
}

std::vector<TppDeviceClassEntry> GetDeviceClasses() {
  std::lock_guard<std::mutex> Guard(DeviceClassLock());
  const auto& L = DeviceClassList();
  // A copy is returned, so the lookups below iterate without holding the mutex.
  return L ? *L : std::vector<TppDeviceClassEntry>{};
}

void GetDeviceClassNames(TStrings& List) {
  for (const TppDeviceClassEntry& E : GetDeviceClasses()) List.Add(E.DeviceName);
}

const TClassInfo* DeviceClassForName(std::string_view Name) {
  for (const TppDeviceClassEntry& E : GetDeviceClasses())
    if (SameTextAscii(E.DeviceName, Name)) return E.Class;
  return nullptr;
}

TppFileTypeInfo DeviceClassFileType(const TClassInfo& Class) {
  for (const TppDeviceClassEntry& E : GetDeviceClasses())
    if (E.Class == &Class) return E.FileType;
  // An unregistered class gets a default TppFileTypeInfo, pointing at TppFileDevice's empty
  // functions.
  return {};
}

bool IsArchiveDeviceClass(const TClassInfo& Class) {
  const TClassInfo* Archive = DeviceClassForName(ppArchiveDeviceName);
  return Archive && Class.InheritsFrom(Archive);
}

std::string TppDeviceSubstitutions::SubstituteFont(const std::string& FontName) {
  static const std::pair<const char*, const char*> Table[] = {
      {"Courier", "Courier New"}, {"Fixedsys", "Arial"}, {"Modern", "Arial"},   {"MS Sans Serif", "Arial"},
      {"MS Serif", "Courier New"}, {"Small Fonts", "Arial"}, {"System", "Arial"}, {"Terminal", "Arial"}};
  // A name not in the table comes back unchanged. Example: "System" becomes "Arial", while
  // "system" stays as it is.
  for (const auto& [From, To] : Table)
    if (FontName == From) return To;
  return FontName;
}

// ---- the unit

void InitializeDeviceUnit() {
  RegisterPPClasses({&TppPage::StaticClassInfo(), &TppPageRequest::StaticClassInfo()});
  TraRTTIClassRegistry::RegisterRTTIClass(TraTppDrawCommandRTTI());
  TraRTTIClassRegistry::RegisterRTTIClass(TraTppPageRTTI());
}

void FinalizeDeviceUnit() {
  // Unregistration runs in the reverse order of InitializeDeviceUnit.
  TraRTTIClassRegistry::UnregisterRTTIClass(TraTppPageRTTI());
  TraRTTIClassRegistry::UnregisterRTTIClass(TraTppDrawCommandRTTI());
  UnregisterPPClasses({&TppPage::StaticClassInfo(), &TppPageRequest::StaticClassInfo()});
  // The device classes still registered go with the list.
  std::vector<TppDeviceClassEntry> Left = GetDeviceClasses();
  for (const TppDeviceClassEntry& E : Left) UnregisterPPClasses({E.Class});
  std::lock_guard<std::mutex> Guard(DeviceClassLock());
  // The registry functions treat a null list as empty.
  DeviceClassList().reset();
}
