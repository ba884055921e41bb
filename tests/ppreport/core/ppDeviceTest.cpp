/*
 * Tests of how a publisher takes pages from a report's engine and hands them out to the devices
 * attached to it. TReportFixture builds a report whose test engine makes a set number of pages and
 * puts one device on its publisher; its Request fills a fresh page request, gives it to the device
 * and runs RequestPages. The tests then read back which pages each device received, how many pages
 * the engine made and how often the report was asked, to show when pages come from the cache and
 * when generation runs again. Other tests cover merging requests from several devices, stacked
 * devices, status and cancellation, drawing a page and the registry of device classes by name.
 */
#include "ppreport/core/ppDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/classes/StringList.h"
#include "tests/ppreport/core/ppPageTestSupport.h"

namespace devicetest {

using namespace pptest;

// Components here are freed through TComponentDeleter rather than a plain delete.
template <class T>
using TOwned = std::unique_ptr<T, TComponentDeleter>;

// Counts the publisher's broadcasts of one event.
struct TEventCounter {
  // The listener is registered on Sender with EventID in its mask and adds one to Count for each
  // notification it gets; the handler captures this, so the counter must stay where it was built.
  explicit TEventCounter(TppCommunicator& Sender, int EventID) : Listener(new TppCommunicator(nullptr)) {
    Listener->EventMask().Include(EventID);
    Listener->OnEventNotify = [this](TppCommunicator*, TppCommunicator*, int, TraParamList*) { ++Count; };
    Sender.AddEventNotify(Listener.get());
  }
  TOwned<TppCommunicator> Listener;
  int Count = 0;
};

// A report with a device on its publisher.
struct TReportFixture {
  // Pages sets how many pages the engine makes and Cache turns the publisher's page cache on or
  // off. The device is created with the report as its owner, so the fixture keeps only a raw
  // pointer to it.
  TReportFixture(int Pages, bool Cache) : Report(new TTestReport(nullptr)) {
    Report->Engine->PageCount = Pages;
    Report->Publisher()->SetCachePages(Cache);
    Device = new TTestDevice(Report.get());
    Device->SetPublisher(Report->Publisher());
  }
  TOwned<TTestReport> Report;
  TTestDevice* Device;
  TppPublisher& Publisher() { return *Report->Publisher(); }
  // The request lives only for this call. Received is cleared before RequestPages, so after each
  // call it holds just the pages of this run.
  void Request(const std::function<void(TppPageRequest&)>& Set) {
    TppPageRequest R;
    Set(R);
    Device->SetPageRequest(&R);
    Device->Received.clear();
    Device->RequestPages();
  }
};

// The list is only read while SetPageList runs, and psPageList makes the publisher use it.
void SetList(TppPageRequest& R, std::initializer_list<const char*> Pages) {
  TStringList L;
  for (const char* P : Pages) L.Add(P);
  R.SetPageSetting(psPageList);
  R.SetPageList(&L);
}

// ---- publishing with the test engine

TEST(ppDeviceTest, AllPagesThenTheSameFromTheCacheWithoutGenerating) {
  // The first run has an empty cache and makes all three pages: one pages-pending event, then one
  // receive event per page.
  TReportFixture F(3, true);
  TEventCounter Pending(F.Publisher(), ciPublisherPagesPending);
  TEventCounter Received(F.Publisher(), ciPublisherPageReceive);
  F.Request([](TppPageRequest&) {});
  EXPECT_EQ((std::vector<int>{1, 2, 3}), F.Device->Received);
  EXPECT_EQ((std::vector<std::string>{"Page 1", "Page 2", "Page 3"}), F.Device->Texts);
  EXPECT_EQ(3, F.Report->Engine->Generated);
  EXPECT_EQ(1, Pending.Count);
  EXPECT_EQ(3, Received.Count);
  EXPECT_EQ(1, F.Device->Started);
  EXPECT_EQ(1, F.Device->Ended);  // the job ended with its last page
  EXPECT_TRUE(F.Publisher().ReportCompleted());
  EXPECT_EQ(3, F.Publisher().AbsolutePageCount());
  ASSERT_EQ(3, F.Publisher().GetCachedPageCount());

  // The second identical request is served from the cache, so Generated stays 3, the report's
  // request count stays 1 and no new pending event is sent, while the device still starts and ends
  // a job.
  F.Request([](TppPageRequest&) {});
  EXPECT_EQ((std::vector<int>{1, 2, 3}), F.Device->Received);
  EXPECT_EQ(3, F.Report->Engine->Generated);
  EXPECT_EQ(1, F.Report->Requests);
  EXPECT_EQ(1, Pending.Count);  // no pages pending: the cache served them
  EXPECT_EQ(2, F.Device->Ended);
  // The served pages are the cached copies, equal to what was made.
  TppPage* Cached = F.Publisher().GetCachedPage(1);
  // GetCachedPage takes a zero-based index, so index 1 holds absolute page 2.
  EXPECT_EQ(2, Cached->AbsolutePageNo());
  EXPECT_EQ("Page 2", dynamic_cast<TppDrawText*>(Cached->GetDrawCommand(0))->Text());
}

// Generated shows how far the engine runs on an empty cache. A single page 3 makes pages 1 to 3
// and "first" makes only page 1, while "last", the range 2-4 and "even" make all 5 pages.
TEST(ppDeviceTest, RequestKindsReachTheirPages) {
  const struct {
    const char* Name;
    std::function<void(TppPageRequest&)> Set;
    std::vector<int> Expected;
    int Generated;  // pages the engine makes on an empty cache
  } Cases[] = {
      {"single 3",
       [](TppPageRequest& R) {
         R.SetPageSetting(psSinglePage);
         R.SetPageRequested(3);
       },
       {3},
       3},
      {"first", [](TppPageRequest& R) { R.SetPageSetting(psFirstPage); }, {1}, 1},
      {"last", [](TppPageRequest& R) { R.SetPageSetting(psLastPage); }, {5}, 5},
      // "3,1": the list is kept in page order, so the job runs to page 3.
      {"list 3,1", [](TppPageRequest& R) { SetList(R, {"3", "1"}); }, {1, 3}, 3},
      {"range 2-4", [](TppPageRequest& R) { R.SetPageRangeBounds(2, 4); }, {2, 3, 4}, 5},
      {"even", [](TppPageRequest& R) { R.SetPageRange(prEvenPages); }, {2, 4}, 5},
  };
  // Each case gets a new fixture, so each starts on an empty cache.
  for (const auto& C : Cases) {
    TReportFixture F(5, true);
    F.Request(C.Set);
    EXPECT_EQ(C.Expected, F.Device->Received) << C.Name;
    EXPECT_EQ(C.Generated, F.Report->Engine->Generated) << C.Name;
    EXPECT_EQ(1, F.Device->Ended) << C.Name << ": the device had its last page";
    // Asked again, the cache serves what it holds without generating.
    const int Before = F.Report->Engine->Generated;
    F.Request(C.Set);
    EXPECT_EQ(C.Expected, F.Device->Received) << C.Name << " again";
    EXPECT_EQ(Before, F.Report->Engine->Generated) << C.Name << " again";
  }
}

// Asking for page 4 alone makes pages 1 to 4, and pages 2, 1 and 4 then come from the cache in any
// order.
TEST(ppDeviceTest, SinglePagesComeFromTheCacheOnceMade) {
  TReportFixture F(5, true);
  F.Request([](TppPageRequest& R) {
    R.SetPageSetting(psSinglePage);
    R.SetPageRequested(4);
  });
  EXPECT_EQ(4, F.Report->Engine->Generated);
  for (int Page : {2, 1, 4}) {
    F.Request([Page](TppPageRequest& R) {
      R.SetPageSetting(psSinglePage);
      R.SetPageRequested(Page);
    });
    EXPECT_EQ(std::vector<int>{Page}, F.Device->Received);
  }
  EXPECT_EQ(4, F.Report->Engine->Generated);
  // Page 5 was never made: generation runs again.
  F.Request([](TppPageRequest& R) {
    R.SetPageSetting(psSinglePage);
    R.SetPageRequested(5);
  });
  EXPECT_EQ(std::vector<int>{5}, F.Device->Received);
  // The run for page 5 starts again from page 1: 4 earlier pages plus 5 new ones gives 9.
  EXPECT_EQ(9, F.Report->Engine->Generated);
}

// The first device asks for page 2 alone and the second keeps the default request for all pages.
// The publisher merges them into one psAll request to the report and gives each device only what
// it asked for; with caching off nothing is kept.
TEST(ppDeviceTest, TwoDevicesAreFedFromOneRun) {
  TReportFixture F(4, false);
  auto* Second = new TTestDevice(F.Report.get());
  Second->SetPublisher(&F.Publisher());
  TppPageRequest One;
  One.SetPageSetting(psSinglePage);
  One.SetPageRequested(2);
  F.Device->SetPageRequest(&One);

  F.Publisher().StartJob();
  F.Publisher().Publish();
  F.Publisher().EndJob();
  EXPECT_EQ(std::vector<int>{2}, F.Device->Received);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Second->Received);
  EXPECT_EQ(psAll, F.Publisher().PageRequest()->PageSetting());
  EXPECT_EQ(1, F.Report->Requests);
  EXPECT_EQ(0, F.Publisher().GetCachedPageCount());  // caching off

