// The outline tree of a real report in the preview window the producer opens: it stands beside the
// pages, follows the page shown, and a press on an entry shows that entry's page. The window wears
// the report's icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

#include "platform/app/Application.h"
#include "platform/data/MemDataSet.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppOutlineViewer.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/forms/ppOutlineTreeDriver.h"
#include "tests/ppreport/ppTestPage.h"

namespace {

// A report of 100 x 100 mm pages with 10 mm margins grouped by region: three regions of six
// records, a detail band and a group header of 10 mm each, so each region begins on a later page.
class PreviewOutline : public ::testing::Test {
protected:
  static constexpr int32_t mm = 1000;
  void SetUp() override {
    InitializePPGeneration();
    auto* Set = new TMemoryDataSet(Form.get());
    Set->FieldDefs().Add("Name", ftString, 20);
    Set->FieldDefs().Add("Region", ftString, 5);
    for (const char* Region : {"Norte", "Sul", "Leste"})
      for (int I = 0; I < 6; ++I) Set->AppendRecord({std::string(Region) + std::to_string(I), std::string(Region)});
    auto* Pipe = new TppDataSetPipeline(Form.get());
    Pipe->SetUserName("Clientes");
    Pipe->SetDataSet(Set);
    Report = new TppReport(Form.get());
    UseTestPage(Report);
    Report->SetDataPipeline(Pipe);
    auto* Group = new TppGroup(Form.get());
    Group->SetReport(Report);
    Group->SetBreakName("Region");
    Group->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    Report->GetGroupHeaderBand(Group->GetGroupNo())->ChangeHeight(10 * mm);
    Report->GetDetailBand()->ChangeHeight(10 * mm);
    auto* Name = new TppDBText(Form.get());
    Name->SetBounds(0, 0, 40 * mm, 5 * mm);
    Name->SetBand(Report->GetDetailBand());
    Name->SetDataPipeline(Pipe);
    Name->SetDataField("Name");
    Report->SetDeviceType("Screen");
    Report->SetModalPreview(false);
  }
  void TearDown() override {
    Form.reset();
    FinalizePPGeneration();
  }
  static void Pump() {
    for (int I = 0; I < 10; ++I) Application->ProcessMessages();
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Window()->Preview()); }
  TppViewer* Viewer() const { return Window()->Viewer(); }
  TppOutlineViewer* Tree() const { return OutlineViewerOf(Preview()); }
  int Item(const std::string& Text) const { return OutlineEntry(Tree(), Text); }
  void Press(int Entry) {
    PressOutlineEntry(Tree(), Entry);
    Pump();
  }

  // A key typed into the window: the platform hands it to the control with the focus.
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(Window()->Widget()->windowHandle(), K, M);
    Pump();
  }

  std::unique_ptr<TComponent> Form = std::make_unique<TComponent>(nullptr);
  TppReport* Report = nullptr;
};

TEST_F(PreviewOutline, TheTreeStandsBesideThePagesAndAnEntryShowsItsPage) {
  const TIcon Icon = SolidIcon(qRgba(0, 0, 160, 255));
  Report->SetIcon(&Icon);
  Report->Print();
  Pump();
  ASSERT_TRUE(Window());
  EXPECT_EQ(qRgba(0, 0, 160, 255), WindowIconColour(Window())) << "the window wears the report's icon";
  TppOutlineViewer* T = Tree();
  ASSERT_TRUE(T) << "no outline tree in the preview";
  EXPECT_TRUE(Preview()->SidePanel->Visible());
  EXPECT_TRUE(T->Visible());
  EXPECT_GT(T->Entries().EntryCount(), 0);
  const QWidget* Page = Viewer()->Widget();
  const QWidget* Side = T->Widget();
  EXPECT_LE(Side->mapTo(Window()->Widget(), QPoint(Side->width(), 0)).x(),
            Page->mapTo(Window()->Widget(), QPoint(0, 0)).x());
  // Page 1 holds the tree so far: the report and the first region, more to come.
  ASSERT_GE(Item("Norte"), 0);
  EXPECT_EQ(-1, Item("Leste"));
  EXPECT_GE(Item("...mais..."), 0);

  // On the last page the whole tree is there; its entries take the viewer to their pages.
  Viewer()->LastPage();
  Pump();
  ASSERT_GT(Viewer()->GetAbsolutePageNo(), 2);
  for (const char* Region : {"Norte", "Sul", "Leste"}) ASSERT_GE(Item(Region), 0) << Region;
  EXPECT_EQ(-1, Item("...mais..."));
  Press(Item("Norte"));
  EXPECT_EQ(1, Viewer()->GetAbsolutePageNo());
  const int Leste = Tree()->Entries().Page(Item("Leste"));
  EXPECT_GT(Leste, 1);
  Press(Item("Leste"));
  EXPECT_EQ(Leste, Viewer()->GetAbsolutePageNo());
  EXPECT_EQ(std::to_string(Leste), Preview()->PageNoEdit->Text());
  Press(Item("Página 2"));
  EXPECT_EQ(2, Viewer()->GetAbsolutePageNo());
}

// Clicked into, the tree has the focus. The preview's page keys and Escape still reach the preview
// (and only it: the tree does not move its selection as well); the tree keeps its own arrows, which
// move its selection and so the page.
TEST_F(PreviewOutline, FromTheTreeThePageKeysReachThePreviewAndTheArrowsStayWithTheTree) {
  Report->Print();
  Pump();
  ASSERT_TRUE(Window() && Tree());
  Viewer()->LastPage();
  Pump();
  const int Last = Viewer()->GetAbsolutePageNo();
  ASSERT_GT(Last, 3);
  TppOutlineViewer* T = Tree();
  const QPoint At = T->EntryRect(Item("Norte")).center();
  QTest::mouseClick(T->Viewport(), Qt::LeftButton, Qt::NoModifier, At);
  Pump();
  ASSERT_TRUE(Tree()->Focused()) << "a click leaves the tree without the focus";
  ASSERT_EQ(1, Viewer()->GetAbsolutePageNo());

  // A key the tree took as well would leave its entry selected (the page change clears the one
  // clicked).
  const struct {
    Qt::Key Key;
    const char* Name;
    int Page;
  } Steps[] = {{Qt::Key_End, "End", Last}, {Qt::Key_PageUp, "PgUp", Last - 1}, {Qt::Key_Home, "Home", 1},
               {Qt::Key_PageDown, "PgDn", 2}};
  for (const auto& S : Steps) {
    Key(S.Key, Qt::ControlModifier);
    EXPECT_EQ(S.Page, Viewer()->GetAbsolutePageNo()) << "Ctrl+" << S.Name;
    EXPECT_EQ(-1, T->SelectedEntry()) << "the tree took Ctrl+" << S.Name << " too";
  }
  EXPECT_TRUE(Tree()->Focused());

  // Down and End move through the tree, whose entry shows its page.
  Key(Qt::Key_Down);
  EXPECT_NE(Item("Norte"), T->CurrentEntry());
  Key(Qt::Key_End);
  const int End = T->CurrentEntry();
  ASSERT_GE(End, 0);
  EXPECT_EQ(T->Entries().RowCount() - 1, T->Entries().RowOf(End)) << "End did not reach the tree's last entry";
  EXPECT_GT(T->Entries().Page(End), 1);
  EXPECT_EQ(T->Entries().Page(End), Viewer()->GetAbsolutePageNo());

  Key(Qt::Key_Escape);
  for (int I = 0; I < 100 && Report->PreviewForm(); ++I) Pump();
  EXPECT_FALSE(Report->PreviewForm()) << "Escape in the tree left the window open";
}

}  // namespace
