/*
 * Tests the run-time type information that classes publish. Each class builds one static
 * TClassInfo by chaining property, event and method entries onto its base's info. The tests then
 * read and write objects only through the TPropInfo and TMethodInfo entries they look up by name.
 * Lookups of properties, methods and classes by name ignore ASCII case. The registry test needs
 * TSample unregistered when it starts, since GetClass must first return null.
 */
#include "platform/classes/TypInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Classes.h"

namespace {
enum TShade { shLight, shDark, shNone };
}
// Names are listed in enumerator order, so shNone's name sits at index 2, which IndexOf returns
// even for "SHNONE".
DEFINE_ENUM_INFO(TShade, "shLight", "shDark", "shNone")

namespace {
class TSample : public TComponent {
  DECLARE_CLASSINFO(TSample)
public:
  using TComponent::TComponent;
  int Count() const { return FCount; }
  void SetCount(int V) { FCount = V; }
  // Published as an event. A handler set by name through the type information lands here and runs
  // when the event is called directly.
  TEvent<void(TSample*, int&)> OnCount;
  std::vector<std::string> Log;
  // The published method that the events test binds to Root. It logs the sender's name and doubles
  // N, so an N of 4 becomes 8.
  void CountHandler(TSample* S, int& N) {
    Log.push_back(S->Name());
    N *= 2;
  }

  // Starts at 3, the Default declared for Count, so a fresh object's Count equals that default.
  int FCount = 3;
  bool FOn = false;
  int64_t FBig = 0;
  TShade FShade = shLight;
  uint32_t FShades = 0;
  double FRatio = 0;
  std::string FCaption;
  TComponent* FLink = nullptr;
};

const TClassInfo& TSample::StaticClassInfo() {
  // Built once, on first call. Each Prop takes its kind from its getter's type, and Default and
  // Stored follow the property they qualify. Caption is not stored while it reads "skip".
  static const TClassInfo Info = TClassDef<TSample>("TSample", &TComponent::StaticClassInfo())
                                     .Prop("Count", &TSample::Count, &TSample::SetCount)
                                     .Default(3)
                                     .Prop("On", &TSample::FOn, &TSample::FOn)
                                     .Prop("Big", &TSample::FBig, &TSample::FBig)
                                     .Prop("Shade", &TSample::FShade, &TSample::FShade)
                                     .Default(shLight)
                                     .SetProp<TShade>("Shades", &TSample::FShades, &TSample::FShades)
                                     .Prop("Ratio", &TSample::FRatio, &TSample::FRatio)
                                     .Prop("Caption", &TSample::FCaption, &TSample::FCaption)
                                     .Stored([](const TSample& S) { return S.FCaption != "skip"; })
                                     .Prop("Link", &TSample::FLink, &TSample::FLink)
                                     .Event("OnCount", &TSample::OnCount)
                                     .Method("CountHandler", &TSample::CountHandler);
  return Info;
}
// Publishes again what its base declares.
class TSampleChild : public TSample {
  DECLARE_CLASSINFO(TSampleChild)
public:
  using TSample::TSample;
};

const TClassInfo& TSampleChild::StaticClassInfo() {
  // Publishes the inherited FCaption and OnCount again under new names, so Caption and Caption2
  // both reach one field.
  static const TClassInfo Info = TClassDef<TSampleChild>("TSampleChild", &TSample::StaticClassInfo())
                                     .Prop("Caption2", &TSampleChild::FCaption, &TSampleChild::FCaption)
                                     .Event("OnCount2", &TSampleChild::OnCount);
  return Info;
}
}  // namespace

TEST(TypInfoTest, PropertiesTakeTheirKindFromTheGetter) {
  const TClassInfo& C = TSample::StaticClassInfo();
  struct Case {
    const char* Name;
    TPropKind Kind;
  } Cases[] = {{"Name", TPropKind::String},   {"Tag", TPropKind::Integer},   {"count", TPropKind::Integer},
               {"On", TPropKind::Boolean},    {"Big", TPropKind::Int64},     {"Shade", TPropKind::Enum},
               {"Shades", TPropKind::Set},    {"Ratio", TPropKind::Float},   {"Caption", TPropKind::String},
               {"Link", TPropKind::Class},    {"OnCount", TPropKind::Method}};
  for (const Case& K : Cases) {
    const TPropInfo* P = C.FindProp(K.Name);
    ASSERT_NE(P, nullptr) << K.Name;
    EXPECT_EQ(P->Kind, K.Kind) << K.Name;
  }
  EXPECT_EQ(C.FindProp("Missing"), nullptr);
  EXPECT_EQ(C.FindProp("Ratio")->FloatType, TFloatType::Double);
  EXPECT_EQ(C.FindProp("Shade")->Enum->NameOf(shDark), "shDark");
  EXPECT_EQ(C.FindProp("Shades")->Enum->IndexOf("SHNONE"), 2);
  EXPECT_EQ(&C.FindProp("Link")->ClassType(), &TComponent::StaticClassInfo());
  // Ancestors' properties come first.
  auto All = C.AllProps();
  // Exactly two ancestor entries come first, so Count, TSample's first property, sits at index 2.
  ASSERT_GE(All.size(), 3u);
  EXPECT_EQ(All[0]->Name, "Name");
  EXPECT_EQ(All[2]->Name, "Count");
  EXPECT_TRUE(C.InheritsFrom(&TPersistent::StaticClassInfo()));
}

