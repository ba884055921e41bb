/*
 * The standard engine's search, cursor and highlight logic. Search clears the page list and runs
 * the base class's walk. SearchPage turns one page into a TppTextSearchPage through
 * BuildPageOccurrences, BuildSearchOccurrenceList and FindLineOccurrences, then adds it to
 * FPageList. The cursor methods move over FPageList and keep FCurrentOccurrence linked, so Notify
 * clears it when that occurrence is freed. HighlightCurrentDrawCommand turns the current hit, or
 * every hit of the page with ShowAll, into highlight commands and draws them.
 */
#include "ppreport/output/ppTextSearchEngine.h"

#include <algorithm>

#include "platform/classes/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/ppSearchConsts.h"
#include "ppreport/output/ppTextSearchHighlighter.h"
#include "ppreport/output/ppTextSearchPage.h"
#include "ppreport/output/ppTextSearchToolbox.h"

const TClassInfo& TppTextSearchEngine::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppTextSearchEngine>("TppTextSearchEngine", &TppTextSearchCustomEngine::StaticClassInfo());
  return Info;
}

// A single record pairing the class info, the description and a factory that makes an engine with
// the given owner; it is built on the first call and shared afterwards.
const TppTextSearchEngineClass& TppTextSearchEngine::EngineClass() {
  static const TppTextSearchEngineClass C{&StaticClassInfo(), Description(),
                                          [](TComponent* Owner) -> TppTextSearchCustomEngine* {
                                            return new TppTextSearchEngine(Owner);
                                          }};
  return C;
}

namespace {

// Formats class, operation and text through ppErrorText into an ESearchEngineError; it never
// returns, so callers use it as an early exit.
[[noreturn]] void Fail(const char* ClassName, const char* Operation, const std::string& Text) {
  throw ESearchEngineError(ppErrorText(ClassName, Operation, Text));
}

}  // namespace

TppTextSearchEngine::TppTextSearchEngine(TComponent* AOwner)
    : TppTextSearchCustomEngine(AOwner), FPageList(new TppTextSearchPageList(nullptr)) {}

TppTextSearchEngine::~TppTextSearchEngine() {
  BeforeDestruction();
  if (FPageList) FPageList->Free();
}

void TppTextSearchEngine::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  // The cursor is dropped before the base handles the removal, so the engine never keeps a pointer
  // to a freed occurrence.
  if (Operation == ppopRemove && Partner && Partner == FCurrentOccurrence) FCurrentOccurrence = nullptr;
  TppTextSearchCustomEngine::Notify(Partner, Operation);
}

// Unlinks the old occurrence and links the new one so its free reaches Notify; the same pointer
// returns early, so repeated calls add no extra links.
void TppTextSearchEngine::SetCurrentOccurrence(TppTextSearchOccurrence* Occurrence) {
  if (Occurrence == FCurrentOccurrence) return;
  if (FCurrentOccurrence) RemoveNotify(FCurrentOccurrence);
  FCurrentOccurrence = Occurrence;
  if (Occurrence) AddNotify(Occurrence);
}

// ---- what the cursor answers

int TppTextSearchEngine::GetCurrentPageNo() { return FPageList->CurrentPageNo(); }
int TppTextSearchEngine::GetOccurrenceCount() { return FPageList->TotalOccurrenceCount(); }
int TppTextSearchEngine::GetCurrentOccurrenceNo() { return FPageList->CurrentOccurrenceNo(); }
int TppTextSearchEngine::GetOccurrencePageNo(int N) { return FPageList->PageNoOf(N); }

TppTextSearchPage* TppTextSearchEngine::CurrentSearchPage() const {
  // -1 from the list means it has no cursor page.
  const int I = FPageList->CurrentPageIndex();
  return I == -1 ? nullptr : FPageList->GetPage(I);
}

bool TppTextSearchEngine::FirstOccurrence() {
  // Each cursor move runs its direction hook first, then reports whether the list yielded a hit.
  BeforeMoveBackward();
  SetCurrentOccurrence(FPageList->FirstOccurrence());
  return FCurrentOccurrence != nullptr;
}

