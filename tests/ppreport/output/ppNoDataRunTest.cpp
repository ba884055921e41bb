// Runs over no records to the file devices: what each no-data behaviour prints, and that no file
// of an earlier run stays under the output's name as if this run had written it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/DBTables.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/ppArchiveDev.h"
#include "ppreport/output/ppArchiveReader.h"
#include "tests/TestTemp.h"
#include "tests/ppreport/ppSqlListReport.h"

namespace {

constexpr int32_t Mm = 1000;

class NoDataRun : public ::testing::Test {
protected:
  TTestTempFiles Temp;
  TComponent Form{nullptr};
  std::string Db, Folder;
  TppReport* Report = nullptr;
  int NoData = 0;

  void SetUp() override {
    Db = Temp.Path("orders.db");
    Folder = Temp.Path("out");
    std::filesystem::create_directories(Folder);
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db);
    Q.SetSQLText("CREATE TABLE ORDERS (ID INTEGER PRIMARY KEY, NAME TEXT, PRINTED INTEGER)");
    Q.ExecSQL();
    Q.SetSQLText("INSERT INTO ORDERS (ID, NAME) VALUES (1, 'Ana'), (2, 'Bruno')");
    Q.ExecSQL();
    // The orders not yet printed: a list that marks what it printed has none the second time.
    Report = ppSqlListReport(&Form, Db, "SELECT ID, NAME FROM ORDERS WHERE PRINTED IS NULL ORDER BY ID", "NAME",
                             6 * Mm).first;
    auto* Title = Report->CreateBand(btTitle);
    Title->ChangeHeight(10 * Mm);
    auto* Label = new TppLabel(&Form);
    Label->SetBand(Title);
    Label->SetCaption("Pedidos a separar");
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
    Report->OnNoData = [this](TObject*, TObject*, bool&, TObject*, bool&) { ++NoData; };
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }

  void MarkPrinted(bool Printed = true) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db);
    Q.SetSQLText(Printed ? "UPDATE ORDERS SET PRINTED = 1" : "UPDATE ORDERS SET PRINTED = NULL");
    Q.ExecSQL();
  }
  // Prints to Device (a file device's name) at File.
  void PrintTo(const std::string& Device, const std::string& File) {
    Report->SetDeviceType(Device);
    if (Device == "ArchiveFile")
      Report->SetArchiveFileName(File);
    else
      Report->SetTextFileName(File);
    Report->Print();
  }
  int FilesIn() const {
    int N = 0;
    for (const auto& E : std::filesystem::directory_iterator(Folder)) N += E.is_regular_file();
    return N;
  }
};


}  // namespace

// The second run of a list that marks what it printed finds no record: with the default behaviour
// it prints no page, tells the program (OnNoData), and the file of the first run is gone rather
// than passing for this run's. Every file device alike.
TEST_F(NoDataRun, TheSecondRunOfAMarkedListRemovesTheFirstRunsFile) {
  for (const char* Device : {"ArchiveFile", "TextFile", "ReportTextFile"}) {
    SCOPED_TRACE(Device);
    MarkPrinted(false);
    const std::string File = Folder + "/separar." + (std::string(Device) == "ArchiveFile" ? "raf" : "txt");
    NoData = 0;
    PrintTo(Device, File);
    ASSERT_TRUE(std::filesystem::exists(File));
    EXPECT_EQ(1, Report->Publisher()->AbsolutePageCount());  // the pages the run made
    EXPECT_EQ(0, NoData);
    MarkPrinted();
    PrintTo(Device, File);
    EXPECT_FALSE(std::filesystem::exists(File));
    EXPECT_EQ(0, Report->Publisher()->AbsolutePageCount());
    EXPECT_EQ(1, NoData);
    EXPECT_EQ(0, FilesIn());  // no temporary file either
  }
}

// Each behaviour over no records, to an archive over an earlier one (read back with the archive
// reader): a blank page and the default print no page and leave no file; a blank report prints its
// bands on a page of this run, with the message when asked; the no-data event fires once.
TEST_F(NoDataRun, EachBehaviourPrintsWhatItSaysAndNoEarlierFileStays) {
  MarkPrinted();
  struct TCase {
    TppNoDataBehaviors Behaviors;
    int Pages;  // -1: no file
    bool Message;
  };
  const TCase Cases[] = {
      {1u << ndBlankPage, -1, false},
      {(1u << ndBlankPage) | (1u << ndMessageDialog), -1, false},  // no dialog class here: none shown
      {1u << ndBlankReport, 1, false},
      {(1u << ndBlankReport) | (1u << ndMessageOnPage), 1, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Behaviors));
    const std::string File = Folder + "/separar.raf";
    std::ofstream(File) << "earlier";
    Report->SetNoDataBehaviors(C.Behaviors);
    NoData = 0;
    PrintTo("ArchiveFile", File);
    EXPECT_EQ(1, NoData);
    if (C.Pages < 0) {
      EXPECT_FALSE(std::filesystem::exists(File));
      continue;
    }
    TppArchiveReader Archive(File);
    ASSERT_EQ(C.Pages, Archive.PageCount());
    TppOwnedPage Page = Archive.ReadPage(0);
    bool Title = false, Message = false;
    for (int I = 0; I < Page->GetDrawCommandCount(); ++I)
      if (auto* T = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I))) {
        Title = Title || T->Text() == "Pedidos a separar";
        Message = Message || T->Text() == "Nenhum Dado Encontrado";
      }
    EXPECT_TRUE(Title);
    EXPECT_EQ(C.Message, Message);
  }
  EXPECT_EQ(1, FilesIn());
}

// A device of the program's own on the report's publisher, asking for pages in code: a file device
// there leaves no earlier file either; a cancel keeps it (the program knows it cancelled).
TEST_F(NoDataRun, AFileDeviceOfTheProgramsOwnLeavesNoEarlierFile) {
  MarkPrinted();
  const std::string File = Folder + "/paginas.raf";
  std::ofstream(File) << "earlier";
  auto* Device = new TppArchiveDevice(&Form);
  Device->SetFileName(File);
  Device->SetPublisher(Report->Publisher());
  TppPageRequest Request;
  Device->SetPageRequest(&Request);
  Report->PrintToDevices();
  EXPECT_FALSE(std::filesystem::exists(File));
  EXPECT_TRUE(Device->RemovedEarlierFile());
  EXPECT_EQ(1, NoData);
}
