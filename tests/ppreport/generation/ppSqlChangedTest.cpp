// Pages reached alone after another program deleted rows under a report over SQLite: the states the
// pages were made from name records that are gone or moved. Whatever restore point meets such a
// state (the page's start, a child report going on over pages, a group or a region kept together),
// every page alone is the page as first read, or that page of a fresh run over the changed data, or
// the run stops with the print error: never another page's records under the page number.
#include <algorithm>
#include <random>

#include "ppreport/core/ppLanguage.h"
#include "ppreport/generation/ppMemo.h"
#include "ppreport/generation/ppRegion.h"
#include "ppreport/generation/ppSubRpt.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/ppreport/ppSqlPipeline.h"
#include "tests/SqlFile.h"

namespace reporttest {
namespace {

enum TChangedShape { csChild, csGroup, csRegion };
struct TChangedCase {
  const char* Name;
  TChangedShape Shape;
  int From, To;  // the rows deleted (ids)
};
void PrintTo(const TChangedCase& C, std::ostream* Out) { *Out << C.Name; }

using TPageTexts = std::vector<std::string>;

class SqlChanged : public ReportTest, public ::testing::WithParamInterface<TChangedCase> {
protected:
  void Exec(const std::string& Sql) { SqlExec(Path, Sql); }
  static std::string Series(int N, const std::string& Insert) {
    return "WITH RECURSIVE S(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM S WHERE I < " + std::to_string(N) + ") " +
           Insert;
  }

