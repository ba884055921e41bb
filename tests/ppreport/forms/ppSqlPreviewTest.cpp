// A report over a SQLite query of a few thousand rows in the real preview window and on the CUPS PDF
// queue (a virtual PDF printer where CUPS is not reachable, said in the output, and then only its
// page count is checked): the query holds only a window of its rows, so every page reached out of
// order (the page edit, an outline entry, a search hit, a printed range) is made alone from
// bookmarks far from what the query holds, and must show that page's rows as the full run does.
// Another program changes the rows while the preview waits for its user: the pages go on with the
// rows as first read, and the preview answers at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <time.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/data/DBTables.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/VirtualPrinter.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppOutlineViewer.h"
#include "ppreport/output/forms/ppPDlg.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppTextSearchPreview.h"
#include "tests/TestTemp.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/platform/printing/CupsPdfQueue.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/ppreport/forms/ppOutlineTreeDriver.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/ppreport/ppPdfQueue.h"
#include "tests/ppreport/ppSqlPipeline.h"
#include "tests/ppreport/ppTestPage.h"
#include "tests/SqlFile.h"

namespace {

constexpr int32_t mm = 1000;

void Pump() {
  for (int I = 0; I < 10; ++I) Application->ProcessMessages();
}

std::vector<std::string> TextsOf(const TppPage& P) {
  std::vector<std::string> L;
  for (int I = 0; I < P.GetDrawCommandCount(); ++I)
    if (auto* T = dynamic_cast<TppDrawText*>(P.GetDrawCommand(I))) L.push_back(T->Text());
  return L;
}

class SqlPreview : public ::testing::Test {
protected:
  // Rows rows: "Linha i", a name "n<i>x" found nowhere else, in regions of a hundred ("r1",
  // "r2"...), a mark of n W's for the rows 4n-3 to 4n (n up to 40, then again from 1), and the
  // row's number again in a plain integer column (Ordem, no index), in a SQLite file.
  void Table(int Rows) {
    Path = Temp.Path("linhas.db");
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    for (const std::string& Sql :
         {std::string("CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT, Nome TEXT, Regiao TEXT, Marca TEXT, "
                      "Ordem INTEGER)"),
          "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(Rows) +
              ") INSERT INTO Linha SELECT I, 'Linha ' || I, 'n' || I || 'x', 'r' || ((I - 1) / 100 + 1), "
              "substr('" + std::string(40, 'W') + "', 1, (I - 1) / 4 % 40 + 1), I FROM S"}) {
      Q.SetSQLText(Sql);
      Q.ExecSQL();
    }
  }
  // The report on pages of 100 x 100 mm with 10 mm margins, no header or footer: a detail band of
  // BandHeight with the row's text and name (or mark); grouped by region (the header shows it, the
  // outline lists it) when asked.
  TppReport* MakeReport(TComponent* Owner, int32_t BandHeight, bool Grouped, const char* Second = "Nome",
                        const char* Sql = "SELECT Id, Texto, Nome, Regiao, Marca FROM Linha ORDER BY Id") {
    TppDataSetPipeline* Pipe = ppSqlPipeline(Owner, Path, "Linhas", Sql);
    Pipe->SetUserName("Linhas");
    auto* R = new TppReport(Owner);
    UseTestPage(R);
    R->SetDataPipeline(Pipe);
    R->CreateMissingBands();
    for (TppBand* B : {R->GetHeaderBand(), R->GetFooterBand()}) B->SetVisible(false);
    R->GetDetailBand()->ChangeHeight(BandHeight);
    Text(R->GetDetailBand(), Pipe, "Texto", 0);
    Text(R->GetDetailBand(), Pipe, Second, 30 * mm);
    if (Grouped) {
      auto* G = new TppGroup(Owner);
      G->SetReport(R);
      G->SetBreakName("Regiao");
      G->SetDataPipeline(Pipe);
      R->CreateMissingBands();
      R->GetGroupHeaderBand(G->GetGroupNo())->ChangeHeight(10 * mm);
      Text(R->GetGroupHeaderBand(G->GetGroupNo()), Pipe, "Regiao", 0);
    }
    return R;
  }
  void Text(TppBand* B, TppDataPipeline* P, const char* Field, int32_t Left) {
    auto* T = new TppDBText(B->Owner());
    T->SetAutoSize(false);
    T->SetBounds(Left, 0, 50 * mm, 5 * mm);
    T->SetBand(B);
    T->SetDataPipeline(P);
    T->SetDataField(Field);
  }
  // The texts of every page of a full run of a report of its own.
  std::vector<std::vector<std::string>> FullRun(int32_t BandHeight, bool Grouped, const char* Sql = nullptr) {
    TComponent Owner(nullptr);
    TppReport* R = Sql ? MakeReport(&Owner, BandHeight, Grouped, "Nome", Sql) : MakeReport(&Owner, BandHeight, Grouped);
    auto* Keeper = new reporttest::TPageKeeper(&Owner);
    Keeper->SetPublisher(R->Publisher());
    R->PrintToDevices();
    std::vector<std::vector<std::string>> Pages(Keeper->Pages.size() + 1);
    for (auto& [No, P] : Keeper->Pages) Pages.at(static_cast<size_t>(No)) = TextsOf(*P);
    return Pages;
  }

