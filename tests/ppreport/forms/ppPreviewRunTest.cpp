// The preview window over a banded report while it generates, driven as a user drives it: Cancelar
// and closing the window stop a long page count, settings wait while pages are made, and keys typed
// into the window (delivered by the platform to whatever has the focus) keep paging after every
// page change and after a dialog.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "ppreport/output/forms/ppCDlg.h"
#include "ppreport/output/forms/ppPDlg.h"
#include "ppreport/generation/ppChildReport.h"
#include "ppreport/generation/ppSubRpt.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppTextSearchPreview.h"
#include "ppreport/output/forms/ppViewer.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/forms/ppBandedReportSupport.h"

namespace {

void Pump() {
  for (int I = 0; I < 10; ++I) Application->ProcessMessages();
}

class PreviewRun : public BandedReportTest {
protected:
  // Previews a report of Rows rows, each Height thousandths of a millimetre high (not modal).
  void Open(int Rows, int32_t Height, std::function<void(TppReport&)> Prepare = nullptr) {
    Report = MakeReport(Rows, Height);
    Report->SetModalPreview(false);
    if (Prepare) Prepare(*Report);
    Report->Print();
    Pump();
    ASSERT_TRUE(Window());
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Window()->Preview()); }
  int PageNo() const { return Window()->Viewer()->GetAbsolutePageNo(); }
  // A key typed into the window: the platform hands it to the focused control, or to the window.
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(Window()->Widget()->windowHandle(), K, M);
    Pump();
  }
  // Runs Step once the engine has finished page Page, from the message queue as a click would.
  void AtPage(int Page, std::function<void()> Step) {
    Report->OnEndPage = [this, Page, Step](TObject*) {
      if (Report->Engine()->AbsolutePageNo() == Page) QTimer::singleShot(0, Step);
    };
  }

  TppReport* Report = nullptr;
};

// 20,000 rows make a few hundred pages; Cancelar, pressed while page 3 is made, stops the count
// there. Meanwhile the report is printing, so a guarded setting waits.
TEST_F(PreviewRun, CancelarStopsThePageCount) {
  Open(20000, 5000);
  bool PrintingMeanwhile = false;
  AtPage(3, [this, &PrintingMeanwhile] {
    PrintingMeanwhile = Report->Printing();
    Report->SetShowPrintDialog(false);
    ClickAt(Preview()->CancelButton, 5, 5);
  });
  ClickAt(Preview()->LastButton, 5, 5);
  Pump();
  EXPECT_TRUE(PrintingMeanwhile);
  EXPECT_TRUE(Report->ShowPrintDialog()) << "a guarded setting changed while the report printed";
  EXPECT_FALSE(Report->Printing());
  EXPECT_LT(Report->Engine()->AbsolutePageNo(), 10);
  EXPECT_FALSE(Report->Engine()->DonePrinting());
  EXPECT_TRUE(TppCustomPreview::Cancelling());
  EXPECT_FALSE(Window()->Viewer()->GetBusy());
  EXPECT_FALSE(Preview()->NextButton->Enabled());
  EXPECT_EQ("Fechar", Preview()->CancelButton->Caption());
}

// "Page width" chosen, a two-pass report's count cancelled on page 3: the first page, shown while
// the count runs, fills the viewer's width as page width asks, the zoom edit says its zoom, and a
// wider window afterwards widens the page and the edit with it.
TEST_F(PreviewRun, AfterCancelarThePageShowsTheZoomChosen) {
  Open(20000, 5000, [this](TppReport& R) {
    R.PreviewFormSettings()->SetZoomSetting(zsPageWidth);
    R.SetPassSetting(psTwoPass);
    AtPage(3, [this] { ClickAt(Preview()->CancelButton, 5, 5); });
  });
  Pump();
  ASSERT_TRUE(TppCustomPreview::Cancelling());
  ASSERT_FALSE(Report->Printing());
  TppViewer* V = Window()->Viewer();
  ASSERT_EQ(1, V->GetAbsolutePageNo());
  EXPECT_TRUE(Preview()->PageWidthButton->Down());
  auto Check = [&](const char* When) {
    const int Shown = V->GetCalculatedZoom();
    EXPECT_EQ(std::to_string(Shown), Preview()->ZoomPercentEdit->Text()) << When;
    EXPECT_LE(V->ScreenDevice()->LaidOutSize().cx, V->ViewSize().cx) << When << ": the page is wider than the view";
    V->SetZoomSetting(zsPageWidth);  // laid out afresh for the view as it is
    EXPECT_EQ(V->GetCalculatedZoom(), Shown) << When << ": not the page width of this view";
  };
  Check("cancelled");
  const int Before = V->GetCalculatedZoom();
  Window()->SetWidth(Window()->Width() + 300);
  Pump();
  EXPECT_GT(V->GetCalculatedZoom(), Before);
  Check("wider");
}

