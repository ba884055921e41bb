/*
 * Tests the printing progress form and the print dialog, mostly against virtual printers whose
 * jobs the tests inspect. The form takes the printer's progress when a progress message arrives
 * and shows it only at multiples of five. Its Cancel button, a window-manager close, or a Cancel
 * during a wait on another program's SQLite lock each stop a report run without a finished job
 * reaching the printer. The print dialog hands its properties to the scripted dialog service and
 * takes back values only from a confirmed answer.
 */
#include "lxreport/forms/LXProgress.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "lxreport/LXExport.h"
#include "lxreport/VexaRpt.h"
#include "lxreport/forms/LXPrintDialog.h"
#include "platform/app/Application.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/Printers.h"
#include "platform/printing/VirtualPrinter.h"
#include "tests/SqlFile.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/platform/printing/VirtualPrinterFixture.h"

namespace {
class LXProgressTest : public VirtualPrinterTest {};

// Sends a press and then a release at (5, 5) straight to the control's widget. sendEvent delivers
// each event at once, so the click has been handled when this returns, even inside a loop that is
// busy running records.
void Click(TControl* C) {
  QPointF P(5, 5);
  QMouseEvent Down(QEvent::MouseButtonPress, P, C->Widget()->mapToGlobal(P), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QMouseEvent Up(QEvent::MouseButtonRelease, P, C->Widget()->mapToGlobal(P), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(C->Widget(), &Down);
  QCoreApplication::sendEvent(C->Widget(), &Up);
}
}  // namespace

TEST_F(LXProgressTest, ProgressFormShowsOnlyMultiplesOfFiveOfThePrintersProgress) {
  TLXPrinter P;
  TLXProgressForm F(nullptr);
  EXPECT_EQ(F.Caption(), "Printing progress");
  EXPECT_EQ(F.ClientWidth(), 149);
  EXPECT_EQ(F.ClientHeight(), 97);
  EXPECT_EQ(F.CancelButton->Caption(), "Cancel");
  EXPECT_EQ(F.Gauge->Max(), 100);
  // The form needs both links: the printer to read the progress from, and the printer's status
  // window set to the form's handle so that progress messages are posted to it.
  F.SetPrinter(&P);
  P.SetStatusWindow(F.Handle());

  // 37 is not a multiple of five, so the caption stays empty and the gauge stays at 0.
  P.SetProgress(37);
  Application->ProcessMessages();
  EXPECT_EQ(F.Info->Caption(), "");
  EXPECT_EQ(F.Gauge->Position(), 0);

  P.SetProgress(40);
  Application->ProcessMessages();
  EXPECT_EQ(F.Info->Caption(), "40%  Completed");
  EXPECT_EQ(F.Gauge->Position(), 40);

  // The form reads the printer's progress when the message arrives, not the message's.
  P.SetProgress(55);
  // Both calls post messages, but by the time they are handled the printer holds 63. That is not a
  // multiple of five, so the form keeps showing 40.
  P.SetProgress(63);
  Application->ProcessMessages();
  EXPECT_EQ(F.Info->Caption(), "40%  Completed");
  // This message carries 63 but is handled after the printer reaches 100. The form shows 100, so
  // the message's own value plays no part.
  PostMessage(F.Handle(), WM_LXPROGRESS, 63, 0);
  P.SetProgress(100);
  Application->ProcessMessages();
  EXPECT_EQ(F.Info->Caption(), "100%  Completed");
  EXPECT_EQ(F.Gauge->Position(), 100);
}

TEST_F(LXProgressTest, CancelButtonCancelsThePrintersRun) {
  auto P = std::make_unique<TLXPrinter>();
  TLXProgressForm F(nullptr);
  F.SetPrinter(P.get());
  P->SetStatusWindow(F.Handle());
  // An engine-like run: messages are handled before every record and a cancel ends it.
  P->BeginDoc();
  P->NewPage();
  int Records = 0;
  // The click comes at R == 20, after SetProgress(20). The next pass handles messages, sees
  // Cancelled() and breaks before counting, so the records are R = 0..20, which is 21, and the
  // last shown progress is 20.
  for (int R = 0; R < 100; ++R) {
    Application->ProcessMessages();
    if (P->Cancelled()) break;
    ++Records;
    P->SetProgress(R);
    if (R == 20) Click(F.CancelButton);
  }
  EXPECT_TRUE(P->Cancelled());
  EXPECT_EQ(Records, 21);
  EXPECT_EQ(F.Info->Caption(), "20%  Completed");
  P->EndDoc();
  P.reset();  // the form lets go of a freed printer
  EXPECT_EQ(F.Printer(), nullptr);
  // The form no longer has a printer, so a cancel click and a progress message have nothing to act
  // on. The test only needs both to return.
  F.CancelButtonClick(&F);
  PostMessage(F.Handle(), WM_LXPROGRESS, 50, 0);
  Application->ProcessMessages();
}

// A report printed with its progress form, which the user cancels while the records run, by its
// Cancel or by closing it from the window manager (close box, Alt+F4): the run stops, the printer
// gets no job (not the pages made so far), and the form goes with the run.
TEST_F(LXProgressTest, CancellingOrClosingTheProgressFormSendsNothingToThePrinter) {
  TVirtualPrinterConfig Config;
  Config.PixelsPerInchX = Config.PixelsPerInchY = 72;
  Config.KeepPageImages = false;
  auto Virtual = Install("Virtual Progress", Config, true);
  for (const bool CloseBox : {false, true}) {
    SCOPED_TRACE(CloseBox ? "close box" : "Cancel");
    TComponent Owner(nullptr);
    std::unique_ptr<TVexaRep, TComponentDeleter> Report(new TVexaRep(&Owner));
    Report->NewBand(rbDetail)->Size()->SetHeight(100);
    constexpr int All = 500;
    int Records = 0;
    // More stays true until All records have been counted. The end-of-data call returns before
    // incrementing, and only the 50th record cancels or closes the open progress form, which
    // happens well before the run could reach All.
    Report->OnNeedData = [&](TObject*, bool& More) {
      More = Records < All;
      if (!More || ++Records != 50) return;
      for (int I = 0; I < Screen().FormCount(); ++I)
        if (auto* F = dynamic_cast<TLXProgressForm*>(Screen().Forms(I))) {
          if (CloseBox)
            RequestWindowClose(F);
          else
            Click(F->CancelButton);
        }
    };
    const size_t Jobs = Virtual->Jobs().size();
    Report->PrintRun();
    EXPECT_LT(Records, All) << "the run went on to its end";
    // Either no new job was created, or the newest job was never ended.
    EXPECT_TRUE(Virtual->Jobs().size() == Jobs || !Virtual->Jobs().back().Ended) << "a job reached the printer";
    for (int I = 0; I < Screen().FormCount(); ++I)
      EXPECT_EQ(dynamic_cast<TLXProgressForm*>(Screen().Forms(I)), nullptr) << "the progress form stays";
  }
}

// Another program holds the database locked while a band report starts printing: the run waits for
// the lock with the window's messages handled (a timer fires, here letting the lock go, and the
// report prints whole), and a Cancel clicked in the progress form during the wait stops the run: no
// job reaches the printer.
TEST_F(LXProgressTest, DuringAWaitForAnotherProgramsLockTimersFireAndCancelStopsTheRun) {
  TVirtualPrinterConfig Config;
  Config.PixelsPerInchX = Config.PixelsPerInchY = 72;
  Config.KeepPageImages = false;
  auto Virtual = Install("Virtual Lock", Config, true);
  const std::string Db = TempFiles.Path("locked.db");
  // Fills table C with 300 rows named 'c1' to 'c300' through a recursive CTE.
  SqlExec(Db, "CREATE TABLE C (Name TEXT); WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S "
              "WHERE I < 300) INSERT INTO C SELECT 'c' || I FROM S");
  TComponent Owner(nullptr);
  auto* Q = new TQuery(&Owner);
  Q->SetDatabaseName(Db);
  Q->SetSQLText("SELECT Name FROM C ORDER BY Name");
  std::unique_ptr<TVexaRep, TComponentDeleter> Report(new TVexaRep(&Owner));
  Report->NewBand(rbDetail)->Size()->SetHeight(100);
  Report->SetDataSet(Q);
  // A second, independent connection to the same file stands in for the other program that holds
  // the lock.
  sqlite3* Other = nullptr;
  TFinally Close([&] { sqlite3_close(Other); });
  ASSERT_EQ(SQLITE_OK, sqlite3_open(Db.c_str(), &Other));
  TTimer Timer(nullptr);
  Timer.SetInterval(10);
  for (const bool Cancel : {false, true}) {
    SCOPED_TRACE(Cancel ? "Cancel" : "the lock let go");
    Q->Close();
    Q->Open();
    Q->ReleaseRead();  // the application's reading, which holds nothing of the file
    // The exclusive transaction blocks the report's reads, so PrintRun has to wait until it is
    // committed or the run is cancelled.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(Other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    int Fired = 0;
    // The timer fires every 10 ms. On its fifth firing it either commits, which lets the run go on
    // and print all 300 rows, or clicks Cancel. Any firing at all shows that messages are handled
    // during the wait.
    Timer.OnTimer = [&](TObject*) {
      if (++Fired != 5) return;
      if (!Cancel) {
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(Other, "COMMIT", nullptr, nullptr, nullptr));
        return;
      }
      for (int I = 0; I < Screen().FormCount(); ++I)
        if (auto* F = dynamic_cast<TLXProgressForm*>(Screen().Forms(I))) Click(F->CancelButton);
    };
    Timer.SetEnabled(true);
    const size_t Jobs = Virtual->Jobs().size();
    Report->PrintRun();
    Timer.SetEnabled(false);
    EXPECT_GE(Fired, 5) << "no timer fired during the wait";
    if (Cancel) {
      EXPECT_TRUE(Virtual->Jobs().size() == Jobs || !Virtual->Jobs().back().Ended) << "a job reached the printer";
      // After a cancel the other connection still holds its exclusive transaction, so it is
      // committed here to leave the file unlocked.
      EXPECT_EQ(SQLITE_OK, sqlite3_exec(Other, "COMMIT", nullptr, nullptr, nullptr));
    } else {
      ASSERT_EQ(Virtual->Jobs().size(), Jobs + 1);
      EXPECT_TRUE(Virtual->Jobs().back().Ended);
    }
    // In both cases the other connection must end with no open transaction.
    EXPECT_TRUE(sqlite3_get_autocommit(Other));
  }
}

TEST_F(LXProgressTest, PrintDialogHandsBackRangeAndCopiesOrChangesNothing) {
  // The dialog is expected to ask with First, the printer installed with true, and Second is the
  // one a confirmed answer switches to.
  InstallPrinter(std::make_shared<TVirtualPrinter>("First", TVirtualPrinterConfig{}), true);
  InstallPrinter(std::make_shared<TVirtualPrinter>("Second", TVirtualPrinterConfig{}));
  auto Service = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService* S = Service.get();
  TDialogServiceScope Scope(std::move(Service));

  TLXPrintDialog D(nullptr);
  EXPECT_TRUE(D.Ctl3D());
  int Shown = 0, Closed = 0;
  D.OnShow = [&](TObject*) { ++Shown; };
  D.OnClose = [&](TObject*) { ++Closed; };
  D.SetMinPage(1);
  D.SetMaxPage(12);
  D.SetFromPage(1);
  D.SetToPage(12);
  D.SetCopies(2);
  D.SetOptions(poPageNums | poPrintToFile);
  D.SetHelpContext(7);
  ASSERT_NE(Printer(), nullptr);
  // SetCopies reaches the current printer's device mode at once, before any Execute.
  EXPECT_EQ(Printer()->DeviceMode().Copies, 2);

  // Cancelled: every property and the printer stay as they were.
  S->Answers.push_back([](TDialogRequest& R) {
    auto* P = R.As<TPrintDialogData>();
    P->Copies = 9;
    P->FromPage = 3;
    P->PrinterName = "Second";
    return mrCancel;
  });
  EXPECT_FALSE(D.Execute());
  ASSERT_EQ(S->Calls.size(), 1u);
  const TPrintDialogData& Asked = S->Call<TPrintDialogData>(0);
  EXPECT_EQ(Asked.MinPage, 1);
  EXPECT_EQ(Asked.MaxPage, 12);
  EXPECT_EQ(Asked.Copies, 2);
  EXPECT_EQ(Asked.Options, poPageNums | poPrintToFile);
  EXPECT_EQ(Asked.HelpContext, 7);
  EXPECT_EQ(Asked.PrinterName, "First");
  EXPECT_EQ(D.Copies(), 2);
  EXPECT_EQ(D.FromPage(), 1);
  EXPECT_EQ(D.ToPage(), 12);
  EXPECT_EQ(D.PrintRange(), prAllPages);
  // Collate stays false because no confirmed answer has set it yet.
  EXPECT_FALSE(D.Collate());
  EXPECT_EQ(Printer()->PrinterName(), "First");
  EXPECT_EQ(Printer()->DeviceMode().Copies, 2);
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Closed, 1);