  TComponent Form{nullptr};
  TTestTempFiles Temp;
  std::string Path;
};

// The preview of a report over Rows rows, its full run in Full.
class SqlPreviewOpen : public SqlPreview {
protected:
  void Open(int Rows, bool Grouped, const char* Sql = nullptr) {
    Table(Rows);
    Full = FullRun(5 * mm, Grouped, Sql);
    Report = Sql ? MakeReport(&Form, 5 * mm, Grouped, "Nome", Sql) : MakeReport(&Form, 5 * mm, Grouped);
    Report->TextSearchSettings()->SetEnabled(true);
    Report->TextSearchSettings()->SetVisible(true);
    Report->SetDeviceType("Screen");
    Report->SetModalPreview(false);
    Report->Print();
    Pump();
    ASSERT_TRUE(Window());
  }
  void TearDown() override {
    if (Report && Window()) Window()->Widget()->close();
    Pump();
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  TppPreview* Preview() const { return dynamic_cast<TppPreview*>(Window()->Preview()); }
  TppViewer* Viewer() const { return Window()->Viewer(); }
  int PageNo() const { return Viewer()->GetAbsolutePageNo(); }
  std::vector<std::string> Shown() const {
    TppPage* P = Viewer()->GetCurrentPage();
    return P ? TextsOf(*P) : std::vector<std::string>{};
  }
  // The page of the full run a text stands on (0 when none).
  int PageWith(const std::string& Text) const {
    for (size_t No = 1; No < Full.size(); ++No)
      if (std::find(Full[No].begin(), Full[No].end(), Text) != Full[No].end()) return static_cast<int>(No);
    return 0;
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    SendKey(Preview()->KeyCatcher, K, M);
    Pump();
  }
  void EnterPage(int No) {
    Preview()->PageNoEdit->SetText(std::to_string(No));
    SendKey(Preview()->PageNoEdit, Qt::Key_Return, Qt::NoModifier, "\r");
    Pump();
  }
  TppOutlineViewer* Tree() const { return OutlineViewerOf(Preview()); }
  int Item(const std::string& Text) const { return OutlineEntry(Tree(), Text); }
  void Press(int Entry) {
    PressOutlineEntry(Tree(), Entry);
    Pump();
  }
  TppTextSearchPreview* Search() const { return dynamic_cast<TppTextSearchPreview*>(Preview()->SearchPreview()); }
  void Find(const std::string& Text) {
    Search()->SearchEdit->SetText(Text);
    SendKey(Search()->SearchEdit, Qt::Key_Return, Qt::NoModifier, "\r");
    Pump();
  }

  std::string Status() const { return Window()->StatusBar()->Panels()[0]->Text(); }
  int WriteElsewhere(const std::string& Sql) { return SqlWriteElsewhere(Path, Sql); }
  // A page request of the preview, which must be answered before Seconds: past them Cancelar is
  // pressed, and the window closed when that does not end it either.
  template <class F>
  void Within(int Seconds, F Request) {
    auto Done = std::make_shared<bool>(false);
    QTimer::singleShot(Seconds * 1000, [this, Done, Seconds] {
      if (*Done) return;
      ADD_FAILURE() << "no answer within " << Seconds << " s: " << Status();
      ClickAt(Preview()->CancelButton, 5, 5);
      QTimer::singleShot(2000, [this, Done] {
        if (!*Done && Window()) Window()->Widget()->close();
      });
    });
    Request();
    *Done = true;
  }

  std::vector<std::vector<std::string>> Full;
  TppReport* Report = nullptr;
};

class SqlPreviewWindow : public SqlPreviewOpen {
protected:
  void SetUp() override { Open(3000, true); }
};

// The whole report counted (Ctrl+End), then pages reached by the page edit, back and forth, an
// outline entry of a late region and a search hit on a late page: each shows its page's rows.
TEST_F(SqlPreviewWindow, PagesReachedOutOfOrderShowTheirOwnRows) {
  const int Count = static_cast<int>(Full.size()) - 1;
  ASSERT_GT(Count, 150);
  Key(Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(Count, PageNo());
  EXPECT_EQ(Full[Count], Shown());
  for (int No : {10, 150, 60, Count - 3, 2}) {
    EnterPage(No);
    ASSERT_EQ(No, PageNo());
    EXPECT_EQ(Full[No], Shown()) << "page " << No << " from the page edit";
  }

  ASSERT_TRUE(Tree()) << "no outline in the preview";
  Key(Qt::Key_End, Qt::ControlModifier);  // the last page holds the whole tree
  const int Late = Item("r27");
  ASSERT_GE(Late, 0);
  Press(Late);
  const int Region = PageWith("r27");
  ASSERT_GT(Region, 1);
  EXPECT_EQ(Region, PageNo());
  EXPECT_EQ(Full[Region], Shown()) << "page " << Region << " from the outline";

  ASSERT_TRUE(Search());
  EnterPage(1);
  Find("n2950x");
  const int Hit = PageWith("n2950x");
  ASSERT_GT(Hit, Region);
  EXPECT_EQ(Hit, PageNo()) << Window()->StatusBar()->Panels()[1]->Text();
  // The page, and the hit's highlight drawn over it.
  std::vector<std::string> Page = Shown();
  ASSERT_EQ(Full[Hit].size() + 1, Page.size());
  EXPECT_EQ("n2950x", Page.back());
  Page.pop_back();
  EXPECT_EQ(Full[Hit], Page) << "page " << Hit << " from the search";
  EXPECT_EQ(0u, Window()->StatusBar()->Panels()[1]->Text().find("Encontrado 1 de 1"))
      << Window()->StatusBar()->Panels()[1]->Text();
}

// Another program appends rows while the preview shows page 1 and waits: a page typed past the
// last, and the last page (Ctrl+End), are the last page of the rows as first read, counted once,
// and the preview answers at once.
TEST_F(SqlPreviewOpen, RowsAppendedMeanwhileLeaveTheLastPageAsItWas) {
  Open(3000, true);
  const int Count = static_cast<int>(Full.size()) - 1;
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("INSERT INTO Linha SELECT Id + 3000, 'Nova ' || Id, 'm' || Id, 'r30', 'W', "
                                      "Id + 3000 FROM Linha WHERE Id <= 10"));
  Within(60, [this, Count] { EnterPage(Count + 1); });
  ASSERT_TRUE(Window());
  EXPECT_EQ(Count, PageNo());
  EXPECT_EQ(Full[Count], Shown());
  Within(60, [this] {
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_End, Qt::ControlModifier);
  });
  ASSERT_TRUE(Window());
  EXPECT_EQ(Count, PageNo());
  EXPECT_EQ(Full[Count], Shown());
  const std::string Last = std::to_string(Count);
  EXPECT_EQ("Página " + Last + " de " + Last, Status());
  Within(60, [this, Count] { EnterPage(Count + 1); });
  ASSERT_TRUE(Window());
  EXPECT_EQ(Count, PageNo());
  EXPECT_EQ("Página " + Last + " de " + Last, Status());
}

// The preview's run ends with its window: the query it opened is closed, and a new preview reads
// the rows another program changed meanwhile.
TEST_F(SqlPreviewOpen, ANewPreviewShowsTheRowsAsTheyAreWhenItOpens) {
  Open(40, false);
  ASSERT_EQ("Linha 1", Shown().at(0));
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("UPDATE Linha SET Texto = 'Mudou ' || Id WHERE Id <= 2"));
  Within(60, [this] { EnterPage(2); });
  EnterPage(1);
  EXPECT_EQ("Linha 1", Shown().at(0)) << "the open preview keeps its reading";
  Window()->Widget()->close();
  Pump();
  ASSERT_FALSE(Window());
  auto* Pipe = static_cast<TppDataSetPipeline*>(Report->DataPipeline());
  EXPECT_FALSE(Pipe->DataSet()->Active());
  Report->Print();
  Pump();
  ASSERT_TRUE(Window());
  const std::vector<std::string> First = Shown();
  ASSERT_GE(First.size(), 4u);
  EXPECT_EQ("Mudou 1", First[0]);
  EXPECT_EQ("Mudou 2", First[2]);
}

