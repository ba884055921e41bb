// The descriptors of the stretching base, the memos and the rich text draw command: every name each
// describes, values by name on real memos, and the names whose write answers False.
#include <gtest/gtest.h>

#include "platform/classes/StringList.h"
#include "ppreport/generation/ppMemo.h"
#include "ppreport/generation/ppRichTxDrwCmd.h"
#include "tests/ppreport/descriptors/ppDescriptorsTestSupport.h"

namespace descriptorstest {
namespace {

// Each entry gives a described name and its value kind, and class-valued names also give the class
// they hold. The names marked true here include those the second test shows refusing a write.
TEST(ppMemoRTTITest, EveryDescribedNameOfTheMemos) {
  ExpectNames(TppMemo::StaticClassInfo(), "TraTppCustomMemoRTTI",
              {// the stretchable's
               {"CurrentPosition", vkInteger, true},
               {"mmBottomOffset", vkInteger, true},
               {"mmOverFlowOffset", vkInteger, true},
               {"mmStopPosition", vkInteger, true},
               {"PageBottom", vkInteger, true},
               {"PartialAdjustment", vkInteger, true},
               {"ShifterCount", vkInteger, true},
               {"KeptTogether", vkBoolean, true},
               {"PartialGeneration", vkBoolean, true},
               {"KeepTogether", vkBoolean, false},
               {"Stretch", vkBoolean, false},
               {"ShiftRelativeTo", vkClass, false, -1, -1, "TppStretchable"},
               // the memo's
               {"MemoStream", vkClass, true, -1, -1, "TMemoryStream"},
               {"PrintLines", vkClass, true, -1, -1, "TStrings"},
               {"mmLeading", vkInteger, true},
               {"spLeading", vkInteger, true},
               {"CharWrap", vkBoolean, false},
               {"Color", vkEnum, false, -1, -1, "TColor"},
               {"Leading", vkSingle, false},
               {"Lines", vkClass, false, -1, -1, "TStrings"},
               {"TabStopPositions", vkClass, false, -1, -1, "TStrings"},
               {"Text", vkString, false}});
  // The data memo's descriptor is checked for its event and AutoDisplay, and the draw command's
  // for Color.
  ExpectNames(TppDBMemo::StaticClassInfo(), "TraTppDBMemoRTTI",
              {{"OnGetMemo", vkMethod, true, 86, 1}, {"AutoDisplay", vkBoolean, false}});
  ExpectNames(TppDrawRichText::StaticClassInfo(), "TraTppDrawRichTextRTTI",
              {{"Color", vkEnum, false, -1, -1, "TColor"}});
  // The data memo's full listing includes inherited names and ends with the memo's Text, so its
  // own names do not come last. The emptiness check guards the call to back().
  const std::vector<std::string> Listed = ListedNames(TppDBMemo::StaticClassInfo());
  ASSERT_FALSE(Listed.empty());
  EXPECT_EQ("Text", Listed.back());
}

TEST(ppMemoRTTITest, ValuesByNameReachTheMemos) {
  TComponent Form(nullptr);
  auto* Memo = new TppMemo(&Form);
  auto* Data = new TppDBMemo(&Form);
  ExpectPublishedRoundTrip(*Memo);
  ExpectPublishedRoundTrip(*Data);

  TStringList Lines;
  Lines.Add("um");
  Lines.Add("dois");
  // Writing Lines by name hands the memo a list. Reading it back gives a TStrings with the same
  // two lines in order.
  EXPECT_TRUE(SetObj(*Memo, "Lines", &Lines));
  auto* Read = dynamic_cast<TStrings*>(Get(*Memo, "Lines").Obj);
  ASSERT_NE(nullptr, Read);
  EXPECT_EQ(2, Read->Count());
  EXPECT_EQ("dois", Read->Get(1));
  // With millimetre units, a Leading of 2.5 is kept as 2500 in mmLeading. spLeading is 2.5 / 25.4
  // × 96 ≈ 9.45, truncated to 9.
  Memo->SetUnits(utMillimeters);
  EXPECT_TRUE(SetFloat(*Memo, "Leading", 2.5));
  EXPECT_EQ(2500, Get(*Memo, "mmLeading").Ord);
  EXPECT_EQ(9, Get(*Memo, "spLeading").Ord);  // 2.5 mm at 96 dpi, truncated
  // Stretch is boolean, so ordinal 1 reads back as true through the memo's own getter.
  EXPECT_TRUE(SetOrd(*Memo, "Stretch", 1));
  EXPECT_TRUE(Memo->Stretch());
  // Making the data memo shift relative to the memo registers it with the memo, and the memo's
  // ShifterCount becomes 1.
  EXPECT_TRUE(SetObj(*Data, "ShiftRelativeTo", Memo));
  EXPECT_EQ(Memo, Data->ShiftRelativeTo());
  EXPECT_EQ(1, Get(*Memo, "ShifterCount").Ord);
  EXPECT_TRUE(SetOrd(*Data, "AutoDisplay", 0));
  EXPECT_FALSE(Data->AutoDisplay());

  TppDrawRichText Command(nullptr);
  EXPECT_TRUE(SetOrd(Command, "Color", 0x00123456));
  EXPECT_EQ(0x00123456, Command.Color());
  EXPECT_EQ(0x00123456, Get(Command, "Color").Ord);

  // Read-only names no one writes, and component names on a draw command.
  TraValue V;
  // One value serves every refused write, and the failing name is printed when a write is not
  // refused.
  V.Ord = 1;
  for (const char* Name : {"CurrentPosition", "ShifterCount", "KeptTogether", "MemoStream", "PrintLines", "mmLeading"})
    EXPECT_FALSE(TraRTTIClassRegistry::GetRTTIClass(*Memo)->SetPropValue(Memo, Name, V)) << Name;
  // Band and AnchorLeft are component names, and the draw command's descriptor neither reads nor
  // writes them.
  const TraRTTI& D = *TraRTTIClassRegistry::GetRTTIClass(Command);
  EXPECT_FALSE(D.GetPropValue(&Command, "Band", V));
  EXPECT_FALSE(D.SetPropValue(&Command, "AnchorLeft", V));
}

}  // namespace
}  // namespace descriptorstest
