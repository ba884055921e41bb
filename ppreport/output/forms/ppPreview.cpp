/*
 * Builds and drives a report preview. TppCustomPreview makes a viewer that fills its owner window
 * control and listens to broadcasts from the viewer and the search plug-in, turning them into
 * virtual event handlers. Actions from button tags and keys are routed through
 * PerformPreviewAction to the viewer. TppPreview adds the toolbar, side panel, splitter, search
 * panel and a zero-size key-catching edit, and keeps their enabled, pressed and text states in
 * step from PageChangeEvent and PrintStateChangeEvent. TppPreviewPlugIn holds file-level
 * registrations (preview class, search plug-in class, outline factory) that are read when a
 * preview, plug-in or outline is made. The window calls BeforePreview once the viewer has its
 * report and AfterPreview at the end, and a cancel sets a flag shared by every preview until the
 * next BeforePreview.
 */
#include "ppreport/output/forms/ppPreview.h"

#include <charconv>
#include <optional>

#include <QLineEdit>
#include <QWidget>

#include "platform/classes/ScopeGuard.h"

#include "platform/app/Application.h"
#include "platform/app/Cursors.h"
#include "platform/graphics/Bitmap.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppProd.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/forms/ppFormsConsts.h"
#include "ppreport/output/forms/ppIcons.h"
#include "ppreport/output/forms/ppTextSearchPreviewIcons.h"

const TClassInfo& TppEdit::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppEdit>("TppEdit", &TEdit::StaticClassInfo());
  return Info;
}

// Built directly rather than through TClassDef, with a null third argument, since the class is
// abstract: SidePanelChanged is pure virtual.
const TClassInfo& TppCustomPreview::StaticClassInfo() {
  static const TClassInfo Info("TppCustomPreview", &TppCommunicator::StaticClassInfo(), nullptr);
  return Info;
}

const TClassInfo& TppPreview::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPreview>("TppPreview", &TppCustomPreview::StaticClassInfo());
  return Info;
}

// ---- TppPreviewPlugIn

namespace {
// The registered preview class; while null, CreatePreview makes a TppPreview.
const TClassInfo* PreviewClass = nullptr;
// The registered search plug-in class; while null, previews get no text search.
const TClassInfo* PlugInClass = nullptr;
// A function-local static, so the factory object exists on first use whatever order other files'
// statics are initialized in.
TppPreviewOutlineFactory& OutlineFactory() {
  static TppPreviewOutlineFactory F;
  return F;
}
// Shared by every preview: Cancel sets it, any BeforePreview clears it, and while it is set
// TppPreview::PageChangeEvent leaves the toolbar as it is.
bool PreviewCancelling = false;

// The control the window's keys go to (its focus) is C or inside C.
bool HoldsKeyFocus(const TControl* C) {
  if (!C) return false;
  const QWidget* W = C->Widget();
  const QWidget* Focus = W->window()->focusWidget();
  // isAncestorOf covers children at any depth, so a toolbar counts as holding the focus when one
  // of its nested edits does.
  return Focus && (Focus == W || W->isAncestorOf(Focus));
}

// The focus is in a text entry of C's window other than C (the page or zoom edit, the search box).
bool TypingElsewhere(const TControl* C) {
  const QWidget* Focus = C->Widget()->window()->focusWidget();
  // Only a QLineEdit counts as typing; a focused button or tree does not.
  return Focus && Focus != C->Widget() && qobject_cast<const QLineEdit*>(Focus);
}

// A new object of Class owned by Owner, when it is a T; null otherwise.
template <class T>
T* CreateOfClass(const TClassInfo& Class, TComponent* Owner) {
  // A class with no creator cannot be made here, and the caller's fallback applies.
  if (!Class.Create) return nullptr;
  TPersistent* Made = Class.Create(Owner);
  // A registered class that is not a T is deleted rather than returned.
  if (auto* Result = dynamic_cast<T*>(Made)) return Result;
  delete Made;
  return nullptr;
}
}  // namespace

void TppPreviewPlugIn::RegisterPreviewClass(const TClassInfo& Class) { PreviewClass = &Class; }
void TppPreviewPlugIn::UnregisterPreviewClass() { PreviewClass = nullptr; }

TppCustomPreview* TppPreviewPlugIn::CreatePreview(TComponent* Owner) {
  if (PreviewClass)
    if (auto* P = CreateOfClass<TppCustomPreview>(*PreviewClass, Owner)) return P;
  return new TppPreview(Owner);
}

void TppPreviewPlugIn::RegisterPlugInClass(const TClassInfo& Class) { PlugInClass = &Class; }
void TppPreviewPlugIn::UnregisterPlugInClass() { PlugInClass = nullptr; }

TppCustomSearchPreview* TppPreviewPlugIn::CreatePlugIn(TppCustomPreview* Preview) {
  return PlugInClass ? CreateOfClass<TppCustomSearchPreview>(*PlugInClass, Preview) : nullptr;
}

// Replaces any earlier factory; assigning nullptr empties the std::function, which
// CreateOutlineViewer tests before calling it.
void TppPreviewPlugIn::RegisterOutlineViewer(TppPreviewOutlineFactory Factory) { OutlineFactory() = std::move(Factory); }
void TppPreviewPlugIn::UnregisterOutlineViewer() { OutlineFactory() = nullptr; }

