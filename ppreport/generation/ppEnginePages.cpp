// TppEngine: which page comes next for a request and when the request is served, columns down
// the page, and the no-data rules.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/app/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppFormRegistry.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/generation/ppEngine.h"
#include "ppreport/generation/ppEngineBands.h"

namespace {
TppNoDataDialogShower& DialogShower() {
  static TppNoDataDialogShower Shower;
  return Shower;
}
TppNoDataDialogPreparer& DialogPreparer() {
  static TppNoDataDialogPreparer Preparer;
  return Preparer;
}

// The texts end in one period: a language module's text may bring its own.
std::string Sentence(std::string Text) {
  // "Column 3" becomes "Column 3.", while "Done." is left as it is, so a text never ends in two
  // periods.
  if (Text.empty() || Text.back() != '.') Text += '.';
  return Text;
}
}  // namespace

// The setters replace the function-local statics above; a default-constructed function object
// turns the call off, because each use is guarded by the object's truth test.
void SetNoDataDialogShower(TppNoDataDialogShower Shower) { DialogShower() = std::move(Shower); }
void SetNoDataDialogPreparer(TppNoDataDialogPreparer Preparer) { DialogPreparer() = std::move(Preparer); }

// ---- page selection

int TppEngine::ClampRequestedPage(int Page) const {
  if (FirstPassCompleted() && Page > AbsolutePageCount()) return AbsolutePageCount();
  return Page <= 0 ? 1 : Page;
}

void TppEngine::SetFirstPage() {
  // The cached count is refreshed first because the chosen page is capped at one past it.
  DoOnGetLastPageCached();
  int Page = 1;
  switch (FPageRequest->PageSetting()) {
    case psPageList:
      FPageListIndex = 0;
      if (NextPageInList())
        Page = FPageRequest->PageRequested();
      else
        SetDonePrinting(true);
      break;
    case psSinglePage:
      FPageRequest->SetPageRequested(ClampRequestedPage(FPageRequest->PageRequested()));
      Page = FPageRequest->PageRequested();
      break;
    // Before the first pass has finished, the end is unknown, so generation starts at the first
    // uncached page and runs forward to find it.
    case psLastPage: Page = FirstPassCompleted() ? AbsolutePageCount() : LastPageCached() + 1; break;
    case psPageRange:
      // From the range's first page: the pages before it only as far as none is cached. A range
      // past the end, once the end is known, has nothing to make.
      Page = std::max(FPageRequest->RangeFrom(), 1);
      if (FirstPassCompleted() && Page > AbsolutePageCount()) SetDonePrinting(true);
      break;
    default: Page = 1; break;  // all pages, the first page
  }
  // Pages are always generated in order from the last cached state.
  SetAbsolutePageNo(std::min(Page, LastPageCached() + 1));
}

void TppEngine::NextPage() {
  if (DonePrinting()) return;
  // While catching up, pages are stepped one by one through the cached state without consulting
  // the request.
  if (CatchingUp() && !LastBandGenerated()) {
    SetAbsolutePageNo(AbsolutePageNo() + 1);
    return;
  }
  FCatchUpTo = 0;
  int Page = AbsolutePageNo() + 1;
  switch (FPageRequest->PageSetting()) {
    case psPageList:
      if (NextPageInList())
        Page = FPageRequest->PageRequested();
      else
        SetDonePrinting(true);
      break;
    case psSinglePage:
      // A single page is done only once the requested page has been reached and drawn; until then
      // generation keeps aiming at the clamped request.
      if (AbsolutePageNo() >= FPageRequest->PageRequested() && DrawPage()) {
        SetDonePrinting(true);
      } else {
        FPageRequest->SetPageRequested(ClampRequestedPage(FPageRequest->PageRequested()));
        Page = FPageRequest->PageRequested();
      }
      break;
    case psFirstPage:
      if (AbsolutePageNo() > 0) SetDonePrinting(true);
      break;
    case psLastPage:
      // A report that learns its end only by reaching it counted its last page without drawing
      // it: that page is made again, drawn, rather than a page beyond the end.
      if (LastBandGenerated() && DrawPage())
        SetDonePrinting(true);
      else if (LastBandGenerated() && FirstPassCompleted())
        Page = AbsolutePageCount();
      break;
    case psPageRange:
      // Laid out to the range's last page and no further: the pages after it, and their events, are
      // not made. A range past the report's end ends with the report.
      if (LastBandGenerated() || (AbsolutePageNo() >= FPageRequest->RangeTo() && DrawPage())) SetDonePrinting(true);
      break;
    default:
      if (LastBandGenerated()) SetDonePrinting(true);
      break;
  }
  if (DonePrinting()) return;
  DoOnGetLastPageCached();
  // Generation never skips past the first uncached page. Example: with 5 pages cached and a target
  // of 9, the next page is 6 before the first pass completes and 5 after it.
  if (Page > LastPageCached() + 1) Page = FirstPassCompleted() ? LastPageCached() : LastPageCached() + 1;
  SetAbsolutePageNo(Page);
}

