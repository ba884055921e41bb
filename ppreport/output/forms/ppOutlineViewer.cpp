/*
 * Shows a report's outline as a tree beside the preview, and turns choosing an entry into a page
 * change on the attached viewer. TTreeView paints and handles input over a TppOutlineRows.
 * TppOutlineViewer wraps it as a control and fills it one time slice per event-loop turn from a
 * frozen outline tree; it also follows pages as the report grows them, offers a popup menu to
 * hide, expand and collapse, and announces visibility changes through its walkie-talkie.
 * TPreviewOutline gives the preview a handle that outlives the tree being freed by its panel,
 * relaying the tree's notices through a communicator of its own.
 */
#include "ppreport/output/forms/ppOutlineViewer.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppOutlineDrawCommand.h"
#include "ppreport/core/ppOutlineNode.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/output/forms/ppPreview.h"
#include "ppreport/output/forms/ppViewer.h"

// The read-only tree: rows of one height, scrolled a row at a time, each painted as an item of the
// style's item views with its branch mark. A left press on an entry chooses it (a press on its
// mark opens or closes it); double clicks and right-button presses do nothing (the context menu
// still comes). The keys move through the rows shown: arrows, Home, End, the page keys; Left and
// Right, + and - close and open.
class TppOutlineViewer::TTreeView final : public QAbstractScrollArea {
public:
  TppOutlineRows Rows;
  // Entry numbers, not rows, -1 for none: they stay valid as rows come and go when entries open or
  // close.
  int Current = -1, Selected = -1, Hover = -1;
  bool HotTrack = true;
  // An entry chosen by a press or a key.
  std::function<void(int)> OnChoose;

  TTreeView() {
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The scroll bar's value is the top row, so one step scrolls one row.
    verticalScrollBar()->setSingleStep(1);
  }

  // Measured once from a sample item of the style and cached; changeEvent clears the cache on a
  // font or style change.
  int RowHeight() const {
    if (FRowHeight <= 0) {
      QStyleOptionViewItem O;
      O.initFrom(this);
      O.features = QStyleOptionViewItem::HasDisplay;
      O.text = QStringLiteral("Xg");
      O.font = font();
      FRowHeight = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &O, QSize(), this).height());
    }
    return FRowHeight;
  }
  int Indent() const { return std::max(1, style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this)); }
  int TopRow() const { return verticalScrollBar()->value(); }
  // Rows wholly in sight.
  int RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

  // The rows' count changed (filled, opened, closed).
  void RowsChanged() {
    QScrollBar* Bar = verticalScrollBar();
    Bar->setPageStep(RowsInSight());
    // The range stops where the last row sits at the bottom: 100 rows with 20 in sight give 0 to
    // 80.
    Bar->setRange(0, std::max(0, Rows.RowCount() - RowsInSight()));
    // A hovered entry whose row went, because an entry above it closed, is dropped so it is not
    // painted hot when it comes back.
    if (Hover >= 0 && Rows.RowOf(Hover) < 0) Hover = -1;
    viewport()->update();
  }

  // The entry's caption, right of its indent and branch mark.
  QRect EntryRect(int Entry) const {
    // Y is relative to the viewport and may lie outside it when the row is scrolled away; an entry
    // without a row gets an empty rect.
    const int Row = Entry < 0 ? -1 : Rows.RowOf(Entry);
    if (Row < 0) return QRect();
    const int X = (Rows.Depth(Entry) + 1) * Indent();
    return QRect(X, (Row - TopRow()) * RowHeight(), std::max(1, viewport()->width() - X), RowHeight());
  }
  int EntryAt(const QPoint& At) const {
    if (At.y() < 0) return -1;
    const int Row = TopRow() + At.y() / RowHeight();
    return Row < Rows.RowCount() ? Rows.EntryAt(Row) : -1;
  }
  // The branch mark's place on the entry's row.
  bool OnMark(int Entry, const QPoint& At) const {
    // The mark takes the indent cell just left of the caption, from Depth*Indent to
    // (Depth+1)*Indent.
    const int X = Rows.Depth(Entry) * Indent();
    return Rows.HasChildren(Entry) && At.x() >= X && At.x() < X + Indent();
  }

  void UpdateEntry(int Entry) {
    // Guards stale numbers as well as -1; only the row's strip is repainted.
    const int Row = Entry >= 0 && Entry < Rows.EntryCount() ? Rows.RowOf(Entry) : -1;
    if (Row >= 0) viewport()->update(QRect(0, (Row - TopRow()) * RowHeight(), viewport()->width(), RowHeight()));
  }
  void SetCurrent(int Entry, bool Select) {
    // The old current and selected rows are repainted to drop their marks before the new ones are
    // set.
    UpdateEntry(Current);
    UpdateEntry(Selected);
    Current = Entry;
    if (Select) Selected = Entry;
    UpdateEntry(Entry);
  }
  void ClearSelection() { SetCurrent(-1, true); }

  void ScrollTo(int Entry, bool AtTop) {
    // Opening every closed ancestor gives the entry a row before scrolling.
    for (int Up = Rows.Parent(Entry); Up >= 0; Up = Rows.Parent(Up))
      if (!Rows.Expanded(Up)) Rows.SetExpanded(Up, true);
    RowsChanged();
    const int Row = Rows.RowOf(Entry);
    QScrollBar* Bar = verticalScrollBar();
    // Without AtTop it scrolls only as far as needed: with 20 rows in sight and top row 0, row 25
    // makes the top 6, so the row is the last in sight. The scroll bar clamps a value past its
    // range.
    if (AtTop || Row < TopRow()) Bar->setValue(Row);
    else if (Row >= TopRow() + RowsInSight()) Bar->setValue(Row - RowsInSight() + 1);
  }
  void SetExpanded(int Entry, bool Open) {
    Rows.SetExpanded(Entry, Open);
    RowsChanged();
  }
  void Choose(int Entry) {
    if (Entry < 0) return;
    SetCurrent(Entry, true);
    ScrollTo(Entry, false);
    // OnChoose is the viewer's GoToEntry, so choosing turns the preview's page.
    if (OnChoose) OnChoose(Entry);
  }
  void Reset() {
    Rows.Reset();
    Current = Selected = Hover = -1;
    verticalScrollBar()->setValue(0);
    RowsChanged();
  }

