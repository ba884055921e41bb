// A report over a real SQLite file: the record walk with a group and a sub-detail query whose
// parameter follows the master record, into stored pages and through the printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lxreport/LXEvEnvironment.h"
#include "lxreport/VexaRpt.h"
#include "platform/data/DBTables.h"
#include "platform/printing/PrinterList.h"
#include "tests/SqlFile.h"
#include "tests/lxreport/LXEngineTestSupport.h"
#include "tests/platform/printing/CupsPdfQueue.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/platform/printing/VirtualPrinterFixture.h"

using namespace lxtest;

namespace {
class LXEngineDataTest : public VirtualPrinterTest, public TEngineScope {
protected:
  void SetUp() override {
    VirtualPrinterTest::SetUp();
    Db = TempFiles.Path("shop.db");
    TQuery Make(nullptr);
    Make.SetDatabaseName(Db);
    for (const char* S :
         {"CREATE TABLE Customers (Id INTEGER, Name TEXT, Country TEXT)",
          "INSERT INTO Customers VALUES (1, 'Ana', 'BR'), (2, 'Bia', 'BR'), (3, 'Cid', 'PT'), (4, 'Duda', 'US')",
          "CREATE TABLE Orders (CustId INTEGER, Item TEXT)",
          "INSERT INTO Orders VALUES (1, 'pen'), (1, 'ink'), (3, 'map'), (4, 'cup'), (4, 'mug'), (4, 'jar')"}) {
      Make.SetSQLText(S);
      Make.ExecSQL();
    }
    Customers = new TQuery(&Form);
    Customers->SetName("Customers");
    Customers->SetDatabaseName(Db);
    Customers->SetSQLText("SELECT * FROM Customers ORDER BY Country, Name");
    Customers->Open();
    Orders = new TQuery(&Form);
    Orders->SetName("Orders");
    Orders->SetDatabaseName(Db);
    Orders->SetSQLText("SELECT * FROM Orders WHERE CustId = :custid ORDER BY Item");
    Orders->Params()[0]->SetDataType(ftInteger);
    Orders->Open();
    static_cast<TVexaRep*>(Report.get())->SetDataSet(Customers);
    // The query's parameter is named like a report variable (in other letter case).
    Report->Functions()->Define("CUSTID", "Customers.Id");
    auto* Country = Band<TLXGroup>(rbGroupHeader, 100, "G");
    Country->SetExpression("Country");
    Country->SetForceNewPage(true);
    Band(rbDetail, 100, "D");
    auto* Sub = Band<TLXSubDetail>(rbSubDetail, 50, "S");
    Sub->SetDataSet(Orders);
    Sub->SetPrintIfEmpty(false);
    ProbeOf(Report->BandOfType(rbDetail))->Extra = [this] { return " " + Customers->FieldByName("Name")->AsString(); };
    ProbeOf(Sub)->Extra = [this] { return " " + Orders->FieldByName("Item")->AsString(); };
  }
  std::string Db;
  TQuery* Customers = nullptr;
  TQuery* Orders = nullptr;
};
}  // namespace

TEST_F(LXEngineDataTest, ASubDetailQueryFollowsTheMasterRecordAndEachCountryStartsAPage) {
  Report->Prepare();
  std::vector<std::string> Expected = {
      "G p1 100,100", "D p1 100,200 Ana", "S p1 100,300 ink", "S p1 100,350 pen", "D p1 100,400 Bia",
      "G p2 100,100", "D p2 100,200 Cid", "S p2 100,300 map", "G p3 100,100",     "D p3 100,200 Duda",
      "S p3 100,300 cup", "S p3 100,350 jar", "S p3 100,400 mug"};
  EXPECT_EQ(Log, Expected);
  EXPECT_EQ(Report->ActivePrinter()->PageCount(), 3);
}

