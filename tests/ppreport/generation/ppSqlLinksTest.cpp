// Details and lookups over SQLite found through their links: in the order of its links every master
// gets its own details and every detail its own lookup record, those SQL's join would give it; a
// select out of that order (the detail's own key, a descending order the link does not say, a lookup
// by price) stops the run where the run reads the first record out of order, naming the pipeline,
// its link fields and that record, before any page that would use it.
#include <algorithm>
#include <random>
#include <tuple>

#include "platform/data/MemDataSet.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/generation/ppDBCalc.h"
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

// A link pairs the records SQL's join on its fields pairs. Each case's master M and detail D over
// the key K of the types given (a type with its collation, or none: a column without affinity); the
// report prints each master's name beside its lines, and must print what the join prints, master by
// master in the master's order, lines in the detail's, or stop before its first page naming the order
// the link needs, which the detail's select then takes and prints the join, or naming what SQL's join
// cannot say.
struct TPairCase {
  const char* Name;
  const char* MasterType;
  const char* DetailType;
  const char* Masters;      // (K, Name) rows
  const char* Details;      // (K, Line) rows
  const char* MasterOrder;  // ORDER BY of the master's select
  const char* DetailOrder;  // ORDER BY of the detail's select
  bool CaseSensitive;
  const char* Refusal;  // a part of the error, or empty when it prints
};
void PrintTo(const TPairCase& C, std::ostream* Out) { *Out << C.Name; }

class SqlLinkPairsBase : public SqlShopTest {
protected:
  void Make(const TPairCase& C) {
    Path = Temp.Path("pairs.db");
    SqlExec(Path, std::string("CREATE TABLE M (K ") + C.MasterType + ", Name TEXT)");
    SqlExec(Path, std::string("CREATE TABLE D (K ") + C.DetailType + ", Line TEXT)");
    SqlExec(Path, std::string("INSERT INTO M VALUES ") + C.Masters);
    SqlExec(Path, std::string("INSERT INTO D VALUES ") + C.Details);
    Pipe = ppSqlPipeline(&Form, Path, "MastersPipe", (std::string("SELECT K, Name FROM M ORDER BY ") + C.MasterOrder).c_str());
    Report->SetDataPipeline(Pipe);
    Orders = ppSqlPipeline(&Form, Path, "LinesPipe", (std::string("SELECT K, Line FROM D ORDER BY ") + C.DetailOrder).c_str());
    Orders->AddLink(Pipe, "K", "K")->IsCaseSensitive = C.CaseSensitive;
    Report->CreateMissingBands();
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(5 * mm);
    Detail->SetDataPipeline(Orders);
    Text<TppDBText>(Detail, Pipe, "Name", 0);
    Text<TppDBText>(Detail, Orders, "Line", 40 * mm);
  }
  // What SQLite's join prints: each master (in its select's order) with its lines (in theirs).
  std::string Joined(const TPairCase& C, const std::string& DetailOrder) const {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText(std::string("WITH MM AS (SELECT K, Name, row_number() OVER (ORDER BY ") + C.MasterOrder +
                 ") AS N FROM M), DD AS (SELECT K, Line, row_number() OVER (ORDER BY " + DetailOrder +
                 ") AS N FROM D) SELECT Name, Line FROM MM JOIN DD ON DD.K = MM.K" +
                 (C.CaseSensitive ? "" : " COLLATE NOCASE") + " ORDER BY MM.N, DD.N");
    std::string All;
    for (Q.Open(); !Q.Eof(); Q.Next())
      All += (All.empty() ? "" : " ") + Q.FieldByName("Name")->AsString() + " " + Q.FieldByName("Line")->AsString();
    return All;
  }
  std::string Printed() const {
    std::string All;
    for (auto& [No, P] : Device->Pages)
      for (auto& [Text, Top] : Page(No)) All += (All.empty() ? "" : " ") + Text;
    return All;
  }
  // Prints what the join prints, or refuses as the case says (a generated case: naming an order, or the
  // collations); an order the refusal names is one the link takes.
  void Check(const TPairCase& C, bool Generated = false) {
    Make(C);
    std::string Said;
    try {
      Run();
    } catch (const EPrintError& E) {
      Said = E.Message();
    }
    if (Said.empty()) {
      EXPECT_EQ("", C.Refusal) << "printed: " << Printed();
      EXPECT_EQ(Joined(C, C.DetailOrder), Printed());
      if (!Generated) EXPECT_NE("", Printed());
      return;
    }
    EXPECT_NE(std::string::npos, Said.find(C.Refusal)) << Said;
    const size_t From = Said.find("(ORDER BY "), To = Said.find(").", From);
    if (From == std::string::npos || To == std::string::npos) {
      EXPECT_NE(std::string::npos, Said.find(") com K (COLLATE ")) << Said;
      return;
    }
    const std::string Advised = Said.substr(From + 10, To - From - 10) + ", Line";
    SCOPED_TRACE(Advised);
    Orders->DataSet()->Close();
    static_cast<TQuery*>(Orders->DataSet())->SetSQLText("SELECT K, Line FROM D ORDER BY " + Advised);
    Device->Pages.clear();
    Run();
    EXPECT_EQ(Joined(C, Advised), Printed());
    if (!Generated) EXPECT_NE("", Printed());
  }
};