protected:
  void paintEvent(QPaintEvent* E) override {
    QPainter P(viewport());
    const int H = RowHeight(), Step = Indent(), W = viewport()->width();
    // Only rows touched by the dirty rect are painted; Last is clamped, so an empty tree paints
    // nothing.
    const int First = TopRow() + std::max(0, E->rect().top()) / H;
    const int Last = std::min(Rows.RowCount() - 1, TopRow() + E->rect().bottom() / H);
    QStyleOptionViewItem Item;
    Item.initFrom(this);
    Item.font = font();
    Item.features = QStyleOptionViewItem::HasDisplay;
    Item.textElideMode = Qt::ElideRight;
    Item.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Item.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    Item.showDecorationSelected = true;
    // Focus and hover come from initFrom for the whole widget; they are stripped here and set per
    // row.
    const QStyle::State Base = Item.state & ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    QStyleOption Mark;
    Mark.initFrom(this);
    for (int Row = First; Row <= Last; ++Row) {
      const int Entry = Rows.EntryAt(Row);
      const int Y = (Row - TopRow()) * H, X = (Rows.Depth(Entry) + 1) * Step;
      Item.state = Base | QStyle::State_Item;
      if (Entry == Selected) Item.state |= QStyle::State_Selected;
      if (Entry == Hover && HotTrack) Item.state |= QStyle::State_MouseOver;
      if (Entry == Current && hasFocus()) Item.state |= QStyle::State_HasFocus;
      Item.rect = QRect(0, Y, W, H);
      // Each row gets the row background across the full width, then the branch mark in the cell
      // left of the caption, then the caption elided at the right.
      style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &Item, &P, this);
      if (Rows.HasChildren(Entry)) {
        Mark.rect = QRect(X - Step, Y, Step, H);
        Mark.state = Base | QStyle::State_Item | QStyle::State_Children;
        if (Rows.Expanded(Entry)) Mark.state |= QStyle::State_Open;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &Mark, &P, this);
      }
      Item.rect = QRect(X, Y, std::max(0, W - X), H);
      Item.text = QString::fromStdString(Rows.Caption(Entry));
      style()->drawControl(QStyle::CE_ItemViewItem, &Item, &P, this);
    }
  }
  // Rows are painted from TopRow, so a scroll repaints instead of moving pixels.
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void resizeEvent(QResizeEvent* E) override {
    QAbstractScrollArea::resizeEvent(E);
    // The rows in sight change with the height, and with them the page step and range.
    RowsChanged();
  }
  void changeEvent(QEvent* E) override {
    if (E->type() == QEvent::FontChange || E->type() == QEvent::StyleChange) FRowHeight = 0;
    QAbstractScrollArea::changeEvent(E);
  }
  void mousePressEvent(QMouseEvent* E) override {
    // Every press is accepted so it goes no further; only the left button acts.
    E->accept();
    if (E->button() != Qt::LeftButton) return;
    const QPoint At = E->position().toPoint();
    const int Entry = EntryAt(At);
    if (Entry < 0) return;
    if (OnMark(Entry, At)) SetExpanded(Entry, !Rows.Expanded(Entry));
    else Choose(Entry);
  }
  void mouseDoubleClickEvent(QMouseEvent* E) override { E->accept(); }
  void mouseMoveEvent(QMouseEvent* E) override {
    // With hot tracking off the hover stays -1; both the old and the new hovered rows are
    // repainted.
    const int Entry = HotTrack ? EntryAt(E->position().toPoint()) : -1;
    if (Entry == Hover) return;
    UpdateEntry(Hover);
    Hover = Entry;
    UpdateEntry(Hover);
  }
  void leaveEvent(QEvent*) override {
    UpdateEntry(Hover);
    Hover = -1;
  }
  void focusInEvent(QFocusEvent* E) override {
    QAbstractScrollArea::focusInEvent(E);
    // The focus mark on the current row depends on hasFocus, so that row is repainted on focus
    // changes.
    UpdateEntry(Current);
  }
  void focusOutEvent(QFocusEvent* E) override {
    QAbstractScrollArea::focusOutEvent(E);
    UpdateEntry(Current);
  }
  void keyPressEvent(QKeyEvent* E) override {
    const int Count = Rows.RowCount();
    // Row is -1 when there is no current entry or it has no row; the movement keys then start from
    // the top.
    const int Row = Current >= 0 ? Rows.RowOf(Current) : -1;
    const int Page = RowsInSight();
    // Targets are clamped to the rows shown: Down on the last row stays there, and PageUp from row
    // 3 with 20 in sight goes to row 0.
    auto To = [&](int R) {
      if (Count > 0) Choose(Rows.EntryAt(std::clamp(R, 0, Count - 1)));
    };
    switch (E->key()) {
      case Qt::Key_Up: To(Row < 0 ? 0 : Row - 1); break;
      case Qt::Key_Down: To(Row + 1); break;
      case Qt::Key_PageUp: To(Row < 0 ? 0 : Row - Page); break;
      case Qt::Key_PageDown: To(Row < 0 ? Page - 1 : Row + Page); break;
      case Qt::Key_Home: To(0); break;
      case Qt::Key_End: To(Count - 1); break;
      case Qt::Key_Left:
        if (Row < 0) break;
        // Left closes an open entry with children; otherwise it moves to the parent.
        if (Rows.HasChildren(Current) && Rows.Expanded(Current)) SetExpanded(Current, false);
        else if (Rows.Parent(Current) >= 0) Choose(Rows.Parent(Current));
        break;
      case Qt::Key_Right:
        if (Row < 0 || !Rows.HasChildren(Current)) break;
        if (!Rows.Expanded(Current)) SetExpanded(Current, true);
        else if (Current + 1 < Rows.EntryCount()) Choose(Current + 1);
        break;
      case Qt::Key_Plus:
        if (Row >= 0) SetExpanded(Current, true);
        break;
      case Qt::Key_Minus:
        if (Row >= 0) SetExpanded(Current, false);
        break;
      // Unhandled keys go to the scroll area unaccepted; handled ones are accepted below.
      default: QAbstractScrollArea::keyPressEvent(E); return;
    }
    E->accept();
  }

