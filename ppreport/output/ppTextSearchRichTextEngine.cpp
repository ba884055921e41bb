/*
 * Extends the text search engine to rich-text draw commands while still passing plain text
 * commands to the base engine. A rich-text command's stream is loaded into one rich edit held by
 * the engine and searched with the registered toolbox, which yields one occurrence per hit. Each
 * command's hits get sort positions that keep them in found order and spread them over the
 * command's height. The erase methods paint rich-text hits plain again on the viewer's page, and
 * they refresh the page instead when erasing fails.
 */
#include "ppreport/output/ppTextSearchRichTextEngine.h"

#include <mutex>
#include <string_view>

#include "platform/richtext/RichTextLock.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Win1252.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"
#include "ppreport/output/ppSearchConsts.h"
#include "ppreport/output/ppTextSearchHighlighter.h"
#include "ppreport/output/ppTextSearchOccurrence.h"
#include "ppreport/output/ppTextSearchPage.h"
#include "ppreport/output/ppTextSearchToolbox.h"

const TClassInfo& TppTextSearchRichTextEngine::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppTextSearchRichTextEngine>("TppTextSearchRichTextEngine", &TppTextSearchEngine::StaticClassInfo());
  return Info;
}

// Built once on first call, this record gives the registry this class, its description and a
// factory that makes the engine with the given Owner.
const TppTextSearchEngineClass& TppTextSearchRichTextEngine::EngineClass() {
  static const TppTextSearchEngineClass C{&StaticClassInfo(), Description(),
                                          [](TComponent* Owner) -> TppTextSearchCustomEngine* {
                                            return new TppTextSearchRichTextEngine(Owner);
                                          }};
  return C;
}

TppTextSearchRichTextEngine::TppTextSearchRichTextEngine(TComponent* AOwner) : TppTextSearchEngine(AOwner) {}

TppTextSearchRichTextEngine::~TppTextSearchRichTextEngine() { BeforeDestruction(); }

void TppTextSearchRichTextEngine::BuildSearchOccurrenceList(TppDrawCommand* Command, int Index,
                                                            TppOccurrenceList& List, const std::string& Text) {
  // Commands that are neither plain nor rich text yield no hits.
  if (dynamic_cast<TppDrawText*>(Command)) TppTextSearchEngine::BuildSearchOccurrenceList(Command, Index, List, Text);
  else if (auto* Rich = dynamic_cast<TppDrawRichText*>(Command)) BuildRichTextSearchOccurrenceList(*Rich, Index, List, Text);
}

void TppTextSearchRichTextEngine::BuildRichTextSearchOccurrenceList(TppDrawRichText& Command, int Index,
                                                                    TppOccurrenceList& List, const std::string& Text) {
  // Taken before messages are processed: the command may go with the page on screen.
  const int32_t EndCharPos = Command.EndCharPos(), Top = Command.Top(), Left = Command.Left(),
                Height = Command.Height();
  int32_t Start = Command.StartCharPos();
  // A range of one character or none is not searched.
  if (EndCharPos - Start <= 1) return;
  {
    // RichTextLock guards both creating FRichEdit on first use and loading this command's bytes
    // into it.
    std::lock_guard<TCriticalSection> Lock(RichTextLock());
    if (!FRichEdit) FRichEdit = CreateRichEdit();
    const auto& Bytes = Command.RichTextStream().Bytes();
    FRichEdit->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
  }
  const uint32_t Options = (WholeWord() ? stWholeWord : 0) | (CaseSensitive() ? stMatchCase : 0);
  // This is the text's length in UTF-16 units, used to start the next search just after a hit:
  // "für" is four bytes in UTF-8 but three units.
  const int32_t TextLength = static_cast<int32_t>(Utf8ToUtf16(Text).size());
  TppTextSearchToolbox& Toolbox = TppTextSearchToolboxRegistry::ToolboxClass();
  // First marks where this command's hits begin in List, which may already hold those of earlier
  // commands.
  const size_t First = List.size();
  int32_t Position = Toolbox.FindRichText(*FRichEdit, Text, Options, EndCharPos - Start, Start);
  int N = 0;
  // Each next search runs from the end of the last hit to EndCharPos, so hits never overlap.
  // Cancelled stops the loop between hits and keeps those already found.
  while (Position != -1 && !Cancelled()) {
    // The occurrence is held by a unique_ptr with TComponentDeleter until it is moved into List,
    // so it is freed if anything before that throws.
    std::unique_ptr<TppTextSearchOccurrence, TComponentDeleter> O(new TppTextSearchOccurrence(nullptr));
    O->TextLineNo = 0;
    O->SetOrdinalInLine(N);
    O->RichTextPosition = Position;
    O->SetDrawCommandIndex(Index);
    O->SortTop = Top;
    // SortLeft counts up from Left + 1, so hits with the same SortTop sort in found order: Left
    // 1000 gives 1001, 1002, 1003.
    O->SortLeft = Left + N + 1;
    List.push_back(std::move(O));
    ++N;
    Start = Position + TextLength;
    Position = Toolbox.FindRichText(*FRichEdit, Text, Options, EndCharPos - Start, Start);
    // The page-results event is sent after every hit and once more after the loop, so a command
    // without hits still sends one.
    SendEventNotify(this, ciSearchEnginePageResults, nullptr);
  }
  SendEventNotify(this, ciSearchEnginePageResults, nullptr);
  // Spread over this command's hits only: those of earlier commands keep their places.
  TppOccurrenceList Own;
  for (size_t K = First; K < List.size(); ++K) Own.push_back(std::move(List[K]));
  SpreadOccurrenceTops(Own, Top, Height);
  for (size_t K = First; K < List.size(); ++K) List[K] = std::move(Own[K - First]);
}