// Generation handles messages only every so often; Cancelar still reaches the run within 50 ms.
// Each row takes at least a millisecond here, so 50 rows are at least 50 ms; rows of 1 mm put
// more than 200 on a page, so the messages handled as each page arrives are not enough.
TEST_F(PreviewRun, CancelarIsHeardWithinFiftyMilliseconds) {
  Open(20000, 1000);
  constexpr int PostedAt = 400;  // on page 2
  int Rows = 0, HeardAt = 0;
  Report->GetDetailBand()->BeforePrint = [&](TObject*) {
    if (++Rows == PostedAt)
      QTimer::singleShot(0, [&] {
        HeardAt = Rows;
        ClickAt(Preview()->CancelButton, 5, 5);
      });
    QTest::qSleep(1);
  };
  ClickAt(Preview()->LastButton, 5, 5);
  Pump();
  ASSERT_GE(HeardAt, PostedAt) << "Cancelar was never heard";
  EXPECT_LT(HeardAt - PostedAt, 50);
  EXPECT_LE(Rows - HeardAt, 1) << "the run goes on after Cancelar";
  EXPECT_FALSE(Report->Printing());
  EXPECT_FALSE(Report->Engine()->DonePrinting());
}

// Closing the window while the pages are counted cancels the count; the window goes and the report
// is free again.
TEST_F(PreviewRun, ClosingTheWindowStopsThePageCount) {
  Open(20000, 5000);
  int Closed = 0;
  Report->OnPreviewFormClose = [&](TObject*) { ++Closed; };
  AtPage(3, [this] { Window()->Widget()->close(); });
  ClickAt(Preview()->LastButton, 5, 5);
  EXPECT_TRUE(PumpUntil([this] { return !Report->PreviewForm(); })) << "the window stays";
  EXPECT_EQ(1, Closed);
  EXPECT_FALSE(Report->Printing());
  EXPECT_FALSE(Report->Producing());
  EXPECT_LT(Report->Engine()->AbsolutePageNo(), 10);
}

// A modal preview runs the count of a two-pass report from its own modal loop, which reads the
// window's close only when the count returns: Escape and the window's close box cancel the count
// there, and the window goes at once.
TEST_F(PreviewRun, ClosingAModalPreviewStopsThePageCount) {
  for (const char* Way : {"Escape", "close box"}) {
    Report = MakeReport(20000, 5000);
    Report->SetPassSetting(psTwoPass);
    const bool Escape = std::string(Way) == "Escape";
    int Pages = 0;
    Report->OnEndPage = [&](TObject*) {
      if (++Pages != 3) return;
      QTimer::singleShot(0, [this, Escape] {
        if (Escape)
          QTest::keyClick(Window()->Widget()->windowHandle(), Qt::Key_Escape);
        else
          Window()->Widget()->close();
      });
    };
    Report->Print();
    // The window takes its messages at most every 20 ms while pages are counted: the count stops
    // at the first page after that, a few pages on, never at the end of its 5,000.
    EXPECT_LT(Pages, 100) << Way << ": the count went on";
    EXPECT_FALSE(Report->Engine()->DonePrinting()) << Way;
    EXPECT_FALSE(Report->Printing()) << Way;
    EXPECT_FALSE(Report->Producing()) << Way;
    EXPECT_TRUE(PumpUntil([this] { return !Report->PreviewForm(); })) << Way << ": the window stays";
  }
}