private:
  mutable int FRowHeight = 0;
};

const TClassInfo& TppOutlineViewer::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppOutlineViewer>("TppOutlineViewer", &TWinControl::StaticClassInfo());
  return Info;
}

TppOutlineViewer::TppOutlineViewer(TComponent* AOwner)
    : TWinControl(AOwner, new TTreeView), FTree(static_cast<TTreeView*>(Widget())) {
  SetTabStop(false);
  // The tree moves its selection with its own keys (arrows, Home, End, the page keys).
  SetNativeInput(true);
  FTree->setFocusPolicy(Qt::ClickFocus);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  SetHotTrack(true);
  // Parented to the tree so Qt frees it with the widget; single-shot and restarted by each slice
  // that leaves entries to come.
  FFillTimer = new QTimer(FTree);
  FFillTimer->setSingleShot(true);
  QObject::connect(FFillTimer, &QTimer::timeout, FTree, [this] { FillSlice(); });
  FTree->OnChoose = [this](int Entry) { GoToEntry(Entry); };
  // The tree's context menu shows the popup only once AttachPopupMenu has made it.
  QObject::connect(FTree, &QWidget::customContextMenuRequested, FTree, [this](const QPoint& At) {
    if (FPopupMenu) FPopupMenu->popup(FTree->viewport()->mapToGlobal(At));
  });
  NewWalkieTalkie();
  SetBounds(0, 0, 150, 200);
}

