#pragma once
// Lines of laid-out paragraphs kept between format passes (private to the
// module). A measurement bisects a rectangle's height with many passes over the
// same paragraphs; each piece of a paragraph is broken into lines once per
// width. Plain numbers only, so nothing of Qt outlives a call.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/richtext/RichTextFormats.h"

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
  bool InWord = false;  // the last line ended inside a word (so the next starts inside it)
  int Run = 0, RunStart = 0;  // the format run holding Next, and the run's offset
};

// What a paragraph's text says of its bidirectional levels, kept while the document is unchanged:
// whether it is drawn as written (left to right, with no right-to-left text), whether its levels only
// come right over the whole text (explicit embeddings or isolates, separators, the cells of a row,
// brackets past the algorithm's depth) and then those levels, else the spans of its paired brackets
// (opening to closing, outermost), inside which no stretch of it starts or ends.
struct TRichBidiText {
  bool Ordered = false, Whole = false;
  std::vector<uint8_t> WholeLevels;
  std::vector<std::pair<int, int>> Brackets;
};

// A paragraph's levels over the stretch [Begin, Begin + Values.size()) of its text, widened as the
// layout reads further (Cover): a stretch starts at a letter of a strong direction and ends after one,
// outside every pair of brackets, so that it resolves as the whole text does.
struct TRichLevels {
  const std::u16string* Text = nullptr;
  const TRichBidiText* Bidi = nullptr;
  bool RightToLeft = false;
  int Begin = 0;
  std::vector<uint8_t> Values;
  uint8_t operator[](size_t I) const { return Values[I - static_cast<size_t>(Begin)]; }
  // Levels for [From, To) at least.
  void Cover(int From, int To);
};

// A table row laid out (RichTextRows.cpp): each cell's edges (twips from the rectangle's left) and
// what it holds from the top of its text, lines and rows nested in it, top to bottom.
struct TRichRowBlock {
  double Top = 0, Height = 0, Base = 0;
  const TRichLine* Line = nullptr;  // in the cache's Lines
  const TRichNestedRow* Nested = nullptr;
  int From = 0, To = 0;  // the nested row's text; a line's start (From) otherwise
  int Format = 0;        // a line's paragraph's, in its cell's Formats
};
struct TRichRowCell {
  double Left = 0, Right = 0, TextLeft = 0, TextRight = 0;
  const TRichCell* Def = nullptr;
  std::vector<TRichRowBlock> Blocks;
  std::vector<TRichParaFormat> Formats;  // of its paragraphs (and those of the cells merged into it)
  double Height = 0;    // its blocks', with the space after them
  bool Hidden = false;  // merged into the one before
  bool Spans = false;   // merged with those below: its text stands over their rows
};
struct TRichRowPart {
  std::vector<TRichRowCell> Cells;
  double Height = 0;  // of the row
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
  // Rows laid out, by paragraph and width (Offset: whether their spans' heights count), holding lines
  // of Lines: emptied with it.
  std::map<TKey, TRichRowPart> Rows;
  // Each drawn paragraph's bidirectional levels, and what its text says of them: kept over the
  // passes of a document unchanged, as a device or a rectangle changes nothing of them.
  std::map<int, TRichLevels> Levels;
  std::map<int, TRichBidiText> BidiTexts;
  int BesidePictures = -1;  // whether a picture is placed with the text beside it (-1: not looked yet)
  void Reset(uint64_t ForRevision) {
    Lines.clear();
    Chains.clear();
    Rows.clear();
    if (ForRevision != Revision) Levels.clear(), BidiTexts.clear();
    BesidePictures = -1;
    Revision = ForRevision;
  }
};
