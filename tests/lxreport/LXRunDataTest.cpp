// A band report's run over SQLite files while the application acts on its data sets: the master
// and detail recipe of the library's README as written, 64-bit keys, the application's own writes,
// closing and nesting from the run's events, pictures from blobs. The run prints what SQL says or
// stops with an error naming what and where.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lxreport/LXError.h"
#include "lxreport/LXEvEnvironment.h"
#include "lxreport/LXExpr.h"
#include "lxreport/LXGraphics.h"
#include "lxreport/VexaRpt.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/FloatFormat.h"
#include "tests/SqlFile.h"
#include "tests/lxreport/LXEngineTestSupport.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/platform/printing/VirtualPrinterFixture.h"

using namespace lxtest;

namespace {
// An expression printable as the README places it, which writes down the text it printed.
class TLoggedExpr : public TLXExpr {
public:
  TLoggedExpr(TComponent* Owner, std::vector<std::string>* Log) : TLXExpr(Owner), FLog(Log) {}
  void PrintAt(int32_t X, int32_t Y) override {
    TLXExpr::PrintAt(X, Y);
    FLog->push_back(PrintText());
    if (Printed) Printed(PrintText());
  }
  // The application's code in the run's events: runs after each print.
  std::function<void(const std::string&)> Printed;

private:
  std::vector<std::string>* FLog;
};

TLoggedExpr* Expr(TComponent& Owner, TLXCustomBand* Band, long double Left, const std::string& Expression,
                  std::vector<std::string>* Log) {
  return PlaceExpr(new TLoggedExpr(&Owner, Log), Band, Left, 400, Expression);
}

// Each supplier's lines; Duda has none, and the line of supplier 0 belongs to nobody printed.
const std::vector<std::string> AsSQLSays = {"1", "Ana", "ink", "pen", "4294967297", "Bia", "map",
                                            "2", "Cid", "cup", "3", "Duda"};

class LXRunDataTest : public VirtualPrinterTest, public TEngineScope {
protected:
  void SetUp() override {
    VirtualPrinterTest::SetUp();
    Db = TempFiles.Path("supply.db");
    SqlExec(Db,
            "CREATE TABLE Suppliers (Id INTEGER, Name TEXT, Code REAL, Ref TEXT, Printed INTEGER DEFAULT 0);"
            "INSERT INTO Suppliers (Id, Name, Code, Ref) VALUES (1, 'Ana', 1.0, '1'), "
            "(4294967297, 'Bia', 4294967297.0, '4294967297'), (2, 'Cid', 2.0, '2'), (3, 'Duda', NULL, NULL);"
            "CREATE TABLE Lines (SupplierId INTEGER, Item TEXT);"
            "INSERT INTO Lines VALUES (1, 'pen'), (1, 'ink'), (4294967297, 'map'), (2, 'cup'), (0, 'ghost')");
    Suppliers = Query("Suppliers", "SELECT rowid, * FROM Suppliers ORDER BY Name");
    Lines = Query("Lines", "SELECT Item FROM Lines WHERE SupplierId = :supplierid ORDER BY Item");
    Detail = BuildRecipe(*Report, Log);
    Sub = LastSub;
  }
  TQuery* Query(const std::string& Name, const std::string& Sql) { return SqlQuery(&Form, Name, Db, Sql); }
  // The README's recipe: a master query, a sub-detail over a query whose parameter is named like
  // a report variable, neither opened nor typed by the application. Answers the master's band.
  TLXBand* BuildRecipe(TCustomVexaRep& R, std::vector<std::string>& Printed) {
    static_cast<TVexaRep&>(R).SetDataSet(Suppliers);
    R.Functions()->Define("SUPPLIERID", "Suppliers.Id");
    TLXBand* Master = R.NewBand(rbDetail);
    Master->Size()->SetUnits(TLXUnit::Native);
    Master->Size()->SetHeight(50);
    Expr(Form, Master, 0, "Suppliers.Id", &Printed);
    Expr(Form, Master, 500, "Suppliers.Name", &Printed);
    auto* Sub = new TLXSubDetail(&Form);
    Sub->SetName(FreeComponentName(&Form, Sub->BandNamePrefix()));
    Sub->SetParent(&R);
    Sub->SetDataSet(Lines);
    Sub->SetPrintIfEmpty(false);  // a master without lines prints no empty line
    Sub->Size()->SetUnits(TLXUnit::Native);
    Sub->Size()->SetHeight(50);
    Expr(Form, Sub, 100, "Lines.Item", &Printed);
    LastSub = Sub;
    return Master;
  }
  TLoggedExpr* Printable(TLXCustomBand* Band, int Index) { return dynamic_cast<TLoggedExpr*>(Band->Controls(Index)); }
  // The message of the error the run stops with ("" when it prints).
  std::string RunError() {
    try {
      Log.clear();
      Report->Prepare();
    } catch (const Exception& E) {
      return E.Message();
    }
    return {};
  }
  void Journal(const std::string& Mode) {
    Suppliers->Close();
    Lines->Close();
    SqlExec(Db, "PRAGMA journal_mode = " + Mode);
  }