TppOutlineViewer::~TppOutlineViewer() { BeforeDestruction(); }

void TppOutlineViewer::Destroying() {
  // FGoing is set first so Notification does not replace the walkie-talkie freed below;
  // SetViewer(nullptr) frees the popup and drops the viewer's free notification.
  FGoing = true;
  SetViewer(nullptr);
  if (FWalkieTalkie) {
    RemoveFreeNotification(FWalkieTalkie);
    FWalkieTalkie->Free();
    FWalkieTalkie = nullptr;
  }
  TWinControl::Destroying();
}

void TppOutlineViewer::NewWalkieTalkie() {
  FWalkieTalkie = new TppCommunicator(nullptr);
  FreeNotification(FWalkieTalkie);
}

void TppOutlineViewer::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The popup is wired to the viewer's widget, so it goes with the viewer.
  if (AComponent == FViewer) {
    FViewer = nullptr;
    FreePopupMenu();
  }
  // Someone freed the embedded walkie-talkie. Raising here would escape a destructor and end the
  // program, so the viewer takes a fresh one (its listeners must listen again).
  if (AComponent == FWalkieTalkie && !FGoing) NewWalkieTalkie();
}

void TppOutlineViewer::SetViewer(TppViewer* Value) {
  if (FViewer == Value) return;
  // The popup is freed first because it is wired to the old viewer's widget; the new viewer
  // notifies on its freeing, so FViewer is cleared then.
  FreePopupMenu();
  if (FViewer) RemoveFreeNotification(FViewer);
  FViewer = Value;
  if (FViewer) FreeNotification(FViewer);
}

const TppOutlineRows& TppOutlineViewer::Entries() const { return FTree->Rows; }
QRect TppOutlineViewer::EntryRect(int Entry) const { return FTree->EntryRect(Entry); }
void TppOutlineViewer::ScrollToEntry(int Entry, bool AtTop) {
  // Entry numbers out of range are ignored here, in SetExpanded and in ChooseEntry.
  if (Entry >= 0 && Entry < FTree->Rows.EntryCount()) FTree->ScrollTo(Entry, AtTop);
}
void TppOutlineViewer::SetExpanded(int Entry, bool Open) {
  if (Entry >= 0 && Entry < FTree->Rows.EntryCount()) FTree->SetExpanded(Entry, Open);
}
int TppOutlineViewer::CurrentEntry() const { return FTree->Current; }
int TppOutlineViewer::SelectedEntry() const { return FTree->Selected; }
void TppOutlineViewer::ChooseEntry(int Entry) {
  if (Entry >= 0 && Entry < FTree->Rows.EntryCount()) FTree->Choose(Entry);
}
QWidget* TppOutlineViewer::Viewport() const { return FTree->viewport(); }

void TppOutlineViewer::GoToEntry(int Entry) {
  // Entries with no page (0 or less), or no viewer, do nothing.
  const int Page = Entry >= 0 ? FTree->Rows.Page(Entry) : 0;
  if (Page > 0 && FViewer) FViewer->GotoPage(Page);
}

void TppOutlineViewer::SetUpdating(bool Begin) {
  if (Begin) ++FUpdateCount;
  else if (FUpdateCount > 0) --FUpdateCount;
}

void TppOutlineViewer::SetHotTrack(bool Value) {
  FHotTrack = Value;
  FTree->HotTrack = Value;
  // The viewport needs mouse tracking to get moves without a pressed button, which hovering
  // depends on.
  FTree->viewport()->setMouseTracking(Value);
  SetShowHint(Value);
}