// A two-pass report counting its pages over 3,000 rows in the preview: another program writes to
// the file while the count goes on, and is let in at once (a writer waiting a moment for the lock
// gets it); the pages show the rows as read when the count began.
TEST_F(SqlPreviewOpen, AnotherProgramWritesWhileThePreviewCountsThePages) {
  Table(3000);
  Full = FullRun(5 * mm, false);
  const int Count = static_cast<int>(Full.size()) - 1;
  ASSERT_GT(Count, 160);
  Report = MakeReport(&Form, 5 * mm, false);
  Report->SetPassSetting(psTwoPass);
  std::vector<int> Answers;
  Report->OnEndPage = [this, &Answers](TObject*) {
    TppCustomEngine* E = Report->Engine();
    if (E->FirstPassCompleted() || E->AbsolutePageNo() % 40 != 0) return;
    Answers.push_back(WriteElsewhere("UPDATE Linha SET Texto = 'Mudou' WHERE Id BETWEEN " +
                                     std::to_string(E->AbsolutePageNo() * 16 - 20) + " AND " +
                                     std::to_string(E->AbsolutePageNo() * 16 + 20)));
  };
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  Report->Print();
  Pump();
  Report->OnEndPage = nullptr;
  ASSERT_TRUE(Window());
  EXPECT_EQ(std::vector<int>(Count / 40, SQLITE_OK), Answers) << "a write was refused during the count";
  EXPECT_EQ("Página 1 de " + std::to_string(Count), Status());
  for (int No : {40, 41, 120}) {
    EnterPage(No);
    EXPECT_EQ(Full[No], Shown()) << "page " << No;
  }
}