  std::string Db;
  TQuery* Suppliers = nullptr;
  TQuery* Lines = nullptr;
  TLXBand* Detail = nullptr;
  TLXSubDetail* Sub = nullptr;
  TLXSubDetail* LastSub = nullptr;
};
}  // namespace

// The recipe as written, and the shapes a master's value takes: every master gets its own lines,
// by the value's own type (a 64-bit key, a REAL column, a TEXT one against an INTEGER detail
// column), a null pairing with nothing, also through an expression. What the run opened it closes
// again.
TEST_F(LXRunDataTest, TheReadmesSubDetailRecipePairsEachMasterWithItsOwnLines) {
  struct Case {
    const char* Name;
    const char* Variable;
    std::function<void()> Before;
  } const Cases[] = {
      {"as written", "Suppliers.Id", [] {}},
      {"a REAL master column after a first value the application set",
       "Suppliers.Code",
       [this] {
         Lines->Params()[0]->SetAsInteger(1);
         Suppliers->Open();
         Lines->Open();
       }},
      {"a TEXT master column", "Suppliers.Ref", [] {}},
      // Duda's NULL code stays NULL through the sum: no line, not those of supplier 0.
      {"an expression over a column with a NULL", "Suppliers.Code + 0", [] {}},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    Report->Functions()->Undefine("SUPPLIERID");
    Report->Functions()->Define("SUPPLIERID", K.Variable);
    const bool WasOpen = (K.Before(), Suppliers->Active());
    EXPECT_EQ(RunError(), "");
    EXPECT_EQ(Log, AsSQLSays);
    EXPECT_EQ(Suppliers->Active(), WasOpen);
    EXPECT_EQ(Lines->Active(), WasOpen);
    Suppliers->Close();
    Lines->Close();
  }
}

