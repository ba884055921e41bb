#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "FormsTestUtil.h"
#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/FormsConsts.h"

namespace {
QMdiArea* ClientArea(const TForm& F) { return F.Widget()->findChild<QMdiArea*>(); }
QMdiSubWindow* SubWindowOf(const TForm* F) { return qobject_cast<QMdiSubWindow*>(F->Widget()->parentWidget()); }

// An MDI main form of 600 x 400, shown, named the application's main form while the test runs.
class MDIFormTest : public FormsTest {
protected:
  void SetUp() override {
    Parent = new TForm(nullptr);
    Parent->SetFormStyle(fsMDIForm);
    Parent->SetBounds(0, 0, 600, 400);
    Parent->Show();
    Application->ProcessMessages();  // its window becomes the active one
    Application->SetMainForm(Parent);
  }
  void TearDown() override {
    if (Parent) Parent->Free();
    EXPECT_EQ(Application->MainForm(), nullptr) << "a freed main form stays the main form";
  }
  TForm* NewChild(const std::string& Caption) {
    auto* C = new TForm(Application);
    C->SetCaption(Caption);
    C->SetFormStyle(fsMDIChild);
    return C;
  }
  TForm* Parent = nullptr;
};
}  // namespace

// The client area is what the top, bottom, left and right controls leave; a client-aligned control
// covers it, above it. A child lives there as a sub-window, shown at once, its caption the title.
TEST_F(MDIFormTest, TheClientAreaIsWhatTheAlignedControlsLeaveAndHoldsTheChildren) {
  auto* Left = new TPanel(Parent);
  Left->SetParent(Parent);
  Left->SetAlign(alLeft);
  Left->SetWidth(65);
  auto* Top = new TPanel(Parent);
  Top->SetParent(Parent);
  Top->SetAlign(alTop);
  Top->SetHeight(30);
  QMdiArea* Area = ClientArea(*Parent);
  ASSERT_NE(Area, nullptr);
  EXPECT_EQ(Area->geometry(), QRect(65, 30, 600 - 65, 400 - 30));

  TForm* Child = NewChild("Vendas");
  EXPECT_TRUE(Child->Visible());
  QMdiSubWindow* Sub = SubWindowOf(Child);
  ASSERT_NE(Sub, nullptr);
  EXPECT_EQ(Sub->mdiArea(), Area);
  EXPECT_EQ(Area->subWindowList(), QList<QMdiSubWindow*>{Sub});
  EXPECT_TRUE(Sub->isVisible());
  EXPECT_EQ(Sub->windowTitle(), QString("Vendas"));
  Child->SetCaption("Compras");
  EXPECT_EQ(Sub->windowTitle(), QString("Compras"));
  // Left and Top inside the area; Width and Height are the form inside the frame.
  Child->SetBounds(10, 20, 300, 150);
  Application->ProcessMessages();
  EXPECT_EQ(Sub->pos(), QPoint(10, 20));
  EXPECT_EQ(Child->Widget()->size(), QSize(300, 150));
  EXPECT_EQ(Child->ClientWidth(), 300);
  // Moved and sized by the user: the form follows.
  Sub->setGeometry(40, 50, Sub->width() + 20, Sub->height() + 10);
  Application->ProcessMessages();
  EXPECT_EQ(Child->Left(), 40);
  EXPECT_EQ(Child->Top(), 50);
  EXPECT_EQ(Child->Width(), 320);
  EXPECT_EQ(Child->Height(), 160);

  auto* Rest = new TPanel(Parent);
  Rest->SetParent(Parent);
  Rest->SetAlign(alClient);
  EXPECT_EQ(Rest->Left(), 65);
  EXPECT_EQ(Rest->Top(), 30);
  EXPECT_EQ(Rest->Width(), 600 - 65);
  EXPECT_EQ(Rest->Height(), 400 - 30);
  EXPECT_EQ(Area->geometry(), QRect(65, 30, 600 - 65, 400 - 30));
  const QObjectList& Siblings = Area->parentWidget()->children();
  EXPECT_LT(Siblings.indexOf(Area), Siblings.indexOf(Rest->Widget())) << "the area is drawn over the control";
  Parent->SetBounds(0, 0, 700, 500);
  EXPECT_EQ(Area->geometry(), QRect(65, 30, 700 - 65, 500 - 30));
  Child->Free();
  EXPECT_TRUE(Area->subWindowList().isEmpty());
}