// The application closes and opens the report's query while the preview of a two-pass report waits
// (a grid over it refreshed), after another program added rows and changed the first: every page
// asked for then is of the new reading, the old last page and the count in the status bar included.
TEST_F(SqlPreviewOpen, AfterTheQueryIsOpenedAgainEveryPageShownIsOfTheNewReading) {
  Table(400);
  Report = MakeReport(&Form, 5 * mm, false);
  Report->SetPassSetting(psTwoPass);
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  Report->Print();
  Pump();
  ASSERT_TRUE(Window());
  ASSERT_EQ("Página 1 de 25", Status());
  Key(Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(25, PageNo());
  EnterPage(24);
  auto* Query = static_cast<TQuery*>(static_cast<TppDataSetPipeline*>(Report->DataPipeline())->DataSet());
  Query->Close();
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("UPDATE Linha SET Texto = 'Mudou' WHERE Id = 1; "
                                      "INSERT INTO Linha SELECT Id + 400, 'Nova ' || Id, 'm' || Id, 'r9', 'W', "
                                      "Id + 400 FROM Linha WHERE Id <= 100"));
  Query->Open();
  Full = FullRun(5 * mm, false);
  ASSERT_EQ(32u, Full.size() - 1);
  for (int No : {25, 32, 1}) {
    Within(60, [this, No] { EnterPage(No); });
    ASSERT_TRUE(Window());
    ASSERT_EQ(No, PageNo());
    EXPECT_EQ(Full[No], Shown()) << "page " << No;
    EXPECT_EQ("Página " + std::to_string(No) + " de 32", Status());
  }
  EXPECT_EQ("Mudou", Shown().at(0));
}

// A query that counts the rows it takes from SQLite and, at row At, posts a message to the window
// as a user's click is posted, noting how many rows were taken when it is handled.
class TCountedQuery : public TQuery {
public:
  using TQuery::TQuery;
  int64_t Fetched = 0, At = 0, FetchedWhenHandled = -1;
  std::function<void()> Then;  // run by the message posted at row At

protected:
  void InternalOpen() override {
    TQuery::InternalOpen();
    Fetched += Records().Count();  // the first row, read as the query opens
  }
  bool FetchRecord() override {
    const bool Got = TQuery::FetchRecord();
    if (Got && ++Fetched == At)
      QTimer::singleShot(0, [this] {
        FetchedWhenHandled = Fetched;
        if (Then) Then();
      });
    return Got;
  }
};

// A report over 100,000 rows read through a TCountedQuery that posts its message at row 2,000.
class SqlPreviewCounted : public SqlPreviewOpen {
protected:
  static constexpr int Rows = 100000;
  TCountedQuery* CountedReport() {
    Table(Rows);
    Report = MakeReport(&Form, 5 * mm, false);
    auto* Q = new TCountedQuery(&Form);
    Q->SetDatabaseName(Path);
    Q->SetSQLText("SELECT Id, Texto, Nome, Regiao, Marca FROM Linha ORDER BY Id");
    Q->At = 2000;
    static_cast<TppDataSetPipeline*>(Report->DataPipeline())->SetDataSet(Q);
    return Q;
  }
};

// Page 1 of a report over 100,000 rows: the rest of the select is read before the report lets go
// of the file, and the window handles its messages meanwhile (a message posted at row 2,000 is
// handled before the last row is read), then shows page 1.
TEST_F(SqlPreviewCounted, TheRestOfTheSelectIsReadWithTheWindowAnswering) {
  TCountedQuery* Q = CountedReport();
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  Report->Print();
  Pump();
  ASSERT_TRUE(Window());
  EXPECT_EQ(1, PageNo());
  EXPECT_EQ(Rows, Q->Fetched);
  EXPECT_GT(Q->FetchedWhenHandled, Q->At);
  EXPECT_LT(Q->FetchedWhenHandled, Rows) << "the window waited for the whole select";
  EXPECT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM Linha WHERE Id > 10")) << "the file is still held";
}

// Cancelar pressed while a two-pass report reads its select before it counts its pages (100,000
// rows, pressed at row 2,000): the read and the count stop, and the report lets go of the file without
// reading the rest of the select.
TEST_F(SqlPreviewCounted, AfterCancelarTheFileIsLetGoOfWithoutReadingTheRest) {
  TCountedQuery* Q = CountedReport();
  Report->SetPassSetting(psTwoPass);
  Q->Then = [this] { ClickAt(Preview()->CancelButton, 5, 5); };
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  Report->Print();
  Pump();
  ASSERT_TRUE(Window());
  EXPECT_FALSE(Report->Engine()->DonePrinting()) << "the count was not cancelled";
  EXPECT_LT(Report->Engine()->AbsolutePageNo(), 2);
  EXPECT_GE(Q->FetchedWhenHandled, Q->At);
  EXPECT_LT(Q->Fetched, Rows) << "the rest of the select was read";
  EXPECT_FALSE(Q->Active());
  EXPECT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM Linha WHERE Id > 10")) << "the file is still held";
}

// A query that posts a message to the window as it prepares its select, before SQLite's first step
// (where it sorts the rows of an order no index walks), noting whether the message was handled
// while the query was still opening; the message runs Then when given.
class TSortingQuery : public TQuery {
public:
  using TQuery::TQuery;
  int Handled = 0;  // 1: while opening, 2: after
  std::function<void()> Then;

protected:
  void InternalOpen() override {
    FOpening = true;
    TFinally Opened([this] { FOpening = false; });
    TQuery::InternalOpen();
  }
  void BeforeSelect(sqlite3* Db) override {
    TQuery::BeforeSelect(Db);
    if (Handled != 0) return;
    QTimer::singleShot(0, [this] {
      Handled = FOpening ? 1 : 2;
      if (Then) Then();
    });
  }

private:
  bool FOpening = false;
};

// A report over 100,000 rows in an order no index walks: SQLite sorts them all in its first step,
// and the window handles its messages meanwhile. Page 1 comes; Cancelar pressed during that step
// stops it, with no page and no error box, the window still there; the window closed during it
// goes, and the sort stops too.
enum class TDuringSort { Nothing, Cancelar, Close };

