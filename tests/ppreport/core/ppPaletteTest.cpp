/*
 * Tests the component palette registry. Registering through the installed hook twice for one class
 * leaves one entry holding the later settings. Unregistering drops both the palette entry and the
 * streaming registration. Shutdown removes the hooks and the registry, and start-up brings them
 * back. Model components are registered from a table all or none, and registering or unregistering
 * with no hooks raises EComponentError.
 */
#include "ppreport/core/ppPalette.h"

#include <gtest/gtest.h>

#include "platform/classes/TypInfo.h"
#include "ppreport/core/PPReport.h"
#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppDisplayFormat.h"
#include "ppreport/core/ppModelPalette.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/core/ppUtils.h"

namespace {

// A component class that sits on no palette until a test registers it; the tests use it both as a
// palette entry and as a class the model table does not know.
class TppPaletteProbe : public TComponent {
  DECLARE_CLASSINFO(TppPaletteProbe)
public:
  using TComponent::TComponent;
};
const TClassInfo& TppPaletteProbe::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPaletteProbe>("TppPaletteProbe", &TComponent::StaticClassInfo());
  return Info;
}

// Records how many notices the registry sent and the list's size at the last one; ListSize stays
// -1 until the first notice.
class TCountingListener : public IppRegListListener {
public:
  int Count = 0;
  int ListSize = -1;
  void RegListChanged(TppRegList& List) override {
    ++Count;
    ListSize = List.Count();
  }
};

TEST(ppPaletteTest, RegisterTwiceKeepsTheLaterRegistration) {
  const TClassInfo& C = TppPaletteProbe::StaticClassInfo();
  auto Register = ppRegisterComponentHook();
  auto Unregister = ppUnregisterComponentHook();
  ASSERT_NE(nullptr, Register);
  ASSERT_NE(nullptr, Unregister);
  TppRegList& List = GetRegList();
  const int Before = List.Count();
  TCountingListener Listener;
  List.AddListener(&Listener);
  int Changes = 0;
  // OnChange is counted apart from the listener, so the test can check that both channels fire on
  // each change.
  List.OnChange = [&](TObject*) { ++Changes; };

  Register(C, "Standard", 3, 0, "A probe", 154);
  // The second call for the same class replaces the first rather than adding to it: the count
  // grows by one, and the entry, the listener and OnChange each see three changes.
  Register(C, "Data", 7, 0, "The probe again", 203);
  ASSERT_EQ(Before + 1, List.Count());
  // Looked up in lower case and still found, so the registry matches names without regard to case.
  const TppRegComponent* R = List.Find("tpppaletteprobe");
  ASSERT_NE(nullptr, R);
  EXPECT_EQ(&C, R->ComponentClass);
  EXPECT_EQ("Data", R->ToolBarName);
  EXPECT_EQ(7, R->ToolBarPosition);
  EXPECT_EQ(203, R->HintIndex);
  EXPECT_EQ("The probe again", R->Hint);
  EXPECT_EQ(&C, GetClass("TppPaletteProbe"));
  EXPECT_EQ(3, Listener.Count);  // add, delete, add: each after the list's own notice
  EXPECT_EQ(3, Changes);
  EXPECT_EQ(Before + 1, Listener.ListSize);

  // One delete notice brings the listener's count to four, and the class is also gone from the
  // streaming registry that GetClass reads.
  Unregister(&C);
  EXPECT_EQ(nullptr, List.Find("TppPaletteProbe"));
  EXPECT_EQ(nullptr, GetClass("TppPaletteProbe"));
  EXPECT_EQ(4, Listener.Count);
  List.RemoveListener(&Listener);
  List.OnChange = nullptr;

  // Not on the palette: only its streaming registration goes.
  RegisterClass(C);
  // The class is only streaming-registered here, and the unregister hook still removes it while
  // the palette list keeps its starting size.
  Unregister(&C);
  EXPECT_EQ(nullptr, GetClass("TppPaletteProbe"));
  EXPECT_EQ(Before, List.Count());
  // A null class is accepted without raising.
  Unregister(nullptr);
  EXPECT_EQ(4, Listener.Count);
}