// Keys typed into the window page on after every page change, whichever control had the focus
// (the zoom edit has it at first and is disabled while pages are made), and Escape closes.
TEST_F(PreviewRun, KeysPageOnAfterEveryPageChange) {
  Open(12, 120000);  // two rows a page
  Key(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(2, PageNo());
  // Clicked into, the zoom edit has the focus; it forwards the keys and is disabled meanwhile.
  QTest::mouseClick(Preview()->ZoomPercentEdit->Widget(), Qt::LeftButton);
  ASSERT_TRUE(Preview()->ZoomPercentEdit->Focused());
  for (int Expected : {3, 4}) {
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Expected, PageNo());
  }
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(1, PageNo());
  ClickAt(Preview()->LastButton, 5, 5);
  Pump();
  const int Last = PageNo();
  ASSERT_GT(Last, 4);
  Key(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(Last - 1, PageNo());
  Key(Qt::Key_Escape);
  EXPECT_TRUE(PumpUntil([this] { return !Report->PreviewForm(); })) << "Escape left the window open";
}

// The last-page button of a one-pass report counts the pages to the end and shows the last one
// drawn: no empty page after it, and the count is the run's.
TEST_F(PreviewRun, TheLastPageButtonShowsTheLastPageOfTheRun) {
  Open(12, 120000);  // two rows a page: six pages
  ClickAt(Preview()->LastButton, 5, 5);
  Pump();
  EXPECT_EQ(6, PageNo());
  TppPage* Page = Window()->Viewer()->GetCurrentPage();
  ASSERT_TRUE(Page);
  EXPECT_TRUE(Page->LastPage());
  EXPECT_EQ(6, Page->AbsolutePageCount());
  EXPECT_EQ(6, Report->Engine()->AbsolutePageCount());
  std::vector<std::string> Texts;
  for (int I = 0; I < Page->GetDrawCommandCount(); ++I)
    if (auto* T = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I))) Texts.push_back(T->Text());
  EXPECT_EQ((std::vector<std::string>{"Linha 11", "Linha 12"}), Texts);
  EXPECT_FALSE(Preview()->NextButton->Enabled());
}

// Page keys pressed while a two-pass report counts its pages (page 1 shown, "Cancelar" on the
// toolbar) are kept and acted on once the count ends: two presses of Ctrl+PgDn show page 3.
TEST_F(PreviewRun, PageKeysPressedDuringTheCountAreActedOnAfterIt) {
  bool BusyMeanwhile = false;
  Open(3000, 5000, [this, &BusyMeanwhile](TppReport& R) {
    R.SetPassSetting(psTwoPass);
    AtPage(20, [this, &BusyMeanwhile] {
      BusyMeanwhile = Window()->Viewer()->GetBusy();
      Key(Qt::Key_PageDown, Qt::ControlModifier);
      Key(Qt::Key_PageDown, Qt::ControlModifier);
    });
  });
  EXPECT_TRUE(BusyMeanwhile);
  EXPECT_TRUE(PumpUntil([this] { return PageNo() == 3; })) << "on page " << PageNo();
  EXPECT_TRUE(Report->Engine()->DonePrinting()) << "the count stopped";
  EXPECT_EQ(Report->Engine()->AbsolutePageCount(), Window()->Viewer()->GetCurrentPage()->AbsolutePageCount());
  EXPECT_FALSE(Window()->Viewer()->MoveHeld());
}

// Each row holds a drill-down sub-report of three items, closed at first (the sub-report stretches,
// so rows take the height they print). A click on the first row of page 2 opens its items there:
// the viewer shows page 2 again as it now is.
TEST_F(PreviewRun, ADrillDownClickShowsTheSamePageAgainOpened) {
  Open(60, 5000, [this](TppReport& R) {
    auto* Set = new TMemoryDataSet(Form.get());
    Set->FieldDefs().Add("Item", ftString, 20);
    for (int I = 1; I <= 3; ++I) Set->AppendRecord({"Item " + std::to_string(I)});
    auto* Items = new TppDataSetPipeline(Form.get());
    Items->SetDataSet(Set);
    TppBand* Detail = R.GetDetailBand();
    auto* Row = static_cast<TppComponent*>(Detail->GetObjects(0));
    auto* Sub = new TppSubReport(Form.get());
    Sub->SetBand(Detail);
    Sub->SetBounds(10000, 5000, 60000, 5000);
    Sub->CreateReport(&R);
    Sub->SetDataPipeline(Items);
    Sub->SetDrillDownComponent(Row);
    auto* Child = static_cast<TppBandedReport*>(Sub->Report());
    TppBand* ChildDetail = Child->CreateBand(btDetail, 0);
    ChildDetail->ChangeHeight(5000);
    auto* Item = new TppDBText(Form.get());
    Item->SetAutoSize(false);
    Item->SetBounds(20000, 0, 40000, 5000);
    Item->SetBand(ChildDetail);
    Item->SetDataPipeline(Items);
    Item->SetDataField("Item");
  });
  auto Texts = [this] {
    std::vector<std::string> L;
    TppPage* Page = Window()->Viewer()->GetCurrentPage();
    for (int I = 0; Page && I < Page->GetDrawCommandCount(); ++I)
      if (auto* T = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I))) L.push_back(T->Text());
    return L;
  };
  const std::vector<std::string> First = Texts();
  ASSERT_LT(First.size(), 60u);
  ClickAt(Preview()->NextButton, 5, 5);
  Pump();
  ASSERT_EQ(2, PageNo());
  const std::vector<std::string> Closed = Texts();
  ASSERT_EQ("Linha " + std::to_string(First.size() + 1), Closed.at(0));
  TppPage* Page = Window()->Viewer()->GetCurrentPage();
  TppDrawCommand* Clicked = nullptr;
  for (int I = 0; I < Page->GetDrawCommandCount() && !Clicked; ++I)
    if (auto* T = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I)); T && T->Text() == Closed[0]) Clicked = T;
  ASSERT_TRUE(Clicked && Clicked->Clickable());
  const TRect R = Clicked->GetDrawRect();
  TppPaintBox* Box = Window()->Viewer()->PaintBox();
  Box->OnMouseDown(Box, mbLeft, 0, R.Left + 2, R.Top + 2);
  Box->OnClick(Box);
  Pump();
  EXPECT_EQ(2, PageNo());
  const std::vector<std::string> Opened = Texts();
  ASSERT_GE(Opened.size(), 5u);
  EXPECT_EQ((std::vector<std::string>{Closed[0], "Item 1", "Item 2", "Item 3", Closed[1]}),
            std::vector<std::string>(Opened.begin(), Opened.begin() + 5));
}