// PageRequested is overwritten even when the entry is unusable, so a caller that only probes the
// entry must restore it.
bool TppEngine::ReadPageListEntry() {
  TStringList* List = FPageRequest->PageList();
  const std::string Entry = Trim(List->Get(FPageListIndex));
  // Not a whole number: the conversion error passes out of Generate.
  FPageRequest->SetPageRequested(static_cast<int>(StrToInt(Entry)));
  const int Page = FPageRequest->PageRequested();
  return Page > 0 && !(FirstPassCompleted() && Page > AbsolutePageCount());
}

// Unusable entries are consumed one after another. Example: with 4 pages counted, an entry of "9"
// is returned usable but not consumed, so the next call reads it again, while an entry of "3" is
// consumed.
bool TppEngine::NextPageInList() {
  TStringList* List = FPageRequest->PageList();
  if (!List || FPageListIndex >= List->Count()) return false;
  bool Usable = false;
  while (FPageListIndex < List->Count() && !Usable) {
    Usable = ReadPageListEntry();
    // An entry beyond the next page to generate is kept: the pages up to it come first.
    if (!Usable || FPageRequest->PageRequested() <= AbsolutePageCount() + 1) ++FPageListIndex;
  }
  return Usable;
}

// Runs after a page is laid out and stops generation as soon as the request is met, without
// waiting for NextPage.
void TppEngine::CheckGenerationComplete() {
  if (CatchingUp()) return;  // the pages on the way are not what was asked for
  switch (FPageRequest->PageSetting()) {
    case psPageList: {
      TStringList* List = FPageRequest->PageList();
      const int Kept = FPageRequest->PageRequested();
      bool Left = false;
      // Probing moves FPageListIndex and overwrites PageRequested, so both are restored and the
      // list keeps its place. The request is done when no entry from the index onward is usable.
      for (int I = FPageListIndex; List && I < List->Count() && !Left; ++I) {
        const int Saved = FPageListIndex;
        FPageListIndex = I;
        Left = ReadPageListEntry();
        FPageListIndex = Saved;
      }
      FPageRequest->SetPageRequested(Kept);
      if (!Left) SetDonePrinting(true);
      break;
    }
    case psSinglePage:
      if (AbsolutePageNo() >= FPageRequest->PageRequested() && DrawPage()) SetDonePrinting(true);
      break;
    case psFirstPage:
      if (AbsolutePageNo() > 0 && DrawPage()) SetDonePrinting(true);
      break;
    case psPageRange:
      // A range also ends when the report's last page has been made, even if RangeTo lies beyond
      // it.
      if ((AbsolutePageNo() >= FPageRequest->RangeTo() && DrawPage()) ||
          (LastBandGenerated() && AbsolutePageNo() == AbsolutePageCount()))
        SetDonePrinting(true);
      break;
    default:
      if (LastBandGenerated() && DrawPage() && AbsolutePageNo() == AbsolutePageCount()) SetDonePrinting(true);
      break;
  }
}

// ---- columns down the page

void TppEngine::StartColumn() {
  // Title and summary are laid out without columns.
  if (EngineState() & (esPrintingTitle | esPrintingSummary)) return;
  TppCustomReport* R = CustomReport();
  // Column 0 means no column has started on this page yet, so the current top becomes the top for
  // every column on the page.
  if (CurrentColumn() == 0) FColumnStartPosition = PrintPosition().Top;
  if (CurrentColumn() >= R->Columns()) return;
  SetCurrentColumn(CurrentColumn() + 1);
  if (!PositionColumn() || FAllColumnsStarted) return;
  // Header generation moves the band-list cursor; it is saved here and restored below so the
  // interrupted band list resumes where it left off.
  const int L = FBandListIndex, B = FBandIndex;
  R->DoOnStartColumn();
  IncludePrintCondition(pcColumnHeader);
  FBandListIndex = blColumnHeader;
  SetPageStarted(false);
  GenerateBandList(blColumnHeader, 0, true);
  // Once every column has started, later calls skip the start-column event and the headers.
  if (CurrentColumn() == R->Columns()) FAllColumnsStarted = true;
  FBandListIndex = L;
  FBandIndex = B;
}

