#include "ppreport/output/forms/ppViewer.h"

#include <algorithm>
#include <utility>

#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppProd.h"

namespace {
// Posted to the viewer itself: the move held while the device's job ran.
constexpr uint32_t WM_PPVIEWERHELDMOVE = WM_USER + 0x70;
}  // namespace

const TClassInfo& TppPaintBox::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPaintBox>("TppPaintBox", &TPaintBox::StaticClassInfo());
  return Info;
}

const TClassInfo& TppViewer::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppViewer>("TppViewer", &TPanel::StaticClassInfo());
  return Info;
}

TppViewer::TppViewer(TComponent* AOwner) : TPanel(AOwner) {
  Font().SetName("MS Sans Serif");
  Font().SetSize(8);
  Font().SetColor(clBtnShadow);
  SetColor(clBtnShadow);
  SetBounds(Left(), Top(), 320, 120);
  FScreenDevice = new TppScreenDevice(this);
  FScreenDevice->OnStartJob = [this](TObject*) {
    FPageReady = true;
    DoOnPrintStateChange();
  };
  FScreenDevice->OnEndJob = [this](TObject*) {
    if (FHeldMove != hmNone) PostMessage(Handle(), WM_PPVIEWERHELDMOVE, 0, 0);
    DoOnPrintStateChange();
  };
  FScreenDevice->OnCancelJob = [this](TObject*) {
    FHeldMove = hmNone;
    DoOnPrintStateChange();
  };
  FScreenDevice->OnSetPublisher = [this](TObject*) {
    if (FHeldMove != hmNone && FScreenDevice->Publisher()) PostMessage(Handle(), WM_PPVIEWERHELDMOVE, 0, 0);
  };
  FWalkieTalkie = new TppCommunicator(nullptr);
  FWalkieTalkie->EventMask().Include(ciProducerPrintRunFinished);
  FWalkieTalkie->OnEventNotify = [this](TppCommunicator*, TppCommunicator* Sender, int EventID, TraParamList*) {
    ReportEventNotify(Sender, EventID);
  };
}

TppViewer::~TppViewer() = default;

void TppViewer::Destroying() {
  if (FReport) RemoveFreeNotification(FReport);
  if (FWalkieTalkie) {
    FWalkieTalkie->Free();
    FWalkieTalkie = nullptr;
  }
  if (FScreenDevice) {
    FScreenDevice->SetPublisher(nullptr);
    FScreenDevice->Free();
    FScreenDevice = nullptr;
  }
  TPanel::Destroying();
}

void TppViewer::Notification(TComponent* AComponent, TOperation Operation) {
  TPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FReport) {
    FReport = nullptr;
    if (FScreenDevice) FScreenDevice->SetPublisher(nullptr);
  }
}

void TppViewer::Loaded() {
  TPanel::Loaded();
  CreateControls();
}

// The scroll box and the paint box, made once (never while the viewer is being read).
void TppViewer::CreateControls() {
  if (FScrollBox || (ComponentState() & (csReading | csLoading))) return;
  FScrollBox = new TppScrollBox(this);
  FScrollBox->SetParent(this);
  FScrollBox->SetBorderStyle(bsNone);
  FScrollBox->HorzScrollBar()->SetTracking(true);
  FScrollBox->VertScrollBar()->SetTracking(true);
  FScrollBox->SetAlign(alClient);
  FScrollBox->SetVisible(false);
  FPaintBox = new TppPaintBox(FScrollBox);
  FPaintBox->SetScreenDevice(FScreenDevice);
  FPaintBox->SetParent(FScrollBox);
  FPaintBox->SetVisible(false);
  FPaintBox->SetColor(clBtnShadow);
  FPaintBox->SetOpaquePaint(true);
  FPaintBox->SetCursor(Cursor());
  FPaintBox->OnPaint = [this](TObject* S) { PaintBoxPaint(S); };
  FPaintBox->OnClick = [this](TObject* S) { PaintBoxClick(S); };
  FPaintBox->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    PaintBoxMouseDown(S, B, Sh, X, Y);
  };
  FPaintBox->OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { PaintBoxMouseMove(S, Sh, X, Y); };
  FPaintBox->OnDblClick = OnDblClick;
  FPaintBox->OnMouseUp = OnMouseUp;
  FPaintBox->OnDragDrop = OnDragDrop;
  FPaintBox->OnDragOver = OnDragOver;
  FSavedCursor = Cursor();
  if (ComponentState() & csDesigning) FPaintBox->SetVisible(false);
  Invalidate();
}

bool TppViewer::CanDraw() {
  CreateControls();
  return FPageReady && !(ComponentState() & csDesigning) && !FRedrawing;
}