std::unique_ptr<IppPreviewOutline> TppPreviewPlugIn::CreateOutlineViewer(TppPreview& Preview, TWinControl* SidePanel,
                                                                         TppViewer* Viewer) {
  // An empty factory yields no outline, and TppPreview then lays out its side panel without one.
  return OutlineFactory() ? OutlineFactory()(Preview, SidePanel, Viewer) : nullptr;
}

// ---- TppCustomPreview

TppCustomPreview::TppCustomPreview(TComponent* AOwner) : TppCommunicator(AOwner) {
  // Only a window control can parent the viewer; any other owner leaves FParentControl null
  // through the dynamic_cast.
  FParentControl = dynamic_cast<TWinControl*>(AOwner);
  FViewer = new TppViewer(FParentControl);
  FViewer->SetParent(FParentControl);
  FViewer->SetAlign(alClient);
  // Subscribes to exactly the event IDs that EventNotify dispatches; the viewer's events reach
  // this preview through the registration on its communicator below.
  for (int E : {ciViewerPageChange, ciViewerPrintStateChange, ciViewerStatusChange, ciViewerReset,
                ciSearchToolbarVisibleChange, ciSearchStateChange, ciViewerMouseDown})
    EventMask().Include(E);
  FViewer->WalkieTalkie()->AddEventNotify(this);
}

TppCustomPreview::~TppCustomPreview() { BeforeDestruction(); }

void TppCustomPreview::Destroying() {
  if (FSearchPreview) {
    // The member is cleared before Free, so nothing reached during the free still sees the plug-in
    // attached to this preview.
    TppCustomSearchPreview* S = FSearchPreview;
    FSearchPreview = nullptr;
    S->Free();
  }
  TppCommunicator::Destroying();
}

bool TppCustomPreview::Cancelling() { return PreviewCancelling; }

// A find or step holds the search busy; the walk to the last page a page jump makes, searching.
bool TppCustomPreview::Searching() const {
  return FSearchPreview && (FSearchPreview->Busy() || (FSearchPreview->SearchState() & ppSearchStateSearching));
}

void TppCustomPreview::StopSearch() {
  // CancelQuietly is called only while a search runs; an idle plug-in is left alone.
  if (Searching()) FSearchPreview->CancelQuietly();
}

void TppCustomPreview::SetStatusBar(TStatusBar* Bar) {
  FStatusBar = Bar;
  // Passed on at once, so an existing plug-in writes to the new bar; a plug-in made later gets it
  // in BeforePreview.
  if (FSearchPreview) FSearchPreview->SetStatusBar(Bar);
}

TppCustomSearchPreview* TppCustomPreview::GetSearchPreview() {
  // Made lazily and only once; with no plug-in class registered it stays null, and each call tries
  // again.
  if (!FSearchPreview) {
    FSearchPreview = TppPreviewPlugIn::CreatePlugIn(this);
    if (FSearchPreview) {
      // The preview hears the plug-in's toolbar-visibility and search-state events through this
      // registration.
      FSearchPreview->AddEventNotify(this);
      // The search box and buttons page and close as the rest of the preview does.
      FSearchPreview->SetKeyDownHandler([this](TObject*, uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); });
    }
  }
  return FSearchPreview;
}

// The preview frees its plug-in itself. One freed from outside is forgotten: an error raised here
// would leave a free that cannot fail, which ends the program.
void TppCustomPreview::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  TppCommunicator::Notify(Partner, Operation);
  if (Operation == ppopRemove && Partner && Partner == FSearchPreview) FSearchPreview = nullptr;
}

void TppCustomPreview::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppCommunicator::EventNotify(Sender, EventID, Params);
  // Both flags check the sender, so the same event ID broadcast by another partner triggers
  // nothing.
  const bool FromViewer = Sender == FViewer->WalkieTalkie();
  const bool FromSearch = FSearchPreview && Sender == FSearchPreview;
  switch (EventID) {
    case ciViewerPageChange: if (FromViewer) PageChangeEvent(); break;
    case ciViewerPrintStateChange: if (FromViewer) PrintStateChangeEvent(); break;
    case ciViewerStatusChange: if (FromViewer) StatusChangeEvent(); break;
    case ciViewerReset: if (FromViewer) ResetEvent(); break;
    case ciViewerMouseDown: if (FromViewer) MouseDownEvent(); break;
    case ciSearchToolbarVisibleChange: if (FromSearch) SidePanelChanged(); break;
    case ciSearchStateChange: if (FromSearch) SearchStateChangeEvent(); break;
    default: break;
  }
}

void TppCustomPreview::PageChangeEvent() {
  if (OnPageChange) OnPageChange(this);
}

void TppCustomPreview::StatusChangeEvent() {
  // While the viewer is busy, its status text goes to the first panel whether or not a plug-in
  // exists.
  if (FViewer->GetBusy() && FStatusBar && FStatusBar->Panels().Count() > 0)
    FStatusBar->Panels()[0]->SetText(FViewer->GetStatus());
  // With a plug-in, the status bar's layout is left to the plug-in.
  if (FSearchPreview) {
    FSearchPreview->StatusChange();
    return;
  }
  if (!FStatusBar) return;
  // The panel layout below needs a bar that is not in simple-panel mode; such a bar makes this
  // raise ESearchError to the caller.
  if (FStatusBar->SimplePanel()) throw ESearchError(SppStatusBarSimplePanel);
  // Ensures at least two panels: from zero panels both Adds run (0 to 1, then 1 to 2); from one
  // panel only the second Add runs.
  if (FStatusBar->Panels().Count() == 0) FStatusBar->Panels().Add();
  if (FStatusBar->Panels().Count() == 1) FStatusBar->Panels().Add();
  FStatusBar->Panels()[0]->SetWidth(275);
  FStatusBar->Panels()[0]->SetAlignment(taLeftJustify);
}

