// Pages made again alone over a SQLite query of a few thousand rows: a query holds only a window of
// its records, so a page alone reaches its records through bookmarks far from what the query holds.
// Every page, in any order, must be that page of the full run, record for record.
#include <algorithm>
#include <random>

#include "ppreport/generation/ppGenConsts.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/ppreport/ppSqlPipeline.h"
#include "tests/SqlFile.h"

namespace reporttest {
namespace {

enum TSqlCaseFlag : unsigned {
  scGroups = 1, scKeepTogether = 2, scMasterDetail = 4, scColumns = 8, scOpenFirst = 16, scTwoPass = 32
};
struct TSqlCase {
  const char* Name;
  unsigned Flags;
};
void PrintTo(const TSqlCase& C, std::ostream* Out) { *Out << C.Name; }

constexpr int Rows = 3000;

// A pipeline over a query that refuses its bookmarks while Refuse says so: that many more, or all
// of them (-1).
class TRefusingPipeline : public TppDataSetPipeline {
public:
  using TppDataSetPipeline::TppDataSetPipeline;
  int Refuse = 0;
  bool GotoBookmark(TppBookmark Bookmark) override {
    if (Refuse == 0) return TppDataSetPipeline::GotoBookmark(Bookmark);
    if (Refuse > 0) --Refuse;
    return false;
  }
};
constexpr const char* CustomerSql = "SELECT Id, Name, Region, Amount, Note FROM Customer ORDER BY Id";

// Header "H", footer "F", a detail band with the customer's name (or, master/detail, the customer
// heading its orders), 10 mm each: six bands a page.
class SqlReport : public ReportTest {
protected:
  // Customers 1..Rows in regions of three (a group of them fits a page, or goes to the next one
  // whole when kept together), each with Id % 3 orders (indexed by customer); a note the report
  // does not print.
  void MakeTables() {
    Path = Temp.Path("customers.db");
    const std::string N = std::to_string(Rows);
    for (const std::string& Sql :
         {std::string("CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT, Region INTEGER, Amount REAL, Note TEXT)"),
          "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + N +
              ") INSERT INTO Customer SELECT I, 'c' || I, (I - 1) / 3, I, '' FROM S",
          std::string("CREATE TABLE Orders (CustId INTEGER, Item TEXT)"),
          std::string("CREATE INDEX OrdersByCustomer ON Orders (CustId, Item)"),
          "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + N +
              ") INSERT INTO Orders SELECT I, 'o' || I || '.' || K FROM S, (SELECT 1 AS K UNION ALL SELECT 2) "
              "WHERE K <= I % 3"})
      Exec(Sql);
  }
  void Exec(const std::string& Sql) { SqlExec(Path, Sql); }

  // The report, its full run kept in Full.
  void Build(unsigned Flags) {
    MakeTables();
    auto* Data = new TQuery(&Form);
    Data->SetDatabaseName(Path);
    Data->SetSQLText(CustomerSql);
    Pipe = Refusing = new TRefusingPipeline(&Form);
    Pipe->SetName("Customers");
    Pipe->SetUserName("Customers");
    Pipe->SetDataSet(Data);
    Report->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand()}) B->ChangeHeight(10 * mm);
    Label(Report->GetHeaderBand(), "H");
    Label(Report->GetFooterBand(), "F");
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(10 * mm);
    if (Flags & scMasterDetail) {
      TppDataSetPipeline* Orders =
          ppSqlPipeline(&Form, Path, "Orders", "SELECT CustId, Item FROM Orders ORDER BY CustId, Item");
      Orders->SetUserName("Orders");
      ASSERT_NE(nullptr, Orders->AddLink(Pipe, "Id", "CustId"));
      Orders->SetSkipWhenNoRecords(false);
      Detail->SetDataPipeline(Orders);
      Field<TppDBText>(Detail, "Item", 0)->SetDataPipeline(Orders);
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
    if (Flags & scGroups) RegionGroup()->SetKeepTogether(Flags & scKeepTogether);
    if (Flags & scColumns) Report->SetColumns(2);
    Report->SetPassSetting(Flags & scTwoPass ? psTwoPass : psOnePass);
    // The outline grows with the run: a page made again carries the tree as far as it has grown.
    Report->OutlineSettings()->SetEnabled(false);
    if (Flags & scOpenFirst) Pipe->DataSet()->Open();
    Run();
    Count = PageCount();
    Full = std::move(Device->Pages);
  }

