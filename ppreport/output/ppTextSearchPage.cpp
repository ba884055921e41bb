/*
 * Keeps a search's hits at two owning levels: each TppTextSearchPage holds the occurrences found
 * on one report page, and TppTextSearchPageList holds those pages sorted by PageNo. The list also
 * holds a cursor made of the current page pointer, the hit index on that page and a separate page
 * index. The page steps move only the page index, while the occurrence steps call them and then
 * set the cursor page and hit index. Hit numbers for the whole search are found by adding up the
 * counts of the pages before. Both classes free what they own through Free and use Notify to drop
 * a partner freed elsewhere, with a freeing flag so that their own frees are not handled twice.
 */
#include "ppreport/output/ppTextSearchPage.h"

#include <algorithm>

#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/ppSearchConsts.h"

const TClassInfo& TppTextSearchOccurrence::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppTextSearchOccurrence>("TppTextSearchOccurrence", &TppCommunicator::StaticClassInfo());
  return Info;
}

// ---- TppTextSearchPage

const TClassInfo& TppTextSearchPage::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppTextSearchPage>("TppTextSearchPage", &TppCommunicator::StaticClassInfo());
  return Info;
}

TppTextSearchPage::~TppTextSearchPage() { BeforeDestruction(); }

void TppTextSearchPage::Destroying() {
  FreeOccurrences();
  TppCommunicator::Destroying();
}

// AddNotify links the hit to this page, so a free of it done elsewhere reaches Notify below and
// removes it from FOccurrences.
void TppTextSearchPage::Add(TppTextSearchOccurrence* Occurrence) {
  if (!Occurrence) return;
  AddNotify(Occurrence);
  FOccurrences.push_back(Occurrence);
}

TppTextSearchOccurrence* TppTextSearchPage::GetOccurrence(int Index) const {
  if (Index < 0 || Index >= Count())
    throw ESearchError(ppErrorText(ClassName(), "GetDrawCommandForIndex", SppSearchOccurrenceIndex));
  return FOccurrences[static_cast<size_t>(Index)];
}

void TppTextSearchPage::FreeOccurrences() {
  // FFreeing is held true for the loop, so Notify ignores the removal each Free reports back. The
  // hit is popped before Free, so the vector never holds a freed pointer.
  TRestore Freeing(FFreeing, true);
  while (!FOccurrences.empty()) {
    TppTextSearchOccurrence* O = FOccurrences.back();
    FOccurrences.pop_back();
    O->Free();
  }
}

std::string TppTextSearchPage::PositionToText(int32_t Top, int32_t Left) {
  auto Part = [](int32_t V) {
    // The ten leading zeros make the text at least eleven characters, so the last eight always
    // exist: 123 gives "00000123", and 1234567890 keeps only "34567890".
    std::string S = "0000000000" + IntToStr(V);
    return S.substr(S.size() - 8);
  };
  std::string T = Part(Top), L = Part(Left);
  if (T.size() != L.size()) throw ESearchError(ppErrorText("TppTextSearchPage", "PositionToText", SppSearchPositionFormat));
  return T + L;
}

// Numbers rather than key texts: the same order for the eight-digit values a page holds, and
// right for the rest (negative positions, ties in the order the engine found them).
void TppTextSearchPage::SortOccurrences() {
  // stable_sort keeps hits with equal SortTop and SortLeft in the order Add put them in.
  std::stable_sort(FOccurrences.begin(), FOccurrences.end(),
                   [](const TppTextSearchOccurrence* A, const TppTextSearchOccurrence* B) {
                     if (A->SortTop != B->SortTop) return A->SortTop < B->SortTop;
                     return A->SortLeft < B->SortLeft;
                   });
}

void TppTextSearchPage::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCommunicator::Notify(Partner, Operation);
  // Removals during FreeOccurrences are skipped because the loop has already popped the hit;
  // std::remove drops every copy of the pointer.
  if (Operation != ppopRemove || FFreeing) return;
  auto* O = dynamic_cast<TppTextSearchOccurrence*>(Partner);
  if (O) FOccurrences.erase(std::remove(FOccurrences.begin(), FOccurrences.end(), O), FOccurrences.end());
}

// ---- TppTextSearchPageList

const TClassInfo& TppTextSearchPageList::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppTextSearchPageList>("TppTextSearchPageList", &TppCommunicator::StaticClassInfo());
  return Info;
}

TppTextSearchPageList::~TppTextSearchPageList() { BeforeDestruction(); }