class SqlLinkPairs : public SqlLinkPairsBase, public ::testing::WithParamInterface<TPairCase> {};

TEST_P(SqlLinkPairs, ALinkPairsWhatTheJoinPairsOrTheRunSaysWhatOrderItNeeds) { Check(GetParam()); }

const TPairCase PairCases[] = {
    {"KeysPastTwoToTheFiftyThree", "INTEGER", "INTEGER", "(9007199254740992, 'a'), (9007199254740993, 'b')",
     "(9007199254740993, 'b1'), (9007199254740992, 'a1'), (9007199254740993, 'b2')", "K", "K, Line", false, ""},
    {"TextMasterIntegerDetail", "TEXT", "INTEGER", "('1', 'um'), ('2', 'dois'), ('9', 'nove'), ('10', 'dez')",
     "(10, 'd1'), (1, 'u1'), (9, 'n1'), (2, 'o1'), (1, 'u2')", "K", "K, Line", false, ""},
    {"DateMasterTextDetail", "DATE", "TEXT", "('2024-03-05', 'ter'), ('2024-03-06', 'qua'), ('2024-03-07', 'qui')",
     "('2024-03-06', 'q1'), ('2024-03-05', 't1'), ('2024-03-06', 'q2')", "K", "K, Line", false, ""},
    {"NullPairsNothing", "INTEGER", "INTEGER", "(NULL, 'sem'), (1, 'um')", "(NULL, 'nulo'), (1, 'u1')", "K", "K, Line",
     false, ""},
    {"NoCaseOrderWithUnderscoresAndAccents", "TEXT", "TEXT",
     "('A_B', 'sub'), ('AAB', 'duplo'), ('Éa', 'acento'), ('éb', 'minúsculo'), ('Zz', 'zê')",
     "('aab', 'd1'), ('a_b', 's1'), ('ÉA', 'x1'), ('Éa', 'a1'), ('éB', 'm1'), ('éb', 'm2'), ('zZ', 'z1'), ('AAB', 'd2')",
     "K", "K COLLATE NOCASE, Line", false, ""},
    {"CaseSensitiveInBinaryOrder", "TEXT", "TEXT", "('A_B', 'sub'), ('AAB', 'duplo'), ('aab', 'baixo'), ('éb', 'acento')",
     "('aab', 'b1'), ('a_b', 's1'), ('A_B', 's2'), ('éb', 'a1'), ('AAB', 'd1')", "K", "K, Line", true, ""},
    {"TextInAnIntegerColumn", "INTEGER", "INTEGER", "(1, 'um'), (2, 'dois')", "(2, 'o1'), ('x', 'xis'), (1, 'u1')",
     "K", "K, Line", false, ""},
    {"CaseInsensitiveLinkOverABinaryOrder", "TEXT", "TEXT", "('a', 'um'), ('B', 'dois')", "('a', 'u1'), ('B', 'd1')",
     "K", "K", false, "(ORDER BY K COLLATE NOCASE). O vínculo não distingue maiúsculas de minúsculas"},
    {"NumberMasterOverTextsInTextOrder", "INTEGER", "TEXT", "(1, 'um'), (2, 'dois'), (10, 'dez')",
     "('1', 'u1'), ('10', 'd1'), ('2', 'o1')", "K", "K", false,
     "o registro 3 (K = 2) vem depois de um com K = 10. Eles precisam vir na ordem dos campos do vínculo "
     "(ORDER BY CASE WHEN K = CAST(K AS NUMERIC) THEN CAST(K AS NUMERIC) ELSE K END COLLATE NOCASE)"},
    {"NumberMasterOverNumericTextsByCast", "INTEGER", "TEXT", "(1, 'um'), (2, 'dois'), (10, 'dez')",
     "('1', 'u1'), ('10', 'd1'), ('2', 'o1'), (' 2', 'o2')", "K", "CAST(K AS NUMERIC), Line", false, ""},
    // CAST makes 'x' 0, before every number; SQL compares it as a text, after them, and pairs it with none.
    {"NumberMasterOverATextThatIsNoNumberByCast", "INTEGER", "TEXT", "(1, 'um'), (2, 'dois'), (10, 'dez')",
     "('1', 'u1'), ('x', 'xis'), ('10', 'd1'), ('2', 'o1')", "K", "CAST(K AS NUMERIC)", false,
     "o registro 2 (K = 1) vem depois de um com K = x"},
    // A column without a type holds what it was given: SQL compares it as a number against an INTEGER
    // column, as it is against a TEXT one.
    {"UntypedDetailInItsOwnOrderAgainstIntegers", "INTEGER", "", "(9, 'nove'), (10, 'dez')",
     "(9, 'n1'), (10, 'd1'), ('9', 'n2'), ('10', 'd2')", "K", "K", true, "o registro 4 (K = 9) vem depois de um com K = 10"},
    {"UntypedDetailByCastAgainstIntegers", "INTEGER", "", "(9, 'nove'), (10, 'dez')",
     "(9, 'n1'), (10, 'd1'), ('9', 'n2'), ('10', 'd2')", "K", "CAST(K AS NUMERIC), Line", true, ""},
    {"UntypedDetailAgainstTexts", "TEXT", "", "('1', 'um'), ('2', 'dois')", "(1, 'i1'), (2, 'i2'), ('1', 't1')", "K",
     "K", true, ""},
    {"RtrimColumns", "TEXT COLLATE RTRIM", "TEXT COLLATE RTRIM", "('a', 'um'), ('b ', 'dois'), ('c', 'tres')",
     "('a ', 'u1'), ('a', 'u2'), ('b', 'd1'), ('b  ', 'd2'), ('B', 'x')", "K", "K, Line", true, ""},
    // A tab sorts before a blank, so 'a' || tab comes before 'a ' in BINARY's order but after it, as 'a',
    // in RTRIM's.
    {"RtrimColumnsInABinaryOrder", "TEXT COLLATE RTRIM", "TEXT COLLATE RTRIM", "('a', 'um'), ('b', 'dois')",
     "('a' || char(9), 't1'), ('a ', 'u1'), ('b', 'd1')", "K", "K COLLATE BINARY", true, "(ORDER BY K COLLATE RTRIM)"},
    {"NoCaseColumnsUnderACaseSensitiveLink", "TEXT COLLATE NOCASE", "TEXT COLLATE NOCASE", "('a', 'um'), ('B', 'dois')",
     "('A', 'u1'), ('a', 'u2'), ('b', 'd1')", "K", "K, Line", true, ""},
    {"RtrimDetailBinaryMaster", "TEXT", "TEXT COLLATE RTRIM", "('a', 'um')", "('a ', 'u1')", "K", "K", true,
     "O vínculo de LinesPipe com MastersPipe compara K (COLLATE RTRIM) com K (COLLATE BINARY)"},
    // Under a link that folds case, NOCASE and BINARY columns compare alike.
    {"NoCaseDetailBinaryMasterUnderAFoldingLink", "TEXT", "TEXT COLLATE NOCASE", "('a', 'um'), ('B', 'dois')",
     "('A', 'u1'), ('b', 'd1')", "K", "K", false, ""},
    {"OutOfOrderAfterTheLastMaster", "INTEGER", "INTEGER", "(1, 'um'), (2, 'dois')",
     "(1, 'u1'), (2, 'o1'), (3, 't1'), (1, 'u2')", "K", "rowid", false,
     "LinesPipe (SELECT K, Line FROM D ORDER BY rowid) não estão na ordem do seu vínculo com MastersPipe: o registro 4 "
     "(K = 1) vem depois de um com K = 3"},
};

