#pragma once
// The layout's pieces shared by its files (private to the module). RichTextLayout.cpp measures,
// breaks and draws lines; RichTextFlow.cpp lays a range out paragraph by paragraph, with the shapes
// placed on their own, the text beside them and text boxes; RichTextRows.cpp lays out table rows;
// RichTextColumns.cpp a range over its sections' columns.
// Twips throughout; across, from the left edge of the rectangle laid out in unless said otherwise.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/richtext/RichTextDocument.h"
#include "platform/richtext/RichTextLayoutCache.h"

class TLineDrawer;

namespace RichLayout {
using TParagraph = TRichTextDocument::TParagraph;

// Twips a border takes (a double one three times its width).
int Thickness(const TRichBorder& B);
// Twips a paragraph's left and right borders, with their space, take from its text's room.
double LeftInset(const TRichParaFormat& F);
double RightInset(const TRichParaFormat& F);
// A line is laid out from its paragraph's start: the left edge of a left-to-right paragraph, the right
// edge of a right-to-left one. Where a line's text starts, from the start, and where its room ends;
// indents that leave a line too little room leave it some.
double LineIndent(const TRichParaFormat& F, bool First, double Width);
double RightEdge(const TRichParaFormat& F, double Width);

// The bidirectional levels of a paragraph's text, kept for each paragraph drawn; null for one drawn
// in the order written.
TRichLevels* ParagraphLevels(TRichLayoutCache& Cache, int Index, const TParagraph& P);

// The room a line is broken in beside a shape: from Left to Right, counted from the paragraph's start
// as its indents are.
struct TRoom {
  double Left, Right;
  bool CutWords = false;  // a word wider than the room is cut in it, as in a line of its own
  bool operator==(const TRoom&) const = default;
};
// Breaks the lines of a paragraph from Chain.Next to End, at most Width twips each, into Chain until
// it holds Want lines or the range is broken to its end. Given a Room, it breaks one line there
// instead, and none (false, Chain as it was) when not even a word fits. Lines wanted only as far as
// Until (a range drawn to there) are broken measuring little past it, alike all the same.
bool BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int End, int Width, TRichLineChain& Chain,
                size_t Want, TRichLevels* Levels, const TRoom* Room = nullptr, int Until = INT_MAX);
// All the lines of [From, End) of a paragraph, laid out as a paragraph of format F of its own (a
// cell's): its first line is the first of a paragraph, its last the last.
std::vector<TRichLine> BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int From, int End, int Width,
                                  TRichLevels* Levels, const TRichParaFormat& F);
// Lines of such a paragraph, starting at ParaStart, from Chain.Next to End: one in Room (none, false,
// when not even a word fits there), or with no Room at Width until Chain holds Want.
bool BreakLines(const TRichTextDocument& Doc, const TParagraph& P, const TRichParaFormat& F, int ParaStart, int End,
                int Width, TRichLineChain& Chain, size_t Want, TRichLevels* Levels, const TRoom* Room);
// The lines of [Offset, End) of a paragraph at Width, and the index of the first: a chain that layouts
// break further as they need.
std::pair<TRichLineChain*, size_t> ParagraphLines(TRichLayoutCache& Cache, int Para, const TParagraph& P, int Offset,
                                                  int End, int Width);
// Height of a line with the paragraph's spacing, and its baseline from its top.
std::pair<double, double> LineBox(const TRichLine& L, const TRichParaFormat& F);

// Where a shape placed on its own stands on the page (twips of the page, not of the rectangle).
struct TShapeRect {
  double Left, Top, Right, Bottom;
};
// The one placement of pictures and text boxes, for drawing them and for the text that goes around
// them: from the rectangle's left (its right, mirrored, in a right-to-left paragraph) and from the top
// of the paragraph part on this page (AnchorTop) or the rectangle's; kept inside the rectangle across
// and below its top, as a rectangle has no margins to hold it.
TShapeRect PlaceShape(const TRichPlacement& Place, double Width, double Height, const TRect& Rc, double AnchorTop,
                      bool RightToLeft);

