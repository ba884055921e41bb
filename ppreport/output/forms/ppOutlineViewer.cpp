#include "ppreport/output/forms/ppOutlineViewer.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <utility>

#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppOutlineDrawCommand.h"
#include "ppreport/core/ppOutlineNode.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/output/forms/ppPreview.h"
#include "ppreport/output/forms/ppViewer.h"

namespace {
constexpr int PageRole = Qt::UserRole;

// Read-only tree: a left press on an entry goes to its page; double clicks and right-button
// presses do nothing (the context menu still comes).
class TOutlineTree : public QTreeWidget {
public:
  std::function<void(QTreeWidgetItem*)> OnPress;
  // Entries opened while a layout of the whole tree is pending are only marked open: the one
  // layout then walks the tree once. Opened one by one, each open entry's rows go into the
  // middle of the laid-out rows, moving all the rows after them each time.
  void OpenTogether(const std::function<void()>& Open) {
    scheduleDelayedItemsLayout();
    Open();
  }

protected:
  void mousePressEvent(QMouseEvent* E) override {
    if (E->button() == Qt::RightButton) {
      E->accept();
      return;
    }
    QTreeWidget::mousePressEvent(E);
    if (QTreeWidgetItem* Item = itemAt(E->position().toPoint()); Item && OnPress) OnPress(Item);
  }
  void mouseDoubleClickEvent(QMouseEvent* E) override { E->accept(); }
};
}  // namespace

const TClassInfo& TppOutlineViewer::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppOutlineViewer>("TppOutlineViewer", &TWinControl::StaticClassInfo());
  return Info;
}

TppOutlineViewer::TppOutlineViewer(TComponent* AOwner)
    : TWinControl(AOwner, new TOutlineTree), FTree(static_cast<QTreeWidget*>(Widget())) {
  SetTabStop(false);
  // The tree moves its selection with its own keys (arrows, Home, End, the page keys).
  SetNativeInput(true);
  FTree->setHeaderHidden(true);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->setFocusPolicy(Qt::ClickFocus);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  SetHotTrack(true);
  // Rows of one line each: laying out many thousand entries measures none of them.
  FTree->setUniformRowHeights(true);
  FFillTimer = new QTimer(FTree);
  FFillTimer->setSingleShot(true);
  QObject::connect(FFillTimer, &QTimer::timeout, FTree, [this] { FillSlice(); });
  static_cast<TOutlineTree*>(FTree)->OnPress = [this](QTreeWidgetItem* Item) { GoToItem(Item); };
  QObject::connect(FTree, &QTreeWidget::itemSelectionChanged, FTree, [this] {
    if (IsUpdating()) return;
    const QList<QTreeWidgetItem*> Selected = FTree->selectedItems();
    if (!Selected.isEmpty()) GoToItem(Selected.first());
  });
  QObject::connect(FTree, &QWidget::customContextMenuRequested, FTree, [this](const QPoint& At) {
    if (FPopupMenu) FPopupMenu->popup(FTree->viewport()->mapToGlobal(At));
  });
  NewWalkieTalkie();
  SetBounds(0, 0, 150, 200);
}

TppOutlineViewer::~TppOutlineViewer() { BeforeDestruction(); }

void TppOutlineViewer::Destroying() {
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
  FreePopupMenu();
  if (FViewer) RemoveFreeNotification(FViewer);
  FViewer = Value;
  if (FViewer) FreeNotification(FViewer);
}

int TppOutlineViewer::ItemPage(const QTreeWidgetItem* Item) {
  return Item ? Item->data(0, PageRole).toInt() : 0;
}

void TppOutlineViewer::GoToItem(QTreeWidgetItem* Item) {
  const int Page = ItemPage(Item);
  if (Page > 0 && FViewer) FViewer->GotoPage(Page);
}

void TppOutlineViewer::SetUpdating(bool Begin) {
  if (Begin) ++FUpdateCount;
  else if (FUpdateCount > 0) --FUpdateCount;
}

void TppOutlineViewer::SetHotTrack(bool Value) {
  FHotTrack = Value;
  FTree->setMouseTracking(Value);
  FTree->viewport()->setAttribute(Qt::WA_Hover, Value);
  SetShowHint(Value);
}

QTreeWidgetItem* TppOutlineViewer::NewItem(QTreeWidgetItem* Parent, const std::string& Caption, int Page) {
  auto* Item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTree);
  Item->setText(0, QString::fromStdString(Caption));
  Item->setData(0, PageRole, Page);
  FPageItems.try_emplace(Page, Item);
  return Item;
}

void TppOutlineViewer::AddNode(const TppOutlineNode* Node, QTreeWidgetItem* Parent) {
  for (int I = 0; I < Node->GetChildCount(); ++I)
    if (const TppOutlineNode* Child = Node->GetOutlineChild(I))
      AddNode(Child, NewItem(Parent, Child->Caption(), Child->PageReference()));
}