void TppCustomPreview::ToggleSearchToolbar() {
  if (FSearchPreview) FSearchPreview->ToggleSearchPanel();
}

void TppCustomPreview::BeforePreview() {
  // Clears the shared cancel flag for every preview, so the new run's page changes update the
  // toolbar again.
  PreviewCancelling = false;
  FReport = FViewer->Report();
  FViewer->ScreenDevice()->SetActive(true);
  FViewer->CreateControls();
  // A plug-in is made only when the report enables text search; one made for an earlier report
  // stays even if this report disables it.
  if (FReport && FReport->TextSearchSettings()->Enabled()) GetSearchPreview();
  if (FSearchPreview) {
    FSearchPreview->SetViewer(FViewer);
    FSearchPreview->SetStatusBar(FStatusBar);
    // The plug-in works on its own copy of the report's search settings.
    if (FReport) FSearchPreview->TextSearchSettings()->Assign(FReport->TextSearchSettings());
  }
}

void TppCustomPreview::AfterPreview() {
  FViewer->ScreenDevice()->SetActive(false);
  if (FSearchPreview) FSearchPreview->AfterPreview();
  // With FReport null, Print and Cancel do nothing until the next BeforePreview.
  FReport = nullptr;
}

void TppCustomPreview::PerformTextSearch() {
  if (!FSearchPreview) return;
  // A toggle: an active search is cancelled, otherwise searching is enabled.
  if (FSearchPreview->SearchState() & ppSearchStateActive)
    FSearchPreview->CancelQuietly();
  else
    FSearchPreview->EnableSearch();
}

// The viewer is busy from its job's start: its status is painted then, before the report prints,
// and a Cancelar clicked meanwhile stops that job too.
void TppCustomPreview::Cancel() {
  // Nothing is cancelled and the flag stays clear unless the report is printing or the viewer is
  // busy.
  if (!FReport || (!FReport->Printing() && !FViewer->GetBusy())) return;
  FViewer->Cancel();
  PreviewCancelling = true;
}

void TppCustomPreview::LanguageChanged() {
  if (FSearchPreview) FSearchPreview->LanguageChanged();
}

void TppCustomPreview::PerformPreviewAction(int Action) {
  // The plug-in hears every action before and after it, including unknown ones the switch ignores.
  if (FSearchPreview) FSearchPreview->BeforePreviewAction(Action);
  switch (Action) {
    case paPrint: Print(); break;
    case paAutoSearch: FViewer->DisplayAutoSearchDialog(); break;
    case paTextSearch: ToggleSearchToolbar(); break;
    case paWholePage: SetZoomSetting(zsWholePage); break;
    case paPageWidth: SetZoomSetting(zsPageWidth); break;
    case pa100Percent: SetZoomSetting(zs100Percent); break;
    case paFirstPage: FViewer->FirstPage(); break;
    case paPriorPage: FViewer->PriorPage(); break;
    case paNextPage: FViewer->NextPage(); break;
    case paLastPage: FViewer->LastPage(); break;
    case paCancel: Cancel(); break;
    case paClose: if (OnClose) OnClose(this); break;
    default: break;
  }
  // The close may have freed the window and this preview with it: then nothing more is asked of
  // it (a window freed by its close handler is released later, never at once).
  if (FSearchPreview) FSearchPreview->AfterPreviewAction(Action);
}

void TppCustomPreview::Print() {
  if (!FReport) return;
  if (BeforePrint) BeforePrint(this);
  // BeforePrint and AfterPrint stay paired: AfterPrint runs even when the viewer's Print throws,
  // and the exception is then rethrown.
  try {
    FViewer->Print();
  } catch (...) {
    if (AfterPrint) AfterPrint(this);
    throw;
  }
  if (AfterPrint) AfterPrint(this);
}

void TppCustomPreview::SetZoomSetting(TppZoomSettingType Value) { FViewer->SetZoomSetting(Value); }

void TppCustomPreview::SetZoomPercentage(int Value) {
  FViewer->SetZoomPercentage(Value);
  // Raised by hand so TppPreview rewrites the zoom edit with the zoom the viewer computed.
  PageChangeEvent();
}

void TppCustomPreview::GotoPage(int PageNo) {
  // The plug-in hears of the jump first, with the target page number.
  if (FSearchPreview) FSearchPreview->BeforeGotoPage(PageNo);
  FViewer->GotoPage(PageNo);
}

