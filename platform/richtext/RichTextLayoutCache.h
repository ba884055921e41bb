#pragma once
// Lines of laid-out paragraphs kept between format passes (private to the
// module). A measurement bisects a rectangle's height with many passes over the
// same paragraphs; each piece of a paragraph is broken into lines once per
// width. Plain numbers only, so nothing of Qt outlives a call.
#include <cmath>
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
  bool InWord = false;  // it starts inside a word that the line before was cut in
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

// Table rows laid out (RichTextRows.cpp) as a band: a row, or rows that cells merged down join,
// every line of their cells at every depth of tables nested in them and every cell's box, twips
// down from the band's top and across from the rectangle's left. A rectangle holds a part of a
// band: the lines whose key lies in a stretch of it, the boxes cut to what it holds.
struct TRichBandLine {
  TRichLine Line;
  int Para = 0;  // the row's paragraph
  int Row = 0;   // in the band
  int Box = -1;  // the innermost cell around it
  int Format = -1;  // the band's format its cell's paragraph is laid out in; -1: no line, a row's own place
  // -2: a shape anchored in its cell (a picture placed on its own, or a text box whose paragraphs start
  // at BoxPara), at Left, Top across Width and Height below the line of its anchor (at Anchor).
  const TRichPicture* Picture = nullptr;
  int BoxPara = -1, Anchor = 0;
  double Top = 0, Height = 0, Base = 0, Left = 0, Width = 0;
  // Where a part that ends before it ends: its top, or the top of the row (or nested row) whose first
  // line it is, so that a row goes on from a line, or moves whole. A part holds it when it reaches
  // Fit (its bottom, with the padding and borders of the cells around it below).
  double Key = 0, Fit = 0;
  // The bottom of its row by the row's least height, where the line holds that for the row (the row's
  // first cell going on a merge's text from above): a part that holds the row's top fits it too.
  double RowFit = -HUGE_VAL;
  bool Drawn = true;  // false: past the height a row is fixed at
  // A shape the cell's text goes around: it stands from its paragraph's top, keyed with the
  // paragraph's first line (placed before it, at its position), so a part that starts there holds it.
  bool Beside = false;
};
struct TRichBandBox {
  double Left = 0, Right = 0, Top = 0, Bottom = 0;
  const TRichCell* Cell = nullptr;
  int Parent = -1;
  double Offset = 0;  // its text moves down so, when the whole box is on one part (vertical alignment)
  // The bottom of its row's least height (a cell of a row of a table's, that ends in it; -HUGE_VAL:
  // none): a part that ends above it, holding the cell's text, aligns that text in the part.
  double LeastBottom = -HUGE_VAL;
  int RowsFrom = 0, RowsTo = 0;  // the band's RowCells of the rows it goes on in, merged down, shaded anew
};
// A row's cell merged into a box above it, shaded otherwise than the row before it (the box's first
// row left out), and the row's top: a part that goes on with the box from a part before is shaded as
// the cell of the row that part ended in, as LibreOffice shades a merge over pages.
struct TRichBandRowCell {
  int Box = 0;
  double Top = 0;
  const TRichCell* Cell = nullptr;
};
struct TRichBand {
  // Its first row in the whole band: a band laid out from a resume point (TRichBandResume) holds the
  // rows from there to another point or the band's end.
  int RowBase = 0;
  std::vector<int> Paras;              // the rows' paragraphs
  std::vector<double> Tops, Bottoms;  // of the rows
  std::vector<double> TopsUpTo;       // the lowest top of the rows up to each
  std::vector<TRichBandLine> Lines;    // in the text's order
  std::vector<TRichParaFormat> Formats;  // of the cells' paragraphs
  std::vector<uint32_t> ByKey;         // Lines by key, the text's order among equal keys
  std::vector<TRichBandBox> Boxes;     // outer before inner
  std::vector<TRichBandRowCell> RowCells;  // by box, then top
  std::vector<uint32_t> ByTop;         // Boxes by top, an implicit search tree with...
  std::vector<double> MaxBottom;       // ...the lowest bottom under each node
  // Where a part may end: the keys of the lines and shapes (not the rows' own places), rising, each
  // with the position a range that ends there answers (EndAt, rising too), and a range starting at
  // a position starts at the key of the last at or before it. A key's position is the first of the
  // lines from it on (the first character not yet drawn), or one past the key's before when that is
  // not past it, so that every key is told apart whatever the order of the cells' lines in the text.
  // Keys whose position would reach the band's last mark are no ends. From a resume point, the first
  // is the last end at or above what the rows before it reach (TRichBandResume::TPoint::EndKey).
  std::vector<double> EndKeys;
  std::vector<int> EndAt;
};

