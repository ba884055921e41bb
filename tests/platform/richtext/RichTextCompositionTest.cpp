// Documents composed from seeds (RtfCompositions.h), each laid out over its small pages and checked
// (LayoutChecker.h): every character drawn once, in reading order, inside its page, under nothing it
// does not belong to, the pages in proportion to the text; a quarter of them written and read back
// first. The seeds CI replays are those of data/compositions.seeds; MOR_COMPOSITIONS=<first>:<count>
// composes more, and names each seed that fails (to be kept in the file once its fault is mended);
// the suites of the pages drawn alone then draw those, each its quarter of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/LayoutChecker.h"
#include "tests/platform/richtext/OfficeWords.h"
#include "tests/platform/richtext/PagesAlone.h"
#include "tests/platform/richtext/RichTextTestUtil.h"
#include "tests/platform/richtext/RtfCompositions.h"

namespace {
// The seeds of the file: numbers, and first-last ranges, '#' to the line's end a comment. A line
// "known NAME: seeds" names seeds whose documents meet a fault not mended yet (NAME); they are
// replayed too, and told once they hold, to be taken off the line. A line starting "long " names
// seeds (and "long known NAME: seeds" those of faults not mended yet) replayed once more with words
// wider than their lines (TSwitches::LongWords), which change most of a document.
struct TKeptSeeds {
  struct TSet {
    std::vector<uint32_t> Seeds;
    std::map<uint32_t, std::string> Known;
  } Plain, Long;
};

std::vector<uint32_t> ReadSeeds(const std::string& Words) {
  std::vector<uint32_t> Seeds;
  std::istringstream In(Words);
  for (std::string W; In >> W;) {
    const size_t Dash = W.find('-');
    const uint32_t First = static_cast<uint32_t>(std::stoul(W.substr(0, Dash)));
    const uint32_t Last = Dash == std::string::npos ? First : static_cast<uint32_t>(std::stoul(W.substr(Dash + 1)));
    for (uint32_t S = First; S <= Last; ++S) Seeds.push_back(S);
  }
  return Seeds;
}

TKeptSeeds KeptSeeds() {
  TKeptSeeds Kept;
  std::istringstream In(ReadDataFile(RichTextData("compositions.seeds")));
  for (std::string Line; std::getline(In, Line);) {
    Line = Line.substr(0, Line.find('#'));
    TKeptSeeds::TSet& Set = Line.starts_with("long ") ? Kept.Long : Kept.Plain;
    if (&Set == &Kept.Long) Line = Line.substr(5);
    if (Line.starts_with("known ")) {
      const size_t Colon = Line.find(':');
      const std::string Name = Line.substr(6, Colon - 6);
      for (const uint32_t S : ReadSeeds(Line.substr(Colon + 1))) Set.Known[S] = Name;
    } else {
      for (const uint32_t S : ReadSeeds(Line)) Set.Seeds.push_back(S);
    }
  }
  return Kept;
}

// What the compositions make, and the faults known and not mended yet, which they leave out.
compositions::TSwitches Switches() {
  compositions::TSwitches S;
  if (const char* Long = std::getenv("MOR_LONG_WORDS")) S.LongWords = std::string(Long) == "1";
  return S;
}

// The seeds' documents laid out and checked, each set with its switches; the seeds of a set's
// known faults are told once they hold.
void CheckCompositions(const std::vector<std::pair<const TKeptSeeds::TSet*, compositions::TSwitches>>& Sets) {
  const std::string Picture = SolidPngHex(8, 4, qRgb(40, 120, 200));  // every composition's
  int Failed = 0;
  size_t Count = 0;
  for (const auto& [Set, With] : Sets) {
    const char* Words = With.LongWords ? " (long words)" : "";
    Count += Set->Seeds.size();
    for (const uint32_t Seed : Set->Seeds) {
      const compositions::TComposition C = compositions::TComposer(Seed, With, Picture).Compose();
      TRichEdit E = Loaded(C.Rtf);
      if (Seed % 4 == 0) E.LoadFromBytes(E.SaveToBytes());
      const std::vector<std::string> Faults = layoutcheck::CheckLayout(E.Document(), C.Page);
      const auto Known = Set->Known.find(Seed);
      if (Known != Set->Known.end()) {
        EXPECT_FALSE(Faults.empty()) << "seed " << Seed << Words << " holds now: take it off \"known " << Known->second << "\"";
        continue;
      }
      if (Faults.empty()) continue;
      ++Failed;
      std::string Told;
      for (size_t K = 0; K < Faults.size() && K < 3; ++K) Told += "\n  " + Faults[K];
      ADD_FAILURE() << "seed " << Seed << Words << " (page " << C.Page.Right << " x " << C.Page.Bottom << "):" << Told;
    }
  }
  EXPECT_EQ(Failed, 0) << "of " << Count << " compositions";
}

// Part Part of Parts of the seeds (every Parts-th, from the Part-th on): the dearest checks run
// in several processes, each with its own time-out.
TKeptSeeds::TSet Share(const TKeptSeeds::TSet& Set, size_t Part, size_t Parts) {
  TKeptSeeds::TSet Out{{}, Set.Known};
  for (size_t I = Part; I < Set.Seeds.size(); I += Parts) Out.Seeds.push_back(Set.Seeds[I]);
  return Out;
}

// The seeds MOR_COMPOSITIONS asks for (<first>:<count>), none when it asks for none.
TKeptSeeds::TSet AskedSeeds() {
  TKeptSeeds::TSet Asked;
  if (const char* Env = std::getenv("MOR_COMPOSITIONS")) {
    const std::string M = Env;
    const uint32_t First = static_cast<uint32_t>(std::stoul(M.substr(0, M.find(':'))));
    const uint32_t Count = static_cast<uint32_t>(std::stoul(M.substr(M.find(':') + 1)));
    for (uint32_t S = First; S < First + Count; ++S) Asked.Seeds.push_back(S);
  }
  return Asked;
}

// The kept seeds' documents of one share (or those MOR_COMPOSITIONS asks for), each page drawn
// alone, the layouts dropped before it, in a shuffled order: drawn call for call as in sequence.
void CheckPagesAlone(size_t Part) {
  const std::string Picture = SolidPngHex(8, 4, qRgb(40, 120, 200));
  const TKeptSeeds::TSet Asked = AskedSeeds();
  for (const uint32_t Seed : Share(Asked.Seeds.empty() ? KeptSeeds().Plain : Asked, Part, 4).Seeds) {
    const compositions::TComposition C = compositions::TComposer(Seed, Switches(), Picture).Compose();
    TRichEdit E = Loaded(C.Rtf);
    const std::vector<std::string> Faults = layoutcheck::PagesAloneDiffer(E.Document(), C.Page, Seed);
    EXPECT_TRUE(Faults.empty()) << "seed " << Seed << ": " << (Faults.empty() ? "" : Faults.front());
  }
}

// The kept seeds of one share, as they are; CheckLongWords, with long words.
void CheckPlain(size_t Part) {
  const TKeptSeeds::TSet Set = Share(KeptSeeds().Plain, Part, 2);
  ASSERT_FALSE(Set.Seeds.empty());
  CheckCompositions({{&Set, Switches()}});
}

// The long-word seeds of one share (the seeds asked for in MOR_COMPOSITIONS are composed by
// RichTextCompositionTest alone).
void CheckLongWords(size_t Part) {
  if (std::getenv("MOR_COMPOSITIONS")) GTEST_SKIP() << "composing the seeds of MOR_COMPOSITIONS";
  compositions::TSwitches Long = Switches();
  Long.LongWords = true;
  const TKeptSeeds::TSet Set = Share(KeptSeeds().Long, Part, 2);
  CheckCompositions({{&Set, Long}});
}
}  // namespace

