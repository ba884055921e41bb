// The report's naming of its objects, its sub-report lists and its walk over cacheable objects.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ppreport/core/ppTemplate.h"
#include "tests/ppreport/core/ppModelTestSupport.h"

namespace {

using namespace pptest;

class TNamingLabel : public TModelComponent {
  DECLARE_CLASSINFO(TNamingLabel)
public:
  using TModelComponent::TModelComponent;
  ~TNamingLabel() override { BeforeDestruction(); }
};

// Its objects count for TppLabel's numbers as well as for its own.
class TNamingLabelEx : public TNamingLabel {
  DECLARE_CLASSINFO(TNamingLabelEx)
public:
  using TNamingLabel::TNamingLabel;
  ~TNamingLabelEx() override { BeforeDestruction(); }
};

// A sub-report holding a child report of its own.
class TNamingSubReport : public TModelComponent {
  DECLARE_CLASSINFO(TNamingSubReport)
public:
  explicit TNamingSubReport(TComponent* AOwner) : TModelComponent(AOwner), Child(new TModelReport(AOwner)) {}
  ~TNamingSubReport() override { BeforeDestruction(); }
  bool IsSubReport() const override { return true; }
  TppCustomReport* ChildReport() const override { return Child; }
  TModelReport* Child;
};

const TClassInfo& TNamingLabel::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TNamingLabel>("TppLabel", &TModelComponent::StaticClassInfo());
  return Info;
}

const TClassInfo& TNamingLabelEx::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TNamingLabelEx>("TppLabelEx", &TNamingLabel::StaticClassInfo());
  return Info;
}

const TClassInfo& TNamingSubReport::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TNamingSubReport>("TppSubReport", &TModelComponent::StaticClassInfo());
  return Info;
}

class ReportNaming : public ::testing::Test {
protected:
  TComponent Form{nullptr};
  TModelReport* Report = new TModelReport(&Form);
  TModelBand* Detail = new TModelBand(&Form, btDetail);
  TppGroup* Group = new TppGroup(&Form);
  TModelBand* GroupHeader = new TModelBand(&Form, btGroupHeader);
  void SetUp() override {
    Detail->SetReport(Report);
    GroupHeader->Group = Group;
    Group->SetHeaderBand(GroupHeader);
    Group->SetReport(Report);
  }
  template <class T>
  T* Add(TppBand* Band, const std::string& UserName) {
    auto* C = new T(&Form);
    C->SetBand(Band);
    if (!UserName.empty()) C->SetUserName(UserName);
    return C;
  }
};

// Numbers are counted over every band (group bands too), the first gap is taken, and names that
// are not the base followed by a number above 0 do not count.
TEST_F(ReportNaming, NewObjectTakesTheFirstFreeNumberOfItsKind) {
  struct Case {
    std::vector<std::string> InDetail, InGroupHeader;
    std::string OtherKind, Expected;
  };
  const std::vector<Case> Cases = {
      {{"Label1", "Label2", "Label4"}, {}, "", "Label3"},
      {{"Label1"}, {"Label2"}, "", "Label3"},
      {{}, {}, "", "Label1"},
      // Another kind with the name is not counted.
      {{}, {}, "Label1", "Label1"},
      {{"Label2"}, {"Label3"}, "", "Label1"},
      {{"Label0", "Label1x", "Total"}, {"label1"}, "", "Label2"},
      {{"Label99999999999"}, {}, "", "Label1"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.InDetail) + ::testing::PrintToString(C.InGroupHeader));
    std::vector<TNamingLabel*> Made;
    for (const std::string& N : C.InDetail) Made.push_back(Add<TNamingLabel>(Detail, N));
    for (const std::string& N : C.InGroupHeader) Made.push_back(Add<TNamingLabel>(GroupHeader, N));
    auto* Other = Add<TModelComponent>(Detail, C.OtherKind);
    TNamingLabel Fresh(&Form);
    EXPECT_EQ(Report->GetUniqueUserName(&Fresh), C.Expected);
    // An object of the report asks through its band and gets the same answer.
    EXPECT_EQ(Made.empty() ? C.Expected : Made.front()->GetUniqueUserName(&Fresh), C.Expected);
    for (auto* M : Made) delete M;
    delete Other;
  }
  // A band keeps its own user name.
  Detail->SetUserName("Detalhe");
  EXPECT_EQ(Report->GetUniqueUserName(Detail), "Detalhe");
}