  // Header "H" and footer "F" of 10 mm on each page.
  void PageBands() {
    Report->CreateMissingBands();
    for (TppBand* B : {Report->GetHeaderBand(), Report->GetFooterBand()}) B->ChangeHeight(10 * mm);
    Label(Report->GetHeaderBand(), "H");
    Label(Report->GetFooterBand(), "F");
  }
  // Two sales, the first with 2,000 items (16 a page), the second with 30; a child report of the
  // items below the sale's name.
  void ChildShape() {
    Path = Temp.Path("items.db");
    Exec("CREATE TABLE Sales (Id INTEGER PRIMARY KEY, Name TEXT)");
    Exec("INSERT INTO Sales VALUES (1, 'n1'), (2, 'n2')");
    Exec("CREATE TABLE Items (Id INTEGER PRIMARY KEY, SaleId INTEGER, Item TEXT)");
    Exec(Series(2030, "INSERT INTO Items SELECT I, CASE WHEN I <= 2000 THEN 1 ELSE 2 END, "
                      "'i' || I FROM S"));
    Pipe = ppSqlPipeline(&Form, Path, "SalesPipe", "SELECT Id, Name FROM Sales ORDER BY Id");
    Report->SetDataPipeline(Pipe);
    TppDataSetPipeline* Items =
        ppSqlPipeline(&Form, Path, "ItemsPipe", "SELECT Id, SaleId, Item FROM Items ORDER BY SaleId, Id");
    Items->SetMasterDataPipeline(Pipe);
    Items->AddLink(Pipe, "Id", "SaleId");
    TppBand* Detail = Band<TppDetailBand>(10 * mm);
    Field<TppDBText>(Detail, "Name", 0);
    auto* S = new TppSubReport(&Form);
    S->SetBand(Detail);
    S->SetBounds(0, 5 * mm, 80 * mm, 5 * mm);
    S->CreateReport(Report);
    S->SetDataPipeline(Items);
    auto* Child = static_cast<TppBandedReport*>(S->Report());
    TppBand* Rows = Child->CreateBand(btDetail, 0);
    Rows->ChangeHeight(5 * mm);
    auto* T = new TppDBText(&Form);
    T->SetAutoSize(false);
    T->SetBounds(0, 0, 25 * mm, 5 * mm);
    T->SetBand(Rows);
    T->SetDataPipeline(Items);
    T->SetDataField("Item");
  }
  // 2,000 customers over a query, their region growing by two and three customers in turn.
  void Customers() {
    Path = Temp.Path("customers.db");
    Exec("CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT, Region INTEGER, Amount REAL, Note TEXT)");
    Exec(Series(2000, "INSERT INTO Customer SELECT I, 'c' || I, I * 2 / 5, I, "
                      "substr('one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                      "fifteen sixteen seventeen eighteen nineteen twenty ', 1, 30 * (I % 4)) FROM S"));
    Pipe = ppSqlPipeline(&Form, Path, "CustomersPipe",
                         "SELECT Id, Name, Region, Amount, Note FROM Customer ORDER BY Id");
    Report->SetDataPipeline(Pipe);
  }
  // A group on the region kept together: header, names, footer with the region's total.
  void GroupShape() {
    Customers();
    PageBands();
    Report->GetDetailBand()->ChangeHeight(10 * mm);
    Field<TppDBText>(Report->GetDetailBand(), "Name", 0);
    RegionGroup()->SetKeepTogether(true);
  }
  // A region kept together in a growing detail band: the name and a note of none to four lines.
  void RegionShape() {
    Customers();
    PageBands();
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(10 * mm);
    Detail->SetPrintHeight(phDynamic);
    auto* R = new TppRegion(&Form);
    R->SetBounds(0, 0, 80 * mm, 10 * mm);
    R->SetBand(Detail);
    R->SetKeepTogether(true);
    R->AddObject(Field<TppDBText>(Detail, "Name", 0));
    auto* M = Field<TppDBMemo>(Detail, "Note", 0);
    M->SetBounds(0, 5 * mm, 30 * mm, 5 * mm);
    M->SetStretch(true);
    R->AddObject(M);
  }

  // Every text of a page, the lines of wrapped texts included.
  static TPageTexts TextsOf(const TppPage& P) {
    TPageTexts L;
    for (int I = 0; I < P.GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(P.GetDrawCommand(I))) {
        L.push_back(C->Text());
        if (C->WrappedText())
          for (int W = 0; W < C->WrappedText()->Count(); ++W) L.push_back(C->WrappedText()->Get(W));
      }
    return L;
  }
  std::map<int, TPageTexts> AllPages() const {
    std::map<int, TPageTexts> M;
    for (auto& [No, P] : Device->Pages) M[No] = TextsOf(*P);
    return M;
  }

  // Another program deletes the rows: the report's selects are closed meanwhile (an open select
  // keeps writers out) and opened again, as a preview that waits for the user would.
  void DeleteRows(int From, int To) {
    std::vector<TDataSet*> Open;
    for (int I = 0; I < Form.ComponentCount(); ++I)
      if (auto* Q = dynamic_cast<TQuery*>(Form.Components(I)); Q && Q->Active()) {
        Open.push_back(Q);
        Q->Close();
      }
    const std::string Table = GetParam().Shape == csChild ? "Items" : "Customer";
    Exec("DELETE FROM " + Table + " WHERE Id BETWEEN " + std::to_string(From) + " AND " + std::to_string(To));
    for (TDataSet* D : Open) D->Open();
  }
};

TEST_P(SqlChanged, EveryPageAloneIsAsFirstReadOrAsAFreshRun) {
  const TChangedCase& C = GetParam();
  switch (C.Shape) {
    case csChild: ChildShape(); break;
    case csGroup: GroupShape(); break;
    case csRegion: RegionShape(); break;
  }
  Report->OutlineSettings()->SetEnabled(false);
  Run();
  const std::map<int, TPageTexts> First = AllPages();
  const int Count = static_cast<int>(First.size());
  ASSERT_GT(Count, 100);
  DeleteRows(C.From, C.To);

  // Each page alone, in an order that reaches pages past the deleted rows before those near them.
  std::vector<int> Order;
  for (int No = 1; No <= Count; ++No) Order.push_back(No);
  std::shuffle(Order.begin(), Order.end(), std::mt19937(11));
  struct TAlone {
    int No = 0;  // the page that came, 0: none
    TPageTexts Texts;
    std::string Error;
  };
  std::map<int, TAlone> Alone;
  for (int No : Order) {
    TAlone& A = Alone[No];
    try {
      PrintAlone(No);
    } catch (const EPrintError& E) {
      A.Error = E.what();
      continue;
    }
    if (Device->Pages.size() == 1) {
      A.No = Device->Pages.begin()->first;
      A.Texts = TextsOf(*Device->Pages.begin()->second);
    }
  }

  Run();
  const std::map<int, TPageTexts> Fresh = AllPages();
  const int FreshCount = static_cast<int>(Fresh.size());
  ASSERT_LE(FreshCount, Count);
  int AsFresh = 0, Wrong = 0;
  for (auto& [No, A] : Alone) {
    SCOPED_TRACE("page " + std::to_string(No));
    if (!A.Error.empty()) {
      // Allowed, and told in the program's language; not met here: the data changed once, before
      // any page was asked for, so going back always finds a page whose states hold.
      EXPECT_EQ(0u, A.Error.find(LanguageString(1023))) << A.Error;
      ADD_FAILURE() << A.Error;
    } else if (A.No == No && A.Texts == First.at(No)) {
      continue;
    } else if ((A.No == No && No <= FreshCount) || (No > FreshCount && A.No == FreshCount)) {
      // That page of the fresh run; asked past the end of the changed data, its last page.
      if (A.Texts == Fresh.at(A.No)) {
        ++AsFresh;
        continue;
      }
      ADD_FAILURE() << "page " << A.No << ": " << testing::PrintToString(A.Texts)
                    << "\nas first read: " << testing::PrintToString(First.at(No))
                    << "\nin a fresh run: " << testing::PrintToString(Fresh.at(A.No));
    } else {
      ADD_FAILURE() << "page " << A.No << " came";
    }
    if (++Wrong == 3) break;
  }
  // The pages past the deleted rows come from the data as it is now.
  EXPECT_GT(AsFresh, Count / 4);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SqlChanged,
                         ::testing::Values(TChangedCase{"ChildFewRows", csChild, 1000, 1010},
                                           TChangedCase{"ChildMoreThanAWindow", csChild, 600, 1799},
                                           TChangedCase{"GroupFewRows", csGroup, 800, 810},
                                           TChangedCase{"GroupMoreThanAWindow", csGroup, 300, 1399},
                                           TChangedCase{"RegionFewRows", csRegion, 800, 810},
                                           TChangedCase{"RegionMoreThanAWindow", csRegion, 300, 1399}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace reporttest