void TppTextSearchPageList::Destroying() {
  FreePages();
  TppCommunicator::Destroying();
}

void TppTextSearchPageList::Add(TppTextSearchPage* Page) {
  if (!Page) return;
  AddNotify(Page);
  // upper_bound puts a page after any page already held with the same or a lower PageNo. For
  // example, pages 1, 4, 7 plus page 5 gives index 2.
  const auto At = std::upper_bound(FPages.begin(), FPages.end(), Page->PageNo,
                                   [](int32_t No, const TppTextSearchPage* P) { return No < P->PageNo; });
  const int Index = static_cast<int>(At - FPages.begin());
  FPages.insert(At, Page);
  // The cursor's page index moves up by one when a page is inserted at or before it: cursor at 2
  // plus a page inserted at 1 gives 3. The -1 of no cursor is never raised, since Index is at
  // least 0.
  if (FCurrentPageIndex >= Index) ++FCurrentPageIndex;
}

TppTextSearchPage* TppTextSearchPageList::GetPage(int Index) const {
  return Index >= 0 && Index < Count() ? FPages[static_cast<size_t>(Index)] : nullptr;
}

void TppTextSearchPageList::FreePages() {
  TRestore Freeing(FFreeing, true);
  FCurrentPage = nullptr;
  while (!FPages.empty()) {
    TppTextSearchPage* P = FPages.back();
    FPages.pop_back();
    P->Free();
  }
}

// FreePages leaves the two indexes as they were, so Reset sets them to -1 as well.
void TppTextSearchPageList::Reset() {
  FreePages();
  FCurrentPage = nullptr;
  FCurrentOccurrenceIndex = -1;
  FCurrentPageIndex = -1;
}

TppTextSearchPage* TppTextSearchPageList::NextPage() {
  ++FCurrentPageIndex;
  if (FCurrentPageIndex < Count()) return GetPage(FCurrentPageIndex);
  // Past the end, the index is pulled back to the last page, so a following PriorPage steps to the
  // page before it.
  FCurrentPageIndex = Count() - 1;
  return nullptr;
}

TppTextSearchPage* TppTextSearchPageList::PriorPage() {
  --FCurrentPageIndex;
  if (FCurrentPageIndex >= 0) return GetPage(FCurrentPageIndex);
  // Before the start, the index goes to the last page; with an empty list this is -1.
  FCurrentPageIndex = Count() - 1;
  return nullptr;
}

TppTextSearchPage* TppTextSearchPageList::FirstPage() {
  if (FPages.empty()) return nullptr;
  FCurrentPageIndex = 0;
  return FPages.front();
}

TppTextSearchPage* TppTextSearchPageList::LastPage() {
  if (FPages.empty()) throw ESearchError(ppErrorText(ClassName(), "LastTextSearchPage", SppSearchPageListEmpty));
  FCurrentPageIndex = Count() - 1;
  return FPages.back();
}

TppTextSearchOccurrence* TppTextSearchPageList::CursorOccurrence() const {
  if (!FCurrentPage || FCurrentOccurrenceIndex < 0 || FCurrentOccurrenceIndex >= FCurrentPage->Count()) return nullptr;
  return FCurrentPage->GetOccurrence(FCurrentOccurrenceIndex);
}

