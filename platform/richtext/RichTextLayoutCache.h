#pragma once
// Lines of laid-out paragraphs kept between format passes (private to the
// module). A measurement bisects a rectangle's height with many passes over the
// same paragraphs; each piece of a paragraph is broken into lines once per
// width. Plain numbers only, so nothing of Qt outlives a call.
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

struct TRichLine {
  int Start = 0;   // offset in the paragraph's text
  int Length = 0;  // characters of the text (a line break included, the mark not)
  double Ascent = 0, Descent = 0;  // twips, the line's tallest font
  double ObjectAscent = 0;         // twips, its tallest picture (standing on the baseline)
  double Width = 0;                // twips, trailing spaces left out
  bool FirstOfParagraph = false, LastOfParagraph = false;
  int Run = 0, RunStart = 0;  // the paragraph's format run holding Start, and the run's offset
  // Beside a shape the text goes around, the room the line was broken in (twips from the rectangle's
  // left; -1: the paragraph's own).
  double Left = -1, Right = -1;
};

// A paragraph's lines from an offset to a range's end, broken as far as layouts have needed them.
struct TRichLineChain {
  std::vector<TRichLine> Lines;
  int Next = 0;        // where the next line starts (offset in the paragraph)
  bool Done = false;   // the range is broken to its end
  int Run = 0, RunStart = 0;  // the format run holding Next, and the run's offset
};

struct TRichLayoutCache {
  struct TKey {
    int Paragraph, Offset, End, Width;
    auto Tie() const { return std::tie(Paragraph, Offset, End, Width); }
    bool operator<(const TKey& B) const { return Tie() < B.Tie(); }
  };
  static constexpr size_t MaxEntries = 4096;
  uint64_t Revision = ~0ull;
  std::map<TKey, std::vector<TRichLine>> Lines;  // table cells' text
  std::map<TKey, TRichLineChain> Chains;          // paragraphs'
  // Each drawn paragraph's bidirectional levels (none: it is drawn in the order written).
  std::map<int, std::vector<uint8_t>> Levels;
  int BesidePictures = -1;  // whether a picture is placed with the text beside it (-1: not looked yet)
  void Reset(uint64_t ForRevision) {
    Lines.clear();
    Chains.clear();
    Levels.clear();
    BesidePictures = -1;
    Revision = ForRevision;
  }
};