namespace {
// The entries of the command's tree: a frozen tree says its size without being made into nodes.
int OutlineNodeCount(const TppOutlineDrawCommand& Command) {
  if (const auto& Snapshot = Command.Snapshot()) return static_cast<int>(Snapshot->Descendants);
  const TppOutlineNode* Root = Command.Tree();
  return Root ? Root->GetAbsoluteChildNodeCount() : 0;
}
}  // namespace

void TppOutlineViewer::Rebuild(TppOutlineDrawCommand* Command) {
  FCompleted = Command && Command->Completed();
  // A tree not yet made into nodes is shown from its frozen form, by slices.
  if (Command && Command->Snapshot()) {
    FNodeCount = OutlineNodeCount(*Command);
    Fill(Command->Snapshot());
    return;
  }
  StopFilling();
  SetUpdating(true);
  TFinally Done([this] {
    FTree->setUpdatesEnabled(true);
    SetUpdating(false);
  });
  FTree->setUpdatesEnabled(false);
  FTree->clear();
  FPageItems.clear();
  const TppOutlineNode* Root = Command ? Command->Tree() : nullptr;
  if (Root) AddNode(Root, nullptr);
  FTree->expandAll();
  FNodeCount = Command ? OutlineNodeCount(*Command) : 0;
  Filled();
  if (const int PageNo = std::exchange(FScrollWhenFilled, 0)) ScrollToPage(PageNo);
}

void TppOutlineViewer::Filled() {
  if (FNodeCount > 0 && !FCompleted) {
    new QTreeWidgetItem(FTree);
    (new QTreeWidgetItem(FTree))->setText(0, QString::fromStdString(LanguageString(1045)));
  }
  if (FNodeCount == 1 && FCompleted) SetHotTrack(false);
}

void TppOutlineViewer::StopFilling() {
  FFillTimer->stop();
  FFilling.reset();
  FFillPath.clear();
}

void TppOutlineViewer::Fill(std::shared_ptr<const TppOutlineSnapshot> Root) {
  StopFilling();
  {
    SetUpdating(true);
    TFinally Done([this] { SetUpdating(false); });
    FTree->clear();
    FTree->setCurrentItem(nullptr);
  }
  FPageItems.clear();
  FFilling = std::move(Root);
  FFillPath.push_back({FFilling.get(), 0, nullptr});
  FillSlice();
}

void TppOutlineViewer::FillSlice() {
  using TClock = std::chrono::steady_clock;
  if (!FFilling) return;
  SetUpdating(true);
  TFinally Done([this] { SetUpdating(false); });
  const auto Start = TClock::now();
  for (int Made = 1; !FFillPath.empty(); ++Made) {
    TFillLevel& Level = FFillPath.back();
    if (Level.Next >= Level.Node->Children.Size()) {
      FFillPath.pop_back();
      continue;
    }
    const TppOutlineSnapshot& Child = *Level.Node->Children[Level.Next++];
    QTreeWidgetItem* Item = NewItem(Level.Item, Child.Caption, Child.PageReference);
    if (!Child.Children.Empty()) {
      // A top entry opens when all is there: entries added below an open one that shows make the
      // tree lay out every entry it shows again, a cost of the whole tree each slice.
      if (Level.Item) Item->setExpanded(true);
      FFillPath.push_back({&Child, 0, Item});
    }
    // About 10 ms a slice (the clock read every 64 entries), at most 4,096 entries.
    if (Made % 64 == 0 && (Made >= 4096 || TClock::now() - Start >= std::chrono::milliseconds(10))) {
      FFillTimer->start(0);
      return;
    }
  }
  FFilling.reset();
  static_cast<TOutlineTree*>(FTree)->OpenTogether([this] {
    for (int I = 0; I < FTree->topLevelItemCount(); ++I) FTree->topLevelItem(I)->setExpanded(true);
  });
  Filled();
  if (const int PageNo = std::exchange(FScrollWhenFilled, 0)) ScrollToPage(PageNo);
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
  for (QTreeWidgetItem* Item : FTree->selectedItems())
    if (ItemPage(Item) != Page->AbsolutePageNo()) {
      SetUpdating(true);
      TFinally Done([this] { SetUpdating(false); });
      FTree->clearSelection();
      FTree->setCurrentItem(nullptr);
    }
  auto* Command = dynamic_cast<TppOutlineDrawCommand*>(Page->GetOutlineDrawCommand());
  if (!Command) return;
  FCompleted = Command->Completed();
  if (FNodeCount < OutlineNodeCount(*Command)) {
    Rebuild(Command);
    return;
  }
  // A tree still being shown adds its marker when all there.
  if (!FCompleted || FFilling) return;
  if (!FirstIsOutline(*Command)) SetHotTrack(false);
  const int Last = FTree->topLevelItemCount() - 1;
  if (Last >= 0 && FTree->topLevelItem(Last)->text(0).toStdString() == LanguageString(1045))
    delete FTree->takeTopLevelItem(Last);
}