TEST_F(ReportNaming, SubReportsAreNumberedAndListedOverTheWholeTree) {
  auto* A = Add<TNamingSubReport>(Detail, "SubReport1");
  A->SetCaption("A");
  auto* ChildBand = new TModelBand(&Form, btDetail);
  ChildBand->SetReport(A->Child);
  auto* B = Add<TNamingSubReport>(ChildBand, "SubReport2");
  B->SetCaption("B");
  auto* C = Add<TNamingSubReport>(GroupHeader, "SubReport4");
  C->SetCaption("C");

  TNamingSubReport Fresh(&Form);
  EXPECT_EQ(Report->GetUniqueUserName(&Fresh), "SubReport3");
  // Inside the child report only its own tree counts.
  EXPECT_EQ(A->Child->GetUniqueUserName(&Fresh), "SubReport1");

  TppCustomReport::TSubReportList All, Own;
  Report->GetAllSubReports(All);
  Report->GetSubReports(Own);
  // Bands in rank order: the group header (C) before the detail band (A, holding B).
  const TppCustomReport::TSubReportList ExpectedAll = {{"C", C->Child}, {"A", A->Child}, {"B", B->Child}};
  const TppCustomReport::TSubReportList ExpectedOwn = {{"C", C->Child}, {"A", A->Child}};
  EXPECT_EQ(All, ExpectedAll);
  EXPECT_EQ(Own, ExpectedOwn);
}

// Sub-reports coming, going, renamed and named one after another anywhere in the tree get the
// numbers a walk over every sub-report of the tree gives.
TEST_F(ReportNaming, SubReportNumbersAreThoseOfTheWalkOverTheTree) {
  auto Walk = [this](const TComponent* Asking, TppCustomReport* Root = nullptr) {
    if (!Root) Root = Report;
    std::set<int64_t> Used;
    TppCustomReport::TSubReportList All;
    Root->GetAllSubReports(All);
    std::set<TppCustomReport*> Reports = {Root};
    for (auto& Entry : All) Reports.insert(Entry.second);
    for (TppCustomReport* R : Reports)
      for (int B = 0; B < R->BandCount(); ++B)
        for (int I = 0; I < R->GetBands(B)->GetObjectCount(); ++I) {
          TppComponent* C = R->GetBands(B)->GetObjects(I);
          const std::string Name = C->GetUserName();
          if (C != Asking && C->IsSubReport() && Name.size() > 9 && SameTextAscii(Name.substr(0, 9), "SubReport") &&
              Name.find_first_not_of("0123456789", 9) == std::string::npos)
            if (const int64_t N = std::stoll(Name.substr(9))) Used.insert(N);
        }
    int64_t N = 1;
    while (Used.count(N)) ++N;
    return "SubReport" + std::to_string(N);
  };
  std::vector<TppBand*> Bands = {Detail, GroupHeader};
  std::vector<TNamingSubReport*> Subs;
  std::mt19937 Random(3);
  auto Pick = [&Random](size_t N) { return static_cast<size_t>(Random() % N); };
  for (int Step = 0; Step < 600; ++Step) {
    const size_t Op = Subs.size() < 6 ? 0 : Pick(5);
    if (Op == 0) {
      // A new one, named as the report names it; now and then with a band of its own child report.
      auto* S = Add<TNamingSubReport>(Bands[Pick(Bands.size())], "");
      ASSERT_EQ(Report->GetUniqueUserName(S), Walk(S)) << "step " << Step;
      S->SetUserName(Report->GetUniqueUserName(S));
      Subs.push_back(S);
      if (Pick(3) == 0) {
        auto* Band = new TModelBand(&Form, btDetail);
        Band->SetReport(S->Child);
        Bands.push_back(Band);
      }
    } else if (Op == 1) {
      Subs[Pick(Subs.size())]->SetUserName(Pick(2) ? "SubReport0" + std::to_string(Pick(9)) : "Other");
    } else if (Op == 2) {
      // Never into its own child report's tree: a sub-report cannot hold itself.
      TNamingSubReport* S = Subs[Pick(Subs.size())];
      TppCustomReport::TSubReportList Below;
      S->Child->GetAllSubReports(Below);
      std::set<TppCustomReport*> Own = {S->Child};
      for (auto& Entry : Below) Own.insert(Entry.second);
      TppBand* To = Pick(3) ? Bands[Pick(Bands.size())] : nullptr;
      S->SetBand(To && Own.count(To->Report()) ? nullptr : To);
    } else if (Op == 3) {
      const size_t I = Pick(Subs.size());
      TppCustomReport* Child = Subs[I]->Child;
      std::erase_if(Bands, [Child](TppBand* B) { return B->Report() == Child; });
      delete Subs[I];
      Subs.erase(Subs.begin() + static_cast<ptrdiff_t>(I));
    } else if (Op == 4) {
      TNamingSubReport Fresh(&Form);
      ASSERT_EQ(Report->GetUniqueUserName(&Fresh), Walk(&Fresh)) << "step " << Step;
    }
    TNamingSubReport* Asking = Subs.empty() ? nullptr : Subs[Pick(Subs.size())];
    if (Asking) ASSERT_EQ(Report->GetUniqueUserName(Asking), Walk(Asking)) << "step " << Step;
    // A child report numbers the sub-reports of its own tree the same way.
    if (!Subs.empty()) {
      TppCustomReport* Child = Subs[Pick(Subs.size())]->Child;
      TNamingSubReport Fresh(&Form);
      ASSERT_EQ(Child->GetUniqueUserName(&Fresh), Walk(&Fresh, Child)) << "step " << Step;
    }
  }
}