void TppCustomPreview::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Ctrl chooses between paging and scrolling, and Ctrl with an arrow key or Escape does nothing.
  // ScrollPage gets 0 for PgUp and Up, 1 for PgDn and Down, 2 for Left and 3 for Right.
  const bool Ctrl = (Shift & ssCtrl) != 0;
  switch (Key) {
    case VK_ESCAPE: if (!Ctrl) PerformPreviewAction(paClose); break;
    case VK_PRIOR: Ctrl ? FViewer->PriorPage() : FViewer->ScrollPage(0); break;
    case VK_NEXT: Ctrl ? FViewer->NextPage() : FViewer->ScrollPage(1); break;
    case VK_HOME: if (Ctrl) FViewer->FirstPage(); break;
    case VK_END: if (Ctrl) FViewer->LastPage(); break;
    case VK_UP: if (!Ctrl) FViewer->ScrollPage(0); break;
    case VK_DOWN: if (!Ctrl) FViewer->ScrollPage(1); break;
    case VK_LEFT: if (!Ctrl) FViewer->ScrollPage(2); break;
    case VK_RIGHT: if (!Ctrl) FViewer->ScrollPage(3); break;
    default: break;
  }
}

void TppCustomPreview::WindowKeyDown(uint16_t& Key, TShiftState Shift) {
  // A key the focused control already forwards to KeyDown would otherwise be handled twice.
  if (!FocusForwardsKeys()) KeyDown(Key, Shift);
}

bool TppCustomPreview::FocusForwardsKeys() const {
  // Only a search toolbar with a key-down handler forwards keys, and GetSearchPreview installs
  // that handler.
  return FSearchPreview && FSearchPreview->HasKeyDownHandler() && HoldsKeyFocus(FSearchPreview->Toolbar());
}

// ---- TppPreview

TppPreview::TppPreview(TComponent* AOwner) : TppCustomPreview(AOwner) {
  // Adds the outline's visibility event to the IDs the base constructor subscribed to.
  EventMask().Include(ciOutlineViewerVisibleChange);
  // Panels come first: the toolbar's buttons are placed on ButtonPanel and the outline on
  // SidePanel.
  CreatePanels();
  CreateToolbar();
  CreateOutlineViewer();
  // The splitter starts at the outline control's width, or at the side panel's 125 with no
  // outline, and that width is also its minimum.
  const int OutlineWidth = FOutlineViewer ? FOutlineViewer->Control()->Width() : SidePanel->Width();
  Splitter = new TSplitter(FParentControl);
  Splitter->SetParent(FParentControl);
  Splitter->SetLeft(OutlineWidth);
  Splitter->SetAlign(alLeft);
  Splitter->SetAutoSnap(false);
  Splitter->SetMinSize(OutlineWidth);
  // Realigned after the panels and the splitter so the viewer fills what is left; its screen
  // device stays off until BeforePreview.
  FViewer->SetAlign(alClient);
  FViewer->CreateControls();
  FViewer->ScreenDevice()->SetActive(false);
  // Without an outline tree nothing else decides whether the side panel shows.
  if (!FOutlineViewer) SidePanelChanged();
  // The viewer shows the hourglass while pages are made: made apart from the window's first show.
  PrepareCursor(crHourGlass);
}

TppPreview::~TppPreview() {
  BeforeDestruction();
  // Stops listening before the outline is freed, so no outline event reaches a preview being
  // destroyed.
  if (FOutlineViewer) FOutlineViewer->WalkieTalkie()->RemoveEventNotify(this);
  FOutlineViewer.reset();
}

void TppPreview::CreatePanels() {
  // Each panel is owned by the parent control. SearchPanel gets no parent here; LayoutSearchPanel
  // places it in the side panel.
  auto MakePanel = [this](TWinControl* Parent) {
    auto* P = new TPanel(FParentControl);
    if (Parent) P->SetParent(Parent);
    P->SetBevelOuter(bvNone);
    P->SetColor(clBtnFace);
    return P;
  };
  ToolbarPanel = MakePanel(FParentControl);
  ToolbarPanel->SetAlign(alTop);
  ToolbarPanel->SetHeight(26);
  ToolbarPanel->SetShowHint(true);
  ButtonPanel = MakePanel(ToolbarPanel);
  ButtonPanel->SetBounds(0, 0, 550, 26);
  SidePanel = MakePanel(FParentControl);
  SidePanel->SetAlign(alLeft);
  SidePanel->SetWidth(125);
  SidePanel->SetShowHint(true);
  SearchPanel = MakePanel(nullptr);
  SearchPanel->SetBevelInner(bvNone);
}

void TppPreview::CreateOutlineViewer() {
  FOutlineViewer = TppPreviewPlugIn::CreateOutlineViewer(*this, SidePanel, FViewer);
  if (!FOutlineViewer) return;
  TControl* C = FOutlineViewer->Control();
  C->SetColor(clBtnFace);
  C->SetAlign(alClient);
  FOutlineViewer->WalkieTalkie()->AddEventNotify(this);
  FOutlineViewer->SetVisibleState(false);
}

// Each button's tag is its action, which ToolButtonClick reads back; every button shares that one
// handler.
TSpeedButton* TppPreview::AddButton(int Left, int Action) {
  auto* B = new TSpeedButton(FParentControl);
  B->SetParent(ButtonPanel);
  B->SetFlat(true);
  B->SetBounds(Left, 2, 23, 22);
  B->SetTag(Action);
  B->OnClick = [this](TObject* S) { ToolButtonClick(S); };
  return B;
}