// Columns are 1-based. Without stored positions they sit side by side from the left margin: with a
// margin of 6350, a width of 50000 and column 3, the left edge is 106350.
bool TppEngine::PositionColumn() {
  TppCustomReport* R = CustomReport();
  TppPageDef* Def = Page()->PageDef();
  const int32_t W = R->mmColumnWidth();
  const int N = CurrentColumn();
  // The stored positions are microns.
  const TStringList& Positions = R->StoredColumnPositions();
  const bool HasPositions = Positions.Count() > 0;
  int32_t Left = Def->mmMarginLeft() + (N - 1) * W;
  if (HasPositions) {
    // A missing or non-numeric stored position raises a print error naming the column. Values are
    // parsed with English format settings whatever the locale, and the magnitude limit keeps the
    // rounded value within int32.
    if (Positions.Count() < N) R->PrintError(Sentence(FormatLanguageString(43, {std::to_string(N)})));
    double Value = 0;
    const std::string Text = Trim(Positions.Get(N - 1));
    if (!TryStrToFloat(Text, Value, EnglishFormatSettings()) || !std::isfinite(Value) || std::fabs(Value) > 2e9)
      R->PrintError(Sentence(FormatLanguageString(42, {std::to_string(N)})));
    else
      Left = static_cast<int32_t>(std::lround(Value));
  }
  const int32_t Right = Def->mmWidth() - Def->mmMarginRight();
  // Without stored positions, the whole column width must fit before the right margin; with them,
  // only the left edge must lie within it.
  const bool Fits = (HasPositions || Right >= Left + W) && (!HasPositions || Right >= Left);
  if (Fits) SetPrintPosition(Left, FColumnStartPosition, Right, FColumnStartPosition);
  return Fits;
}

void TppEngine::EndColumn() {
  TppCustomReport* R = CustomReport();
  FColumnComplete = true;
  const int Positions = R->StoredColumnPositions().Count();
  // With stored positions, the column equal to their count is the last, so no probe is made.
  const bool Last = CurrentColumn() > 0 && CurrentColumn() == Positions;
  bool NextFits = false;
  if (!Last) {
    // The probe moves both the current column and the print position; both are restored so the
    // footer is laid out in this column.
    const TRect Kept = PrintPosition();
    SetCurrentColumn(CurrentColumn() + 1);
    // A position that is not a number stops the run here too (the report's print error).
    NextFits = PositionColumn();
    SetCurrentColumn(CurrentColumn() - 1);
    SetPrintPosition(Kept.Left, Kept.Top, Kept.Right, Kept.Bottom);
  }
  TppBand* Detail = DetailBand();
  const bool DetailEmpty = !Detail || ppEngineBand::Count(*Detail) == 0;
  const bool TitleOrSummaryOnly = (EngineState() & (esPrintingTitle | esPrintingSummary)) && DetailEmpty;
  bool EndOfPage = CurrentColumn() == R->Columns() || (AllDataTraversed() && FBandListIndex > blGroupFooter) ||
                   !NextFits || (EngineState() & esSectionOpened) || TitleOrSummaryOnly;
  // A group header that closes a column forces a page end in two cases: its group breaks to a new
  // page but not to a new column, or it ran out of space with a page threshold set and no column
  // threshold.
  if (!EndOfPage && FCurrentBand && FCurrentBand->GetBandType() == btGroupHeader && FCurrentBand->GetGroup()) {
    TppGroup* G = FCurrentBand->GetGroup();
    EndOfPage = (G->NewPage() && !G->NewColumn()) ||
                (ppEngineBand::OutOfSpace(*FCurrentBand) && G->mmNewPageThreshold() != 0 && G->mmNewColumnThreshold() == 0);
  }
  if (EndOfPage) SaveStatesAtPageEnd();
  // When the calculations ran ahead of the layout, the engine steps back; a record advance stays
  // pending only if another column follows on this page.
  if (CalcsOutOfSync()) {
    StepBack();
    SetAdvanceRecordPending(NextFits);
  }
  if (!TitleOrSummaryOnly) {
    IncludePrintCondition(pcColumnFooter);
    const int L = FBandListIndex, B = FBandIndex;
    GenerateBandList(blColumnFooter, 0, false);
    FBandListIndex = L;
    FBandIndex = B;
    R->DoOnEndColumn();
    ExcludePrintCondition(pcColumnFooter);
  }
  if (EndOfPage) {
    TppPageDef* Def = Page()->PageDef();
    const TRect P = PrintPosition();
    // The print position is widened back to the full printable width before EndPage.
    SetPrintPosition(Def->mmMarginLeft(), P.Top, Def->mmMarginLeft() + Def->GetmmPrintableWidth(), P.Bottom);
    EndPage();
  }
}