void TppOutlineViewer::ScrollToPage(int PageNo) {
  // Scrolling to an entry opens the entries above it: while the tree is being shown, every slice
  // added below an open entry would lay out all the entries shown so far again.
  if (FFilling) {
    FScrollWhenFilled = PageNo;
    return;
  }
  if (!FTree->selectedItems().isEmpty()) return;
  if (auto It = FPageItems.find(PageNo); It != FPageItems.end())
    FTree->scrollToItem(It->second, QAbstractItemView::PositionAtTop);
}

void TppOutlineViewer::Clear() {
  StopFilling();
  FPageItems.clear();
  SetUpdating(true);
  TFinally Done([this] { SetUpdating(false); });
  FTree->clear();
  FTree->setCurrentItem(nullptr);
  FScrollWhenFilled = 0;
  FNodeCount = 0;
  FCompleted = false;
  FreePopupMenu();
}

void TppOutlineViewer::AttachPopupMenu() {
  if (FPopupMenu) return;
  FPopupMenu = new QMenu(FTree);
  QObject::connect(FPopupMenu->addAction(QString()), &QAction::triggered, FPopupMenu, [this] { ToggleVisible(); });
  QObject::connect(FPopupMenu->addAction(QString()), &QAction::triggered, FPopupMenu, [this] { ExpandAll(); });
  QObject::connect(FPopupMenu->addAction(QString()), &QAction::triggered, FPopupMenu, [this] { CollapseAll(); });
  if (FViewer && FViewer->Widget()) {
    QWidget* W = FViewer->Widget();
    W->setContextMenuPolicy(Qt::CustomContextMenu);
    FViewerMenu = QObject::connect(W, &QWidget::customContextMenuRequested, FPopupMenu,
                                   [this, W](const QPoint& At) { FPopupMenu->popup(W->mapToGlobal(At)); });
  }
  LanguageChanged();
}

void TppOutlineViewer::FreePopupMenu() {
  if (!FPopupMenu) return;
  QObject::disconnect(FViewerMenu);
  if (FViewer && FViewer->Widget()) FViewer->Widget()->setContextMenuPolicy(Qt::DefaultContextMenu);
  delete FPopupMenu;
  FPopupMenu = nullptr;
}

void TppOutlineViewer::LanguageChanged() {
  if (!FPopupMenu) return;
  const QList<QAction*> Items = FPopupMenu->actions();
  Items[0]->setText(QString::fromStdString(LanguageString(Visible() ? 1041 : 1042)));
  Items[1]->setText(QString::fromStdString(LanguageString(1043)));
  Items[2]->setText(QString::fromStdString(LanguageString(1044)));
  Items[1]->setEnabled(Visible());
  Items[2]->setEnabled(Visible());
}

void TppOutlineViewer::SetVisibleState(bool Value) {
  if (IsUpdating()) return;
  QWidget* ParentWidget = Parent() ? Parent()->Widget() : nullptr;
  SetUpdating(true);
  {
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
  TraParamList Params;
  Params.AddParam("Visible", vkBoolean);
  Params.BindParam(0, &Shown);
  FWalkieTalkie->SendEventNotify(FWalkieTalkie, ciOutlineViewerVisibleChange, &Params);
}

void TppOutlineViewer::ExpandAll() { FTree->expandAll(); }

namespace {
void CollapseWithDescendants(QTreeWidgetItem* Item) {
  for (int I = 0; I < Item->childCount(); ++I) CollapseWithDescendants(Item->child(I));
  Item->setExpanded(false);
}
}  // namespace

void TppOutlineViewer::CollapseAll() {
  QTreeWidgetItem* First = FTree->topLevelItem(0);
  if (!First) return;
  QTreeWidgetItem* Next = FTree->topLevelItem(1);
  if (Next && !Next->text(0).isEmpty()) {
    for (int I = 0; I < FTree->topLevelItemCount(); ++I) CollapseWithDescendants(FTree->topLevelItem(I));
  } else {
    for (int I = 0; I < First->childCount(); ++I) CollapseWithDescendants(First->child(I));
  }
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
    FreeNotification(FTree);
    FRelay->EventMask().Include(ciOutlineViewerVisibleChange);
    FRelay->OnEventNotify = [this](TppCommunicator*, TppCommunicator* Sender, int EventID, TraParamList* Params) {
      if (Sender != FRelay) FRelay->SendEventNotify(FRelay, EventID, Params);
    };
    FTree->WalkieTalkie()->AddEventNotify(FRelay);
  }
  ~TPreviewOutline() override {
    BeforeDestruction();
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
  return std::make_unique<TPreviewOutline>(Preview, SidePanel, Viewer);
}
