// The search engines over a report whose pages a test engine makes: pages searched as they are
// generated and from the publisher's cache, hit numbers across pages, cancelling in the middle,
// the publisher switched between the viewer's and the off-screen device, highlights on the page
// on screen, and the engine registry.
#include "ppreport/output/ppTextSearchEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/app/Application.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppProdSettings.h"
#include "ppreport/output/ppSearchConsts.h"
#include "ppreport/output/ppTextSearchEngineRegistry.h"
#include "ppreport/output/ppTextSearchOccurrence.h"
#include "ppreport/output/ppTextSearchPage.h"
#include "ppreport/output/ppTextSearchRichTextEngine.h"
#include "tests/ppreport/output/ppSearchTestSupport.h"

using namespace ppsearchtest;

namespace searchenginetest {

template <class E>
using TOwned = std::unique_ptr<E, TComponentDeleter>;

// Hears one event of a communicator and runs Then on each.
struct TEventProbe {
  TppCommunicator* C = new TppCommunicator(nullptr);
  int Count = 0;
  std::function<void()> Then;
  TEventProbe(TppCommunicator& Sender, int EventID) {
    C->EventMask().Include(EventID);
    C->OnEventNotify = [this](TppCommunicator*, TppCommunicator*, int, TraParamList*) {
      ++Count;
      if (Then) Then();
    };
    Sender.AddEventNotify(C);
  }
  ~TEventProbe() { C->Free(); }
};

std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const ESearchError& E) {
    return E.what();
  }
  return "no error";
}

// The walk asks for a few pages at a time (4 from page 2, then 8, 16...): page 3's hits come with
// the first request, page 20's with the third.
TEST(ppTextSearchEngineTest, SearchesGeneratedPagesAndNumbersHitsAcrossThem) {
  THighlighters H;
  TSearchReport R(40, [](int No, TppPage& P) {
    if (No == 3) AddText(P, "aa b aa", 10000, 20000);
    if (No == 20) AddText(P, "x aa", 10000, 10000);
  }, false);
  TSearchView V(R);
  ASSERT_EQ(1, V.PageNo());
  TOwned<TppTextSearchEngine> E(new TppTextSearchEngine(nullptr));
  E->SetViewer(&V);
  E->SetStartingPageNo(1);
  TEventProbe Results(*E, ciSearchEnginePageResults);

  ASSERT_TRUE(E->Search("aa"));
  EXPECT_EQ(3, E->GotoPageNo());
  EXPECT_EQ(3, V.PageNo());  // the viewer went to the first page with hits
  ASSERT_EQ(1, E->PageList()->Count());  // pages 1, 2, 4 and 5 had none, page 20 waits
  EXPECT_EQ(5, E->WalkedTo());
  EXPECT_FALSE(E->AllPagesSearched());
  EXPECT_GT(Results.Count, 0);
  // The publisher is the viewer's again.
  EXPECT_EQ(&R.Publisher(), V.ScreenDevice()->Publisher());
  EXPECT_EQ(nullptr, E->OffScreenDevice()->Publisher());

  EXPECT_TRUE(E->FirstOccurrence());
  EXPECT_EQ(0, E->GetCurrentOccurrenceNo());
  EXPECT_TRUE(E->NextOccurrence());
  EXPECT_EQ(1, E->GetCurrentOccurrenceNo());
  // The next page with hits, then numbering goes on across the page boundary.
  EXPECT_EQ(20, E->FindNextPage("aa"));
  EXPECT_EQ(3, E->GetOccurrenceCount());
  EXPECT_EQ(3, V.PageNo());  // a walk leaves the viewer where it is
  EXPECT_TRUE(E->NextOccurrence());
  EXPECT_EQ(2, E->GetCurrentOccurrenceNo());
  EXPECT_EQ(20, E->GetCurrentPageNo());
  EXPECT_TRUE(E->PriorOccurrence());
  EXPECT_EQ(1, E->GetCurrentOccurrenceNo());
  EXPECT_EQ(3, E->GetCurrentPageNo());
  EXPECT_EQ(0, E->ResetSearchIndex(2));  // hit 2 is the first of its page
  EXPECT_EQ(20, E->GetCurrentPageNo());

  // To the end: the last page with hits is 20; nothing is left to walk afterwards.
  EXPECT_EQ(20, E->FindLastPage("aa"));
  EXPECT_TRUE(E->AllPagesSearched());
  EXPECT_EQ(40, E->WalkedTo());
  EXPECT_EQ(0, E->FindNextPage("aa"));

  // A page fetched alone: the engine's own copy, the viewer left as it was.
  E->RequestPage(20);
  ASSERT_NE(nullptr, E->CurrentPage());
  EXPECT_EQ(20, E->CurrentPage()->AbsolutePageNo());
  TppPage* Twenty = E->CurrentPage();
  auto* Last = dynamic_cast<TppDrawText*>(Twenty->GetDrawCommand(Twenty->GetDrawCommandCount() - 1));
  ASSERT_NE(nullptr, Last);
  EXPECT_EQ("x aa", Last->Text());
  EXPECT_EQ(3, V.PageNo());
  EXPECT_EQ(&R.Publisher(), V.ScreenDevice()->Publisher());
}