// The shapes the text goes beside on this page (or in a cell), until it is below them: where each
// keeps the text away (across from the rectangle's or the cell's left, down as the layout's Y) and
// on which of its sides the text goes (TRichWrap::Side).
class TWrapShapes {
public:
  struct TArea {
    double Left, Top, Right, Bottom;
    int Side;
  };
  // The shape at S of a paragraph of that direction, its across counted from Origin: the sides are
  // mirrored in a right-to-left one.
  void Add(const TRichWrap& W, const TShapeRect& S, double Origin, bool RightToLeft) {
    const int Side = RightToLeft && (W.Side == 1 || W.Side == 2) ? 3 - W.Side : W.Side;
    // One the text goes above and below takes the whole width.
    if (!W.Beside()) return FAreas.push_back({-HUGE_VAL, S.Top - W.Top, HUGE_VAL, S.Bottom + W.Bottom, 0});
    FAreas.push_back({S.Left - Origin - W.Left, S.Top - W.Top, S.Right - Origin + W.Right, S.Bottom + W.Bottom, Side});
  }
  bool Empty() const { return FAreas.empty(); }
  void Clear() { FAreas.clear(); }
  // Those the text is below now leave it.
  void DropAbove(double Y) {
    std::erase_if(FAreas, [&](const TArea& S) { return S.Bottom <= Y; });
  }
  // The pieces of [Lo, Hi) the shapes across the band [Top, Bottom) leave to the text, left to right.
  // With none across it, the row is a line of its own: a word wider than it is cut there.
  std::vector<TRoom> Rooms(double Top, double Bottom, double Lo, double Hi) const {
    std::vector<std::pair<double, double>> Taken;
    for (const TArea& S : FAreas) {
      if (S.Top >= Bottom || S.Bottom <= Top) continue;
      const int Side = S.Side != 3 ? S.Side : S.Left - Lo >= Hi - S.Right ? 1 : 2;
      Taken.push_back({Side == 2 ? Lo : S.Left, Side == 1 ? Hi : S.Right});  // 1: its left side only
    }
    if (Taken.empty()) return {TRoom{Lo, Hi, true}};
    std::sort(Taken.begin(), Taken.end());
    std::vector<TRoom> Free;
    double X = Lo;
    for (const auto& [L, R] : Taken) {
      if (std::min(L, Hi) > X) Free.push_back({X, std::min(L, Hi)});
      X = std::max(X, R);
    }
    if (X < Hi) Free.push_back({X, Hi});
    return Free;
  }
  // The pieces of room they leave a row of a paragraph of format F, Width wide, across the band [Top,
  // Bottom) (First: its first line's indent), counted from the paragraph's start as its indents are;
  // a right-to-left one's from its right, the rightmost first.
  std::vector<TRoom> RowRooms(const TRichParaFormat& F, bool First, double Width, double Top, double Bottom) const {
    const double Lo = LineIndent(F, First, Width), Hi = RightEdge(F, Width);
    if (!F.RightToLeft) return Rooms(Top, Bottom, Lo, Hi);
    std::vector<TRoom> Out = Rooms(Top, Bottom, Width - Hi, Width - Lo);
    std::reverse(Out.begin(), Out.end());
    for (TRoom& R : Out) R = {Width - R.Right, Width - R.Left, R.CutWords};
    return Out;
  }
  // The bottom of the last of them to end.
  double Bottom() const {
    double Y = -HUGE_VAL;
    for (const TArea& S : FAreas) Y = std::max(Y, S.Bottom);
    return Y;
  }
  // The bottom of the first of the shapes across the band to end (HUGE_VAL: none is).
  double Below(double Top, double Bottom) const {
    double Y = HUGE_VAL;
    for (const TArea& S : FAreas)
      if (S.Top < Bottom && S.Bottom > Top) Y = std::min(Y, S.Bottom);
    return Y;
  }

private:
  std::vector<TArea> FAreas;
};

