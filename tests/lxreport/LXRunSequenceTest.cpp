// Generated sequences of what an application does while band reports run over a SQLite file (tests/
// RunSequences.h): runs whose events begin, commit and roll back transactions, mark masters, take stock
// through two data sets over the products, move lines to other masters and print a report of the products
// over one of them, and between runs posts through any of the data sets, statements, reads, another
// program's writes and a crashed one, under either journal.
// Every band printed shows what the run's reading holds with this process's posts since, the document is the
// reading's masters and lines each once in order, every data set shows what the oracle says before each
// post, a post is refused exactly where the row changed, and the file ends with the writes committed.
#include <gtest/gtest.h>

#include <set>

#include "lxreport/LXEvEnvironment.h"
#include "lxreport/LXExpr.h"
#include "lxreport/VexaRpt.h"
#include "platform/data/DBTables.h"
#include "tests/CrashingWriter.h"
#include "tests/InstantSleeps.h"
#include "tests/RunSequences.h"
#include "tests/SqlFile.h"
#include "tests/lxreport/LXEngineTestSupport.h"
#include "tests/platform/printing/VirtualPrinterFixture.h"

using namespace lxtest;
using namespace runseq;

namespace {

// An expression printable that writes down its band's kind and the text it printed.
class TSeqExpr : public TLXExpr {
public:
  TSeqExpr(TComponent* Owner, char Kind, std::vector<std::pair<char, std::string>>* Log)
      : TLXExpr(Owner), FKind(Kind), FLog(Log) {}
  void PrintAt(int32_t X, int32_t Y) override {
    TLXExpr::PrintAt(X, Y);
    FLog->emplace_back(FKind, PrintText());
  }

private:
  char FKind;
  std::vector<std::pair<char, std::string>>* FLog;
};

class LXShopRuns : public VirtualPrinterTest, public TEngineScope {
protected:
  struct TReading {
    bool AtMoment = true;
    TSnapshot Snap;
    TDb Rows;
    bool InTransaction = false;
  };

  std::mt19937 Rng;
  std::optional<TModel> Model;
  std::string Db;
  bool Wal = false;
  TQuery *Masters = nullptr, *Lines = nullptr, *Products = nullptr, *Stock2 = nullptr;
  std::map<TDataSet*, std::string> Tables;
  std::map<TDataSet*, TReading> Reads;
  TSnapshot Snap;  // the run's
  std::vector<std::pair<char, std::string>> Printed;
  std::map<std::string, std::vector<std::string>> Expected;
  // What the runs' events do, each once a record.
  bool Marks = false, TakeStock = false;
  std::set<int64_t> Amounts, Moves, AmountsDone, MovesDone, StockDone;
  int64_t BeginAt = 0, EndAt = 0;
  bool EndCommits = true;
  std::vector<std::string> Trace;
  TLXBand* MasterBand = nullptr;
  TLXSubDetail* LinesBand = nullptr;
  // A report of its own over the second lookup, printed from the event of master NestAt.
  TReportPtr Nested;
  std::vector<std::pair<char, std::string>> NestedPrinted;
  int64_t NestAt = 0;

  ~LXShopRuns() override {
    if (Nested)
      for (TLXPrinter* P : std::vector<TLXPrinter*>(Nested->Printers())) delete P;
  }

  int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }
  bool Chance(int Percent) { return Pick(1, 100) <= Percent; }
  std::string Describe() const {
    std::string S;
    for (const std::string& T : Trace) S += T + "; ";
    return S;
  }
  TDb ShownBy(TDataSet* D) const {
    const TReading& R = Reads.at(D);
    return R.AtMoment ? Model->Shown(R.Snap) : R.Rows;
  }
  TQuery* Query(const std::string& Name, const std::string& Sql) { return SqlQuery(&Form, Name, Db, Sql); }
  // Written down in Printed, or in Log.
  TSeqExpr* Expr(TLXCustomBand* Band, char Kind, long double Left, const std::string& Expression,
                 std::vector<std::pair<char, std::string>>* Log = nullptr) {
    return PlaceExpr(new TSeqExpr(&Form, Kind, Log ? Log : &Printed), Band, Left, 250, Expression);
  }

