#include "platform/classes/Classes.h"

#include <gtest/gtest.h>

#include "platform/classes/SyncObjs.h"
#include "platform/classes/TempFiles.h"

namespace {
// Records what it hears and counts destructions.
class TProbe : public TComponent {
public:
  TProbe(TComponent* Owner, int* Deaths, std::vector<std::string>* Log = nullptr)
      : TComponent(Owner), FDeaths(Deaths), FLog(Log) {}
  ~TProbe() override { ++*FDeaths; }
  TComponent* Watched = nullptr;

protected:
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == Watched) Watched = nullptr;
    if (FLog) FLog->push_back(Name() + (Op == opRemove ? " -" : " +"));
  }

private:
  int* FDeaths;
  std::vector<std::string>* FLog;
};
}  // namespace

TEST(ComponentTest, OwnerFreesOwnedInOrder) {
  int Deaths = 0;
  auto* Root = new TComponent(nullptr);
  auto* A = new TProbe(Root, &Deaths);
  auto* B = new TProbe(Root, &Deaths);
  new TProbe(A, &Deaths);
  A->SetName("A");
  B->SetName("B");
  ASSERT_EQ(Root->ComponentCount(), 2);
  EXPECT_EQ(Root->Components(1), B);
  EXPECT_EQ(B->ComponentIndex(), 1);
  EXPECT_EQ(Root->FindComponent("b"), B);
  delete B;  // leaves its owner's list
  EXPECT_EQ(Root->ComponentCount(), 1);
  delete Root;
  EXPECT_EQ(Deaths, 3);
}

TEST(ComponentTest, NamesAreValidatedAmongSiblings) {
  TComponent Root(nullptr);
  auto* A = new TComponent(&Root);
  auto* B = new TComponent(&Root);
  A->SetName("Band1");
  EXPECT_THROW(B->SetName("BAND1"), EComponentError);
  EXPECT_THROW(B->SetName("1Band"), EComponentError);
  EXPECT_THROW(B->SetName("a b"), EComponentError);
  B->SetName("Band2");
  A->SetName("band1");  // own name in another case is fine
  EXPECT_EQ(A->Name(), "band1");
}

TEST(ComponentTest, FreeNotificationClearsReferences) {
  int Deaths = 0;
  TProbe Watcher(nullptr, &Deaths);
  auto* Target = new TComponent(nullptr);
  Watcher.Watched = Target;
  Target->FreeNotification(&Watcher);
  delete Target;
  EXPECT_EQ(Watcher.Watched, nullptr);
  // The reverse link is gone too: destroying the watcher later touches nothing freed.
}

namespace {
// A component with state of its own that a receiver reads when told it goes.
class TBand : public TComponent {
public:
  TBand(TComponent* Owner, std::string Title) : TComponent(Owner), Title(std::move(Title)) {}
  std::string Title;
};

// Keeps a pointer to one band and logs, by real class, every component it hears go.
class TReport : public TComponent {
public:
  using TComponent::TComponent;
  TBand* Current = nullptr;
  std::vector<std::string>* Log = nullptr;

protected:
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op != opRemove) return;
    auto* Band = dynamic_cast<TBand*>(C);
    if (Log) Log->push_back(Band ? Name() + " lost " + Band->Title : Name() + " lost a non-band");
    if (C == Current) Current = nullptr;
  }
};
}  // namespace

TEST(ComponentTest, FreeingTellsReceiversAndTheOwnerWhileTheComponentIsWhole) {
  std::vector<std::string> Log;
  auto* Owner = new TReport(nullptr);
  Owner->SetName("Owner");
  Owner->Log = &Log;
  TReport Watcher(nullptr);
  Watcher.SetName("Watcher");
  Watcher.Log = &Log;

  // Freed by whoever holds it: the watcher and the owner both see a TBand.
  auto* Header = new TBand(Owner, "Header");
  Header->FreeNotification(&Watcher);
  Watcher.Current = Header;
  Header->Free();
  EXPECT_EQ(Log, (std::vector<std::string>{"Watcher lost Header", "Owner lost Header"}));
  EXPECT_EQ(Watcher.Current, nullptr);
  EXPECT_EQ(Owner->ComponentCount(), 0);

  // Freed by its owner: the owner's override runs for each child, the receiver sees the band.
  Log.clear();
  auto* Detail = new TBand(Owner, "Detail");
  new TBand(Owner, "Footer");
  Detail->FreeNotification(&Watcher);
  Owner->Current = Detail;
  FreeAndNil(Owner);
  EXPECT_EQ(Log, (std::vector<std::string>{"Owner lost Footer", "Watcher lost Detail", "Owner lost Detail"}));
}

TEST(ComponentTest, AStackOwnerStillFreesItsChildrenWhole) {
  // Without Free the owner itself is only a TComponent when its destructor frees the children, but
  // each child still goes through its own whole step and receivers see its real class.
  std::vector<std::string> Log;
  TReport Watcher(nullptr);
  Watcher.SetName("Watcher");
  Watcher.Log = &Log;
  {
    TComponent Owner(nullptr);
    auto* Band = new TBand(&Owner, "Summary");
    Band->FreeNotification(&Watcher);
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"Watcher lost Summary"}));
}

