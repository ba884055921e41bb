/*
 * Builds tool bars, status bars, progress bars and up-down controls. A tool bar lists its tool
 * buttons in FButtons in the order they arrived. Changes to the bar's size, images or captions, or
 * to a button's style or wrap, end in UpdateButtons, which places every button with
 * LayoutToolButtons in rows of RowHeight and refreshes its QToolButton. Qt's clicked signal calls
 * Click, where check buttons and their groups change Down. Status panels repaint their bar, which
 * paints them all.
 */
#include "platform/forms/ComCtrls.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QProgressBar>
#include <QToolTip>
#include <QToolButton>
#include <algorithm>

#include "platform/classes/ScopeGuard.h"
#include "platform/forms/QtImage.h"
#include "platform/graphics/Bitmap.h"

// A button wraps for width only if its row already holds something (X > 0), so one wider than the
// bar still gets a place. Example: ClientWidth 50 and widths 23, 23, 23 give (0,0) and (23,0),
// then 46 + 23 > 50 puts the third at (0, ButtonHeight).
std::vector<std::pair<int, int>> LayoutToolButtons(int ClientWidth, int ButtonHeight, const std::vector<int>& Widths,
                                                   const std::vector<bool>& Wrap, bool Wrapable) {
  std::vector<std::pair<int, int>> Pos;
  int X = 0, Y = 0;
  for (size_t I = 0; I < Widths.size(); ++I) {
    if (Wrapable && X > 0 && X + Widths[I] > ClientWidth) {
      X = 0;
      Y += ButtonHeight;
    }
    Pos.emplace_back(X, Y);
    X += Widths[I];
    // Buttons past the end of Wrap do not wrap.
    if (I < Wrap.size() && Wrap[I]) {
      X = 0;
      Y += ButtonHeight;
    }
  }
  return Pos;
}

// ---- TToolButton