TEST_F(ReportNaming, SubReportsInPrintOrderPutTheFirstGroupInTheDetailsPlace) {
  // Bands in list order: the group header, the title, the detail, the summary.
  Detail->SetReport(nullptr);
  auto* Title = new TModelBand(&Form, btTitle);
  Title->SetReport(Report);
  Detail->SetReport(Report);
  auto* Summary = new TModelBand(&Form, btSummary);
  Summary->SetReport(Report);
  auto* InTitle = Add<TNamingSubReport>(Title, "");
  auto* InDetail = Add<TNamingSubReport>(Detail, "");
  auto* InSummary = Add<TNamingSubReport>(Summary, "");
  Add<TNamingLabel>(Detail, "");

  std::vector<TComponent*> Order;
  Report->GetSubReportsInPrintOrder(Order);
  EXPECT_EQ(Order, (std::vector<TComponent*>{InTitle, Group, InSummary}));
  delete Group;
  Order.clear();
  Report->GetSubReportsInPrintOrder(Order);
  EXPECT_EQ(Order, (std::vector<TComponent*>{InTitle, InDetail, InSummary}));
  // Without a detail band nothing is lost.
  Detail->SetReport(nullptr);
  Order.clear();
  Report->GetSubReportsInPrintOrder(Order);
  EXPECT_EQ(Order, (std::vector<TComponent*>{InTitle, InSummary}));
}

TEST_F(ReportNaming, FindUserNameLooksInTheReportFirst) {
  Report->SetUserName("Report");
  // An object outside the report takes the name first; the report's own object of that name wins.
  auto* Outside = new TModelComponent(&Form);
  Outside->SetUserName("Total");
  auto* Total = Add<TNamingLabel>(GroupHeader, "Total");
  ASSERT_EQ(Total->GetUserName(), "Total");
  auto* Label = Add<TNamingLabel>(Detail, "Label1");
  Detail->SetUserName("Detalhe");
  Group->SetUserName("Grupo");
  auto* Pipeline = new TppCommunicator(&Form);
  Pipeline->SetUserName("Dados");

  const std::map<std::string, TppCommunicator*> Expected = {
      {"report", Report}, {"TOTAL", Total},     {"label1", Label},  {"Detalhe", Detail},
      {"grupo", Group},   {"Dados", Pipeline}, {"Nenhum", nullptr},
  };
  for (const auto& [Name, Found] : Expected) EXPECT_EQ(Report->FindUserName(Name), Found) << Name;
  // By component name: case-sensitive, with where it is.
  Label->SetName("ppLabel1");
  int BandIndex = -1, ObjectIndex = -1;
  EXPECT_TRUE(Report->FindObjectByName("ppLabel1", BandIndex, ObjectIndex));
  EXPECT_EQ(Report->GetBands(BandIndex)->GetObjects(ObjectIndex), Label);
  EXPECT_FALSE(Report->FindObjectByName("pplabel1", BandIndex, ObjectIndex));
  EXPECT_EQ(BandIndex + ObjectIndex, 0);
  // An object outside the report's bands is not the report's to answer.
  Outside->SetUserName("Solto");
  EXPECT_EQ(Report->FindUserName("Solto"), nullptr);
}