TEST(ComponentTest, ClassInfoAndAssign) {
  TComponent C(nullptr);
  EXPECT_EQ(C.ClassName(), "TComponent");
  EXPECT_TRUE(C.InheritsFrom(TPersistent::StaticClassInfo()));
  TComponent D(nullptr);
  EXPECT_THROW(C.Assign(&D), EConvertError);
}

TEST(SyncTest, CriticalSectionIsReentrant) {
  TCriticalSection Cs;
  TLock Outer(Cs);
  TLock Inner(Cs);
  SUCCEED();
}

TEST(TempFilesTest, UniqueEmptyFiles) {
  std::string A = GetTempFileName(GetTempPath(), "LXP");
  std::string B = GetTempFileName(GetTempPath(), "LXP");
  EXPECT_NE(A, B);
  EXPECT_TRUE(FileExists(A));
  EXPECT_EQ(ExtractFileName(A).rfind("LXP", 0), 0u);
  EXPECT_TRUE(DeleteFile(A));
  EXPECT_TRUE(DeleteFile(B));
  EXPECT_THROW(GetTempFileName("/nonexistent-dir-xyz", "LXP"), EFCreateError);
}

TEST(ComponentTest, ManySiblingsKeepNameLookupsRight) {
  // Past a few dozen siblings the owner indexes names; renames and removals must follow.
  TComponent Root(nullptr);
  std::vector<TComponent*> All;
  for (int I = 0; I < 100; ++I) {
    All.push_back(new TComponent(&Root));
    if (I % 10) All.back()->SetName("C" + std::to_string(I));
  }
  EXPECT_EQ(Root.FindComponent("c42"), All[42]);
  EXPECT_EQ(Root.FindComponent("C40"), nullptr);  // never named
  All[42]->SetName("Renamed");
  EXPECT_EQ(Root.FindComponent("C42"), nullptr);
  EXPECT_EQ(Root.FindComponent("RENAMED"), All[42]);
  EXPECT_THROW(All[43]->SetName("renamed"), EComponentError);
  All[40]->SetName("C42");  // the old name is free again
  EXPECT_EQ(Root.FindComponent("C42"), All[40]);
  delete All[55];
  EXPECT_EQ(Root.FindComponent("C55"), nullptr);
  auto* Moved = All[56];
  TComponent Other(nullptr);
  Other.InsertComponent(Moved);
  EXPECT_EQ(Root.FindComponent("C56"), nullptr);
  EXPECT_EQ(Other.FindComponent("C56"), Moved);
  auto* Late = new TComponent(&Root);
  Late->SetName("C56");
  EXPECT_EQ(Root.FindComponent("C56"), Late);
  EXPECT_EQ(Root.ComponentCount(), 99);
}

TEST(ComponentTest, FreeComponentNameTakesTheSmallestFreeNumber) {
  TComponent Root(nullptr);
  EXPECT_EQ(FreeComponentName(&Root, "DetailBand"), "DetailBand1");
  auto* A = new TComponent(&Root);
  A->SetName("DetailBand1");
  auto* B = new TComponent(&Root);
  B->SetName("detailband3");  // names compare without case
  EXPECT_EQ(FreeComponentName(&Root, "DetailBand"), "DetailBand2");
  A->SetName("Other");
  EXPECT_EQ(FreeComponentName(&Root, "DetailBand"), "DetailBand1");
  B->SetName("DetailBand2");
  new TComponent(&Root);  // unnamed components take no number
  EXPECT_EQ(FreeComponentName(&Root, "DetailBand"), "DetailBand1");
  EXPECT_EQ(FreeComponentName(nullptr, "TitleBand"), "TitleBand1");
}

TEST(ComponentTest, DesigningGoesDownToOwnedAndInsertedComponents) {
  TComponent Root(nullptr);
  auto* Early = new TComponent(&Root);
  auto* Grand = new TComponent(Early);
  Root.SetDesigning(true);
  EXPECT_TRUE(Early->HasState(csDesigning));
  EXPECT_TRUE(Grand->HasState(csDesigning));
  auto* Late = new TComponent(&Root);
  EXPECT_TRUE(Late->HasState(csDesigning));
  Root.SetDesigning(false, false);
  EXPECT_FALSE(Root.HasState(csDesigning));
  EXPECT_TRUE(Late->HasState(csDesigning));
}

namespace {
// Logs "<who> +<what>" / "<who> -<what>" for each other component it hears come or go.
class TEar : public TComponent {
public:
  TEar(std::string Who, std::vector<std::string>* Log, bool HearsSiblings) : TComponent(nullptr), FLog(Log) {
    SetName(Who);
    SetHearsSiblings(HearsSiblings);
  }
  using TComponent::SetHearsSiblings;

protected:
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (C != this) FLog->push_back(Name() + (Op == opRemove ? " -" : " +") + C->Name());
  }

private:
  std::vector<std::string>* FLog;
};