void TppPreview::CreateToolbar() {
  PrintButton = AddButton(2, paPrint);
  PrintButton->SetGlyph(TppMetaBitmap::CreateGlyph<TppPrinterIcon>());
  // Positions chain from the previous control's Left and Width, with buttons 23 wide. For example,
  // AutoSearch sits at 2 + 2×23 = 48, WholePage at 48 + 3×23 = 117, and PageWidth at 140.
  AutoSearchButton = AddButton(PrintButton->Left() + 2 * PrintButton->Width(), paAutoSearch);
  AutoSearchButton->SetGlyph(TppMetaBitmap::CreateGlyph<TppAutoSearchIcon>());
  AutoSearchButton->SetVisible(false);
  // A fixed 77, between the end of AutoSearch (71) and WholePage (117).
  TextSearchButton = AddButton(77, paTextSearch);
  TextSearchButton->SetGlyph(TppMetaBitmap::CreateGlyph<TppTextSearchIcon>());
  TextSearchButton->SetNumGlyphs(2);
  TextSearchButton->SetLayout(blGlyphLeft);
  // Group 2 with AllowAllUp lets this button stay down or up on its own, while the three zoom
  // buttons share group 1, so only one of them is down at a time.
  TextSearchButton->SetGroupIndex(2);
  TextSearchButton->SetAllowAllUp(true);
  TextSearchButton->SetHint(LanguageString(1054));
  WholePageButton = AddButton(AutoSearchButton->Left() + 3 * AutoSearchButton->Width(), paWholePage);
  WholePageButton->SetGlyph(TppMetaBitmap::CreateGlyph<TppZoomWholePageIcon>());
  WholePageButton->SetGroupIndex(1);
  WholePageButton->SetDown(true);
  PageWidthButton = AddButton(WholePageButton->Left() + WholePageButton->Width(), paPageWidth);
  PageWidthButton->SetGlyph(TppMetaBitmap::CreateGlyph<TppZoomPageWidthIcon>());
  PageWidthButton->SetGroupIndex(1);
  Zoom100Button = AddButton(PageWidthButton->Left() + PageWidthButton->Width(), pa100Percent);
  Zoom100Button->SetGlyph(TppMetaBitmap::CreateGlyph<TppZoom100PercentIcon>());
  Zoom100Button->SetGroupIndex(1);

  // Edits are five characters at most and take no tab stop. Their key-downs go to KeyDown, so
  // Escape, paging and the arrow keys act on the preview even while typing.
  auto MakeEdit = [this](int Left, const char* Mask) {
    auto* E = new TMaskEdit(FParentControl);
    E->SetParent(ButtonPanel);
    E->SetBounds(Left, 2, 37, 21);
    E->SetEditMask(Mask);
    E->SetMaxLength(5);
    E->SetTabStop(false);
    E->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { ToolbarKeyDown(S, K, Sh); };
    return E;
  };
  // Placed 5 past Zoom100 (163 + 23 + 5 = 191); First then sits 23 past the edit's end, at 191 +
  // 37 + 23 = 251.
  ZoomPercentEdit = MakeEdit(Zoom100Button->Left() + Zoom100Button->Width() + 5, "999\\ %;0; ");
  ZoomPercentEdit->OnKeyPress = [this](TObject* S, char& K) { ZoomPercentKeyPress(S, K); };

  auto DoubleGlyph = [](TSpeedButton* B, TPixelImage Glyph) {
    B->SetGlyph(Glyph);
    B->SetNumGlyphs(2);
  };
  FirstButton = AddButton(ZoomPercentEdit->Left() + ZoomPercentEdit->Width() + 23, paFirstPage);
  DoubleGlyph(FirstButton, TppMetaBitmap::CreateGlyph<TppFirstIcon>());
  PriorButton = AddButton(FirstButton->Left() + FirstButton->Width(), paPriorPage);
  DoubleGlyph(PriorButton, TppMetaBitmap::CreateGlyph<TppPriorIcon>());
  PageNoEdit = MakeEdit(PriorButton->Left() + PriorButton->Width() + 8, "99999;0; ");
  PageNoEdit->OnKeyPress = [this](TObject* S, char& K) { PageNoKeyPress(S, K); };
  NextButton = AddButton(PageNoEdit->Left() + PageNoEdit->Width() + 8, paNextPage);
  DoubleGlyph(NextButton, TppMetaBitmap::CreateGlyph<TppNextIcon>());
  LastButton = AddButton(NextButton->Left() + NextButton->Width(), paLastPage);
  DoubleGlyph(LastButton, TppMetaBitmap::CreateGlyph<TppLastIcon>());

  CancelButton = new TButton(FParentControl);
  CancelButton->SetParent(ButtonPanel);
  CancelButton->SetBounds(LastButton->Left() + 3 * LastButton->Width(), 0, 54, 25);
  CancelButton->SetCaption(LanguageString(5));
  CancelButton->SetTag(paCancel);
  CancelButton->SetTabStop(false);
  CancelButton->OnClick = [this](TObject* S) { ToolButtonClick(S); };

  // A zero-size edit that holds the focus between actions so that keys and the wheel reach the
  // preview; EditKeyPress drops Enter in it.
  KeyCatcher = new TppEdit(FParentControl);
  KeyCatcher->SetParent(FParentControl);
  KeyCatcher->SetBounds(0, 0, 0, 0);
  KeyCatcher->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { ToolbarKeyDown(S, K, Sh); };
  KeyCatcher->OnKeyPress = [this](TObject* S, char& K) { EditKeyPress(S, K); };
  KeyCatcher->OnMouseWheel = [this](TObject* S, TShiftState Sh, int D, int X, int Y, bool& H) {
    MouseWheel(S, Sh, D, X, Y, H);
  };
}

