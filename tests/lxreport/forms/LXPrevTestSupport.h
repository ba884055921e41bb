#pragma once
// The standard preview's tests: a scripted dialog service, no system printers, a printer of pages
// and a window on it, freed in that order.
#include <gtest/gtest.h>

#include <memory>

#include "lxreport/LXPrntr.h"
#include "lxreport/forms/LXPrev.h"
#include "platform/app/DialogService.h"
#include "platform/printing/PrinterList.h"
#include "platform/printing/Printers.h"
#include "tests/TestTemp.h"

class LXStandardPreviewFixture : public ::testing::Test {
protected:
  void SetUp() override {
    SetSystemPrintersEnabled(false);
    auto Service = std::make_unique<TScriptedDialogService>();
    Dialogs = Service.get();
    Scope = std::make_unique<TDialogServiceScope>(std::move(Service));
  }
  void TearDown() override {
    Window.reset();
    Scope.reset();
    FreeGlobalPrinter();
  }

  TTestTempFiles Temp;
  TScriptedDialogService* Dialogs = nullptr;
  std::unique_ptr<TDialogServiceScope> Scope;
  TLXPrinter Printer;
  std::unique_ptr<TLXStandardPreview, TComponentDeleter> Window;
};
