// Sub-reports: a child report inside a master band over several pages with its own totals, a fixed
// area, a section of pages with their own setup, single pages generated again alike, drill-down
// instances, and the component's settings.
#include <algorithm>
#include <tuple>

#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppSubRpt.h"
#if __has_include("ppreport/generation/ppRegion.h")
#include "ppreport/generation/ppRegion.h"
#endif
#include "tests/ppreport/generation/ppReportTestSupport.h"

namespace reporttest {
namespace {

// The report of ReportTest over "Sales", with a second table "Items" (Id, SaleId, Item, Qty): the
// items of each sale, linked to the sales pipeline when asked.
class SubReportTest : public ReportTest {
protected:
  TppDataSetPipeline* Items = nullptr;

  // Sales "n1".."nN" (one a count), each with Counts[i] items "i<sale>.<k>" of quantity k.
  void Data(const std::vector<int>& Counts, bool Linked = true) {
    Table(std::string(Counts.size(), 'a'));
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText("CREATE TABLE Items (Id INTEGER, SaleId INTEGER, Item TEXT, Qty INTEGER)");
    Q.ExecSQL();
    int Id = 0;
    for (size_t S = 0; S < Counts.size(); ++S)
      for (int K = 1; K <= Counts[S]; ++K) {
        Q.SetSQLText("INSERT INTO Items VALUES (" + std::to_string(++Id) + ", " + std::to_string(S + 1) + ", 'i" +
                     std::to_string(S + 1) + "." + std::to_string(K) + "', " + std::to_string(K) + ")");
        Q.ExecSQL();
      }
    auto* Set = new TQuery(&Form);
    Set->SetDatabaseName(Path);
    Set->SetSQLText("SELECT Id, SaleId, Item, Qty FROM Items ORDER BY SaleId, Id");
    Items = new TppDataSetPipeline(&Form);
    Items->SetName("ItemsPipe");
    Items->SetUserName("Items");
    Items->SetDataSet(Set);
    if (Linked) {
      Items->SetMasterDataPipeline(Pipe);
      Items->AddLink(Pipe, "Id", "SaleId");
    }
  }