// Each of these tests is a suite of its own, so that each runs in a process of its own beside the
// others, with its own time-out: together they take minutes under the sanitizers.
TEST(RichTextCompositionTest, ComposedDocumentsHoldTheLayoutInvariants) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  if (const TKeptSeeds::TSet Asked = AskedSeeds(); !Asked.Seeds.empty()) {
    CheckCompositions({{&Asked, Switches()}});
    return;
  }
  CheckPlain(0);
}

TEST(RichTextCompositionSecondTest, ComposedDocumentsHoldTheLayoutInvariants) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  if (std::getenv("MOR_COMPOSITIONS")) GTEST_SKIP() << "composing the seeds of MOR_COMPOSITIONS";
  CheckPlain(1);
}

TEST(RichTextCompositionLongTest, ComposedDocumentsWithLongWordsHoldTheLayoutInvariants) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  CheckLongWords(0);
}

TEST(RichTextCompositionLongSecondTest, ComposedDocumentsWithLongWordsHoldTheLayoutInvariants) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  CheckLongWords(1);
}

// The kept seeds' documents with each top-level row's definition after its cells, or both before
// and after them, read as the same document as with it before them: the same text, and written back
// alike (cells, merges, header rows, directions and heights each in its own row).
TEST(RichTextCompositionRowsTest, ARowsDefinitionReadsAlikeWhereverItStands) {
  const std::string Picture = SolidPngHex(8, 4, qRgb(40, 120, 200));
  using TForm = compositions::TSwitches::TRowDefinitions;
  for (const uint32_t Seed : KeptSeeds().Plain.Seeds) {
    compositions::TSwitches S = Switches();
    const TRichEdit Expected = Loaded(compositions::TComposer(Seed, S, Picture).Compose().Rtf);
    for (const TForm Form : {TForm::After, TForm::Both}) {
      S.RowDefinitions = Form;
      const TRichEdit E = Loaded(compositions::TComposer(Seed, S, Picture).Compose().Rtf);
      if (E.Text() == Expected.Text() && E.SaveToBytes() == Expected.SaveToBytes()) continue;
      ADD_FAILURE() << "seed " << Seed << (Form == TForm::After ? ", definitions after the cells" : ", both");
    }
  }
}

// Each quarter of the seeds with its pages drawn alone (CheckPagesAlone), in a process of its own.
#define MOR_PAGES_ALONE_SHARE(Suite, Part)                   \
  TEST(Suite, APageDrawnAloneIsDrawnAsInSequence) {          \
    REQUIRE_METRIC_FONTS();                                  \
    REQUIRE_SCRIPT_FONTS();                                  \
    CheckPagesAlone(Part);                                   \
  }
MOR_PAGES_ALONE_SHARE(RichTextCompositionPagesTest, 0)
MOR_PAGES_ALONE_SHARE(RichTextCompositionPagesSecondTest, 1)
MOR_PAGES_ALONE_SHARE(RichTextCompositionPagesThirdTest, 2)
MOR_PAGES_ALONE_SHARE(RichTextCompositionPagesFourthTest, 3)