  // Page No alone, checked against the full run; false when it differs.
  bool Alone(int No) {
    PrintAlone(No);
    if (Device->Pages.size() != 1 || !Device->Pages.contains(No)) {
      ADD_FAILURE() << "page " << No << " alone did not come";
      return false;
    }
    if (Texts(No) != FullTexts(No)) {
      ADD_FAILURE() << "page " << No << " alone: " << testing::PrintToString(Texts(No))
                    << "\nin the full run: " << testing::PrintToString(FullTexts(No));
      return false;
    }
    std::string Why;
    // One pass counts as it goes: the page count is the full run's on its last page only.
    const bool Counts = Report->PassSetting() == psTwoPass || No == Count;
    const bool Same = enginetest::SamePage(*Full.at(No), *Device->Pages.at(No), Counts, &Why);
    EXPECT_TRUE(Same) << "page " << No << ": " << Why;
    return Same;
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
  TRefusingPipeline* Refusing = nullptr;
};

class SqlPages : public SqlReport, public ::testing::WithParamInterface<TSqlCase> {
protected:
  void SetUp() override {
    SqlReport::SetUp();
    Build(GetParam().Flags);
  }
};

TEST_P(SqlPages, EveryPageAloneInAnyOrderIsThePageOfTheFullRun) {
  ASSERT_GT(Count, 100);
  std::vector<int> Order;
  for (int No = 1; No <= Count; ++No) Order.push_back(No);
  std::shuffle(Order.begin(), Order.end(), std::mt19937(7));
  int Wrong = 0;
  for (int No : Order)
    if (!Alone(No) && ++Wrong == 3) break;
  EXPECT_EQ(0, Wrong);
}

INSTANTIATE_TEST_SUITE_P(Reports, SqlPages,
                         ::testing::Values(TSqlCase{"List", 0}, TSqlCase{"ListOpenedFirst", scOpenFirst},
                                           TSqlCase{"GroupsKeptTogether", scGroups | scKeepTogether},
                                           TSqlCase{"GroupsTwoPasses", scGroups | scTwoPass},
                                           TSqlCase{"MasterDetail", scMasterDetail},
                                           TSqlCase{"TwoColumns", scGroups | scColumns}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The query read anew between requests (closed and opened again, or its select written otherwise):
// the pages made from the earlier reading are not gone on from, even where its records read alike.
// The page asked for is made as a fresh run makes it (from the first page, the first pass made again
// first), once; then every page, in any order, is the page of the full run, and made once.
class SqlRefused : public SqlReport, public ::testing::WithParamInterface<TppPassSettingType> {};

TEST_P(SqlRefused, AfterANewReadingThePagesAreMadeAgainFromTheFirstOnce) {
  Build(GetParam() == psTwoPass ? scGroups | scTwoPass : unsigned(scGroups));
  const bool TwoPass = GetParam() == psTwoPass;
  int Started = 0;
  Report->OnStartPage = [&](TObject*) { ++Started; };
  auto* Query = static_cast<TQuery*>(Pipe->DataSet());
  struct TChange {
    const char* What;
    std::function<void()> Change;
    int Page;  // the page asked for first
  };
  // Customers 1201-1300 are those of pages 400-433.
  const TChange Changes[] = {
      {"rows changed in a column the report does not print",
       [&] {
         Query->Close();  // an open select keeps writers out
         Exec("UPDATE Customer SET Note = 'changed' WHERE Id BETWEEN 1201 AND 1300");
         Query->Open();
       },
       420},
      {"the select written otherwise", [&] { Query->SetSQLText(std::string(CustomerSql) + " -- again"); Query->Open(); },
       120},
  };
  for (const TChange& C : Changes) {
    SCOPED_TRACE(C.What);
    C.Change();
    Started = 0;
    ASSERT_TRUE(Alone(C.Page));
    EXPECT_EQ(TwoPass ? Count + 1 : C.Page, Started);
    // One pass made the pages up to the one asked for: a page past them is reached through those
    // between, each made once.
    int Made = TwoPass ? Count : C.Page;
    for (int No : {C.Page, C.Page - 1, 2, C.Page + 40, C.Page + 1, Count, C.Page + 7}) {
      Started = 0;
      ASSERT_TRUE(Alone(No));
      EXPECT_EQ(No > Made ? No - Made : 1, Started) << No;
      Made = std::max(Made, No);
    }
  }
  // Every page after the select changed once more: as a fresh run, each page made once (twice over
  // two passes, the first pass counting them).
  Query->SetSQLText(std::string(CustomerSql) + " -- once more");
  Query->Open();
  Started = 0;
  Device->Pages.clear();
  Device->Reset();
  TppPageRequest R;
  R.SetPageSetting(psAll);
  Device->SetPageRequest(&R);
  Report->PrintToDevices();
  ASSERT_EQ(static_cast<size_t>(Count), Device->Pages.size());
  for (int No = 1; No <= Count; ++No) ASSERT_EQ(FullTexts(No), Texts(No)) << "page " << No;
  EXPECT_EQ(TwoPass ? 2 * Count : Count, Started);
}

INSTANTIATE_TEST_SUITE_P(Passes, SqlRefused, ::testing::Values(psOnePass, psTwoPass));

// A page list after the query was read anew: its pages are made again from the first, in order,
// and every page is the page of the full run.
TEST_F(SqlReport, APageListGoesBackForEachPageWhoseStateIsRefused) {
  Build(scGroups);
  auto* Query = static_cast<TQuery*>(Pipe->DataSet());
  Query->Close();  // customers 1201-1300 (pages 400-433) read otherwise in a column not printed
  Exec("UPDATE Customer SET Note = 'changed' WHERE Id BETWEEN 1201 AND 1300");
  Query->Open();
  Device->Pages.clear();
  Device->Order.clear();
  Device->Reset();
  TppPageRequest R;
  R.SetPageSetting(psPageList);
  TStringList List;
  for (const char* No : {"420", "410", "430", "425"}) List.Add(No);
  R.SetPageList(&List);
  Device->SetPageRequest(&R);
  Report->PrintToDevices();
  ASSERT_EQ((std::vector<int>{410, 420, 425, 430}), Device->Order);  // served in order
  for (int No : Device->Order) EXPECT_EQ(FullTexts(No), Texts(No)) << "page " << No;
}

// A pipeline that refuses the state it was just given back is never gone on from: the request
// ends in a print error and no page; the report serves pages again once the pipeline takes them.
TEST_F(SqlReport, ARunWhosePipelineRefusesEveryStateStopsWithAnError) {
  Build(0);
  Refusing->Refuse = -1;
  try {
    PrintAlone(120);
    ADD_FAILURE() << "no error";
  } catch (const EPrintError& E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find(SppDataChangedUnderRun)) << E.what();
  }
  EXPECT_TRUE(Device->Pages.empty());
  Refusing->Refuse = 0;
  EXPECT_TRUE(Alone(120));
  EXPECT_TRUE(Alone(7));
}

// A restore point within a page, a group kept together, whose state the pipeline refuses: the page
// is given up and made again from the page before it, as in the full run. Refused at every page
// on the way back, down to the first, the run stops with the print error and no page.
TEST_F(SqlReport, AKeepTogetherPointRefusedMakesThePageAgainFromFurtherBack) {
  Build(scGroups | scKeepTogether);
  constexpr int Wanted = 30;
  int Started = 0;
  bool Armed = false, EveryPage = false;
  // Armed once the page has started (its own start restored): the refusal meets the restore point.
  Report->OnStartPage = [&](TObject*) {
    ++Started;
    if (EveryPage || (Report->AbsolutePageNo() == Wanted && !Armed)) {
      Armed = true;
      Refusing->Refuse = 1;
    }
  };
  ASSERT_TRUE(Alone(Wanted));
  EXPECT_EQ(0, Refusing->Refuse);
  EXPECT_EQ(3, Started) << "page " << Wanted << ", then " << Wanted - 1 << " and " << Wanted << " again";

  EveryPage = true;
  try {
    PrintAlone(Wanted);
    ADD_FAILURE() << "no error";
  } catch (const EPrintError& E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find(SppDataChangedUnderRun)) << E.what();
  }
  EXPECT_TRUE(Device->Pages.empty());
  EveryPage = false;
  Refusing->Refuse = 0;
  EXPECT_TRUE(Alone(Wanted));
}

}  // namespace
}  // namespace reporttest
