/*
 * Builds the search panel's controls on the toolbar and routes them into TppCustomSearchPreview:
 * the edit box and buttons call PerformSearchAction, and ReadControls copies the box text and the
 * option ticks into the plug-in's own settings. The base class calls the overrides here (Find,
 * ClearSearch, SetBusy, HeldActionChanged, UpdateStatus) as a search runs, and these enable the
 * buttons and rewrite the status bar. Each control pointer and the menu stay null until
 * CreateControls gets a toolbar, so most methods check them before use. The options menu's action
 * index equals the so* value, and Option, SyncMenu and WriteHitText rely on that.
 */
#include "ppreport/output/forms/ppTextSearchPreview.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/output/forms/ppTextSearchPreviewIcons.h"
#include "ppreport/output/ppTextSearchCustomEngine.h"

const TClassInfo& TppTextSearchPreview::StaticClassInfo() {
  static const TClassInfo Info =
      TClassDef<TppTextSearchPreview>("TppTextSearchPreview", &TppCustomSearchPreview::StaticClassInfo());
  return Info;
}

namespace {
// The options' captions, a separator in the middle.
constexpr std::array<int, 6> OptionTexts = {1062, 1063, 1064, 0, 1057, 1056};

// The text the search box starts with. Reports keep their default text; the one that earlier
// versions stored as everyone's default shows as today's, in the user's language.
std::string BoxText(const TppTextSearchSettings& Settings) {
  return Settings.DefaultString() == "<FindText>" ? LanguageString(1069) : Settings.DefaultString();
}
}  // namespace

TppTextSearchPreview::TppTextSearchPreview(TComponent* AOwner) : TppCustomSearchPreview(AOwner) {}

void TppTextSearchPreview::CreateControls(TWinControl* Toolbar) {
  TppCustomSearchPreview::CreateControls(Toolbar);
  // The base class's CreateControls runs even without a toolbar; with none, nothing is made and
  // every control pointer stays null.
  if (!Toolbar) return;
  SearchEdit = new TEdit(Toolbar);
  SearchEdit->SetParent(Toolbar);
  SearchEdit->SetWidth(115);
  SearchEdit->SetTabStop(false);
  SearchEdit->SetTag(101);
  SearchEdit->SetText(BoxText(*FTextSearchSettings));
  // Enter starts a find through SearchKeyDown; every other key goes on to the preview's key
  // handler.
  SearchEdit->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { SearchKeyDown(S, K, Sh); };
  // Each hit button starts disabled until UpdateButtons finds a hit to step to, and a click runs
  // its own sa* action.
  auto HitButton = [&](TPixelImage Glyph, int Tag, int Action) {
    auto* B = new TSpeedButton(Toolbar);
    B->SetParent(Toolbar);
    B->SetFlat(true);
    B->SetGlyph(Glyph);
    B->SetLayout(blGlyphLeft);
    B->SetNumGlyphs(2);
    B->SetEnabled(false);
    B->SetBounds(0, 0, 23, 22);
    B->SetTag(Tag);
    B->OnClick = [this, Action](TObject*) { PerformSearchAction(Action); };
    return B;
  };
  FirstButton = HitButton(TppMetaBitmap::CreateGlyph<TppFirstSearchOccurrenceIcon>(), 102, saFirst);
  PriorButton = HitButton(TppMetaBitmap::CreateGlyph<TppPriorSearchOccurrenceIcon>(), 103, saPrior);
  NextButton = HitButton(TppMetaBitmap::CreateGlyph<TppNextSearchOccurrenceIcon>(), 104, saNext);
  LastButton = HitButton(TppMetaBitmap::CreateGlyph<TppLastSearchOccurrenceIcon>(), 105, saLast);
  auto PushButton = [&](int Tag) {
    auto* B = new TButton(Toolbar);
    B->SetParent(Toolbar);
    B->SetBounds(0, 0, 55, 23);
    B->SetTabStop(false);
    B->SetTag(Tag);
    // Keys typed while a push button has focus go to the preview's handler when one is set.
    B->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) {
      if (FKeyDownHandler) FKeyDownHandler(S, K, Sh);
    };
    return B;
  };
  FindButton = PushButton(106);
  // An exception from the find goes to the application's exception handling instead of leaving the
  // click; with no Application it is dropped.
  FindButton->OnClick = [this](TObject*) {
    try {
      PerformSearchAction(saFind);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  };
  DoneButton = PushButton(107);
  // Done starts disabled because there is nothing to cancel, clear or drop until Find,
  // ClearSearch, UpdateButtons or a held action changes that.
  DoneButton->SetEnabled(false);
  DoneButton->OnClick = [this](TObject*) { DoneClick(); };
  FOptionsMenu = CreateOptionsMenu(Toolbar);
  LoadTexts();
  SyncMenu();
}