// A cell's box in a band being laid out and where its text has come to, with the room below it that
// its cell takes, and the band's first line of it; Span: merged down, its rows going on (kept by its
// extent, left and right edges, until the row its merge ends in).
struct TRichBandTarget {
  int Box = -1;
  double Y = 0, Below = 0;
  size_t FirstLine = 0;
  bool Span = false;
  const TRichCell* Shading = nullptr;  // the cell it is shaded as in the row it has come to
};

// Where a band's layout may resume, recorded as the whole band is laid out, so that a rectangle of
// its rows far down (a page drawn alone) lays out the rows from a little above it instead of the band
// from its top. A point every few rows: the row, its top and the cells merged down from above that go
// on in it; what the rows before it reach down to (Before: their keys and bottoms); and, for a layout
// that stops there, what the rows from it on hold: the lowest key of their lines and boxes other than
// the rows' own places (ItemLow), the lowest and highest of their tops, the lowest bottom of the
// cells going on in it, and the lowest top of a row of them that shades a merge anew.
// Where the text of one of a row's cells (a cell's own, or one merged across into it) has come to at a
// point inside the row: none of its lines above the point (laid out from its start), all of them
// (Y: below its text), its Lines-th line or row nested in it (the lines and rows before it counted;
// the state of the cell's layout before it). At a nested row (Row), where the text of each of that
// row's cells has come to (Inner), the row's cell texts and where its text ends.
struct TRichCellCursor {
  enum TKind : uint8_t { Before, Inside, After, Row };
  TKind Kind = Before;
  bool First = false, Any = false;  // the cell's first line to come; a line of its paragraph laid out
  int Lines = 0;
  std::vector<TRichCellCursor> Inner;
  std::vector<std::pair<int, int>> InnerTexts;
  int RowEnd = 0;
  int At = 0, ParaEnd = 0, Para = 0, End = 0, Break = 0;  // its paragraph's stretch and where its breaks are
  int Run = 0, RunStart = 0;                               // the format run holding the paragraph's start
  double Y = 0, ParaTop = 0;
  int LineStart = 0, LineRun = 0, LineRunStart = 0;  // the line's start and its run
  bool InWord = false;
};

struct TRichBandResume {
  // A cell merged down going on at the point, by its extent: its box as it stands there, and where its
  // text has come to (its box and first line counted in the whole band, while it is recorded).
  struct TOpenCell {
    std::pair<int, int> Extent;
    TRichBandBox Box;
    TRichBandTarget Target;
  };
  // Points inside a row every Within twips of it: a page drawn alone inside a row taller than many pages
  // lays out its cells from a little above the page (a row of no height of its own whose cells go on no
  // merge and hold no shape, nor a nested row of a fixed height, merged down or holding rows itself).
  static constexpr double Within = 1440;
  struct TPoint {
    int Row = 0, Para = 0;
    // Inside the row: its lines from the key Top + Step * Within on, where each cell's text has come
    // to there (by the row's cell texts), the row's bottom and its first line drawing something, and
    // the first position of the band's lines from there on. Step 0: the row's top.
    int Step = 0;
    std::vector<std::pair<int, int>> Texts;  // the row's cell texts, not looked for again in a long row
    std::vector<TRichCellCursor> Cells;
    double RowBottom = 0, RowFirst = -HUGE_VAL;
    int FirstAfter = INT32_MAX;
    double Top = 0, Before = 0;
    double FirstLines = -HUGE_VAL;  // the lowest first line of the rows before it, which text merged up keeps below
    std::vector<TOpenCell> Open;
    double ItemLow = 0, TopLow = 0, TopHigh = 0, OpenBottom = 0;
    double ShadeLow = 0;  // the lowest top of the rows from it on that shade a merge anew
    // The band's last end at or above Before and its position (none: -HUGE_VAL, before the band's
    // first position): the ends below it go on from there as in the whole band.
    double EndKey = 0;
    int EndAt = 0;
  };
  static constexpr int Every = 16;
  std::vector<TPoint> Points;  // by row, the first at the band's first
  int LastPara = 0;            // the band's last row's paragraph
  double SecondLastBottom = 0;  // the bottom of the row before the last
};