void TppPreview::BeforePreview() {
  FBeforePreviewRunning = true;
  // The guard resets the flag even if a step throws; while it is set, ReapplyZoom does nothing.
  auto Done = TFinally([this] { FBeforePreviewRunning = false; });
  // Records whether a plug-in existed, so its controls are built in SearchPanel only the first
  // time it is made.
  const bool HadSearch = FSearchPreview != nullptr;
  TppCustomPreview::BeforePreview();
  if (FSearchPreview) {
    if (!HadSearch) FSearchPreview->CreateControls(SearchPanel);
    LayoutSearchPanel();
    // A plug-in that fails to prepare with ESearchError is reported through the application and
    // the preview still opens; other exceptions propagate.
    try {
      FSearchPreview->BeforePreview();
    } catch (const ESearchError&) {
      if (Application) Application->HandleException(this);
    }
  }
  // Page buttons start disabled until the first PageChangeEvent tells where the current page lies.
  for (TSpeedButton* B : {FirstButton, PriorButton, NextButton, LastButton}) B->SetEnabled(false);
  for (TSpeedButton* B : {WholePageButton, PageWidthButton, Zoom100Button}) B->SetEnabled(true);
  UpdateZoomButtons();
  PrintButton->SetEnabled(true);
  UpdateOptionalButtons();
  // The tree is emptied before DecideOutline decides whether it shows for this report.
  if (FOutlineViewer) FOutlineViewer->Clear();
  DecideOutline();
  StatusChangeEvent();
  // Keys go to the preview from the start, not to whichever toolbar control came first.
  FocusKeyboardSink();
}

void TppPreview::UpdateZoomButtons() {
  const TppZoomSettingType Z = FViewer->ZoomSetting();
  WholePageButton->SetDown(Z == zsWholePage);
  PageWidthButton->SetDown(Z == zsPageWidth);
  Zoom100Button->SetDown(Z == zs100Percent);
}

// Whether the report offers an outline, asked of its published properties.
void TppPreview::DecideOutline() {
  const TClassInfo* Class = FReport ? FReport->ClassInfo() : nullptr;
  auto Flag = [](const TPersistent* Object, const TPropInfo* P) {
    // False for a missing object or property, a property that is not boolean, or one with no
    // getter.
    return Object && P && P->Kind == TPropKind::Boolean && P->GetOrd && P->GetOrd(Object) != 0;
  };
  std::optional<bool> Available;
  // Two property schemes are accepted. The first is an OutlineSettings object whose Enabled and
  // Visible must both be true; for example, Enabled true and Visible false gives false. The other
  // is OutlineExists true while SuppressOutline is not true.
  if (const TPropInfo* Settings = Class ? Class->FindProp("OutlineSettings") : nullptr) {
    const TPersistent* S = Settings->GetObj ? Settings->GetObj(FReport) : nullptr;
    Available = S && Flag(S, S->ClassInfo()->FindProp("Enabled")) && Flag(S, S->ClassInfo()->FindProp("Visible"));
  } else if (const TPropInfo* Exists = Class ? Class->FindProp("OutlineExists") : nullptr) {
    Available = Flag(FReport, Exists) && !Flag(FReport, Class->FindProp("SuppressOutline"));
  }
  // Neither property was found: the outline is hidden, but FOutlineAvailable keeps its last value
  // (true at the start).
  if (!Available) {
    if (FOutlineViewer) FOutlineViewer->SetVisibleState(false);
    SidePanelChanged();
    return;
  }
  FOutlineAvailable = *Available;
  if (FOutlineViewer) {
    FOutlineViewer->SetVisibleState(FOutlineAvailable);
    if (FOutlineAvailable) FOutlineViewer->AttachPopupMenu();
  }
  SidePanelChanged();
}

void TppPreview::UpdateOptionalButtons() {
  if (!FReport) return;
  AutoSearchButton->SetVisible(FReport->ShowAutoSearchDialog());
  // Without a search plug-in the button would do nothing.
  TextSearchButton->SetVisible(FReport->TextSearchSettings()->Enabled() && FSearchPreview);
}

void TppPreview::DisableToolbar() {
  // AutoSearchButton, CancelButton and ZoomPercentEdit are left as they are.
  for (TControl* C : std::initializer_list<TControl*>{PrintButton, WholePageButton, PageWidthButton, Zoom100Button,
                                                      FirstButton, PriorButton, NextButton, LastButton, PageNoEdit,
                                                      TextSearchButton})
    C->SetEnabled(false);
}

void TppPreview::Cancel() {
  TppCustomPreview::Cancel();
  DisableToolbar();
}

void TppPreview::SetZoomSetting(TppZoomSettingType Value) {
  TppCustomPreview::SetZoomSetting(Value);
  // The edit shows the zoom the viewer computed, not the setting; the focus returns to the sink
  // only when a status bar is set.
  ZoomPercentEdit->SetText(std::to_string(FViewer->GetCalculatedZoom()));
  if (FStatusBar) FocusKeyboardSink();
}

void TppPreview::ToolButtonClick(TObject* Sender) {
  auto* C = dynamic_cast<TComponent*>(Sender);
  if (!C) return;
  int Action = static_cast<int>(C->Tag());
  // The button does what its caption says: "Fechar" while no page is being made, also during a
  // search (the close stops it); the search panel's own button cancels a search.
  if (Action == paCancel && !FViewer->GetBusy()) Action = paClose;
  PerformPreviewAction(Action);
  FocusKeyboardSink();
}