QMenu* TppTextSearchPreview::CreateOptionsMenu(TWinControl* Owner) {
  QWidget* Panel = Owner->Widget();
  auto* Menu = new QMenu(Panel);
  // addSeparator also adds an entry to actions(), so the separator takes index 3 and every
  // action's index matches its so* value.
  for (int I = 0; I < static_cast<int>(OptionTexts.size()); ++I) {
    if (I == soSeparator) {
      Menu->addSeparator();
      continue;
    }
    QAction* Item = Menu->addAction(QString());
    Item->setCheckable(true);
    // By the time triggered fires, the checkable item has already toggled its own tick.
    QObject::connect(Item, &QAction::triggered, Menu, [this, I] { OptionClicked(I); });
  }
  // Auto pop-up: a right click anywhere on the panel.
  Panel->setContextMenuPolicy(Qt::CustomContextMenu);
  // The pop-up opens where the right click landed, mapped from panel coordinates to screen
  // coordinates.
  QObject::connect(Panel, &QWidget::customContextMenuRequested, Menu,
                   [Menu, Panel](const QPoint& At) { Menu->popup(Panel->mapToGlobal(At)); });
  return Menu;
}

QMenu* TppTextSearchPreview::OptionsMenu() const { return FOptionsMenu; }

QAction* TppTextSearchPreview::Option(int Index) const {
  // Returns null when there is no menu or the index is out of range; callers test the result.
  if (!FOptionsMenu || Index < 0 || Index >= FOptionsMenu->actions().size()) return nullptr;
  return FOptionsMenu->actions()[Index];
}

bool TppTextSearchPreview::OptionChecked(int Index) const {
  const QAction* Item = Option(Index);
  return Item && Item->isChecked();
}

void TppTextSearchPreview::SetKeyDownHandler(TppSearchKeyDownHandler Handler) {
  TppCustomSearchPreview::SetKeyDownHandler(std::move(Handler));
}

// Enter searches with the box's text as it stands; other keys go to the preview.
void TppTextSearchPreview::SearchKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    // Setting Key to 0 consumes Enter, so the edit does no further handling of it.
    Key = 0;
    // The find reads the box when it runs (a search running now ends first).
    FOptionsChanged = true;
    PerformSearchAction(saFind);
    return;
  }
  if (FKeyDownHandler) FKeyDownHandler(Sender, Key, Shift);
}

// What the done button does follows the busy state, never its caption: a caption is a language
// string and changes with the language.
void TppTextSearchPreview::DoneClick() {
  if (FBusy) {
    // Taken while a find runs, whose action holds the counter.
    ++FActionCount;
    // The counter is raised only for the cancel, and TFinally lowers it again even if the cancel
    // throws.
    auto Back = TFinally([this] { --FActionCount; });
    PerformSearchAction(saCancel);
  } else if (ActionHeld()) {
    // Nothing has been searched yet: the waiting search is dropped.
    SetHeldAction(-1);
  } else {
    PerformSearchAction(saClear);
  }
}

// The menu has inverted the item's tick already.
void TppTextSearchPreview::OptionClicked(int Index) {
  // The two start options always end up opposite. For example, ticking soFromFirstPage unticks
  // soFromCurrentPage, and unticking it ticks soFromCurrentPage.
  if (Index == soFromFirstPage || Index == soFromCurrentPage)
    if (QAction* Other = Option(Index == soFromFirstPage ? soFromCurrentPage : soFromFirstPage))
      Other->setChecked(!OptionChecked(Index));
  // The change is only marked here and Find is enabled; no search starts until the user asks for
  // one.
  FOptionsChanged = true;
  if (FindButton) FindButton->SetEnabled(true);
}