// ---- no data

void TppEngine::HandleNoDataBlankPage() {
  TppCustomReport* R = CustomReport();
  // Ends generation at once with no further bands. The report's no-data event may change whether
  // the optional dialog is shown.
  if (!R->HasNoDataBehavior(ndBlankPage)) return;
  SetDonePrinting(true);
  SetLastBandGenerated(true);
  FMainReportStarted = false;
  TComponent* Dialog = R->HasNoDataBehavior(ndMessageDialog) ? CreateNoDataDialog() : nullptr;
  // Once the second pass has started, the dialog is not offered again.
  bool Show = !FStartOfSecondPassFired, Add = false;
  R->DoOnNoData(Dialog, Show, nullptr, Add);
  ShowNoDataDialog(Dialog, Show);
  // A two-pass report shows the dialog once.
  if (R->PassSetting() == psTwoPass) FStartOfSecondPassFired = true;
}

void TppEngine::ShowNoDataMessage() {
  TppCustomReport* R = CustomReport();
  // Any text left over from an earlier call is freed first.
  FreeAndNil(FNoDataText);
  if (!R->HasNoDataBehavior(ndBlankReport)) return;
  bool Add = false, Show = false;
  if (R->HasNoDataBehavior(ndMessageOnPage)) {
    FNoDataText = CreateNoDataText();
    Add = true;
  }
  TComponent* Dialog = nullptr;
  if (R->HasNoDataBehavior(ndMessageDialog)) {
    Dialog = CreateNoDataDialog();
    Show = !FStartOfSecondPassFired;
  }
  R->DoOnNoData(Dialog, Show, FNoDataText, Add);
  ShowNoDataDialog(Dialog, Show);
  if (!FNoDataText) return;
  // The event may turn Add off; a text that is not added is freed here.
  if (!Add) {
    FreeAndNil(FNoDataText);
    return;
  }
  FNoDataText->SetPage(Page());
  // Clearing the field keeps the next call's FreeAndNil from freeing a text that the page now
  // holds.
  FNoDataText = nullptr;  // the page owns it now
}

// The dialog is freed in every case, including when showing it throws, and the caller's pointer is
// left null.
void TppEngine::ShowNoDataDialog(TComponent*& Dialog, bool Show) {
  if (!Dialog) return;
  TppCustomReport* R = CustomReport();
  try {
    if (Show && DialogShower()) DialogShower()(*Dialog, *R);
  } catch (...) {
    FreeAndNil(Dialog);
    throw;
  }
  FreeAndNil(Dialog);
}

TComponent* TppEngine::CreateNoDataDialog() {
  // No form class registered for the role means no dialog. Otherwise the form is owned by
  // Application and freed again if the preparer throws.
  if (!GetFormClass(ppNoDataDialogRole)) return nullptr;
  TComponent* Dialog = CreateFormOfRole(ppNoDataDialogRole, Application);
  try {
    if (DialogPreparer()) DialogPreparer()(*Dialog, *CustomReport());
  } catch (...) {
    Dialog->Free();
    throw;
  }
  return Dialog;
}

TppDrawText* TppEngine::CreateNoDataText() {
  auto* Text = new TppDrawText(nullptr);
  Text->SetAutoSize(true);
  Text->Font()->SetName("Arial");
  Text->Font()->SetSize(12);
  Text->Font()->SetColor(clBlack);
  Text->SetIsMemo(false);
  Text->SetText(LanguageString(1034));
  Text->SetTransparent(true);
  Text->SetWordWrap(false);
  // The box size is fixed in screen pixels and converted to microns. It is centred in the
  // printable width and in SpaceUsed: with a width of 190000 and W of 29000, the left edge is
  // 80500.
  const int32_t H = ConvertToMicrons(utScreenPixels, ppVertical, nullptr, 18);
  const int32_t W = ConvertToMicrons(utScreenPixels, ppHorizontal, nullptr, 110);
  Text->SetHeight(H);
  Text->SetWidth(W);
  Text->SetLeft((Page()->PageDef()->GetmmPrintableWidth() - W) / 2);
  Text->SetTop((SpaceUsed() - H) / 2);
  return Text;
}