// A paragraph's text beside the shapes it goes around, as WrapRows lays it out: the paragraph's Text
// and format (Format: its lines' heights; Rooms: its indents and direction, a cell's own), Width wide;
// Start: its first position (a row from there is its first line); its End and the range's (Upto: a row
// that goes on past it is broken again as its end); Lead: the room above its first row (its space
// before, a border); Guess: the first row's height before it is broken.
struct TWrapText {
  const std::u16string& Text;
  const TRichParaFormat& Format;
  const TRichParaFormat& Rooms;
  double Width = 0;
  int Start = 0, End = 0, Upto = 0;
  double Lead = 0, Guess = 0;
};
// Where WrapRows stopped: the text reached Upto; or it is below the shapes, the rest to be laid out
// as everywhere else; or Place refused a row.
enum class TWrapStop { Reached, Below, Refused };
// The lines of T from Chain.Next beside the shapes of Wrap, a row at a time at Y: each row broken in the
// pieces of room its band leaves (Break(Chain, To, Room): one line there, up to To), a line break ending
// the row; each row guessed as tall as the first line of the row before. A row taller than guessed is
// broken again in the rooms of its height, as it may meet shapes below the band guessed; one shorter,
// whose own band leaves other room (a shape below it that the guess reached), once in the rooms of
// its height, so that a short row after a tall one is not narrowed by a shape it does not reach (as
// word processors lay it out); a row with room for no word beside them moved below the first of them to
// end, unless Cut(Top, Below, Height) takes the row there (true: it cut the shapes above it, the text
// going on below them). Place(Row, Top) lays a row out at Top, which moves Y below it; false when it
// does not fit. Chain then holds the row it stopped at (refused), Chain.Next where the rest starts.
template <class TBreak, class TPlace, class TCut>
TWrapStop WrapRows(TWrapShapes& Wrap, const TWrapText& T, TRichLineChain& Chain, double& Y, TBreak&& Break,
                   TPlace&& Place, TCut&& Cut) {
  double Guess = T.Guess;
  bool Lowered = false;  // the row's guess taken down to its height once
  while (Chain.Next < T.Upto) {
    Wrap.DropAbove(Y);
    if (Wrap.Empty()) return TWrapStop::Below;
    const bool First = Chain.Next == T.Start;
    const double Top = Y + (First ? T.Lead : 0);
    const double Band = std::max(Guess, 1.0);  // a row's, a twip at the least
    const std::vector<TRoom> Rooms = Wrap.RowRooms(T.Rooms, First, T.Width, Top, Top + Band);
    Chain.Lines.clear();
    const TRichLineChain Was = Chain;
    auto BreakRow = [&](int To) {
      for (const TRoom& Room : Rooms)
        if (Chain.Lines.empty() || (Chain.Next < To && T.Text[static_cast<size_t>(Chain.Next - 1)] != u'\v'))
          Break(Chain, To, Room);
    };
    // The row's height, and so the rooms it takes, are those of the row as the whole text breaks it:
    // one that holds Upto and goes on past it is broken again there only once they are chosen (cut
    // at Upto first, it was lower and took other rooms than measured).
    BreakRow(T.End);
    double Height = 0;
    for (const TRichLine& Line : Chain.Lines) Height = std::max(Height, LineBox(Line, T.Format).first);
    if (Height > Guess + 0.01) {
      Chain = Was;
      Guess = Height;
      continue;
    }
    if (!Lowered && !Chain.Lines.empty() && Height < Guess - 0.01 &&
        Rooms != Wrap.RowRooms(T.Rooms, First, T.Width, Top, Top + std::max(Height, 1.0))) {
      Chain = Was;
      Guess = Height;
      Lowered = true;
      continue;
    }
    if (Chain.Lines.empty()) {
      // No word in the band guessed: a shorter row may end above the shapes that leave none.
      if (!Lowered && Band > 1 && Rooms != Wrap.RowRooms(T.Rooms, First, T.Width, Top, Top + 1)) {
        Chain = Was;
        Guess = 1;
        Lowered = true;
        continue;
      }
      const double Below = Wrap.Below(Top, Top + Band);
      if (Below == HUGE_VAL || Cut(Top, Below, Band)) return TWrapStop::Below;
      Y += Below - Top;
      Lowered = false;
      continue;
    }
    if (Chain.Next > T.Upto) Chain = Was, BreakRow(T.Upto);
    if (!Place(std::span<const TRichLine>(Chain.Lines), Top)) return TWrapStop::Refused;
    Guess = LineBox(Chain.Lines.front(), T.Format).first;
    Lowered = false;
  }
  return TWrapStop::Reached;
}

