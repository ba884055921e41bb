/*
 * Tests the print-progress dialogs. The cancel dialog is made through the form registry and filled
 * by language 0, and its memo shows a status line; its Cancel button and the window's close box
 * end a job only once cancelling is allowed. Its button sizes to its caption and stays centred. A
 * printer device printing two pages to a virtual queue writes one status line per page into a real
 * cancel dialog. The no-data dialog is shown once through a scripted dialog service that reads its
 * texts and presses OK.
 */
#include "ppreport/output/forms/ppCDlg.h"

#include <gtest/gtest.h>

#include "platform/app/Application.h"
#include "platform/graphics/Bitmap.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/output/ppPrnDev.h"
#include "tests/platform/forms/FormsTestUtil.h"
#include "tests/ppreport/core/ppPrintTestSupport.h"
#include "tests/ppreport/output/ppDeviceTestSupport.h"

TEST(ppCancelDialog, ShowsTheStatusAndCancelsThroughItsButtonOnlyWhenAllowed) {
  std::unique_ptr<TppForm, TComponentDeleter> F(CreateFormOfKind(ppCancelDialogRole, nullptr));
  auto* D = dynamic_cast<TppCancelDialog*>(F.get());
  ASSERT_TRUE(D);
  EXPECT_EQ(D->memMessage->Text(), "");
  EXPECT_EQ(D->ClientWidth(), 270);
  EXPECT_EQ(D->ClientHeight(), 133);
  D->SetLanguageIndex(0);
  EXPECT_EQ(D->Caption(), "Imprimindo");
  EXPECT_EQ(D->btnCancel->Caption(), "Cancelar");

  // Each status replaces the memo's text rather than adding a line to it.
  D->SetStatusText("Imprimindo página 1");
  EXPECT_EQ(D->memMessage->Text(), "Imprimindo página 1");
  D->SetStatusText("Imprimindo página 2");
  EXPECT_EQ(D->memMessage->Text(), "Imprimindo página 2");

  int Cancels = 0;
  // The counter is reset after each way, so each way must fire the event exactly once.
  D->OnFormCancel = [&](TObject*) { ++Cancels; };
  D->Show();
  Application->ProcessMessages();
  // A dialog not yet allowed to cancel has its button disabled from its first showing.
  EXPECT_FALSE(D->btnCancel->Enabled()) << "created without AllowCancel";
  // The window manager's close asks for what Cancel does: refused where Cancel is, so the dialog
  // stays with a job it cannot stop.
  RequestWindowClose(D);
  Application->ProcessMessages();
  EXPECT_EQ(Cancels, 0);
  EXPECT_TRUE(D->Visible());
  D->Hide();
  // Allowing cancel enables the button. Each way then hides the dialog, so it is shown again at
  // the top of the loop.
  D->SetAllowCancel(true);
  for (const char* Way : {"Cancel", "close box"}) {
    D->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(D->btnCancel->Enabled());
    if (std::string(Way) == "Cancel")
      ClickAt(D->btnCancel, 5, 5);
    else
      RequestWindowClose(D);
    Application->ProcessMessages();
    EXPECT_EQ(Cancels, 1) << Way;
    EXPECT_FALSE(D->Visible()) << Way;
    Cancels = 0;
  }
}

TEST(ppCancelDialog, TheCancelButtonFollowsItsCaptionAndStaysCentred) {
  TppCancelDialog D(nullptr);
  D.SetLanguageIndex(0);
  TBitmap Measure(1, 1);
  Measure.Canvas().Font() = D.btnCancel->Font();
  const int Short = D.btnCancel->Width();
  // The width is the caption's text width in the button's font plus 30. Left is half the spare
  // width, rounded down by integer division.
  EXPECT_EQ(Short, Measure.Canvas().TextWidth("Cancelar") + 30);
  EXPECT_EQ(D.btnCancel->Left(), (D.Width() - Short) / 2);
}

// The printer device writes its progress into a real cancel dialog: each page's line on its memo.
class ppCancelDialogPrintTest : public ppPrintTest {};

TEST_F(ppCancelDialogPrintTest, ShowsThePrinterDevicesStatus) {
  constexpr char Queue[] = "Virtual CDlg";
  Install(Queue, {}, true);
  Refresh();
  TppPrinterSetup Setup;
  Setup.SetPrinterName(Queue);
  Setup.SetDocumentName("Vendas");

  TppCancelDialog Dialog(nullptr);
  Dialog.SetLanguageIndex(0);
  ppdevtest::TPageSource Source(2, &Setup, nullptr);
  TppPrinterDevice Device(nullptr);
  Device.Printer()->SetPrinterName(Queue);
  Device.SetCancelDialog(&Dialog);
  // Once set, the dialog is the device's status target, reached through the status interface.
  EXPECT_EQ(static_cast<IppCancelDialogStatus*>(&Dialog), DeviceStatusDialog(Device));
  std::vector<std::string> Shown;
  // The memo is read after each page, so each entry is that page's own status: page number,
  // document name and queue.
  Source.AfterPage = [&](int) { Shown.push_back(Dialog.memMessage->Text()); };
  Device.SetPublisher(&Source.Publisher());
  Device.RequestPages();
  Device.SetPublisher(nullptr);
  EXPECT_EQ((std::vector<std::string>{"Imprimindo a página 1 do Relatório Vendas em Virtual CDlg",
                                      "Imprimindo a página 2 do Relatório Vendas em Virtual CDlg"}),
            Shown);
  // The last line shown is also what the dialog reports as its status.
  EXPECT_EQ(Shown.back(), Dialog.StatusText());
}

TEST(ppNoDataDialog, ShownOnceThroughTheDialogServiceWithItsTexts) {
  auto Service = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService* S = Service.get();
  TDialogServiceScope Scope(std::move(Service));
  std::string Seen;
  // The scripted answer stands in for the modal loop. It records caption, message and button
  // caption, clicks OK and returns the form's modal result, which ShowDialog passes back.
  S->Answers.push_back([&](TDialogRequest& R) {
    TppForm* F = R.As<TppFormRequest>()->Form;
    auto* D = dynamic_cast<TppNoDataDialog*>(F);
    Seen = D->Caption() + "|" + D->memMessage->Text() + "|" + D->btnOK->Caption();
    ClickAt(D->btnOK, 5, 5);
    return F->ModalResult();
  });
  std::unique_ptr<TppForm, TComponentDeleter> F(CreateFormOfKind(ppNoDataDialogRole, Application));
  F->SetLanguageIndex(0);
  EXPECT_EQ(F->ClientHeight(), 93);
  EXPECT_EQ(F->ShowDialog(), mrOk);
  EXPECT_EQ(Seen, "Nenhum Dado Encontrado|Não há dados para este relatório.|OK");
  ASSERT_EQ(S->Calls.size(), 1u);
  // The request names the dialog by its custom class, not by the role it was made with.
  EXPECT_EQ(S->Call<TppFormRequest>(0).Kind, "TppCustomNoDataDialog");
}