INSTANTIATE_TEST_SUITE_P(Keys, SqlLinkPairs, ::testing::ValuesIn(PairCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Generated key shapes: columns of every affinity and collation, keys that are numbers, numeric
// texts (with blanks, as reals), other texts in both cases and with trailing blanks, and NULLs, under
// either case rule (case-sensitive where a column trims blanks: SQL has no collation doing both). Each
// prints what SQL's join prints, or names an order it then takes, or the collations it cannot choose
// between. The seeds are kept here; CI replays them all.
constexpr unsigned PairSeeds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};

class SqlLinkPairsGenerated : public SqlLinkPairsBase, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SqlLinkPairsGenerated, APairingAsTheJoinsOrTheReasonWhyNot) {
  const char* Types[] = {"INTEGER", "TEXT", "", "REAL", "NUMERIC", "TEXT COLLATE NOCASE", "TEXT COLLATE RTRIM"};
  const char* Keys[] = {"1",   "2",   "10",   "'1'", "'2'",  "'10'", "' 2'", "'2.0'",
                        "2.0", "'a'", "'A'",  "'a '", "'b'", "NULL", "'x'",  "'B '"};
  std::mt19937 G(GetParam());
  auto Pick = [&G](auto& List) { return List[G() % std::size(List)]; };
  const std::string MasterType = Pick(Types), DetailType = Pick(Types);
  std::string Masters, Details;
  for (int I = 0, N = 2 + int(G() % 4); I < N; ++I)
    Masters += std::string(I ? ", " : "") + "(" + Pick(Keys) + ", 'm" + std::to_string(I) + "')";
  for (int I = 0, N = 3 + int(G() % 6); I < N; ++I)
    Details += std::string(I ? ", " : "") + "(" + Pick(Keys) + ", 'd" + std::to_string(I) + "')";
  const bool Trims = MasterType.find("RTRIM") != std::string::npos || DetailType.find("RTRIM") != std::string::npos;
  const TPairCase C{"generated", MasterType.c_str(), DetailType.c_str(), Masters.c_str(), Details.c_str(),
                    "K, Name", "K, Line", Trims || G() % 2 == 0, ""};
  SCOPED_TRACE("K " + MasterType + ": " + Masters + " / K " + DetailType + ": " + Details +
               (C.CaseSensitive ? ", case-sensitive" : ""));
  Check(C, true);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SqlLinkPairsGenerated, ::testing::ValuesIn(PairSeeds));