// The report's lookup answers as its walk does (the report, then band by band the band and its
// objects, then the groups; else the owner's first communicator unless that is a band, object or
// group), however objects, bands and groups come, go, move, reorder and share names: bands take any
// user name, and StoreUserName shares one too.
TEST_F(ReportNaming, FindUserNameAnswersAsTheWalkOfTheReportDoes) {
  auto Walk = [this](const std::string& Name) -> TppCommunicator* {
    auto Is = [&Name](TppCommunicator* C) { return SameTextAscii(C->GetUserName(), Name); };
    if (Is(Report)) return Report;
    for (int B = 0; B < Report->BandCount(); ++B) {
      TppBand* Band = Report->GetBands(B);
      if (Is(Band)) return Band;
      for (int I = 0; I < Band->GetObjectCount(); ++I)
        if (Is(Band->GetObjects(I))) return Band->GetObjects(I);
    }
    for (int G = 0; G < Report->GroupCount(); ++G)
      if (Is(Report->GetGroups(G))) return Report->GetGroups(G);
    for (int I = 0; I < Form.ComponentCount(); ++I)
      if (auto* C = dynamic_cast<TppCommunicator*>(Form.Components(I)); C && Is(C))
        return dynamic_cast<TppBand*>(C) || dynamic_cast<TppComponent*>(C) || dynamic_cast<TppGroup*>(C) ? nullptr : C;
    return nullptr;
  };
  std::vector<TModelBand*> Bands = {Detail, GroupHeader};
  for (TppBandType Kind : {btHeader, btTitle, btSummary, btFooter}) Bands.push_back(new TModelBand(&Form, Kind));
  auto* Loose = new TppGroup(&Form);  // not the report's until it joins
  std::vector<TNamingLabel*> Labels;
  const std::vector<std::string> Names = {"Total", "TOTAL", "Label1", "Label2", "Detalhe", "Report", "Grupo", "x"};
  std::mt19937 Random(11);
  auto Pick = [&Random](size_t N) { return static_cast<size_t>(Random() % N); };
  auto AnyName = [&] { return Names[Pick(Names.size())]; };
  for (int Step = 0; Step < 800; ++Step) {
    TModelBand* Band = Bands[Pick(Bands.size())];
    const size_t Op = Labels.size() < 80 ? 0 : Pick(9);
    if (Op == 0) {
      Labels.push_back(Add<TNamingLabel>(Band, ""));
      Labels.back()->StoreUserName(AnyName());
    } else if (Op == 1) {
      Labels[Pick(Labels.size())]->StoreUserName(AnyName());
    } else if (Op == 2) {
      Labels[Pick(Labels.size())]->SetBand(Band);
    } else if (Op == 3) {
      TNamingLabel* L = Labels[Pick(Labels.size())];
      if (L->Band()) Pick(2) ? L->Band()->BringObjectToFront(L) : L->Band()->SendObjectToBack(L);
    } else if (Op == 4) {
      Band->SetUserName(AnyName());
    } else if (Op == 5 && Band != GroupHeader) {
      Band->SetReport(Band->Report() ? nullptr : Report);  // its objects leave and come back with it
    } else if (Op == 6) {
      const size_t I = Pick(Labels.size());
      delete Labels[I];
      Labels.erase(Labels.begin() + static_cast<ptrdiff_t>(I));
    } else if (Op == 7) {
      (Pick(2) ? static_cast<TppCommunicator*>(Group) : Loose)->StoreUserName(AnyName());
    } else if (Op == 8) {
      Loose->SetReport(Loose->Report() ? nullptr : Report);
    }
    for (const std::string& N : Names) ASSERT_EQ(Report->FindUserName(N), Walk(N)) << "step " << Step << ", " << N;
  }
}

