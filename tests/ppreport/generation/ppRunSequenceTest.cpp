// Generated sequences of what an application does while reports preview and print a SQLite file (tests/
// RunSequences.h): two previews and a printing report over one data module's pipelines, their pages asked in
// any order, posts from the runs' events and between requests through any of the data sets, a report of
// the products printed from a master's event, the application's transactions, statements and reads,
// another program's writes and a crashed one, under either journal. Every band printed shows what the
// run's reading holds with this process's posts since, every run's pages are its reading's masters, lines
// and products each once in order, every data set shows what the oracle says before each post, a post is
// refused exactly where the row changed, and the file ends with the writes committed.
#include <set>
#include <variant>

#include "ppreport/core/ppGroup.h"
#include "tests/CrashingWriter.h"
#include "tests/RunSequences.h"
#include "tests/ppreport/generation/ppSqlShopTest.h"

namespace reporttest {
namespace {

using namespace runseq;

// Where each kind of band prints its texts, in millimetres from the page's left edge: group headers, masters,
// lines, the summary's products.
constexpr int32_t GroupAt = 10, MasterAt[] = {14, 26}, AgainAt[] = {15, 27}, LineAt[] = {16, 28, 40, 52},
                  ProductAt[] = {66, 78};

// A band as a page shows it: what it is ("G:A", "M:101", "R:101", "L:505", "P:2") and its texts.
struct TBand {
  std::string Token;
  std::vector<std::string> Texts;
};

// The number a name carries after its letter ("m101r2" -> 101).
int64_t IdIn(const std::string& Text) { return std::atoll(Text.c_str() + 1); }

class RunSequence : public SqlShopTest {
protected:
  struct TRun {
    TppReport* R = nullptr;
    TPageKeeper* Device = nullptr;
    TSnapshot Snap;
    bool Fresh = true;  // its next request starts a run
    bool Closed = true;  // its preview was closed: the next one opens anew
    // Under the rollback journal its moment lets the file go while it waits: another program that wrote
    // meanwhile, or left its journal behind, stops its next read plainly.
    bool OtherWrote = false, HotJournal = false;
    std::vector<uint64_t> Readings;
    std::map<int, std::vector<TBand>> Pages;
    int Last = 0;  // its last page, once known
    std::map<std::string, std::vector<std::string>> Expected;  // each band's texts as it printed
  };
  // What a data set's reading is: a run's moment (the posts since laid over), or rows read as they were.
  struct TReading {
    bool AtMoment = true;
    TSnapshot Snap;
    TDb Rows;
    bool InTransaction = false;
  };
  // What the runs' events do, each once a record, and what they did.
  struct TEvents {
    bool Marks = false, TakeStock = false, ListTakes = false;
    std::set<int64_t> Amounts, Moves;
    std::set<int64_t> AmountsDone, MovesDone, StockDone, ListDone;
    int64_t BeginAt = 0, EndAt = 0;  // the printing report's transaction
    bool EndCommits = true, Began = false, Ended = false;
    int64_t NestAt = 0;  // the master whose event prints a report of the products over the summary's pipeline
  };

  std::mt19937 Rng;
  std::optional<TModel> Model;
  TppDataSetPipeline *Lines = nullptr, *Products = nullptr, *List = nullptr, *Again = nullptr;
  TRun A, B, W;
  TppReport* Nested = nullptr;
  TPageKeeper* NestedPages = nullptr;
  std::map<TDataSet*, TReading> Reads;
  TEvents Events;
  bool Wal = false;
  std::vector<std::string> Trace;

  int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }
  bool Chance(int Percent) { return Pick(1, 100) <= Percent; }
  std::vector<TppDataSetPipeline*> Pipelines() const { return {Pipe, Lines, Products, List}; }
  static std::string Table(TppDataSetPipeline* P, const std::vector<TppDataSetPipeline*>& All) {
    return P == All[0] ? "Masters" : P == All[1] ? "Lines" : "Products";
  }
  std::string TableOf(TppDataSetPipeline* P) const { return Table(P, Pipelines()); }

  // What D shows now.
  TDb ShownBy(TDataSet* D) const {
    const TReading& R = Reads.at(D);
    return R.AtMoment ? Model->Shown(R.Snap) : R.Rows;
  }

