/*
 * Implements the top-level form: each form joins a process-wide list in its constructor and leaves
 * it in its destructor, and TScreen answers its queries from that list. Making a hidden form
 * visible fires OnCreate (first time only), then OnShow, then centres it before Qt shows it.
 * ShowModal pumps messages until a modal result is set and OnCloseQuery and OnClose agree to
 * close. Close, the window's close box and WM_CLOSE all go through the same close-query path.
 * Release posts CM_RELEASE, so the form frees itself in WndProc after the running handlers return.
 */
#include "platform/forms/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/forms/FormsConsts.h"
#include "platform/forms/QtImage.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/WidgetBridge.h"

// ---- TForm

const TClassInfo& TForm::StaticClassInfo() {
  // Registers the streamable properties and events by name on top of TScrollingWinControl's class
  // info, each property with its getter, setter and default.
  static const TClassInfo Info = TClassDef<TForm>("TForm", &TScrollingWinControl::StaticClassInfo())
                                     .Prop("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle)
                                     .Default(bsSizeable)
                                     .Prop("Position", &TForm::Position, &TForm::SetPosition)
                                     .Default(poDesigned)
                                     .Prop("WindowState", &TForm::WindowState, &TForm::SetWindowState)
                                     .Default(wsNormal)
                                     .Prop("FormStyle", &TForm::FormStyle, &TForm::SetFormStyle)
                                     .Default(fsNormal)
                                     .Prop("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview)
                                     .Default(0)
                                     .Event("OnCreate", &TForm::OnCreate)
                                     .Event("OnDestroy", &TForm::OnDestroy)
                                     .Event("OnShow", &TForm::OnShow)
                                     .Event("OnActivate", &TForm::OnActivate)
                                     .Event("OnClose", &TForm::OnClose)
                                     .Event("OnCloseQuery", &TForm::OnCloseQuery);
  return Info;
}

namespace {
// Never freed: the application may free its forms from an exit handler, and C++ destroys the
// statics made after a handler was registered before it runs the handler.
std::vector<TForm*>& AllForms() {
  static auto* const L = new std::vector<TForm*>;
  return *L;
}
}  // namespace

TForm::TForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // The constructor adds each form and the destructor removes it, so the list holds the living
  // forms in creation order.
  AllForms().push_back(this);
  SetColor(clBtnFace);
  // Forms start hidden, unlike other controls. TControl's setter is named directly, so no
  // form-level override runs during construction.
  TControl::SetVisible(false);
  ApplyWindowFlags();
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  BeforeDestruction();
  LeaveMDIParent();
  DestroyMDIClient();
  // Clears the main-form slot so Application never keeps a pointer to this freed form.
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  auto& L = AllForms();
  // The constructor always added this form, so find cannot return end().
  L.erase(std::find(L.begin(), L.end(), this));
}

void TForm::Destroying() {
  // OnDestroy fires before the base class frees the child controls, so handlers can still reach
  // them.
  if (OnDestroy) OnDestroy(this);
  TScrollingWinControl::Destroying();
}

void TForm::SetIcon(const TIcon* Value) {
  // The form keeps its own copy of the icon. A null or empty icon clears it, and Qt gets an empty
  // QIcon.
  FIcon = Value && !Value->Empty() ? std::make_unique<TIcon>(*Value) : nullptr;
  const std::shared_ptr<const TBitmap> Pixels = FIcon ? FIcon->Image() : nullptr;
  Widget()->setWindowIcon(Pixels ? QIcon(ToQPixmap(TPixelImage::FromDib(Pixels->Dib()))) : QIcon());
}

void TForm::DoCreate() {
  // Guarded so OnCreate fires once, however often the form is shown.
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(this);
}

void TForm::ApplyWindowFlags() {
  if (FMDISub) return;  // the sub-window draws the frame
  // Dialog and tool styles replace the plain window type. CustomizeWindowHint keeps only the
  // buttons added below.
  Qt::WindowFlags F = Qt::Window;
  switch (FBorderStyle) {
    case bsNone: F |= Qt::FramelessWindowHint; break;
    case bsDialog: F = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case bsToolWindow: case bsSizeToolWin: F = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    default: F |= Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
  }
  if (FBorderStyle != bsNone) {
    if (FBorderIcons & biSystemMenu) F |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // For example, bsDialog with biSystemMenu and biMaximize gets a close button but no maximise
    // button.
    if (FBorderStyle != bsDialog && (FBorderIcons & biSystemMenu)) {
      if (FBorderIcons & biMinimize) F |= Qt::WindowMinimizeButtonHint;
      if (FBorderIcons & biMaximize) F |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (FFormStyle == fsStayOnTop) F |= Qt::WindowStaysOnTopHint;
  // Changing window flags hides a visible Qt widget, so it is shown again afterwards.
  bool WasVisible = Widget()->isVisible();
  Widget()->setWindowFlags(F);
  if (WasVisible) Widget()->show();
}

void TForm::SetBorderStyle(TFormBorderStyle V) {
  // Only the frame changes: even a single-line border may be maximised, so the size is not fixed.
  FBorderStyle = V;
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons V) {
  FBorderIcons = V;
  ApplyWindowFlags();
}

TWindowState TForm::WindowState() const {
  if (FMDISub) return MDIChildState();
  // While shown, the state is read from Qt, because the user may have minimised or maximised the
  // window.
  if (Widget()->isVisible()) {
    if (Widget()->isMinimized()) return wsMinimized;
    if (Widget()->isMaximized()) return wsMaximized;
    return wsNormal;
  }
  return FWindowState;
}

void TForm::SetWindowState(TWindowState V) {
  if (FMDISub) return SetMDIChildState(V);
  FWindowState = V;
  // A hidden form only records the state; UpdateWidgetVisibility applies it on the next show.
  if (!Widget()->isVisible()) return;
  if (V == wsMaximized)
    Widget()->showMaximized();
  else if (V == wsMinimized)
    Widget()->showMinimized();
  else
    Widget()->showNormal();
}

bool TForm::Active() const {
  if (FMDISub) return FMDIParent->FActiveMDIChild == this && FMDIParent->Active();
  return Widget()->isActiveWindow();
}

void TForm::TextChanged() { Widget()->setWindowTitle(QString::fromStdString(FText)); }

void TForm::PlaceOnShow() {
  // Placement runs on the first show only, so later shows keep wherever the form was moved.
  if (FPlaced) return;
  FPlaced = true;
  // Used only when Qt reports no primary screen.
  QRect Area(0, 0, 800, 600);
  if (QScreen* S = QGuiApplication::primaryScreen()) Area = S->availableGeometry();
  if (FMDISub) Area = FMDIParent->FMDIClient->viewport()->rect();  // a child centres in its parent's area
  QRect Over = Area;
  // Both owner-centred positions centre on the Owner, and only when it is a visible TForm.
  // Otherwise they centre on the screen area.
  if (!FMDISub && (FPosition == poMainFormCenter || FPosition == poOwnerFormCenter))
    if (auto* OwnerForm = dynamic_cast<TForm*>(Owner()); OwnerForm && OwnerForm->Widget()->isVisible())
      Over = OwnerForm->Widget()->geometry();
  // For example, a form 320 wide in an area from x 0 to 1920 gets Left (1920 - 320) / 2 = 800.
  if (FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
      FPosition == poOwnerFormCenter)
    SetBounds(Over.x() + (Over.width() - Width()) / 2, Over.y() + (Over.height() - Height()) / 2, Width(), Height());
}

void TForm::UpdateWidgetVisibility() {
  // Once destruction has begun, no show or hide handlers run.
  if (HasState(csDestroying)) return;
  if (FFormStyle == fsMDIChild) return UpdateMDIChildVisibility();
  // A form placed inside another control is shown like an ordinary child.
  if (Parent()) {
    TScrollingWinControl::UpdateWidgetVisibility();
    return;
  }
  // Returns early when Qt already matches, so OnShow and OnHide fire only on a real change.
  if (Visible() == Widget()->isVisible()) return;
  if (Visible()) {
    // OnShow runs before placement, so a handler that resizes the form is centred with its new
    // size.
    DoCreate();
    DoShow();
    PlaceOnShow();
    if (FWindowState == wsMaximized)
      Widget()->showMaximized();
    else if (FWindowState == wsMinimized)
      Widget()->showMinimized();
    else
      Widget()->show();
  } else {
    // Saves the live minimised or maximised state before hiding, so the next show restores it.
    FWindowState = WindowState();
    Widget()->hide();
    DoHide();
  }
}

void TForm::Show() {
  SetVisible(true);
  if (FMDISub) return ActivateMDIChild();
  // Without a window system there is nothing to bring forward, and Qt's offscreen platform would
  // write a warning to the standard error output for every window shown.
  if (QGuiApplication::platformName() == "offscreen") return;
  Widget()->raise();
  Widget()->activateWindow();
}

TModalResult TForm::ShowModal() {
  // Throws before changing any state, so a failed call leaves the form as it was.
  if (!Application) throw EInvalidOperation(SShowModalWithoutApplication);
  if (Visible() || FModal) throw EInvalidOperation(SCannotShowModal);
  FModal = true;
  FModalResult = mrNone;
  // Application-modal: the other windows take no input until the loop ends.
  Widget()->setWindowModality(Qt::ApplicationModal);
  // Handlers may free the form; keep only its handle to notice.
  HWND Self = Handle();
  // TFinally runs this on every exit from ShowModal, including exceptions thrown by handlers.
  TFinally EndModal([this, Self] {
    if (!IsWindow(Self)) return;
    FModal = false;
    // Hidden first: Qt leaves its modal state only when a window still modal is
    // hidden, else the freed form stays on its modal stack and blocks the others.
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
  });
  Show();
  while (true) {
    // Pumps one message per pass while no result is set. Once a button or Close sets one, the loop
    // goes straight to the close checks.
    if (FModalResult == mrNone) Application->HandleMessage();
    // The form was freed during the message, so no member may be touched.
    if (!IsWindow(Self)) return mrCancel;
    if (Application->Terminated()) FModalResult = mrCancel;
    if (FModalResult == mrNone) continue;
    TCloseAction Action = caNone;
    // A CloseQuery veto leaves Action at caNone. OnClose may also set caNone. Either way the
    // result resets and the dialog stays open.
    if (CloseQuery()) {
      Action = caHide;
      DoClose(Action);
    }
    if (Action == caNone) {
      FModalResult = mrNone;
      continue;
    }
    // Any action other than caNone ends the loop. caFree only posts the release, so FModalResult
    // is still readable below.
    if (Action == caFree) Release();
    break;
  }
  return FModalResult;
}

bool TForm::CloseQuery() {
  bool CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  return CanClose;
}

void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TForm::Close() {
  // A modal form only sets mrCancel here. The ShowModal loop then runs CloseQuery and OnClose
  // itself.
  if (FModal) {
    FModalResult = mrCancel;
    ModalCloseRequested();
    return;
  }
  if (!CloseQuery()) return;
  // An MDI child minimises by default; other forms hide.
  TCloseAction Action = FFormStyle == fsMDIChild ? caMinimize : caHide;
  DoClose(Action);
  switch (Action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

// Posted rather than freed now, so the form outlives the handler that called Release.
void TForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TForm::DialogKey(uint16_t Key) {
  // Depth-first over the children for a visible, enabled default or cancel button.
  std::function<TButton*(TWinControl*)> Find = [&](TWinControl* W) -> TButton* {
    for (int I = 0; I < W->ControlCount(); ++I) {
      TControl* C = W->Controls(I);
      // A hidden or disabled control is skipped together with everything inside it.
      if (!C->Visible() || !C->Enabled()) continue;
      if (auto* B = dynamic_cast<TButton*>(C))
        if ((Key == VK_RETURN && B->Default()) || (Key == VK_ESCAPE && B->Cancel())) return B;
      if (auto* Inner = dynamic_cast<TWinControl*>(C))
        if (TButton* B = Find(Inner)) return B;
    }
    return nullptr;
  };
  if (TButton* B = Find(this)) B->Click();
}

void TForm::WndProc(TMessage& Message) {
  if (Message.Msg == CM_RELEASE) {
    // Nothing may follow Free, because the object no longer exists.
    Free();
    return;
  }
  if (Message.Msg == WM_CLOSE) {
    CloseRequested();
    return;
  }
  TScrollingWinControl::WndProc(Message);
}

bool TForm::WidgetEvent(QEvent* E) {
  switch (E->type()) {
    case QEvent::Close:
      // The window's close box goes through CloseRequested, then Close, which decide what happens.
      if (!Parent()) {
        // Ignoring the event stops Qt from closing the window on its own.
        E->ignore();
        CloseRequested();
        return true;
      }
      break;
    case QEvent::WindowActivate:
      Activate();
      // Returning false lets these events go on to the base handling and Qt.
      return false;
    case QEvent::WindowDeactivate:
      Deactivate();
      return false;
    default:
      break;
  }
  return TScrollingWinControl::WidgetEvent(E);
}

// ---- TScreen

TScreen& Screen() {
  // Built on first use as a function-local static.
  static TScreen S;
  return S;
}

int TScreen::FormCount() const { return static_cast<int>(AllForms().size()); }

TForm* TScreen::Forms(int Index) const { return AllForms().at(static_cast<size_t>(Index)); }

TForm* TScreen::ActiveForm() const {
  QWidget* Active = QApplication::activeWindow();
  // Returns null when no window of this application is active or the active one is not a form.
  for (TForm* F : AllForms())
    if (Active && F->Widget() == Active) return F;
  return nullptr;
}

int TScreen::Width() const {
  QScreen* S = QGuiApplication::primaryScreen();
  // Returns 0 when Qt has no primary screen.
  return S ? S->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* S = QGuiApplication::primaryScreen();
  return S ? S->geometry().height() : 0;
}

int TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }
