// A preview whose run fails, in the real preview window under Xvfb: a select naming a column that is
// not there, a database file that does not open, another program's lock past the wait, a picture
// that does not decode on the first page or on a later one. The user reads the error in a message
// box (also with an exception reporter that shows nothing itself) and in the window's status (never
// "Página 0"), whole when the pointer rests on it; a modal preview's Print raises it once the window
// is closed, so the program learns of it too.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTimer>
#include <QToolTip>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/app/Dialogs.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/sys/FrameworkHooks.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppPreview.h"
#include "ppreport/output/forms/ppPrvDlg.h"
#include "ppreport/output/forms/ppViewer.h"
#include "tests/InstantSleeps.h"
#include "tests/SqlFile.h"
#include "tests/TestTemp.h"
#include "tests/XvfbRun.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/ppSqlListReport.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace previewfailure {

constexpr int32_t mm = 1000;

class PreviewFailure : public ::testing::Test {
public:  // the cases below make their files and reports through it
  // Lines 1 to 40 with a picture each (a 2 x 2 PNG); Bad's picture is cut short. Six a page.
  void MakeFile(int Bad) {
    Path = Temp.Path("linhas" + std::to_string(++Files) + ".db");
    QImage Image(2, 2, QImage::Format_RGB32);
    Image.fill(Qt::red);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    const QByteArray Cut = Png.left(Png.size() / 2);
    SqlExec(Path, "CREATE TABLE Linha (Id INTEGER PRIMARY KEY, Texto TEXT, Foto BLOB)");
    SqlExec(Path, "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < 40) INSERT INTO Linha "
                  "SELECT I, 'Linha ' || I, CASE WHEN I = " + std::to_string(Bad) + " THEN X'" +
                      Cut.toHex().toStdString() + "' ELSE X'" + Png.toHex().toStdString() + "' END FROM S");
  }
  void MakeReport(const std::string& Database, const char* Sql = "SELECT Id, Texto, Foto FROM Linha ORDER BY Id") {
    std::tie(Report, Pipe) = ppSqlListReport(Form.get(), Database, Sql, "Texto", 10 * mm);
    auto* I = new TppDBImage(Form.get());
    I->SetName("Foto");
    I->SetBounds(55 * mm, 0, 5 * mm, 5 * mm);
    I->SetBand(Report->GetDetailBand());
    I->SetDataPipeline(Pipe);
    I->SetDataField("Foto");
    Report->SetDeviceType("Screen");
  }
  TppPrintPreview* Window() const { return dynamic_cast<TppPrintPreview*>(Report->PreviewForm()); }
  std::string Status() const { return Window()->StatusBar()->Panels()[0]->Text(); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> L;
    for (const auto& C : Service->Calls)
      if (const auto* M = C->As<TMessageRequest>()) L.push_back(M->Text);
    return L;
  }

  // The next case: a report of its own, no boxes yet.
  void Reset() {
    Form = std::make_unique<TComponent>(nullptr);
    Service->Calls.clear();
    for (int I = 0; I < 20; ++I) Application->ProcessMessages();  // the last window released
  }

  TTestTempFiles Temp;
  std::unique_ptr<TComponent> Form = std::make_unique<TComponent>(nullptr);
  std::string Path;
  int Files = 0;
  sqlite3* Locker = nullptr;  // another program holding the file
  std::optional<TInstantSleeps> Sleeps;  // the wait for Locker's lock runs out without the clock
  TppDataSetPipeline* Pipe = nullptr;
  TppReport* Report = nullptr;
  TScriptedDialogService* Service = nullptr;
  TDialogServiceScope Scope{[this] {
    auto S = std::make_unique<TScriptedDialogService>();
    Service = S.get();
    return S;
  }()};
};

}  // namespace previewfailure

using namespace previewfailure;