bool TppTextSearchEngine::PriorOccurrence() {
  BeforeMoveBackward();
  SetCurrentOccurrence(FPageList->PriorOccurrence());
  return FCurrentOccurrence != nullptr;
}

bool TppTextSearchEngine::NextOccurrence() {
  BeforeMoveForward();
  SetCurrentOccurrence(FPageList->NextOccurrence());
  return FCurrentOccurrence != nullptr;
}

bool TppTextSearchEngine::LastOccurrence() {
  BeforeMoveForward();
  // An empty list has no last hit (the list itself raises for it).
  SetCurrentOccurrence(FPageList->Count() > 0 ? FPageList->LastOccurrence() : nullptr);
  return FCurrentOccurrence != nullptr;
}

TppTextSearchOccurrence* TppTextSearchEngine::GotoOccurrencePage(int PageNo) {
  // The hook follows the target's side of the cursor page: from page 5, PageNo 7 counts as
  // forward, while 3 or 5 count as backward. When GotoPage leaves no current page, the cursor is
  // cleared and null is returned.
  if (FPageList->CurrentPageNo() < PageNo) BeforeMoveForward();
  else BeforeMoveBackward();
  FPageList->GotoPage(PageNo);
  SetCurrentOccurrence(FPageList->CurrentPage() ? FPageList->CurrentOccurrence() : nullptr);
  return FCurrentOccurrence;
}

int TppTextSearchEngine::ResetSearchIndex(int N) {
  // The caller gets back the list's own current occurrence index after the reset.
  FPageList->ResetSearchIndex(N);
  return FPageList->CurrentOccurrenceIndex();
}

void TppTextSearchEngine::ResetSearch() {
  // The base reset runs first; the cursor is unlinked before the list resets, then text, goto page
  // and line height go back to their start values.
  TppTextSearchCustomEngine::ResetSearch();
  SetCurrentOccurrence(nullptr);
  FPageList->Reset();
  SetAllPagesSearched(false);
  SetSearchText({});
  SetGotoPageNo(-1);
  FLineHeight = 0;
}

// ---- searching

bool TppTextSearchEngine::Search(const std::string& Text) {
  // The base check raises ESearchEngineError without a viewer, before any state here is touched.
  TppTextSearchCustomEngine::Search(Text);
  SetSearchText(Text);
  SetCurrentOccurrence(nullptr);
  FPageList->Reset();
  // Recorded before the walk, which lets messages through. Example: From is 1 and the hits start
  // on 4; a viewer still on 1 goes to 4, but one the user moved to 2 stays there.
  const int From = ViewerPageNo();
  const bool Found = SearchReport();
  // A viewer the user moved while the search ran stays where the user put it.
  if (Found && MovesViewer() && Viewer() && ViewerPageNo() == From && From != GotoPageNo())
    Viewer()->GotoPage(GotoPageNo());
  return Found;
}

bool TppTextSearchEngine::SearchPage(TppPage* Page, const std::string& Text) {
  // The text is stored before the base call, so an error there leaves it set.
  SetSearchText(Text);
  TppTextSearchCustomEngine::SearchPage(Page, Text);
  if (!Page) Fail("TppSearchEngine", "Search", SppEngineNoPage);
  // A listed page returns True without a second search. A page without hits returns False and is
  // not listed, so a later call searches it again.
  if (FPageList->IndexOfPage(Page->AbsolutePageNo()) != -1) return true;
  TppTextSearchPage* Found = BuildPageOccurrences(Page, Text);
  if (!Found) return false;
  FPageList->Add(Found);
  SendResults();
  return true;
}

