// An application's timer fires while the preview reads page 1 of a report over a SQLite file (each
// line beside its note, from a note query the application opens again for each line), and its
// handler posts an edit of a note through the application's own table, under the rollback journal
// and under WAL: at SQLite's sort before the lines' first row, or between two lines of page 1. The
// write goes through at once, in the file and in none of the run's pages, or (the rollback journal,
// during the sort) is refused at once saying a report reads the file, the edit kept for a retry.
// Either way page 1 shows the lines and notes as the run read them, and the run lets go of the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app/DialogService.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "platform/forms/ExtCtrls.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppViewer.h"
#include "tests/SqlFile.h"
#include "tests/TestTemp.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/ppSqlListReport.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace previewtimerwrite {

constexpr int32_t mm = 1000;
constexpr int Rows = 3000;
// Rows of 5 mm on pages of 80 mm.
constexpr int RowsAPage = 16;
// The line whose note the timer's handler changes: on page 1, its note read by the run after the
// timer fired.
constexpr int WrittenRow = 10;

// The texts of a select's rows, column by column, read through a connection of its own.
std::vector<std::string> SqlTexts(const std::string& Path, const std::string& Sql) {
  std::vector<std::string> Texts;
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* S = nullptr;
  if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &S, nullptr) == SQLITE_OK)
    while (sqlite3_step(S) == SQLITE_ROW)
      for (int I = 0; I < sqlite3_column_count(S); ++I) {
        const unsigned char* T = sqlite3_column_text(S, I);
        Texts.emplace_back(T ? reinterpret_cast<const char*>(T) : "");
      }
  sqlite3_finalize(S);
  sqlite3_close(Db);
  return Texts;
}