const TClassInfo& TToolButton::StaticClassInfo() {
  // Each Default matches the field's initial value.
  static const TClassInfo Info = TClassDef<TToolButton>("TToolButton", &TGraphicControl::StaticClassInfo())
                                     .Prop("Caption", &TToolButton::Caption, &TToolButton::SetCaption)
                                     .Prop("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton)
                                     .Prop("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(0)
                                     .Prop("Down", &TToolButton::Down, &TToolButton::SetDown).Default(0)
                                     .Prop("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex)
                                     .Default(-1)
                                     .Prop("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(0);
  return Info;
}

// Native input passes mouse events on to the QToolButton and skips HandleMouse's own click test,
// so clicked is what calls Click. NoFocus keeps a press from taking the focus.
TToolButton::TToolButton(TComponent* AOwner)
    : TGraphicControl(AOwner, new QToolButton), FButton(static_cast<QToolButton*>(Widget())) {
  SetNativeInput(true);
  FButton->setFocusPolicy(Qt::NoFocus);
  QObject::connect(FButton, &QToolButton::clicked, FButton, [this] { Click(); });
  SetBounds(0, 0, 23, 22);
  UpdateLook();
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

// Also -1 while ControlsChanged has not yet taken the button into FButtons.
int TToolButton::Index() const {
  TToolBar* Bar = ToolBar();
  if (!Bar) return -1;
  auto It = std::find(Bar->FButtons.begin(), Bar->FButtons.end(), this);
  return It == Bar->FButtons.end() ? -1 : static_cast<int>(It - Bar->FButtons.begin());
}

// An icon is used only when the bar's image list holds ImageIndex. The caption shows unless the
// button is a separator; on a bar it also needs ShowCaptions or a missing icon, so a button
// without a picture is never blank. Setting Checked from FDown last undoes any toggle Qt made by
// itself.
void TToolButton::UpdateLook() {
  TToolBar* Bar = ToolBar();
  bool Separator = FStyle == tbsSeparator || FStyle == tbsDivider;
  QIcon Icon;
  if (Bar && Bar->FImages && FImageIndex >= 0 && FImageIndex < Bar->FImages->Count()) {
    Icon = QIcon(ToQPixmap(Bar->FImages->Image(FImageIndex)));
    FButton->setIconSize(QSize(Bar->FImages->Width(), Bar->FImages->Height()));
  }
  bool ShowText = !Separator && (!Bar || Bar->FShowCaptions || Icon.isNull());
  FButton->setIcon(Separator ? QIcon() : Icon);
  FButton->setText(ShowText ? QString::fromStdString(FText) : QString());
  FButton->setToolButtonStyle(Icon.isNull() ? Qt::ToolButtonTextOnly
                              : ShowText    ? Qt::ToolButtonTextUnderIcon
                                            : Qt::ToolButtonIconOnly);
  FButton->setAutoRaise(!Bar || Bar->FFlat);
  FButton->setEnabled(Enabled() && !Separator);
  FButton->setCheckable(FStyle == tbsCheck);
  FButton->setChecked(FDown);
}

// Only check buttons can be down. The bar lays out again because separators keep their own width
// instead of ButtonWidth.
void TToolButton::SetStyle(TToolButtonStyle V) {
  FStyle = V;
  if (V != tbsCheck) FDown = false;
  UpdateLook();
  if (TToolBar* Bar = ToolBar()) Bar->UpdateButtons();
}

void TToolButton::SetGrouped(bool V) {
  FGrouped = V;
  UpdateLook();
}

// Walks outward while the neighbours are grouped check buttons; any other button ends the group.
// Example: for [grouped check, grouped check, plain, grouped check], index 1 gives {1, 0} and
// index 3 gives {3}.
std::vector<TToolButton*> TToolButton::Group() const {
  std::vector<TToolButton*> G{const_cast<TToolButton*>(this)};
  TToolBar* Bar = ToolBar();
  int I = Index();
  if (!Bar || I < 0 || !FGrouped || FStyle != tbsCheck) return G;
  auto InGroup = [](TToolButton* B) { return B->FGrouped && B->FStyle == tbsCheck; };
  for (int J = I - 1; J >= 0 && InGroup(Bar->FButtons[J]); --J) G.push_back(Bar->FButtons[J]);
  for (int J = I + 1; J < Bar->ButtonCount() && InGroup(Bar->FButtons[J]); ++J) G.push_back(Bar->FButtons[J]);
  return G;
}

// Going down raises the other down buttons of the group. Going up touches no other button, so a
// group can end with none down.
void TToolButton::SetDown(bool V) {
  if (FStyle != tbsCheck) V = false;
  FDown = V;
  if (V)
    for (TToolButton* B : Group())
      if (B != this && B->FDown) {
        B->FDown = false;
        B->UpdateLook();
      }
  UpdateLook();
}

void TToolButton::SetImageIndex(int V) {
  FImageIndex = V;
  UpdateLook();
}

void TToolButton::SetWrap(bool V) {
  FWrap = V;
  if (TToolBar* Bar = ToolBar()) Bar->UpdateButtons();
}

// A grouped button that is already down goes up only with AllowAllUp. The inherited Click runs
// after Down has changed.
void TToolButton::Click() {
  if (FStyle == tbsCheck) {
    if (!FGrouped)
      SetDown(!FDown);
    else if (!FDown)
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
    else
      UpdateLook();  // stays down; undo Qt's own toggle
  }
  TGraphicControl::Click();
}

// ---- TToolBar

const TClassInfo& TToolBar::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TToolBar>("TToolBar", &TWinControl::StaticClassInfo())
                                     .Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
                                     .Default(23)
                                     .Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
                                     .Default(22)
                                     .Prop("Images", &TToolBar::Images, &TToolBar::SetImages)
                                     .Prop("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions)
                                     .Default(0)
                                     .Prop("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(0)
                                     .Prop("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(1);
  return Info;
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

// Setting csDestroying first makes ControlsChanged and UpdateButtons return at once while the bar
// is torn down. SetImages(nullptr) takes the bar off the list's free notifications.
TToolBar::~TToolBar() {
  SetState(csDestroying, true);
  SetImages(nullptr);
}

void TToolBar::SetButtonWidth(int V) {
  FButtonWidth = std::max(V, 0);
  UpdateButtons();
}

void TToolBar::SetButtonHeight(int V) {
  FButtonHeight = std::max(V, 0);
  UpdateButtons();
}

// The free notification moves to the new list, so Notification can forget a list that is freed.
void TToolBar::SetImages(TImageList* V) {
  if (V == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  UpdateButtons();
}

// The buttons are then laid out again without icons.
void TToolBar::Notification(TComponent* C, TOperation Op) {
  TWinControl::Notification(C, Op);
  if (Op == opRemove && C == FImages) {
    FImages = nullptr;
    UpdateButtons();
  }
}

void TToolBar::SetShowCaptions(bool V) {
  FShowCaptions = V;
  UpdateButtons();
}

void TToolBar::SetFlat(bool V) {
  FFlat = V;
  UpdateButtons();
}

void TToolBar::SetWrapable(bool V) {
  FWrapable = V;
  UpdateButtons();
}

// Runs when the children change and, through BoundsChanged, when the bar is moved or sized, so the
// rows rewrap to the new width. FLayingOut stops it while UpdateButtons runs.
void TToolBar::ControlsChanged() {
  if (FLayingOut || HasState(csDestroying)) return;
  // Buttons keep the order they came onto the bar.
  std::vector<TToolButton*> Now;
  for (TToolButton* B : FButtons)
    if (B->Parent() == this) Now.push_back(B);
  // New tool buttons go at the end in Controls order; other children stay out of FButtons.
  for (int I = 0; I < ControlCount(); ++I)
    if (auto* B = dynamic_cast<TToolButton*>(Controls(I)); B && std::find(Now.begin(), Now.end(), B) == Now.end())
      Now.push_back(B);
  FButtons = std::move(Now);
  UpdateButtons();
}

// A caption under a picture needs the picture, the 4 pixels Qt's styles keep around it and a whole
// line of text; a smaller ButtonHeight grows to that, as the system's tool bars grow, so that no
// caption loses its descenders.
int TToolBar::RowHeight() const {
  if (!FShowCaptions || !FImages) return FButtonHeight;
  // Example: ButtonHeight 22, pictures 16 high and a text line of 15 pixels give max(22, 16 + 4 +
  // 15) = 35.
  return std::max(FButtonHeight, FImages->Height() + 4 + QFontMetrics(Widget()->font()).height());
}

// TRestore keeps FLayingOut true until return, so the SetBounds calls below cannot start another
// layout through ControlsChanged. Separators keep their own width; other buttons take ButtonWidth.
void TToolBar::UpdateButtons() {
  if (FLayingOut || HasState(csDestroying)) return;
  TRestore<bool> Busy(FLayingOut, true);
  std::vector<int> Widths;
  std::vector<bool> Wraps;
  for (TToolButton* B : FButtons) {
    bool Separator = B->FStyle == tbsSeparator || B->FStyle == tbsDivider;
    Widths.push_back(Separator ? B->Width() : FButtonWidth);
    Wraps.push_back(B->FWrap);
  }
  int Height = RowHeight();
  auto Pos = LayoutToolButtons(ClientWidth(), Height, Widths, Wraps, FWrapable);
  for (size_t I = 0; I < FButtons.size(); ++I) {
    FButtons[I]->SetBounds(Pos[I].first, Pos[I].second, Widths[I], Height);
    FButtons[I]->UpdateLook();
  }
}

// ---- TStatusBar

void TStatusPanel::SetText(const std::string& V) {
  // Unchanged text skips the repaint.
  if (V == FText) return;
  FText = V;
  FBar->Invalidate();
}

void TStatusPanel::SetWidth(int V) {
  FWidth = std::max(V, 0);
  FBar->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment V) {
  FAlignment = V;
  FBar->Invalidate();
}

void TStatusPanel::SetBevel(TStatusPanelBevel V) {
  FBevel = V;
  FBar->Invalidate();
}

int TStatusPanel::Index() const {
  auto& L = FBar->Panels().FItems;
  for (size_t I = 0; I < L.size(); ++I)
    if (L[I].get() == this) return static_cast<int>(I);
  return -1;
}

// The list owns its panels; pointers from Add stay good until Clear.
TStatusPanel* TStatusPanels::Add() {
  FItems.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(FBar)));
  FBar->Invalidate();
  return FItems.back().get();
}

void TStatusPanels::Clear() {
  FItems.clear();
  FBar->Invalidate();
}

const TClassInfo& TStatusBar::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TStatusBar>("TStatusBar", &TCustomControl::StaticClassInfo())
                                     .Prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
                                     .Default(0)
                                     .Prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  return Info;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 19);
  SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool V) {
  FSimplePanel = V;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& V) {
  FSimpleText = V;
  Invalidate();
}

TRect TStatusBar::PanelTextRect(int Index) const {
  int X = 0;
  for (int I = 0; I < Index; ++I) X += FPanels[I]->Width();
  const int Right = Index == FPanels.Count() - 1 ? Width() : X + FPanels[Index]->Width();
  return Rect(X + 2, 3, Right - 4, Height() - 1);
}

void TStatusBar::Paint() {
  TCanvas& C = Canvas();
  C.Brush().SetColor(Color());
  C.FillRect(Rect(0, 0, Width(), Height()));
  C.Brush().SetStyle(bsClear);
  auto Text = [&](TRect R, const std::string& S, TAlignment A) {
    // One line, centred vertically, with & drawn as itself.
    uint32_t F = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                 (A == taCenter ? DT_CENTER : A == taRightJustify ? DT_RIGHT : DT_LEFT);
    C.DrawText(S, R, F);
  };
  if (FSimplePanel) {
    Text(Rect(2, 3, Width() - 2, Height() - 1), FSimpleText, taLeftJustify);
    return;
  }
  for (int I = 0; I < FPanels.Count(); ++I) {
    TStatusPanel* P = FPanels[I];
    const TRect T = PanelTextRect(I);
    // The frame widens the text rectangle by 2 on each side; lowered and raised swap the two
    // colours.
    TRect R = Rect(T.Left - 2, 2, T.Right + 2, Height());
    if (P->Bevel() != pbNone) {
      TRect F = R;
      Frame3D(C, F, P->Bevel() == pbLowered ? clBtnShadow : clBtnHighlight,
              P->Bevel() == pbLowered ? clBtnHighlight : clBtnShadow, 1);
    }
    Text(T, P->Text(), P->Alignment());
  }
}

// The panel under the mouse is found with the rectangle Paint frames, and its text is measured in
// the bar's font on a one-pixel bitmap. Text wider than its room shows in full. Otherwise the
// tooltip is hidden, or false lets Qt show the bar's own hint.
bool TStatusBar::WidgetEvent(QEvent* E) {
  if (E->type() != QEvent::ToolTip) return TCustomControl::WidgetEvent(E);
  const QPoint At = static_cast<QHelpEvent*>(E)->pos();
  std::string Whole;
  int Room = 0;
  if (FSimplePanel) {
    Whole = FSimpleText;
    Room = Width() - 4;
  } else {
    for (int I = 0; I < FPanels.Count(); ++I) {
      const TRect T = PanelTextRect(I);
      if (At.x() >= T.Left - 2 && At.x() < T.Right + 2) {
        Whole = FPanels[I]->Text();
        Room = T.Right - T.Left;
        break;
      }
    }
  }
  TBitmap Measure(1, 1);
  Measure.Canvas().Font() = Font();
  if (!Whole.empty() && Measure.Canvas().TextWidth(Whole) > Room)
    QToolTip::showText(static_cast<QHelpEvent*>(E)->globalPos(), QString::fromStdString(Whole), Widget());
  else if (Hint().empty() || !ShowHint())
    QToolTip::hideText();
  else
    return false;  // the bar's own hint
  return true;
}

// ---- TProgressBar

const TClassInfo& TProgressBar::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TProgressBar>("TProgressBar", &TWinControl::StaticClassInfo())
                                     .Prop("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0)
                                     .Prop("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100)
                                     .Prop("Position", &TProgressBar::Position, &TProgressBar::SetPosition)
                                     .Default(0)
                                     .Prop("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
  return Info;
}

TProgressBar::TProgressBar(TComponent* AOwner)
    : TWinControl(AOwner, new QProgressBar), FBar(static_cast<QProgressBar*>(Widget())) {
  FBar->setTextVisible(false);
  SetBounds(0, 0, 150, 16);
  Apply();
}

// A Min above Max drags Max along, as SetMax does for Min, so the range never inverts: 0..100 with
// SetMin(150) gives 150..150 and Position 150.
void TProgressBar::SetMin(int V) {
  FMin = V;
  FMax = std::max(FMax, V);
  Apply();
}

void TProgressBar::SetMax(int V) {
  FMax = V;
  FMin = std::min(FMin, V);
  Apply();
}

void TProgressBar::SetPosition(int V) {
  FPosition = V;
  Apply();
}

// Position is stored clamped, so StepIt past Max stops at Max.
void TProgressBar::Apply() {
  FPosition = std::clamp(FPosition, FMin, FMax);
  FBar->setRange(FMin, FMax);
  FBar->setValue(FPosition);
}

// ---- TUpDown

const TClassInfo& TUpDown::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TUpDown>("TUpDown", &TCustomControl::StaticClassInfo())
                                     .Prop("Min", &TUpDown::Min, &TUpDown::SetMin).Default(0)
                                     .Prop("Max", &TUpDown::Max, &TUpDown::SetMax).Default(100)
                                     .Prop("Position", &TUpDown::Position, &TUpDown::SetPosition).Default(0)
                                     .Prop("Increment", &TUpDown::Increment, &TUpDown::SetIncrement).Default(1)
                                     .Event("OnClick", &TUpDown::OnClick);
  return Info;
}

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 17, 25);
}

// SetMin and SetMax keep no order, so the clamp orders the bounds: Min 10, Max 0 and
// SetPosition(20) give 10.
void TUpDown::SetPosition(int V) {
  FPosition = std::clamp(V, std::min(FMin, FMax), std::max(FMin, FMax));
  Invalidate();
}

// The half in FPressed is drawn sunken; -1 means neither.
void TUpDown::Paint() {
  TCanvas& C = Canvas();
  int Half = Height() / 2;
  const TRect Halves[] = {Rect(0, 0, Width(), Half), Rect(0, Half, Width(), Height())};
  for (int I = 0; I < 2; ++I) {
    TRect R = Halves[I];
    bool Down = FPressed == I;
    Frame3D(C, R, Down ? clBtnShadow : clBtnHighlight, Down ? clBtnHighlight : clBtnShadow, 1);
    C.Brush().SetColor(clBtnFace);
    C.FillRect(R);
  }
}

// A press above the middle steps up as btNext; a press below it steps down as btPrev. OnClick
// fires even when the clamp left Position unchanged.
void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FPressed = Y < Height() / 2 ? 0 : 1;
  TUDBtnType B = FPressed == 0 ? btNext : btPrev;
  SetPosition(FPosition + (B == btNext ? FIncrement : -FIncrement));
  if (OnClick) OnClick(this, B);
}

// The release of any button clears the pressed look.
void TUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FPressed = -1;
  Invalidate();
}