// After a dialog: the no-data message shown while the first page is made, and a print dialog
// cancelled from the toolbar.
TEST_F(PreviewRun, KeysWorkAfterADialog) {
  auto Service = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService* S = Service.get();
  TDialogServiceScope Scope(std::move(Service));
  // Each dialog runs its own modal loop, in which its button is pressed.
  auto Press = [S](std::function<TButton*(TppForm*)> Button) {
    S->Answers.push_back([Button](TDialogRequest& R) {
      TppForm* F = R.As<TppFormRequest>()->Form;
      QTimer::singleShot(0, [F, Button] { ClickAt(Button(F), 5, 5); });
      return F->RunModal();
    });
  };
  Press([](TppForm* F) { return dynamic_cast<TppNoDataDialog*>(F)->btnOK; });
  Open(0, 120000, [](TppReport& R) { R.SetNoDataBehaviors((1u << ndBlankPage) | (1u << ndMessageDialog)); });
  ASSERT_EQ(1u, S->Calls.size());
  Key(Qt::Key_Escape);
  EXPECT_TRUE(PumpUntil([this] { return !Report->PreviewForm(); })) << "Escape after the no-data dialog";

  Press([](TppForm* F) { return dynamic_cast<TppPrintDialog*>(F)->btnCancel; });
  Open(12, 120000);
  ClickAt(Preview()->PrintButton, 5, 5);
  Pump();
  ASSERT_EQ(2u, S->Calls.size());
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_GT(PageNo(), 4);
  EXPECT_TRUE(Report->Engine()->DonePrinting());
}


// The word searched for, in row 130 alone: page 3 of rows 5 mm high.
constexpr int WordRow = 130;