// The report's lines, in an order no index walks: SQLite sorts the rows in the select's first step,
// handling the window's messages. It starts the application's timer before that step, or as it
// reads the second row, and then takes a moment (a slow disk): the timer is due when the run next
// handles the window's messages, inside the sort or between two bands of page 1.
class TArmingQuery : public TQuery {
public:
  using TQuery::TQuery;
  TTimer* Timer = nullptr;
  bool InSort = false;
  int64_t Fetched = 0;

protected:
  void BeforeSelect(sqlite3* Db) override {
    TQuery::BeforeSelect(Db);
    if (InSort) Arm();
  }
  void InternalOpen() override {
    TQuery::InternalOpen();
    Fetched += Records().Count();  // the first row, read as the query opens
  }
  bool FetchRecord() override {
    const bool Got = TQuery::FetchRecord();
    if (Got && ++Fetched == 2 && !InSort) Arm();
    return Got;
  }

private:
  void Arm() {
    if (std::exchange(FArmed, true)) return;
    Timer->SetEnabled(true);
    // Past the run's pause between two handlings of the window's messages.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  bool FArmed = false;
};

std::vector<std::string> TextsOf(const TppPage& P) {
  std::vector<std::string> L;
  for (int I = 0; I < P.GetDrawCommandCount(); ++I)
    if (auto* T = dynamic_cast<TppDrawText*>(P.GetDrawCommand(I))) L.push_back(T->Text());
  return L;
}

TEST(PreviewTimerWrite, APostFromATimerDuringPageOneGoesThroughOrIsRefusedAtOnce) {
  struct TCase {
    const char* Name;
    bool Wal;
    bool InSort;
    bool Refused;
  };
  for (const TCase& C : {TCase{"rollback journal, during the sort", false, true, true},
                         TCase{"rollback journal, between lines of page 1", false, false, false},
                         TCase{"WAL, during the sort", true, true, false},
                         TCase{"WAL, between lines of page 1", true, false, false}}) {
    SCOPED_TRACE(C.Name);
    TTestTempFiles Temp;
    const std::string Path = Temp.Path("linhas.db");
    // A note a line, found through an index: opening the note query is no long work of SQLite's.
    SqlExec(Path, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT, Ordem INTEGER)");
    SqlExec(Path, "CREATE TABLE Nota (Id INTEGER PRIMARY KEY, LinhaId INTEGER, Texto TEXT)");
    SqlExec(Path, "CREATE INDEX NotaLinha ON Nota (LinhaId)");
    if (C.Wal) ASSERT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "PRAGMA journal_mode = WAL"));
    const std::string Numbers =
        "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(Rows) + ") ";
    SqlExec(Path, Numbers + "INSERT INTO Linha SELECT I, 'Linha ' || I, I FROM S");
    SqlExec(Path, Numbers + "INSERT INTO Nota SELECT I, I, 'Nota ' || I FROM S");
    const char* Select = "SELECT Id, Texto FROM Linha ORDER BY Ordem";
    const std::vector<std::string> PageOne =
        SqlTexts(Path, "SELECT L.Texto, N.Texto FROM Linha L JOIN Nota N ON N.LinhaId = L.Id ORDER BY L.Ordem LIMIT " +
                           std::to_string(RowsAPage));
    ASSERT_EQ(static_cast<size_t>(2 * RowsAPage), PageOne.size());

    auto* Service = new TScriptedDialogService;
    TDialogServiceScope Scope{std::unique_ptr<TDialogService>(Service)};
    TComponent Form(nullptr);
    // The application's own table, open on the note its timer changes.
    auto* App = new TTable(&Form);
    App->SetDatabaseName(Path);
    App->SetTableName("Nota");
    App->Open();
    ASSERT_TRUE(App->MoveTo(WrittenRow - 1));
    ASSERT_EQ(WrittenRow, App->FieldByName("LinhaId")->AsInteger());

    auto [Report, Pipe] = ppSqlListReport(&Form, Path, Select, "Texto", 5 * mm);
    auto* Q = new TArmingQuery(&Form);
    Q->SetDatabaseName(Path);
    Q->SetSQLText(Select);
    Q->InSort = C.InSort;
    Pipe->SetDataSet(Q);
    TppDataSetPipeline* Notes = ppSqlPipeline(&Form, Path, "Notas", "SELECT Texto FROM Nota WHERE LinhaId = :Id");
    auto* Note = static_cast<TQuery*>(Notes->DataSet());
    Pipe->OnRecordPositionChange = [Q, Note](TObject*) {
      Note->Close();
      Note->ParamByName("Id")->SetAsInteger(Q->FieldByName("Id")->AsInteger());
      Note->Open();
    };
    auto* NoteText = new TppDBText(&Form);
    NoteText->SetAutoSize(false);
    NoteText->SetBounds(50 * mm, 0, 20 * mm, 5 * mm);
    NoteText->SetBand(Report->GetDetailBand());
    NoteText->SetDataPipeline(Notes);
    NoteText->SetDataField("Texto");
    Report->SetDeviceType("Screen");
    Report->SetModalPreview(false);

    auto* Timer = new TTimer(&Form);
    Timer->SetEnabled(false);
    Timer->SetInterval(1);
    Q->Timer = Timer;
    int64_t FetchedThen = -1;
    std::string Refusal;
    std::chrono::steady_clock::duration Took{};
    Timer->OnTimer = [&](TObject*) {
      Timer->SetEnabled(false);
      FetchedThen = Q->Fetched;
      App->Edit();
      App->FieldByName("Texto")->SetAsString("Gravada");
      const auto Start = std::chrono::steady_clock::now();
      try {
        App->Post();
      } catch (const std::exception& E) {
        Refusal = E.what();
      }
      Took = std::chrono::steady_clock::now() - Start;
    };

    Report->Print();
    for (int I = 0; I < 10; ++I) Application->ProcessMessages();
    auto* Window = dynamic_cast<TppPrintPreview*>(Report->PreviewForm());
    ASSERT_TRUE(Window);
    TFinally Close([Window] {
      Window->Widget()->close();
      for (int I = 0; I < 10; ++I) Application->ProcessMessages();
    });
    ASSERT_TRUE(PumpUntil([Window] { return !Window->Viewer()->GetBusy(); }));
    EXPECT_TRUE(Service->Calls.empty()) << "a box was shown";

    // The timer fired while the run read: in the sort, before the first line, or before the line
    // whose note it changes.
    if (C.InSort) {
      EXPECT_EQ(0, FetchedThen);
    } else {
      EXPECT_GT(FetchedThen, 0);
      EXPECT_LT(FetchedThen, WrittenRow);
    }
    EXPECT_LT(Took, std::chrono::seconds(2)) << "the write waited for the report's read";

    ASSERT_EQ(1, Window->Viewer()->GetAbsolutePageNo());
    TppPage* Shown = Window->Viewer()->GetCurrentPage();
    ASSERT_TRUE(Shown);
    EXPECT_EQ(PageOne, TextsOf(*Shown));

    const std::string Changed = "SELECT Texto FROM Nota WHERE LinhaId = " + std::to_string(WrittenRow);
    if (C.Refused) {
      EXPECT_EQ("Erro ao gravar o registro: um relatório está lendo o banco de dados '" + Path +
                    "' neste instante; tente de novo quando a leitura terminar (no modo WAL a gravação não espera "
                    "pela leitura)",
                Refusal);
      EXPECT_EQ(std::vector<std::string>{"Nota 10"}, SqlTexts(Path, Changed));
      // The edit waits for the application's retry, which the run no longer keeps out.
      ASSERT_EQ(dsEdit, App->State());
      EXPECT_EQ("Gravada", App->FieldByName("Texto")->AsString());
      App->Post();
    } else {
      EXPECT_EQ("", Refusal);
    }
    EXPECT_EQ(dsBrowse, App->State());
    EXPECT_EQ(std::vector<std::string>{"Gravada"}, SqlTexts(Path, Changed));
    // Nothing of the run holds the file any longer.
    App->Close();
    EXPECT_EQ(SQLITE_OK, SqlWriteElsewhere(Path, "UPDATE Linha SET Texto = 'Outra' WHERE Id = 1"));
  }
}

}  // namespace previewtimerwrite
