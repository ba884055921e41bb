// The library's quick start (a report built in code, its objects without names) saved as a template
// to a file and to a table, in both forms, and loaded into a new report: the new report prints the
// pages the first one printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppSubRpt.h"
#include "ppreport/generation/ppVar.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"

namespace reporttest {
namespace {

// As the quick start makes them: a text of the report on a band, and one showing a field.
template <class T>
T* Place(TComponent& Owner, TppBand* Band, int32_t Left, int32_t Width) {
  auto* C = new T(&Owner);
  C->SetBand(Band);
  C->SetAutoSize(false);
  C->SetBounds(Left * mm, 0, Width * mm, 5 * mm);
  return C;
}
template <class T>
T* Field(TComponent& Owner, TppBand* Band, int32_t Left, int32_t Width, TppDataPipeline* Pipe, const char* Name) {
  T* C = Place<T>(Owner, Band, Left, Width);
  C->SetDataPipeline(Pipe);
  C->SetDataField(Name);
  return C;
}

class QuickStartTemplate : public ::testing::Test {
protected:
  TTestTempFiles Temp;
  std::string Db = Temp.Path("sales.db");
  TComponent Form{nullptr};
  TppReport* Report = nullptr;
  TppDataSetPipeline* ReportsPipe = nullptr;

  void SetUp() override {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db);
    Q.SetSQLText("CREATE TABLE SALES (REGION TEXT, NAME TEXT, AMOUNT FLOAT)");
    Q.ExecSQL();
    Q.SetSQLText("INSERT INTO SALES VALUES ('Norte', 'Ana', 120.5), ('Norte', 'Bruno', 80), "
                 "('Sul', 'Carla', 200), ('Sul', 'Davi', 15.25), ('Sul', 'Eva', 42)");
    Q.ExecSQL();
    Q.SetSQLText("CREATE TABLE REPORTS (NAME TEXT, TEMPLATE BLOB)");
    Q.ExecSQL();

    auto* Sales = new TQuery(&Form);
    Sales->SetDatabaseName(Db);
    Sales->SetSQLText("SELECT REGION, NAME, AMOUNT FROM SALES ORDER BY REGION, NAME");
    auto* Pipe = new TppDataSetPipeline(&Form);
    Pipe->SetDataSet(Sales);

    Report = new TppReport(&Form);
    Report->SetDataPipeline(Pipe);
    Report->CreateBand(btTitle);
    Report->CreateBand(btFooter);
    auto* Region = new TppGroup(&Form);
    Region->SetReport(Report);
    Region->SetBreakName("REGION");
    Region->SetDataPipeline(Pipe);
    Report->CreateMissingBands();
    for (int I = 0; I < Report->BandCount(); ++I) Report->GetBands(I)->ChangeHeight(7 * mm);
    Place<TppLabel>(Form, Report->GetTitleBand(), 0, 100)->SetCaption("Vendas por região");
    Field<TppDBText>(Form, Report->GetGroupHeaderBand(0), 0, 60, Pipe, "REGION");
    Field<TppDBText>(Form, Report->GetDetailBand(), 10, 60, Pipe, "NAME");
    Field<TppDBText>(Form, Report->GetDetailBand(), 80, 30, Pipe, "AMOUNT")->SetDisplayFormat("#,##0.00");
    Place<TppLabel>(Form, Report->GetGroupFooterBand(0), 10, 60)->SetCaption("Total da região");
    auto* Sum = Field<TppDBCalc>(Form, Report->GetGroupFooterBand(0), 80, 30, Pipe, "AMOUNT");
    Sum->SetResetGroup(Region);
    Sum->SetDisplayFormat("#,##0.00");
    Place<TppSystemVariable>(Form, Report->GetFooterBand(), 0, 60)->SetVarType(vtPageSetDesc);

    auto* Reports = new TTable(&Form);
    Reports->SetDatabaseName(Db);
    Reports->SetTableName("REPORTS");
    ReportsPipe = new TppDataSetPipeline(&Form);
    ReportsPipe->SetDataSet(Reports);
  }

  // Where a template goes, as the README sets it up.
  void Settle(TppReportTemplate* T, TppSaveToType To, TppFormatType Format, const std::string& File) {
    T->SetSaveTo(To);
    T->SetFormat(Format);
    T->SetFileName(File);
    T->DatabaseSettings()->SetDataPipeline(ReportsPipe);
    T->DatabaseSettings()->SetNameField("NAME");
    T->DatabaseSettings()->SetTemplateField("TEMPLATE");
    T->DatabaseSettings()->SetName("Sales");
  }