  // The master detail band: the sale's name at the top, then a sub-report at Top.
  TppSubReport* MasterWithSub(int32_t Top, int32_t Height = 5 * mm) {
    TppBand* Detail = Band<TppDetailBand>(Top);
    Field<TppDBText>(Detail, "Name", 0);
    auto* S = new TppSubReport(&Form);
    S->SetBand(Detail);
    S->SetBounds(0, Top, 80 * mm, Height);
    S->CreateReport(Report);
    S->SetDataPipeline(Items);
    return S;
  }
  // A band of kind K on the child report with a text of Field (a label when Field is empty).
  TppBand* ChildBand(TppSubReport* S, TppBandType K, const std::string& Field, int32_t Height = 5 * mm) {
    auto* Child = static_cast<TppBandedReport*>(S->Report());
    TppBand* B = Child->CreateBand(K, 0);
    B->ChangeHeight(Height);
    if (!Field.empty()) ItemText<TppDBText>(B, Field);
    return B;
  }
  template <class T>
  T* ItemText(TppBand* B, const std::string& Name, int32_t Left = 0) {
    auto* C = new T(&Form);
    C->SetAutoSize(false);
    C->SetBounds(Left, 0, 25 * mm, 5 * mm);
    C->SetBand(B);
    C->SetDataPipeline(Items);
    C->SetDataField(Name);
    return C;
  }
  // The child's texts on a page (those of the given band kind's objects), in drawing order.
  TTexts TextsOfBand(int No, const TppBand* B) const {
    TTexts T;
    auto It = Device->Pages.find(No);
    if (It == Device->Pages.end()) return T;
    for (int I = 0; I < It->second->GetDrawCommandCount(); ++I)
      if (auto* C = dynamic_cast<TppDrawText*>(It->second->GetDrawCommand(I))) {
        auto* Made = dynamic_cast<TppComponent*>(C->Component());
        if (Made && Made->Band() == B) T.emplace_back(C->Text(), C->Top() / mm);
      }
    return T;
  }
  // Every page generated again alone equals the page of the full run.
  void ExpectSinglePagesAlike() {
    // The outline of a page generated alone is the outline's own matter: the pages are compared
    // without it.
    Report->OutlineSettings()->SetEnabled(false);
    Run();
    std::map<int, std::unique_ptr<TppPage>> First;
    for (auto& [No, P] : Device->Pages) {
      First[No] = std::make_unique<TppPage>(nullptr);
      First[No]->Assign(P.get());
    }
    ASSERT_FALSE(First.empty());
    for (auto It = First.rbegin(); It != First.rend(); ++It) {
      const int No = It->first;
      RequestAlone(No);
      ASSERT_EQ(1u, Device->Pages.count(No)) << No;
      std::string Why;
      EXPECT_TRUE(enginetest::SamePage(*It->second, *Device->Pages[No], false, &Why)) << "page " << No << ": " << Why;
    }
  }
  static TTexts Rows(int Sale, int From, int To, int Top) {
    TTexts T;
    for (int K = From; K <= To; ++K, Top += 5) T.emplace_back("i" + std::to_string(Sale) + "." + std::to_string(K), Top);
    return T;
  }
};

// A sale with 36 items: 15 rows fit below the name on page 1, 16 on page 2, the rest and the
// total on page 3; the next sale's items and total follow there, totalled on their own.
TEST_F(SubReportTest, ChildSpansThreePagesInsideTheMasterBandWithItsOwnTotals) {
  Data({36, 3});
  TppSubReport* S = MasterWithSub(5 * mm);
  ChildBand(S, btTitle, "", 0);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  TppBand* Summary = ChildBand(S, btSummary, "");
  ItemText<TppDBCalc>(Summary, "Qty", 30 * mm);
  Run();
  ASSERT_EQ(3, PageCount());
  EXPECT_EQ(Rows(1, 1, 15, 15), TextsOfBand(1, Rows_));
  EXPECT_EQ(Rows(1, 16, 31, 10), TextsOfBand(2, Rows_));
  TTexts Third = Rows(1, 32, 36, 10);
  const TTexts Second = Rows(2, 1, 3, 45);
  Third.insert(Third.end(), Second.begin(), Second.end());
  EXPECT_EQ(Third, TextsOfBand(3, Rows_));
  // 1 + ... + 36 = 666 under the first sale's rows; 1 + 2 + 3 under the second's.
  EXPECT_EQ((TTexts{{"666", 35}, {"6", 60}}), TextsOfBand(3, Summary));
  EXPECT_EQ((TTexts{{"n1", 10}}), TextsOfBand(1, Report->GetDetailBand()));
  EXPECT_EQ((TTexts{{"n2", 40}}), TextsOfBand(3, Report->GetDetailBand()));
  EXPECT_EQ(2, S->Count());
}

TEST_F(SubReportTest, SinglePagesGenerateAgainAsInTheFullRun) {
  Data({36, 3, 20});
  TppSubReport* S = MasterWithSub(5 * mm);
  ChildBand(S, btDetail, "Item");
  ItemText<TppDBCalc>(ChildBand(S, btSummary, ""), "Qty", 30 * mm);
  ExpectSinglePagesAlike();
}

// A fixed area of 20 mm holds four rows; the rest of the sale's items are cut off, and an area
// that no longer fits below its sale's name goes whole to the top of the next page.
TEST_F(SubReportTest, FixedAreaCutsWhatDoesNotFitAndMovesWholeToTheNextPage) {
  Data({12, 2, 5, 1});
  TppSubReport* S = MasterWithSub(5 * mm, 20 * mm);
  S->SetPrintBehavior(pbFixed);
  EXPECT_FALSE(S->Stretch());
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  Run();
  ASSERT_EQ(2, PageCount());
  // Bands of 25 mm: three on the 80 mm of page 1; the fourth name fits there, its area does not.
  TTexts First = Rows(1, 1, 4, 15);
  for (const TTexts& More : {Rows(2, 1, 2, 40), Rows(3, 1, 4, 65)}) First.insert(First.end(), More.begin(), More.end());
  EXPECT_EQ(First, TextsOfBand(1, Rows_));
  EXPECT_EQ((TTexts{{"n1", 10}, {"n2", 35}, {"n3", 60}, {"n4", 85}}), TextsOfBand(1, Report->GetDetailBand()));
  EXPECT_EQ(Rows(4, 1, 1, 10), TextsOfBand(2, Rows_));
  ExpectSinglePagesAlike();
}

// With TraverseAllData the fixed area prints all of the data in slices of its own height.
TEST_F(SubReportTest, FixedAreaTraversingAllDataGoesOnInSlices) {
  Data({10}, false);
  TppSubReport* S = MasterWithSub(5 * mm, 20 * mm);
  S->SetPrintBehavior(pbFixed);
  S->SetTraverseAllData(true);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  Run();
  ASSERT_EQ(3, PageCount());
  EXPECT_EQ(Rows(1, 1, 4, 15), TextsOfBand(1, Rows_));
  EXPECT_EQ(Rows(1, 5, 8, 10), TextsOfBand(2, Rows_));
  EXPECT_EQ(Rows(1, 9, 10, 10), TextsOfBand(3, Rows_));
}

// A section on the summary band: the sales fill page 1, the section's own pages (150 x 100 mm,
// numbered from 1) follow, and the report's pages go on after it.
TEST_F(SubReportTest, SectionPrintsWholePagesWithItsOwnPageSetup) {
  Data({20}, false);
  Band<TppDetailBand>(10 * mm);
  Field<TppDBText>(Report->GetDetailBand(), "Name", 0);
  TppBand* Summary = Band<TppSummaryBand>(5 * mm);
  auto* S = new TppSubReport(&Form);
  S->SetBand(Summary);
  S->SetBounds(0, 0, 80 * mm, 5 * mm);
  S->CreateReport(Report);
  S->SetDataPipeline(Items);
  S->SetPrintBehavior(pbSection);
  EXPECT_FALSE(S->Stretch());
  S->SetParentPrinterSetup(false);
  TppPrinterSetup* Own = S->Report()->PrinterSetup();
  Own->SetPaperWidth(150 * mm);
  Own->SetPaperHeight(100 * mm);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  Run();
  ASSERT_EQ(3, PageCount());
  EXPECT_EQ((TTexts{{"n1", 10}}), TextsOfBand(1, Report->GetDetailBand()));
  EXPECT_EQ(100 * mm, Device->Pages[1]->PageDef()->mmWidth());
  EXPECT_EQ(Rows(1, 1, 16, 10), TextsOfBand(2, Rows_));
  EXPECT_EQ(Rows(1, 17, 20, 10), TextsOfBand(3, Rows_));
  for (int P : {2, 3}) {
    EXPECT_EQ(150 * mm, Device->Pages[P]->PageDef()->mmWidth()) << P;
    EXPECT_EQ(P - 1, Device->Pages[P]->PageNo()) << P;
  }
  // Numbered in the document's sequence instead.
  S->SetResetPageNo(false);
  Run();
  ASSERT_EQ(3, PageCount());
  for (int P : {1, 2, 3}) EXPECT_EQ(P, Device->Pages[P]->PageNo()) << P;
  EXPECT_EQ(Rows(1, 17, 20, 10), TextsOfBand(3, Rows_));
  ExpectSinglePagesAlike();
}

// Kept together, a child that does not fit below what the page holds starts whole on the next.
TEST_F(SubReportTest, KeptTogetherChildStartsWholeOnTheNextPage) {
  Data({2, 14});
  TppSubReport* S = MasterWithSub(5 * mm);
  S->SetKeepTogether(true);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  Run();
  ASSERT_EQ(2, PageCount());
  EXPECT_EQ(Rows(1, 1, 2, 15), TextsOfBand(1, Rows_));
  EXPECT_EQ(Rows(2, 1, 14, 10), TextsOfBand(2, Rows_));
  ExpectSinglePagesAlike();
}

// A title of Title above one sale's 10 mm band: its name, and 5 mm below it a sub-report (a fixed
// one 20 mm high) over three items. With the title at 75 mm the area begins exactly at the page's
// foot; a thousandth of a millimetre less leaves it a sliver, 76 mm pushes the name down too. The
// report runs to its end and each item prints once, going on at the top of the next page.
struct TFootCase {
  TppPrintBehaviorType Kind;
  bool TraverseAll;
  int32_t Title;
};

class AtFoot : public SubReportTest {
protected:
  using TPlaced = std::vector<std::tuple<int, std::string, int32_t>>;  // page, text, top in mm
  // Every text of the bands given, over all pages, sorted.
  TPlaced Placed(std::initializer_list<const TppBand*> Bands) const {
    TPlaced Got;
    for (const auto& [No, P] : Device->Pages)
      for (const TppBand* B : Bands)
        for (const auto& [Text, Top] : TextsOfBand(No, B)) Got.emplace_back(No, Text, Top);
    std::sort(Got.begin(), Got.end());
    return Got;
  }
  static TPlaced ItemsAt(int Page, int Top, int From = 1) {
    TPlaced T;
    for (int K = From; K <= 3; ++K, Top += 5) T.emplace_back(Page, "i1." + std::to_string(K), Top);
    return T;
  }
};

class SubReportAtFoot : public AtFoot, public ::testing::WithParamInterface<TFootCase> {};
class SectionAtFoot : public AtFoot, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SubReportAtFoot, GoesOnOnTheNextPage) {
  const TFootCase C = GetParam();
  Report->SetPageLimit(6);  // a run that never ends stops here instead of hanging the test
  Data({3});
  Band<TppTitleBand>(C.Title);
  TppBand* Master = Band<TppDetailBand>(10 * mm);
  Field<TppDBText>(Master, "Name", 0);
  auto* S = new TppSubReport(&Form);
  S->SetBand(Master);
  S->SetBounds(0, 5 * mm, 80 * mm, C.Kind == pbFixed ? 20 * mm : 5 * mm);
  S->CreateReport(Report);
  S->SetDataPipeline(Items);
  S->SetPrintBehavior(C.Kind);
  S->SetTraverseAllData(C.TraverseAll);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  ASSERT_NO_THROW(Run());
  TPlaced Want;
  if (C.Title > 75 * mm) {  // the name no longer fits: the whole band on page 2
    Want = ItemsAt(2, 15);
    Want.emplace_back(2, "n1", 10);
  } else {
    // With 5 mm left one row fits there; a fixed area that does not fit whole moves whole.
    const bool RowFits = C.Title == 70 * mm && !(C.Kind == pbFixed && !C.TraverseAll);
    Want = RowFits ? TPlaced{{1, "i1.1", 85}, {2, "i1.2", 10}, {2, "i1.3", 15}} : ItemsAt(2, 10);
    Want.emplace_back(1, "n1", (10 * mm + C.Title) / mm);
  }
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Want, Placed({Master, Rows_}));
}