// A hidden scroll box is left out of the viewer's alignment, so its size is stale (the viewer may
// have changed since, as when the side panel came): the view is the area it will fill once shown.
TSize TppViewer::ViewSize() const {
  if (!FScrollBox || !FScrollBox->Visible()) {
    int L = 0, T = 0, R = ClientWidth(), B = ClientHeight();
    AdjustClientRect(L, T, R, B);
    return TSize{std::max(0, R - L), std::max(0, B - T)};
  }
  return TSize{FScrollBox->ClientWidth(), FScrollBox->ClientHeight()};
}

// ---- report, reset, regeneration, printing

void TppViewer::SetReport(TppProducer* Value) {
  if (FReport == Value) return;
  if (FReport) RemoveFreeNotification(FReport);
  FReport = Value;
  if (FReport) {
    FreeNotification(FReport);
    FScreenDevice->SetPublisher(FReport->Publisher());
    FReport->AddEventNotify(FScreenDevice);
  } else {
    FScreenDevice->SetPublisher(nullptr);
  }
  UpdatePageDef();
}

void TppViewer::UpdatePageDef() {
  if (!FReport) return;
  TppPageDef* Def = FScreenDevice->Page()->PageDef();
  const TppPageDef* From = FReport->PrinterSetup()->PageDef();
  Def->SetmmWidth(From->mmWidth());
  Def->SetmmHeight(From->mmHeight());
}

void TppViewer::Reset() {
  UpdatePageDef();
  FScreenDevice->Reset();
  DoOnReset();
}

void TppViewer::RegenerateReport() {
  if (FScreenDevice->Busy() || !FReport) return;
  FPageReady = false;
  {
    auto Ready = TFinally([this] { FPageReady = true; });
    if (TppPublisher* P = FReport->Publisher()) P->Reset();
    Reset();
  }
  AskForPages([this] { FScreenDevice->RequestPages(); });
}

void TppViewer::DisplayAutoSearchDialog() {
  if (FScreenDevice->Busy() || !FReport) return;
  if (FReport->DisplayAutoSearchDialog()) RegenerateReport();
}

void TppViewer::Print() {
  if (FScreenDevice->Busy() || !FReport) return;
  // The printer first: when no started library registered one, the error leaves the screen as it was.
  FSavedDeviceType = FReport->DeviceType();
  FReport->SetDeviceType(ppPrinterDeviceName);
  FScreenDevice->SetPublisher(nullptr);
  FReport->SetCurrentPage(std::max(1, GetAbsolutePageNo()));
  FSavedPrinterSetup = std::make_unique<TppPrinterSetup>();
  FSavedPrinterSetup->Assign(FReport->PrinterSetup());
  FSavedShowAutoSearchDialog = FReport->ShowAutoSearchDialog();
  FReport->AddEventNotify(FWalkieTalkie);
  FReport->SetShowAutoSearchDialog(false);
  FReport->Print();
}

// Printing done (event 89): the screen comes back, and shows the pages again when the setup
// changed in the print dialog.
void TppViewer::ReportEventNotify(TppCommunicator* Sender, int EventID) {
  if (EventID != ciProducerPrintRunFinished || !FReport || Sender != FReport) return;
  FReport->RemoveEventNotify(FWalkieTalkie);
  FReport->SetDeviceType(FSavedDeviceType);
  FReport->SetShowAutoSearchDialog(FSavedShowAutoSearchDialog);
  FScreenDevice->SetPublisher(FReport->Publisher());
  const bool Changed = FSavedPrinterSetup && !FSavedPrinterSetup->IsEqual(*FReport->PrinterSetup());
  FSavedPrinterSetup.reset();
  if (Changed) {
    UpdatePageDef();
    AskForPages([this] { FScreenDevice->RequestPages(); });
  }
}

void TppViewer::Cancel() { FScreenDevice->CancelReport(); }

// ---- navigation

void TppViewer::FirstPage() {
  if (MustHold()) return Hold(hmFirst, 0);
  AskForPages([this] { FScreenDevice->FirstPage(); });
}

void TppViewer::LastPage() {
  if (MustHold()) return Hold(hmLast, 0);
  AskForPages([this] { FScreenDevice->LastPage(); });
}

void TppViewer::GotoPage(int PageNo) {
  if (MustHold()) return Hold(hmPage, PageNo);
  AskForPages([this, PageNo] { FScreenDevice->GotoPage(PageNo); });
}

void TppViewer::AskForPages(const std::function<void()>& Ask) {
  try {
    Ask();
  } catch (...) {
    if (!Application) throw;
    Application->ShowError(this, std::current_exception());
  }
}

void TppViewer::NextPage() {
  if (MustHold()) return Hold(hmStep, 1);
  if (!FScreenDevice->Page()->LastPage()) GotoPage(GetAbsolutePageNo() + 1);
}

void TppViewer::PriorPage() {
  if (MustHold()) return Hold(hmStep, -1);
  if (GetAbsolutePageNo() != 1) GotoPage(GetAbsolutePageNo() - 1);
}

