// The search panel driven through the real preview window, headless: typing a word, stepping from
// hit to hit across pages, show-all, the status text, cancelling a running search, the panel shown
// and hidden, the glyphs, and the start-up registration taken back.
#include "ppreport/output/forms/ppTextSearchPreview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/app/Application.h"
#include "platform/app/DialogService.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppTextSearchPreviewIcons.h"
#include "ppreport/output/forms/ppTextSearchRegistration.h"
#include "ppreport/output/ppTextSearchCustomEngine.h"
#include "ppreport/output/ppTextSearchEngineRegistry.h"
#include "ppreport/output/ppTextSearchHighlighter.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/output/ppSearchTestSupport.h"

using namespace pptest;
using namespace ppsearchtest;

namespace {

void Pump() {
  for (int I = 0; I < 10; ++I) Application->ProcessMessages();
}

// A report of Pages pages, "alfa" where Fill puts it, previewed in its own window with the search
// panel shown. A modal window runs InModal from its own loop; Print returns when it has closed. The
// publisher caches the pages unless Cache is false (the test engine makes every page before the
// one asked for, which a cache would then hold).
struct TSearched {
  std::unique_ptr<TTestReport, TComponentDeleter> Report{new TTestReport(nullptr)};
  TSearchReport::TFill Fill;
  TSearched(int Pages, TSearchReport::TFill F, std::function<void(TSearched&)> InModal = nullptr, bool Cache = true)
      : Fill(std::move(F)) {
    Report->Engine->PageCount = Pages;
    Report->Engine->OnEndPage = [this](TObject*) { Fill(Report->Engine->AbsolutePageNo(), *Report->Engine->Page()); };
    Report->Publisher()->SetCachePages(Cache);
    Report->SetModalPreview(InModal != nullptr);
    if (InModal) QTimer::singleShot(0, [this, InModal] { InModal(*this); });
    Report->TextSearchSettings()->SetEnabled(true);
    Report->TextSearchSettings()->SetVisible(true);
    Report->Print();
    Pump();
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Window()->Preview()); }
  TppTextSearchPreview* Search() const { return dynamic_cast<TppTextSearchPreview*>(Preview()->SearchPreview()); }
  int PageNo() const { return Window()->Viewer()->GetAbsolutePageNo(); }
  std::string HitText() const { return Window()->StatusBar()->Panels()[1]->Text(); }
  void Type(const std::string& Text) {
    Search()->SearchEdit->SetText(Text);
    SendKey(Search()->SearchEdit, Qt::Key_Return, Qt::NoModifier, "\r");
    Pump();
  }
  void Click(TControl* C) {
    ClickAt(C, 5, 5);
    Pump();
  }
  // A right click on the search panel opens the options menu; a click chooses the item.
  void ChooseOption(int Index) {
    QWidget* Panel = Preview()->SearchPanel->Widget();
    QContextMenuEvent Right(QContextMenuEvent::Mouse, QPoint(3, 3), Panel->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(Panel, &Right);
    auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(Menu) << "no menu on the search panel";
    ASSERT_EQ(Search()->OptionsMenu(), Menu);
    const QPoint At = Menu->actionGeometry(Menu->actions()[Index]).center();
    for (QEvent::Type Kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent E(Kind, At, Menu->mapToGlobal(At), Qt::LeftButton,
                    Kind == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(Menu, &E);
    }
    Pump();
    EXPECT_FALSE(Menu->isVisible());
  }
  // First, prior, next, last: enabled?
  std::vector<bool> HitButtons() const {
    TppTextSearchPreview* S = Search();
    return {S->FirstButton->Enabled(), S->PriorButton->Enabled(), S->NextButton->Enabled(), S->LastButton->Enabled()};
  }
};

// Pages 2 and 4 hold the word, page 4 twice; page 5 none.
void TwoPagesOfHits(int No, TppPage& P) {
  if (No == 2) AddText(P, "Alfa Ltda", 10000, 20000);
  if (No == 4) AddText(P, "ALFA e alfa", 10000, 30000);
}

// Page 2 holds the word once, page 20 twice, in a report of 100 pages: the search walks the pages a
// few at a time, so page 20 is found by the steps on, and the end later still.
void HitsOnPagesTwoAndTwenty(int No, TppPage& P) {
  if (No == 2) AddText(P, "Alfa Ltda", 10000, 20000);
  if (No == 20) AddText(P, "ALFA e alfa", 10000, 30000);
}

TEST(ppTextSearchPreviewTest, FindStepsFromHitToHitAcrossPagesAndSaysWhereItIs) {
  TSearched T(100, HitsOnPagesTwoAndTwenty);
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  ASSERT_TRUE(T.Preview()->TextSearchButton->Visible());
  ASSERT_TRUE(S->PanelVisible());
  T.Type("alfa");
  EXPECT_EQ(2, T.PageNo());
  EXPECT_EQ("Encontrado 1 de 1...mais...", T.HitText());
  EXPECT_EQ((std::vector<bool>{false, false, true, true}), T.HitButtons());
  ASSERT_EQ(1, S->Engine()->HighlightCount());

  T.Click(S->NextButton);
  EXPECT_EQ(20, T.PageNo());
  EXPECT_EQ(1, S->CurrentOccurrenceNo());
  EXPECT_EQ("Encontrado 2 de 3...mais...", T.HitText());
  T.Click(S->NextButton);
  EXPECT_EQ("Encontrado 3 de 3...mais...", T.HitText());
  // On the real last hit next searches the rest and stays.
  T.Click(S->NextButton);
  EXPECT_EQ(20, T.PageNo());
  EXPECT_EQ("Encontrado 3 de 3", T.HitText());
  EXPECT_EQ((std::vector<bool>{true, true, false, false}), T.HitButtons());

  T.Click(S->PriorButton);
  T.Click(S->PriorButton);
  EXPECT_EQ(2, T.PageNo());
  EXPECT_EQ("Encontrado 1 de 3", T.HitText());
  T.Click(S->LastButton);
  EXPECT_EQ(20, T.PageNo());
  EXPECT_EQ(2, S->CurrentOccurrenceNo());

  // Find again without a change shows the first hit instead of searching again.
  T.Click(S->FindButton);
  EXPECT_EQ(2, T.PageNo());
  EXPECT_EQ("Encontrado 1 de 3", T.HitText());

  // Done clears: no hit text, the viewer stays.
  EXPECT_EQ("Limpar", S->DoneButton->Caption());
  ASSERT_TRUE(S->DoneButton->Enabled());
  T.Click(S->DoneButton);
  EXPECT_EQ("", T.HitText());
  EXPECT_EQ(2, T.PageNo());
  EXPECT_FALSE(S->DoneButton->Enabled());
  EXPECT_EQ(0, S->Engine()->HighlightCount());

  // A word no page holds: the whole report searched, and said so.
  T.Type("zulu");
  EXPECT_EQ(2, T.PageNo());
  EXPECT_EQ("Texto não encontrado", T.HitText());
}

TEST(ppTextSearchPreviewTest, OptionsChangeTheSearchAndShowInTheStatus) {
  TSearched T(5, TwoPagesOfHits);
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  // The menu's items, ticked from the report's settings.
  std::vector<std::string> Items;
  for (QAction* A : S->OptionsMenu()->actions()) Items.push_back(A->isSeparator() ? "-" : A->text().toStdString());
  EXPECT_EQ((std::vector<std::string>{"Mostrar todas", "Diferenciar maiúsculas e minúsculas", "Palavra inteira", "-",
                                      "Começar a pesquisa na primeira página", "Começar a pesquisa na página atual"}),
            Items);
  EXPECT_TRUE(S->OptionChecked(soFromFirstPage));
  EXPECT_FALSE(S->OptionChecked(soCaseSensitive));
  // The search box's first text: the default's, also for a report that stored earlier versions' one.
  EXPECT_EQ("<Texto a procurar>", S->SearchEdit->Text());
  S->TextSearchSettings()->SetDefaultString("<FindText>");
  S->BeforePreview();
  EXPECT_EQ("<Texto a procurar>", S->SearchEdit->Text());
  S->TextSearchSettings()->SetDefaultString("Cliente");
  S->BeforePreview();
  EXPECT_EQ("Cliente", S->SearchEdit->Text());
  // The two start options exclude each other.
  T.ChooseOption(soFromCurrentPage);
  EXPECT_TRUE(S->OptionChecked(soFromCurrentPage));
  EXPECT_FALSE(S->OptionChecked(soFromFirstPage));
  T.ChooseOption(soFromFirstPage);
  EXPECT_FALSE(S->OptionChecked(soFromCurrentPage));
  EXPECT_TRUE(S->OptionChecked(soFromFirstPage));

  // Without case sensitivity the first hit is "Alfa Ltda" on page 2; with it, page 4's "alfa".
  T.Type("alfa");
  EXPECT_EQ(2, T.PageNo());
  T.ChooseOption(soCaseSensitive);
  EXPECT_TRUE(S->FindButton->Enabled());
  T.Click(S->FindButton);
  EXPECT_EQ(4, T.PageNo());
  EXPECT_EQ("Encontrado 1 de 1" + std::string(10, ' ') + "Diferenciar maiúsculas e minúsculas", T.HitText());

  // Show all: the hit buttons stay off and the count stands alone.
  T.ChooseOption(soCaseSensitive);
  T.ChooseOption(soShowAll);
  T.Click(S->FindButton);
  EXPECT_EQ((std::vector<bool>{false, false, false, false}), T.HitButtons());
  const std::string Text = T.HitText();
  EXPECT_EQ(0u, Text.find("Encontrado 3")) << Text;
  EXPECT_EQ(std::string::npos, Text.find(" de "));
  EXPECT_TRUE(Text.ends_with(std::string(10, ' ') + "Mostrar todas")) << Text;
}

// Every page's hit of the jump tests' reports: pages 2, 5, 8, 11... (and page 60 of a longer one).
void EveryThirdPage(int No, TppPage& P) {
  if (No % 3 == 2 || No == 60) AddText(P, "alfa " + std::to_string(No), 10000, 20000);
}

// A jump past the pages the search has reached is made at once, searching nothing on the way: the
// page shown is searched as it shows and its hits take their place among the others, so the count
// says there are more, the hit shown keeps its number, and next goes on to the hit that follows it
// in the report, not to the page the user jumped to. Ctrl+End is such a jump.
TEST(ppTextSearchPreviewTest, APageJumpIsMadeAtOnceAndItsHitsTakeTheirPlace) {
  TSearched T(60, EveryThirdPage, nullptr, false);
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  T.Type("alfa");
  ASSERT_EQ(2, T.PageNo());
  // Each page the search fetched, and the status the preview showed while it came.
  std::vector<int> Fetched;
  std::vector<std::string> Status;
  std::unique_ptr<TppCommunicator, TComponentDeleter> Ear(new TppCommunicator(nullptr));
  Ear->EventMask().Include(ciDevicePageReceive);
  Ear->OnEventNotify = [&](TppCommunicator*, TppCommunicator* Device, int, TraParamList* P) {
    // The test engine makes the pages before those asked for again: only those are fetched.
    if (!static_cast<TppDevice*>(Device)->IsRequestedPage()) return;
    Fetched.push_back(dynamic_cast<TppPage&>(*P->ParamObject(0)).AbsolutePageNo());
    Status.push_back(T.Window()->StatusBar()->Panels()[0]->Text());
  };
  S->Engine()->OffScreenDevice()->AddEventNotify(Ear.get());
  const auto StartsWith = [](const std::string& Text, const std::string& Head) { return Text.rfind(Head, 0) == 0; };

  QTest::keyClick(T.Window()->Widget()->windowHandle(), Qt::Key_End, Qt::ControlModifier);
  Pump();
  EXPECT_EQ(60, T.PageNo());
  EXPECT_EQ((std::vector<int>{}), Fetched);
  EXPECT_EQ(0, S->CurrentOccurrenceNo());
  EXPECT_TRUE(StartsWith(T.HitText(), "Encontrado 1 de ") && T.HitText().ends_with("...mais...")) << T.HitText();
  T.Preview()->GotoPage(30);
  Pump();
  EXPECT_EQ(30, T.PageNo());
  EXPECT_EQ((std::vector<int>{}), Fetched);

  // Next: page 5's hit, then page 8's, which the search reaches only now.
  T.Click(S->NextButton);
  EXPECT_EQ(5, T.PageNo());
  EXPECT_TRUE(StartsWith(T.HitText(), "Encontrado 2 de ")) << T.HitText();
  T.Click(S->NextButton);
  EXPECT_EQ(8, T.PageNo());
  EXPECT_TRUE(StartsWith(T.HitText(), "Encontrado 3 de ") && T.HitText().ends_with("...mais...")) << T.HitText();
  ASSERT_FALSE(Fetched.empty());
  EXPECT_EQ(6, Fetched.front());
  EXPECT_EQ(0u, Status.front().find("Calculando a página 6 para o relatório")) << Status.front();
  EXPECT_EQ(1, S->Engine()->HighlightCount());

  // Last: every page searched; page 60's hit is the last of 21.
  T.Click(S->LastButton);
  EXPECT_EQ(60, T.PageNo());
  EXPECT_EQ("Encontrado 21 de 21", T.HitText());
  T.Click(S->PriorButton);
  EXPECT_EQ(59, T.PageNo());
  EXPECT_EQ("Encontrado 20 de 21", T.HitText());
}

// With show-all from the current page, pages before the start stay plain.
TEST(ppTextSearchPreviewTest, PageJumpsAndShowAllFromTheCurrentPage) {
  TSearched T(12, EveryThirdPage);
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  T.Type("alfa");
  ASSERT_EQ(2, T.PageNo());
  T.Preview()->GotoPage(10);
  Pump();
  EXPECT_EQ(10, T.PageNo());

  T.Preview()->GotoPage(8);
  Pump();
  T.ChooseOption(soShowAll);
  T.ChooseOption(soFromCurrentPage);
  T.Click(S->FindButton);
  EXPECT_EQ(8, S->StartPageNo());
  EXPECT_EQ(8, T.PageNo());
  EXPECT_EQ(1, S->Engine()->HighlightCount());
  T.Preview()->GotoPage(5);
  Pump();
  EXPECT_EQ(0, S->Engine()->HighlightCount());
  T.Preview()->GotoPage(11);
  Pump();
  EXPECT_EQ(1, S->Engine()->HighlightCount());
}

// A cancel arrives while the find runs (the engine lets messages through between pages). The done
// button cancels because the search is busy, whatever its caption reads.
TEST(ppTextSearchPreviewTest, DoneCancelsARunningFindWhateverItsCaption) {
  TSearched T(60, [](int No, TppPage& P) {
    if (No == 60) AddText(P, "alfa", 10000, 20000);
  });
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  std::string Caption, HitWhileCancelled;
  QTimer::singleShot(0, [&] {
    Caption = S->DoneButton->Caption();
    S->DoneButton->SetCaption("Cancel");  // as another language would read
    S->DoneButton->Click();
    HitWhileCancelled = T.HitText();
  });
  T.Type("alfa");
  EXPECT_EQ("Cancelar", Caption);
  EXPECT_EQ("Pesquisa de texto cancelada", HitWhileCancelled);
  EXPECT_EQ(1, T.PageNo());
  EXPECT_EQ("", T.HitText());
  EXPECT_FALSE(S->Busy());
  EXPECT_EQ(0, S->SearchState() & ppSearchStateActive);
  EXPECT_EQ("Limpar", S->DoneButton->Caption());
}

// Keys typed into the window page the report from the search panel as from anywhere else: in the
// search box, and after a choice in the panel's options menu. Each key pages once.
TEST(ppTextSearchPreviewTest, PageKeysReachThePreviewFromTheSearchPanel) {
  TSearched T(5, TwoPagesOfHits);
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  auto Key = [&T](Qt::Key K, Qt::KeyboardModifiers M = Qt::ControlModifier) {
    QTest::keyClick(T.Window()->Widget()->windowHandle(), K, M);
    Pump();
  };
  QTest::mouseClick(S->SearchEdit->Widget(), Qt::LeftButton);
  Pump();
  ASSERT_TRUE(S->SearchEdit->Focused());
  Key(Qt::Key_End);
  EXPECT_EQ(5, T.PageNo());
  Key(Qt::Key_PageUp);
  EXPECT_EQ(4, T.PageNo());
  T.ChooseOption(soCaseSensitive);
  Key(Qt::Key_Home);
  EXPECT_EQ(1, T.PageNo());
  Key(Qt::Key_PageDown);
  EXPECT_EQ(2, T.PageNo());
  T.ChooseOption(soWholeWord);
  Key(Qt::Key_End);
  EXPECT_EQ(5, T.PageNo());
  Key(Qt::Key_Escape, Qt::NoModifier);
  for (int I = 0; I < 100 && T.Report->PreviewForm(); ++I) Pump();
  EXPECT_FALSE(T.Report->PreviewForm()) << "Escape left the window open";
}

TEST(ppTextSearchPreviewTest, TheToolbarButtonShowsAndHidesThePanel) {
  TSearched T(5, TwoPagesOfHits);
  TppTextSearchPreview* S = T.Search();
  ASSERT_TRUE(S);
  T.Type("alfa");
  ASSERT_EQ(1, S->Engine()->HighlightCount());
  T.Click(T.Preview()->TextSearchButton);
  EXPECT_FALSE(S->PanelVisible());
  EXPECT_FALSE(T.Preview()->SearchPanel->Visible());
  EXPECT_FALSE(S->TextSearchSettings()->Visible());
  EXPECT_EQ(0, S->SearchState() & ppSearchStateActive);
  EXPECT_EQ(0, S->Engine()->HighlightCount());
  T.Click(T.Preview()->TextSearchButton);
  EXPECT_TRUE(S->PanelVisible());
  EXPECT_TRUE(T.Preview()->SearchPanel->Visible());
  EXPECT_GE(T.Preview()->SidePanel->Width(), S->ToolbarWidth());
}

TEST(ppTextSearchPreviewTest, GlyphsAreDrawnEnabledLeftAndGreyRight) {
  struct TCase {
    std::unique_ptr<TBitmap> Bitmap;
    TColor Enabled;
  };
  TCase Cases[] = {{TppMetaBitmap::CreateBitmap<TppFirstSearchOccurrenceIcon>(), ppsearchicons::Maroon},
                   {TppMetaBitmap::CreateBitmap<TppLastSearchOccurrenceIcon>(), ppsearchicons::Maroon},
                   {TppMetaBitmap::CreateBitmap<TppTextSearchIcon>(), clBlack}};
  for (TCase& C : Cases) {
    ASSERT_EQ(32, C.Bitmap->Width());
    int Left = 0, Right = 0, Grey = 0;
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < 32; ++X) {
        const TColorRef P = C.Bitmap->Canvas().Pixels(X, Y);
        if (P == ColorToRGB(C.Enabled)) ++(X < 16 ? Left : Right);
        if (X >= 16 && P == ColorToRGB(clGray)) ++Grey;
      }
    EXPECT_GT(Left, 0);
    EXPECT_EQ(0, Right);
    EXPECT_GT(Grey, 0);
  }
}

TEST(ppTextSearchPreviewTest, ShutdownTakesTheRegistrationBack) {
  UnregisterTextSearch();
  auto Again = TFinally([] { RegisterTextSearch(); });
  EXPECT_EQ(nullptr, TppPreviewPlugIn::CreatePlugIn(nullptr));
  EXPECT_EQ(nullptr, TppTextSearchEngineRegistry::GetEngineClass("Full Search"));
  EXPECT_FALSE(TppTextSearchDrawCommandHighlightRegistry::HasHighlighter(TppDrawText::StaticClassInfo()));
  RegisterTextSearch();
  std::unique_ptr<TppCustomSearchPreview, TComponentDeleter> P(TppPreviewPlugIn::CreatePlugIn(nullptr));
  EXPECT_TRUE(dynamic_cast<TppTextSearchPreview*>(P.get()));
  EXPECT_NE(nullptr, TppTextSearchEngineRegistry::GetEngineClass("Full Search"));
  EXPECT_TRUE(TppTextSearchDrawCommandHighlightRegistry::HasHighlighter(TppDrawText::StaticClassInfo()));
  UnregisterTextSearch();
}

// The window closed while a search walks the pages, by Escape or by the window manager (close box,
// Alt+F4), modal or not: the search stops at the page it was on, quietly (no error, no message
// box), and the window goes once it has unwound, never from under it.
TEST(ppTextSearchPreviewTest, ClosingTheWindowDuringASearchStopsItAndTheWindowGoes) {
  std::vector<std::string> Errors;
  const TExceptionEvent Kept = Application->OnException;
  Application->OnException = [&Errors](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
  auto Restore = TFinally([&Kept] { Application->OnException = Kept; });
  auto* Boxes = new TScriptedDialogService;
  TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Boxes)};
  for (const bool Modal : {false, true})
    for (const bool Escape : {true, false}) {
      SCOPED_TRACE(std::string(Modal ? "modal, " : "") + (Escape ? "Escape" : "close box"));
      int Made = 0, MadeAtClose = 0;
      TSearched* Searched = nullptr;
      // The word only on the last page: the search walks them all.
      auto Fill = [&](int No, TppPage& Page) {
        ++Made;
        if (No == 200) AddText(Page, "alfa", 10000, 20000);
        if (No != 20 || !Searched || MadeAtClose) return;
        MadeAtClose = Made;
        if (Escape)
          for (QEvent::Type Kind : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(Searched->Window()->Widget()->windowHandle(),
                                        new QKeyEvent(Kind, Qt::Key_Escape, Qt::NoModifier));
        else
          RequestWindowClose(Searched->Window());
      };
      auto Search = [&](TSearched& T) {
        Searched = &T;
        T.Type("alfa");
      };
      // A modal window searches from its own loop once it shows page 1, and is gone when Print
      // returns (or closed there, should the search not close it).
      TSearched T(200, Fill, !Modal ? nullptr : std::function<void(TSearched&)>([&](TSearched& Shown) {
        if (PumpUntil([&] { return Shown.Window()->Viewer()->ScreenDevice()->DeviceCanvas(); })) Search(Shown);
        if (Shown.Report->PreviewForm()) Shown.Window()->SetModalResult(mrCancel);
      }));
      if (!Modal) Search(T);
      ASSERT_GT(MadeAtClose, 0) << "the search never reached page 20";
      // The pages already asked for may come: the search asks for a few dozen at most at a time.
      EXPECT_LE(Made, MadeAtClose + 64) << "the search went on";
      EXPECT_TRUE(PumpUntil([&] { return !T.Report->PreviewForm(); })) << "the window stays";
      EXPECT_FALSE(T.Report->Printing());
      EXPECT_EQ((std::vector<std::string>{}), Errors);
      EXPECT_TRUE(Boxes->Calls.empty());
    }
}

// A search whose walk reaches a page the report fails to make: the error reaches the program once,
// and the status says the search ended there, never "Procurando..." as if it still walked. A word
// before that page is still found.
TEST(ppTextSearchPreviewTest, AWalkThatMeetsAFailingPageSaysSoAndEnds) {
  std::vector<std::string> Errors;
  const TExceptionEvent Kept = Application->OnException;
  Application->OnException = [&Errors](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
  auto Restore = TFinally([&Kept] { Application->OnException = Kept; });
  TSearched T(
      60,
      [](int No, TppPage& P) {
        if (No == 10) AddText(P, "beta", 10000, 20000);
        if (No == 50) AddText(P, "alfa", 10000, 20000);
        if (No == 30) throw EPrintError("falhou na página 30");
      },
      nullptr, false);
  T.Type("alfa");
  EXPECT_EQ((std::vector<std::string>{"falhou na página 30"}), Errors);
  EXPECT_EQ("Erro: pesquisa de texto cancelada", T.HitText());
  EXPECT_FALSE(T.Search()->Busy());
  EXPECT_EQ(1, T.PageNo());
  T.Type("beta");
  EXPECT_EQ(10, T.PageNo());
  EXPECT_EQ("Encontrado 1 de 1...mais...", T.HitText());
}

}  // namespace