class SqlPreviewSorting : public SqlPreviewOpen, public ::testing::WithParamInterface<TDuringSort> {};

TEST_P(SqlPreviewSorting, TheWindowAnswersWhileSQLiteSortsBeforeTheFirstRow) {
  const TDuringSort During = GetParam();
  Table(100000);
  auto* Service = new TScriptedDialogService;
  TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Service)};
  Report = MakeReport(&Form, 5 * mm, false);
  auto* Q = new TSortingQuery(&Form);
  Q->SetDatabaseName(Path);
  Q->SetSQLText("SELECT Id, Texto, Nome, Regiao, Marca FROM Linha ORDER BY Ordem DESC");
  if (During == TDuringSort::Cancelar) Q->Then = [this] { ClickAt(Preview()->CancelButton, 5, 5); };
  if (During == TDuringSort::Close) Q->Then = [this] { RequestWindowClose(Window()); };
  static_cast<TppDataSetPipeline*>(Report->DataPipeline())->SetDataSet(Q);
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  Report->Print();
  Pump();
  EXPECT_EQ(1, Q->Handled) << "the message waited for the sort";
  EXPECT_TRUE(Service->Calls.empty()) << "a box was shown";
  if (During == TDuringSort::Close) {
    EXPECT_FALSE(Window());
    EXPECT_FALSE(Q->Active()) << "the sort went on to the first row";
    return;
  }
  ASSERT_TRUE(Window());
  if (During == TDuringSort::Cancelar) {
    EXPECT_EQ(0, PageNo());
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(Q->Active()) << "the sort went on to the first row";
    EXPECT_FALSE(Report->Engine()->DonePrinting());
  } else {
    EXPECT_EQ(1, PageNo());
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ("Linha 100000", Shown()[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(PageCancelarOrClose, SqlPreviewSorting,
                         ::testing::Values(TDuringSort::Nothing, TDuringSort::Cancelar, TDuringSort::Close));

// A master whose detail has 200,000 lines: its range is found reading each line and checking it in
// the link's order, with the window answering. Cancelar pressed, or the window closed, at line 2,000
// stops that read within 0.2 s: the run ends, no page, the rest never read.
class SqlPreviewLongRange : public SqlPreviewOpen, public ::testing::WithParamInterface<TDuringSort> {};

TEST_P(SqlPreviewLongRange, CancelarOrClosingStopsTheReadOfADetailsRange) {
  const TDuringSort During = GetParam();
  constexpr int Lines = 200000;
  Path = Temp.Path("linhas.db");
  SqlExec(Path, "CREATE TABLE Cliente (Id INTEGER PRIMARY KEY, Nome TEXT)");
  SqlExec(Path, "INSERT INTO Cliente VALUES (1, 'Ana'), (2, 'Bia')");
  SqlExec(Path, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, ClienteId INTEGER, Texto TEXT)");
  SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(Lines) +
                    ") INSERT INTO Linha SELECT I, 1 + (I = " + std::to_string(Lines) + "), 'Linha ' || I FROM S");
  auto* Service = new TScriptedDialogService;
  TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Service)};
  Report = MakeReport(&Form, 5 * mm, false, "Nome", "SELECT Id, Nome AS Texto, Nome FROM Cliente ORDER BY Id");
  auto* Q = new TCountedQuery(&Form);
  Q->SetDatabaseName(Path);
  Q->SetSQLText("SELECT Id, ClienteId, Texto FROM Linha ORDER BY ClienteId, Id");
  Q->At = 2000;
  std::chrono::steady_clock::time_point Asked;
  Q->Then = [&] {
    Asked = std::chrono::steady_clock::now();
    if (During == TDuringSort::Close) RequestWindowClose(Window());
    else ClickAt(Preview()->CancelButton, 5, 5);
  };
  auto* Detail = new TppDataSetPipeline(&Form);
  Detail->SetName("LinhasPipe");
  Detail->SetDataSet(Q);
  Detail->AddLink(Report->DataPipeline(), "Id", "ClienteId");
  TppBand* Band = Report->GetDetailBand();
  Band->SetDataPipeline(Detail);
  // The customer's texts stay the customer's; the line's beside them.
  for (int I = 0; I < Band->GetObjectCount(); ++I) Band->GetObjects(I)->SetDataPipeline(Report->DataPipeline());
  Text(Band, Detail, "Texto", 60 * mm);
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  Report->Print();
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Asked).count();
  Pump();
  ASSERT_GE(Q->FetchedWhenHandled, Q->At) << "the window did not answer during the read";
  EXPECT_LT(Seconds, 0.2) << "the read went on after it was stopped";
  EXPECT_LT(Q->Fetched, Lines / 2) << "the rest of the detail was read";
  EXPECT_TRUE(Service->Calls.empty()) << "a box was shown";
  EXPECT_FALSE(Q->Active());
  if (During == TDuringSort::Close) {
    EXPECT_FALSE(Window());
  } else {
    ASSERT_TRUE(Window());
    EXPECT_TRUE(Shown().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(CancelarOrClose, SqlPreviewLongRange,
                         ::testing::Values(TDuringSort::Cancelar, TDuringSort::Close));

// The processor time this thread has used.
double ThreadSeconds() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// The long reads of a preview's run over 100,000 rows: the rest of the select read after page 1 (one
// pass), the select read to count the pages (two passes), SQLite's sort before the first row. During
// each, Cancelar is pressed (at row 2,000, or in the sort), or pressed just after the application wrote
// to the file (the run's reading is kept from then on; inside SQLite's step it is refused), or the
// select fails (a row's expression overflows at row 3,000, or in the sort). The window handles its
// messages throughout, never after more than 0.2 s of the program's work (its processor time, whatever
// else the machine runs); Cancelar stops the read where it is, with no box; a failure stops it there and
// says so. The file is free afterwards, with the application's write.
enum class TLongRead { RestOfSelect, Count, Sort };
enum class TStop { Cancelar, WriteThenCancelar, Failure };
class SqlPreviewLongRead : public SqlPreviewCounted,
                           public ::testing::WithParamInterface<std::tuple<TLongRead, TStop>> {};

TEST_P(SqlPreviewLongRead, TheWindowAnswersAndTheReadStopsAtCancelarOrAFailure) {
  const auto [Read, Stop] = GetParam();
  auto* Service = new TScriptedDialogService;
  TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Service)};
  TCountedQuery* Q = CountedReport();
  const bool Fails = Stop == TStop::Failure;
  // abs() of the smallest integer overflows: SQLite stops the statement there.
  const std::string Overflow = "abs(-9223372036854775807 - 1)";
  if (Read == TLongRead::Sort)
    Q->SetSQLText(std::string("SELECT Id, Texto, Nome, Regiao, Marca FROM Linha ORDER BY ") +
                  (Fails ? "CASE WHEN Ordem = 60000 THEN " + Overflow + " ELSE Ordem END" : "Ordem") + " DESC");
  else if (Fails)
    Q->SetSQLText("SELECT Id, Texto, CASE WHEN Id = 3000 THEN " + Overflow +
                  " ELSE Nome END AS Nome, Regiao, Marca FROM Linha ORDER BY Id");
  if (Read == TLongRead::Count) Report->SetPassSetting(psTwoPass);
  double PressedAt = -1, LastFetch = 0;
  std::string WriteError = "not written";
  const bool Writes = Stop == TStop::WriteThenCancelar;
  auto Cancel = [&] {
    if (Writes) {
      try {
        SqlExec(Path, "UPDATE Linha SET Texto = 'Mudou' WHERE Id % 500 = 0");
        WriteError.clear();
      } catch (const std::exception& E) {
        WriteError = E.what();
      }
    }
    PressedAt = ThreadSeconds();
    ClickAt(Preview()->CancelButton, 5, 5);
  };
  if (!Fails) Q->Then = Cancel;
  if (Read == TLongRead::Sort) {
    Q->At = 0;
    if (!Fails) QTimer::singleShot(0, Cancel);
  }
  std::vector<std::pair<double, int64_t>> Ticks;  // processor time, rows taken
  QTimer Tick;
  Tick.setInterval(0);
  QObject::connect(&Tick, &QTimer::timeout, [&] {
    Ticks.emplace_back(ThreadSeconds(), Q->Fetched);
    if (Q->Fetched > 0) LastFetch = ThreadSeconds();
  });
  Tick.start();
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  std::string Raised;
  try {
    Report->Print();
  } catch (const std::exception& E) {
    Raised = E.what();
  }
  Pump();
  Tick.stop();
  // From the read's first row on (the sort has none before it ends): the window's own start is not
  // the read's.
  size_t From = 0;
  while (Read != TLongRead::Sort && From < Ticks.size() && Ticks[From].second == 0) ++From;
  ASSERT_GE(Ticks.size(), From + 2) << "the window handled no message during the read";
  double Longest = 0;
  for (size_t I = From + 1; I < Ticks.size(); ++I) Longest = std::max(Longest, Ticks[I].first - Ticks[I - 1].first);
  EXPECT_LT(Longest, 0.2) << "the window was still for " << Longest << " s of work";
  EXPECT_LT(Q->Fetched, Rows) << "the read went on to the end";
  if (Fails) {
    bool Said = false;
    for (const auto& C : Service->Calls)
      if (const auto* M = C->As<TMessageRequest>()) Said = Said || M->Text.find("integer overflow") != std::string::npos;
    EXPECT_TRUE(Said || Raised.find("integer overflow") != std::string::npos ||
                Status().find("integer overflow") != std::string::npos)
        << Status();
    if (Read != TLongRead::Sort) EXPECT_LT(Q->Fetched, 3000);
  } else {
    ASSERT_GE(PressedAt, 0) << "Cancelar was never pressed";
    EXPECT_TRUE(Service->Calls.empty() && Raised.empty()) << "a box was shown: " << Raised;
    EXPECT_LT(LastFetch - PressedAt, 0.2) << "the read went on after Cancelar";
    EXPECT_TRUE(Window()) << "Cancelar closed the window";
  }
  if (Writes) {
    // Handled inside a step of SQLite (the sort, the count's read) the write is refused at once, saying
    // so; between the rows read on after page 1 it goes through.
    if (Read == TLongRead::RestOfSelect)
      EXPECT_EQ("", WriteError);
    else if (!WriteError.empty())
      EXPECT_NE(std::string::npos, WriteError.find("um relatório está lendo")) << WriteError;
    TQuery Written(nullptr);
    Written.SetDatabaseName(Path);
    Written.SetSQLText("SELECT COUNT(*) AS N FROM Linha WHERE Texto = 'Mudou'");
    Written.Open();
    EXPECT_EQ(WriteError.empty() ? Rows / 500 : 0, Written.FieldByName("N")->AsInteger());
  }
  EXPECT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM Linha WHERE Id > 10")) << "the file is still held";
}