  // Two single pages merge into one list: one run serves both.
  TppPageRequest Three;
  Three.SetPageSetting(psSinglePage);
  Three.SetPageRequested(3);
  Second->SetPageRequest(&Three);
  F.Device->Received.clear();
  Second->Received.clear();
  TppPageRequest Seen;
  // Seen copies the merged request the report is given, so it can be checked once the run is over.
  F.Report->OnPageRequest = [&](TObject*, TObject* R) { Seen.Assign(dynamic_cast<TppPageRequest*>(R)); };
  F.Publisher().StartJob();
  F.Publisher().Publish();
  F.Publisher().EndJob();
  EXPECT_EQ(psPageList, Seen.PageSetting());
  EXPECT_EQ(std::vector<int>{2}, F.Device->Received);
  EXPECT_EQ(std::vector<int>{3}, Second->Received);
}

// Attaching the stackable Sub after the stackable Main replaces Main in the device list, so the
// list stays at two devices and only Sub gets pages.
TEST(ppDeviceTest, StackedDevicesTakeTurns) {
  TOwned<TppPublisher> P(new TppPublisher(nullptr));
  TOwned<TTestDevice> Plain(new TTestDevice(nullptr)), Main(new TTestDevice(nullptr)),
      Sub(new TTestDevice(nullptr));
  Main->SetStackable(true);
  Sub->SetStackable(true);
  Plain->SetPublisher(P.get());
  Main->SetPublisher(P.get());
  // A stack name set while the device is attached is dropped, so StackName reads empty.
  Main->SetStackName("ignored while attached");
  EXPECT_EQ("", Main->StackName());
  Sub->SetPublisher(P.get());
  ASSERT_EQ(2, P->GetDeviceCount());
  EXPECT_EQ(Plain.get(), P->GetDevice(0));
  EXPECT_EQ(Sub.get(), P->GetDevice(1));

  // The handler serves one page marked first, last and final. The page is freed when the lambda
  // returns, so the publisher has to finish with it inside ReceivePage.
  P->OnPageRequest = [&](TObject*, TppPageRequest*) {
    TOwned<TppPage> Page(new TppPage(nullptr));
    Page->SetAbsolutePageNo(1);
    Page->SetFirstPage(true);
    Page->SetLastPage(true);
    Page->SetFinal(true);
    P->ReceivePage(Page.get());
  };
  P->StartJob();
  P->Publish();
  P->EndJob();
  EXPECT_EQ(std::vector<int>{1}, Sub->Received);
  EXPECT_TRUE(Main->Received.empty());
  EXPECT_EQ(0, Main->Started);

  // The stacked device leaves: the one before it comes back, at the end of the list.
  Sub->SetPublisher(nullptr);
  ASSERT_EQ(2, P->GetDeviceCount());
  EXPECT_EQ(Main.get(), P->GetDevice(1));
  // Attaching again lists a device once.
  Plain->SetPublisher(P.get());
  EXPECT_EQ(2, P->GetDeviceCount());
  // A freed device leaves; the publisher going is told to the devices.
  Plain.reset();
  EXPECT_EQ(1, P->GetDeviceCount());
  // Freeing the publisher clears the publisher pointer of each device still attached.
  P.reset();
  EXPECT_EQ(nullptr, Main->Publisher());
}