TppTextSearchPage* TppTextSearchEngine::BuildPageOccurrences(TppPage* Page, const std::string& Text) {
  // Owning the page through the deleter frees a partial result on a cancel or an exception.
  std::unique_ptr<TppTextSearchPage, TComponentDeleter> Result;
  TppOccurrenceList Scratch;
  // No messages are handled while a page is searched (it takes far less than a message round):
  // nothing can change the page or the search meanwhile.
  try {
    for (int I = 0; I < Page->GetDrawCommandCount() && !Cancelled(); ++I) {
      TppDrawCommand* Command = Page->GetDrawCommand(I);
      if (Command && TppTextSearchDrawCommandHighlightRegistry::HasHighlighter(*Command->ClassInfo())) {
        BuildSearchOccurrenceList(Command, I, Scratch, Text);
        // The search page is made only with the first hit. Listeners hear of it at that point and
        // again after each hit is added.
        if (!Scratch.empty() && !Result) {
          Result.reset(new TppTextSearchPage(nullptr));
          SendResults();
        }
        for (auto& Occurrence : Scratch) {
          Result->Add(Occurrence.release());
          SendResults();
        }
        Scratch.clear();
      }
    }
  } catch (const ESearchEngineError&) {
    return nullptr;  // the page counts as one without hits
  }
  // A cancel mid-page discards the hits found so far; the unique_ptr frees them.
  if (Cancelled() || !Result) return nullptr;
  Result->PageNo = Page->AbsolutePageNo();
  Result->SortOccurrences();
  return Result.release();
}

void TppTextSearchEngine::BuildSearchOccurrenceList(TppDrawCommand* Command, int Index, TppOccurrenceList& List,
                                                    const std::string& Text) {
  // Only TppDrawText and its descendants are searched. Any other command raises, which
  // BuildPageOccurrences catches and treats as a page without hits.
  auto* T = dynamic_cast<TppDrawText*>(Command);
  if (!T)
    Fail("TppDrawTextSearchEngine", "BuildSearchOccurrenceList",
         Format(SppEngineNotText, {Command ? Command->ClassName() : std::string("nil")}));
  // The line height places hits below a memo's first line; measured only when one is found there.
  FLineHeightKnown = false;
  if (T->IsMemo() && T->WrappedText()) {
    const std::vector<std::string> Lines = [&] {
      std::vector<std::string> L;
      for (int K = 0; K < T->WrappedText()->Count(); ++K) L.push_back(T->WrappedText()->Get(K));
      return L;
    }();
    for (size_t K = 0; K < Lines.size() && !Cancelled(); ++K)
      FindLineOccurrences(T, Index, Lines[K], Text, static_cast<int>(K) + 1, List);
  } else {
    FindLineOccurrences(T, Index, T->Text(), Text, 1, List);
  }
}

void TppTextSearchEngine::FindLineOccurrences(TppDrawText* Command, int Index, const std::string& Line,
                                              const std::string& Text, int LineNo, TppOccurrenceList& List) {
  // FindText reports a 1-based Position, with 0 for no match, and the match's Length.
  TppTextSearchToolbox& Toolbox = TppTextSearchToolboxRegistry::ToolboxClass();
  // Taken before messages are processed: the command may go with the page on screen.
  const int32_t Top = Command->Top(), Left = Command->Left();
  std::string_view Rest = Line;
  int32_t Position = 0, Length = 0;
  Toolbox.FindText(Rest, Text, CaseSensitive(), WholeWord(), Position, &Length);
  int N = 0;
  while (Position > 0 && !Cancelled()) {
    ++N;
    if (LineNo > 1 && !FLineHeightKnown) {
      FLineHeight = Toolbox.CalculateLineHeight(*Command, Canvas(), ScaleY());
      FLineHeightKnown = true;
    }
    std::unique_ptr<TppTextSearchOccurrence, TComponentDeleter> O(new TppTextSearchOccurrence(nullptr));
    O->SetDrawCommandIndex(Index);
    O->SetOrdinalInLine(N);
    O->TextLineNo = LineNo;
    O->SortTop = Top + (LineNo - 1) * (LineNo > 1 ? FLineHeight : 0);
    O->SortLeft = Left + N;
    List.push_back(std::move(O));
    // The match may differ in length from the search text (case folding): cut by its own length.
    Rest.remove_prefix(static_cast<size_t>(Position - 1 + std::max(Length, 1)));
    Toolbox.FindText(Rest, Text, CaseSensitive(), WholeWord(), Position, &Length);
  }
}