// What the run cannot read stops it before its first page, naming what and where; nothing of it
// is printed as text.
TEST_F(LXRunDataTest, WhatARunCannotReadStopsItNamingWhatAndWhere) {
  TQuery* Products = Query("Products", "SELECT 'lamp' AS Name");
  TLoggedExpr* Lookup = nullptr;
  struct Case {
    const char* Name;
    std::function<void()> Set, Undo;
    std::string Error;
  } const Cases[] = {
      {"a lookup left closed",
       [&] {
         Lookup = Expr(Form, Detail, 900, "Products.Name", &Log);
         Lookup->SetName("ProductName");
       },
       [&] { Lookup->Free(); },
       "A expressão \"Products.Name\" de 'ProductName' (banda '" + Detail->Name() +
           "', relatório 'Rep', página 1, registro 1 de 'Suppliers' (rowid = 1)) não pôde ser avaliada: o "
           "conjunto de dados 'Products' está fechado"},
      {"a variable naming no field",
       [&] {
         Report->Functions()->Undefine("SUPPLIERID");
         Report->Functions()->Define("SUPPLIERID", "Suppliers.Nope");
       },
       [&] {
         Report->Functions()->Undefine("SUPPLIERID");
         Report->Functions()->Define("SUPPLIERID", "Suppliers.Id");
       },
       "O parâmetro 'supplierid' da consulta 'Lines' não recebeu o valor da variável do relatório: o campo 'NOPE' "
       "não está no conjunto de dados 'Suppliers': a sua consulta não o seleciona (os campos dela: rowid, Id, Name, "
       "Code, Ref, Printed)"},
      {"a group on no field",
       [&] {
         auto* G = new TLXGroup(&Form);
         G->SetName("ByName");
         G->SetParent(Report.get());
         G->SetExpression("Suppliers.Nope");
       },
       [&] { Form.FindComponent("ByName")->Free(); },
       "A expressão \"Suppliers.Nope\" de 'ByName' (relatório 'Rep') não pôde ser avaliada: o campo 'NOPE' não "
       "está no conjunto de dados 'Suppliers'"},
      {"a parameter no variable names",
       [&] { Lines->SetSQLText("SELECT Item FROM Lines WHERE SupplierId = :supplierid AND Item <> :kk"); },
       [&] { Lines->SetSQLText("SELECT Item FROM Lines WHERE SupplierId = :supplierid ORDER BY Item"); },
       "O parâmetro 'kk' da consulta 'Lines' não tem valor, e nenhuma variável do relatório tem o seu nome"},
      {"a misspelt field of a sub-detail made without a name",
       [&] {
         Sub->SetName("");
         Printable(Sub, 0)->SetExpression("Lines.DESCRIPTON");
       },
       [&] {
         Sub->SetName("Sub");
         Printable(Sub, 0)->SetExpression("Lines.Item");
       },
       "A expressão \"Lines.DESCRIPTON\" de TLXExpr nº 1 da banda (sub-detalhe nº 1, sem nome, sobre 'Lines', "
       "relatório 'Rep', página 1, registro 1 de 'Lines' (Item = ink)) não pôde ser avaliada: o campo 'DESCRIPTON' "
       "não está no conjunto de dados 'Lines': a sua consulta não o seleciona (os campos dela: Item)"},
      {"a master that does not open", [&] { Suppliers->SetSQLText("SELECT * FROM Nowhere"); },
       [&] { Suppliers->SetSQLText("SELECT rowid, * FROM Suppliers ORDER BY Name"); },
       "O relatório não conseguiu abrir o conjunto de dados 'Suppliers': "},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    K.Set();
    const std::string Error = RunError();
    EXPECT_EQ(Error.substr(0, K.Error.size()), K.Error);
    for (const std::string& Text : Log) EXPECT_EQ(Text.find("fechado"), std::string::npos) << Text;
    EXPECT_FALSE(Suppliers->Active());
    K.Undo();
  }
  EXPECT_FALSE(Products->Active());
  EXPECT_EQ(RunError(), "");
  EXPECT_EQ(Log, AsSQLSays);
}

// A NULL prints as nothing, and the summary's aggregates over a column with a NULL print what SQL's
// give over it.
TEST_F(LXRunDataTest, NullsPrintAsNothingAndAggregatesSkipThemAsSql) {
  Printable(Detail, 0)->SetExpression("Suppliers.Code");
  TLXBand* Summary = Report->NewBand(rbSummary);
  const char* Totals[] = {"COUNT(Suppliers.Code)", "SUM(Suppliers.Code)", "MIN(Suppliers.Code)",
                          "MAX(Suppliers.Code)", "AVERAGE(Suppliers.Code)"};
  for (const char* T : Totals) Expr(Form, Summary, 0, T, &Log)->SetMaster(Report.get());
  EXPECT_EQ(RunError(), "");
  TQuery Sql(nullptr);
  Sql.SetDatabaseName(Db);
  Sql.SetSQLText("SELECT count(Code), sum(Code), min(Code), max(Code), avg(Code) FROM Suppliers");
  Sql.Open();
  std::vector<std::string> Want;
  for (int I = 0; I < 5; ++I) Want.push_back(FloatToStr(Sql.Fields()[I]->AsFloat()));
  EXPECT_EQ(std::vector<std::string>(Log.end() - 5, Log.end()), Want);
  EXPECT_EQ(std::vector<std::string>(Log.end() - 7, Log.end() - 5), (std::vector<std::string>{"", "Duda"}));
}