TEST(ppDeviceTest, PageListServedInPartFromTheCacheAsksForTheRest) {
  // The engine sends its five pages straight into this publisher through SendTo, which fills the
  // cache before any device is attached.
  TOwned<TppPublisher> P(new TppPublisher(nullptr));
  P->SetCachePages(true);
  TOwned<TTestEngine> Engine(new TTestEngine(nullptr, 5));
  Engine->SendTo(*P);
  TppPageRequest All;
  Engine->Generate(&All);
  ASSERT_EQ(5, P->GetCachedPageCount());

  TOwned<TTestDevice> D(new TTestDevice(nullptr));
  D->SetPublisher(P.get());
  TppPageRequest R;
  SetList(R, {"2", "9"});
  D->SetPageRequest(&R);
  std::vector<std::string> Asked;
  TEventCounter Pending(*P, ciPublisherPagesPending);
  // The request given to the report lists only the pages the cache lacks: "2" is served from the
  // cache and only "9" is asked for.
  P->OnPageRequest = [&](TObject*, TppPageRequest* U) {
    for (int I = 0; I < U->PageList()->Count(); ++I) Asked.push_back(U->PageList()->Get(I));
  };
  P->StartJob();
  P->Publish();
  EXPECT_EQ(std::vector<int>{2}, D->Received);
  EXPECT_EQ(std::vector<std::string>{"9"}, Asked);
  EXPECT_EQ(1, Pending.Count);
  P->EndJob();

  // The last page of a report not yet completed is not served from the cache.
  TOwned<TppPublisher> Q(new TppPublisher(nullptr));
  // Only the first page of two has been made, so the report is not complete and the cache cannot
  // tell which page is the last one. A psLastPage request therefore asks the report, and because
  // this handler makes nothing, the device receives nothing.
  Q->SetCachePages(true);
  TOwned<TTestEngine> Two(new TTestEngine(nullptr, 2));
  Two->SendTo(*Q);
  TppPageRequest First;
  First.SetPageSetting(psFirstPage);
  Two->Generate(&First);
  EXPECT_FALSE(Q->ReportCompleted());
  TOwned<TTestDevice> E(new TTestDevice(nullptr));
  E->SetPublisher(Q.get());
  TppPageRequest Last;
  Last.SetPageSetting(psLastPage);
  E->SetPageRequest(&Last);
  bool Generation = false;
  Q->OnPageRequest = [&](TObject*, TppPageRequest*) { Generation = true; };
  Q->StartJob();
  Q->Publish();
  EXPECT_TRUE(Generation);
  EXPECT_TRUE(E->Received.empty());
}