// A page the viewer shows before the walk reaches it is searched out of turn: its hits come in
// their place, the walk neither moves on nor ends there, and reaches it again without searching
// it twice.
TEST(ppTextSearchEngineTest, APageSearchedOutOfTurnTakesItsPlace) {
  THighlighters H;
  TSearchReport R(40, [](int No, TppPage& P) {
    if (No == 2 || No == 20 || No == 40) AddText(P, "aa " + std::to_string(No), 10000, 20000);
  }, false);
  TSearchView V(R);
  TOwned<TppTextSearchEngine> E(new TppTextSearchEngine(nullptr));
  E->SetViewer(&V);
  E->SetStartingPageNo(1);
  ASSERT_TRUE(E->Search("aa"));
  ASSERT_EQ(5, E->WalkedTo());
  V.GotoPage(40);
  ASSERT_TRUE(E->SearchPage(V.GetCurrentPage(), "aa"));
  EXPECT_TRUE(E->PageSearched(40));
  EXPECT_FALSE(E->PageSearched(20));
  EXPECT_FALSE(E->AllPagesSearched());  // the last page, but out of turn
  EXPECT_EQ(5, E->WalkedTo());
  EXPECT_EQ(2, E->GetOccurrenceCount());
  EXPECT_EQ(40, E->GetOccurrencePageNo(1));
  EXPECT_EQ(20, E->FindNextPage("aa"));
  EXPECT_EQ(3, E->GetOccurrenceCount());
  EXPECT_EQ(20, E->GetOccurrencePageNo(1));  // page 20's hit before page 40's
  EXPECT_EQ(40, E->GetOccurrencePageNo(2));
  EXPECT_EQ(40, E->FindLastPage("aa"));
  EXPECT_EQ(3, E->GetOccurrenceCount());
  EXPECT_TRUE(E->AllPagesSearched());
}