// Closing a data set the run reads, from the run's events, stops the run naming the data set;
// never a document that ends early or prints what it can no longer read.
TEST_F(LXRunDataTest, ClosingADataSetTheRunReadsStopsTheRunNamingIt) {
  TLoggedExpr* Name = Printable(Detail, 1);
  TLoggedExpr* Item = Printable(Sub, 0);
  struct Case {
    const char* Name;
    TLoggedExpr* Where;
    std::string After;
    std::function<void()> Act;
    const char* Closed;
  } const Cases[] = {
      {"the master, at its second record", Name, "Bia", [this] { Suppliers->Close(); }, "Suppliers"},
      {"the master, closed and opened again", Name, "Bia",
       [this] {
         Suppliers->Close();
         Suppliers->Open();
       },
       "Suppliers"},
      {"the detail, inside its lines", Item, "ink", [this] { Lines->Close(); }, "Lines"},
      {"the detail, from the master's band", Name, "Bia", [this] { Lines->Close(); }, "Lines"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    K.Where->Printed = [&](const std::string& Text) {
      if (Text == K.After) K.Act();
    };
    const std::string Error = RunError();
    K.Where->Printed = nullptr;
    const std::string Said = std::string("O conjunto de dados '") + K.Closed + "' foi fechado durante a geração do relatório (";
    EXPECT_EQ(Error.substr(0, Said.size()), Said);
    EXPECT_NE(Error.find("relatório 'Rep', página 1"), std::string::npos) << Error;
    Suppliers->Close();
    Lines->Close();
  }
  EXPECT_EQ(RunError(), "");
  EXPECT_EQ(Log, AsSQLSays);
}

// The application's code in the run's events, on a master's band or a line's (before the band
// prints, or after one of its printables): another report printed over the same master and detail
// queries, which reads them at a moment of its own, or a Next on the master or the lines. Every
// band prints its own record, every master once with its own lines.
TEST_F(LXRunDataTest, WhatTheRunsEventsDoToItsDataSetsLeavesEachBandItsOwnRecord) {
  TReportPtr Inner = NewReport(&Form);
  Inner->SetName("Inner");
  Inner->Page()->SetPaperSize(TLXPaperSize::A4);
  Inner->SetUnits(TLXUnit::Native);
  std::vector<std::string> InnerLog;
  BuildRecipe(*Inner, InnerLog);
  enum TWhere { BeforeMaster, BeforeLine, AfterMastersPrintable };
  enum TAction { PrintInner, NextMaster, NextLine };
  for (TWhere Where : {BeforeMaster, BeforeLine, AfterMastersPrintable})
    for (TAction Action : {PrintInner, NextMaster, NextLine}) {
      const char* WhereName[] = {"before a master's band", "before a line's band", "after a master's printable"};
      const char* ActionName[] = {"another report printed", "Next on the master", "Next on the lines"};
      SCOPED_TRACE(std::string(ActionName[Action]) + " " + WhereName[Where]);
      int Runs = 0;
      auto Act = [&] {
        ++Runs;
        if (Action == NextMaster) return Suppliers->Next();
        if (Action == NextLine) return Lines->Next();
        InnerLog.clear();
        Inner->Prepare();
        EXPECT_EQ(InnerLog, AsSQLSays);
      };
      Detail->BeforePrint = [&](TLXCustomBand*, bool&) {
        if (Where == BeforeMaster && Suppliers->FieldByName("Name")->AsString() == "Ana") Act();
      };
      Sub->BeforePrint = [&](TLXCustomBand*, bool&) {
        if (Where == BeforeLine && Lines->FieldByName("Item")->AsString() == "ink") Act();
      };
      Printable(Detail, 0)->Printed = [&](const std::string& Text) {
        if (Where == AfterMastersPrintable && Text == "1") Act();
      };
      for (const std::string Mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(Mode);
        Journal(Mode);
        Runs = 0;
        EXPECT_EQ(RunError(), "");
        EXPECT_EQ(Log, AsSQLSays);
        EXPECT_EQ(Runs, 1);
      }
    }
  for (TLXPrinter* P : std::vector<TLXPrinter*>(Inner->Printers())) delete P;
}

// The most common write of all: each master marks itself printed through the run's own master
// query (Edit and Post from its band's BeforePrint), a select that the mark takes the record out of.
// Every master prints once, in order, with its own lines, and every mark is in the file.
TEST_F(LXRunDataTest, MarkingEachMasterPrintedThroughTheRunsOwnQuery) {
  std::string Many = "INSERT INTO Suppliers (Id, Name) VALUES ";
  std::string ManyLines = "INSERT INTO Lines VALUES ";
  std::vector<std::string> Expected = AsSQLSays;
  for (int I = 10; I < 60; ++I) {
    const std::string Id = std::to_string(I);
    Many += std::string(I > 10 ? ", " : "") + "(" + Id + ", 'S" + Id + "')";
    ManyLines += std::string(I > 10 ? ", " : "") + "(" + Id + ", 'a" + Id + "'), (" + Id + ", 'b" + Id + "')";
    for (const std::string& T : {Id, "S" + Id, "a" + Id, "b" + Id}) Expected.push_back(T);
  }
  SqlExec(Db, Many + "; " + ManyLines);
  Suppliers->SetSQLText("SELECT rowid, * FROM Suppliers WHERE Printed = 0 ORDER BY Name");
  // Names sort as the ids do past the fixture's four: "Ana".."Duda" before "S10".."S59".
  Detail->BeforePrint = [this](TLXCustomBand*, bool&) {
    Suppliers->Edit();
    Suppliers->FieldByName("Printed")->SetAsInteger(1);
    Suppliers->Post();
  };
  for (const std::string Mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Mode);
    Journal(Mode);
    SqlExec(Db, "UPDATE Suppliers SET Printed = 0");
    EXPECT_EQ(RunError(), "");
    EXPECT_EQ(Log, Expected);
    TQuery Check(nullptr);
    Check.SetDatabaseName(Db);
    Check.SetSQLText("SELECT count(*) AS Marked FROM Suppliers WHERE Printed = 1");
    Check.Open();
    EXPECT_EQ(Check.FieldByName("Marked")->AsInteger(), 54);
  }
}