// ---- highlighting

void TppTextSearchEngine::HighlightCurrentDrawCommand(TppPage* Page) {
  // The base part runs first; the page check follows.
  TppTextSearchCustomEngine::HighlightCurrentDrawCommand(Page);
  if (!Page)
    throw ESearchHighlightError(ppErrorText("TppSearchPreview", "HighlightCurrentDrawCommand", SppEngineHighlightNoPage));
  const int PageNo = Page->AbsolutePageNo();
  if (FPageList->IndexOfPage(PageNo) != -1) {
    if (ShowAll()) {
      // Moves the cursor onto this page and sets it at the page's hit. The whole-page pass then
      // walks the cursor forward, and the second GotoPage puts it back.
      if (FPageList->CurrentPageNo() != PageNo) FPageList->GotoPage(PageNo);
      if (!Cancelled()) SetCurrentOccurrence(FPageList->GotoPage(PageNo) ? FPageList->CurrentOccurrence() : nullptr);
      if (!Cancelled()) CreateEntirePageHighlights(Page);
      if (!Cancelled()) SetCurrentOccurrence(FPageList->GotoPage(PageNo) ? FPageList->CurrentOccurrence() : nullptr);
    } else {
      CreateSingleHighlight(Page);
    }
    if (!Cancelled()) DrawHighlights(Page);
  }
  // A cancel at any step drops whatever highlights were made so far.
  if (Cancelled()) ClearHighlights();
}

void TppTextSearchEngine::CreateEntirePageHighlights(TppPage* Page) {
  TppTextSearchPage* SearchPage = FPageList->CurrentPage();
  const int Count = SearchPage ? SearchPage->Count() : 0;
  // At most the page's hit count is visited. When no hit follows, the cursor falls back to the
  // last occurrence, so it stays set through the loop.
  for (int K = 0; K < Count && !Cancelled() && FCurrentOccurrence; ++K) {
    const int Index = FCurrentOccurrence->DrawCommandIndex();
    // An index outside the page's commands means the listed hits and the page disagree.
    if (Index < 0 || Index >= Page->GetDrawCommandCount())
      Fail("TppTextSearchEngine", "CreateEntirePageHighlights", SppEngineOutOfSync);
    CreateHighlightDrawCommand(Page->GetDrawCommand(Index), FCurrentOccurrence);
    TppTextSearchOccurrence* Next = FPageList->NextOccurrence();
    SetCurrentOccurrence(Next ? Next : FPageList->LastOccurrence());
  }
}

void TppTextSearchEngine::CreateSingleHighlight(TppPage* Page) {
  // Each missing piece (page, occurrence, index) raises its own message before the hook runs and
  // the highlight is made.
  if (!Page) Fail("TppTextSearchEngine", "CreateSingleHighlight", SppEngineSingleNoPage);
  if (!FCurrentOccurrence) Fail("TppTextSearchEngine", "CreateSingleHighlight", SppEngineSingleNoOccurrence);
  const int Index = FCurrentOccurrence->DrawCommandIndex();
  if (Index == -1) Fail("TppTextSearchEngine", "CreateSingleHighlight", SppEngineSingleNoIndex);
  // An index beyond the page's commands is the same fault as in the whole-page case.
  if (Index < 0 || Index >= Page->GetDrawCommandCount())
    Fail("TppTextSearchEngine", "CreateSingleHighlight", SppEngineOutOfSync);
  TppDrawCommand* Command = Page->GetDrawCommand(Index);
  BeforeCreateSingleHighlight(Command, FCurrentOccurrence);
  CreateHighlightDrawCommand(Command, FCurrentOccurrence);
}
