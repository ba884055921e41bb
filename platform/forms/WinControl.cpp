// Windowed controls (children, alignment, keys, wheel) and painting controls.
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "platform/classes/ScopeGuard.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WidgetBridge.h"
#include "platform/graphics/QtPainterDC.h"

// ---- TWinControl

const TClassInfo& TWinControl::StaticClassInfo() {
  // Registers TabStop (stored default 0) and the key and focus events on top of TControl's class
  // info.
  static const TClassInfo Info = TClassDef<TWinControl>("TWinControl", &TControl::StaticClassInfo())
                                     .Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
                                     .Default(0)
                                     .Event("OnKeyDown", &TWinControl::OnKeyDown)
                                     .Event("OnKeyPress", &TWinControl::OnKeyPress)
                                     .Event("OnEnter", &TWinControl::OnEnter)
                                     .Event("OnExit", &TWinControl::OnExit);
  return Info;
}

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, nullptr) {}

TWinControl::TWinControl(TComponent* AOwner, QWidget* AWidget) : TControl(AOwner, AWidget) {}

TWinControl::~TWinControl() { BeforeDestruction(); }

void TWinControl::Destroying() {
  // The parent frees the children still on it, as the class library does.
  while (!FControls.empty()) FControls.back()->Free();
  TControl::Destroying();
}

void TWinControl::InsertControl(TControl* C) {
  // A null control, or one already on this parent, changes nothing; a control on another parent is
  // taken off it first.
  if (!C || C->FParent == this) return;
  if (C->FParent) C->FParent->RemoveControl(C);
  FControls.push_back(C);
  C->FParent = this;
  // The child's widget goes into ClientWidget(), not the outer widget, so frames such as a group
  // box stay outside the children's area.
  C->FWidget->setParent(ClientWidget());
  C->UpdateWidgetGeometry();
  C->UpdateWidgetVisibility();
  C->ParentChanged();
  // Only an aligned child can move the others, so a plain one skips the realign.
  if (C->FAlign != alNone) Realign();
  ControlsChanged();
}

void TWinControl::RemoveControl(TControl* C) {
  auto It = std::find(FControls.begin(), FControls.end(), C);
  if (It == FControls.end()) return;
  FControls.erase(It);
  C->FParent = nullptr;
  // A child being destroyed keeps its widget as it is.
  if (!C->HasState(csDestroying)) {
    C->FWidget->hide();
    C->FWidget->setParent(nullptr);
  }
  // A parent being destroyed neither realigns nor reports changes for children it is freeing.
  if (HasState(csDestroying)) return;
  if (C->FAlign != alNone) Realign();
  ControlsChanged();
}

void TWinControl::AdjustClientRect(int&, int&, int&, int&) const {}

void TWinControl::EnableAlign() {
  // Nested disable calls must each be balanced; only the last EnableAlign realigns, and one at
  // zero does nothing.
  if (FAlignDisabled > 0 && --FAlignDisabled == 0) Realign();
}

void TWinControl::ChildBoundsChanged(TControl* C) {
  // While Realign itself places children their bounds change too; FAligning keeps that from
  // starting it again.
  if (!FAligning && C->FAlign != alNone) Realign();
  ControlsChanged();
}

void TWinControl::Realign() {
  // Also returns while aligning is disabled or already running, so SetBounds below cannot recurse
  // into it.
  if (FAlignDisabled || FAligning || HasState(csDestroying)) return;
  TRestore<bool> Busy(FAligning, true);
  // Starts from the whole client area and cuts it down. Example: client 200x100, an alTop of
  // height 20, an alLeft of width 50: the top gets (0,0,200,20), T=20; the left gets (0,20,50,80),
  // L=50; the rest is (50,20,200,100).
  int L = 0, T = 0, R = ClientWidth(), B = ClientHeight();
  AdjustClientRect(L, T, R, B);
  auto Place = [&](TAlign A) {
    std::vector<TControl*> List;
    for (TControl* C : FControls)
      if (C->FAlign == A && C->FVisible) List.push_back(C);
    // Controls of one alignment keep the order of their positions; ties keep insertion order.
    std::stable_sort(List.begin(), List.end(), [A](TControl* X, TControl* Y) {
      switch (A) {
        case alTop: return X->FTop < Y->FTop;
        // Bottom controls sort by bottom edge, lowest first, so the lowest one takes the very
        // bottom; right controls likewise by right edge.
        case alBottom: return X->FTop + X->FHeight > Y->FTop + Y->FHeight;
        case alLeft: return X->FLeft < Y->FLeft;
        case alRight: return X->FLeft + X->FWidth > Y->FLeft + Y->FWidth;
        default: return false;
      }
    });
    for (TControl* C : List) {
      int W = C->FWidth, H = C->FHeight;
      switch (A) {
        // Widths and heights are clamped at 0 when earlier controls have used up all the space.
        case alTop: C->SetBounds(L, T, std::max(R - L, 0), H); T += H; break;
        case alBottom: C->SetBounds(L, B - H, std::max(R - L, 0), H); B -= H; break;
        case alLeft: C->SetBounds(L, T, W, std::max(B - T, 0)); L += W; break;
        case alRight: C->SetBounds(R - W, T, W, std::max(B - T, 0)); R -= W; break;
        case alClient: C->SetBounds(L, T, std::max(R - L, 0), std::max(B - T, 0)); break;
        default: break;
      }
    }
  };
  // This order gives top and bottom controls the full width, while left, right and client controls
  // share only the height left between them.
  for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) Place(A);
  // The max keeps the leftover rectangle from turning inside out when aligned controls overflow
  // the client area.
  AlignedRest(TRect{L, T, std::max(R, L), std::max(B, T)});
}