  // Every text of every page, with its page and its top.
  std::vector<std::string> Printed(TppReport* R) {
    auto* Device = new TPageKeeper(&Form);
    Device->SetPublisher(R->Publisher());
    R->Reset();
    R->PrintToDevices();
    std::vector<std::string> Texts;
    for (const auto& [No, Page] : Device->Pages)
      for (int I = 0; I < Page->GetDrawCommandCount(); ++I)
        if (auto* C = dynamic_cast<TppDrawText*>(Page->GetDrawCommand(I)))
          Texts.push_back(std::to_string(No) + "@" + std::to_string(C->Top()) + ": " + C->Text());
    delete Device;
    return Texts;
  }
};

TEST_F(QuickStartTemplate, ANewReportLoadedFromTheSavedTemplatePrintsTheSamePages) {
  const std::vector<std::string> Before = Printed(Report);
  // The sum resets at the break: the second region's total is its own.
  auto Shows = [&](const std::string& Text) {
    return std::any_of(Before.begin(), Before.end(), [&](const std::string& L) { return L.ends_with(": " + Text); });
  };
  ASSERT_TRUE(Shows("200,50") && Shows("257,25") && Shows("Página 1 de 1"));
  const struct {
    TppSaveToType To;
    TppFormatType Format;
  } Cases[] = {{stFile, ftBinary}, {stFile, ftASCII}, {stDatabase, ftBinary}, {stDatabase, ftASCII}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(std::string(K.To == stFile ? "file, " : "table, ") + (K.Format == ftBinary ? "binary" : "text"));
    const std::string File = Temp.Path("sales.rtm");
    Settle(Report->Template(), K.To, K.Format, File);
    Report->Template()->Save();
    EXPECT_EQ(Before, Printed(Report));

    auto* Copy = new TppReport(&Form);
    Settle(Copy->Template(), K.To, K.Format, File);
    Copy->Template()->Load();
    EXPECT_EQ(Before, Printed(Copy));
    Copy->Free();
  }
}

}  // namespace
}  // namespace reporttest

namespace reporttest {
namespace {

// Events set in code are the program's, not the template's: a load makes the bands anew without
// them, and gives the report the template's events (none). The README's hook (the template's OnLoadEnd) sets them again after every load, a
// child report's bands included, and never twice.
TEST_F(QuickStartTemplate, BandEventsSetInCodeAreHookedAgainAfterEveryLoad) {
  auto* Sub = new TppSubReport(&Form);
  Sub->SetName("Lines");
  Sub->SetBand(Report->GetDetailBand());
  Sub->SetBounds(0, 8 * mm, 100 * mm, 5 * mm);
  Sub->CreateReport(Report);
  auto* Child = static_cast<TppChildReport*>(Sub->Report());
  Child->CreateMissingBands();
  Place<TppLabel>(Form, Child->GetDetailBand(), 0, 50)->SetCaption("linha");
  Report->GetDetailBand()->ChangeHeight(14 * mm);
  int Masters = 0, Lines = 0, Pages = 0;
  Report->OnStartPage = [&](TObject*) { ++Pages; };
  Report->GetDetailBand()->BeforePrint = [&](TObject*) { ++Masters; };
  Child->GetDetailBand()->BeforePrint = [&](TObject*) { ++Lines; };
  Printed(Report);
  // However often a band's event runs a record, a load hooked again runs it as often.
  const int MastersBefore = Masters, LinesBefore = Lines;
  ASSERT_GE(Masters, 5);
  ASSERT_GE(Lines, 5);

  Settle(Report->Template(), stFile, ftBinary, Temp.Path("sales.rtm"));
  Report->Template()->Save();
  Report->Template()->Load();
  Masters = Lines = Pages = 0;
  Printed(Report);
  EXPECT_EQ(0, Masters);  // gone with the bands the load replaced
  EXPECT_EQ(0, Lines);
  EXPECT_EQ(0, Pages);    // and the report's own, which the template's events replace

  // As the README hooks them.
  Report->Template()->OnLoadEnd = [&, Report = Report](TComponent*) {
    Report->OnStartPage = [&](TObject*) { ++Pages; };
    Report->GetDetailBand()->BeforePrint = [&](TObject*) { ++Masters; };
    if (auto* Found = dynamic_cast<TppSubReport*>(Form.FindComponent("Lines")))
      static_cast<TppChildReport*>(Found->Report())->GetDetailBand()->BeforePrint = [&](TObject*) { ++Lines; };
  };
  for (int Load = 0; Load < 2; ++Load) {
    Report->Template()->Load();
    Masters = Lines = Pages = 0;
    Printed(Report);
    EXPECT_GT(Pages, 0) << Load;
    EXPECT_EQ(MastersBefore, Masters) << Load;
    EXPECT_EQ(LinesBefore, Lines) << Load;
  }
}

}  // namespace
}  // namespace reporttest