// Another program's changes between two runs and during one: each run prints its masters as read
// anew when it starts and their details as they were at that moment, as a fresh run does.
TEST_F(LXEngineDataTest, EachRunReadsItsMastersAndTheirDetailsAsTheyAreWhenItStarts) {
  const std::vector<std::string> AsMade = {
      "G p1 100,100", "D p1 100,200 Ana", "S p1 100,300 ink", "S p1 100,350 pen", "D p1 100,400 Bia",
      "G p2 100,100", "D p2 100,200 Cid", "S p2 100,300 map", "G p3 100,100",     "D p3 100,200 Duda",
      "S p3 100,300 cup", "S p3 100,350 jar", "S p3 100,400 mug"};
  const std::vector<std::string> AnaChanged = {
      "G p1 100,100", "D p1 100,200 Ana Luz", "S p1 100,300 cap", "G p2 100,100",     "D p2 100,200 Cid",
      "S p2 100,300 map", "G p3 100,100",     "D p3 100,200 Duda", "S p3 100,300 cup", "S p3 100,350 jar",
      "S p3 100,400 mug"};
  const std::vector<std::string> DudaChanged = {"G p1 100,100",     "D p1 100,200 Ana Luz", "S p1 100,300 cap",
                                                "G p2 100,100",     "D p2 100,200 Cid",     "S p2 100,300 map",
                                                "G p3 100,100",     "D p3 100,200 Dora"};
  const std::string ChangeAna =
      "UPDATE Customers SET Name = 'Ana Luz' WHERE Id = 1; DELETE FROM Customers WHERE Id = 2;"
      "DELETE FROM Orders WHERE CustId = 1; INSERT INTO Orders VALUES (1, 'cap')";
  const std::string ChangeDuda = "UPDATE Customers SET Name = 'Dora' WHERE Id = 4; DELETE FROM Orders WHERE CustId = 4";
  TProbe* Detail = ProbeOf(Report->BandOfType(rbDetail));
  const auto Name = Detail->Extra;
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    Customers->Close();
    Orders->Close();
    ASSERT_EQ(SqlWriteElsewhere(Db, "PRAGMA journal_mode = " + Journal +
                                        "; DELETE FROM Customers; DELETE FROM Orders;"
                                        "INSERT INTO Customers VALUES (1, 'Ana', 'BR'), (2, 'Bia', 'BR'), "
                                        "(3, 'Cid', 'PT'), (4, 'Duda', 'US');"
                                        "INSERT INTO Orders VALUES (1, 'pen'), (1, 'ink'), (3, 'map'), (4, 'cup'), "
                                        "(4, 'mug'), (4, 'jar')"),
              SQLITE_OK);
    Customers->Open();
    Orders->Open();
    Detail->Extra = Name;
    Log.clear();
    Report->Prepare();
    EXPECT_EQ(Log, AsMade);

    // Between two runs.
    ASSERT_EQ(SqlWriteElsewhere(Db, ChangeAna), SQLITE_OK);
    Log.clear();
    Report->Prepare();
    EXPECT_EQ(Log, AnaChanged);

    // During a run, after its first master: the run reads on as at its start. The rollback journal
    // keeps the writer out until the run ends; WAL lets it write.
    int Written = -1;
    Detail->Extra = [&] {
      if (Written == -1) Written = SqlWriteElsewhere(Db, ChangeDuda);
      return Name();
    };
    Log.clear();
    Report->Prepare();
    EXPECT_EQ(Log, AnaChanged);
    EXPECT_EQ(Written, Journal == "WAL" ? SQLITE_OK : SQLITE_BUSY);
    Detail->Extra = Name;
    if (Written != SQLITE_OK) ASSERT_EQ(SqlWriteElsewhere(Db, ChangeDuda), SQLITE_OK);
    Log.clear();
    Report->Prepare();
    EXPECT_EQ(Log, DudaChanged);
  }
}

// The application writes to the run's file from the run's events: it marks each customer printed
// (an update of the master's table), logs it (a post through a table of its own) and, at the first,
// adds an order of the last customer. Under the rollback journal as under WAL the writes go through
// at once and the run prints what it read when it started: the sub-detail query, opened again for
// each master after the writes, included.
TEST_F(LXEngineDataTest, TheApplicationsOwnWritesFromARunsEventsGoThrough) {
  const std::vector<std::string> AsMade = {
      "G p1 100,100", "D p1 100,200 Ana", "S p1 100,300 ink", "S p1 100,350 pen", "D p1 100,400 Bia",
      "G p2 100,100", "D p2 100,200 Cid", "S p2 100,300 map", "G p3 100,100",     "D p3 100,200 Duda",
      "S p3 100,300 cup", "S p3 100,350 jar", "S p3 100,400 mug"};
  Customers->Close();
  Orders->Close();
  SqlExec(Db, "ALTER TABLE Customers ADD COLUMN Printed INTEGER DEFAULT 0; CREATE TABLE PrintLog (Name TEXT)");
  TProbe* Detail = ProbeOf(Report->BandOfType(rbDetail));
  const auto Name = Detail->Extra;
  TQuery Mark(nullptr);
  Mark.SetDatabaseName(Db);
  Mark.SetSQLText("UPDATE Customers SET Printed = 1 WHERE Id = :id");
  TTable PrintLog(nullptr);
  PrintLog.SetDatabaseName(Db);
  PrintLog.SetTableName("PrintLog");
  TQuery AddOrder(nullptr);
  AddOrder.SetDatabaseName(Db);
  AddOrder.SetSQLText("INSERT INTO Orders VALUES (4, 'bag')");
  Detail->Extra = [&] {
    if (Customers->FieldByName("Id")->AsInteger() == 1) AddOrder.ExecSQL();
    Mark.ParamByName("id")->SetAsInteger(Customers->FieldByName("Id")->AsInteger());
    Mark.ExecSQL();
    PrintLog.Insert();
    PrintLog.FieldByName("Name")->SetAsString(Customers->FieldByName("Name")->AsString());
    PrintLog.Post();
    return Name();
  };
  for (const std::string Journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Journal);
    PrintLog.Close();
    Customers->Close();
    Orders->Close();
    SqlExec(Db, "PRAGMA journal_mode = " + Journal +
                    "; UPDATE Customers SET Printed = 0; DELETE FROM PrintLog; DELETE FROM Orders WHERE Item = 'bag'");
    Customers->Open();
    Orders->Open();
    PrintLog.Open();
    Log.clear();
    Report->Prepare();
    EXPECT_EQ(Log, AsMade);
    PrintLog.Close();
    TQuery Check(nullptr);
    Check.SetDatabaseName(Db);
    Check.SetSQLText("SELECT (SELECT count(*) FROM Customers WHERE Printed = 1) AS Marked, "
                     "(SELECT group_concat(Name, ',') FROM PrintLog) AS Logged, "
                     "(SELECT count(*) FROM Orders WHERE Item = 'bag') AS Added");
    Check.Open();
    EXPECT_EQ(Check.FieldByName("Marked")->AsInteger(), 4);
    EXPECT_EQ(Check.FieldByName("Logged")->AsString(), "Ana,Bia,Cid,Duda");
    EXPECT_EQ(Check.FieldByName("Added")->AsInteger(), 1);
  }
  Detail->Extra = Name;
}