void TWinControl::Resize() {
  // Children are placed before TControl::Resize, so its handlers see the new layout.
  Realign();
  TControl::Resize();
}

bool TWinControl::Focused() const { return Widget()->hasFocus(); }

bool TWinControl::CanFocus() const {
  // Walks up through every parent: any hidden or disabled one makes the control unfocusable.
  for (const TControl* C = this; C; C = C->Parent())
    if (!C->Visible() || !C->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  // A widget that takes no focus would ignore setFocus, so it is given StrongFocus first.
  if (Widget()->focusPolicy() == Qt::NoFocus) Widget()->setFocusPolicy(Qt::StrongFocus);
  Widget()->setFocus(Qt::OtherFocusReason);
}

LRESULT TWinControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  // Result starts at 0 and is whatever WndProc leaves in it.
  TMessage M{Msg, WParam, LParam, 0};
  WndProc(M);
  return M.Result;
}

void TWinControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MOUSEWHEEL) {
    // The high word of WParam is the signed wheel delta (0xFF88 gives -120), the low word the
    // button and key flags; LParam holds signed 16-bit X and Y.
    int Delta = static_cast<int16_t>(static_cast<uint16_t>(Message.WParam >> 16));
    unsigned Keys = Message.WParam & 0xFFFF;
    TShiftState Shift = 0;
    if (Keys & 0x01) Shift |= ssLeft;
    if (Keys & 0x02) Shift |= ssRight;
    if (Keys & 0x04) Shift |= ssShift;
    if (Keys & 0x08) Shift |= ssCtrl;
    if (Keys & 0x10) Shift |= ssMiddle;
    int X = static_cast<int16_t>(Message.LParam & 0xFFFF);
    int Y = static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF);
    // A wheel not handled here goes to each parent in turn, and this message takes the parent's
    // result.
    if (DoMouseWheel(Shift, Delta, X, Y))
      Message.Result = 1;
    else if (Parent())
      Message.Result = Parent()->Perform(Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TMessageTarget::WndProc(Message);
}

bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) {
  bool Handled = false;
  // Handled stays false unless the handler sets it.
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, X, Y, Handled);
  return Handled;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool TWinControl::HandleKey(QEvent* E) {
  auto* K = static_cast<QKeyEvent*>(E);
  uint16_t Key = QtKeyToVirtualKey(K->key());
  TShiftState Shift = ShiftStateFromQt(K->modifiers(), 0);
  TForm* Form = GetParentForm(this);
  // The form sees keys first only with KeyPreview, and never twice when the form itself has the
  // focus.
  TWinControl* Preview = Form && Form != this && Form->KeyPreview() ? Form : nullptr;
  // Any handler may free the control; Alive turns null then and every later step is skipped.
  QPointer<QWidget> Alive(Widget());
  if (E->type() == QEvent::KeyRelease) {
    if (Preview) Preview->KeyUp(Key, Shift);
    // A handler that sets Key to 0 stops the release here.
    if (Key && Alive) KeyUp(Key, Shift);
    if (Key && Alive && FNativeInput) TWidgetBridge::PassOn(Widget(), E);
    return true;
  }
  // Keys with neither a virtual key nor text skip KeyDown.
  if (Key || !K->text().isEmpty()) {
    if (Preview) Preview->KeyDown(Key, Shift);
    if (!Alive) return true;
    if (Key) KeyDown(Key, Shift);
    // A handler that zeroed a mapped key swallows it: no OnKeyPress and nothing reaches the
    // widget.
    if (!Alive || (!Key && QtKeyToVirtualKey(K->key()))) return true;
  }
  // One character for OnKeyPress: text keys, Enter, Esc, Backspace, Tab.
  QByteArray Latin = K->text().toLatin1();
  // Only a single Latin-1 character counts; Enter becomes '\r' and Esc 27 even without text.
  char Ch = Latin.size() == 1 ? Latin[0] : 0;
  if (Key == VK_RETURN) Ch = '\r';
  if (Key == VK_ESCAPE) Ch = 27;
  if (Ch) {
    char Orig = Ch;
    if (Preview) Preview->KeyPress(Ch);
    if (!Alive) return true;
    // The preview form may set Ch to 0 to swallow the character before this control sees it.
    if (Ch) KeyPress(Ch);
    if (!Alive || !Ch) return true;
    // When a handler replaced the character, the widget gets a new key event carrying only the new
    // character instead of the original.
    if (Ch != Orig && FNativeInput) {
      QKeyEvent Changed(QEvent::KeyPress, 0, K->modifiers(), QString(QChar::fromLatin1(Ch)));
      TWidgetBridge::PassOn(Widget(), &Changed);
      return true;
    }
  }
  if (FNativeInput) {
    TWidgetBridge::PassOn(Widget(), E);
    // Enter and Esc still go on to the form's buttons after the widget has seen them; other keys
    // stop here.
    if (Key != VK_RETURN && Key != VK_ESCAPE) return true;
  }
  // Enter and Esc left over press the form's default and cancel buttons.
  if (Form && (Key == VK_RETURN || Key == VK_ESCAPE)) Form->DialogKey(Key);
  return true;
}