// Each way a run fails, in a modal preview: on its first page, or on a later page the user asks for
// (the last page button), with page 1 on screen.
TEST_F(PreviewFailure, AModalPreviewWhoseRunFails) {
  if (RanUnderXvfb()) return;
  struct TCase {
    const char* Name;
    std::function<void(PreviewFailure&)> Make;
    bool LaterPage;
    const char* Says;  // in the error, after "Não foi possível gerar o relatório."
  };
  const TCase Cases[] = {
      {"a column that is not there",
       [](PreviewFailure& T) {
         T.MakeFile(0);
         T.MakeReport(T.Path, "SELECT Id, TextoX AS Texto, Foto FROM Linha ORDER BY Id");
       },
       false,
       "Não foi possível abrir a Fonte de Dados: Linhas (SELECT Id, TextoX AS Texto, Foto FROM Linha ORDER BY Id)\r\n"
       "Erro no SQL: no such column: TextoX"},
      {"a file that is no database",
       [](PreviewFailure& T) {
         const std::string Other = T.Temp.Path("texto.db");
         std::ofstream(Other) << "Isto não é um banco de dados, mas um texto de mais de cem bytes: ninguém o abre "
                                 "como banco, nem o SQLite, que lê o seu cabeçalho.\n";
         T.MakeReport(Other);
       },
       false, "Não foi possível abrir a Fonte de Dados: Linhas (SELECT Id, Texto, Foto FROM Linha ORDER BY Id)"},
      {"another program's lock past the wait",
       [](PreviewFailure& T) {
         T.MakeFile(0);
         T.MakeReport(T.Path);
         T.Sleeps.emplace();
         sqlite3_open(T.Path.c_str(), &T.Locker);
         sqlite3_exec(T.Locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
       },
       false, "Não foi possível abrir a Fonte de Dados: Linhas (SELECT Id, Texto, Foto FROM Linha ORDER BY Id)"},
      {"a picture that does not decode on page 1",
       [](PreviewFailure& T) {
         T.MakeFile(3);
         T.MakeReport(T.Path);
       },
       false, "Não foi possível carregar a imagem: Foto, registro Id = 3 de Linhas."},
      {"a picture that does not decode on page 5",
       [](PreviewFailure& T) {
         T.MakeFile(35);
         T.MakeReport(T.Path);
       },
       true, "Não foi possível carregar a imagem: Foto, registro Id = 35 de Linhas."},
  };
  // An exception reporter that reports what reaches it and shows nothing (one without its dialog
  // program): the run's failure is the program's, shown in the box all the same.
  int Reported = 0;
  TFrameworkExceptionHandler Kept = SetFrameworkExceptionHandler([&Reported] {
    ++Reported;
    return false;
  });
  TFinally Restore([&Kept] { SetFrameworkExceptionHandler(Kept); });
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    C.Make(*this);
    std::string StatusThen, TipThen;
    int PageThen = -1, Ticks = 0;
    QTimer Watch;
    Watch.setInterval(10);
    QObject::connect(&Watch, &QTimer::timeout, [&] {
      if (!Window() || (Window()->Viewer()->GetBusy() && ++Ticks < 3000)) return;
      if (C.LaterPage && Service->Calls.empty() && ++Ticks < 3000) {
        // Page 1 is there: the user asks for the last page.
        ClickAt(dynamic_cast<TppPreview*>(Window()->Preview())->LastButton, 5, 5);
        return;
      }
      if (Service->Calls.empty() && ++Ticks < 3000) return;
      Watch.stop();
      StatusThen = Status();
      // The pointer resting on the status line shows what the line cannot.
      TStatusBar* Bar = Window()->StatusBar();
      QToolTip::hideText();
      QHelpEvent Hover(QEvent::ToolTip, QPoint(20, 8), Bar->Widget()->mapToGlobal(QPoint(20, 8)));
      QCoreApplication::sendEvent(Bar->Widget(), &Hover);
      TipThen = QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
      QToolTip::hideText();
      PageThen = Window()->Viewer()->GetAbsolutePageNo();
      Window()->Widget()->close();
    });
    Watch.start();
    std::string Raised = "nothing";
    try {
      Report->Print();
    } catch (const EPrintError& E) {
      Raised = E.Message();
    }
    Watch.stop();
    if (Locker) sqlite3_close(std::exchange(Locker, nullptr));
    if (Sleeps) {
      EXPECT_GE(Sleeps->Slept, 5'000'000) << "the error came before the whole wait for the lock";
      Sleeps.reset();
    }
    // The program learns of it once the window is closed.
    EXPECT_EQ(0u, Raised.find(std::string("Não foi possível gerar o relatório.\r\n\r\n") + C.Says)) << Raised;
    // The user read it in a message box, and in the window's status on one line.
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Raised + (Raised.back() == '.' ? "" : "."), Boxes()[0]);
    std::string Line = Raised;
    for (size_t At; (At = Line.find("\r\n\r\n")) != std::string::npos;) Line.replace(At, 4, " ");
    for (size_t At; (At = Line.find("\r\n")) != std::string::npos;) Line.replace(At, 2, " ");
    EXPECT_EQ(Line, StatusThen);
    EXPECT_EQ(Line, TipThen);
    // Page 1 stays on screen when a later page failed; none is shown when the first did.
    EXPECT_EQ(C.LaterPage ? 1 : 0, PageThen);
  }
  EXPECT_EQ(0, Reported);
}