// The numbers the report keeps by class as objects come, go, move and are renamed give what a
// walk over every object of every band gives: the first number no object of the class (or of a
// descendant) carries after the class's base, leading zeros and case aside, the asking object not
// counted.
TEST_F(ReportNaming, NewObjectNumbersAreThoseOfTheWalkOverTheBands) {
  auto Walk = [this](const TComponent* Asking) {
    const std::string Base = std::string(Asking->ClassName()).substr(3);
    std::set<int64_t> Used;
    for (int B = 0; B < Report->BandCount(); ++B)
      for (int I = 0; I < Report->GetBands(B)->GetObjectCount(); ++I) {
        TppComponent* C = Report->GetBands(B)->GetObjects(I);
        const std::string Name = C->GetUserName();
        if (C == Asking || !C->InheritsFrom(*Asking->ClassInfo()) || Name.size() <= Base.size() ||
            !SameTextAscii(Name.substr(0, Base.size()), Base) ||
            Name.find_first_not_of("0123456789", Base.size()) != std::string::npos)
          continue;
        if (const int64_t N = std::stoll(Name.substr(Base.size()))) Used.insert(N);
      }
    int64_t N = 1;
    while (Used.count(N)) ++N;
    return Base + std::to_string(N);
  };
  std::vector<TModelBand*> Bands = {Detail, GroupHeader, new TModelBand(&Form, btTitle)};
  std::vector<TModelComponent*> Objects;
  const std::vector<std::string> Names = {"Label1", "Label2",  "label3", "Label03", "Label4", "LabelEx1",
                                          "Label",  "Label0",  "Total",  "LABELEX2", "Label5", "Label2x"};
  std::mt19937 Random(5);
  auto Pick = [&Random](size_t N) { return static_cast<size_t>(Random() % N); };
  TNamingLabel FreshLabel(&Form);
  TNamingLabelEx FreshEx(&Form);
  for (int Step = 0; Step < 1500; ++Step) {
    TModelBand* Band = Bands[Pick(Bands.size())];
    const size_t Op = Objects.size() < 30 ? 0 : Pick(7);
    if (Op == 0) {
      const size_t Kind = Pick(3);
      TModelComponent* C = Kind == 0   ? new TNamingLabel(&Form)
                           : Kind == 1 ? new TNamingLabelEx(&Form)
                                       : new TModelComponent(&Form);
      C->StoreUserName(Names[Pick(Names.size())]);
      C->SetBand(Band);
      Objects.push_back(C);
    } else if (Op == 1) {
      Objects[Pick(Objects.size())]->StoreUserName(Names[Pick(Names.size())]);
    } else if (Op == 2) {
      Objects[Pick(Objects.size())]->SetBand(Pick(4) ? Band : nullptr);
    } else if (Op == 3 && Band != GroupHeader) {
      Band->SetReport(Band->Report() ? nullptr : Report);
    } else if (Op == 4) {
      const size_t I = Pick(Objects.size());
      delete Objects[I];
      Objects.erase(Objects.begin() + static_cast<ptrdiff_t>(I));
    } else if (Op == 5) {
      // Named as the report names a new object: the answer is taken at once.
      TModelComponent* C = Objects[Pick(Objects.size())];
      if (C->Band() && C->Band()->Report() == Report) C->StoreUserName(Report->GetUniqueUserName(C));
    } else if (Op == 6) {
      Objects[Pick(Objects.size())]->StoreUserName("");
    }
    ASSERT_EQ(Report->GetUniqueUserName(&FreshLabel), Walk(&FreshLabel)) << "step " << Step;
    ASSERT_EQ(Report->GetUniqueUserName(&FreshEx), Walk(&FreshEx)) << "step " << Step;
    TModelComponent* Asking = Objects[Pick(Objects.size())];
    ASSERT_EQ(Report->GetUniqueUserName(Asking), Walk(Asking)) << "step " << Step;
  }
}

