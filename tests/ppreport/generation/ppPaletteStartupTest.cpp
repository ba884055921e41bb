// The report components on the designer palette as the library's own start-up leaves them, and
// as its shutdown leaves the palette while the core stays up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/classes/ScopeGuard.h"
#include "platform/classes/Streams.h"
#include "platform/classes/TypInfo.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppPalette.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppCtrls.h"
#include "ppreport/generation/ppGeneration.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/generation/ppVar.h"

namespace {

// One expected registration on the palette: the class name, the toolbar it sits on, its place on
// that toolbar (counting from 0 on each toolbar) and its hint index.
struct TPlace {
  const char* Class;
  const char* ToolBar;
  int Position;
  int HintIndex;
};
constexpr char Std[] = "Standard Components";
constexpr char Data[] = "Data Components";
constexpr char Adv[] = "Advanced Components";
constexpr TPlace Palette[] = {
    {"TppLabel", Std, 0, 172},     {"TppMemo", Std, 1, 175},        {"TppRichText", Std, 2, 351},
    {"TppSystemVariable", Std, 3, 491}, {"TppVariable", Std, 4, 492}, {"TppImage", Std, 5, 170},
    {"TppShape", Std, 6, 178},     {"TppLine", Std, 7, 174},        {"TppBarCode", Std, 8, 460},
    {"TppDBText", Data, 0, 167},   {"TppDBMemo", Data, 1, 166},     {"TppDBRichText", Data, 2, 352},
    {"TppDBCalc", Data, 3, 164},   {"TppDBImage", Data, 4, 165},    {"TppDBBarCode", Data, 5, 461},
    {"TppRegion", Adv, 0, 368},    {"TppSubReport", Adv, 1, 369},   {"TppPageBreak", Adv, 2, 1151},
};

void ExpectTheWholePalette() {
  const TppRegList& List = GetRegList();
  // An assertion rather than an expectation, so a shorter list stops the test before the loop
  // reads past either end.
  ASSERT_EQ(static_cast<int>(std::size(Palette)), List.Count());
  for (int I = 0; I < List.Count(); ++I) {
    const TPlace& P = Palette[I];
    const TppRegComponent* R = List.Registration(I);
    EXPECT_EQ(P.Class, List.Strings(I));
    EXPECT_EQ(std::string(P.Class), R->ComponentClass->Name);
    // The class must also be found by name in the class registry, not only sit on the palette.
    EXPECT_EQ(R->ComponentClass, GetClass(P.Class)) << P.Class;
    EXPECT_EQ(P.ToolBar, R->ToolBarName) << P.Class;
    EXPECT_EQ(P.Position, R->ToolBarPosition) << P.Class;
    EXPECT_EQ(P.HintIndex, R->HintIndex) << P.Class;
    EXPECT_EQ("", R->Hint) << P.Class;
    EXPECT_EQ(0, R->HInstance) << P.Class;
  }
}

// A report with a group, a label and a calculation of the first versions, as an ASCII template.
std::unique_ptr<TMemoryStream> OldStyleTemplate() {
  // Form owns every component made here and frees them on return; the saved stream is the only
  // thing that leaves.
  TComponent Form(nullptr);
  auto* Report = new TppReport(&Form);
  Report->SetName("Report");
  auto* Group = new TppGroup(&Form);
  Group->SetName("Group1");
  Group->SetReport(Report);
  auto* Label = new TppLabel(&Form);
  Label->SetName("Label1");
  Label->SetBand(Report->GetDetailBand());
  auto* Calc = new TppCalc(&Form);
  Calc->SetName("Calc1");
  Calc->SetBand(Report->GetDetailBand());
  auto S = std::make_unique<TMemoryStream>();
  Report->Template()->SetFormat(ftASCII);
  // Saved while the generation library is up, then loaded after its shutdown and restart, to show
  // that loading finds the classes registered again.
  Report->Template()->SaveToStream(*S);
  return S;
}

TEST(PaletteStartup, TheLibrarysStartUpPlacesEighteenComponentsAndItsShutdownTakesThemAway) {
  ExpectTheWholePalette();
  std::unique_ptr<TMemoryStream> Template = OldStyleTemplate();

  // The core stays up, so the palette outlives the generation library.
  InitializePPReport();
  // Paired with the InitializePPReport just above, so FinalizePPReport runs once the test ends,
  // whatever fails first.
  TFinally KeepCount(FinalizePPReport);
  FinalizePPGeneration();
  {
    // Runs at the end of the block, so the palette is back before the second full check.
    TFinally Restart(InitializePPGeneration);
    EXPECT_EQ(0, GetRegList().Count());
    for (const TPlace& P : Palette) EXPECT_EQ(nullptr, GetClass(P.Class)) << P.Class;
    // TppCalc is not on the palette, but its class leaves the registry too.
    EXPECT_EQ(nullptr, GetClass("TppCalc"));
  }
  ExpectTheWholePalette();

  TComponent Form(nullptr);
  auto* Copy = new TppReport(&Form);
  // Rewind first: saving left the position at the end of the stream.
  Template->SetPosition(0);
  Copy->Template()->LoadFromStream(*Template);
  ASSERT_EQ(1, Copy->GroupCount());
  EXPECT_NE(nullptr, dynamic_cast<TppLabel*>(Form.FindComponent("Label1")));
  EXPECT_NE(nullptr, Form.FindComponent("Calc1"));
}

}  // namespace
