// What the preview says and does while a report over a SQLite file is still making its pages: a
// search typed meanwhile says on the search panel that it waits for them; a search button clicked
// while a search runs is acted on once that search ends; after Cancelar the status names the page
// on screen, or says that the run was cancelled when there is none.
#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <tuple>

#include "platform/data/DBTables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppTextSearchPreview.h"
#include "ppreport/output/forms/ppViewer.h"
#include "ppreport/output/ppTextSearchCustomEngine.h"
#include "tests/SqlFile.h"
#include "tests/TestTemp.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/ppSqlListReport.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace sqlpreviewstate {

constexpr int32_t mm = 1000;
// Rows of 5 mm on pages of 80 mm: 16 a page. The word "alfa" stands in these rows alone.
constexpr int RowsAPage = 16;
constexpr int WordRows[] = {130, 1500, 2900};
int PageOfRow(int Row) { return (Row - 1) / RowsAPage + 1; }

void Pump() {
  for (int I = 0; I < 10; ++I) Application->ProcessMessages();
}

class SqlPreviewState : public ::testing::Test {
protected:
  void SetUp() override {
    Path = Temp.Path("linhas.db");
    SqlExec(Path, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT)");
    SqlExec(Path,
            "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 3000) INSERT INTO Linha "
            "SELECT I, CASE WHEN I IN (130, 1500, 2900) THEN 'alfa ' ELSE 'Linha ' END || I FROM S");
    Make();
  }
  // A report of its own: the one before, and its window, go.
  void Make() {
    TearDown();
    Report = nullptr;
    Form = std::make_unique<TComponent>(nullptr);
    std::tie(Report, Pipe) = ppSqlListReport(Form.get(), Path, "SELECT Id, Texto FROM Linha ORDER BY Id", "Texto", 5 * mm);
    Report->TextSearchSettings()->SetEnabled(true);
    Report->TextSearchSettings()->SetVisible(true);
    Report->SetDeviceType("Screen");
    Report->SetModalPreview(false);
  }
  void TearDown() override {
    if (Report && Window()) Window()->Widget()->close();
    Pump();
  }
  void Show() {
    Report->Print();
    Pump();
    ASSERT_TRUE(Window());
  }
  // Step runs from the message queue, as a click does, once the engine has finished page Page
  // (the first time only).
  void AtPage(int Page, std::function<void()> Step) {
    Report->OnEndPage = [this, Page, Step, Done = std::make_shared<bool>(false)](TObject*) {
      if (*Done || Report->Engine()->AbsolutePageNo() != Page) return;
      *Done = true;
      QTimer::singleShot(0, Step);
    };
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Window()->Preview()); }
  TppTextSearchPreview* Search() const { return dynamic_cast<TppTextSearchPreview*>(Preview()->SearchPreview()); }
  TppViewer* Viewer() const { return Window()->Viewer(); }
  int PageNo() const { return Viewer()->GetAbsolutePageNo(); }
  std::string Status() const { return Window()->StatusBar()->Panels()[0]->Text(); }
  std::string HitText() const { return Window()->StatusBar()->Panels()[1]->Text(); }
  void Type(const std::string& Text) {
    Search()->SearchEdit->SetText(Text);
    SendKey(Search()->SearchEdit, Qt::Key_Return, Qt::NoModifier, "\r");
  }
  bool Idle() const { return !Viewer()->GetBusy() && !Search()->Busy() && !Search()->ActionHeld(); }

  TTestTempFiles Temp;
  std::unique_ptr<TComponent> Form;
  std::string Path;
  TppDataSetPipeline* Pipe = nullptr;
  TppReport* Report = nullptr;
};

// Typed while a two-pass report counts its pages: the search panel says it waits, its done button
// can drop it; waited for, it finds its first hit when the count ends.
TEST_F(SqlPreviewState, ASearchTypedDuringTheCountSaysItWaitsForThePages) {
  for (const bool Dropped : {false, true}) {
    SCOPED_TRACE(Dropped ? "dropped" : "waited for");
    Make();
    Report->SetPassSetting(psTwoPass);
    std::string Said, Done;
    bool DoneEnabled = false;
    AtPage(40, [&] {
      Type("alfa");
      Said = HitText();
      Done = Search()->DoneButton->Caption();
      DoneEnabled = Search()->DoneButton->Enabled();
      if (Dropped) ClickAt(Search()->DoneButton, 5, 5);
    });
    Show();
    ASSERT_TRUE(PumpUntil([&] { return Report->Engine()->DonePrinting() && Idle(); }));
    EXPECT_EQ("Aguardando as páginas para procurar...", Said);
    EXPECT_EQ("Cancelar", Done);
    EXPECT_TRUE(DoneEnabled);
    if (Dropped) {
      EXPECT_EQ(1, PageNo());
      EXPECT_EQ("", HitText());
      EXPECT_EQ(0, Search()->Engine()->HighlightCount());
    } else {
      EXPECT_EQ(PageOfRow(WordRows[0]), PageNo());
      EXPECT_EQ(0u, HitText().rfind("Encontrado 1 de ", 0)) << HitText();
    }
    EXPECT_EQ("Fechar", Preview()->CancelButton->Caption());
    EXPECT_EQ(LanguageString(1046), Search()->DoneButton->Caption());
  }
}

