// Multiple-document windows: the client area of an fsMDIForm and the fsMDIChild forms that live
// in it as sub-windows.
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <utility>
#include <vector>

#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/forms/Forms.h"
#include "platform/forms/FormsConsts.h"

// Follows a child's sub-window: where the user moves it (its Move events) and how big the form
// inside it is (the form's own Resize events, sent once the sub-window's layout has placed it).
class TMDIChildWatch : public QObject {
public:
  TMDIChildWatch(TForm* AForm, QObject* Parent) : QObject(Parent), Form(AForm) {}
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Move || E->type() == QEvent::Resize) Form->SyncMDIChildBounds();
    return false;
  }

private:
  TForm* Form;
};

// The class library's rule: the parent of every MDI child is the application's main form, and
// only when that is an MDI form.
TForm* TForm::MDIParentForm(const TForm* Child) {
  TForm* Main = Application ? Application->MainForm() : nullptr;
  return Main && Main != Child && Main->FMDIClient ? Main : nullptr;
}

void TForm::SetFormStyle(TFormStyle V) {
  if (V == FFormStyle) return;
  TForm* ParentForm = V == fsMDIChild ? MDIParentForm(this) : nullptr;
  if (V == fsMDIChild && !ParentForm) throw EInvalidOperation(SNoMDIForm);
  TFormStyle Old = FFormStyle;
  if (Old == fsMDIForm) DestroyMDIClient();
  if (Old == fsMDIChild) LeaveMDIParent();
  FFormStyle = V;
  if (V != fsMDIChild) ApplyWindowFlags();
  if (V == fsMDIForm) CreateMDIClient();
  if (V == fsMDIChild) {
    EnterMDIParent(ParentForm);
    // An MDI child is always shown, as in the class library.
    if (Visible())
      UpdateMDIChildVisibility();
    else
      SetVisible(true);
  }
  if (Old == fsMDIChild) UpdateWidgetVisibility();  // a visible form comes back as a window of its own
}

void TForm::CreateMDIClient() {
  FMDIClient = new QMdiArea(ClientWidget());
  FMDIClient->lower();  // beneath the controls, as the class library's client window is
  FMDIClient->show();
  QObject::connect(FMDIClient, &QMdiArea::subWindowActivated, FMDIClient,
                   [this](QMdiSubWindow* Sub) { MDIChildActivated(Sub); });
  Realign();
}

// The children's windows go with the area; the child forms stay, hidden, until a parent takes them.
void TForm::DestroyMDIClient() {
  if (!FMDIClient) return;
  for (int I = Screen().FormCount() - 1; I >= 0; --I) {
    TForm* F = Screen().Forms(I);
    if (F->FMDIParent != this) continue;
    F->LeaveMDIParent();
    F->TControl::SetVisible(false);
  }
  FActiveMDIChild = nullptr;
  delete std::exchange(FMDIClient, nullptr);
}

// The class library puts the client window in the rectangle that aligning left, under the controls.
void TForm::AlignedRest(const TRect& Rest) {
  if (FMDIClient) FMDIClient->setGeometry(Rest.Left, Rest.Top, Rest.Width(), Rest.Height());
}

void TForm::EnterMDIParent(TForm* ParentForm) {
  auto* Sub = new QMdiSubWindow;
  // Closing goes through Close (the form's close box handler), which decides what happens.
  Sub->setAttribute(Qt::WA_DeleteOnClose, false);
  Sub->setWidget(Widget());
  Widget()->show();  // inside the sub-window, whose own visibility is the form's
  ParentForm->FMDIClient->addSubWindow(Sub);
  Sub->hide();
  FMDISub = Sub;
  FMDIParent = ParentForm;
  auto* Watch = new TMDIChildWatch(this, Sub);
  Sub->installEventFilter(Watch);
  Widget()->installEventFilter(Watch);
  UpdateWidgetGeometry();
}

void TForm::LeaveMDIParent() {
  if (!FMDISub) return;
  FWindowState = MDIChildState();
  QMdiSubWindow* Sub = std::exchange(FMDISub, nullptr);
  TForm* ParentForm = std::exchange(FMDIParent, nullptr);
  if (ParentForm->FActiveMDIChild == this) ParentForm->FActiveMDIChild = nullptr;
  Sub->setWidget(nullptr);  // the widget stays the form's, now without a parent
  delete Sub;
}

void TForm::UpdateMDIChildVisibility() {
  if (!Visible()) {
    if (!FMDISub || FMDISub->isHidden()) return;
    FWindowState = MDIChildState();
    FMDISub->hide();
    DoHide();
    return;
  }
  if (!FMDISub) {
    TForm* ParentForm = MDIParentForm(this);
    if (!ParentForm) {
      TControl::SetVisible(false);
      throw EInvalidOperation(SNoMDIForm);
    }
    EnterMDIParent(ParentForm);
  }
  if (!FMDISub->isHidden()) return;
  DoCreate();
  DoShow();
  PlaceOnShow();
  FMDISub->show();
  SetMDIChildState(FWindowState);
  ActivateMDIChild();
}

void TForm::ActivateMDIChild() {
  FMDISub->raise();
  FMDIParent->FMDIClient->setActiveSubWindow(FMDISub);
}

TWindowState TForm::MDIChildState() const {
  if (FMDISub->isHidden()) return FWindowState;
  if (FMDISub->isMinimized()) return wsMinimized;
  if (FMDISub->isMaximized()) return wsMaximized;
  return wsNormal;
}

void TForm::SetMDIChildState(TWindowState V) {
  FWindowState = V;
  if (FMDISub->isHidden()) return;
  if (V == wsMaximized)
    FMDISub->showMaximized();
  else if (V == wsMinimized)
    FMDISub->showMinimized();
  else
    FMDISub->showNormal();
}

// Left and Top place the sub-window in the area; Width and Height are the form inside its frame. A
// window's Left and Top are its frame's, as the window manager draws it (Qt's move): placed by its
// client area, a window at the screen's corner would have its title bar above the screen.
void TForm::UpdateWidgetGeometry() {
  if (!FMDISub && !Parent() && Widget()->isWindow()) {
    Widget()->move(Left(), Top());
    Widget()->resize(Width(), Height());
    return;
  }
  if (!FMDISub) return TScrollingWinControl::UpdateWidgetGeometry();
  if (FSyncingMDI) return;
  QMargins M = FMDISub->contentsMargins();
  FMDISub->setGeometry(Left(), Top(), Width() + M.left() + M.right(), Height() + M.top() + M.bottom());
}

void TForm::SyncMDIChildBounds() {
  if (!FMDISub || FSyncingMDI || HasState(csDestroying)) return;
  TRestore<bool> Busy(FSyncingMDI, true);
  SetBounds(FMDISub->x(), FMDISub->y(), Widget()->width(), Widget()->height());
}

void TForm::MDIChildActivated(QMdiSubWindow* Sub) {
  if (!Sub) return;  // the parent's window lost the focus; its active child stays its active child
  TForm* Child = nullptr;
  for (int I = 0; I < Screen().FormCount() && !Child; ++I)
    if (Screen().Forms(I)->FMDISub == Sub) Child = Screen().Forms(I);
  if (!Child || Child == FActiveMDIChild) return;
  TForm* Old = std::exchange(FActiveMDIChild, Child);
  if (Old) Old->Deactivate();
  Child->Activate();
}