namespace {
// The entries of the command's tree: a frozen tree says its size without being made into nodes.
int OutlineNodeCount(const TppOutlineDrawCommand& Command) {
  // A frozen tree carries its descendant count, so no node walk is needed.
  if (const auto& Snapshot = Command.Snapshot()) return static_cast<int>(Snapshot->Descendants);
  const TppOutlineNode* Root = Command.Tree();
  return Root ? Root->GetAbsoluteChildNodeCount() : 0;
}
}  // namespace

void TppOutlineViewer::Rebuild(TppOutlineDrawCommand* Command) {
  // FNodeCount records the size of the tree shown, which UpdateForPage compares with later pages'
  // trees.
  FCompleted = Command && Command->Completed();
  FNodeCount = Command ? OutlineNodeCount(*Command) : 0;
  std::shared_ptr<const TppOutlineSnapshot> Root = Command ? Command->Snapshot() : nullptr;
  // A tree that came as nodes (read from an archive) is frozen once: the view reads frozen trees.
  if (!Root && Command && Command->Tree()) Root = TppOutlineNode::Freeze(Command->Tree());
  Fill(std::move(Root));
}

void TppOutlineViewer::Filled() {
  // Once all its entries are in, an incomplete tree gets a blank top entry and then the marker of
  // language string 1045; UpdateForPage removes the marker when the tree completes.
  if (FNodeCount > 0 && !FCompleted) {
    FTree->Rows.AddTopEntry("");
    FTree->Rows.AddTopEntry(LanguageString(1045));
    FTree->RowsChanged();
  }
  // A complete tree of one node turns hot tracking off.
  if (FNodeCount == 1 && FCompleted) SetHotTrack(false);
}

void TppOutlineViewer::Fill(std::shared_ptr<const TppOutlineSnapshot> Root) {
  // Stopping the timer keeps a pending slice from running on the new tree; the first slice runs
  // now, the rest from the timer.
  FFillTimer->stop();
  FTree->Reset();
  FTree->Rows.Reset(std::move(Root));
  FillSlice();
}

void TppOutlineViewer::FillSlice() {
  // FFillSlice is the time budget of one slice.
  const bool Done = FTree->Rows.Fill(FFillSlice);
  FTree->RowsChanged();
  // A page scroll waiting for its entry happens as soon as a slice brings that entry in, and is
  // then cleared.
  if (const int Entry = FScrollWhenFilled ? FTree->Rows.FirstEntryOfPage(FScrollWhenFilled) : -1; Entry >= 0) {
    FScrollWhenFilled = 0;
    ScrollToEntry(Entry, true);
  }
  if (!Done) {
    // A zero timeout runs the next slice after the event loop has handled what is pending, so the
    // window keeps responding while a large tree fills.
    FFillTimer->start(0);
    return;
  }
  // A page whose entry never came is forgotten.
  FScrollWhenFilled = 0;
  Filled();
}

namespace {
// The tree's first entry is an outline entry (not the "no outline" node), seen without making the
// frozen tree into nodes.
bool FirstIsOutline(const TppOutlineDrawCommand& Command) {
  if (const auto& Snapshot = Command.Snapshot())
    return !Snapshot->Children.Empty() && Snapshot->Children[0]->NodeType != ntNoOutline;
  const TppOutlineNode* Root = Command.Tree();
  const TppOutlineNode* First = Root && Root->GetChildCount() > 0 ? Root->GetOutlineChild(0) : nullptr;
  return First && First->NodeType() != ntNoOutline;
}
}  // namespace