INSTANTIATE_TEST_SUITE_P(EachKind, SubReportAtFoot, [] {
  std::vector<TFootCase> Cases;
  for (const auto& [Kind, All] : {std::pair{pbChild, false}, std::pair{pbFixed, false}, std::pair{pbFixed, true}})
    for (const int32_t Title : {70 * mm, 75 * mm - 1, 75 * mm, 76 * mm}) Cases.push_back({Kind, All, Title});
  return ::testing::ValuesIn(Cases);
}(), [](const ::testing::TestParamInfo<TFootCase>& I) {
  const char* Kind = I.param.Kind == pbChild ? "Child" : I.param.TraverseAll ? "FixedTraversing" : "Fixed";
  return std::string(Kind) + "_Title" + std::to_string(I.param.Title);
});

// A fixed area has its whole height on every page: a row taller than it can never print there, and
// the run stops with the error instead of leaving the areas empty without a word.
TEST_F(SubReportTest, AFixedAreaLowerThanItsRowsStopsTheRun) {
  Report->SetPageLimit(6);
  Data({2});
  TppSubReport* S = MasterWithSub(5 * mm, 5 * mm);
  S->SetPrintBehavior(pbFixed);
  ChildBand(S, btDetail, "Item", 10 * mm);
  try {
    Run();
    ADD_FAILURE() << "the run ended without an error";
  } catch (const EPrintError& E) {
    EXPECT_NE(std::string::npos, E.Message().find("Static height detail band cannot fit on page")) << E.Message();
  }
}

// A section on the summary band after the sale's name, the band beginning a sliver above the page's
// foot, at the foot, or beyond it (the name then on page 2): the section's pages follow the page of
// the name.
TEST_P(SectionAtFoot, FollowsOnItsOwnPages) {
  const int32_t Title = GetParam();
  Report->SetPageLimit(6);
  Data({3}, false);
  Band<TppTitleBand>(Title);
  TppBand* Master = Band<TppDetailBand>(10 * mm);
  Field<TppDBText>(Master, "Name", 0);
  auto* S = new TppSubReport(&Form);
  S->SetBand(Band<TppSummaryBand>(5 * mm));
  S->SetBounds(0, 0, 80 * mm, 5 * mm);
  S->CreateReport(Report);
  S->SetDataPipeline(Items);
  S->SetPrintBehavior(pbSection);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  ASSERT_NO_THROW(Run());
  const int NamePage = Title > 70 * mm ? 2 : 1;
  TPlaced Want = ItemsAt(NamePage + 1, 10);
  Want.emplace_back(NamePage, "n1", NamePage == 1 ? (10 * mm + Title) / mm : 10);
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Want, Placed({Master, Rows_}));
}