  void Make(uint32_t Seed) {
    Rng.seed(Seed);
    Wal = Seed % 2 == 1;
    const TDb Start = MakeShop(Rng);
    Db = TempFiles.Path("shop" + std::to_string(Seed) + ".db");
    SqlExec(Db, std::string(Wal ? "PRAGMA journal_mode = WAL;" : "") + ShopSchema() + InsertAll(Start));
    Model.emplace(Start);
    Masters = Query("Masters", "SELECT Id, Name, Region, Amount, Printed FROM Masters ORDER BY Region, Id");
    Lines = Query("Lines", "SELECT Id, Mid, Pid, Qty FROM Lines WHERE Mid = :mid ORDER BY Id");
    Lines->ParamByName("mid")->SetAsInteger(0);
    Products = Query("Products", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
    Stock2 = Query("Stock2", "SELECT Id, Stock FROM Products ORDER BY Id");
    Tables = {{Masters, "Masters"}, {Lines, "Lines"}, {Products, "Products"}, {Stock2, "Products"}};
    // The application's data sets, open before any run and after it.
    for (auto& [D, Table] : Tables) {
      D->Open();
      Reads[D] = {false, {}, Start, false};
    }
    static_cast<TVexaRep*>(Report.get())->SetDataSet(Masters);
    Report->Functions()->Define("MID", "Masters.Id");
    auto* Group = new TLXGroup(&Form);
    Group->SetName("Regions");
    Group->SetParent(Report.get());
    Group->Size()->SetUnits(TLXUnit::Native);
    Group->Size()->SetHeight(50);
    Group->SetExpression("Masters.Region");
    Expr(Group, 'G', 0, "Masters.Region");
    // What a group's header shows is the region of the master it comes before, as the run shows it then.
    Group->BeforePrint = [this](TLXCustomBand*, bool&) {
      const int64_t Id = Masters->FieldByName("Id")->AsInteger();
      Expected["G:" + std::to_string(Id)] = {Model->Shown(Snap).At("Masters").at(Id).at("Region").Shown()};
    };
    TLXBand* Master = MasterBand = Report->NewBand(rbDetail);
    Master->Size()->SetUnits(TLXUnit::Native);
    Master->Size()->SetHeight(50);
    Expr(Master, 'M', 0, "Masters.Name");
    Expr(Master, 'M', 300, "Masters.Amount");
    auto* Sub = LinesBand = new TLXSubDetail(&Form);
    Sub->SetName("LinesBand");
    Sub->SetParent(Report.get());
    Sub->SetDataSet(Lines);
    Sub->SetPrintIfEmpty(false);
    Sub->Size()->SetUnits(TLXUnit::Native);
    Sub->Size()->SetHeight(50);
    int Left = 0;
    for (const char* E : {"Lines.Id", "Lines.Mid", "Lines.Qty", "Products.Name", "Products.Stock", "Stock2.Stock"}) {
      Expr(Sub, 'L', Left, E);
      Left += 300;
    }
    Marks = Chance(50);
    TakeStock = Chance(70);
    for (const auto& [Id, Row] : Start.At("Masters"))
      if (Chance(25)) Amounts.insert(Id);
    for (const auto& [Id, Row] : Start.At("Lines"))
      if (Chance(20)) Moves.insert(Id);
    std::vector<int64_t> Ids;
    for (const auto& [Id, Row] : Start.At("Masters")) Ids.push_back(Id);
    if (Chance(70)) {
      BeginAt = Ids[static_cast<size_t>(Pick(0, static_cast<int>(Ids.size()) - 1))];
      EndAt = Ids[static_cast<size_t>(Pick(0, static_cast<int>(Ids.size()) - 1))];
      EndCommits = Chance(50);
    }
    // Drawn apart, so that the seeds kept replay the sequences they found.
    if (std::mt19937 Nest(Seed ^ 0x9e3779b9u); Nest() % 10 < 4) NestAt = Ids[Nest() % Ids.size()];
    Nested = NewReport(&Form);
    Nested->SetName("Nested");
    Nested->Page()->SetPaperSize(TLXPaperSize::A4);
    Nested->SetUnits(TLXUnit::Native);
    static_cast<TVexaRep*>(Nested.get())->SetDataSet(Stock2);
    TLXBand* Product = Nested->NewBand(rbDetail);
    Product->Size()->SetUnits(TLXUnit::Native);
    Product->Size()->SetHeight(50);
    Expr(Product, 'N', 0, "Stock2.Id", &NestedPrinted);
    Expr(Product, 'N', 300, "Stock2.Stock", &NestedPrinted);
    Master->BeforePrint = [this](TLXCustomBand*, bool&) { MasterEvent(); };
    Sub->BeforePrint = [this](TLXCustomBand*, bool&) { LineEvent(); };
  }

  // A post through D on its current record, as the oracle expects it. True when written.
  bool PostHere(TDataSet* D, const std::string& Column, const TCell& New) {
    return PostChecked(*D, *Model, ShownBy(D), Tables.at(D), Column, New, Describe());
  }

  void AfterTransaction(bool Kept) {
    for (auto& [D, R] : Reads) {
      if (R.InTransaction && !Kept) R.Rows = Model->Current();
      R.InTransaction = false;
    }
  }

  void MasterEvent() {
    const int64_t Id = Masters->FieldByName("Id")->AsInteger();
    if (Id == BeginAt && !Model->InTransaction()) {
      Trace.push_back("(begin at " + std::to_string(Id) + ")");
      Masters->StartTransaction();
      Model->Begin();
      BeginAt = 0;
    } else if (Id == EndAt && Model->InTransaction()) {
      Trace.push_back(std::string(EndCommits ? "(commit" : "(rollback") + " at " + std::to_string(Id) + ")");
      EndCommits ? Lines->Commit() : Lines->Rollback();
      EndCommits ? Model->Commit() : Model->Rollback();
      AfterTransaction(EndCommits);
      EndAt = 0;
    }
    if (Id == NestAt) NestedRun();
    if (Marks) PostHere(Masters, "Printed", TCell::Int(1));
    if (Amounts.contains(Id) && !AmountsDone.contains(Id) &&
        PostHere(Masters, "Amount", TCell::Int(Masters->FieldByName("Amount")->AsInteger() + 5)))
      AmountsDone.insert(Id);
    const TDb Shown = Model->Shown(Snap);
    const TRow& Row = Shown.At("Masters").at(Id);
    Expected["M:" + std::to_string(Id)] = {Row.at("Name").Shown(), Row.at("Amount").Shown()};
  }

  // The products as the file holds them now with this process's posts; the run reads on at its moment.
  void NestedRun() {
    const TDb Shown = Model->Shown(Model->Snapshot());
    NestedPrinted.clear();
    Nested->Prepare();
    std::vector<std::pair<char, std::string>> Want;
    for (const auto& [Id, Row] : Shown.At("Products")) {
      Want.emplace_back('N', std::to_string(Id));
      Want.emplace_back('N', Row.at("Stock").Shown());
    }
    EXPECT_EQ(Want, NestedPrinted) << "the nested run's bands; " << Describe();
  }

  void LineEvent() {
    const int64_t Id = Lines->FieldByName("Id")->AsInteger();
    // The application finds the line's product in both lookups.
    const int64_t Pid = Lines->FieldByName("Pid")->AsInteger();
    Products->MoveTo(Pid - 1);
    Stock2->MoveTo(Pid - 1);
    if (TakeStock && !StockDone.contains(Id)) {
      TQuery* Through = Id % 2 ? Products : Stock2;
      if (PostHere(Through, "Stock",
                   TCell::Int(Through->FieldByName("Stock")->AsInteger() - Lines->FieldByName("Qty")->AsInteger())))
        StockDone.insert(Id);
    }
    if (Moves.contains(Id) && !MovesDone.contains(Id) &&
        PostHere(Lines, "Mid", TCell::Int(Lines->FieldByName("Mid")->AsInteger() + 1000)))
      MovesDone.insert(Id);
    const TDb Shown = Model->Shown(Snap);
    const TRow& Row = Shown.At("Lines").at(Id);
    const TRow& Product = Shown.At("Products").at(Pid);
    Expected["L:" + std::to_string(Id)] = {std::to_string(Id),        Row.at("Mid").Shown(),
                                           Row.at("Qty").Shown(),     Product.at("Name").Shown(),
                                           Product.at("Stock").Shown(), Product.at("Stock").Shown()};
  }

  // A whole run: its document against the reading and what each band printed.
  void Run() {
    Snap = Model->Snapshot();
    for (auto& [D, R] : Reads) R = {true, Snap, {}, false};
    Printed.clear();
    Expected.clear();
    Report->Prepare();
    // The bands as printed: each master's and line's texts, each group's region.
    std::vector<std::string> Tokens;
    std::vector<std::vector<std::string>> Texts;
    for (size_t I = 0; I < Printed.size();) {
      const char Kind = Printed[I].first;
      const size_t Count = Kind == 'G' ? 1 : Kind == 'M' ? 2 : 6;
      std::vector<std::string> T;
      for (size_t K = 0; K < Count && I < Printed.size(); ++K, ++I) T.push_back(Printed[I].second);
      const std::string Id = Kind == 'M' ? std::to_string(std::atoll(T[0].c_str() + 1)) : T[0];
      Tokens.push_back(std::string(1, Kind) + ":" + Id);
      Texts.push_back(T);
    }
    std::vector<std::string> Bands;
    for (size_t I = 0; I < Tokens.size(); ++I) {
      // A group's header: the region of the master after it.
      const std::string Key = Tokens[I][0] == 'G' && I + 1 < Tokens.size() ? "G:" + Tokens[I + 1].substr(2) : Tokens[I];
      ASSERT_TRUE(Expected.contains(Key)) << Key << "; " << Describe();
      EXPECT_EQ(Expected.at(Key), Texts[I]) << Key << "; " << Describe();
      if (Tokens[I][0] != 'G') Bands.push_back(Tokens[I]);
    }
    // The reading: the masters in order, each with the lines read for it.
    std::vector<std::pair<std::string, int64_t>> Order;
    for (const auto& [Id, Row] : Snap.Db.At("Masters")) Order.emplace_back(Row.at("Region").S, Id);
    std::sort(Order.begin(), Order.end());
    std::vector<std::string> Want;
    for (const auto& [Region, Id] : Order) {
      Want.push_back("M:" + std::to_string(Id));
      for (const auto& [Line, Row] : Snap.Db.At("Lines"))
        if (Row.at("Mid").I == Id) Want.push_back("L:" + std::to_string(Line));
    }
    EXPECT_EQ(Want, Bands) << Describe();
  }
};

class LXRunSequence : public LXShopRuns, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LXRunSequence, EveryBandIsItsRunsReadingAndTheFileHoldsTheWritesKept) {
  if (ActAsCrashingWriter()) return;
  Make(GetParam());
  Trace.push_back(Wal ? "WAL" : "rollback journal");
  if (NestAt) Trace.back() += ", a nested run at master " + std::to_string(NestAt);
  for (int Step = 0; Step < 24 && !HasFatalFailure(); ++Step) {
    const int Roll = Pick(1, 100);
    if (Roll <= 30) {
      Trace.push_back("run");
      Run();
    } else if (Roll <= 55) {
      TQuery* D = std::vector<TQuery*>{Masters, Lines, Products, Stock2}[static_cast<size_t>(Pick(0, 3))];
      if (D->IsEmpty() || !D->MoveTo(Pick(0, 3))) continue;
      const int64_t Id = D->FieldByName("Id")->AsInteger();
      std::string Column;
      TCell New;
      if (D == Masters) {
        const int C = Pick(0, 2);
        Column = C == 0 ? "Name" : C == 1 ? "Region" : "Amount";
        New = C == 0 ? TCell::Text("m" + std::to_string(Id) + "r" + std::to_string(Step))
              : C == 1 ? TCell::Text(std::string(1, static_cast<char>('A' + Pick(0, 3))))
                       : TCell::Int(Pick(1, 9999));
      } else if (D == Lines) {
        Column = "Qty";
        New = TCell::Int(Pick(1, 5));
      } else if (D == Products && Chance(50)) {
        Column = "Name";
        New = TCell::Text("p" + std::to_string(Id) + "r" + std::to_string(Step));
      } else {
        Column = "Stock";
        New = TCell::Int(Pick(1, 900));
      }
      Trace.push_back("post " + D->Name() + " " + std::to_string(Id) + "." + Column + " = " + New.Shown());
      if (PostHere(D, Column, New)) {
        // Read again after its post, and read to its end: a select half read inside the transaction would show
        // the rows it has not reached as this process's later posts left them, as one connection does.
        Reads[D] = {false, {}, Model->Current(), Model->InTransaction()};
        D->Last();
      } else {
        Trace.back() += " (refused)";
      }
    } else if (Roll <= 65) {
      TQuery* D = std::vector<TQuery*>{Masters, Lines, Products, Stock2}[static_cast<size_t>(Pick(0, 3))];
      if (const auto Kept = BeginOrEnd(*D, *Model, Trace, [this] { return Chance(50); })) AfterTransaction(*Kept);
    } else if (Roll <= 78) {
      const bool Own = Chance(50);
      const auto& All = Model->File().At("Masters");
      const int64_t Id = std::next(All.begin(), Pick(0, static_cast<int>(All.size()) - 1))->first;
      RenameMaster(*Model, Db, Own, Id, Step, Trace);
    } else if (Roll <= 82) {
      if (Model->InTransaction()) continue;
      Trace.push_back("another program crashes");
      CrashWhileWriting(Db, CrashedWrite());
    } else {
      Trace.push_back("read back");
      TQuery Q(nullptr);
      Q.SetDatabaseName(Db);
      Q.SetSQLText("SELECT Id, Name, Region, Amount, Printed FROM Masters ORDER BY Id");
      Q.Open();
      for (const auto& [Id, Row] : Model->Current().At("Masters")) {
        ASSERT_FALSE(Q.Eof()) << Describe();
        for (const char* C : {"Name", "Region", "Amount", "Printed"})
          EXPECT_EQ(Row.at(C).Shown(), Q.FieldByName(C)->AsString()) << Id << "." << C << "; " << Describe();
        Q.Next();
      }
    }
  }
  if (Model->InTransaction()) {
    Masters->Commit();
    Model->Commit();
  }
  EXPECT_EQ("", Difference(Model->File(), ReadFile(Db))) << "the file is not the writes committed; " << Describe();
}