// Shutdown clears the hooks and frees the registry with what a component unit left in it, its
// streaming registration included; the other service units let go too. The next start-up installs
// everything again.
TEST(ppPaletteTest, ShutdownClearsHooksAndRegistry) {
  // Registered just before shutdown, so the checks below show that finalization frees entries a
  // component unit left behind, streaming registration included.
  ppRegisterComponentHook()(TppPaletteProbe::StaticClassInfo(), "Standard", 1, 0, "", 0);
  FinalizePPReport();
  EXPECT_EQ(nullptr, ppRegisterComponentHook());
  EXPECT_EQ(nullptr, ppUnregisterComponentHook());
  EXPECT_FALSE(RegListAssigned());
  EXPECT_EQ(nullptr, GetClass("TppPaletteProbe"));
  EXPECT_EQ(nullptr, GetClass("TppFont"));
  EXPECT_EQ(nullptr, DisplayFormatClass());
  EXPECT_FALSE(IsMainThreadContext());  // no main thread while the library is down
  EXPECT_TRUE(RegisteredPPClasses().empty());
  InitializePPReport();
  EXPECT_NE(nullptr, ppRegisterComponentHook());
  EXPECT_NE(nullptr, DisplayFormatClass());
  EXPECT_NE(nullptr, GetClass("TppFont"));
  EXPECT_TRUE(IsMainThreadContext());
}

}  // namespace

namespace {

// Stand-ins for two of the generation library's components.
class TppPaletteCalcProbe : public TComponent {
  // The stream names given in StaticClassInfo differ from the C++ class name, so the registry sees
  // these probes under the names the model table lists.
  DECLARE_CLASSINFO(TppPaletteCalcProbe)
public:
  using TComponent::TComponent;
};
const TClassInfo& TppPaletteCalcProbe::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPaletteCalcProbe>("TppDBCalc", &TComponent::StaticClassInfo());
  return Info;
}
class TppPaletteBreakProbe : public TComponent {
  DECLARE_CLASSINFO(TppPaletteBreakProbe)
public:
  using TComponent::TComponent;
};
const TClassInfo& TppPaletteBreakProbe::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppPaletteBreakProbe>("TppPageBreak", &TComponent::StaticClassInfo());
  return Info;
}

TEST(ppPaletteTest, ModelComponentsTakeTheirPlacesAllOrNone) {
  const TClassInfo& Calc = TppPaletteCalcProbe::StaticClassInfo();
  const TClassInfo& Break = TppPaletteBreakProbe::StaticClassInfo();
  const TClassInfo& Stranger = TppPaletteProbe::StaticClassInfo();
  const TClassInfo* WithAStranger[] = {&Calc, &Stranger};
  // The table has no place for the second class, so the whole call raises; Calc, which comes
  // first, is not left registered in either the palette or the streaming registry.
  EXPECT_THROW(ppRegisterModelComponents(WithAStranger), ETalvorError);
  EXPECT_EQ(nullptr, GetRegList().Find("TppDBCalc"));
  EXPECT_EQ(nullptr, GetClass("TppDBCalc"));

  // Given with Break first, yet the registry ends with Calc ahead of Break, so the table decides
  // the order and the argument does not.
  const TClassInfo* Both[] = {&Break, &Calc};
  ppRegisterModelComponents(Both);
  const TppRegComponent* R = GetRegList().Find("TppDBCalc");
  ASSERT_NE(nullptr, R);
  EXPECT_EQ("Data Components", R->ToolBarName);
  EXPECT_EQ(3, R->ToolBarPosition);
  EXPECT_EQ(164, R->HintIndex);
  EXPECT_EQ("", R->Hint);
  R = GetRegList().Find("TppPageBreak");
  ASSERT_NE(nullptr, R);
  EXPECT_EQ("Advanced Components", R->ToolBarName);
  EXPECT_EQ(2, R->ToolBarPosition);
  EXPECT_EQ(1151, R->HintIndex);
  EXPECT_EQ(&Calc, GetClass("TppDBCalc"));
  EXPECT_LT(GetRegList().IndexOf("TppDBCalc"), GetRegList().IndexOf("TppPageBreak"));  // the table's order

  ppUnregisterModelComponents(Both);
  EXPECT_EQ(nullptr, GetRegList().Find("TppDBCalc"));
  EXPECT_EQ(nullptr, GetClass("TppPageBreak"));
}

TEST(ppPaletteTest, WithoutThePaletteUnitComponentsCannotBeRegistered) {
  const TClassInfo& Calc = TppPaletteCalcProbe::StaticClassInfo();
  FinalizePPReport();
  // Restarts the library however the test ends, so later tests find the hooks installed again.
  TFinally Restart([] { InitializePPReport(); });
  try {
    ppRegisterComponent(Calc, "Data Components", 3, 0, "", 164);
    FAIL() << "registered without a hook";
  } catch (const EComponentError& E) {
    EXPECT_EQ("Unable to register component classes.", E.Message());
  }
  try {
    ppUnregisterComponent(Calc);
    FAIL() << "unregistered without a hook";
  } catch (const EComponentError& E) {
    EXPECT_EQ("Unable to unregister component classes.", E.Message());
  }
}

}  // namespace