INSTANTIATE_TEST_SUITE_P(SummaryBand, SectionAtFoot, ::testing::Values(70 * mm - 1, 70 * mm, 71 * mm));

// A section whose band lands on the page's foot (10 mm above it, its own height, or just at it), a
// micrometre above or below: beside the sale's name in the detail band, alone in a group footer
// below the name, alone in the summary below the name. The name prints where its band begins; the
// section's rows begin on the page right after the name's, and no page is left blank.
enum TSectionBand { sbDetailBesideName, sbDetailBelowName, sbGroupFooterAlone, sbSummaryAlone };
struct TSectionFootCase {
  TSectionBand Kind;
  int32_t HostTop;  // where the section's band would begin on page 1, below the top margin
};

class SectionBandAtFoot : public AtFoot, public ::testing::WithParamInterface<TSectionFootCase> {};

TEST_P(SectionBandAtFoot, BeginsOnThePageAfterTheNameWithNoBlankPage) {
  const TSectionFootCase C = GetParam();
  Report->SetPageLimit(8);
  Data({3}, false);
  // The name's band is 10 mm; the section's band follows it unless it is that band.
  const bool InDetail = C.Kind == sbDetailBesideName || C.Kind == sbDetailBelowName;
  const int32_t NameTop = InDetail ? C.HostTop : C.HostTop - 10 * mm;
  Band<TppTitleBand>(NameTop);
  TppBand* Master = Band<TppDetailBand>(10 * mm);
  Field<TppDBText>(Master, "Name", 0);
  TppBand* Host = Master;
  if (C.Kind == sbGroupFooterAlone) {
    auto* G = new TppGroup(&Form);
    G->SetReport(Report);
    G->SetBreakName("Region");
    G->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    Host = Report->GetGroupFooterBand(G->GetGroupNo());
    Report->GetGroupHeaderBand(G->GetGroupNo())->ChangeHeight(0);
    Host->ChangeHeight(10 * mm);
  } else if (C.Kind == sbSummaryAlone) {
    Host = Band<TppSummaryBand>(10 * mm);
  }
  auto* S = new TppSubReport(&Form);
  S->SetBand(Host);
  S->SetBounds(C.Kind == sbDetailBesideName ? 30 * mm : 0, C.Kind == sbDetailBelowName ? 5 * mm : 0, 50 * mm, 5 * mm);
  S->CreateReport(Report);
  S->SetDataPipeline(Items);
  S->SetPrintBehavior(pbSection);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  ASSERT_NO_THROW(Run());
  // The name prints once, on page 1 where it fits there (the page is 80 mm tall below its 10 mm
  // margin) and else at the top of page 2; the rows follow on the next page.
  const TPlaced Got = Placed({Master, Rows_});
  auto Name = std::find_if(Got.begin(), Got.end(), [](const auto& P) { return std::get<1>(P) == "n1"; });
  ASSERT_NE(Name, Got.end());
  const int NamePage = std::get<0>(*Name);
  const int32_t NameBandHeight = InDetail ? 5 * mm : 10 * mm;
  if (NameTop + NameBandHeight <= 80 * mm) EXPECT_EQ(1, NamePage);
  if (NameTop >= 80 * mm - 1) EXPECT_EQ(2, NamePage);
  TPlaced Want = ItemsAt(NamePage + 1, 10);
  Want.emplace_back(NamePage, "n1", NamePage == 1 ? (10 * mm + NameTop) / mm : 10);
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Want, Got);
  EXPECT_EQ(NamePage + 1, PageCount());
}

std::vector<TSectionFootCase> SectionFootCases() {
  std::vector<TSectionFootCase> Cases;
  for (const TSectionBand Kind : {sbDetailBesideName, sbDetailBelowName, sbGroupFooterAlone, sbSummaryAlone})
    for (const int32_t Top : {70 * mm - 1, 70 * mm, 70 * mm + 1, 75 * mm - 1, 75 * mm, 75 * mm + 1, 80 * mm - 1, 80 * mm,
                              80 * mm + 1})
      // A title taller than the page cannot push the master band beyond it.
      if (Kind == sbGroupFooterAlone || Kind == sbSummaryAlone || Top <= 80 * mm) Cases.push_back({Kind, Top});
  return Cases;
}

std::string SectionFootName(const ::testing::TestParamInfo<TSectionFootCase>& I) {
  static const char* const Kinds[] = {"DetailBesideName", "DetailBelowName", "GroupFooterAlone", "SummaryAlone"};
  return std::string(Kinds[I.param.Kind]) + "_At" + std::to_string(I.param.HostTop);
}

INSTANTIATE_TEST_SUITE_P(EachBand, SectionBandAtFoot, ::testing::ValuesIn(SectionFootCases()), SectionFootName);

// A section in the detail band, alone or beside a label (at its side, above it, below it, made
// before or after it), the band at the page's top or below a title: each sale's items print on
// section pages of their own, and the label on the page where its band begins, before them.
struct TSectionBeside {
  const char* Name;
  bool Label;
  int32_t LabelTop, SectionTop;
  bool SectionFirst;  // made, and so ordered in the band, before the label
  int32_t Title;
};

class SectionInDetail : public AtFoot, public ::testing::WithParamInterface<TSectionBeside> {};