// Steps add up, also onto a page already held; any other move replaces what was held.
void TppViewer::Hold(THeldMove Move, int Value) {
  if (Move == hmStep && FHeldMove == hmPage) {
    FHeldValue = std::max(1, FHeldValue + Value);
  } else if (Move == hmStep && FHeldMove == hmStep) {
    FHeldValue += Value;
  } else if (Move == hmStep && FHeldMove == hmFirst) {
    FHeldMove = hmPage;
    FHeldValue = std::max(1, 1 + Value);
  } else if (!(Move == hmStep && FHeldMove == hmLast)) {
    FHeldMove = Move;
    FHeldValue = Value;
  }
}

bool TppViewer::MustHold() const {
  return FScreenDevice->Busy() || (FReport && !FScreenDevice->Publisher());
}

void TppViewer::MakeHeldMove() {
  if (FHeldMove == hmNone || MustHold() || !FReport) return;
  const THeldMove Move = std::exchange(FHeldMove, hmNone);
  const int Value = std::exchange(FHeldValue, 0);
  switch (Move) {
    case hmFirst: FirstPage(); break;
    case hmLast: LastPage(); break;
    case hmPage: GotoPage(Value); break;
    case hmStep: {
      const int From = GetAbsolutePageNo();
      int To = std::max(1, From + Value);
      if (Value > 0 && FScreenDevice->Page()->LastPage()) To = From;
      if (To != From) GotoPage(To);
      break;
    }
    default: break;
  }
}

void TppViewer::WndProc(TMessage& Message) {
  if (Message.Msg == WM_PPVIEWERHELDMOVE) {
    MakeHeldMove();
    return;
  }
  TPanel::WndProc(Message);
}

void TppViewer::ScrollPage(int Direction) {
  if (!FScrollBox) return;
  TControlScrollBar* V = FScrollBox->VertScrollBar();
  TControlScrollBar* H = FScrollBox->HorzScrollBar();
  switch (Direction) {
    case 0: V->SetPosition(V->Position() - FScrollBox->ClientHeight()); break;
    case 1: V->SetPosition(V->Position() + FScrollBox->ClientHeight()); break;
    case 2: H->SetPosition(H->Position() - FScrollBox->ClientWidth()); break;
    case 3: H->SetPosition(H->Position() + FScrollBox->ClientWidth()); break;
    default: break;
  }
}

int TppViewer::GetAbsolutePageNo() const { return FScreenDevice->GetAbsolutePageNo(); }
int TppViewer::GetCalculatedZoom() const { return FScreenDevice->CalculatedZoom(); }
std::string TppViewer::GetStatus() const { return FScreenDevice->Status(); }
bool TppViewer::GetBusy() const { return FScreenDevice->Busy(); }
TppPage* TppViewer::GetCurrentPage() const { return FScreenDevice->Page(); }

// ---- zoom and painting

void TppViewer::SetZoomSetting(TppZoomSettingType Value) {
  FZoomSetting = Value;
  if ((ComponentState() & csReading) || !CanDraw()) return;
  if (!Visible()) {
    Invalidate();
    return;
  }
  FPaintBox->SetVisible(false);
  FResetScroll = true;
  RenderForView();
  FPaintBox->SetVisible(true);
  FPaintBox->Invalidate();
}

// A page laid out for the view can bring a scroll bar, which narrows the view: then it is laid out
// again for the view it leaves (at page width a page as wide as the view would otherwise need a
// horizontal bar too). A bar that goes again on the second layout only leaves a little room.
void TppViewer::RenderForView() {
  for (int Pass = 0; Pass < 2; ++Pass) {
    const TSize Used = ViewSize();
    FScreenDevice->RenderPage();
    UpdateScrollBars();
    const TSize Now = ViewSize();
    if (Now.cx >= Used.cx && Now.cy >= Used.cy) break;
  }
}

void TppViewer::SetZoomPercentage(int Value) {
  FZoomPercentage = std::clamp(Value, 25, 250);
  SetZoomSetting(zsPercentage);
}

void TppViewer::SetPageColor(TColor Value) {
  FPageColor = Value;
  Invalidate();
}

// The paint box spans the whole bitmap; the scroll box scrolls it.
void TppViewer::UpdateScrollBars() {
  if ((ComponentState() & (csReading | csLoading)) || !CanDraw()) return;
  const TSize B = FScreenDevice->LaidOutSize();
  FScrollBox->SetVisible(true);
  // Shown before it is sized: the scroll box's range counts only the children shown when they
  // change, and showing one later does not update it.
  FPaintBox->SetVisible(true);
  FPaintBox->SetBounds(0, 0, std::max(B.cx, 1), std::max(B.cy, 1));
  if (FResetScroll) {
    FScrollBox->HorzScrollBar()->SetPosition(0);
    FScrollBox->VertScrollBar()->SetPosition(0);
    FResetScroll = false;
  }
}