std::string LongReadName(const ::testing::TestParamInfo<std::tuple<TLongRead, TStop>>& I) {
  const TLongRead Read = std::get<0>(I.param);
  return std::string(Read == TLongRead::RestOfSelect ? "RestOfSelect" : Read == TLongRead::Count ? "Count" : "Sort") +
         (std::get<1>(I.param) == TStop::Cancelar             ? "Cancelar"
          : std::get<1>(I.param) == TStop::WriteThenCancelar ? "WriteThenCancelar"
                                                              : "Failure");
}
INSTANTIATE_TEST_SUITE_P(ReadsAndStops, SqlPreviewLongRead,
                         ::testing::Combine(::testing::Values(TLongRead::RestOfSelect, TLongRead::Count, TLongRead::Sort),
                                            ::testing::Values(TStop::Cancelar, TStop::WriteThenCancelar, TStop::Failure)),
                         LongReadName);

// Another program holds the file's write lock as the preview opens: the first read waits for it
// with the window handling its messages, and a message handled meanwhile lets the lock go (the other
// program commits): page 1 comes, with no box.
TEST_F(SqlPreviewOpen, TheWindowAnswersWhileTheFirstReadWaitsForAnotherProgramsLock) {
  Table(1000);
  auto* Service = new TScriptedDialogService;
  TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Service)};
  sqlite3* Other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Path.c_str(), &Other));
  TFinally CloseOther([Other] { sqlite3_close(Other); });
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(Other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  Report = MakeReport(&Form, 5 * mm, false);
  auto* Q = new TSortingQuery(&Form);
  Q->SetDatabaseName(Path);
  Q->SetSQLText("SELECT Id, Texto, Nome, Regiao, Marca FROM Linha ORDER BY Id");
  static_cast<TppDataSetPipeline*>(Report->DataPipeline())->SetDataSet(Q);
  Report->SetDeviceType("Screen");
  Report->SetModalPreview(false);
  // The run's read of the file begins before any select opens: the message comes during that wait.
  bool Released = false;
  QTimer::singleShot(0, [Other, &Released] {
    Released = true;
    sqlite3_exec(Other, "COMMIT", nullptr, nullptr, nullptr);
  });
  Report->Print();
  Pump();
  ASSERT_TRUE(Window());
  EXPECT_TRUE(Released);
  EXPECT_TRUE(Service->Calls.empty()) << "a box was shown";
  EXPECT_EQ(1, PageNo());
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ("Linha 1", Shown()[0]);
}