TEST_P(SectionInDetail, PrintsTheSectionForEachDetail) {
  const TSectionBeside C = GetParam();
  Report->SetPageLimit(12);  // a run that never ends stops here
  Data({18, 2});
  if (C.Title) Label(Band<TppTitleBand>(C.Title), "Title");
  TppBand* Master = Band<TppDetailBand>(10 * mm);
  auto* S = new TppSubReport(&Form);
  S->SetBand(Master);
  S->SetBounds(30 * mm, C.SectionTop, 50 * mm, 5 * mm);
  S->CreateReport(Report);
  S->SetDataPipeline(Items);
  S->SetPrintBehavior(pbSection);
  if (C.Label) {
    TppLabel* L = Label(Master, "Sale");
    L->SetTop(C.LabelTop);
    if (!C.SectionFirst) Master->MoveObject(Master->IndexOfObject(L), 0);
  }
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  ASSERT_NO_THROW(Run());
  // A label, or a title above the first sale, takes the page where the band begins; the section's
  // pages, 16 rows each, follow it.
  TPlaced Want;
  int Page = 1;
  const std::vector<int> Counts = {18, 2};
  for (int Sale = 1; Sale <= 2; ++Sale) {
    const int32_t Above = Sale == 1 ? C.Title : 0;
    if (C.Label) Want.emplace_back(Page, "Sale", (10 * mm + Above + C.LabelTop) / mm);
    if (C.Label || Above) ++Page;
    for (int K = 1; K <= Counts[Sale - 1]; ++K)
      Want.emplace_back(Page + (K - 1) / 16, "i" + std::to_string(Sale) + "." + std::to_string(K),
                        10 + (K - 1) % 16 * 5);
    Page += (Counts[Sale - 1] + 15) / 16;
  }
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Want, Placed({Master, Rows_}));
  EXPECT_EQ(Page - 1, PageCount());
  ExpectSinglePagesAlike();
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionInDetail,
                         ::testing::Values(TSectionBeside{"Alone", false, 0, 0, false, 0},
                                           TSectionBeside{"AloneBelowATitle", false, 0, 0, false, 20 * mm},
                                           TSectionBeside{"BesideALabel", true, 0, 0, false, 0},
                                           TSectionBeside{"BesideALabelMadeAfterIt", true, 0, 0, true, 0},
                                           TSectionBeside{"BelowALabel", true, 0, 5 * mm, false, 0},
                                           TSectionBeside{"AboveALabel", true, 5 * mm, 0, true, 0},
                                           TSectionBeside{"AboveALabelBelowATitle", true, 5 * mm, 0, true, 20 * mm}),
                         [](const ::testing::TestParamInfo<TSectionBeside>& I) { return std::string(I.param.Name); });

// A section beside a label in the title, the summary, a group header (printed once a group, or
// again on each page of the group) or a group footer: the label prints on the page of its band, the
// section's pages follow it, and the report goes on after them. A header printed again prints its
// section no more.
enum TSectionHost { shTitle, shSummary, shGroupHeader, shGroupHeaderAgain, shGroupFooter };

class SectionBesideALabel : public AtFoot, public ::testing::WithParamInterface<TSectionHost> {};

TEST_P(SectionBesideALabel, FollowsThePageOfItsBand) {
  Report->SetPageLimit(12);
  Data({3, 2}, false);
  TppBand* Detail = Band<TppDetailBand>(10 * mm);
  Field<TppDBText>(Detail, "Name", 0);
  TppBand* Host = nullptr;
  switch (GetParam()) {
    case shTitle: Host = Band<TppTitleBand>(10 * mm); break;
    case shSummary: Host = Band<TppSummaryBand>(10 * mm); break;
    case shGroupHeader:
    case shGroupHeaderAgain:
      RegionGroup()->SetReprintOnSubsequentPage(GetParam() == shGroupHeaderAgain);
      Host = Report->GetGroupHeaderBand(0);
      break;
    case shGroupFooter:
      RegionGroup();
      Host = Report->GetGroupFooterBand(0);
      break;
  }
  auto* S = new TppSubReport(&Form);
  S->SetBand(Host);
  S->SetBounds(30 * mm, 0, 50 * mm, 5 * mm);
  S->CreateReport(Report);
  S->SetDataPipeline(Items);
  S->SetPrintBehavior(pbSection);
  Label(Host, "Label")->SetTop(5 * mm);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  ASSERT_NO_THROW(Run());
  TPlaced Want;
  for (const auto& [Sale, K, Top] : {std::tuple{1, 1, 10}, {1, 2, 15}, {1, 3, 20}, {2, 1, 25}, {2, 2, 30}})
    Want.emplace_back(2, "i" + std::to_string(Sale) + "." + std::to_string(K), Top);
  switch (GetParam()) {
    case shTitle: Want.insert(Want.end(), {{1, "Label", 15}, {3, "n1", 10}, {3, "n2", 20}}); break;
    case shSummary: Want.insert(Want.end(), {{1, "n1", 10}, {1, "n2", 20}, {1, "Label", 35}}); break;
    case shGroupHeader:
      Want.insert(Want.end(), {{1, "GH", 10}, {1, "a", 10}, {1, "Label", 15}, {3, "n1", 10}, {3, "n2", 20}});
      break;
    case shGroupHeaderAgain:
      Want.insert(Want.end(), {{1, "GH", 10}, {1, "a", 10}, {1, "Label", 15}, {3, "GH", 10}, {3, "a", 10},
                               {3, "Label", 15}, {3, "n1", 20}, {3, "n2", 30}});
      break;
    case shGroupFooter:
      Want.insert(Want.end(), {{1, "n1", 20}, {1, "n2", 30}, {1, "GF", 40}, {1, "3", 40}, {1, "Label", 45}});
      break;
  }
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Want, Placed({Host, Detail, Rows_}));
  EXPECT_EQ(GetParam() == shSummary || GetParam() == shGroupFooter ? 2 : 3, PageCount());
  ExpectSinglePagesAlike();
}

std::string SectionHostName(const ::testing::TestParamInfo<TSectionHost>& I) {
  static const char* const Names[] = {"Title", "Summary", "GroupHeader", "GroupHeaderAgain", "GroupFooter"};
  return Names[I.param];
}