class SqlLinkReads : public SqlShopTest {
protected:
  TCountingQuery* Lines = nullptr;
  // Customers 1 to 1,000, three lines each in the order of their customer, but line OutOfOrder (its
  // place in the select) given to customer 1; each line printed beside its customer's name.
  void Make(int OutOfOrder) {
    Path = Temp.Path("lines.db");
    SqlExec(Path, "CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT)");
    SqlExec(Path, "CREATE TABLE Line (Id INTEGER PRIMARY KEY, CustId INTEGER, Item TEXT)");
    SqlExec(Path, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3000) "
                  "INSERT INTO Line SELECT I, (I + 2) / 3, 'i' || I FROM N");
    SqlExec(Path, "INSERT INTO Customer SELECT DISTINCT CustId, 'c' || CustId FROM Line");
    if (OutOfOrder) SqlExec(Path, "UPDATE Line SET CustId = 1 WHERE Id = " + std::to_string(OutOfOrder));
    Pipe = ppSqlPipeline(&Form, Path, "CustomersPipe", "SELECT Id, Name FROM Customer ORDER BY Id");
    Report->SetDataPipeline(Pipe);
    Lines = new TCountingQuery(&Form);
    Lines->SetDatabaseName(Path);
    Lines->SetSQLText("SELECT Id, CustId, Item FROM Line ORDER BY Id");
    Orders = new TppDataSetPipeline(&Form);
    Orders->SetName("LinesPipe");
    Orders->SetDataSet(Lines);
    Orders->AddLink(Pipe, "Id", "CustId");
    Report->CreateMissingBands();
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(5 * mm);
    Detail->SetDataPipeline(Orders);
    Text<TppDBText>(Detail, Pipe, "Name", 0);
    Text<TppDBText>(Detail, Orders, "Item", 40 * mm);
    Device = new TPageKeeper(&Form);
    Device->SetPublisher(Report->Publisher());
  }
  std::string Refusal(int No) {
    try {
      RequestAlone(No);
    } catch (const EPrintError& E) {
      return E.Message();
    }
    return "page " + std::to_string(No) + (Device->Pages.contains(No) ? " printed" : " not printed");
  }
};