void TppPreview::ToolbarKeyDown(TObject*, uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); }

bool TppPreview::FocusForwardsKeys() const {
  // Any of these holding the focus already routes its keys to KeyDown through its own handlers.
  for (const TControl* C : std::initializer_list<const TControl*>{KeyCatcher, PageNoEdit, ZoomPercentEdit})
    if (HoldsKeyFocus(C)) return true;
  return TppCustomPreview::FocusForwardsKeys();
}

void TppPreview::WindowKeyDown(uint16_t& Key, TShiftState Shift) {
  // Outside the outline tree the base rule applies unchanged.
  if (!FOutlineViewer || !HoldsKeyFocus(FOutlineViewer->Control())) {
    TppCustomPreview::WindowKeyDown(Key, Shift);
    return;
  }
  const bool Ctrl = (Shift & ssCtrl) != 0;
  const bool Paging = Ctrl && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END);
  if (!Paging && !(Key == VK_ESCAPE && !Ctrl)) return;
  KeyDown(Key, Shift);
  // Taken: the tree would otherwise move its selection too and go to that entry's page.
  Key = 0;
}

void TppPreview::EditKeyPress(TObject* Sender, char& Key) {
  if (Sender == KeyCatcher && Key == '\r') Key = 0;
}

void TppPreview::MouseWheel(TObject*, TShiftState, int WheelDelta, int, int, bool&) {
  if (!FViewer->ScrollBox()) return;
  TControlScrollBar* Bar = FViewer->ScrollBox()->VertScrollBar();
  // The bar moves by a fifth of the wheel delta; for example, a delta of 120 lowers the position
  // by 24, and -120 raises it by 24.
  Bar->SetPosition(Bar->Position() - WheelDelta / 5);
}

// A text that is no page number (an empty edit) leaves the page shown and the edit as they are.
void TppPreview::PageNoKeyPress(TObject*, char& Key) {
  if (Key != '\r') return;
  const std::string Text = Trim(PageNoEdit->Text());
  int PageNo = 0;
  // Text such as "12a" stops the parse at 'a', so End is short and nothing happens; an empty text
  // also returns; "7" goes to page 7.
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), PageNo);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) return;
  GotoPage(PageNo);
  FocusKeyboardSink();
}

void TppPreview::ZoomPercentKeyPress(TObject*, char& Key) {
  if (Key != '\r') return;
  // Text that is not an integer gives 100, so an empty edit zooms to 100 percent.
  SetZoomPercentage(StrToIntDef(Trim(ZoomPercentEdit->Text()), 100));
  FocusKeyboardSink();
}

void TppPreview::FocusKeyboardSink() {
  try {
    // SetFocus raises EInvalidOperation when the sink cannot take the focus at that moment; that
    // case is ignored and the focus stays where it was.
    KeyCatcher->SetFocus();
  } catch (const EInvalidOperation&) {
  }
}

void TppPreview::MouseDownEvent() { FocusKeyboardSink(); }
// After a search action the keys go to the preview again, unless the user is in an edit: what
// they typed there while the search walked the pages stays theirs.
void TppPreview::SearchStateChangeEvent() {
  if (!TypingElsewhere(KeyCatcher)) FocusKeyboardSink();
}

void TppPreview::ResetEvent() {
  // A reset viewer leaves the tree's entries stale, so they are cleared.
  if (FOutlineViewer) FOutlineViewer->Clear();
}

bool TppPreview::GetOutlineVisible() { return FOutlineViewer && FOutlineViewer->GetVisible(); }

void TppPreview::SetOutlineVisible(bool Value) {
  // The tree is shown or hidden first, then the side panel decides its own visibility from it.
  if (FOutlineViewer) FOutlineViewer->SetVisibleState(Value);
  SidePanelChanged();
}

void TppPreview::ToggleSearchToolbar() {
  TppCustomPreview::ToggleSearchToolbar();
  // The hint follows the button's state after the toggle.
  TextSearchButton->SetHint(LanguageString(TextSearchButton->Down() ? 1055 : 1054));
}

void TppPreview::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppCustomPreview::EventNotify(Sender, EventID, Params);
  // Only this preview's own outline counts; the tree is brought to the current page before the
  // side panel is re-laid out.
  if (EventID == ciOutlineViewerVisibleChange && FOutlineViewer && Sender == FOutlineViewer->WalkieTalkie()) {
    FOutlineViewer->UpdateForPage(FViewer->GetCurrentPage());
    SidePanelChanged();
  }
}

