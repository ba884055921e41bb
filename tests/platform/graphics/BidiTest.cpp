// The bidirectional algorithm against the Unicode Consortium's own conformance files (as Debian's
// unicode-data installs them, scripts/deps.sh): the cases of BidiTest.txt (types, each paragraph
// direction it lists) and of BidiCharacterTest.txt (characters, brackets included): the levels of
// the characters the algorithm keeps and the order drawn. Every case passes; a test run takes an
// evenly spread share of them (MOR_BIDI_EVERY_CASE=1: all, half a minute in the sanitized build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Bidi.h"
#include "platform/rtl/Win1252.h"

namespace BidiConformance {
using Bidi::TClass;
constexpr const char* UnicodeData = "/usr/share/unicode/";

// Every Stride-th case is run.
size_t Stride(size_t Share) { return std::getenv("MOR_BIDI_EVERY_CASE") ? 1 : Share; }

std::vector<std::string_view> Split(std::string_view S, char By) {
  std::vector<std::string_view> Out;
  for (size_t At = 0; At <= S.size();) {
    const size_t End = std::min(S.find(By, At), S.size());
    Out.push_back(S.substr(At, End - At));
    At = End + 1;
  }
  return Out;
}
// The words of a field, between blanks and tabs.
std::vector<std::string_view> Words(std::string_view S) {
  std::vector<std::string_view> Out;
  for (size_t At = 0; At < S.size();) {
    At = S.find_first_not_of(" \t", At);
    if (At == std::string_view::npos) break;
    const size_t End = std::min(S.find_first_of(" \t", At), S.size());
    Out.push_back(S.substr(At, End - At));
    At = End;
  }
  return Out;
}

// Levels (-1 for "x": removed by rule X9) and order drawn, as the files write them.
struct TExpected {
  std::vector<int> Levels, Order;
};

// Runs the algorithm and L1 over one line; "" when it agrees, else what differs.
std::string Check(const std::vector<TClass>& Classes, const std::vector<Bidi::TBracket>* Brackets, int Base,
                  const TExpected& Want, int WantBase = -1) {
  int Level = Base;
  std::vector<uint8_t> Got = Bidi::ResolveLevels(Classes, Brackets, Level);
  if (WantBase >= 0 && Level != WantBase) return "paragraph level " + std::to_string(Level);
  Bidi::ResetWhitespace(Classes.data(), Got.data(), Got.size(), Level);
  if (Got.size() != Want.Levels.size()) return "count";
  for (size_t I = 0; I < Got.size(); ++I)
    if (Want.Levels[I] >= 0 && Want.Levels[I] != Got[I]) {
      std::string Levels;
      for (size_t K = 0; K < Got.size(); ++K)
        Levels += (Want.Levels[K] < 0 ? std::string("x") : std::to_string(Got[K])) + " ";
      return "levels " + Levels;
    }
  std::vector<int> Order;
  for (int I : Bidi::VisualOrder(Got.data(), Got.size()))
    if (Want.Levels[static_cast<size_t>(I)] >= 0) Order.push_back(I);
  if (Order != Want.Order) return "order " + ::testing::PrintToString(Order);
  return {};
}

std::vector<int> Numbers(std::string_view S) {
  std::vector<int> Out;
  for (std::string_view W : Words(S)) Out.push_back(W == "x" ? -1 : std::stoi(std::string(W)));
  return Out;
}
}  // namespace BidiConformance
using namespace BidiConformance;

TEST(BidiTest, TheConsortiumsTypeTest) {
  std::ifstream In(std::string(UnicodeData) + "BidiTest.txt");
  ASSERT_TRUE(In) << "the Unicode data files are installed by scripts/deps.sh (unicode-data)";
  const std::map<std::string_view, TClass> Names = {
      {"L", TClass::L},     {"R", TClass::R},     {"AL", TClass::AL},   {"EN", TClass::EN},   {"ES", TClass::ES},
      {"ET", TClass::ET},   {"AN", TClass::AN},   {"CS", TClass::CS},   {"NSM", TClass::NSM}, {"BN", TClass::BN},
      {"B", TClass::B},     {"S", TClass::S},     {"WS", TClass::WS},   {"ON", TClass::ON},   {"LRE", TClass::LRE},
      {"LRO", TClass::LRO}, {"RLE", TClass::RLE}, {"RLO", TClass::RLO}, {"PDF", TClass::PDF}, {"LRI", TClass::LRI},
      {"RLI", TClass::RLI}, {"FSI", TClass::FSI}, {"PDI", TClass::PDI}};
  TExpected Want;
  size_t Cases = 0, Failed = 0, Seen = 0;
  const size_t Share = Stride(10);
  int LineNo = 0;
  for (std::string Line; std::getline(In, Line);) {
    ++LineNo;
    if (Line.empty() || Line[0] == '#') continue;
    if (Line.rfind("@Levels:", 0) == 0) {
      Want.Levels = Numbers(Line.substr(8));
      continue;
    }
    if (Line.rfind("@Reorder:", 0) == 0) {
      Want.Order = Numbers(Line.substr(9));
      continue;
    }
    if (Seen++ % Share) continue;
    const std::vector<std::string_view> Fields = Split(Line, ';');
    if (Fields.size() < 2) continue;
    std::vector<TClass> Classes;
    for (std::string_view W : Words(Fields[0])) Classes.push_back(Names.at(W));
    const int Bits = std::stoi(std::string(Fields[1]), nullptr, 16);
    for (const auto& [Bit, Base] : {std::pair(1, -1), std::pair(2, 0), std::pair(4, 1)}) {
      if (!(Bits & Bit)) continue;
      ++Cases;
      const std::string Wrong = Check(Classes, nullptr, Base, Want);
      if (!Wrong.empty() && ++Failed <= 10) ADD_FAILURE() << "line " << LineNo << " (" << Base << "): " << Wrong;
    }
  }
  EXPECT_EQ(Failed, 0u) << "of " << Cases;
  EXPECT_GT(Cases * Share, 490000u);
}