void TppOutlineViewer::UpdateForPage(TppPage* Page) {
  if (!Page) return;
  // A selection belonging to a page other than the one shown is cleared, which lets ScrollToPage
  // follow pages again.
  if (FTree->Selected >= 0 && FTree->Rows.Page(FTree->Selected) != Page->AbsolutePageNo()) FTree->ClearSelection();
  auto* Command = dynamic_cast<TppOutlineDrawCommand*>(Page->GetOutlineDrawCommand());
  if (!Command) return;
  FCompleted = Command->Completed();
  // A page whose tree has more nodes than the one shown means the outline grew: with 10 shown and
  // 15 on the page, the tree is rebuilt.
  if (FNodeCount < OutlineNodeCount(*Command)) {
    Rebuild(Command);
    return;
  }
  // A tree still being shown adds its marker when all there.
  if (!FCompleted || FTree->Rows.Filling()) return;
  // Once complete and fully filled, a tree whose first entry is the no-outline node turns hot
  // tracking off.
  if (!FirstIsOutline(*Command)) SetHotTrack(false);
  const TppOutlineRows& Rows = FTree->Rows;
  // Only the marker goes, and only while it is the last entry; the comparison uses the current
  // language's string.
  if (Rows.EntryCount() > 0 && Rows.Caption(Rows.EntryCount() - 1) == LanguageString(1045)) {
    FTree->Rows.RemoveLastTopEntry();
    FTree->RowsChanged();
  }
}

void TppOutlineViewer::ScrollToPage(int PageNo) {
  // A chosen entry keeps its place: pages do not scroll the tree while a selection exists.
  if (FTree->Selected >= 0) return;
  const int Entry = FTree->Rows.FirstEntryOfPage(PageNo);
  if (Entry >= 0) ScrollToEntry(Entry, true);
  // Its entry is still to come.
  else if (FTree->Rows.Filling()) FScrollWhenFilled = PageNo;
}

void TppOutlineViewer::Clear() {
  // Resets the view and the fill state, so a later Rebuild starts from zero.
  FFillTimer->stop();
  FTree->Reset();
  FScrollWhenFilled = 0;
  FNodeCount = 0;
  FCompleted = false;
  FreePopupMenu();
}

void TppOutlineViewer::AttachPopupMenu() {
  if (FPopupMenu) return;
  FPopupMenu = new QMenu(FTree);
  // The action order (toggle, expand all, collapse all) is what LanguageChanged relies on when it
  // sets texts by index.
  QObject::connect(FPopupMenu->addAction(QString()), &QAction::triggered, FPopupMenu, [this] { ToggleVisible(); });
  QObject::connect(FPopupMenu->addAction(QString()), &QAction::triggered, FPopupMenu, [this] { ExpandAll(); });
  QObject::connect(FPopupMenu->addAction(QString()), &QAction::triggered, FPopupMenu, [this] { CollapseAll(); });
  if (FViewer && FViewer->Widget()) {
    QWidget* W = FViewer->Widget();
    W->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewer's widget shows the same popup. The connection is kept in FViewerMenu so
    // FreePopupMenu can cut it, and with FPopupMenu as its context it also ends when the menu is
    // deleted.
    FViewerMenu = QObject::connect(W, &QWidget::customContextMenuRequested, FPopupMenu,
                                   [this, W](const QPoint& At) { FPopupMenu->popup(W->mapToGlobal(At)); });
  }
  LanguageChanged();
}

void TppOutlineViewer::FreePopupMenu() {
  if (!FPopupMenu) return;
  QObject::disconnect(FViewerMenu);
  // The viewer's widget gets its default context menu back.
  if (FViewer && FViewer->Widget()) FViewer->Widget()->setContextMenuPolicy(Qt::DefaultContextMenu);
  delete FPopupMenu;
  FPopupMenu = nullptr;
}

void TppOutlineViewer::LanguageChanged() {
  if (!FPopupMenu) return;
  const QList<QAction*> Items = FPopupMenu->actions();
  // The first item's text depends on whether the tree is visible; expand and collapse are enabled
  // only when it is.
  Items[0]->setText(QString::fromStdString(LanguageString(Visible() ? 1041 : 1042)));
  Items[1]->setText(QString::fromStdString(LanguageString(1043)));
  Items[2]->setText(QString::fromStdString(LanguageString(1044)));
  Items[1]->setEnabled(Visible());
  Items[2]->setEnabled(Visible());
}

void TppOutlineViewer::SetVisibleState(bool Value) {
  // IsUpdating blocks reentry while a change is under way.
  if (IsUpdating()) return;
  QWidget* ParentWidget = Parent() ? Parent()->Widget() : nullptr;
  SetUpdating(true);
  {
    // TFinally re-enables the parent's painting and ends the update on leaving the block, also
    // when SetVisible raises; with painting off during the change, the parent repaints once
    // afterwards.
    TFinally Unlock([this, ParentWidget] {
      if (ParentWidget) ParentWidget->setUpdatesEnabled(true);
      SetUpdating(false);
    });
    if (ParentWidget) ParentWidget->setUpdatesEnabled(false);
    SetVisible(Value);
  }
  if (Value) AttachPopupMenu();
  LanguageChanged();
  bool Shown = Value;
  // Listeners get the new state as a boolean parameter named Visible, bound to a local.
  TraParamList Params;
  Params.AddParam("Visible", vkBoolean);
  Params.BindParam(0, &Shown);
  FWalkieTalkie->SendEventNotify(FWalkieTalkie, ciOutlineViewerVisibleChange, &Params);
}