// Named before it joins Owner, so that what hears of it can tell it.
template <class T>
T* Join(TComponent* Owner, T* C) {
  Owner->InsertComponent(C);
  return C;
}

TComponent* Named(const std::string& Name) {
  auto* C = new TComponent(nullptr);
  C->SetName(Name);
  return C;
}

class TRecordingIndex : public TOwnedIndex {
public:
  explicit TRecordingIndex(std::vector<std::string>* Log) : FLog(Log) {}
  void Inserted(TComponent* C) override { FLog->push_back("in " + C->Name()); }
  void Removed(TComponent* C) override { FLog->push_back("out " + C->Name()); }

private:
  std::vector<std::string>* FLog;
};
}  // namespace

// Components hear of their siblings coming and going, as in the class library, in the order they
// began to hear; one that turns it off hears only of the siblings it is linked with (freed, or
// moved to another owner), and what it owns hears nothing through it.
TEST(ComponentTest, SiblingsHearEachOtherUnlessTheyTurnItOff) {
  std::vector<std::string> Log;
  TComponent Root(nullptr), Other(nullptr);
  Join(&Root, new TEar("A", &Log, true));
  auto* Deaf = Join(&Root, new TEar("Deaf", &Log, false));
  auto* Linked = Join(&Root, new TEar("Linked", &Log, false));
  Join(Deaf, new TEar("Inner", &Log, true));
  Join(&Root, new TEar("B", &Log, true));
  EXPECT_EQ(Log, (std::vector<std::string>{"A +Deaf", "A +Linked", "Deaf +Inner", "A +B"}));

  TComponent* Target = Join(&Root, Named("T"));
  Target->FreeNotification(Linked);
  Log.clear();
  Other.InsertComponent(Target);  // moved: its siblings hear it go, the linked one too
  EXPECT_EQ(Log, (std::vector<std::string>{"A -T", "B -T", "Linked -T"}));

  Root.InsertComponent(Target);
  Target->FreeNotification(Linked);
  Log.clear();
  Target->Free();
  EXPECT_EQ(Log, (std::vector<std::string>{"Linked -T", "A -T", "B -T"}));

  // Hearing again, it hears the next ones after the others; the owner's list keeps its order.
  Deaf->SetHearsSiblings(true);
  Log.clear();
  Join(&Root, Named("Late"))->Free();
  EXPECT_EQ(Log, (std::vector<std::string>{"A +Late", "B +Late", "Inner +Late", "Deaf +Late", "A -Late", "B -Late",
                                           "Inner -Late", "Deaf -Late"}));
  EXPECT_EQ(Root.Components(1), Deaf);
}

namespace {
// Counts the components it hears come; made by its class's factory.
class TCountingEar : public TComponent {
  DECLARE_CLASSINFO(TCountingEar)
public:
  using TComponent::TComponent;
  int Heard = 0;

protected:
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opInsert && C != this) ++Heard;
  }
};
const TClassInfo& TCountingEar::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TCountingEar>("TCountingEar", &TComponent::StaticClassInfo());
  return Info;
}
}  // namespace

// A class's factory (what a stream reads is made by) leaves a component whose class keeps
// TComponent's Notification deaf to its siblings while it owns nothing, as it would do nothing with
// them; owning one, it hears and passes them on as before. A class of its own Notification hears.
TEST(ComponentTest, AFactoryMadePlainComponentHearsItsSiblingsOnceItOwnsOne) {
  std::vector<std::string> Log;
  TComponent Root(nullptr);
  auto* Plain = static_cast<TComponent*>(TComponent::StaticClassInfo().Create(&Root));
  auto* Ear = static_cast<TCountingEar*>(TCountingEar::StaticClassInfo().Create(&Root));
  EXPECT_FALSE(Plain->HearsSiblings());
  EXPECT_TRUE(Ear->HearsSiblings());
  Join(Plain, new TEar("Inner", &Log, true));
  EXPECT_TRUE(Plain->HearsSiblings());
  Join(&Root, Named("X"))->Free();
  EXPECT_EQ(Log, (std::vector<std::string>{"Inner +X", "Inner -X"}));
  EXPECT_EQ(Ear->Heard, 1);  // X; Inner came to Plain
}

TEST(ComponentTest, AnOwnedIndexIsToldOfEveryComponentGainedOrLost) {
  std::vector<std::string> Log;
  TComponent Root(nullptr), Other(nullptr);
  Root.SetOwnedIndex(std::make_unique<TRecordingIndex>(&Log));
  auto* Made = new TComponent(&Root);  // told of from its constructor, before it has a name
  Made->SetName("Made");
  TComponent* Moved = Join(&Other, Named("Moved"));
  Root.InsertComponent(Moved);
  Other.InsertComponent(Moved);
  Made->Free();
  EXPECT_EQ(Log, (std::vector<std::string>{"in ", "in Moved", "out Moved", "out Made"}));
}
