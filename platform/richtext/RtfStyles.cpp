// The RTF reader's styles: each style sheet entry keeps the formatting words it holds (its base's
// words come first when the style is used), and \s or \cs in the text applies them there.
#include <algorithm>

#include "platform/richtext/RtfReaderImpl.h"

namespace {
constexpr size_t MaxStyles = 1024, MaxStyleWords = 256;
constexpr int MaxStyleDepth = 16;  // a chain of bases longer than this (or a loop) stops there
}  // namespace

// A word inside the style sheet: true when it was taken here (the entry's number, base, or one of
// its formatting words); destinations and table words go on to the dispatch.
bool TRtfReader::StyleWord(std::string_view Word, bool HasParam, int Param) {
  if (Word == "s" || Word == "cs") {
    FStyleNumber = Param;
    FStyleCharacter = Word == "cs";
    return true;
  }
  if (Word == "ds" || Word == "ts" || Word == "tsrowd") {  // section and table styles are not kept
    FStyleNumber = -1;
    FStyle = {};
    return true;
  }
  if (Word == "sbasedon") {
    FStyle.Based = Param;
    return true;
  }
  const auto& Table = Words();
  const bool Formatting = Table.contains(Word) && Word != "stylesheet" && Word != "fonttbl" &&
                          Word != "colortbl" && Word != "pict" && Word != "bin" && Word != "par" &&
                          Word != "tab" && Word != "line" && Word != "u" && Word != "page" && Word != "sect" &&
                          Word != "shp" && Table.at(Word) != Table.at("info");
  if (Formatting && FStyle.Words.size() < MaxStyleWords) FStyle.Words.push_back({std::string(Word), HasParam, Param});
  return Formatting || !Table.contains(Word);
}

void TRtfReader::EndStyleEntry() {
  if (FStyleNumber >= 0) {
    auto& Styles = FStyleCharacter ? FCharStyles : FParaStyles;
    if (Styles.size() < MaxStyles || Styles.contains(FStyleNumber)) Styles[FStyleNumber] = std::move(FStyle);
  }
  FStyle = {};
  FStyleNumber = -1;
  FStyleCharacter = false;
}

void TRtfReader::ApplyStyle(bool Character, int Number) {
  if (FState.Destination != TDestination::Text) return;
  if (!Character) FState.ParaStyle = Number;
  const auto& Styles = Character ? FCharStyles : FParaStyles;
  // The chain of bases, the furthest first.
  std::vector<const TStyle*> Chain;
  for (auto It = Styles.find(Number); It != Styles.end() && Chain.size() < MaxStyleDepth;
       It = Styles.find(It->second.Based)) {
    Chain.push_back(&It->second);
    if (It->second.Based == It->first) break;
  }
  std::reverse(Chain.begin(), Chain.end());
  for (const TStyle* S : Chain)
    for (const TStyleWord& W : S->Words) Dispatch(W.Name, W.HasParam, W.Param);
}