bool TWinControl::WidgetEvent(QEvent* E) {
  switch (E->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return HandleKey(E);
    case QEvent::Wheel: {
      auto* W = static_cast<QWheelEvent*>(E);
      // Only the vertical delta is used; the flag bits match those decoded in WndProc, and X and Y
      // are screen coordinates cut to 16 bits.
      int Delta = W->angleDelta().y();
      unsigned Keys = 0;
      if (W->buttons() & Qt::LeftButton) Keys |= 0x01;
      if (W->buttons() & Qt::RightButton) Keys |= 0x02;
      if (W->modifiers() & Qt::ShiftModifier) Keys |= 0x04;
      if (W->modifiers() & Qt::ControlModifier) Keys |= 0x08;
      if (W->buttons() & Qt::MiddleButton) Keys |= 0x10;
      QPoint G = W->globalPosition().toPoint();
      WPARAM WP = (static_cast<WPARAM>(static_cast<uint16_t>(Delta)) << 16) | Keys;
      LPARAM LP = static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(G.y())) << 16) |
                                      static_cast<uint16_t>(G.x()));
      Perform(WM_MOUSEWHEEL, WP, LP);
      // The wheel event is always consumed here, handled or not.
      return true;
    }
    case QEvent::FocusIn:
      // Focus changes return false so the widget still handles them itself.
      DoEnter();
      return false;
    case QEvent::FocusOut:
      DoExit();
      return false;
    default:
      return TControl::WidgetEvent(E);
  }
}

// ---- TGraphicControl, TCustomControl

const TClassInfo& TGraphicControl::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TGraphicControl>("TGraphicControl", &TControl::StaticClassInfo());
  return Info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TGraphicControl(AOwner, nullptr) {}
TGraphicControl::TGraphicControl(TComponent* AOwner, QWidget* AWidget) : TControl(AOwner, AWidget) {}

namespace {
// Runs Paint with the canvas on the widget's painter at the screen's fixed resolution.
template <class F>
void PaintThrough(QWidget* W, TCanvas& Canvas, const TFont& Font, F&& Paint) {
  int Ppi = ScreenPixelsPerInch();
  // Both resolutions are the screen's, so canvas sizes map the same way on every widget.
  TQtPainterDC Dc(W, Ppi, Ppi);
  Canvas.SetHandle(&Dc);
  // The DC lives only in this function, so the canvas lets go of it once Paint returns or throws.
  TFinally Release([&Canvas] { Canvas.SetHandle(nullptr); });
  Canvas.SetFont(Font);
  Paint();
}
}  // namespace

bool TGraphicControl::PaintWidget() {
  PaintThrough(Widget(), FCanvas, Font(), [this] { Paint(); });
  return true;
}

const TClassInfo& TCustomControl::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TCustomControl>("TCustomControl", &TWinControl::StaticClassInfo());
  return Info;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TCustomControl(AOwner, nullptr) {}
TCustomControl::TCustomControl(TComponent* AOwner, QWidget* AWidget) : TWinControl(AOwner, AWidget) {}

bool TCustomControl::PaintWidget() {
  PaintThrough(Widget(), FCanvas, Font(), [this] { Paint(); });
  return true;
}

void Frame3D(TCanvas& Canvas, TRect& R, TColor TopColor, TColor BottomColor, int Width) {
  Canvas.Pen().SetWidth(1);
  // Right and Bottom are pulled in by one so lines fall on the last pixels inside R; each pass
  // draws the top-left edges in TopColor and the bottom-right in BottomColor, then steps one pixel
  // inward.
  --R.Bottom;
  --R.Right;
  for (int I = 0; I < Width; ++I) {
    Canvas.Pen().SetColor(TopColor);
    Canvas.Polyline({{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}});
    Canvas.Pen().SetColor(BottomColor);
    Canvas.Polyline({{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left - 1, R.Bottom}});
    ++R.Left;
    ++R.Top;
    --R.Right;
    --R.Bottom;
  }
  // R ends inset by Width on every side. Example: R (0,0,10,10) with Width 1 draws at 0 and 9 and
  // leaves R as (1,1,9,9).
  ++R.Bottom;
  ++R.Right;
}