// Cancelar stops the count; a search then makes the pages again as it walks them, and Find Last,
// clicked while it does, is carried out once it has found its first hit: every page searched, the
// last hit shown.
TEST_F(SqlPreviewState, FindLastClickedWhileASearchMakesThePagesAgainIsActedOn) {
  Report->SetPassSetting(psTwoPass);
  AtPage(30, [this] { ClickAt(Preview()->CancelButton, 5, 5); });
  Show();
  ASSERT_TRUE(PumpUntil([this] { return !Viewer()->GetBusy(); }));
  ASSERT_FALSE(Report->Engine()->DonePrinting());
  ASSERT_EQ(1, PageNo());
  // Taken by the first messages the search handles.
  bool Clicked = false;
  QTimer::singleShot(0, [&] {
    Clicked = Search()->Busy() && Search()->LastButton->Enabled();
    ClickAt(Search()->LastButton, 5, 5);
  });
  Type("alfa");
  ASSERT_TRUE(PumpUntil(
      [this] { return Idle() && Search()->Engine()->AllPagesSearched() && PageNo() == PageOfRow(WordRows[2]); }))
      << "on page " << PageNo() << ": " << HitText();
  EXPECT_TRUE(Clicked) << "Find Last was not clicked during the search";
  EXPECT_EQ(3, Search()->Engine()->GetOccurrenceCount());
  EXPECT_EQ(2, Search()->CurrentOccurrenceNo());
  EXPECT_EQ("Encontrado 3 de 3", HitText());
  EXPECT_EQ(1, Search()->Engine()->HighlightCount());
}

// Cancelar before page 1 has come, and Cancelar of a far page asked for from page 1: the status
// says the run was cancelled, or names page 1, which is on screen again.
TEST_F(SqlPreviewState, AfterCancelarTheStatusNamesThePageOnScreen) {
  struct TCase {
    const char* Name;
    bool FarPage;
    int Page;
    const char* Status;
  };
  for (const TCase& C : {TCase{"before page 1", false, 0, "Relatório cancelado."},
                         TCase{"a far page", true, 1, "Página 1"}}) {
    SCOPED_TRACE(C.Name);
    Make();
    if (C.FarPage) {
      Show();
      ASSERT_EQ(1, PageNo());
      AtPage(20, [this] { ClickAt(Preview()->CancelButton, 5, 5); });
      Preview()->PageNoEdit->SetText("150");
      SendKey(Preview()->PageNoEdit, Qt::Key_Return, Qt::NoModifier, "\r");
    } else {
      // Pressed at the first messages the run handles: the select is not all read yet.
      Report->SetPassSetting(psTwoPass);
      QTimer Press;
      Press.setInterval(0);
      QObject::connect(&Press, &QTimer::timeout, [&] {
        if (!Report->Printing()) return;
        Press.stop();
        ClickAt(Preview()->CancelButton, 5, 5);
      });
      Press.start();
      Show();
    }
    ASSERT_TRUE(PumpUntil([this] { return !Viewer()->GetBusy(); }));
    EXPECT_FALSE(Report->Printing());
    EXPECT_EQ(C.Page, PageNo());
    EXPECT_EQ(C.Status, Status());
    if (C.Page > 0) {
      TppPage* Shown = Viewer()->GetCurrentPage();
      ASSERT_TRUE(Shown);
      EXPECT_GT(Shown->GetDrawCommandCount(), 0) << "page 1 is not on screen";
    }
  }
}

// Cancelar clicked at the first messages a job handles, as the viewer starts it and before the
// report prints: the job stops there, on the first run or on a far page asked for from page 1, and
// the status says what is on screen. A run started afterwards is not cancelled.
TEST_F(SqlPreviewState, CancelarBeforeTheReportPrintsStopsTheJob) {
  struct TCase {
    const char* Name;
    bool FarPage;
    int Page;
    const char* Status;
  };
  for (const TCase& C : {TCase{"the first run", false, 0, "Relatório cancelado."},
                         TCase{"a far page", true, 1, "Página 1"}}) {
    SCOPED_TRACE(C.Name);
    Make();
    if (C.FarPage) {
      Show();
      ASSERT_TRUE(PumpUntil([this] { return !Viewer()->GetBusy(); }));
      ASSERT_EQ(1, PageNo());
    }
    bool Clicked = false, PrintingThen = false;
    QTimer Press;
    Press.setInterval(0);
    QObject::connect(&Press, &QTimer::timeout, [&] {
      if (!Window() || !Viewer()->GetBusy()) return;
      Press.stop();
      Clicked = true;
      PrintingThen = Report->Printing();
      ClickAt(Preview()->CancelButton, 5, 5);
    });
    Press.start();
    if (C.FarPage) {
      Preview()->PageNoEdit->SetText("150");
      SendKey(Preview()->PageNoEdit, Qt::Key_Return, Qt::NoModifier, "\r");
    } else {
      Show();
    }
    ASSERT_TRUE(PumpUntil([this] { return !Viewer()->GetBusy(); }));
    Press.stop();
    ASSERT_TRUE(Clicked);
    EXPECT_FALSE(PrintingThen) << "clicked once the report printed";
    EXPECT_FALSE(Report->Printing());
    EXPECT_EQ(C.Page, PageNo());
    EXPECT_EQ(C.Status, Status());
    EXPECT_EQ("Fechar", Preview()->CancelButton->Caption());
    EXPECT_FALSE(Preview()->NextButton->Enabled());

    // Closed and shown again: the new run has its pages.
    Window()->Widget()->close();
    Pump();
    Show();
    ASSERT_TRUE(PumpUntil([this] { return !Viewer()->GetBusy(); }));
    EXPECT_EQ(1, PageNo());
    EXPECT_EQ(0u, Status().rfind("Página 1", 0)) << Status();
    EXPECT_TRUE(Preview()->NextButton->Enabled());
  }
}

}  // namespace sqlpreviewstate