// In a calculation pass the device gets each page as a message (Messages) rather than as a page,
// nothing is cached, and since no final page arrives the device keeps waiting.
TEST(ppDeviceTest, CalculationPagesAreMessagesAndNeverCached) {
  TReportFixture F(2, true);
  F.Report->Engine->Calculation = true;
  F.Request([](TppPageRequest&) {});
  EXPECT_TRUE(F.Device->Received.empty());
  EXPECT_EQ((std::vector<int>{1, 2}), F.Device->Messages);
  EXPECT_EQ(0, F.Publisher().GetCachedPageCount());
  EXPECT_TRUE(F.Device->WaitingForPage());  // still waiting: no final page came
}

TEST(ppDeviceTest, LaterPagesRaiseTheCountsOfCachedPages) {
  TOwned<TppPublisher> P(new TppPublisher(nullptr));
  P->SetCachePages(true);
  TOwned<TTestEngine> Engine(new TTestEngine(nullptr, 2));
  // One page object is filled and received twice. The cache must keep its own copy, because page 1
  // is still found after the object was refilled as page 2.
  TOwned<TppPage> Page(new TppPage(nullptr));
  Engine->MakePage(1, *Page);
  Page->SetAbsolutePageCount(0);  // a one-pass report does not know its count yet
  Page->SetPageCount(0);
  P->ReceivePage(Page.get());
  Engine->MakePage(2, *Page);
  P->ReceivePage(Page.get());
  TppPage* First = P->FindCachedPage(1);
  ASSERT_NE(nullptr, First);
  // The counts of the cached page 1 are raised from 0 to 2 once page 2 arrives, and its second
  // draw command's text is rewritten to match.
  EXPECT_EQ(2, First->AbsolutePageCount());
  EXPECT_EQ(2, First->PageCount());
  EXPECT_EQ("Página 1 de 2", dynamic_cast<TppDrawText*>(First->GetDrawCommand(1))->Text());
}