// The paint box paints every pixel of itself (nothing is filled beneath it first): the surround
// and the page's bitmap, or an empty page while the device has drawn none.
void TppViewer::PaintBoxPaint(TObject*) {
  TCanvas& C = FPaintBox->Canvas();
  const bool Draw = CanDraw();
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(clBtnShadow);
  const int W = FPaintBox->Width(), H = FPaintBox->Height();
  if (!Draw) {
    C.FillRect(Rect(0, 0, W, H));
    return;
  }
  const TRect Page = PageRect();
  C.FillRect(Rect(0, 0, W, Page.Top));
  C.FillRect(Rect(0, Page.Top, Page.Left, Page.Bottom));
  C.FillRect(Rect(Page.Right, Page.Top, W, Page.Bottom));
  C.FillRect(Rect(0, Page.Bottom, W, H));
  if (FScreenDevice->PageDrawn()) {
    C.Draw(Page.Left, Page.Top, FScreenDevice->Bitmap());
    return;
  }
  C.Brush().SetColor(FPageColor);
  C.FillRect(Page);
}

TRect TppViewer::PageRect() const {
  return Bounds(FScreenDevice->PageLeft(), FScreenDevice->PageTop(), FScreenDevice->PageWidth(),
                FScreenDevice->PageHeight());
}

void TppViewer::RefreshPage() {
  if (FPaintBox) FPaintBox->Repaint();
}

void TppViewer::Resize() {
  TPanel::Resize();
  if ((ComponentState() & (csDestroying | csReading)) || !FScreenDevice || !CanDraw()) return;
  ++FUpdateCount;
  auto Done = TFinally([this] { FUpdateCount = std::max(0, FUpdateCount - 1); });
  RenderForView();
  if (!(ComponentState() & csLoading)) DoOnPageChange();
  FPaintBox->Invalidate();
}

void TppViewer::DevicePageShown() {
  CreateControls();
  UpdateScrollBars();
  // The view changed since the device laid the page out (the scroll box came into view, a scroll
  // bar came or went, the window was sized meanwhile): laid out again for the view it has.
  if (CanDraw() && !(ViewSize() == FScreenDevice->LaidOutView())) RenderForView();
  if (FPaintBox) {
    FPaintBox->SetVisible(true);
    FPaintBox->Invalidate();
  }
  DoOnPageChange();
}

void TppViewer::DeviceRepaint() {
  if (FPaintBox) FPaintBox->Invalidate();
}

void TppViewer::DeviceRectChanged(const TRect&) {
  if (!FPaintBox) return;
  FRedrawing = true;
  auto Done = TFinally([this] { FRedrawing = false; });
  FPaintBox->Invalidate();
}

void TppViewer::DeviceReportGone() {
  FReport = nullptr;
  Reset();
}

// ---- the mouse

void TppViewer::PaintBoxMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMouseDownAt = TPoint{X, Y};
  Broadcast(ciViewerMouseDown);
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TppViewer::PaintBoxMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (FPaintBox) FPaintBox->SetCursor(FScreenDevice->FindClickable(X, Y) ? crHandPoint : FSavedCursor);
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TppViewer::PaintBoxClick(TObject*) {
  if (TppDrawCommand* C = FScreenDevice->FindClickable(FMouseDownAt.X, FMouseDownAt.Y)) {
    C->DoDrawCommandClick();
    if (C->RedrawPage()) {
      // A drill-down opened or closed: the same page again, as it now is.
      C->SetRedrawPage(false);
      const int PageNo = GetAbsolutePageNo();
      FScreenDevice->PageRequest()->SetPageSetting(psSinglePage);
      FScreenDevice->PageRequest()->SetPageRequested(PageNo);
      FScreenDevice->RequestPages();
      if (Application) Application->ProcessMessages();
    }
  }
  if (OnClick) OnClick(this);
}

// ---- notices

void TppViewer::Broadcast(int EventID) {
  if (FWalkieTalkie) FWalkieTalkie->SendEventNotify(FWalkieTalkie, EventID, nullptr);
}

void TppViewer::DoOnPageChange() {
  if (OnPageChange) OnPageChange(this);
  Broadcast(ciViewerPageChange);
}

void TppViewer::DoOnPrintStateChange() {
  RefreshPage();
  if (OnPrintStateChange) OnPrintStateChange(this);
  Broadcast(ciViewerPrintStateChange);
}

void TppViewer::DoOnStatusChange() {
  if (OnStatusChange) OnStatusChange(this);
  Broadcast(ciViewerStatusChange);
}

void TppViewer::DoOnReset() {
  if (OnReset) OnReset(this);
  Broadcast(ciViewerReset);
}