// A name asked for that is taken gets the first free number, however the names below came and
// went: in a report (its objects, bands, groups and the owner's others) and among an owner's
// communicators without a parent (a page's objects). Each answer is checked against the walk from 1.
TEST_F(ReportNaming, TakenNamesAreNumberedAsTheWalkFromOneNumbersThem) {
  for (int I = 0; I < 70; ++I) new TComponent(&Form);  // an owner large enough to keep an index
  std::vector<TppCommunicator*> Named;
  const std::vector<std::string> Values = {"Total", "total", "Label", "Label0", "Soma"};
  std::mt19937 Random(7);
  auto Pick = [&Random](size_t N) { return static_cast<size_t>(Random() % N); };
  auto Expected = [](TppCommunicator* C, const std::string& Value) {
    if (C->IsValidUserName(Value)) return Value;
    for (int N = 1;; ++N) {
      TppCommunicator* Found = C->FindUserName(Value + std::to_string(N));
      if (!Found || Found == C) return Value + std::to_string(N);
    }
  };
  for (int Step = 0; Step < 2000; ++Step) {
    const size_t Op = Named.size() < 40 ? 0 : Pick(6);
    if (Op == 0) {
      // A report object, a loose communicator of the owner (a page's object), or a group.
      const size_t Kind = Pick(3);
      TppCommunicator* C = Kind == 0 ? static_cast<TppCommunicator*>(Add<TNamingLabel>(Pick(2) ? Detail : GroupHeader, ""))
                           : Kind == 1 ? new TppCommunicator(&Form)
                                       : new TppGroup(&Form);
      Named.push_back(C);
    } else if (Op == 1 || Op == 2) {
      TppCommunicator* C = Named[Pick(Named.size())];
      const std::string Value = Values[Pick(Values.size())];
      const std::string Want = Expected(C, Value);
      C->SetUserName(Value);
      ASSERT_EQ(C->GetUserName(), Want) << "step " << Step;
    } else if (Op == 3) {
      const size_t I = Pick(Named.size());
      delete Named[I];
      Named.erase(Named.begin() + static_cast<ptrdiff_t>(I));
    } else if (Op == 4) {
      Named[Pick(Named.size())]->StoreUserName(Values[Pick(Values.size())] + std::to_string(Pick(6)));
    } else if (Op == 5) {
      Report->SetUserName(Pick(2) ? "Total3" : "Report");
    }
    // A loose communicator's own kind: the owner's names, walked.
    TppCommunicator Loose(&Form);
    std::string Want = "Communicator";
    for (int N = 1;; ++N)
      if (!Loose.FindUserName(Want + std::to_string(N))) {
        Want += std::to_string(N);
        break;
      }
    ASSERT_EQ(Loose.GetUniqueUserName(&Loose), Want) << "step " << Step;
  }
}

// A component Name is numbered over the owner's components of its class (or a descendant) as a
// look through them numbers it, however they come, go, move and are renamed, in an owner of
// thousands as in one of a few.
TEST_F(ReportNaming, ComponentNamesAreNumberedAsTheLookThroughTheOwnerNumbersThem) {
  TComponent Other(nullptr);
  for (int I = 0; I < 70; ++I) new TComponent(&Form);  // an owner large enough to keep an index
  auto Look = [this](const TComponent* Asking) {
    const std::string Base = std::string(Asking->ClassName()).substr(1);
    std::set<int64_t> Used;
    for (int I = 0; I < Form.ComponentCount(); ++I) {
      const TComponent* C = Form.Components(I);
      const std::string& Name = C->Name();
      if (C == Asking || !C->InheritsFrom(*Asking->ClassInfo()) || Name.size() <= Base.size() ||
          !SameTextAscii(Name.substr(0, Base.size()), Base) ||
          Name.find_first_not_of("0123456789", Base.size()) != std::string::npos)
        continue;
      Used.insert(std::stoll(Name.substr(Base.size())));
    }
    // Nor a name a component of another class holds.
    auto Held = [&](int64_t N) {
      const TComponent* Holder = Form.FindComponent(Base + std::to_string(N));
      return Holder && Holder != Asking;
    };
    int64_t N = 1;
    while (Used.count(N) || Held(N)) ++N;
    return Base + std::to_string(N);
  };
  const std::vector<std::string> Names = {"ppLabel1", "ppLabel2", "pplabel3", "ppLabel04", "ppLabelEx1",
                                          "ppLabel", "ppLabelx2", "Other5", "PPLABELEX2", ""};
  std::vector<TModelComponent*> Made;
  std::mt19937 Random(9);
  auto Pick = [&Random](size_t N) { return static_cast<size_t>(Random() % N); };
  for (int Step = 0; Step < 1500; ++Step) {
    const size_t Op = Made.size() < 20 ? 0 : Pick(5);
    if (Op == 0) {
      const size_t Kind = Pick(3);
      Made.push_back(Kind == 0   ? new TNamingLabel(&Form)
                     : Kind == 1 ? new TNamingLabelEx(&Form)
                                 : new TModelComponent(&Form));
    } else if (Op == 1) {
      try {
        Made[Pick(Made.size())]->SetName(Names[Pick(Names.size())]);
      } catch (const EComponentError&) {  // taken in the owner
      }
    } else if (Op == 2) {
      TModelComponent* C = Made[Pick(Made.size())];
      // Named as the owner names a new component: the answer is free.
      C->SetName(C->GetUniqueName(C));
    } else if (Op == 3) {
      const size_t I = Pick(Made.size());
      delete Made[I];
      Made.erase(Made.begin() + static_cast<ptrdiff_t>(I));
    } else if (Op == 4) {
      TModelComponent* C = Made[Pick(Made.size())];
      try {
        C->ChangeOwner(C->Owner() == &Form ? &Other : &Form);
      } catch (const EComponentError&) {  // its name is taken there
      }
    }
    for (TComponent* Asking : {static_cast<TComponent*>(new TNamingLabel(&Form)), static_cast<TComponent*>(new TNamingLabelEx(&Form))}) {
      auto* C = static_cast<TppCommunicator*>(Asking);
      ASSERT_EQ(C->GetUniqueName(C), Look(C)) << "step " << Step;
      delete C;
    }
    TModelComponent* Asking = Made[Pick(Made.size())];
    if (Asking->Owner() == &Form) ASSERT_EQ(Asking->GetUniqueName(Asking), Look(Asking)) << "step " << Step;
  }
}