void TppOutlineViewer::ExpandAll() {
  FTree->Rows.ExpandAll();
  FTree->RowsChanged();
}

void TppOutlineViewer::CollapseAll() {
  TppOutlineRows& Rows = FTree->Rows;
  if (Rows.EntryCount() == 0) return;
  // Next is the first entry after entry 0's subtree.
  const int Next = Rows.End(0);
  // When a captioned entry follows the first, each top entry is reached via End and closed with
  // its descendants. Otherwise entry 0 stays open and each of its children closes: with A(A1, A2)
  // followed by the blank entry, Next is 3, so A1 and A2 close.
  if (Next < Rows.EntryCount() && !Rows.Caption(Next).empty()) {
    for (int E = 0; E < Rows.EntryCount(); E = Rows.End(E)) Rows.CollapseWithDescendants(E);
  } else {
    for (int E = 1; E < Rows.End(0); E = Rows.End(E)) Rows.CollapseWithDescendants(E);
  }
  FTree->RowsChanged();
}

// ---- the preview's outline

namespace {
// The tree on the preview's side panel (which owns it). The preview listens to a walkie-talkie of
// this object's own, which passes the tree's notices on: it outlives the tree, whose controls the
// window may free first.
class TPreviewOutline final : public TComponent, public IppPreviewOutline {
public:
  TPreviewOutline(TppPreview& Preview, TWinControl* SidePanel, TppViewer* Viewer)
      : TComponent(nullptr), FTree(new TppOutlineViewer(SidePanel)), FRelay(new TppCommunicator(nullptr)) {
    FTree->SetParent(SidePanel);
    FTree->SetPreview(&Preview);
    FTree->SetViewer(Viewer);
    // The free notification sets FTree to null when the panel frees the tree; every member below
    // checks for that.
    FreeNotification(FTree);
    FRelay->EventMask().Include(ciOutlineViewerVisibleChange);
    FRelay->OnEventNotify = [this](TppCommunicator*, TppCommunicator* Sender, int EventID, TraParamList* Params) {
      // Notices from the tree are sent on from the relay; the relay's own sends are skipped so
      // they do not echo.
      if (Sender != FRelay) FRelay->SendEventNotify(FRelay, EventID, Params);
    };
    // The relay listens to the tree's walkie-talkie.
    FTree->WalkieTalkie()->AddEventNotify(FRelay);
  }
  ~TPreviewOutline() override {
    BeforeDestruction();
    // The relay is freed here because it has no owner.
    FRelay->Free();
  }

  TControl* Control() override { return FTree; }
  TppCommunicator* WalkieTalkie() override { return FRelay; }
  bool GetVisible() const override { return FTree && FTree->Visible(); }
  void SetVisibleState(bool Visible) override {
    if (FTree) FTree->SetVisibleState(Visible);
  }
  void Clear() override {
    if (FTree) FTree->Clear();
  }
  void UpdateForPage(TppPage* Page) override {
    if (FTree) FTree->UpdateForPage(Page);
  }
  void ScrollToPage(int AbsolutePageNo) override {
    if (FTree) FTree->ScrollToPage(AbsolutePageNo);
  }
  void LanguageChanged(TppPage*) override {
    if (FTree) FTree->LanguageChanged();
  }
  void AttachPopupMenu() override {
    if (FTree) FTree->AttachPopupMenu();
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FTree) FTree = nullptr;
  }

private:
  TppOutlineViewer* FTree;
  TppCommunicator* FRelay;  // owned
};
}  // namespace

std::unique_ptr<IppPreviewOutline> CreatePreviewOutlineViewer(TppPreview& Preview, TWinControl* SidePanel,
                                                              TppViewer* Viewer) {
  // The caller owns the returned handle; the tree stays owned by the side panel.
  return std::make_unique<TPreviewOutline>(Preview, SidePanel, Viewer);
}
