#pragma once
// The layout's pieces shared by its files (private to the module). RichTextLayout.cpp measures,
// breaks and draws lines; RichTextFlow.cpp lays a range out paragraph by paragraph, with the shapes
// placed on their own, the text beside them and text boxes; RichTextRows.cpp lays out table rows.
// Twips throughout; across, from the left edge of the rectangle laid out in unless said otherwise.
#include <cstddef>
#include <cstdint>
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
// edge of a right-to-left one. Where a line's text starts, from the start, and where its room ends.
double LineIndent(const TRichParaFormat& F, bool First);
double RightEdge(const TRichParaFormat& F, double Width);

// The bidirectional levels of a paragraph's text, kept for each paragraph drawn; null for one drawn
// in the order written.
TRichLevels* ParagraphLevels(TRichLayoutCache& Cache, int Index, const TParagraph& P);

// The room a line is broken in beside a shape: from Left to Right, counted from the paragraph's start
// as its indents are.
struct TRoom {
  double Left, Right;
};
// Breaks the lines of a paragraph from Chain.Next to End, at most Width twips each, into Chain until
// it holds Want lines or the range is broken to its end. Given a Room, it breaks one line there
// instead, and none (false, Chain as it was) when not even a word fits.
bool BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int End, int Width, TRichLineChain& Chain,
                size_t Want, TRichLevels* Levels, const TRoom* Room = nullptr);
// All the lines of [From, End) of a paragraph, laid out as a paragraph of format F of its own (a
// cell's): its first line is the first of a paragraph, its last the last.
std::vector<TRichLine> BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int From, int End, int Width,
                                  TRichLevels* Levels, const TRichParaFormat& F);
// The lines of [Offset, End) of a paragraph at Width, and the index of the first: a chain that layouts
// break further as they need.
std::pair<TRichLineChain*, size_t> ParagraphLines(TRichLayoutCache& Cache, int Para, int Offset, int End, int Width);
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

// Drawing (TLineDrawer, RichTextLayout.cpp). A line of a paragraph in the box from Left across Width,
// its baseline at Base, with Top and Bottom for background fills; Format: a cell paragraph's, for
// the paragraph's. Frame: where pictures placed on their own are measured from (the rectangle, the top
// of the paragraph or row drawn). Fill: a rectangle, at least a pixel each way.
void DrawLine(TLineDrawer& Drawer, const TParagraph& P, const TRichLine& L, double Left, double Width, double Top,
              double Bottom, double Base, TRichLevels* Levels, const TRichParaFormat* Format = nullptr);
void SetFrame(TLineDrawer& Drawer, const TRect& Rc, double ParaTop);
void FillRect(TLineDrawer& Drawer, double Left, double Top, double Right, double Bottom, TColorRef Color);
// Tells the pass's observer, if any, of a shape drawn.
void TellShape(TLineDrawer& Drawer, const TRichDrawnShape& Shape);
// A border from (X0, Y0) to (X1, Y1): one line, or two of its width with as much between them; Across:
// a top or bottom one.
void DrawBorder(TLineDrawer& Drawer, const TRichBorder& B, double X0, double Y0, double X1, double Y1, bool Across);
}  // namespace RichLayout

// Table rows (RichTextRows.cpp), laid out across a rectangle.
class TRowLayout {
  using TParagraph = RichLayout::TParagraph;

public:
  TRowLayout(const TRichTextDocument& Doc, TRichLayoutCache& Cache, const TRect& Rc, TLineDrawer* Drawer)
      : FDoc(Doc), FCache(Cache), FRc(Rc), FDrawer(Drawer) {}
  // The row of paragraph Para at Y, which it moves below what it laid out, from its offset From (0:
  // its top; else where a rectangle before ended it) to the line that starts at End (the text's
  // length: to its end). Answers where the rectangle ends the row (its length when it is laid out
  // to its end), From when it does not fit; one that does not fit at the rectangle's top (AtTop)
  // goes on in the next from the first line that did not fit, or, not even a line fitting, is laid
  // out all the same, its overflow cut off. UsedBottom, when given, gets the twips below it.
  int LayOut(size_t Para, int From, int End, double& Y, bool AtTop, int* UsedBottom);

  using TBlock = TRichRowBlock;
  using TCell = TRichRowCell;

private:
  // A row's definition: a paragraph's, or a row's nested in a cell (edges from the cell's text).
  struct TRowDefView {
    const std::vector<TRichCell>* Cells;
    int RowLeft, CellGap, RowHeight;
    TParaAlignment Alignment;
    bool RightToLeft, Nested;
  };
  using TRowPart = TRichRowPart;
  std::vector<TCell> Cells(const TParagraph& P, int From, int To, char16_t Mark, const TRowDefView& Row,
                           double Origin, double Width);
  double Blocks(const TParagraph& P, int From, int To, const TRichCell& Def, int Width, double Y, TCell& Into);
  double NestedHeight(const TParagraph& P, const TRichNestedRow& N, int From, int To, int Width);
  void Nested(const TParagraph& P, const TRichNestedRow& N, int From, int To, double Left, double& Y);
  static double CellHeight(const TCell& C, double TextHeight);
  void DrawCells(const TParagraph& P, const std::vector<TCell>& Cells, double Top, double Bottom, double Height,
                 double From, double Upto, bool First, bool Last);
  static double ShiftOf(const std::vector<TCell>& Cells, double From);
  static double TopAt(const std::vector<TCell>& Cells, int Offset);
  double SpanNeed(size_t Para, size_t Column);
  const TRowPart& Measure(size_t Para, bool Spans);

  const TRichTextDocument& FDoc;
  TRichLayoutCache& FCache;
  const TRect FRc;
  TLineDrawer* const FDrawer;
  int FDepth = 0;  // of the table laid out: 1 in a cell
  int FPara = 0;   // the paragraph laid out
  TRichLevels* FLevels = nullptr;
};