// Data images read their blobs through the platform's picture classes (PNG and GIF as BMP and
// JPEG); a blob that is no picture stops the run naming the image, the field and the record.
TEST_F(LXRunDataTest, DataImagesReadEveryPictureFormatAndNameTheRecordThatIsNone) {
  SqlExec(Db, "CREATE TABLE Photos (Id INTEGER, Photo BLOB)");
  {
    TQuery Fill(nullptr);
    Fill.SetDatabaseName(Db);
    Fill.SetSQLText("INSERT INTO Photos VALUES (:id, :photo)");
    const std::pair<int, std::string> Rows[] = {{1, picturefixtures::Png()},
                                                {2, picturefixtures::Gif()},
                                                {3, picturefixtures::Bmp()},
                                                {4, picturefixtures::Jpeg()}};
    for (const auto& [Id, Bytes] : Rows) {
      Fill.ParamByName("id")->SetAsInteger(Id);
      Fill.ParamByName("photo")->SetAsBlob(Bytes);
      Fill.ExecSQL();
    }
  }
  TQuery* Photos = Query("Photos", "SELECT Id, Photo FROM Photos ORDER BY Id");
  static_cast<TVexaRep*>(Report.get())->SetDataSet(Photos);
  Sub->SetDataSet(nullptr);
  Sub->SetPrintIfEmpty(false);
  auto* Image = new TLXDBImage(&Form);
  Image->SetName("Picture");
  Image->SetParent(Detail);
  Image->SetDataSet(Photos);
  Image->SetDataField("Photo");
  Image->SetStretch(true);
  Printable(Detail, 0)->SetExpression("Photos.Id");
  Printable(Detail, 1)->SetExpression("'photo'");
  EXPECT_EQ(RunError(), "");
  EXPECT_EQ(Log, (std::vector<std::string>{"1", "photo", "2", "photo", "3", "photo", "4", "photo"}));

  SqlExec(Db, "INSERT INTO Photos VALUES (1500, X'89504E470D0A1A0A0000')");
  const std::string Error = RunError();
  const std::string Said = "A imagem 'Picture' (banda '" + Detail->Name() +
                           "', relatório 'Rep', página 1) não pôde ser lida do campo 'Photo' do registro 5 de "
                           "'Photos' (Id = 1500): ";
  EXPECT_EQ(Error.substr(0, Said.size()), Said);

  // A field the image cannot read stops the run before its first page.
  Image->SetDataField("Id");
  EXPECT_EQ(RunError(), "A imagem 'Picture' (banda '" + Detail->Name() +
                            "', relatório 'Rep') não pode ler o campo 'Id': não é um campo binário (BLOB) que guarde "
                            "a imagem");
  Image->SetDataField("Foto");
  EXPECT_EQ(RunError(), "A imagem 'Picture' (banda '" + Detail->Name() +
                            "', relatório 'Rep') não pode ler o campo 'Foto': o conjunto de dados 'Photos' não tem "
                            "esse campo");
}

