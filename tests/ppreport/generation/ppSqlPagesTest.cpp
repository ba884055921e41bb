// Pages made again alone over a SQLite query of a few thousand rows: a query holds only a window of
// its records, so a page alone reaches its records through bookmarks far from what the query holds.
// Every page, in any order, must be that page of the full run, record for record.
#include <algorithm>
#include <random>

#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/ppreport/ppSqlPipeline.h"

namespace reporttest {
namespace {

enum TSqlCaseFlag : unsigned { scGroups = 1, scKeepTogether = 2, scMasterDetail = 4, scColumns = 8, scOpenFirst = 16 };
struct TSqlCase {
  const char* Name;
  unsigned Flags;
};
void PrintTo(const TSqlCase& C, std::ostream* Out) { *Out << C.Name; }

constexpr int Rows = 3000;

class SqlPages : public ReportTest, public ::testing::WithParamInterface<TSqlCase> {
protected:
  bool Has(unsigned Flag) const { return GetParam().Flags & Flag; }

  // Customers 1..Rows in regions of three (a group of them fits a page, or goes to the next one
  // whole when kept together), each with Id % 3 orders.
  void MakeTables() {
    Path = Temp.Path("customers.db");
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    const std::string N = std::to_string(Rows);
    for (const std::string& Sql :
         {std::string("CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT, Region INTEGER, Amount REAL)"),
          "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + N +
              ") INSERT INTO Customer SELECT I, 'c' || I, (I - 1) / 3, I FROM S",
          std::string("CREATE TABLE Orders (CustId INTEGER, Item TEXT)"),
          "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + N +
              ") INSERT INTO Orders SELECT I, 'o' || I || '.' || K FROM S, (SELECT 1 AS K UNION ALL SELECT 2) "
              "WHERE K <= I % 3"}) {
      Q.SetSQLText(Sql);
      Q.ExecSQL();
    }
  }

  void SetUp() override {
    ReportTest::SetUp();
    MakeTables();
    Pipe = ppSqlPipeline(&Form, Path, "Customers", "SELECT Id, Name, Region, Amount FROM Customer ORDER BY Id");
    Pipe->SetUserName("Customers");
    Report->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand()}) B->ChangeHeight(10 * mm);
    Label(Report->GetHeaderBand(), "H");
    Label(Report->GetFooterBand(), "F");
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(10 * mm);
    if (Has(scMasterDetail)) {
      TppDataSetPipeline* Orders =
          ppSqlPipeline(&Form, Path, "Orders", "SELECT CustId, Item FROM Orders ORDER BY CustId, Item");
      Orders->SetUserName("Orders");
      ASSERT_NE(nullptr, Orders->AddLink(Pipe, "Id", "CustId"));
      Orders->SetSkipWhenNoRecords(false);
      Detail->SetDataPipeline(Orders);
      Field<TppDBText>(Detail, "Item", 0)->SetDataPipeline(Orders);
      // The customer heads its orders.
      auto* G = new TppGroup(&Form);
      G->SetReport(Report);
      G->SetBreakName("Id");
      G->SetDataPipeline(Pipe);
      Report->CreateMissingBands();
      Report->GetGroupHeaderBand(0)->ChangeHeight(10 * mm);
      Field<TppDBText>(Report->GetGroupHeaderBand(0), "Name", 0);
    } else {
      Field<TppDBText>(Detail, "Name", 0);
    }
    if (Has(scGroups)) {
      TppGroup* G = RegionGroup();
      G->SetKeepTogether(Has(scKeepTogether));
    }
    if (Has(scColumns)) Report->SetColumns(2);
    // The outline grows with the run: a page made again carries the tree as far as it has grown.
    Report->OutlineSettings()->SetEnabled(false);
    if (Has(scOpenFirst)) Pipe->DataSet()->Open();
    Run();
    Count = PageCount();
    Full = std::move(Device->Pages);
  }

  std::vector<std::string> FullTexts(int No) const {
    std::vector<std::string> L;
    const TppPage& P = *Full.at(No);
    for (int I = 0; I < P.GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(P.GetDrawCommand(I))) L.push_back(C->Text());
    return L;
  }

  std::map<int, std::unique_ptr<TppPage>> Full;
  int Count = 0;
};

TEST_P(SqlPages, EveryPageAloneInAnyOrderIsThePageOfTheFullRun) {
  ASSERT_GT(Count, 100);
  std::vector<int> Order;
  for (int No = 1; No <= Count; ++No) Order.push_back(No);
  std::shuffle(Order.begin(), Order.end(), std::mt19937(7));
  int Wrong = 0;
  for (int No : Order) {
    Device->Pages.clear();
    Device->Reset();
    TppPageRequest R;
    R.SetPageSetting(psSinglePage);
    R.SetPageRequested(No);
    Device->SetPageRequest(&R);
    Report->PrintToDevices();
    ASSERT_EQ(1u, Device->Pages.size()) << No;
    if (Texts(No) != FullTexts(No)) {
      if (++Wrong <= 3) ADD_FAILURE() << "page " << No << " alone: " << testing::PrintToString(Texts(No))
                                      << "\nin the full run: " << testing::PrintToString(FullTexts(No));
      continue;
    }
    std::string Why;
    EXPECT_TRUE(enginetest::SamePage(*Full.at(No), *Device->Pages.at(No), No == Count, &Why)) << "page " << No << ": " << Why;
  }
  EXPECT_EQ(0, Wrong) << "of " << Count << " pages";
}

INSTANTIATE_TEST_SUITE_P(Reports, SqlPages,
                         ::testing::Values(TSqlCase{"List", 0}, TSqlCase{"ListOpenedFirst", scOpenFirst},
                                           TSqlCase{"GroupsKeptTogether", scGroups | scKeepTogether},
                                           TSqlCase{"MasterDetail", scMasterDetail},
                                           TSqlCase{"TwoColumns", scGroups | scColumns}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace reporttest
