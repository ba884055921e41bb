// The outline tree beside the pages: it shows the tree stored in the page on display, rebuilds when
// that tree grows, and a press on an entry takes the page viewer to the entry's page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/forms/Forms.h"
#include "ppreport/core/ppOutlineDrawCommand.h"
#include "ppreport/core/ppOutlineNode.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/output/forms/ppOutlineViewer.h"
#include "ppreport/output/forms/ppViewer.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/forms/ppOutlineTreeDriver.h"
#include "tests/ppreport/output/ppDeviceTestSupport.h"

using namespace ppdevtest;

namespace {

TppOutlineNode* AddOutlineNode(TppOutlineNode* Parent, const std::string& Caption, int Page,
                               TppOutlineNodeType Type = ntGroup) {
  auto* N = new TppOutlineNode(nullptr);
  N->SetCaption(Caption);
  N->SetPageReference(Page);
  N->SetNodeType(Type);
  N->SetParent(Parent);
  return N;
}

// The outline as it stands at the end of page No of a three-page report: a report entry, a group
// on page 1 and one from page 2, page entries below them; complete on the last page.
// Frozen: as a report gives it, a frozen tree not yet made into nodes.
void AddOutline(int No, TppPage& Page, bool NoOutline = false, bool Frozen = false) {
  auto Root = std::make_unique<TppOutlineNode>(nullptr);
  Root->SetNodeType(ntRoot);
  Root->SetPageReference(-1);
  if (NoOutline) {
    AddOutlineNode(Root.get(), "NoOutline: DrillDown not supported", -1, ntNoOutline);
  } else {
    TppOutlineNode* Report = AddOutlineNode(Root.get(), "Relatório", 1, ntReport);
    AddOutlineNode(AddOutlineNode(Report, "Ana", 1), "Página 1", 1, ntPage);
    if (No >= 2) {
      TppOutlineNode* Bia = AddOutlineNode(Report, "Bia", 2);
      for (int P = 2; P <= No; ++P) AddOutlineNode(Bia, "Página " + std::to_string(P), P, ntPage);
    }
  }
  auto* Cmd = new TppOutlineDrawCommand(nullptr);
  if (Frozen)
    Cmd->SetSnapshot(TppOutlineNode::Freeze(Root.get()));
  else
    Cmd->SetTree(std::move(Root));
  Cmd->SetCompleted(NoOutline || No == 3);
  Cmd->SetPage(&Page);
}

struct TOutlineForm {
  TForm* Form = new TForm(nullptr);
  TppViewer* Viewer = new TppViewer(Form);
  TppOutlineViewer* Outline = new TppOutlineViewer(Form);
  TPageSource Source;
  explicit TOutlineForm(bool NoOutline = false, bool Frozen = false)
      : Source(3, nullptr, [NoOutline, Frozen](int No, TppPage& Page) { AddOutline(No, Page, NoOutline, Frozen); }) {
    Form->SetBounds(0, 0, 800, 600);
    Outline->SetParent(Form);
    Outline->SetAlign(alLeft);
    Viewer->SetParent(Form);
    Viewer->SetAlign(alClient);
    Outline->SetViewer(Viewer);
    Form->Show();
    Pump();
    Viewer->ScreenDevice()->SetPublisher(&Source.Publisher());
    Viewer->ScreenDevice()->RequestPages();
    Pump();
    // As the preview does for each page shown.
    Viewer->OnPageChange = [this](TObject*) { Outline->UpdateForPage(Viewer->GetCurrentPage()); };
    Outline->UpdateForPage(Viewer->GetCurrentPage());
  }
  ~TOutlineForm() {
    Viewer->ScreenDevice()->SetPublisher(nullptr);
    Form->Free();
  }
  static void Pump() {
    for (int I = 0; I < 10; ++I) Application->ProcessMessages();
  }
  std::vector<std::string> Texts() const { return OutlineTexts(Outline->Tree()); }
  QTreeWidgetItem* Item(const std::string& Text) const { return OutlineEntry(Outline->Tree(), Text); }
  void Press(const std::string& Text, Qt::MouseButton Button, QEvent::Type Kind = QEvent::MouseButtonPress) {
    QTreeWidgetItem* I = Item(Text);
    ASSERT_NE(nullptr, I) << Text;
    PressOutlineEntry(Outline->Tree(), I, Button, Kind);
    Pump();
  }
};

class ppOutlineViewerFrozen : public ::testing::TestWithParam<bool> {};

TEST_P(ppOutlineViewerFrozen, EntryTakesTheViewerToItsPage) {
  TOutlineForm F(false, GetParam());
  ASSERT_EQ(1, F.Viewer->GetAbsolutePageNo());
  // Incomplete: the tree ends with an empty entry and "...mais...".
  EXPECT_EQ((std::vector<std::string>{"Relatório", "Ana", "Página 1", "", "...mais..."}), F.Texts());
  EXPECT_FALSE(F.Outline->Completed());
  EXPECT_EQ(3, F.Outline->NodeCount());

  F.Viewer->GotoPage(2);
  F.Pump();
  EXPECT_EQ(5, F.Outline->NodeCount()) << "the grown tree of page 2 is shown";

  F.Press("Ana", Qt::LeftButton);
  EXPECT_EQ(1, F.Viewer->GetAbsolutePageNo());
  F.Press("Página 2", Qt::LeftButton);
  EXPECT_EQ(2, F.Viewer->GetAbsolutePageNo());
  // Entries without a page (the blank one, "...mais...") and right presses go nowhere.
  F.Viewer->GotoPage(1);
  F.Pump();
  F.Press("Bia", Qt::RightButton);
  F.Press("...mais...", Qt::LeftButton);
  EXPECT_EQ(1, F.Viewer->GetAbsolutePageNo());
  // A double click neither navigates nor folds the entry.
  F.Press("Bia", Qt::LeftButton, QEvent::MouseButtonDblClick);
  EXPECT_TRUE(F.Item("Bia")->isExpanded());
  // Choosing an entry by keyboard (a change of selection) navigates as well.
  F.Outline->Tree()->setCurrentItem(F.Item("Bia"));
  F.Pump();
  EXPECT_EQ(2, F.Viewer->GetAbsolutePageNo());

  F.Viewer->LastPage();
  F.Pump();
  EXPECT_TRUE(F.Outline->Completed());
  EXPECT_EQ((std::vector<std::string>{"Relatório", "Ana", "Página 1", "Bia", "Página 2", "Página 3"}), F.Texts());
  EXPECT_TRUE(F.Outline->HotTrack());

  // Collapsing keeps the report's entry open when it is the only top entry.
  F.Outline->CollapseAll();
  EXPECT_TRUE(F.Item("Relatório")->isExpanded());
  EXPECT_FALSE(F.Item("Bia")->isExpanded());
  F.Outline->ExpandAll();
  EXPECT_TRUE(F.Item("Bia")->isExpanded());
  F.Outline->Clear();
  EXPECT_EQ(0, F.Outline->Tree()->topLevelItemCount());
  EXPECT_EQ(0, F.Outline->NodeCount());
}

INSTANTIATE_TEST_SUITE_P(NodesOrFrozen, ppOutlineViewerFrozen, ::testing::Bool());

TEST_P(ppOutlineViewerFrozen, NoOutlineNodeTurnsHotTrackingOff) {
  TOutlineForm F(true, GetParam());
  EXPECT_EQ((std::vector<std::string>{"NoOutline: DrillDown not supported"}), F.Texts());
  EXPECT_FALSE(F.Outline->HotTrack());
  F.Press("NoOutline: DrillDown not supported", Qt::LeftButton);
  EXPECT_EQ(1, F.Viewer->GetAbsolutePageNo());
}

// A frozen tree of 10,042 entries (a report, 40 groups of 250 pages, the marker of an incomplete
// tree) is shown a slice at a time: a message posted as it begins is handled before its last entry
// is there; then every entry is there in order, expanded, and its nodes were never made. The page
// on display asked for as it begins is scrolled to once all is there: scrolling opens the entries
// above, and an open entry would have the tree laid out whole again at every slice.
TEST(ppOutlineViewerTest, ALargeTreeIsShownWithTheWindowAnswering) {
  TForm* Form = new TForm(nullptr);
  TFinally FreeForm([Form] { Form->Free(); });
  auto* Outline = new TppOutlineViewer(Form);
  Outline->SetParent(Form);
  Form->Show();
  auto Root = std::make_unique<TppOutlineNode>(nullptr);
  Root->SetNodeType(ntRoot);
  Root->SetPageReference(-1);
  TppOutlineNode* Report = AddOutlineNode(Root.get(), "Relatório", 1, ntReport);
  for (int G = 0; G < 40; ++G) {
    TppOutlineNode* Group = AddOutlineNode(Report, "G" + std::to_string(G), G * 250 + 1);
    for (int P = G * 250 + 1; P <= G * 250 + 250; ++P) AddOutlineNode(Group, "Página " + std::to_string(P), P, ntPage);
  }
  TppPage Page(nullptr);
  auto* Cmd = new TppOutlineDrawCommand(nullptr);
  Cmd->SetSnapshot(TppOutlineNode::Freeze(Root.get()));
  Cmd->SetPage(&Page);
  auto Count = [Outline] {
    int N = 0;
    for (QTreeWidgetItemIterator It(Outline->Tree()); *It; ++It) ++N;
    return N;
  };
  int AtMessage = -1;
  bool OpenAtMessage = true;
  QTimer::singleShot(0, [&] {
    AtMessage = Count();
    OpenAtMessage = Outline->Tree()->topLevelItem(0)->isExpanded();
  });
  Outline->UpdateForPage(&Page);
  Outline->ScrollToPage(2);
  EXPECT_EQ(10041, Outline->NodeCount());
  ASSERT_TRUE(PumpUntil([&] { return Count() == 10043; })) << Count();
  EXPECT_GE(AtMessage, 0);
  EXPECT_LT(AtMessage, 10041) << "the message waited for the whole tree";
  EXPECT_FALSE(OpenAtMessage) << "the tree was opened while it was being shown";
  QTreeWidgetItem* Page2 = Outline->Tree()->topLevelItem(0)->child(0)->child(1);
  ASSERT_EQ("Página 2", Page2->text(0).toStdString());
  EXPECT_EQ(0, Outline->Tree()->visualItemRect(Page2).top()) << "not scrolled to the page asked for";
  QTreeWidgetItem* Top = Outline->Tree()->topLevelItem(0);
  ASSERT_EQ(40, Top->childCount());
  EXPECT_TRUE(Top->isExpanded());
  QTreeWidgetItem* Last = Top->child(39);
  EXPECT_EQ("G39", Last->text(0).toStdString());
  EXPECT_TRUE(Last->isExpanded());
  ASSERT_EQ(250, Last->childCount());
  EXPECT_EQ("Página 10000", Last->child(249)->text(0).toStdString());
  EXPECT_EQ(10000, TppOutlineViewer::ItemPage(Last->child(249)));
  // Opened all together, the entries are laid out in the view as well: the last one has its place.
  Outline->Tree()->scrollToItem(Last->child(249));
  EXPECT_TRUE(Outline->Tree()->visualItemRect(Last->child(249)).isValid());
  EXPECT_EQ("...mais...", Outline->Tree()->topLevelItem(2)->text(0).toStdString());
  EXPECT_TRUE(Cmd->Snapshot()) << "the tree was made into nodes";
}

// Hiding and showing: the menu follows, and the change is broadcast with its "Visible" value.
TEST(ppOutlineViewerTest, VisibleStateMenuAndBroadcast) {
  TOutlineForm F;
  std::vector<bool> Heard;
  auto Listen = [&] {
    auto* C = new TppCommunicator(F.Form);
    C->EventMask().Include(ciOutlineViewerVisibleChange);
    C->OnEventNotify = [&](TppCommunicator*, TppCommunicator*, int, TraParamList* P) {
      Heard.push_back(P->Value<bool>(0));
    };
    F.Outline->WalkieTalkie()->AddEventNotify(C);
  };
  Listen();
  F.Outline->SetVisibleState(true);
  ASSERT_NE(nullptr, F.Outline->PopupMenu());
  QList<QAction*> Items = F.Outline->PopupMenu()->actions();
  EXPECT_EQ("Esconde Croqui", Items[0]->text().toStdString());
  EXPECT_EQ("Expande Croqui", Items[1]->text().toStdString());
  EXPECT_EQ("Contrai Croqui", Items[2]->text().toStdString());
  Items[0]->trigger();  // hides
  EXPECT_FALSE(F.Outline->Visible());
  EXPECT_EQ("Mostra Croqui", Items[0]->text().toStdString());
  EXPECT_FALSE(Items[1]->isEnabled());
  EXPECT_EQ((std::vector<bool>{true, false}), Heard);

  // While updating nothing changes.
  F.Outline->SetUpdating(true);
  F.Outline->SetVisibleState(true);
  EXPECT_FALSE(F.Outline->Visible());
  F.Outline->SetUpdating(false);
  F.Outline->SetUpdating(false);  // never below 0
  EXPECT_FALSE(F.Outline->IsUpdating());

  // A walkie-talkie freed from outside is replaced, never left dangling.
  TppCommunicator* Old = F.Outline->WalkieTalkie();
  Old->Free();
  ASSERT_NE(nullptr, F.Outline->WalkieTalkie());
  Listen();
  F.Outline->SetVisibleState(true);
  EXPECT_EQ((std::vector<bool>{true, false, true}), Heard);
}

}  // namespace