// The search panel typed into while pages are being made: before page 1 is drawn, while a two-pass
// report counts its pages, while a far page is made. The search waits for the pages and then finds
// the word; no error is shown, the page count runs to its end and the preview goes on working.
class SearchWhilePagesAreMade : public PreviewRun {
protected:
  void SetUp() override {
    PreviewRun::SetUp();
    KeptHandler = Application->OnException;
    Application->OnException = [this](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
  }
  void TearDown() override {
    Application->OnException = KeptHandler;
    PreviewRun::TearDown();
  }
  // Rows rows with the word in row WordRow, searchable, previewed in a window of its own.
  void MakeSearchable(int Rows) {
    Report = MakeReport(Rows, 5000, [](int Row) { return Row == WordRow ? "alfa" : "Linha " + std::to_string(Row); });
    Report->SetModalPreview(false);
    Report->TextSearchSettings()->SetEnabled(true);
    Report->TextSearchSettings()->SetVisible(true);
  }
  void Show() {
    Report->Print();
    Pump();
    ASSERT_TRUE(Window());
  }
  TppTextSearchPreview* Search() const { return dynamic_cast<TppTextSearchPreview*>(Preview()->SearchPreview()); }
  std::string HitText() const { return Window()->StatusBar()->Panels()[1]->Text(); }
  // Typed into the search box and Enter pressed, from the message queue as the user's keys come.
  void TypeLater(std::function<void()> Then = nullptr) {
    QTimer::singleShot(0, [this, Then] {
      Typed = true;
      TppPage* Shown = Window()->Viewer()->GetCurrentPage();
      DrawnWhenTyped = Shown && Shown->GetDrawCommandCount() > 0;
      BusyWhenTyped = Window()->Viewer()->GetBusy();
      Search()->SearchEdit->SetText("alfa");
      SendKey(Search()->SearchEdit, Qt::Key_Return, Qt::NoModifier, "\r");
      if (Then) Then();
    });
  }
  // The word found on its page, the preview free and answering.
  void ExpectFound(int Pages) {
    ASSERT_TRUE(Typed) << "the search was never typed";
    EXPECT_TRUE(BusyWhenTyped) << "typed when no page was being made";
    EXPECT_TRUE(PumpUntil([this] { return PageNo() == 3 && !Window()->Viewer()->GetBusy(); }))
        << "on page " << PageNo();
    EXPECT_EQ((std::vector<std::string>{}), Errors);
    EXPECT_EQ(0, HitText().rfind("Encontrado 1 de 1", 0)) << HitText();
    EXPECT_EQ(1, Search()->Engine()->HighlightCount());
    EXPECT_FALSE(Search()->ActionHeld());
    EXPECT_TRUE(Window()->Viewer()->ScreenDevice()->DeviceCanvas()) << "no page drawn";
    TppPage* Page = Window()->Viewer()->GetCurrentPage();
    ASSERT_TRUE(Page);
    if (Pages > 0) EXPECT_EQ(Pages, Page->AbsolutePageCount());
    // The preview still pages on.
    ClickAt(Preview()->NextButton, 5, 5);
    Pump();
    EXPECT_EQ(4, PageNo());
  }

  TExceptionEvent KeptHandler;
  std::vector<std::string> Errors;
  bool Typed = false, BusyWhenTyped = false, DrawnWhenTyped = false;
};

TEST_F(SearchWhilePagesAreMade, BeforePageOneIsDrawn) {
  MakeSearchable(400);
  // Page 1 takes a while, as a first read of many rows does: the window handles messages meanwhile.
  int Rows = 0;
  Report->GetDetailBand()->BeforePrint = [&](TObject*) {
    if (++Rows == 10) TypeLater();
    if (Rows < 40) QTest::qSleep(2);
  };
  Show();
  EXPECT_FALSE(DrawnWhenTyped) << "page 1 was drawn before the search was typed";
  ExpectFound(0);
}

TEST_F(SearchWhilePagesAreMade, WhileATwoPassReportCountsItsPages) {
  MakeSearchable(2000);
  Report->SetPassSetting(psTwoPass);
  AtPage(20, [this] { TypeLater(); });
  Show();
  const int Pages = Report->Engine()->AbsolutePageCount();
  EXPECT_GT(Pages, 30);
  EXPECT_TRUE(Report->Engine()->DonePrinting()) << "the count stopped";
  ExpectFound(Pages);
}

// Cancelar pressed after the search was typed during the count: the count stops and the search,
// which would have nothing to walk, is dropped.
TEST_F(SearchWhilePagesAreMade, CancelarDropsASearchWaitingForTheCount) {
  MakeSearchable(2000);
  Report->SetPassSetting(psTwoPass);
  AtPage(20, [this] { TypeLater([this] { ClickAt(Preview()->CancelButton, 5, 5); }); });
  Show();
  Pump();
  ASSERT_TRUE(Typed);
  EXPECT_FALSE(Report->Engine()->DonePrinting());
  EXPECT_FALSE(Search()->ActionHeld());
  EXPECT_EQ((std::vector<std::string>{}), Errors);
  EXPECT_EQ(1, PageNo());
  EXPECT_EQ(0, Search()->Engine()->HighlightCount());
}

TEST_F(SearchWhilePagesAreMade, WhileAFarPageIsMade) {
  MakeSearchable(2000);
  Show();
  ASSERT_EQ(1, PageNo());
  AtPage(20, [this] { TypeLater(); });
  Preview()->PageNoEdit->SetText("35");
  SendKey(Preview()->PageNoEdit, Qt::Key_Return, Qt::NoModifier, "\r");
  Pump();
  ExpectFound(0);
}

}  // namespace