// Page 1 reads the lines it prints (and the few the search for a range looks past), not the whole
// select; a line out of order far down stops the run on the page that reaches it, naming it, and
// that page is never sent.
TEST_F(SqlLinkReads, TheOrderIsCheckedAsTheRunReads) {
  Make(2500);
  int64_t ReadForPage1 = -1;
  Device->OnPageReceive = [&](TObject*, TObject*) {
    if (ReadForPage1 < 0) ReadForPage1 = Lines->Fetched;
  };
  EXPECT_EQ("page 1 printed", Refusal(1));
  EXPECT_GT(ReadForPage1, 0);
  EXPECT_LT(ReadForPage1, 300) << "page 1 read the lines of other pages";
  const std::string Said = Refusal(1000);
  EXPECT_NE(std::string::npos, Said.find("LinesPipe (SELECT Id, CustId, Item FROM Line ORDER BY Id) não estão na ordem "
                                          "do seu vínculo com CustomersPipe: o registro 2500 (CustId = 1) vem depois "
                                          "de um com CustId = 833."))
      << Said;
  EXPECT_TRUE(Device->Pages.empty());
}

// A select that fails part-way (an expression overflows at one row) names its pipeline, the select
// and the record it could not read: the linked detail at its third row, read for page 1; the master
// at its 900th, read after page 1 is made, before a preview waits, or by a whole print.
TEST_F(SqlLinkReads, ASelectFailingPartWayNamesTheRecord) {
  Make(0);
  Lines->SetSQLText(
      "SELECT Id, CASE WHEN Id = 3 THEN abs(-9223372036854775807 - 1) ELSE CustId END AS CustId, Item FROM Line "
      "ORDER BY Id");
  std::string Said = Refusal(1);
  EXPECT_NE(std::string::npos, Said.find("Não foi possível ler o registro 3 de LinesPipe (SELECT Id, CASE WHEN"))
      << Said;
  EXPECT_NE(std::string::npos, Said.find("integer overflow")) << Said;
  Lines->SetSQLText("SELECT Id, CustId, Item FROM Line ORDER BY Id");
  static_cast<TQuery*>(Pipe->DataSet())
      ->SetSQLText("SELECT CASE WHEN Id = 900 THEN abs(-9223372036854775807 - 1) ELSE Id END AS Id, Name FROM "
                   "Customer ORDER BY rowid");
  const std::string Want =
      "Não foi possível gerar o relatório.\r\n\r\nNão foi possível ler o registro 900 de CustomersPipe (SELECT CASE "
      "WHEN Id = 900 THEN abs(-9223372036854775807 - 1) ... ORDER BY rowid): Erro ao ler registros: integer "
      "overflow";
  EXPECT_EQ(Want, Refusal(1));
  try {
    Run();
    ADD_FAILURE() << "printed";
  } catch (const EPrintError& E) {
    EXPECT_EQ(Want, E.Message());
  }
}