// ---- devices and the fan-out

TEST(ppDeviceTest, StatusFlagsAndFailures) {
  // The publisher's status is taken from its devices. Here the earlier device B's "A" wins over
  // C's "B", and setting the publisher's status to empty clears it on every device.
  TOwned<TppPublisher> P(new TppPublisher(nullptr));
  TOwned<TTestDevice> A(new TTestDevice(nullptr)), B(new TTestDevice(nullptr)), C(new TTestDevice(nullptr));
  for (TTestDevice* D : {A.get(), B.get(), C.get()}) D->SetPublisher(P.get());
  EXPECT_EQ("", P->GetStatus());
  B->SetStatus("A");
  C->SetStatus("B");
  EXPECT_EQ("A", P->GetStatus());
  P->SetStatus("");
  EXPECT_EQ("", P->GetStatus());

  // An inactive device is passed over; a busy one keeps its state.
  C->SetActive(false);
  P->StartJob();
  EXPECT_TRUE(A->Busy());
  EXPECT_FALSE(C->Busy());
  A->SetActive(false);
  EXPECT_TRUE(A->Active());
  P->CancelJob();
  EXPECT_TRUE(A->Cancelled());
  EXPECT_FALSE(A->Busy());
  P->ResetDevices();
  EXPECT_FALSE(A->Cancelled());

  // A device that fails while its request is collected: the cycle is over, the lock is free.
  B->OnPageRequest = [](TObject*) { throw ETalvorError("no"); };
  EXPECT_THROW(P->Publish(), ETalvorError);
  EXPECT_FALSE(P->RequestingPages());
  B->OnPageRequest = nullptr;
  bool Asked = false;
  P->OnPageRequest = [&](TObject*, TppPageRequest*) { Asked = true; };
  std::thread([&] { P->Publish(); }).join();  // another thread takes the lock
  EXPECT_TRUE(Asked);
}