void TppTextSearchPreview::SyncMenu() {
  if (!FOptionsMenu) return;
  const std::pair<int, bool> Ticks[] = {{soShowAll, FTextSearchSettings->ShowAll()},
                                        {soCaseSensitive, FTextSearchSettings->CaseSensitive()},
                                        {soWholeWord, FTextSearchSettings->WholeWord()},
                                        {soFromCurrentPage, FTextSearchSettings->SearchFromCurrentPage()},
                                        {soFromFirstPage, !FTextSearchSettings->SearchFromCurrentPage()}};
  // Both start options come from one setting, so exactly one of them is ticked.
  for (const auto& [Index, Checked] : Ticks) Option(Index)->setChecked(Checked);
}

void TppTextSearchPreview::ReadControls() {
  if (FOptionsMenu) {
    FTextSearchSettings->SetShowAll(OptionChecked(soShowAll));
    FTextSearchSettings->SetCaseSensitive(OptionChecked(soCaseSensitive));
    FTextSearchSettings->SetWholeWord(OptionChecked(soWholeWord));
    // Only soFromCurrentPage is read, because soFromFirstPage is always its opposite.
    FTextSearchSettings->SetSearchFromCurrentPage(OptionChecked(soFromCurrentPage));
  }
  if (!SearchEdit) return;
  // The box text becomes both the stored default and the text that NeedsNewSearch compares
  // against.
  FTextSearchSettings->SetDefaultString(SearchEdit->Text());
  FSearchText = SearchEdit->Text();
}

void TppTextSearchPreview::BeforePreview() {
  TppCustomSearchPreview::BeforePreview();
  if (SearchEdit) SearchEdit->SetText(BoxText(*FTextSearchSettings));
  SyncMenu();
}

void TppTextSearchPreview::AfterPreview() {
  TppCustomSearchPreview::AfterPreview();
  if (DoneButton) DoneButton->SetEnabled(false);
  // When the preview ends, the box and the ticks are saved into the settings and the status is
  // redrawn from them.
  ReadControls();
  UpdateStatus();
}

bool TppTextSearchPreview::Find() {
  // Done is enabled as soon as a find begins, so the search can be cancelled or cleared.
  if (DoneButton) DoneButton->SetEnabled(true);
  return TppCustomSearchPreview::Find();
}

void TppTextSearchPreview::ClearSearch() {
  TppCustomSearchPreview::ClearSearch();
  if (DoneButton) DoneButton->SetEnabled(false);
}

void TppTextSearchPreview::EnableSearch() {
  TppCustomSearchPreview::EnableSearch();
  if (SearchEdit) SearchEdit->SetEnabled(true);
  if (FindButton) FindButton->SetEnabled(true);
}

void TppTextSearchPreview::HandleSearchError() {
  TppCustomSearchPreview::HandleSearchError();
  // After an error, the box shows FSearchText again, which is the last text ReadControls took from
  // it.
  if (SearchEdit) SearchEdit->SetText(FSearchText);
}

bool TppTextSearchPreview::NeedsNewSearch() {
  // Besides the base class's reasons, any edit of the box since the last read calls for a new
  // search.
  return TppCustomSearchPreview::NeedsNewSearch() || (SearchEdit && SearchEdit->Text() != FSearchText);
}

void TppTextSearchPreview::SetBusy(bool Busy) {
  TppCustomSearchPreview::SetBusy(Busy);
  // Changing the busy state switches Done's caption and hint between the cancel strings and the
  // done strings.
  ShowDoneCaption();
}

void TppTextSearchPreview::ShowDoneCaption() {
  if (!DoneButton) return;
  DoneButton->SetCaption(LanguageString(DoneCancels() ? 5 : 1046));
  DoneButton->SetHint(LanguageString(DoneCancels() ? 5 : 1049));
}

void TppTextSearchPreview::HeldActionChanged() {
  ShowDoneCaption();
  UpdateButtons();
  // The status text is rewritten only while the panel shows.
  if (FPanelVisible) WriteHitText();
}