// An in-memory detail the application appends to between runs is read and checked anew by each run:
// a line in order prints under its master, one out of order stops the run naming it.
TEST_F(SqlLinkReads, AnInMemoryDetailChangedBetweenRunsIsCheckedAgain) {
  MakeShop();
  auto* Memory = new TMemoryDataSet(&Form);
  Memory->FieldDefs().Add("CustId", ftInteger);
  Memory->FieldDefs().Add("Item", ftString, 10);
  for (auto [Cust, Item] : {std::pair(1, "a1"), std::pair(2, "b1"), std::pair(3, "c1")}) Memory->AppendRecord({Cust, Item});
  Memory->Open();
  Orders->SetDataSet(Memory);
  Orders->AddLink(Pipe, "Id", "CustId");
  Report->CreateMissingBands();
  Report->GetDetailBand()->ChangeHeight(5 * mm);
  Report->GetDetailBand()->SetDataPipeline(Orders);
  Text<TppDBText>(Report->GetDetailBand(), Pipe, "Name", 0);
  Text<TppDBText>(Report->GetDetailBand(), Orders, "Item", 40 * mm);
  auto Printed = [this] {
    try {
      Run();
    } catch (const EPrintError& E) {
      return E.Message();
    }
    std::string All;
    for (const std::string& T : Texts(1)) All += T + " ";
    return All;
  };
  EXPECT_EQ("Ana a1 Bia b1 Caio c1 ", Printed());
  Memory->AppendRecord({3, "c2"});
  EXPECT_EQ("Ana a1 Bia b1 Caio c1 Caio c2 ", Printed());
  Memory->AppendRecord({1, "a2"});
  EXPECT_NE(std::string::npos, Printed().find("o registro 5 (CustId = 1) vem depois de um com CustId = 3."));
}

// A data-aware component or group whose field its pipeline does not have stops the run before its
// first page, naming the component, the field and the pipeline; a field that is there and empty on a
// record still prints blank there.
TEST_F(SqlLinkReads, AFieldThePipelineDoesNotHaveStopsTheRun) {
  MakeShop();
  Report->CreateMissingBands();
  TppBand* Detail = Report->GetDetailBand();
  Detail->ChangeHeight(5 * mm);
  auto Says = [this] {
    try {
      Run();
    } catch (const EPrintError& E) {
      EXPECT_TRUE(Device->Pages.empty());
      return E.Message();
    }
    return std::string("printed");
  };
  const std::string Head = "Não foi possível gerar o relatório.\r\n\r\n";
  auto* Name = Text<TppDBText>(Detail, Pipe, "Nmae", 0);
  Name->SetUserName("Nome");
  EXPECT_EQ(Head + "O componente Nome lê o campo Nmae, que a fonte de dados CustomersPipe não tem.", Says());
  Name->SetDataField("Name");
  auto* Total = Text<TppDBCalc>(Report->GetSummaryBand() ? Report->GetSummaryBand() : Detail, Pipe, "Idd", 40 * mm);
  Total->SetUserName("Total");
  EXPECT_EQ(Head + "O componente Total lê o campo Idd, que a fonte de dados CustomersPipe não tem.", Says());
  Total->SetDataField("Id");
  auto* G = new TppGroup(&Form);
  G->SetReport(Report);
  G->SetUserName("PorNome");
  G->SetDataPipeline(Pipe);
  G->SetBreakName("Nome");
  Report->CreateMissingBands();
  EXPECT_EQ(Head + "O grupo PorNome quebra pelo campo Nome, que a fonte de dados CustomersPipe não tem.", Says());
  G->SetBreakName("Name");
  EXPECT_EQ("printed", Says());
}

INSTANTIATE_TEST_SUITE_P(Selects, SqlLinks, ::testing::Combine(::testing::ValuesIn(LinkCases), ::testing::Bool()),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) +
                                  (std::get<1>(Info.param) ? "InASubReport" : "InTheDetailBand");
                         });

}  // namespace
}  // namespace reporttest
