// The RTF reader's lists: the list table's levels and the overrides that number them, and the number
// of a list paragraph made from them when the document does not write it as text.
#include <algorithm>

#include "platform/richtext/RtfReaderImpl.h"
#include "platform/rtl/Win1252.h"

namespace {
constexpr size_t MaxLists = 1024, MaxLevels = 9;

std::u16string Roman(int N, bool Upper) {
  static const std::pair<int, const char*> Digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                       {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                       {5, "v"},    {4, "iv"},   {1, "i"}};
  std::u16string R;
  for (const auto& [Value, Text] : Digits)
    for (; N >= Value; N -= Value)
      for (const char* C = Text; *C; ++C) R += static_cast<char16_t>(Upper ? *C - 'a' + 'A' : *C);
  return R;
}

// A level's number in its kind (RTF \levelnfc).
std::u16string Number(int N, int Kind) {
  N = std::clamp(N, 0, 3999);
  switch (Kind) {
    case 1: return Roman(N, true);
    case 2: return Roman(N, false);
    case 3:
    case 4: {  // a ... z, aa ... zz, as word processors count on
      if (N <= 0) return u"";
      const char16_t Letter = static_cast<char16_t>((Kind == 3 ? u'A' : u'a') + (N - 1) % 26);
      return std::u16string(static_cast<size_t>((N - 1) / 26 + 1), Letter);
    }
    case 22: return (N < 10 ? u"0" : u"") + std::u16string(Utf8ToUtf16(std::to_string(N)));
    case 23:
    case 255: return u"";
    default: return Utf8ToUtf16(std::to_string(N));
  }
}
}  // namespace

void TRtfReader::ListWord(std::string_view Word, int Param) {
  if (FState.Destination == TDestination::ListTable) {
    if (Word == "list" && FLists.size() < MaxLists) FLists.emplace_back();
    if (FLists.empty()) return;
    TList& L = FLists.back();
    if (Word == "listid") L.Id = Param;
    if (Word == "listlevel" && L.Levels.size() < MaxLevels) L.Levels.emplace_back();
    if (L.Levels.empty()) return;
    if (Word == "levelnfc" || Word == "levelnfcn") L.Levels.back().Kind = Param;
    if (Word == "levelstartat") L.Levels.back().Start = std::clamp(Param, 0, 3999);
    if (Word == "levelfollow") L.Levels.back().Follow = std::clamp(Param, 0, 2);
    TRichListLevel& Level = L.Levels.back();
    if (Word == "f")
      if (const auto Font = FFonts.find(Param); Font != FFonts.end())
        Level.Face = Font->second.Name, Level.Charset = Font->second.Charset,
        Level.PitchAndFamily = Font->second.PitchAndFamily;
    if (Word == "li" || Word == "lin") Level.LeftIndent = std::clamp(Param, -MaxIndentTwips, MaxIndentTwips);
    if (Word == "fi") Level.FirstIndent = std::clamp(Param, -MaxIndentTwips, MaxIndentTwips);
    if (Word == "li" || Word == "lin" || Word == "fi") Level.Indented = true;
  } else {
    if (Word == "listoverride") FOverrideList = 0;
    if (Word == "listid") FOverrideList = Param;
    if (Word == "ls" && (FListOverrides.size() < MaxLists || FListOverrides.contains(Param)))
      FListOverrides[Param] = FOverrideList;
  }
}

const TRichList* TRtfReader::ParagraphList() const {
  if (FState.List < 0) return nullptr;
  const auto Override = FListOverrides.find(FState.List);
  if (Override == FListOverrides.end()) return nullptr;
  const auto List = std::find_if(FLists.begin(), FLists.end(), [&](const TList& L) { return L.Id == Override->second; });
  return List == FLists.end() || List->Levels.empty() ? nullptr : &*List;
}

const TRichListLevel* TRtfReader::ParagraphLevel() const {
  const TRichList* List = ParagraphList();
  return List ? &List->Levels[std::min(static_cast<size_t>(FState.ListLevel), List->Levels.size() - 1)] : nullptr;
}

// A list number in its level's font, when the level names one.
TRichCharFormat TRtfReader::LevelFormat(const TRichCharFormat& Text) const {
  TRichCharFormat Format = Text;
  if (const TRichListLevel* Level = ParagraphLevel(); Level && !Level->Face.empty())
    Format.FaceName = Level->Face, Format.Charset = Level->Charset, Format.PitchAndFamily = Level->PitchAndFamily;
  return Format;
}

void TRtfReader::ParagraphText() {
  FParaStarted = true;
  if (FParaNumbered || FState.Hidden) return;
  const TRichList* List = ParagraphList();
  if (!List) return;
  const size_t Level = std::min(static_cast<size_t>(FState.ListLevel), List->Levels.size() - 1);
  std::vector<int>& Counts = FListCounts[FState.List];
  Counts.resize(MaxLevels, 0);
  Counts[Level] = Counts[Level] == 0 ? List->Levels[Level].Start : Counts[Level] + 1;
  std::fill(Counts.begin() + static_cast<ptrdiff_t>(Level) + 1, Counts.end(), 0);
  // The level's text: its first character is its length; characters 0-8 stand for level numbers. A
  // symbol font's glyph in it is the character it shows.
  const TRichListLevel& Shown = List->Levels[Level];
  const std::u16string& Text = Shown.Text;
  std::u16string Out;
  for (size_t I = 1; I < Text.size() && I <= static_cast<size_t>(Text[0]); ++I) {
    const char16_t C = Text[I];
    if (C < MaxLevels && C < List->Levels.size())
      Out += Number(Counts[C] ? Counts[C] : List->Levels[C].Start, List->Levels[C].Kind);
    else if (C >= 0x20)
      Out += NumberGlyph(Shown.Face, C, RtfCharsetCodePage(Shown.Charset) == SymbolCodePage);
  }
  if (Out.empty()) return;
  Out += u'\t';
  // Numbers made are never more text than the document's bytes so far: what the reader keeps stays
  // bounded by what it read.
  if (FKept + FText.size() + Out.size() > FIn.Offset()) return;
  if (AtParagraphStart()) FParaListText = static_cast<int>(Out.size());
  const TRichCharFormat Format = LevelFormat(FState.Char);
  if (!FText.empty() && !(Format == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = Format;
  FText += Out;
  // The paragraph's text goes on in its own format.
  if (!(Format == FState.Char)) Flush();
}

bool TRtfReader::AtParagraphStart() {
  if (FState.InTable && FState.Nesting >= 2) return false;
  const std::u16string& Before = FText.empty() ? Target().Paragraphs().back().Text : FText;
  if (Before.empty()) return true;
  if (!InRow()) return false;
  // After a cell's mark, or a line break that ended the cell's paragraph (not a \line).
  return Before.back() == RichCellMark || (Before.back() == u'\v' && !FCellNow.ParagraphEnds.empty() &&
                                           FCellNow.ParagraphEnds.back() == FCellBreaks - 1);
}

std::map<int, TRichList> TRtfReader::ReadLists() const {
  std::map<int, TRichList> Lists;
  for (const auto& Override : FListOverrides) {
    const int Id = Override.second;
    const auto List = std::find_if(FLists.begin(), FLists.end(), [&](const TList& L) { return L.Id == Id; });
    if (List != FLists.end() && Override.first > 0) Lists[Override.first] = *List;
  }
  return Lists;
}