TEST(TypInfoTest, APropertyPublishedAgainHidesTheAncestorsOne) {
  // A descendant that publishes "Count" again as a text: one "Count" in the list, the descendant's.
  static const TClassInfo Info = TClassDef<TSampleChild>("TSampleRedeclared", &TSample::StaticClassInfo())
                                     .Prop("Count", &TSampleChild::FCaption, &TSampleChild::FCaption);
  int Found = 0;
  for (const TPropInfo* P : Info.AllProps())
    if (P->Name == std::string("Count")) {
      ++Found;
      EXPECT_EQ(P->Kind, TPropKind::String);
    }
  EXPECT_EQ(1, Found);
  EXPECT_EQ(Info.AllProps().size(), TSample::StaticClassInfo().AllProps().size());
  // Names match as FindProp matches them, case aside; the hidden one keeps no place in the order.
  static const TClassInfo Upper = TClassDef<TSampleChild>("TSampleUpper", &TSample::StaticClassInfo())
                                      .Prop("COUNT", &TSampleChild::FCaption, &TSampleChild::FCaption);
  std::vector<const TPropInfo*> Expected;
  for (const TPropInfo* P : TSample::StaticClassInfo().AllProps())
    if (P->Name != std::string("Count")) Expected.push_back(P);
  Expected.push_back(Upper.FindProp("count"));
  EXPECT_EQ(Expected, Upper.AllProps());
}

TEST(TypInfoTest, AccessorsReadAndWriteThroughTheObject) {
  TSample S(nullptr);
  const TClassInfo& C = *S.ClassInfo();
  C.FindProp("Count")->SetOrd(&S, 7);
  C.FindProp("Shade")->SetOrd(&S, shDark);
  C.FindProp("Ratio")->SetFloat(&S, 2.5L);
  C.FindProp("Caption")->SetStr(&S, "Olá");
  C.FindProp("Tag")->SetOrd(&S, -5);
  EXPECT_EQ(S.Count(), 7);
  EXPECT_EQ(S.FShade, shDark);
  EXPECT_EQ(S.FRatio, 2.5);
  EXPECT_EQ(C.FindProp("Caption")->GetStr(&S), "Olá");
  EXPECT_EQ(S.Tag(), -5);
  EXPECT_EQ(C.FindProp("Count")->Default, 3);
  // S was made without SetName, and the test expects Name not stored for it.
  EXPECT_FALSE(C.FindProp("Name")->IsStored(&S));
  S.FCaption = "skip";
  EXPECT_FALSE(C.FindProp("Caption")->IsStored(&S));

  TComponent Other(nullptr);
  C.FindProp("Link")->SetObj(&S, &Other);
  EXPECT_EQ(C.FindProp("Link")->GetObj(&S), &Other);
  TPersistent NotAComponent;
  // SetObj checks the value against Link's class, TComponent, so a plain TPersistent is refused
  // with EReadError.
  EXPECT_THROW(C.FindProp("Link")->SetObj(&S, &NotAComponent), EReadError);
}

TEST(TypInfoTest, EventsBindToPublishedMethodsByName) {
  TSample Root(nullptr);
  TSample Child(&Root);
  Child.SetName("Child");
  const TMethodInfo* M = Root.ClassInfo()->FindMethod("counthandler");
  ASSERT_NE(M, nullptr);
  const TPropInfo* P = Child.ClassInfo()->FindProp("OnCount");
  // Bind ties the method to Root, while the sender passed at the call is Child, so Root's Log
  // records "Child".
  P->SetMethod(&Child, TMethod{M->Name, M->Bind(&Root)});
  int N = 4;
  Child.OnCount(&Child, N);
  EXPECT_EQ(N, 8);
  EXPECT_EQ(Root.Log, std::vector<std::string>{"Child"});
  EXPECT_EQ(P->GetMethod(&Child).Name, "CountHandler");
  // Code assigned directly has no name to stream.
  Child.OnCount = [](TSample*, int&) {};
  // A lambda carries no method name, so GetMethod reports nothing assigned.
  EXPECT_FALSE(P->GetMethod(&Child).Assigned());
  // A handler of another signature is refused.
  EXPECT_THROW(P->SetMethod(&Child, TMethod{"X", std::any(std::function<void()>())}), EReadError);

  // A subclass may publish members of its base.
  TSampleChild Sub(&Root);
  const TPropInfo* P2 = Sub.ClassInfo()->FindProp("OnCount2");
  ASSERT_NE(P2, nullptr);
  // OnCount2 writes the same OnCount member, so calling Sub.OnCount runs the bound handler and N
  // goes from 1 to 2.
  P2->SetMethod(&Sub, TMethod{M->Name, M->Bind(&Root)});
  N = 1;
  Sub.OnCount(&Sub, N);
  EXPECT_EQ(N, 2);
  EXPECT_EQ(Sub.ClassInfo()->FindProp("count")->GetOrd(&Sub), 3);
}

TEST(TypInfoTest, RegistryFindsClassesByName) {
  EXPECT_EQ(GetClass("TSample"), nullptr);
  RegisterClass(TSample::StaticClassInfo());
  // A second registration is accepted, and the single UnRegisterClass below is enough for
  // FindClass to throw.
  RegisterClass(TSample::StaticClassInfo());
  EXPECT_EQ(GetClass("tsample"), &TSample::StaticClassInfo());
  // Create returns a base pointer. dynamic_cast yields null for anything that is not a TComponent,
  // which the ASSERT catches, and TComponentDeleter frees the object.
  std::unique_ptr<TComponent, TComponentDeleter> Made(dynamic_cast<TComponent*>(FindClass("TSample").Create(nullptr)));
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->ClassName(), "TSample");
  UnRegisterClass(TSample::StaticClassInfo());
  EXPECT_THROW(FindClass("TSample"), EClassNotFound);
}