// A run cancelled once a device has its pages, before the jobs end, leaves no device busy: a preview
// whose first page shows while the pages are counted, closed then, would otherwise wait for ever.
TEST(ppDeviceTest, ACancelledRunLeavesNoDeviceBusy) {
  // The report's device wants only the first page and Counting wants all of them. The engine
  // cancels the report when page 2 ends, after the first page has gone out but before the jobs
  // end.
  TReportFixture F(3, false);
  auto* Counting = new TTestDevice(F.Report.get());
  Counting->SetPublisher(&F.Publisher());
  TppPageRequest First, All;
  First.SetPageSetting(psFirstPage);
  All.SetPageSetting(psAll);
  F.Device->SetPageRequest(&First);
  Counting->SetPageRequest(&All);
  F.Report->Engine->OnEndPage = [&F](TObject*) {
    if (F.Report->Engine->AbsolutePageNo() == 2) F.Report->Cancel();
  };
  F.Report->PrintToDevices();
  EXPECT_EQ(std::vector<int>{1}, F.Device->Received);
  EXPECT_FALSE(F.Device->Busy());
  EXPECT_FALSE(Counting->Busy());
  EXPECT_TRUE(Counting->Cancelled());
}

TEST(ppDeviceTest, DrawPageSkipsCommandsOffThePage) {
  // TRecorder records each command it is asked to render in place of drawing it.
  struct TRecorder : TppDevice {
    using TppDevice::TppDevice;
    std::vector<TppDrawCommand*> Drawn;
    bool RenderDrawCommand(TppDrawCommand* C) override {
      Drawn.push_back(C);
      return true;
    }
  };
  TOwned<TppPage> Page(new TppPage(nullptr));
  // With the page's width and height set to 1000 and 2000, a shape at left 1000 and top 2000 is
  // still drawn, so the edge counts as on the page, while one at left 1001 is skipped.
  Page->PageDef()->SetmmWidth(1000);
  Page->PageDef()->SetmmHeight(2000);
  auto* In = new TppDrawShape(nullptr);
  In->SetLeft(1000);
  In->SetTop(2000);
  In->SetPage(Page.get());
  auto* Out = new TppDrawShape(nullptr);
  Out->SetLeft(1001);
  Out->SetPage(Page.get());
  TOwned<TRecorder> D(new TRecorder(nullptr));
  D->DrawPage(Page.get());
  EXPECT_EQ(std::vector<TppDrawCommand*>{In}, D->Drawn);
}

TEST(ppDeviceTest, DeviceClassesByName) {
  // Registered supplies the Printer and TextFile test classes. A name lookup ignores case, so
  // "printer" finds the class listed as "Printer".
  TTestDeviceClasses Registered;
  EXPECT_EQ(&TTestPrinterDevice::StaticClassInfo(), DeviceClassForName("printer"));
  EXPECT_EQ(&TTestFileDevice::StaticClassInfo(), DeviceClassForName("TextFile"));
  EXPECT_EQ(nullptr, DeviceClassForName("Screen"));
  EXPECT_EQ(&TTestPrinterDevice::StaticClassInfo(), GetClass("TTestPrinterDevice"));
  RegisterDeviceClass<TTestDevice>();
  // A class with no device name of its own is listed under its class name, after the earlier ones
  // in the order they were registered.
  RegisterDeviceClass<TppRasterDevice>();  // no name of its own: the class name
  TStringList Names;
  GetDeviceClassNames(Names);
  EXPECT_EQ("Printer,TextFile,TestDevice,TppRasterDevice", Names.CommaText());
  // Unregistering removes the class from the name lookup and from GetClass as well.
  UnregisterDeviceClass(TppRasterDevice::StaticClassInfo());
  UnregisterDeviceClass(TTestDevice::StaticClassInfo());
  EXPECT_EQ(nullptr, DeviceClassForName("TestDevice"));
  EXPECT_EQ(nullptr, GetClass("TTestDevice"));

  // A publisher with no devices counts as having only screen devices, and attaching a test device
  // makes that false.
  TOwned<TppPublisher> P(new TppPublisher(nullptr));
  EXPECT_TRUE(P->HasOnlyScreenDevices());
  TOwned<TTestDevice> D(new TTestDevice(nullptr));
  D->SetPublisher(P.get());
  EXPECT_FALSE(P->HasOnlyScreenDevices());
}

}  // namespace devicetest