INSTANTIATE_TEST_SUITE_P(Seeds, LXRunSequence,
                         ::testing::ValuesIn(Seeds(std::string(MOR_SOURCE_DIR) + "/tests/RunSequenceSeeds.txt", 0)));

}  // namespace

namespace {

// The README's all-or-nothing recipe over pages of masters, under either journal: a transaction begun before the
// run and ended once it returns keeps the masters marked printed (through the run's own master query, from their
// band's BeforePrint) and the stock their lines took (kept by line from AfterPrint, written once the run returns),
// or none of them when the run fails part way. Nothing waits for the transaction.
class LXTransactionRecipe : public LXShopRuns, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LXTransactionRecipe, ATransactionAcrossTheRunKeepsMarksAndStockTogetherOrNone) {
  {
    Make(GetParam());
    Snap = Model->Snapshot();
    MasterBand->Size()->SetHeight(700);  // a few masters a page
    const TDb Start = Model->File();
    int64_t Quantity = 0;
    for (const auto& [Id, Row] : Start.At("Lines")) Quantity += Row.at("Qty").I;
    int64_t FailAt = 0;
    MasterBand->BeforePrint = [&](TLXCustomBand*, bool&) {
      if (Masters->FieldByName("Id")->AsInteger() == FailAt) throw EDatabaseError("falhou no mestre");
      Masters->Edit();
      Masters->FieldByName("Printed")->SetAsInteger(1);
      Masters->Post();
    };
    std::map<int64_t, std::pair<int64_t, int64_t>> Taken;  // line: product, quantity
    LinesBand->BeforePrint = nullptr;
    LinesBand->AfterPrint = [&](TLXCustomBand*, bool Printed) {
      if (Printed)
        Taken[Lines->FieldByName("Id")->AsInteger()] = {Lines->FieldByName("Pid")->AsInteger(),
                                                        Lines->FieldByName("Qty")->AsInteger()};
    };
    TInstantSleeps Sleeps;
    for (const int64_t Fails : {std::prev(Start.At("Masters").end())->first, int64_t{0}}) {
      FailAt = Fails;
      Taken.clear();
      Masters->StartTransaction();
      try {
        Report->Prepare();
        SqlTakeStock(Db, Taken);
        Masters->Commit();
        EXPECT_EQ(0, Fails) << "the run went through";
      } catch (const std::exception& E) {
        Masters->Rollback();
        EXPECT_NE(std::string::npos, std::string(E.what()).find("falhou no mestre")) << E.what();
      }
      EXPECT_EQ(0, Sleeps.Count) << "a write waited for the application's own transaction";
      const TDb Now = ReadFile(Db);
      int64_t Marked = 0, Stock = 0;
      for (const auto& [Id, Row] : Now.At("Masters")) Marked += Row.at("Printed").I;
      for (const auto& [Id, Row] : Now.At("Products")) Stock += Row.at("Stock").I;
      EXPECT_EQ(Fails ? 0 : static_cast<int64_t>(Start.At("Masters").size()), Marked);
      EXPECT_EQ(Fails ? 1500 : 1500 - Quantity, Stock);
      EXPECT_GT(Report->ActivePrinter()->PageCount(), Fails ? 0 : 1);
    }
  }
}

// An odd seed's file is under WAL, an even one's under the rollback journal.
INSTANTIATE_TEST_SUITE_P(Journals, LXTransactionRecipe, ::testing::Values(7u, 8u));

}  // namespace
