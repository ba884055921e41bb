// The outline tree beside the pages: it shows the tree stored in the page on display, rebuilds when
// that tree grows, and a press on an entry takes the page viewer to the entry's page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <chrono>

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
  std::vector<std::string> Texts() const { return OutlineTexts(Outline); }
  int Item(const std::string& Text) const { return OutlineEntry(Outline, Text); }
  bool Open(const std::string& Text) const { return Outline->Entries().Expanded(Item(Text)); }
  void Press(const std::string& Text, Qt::MouseButton Button, QEvent::Type Kind = QEvent::MouseButtonPress) {
    const int I = Item(Text);
    ASSERT_GE(I, 0) << Text;
    PressOutlineEntry(Outline, I, Button, Kind);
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
  EXPECT_TRUE(F.Open("Bia"));
  // Choosing an entry by keyboard (a change of selection) navigates as well.
  F.Outline->ChooseEntry(F.Item("Bia"));
  F.Pump();
  EXPECT_EQ(2, F.Viewer->GetAbsolutePageNo());

  F.Viewer->LastPage();
  F.Pump();
  EXPECT_TRUE(F.Outline->Completed());
  EXPECT_EQ((std::vector<std::string>{"Relatório", "Ana", "Página 1", "Bia", "Página 2", "Página 3"}), F.Texts());
  EXPECT_TRUE(F.Outline->HotTrack());

  // Collapsing keeps the report's entry open when it is the only top entry.
  F.Outline->CollapseAll();
  EXPECT_TRUE(F.Open("Relatório"));
  EXPECT_FALSE(F.Open("Bia"));
  F.Outline->ExpandAll();
  EXPECT_TRUE(F.Open("Bia"));
  F.Outline->Clear();
  EXPECT_EQ(0, F.Outline->Entries().EntryCount());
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
// is there, the entries come open and in order, and their nodes are never made. The page on display
// asked for as it begins is scrolled to as soon as its entry is there.
TEST(ppOutlineViewerTest, ALargeTreeIsShownWithTheWindowAnswering) {
  TForm* Form = new TForm(nullptr);
  TFinally FreeForm([Form] { Form->Free(); });
  auto* Outline = new TppOutlineViewer(Form);
  Outline->SetParent(Form);
  Outline->SetFillSlice(std::chrono::nanoseconds(0));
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
  const TppOutlineRows& Rows = Outline->Entries();
  int AtMessage = -1;
  QTimer::singleShot(0, [&] { AtMessage = Rows.RowCount(); });
  Outline->UpdateForPage(&Page);
  Outline->ScrollToPage(9000);
  EXPECT_EQ(10041, Outline->NodeCount());
  ASSERT_TRUE(PumpUntil([&] { return Rows.EntryCount() == 10043; })) << Rows.EntryCount();
  EXPECT_GT(AtMessage, 0);
  EXPECT_LT(AtMessage, 10041) << "the message waited for the whole tree";
  EXPECT_EQ(10043, Rows.RowCount()) << "entries were left closed";
  const int Target = OutlineEntry(Outline, "Página 9000");
  ASSERT_GE(Target, 0);
  EXPECT_EQ(Target, Rows.FirstEntryOfPage(9000));
  EXPECT_EQ(0, Outline->EntryRect(Target).top()) << "not scrolled to the page asked for";
  const std::vector<std::string> Texts = OutlineTexts(Outline);
  EXPECT_EQ("Relatório", Texts[0]);
  EXPECT_EQ("G39", Texts[1 + 39 * 251]);
  EXPECT_EQ("Página 10000", Texts[10040]);
  EXPECT_EQ(10000, Rows.Page(10040));
  EXPECT_EQ(2, Rows.Depth(10040));
  EXPECT_EQ("...mais...", Texts[10042]);
  EXPECT_EQ(-1, Rows.Parent(10042));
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