TEST(ppTextSearchEngineTest, SearchesCachedPagesThenRequestedOnes) {
  THighlighters H;
  struct {
    const char* Name;
    int CachedUpTo;  // the viewer went there first (6: the whole report)
    std::vector<int> HitPages;
    int Goto;
    int Listed;  // search pages with hits afterwards
    bool All;
  } Cases[] = {
      {"whole report cached: every page searched", 6, {2, 5}, 2, 2, true},
      {"partial cache, hit among the cached", 3, {2, 5}, 2, 1, false},
      {"partial cache, hit after it: the pages after the cache asked for a few at once", 2, {4}, 4, 1, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSearchReport R(6, [&](int No, TppPage& P) {
      AddText(P, "linha " + std::to_string(No), 10000, 10000);
      if (std::find(C.HitPages.begin(), C.HitPages.end(), No) != C.HitPages.end()) AddText(P, "zz", 10000, 30000);
    });
    TSearchView V(R);
    V.GotoPage(C.CachedUpTo);
    V.GotoPage(1);
    ASSERT_EQ(C.CachedUpTo, R.Publisher().GetCachedPageCount());
    const int Made = R.Generated();
    TOwned<TppTextSearchEngine> E(new TppTextSearchEngine(nullptr));
    E->SetViewer(&V);
    E->SetStartingPageNo(1);
    ASSERT_TRUE(E->Search("zz"));
    EXPECT_EQ(C.Goto, E->GotoPageNo());
    EXPECT_EQ(C.Goto, V.PageNo());
    EXPECT_EQ(C.Listed, E->PageList()->Count());
    EXPECT_EQ(C.All, E->AllPagesSearched());
    if (C.Goto <= C.CachedUpTo) EXPECT_EQ(Made, R.Generated());  // the cache served every page
  }
}

// Cached pages are taken by number: page 4 cached alone after pages 1 and 2 is not taken for page 3.
TEST(ppTextSearchEngineTest, CachedPagesWithAGapKeepTheirNumbers) {
  THighlighters H;
  TSearchReport R(6, [](int No, TppPage& P) {
    AddText(P, "linha", 10000, 10000);
    if (No == 4) AddText(P, "zz", 10000, 30000);
  });
  TSearchView V(R);
  V.GotoPage(2);
  V.GotoPage(1);
  TOwned<TppPage> Four(new TppPage(nullptr));
  Four->SetAbsolutePageNo(4);
  Four->SetFinal(true);
  AddText(*Four, "zz", 10000, 30000);
  R.Publisher().ReceivePage(Four.get());
  ASSERT_EQ(3, R.Publisher().GetCachedPageCount());
  TOwned<TppTextSearchEngine> E(new TppTextSearchEngine(nullptr));
  E->SetViewer(&V);
  E->SetStartingPageNo(1);
  ASSERT_TRUE(E->Search("zz"));
  EXPECT_EQ(4, E->GotoPageNo());
  EXPECT_EQ(4, E->PageList()->GetPage(0)->PageNo);
}

// A cancel in the middle of a search, as a click handled while a page is made: the search ends at
// once, leaves nothing behind, the viewer stays where it was, and the next search runs whole.
TEST(ppTextSearchEngineTest, CancelInTheMiddleOfASearch) {
  THighlighters H;
  TSearchReport R(40, [](int No, TppPage& P) { AddText(P, No == 30 ? "achou aa" : "nada", 10000, 10000); }, false);
  TSearchView V(R);
  TOwned<TppTextSearchEngine> E(new TppTextSearchEngine(nullptr));
  E->SetViewer(&V);
  E->SetStartingPageNo(1);
  int Fetched = 0, RequestEnd = 0;
  TEventProbe Arrivals(*E->OffScreenDevice(), ciDevicePageReceive);
  Arrivals.Then = [&] {
    if (!E->OffScreenDevice()->IsRequestedPage()) return;
    if (++Fetched == 10) {
      E->CancelSearch();
      RequestEnd = StrToInt(E->OffScreenDevice()->PageRequest()->PageList()->Get(
          E->OffScreenDevice()->PageRequest()->PageList()->Count() - 1));
    }
  };
  EXPECT_FALSE(E->Search("aa"));
  EXPECT_TRUE(E->Cancelled());
  // Nothing is asked for after the cancel: at most the rest of the request it came in.
  ASSERT_GT(RequestEnd, 0);
  EXPECT_LE(Fetched, RequestEnd);
  EXPECT_LT(RequestEnd, 30);
  EXPECT_EQ(1, V.PageNo());
  EXPECT_EQ(1, E->GotoPageNo());
  EXPECT_EQ(0, E->PageList()->Count());
  EXPECT_EQ(&R.Publisher(), V.ScreenDevice()->Publisher());

  Arrivals.Then = nullptr;
  EXPECT_TRUE(E->Search("aa"));
  EXPECT_EQ(30, V.PageNo());
}

TEST(ppTextSearchEngineTest, ScreenDeviceSwitchNests) {
  TSearchReport R(2, nullptr);
  TSearchView V(R);
  TOwned<TppTextSearchEngine> E(new TppTextSearchEngine(nullptr));
  E->SetViewer(&V);
  TppScreenDevice* Off = E->OffScreenDevice();
  E->SetScreenDeviceActive(false);
  E->SetScreenDeviceActive(false);
  EXPECT_EQ(&R.Publisher(), Off->Publisher());
  EXPECT_EQ(nullptr, V.ScreenDevice()->Publisher());
  E->SetScreenDeviceActive(true);
  EXPECT_EQ(&R.Publisher(), Off->Publisher());
  E->SetScreenDeviceActive(true);
  EXPECT_EQ(nullptr, Off->Publisher());
  EXPECT_EQ(&R.Publisher(), V.ScreenDevice()->Publisher());
}

// The hits of single commands, as the engine places them for sorting.
TEST(ppTextSearchEngineTest, OccurrencesOfOneCommand) {
  THighlighters H;
  TSearchReport R(1, nullptr);
  TSearchView V(R);
  TOwned<TppTextSearchRichTextEngine> E(new TppTextSearchRichTextEngine(nullptr));
  E->SetViewer(&V);
  E->AssignCanvasScale();
  auto Hits = [&](TppPage& P, const std::string& Text) -> TppTextSearchPage* {
    E->PageList()->Reset();
    if (!E->SearchPage(&P, Text)) return nullptr;
    return E->PageList()->GetPage(E->PageList()->IndexOfPage(P.AbsolutePageNo()));
  };

  TOwned<TppPage> Page(new TppPage(nullptr));
  Page->SetAbsolutePageNo(7);
  AddText(*Page, "aa aa aa", 5000, 20000);
  TppTextSearchPage* S = Hits(*Page, "aa");
  ASSERT_NE(nullptr, S);
  ASSERT_EQ(3, S->Count());
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(I + 1, S->GetOccurrence(I)->OrdinalInLine());
    EXPECT_EQ(5000 + I + 1, S->GetOccurrence(I)->SortLeft);
    EXPECT_EQ(1, S->GetOccurrence(I)->TextLineNo);
  }
  EXPECT_TRUE(E->SearchPage(Page.get(), "aa"));  // listed already: not searched again
  EXPECT_EQ(1, E->PageList()->Count());
  EXPECT_EQ(nullptr, Hits(*Page, ""));

  // A memo's second line.
  TOwned<TppPage> Memo(new TppPage(nullptr));
  TppDrawText* M = AddText(*Memo, "", 5000, 40000);
  M->SetIsMemo(true);
  M->WrappedText()->Add("primeira linha");
  M->WrappedText()->Add("segunda aa");
  S = Hits(*Memo, "aa");
  ASSERT_NE(nullptr, S);
  ASSERT_EQ(1, S->Count());
  EXPECT_EQ(2, S->GetOccurrence(0)->TextLineNo);
  EXPECT_GT(E->LineHeight(), 0);
  EXPECT_EQ(40000 + E->LineHeight(), S->GetOccurrence(0)->SortTop);

  // Rich text: three hits spread over the command's height; a range of one character is not searched.
  TOwned<TppPage> Rich(new TppPage(nullptr));
  auto* RT = new TppDrawRichText(nullptr);
  const std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 um aa, dois aa\\par tres aa}";
  RT->RichTextStream().WriteBuffer(Rtf.data(), static_cast<int64_t>(Rtf.size()));
  RT->SetStartCharPos(0);
  RT->SetEndCharPos(25);
  RT->SetTop(1000);
  RT->SetHeight(9000);
  RT->SetPage(Rich.get());
  S = Hits(*Rich, "AA");
  ASSERT_NE(nullptr, S);
  ASSERT_EQ(3, S->Count());
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(1000 + 3000 * I, S->GetOccurrence(I)->SortTop);
    EXPECT_EQ(I, S->GetOccurrence(I)->OrdinalInLine());
    EXPECT_EQ(0, S->GetOccurrence(I)->TextLineNo);
  }
  EXPECT_EQ(3, S->GetOccurrence(0)->RichTextPosition);
  EXPECT_EQ(nullptr, Hits(*Rich, ""));
  RT->SetEndCharPos(1);
  EXPECT_EQ(nullptr, Hits(*Rich, "um"));
  // The standard engine leaves rich text alone.
  TOwned<TppTextSearchEngine> Standard(new TppTextSearchEngine(nullptr));
  Standard->SetViewer(&V);
  RT->SetEndCharPos(25);
  EXPECT_FALSE(Standard->SearchPage(Rich.get(), "aa"));
}

}  // namespace searchenginetest