TEST_F(ReportNaming, RenamingWhileDesigningRenamesObjectsNamedAfterTheReport) {
  Report->SetName("Report1");
  auto* Owned = Add<TNamingLabel>(Detail, "");
  Owned->SetName("Report1Label1");
  auto* Plain = Add<TNamingLabel>(GroupHeader, "");
  Plain->SetName("Label1");
  Group->SetName("Report1Group1");

  // Not designing: names stay.
  Report->SetName("Vendas");
  EXPECT_EQ(Owned->Name(), "Report1Label1");

  Report->SetName("Report1");
  Report->AddDesignState(1);
  Report->SetName("Sales");
  EXPECT_EQ(Report->Name(), "Sales");
  EXPECT_EQ(Owned->Name(), "SalesLabel1");
  EXPECT_EQ(Plain->Name(), "Label1");
  EXPECT_EQ(Group->Name(), "SalesGroup1");
  EXPECT_EQ(GroupHeader->Name(), "");

  // A report without a name is no prefix of every name.
  TModelReport Unnamed(nullptr);
  auto* Band = new TModelBand(nullptr, btDetail);
  Band->SetReport(&Unnamed);
  auto* Lone = new TNamingLabel(nullptr);
  Lone->SetBand(Band);
  Lone->SetName("Label1");
  Unnamed.AddDesignState(1);
  Unnamed.SetName("Novo");
  EXPECT_EQ(Lone->Name(), "Label1");
  delete Lone;
  delete Band;
}

TEST_F(ReportNaming, CacheWalkVisitsEveryObjectOfTheTreeOnce) {
  auto* Label = Add<TNamingLabel>(Detail, "");
  auto* Sub = Add<TNamingSubReport>(GroupHeader, "");
  auto* ChildBand = new TModelBand(&Form, btDetail);
  ChildBand->SetReport(Sub->Child);
  auto* Inner = Add<TNamingLabel>(ChildBand, "");
  auto* ChildGroup = new TppGroup(&Form);
  ChildGroup->SetReport(Sub->Child);

  std::map<TppCacheable*, int> Seen;
  Report->GetCacheables([&](TppCacheable* C) { ++Seen[C]; });
  const std::vector<TppCacheable*> Expected = {Group, Detail, GroupHeader, Label, Sub, ChildBand, Inner, ChildGroup};
  EXPECT_EQ(Seen.size(), Expected.size());
  for (TppCacheable* C : Expected) EXPECT_EQ(Seen[C], 1);
}