  void MakeData(uint32_t Seed) {
    Rng.seed(Seed);
    Wal = Seed % 2 == 1;
    const TDb Start = runseq::MakeShop(Rng);
    Path = Temp.Path("shop" + std::to_string(Seed) + ".db");
    SqlExec(Path, std::string(Wal ? "PRAGMA journal_mode = WAL;" : "") + ShopSchema() + InsertAll(Start));
    Model.emplace(Start);
    Pipe = ppSqlPipeline(&Form, Path, "MastersPipe",
                         "SELECT Id, Name, Region, Amount, Printed FROM Masters ORDER BY Region, Id");
    Lines = ppSqlPipeline(&Form, Path, "LinesPipe", "SELECT Id, Mid, Pid, Qty, Taken FROM Lines ORDER BY Mid, Id");
    Products = ppSqlPipeline(&Form, Path, "ProductsPipe", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
    List = ppSqlPipeline(&Form, Path, "ListPipe", "SELECT Id, Name, Stock FROM Products ORDER BY Id");
    // The master's row read again for each master, as a parameter query the application opens again is.
    Again = ppSqlPipeline(&Form, Path, "AgainPipe", "SELECT Id, Name, Amount FROM Masters WHERE Id = :mid");
    Pipe->OnRecordPositionChange = [this](TObject*) {
      auto* Q = static_cast<TQuery*>(Again->DataSet());
      Q->Close();
      Q->ParamByName("mid")->SetAsInteger(Pipe->DataSet()->FieldByName("Id")->AsInteger());
      Q->Open();
    };
    Lines->AddLink(Pipe, "Id", "Mid");
    Lines->SetSkipWhenNoRecords(false);
    Products->AddLink(Lines, "Pid", "Id");
    Products->SetSkipWhenNoRecords(false);
    // The application opens its data sets itself, and they stay open whatever the runs do: the
    // transaction it begins lasts while one of them is open.
    for (TppDataSetPipeline* P : Pipelines()) {
      P->DataSet()->Open();
      Reads[P->DataSet()] = {false, {}, Start, false};
    }
    Events.Marks = Chance(50);
    Events.TakeStock = Chance(60);
    Events.ListTakes = Chance(50);
    for (const auto& [Id, Row] : Start.At("Masters"))
      if (Chance(25)) Events.Amounts.insert(Id);
    for (const auto& [Id, Row] : Start.At("Lines"))
      if (Chance(20)) Events.Moves.insert(Id);
    if (Chance(70)) {
      std::vector<int64_t> Ids;
      for (const auto& [Id, Row] : Start.At("Masters")) Ids.push_back(Id);
      Events.BeginAt = Ids[static_cast<size_t>(Pick(0, static_cast<int>(Ids.size()) - 1))];
      Events.EndAt = Ids[static_cast<size_t>(Pick(0, static_cast<int>(Ids.size()) - 1))];
      Events.EndCommits = Chance(50);
    }
    // Drawn apart, so that the seeds kept replay the sequences they found.
    if (std::mt19937 Nest(Seed ^ 0x9e3779b9u); Nest() % 10 < 4) {
      const auto& All = Start.At("Masters");
      Events.NestAt = std::next(All.begin(), static_cast<ptrdiff_t>(Nest() % All.size()))->first;
    }
    Nested = new TppReport(&Form);
    UseTestPage(Nested);
    Nested->SetDataPipeline(List);
    Nested->CreateMissingBands();
    Nested->OutlineSettings()->SetEnabled(false);
    Nested->GetDetailBand()->ChangeHeight(5 * mm);
    At(Nested->GetDetailBand(), List, "Name", ProductAt[0]);
    At(Nested->GetDetailBand(), List, "Stock", ProductAt[1]);
    NestedPages = new TPageKeeper(&Form);
    NestedPages->SetPublisher(Nested->Publisher());
    for (TRun* Run : {&A, &B, &W}) {
      Run->R = Run == &A ? Report : new TppReport(&Form);
      if (Run != &A) UseTestPage(Run->R);
      BuildReport(*Run);
      Run->Device = new TPageKeeper(&Form);
      Run->Device->SetPublisher(Run->R->Publisher());
    }
  }

  TppBandedReport* SubReportOf(TppReport* R, TppBand* Band, TppDataPipeline* P, int32_t Top) {
    auto* S = new TppSubReport(&Form);
    S->SetBand(Band);
    S->SetBounds(0, Top, 80 * mm, 5 * mm);
    S->CreateReport(R);
    S->SetDataPipeline(P);
    auto* Child = static_cast<TppBandedReport*>(S->Report());
    Child->CreateBand(btDetail, 0)->ChangeHeight(5 * mm);
    return Child;
  }

  TppDBText* At(TppBand* Band, TppDataPipeline* P, const char* Field, int32_t LeftMm) {
    auto* T = new TppDBText(&Form);
    T->SetAutoSize(false);
    T->SetBounds(LeftMm * mm - 10 * mm, 0, 11 * mm, 5 * mm);
    T->SetBand(Band);
    T->SetDataPipeline(P);
    T->SetDataField(Field);
    return T;
  }

  void BuildReport(TRun& Run) {
    TppReport* R = Run.R;
    R->SetDataPipeline(Pipe);
    R->OutlineSettings()->SetEnabled(false);
    auto* G = new TppGroup(&Form);
    G->SetReport(R);
    G->SetBreakName("Region");
    G->SetDataPipeline(Pipe);
    // A header once a group: a page's bands are the reading's, each once.
    G->SetReprintOnSubsequentPage(false);
    G->SetReprintOnSubsequentColumn(false);
    R->CreateMissingBands();
    TppBand* Header = R->GetGroupHeaderBand(G->GetGroupNo());
    Header->ChangeHeight(5 * mm);
    R->GetGroupFooterBand(G->GetGroupNo())->ChangeHeight(0);
    At(Header, Pipe, "Region", GroupAt);
    // What a group's header shows is the region of the master it comes before, as the run shows it then.
    Header->BeforePrint = [this, &Run](TObject*) {
      const int64_t Id = Pipe->DataSet()->FieldByName("Id")->AsInteger();
      Run.Expected["G:" + std::to_string(Id)] = {Model->Shown(Run.Snap).At("Masters").at(Id).at("Region").Shown()};
    };
    TppBand* Detail = R->GetDetailBand();
    Detail->ChangeHeight(15 * mm);
    At(Detail, Pipe, "Name", MasterAt[0]);
    At(Detail, Pipe, "Amount", MasterAt[1]);
    TppBandedReport* Row = SubReportOf(R, Detail, Again, 5 * mm);
    At(Row->GetDetailBand(), Again, "Name", AgainAt[0]);
    At(Row->GetDetailBand(), Again, "Amount", AgainAt[1]);
    TppBandedReport* Child = SubReportOf(R, Detail, Lines, 10 * mm);
    At(Child->GetDetailBand(), Lines, "Id", LineAt[0]);
    At(Child->GetDetailBand(), Lines, "Mid", LineAt[1]);
    At(Child->GetDetailBand(), Lines, "Qty", LineAt[2]);
    At(Child->GetDetailBand(), Products, "Name", LineAt[3]);
    TppBand* End = R->CreateBand(btSummary, 0);
    End->ChangeHeight(5 * mm);
    TppBandedReport* Summary = SubReportOf(R, End, List, 0);
    At(Summary->GetDetailBand(), List, "Name", ProductAt[0]);
    At(Summary->GetDetailBand(), List, "Stock", ProductAt[1]);
    TRun* Me = &Run;
    Detail->BeforePrint = [this, Me](TObject*) { MasterEvent(*Me); };
    Child->GetDetailBand()->BeforePrint = [this, Me](TObject*) { LineEvent(*Me); };
    Row->GetDetailBand()->BeforePrint = [this, Me](TObject*) {
      const int64_t Id = Again->DataSet()->FieldByName("Id")->AsInteger();
      const TDb Shown = Model->Shown(Me->Snap);
      const TRow& Master = Shown.At("Masters").at(Id);
      Me->Expected["R:" + std::to_string(Id)] = {Master.at("Name").Shown(), Master.at("Amount").Shown()};
    };
    Summary->GetDetailBand()->BeforePrint = [this, Me](TObject*) { ProductEvent(*Me); };
  }

  // A post through D on its current record, as the oracle expects it: what D shows first, then written or
  // refused naming the field. True when written.
  bool PostHere(TDataSet* D, const std::string& Table, const std::string& Column, const TCell& New) {
    return PostChecked(*D, *Model, ShownBy(D), Table, Column, New, Describe());
  }

  void MasterEvent(TRun& Run) {
    TDataSet* D = Pipe->DataSet();
    const int64_t Id = D->FieldByName("Id")->AsInteger();
    if (&Run == &W && Id == Events.BeginAt && !Events.Began && !Model->InTransaction()) {
      Events.Began = true;
      D->StartTransaction();
      Model->Begin();
    } else if (&Run == &W && Id == Events.EndAt && Events.Began && !Events.Ended && Model->InTransaction()) {
      Events.Ended = true;
      Events.EndCommits ? D->Commit() : D->Rollback();
      Events.EndCommits ? Model->Commit() : Model->Rollback();
      AfterTransaction(Events.EndCommits);
    }
    if (Id == Events.NestAt) NestedRun();
    if (Events.Marks) PostHere(D, "Masters", "Printed", TCell::Int(1));
    if (Events.Amounts.contains(Id) && !Events.AmountsDone.contains(Id)) {
      const int64_t Amount = D->FieldByName("Amount")->AsInteger();
      if (PostHere(D, "Masters", "Amount", TCell::Int(Amount + 5))) Events.AmountsDone.insert(Id);
    }
    const TDb Shown = Model->Shown(Run.Snap);
    const TRow& Row = Shown.At("Masters").at(Id);
    Run.Expected["M:" + std::to_string(Id)] = {Row.at("Name").Shown(), Row.at("Amount").Shown()};
  }

  void LineEvent(TRun& Run) {
    TDataSet* D = Lines->DataSet();
    const int64_t Id = D->FieldByName("Id")->AsInteger();
    if (Events.TakeStock && !Events.StockDone.contains(Id) && !Products->DataSet()->IsEmpty()) {
      TDataSet* P = Products->DataSet();
      if (PostHere(P, "Products", "Stock",
                   TCell::Int(P->FieldByName("Stock")->AsInteger() - D->FieldByName("Qty")->AsInteger())))
        Events.StockDone.insert(Id);
    }
    if (Events.Moves.contains(Id) && !Events.MovesDone.contains(Id)) {
      if (PostHere(D, "Lines", "Mid", TCell::Int(D->FieldByName("Mid")->AsInteger() + 1000))) Events.MovesDone.insert(Id);
    }
    const TDb Shown = Model->Shown(Run.Snap);
    const TRow& Row = Shown.At("Lines").at(Id);
    // Its product as the line was read: the link's key.
    const int64_t Pid = Run.Snap.Db.At("Lines").at(Id).at("Pid").I;
    Run.Expected["L:" + std::to_string(Id)] = {std::to_string(Id), Row.at("Mid").Shown(), Row.at("Qty").Shown(),
                                               Shown.At("Products").at(Pid).at("Name").Shown()};
  }

  void ProductEvent(TRun& Run) {
    TDataSet* D = List->DataSet();
    const int64_t Id = D->FieldByName("Id")->AsInteger();
    if (Events.ListTakes && !Events.ListDone.contains(Id) &&
        PostHere(D, "Products", "Stock", TCell::Int(D->FieldByName("Stock")->AsInteger() - 1)))
      Events.ListDone.insert(Id);
    const TDb Shown = Model->Shown(Run.Snap);
    const TRow& Row = Shown.At("Products").at(Id);
    Run.Expected["P:" + std::to_string(Id)] = {Row.at("Name").Shown(), Row.at("Stock").Shown()};
  }

  // A report of its own printed from a run's event over a pipeline the run reads too: the products as the
  // file holds them now with this process's posts, and the run reads on at its moment.
  void NestedRun() {
    const TDb Shown = Model->Shown(Model->Snapshot());
    NestedPages->Pages.clear();
    NestedPages->Reset();
    Nested->Reset();
    Nested->PrintToDevices();
    Nested->ReleaseRunData();
    std::vector<std::string> Want, Got;
    for (const auto& [Id, Row] : Shown.At("Products")) {
      Want.push_back(Row.at("Name").Shown());
      Want.push_back(Row.at("Stock").Shown());
    }
    ASSERT_TRUE(NestedPages->Pages.contains(1)) << Describe();
    const TppPage* P = NestedPages->Pages.at(1).get();
    for (int I = 0; I < P->GetDrawCommandCount(); ++I)
      if (auto* T = dynamic_cast<TppDrawText*>(P->GetDrawCommand(I))) Got.push_back(T->Text());
    EXPECT_EQ(Want, Got) << "the nested run's page; " << Describe();
  }

  // After the application's transaction ended: what was read inside a dropped one is read again.
  void AfterTransaction(bool Kept) {
    for (auto& [D, R] : Reads) {
      if (R.InTransaction && !Kept) R.Rows = Model->Current();
      R.InTransaction = false;
    }
  }

  // The bands of page No as the device holds it.
  std::vector<TBand> Bands(const TRun& Run, int No) const {
    std::vector<TBand> Out;
    const TppPage* P = Run.Device->Pages.at(No).get();
    for (int I = 0; I < P->GetDrawCommandCount(); ++I) {
      auto* T = dynamic_cast<TppDrawText*>(P->GetDrawCommand(I));
      if (!T) continue;
      const int32_t Left = T->Left() / mm;
      char Kind = 0;
      bool First = false;
      for (auto [K, Cols] : {std::pair<char, std::vector<int32_t>>{'G', {GroupAt}}, {'M', {MasterAt[0], MasterAt[1]}},
                             {'R', {AgainAt[0], AgainAt[1]}},
                             {'L', {LineAt[0], LineAt[1], LineAt[2], LineAt[3]}}, {'P', {ProductAt[0], ProductAt[1]}}})
        for (size_t C = 0; C < Cols.size(); ++C)
          if (Cols[C] == Left) {
            Kind = K;
            First = C == 0;
          }
      if (!Kind) continue;
      if (First || Out.empty() || Out.back().Token[0] != Kind) {
        const std::string& X = T->Text();
        const std::string Id = Kind == 'G' ? X : Kind == 'L' ? X : std::to_string(IdIn(X));
        Out.push_back({std::string(1, Kind) + ":" + Id, {}});
      }
      Out.back().Texts.push_back(T->Text());
    }
    return Out;
  }

  // The bands a page shows but its groups' headers.
  static std::vector<std::string> BandTokens(const std::vector<TBand>& Bands) {
    std::vector<std::string> Tokens;
    for (const TBand& B : Bands)
      if (B.Token[0] != 'G') Tokens.push_back(B.Token);
    return Tokens;
  }

  // The run's reading: the masters in order, each with its row read again and the lines read for it,
  // then the products.
  std::vector<std::string> Structure(const TRun& Run) const {
    const TDb& Read = Run.Snap.Db;
    std::vector<std::pair<std::string, int64_t>> Order;
    for (const auto& [Id, Row] : Read.At("Masters")) Order.emplace_back(Row.at("Region").S, Id);
    std::sort(Order.begin(), Order.end());
    std::vector<std::string> Tokens;
    for (const auto& [Region, Id] : Order) {
      Tokens.push_back("M:" + std::to_string(Id));
      Tokens.push_back("R:" + std::to_string(Id));
      for (const auto& [Line, Row] : Read.At("Lines"))
        if (Row.at("Mid").I == Id) Tokens.push_back("L:" + std::to_string(Line));
    }
    for (const auto& [Id, Row] : Read.At("Products")) Tokens.push_back("P:" + std::to_string(Id));
    return Tokens;
  }

  std::string Describe() const {
    std::string S;
    for (const std::string& T : Trace) S += T + "; ";
    return S;
  }

  // Page No's bands against what they printed and where the run's reading puts them.
  void CheckPage(TRun& Run, int No) {
    const std::vector<TBand> Got = Bands(Run, No);
    if (auto Old = Run.Pages.find(No); Old != Run.Pages.end()) {
      // Made before: the very same page.
      auto Tokens = [](const std::vector<TBand>& Bands) {
        std::string T;
        for (const TBand& B : Bands) T += B.Token + " ";
        return T;
      };
      ASSERT_EQ(Tokens(Old->second), Tokens(Got)) << "page " << No << " changed; " << Describe();
      for (size_t I = 0; I < Got.size(); ++I) EXPECT_EQ(Old->second[I].Texts, Got[I].Texts) << "page " << No;
      return;
    }
    std::vector<std::string> Tokens;
    for (size_t I = 0; I < Got.size(); ++I) {
      const TBand& Band = Got[I];
      std::string Key = Band.Token;
      if (Key[0] == 'G') {
        // A group's header: the region of the master after it, when that is on the page.
        if (I + 1 == Got.size() || Got[I + 1].Token[0] != 'M') continue;
        Key = "G:" + Got[I + 1].Token.substr(2);
      } else {
        Tokens.push_back(Band.Token);
      }
      ASSERT_TRUE(Run.Expected.contains(Key)) << Key << " printed without its event; " << Describe();
      EXPECT_EQ(Run.Expected.at(Key), Band.Texts) << Key << " on page " << No << "; " << Describe();
    }
    Run.Pages[No] = Got;
    const std::vector<std::string> Want = Structure(Run);
    // Where the pages before it are known the page's place is too; else it lies somewhere in the reading.
    size_t Offset = 0;
    bool Known = true;
    for (int P = 1; P < No && Known; ++P) {
      if (!Run.Pages.contains(P)) Known = false;
      else Offset += BandTokens(Run.Pages.at(P)).size();
    }
    if (Known) {
      ASSERT_LE(Offset + Tokens.size(), Want.size()) << "page " << No << " past the reading; " << Describe();
      EXPECT_EQ(std::vector<std::string>(Want.begin() + static_cast<ptrdiff_t>(Offset),
                                         Want.begin() + static_cast<ptrdiff_t>(Offset + Tokens.size())),
                Tokens)
          << "page " << No << "; " << Describe();
    } else {
      EXPECT_NE(std::search(Want.begin(), Want.end(), Tokens.begin(), Tokens.end()), Want.end())
          << "page " << No << " is no part of the reading; " << Describe();
    }
  }

  std::vector<uint64_t> ReadingsNow() const {
    std::vector<uint64_t> R;
    for (TppDataSetPipeline* P : Pipelines()) {
      R.push_back(P->Reading());
      R.push_back(P->Revision());
    }
    return R;
  }

  // A run begins: every data set reads at its moment.
  void Begins(TRun& Run) {
    Run.Snap = Model->Snapshot();
    Run.Pages.clear();
    Run.Expected.clear();
    Run.OtherWrote = Run.HotJournal = false;
    Run.Last = 0;
    Run.Fresh = false;
    for (auto& [D, R] : Reads) R = {true, Run.Snap, {}, false};
  }

  // Page No of a preview, as its user asks for it: false past its last page.
  bool Request(TRun& Run, int No) {
    if (Run.Fresh || Run.Readings != ReadingsNow()) {
      Trace.back() += " (anew)";
      // A preview closed opens anew.
      if (Run.Closed) {
        Run.Device->Reset();
        Run.R->Reset();
        Run.Closed = false;
      }
      Begins(Run);
    }
    Run.Device->Pages.clear();
    TppPageRequest Req;
    Req.SetPageSetting(psSinglePage);
    Req.SetPageRequested(No);
    Run.Device->SetPageRequest(&Req);
    try {
      Run.R->PrintToDevices();
    } catch (const std::exception& E) {
      // Another program's journal left behind stops the run plainly, and the next request starts anew.
      EXPECT_TRUE(Run.OtherWrote || Run.HotJournal) << E.what() << "; " << Describe();
      EXPECT_NE(std::string::npos, std::string(E.what()).find("outra conexão gravou")) << E.what();
      Run.Fresh = true;
      return false;
    }
    Run.Readings = ReadingsNow();
    if (!Run.Device->Pages.contains(No)) {
      // Asked past the end: the last page came.
      if (!Run.Device->Pages.empty()) {
        const int Got = Run.Device->Pages.begin()->first;
        Run.Last = Got;
        CheckPage(Run, Got);
      }
      return false;
    }
    CheckPage(Run, No);
    return true;
  }

  // Every page in order; the whole document is the run's reading.
  void ReadThrough(TRun& Run) {
    int No = 1;
    while (Request(Run, No) && No < 200) ++No;
    if (Run.Fresh || Run.Last == 0) return;
    std::vector<std::string> Tokens;
    for (int P = 1; P <= Run.Last; ++P) {
      if (!Run.Pages.contains(P)) return;  // a page came from another reading
      for (const std::string& T : BandTokens(Run.Pages.at(P))) Tokens.push_back(T);
    }
    EXPECT_EQ(Structure(Run), Tokens) << Describe();
  }

  // The printing report: every page, or a range of them, in one or two passes.
  void Print(bool TwoPass, bool Range) {
    W.R->SetPassSetting(TwoPass ? psTwoPass : psOnePass);
    Begins(W);
    W.Device->Pages.clear();
    W.Device->Reset();
    W.R->Reset();
    TppPageRequest Req;
    const int From = Range ? Pick(1, 3) : 1;
    if (Range) Req.SetPageRangeBounds(From, From + Pick(0, 2));
    W.Device->SetPageRequest(&Req);
    Events.Began = Events.Ended = false;
    // A transaction the run began and did not end is the application's to end.
    try {
      W.R->PrintToDevices();
    } catch (const std::exception& E) {
      // A range past the document's end prints nothing, and says so.
      EXPECT_TRUE(Range && std::string(E.what()).find("nenhuma das páginas pedidas") != std::string::npos)
          << E.what() << "; " << Describe();
      W.Fresh = true;
      return;
    }
    for (auto& [No, Page] : W.Device->Pages) CheckPage(W, No);
    std::vector<std::string> Tokens;
    for (int P = From; W.Device->Pages.contains(P); ++P)
      for (const std::string& T : BandTokens(Bands(W, P))) Tokens.push_back(T);
    const std::vector<std::string> Want = Structure(W);
    if (!Range) EXPECT_EQ(Want, Tokens) << Describe();
    else EXPECT_NE(std::search(Want.begin(), Want.end(), Tokens.begin(), Tokens.end()), Want.end()) << Describe();
    W.Fresh = true;
  }
};

class RunSequences : public RunSequence, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RunSequences, EveryPageIsItsRunsReadingAndTheFileHoldsTheWritesKept) {
  if (ActAsCrashingWriter()) return;
  MakeData(GetParam());
  Trace.push_back(Wal ? "WAL" : "rollback journal");
  if (Events.NestAt) Trace.back() += ", a nested run at master " + std::to_string(Events.NestAt);
  A.R->SetPassSetting(Chance(30) ? psTwoPass : psOnePass);
  for (int Step = 0; Step < 30 && !HasFatalFailure(); ++Step) {
    const int Roll = Pick(1, 100);
    if (Roll <= 22) {
      TRun& Run = Chance(70) ? A : B;
      const int No = Pick(1, std::max(Run.Last, 4) + 1);
      Trace.push_back(std::string(&Run == &A ? "A" : "B") + " page " + std::to_string(No));
      Request(Run, No);
    } else if (Roll <= 32) {
      TRun& Run = Chance(60) ? A : B;
      Trace.push_back(std::string(&Run == &A ? "A" : "B") + " every page");
      ReadThrough(Run);
    } else if (Roll <= 40) {
      const bool TwoPass = Chance(40), Range = Chance(25);
      Trace.push_back(std::string("print") + (TwoPass ? " two passes" : "") + (Range ? " range" : ""));
      Print(TwoPass, Range);
    } else if (Roll <= 58) {
      // A post through one of the run's data sets while the previews wait.
      TppDataSetPipeline* P = Pipelines()[static_cast<size_t>(Pick(0, 3))];
      TDataSet* D = P->DataSet();
      const std::string T = TableOf(P);
      const TDb Shown = ShownBy(D);
      if (!D->Active() || D->IsEmpty()) continue;
      const int64_t Rec = Pick(0, static_cast<int>(Shown.At(T).size()) - 1);
      if (!D->MoveTo(Rec)) continue;
      const int64_t Id = D->FieldByName("Id")->AsInteger();
      std::string Column;
      TCell New;
      if (T == "Masters") {
        const int C = Pick(0, 2);
        Column = C == 0 ? "Name" : C == 1 ? "Region" : "Amount";
        New = C == 0 ? TCell::Text("m" + std::to_string(Id) + "r" + std::to_string(Step))
              : C == 1 ? TCell::Text(std::string(1, static_cast<char>('A' + Pick(0, 3))))
                       : TCell::Int(Pick(1, 9999));
      } else if (T == "Lines") {
        Column = "Qty";
        New = TCell::Int(Pick(1, 5));
      } else {
        Column = Chance(50) ? "Name" : "Stock";
        New = Column == "Name" ? TCell::Text("p" + std::to_string(Id) + "r" + std::to_string(Step))
                               : TCell::Int(Pick(1, 900));
      }
      Trace.push_back("post " + P->Name() + " " + std::to_string(Id) + "." + Column + " = " + New.Shown());
      if (PostHere(D, T, Column, New)) {
        // Read again after its post, and read to its end: a select half read inside the transaction would show
        // the rows it has not reached as this process's later posts left them, as one connection does.
        Reads[D] = {false, {}, Model->Current(), Model->InTransaction()};
        D->Last();
      }
    } else if (Roll <= 64) {
      TDataSet* D = Pipelines()[static_cast<size_t>(Pick(0, 3))]->DataSet();
      if (!D->Active()) continue;
      if (const auto Kept = BeginOrEnd(*D, *Model, Trace, [this] { return Chance(50); })) AfterTransaction(*Kept);
    } else if (Roll <= 72) {
      // The application's own statement, or another program's write: neither shows in a run's reading.
      const bool Own = Chance(50);
      const auto& All = Model->File().At("Masters");
      const int64_t Id = std::next(All.begin(), Pick(0, static_cast<int>(All.size()) - 1))->first;
      if (RenameMaster(*Model, Path, Own, Id, Step, Trace) && !Own && !Wal) A.OtherWrote = B.OtherWrote = true;
    } else if (Roll <= 78) {
      // A preview part way through its pages, after the application wrote to the file (under the rollback
      // journal its reading is kept from then on); another program dies in the middle of its write; the
      // application may read the file next (which rolls that write back), and the preview goes on.
      if (Model->InTransaction()) continue;
      Trace.push_back("A page 1, a log line, another program crashes");
      Request(A, 1);
      SqlExec(Path, "INSERT INTO Log (Text) VALUES ('printed')");
      if (CrashWhileWriting(Path, CrashedWrite()) && !Wal) A.HotJournal = B.HotJournal = true;
      if (Chance(50)) {
        Trace.back() += ", read back";
        TQuery Q(nullptr);
        Q.SetDatabaseName(Path);
        Q.SetSQLText("SELECT count(*) AS N FROM Masters WHERE Amount = 7");
        Q.Open();
        EXPECT_EQ(0, Q.FieldByName("N")->AsInteger()) << Describe();
        A.HotJournal = B.HotJournal = false;
      }
      ReadThrough(A);
    } else if (Roll <= 86) {
      // The application reads the file anew: as its transaction holds it.
      Trace.push_back("read back");
      TQuery Q(nullptr);
      Q.SetDatabaseName(Path);
      Q.SetSQLText("SELECT Id, Name, Region, Amount, Printed FROM Masters ORDER BY Id");
      Q.Open();
      for (const auto& [Id, Row] : Model->Current().At("Masters")) {
        ASSERT_FALSE(Q.Eof()) << Describe();
        EXPECT_EQ(Id, Q.FieldByName("Id")->AsInteger());
        for (const char* C : {"Name", "Region", "Amount", "Printed"})
          EXPECT_EQ(Row.at(C).Shown(), Q.FieldByName(C)->AsString()) << Id << "." << C << "; " << Describe();
        Q.Next();
      }
      A.HotJournal = B.HotJournal = false;
    } else {
      TRun& Run = Chance(50) ? A : B;
      Trace.push_back(std::string("close ") + (&Run == &A ? "A" : "B"));
      Run.R->ReleaseRunData();
      Run.Fresh = Run.Closed = true;
    }
  }
  if (Model->InTransaction()) {
    Pipe->DataSet()->Commit();
    Model->Commit();
  }
  for (TRun* Run : {&A, &B, &W}) Run->R->ReleaseRunData();
  EXPECT_EQ("", Difference(Model->File(), ReadFile(Path))) << "the file is not the writes committed; " << Describe();
  if (std::getenv("MOR_RUN_SEQUENCE_TRACE")) std::fprintf(stderr, "%s\n", Describe().c_str());
}

std::vector<uint32_t> SequenceSeeds() {
  return Seeds(std::string(MOR_SOURCE_DIR) + "/tests/RunSequenceSeeds.txt", 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RunSequences, ::testing::ValuesIn(SequenceSeeds()));

}  // namespace
}  // namespace reporttest