struct TRichLayoutCache {
  struct TKey {
    int Paragraph, Offset, End, Width;
    // A paragraph's chains at one width and end side by side, by offset.
    auto Tie() const { return std::tie(Paragraph, End, Width, Offset); }
    bool operator<(const TKey& B) const { return Tie() < B.Tie(); }
  };
  static constexpr size_t MaxEntries = 4096;
  uint64_t Revision = ~0ull;
  std::map<TKey, TRichLineChain> Chains;  // paragraphs'
  // Table rows laid out, by the band's first paragraph and width.
  std::map<TKey, TRichBand> Bands;
  // Each paragraph's band: its first row (-1: no row); and the cells of a row merged with the cell
  // above them, and those merged with the cell below (bits by cell). Made for the whole document
  // once it is unchanged, when a row is first laid out.
  std::vector<int> BandFirst;
  std::vector<uint64_t> MergedUp, MergedDown;
  // A row's table's header rows (\trhdr: its first rows, each marked), first and last paragraph; -1
  // for a row of none, or one of them.
  std::vector<int> HeadFirst, HeadLast;
  // Bands' resume points by the band's first paragraph and width, kept while the document is unchanged
  // (a page drawn alone after the layouts were dropped resumes its band near the page).
  std::map<TKey, TRichBandResume> Resumes;
  // How each band of rows is fitted to a rectangle narrower than them (RichTextRows.cpp, where its
  // edges are narrowed from and how far), by its first paragraph and width, kept while the document
  // is unchanged.
  struct TRowFit {
    double From, Scale, Left, Reach, Twips;
  };
  std::map<TKey, TRowFit> RowFits;
  // Each drawn paragraph's bidirectional levels, and what its text says of them: kept over the
  // passes of a document unchanged, as a device or a rectangle changes nothing of them.
  std::map<int, TRichLevels> Levels;
  std::map<int, TRichBidiText> BidiTexts;
  // Where each format run starts, for paragraphs of many runs whose lines were broken from inside
  // (a page going on from a position in them): the run holding a position found without walking
  // the runs before it. Kept while the document is unchanged.
  std::map<int, std::vector<int>> RunStarts;
  int FloatingPictures = -1;  // whether a picture is placed on its own (-1: not looked yet)
  // The document's sections of several columns (RichTextColumns.cpp), kept while it is unchanged:
  // whether it has any (or a column break; -1: not looked yet), and for each paragraph the first after
  // its section's columns end and the next with a column break before it there.
  int Columned = -1;
  std::vector<int> ColumnsEnd, ColumnBreak;
  void Reset(uint64_t ForRevision) {
    Chains.clear();
    Bands.clear();
    if (ForRevision != Revision) {
      Levels.clear(), BidiTexts.clear(), RunStarts.clear(), Columned = -1, ColumnsEnd.clear(), ColumnBreak.clear();
      BandFirst.clear(), MergedUp.clear(), MergedDown.clear(), HeadFirst.clear(), HeadLast.clear();
      Resumes.clear(), RowFits.clear();
    }
    FloatingPictures = -1;
    Revision = ForRevision;
  }
};
