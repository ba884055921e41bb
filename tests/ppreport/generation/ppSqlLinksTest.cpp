// Details and lookups over SQLite found through their links: in the order of its links every master
// gets its own details and every detail its own lookup record; a select out of that order (the
// detail's own key, a descending order the link does not say, a lookup by price) stops the run
// before any page, naming the pipeline, its link fields and the first record out of order.
#include <algorithm>
#include <tuple>

#include "tests/ppreport/generation/ppSqlShopTest.h"

namespace reporttest {
namespace {

struct TLinkCase {
  const char* Name;
  const char* Customers;
  const char* Orders;
  const char* Products;
  bool Descending;       // the order link says its detail is sorted descending
  // The texts of the run with the orders in the detail band and in a sub-report (the customer's
  // name once), or empty when it stops.
  const char* Printed;
  const char* PrintedInSubReport;
  const char* Refusal;  // what the error says after "Não foi possível gerar o relatório."
};
void PrintTo(const TLinkCase& C, std::ostream* Out) { *Out << C.Name; }

class SqlLinks : public SqlShopTest, public ::testing::WithParamInterface<std::tuple<TLinkCase, bool>> {
protected:
  TppDataSetPipeline* Products = nullptr;

  // Customers 1 to 4 (Davi without orders), five orders in no order of their customers, three
  // products whose prices are in no order of their ids.
  void MakeFile(const TLinkCase& C) {
    Path = Temp.Path("links.db");
    for (const char* Sql : {"CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT)",
                            "INSERT INTO Customer VALUES (1, 'Ana'), (2, 'Bia'), (3, 'Caio'), (4, 'Davi')",
                            "CREATE TABLE Orders (Id INTEGER PRIMARY KEY, CustId INTEGER, ProdId INTEGER)",
                            "INSERT INTO Orders VALUES (1, 2, 20), (2, 1, 10), (3, 3, 30), (4, 1, 20), (5, 2, 10)",
                            "CREATE TABLE Product (Id INTEGER PRIMARY KEY, Name TEXT, Price REAL)",
                            "INSERT INTO Product VALUES (10, 'Pa', 5), (20, 'Balde', 3), (30, 'Enxada', 4)"})
      SqlExec(Path, Sql);
    Pipe = ppSqlPipeline(&Form, Path, "CustomersPipe", C.Customers);
    Report->SetDataPipeline(Pipe);
    Orders = ppSqlPipeline(&Form, Path, "OrdersPipe", C.Orders);
    Products = ppSqlPipeline(&Form, Path, "ProductsPipe", C.Products);
    TppMasterFieldLink* L = Orders->AddLink(Pipe, "Id", "CustId");
    if (C.Descending) L->DetailSortOrder = soDescending;
    Products->AddLink(Orders, "ProdId", "Id");
    Products->SetSkipWhenNoRecords(false);  // a lookup: an order without its product still prints
  }
  // The orders in the customers' detail band, or in a sub-report there; each with its product.
  void MakeReport(bool SubReport) {
    Report->CreateMissingBands();
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(SubReport ? 10 * mm : 5 * mm);
    TppBand* Lines = SubReport ? this->SubReport(Detail, Orders, 5 * mm)->GetDetailBand() : Detail;
    if (!SubReport) Detail->SetDataPipeline(Orders);  // before the name: its objects follow it
    Text<TppDBText>(Detail, Pipe, "Name", 0);
    Text<TppDBText>(Lines, Orders, "Id", 25 * mm);
    Text<TppDBText>(Lines, Products, "Name", 50 * mm);
  }
  // The texts of every page as they read, down and across.
  std::string Printed() const {
    std::string All;
    for (auto& [No, P] : Device->Pages) {
      std::vector<std::tuple<int32_t, int32_t, std::string>> Placed;
      for (int I = 0; I < P->GetDrawCommandCount(); ++I)
        if (auto* C = dynamic_cast<TppDrawText*>(P->GetDrawCommand(I))) Placed.emplace_back(C->Top(), C->Left(), C->Text());
      std::ranges::sort(Placed);
      for (auto& [Top, Left, Text] : Placed) All += (All.empty() ? "" : " ") + Text;
    }
    return All;
  }
};

TEST_P(SqlLinks, EveryMasterGetsItsOwnDetailsOrTheRunStopsBeforeAnyPage) {
  const auto& [C, SubReport] = GetParam();
  MakeFile(C);
  MakeReport(SubReport);
  if (*C.Printed) {
    Run();
    EXPECT_EQ(SubReport ? C.PrintedInSubReport : C.Printed, Printed());
    return;
  }
  try {
    Run();
    ADD_FAILURE() << "printed: " << Printed();
  } catch (const EPrintError& E) {
    EXPECT_EQ(std::string("Não foi possível gerar o relatório.\r\n\r\n") + C.Refusal, E.Message());
  }
  EXPECT_TRUE(Device->Pages.empty()) << "a page was sent before the run stopped";
}

const TLinkCase LinkCases[] = {
    {"InTheirOrder", "SELECT Id, Name FROM Customer ORDER BY Id", "SELECT * FROM Orders ORDER BY CustId, Id",
     "SELECT * FROM Product ORDER BY Id", false, "Ana 2 Pa Ana 4 Balde Bia 1 Balde Bia 5 Pa Caio 3 Enxada",
     "Ana 2 Pa 4 Balde Bia 1 Balde 5 Pa Caio 3 Enxada", ""},
    {"DescendingAsTheLinkSays", "SELECT Id, Name FROM Customer ORDER BY Id DESC",
     "SELECT * FROM Orders ORDER BY CustId DESC, Id", "SELECT * FROM Product ORDER BY Id", true,
     "Caio 3 Enxada Bia 1 Balde Bia 5 Pa Ana 2 Pa Ana 4 Balde", "Caio 3 Enxada Bia 1 Balde 5 Pa Ana 2 Pa 4 Balde", ""},
    {"DetailByItsOwnKey", "SELECT Id, Name FROM Customer ORDER BY Id", "SELECT * FROM Orders ORDER BY Id",
     "SELECT * FROM Product ORDER BY Id", false, "", "",
     "Os registros da fonte de dados OrdersPipe (SELECT * FROM Orders ORDER BY Id) não estão na ordem do seu "
     "vínculo com CustomersPipe: o registro 2 (CustId = 1) vem depois de um com CustId = 2. Eles precisam vir na "
     "ordem dos campos do vínculo (ORDER BY CustId)."},
    {"DetailDescendingUnsaid", "SELECT Id, Name FROM Customer ORDER BY Id",
     "SELECT * FROM Orders ORDER BY CustId DESC, Id", "SELECT * FROM Product ORDER BY Id", false, "", "",
     "Os registros da fonte de dados OrdersPipe (SELECT * FROM Orders ORDER BY CustId DESC, Id) não estão na ordem "
     "do seu vínculo com CustomersPipe: o registro 2 (CustId = 2) vem depois de um com CustId = 3. Eles precisam "
     "vir na ordem dos campos do vínculo (ORDER BY CustId)."},
    {"LookupByPrice", "SELECT Id, Name FROM Customer ORDER BY Id", "SELECT * FROM Orders ORDER BY CustId, Id",
     "SELECT * FROM Product ORDER BY Price", false, "", "",
     "Os registros da fonte de dados ProductsPipe (SELECT * FROM Product ORDER BY Price) não estão na ordem do seu "
     "vínculo com OrdersPipe: o registro 3 (Id = 10) vem depois de um com Id = 30. Eles precisam vir na ordem dos "
     "campos do vínculo (ORDER BY Id)."},
};

INSTANTIATE_TEST_SUITE_P(Selects, SqlLinks, ::testing::Combine(::testing::ValuesIn(LinkCases), ::testing::Bool()),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) +
                                  (std::get<1>(Info.param) ? "InASubReport" : "InTheDetailBand");
                         });

}  // namespace
}  // namespace reporttest