// 10,000 rows in the order of a rowid, or of a plain integer column with no index. Another program
// deletes rows while the preview shows page 1 and waits (rows 5001-5100 and every row whose number
// ends in 007), then, once the pages were counted, more (rows 2001-2050): each page typed in the page
// edit, before the rows deleted, after them and the last, is the page as first read, under the first
// count, at once.
class SqlPreviewDeleted : public SqlPreviewOpen, public ::testing::WithParamInterface<const char*> {};

TEST_P(SqlPreviewDeleted, PagesAfterRowsWereDeletedAreThePagesAsFirstRead) {
  Open(10000, false, GetParam());
  const int Count = static_cast<int>(Full.size()) - 1;
  ASSERT_EQ(625, Count);
  const std::string Total = " de " + std::to_string(Count);
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM Linha WHERE Id BETWEEN 5001 AND 5100 OR Id % 1000 = 7"));
  for (int No : {500, 12}) {
    Within(60, [this, No] { EnterPage(No); });
    ASSERT_TRUE(Window());
    ASSERT_EQ(No, PageNo());
    EXPECT_EQ(Full[No], Shown()) << "page " << No;
  }
  Within(60, [this] { Key(Qt::Key_End, Qt::ControlModifier); });
  ASSERT_TRUE(Window());
  ASSERT_EQ(Count, PageNo());
  EXPECT_EQ(Full[Count], Shown());
  ASSERT_EQ(SQLITE_OK, WriteElsewhere("DELETE FROM Linha WHERE Id BETWEEN 2001 AND 2050"));
  for (int No : {200, 450, 3, Count - 1}) {
    Within(60, [this, No] { EnterPage(No); });
    ASSERT_TRUE(Window());
    ASSERT_EQ(No, PageNo());
    EXPECT_EQ(Full[No], Shown()) << "page " << No;
    EXPECT_EQ("Página " + std::to_string(No) + Total, Status());
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SqlPreviewDeleted,
                         ::testing::Values("SELECT Id, Texto, Nome, Regiao, Marca FROM Linha ORDER BY Id",
                                           "SELECT Ordem, Texto, Nome, Regiao, Marca FROM Linha ORDER BY Ordem"));

// The words of each page of a PDF, as pdftotext places them (the queue's PDF keeps where the glyphs
// are, not which letters they are): left, top, right, bottom in points.
std::vector<std::vector<std::array<double, 4>>> PdfWords(const std::string& Pdf) {
  std::vector<std::vector<std::array<double, 4>>> Pages;
  std::stringstream Html(RunCommand("pdftotext -bbox '" + Pdf + "' - 2>/dev/null"));
  for (std::string Line; std::getline(Html, Line);) {
    if (Line.find("<page ") != std::string::npos) Pages.emplace_back();
    std::array<double, 4> W{};
    const size_t At = Line.find("<word ");
    if (At == std::string::npos || Pages.empty() ||
        std::sscanf(Line.c_str() + At, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &W[0], &W[1], &W[2],
                    &W[3]) != 4)
      continue;
    Pages.back().push_back(W);
  }
  return Pages;
}

// Four rows a page: page n shows rows 4n-3 to 4n, each with a mark of n W's. The whole report is
// counted in the preview, then pages 3, 5 and 6 printed twice, collated, through the print dialog.
class SqlPrint : public SqlPreview {
protected:
  void SetUp() override {
    Queue = ppPdfQueueOrVirtual(Virtual, {}, "Virtual Sql");
    Table(3000);
    Report = MakeReport(&Form, 20 * mm, false, "Marca");
    Report->PrinterSetup()->SetDocumentName(Token);
    Report->SetDeviceType("Screen");
    Report->SetModalPreview(false);
    Service = new TScriptedDialogService;
    Scope = std::make_unique<TDialogServiceScope>(std::unique_ptr<TDialogService>(Service));
  }
  void TearDown() override {
    if (auto* W = Report ? dynamic_cast<TppPrintPreview*>(Report->PreviewForm()) : nullptr) W->Widget()->close();
    Pump();
    Scope.reset();
    if (Virtual) {
      UninstallPrinter(Virtual);
      GetPrinterList()->RefreshPrinters();
    }
  }

  std::string Queue, Token = UniqueJobTitle("MivoSql");
  std::shared_ptr<TVirtualPrinter> Virtual;
  TppReport* Report = nullptr;
  TScriptedDialogService* Service = nullptr;
  std::unique_ptr<TDialogServiceScope> Scope;
};

TEST_F(SqlPrint, ARangePrintedTwiceCollatedGivesTwoEqualCopiesOfItsPages) {
  Report->Print();
  Pump();
  auto* Window = dynamic_cast<TppPrintPreview*>(Report->PreviewForm());
  ASSERT_TRUE(Window);
  auto* Preview = dynamic_cast<TppPreview*>(Window->Preview());
  SendKey(Preview->KeyCatcher, Qt::Key_End, Qt::ControlModifier);
  Pump();
  ASSERT_EQ(750, Window->Viewer()->GetAbsolutePageNo());
  Service->Answers.push_back([this](TDialogRequest& R) {
    auto* D = dynamic_cast<TppPrintDialog*>(R.As<TppFormRequest>()->Form);
    EXPECT_TRUE(D) << "the registered print dialog";
    if (!D) return mrCancel;
    QTimer::singleShot(0, [D, this] {
      D->cbxPrinters->SetItemIndex(D->cbxPrinters->Items().IndexOf(Queue));
      D->cbxPrinters->OnChange(D->cbxPrinters);
      ClickAt(D->rdbPages, 3, 3);
      D->edtPageRange->SetText("3,5-6");
      D->edtCopies->SetText("2");
      if (!D->cbxCollate->Checked()) ClickAt(D->cbxCollate, 3, 3);
      ClickAt(D->btnOK, 5, 5);
    });
    return D->RunModal();
  });
  ClickAt(Preview->PrintButton, 5, 5);
  Pump();
  ASSERT_EQ(1u, Service->Calls.size());
  if (Virtual) {
    ASSERT_FALSE(Virtual->Jobs().empty());
    EXPECT_TRUE(Virtual->Jobs().back().Ended);
    EXPECT_EQ(6, Virtual->Jobs().back().PageCount);
    return;
  }
  const std::string Pdf = WaitForCupsPdf(Token);
  ASSERT_FALSE(Pdf.empty()) << "no PDF from the CUPS queue";
  Temp.Adopt(Pdf);
  const auto Pages = PdfWords(Pdf);
  ASSERT_EQ(6u, Pages.size());
  // The copies alike, page for page.
  for (size_t I = 0; I < 3; ++I) EXPECT_EQ(Pages[I], Pages[I + 3]) << "page " << I + 1 << " of the copies";
  // Each page its own rows: four rows, each ending in a mark as wide as the page's number.
  std::vector<double> Marks;
  for (const auto& Words : Pages) {
    std::map<double, double> Rows;  // by top: the right of the row's last word and its width
    for (const auto& W : Words) {
      auto Near = Rows.lower_bound(W[1] - 20);
      double& Widest = Near != Rows.end() && Near->first < W[1] + 20 ? Near->second : Rows[W[1]];
      Widest = std::max(Widest, W[2] - W[0]);
    }
    ASSERT_EQ(4u, Rows.size());
    for (auto& [Top, Width] : Rows) EXPECT_NEAR(Rows.begin()->second, Width, 0.5);
    Marks.push_back(Rows.begin()->second);
  }
  EXPECT_NEAR(5.0 / 3, Marks[1] / Marks[0], 0.05);
  EXPECT_NEAR(2.0, Marks[2] / Marks[0], 0.05);
}

}  // namespace