  // Confirmed: range, copies, collation, file and printer come back.
  S->Accept<TPrintDialogData>([](TPrintDialogData& Data) {
    Data.PrintRange = prPageNums;
    Data.FromPage = 3;
    Data.ToPage = 5;
    Data.Copies = 4;
    Data.Collate = true;
    Data.PrintToFile = true;
    Data.PrinterName = "Second";
  });
  EXPECT_TRUE(D.Execute());
  EXPECT_EQ(D.PrintRange(), prPageNums);
  EXPECT_EQ(D.FromPage(), 3);
  EXPECT_EQ(D.ToPage(), 5);
  EXPECT_EQ(D.Copies(), 4);
  EXPECT_TRUE(D.Collate());
  EXPECT_TRUE(D.PrintToFile());
  EXPECT_EQ(D.MinPage(), 1);
  EXPECT_EQ(D.MaxPage(), 12);
  // A confirmed answer switches the current printer and carries the copy count into that printer's
  // device mode.
  EXPECT_EQ(Printer()->PrinterName(), "Second");
  EXPECT_EQ(Printer()->DeviceMode().Copies, 4);
  EXPECT_EQ(Closed, 2);

  // An answer without a count keeps the printer's copies.
  S->Accept<TPrintDialogData>([](TPrintDialogData& Data) { Data.Copies = 0; });
  EXPECT_TRUE(D.Execute());
  EXPECT_EQ(D.Copies(), 4);
}

TEST_F(LXProgressTest, PrintDialogWithoutPrintersStillAnswers) {
  auto Service = std::make_unique<TScriptedDialogService>();
  // Without any printer set up in this test, Execute still returns the service's answer and D
  // takes its copy count.
  Service->Accept<TPrintDialogData>([](TPrintDialogData& Data) { Data.Copies = 3; });
  TDialogServiceScope Scope(std::move(Service));
  TLXPrintDialog D(nullptr);
  EXPECT_TRUE(D.Execute());
  EXPECT_EQ(D.Copies(), 3);
}

TEST_F(LXProgressTest, ExportCaptionGoesToTheNewestProgressForm) {
  // LXProgressCaption must be set. The caption goes only to the most recently created form, and
  // the older one keeps its default.
  ASSERT_TRUE(LXProgressCaption);
  TLXProgressForm Older(nullptr), Newer(nullptr);
  LXProgressCaption("Writing XLS file...");
  EXPECT_EQ(Newer.Caption(), "Writing XLS file...");
  EXPECT_EQ(Older.Caption(), "Printing progress");
}