TEST(BidiTest, TheConsortiumsCharacterTest) {
  std::ifstream In(std::string(UnicodeData) + "BidiCharacterTest.txt");
  ASSERT_TRUE(In) << "the Unicode data files are installed by scripts/deps.sh (unicode-data)";
  size_t Cases = 0, Failed = 0;
  const size_t Share = Stride(4);
  int LineNo = 0;
  for (std::string Line; std::getline(In, Line);) {
    ++LineNo;
    if (Line.empty() || Line[0] == '#' || LineNo % Share) continue;
    const std::vector<std::string_view> Fields = Split(Line, ';');
    ASSERT_EQ(Fields.size(), 5u) << LineNo;
    std::vector<TClass> Classes;
    std::vector<Bidi::TBracket> Brackets;
    for (std::string_view W : Words(Fields[0])) {
      const char32_t Cp = static_cast<char32_t>(std::stoul(std::string(W), nullptr, 16));
      Classes.push_back(Bidi::ClassOf(Cp));
      Brackets.push_back(Bidi::BracketOf(Cp));
    }
    const int Direction = std::stoi(std::string(Fields[1]));
    ++Cases;
    const std::string Wrong = Check(Classes, &Brackets, Direction == 2 ? -1 : Direction,
                                    {Numbers(Fields[3]), Numbers(Fields[4])}, std::stoi(std::string(Fields[2])));
    if (!Wrong.empty() && ++Failed <= 10) ADD_FAILURE() << "line " << LineNo << ": " << Wrong;
  }
  EXPECT_EQ(Failed, 0u) << "of " << Cases;
  EXPECT_GT(Cases * Share, 90000u);
}

// Text as the layout and the devices give it: UTF-16 with surrogate pairs, a base direction; the
// characters left to right as drawn.
TEST(BidiTest, TextDrawnLeftToRight) {
  struct TCase {
    const char* Text;
    bool Rtl;
    const char* Drawn;  // the text's characters in the order drawn
  } Cases[] = {
      {"abc", false, "abc"},
      {"abc.", true, ".abc"},  // the stop of a right-to-left line at its left end
      {"\xD7\x90\xD7\x91 \xD7\x92.", true, ".\xD7\x92 \xD7\x91\xD7\x90"},
      // "I love Linux very much": the Latin word among the Hebrew ones, the stop leftmost.
      {"\xD7\x90\xD7\xA0\xD7\x99 Linux \xD7\x9E\xD7\x90.", true, ".\xD7\x90\xD7\x9E Linux \xD7\x99\xD7\xA0\xD7\x90"},
      // The brackets go with the text around them; drawn mirrored (")" shows as "(").
      {"\xD7\x90\xD7\x91 12 (x)", true, ")x( 12 \xD7\x91\xD7\x90"},
      // Phoenician, past U+FFFF.
      {"a \xF0\x90\xA4\x80\xF0\x90\xA4\x81 b", false, "a \xF0\x90\xA4\x81\xF0\x90\xA4\x80 b"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    const std::u16string Text = Utf8ToUtf16(C.Text);
    const std::vector<uint8_t> Levels = Bidi::LineLevels(Text, C.Rtl);
    std::u16string Drawn;
    for (int I : Bidi::VisualOrder(Levels.data(), Levels.size())) {
      const char16_t U = Text[static_cast<size_t>(I)];
      if ((U & 0xFC00) == 0xDC00) continue;  // a pair goes whole, with its first unit
      Drawn += U;
      if ((U & 0xFC00) == 0xD800) Drawn += Text[static_cast<size_t>(I) + 1];
    }
    EXPECT_EQ(Utf16ToUtf8(Drawn), C.Drawn);
    EXPECT_EQ(Bidi::HasRightToLeft(Text), std::string(C.Text) != "abc" && std::string(C.Text) != "abc.");
  }
}