INSTANTIATE_TEST_SUITE_P(Bands, SectionBesideALabel,
                         ::testing::Values(shTitle, shSummary, shGroupHeader, shGroupHeaderAgain, shGroupFooter),
                         SectionHostName);

// Each instance of a drill-down sub-report has its own key; only the expanded one prints.
TEST_F(SubReportTest, DrillDownInstancesHaveTheirOwnKeysAndExpandAlone) {
  Data({2, 3});
  TppSubReport* S = MasterWithSub(5 * mm);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  auto* Click = static_cast<TppComponent*>(Report->GetDetailBand()->GetObjects(0));
  S->SetDrillDownComponent(Click);
  EXPECT_EQ(Click, S->DrillDownComponent());
  Run();
  ASSERT_EQ(1, PageCount());
  EXPECT_TRUE(TextsOfBand(1, Rows_).empty());  // collapsed
  std::vector<std::string> Keys;
  TppPage* P = Device->Pages[1].get();
  for (int I = 0; I < P->GetDrawCommandCount(); ++I)
    if (P->GetDrawCommand(I)->Component() == Click) Keys.push_back(P->GetDrawCommand(I)->ExpansionKey());
  EXPECT_EQ((std::vector<std::string>{"       0", "       1"}), Keys);

  // A click on the second sale's name expands its instance; the page comes again from the report.
  for (int I = 0; I < P->GetDrawCommandCount(); ++I)
    if (TppDrawCommand* C = P->GetDrawCommand(I); C->Component() == Click && C->ExpansionKey() == Keys[1]) {
      C->DoDrawCommandClick();
      EXPECT_TRUE(C->RedrawPage());
    }
  EXPECT_EQ(1, S->ExpansionCount());
  Device->Pages.clear();
  TppPageRequest Again;
  Again.SetPageSetting(psSinglePage);
  Again.SetPageRequested(1);
  Device->SetPageRequest(&Again);
  Report->PrintToDevices();
  EXPECT_EQ(Rows(2, 1, 3, 20), TextsOfBand(1, Rows_));
  Run();
  EXPECT_EQ(Rows(2, 1, 3, 20), TextsOfBand(1, Rows_));
  S->SetExpandAll(true);
  Run();
  TTexts Both = Rows(1, 1, 2, 15);
  const TTexts Second = Rows(2, 1, 3, 30);
  Both.insert(Both.end(), Second.begin(), Second.end());
  EXPECT_EQ(Both, TextsOfBand(1, Rows_));
}

#if __has_include("ppreport/generation/ppRegion.h")
using TTestRegion = TppRegion;
#else
// A region kind of the tests' own: holds members and prints nothing.
class TTestRegion : public TppCustomRegion {
  DECLARE_CLASSINFO(TTestRegion)
public:
  using TppCustomRegion::TppCustomRegion;
  ~TTestRegion() override { BeforeDestruction(); }
  void Generate() override {}
};

const TClassInfo& TTestRegion::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TTestRegion>("TSubRptTestRegion", &TppCustomRegion::StaticClassInfo());
  return Info;
}
#endif

TEST_F(SubReportTest, SettingsFollowTheBehaviour) {
  Data({1});
  TppSubReport* S = MasterWithSub(5 * mm);
  auto* Other = new TppSubReport(&Form);
  Other->SetBand(Report->GetDetailBand());
  auto* Click = static_cast<TppComponent*>(Report->GetDetailBand()->GetObjects(0));

  EXPECT_EQ("SubReport1: Items", S->GetCaption());
  EXPECT_EQ("SubReport2: No Data Pipeline Assigned", Other->GetCaption());
  EXPECT_EQ(S, S->Report()->Parent());
  EXPECT_EQ(Report, S->Report()->ParentReport());

  // The child's default bands follow the behaviour: a title and summary inside a band, page
  // header and footer for pages of its own.
  Other->CreateReport(Report);
  Other->SetPrintBehavior(pbFixed);
  Other->SetPrintBehavior(pbChild);
  Other->Report()->CreateDefaultBands();
  for (TppBandType K : {btTitle, btDetail, btSummary}) EXPECT_NE(nullptr, Other->Report()->FindBand(K)) << K;
  EXPECT_EQ(nullptr, Other->Report()->FindBand(btHeader));

  // A component drives one sub-report at most.
  S->SetDrillDownComponent(Click);
  Other->SetDrillDownComponent(Click);
  EXPECT_EQ(nullptr, S->DrillDownComponent());
  EXPECT_EQ(Click, Other->DrillDownComponent());

  // NewPrintJob makes a section directly: Stretch stays as it was.
  S->SetNewPrintJob(true);
  EXPECT_EQ(pbSection, S->PrintBehavior());
  EXPECT_TRUE(S->Stretch());

  // A region takes no section: refused inside one, and a section moved into one becomes fixed.
  auto* R = new TTestRegion(&Form);
  R->SetBand(Report->GetDetailBand());
  S->SetRegion(R);
  EXPECT_EQ(pbFixed, S->PrintBehavior());
  S->SetPrintBehavior(pbSection);
  EXPECT_EQ(pbFixed, S->PrintBehavior());
}

}  // namespace
}  // namespace reporttest

namespace reporttest {
namespace {

// A total printed above the rows it sums (look-ahead, two passes) shows each instance's own total:
// the key of a text inside a sub-report starts with the instance.
TEST_F(SubReportTest, LookAheadTotalsAreKeptPerInstance) {
  Data({3, 2});
  TppSubReport* S = MasterWithSub(5 * mm);
  TppBand* Title = ChildBand(S, btTitle, "");
  auto* Total = ItemText<TppDBCalc>(Title, "Qty", 30 * mm);
  Total->SetLookAhead(true);
  EXPECT_EQ(psTwoPass, Report->PassSetting());
  EXPECT_EQ("       0|       0|       0", Total->GetLookAheadKey());
  ChildBand(S, btDetail, "Item");
  Run();
  ASSERT_EQ(1, PageCount());
  EXPECT_EQ((TTexts{{"6", 15}, {"3", 40}}), TextsOfBand(1, Title));
}

}  // namespace
}  // namespace reporttest