// Each shape anchored in [From, To) of paragraph Para: its pictures placed on their own (the format run
// Run, at RunStart, holding From; none looked at from a run past the last), then the text boxes of the
// paragraphs after it (each box's first) at the anchor Anchored makes of theirs (-1: none in the
// range; a paragraph and a cell anchor a box otherwise). A paragraph in a box has none: the paragraphs
// after it are its box's. Fn(Picture, BoxPara, Anchor, Width, Height, Place): no Picture for a box,
// BoxPara -1 for a picture.
template <class TAnchored, class TFn>
void EachShape(const TRichTextDocument& Doc, size_t Para, int From, int To, size_t Run, int RunStart,
               TAnchored&& Anchored, TFn&& Fn) {
  const std::vector<TParagraph>& Paras = Doc.Paragraphs();
  const TParagraph& P = Paras[Para];
  int Pos = RunStart;
  for (size_t K = Run; K < P.Runs.size() && Pos < To; Pos += P.Runs[K++].Length) {
    const TRichPicture* Picture = Doc.PictureOf(Doc.FormatAt(P.Runs[K].Format));
    if (!Picture || !Picture->Floating) continue;
    for (int I = std::max(Pos, From); I < std::min(Pos + P.Runs[K].Length, To); ++I)
      if (P.Text[static_cast<size_t>(I)] == RichObjectChar)
        Fn(Picture, -1, I, Picture->Width, Picture->Height, Picture->Place);
  }
  for (size_t Q = Para + 1; !P.Format().Box && Q < Paras.size() && Paras[Q].Format().Box; ++Q) {
    if (Q > Para + 1 && Paras[Q - 1].Format().Box == Paras[Q].Format().Box) continue;
    const TRichTextBox& B = *Paras[Q].Format().Box;
    if (const int Anchor = Anchored(B.Anchor); Anchor >= 0)
      Fn(nullptr, static_cast<int>(Q), Anchor, B.Width, B.Height, B.Place);
  }
}

// A range laid out into a rectangle paragraph by paragraph (RichTextFlow.cpp), as FormatRange answers
// it; Fresh: the rectangle is a page's (or a column's) top, nothing laid out above it. EndY, when
// given, gets where the next paragraph would go (below the space after the last). Column: the
// rectangle is one of a section's columns, which keep their shapes no wider than themselves.
int LayOutPass(TRichTextDocument& Doc, int First, int Last, const TRect& Rc, TLineDrawer* Drawer, int* UsedBottom,
               bool Fresh, double* EndY = nullptr, bool Column = false);

// Where the text of the text box whose first paragraph is First ends: the start of the first paragraph
// after its own, or the text's end.
inline int BoxTextEnd(const std::vector<TParagraph>& Paras, const std::vector<int>& Starts, size_t First) {
  size_t End = First + 1;
  while (End < Paras.size() && Paras[End].Format().Box == Paras[First].Format().Box) ++End;
  return End < Paras.size() ? Starts[End] : Starts.back() + static_cast<int>(Paras.back().Text.size());
}

// Whether paragraph B goes on in the columns of paragraph A's section (RichTextColumns.cpp): no
// section or page starts at it, and no column break in one column.
inline bool SameColumns(const TRichParaFormat& A, const TRichParaFormat& B) {
  return !B.SectionBefore && !B.PageBreakBefore && B.Columns == A.Columns && B.ColumnSpace == A.ColumnSpace &&
         B.ColumnLine == A.ColumnLine && !(B.ColumnBreakBefore && B.Columns <= 1);
}

// A shape placed on its own kept no wider than Room (a cell's, a column's), a picture keeping its
// shape.
inline void NarrowShape(bool Picture, double Room, double& Width, double& Height) {
  if (Width <= Room || Width <= 0) return;
  Room = std::max(0.0, Room);
  if (Picture) Height *= Room / Width;
  Width = Room;
}

// Drawing (TLineDrawer, RichTextLayout.cpp). A line of a paragraph in the box from Left across Width,
// its baseline at Base, with Top and Bottom for background fills; Format: a cell paragraph's, for
// the paragraph's. Frame: where pictures placed on their own are measured from (the rectangle, the top
// of the paragraph drawn; Floating false: a row draws those of its cells itself, DrawPlaced, at S cut at
// the frame's bottom). Fill: a rectangle, at least a pixel each way.
void DrawLine(TLineDrawer& Drawer, const TParagraph& P, const TRichLine& L, double Left, double Width, double Top,
              double Bottom, double Base, TRichLevels* Levels, const TRichParaFormat* Format = nullptr);
void SetFrame(TLineDrawer& Drawer, const TRect& Rc, double ParaTop, bool Floating = true);
void DrawPlaced(TLineDrawer& Drawer, const TRichPicture& Picture, int Anchor, const TShapeRect& S);
// A text box whose paragraphs start at First drawn at S, in the rectangle Rc (cut at its bottom;
// RichTextFlow.cpp).
void DrawTextBox(const TRichTextDocument& Doc, TRichLayoutCache& Cache, TLineDrawer& Drawer, size_t First, TShapeRect S,
                 const TRect& Rc, const std::vector<int>& Starts);
