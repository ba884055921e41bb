#pragma once
// The shop file the tests of report runs over SQLite share, the controls they place on it and the ways
// they run a report.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ppreport/generation/ppSubRpt.h"
#include "tests/SqlFile.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/ppreport/ppSqlPipeline.h"

namespace reporttest {

using TLines = std::vector<std::string>;

enum TRunType { rtWhole, rtTwoPass, rtPreview, rtRange };
inline const char* RunName(TRunType T) {
  return T == rtWhole ? "whole print" : T == rtTwoPass ? "two passes" : T == rtPreview ? "preview" : "printed range";
}

// A run type under one of the two journals, as a parameter of a test.
struct TJournalRun {
  bool Wal;
  TRunType Type;
};
inline std::string JournalRunName(const ::testing::TestParamInfo<TJournalRun>& I) {
  std::string N = std::string(I.param.Wal ? "Wal" : "Rollback") + RunName(I.param.Type);
  std::erase(N, ' ');
  return N;
}

// Customers Ana, Bia and Caio with their orders, and one note; each select of a pipeline of its own.
class SqlShopTest : public ReportTest {
protected:
  TppDataSetPipeline *Orders = nullptr, *Notes = nullptr;

  // Writes the file and makes the pipelines, the customers' the report's own.
  void MakeShop() {
    Path = Temp.Path("shop.db");
    for (const char* Sql : {"CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT)",
                            "INSERT INTO Customer VALUES (1, 'Ana'), (2, 'Bia'), (3, 'Caio')",
                            "CREATE TABLE Orders (Id INTEGER PRIMARY KEY, CustId INTEGER, Item TEXT)",
                            "INSERT INTO Orders VALUES (1, 1, 'a1'), (2, 1, 'a2'), (3, 2, 'b1'), (4, 3, 'c1')",
                            "CREATE TABLE Notes (Note TEXT)", "INSERT INTO Notes VALUES ('note1')"})
      SqlExec(Path, Sql);
    Pipe = ppSqlPipeline(&Form, Path, "CustomersPipe", "SELECT Id, Name FROM Customer ORDER BY Id");
    Report->SetDataPipeline(Pipe);
    Orders = ppSqlPipeline(&Form, Path, "OrdersPipe", "SELECT Id, CustId, Item FROM Orders ORDER BY CustId, Id");
    Notes = ppSqlPipeline(&Form, Path, "NotesPipe", "SELECT Note FROM Notes");
  }

  template <class T>
  T* Text(TppBand* B, TppDataPipeline* P, const std::string& Name, int32_t Left) {
    auto* C = Field<T>(B, Name, Left);
    C->SetDataPipeline(P);
    return C;
  }
  TppBandedReport* SubReport(TppBand* B, TppDataPipeline* P, int32_t Top) {
    auto* S = new TppSubReport(&Form);
    S->SetBand(B);
    S->SetBounds(0, Top, 80 * mm, 5 * mm);
    S->CreateReport(Report);
    S->SetDataPipeline(P);
    auto* Child = static_cast<TppBandedReport*>(S->Report());
    Child->CreateBand(btDetail, 0)->ChangeHeight(5 * mm);
    return Child;
  }
  // The pages From to To of a run asked for as a range, the texts in page order.
  TLines RunRange(int From, int To) {
    if (!Device) {
      Device = new TPageKeeper(&Form);
      Device->SetPublisher(Report->Publisher());
    }
    Device->Pages.clear();
    Device->Reset();
    Report->Reset();
    TppPageRequest R;
    R.SetPageRangeBounds(From, To);
    Device->SetPageRequest(&R);
    Report->PrintToDevices();
    TLines All;
    for (auto& [No, Page] : Device->Pages)
      for (const std::string& T : Texts(No)) All.push_back(T);
    return All;
  }
  // Every page of one run of the kind asked, the texts in page order.
  TLines RunAll(TRunType Type) {
    Report->SetPassSetting(Type == rtTwoPass ? psTwoPass : psOnePass);
    TLines All;
    if (Type == rtRange) return RunRange(1, 500);  // every page, asked for as a range of pages
    if (Type != rtPreview) {
      Run();
      for (auto& [No, Page] : Device->Pages)
        for (const std::string& T : Texts(No)) All.push_back(T);
      return All;
    }
    if (!Device) {
      Device = new TPageKeeper(&Form);
      Device->SetPublisher(Report->Publisher());
    }
    Device->Reset();
    Report->Reset();
    // Out of order first, as a user jumps ahead and back.
    RequestAlone(3);
    for (int No = 1; No < 500; ++No) {
      RequestAlone(No);
      if (!Device->Pages.contains(No)) break;
      for (const std::string& T : Texts(No)) All.push_back(T);
    }
    return All;
  }
};

}  // namespace reporttest