namespace reporttest {
namespace {

// A change after a run ends the printing of every report of the tree, a sub-report's sub-report
// included, once: later changes, with nothing printed since, leave them alone.
TEST_F(SubReportTest, AChangeAfterARunResetsThePrintingOfEveryReportOnce) {
  Data({2});
  TppSubReport* S = MasterWithSub(5 * mm);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  auto* Inner = new TppSubReport(&Form);
  Inner->SetBand(Rows_);
  Inner->SetBounds(30 * mm, 0, 40 * mm, 5 * mm);
  Inner->CreateReport(S->Report());
  ChildBand(Inner, btDetail, "Qty");
  using THeard = std::vector<std::pair<TppCommunicator*, int>>;
  THeard Heard;
  TppCommunicator Listener(nullptr);
  Listener.EventMask().Include(ciProducerAfterPrint);
  Listener.EventMask().Include(ciProducerPrintingReset);
  Listener.OnEventNotify = [&](TppCommunicator*, TppCommunicator* Sender, int EventID, TraParamList*) {
    Heard.emplace_back(Sender, EventID);
  };
  const std::vector<TppCommunicator*> Tree = {Report, S->Report(), Inner->Report()};
  for (TppCommunicator* R : Tree) R->AddEventNotify(&Listener);
  for (int Round = 0; Round < 2; ++Round) {
    Run();
    ASSERT_EQ(1, PageCount());
    Heard.clear();
    Label(Report->GetDetailBand(), "x", 100 * mm);
    for (TppCommunicator* R : Tree) {
      EXPECT_EQ(1, std::count(Heard.begin(), Heard.end(), std::pair{R, int(ciProducerPrintingReset)})) << Round;
      EXPECT_EQ(R == Report ? 0 : 1, std::count(Heard.begin(), Heard.end(), std::pair{R, int(ciProducerAfterPrint)}))
          << Round;
    }
    Heard.clear();
    Label(Report->GetDetailBand(), "y", 130 * mm);
    EXPECT_EQ(THeard{}, Heard) << Round;
  }
  for (TppCommunicator* R : Tree) R->RemoveEventNotify(&Listener);
}

// A template keeps the sub-report with its child report, the child's bands and settings.
TEST_F(SubReportTest, TemplateKeepsTheChildReport) {
  Data({36, 3});
  TppSubReport* S = MasterWithSub(5 * mm);
  S->SetPrintBehavior(pbFixed);
  S->SetTraverseAllData(true);
  ChildBand(S, btDetail, "Item");
  ItemText<TppDBCalc>(ChildBand(S, btSummary, ""), "Qty", 30 * mm);
  TMemoryStream Stream;
  Report->Template()->SaveToStream(Stream);
  Run();
  const TTexts Before = Page(1);

  Stream.SetPosition(0);
  Report->Template()->LoadFromStream(Stream);
  TppSubReport* Loaded = nullptr;
  for (int I = 0; I < Report->GetDetailBand()->GetObjectCount(); ++I)
    if (auto* L = dynamic_cast<TppSubReport*>(Report->GetDetailBand()->GetObjects(I))) Loaded = L;
  ASSERT_NE(nullptr, Loaded);
  EXPECT_EQ(pbFixed, Loaded->PrintBehavior());
  EXPECT_TRUE(Loaded->TraverseAllData());
  ASSERT_NE(nullptr, Loaded->Report());
  EXPECT_EQ(Loaded, Loaded->Report()->Parent());
  EXPECT_EQ(2, Loaded->Report()->BandCount());
  Run();
  EXPECT_EQ(Before, Page(1));
}

// Each group hangs in the outline under what lists it: the main report's first group under the
// report, a child report's first group under its sub-report, a later group under the one before.
TEST_F(SubReportTest, GroupsHangUnderWhatListsThemInTheOutline) {
  Data({2});
  TppSubReport* S = MasterWithSub(5 * mm);
  ChildBand(S, btDetail, "Item");
  auto NewGroup = [this](TppCustomReport* R) {
    auto* G = new TppGroup(&Form);
    G->SetReport(R);
    return G;
  };
  TppGroup* Main0 = NewGroup(Report);
  TppGroup* Main1 = NewGroup(Report);
  TppGroup* Child0 = NewGroup(S->Report());
  TppGroup* Child1 = NewGroup(S->Report());
  EXPECT_EQ(Report, Main0->GetOutlineParent());
  EXPECT_EQ(Main0, Main1->GetOutlineParent());
  EXPECT_EQ(Main1, S->GetOutlineParent());
  EXPECT_EQ(S, Child0->GetOutlineParent());
  EXPECT_EQ(Child0, Child1->GetOutlineParent());
  Child1->SetReport(nullptr);
  EXPECT_EQ(nullptr, Child1->GetOutlineParent());
}

// A report takes some ten kilobytes however few bytes name it: a template holds, beyond its own
// report, one for every 256 of its bytes. Those the library writes take hundreds each, so twenty
// unnamed sub-reports saved load back and get their names; twenty named in a few bytes each do not.
TEST_F(SubReportTest, ATemplateHoldsNoMoreReportsThanItsSizeAllows) {
  Report->CreateMissingBands();
  for (int I = 0; I < 20; ++I) {
    auto* S = new TppSubReport(&Form);
    S->SetBand(Report->GetDetailBand());
    S->CreateReport(Report);
    S->StoreUserName("");
  }
  for (TppFormatType Format : {ftBinary, ftASCII}) {
    TMemoryStream Stream;
    Report->Template()->SetFormat(Format);
    Report->Template()->SaveToStream(Stream);
    Stream.SetPosition(0);
    Report->Template()->LoadFromStream(Stream);
    std::vector<std::string> Names;
    for (int I = 0; I < Report->GetDetailBand()->GetObjectCount(); ++I)
      Names.push_back(Report->GetDetailBand()->GetObjects(I)->GetUserName());
    ASSERT_EQ(20u, Names.size());
    EXPECT_EQ("SubReport1", Names.front());
    EXPECT_EQ("SubReport20", Names.back());
  }
  std::string Text = "object Report1: TppReport\n  object Detail: TppDetailBand\n";
  for (int I = 0; I < 20; ++I) Text += "    object TppSubReport\n      object TppChildReport\n      end\n    end\n";
  Text += "  end\nend\n";
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  Stream.SetPosition(0);
  try {
    Report->Template()->LoadFromStream(Stream);
    ADD_FAILURE();
  } catch (const EReadError& E) {
    EXPECT_NE(std::string::npos, E.Message().find("A report template of ")) << E.Message();
  }
  EXPECT_EQ(20, Report->GetDetailBand()->GetObjectCount());
}


// A sale whose items do not fit below its name at a page's foot: the name stays at the foot and the
// items go on (or, kept together, start) on the next page. A group on the sale kept together moves
// the name with them.
class MasterAtAPagesFoot : public SubReportTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(MasterAtAPagesFoot, AGroupKeptTogetherKeepsTheMastersBandWithItsItems) {
  const auto [Grouped, KeptChild] = GetParam();
  Data({2, 14});
  TppSubReport* S = MasterWithSub(5 * mm);
  S->SetKeepTogether(KeptChild);
  TppBand* Rows_ = ChildBand(S, btDetail, "Item");
  if (Grouped) {
    auto* G = new TppGroup(&Form);
    G->SetReport(Report);
    G->SetBreakName("Id");
    G->SetDataPipeline(Pipe);
    G->SetKeepTogether(true);
    Report->CreateMissingBands();
    Report->GetGroupHeaderBand(0)->ChangeHeight(0);
    Report->GetGroupFooterBand(0)->ChangeHeight(0);
  }
  Run();
  ASSERT_EQ(2, PageCount());
  const TTexts NamesOnOne = Grouped ? TTexts{{"n1", 10}} : TTexts{{"n1", 10}, {"n2", 25}};
  const TTexts NamesOnTwo = Grouped ? TTexts{{"n2", 10}} : TTexts{};
  EXPECT_EQ(NamesOnOne, TextsOfBand(1, Report->GetDetailBand()));
  EXPECT_EQ(NamesOnTwo, TextsOfBand(2, Report->GetDetailBand()));
  TTexts All = TextsOfBand(1, Rows_);
  for (const auto& Row : TextsOfBand(2, Rows_)) All.push_back(Row);
  EXPECT_EQ(16u, All.size());
  if (Grouped || KeptChild) EXPECT_EQ(Rows(2, 1, 14, Grouped ? 15 : 10), TextsOfBand(2, Rows_));
}

INSTANTIATE_TEST_SUITE_P(GroupedOrNot, MasterAtAPagesFoot, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// A master without details (printed: SkipWhenNoRecords off) prints no child report at all: no title,
// no summary total of nothing.
TEST_F(SubReportTest, AMasterWithoutDetailsPrintsNoChildReport) {
  Data({2, 0, 1});
  Items->SetSkipWhenNoRecords(false);
  TppSubReport* S = MasterWithSub(5 * mm);
  TppBand* Title = ChildBand(S, btTitle, "");
  Label(Title, "Itens");
  ChildBand(S, btDetail, "Item");
  TppBand* Summary = ChildBand(S, btSummary, "");
  ItemText<TppDBCalc>(Summary, "Qty");
  Run();
  EXPECT_EQ((std::vector<std::string>{"n1", "Itens", "i1.1", "i1.2", "3", "n2", "n3", "Itens", "i3.1", "1"}), Texts(1));
}

// A lookup finds the first of the rows its link matches, in its select's order: the order past the
// link field decides which one prints, once for its master.
TEST_F(SubReportTest, ALookupWithSeveralMatchingRowsPrintsTheFirstInItsOrder) {
  Table("aab");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("CREATE TABLE Regions (Code TEXT, Label TEXT)");
  Q.ExecSQL();
  Q.SetSQLText("INSERT INTO Regions VALUES ('a', 'Norte'), ('b', 'Sul'), ('a', 'Nordeste')");
  Q.ExecSQL();
  TppBand* Detail = Band<TppDetailBand>(5 * mm);
  Field<TppDBText>(Detail, "Name", 0);
  for (const char* Then : {"Label", "Label DESC"}) {
    SCOPED_TRACE(Then);
    auto* Set = new TQuery(&Form);
    Set->SetDatabaseName(Path);
    Set->SetSQLText(std::string("SELECT Code, Label FROM Regions ORDER BY Code, ") + Then);
    auto* Lookup = new TppDataSetPipeline(&Form);
    Lookup->SetDataSet(Set);
    Lookup->SetMasterDataPipeline(Pipe);
    Lookup->AddLink(Pipe, "Region", "Code");
    Lookup->SetSkipWhenNoRecords(false);
    auto* L = new TppDBText(&Form);
    L->SetBounds(30 * mm, 0, 25 * mm, 5 * mm);
    L->SetBand(Detail);
    L->SetDataPipeline(Lookup);
    L->SetDataField("Label");
    Run();
    const std::string First = Then == std::string("Label") ? "Nordeste" : "Norte";
    EXPECT_EQ((std::vector<std::string>{"n1", First, "n2", First, "n3", "Sul"}), Texts(1));
    L->Free();
    Lookup->Free();
    Set->Free();
  }
}

}  // namespace
}  // namespace reporttest