void FillRect(TLineDrawer& Drawer, double Left, double Top, double Right, double Bottom, TColorRef Color);
// Tells the pass's observer, if any, of a shape drawn.
void TellShape(TLineDrawer& Drawer, const TRichDrawnShape& Shape);
// The observer told of what is drawn from now on; the one told before.
TRichDrawObserver* SwapObserver(TLineDrawer& Drawer, TRichDrawObserver* Observer);
// Whether what is drawn from now on is in a section's column: a letter or picture wider than its
// room cut at its sides (as in a cell: not over the next column), a picture placed on its own no
// wider than the column; what was set before.
bool InColumn(TLineDrawer& Drawer, bool Column);
// A border from (X0, Y0) to (X1, Y1): one line, or two of its width with as much between them; Across:
// a top or bottom one.
void DrawBorder(TLineDrawer& Drawer, const TRichBorder& B, double X0, double Y0, double X1, double Y1, bool Across);
// The text of each cell of a row in [From, To) of its paragraph's text: up to its Mark, the marks of
// the tables nested in it being theirs (RichTextRows.cpp).
std::vector<std::pair<int, int>> CellTexts(std::u16string_view Text, int From, int To, char16_t Mark,
                                           const std::vector<TRichCell>& Defs);
}  // namespace RichLayout

// Table rows (RichTextRows.cpp), laid out across a rectangle: a band of rows at a time, those that
// cells merged down join laid out as one, and the tables nested in their cells with them.
class TRowLayout {
  using TParagraph = RichLayout::TParagraph;

public:
  // Starts: each paragraph's first position in the document.
  TRowLayout(const TRichTextDocument& Doc, TRichLayoutCache& Cache, const TRect& Rc, TLineDrawer* Drawer,
             const std::vector<int>& Starts)
      : FDoc(Doc), FCache(Cache), FRc(Rc), FDrawer(Drawer), FStarts(Starts) {}