TEST_F(ReportNaming, ReportDesignerReachesEverySubReportAndSurvivesTransfer) {
  auto* Sub = Add<TNamingSubReport>(Detail, "");
  auto* Label = Add<TNamingLabel>(Detail, "");
  TComponent Designer(nullptr);
  Report->SetReportDesigner(&Designer);
  EXPECT_EQ(Report->GetReportDesigner(), &Designer);
  EXPECT_EQ(Sub->Child->GetReportDesigner(), &Designer);
  EXPECT_EQ(Label->GetReportDesigner(), &Designer);

  // A designed report kept as a template: coming back after a transfer it does not load the
  // template (the file does not exist, a load would raise) over what was moved in.
  Report->SetDesigning(true, false);
  Report->SetSaveAsTemplate(true);
  Report->Template()->SetFileName("/nonexistent/naming.rtm");
  TModelReport Source(&Form);
  Source.SetSaveAsTemplate(true);
  Source.Template()->SetFileName("/nonexistent/naming.rtm");
  auto* SourceBand = new TModelBand(&Form, btDetail);
  SourceBand->SetReport(&Source);
  auto* Moved = Add<TNamingSubReport>(SourceBand, "");
  EXPECT_NO_THROW(Report->Transfer(&Source));
  EXPECT_EQ(Report->GetReportDesigner(), &Designer);
  // The sub-report moved in answers to the designer too.
  EXPECT_EQ(Moved->Child->GetReportDesigner(), &Designer);
  Report->SetReportDesigner(nullptr);
  EXPECT_EQ(Moved->Child->GetReportDesigner(), nullptr);
}

// The definition moves whole: settings, bands with their objects, groups with their bands, all
// into the target's owner; the old definition of the target is gone.
TEST_F(ReportNaming, TransferMovesTheDefinitionIntoTheTargetsOwner) {
  TComponent OtherForm(nullptr);
  auto* Source = new TModelReport(&OtherForm);
  auto* SourceDetail = new TModelBand(&OtherForm, btDetail);
  SourceDetail->SetReport(Source);
  auto* Label = new TNamingLabel(&OtherForm);
  Label->SetBand(SourceDetail);
  auto* SourceGroup = new TppGroup(&OtherForm);
  auto* SourceHeader = new TModelBand(&OtherForm, btGroupHeader);
  SourceHeader->Group = SourceGroup;
  SourceGroup->SetHeaderBand(SourceHeader);
  SourceGroup->SetReport(Source);
  Source->SetColumns(3);
  Source->SetmmColumnWidth(50000);
  const int ResetsBefore = Report->Resets;

  Report->Transfer(Source);
  EXPECT_EQ(Source->BandCount(), 0);
  EXPECT_EQ(Source->GroupCount(), 0);
  ASSERT_EQ(Report->BandCount(), 2);
  ASSERT_EQ(Report->GroupCount(), 1);
  EXPECT_EQ(Report->GetGroup(0), SourceGroup);
  EXPECT_EQ(SourceGroup->HeaderBand(), SourceHeader);
  EXPECT_NE(Report->IndexOfBand(SourceDetail), -1);
  EXPECT_NE(Report->IndexOfBand(SourceHeader), -1);
  for (TComponent* C : std::vector<TComponent*>{SourceDetail, SourceHeader, SourceGroup})
    EXPECT_EQ(C->Owner(), &Form) << C->ClassName();
  EXPECT_EQ(Label->GetReport(), Report);
  EXPECT_EQ(Report->Columns(), 3);
  EXPECT_EQ(Report->mmColumnWidth(), 50000);
  EXPECT_GT(Report->Resets, ResetsBefore);
  delete Source;
}

}  // namespace

namespace {

// Outline participants as a table of children; an entry lists itself to show the search ends.
TEST(ReportOutline, TheContainerIsTheParticipantListingTheObject) {
  TObject Main, Group, Sub, Label, Stray;
  std::map<TObject*, std::vector<TObject*>> Children = {
      {&Main, {&Group}}, {&Group, {&Group, &Sub}}, {&Sub, {&Label}}};
  auto ChildrenOf = [&](TObject* P) {
    auto It = Children.find(P);
    return It == Children.end() ? std::vector<TObject*>{} : It->second;
  };
  EXPECT_EQ(&Sub, TppCustomReport::FindObjectContainer(&Main, &Label, ChildrenOf));
  EXPECT_EQ(&Main, TppCustomReport::FindObjectContainer(&Main, &Group, ChildrenOf));
  EXPECT_EQ(nullptr, TppCustomReport::FindObjectContainer(&Main, &Stray, ChildrenOf));
  EXPECT_EQ(nullptr, TppCustomReport::FindObjectContainer(&Label, &Sub, ChildrenOf));
}

}  // namespace
