#pragma once
// The shop file the tests of report runs over SQLite share, and the controls they place on it.
#include <string>

#include "ppreport/generation/ppSubRpt.h"
#include "tests/SqlFile.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"
#include "tests/ppreport/ppSqlPipeline.h"

namespace reporttest {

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
};

}  // namespace reporttest