TEST_F(LXEngineDataTest, AGroupedReportPrintsThroughTheCupsPdfQueue) {
  SetSystemPrintersEnabled(true);
  RefreshPrinters();
  std::string Token = UniqueJobTitle("MivoEngine");
  std::string VirtualPdf = TempFiles.Path(Token + ".pdf");
  std::shared_ptr<TVirtualPrinter> V;
  auto Names = InstalledPrinters();
  int Queue = -1;
  for (size_t I = 0; I < Names.size(); ++I)
    if (Names[I]->Name() == CupsPdfQueueName) Queue = static_cast<int>(I);
  if (Queue < 0) {
    std::printf("CUPS queue %s not reachable: printing on the virtual printer instead\n", CupsPdfQueueName);
    TVirtualPrinterConfig C;
    C.PixelsPerInchX = C.PixelsPerInchY = 72;
    C.OutputFile = VirtualPdf;
    V = Install("Virtual", C);
    Queue = static_cast<int>(InstalledPrinters().size()) - 1;
  }
  Report->PrinterSettings()->SetPrinterIndex(Queue);
  Report->SetReportTitle(Token);
  Report->PrintRun();
  EXPECT_TRUE(Report->Idle());
  EXPECT_TRUE(Report->Printers().empty());  // the run's printer is gone
  std::string Pdf = V ? VirtualPdf : WaitForCupsPdf(Token);
  ASSERT_FALSE(Pdf.empty()) << "no PDF from the CUPS queue";
  TempFiles.Adopt(Pdf);
  EXPECT_EQ(ReadPdfInfo(Pdf).Pages, 3);
}

// The report's own printer settings choose the paper tray: its OutputBin reaches the CUPS job.
TEST_F(LXEngineDataTest, TheReportsOutputBinChoosesTheTrayOfItsCupsJob) {
  SetSystemPrintersEnabled(true);
  std::string Ppd = TempFiles.Path("trays.ppd");
  std::ofstream(Ppd) << TrayPrinterPpd();
  TCupsTestQueue Trays("MivoReportTrays" + std::to_string(getpid()), Ppd);
  if (!Trays.Ok() || !Trays.Stop())
    GTEST_SKIP() << "no CUPS scheduler, or no rights to add a CUPS queue: the report's tray is not tested";
  RefreshPrinters();
  auto Names = InstalledPrinters();
  int Queue = -1;
  for (size_t I = 0; I < Names.size(); ++I)
    if (Names[I]->Name() == Trays.Name()) Queue = static_cast<int>(I);
  ASSERT_GE(Queue, 0);
  Report->PrinterSettings()->SetPrinterIndex(Queue);
  Report->PrinterSettings()->SetOutputBin(TLXBin::Envelope);
  std::string Token = UniqueJobTitle("MivoReportTray");
  Report->SetReportTitle(Token);
  Report->PrintRun();
  bool Found = false;
  EXPECT_EQ(CupsJobMediaSource(Token, &Found), "envelope");
  EXPECT_TRUE(Found);
}