  // What a part of a band laid out holds.
  struct TPart {
    bool Placed = false;  // something of it: a rectangle not at its top takes nothing that does not fit
    bool Whole = false;   // the band to its end; then LastPara is its last row's paragraph
    size_t LastPara = 0;
    int Next = 0;         // else the position where the rectangle ends it
    std::vector<std::pair<size_t, double>> Tops;  // the rows whose tops it laid out, and where
  };
  // The band of paragraph Para's row at Y, which it moves below what it laid out, from Offset of Para
  // (0: the row's top; else where a rectangle before ended it) to the position Last (inclusive) or the
  // rectangle's bottom. The rows go on in the next rectangle from the first line, in any cell, that
  // does not fit, or move whole when the first line of a cell of theirs does not fit; a rectangle that
  // holds not even that takes nothing (Placed false), also at its top (AtTop: the row shares no border
  // with one above). UsedBottom, when given, gets the twips below it.
  TPart LayOut(size_t Para, int Offset, int Last, double& Y, bool AtTop, int* UsedBottom);
  // The header rows (\trhdr) of paragraph Para's table again at Y, a rectangle's top, when its rows go
  // on there past them from Offset, as word processors repeat them on every page: whole, when they
  // take at most half the rectangle and the rows after them still fit a line below them; drawn
  // without telling an observer (their characters were drawn where they stand). Answers whether it
  // laid them out, Y then below them.
  bool Repeat(size_t Para, int Offset, int Last, double& Y);

private:
  struct TBuild;
  // A row's definition: a paragraph's, or a row's nested in a cell (edges from the cell's text).
  struct TRowDefView {
    const std::vector<TRichCell>* Cells;
    int RowLeft, CellGap, RowHeight;
    TParaAlignment Alignment;
    bool RightToLeft, Nested;
  };
  struct TCellEdges {
    double Left = 0, Right = 0, TextLeft = 0, TextRight = 0;
    bool Hidden = false;  // merged into the one before
  };
  using TTarget = TRichBandTarget;
  using TOpen = std::map<std::pair<int, int>, TTarget>;
  // A row fitted to a rectangle narrower than it: X placed at From + (X - From) * Scale. Fitted: the
  // row needed it, its last edge (Last) placed at Target. Left and Reach: the leftmost edge and the
  // furthest reach of the right-to-left rows of its band, which such a row is mirrored across, with
  // the most twips (Twips) their cells of no width take for their letters at its left.
  struct TRowFit {
    double From = 0, Scale = 1;
    bool Fitted = false;
    double Last = 0, Target = 0;
    double Left = HUGE_VAL, Reach = -HUGE_VAL, Twips = 0;
  };
  static TRowFit FitRow(const TRowDefView& Row, double Width);
  static TRowFit FitRows(std::span<const TRowFit> Rows);
  // The fit of the band that starts with paragraph First, kept by width while the text is unchanged.
  TRowFit BandFit(int First, double Width);
  static std::vector<TCellEdges> Edges(const TRowDefView& Row, double Origin, double Width, const TRowFit& Fit);
  // The text a row puts on the merges from above that go on below it: it starts no higher than Floor
  // (the lowest first line of the rows before it); the lines laid out for it, by the merge's cell.
  struct TOnMerges {
    struct TText {
      size_t Cell = 0, From = 0, To = 0;
    };
    double Floor = -HUGE_VAL;
    std::vector<TText> Texts;
    bool Has(size_t Cell) const {
      for (const TText& T : Texts)
        if (T.Cell == Cell) return true;
      return false;
    }
    bool Holds(size_t Line) const {
      for (const TText& T : Texts)
        if (Line >= T.From && Line < T.To) return true;
      return false;
    }
  };
  static bool StartsInItsRow(TTarget& T, bool Own, std::pair<int, int> Text, double Y, double Floor);
  void Links();
  // The header rows of paragraph Para's table from Y, each band of them whole; false when Para's rows
  // are not past them or they do not lay out whole.
  bool Heads(size_t Para, TLineDrawer* Drawer, double& Y);
  const TRichBand& Band(int First);
  TRichBand Build(int First, const TRichBandResume::TPoint* From, const TRichBandResume::TPoint* To,
                  TRichBandResume* Record, int LastPara = -1);
  // Returns the first position of the band's lines from each in the order of their keys on.
  std::vector<int> Ends(TRichBand& Band, int First, const TRichBandResume::TPoint* From,
                        const TRichBandResume::TPoint* To, int LastPara) const;
  // What a part laid out from some rows of a band wants when they do not hold it.
  enum class TWant { Placed, Further, Earlier };
  std::optional<TPart> Place(const TRichBand& Band, const TRichBandResume* Resume, const TRichBandResume::TPoint* Start,
                             const TRichBandResume::TPoint* To, size_t PI, int Offset, int Last, double& Y, bool AtTop,
                             int* UsedBottom, TWant& Want, double* DoneOut = nullptr);
  double Content(TBuild& B, const TParagraph& P, int From, int To, const TRichCell& Def, double X, double Width,
                 double Y, double Key, double Below, int Box, bool Fresh, int Depth);
  double CellShapes(TBuild& B, const TRichBandLine& Of, double Y, double Below);
  template <class TMerged, class TTook>
  std::vector<TTarget> RowCells(TBuild& B, const TParagraph& P, const std::vector<TRichCell>& Defs,
                                const std::vector<TCellEdges>& E, const std::vector<std::pair<int, int>>& X,
                                const std::vector<std::pair<int, int>>& Texts, TOpen& Open, TMerged&& Merged,
                                TTook&& Took, TOnMerges& OnMerges, double Y, double Key, double Below, int Parent,
                                int Depth);
  static TRowDefView NestedView(const TRichNestedRow& N) {
    return {&N.Cells, N.RowLeft, N.CellGap, N.RowHeight, TParaAlignment::Left, false, true};
  }
  // Texts: its cells' texts (CellTexts).
  double NestedRow(TBuild& B, const TParagraph& P, const TRichNestedRow& N, const TRichNestedRow* Next, TOpen& Open,
                   const std::vector<std::pair<int, int>>& Texts, double X, double Width, const TRowFit& Fit, double Y,
                   double Key, double Below, int Parent, int Depth);
  static void ShadedAs(TRichBand& Band, TTarget& T, const TRichCell& Def, double Top);
  void DrawPart(const TRichBand& Band, double From, double Upto, double End, double Top);

  const TRichTextDocument& FDoc;
  TRichLayoutCache& FCache;
  const TRect FRc;
  TLineDrawer* const FDrawer;
  const std::vector<int>& FStarts;
};