TppTextSearchOccurrence* TppTextSearchPageList::FirstOccurrence() {
  FCurrentOccurrenceIndex = 0;
  FCurrentPage = FirstPage();
  return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::LastOccurrence() {
  FCurrentPage = LastPage();
  // A last page without hits gives hit index -1 and a null result.
  FCurrentOccurrenceIndex = FCurrentPage->Count() - 1;
  return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::NextOccurrence() {
  // From a fresh cursor (index -1, no page), the index becomes 0 and NextPage moves the page index
  // from -1 to 0, so the first call gives the first hit. Past a page's last hit, the cursor moves
  // to hit 0 of the next page; past the last page, both the page and the result are null.
  ++FCurrentOccurrenceIndex;
  if (!FCurrentPage) FCurrentPage = NextPage();
  if (FCurrentPage && FCurrentOccurrenceIndex > FCurrentPage->Count() - 1) {
    FCurrentPage = NextPage();
    FCurrentOccurrenceIndex = 0;
  }
  return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::PriorOccurrence() {
  --FCurrentOccurrenceIndex;
  // Stepping back from hit 0 goes to the last hit of the prior page. Before the first page,
  // PriorPage gives null, so the cursor has no page and the result is null.
  if (FCurrentOccurrenceIndex < 0) {
    FCurrentPage = PriorPage();
    FCurrentOccurrenceIndex = FCurrentPage ? FCurrentPage->Count() - 1 : 0;
  }
  return CursorOccurrence();
}

TppTextSearchOccurrence* TppTextSearchPageList::CurrentOccurrence() {
  if (!FCurrentPage) return FirstOccurrence();
  return CursorOccurrence();
}

TppTextSearchPage* TppTextSearchPageList::GotoPage(int32_t PageNo) {
  // IndexOfPage changes the page index only when some page has PageNo. Otherwise the cursor goes
  // to the page at the unchanged index (null for -1), still at hit 0.
  IndexOfPage(PageNo);
  FCurrentPage = GetPage(FCurrentPageIndex);
  FCurrentOccurrenceIndex = 0;
  return FCurrentPage;
}

int TppTextSearchPageList::IndexOfPage(int32_t PageNo) {
  for (int I = 0; I < Count(); ++I)
    if (FPages[static_cast<size_t>(I)]->PageNo == PageNo) return FCurrentPageIndex = I;
  return -1;
}

void TppTextSearchPageList::ResetSearchIndex(int N) {
  int Before = 0;
  // Counts the hits before each page: with counts 3, 0, 2 and N = 4, the third page is the first
  // where 3 + 2 > 4, so the cursor goes to page index 2, hit 1. A negative N, or one at or past
  // the total, reaches the throw.
  for (int I = 0; N >= 0 && I < Count(); ++I) {
    TppTextSearchPage* P = FPages[static_cast<size_t>(I)];
    if (Before + P->Count() > N) {
      FCurrentPage = P;
      FCurrentPageIndex = I;
      FCurrentOccurrenceIndex = N - Before;
      return;
    }
    Before += P->Count();
  }
  throw ESearchError(ppErrorText(ClassName(), "ResetSearchIndex", Format(SppSearchIndexNotFound, {N})));
}

int TppTextSearchPageList::OccurrenceNo(int32_t PageNo, int Index) const {
  int Before = 0;
  for (const TppTextSearchPage* P : FPages) {
    // Only the first page with PageNo is checked; an Index outside its hits gives -1 without
    // looking further.
    if (P->PageNo == PageNo) return Index >= 0 && Index < P->Count() ? Before + Index : -1;
    Before += P->Count();
  }
  return -1;
}

int32_t TppTextSearchPageList::PageNoOf(int N) const {
  for (const TppTextSearchPage* P : FPages) {
    // N is reduced by each page's count until it falls inside one: counts 3, 2 and N = 4 give the
    // second page (4 - 3 = 1).
    if (N >= 0 && N < P->Count()) return P->PageNo;
    N -= P->Count();
  }
  return -1;
}

int TppTextSearchPageList::TotalOccurrenceCount() const {
  int N = 0;
  for (const TppTextSearchPage* P : FPages) N += P->Count();
  return N;
}

int32_t TppTextSearchPageList::CurrentPageNo() const { return FCurrentPage ? FCurrentPage->PageNo : -1; }

int32_t TppTextSearchPageList::CurrentDrawCommandIndex() const {
  const TppTextSearchOccurrence* O = CursorOccurrence();
  return O ? O->DrawCommandIndex() : -1;
}

// The hits of the pages before the cursor's plus its index on its page, on the first page as on
// any other: hit numbers run 0, 1, 2... across pages.
int TppTextSearchPageList::CurrentOccurrenceNo() const {
  if (!CursorOccurrence()) return -1;
  int N = 0;
  for (const TppTextSearchPage* P : FPages) {
    if (P == FCurrentPage) break;
    N += P->Count();
  }
  return N + FCurrentOccurrenceIndex;
}

void TppTextSearchPageList::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCommunicator::Notify(Partner, Operation);
  if (Operation != ppopRemove || FFreeing) return;
  auto* P = dynamic_cast<TppTextSearchPage*>(Partner);
  auto It = std::find(FPages.begin(), FPages.end(), P);
  if (!P || It == FPages.end()) return;
  FPages.erase(It);
  // Losing the cursor page clears the whole cursor. Losing another page can shift the index of the
  // cursor's page, so that index is looked up again.
  if (FCurrentPage == P) {
    FCurrentPage = nullptr;
    FCurrentOccurrenceIndex = -1;
    FCurrentPageIndex = -1;
  } else if (FCurrentPage) {
    FCurrentPageIndex = static_cast<int>(std::find(FPages.begin(), FPages.end(), FCurrentPage) - FPages.begin());
  }
}