// Without an MDI main form the style is refused with the class library's error, and the form stays
// a hidden form of its own.
TEST_F(MDIFormTest, AChildNeedsAnMDIMainForm) {
  TForm Normal(nullptr);
  for (TForm* Main : {static_cast<TForm*>(nullptr), &Normal}) {
    Application->SetMainForm(Main);
    TForm Child(nullptr);
    try {
      Child.SetFormStyle(fsMDIChild);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& E) {
      EXPECT_STREQ(E.what(), SNoMDIForm);
    }
    EXPECT_EQ(Child.FormStyle(), fsNormal);
    EXPECT_FALSE(Child.Visible());
    EXPECT_FALSE(Child.Widget()->isVisible());
  }
  // The main form itself is no parent of its own.
  Application->SetMainForm(Parent);
  EXPECT_THROW(Parent->SetFormStyle(fsMDIChild), EInvalidOperation);
  EXPECT_EQ(Parent->FormStyle(), fsMDIForm);
  EXPECT_TRUE(ClientArea(*Parent)->subWindowList().isEmpty());
}

// A child closes to a minimised sub-window, by Close and by its close box; OnClose may free it, which
// takes the sub-window away. A modal MDI child is refused, as it is always shown.
TEST_F(MDIFormTest, AChildClosesToMinimisedAndFreedLeavesNoSubWindow) {
  TForm* Child = NewChild("Vendas");
  std::vector<TCloseAction> Offered;
  TCloseAction Next = caMinimize;
  Child->OnClose = [&](TObject*, TCloseAction& A) {
    Offered.push_back(A);
    A = Next;
  };
  EXPECT_EQ(Child->WindowState(), wsNormal);
  Child->Close();
  EXPECT_EQ(Child->WindowState(), wsMinimized);
  EXPECT_TRUE(Child->Visible());
  Child->SetWindowState(wsNormal);
  SubWindowOf(Child)->close();  // the sub-window's close box
  EXPECT_EQ(Child->WindowState(), wsMinimized);
  EXPECT_EQ(Offered, (std::vector<TCloseAction>{caMinimize, caMinimize}));
  EXPECT_THROW(Child->ShowModal(), EInvalidOperation);

  HWND H = Child->Handle();
  Next = caFree;
  Child->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(IsWindow(H));
  EXPECT_TRUE(ClientArea(*Parent)->subWindowList().isEmpty());
}

// Show brings a child forward and activates it; the one left behind is deactivated.
TEST_F(MDIFormTest, ShowActivatesAChild) {
  std::vector<std::string> Log;
  auto Watch = [&](TForm* F) {
    F->OnActivate = [&, F](TObject*) { Log.push_back("+" + F->Caption()); };
    F->OnDeactivate = [&, F](TObject*) { Log.push_back("-" + F->Caption()); };
  };
  TForm* A = NewChild("A");
  Watch(A);
  TForm* B = NewChild("B");
  Watch(B);
  Log.clear();
  A->Show();
  EXPECT_TRUE(A->Active());
  EXPECT_FALSE(B->Active());
  B->Show();
  EXPECT_EQ(ClientArea(*Parent)->activeSubWindow(), SubWindowOf(B));
  EXPECT_EQ(Log, (std::vector<std::string>{"-B", "+A", "-A", "+B"}));
  A->Free();
  B->Free();
}

// FormStyle may change on a shown form: in and out of the parent, as a window of its own again.
// When the parent goes first its children are hidden, and showing one needs a parent again.
TEST_F(MDIFormTest, ChangingTheStyleMovesTheWindowAndAParentGoneHidesItsChildren) {
  auto* Form = new TForm(Application);
  Form->Show();
  Form->SetFormStyle(fsMDIChild);
  ASSERT_NE(SubWindowOf(Form), nullptr);
  EXPECT_TRUE(SubWindowOf(Form)->isVisible());
  Form->SetFormStyle(fsNormal);
  EXPECT_EQ(SubWindowOf(Form), nullptr);
  EXPECT_TRUE(Form->Widget()->isWindow());
  EXPECT_TRUE(Form->Widget()->isVisible());
  EXPECT_TRUE(ClientArea(*Parent)->subWindowList().isEmpty());

  Form->SetFormStyle(fsMDIChild);
  TForm* Other = NewChild("Outro");
  Parent->Free();
  Parent = nullptr;
  for (TForm* F : {Form, Other}) {
    EXPECT_FALSE(F->Visible());
    EXPECT_FALSE(F->Widget()->isVisible());
    EXPECT_EQ(F->FormStyle(), fsMDIChild);
    EXPECT_THROW(F->Show(), EInvalidOperation);
    EXPECT_FALSE(F->Visible());
  }
  // A new MDI main form takes them when they show again.
  TForm NewMain(nullptr);
  NewMain.SetFormStyle(fsMDIForm);
  Application->SetMainForm(&NewMain);
  Other->Show();
  ASSERT_NE(SubWindowOf(Other), nullptr);
  EXPECT_EQ(SubWindowOf(Other)->mdiArea(), ClientArea(NewMain));
  Form->Free();
  Other->Free();
}