// A lookup the expressions name (each line's product, which the application finds for the line),
// read and written by the application during the run: each line takes one from its product's stock
// through the lookup's own query, and another program renames a product after the first line (WAL
// lets it write). The pages show every product's name as the run read it when it started and its
// stock with the posts made so far, as the README says; every post starts from the value the one
// before wrote, and the file has every post.
TEST_F(LXRunDataTest, ALookupTheApplicationPostsThroughKeepsTheRunsReading) {
  SqlExec(Db, "ALTER TABLE Lines ADD COLUMN Pid INTEGER; UPDATE Lines SET Pid = 1 + length(Item) % 2;"
              "CREATE TABLE Products (Id INTEGER PRIMARY KEY, Name TEXT, Stock INTEGER);"
              "INSERT INTO Products VALUES (1, 'p1', 100), (2, 'p2', 100)");
  Lines->SetSQLText("SELECT Item, Pid FROM Lines WHERE SupplierId = :supplierid ORDER BY Item");
  TQuery* Products = Query("Products", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
  TLoggedExpr* Item = Printable(Sub, 0);
  Expr(Form, Sub, 600, "Products.Name", &Log);
  Expr(Form, Sub, 1000, "Products.Stock", &Log);
  for (const std::string Mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(Mode);
    Journal(Mode);
    Products->Close();
    SqlExec(Db, "UPDATE Products SET Name = 'p' || Id, Stock = 100");
    Products->Open();
    int Taken = 0;
    Item->Printed = [&](const std::string&) {
      const int64_t Pid = Lines->FieldByName("Pid")->AsInteger();
      for (Products->First(); !Products->Eof() && Products->FieldByName("Id")->AsInteger() != Pid;) Products->Next();
      const int64_t Stock = Products->FieldByName("Stock")->AsInteger();
      Products->Edit();
      Products->FieldByName("Stock")->SetAsInteger(Stock - 1);
      Products->Post();
      if (++Taken == 1 && Mode == "WAL")
        EXPECT_EQ(SQLITE_OK, SqlWriteElsewhere(Db, "UPDATE Products SET Name = 'renamed'"));
    };
    EXPECT_EQ(RunError(), "");
    Item->Printed = nullptr;
    std::vector<std::string> Want;
    int Stock = 100;  // every line's product is p2: its stock after the line's own post
    for (const std::string& T : AsSQLSays) {
      Want.push_back(T);
      if (T == "ink" || T == "pen" || T == "map" || T == "cup") {
        Want.push_back("p" + std::to_string(1 + T.size() % 2));
        Want.push_back(std::to_string(--Stock));
      }
    }
    EXPECT_EQ(Log, Want);
    TQuery Check(nullptr);
    Check.SetDatabaseName(Db);
    Check.SetSQLText("SELECT sum(Stock) AS S FROM Products");
    Check.Open();
    EXPECT_EQ(200 - Taken, Check.FieldByName("S")->AsInteger());
    EXPECT_EQ(4, Taken);
  }
}

// The README's recipe for a write made once a record: each line's quantity kept by the line's key from
// the sub-detail's AfterPrint and taken from its product's stock once the runs are done. The lines go
// over pages, and the report runs twice (a preview and the print from it): each line is taken once.
TEST_F(LXRunDataTest, TheStockRecipeTakesEachLineOnce) {
  SqlExec(Db, "ALTER TABLE Lines ADD COLUMN Pid INTEGER; ALTER TABLE Lines ADD COLUMN Qty INTEGER;"
              "WITH RECURSIVE K(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM K WHERE I < 150)"
              "  INSERT INTO Lines (SupplierId, Item) SELECT 2, 'x' || substr('00' || I, -3) FROM K;"
              "UPDATE Lines SET Pid = 1 + rowid % 2, Qty = 1 + rowid % 3;"
              "CREATE TABLE Products (Id INTEGER PRIMARY KEY, Stock INTEGER);"
              "INSERT INTO Products VALUES (1, 1000), (2, 1000)");
  Lines->SetSQLText("SELECT rowid, Item, Pid, Qty FROM Lines WHERE SupplierId = :supplierid ORDER BY Item");
  const std::string Database = Db;
  std::map<int64_t, std::pair<int64_t, int64_t>> Taken;  // line rowid: product, quantity
  Sub->AfterPrint = [&](TLXCustomBand*, bool Printed) {
    if (Printed)
      Taken[Lines->FieldByName("rowid")->AsInteger()] = {Lines->FieldByName("Pid")->AsInteger(),
                                                         Lines->FieldByName("Qty")->AsInteger()};
  };
  for (int Run = 0; Run < 2; ++Run) EXPECT_EQ(RunError(), "");
  SqlTakeStock(Database, Taken);
  EXPECT_GT(Report->ActivePrinter()->PageCount(), 2);
  TQuery Check(nullptr);
  Check.SetDatabaseName(Db);
  // Every line of a supplier the report prints, once.
  Check.SetSQLText("SELECT (SELECT Stock FROM Products WHERE Id = 1) AS S1, (SELECT Stock FROM Products WHERE Id = 2) AS S2,"
                   " (SELECT 1000 - sum(Qty) FROM Lines WHERE Pid = 1 AND SupplierId IN (SELECT Id FROM Suppliers)) AS W1,"
                   " (SELECT 1000 - sum(Qty) FROM Lines WHERE Pid = 2 AND SupplierId IN (SELECT Id FROM Suppliers)) AS W2");
  Check.Open();
  EXPECT_EQ(Check.FieldByName("W1")->AsInteger(), Check.FieldByName("S1")->AsInteger());
  EXPECT_EQ(Check.FieldByName("W2")->AsInteger(), Check.FieldByName("S2")->AsInteger());
}