void TppTextSearchPreview::LoadTexts() {
  if (SearchEdit) SearchEdit->SetHint(LanguageString(1052));
  const std::pair<TSpeedButton*, int> Hints[] = {
      {FirstButton, 1058}, {PriorButton, 1061}, {NextButton, 1060}, {LastButton, 1059}};
  for (const auto& [B, Id] : Hints)
    if (B) B->SetHint(LanguageString(Id));
  if (FindButton) {
    FindButton->SetCaption(LanguageString(1072));
    FindButton->SetHint(LanguageString(1053));
  }
  ShowDoneCaption();
  // The zero entry, the separator, gets no text.
  for (int I = 0; I < static_cast<int>(OptionTexts.size()); ++I)
    if (QAction* Item = Option(I); Item && OptionTexts[static_cast<size_t>(I)])
      Item->setText(QString::fromStdString(LanguageString(OptionTexts[static_cast<size_t>(I)])));
}

void TppTextSearchPreview::LanguageChanged() {
  LoadTexts();
  UpdateStatus();
}

void TppTextSearchPreview::ArrangeHorizontally() {
  if (!SearchEdit || !FToolbar) return;
  // In a row, the edit sits at (2,2) and each control starts 5 pixels right of the one before. For
  // example, a 115-wide edit puts First at 122, and a 23-wide First puts Prior at 150.
  SearchEdit->SetLeft(2);
  SearchEdit->SetTop(2);
  TControl* Previous = SearchEdit;
  for (TControl* C : std::initializer_list<TControl*>{FirstButton, PriorButton, NextButton, LastButton, FindButton,
                                                      DoneButton}) {
    C->SetLeft(Previous->Left() + Previous->Width() + 5);
    C->SetTop(2);
    Previous = C;
  }
  // The toolbar is cut to end at Done's right edge, and that width is what the preview then reads.
  FToolbar->SetWidth(DoneButton->Left() + DoneButton->Width());
  FToolbarWidth = FToolbar->Width();
}

void TppTextSearchPreview::ArrangeVertically() {
  if (!SearchEdit) return;
  SearchEdit->SetLeft(5);
  SearchEdit->SetTop(5);
  // Three rows: the box, then the hit buttons 2 pixels below it, then Find and Done 2 pixels below
  // those; the hit buttons are 7, 10 and 7 pixels apart.
  const int HitTop = SearchEdit->Top() + SearchEdit->Height() + 2;
  FirstButton->SetBounds(5, HitTop, FirstButton->Width(), FirstButton->Height());
  PriorButton->SetBounds(FirstButton->Left() + FirstButton->Width() + 7, HitTop, PriorButton->Width(),
                         PriorButton->Height());
  NextButton->SetBounds(PriorButton->Left() + PriorButton->Width() + 10, HitTop, NextButton->Width(),
                        NextButton->Height());
  LastButton->SetBounds(NextButton->Left() + NextButton->Width() + 7, HitTop, LastButton->Width(),
                        LastButton->Height());
  TBitmap Scratch;
  // A caption is measured in its button's own font on a scratch bitmap, with 10 pixels of margin
  // added.
  auto CaptionWidth = [&Scratch](TButton* B) {
    Scratch.Canvas().Font().Assign(B->Font());
    return Scratch.Canvas().TextWidth(B->Caption()) + 10;
  };
  const int ButtonTop = HitTop + FirstButton->Height() + 2;
  // Find is at least 55 wide and Done at least as wide as Find. For example, a Done caption
  // measuring 70 gives Done a width of 80 when Find is 55.
  const int FindWidth = std::max(55, CaptionWidth(FindButton));
  FindButton->SetBounds(5, ButtonTop, FindWidth, FindButton->Height());
  DoneButton->SetBounds(FindButton->Left() + FindWidth + 6, ButtonTop, std::max(FindWidth, CaptionWidth(DoneButton)),
                        DoneButton->Height());
  // The width includes a 5-pixel right margin; unlike the row layout, the toolbar itself is not
  // resized here.
  FToolbarWidth = DoneButton->Left() + DoneButton->Width() + 5;
}

// ---- the status bar

void TppTextSearchPreview::UpdateStatus() {
  TppCustomSearchPreview::UpdateStatus();
  UpdateButtons();
  WriteHitText();
}

void TppTextSearchPreview::StatusChange() {
  TppCustomSearchPreview::StatusChange();
  if (FPanelVisible) WriteHitText();
}