void TppPreview::PageChangeEvent() {
  // The toolbar of a cancelled report stays off; the window can still be sized, and the zoom edit
  // keeps saying the zoom of the page on display.
  if (Cancelling()) {
    ZoomPercentEdit->SetText(std::to_string(FViewer->GetCalculatedZoom()));
    return;
  }
  PageNoEdit->SetText(std::to_string(FViewer->GetAbsolutePageNo()));
  ZoomPercentEdit->SetText(std::to_string(FViewer->GetCalculatedZoom()));
  UpdateZoomButtons();
  TppPage* Page = FViewer->GetCurrentPage();
  // With no current page both flags are false, so all four navigation buttons are enabled.
  const bool First = Page && Page->FirstPage();
  const bool Last = Page && Page->LastPage();
  FirstButton->SetEnabled(!First);
  PriorButton->SetEnabled(!First);
  NextButton->SetEnabled(!Last);
  LastButton->SetEnabled(!Last);
  if (FOutlineViewer && Page) {
    // A hidden but available outline is shown automatically only on the first page, only while the
    // viewer is not updating, and only when that page carries an outline draw command.
    if (!FOutlineViewer->GetVisible() && FOutlineAvailable && First && !FViewer->IsUpdating())
      FOutlineViewer->SetVisibleState(Page->GetOutlineDrawCommand() != nullptr);
    if (FOutlineViewer->GetVisible()) {
      FOutlineViewer->UpdateForPage(Page);
      FOutlineViewer->ScrollToPage(Page->AbsolutePageNo());
    }
  }
  UpdateOptionalButtons();
  LayoutSearchPanel();
  TppCustomPreview::PageChangeEvent();
}

void TppPreview::PrintStateChangeEvent() {
  const bool Busy = FViewer->GetBusy();
  const TCursor Wait = Busy ? crHourGlass : crDefault;
  FViewer->SetCursor(Wait);
  ToolbarPanel->SetCursor(Wait);
  if (FStatusBar) FStatusBar->SetCursor(Wait);
  // A disabled edit loses the focus to nothing: the keys stay with the preview instead.
  if (Busy && (PageNoEdit->Focused() || ZoomPercentEdit->Focused())) FocusKeyboardSink();
  PageNoEdit->SetEnabled(!Busy);
  ZoomPercentEdit->SetEnabled(!Busy);
  CancelButton->SetCursor(Busy ? crArrow : crDefault);
  // The Cancel button's caption switches with the busy state, and ToolButtonClick turns its click
  // into a close once the viewer is idle.
  CancelButton->SetCaption(LanguageString(Busy ? 5 : 6));
  // A run that ended cancelled leaves the toolbar disabled.
  if (!Busy && FViewer->ScreenDevice()->Cancelled()) DisableToolbar();
}

void TppPreview::LanguageChanged() {
  TppCustomPreview::LanguageChanged();
  // Forces LayoutSearchPanel to resize the side panel to the plug-in's toolbar width in the new
  // language.
  FSearchPanelWidthApplied = false;
  if (FOutlineViewer) FOutlineViewer->LanguageChanged(FViewer->GetCurrentPage());
  CancelButton->SetHint(LanguageString(5));
  PrintButton->SetHint(LanguageString(22));
  WholePageButton->SetHint(LanguageString(30));
  PageWidthButton->SetHint(LanguageString(31));
  Zoom100Button->SetHint(LanguageString(1));
  FirstButton->SetHint(LanguageString(13));
  PriorButton->SetHint(LanguageString(29));
  NextButton->SetHint(LanguageString(15));
  LastButton->SetHint(LanguageString(14));
  AutoSearchButton->SetHint(LanguageString(1021));
  TextSearchButton->SetHint(LanguageString(TextSearchButton->Down() ? 1055 : 1054));
  CancelButton->SetCaption(LanguageString(6));
  // A 1×1 bitmap's canvas measures the caption in the button's font; the button is made 30 pixels
  // wider than the text.
  TBitmap Measure(1, 1);
  Measure.Canvas().Font() = CancelButton->Font();
  CancelButton->SetWidth(Measure.Canvas().TextWidth(CancelButton->Caption()) + 30);
}

void TppPreview::SidePanelChanged() {
  const bool WasVisible = SidePanel->Visible();
  const bool OutlineShown = FOutlineViewer && FOutlineViewer->GetVisible();
  bool Show;
  // When the search panel sits in the side panel, either a shown outline or a visible search panel
  // shows the side panel; otherwise only the outline control's own visibility counts.
  if (SearchPanel->Parent() == SidePanel)
    Show = OutlineShown || (FSearchPreview && FSearchPreview->PanelVisible());
  else
    Show = FOutlineViewer && FOutlineViewer->Control()->Visible();
  SidePanel->SetVisible(Show);
  if (Splitter) Splitter->SetVisible(Show);
  // The page is re-zoomed only when the visibility actually flips, since the width left for the
  // page changes only then.
  if (Show != WasVisible) ReapplyZoom();
}

// The side panel came or went: the page is laid out again for the new width.
void TppPreview::ReapplyZoom() {
  // Skipped while BeforePreview runs, which reaches SidePanelChanged through DecideOutline.
  if (FBeforePreviewRunning) return;
  SetZoomSetting(FViewer->ZoomSetting());
}

void TppPreview::LayoutSearchPanel() {
  if (!FSearchPreview) return;
  // The search panel goes on top of the side panel, 78 high, with the plug-in's controls stacked
  // vertically.
  SearchPanel->SetParent(SidePanel);
  SearchPanel->SetAlign(alTop);
  SearchPanel->SetBevelInner(bvLowered);
  SearchPanel->SetHeight(78);
  FSearchPreview->ArrangeVertically();
  // The side panel takes the toolbar width once per language, so a later splitter drag is kept;
  // the splitter's minimum follows the toolbar width on every call.
  if (!FSearchPanelWidthApplied) {
    SidePanel->SetWidth(FSearchPreview->ToolbarWidth());
    FSearchPanelWidthApplied = true;
  }
  Splitter->SetMinSize(FSearchPreview->ToolbarWidth());
}