void TppTextSearchRichTextEngine::SpreadOccurrenceTops(TppOccurrenceList& List, int32_t Top, int32_t Height) {
  const int Count = static_cast<int>(List.size());
  if (Count < 2 || Cancelled()) return;
  const int32_t Step = Height / Count;
  // The step is an integer: Top 5000, Height 3000 and 4 hits give Step 750 and tops 5000, 5750,
  // 6500, 7250. A single hit keeps its Top, and a cancelled search leaves the tops unchanged.
  for (int I = 0; I < Count; ++I) List[static_cast<size_t>(I)]->SortTop = Top + Step * I;
}

// ---- erasing rich text highlights

void TppTextSearchRichTextEngine::EraseHighlight(TppDrawCommand* Command, TppTextSearchOccurrence* Occurrence) {
  TppTextSearchDrawCommandHighlighter& H = PreparedHighlighter(*Command);
  // A highlighter failure is rethrown as ESearchEngineError, carrying the command's class name and
  // the highlighter's message.
  try {
    H.EraseHighlight(Command, Occurrence, SearchText(), Canvas());
  } catch (const ERichTextHighlightError& E) {
    throw ESearchEngineError(ppErrorText("TppCustomSearchEngine", "CreateHighlightDrawCommand",
                                         Format(SppEngineHighlightNotErased, {Command->ClassName(), E.Message()})));
  }
}

// The hit the cursor leaves is painted plain again. Hit 0 is a hit too: only a cursor without one
// (-1) has nothing to erase.
void TppTextSearchRichTextEngine::EraseCurrentRichTextHighlight() {
  // With ShowAll, ClearHighlights erases every hit instead. Without a viewer or a current
  // occurrence, there is nothing shown to erase.
  if (ShowAll() || GetCurrentOccurrenceNo() < 0 || !Viewer() || !CurrentOccurrence()) return;
  TppPage* Page = ViewerPage();
  const int Index = CurrentOccurrence()->DrawCommandIndex();
  // A DrawCommandIndex outside the page's commands is left alone, as is a command that is not rich
  // text.
  if (!Page || Index < 0 || Index >= Page->GetDrawCommandCount()) return;
  TppDrawCommand* Command = Page->GetDrawCommand(Index);
  if (!dynamic_cast<TppDrawRichText*>(Command) || CurrentOccurrence()->SavedBackColor == -1) return;
  try {
    EraseHighlight(Command, CurrentOccurrence());
  } catch (const ESearchError&) {
    RefreshViewerPage();  // the page made afresh shows no highlight
  }
}

void TppTextSearchRichTextEngine::ClearHighlights() {
  TppTextSearchEngine::ClearHighlights();
  TppPage* Page = ViewerPage();
  TppTextSearchPage* SearchPage = CurrentSearchPage();
  // The base class's clearing always runs first; the rest acts only when the viewer shows the
  // report page this search page belongs to.
  if (!Viewer() || !Page || !SearchPage || SearchPage->PageNo != Page->AbsolutePageNo()) return;
  // Without ShowAll only the cursor hit is highlighted, so only that hit is erased.
  if (!ShowAll()) {
    EraseCurrentRichTextHighlight();
    return;
  }
  // The try wraps the whole loop, so the first failure ends it and the page is refreshed instead.
  try {
    for (int I = 0; I < SearchPage->Count(); ++I) {
      TppTextSearchOccurrence* O = SearchPage->GetOccurrence(I);
      const int Index = O->DrawCommandIndex();
      if (Index < 0 || Index >= Page->GetDrawCommandCount()) continue;
      TppDrawCommand* Command = Page->GetDrawCommand(Index);
      if (dynamic_cast<TppDrawRichText*>(Command) && O->SavedBackColor != -1) EraseHighlight(Command, O);
    }
  } catch (const ESearchError&) {
    RefreshViewerPage();
  }
}