void TppTextSearchPreview::UpdateButtons() {
  if (!FirstButton) return;
  const bool Active = (FSearchState & ppSearchStateActive) != 0;
  // With all hits shown, or no search active, there is nothing to step through, and Done stays
  // usable only to end the search or drop a held one.
  if (FTextSearchSettings->ShowAll() || !Active) {
    for (TSpeedButton* B : {FirstButton, PriorButton, NextButton, LastButton}) B->SetEnabled(false);
    DoneButton->SetEnabled(Active || ActionHeld());
    return;
  }
  if (HasHits() || (FSearchState & ppSearchStateSearching)) {
    // Prior needs a hit before the current one. Next stays on while unsearched pages may hold more
    // hits; for example, with 3 hits, current 2 and all pages searched, 3 >= 3 turns it off.
    PriorButton->SetEnabled(FCurrentOccurrenceNo > 0);
    NextButton->SetEnabled(
        !(FEngine->AllPagesSearched() && FCurrentOccurrenceNo + 1 >= FEngine->GetOccurrenceCount()));
    DoneButton->SetEnabled(true);
  } else {
    NextButton->SetEnabled(false);
    PriorButton->SetEnabled(false);
    DoneButton->SetEnabled(false);
  }
  // A hit shown off screen (the user paged away meanwhile): first and last go back to the hits.
  const bool Away = HasHits() && FCurrentOccurrenceNo >= 0 &&
                    FEngine->GetOccurrencePageNo(FCurrentOccurrenceNo) != ViewerPageNo();
  FirstButton->SetEnabled(PriorButton->Enabled() || Away);
  LastButton->SetEnabled(NextButton->Enabled() || Away);
  // A held action always keeps Done usable so the waiting search can be dropped.
  if (ActionHeld()) DoneButton->SetEnabled(true);
}

void TppTextSearchPreview::WriteHitText() {
  // A status bar in simple-panel mode has no panels to write to, so nothing is written.
  if (!FStatusBar || FStatusBar->SimplePanel()) return;
  // Two panels are ensured; the first gets a width of 275 only when this code adds the second.
  if (FStatusBar->Panels().Count() == 0) FStatusBar->Panels().Add();
  if (FStatusBar->Panels().Count() == 1) {
    FStatusBar->Panels().Add();
    FStatusBar->Panels()[0]->SetWidth(275);
  }
  const bool Active = (FSearchState & ppSearchStateActive) != 0;
  const bool ShowAll = FTextSearchSettings->ShowAll();
  const int Count = FEngine ? FEngine->GetOccurrenceCount() : 0;
  std::string Text;
  // The first test that holds wins: a held action while pages are being made, then cancelled, then
  // the active cases.
  if (ActionHeld() && PagesBeingMade()) {
    // Typed before page 1 or during a count: nothing is searched until the pages are there.
    Text = LanguageString(1090);
  } else if (Cancelled()) {
    Text = LanguageString(1051);
  } else if (Active) {
    const bool All = FEngine && FEngine->AllPagesSearched();
    // The report stopped making pages (its error shows in the window): no page after it is searched.
    const bool CutShort = Count == 0 && FEngine && FEngine->WalkCutShort();
    if (CutShort) {
      Text = LanguageString(1070);
    } else if (Count == 0 && FBusy && !All) {
      Text = LanguageString(1093);
    } else if (Count == 0) {
      Text = LanguageString(1092);
    } else {
      Text = LanguageString(1048) + " ";
      // For example, with 5 hits and the first shown, the text reads string 1048, then 1, string
      // 16 and 5; with ShowAll, only the count follows string 1048.
      if (!ShowAll) Text += std::to_string(FCurrentOccurrenceNo + 1) + " " + LanguageString(16) + " ";
      Text += std::to_string(Count);
    }
    // The suffix marks an incomplete count. It is left off when the walk was cut short or when a
    // busy search has no hits yet.
    if (!All && !CutShort && !(Count == 0 && FBusy)) Text += LanguageString(1045);
  }
  // The hook gets the text before the option names are added.
  StatusTextHook(Text);
  if (Active && !Cancelled()) {
    const std::pair<bool, int> Shown[] = {{ShowAll, soShowAll},
                                          {FTextSearchSettings->CaseSensitive(), soCaseSensitive},
                                          {FTextSearchSettings->WholeWord(), soWholeWord}};
    for (const auto& [Set, Index] : Shown)
      if (Set) Text += std::string(10, ' ') + LanguageString(OptionTexts[static_cast<size_t>(Index)]);
  }
  FStatusBar->Panels()[1]->SetText(Text);
}
