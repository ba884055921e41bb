// Table rows. A band of rows (a row, or the rows that cells merged down join) is laid out once for a
// width: every line of its cells, at every depth of the tables nested in them, and every cell's box,
// down from the band's top. A rectangle takes a part of it: the lines from where the rectangle
// before ended it to the first line, in any cell at any depth, that does not fit (a row of which a
// cell's first line does not fit moves whole), so that rows, merged cells and nested tables go on
// over pages a line at a time; shading behind and borders over the text, cut to what the part holds.
// Cells merged across are one cell over their columns, holding the text of those merged into it
// after its own; a cell merged with those below it stands over their rows, their text after its own
// (each row's no higher than the row), and only the last of its rows grows when it needs more room;
// a right-to-left row has its first cell at its right.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/richtext/RichTextLayoutImpl.h"

using namespace RichLayout;

namespace RichLayout {
void DrawBorder(TLineDrawer& Drawer, const TRichBorder& B, double X0, double Y0, double X1, double Y1, bool Across) {
  if (!B.Width) return;
  const double W = B.Width;
  switch (B.Style) {
    case TRichBorderStyle::Single: return FillRect(Drawer, X0, Y0, X1, Y1, B.Color);
    case TRichBorderStyle::Double:
      if (Across) {
        FillRect(Drawer, X0, Y0, X1, Y0 + W, B.Color);
        FillRect(Drawer, X0, Y1 - W, X1, Y1, B.Color);
      } else {
        FillRect(Drawer, X0, Y0, X0 + W, Y1, B.Color);
        FillRect(Drawer, X1 - W, Y0, X1, Y1, B.Color);
      }
      return;
    case TRichBorderStyle::Dotted:
    case TRichBorderStyle::Dashed: {
      // Dots as long as the line is wide (a pixel at the least), dashes three times that, as long gaps.
      const double Dot = std::max(W, 15.0) * (B.Style == TRichBorderStyle::Dashed ? 3 : 1);
      const double From = Across ? X0 : Y0, To = Across ? X1 : Y1;
      for (double At = From; At < To; At += 2 * Dot) {
        const double End = std::min(To, At + Dot);
        if (Across) FillRect(Drawer, At, Y0, End, Y1, B.Color);
        else FillRect(Drawer, X0, At, X1, End, B.Color);
      }
      return;
    }
  }
}

// The text of each cell of a row in [From, To) of its paragraph: up to the mark that ends it, the marks
// of the tables nested in it (inside the line breaks their rows take, as the cell counts them) being
// theirs. Text after the last mark goes with the last cell, and so do the cells past the definition.
std::vector<std::pair<int, int>> CellTexts(std::u16string_view Text, int From, int To, char16_t Mark,
                                           const std::vector<TRichCell>& Defs) {
  std::vector<std::pair<int, int>> Out;
  int At = From, Breaks = 0;
  size_t Nested = 0;  // the first of the cell's nested rows not ended before
  for (int I = From; I < To; ++I) {
    const char16_t C = Text[static_cast<size_t>(I)];
    if (C == u'\v') ++Breaks;
    if (C != Mark) continue;
    if (Out.size() < Defs.size()) {
      const std::vector<TRichNestedRow>& Rows = Defs[Out.size()].Nested;
      while (Nested < Rows.size() && Rows[Nested].EndBreak < Breaks) ++Nested;
      if (Nested < Rows.size() && Rows[Nested].FirstBreak <= Breaks) continue;
    }
    Out.push_back({At, I});
    At = I + 1, Breaks = 0, Nested = 0;
  }
  if (At < To) Out.push_back({At, To});
  if (!Defs.empty() && Out.size() > Defs.size()) {
    Out[Defs.size() - 1].second = To;
    Out.resize(Defs.size());
  }
  return Out;
}
}  // namespace RichLayout

namespace {
// As deep as the reader keeps tables nested in cells.
constexpr int MaxNesting = 64;
// The widest row word processors draw as its edges say; a wider one stands for a table as wide as the page.
constexpr double WidestDrawnRow = 32767;

bool Bit(uint64_t Bits, size_t I) { return I < 64 && (Bits >> I & 1); }

// How far a line of Box moves down with the vertical alignment of its box and those around it, up to
// Outer's: a row of a fixed height moves whole, its cells aligned, so its lines fit so far down.
double Aligned(const TRichBand& Band, int Box, int Outer) {
  double D = 0;
  for (; Box >= 0 && Box != Outer; Box = Band.Boxes[static_cast<size_t>(Box)].Parent)
    D += Band.Boxes[static_cast<size_t>(Box)].Offset;
  return D;
}

// Each cell's extent as a cell merged down meets the one above it: the left edge (the right of the
// cell before; INT32_MIN for the first) and the right of the last cell merged across into it; a cell
// merged into the one before has none (NoExtent). A cell merged down goes on only into a cell of the
// same extent below, so a merge across that the row below does not repeat ends the merge down.
using TExtent = std::pair<int, int>;
const TExtent NoExtent{0, INT32_MIN};
std::vector<TExtent> Extents(const std::vector<TRichCell>& Cells) {
  std::vector<TExtent> Out(Cells.size());
  size_t Owner = 0;
  for (size_t C = 0; C < Cells.size(); ++C) {
    if (C > 0 && Cells[C].MergeAcross == 2 && Cells[Owner].MergeAcross != 0) {
      Out[Owner].second = Cells[C].Right;
      Out[C] = NoExtent;
      continue;
    }
    Owner = C;
    Out[C] = {C == 0 ? INT32_MIN : Cells[C - 1].Right, Cells[C].Right};
  }
  return Out;
}

// How far a row moves up into the row above it, so that the border between them is drawn once: as
// far as the thinner of their thickest borders there, and no further than the room below the text of
// the cells ending above (those that go on below left out) and above the text of those starting below
// (those merged into the one above left out) take together, so that no line lies over another. A cell
// above merged into one above it (MergedAbove) ends with that one's border and padding, not its own:
// it counts no room; nor does a cell of a row of a fixed height (Fixed), whose lines reach down to its
// bottom, as LibreOffice draws them.
double SharedBorder(const std::vector<TRichCell>& Above, uint64_t GoOn, const std::vector<TRichCell>& Below,
                    uint64_t Merged, uint64_t MergedAbove = 0, bool Fixed = false) {
  int Thick[2] = {0, 0}, Room[2] = {INT32_MAX, INT32_MAX};
  for (size_t C = 0; C < Above.size(); ++C) {
    const TRichCell& Cell = Above[C];
    Thick[0] = std::max(Thick[0], Thickness(Cell.Bottom));
    if (!Bit(GoOn, C))
      Room[0] = std::min(Room[0], Bit(MergedAbove, C) || Fixed ? 0 : Thickness(Cell.Bottom) + std::max(0, Cell.PadBottom));
  }
  for (size_t C = 0; C < Below.size(); ++C) {
    const TRichCell& Cell = Below[C];
    Thick[1] = std::max(Thick[1], Thickness(Cell.Top));
    if (!Bit(Merged, C)) Room[1] = std::min(Room[1], Thickness(Cell.Top) + std::max(0, Cell.PadTop));
  }
  // Every cell above going on below, there is no border between them: the row above has no height of
  // its own, and the one below starts at its top, not above it (where a cell of its own beside the
  // merge had its first line above the part's top, never drawn).
  if (Room[0] == INT32_MAX) return 0;
  const double Share = std::min(Thick[0], Thick[1]);
  if (Room[1] == INT32_MAX) return Share;
  return std::min(Share, static_cast<double>(Room[0]) + Room[1]);
}

// How far a row reaches: its widest cell edge (a cell's edge left of the one before it leaves that
// one reaching furthest).
double WidestEdge(const std::vector<TRichCell>& Cells) {
  double Edge = -HUGE_VAL;
  for (const TRichCell& Cell : Cells) Edge = std::max(Edge, static_cast<double>(Cell.Right));
  return Edge;
}

// The space before and after a cell's paragraph K: a negative one counts as none, as outside tables,
// so the text stays inside its row.
TRichCell::TPara SpacingOf(const TRichCell& Def, size_t K) {
  if (K >= Def.Paras.size()) return {};
  return {.Before = std::max(0, Def.Paras[K].Before), .After = std::max(0, Def.Paras[K].After)};
}

// The format a cell's paragraph K is laid out in: the row's, with the paragraph's own alignment,
// direction and indents (after the last recorded, the cell's alignment).
TRichParaFormat CellParaFormat(const TRichParaFormat& Row, const TRichCell& Def, size_t K) {
  TRichParaFormat F;
  F.LineSpacing = Row.LineSpacing, F.LineSpacingMultiple = Row.LineSpacingMultiple, F.Tabs = Row.Tabs;
  F.Alignment = Def.Alignment;
  F.RightToLeft = Row.RightToLeft;
  F.LeftIndent = Row.LeftIndent, F.RightIndent = Row.RightIndent, F.FirstIndent = Row.FirstIndent;
  if (K < Def.Paras.size()) {
    const TRichCell::TPara& Para = Def.Paras[K];
    F.Alignment = Para.Alignment;
    F.RightToLeft = Para.RightToLeft;
    F.LeftIndent = Para.LeftIndent, F.RightIndent = Para.RightIndent, F.FirstIndent = Para.FirstIndent;
    F.Tabs = Para.Tabs;
  }
  return F;
}

// The room a cell's border and padding take above and below its text.
double TopSpace(const TRichCell& C) { return Thickness(C.Top) + std::max(0, C.PadTop); }
double BottomSpace(const TRichCell& C) { return Thickness(C.Bottom) + std::max(0, C.PadBottom); }

// The boxes of a band whose stretch down meets [From, To), in the order of their tops: an implicit
// search tree over them by top, each node knowing the lowest bottom below it.
double BuildTree(TRichBand& Band, size_t Lo, size_t Hi) {
  if (Lo >= Hi) return -HUGE_VAL;
  const size_t Mid = Lo + (Hi - Lo) / 2;
  const double Left = BuildTree(Band, Lo, Mid), Right = BuildTree(Band, Mid + 1, Hi);
  return Band.MaxBottom[Mid] = std::max({Band.Boxes[Band.ByTop[Mid]].Bottom, Left, Right});
}
template <typename F>
void Meeting(const TRichBand& Band, size_t Lo, size_t Hi, double From, double To, F&& Visit) {
  if (Lo >= Hi) return;
  const size_t Mid = Lo + (Hi - Lo) / 2;
  if (Band.MaxBottom[Mid] <= From) return;
  Meeting(Band, Lo, Mid, From, To, Visit);
  const TRichBandBox& B = Band.Boxes[Band.ByTop[Mid]];
  if (B.Top >= To) return;
  if (B.Bottom > From) Visit(B);
  Meeting(Band, Mid + 1, Hi, From, To, Visit);
}
}  // namespace

struct TRowLayout::TBuild {
  explicit TBuild(TRichBand& Into) : Band(Into) {}
  TRichBand& Band;
  int Para = 0, Row = 0;
  TRichLevels* Levels = nullptr;
  // A row's cell texts laid out from a point inside it (From) or to one (Stop), by the cell texts of the
  // row at depth FromDepth (StopDepth): a table's own, or one nested in its cell; the cell text being
  // laid out and its row's depth.
  const std::vector<TRichCellCursor>*From = nullptr, *Stop = nullptr;
  int FromDepth = 0, StopDepth = 0, Call = -1, CallDepth = -1;
  // Recording points inside a row: for each cell text of a row, where its layout stands before each
  // of its lines keyed from SnapFrom on and each row nested in it (Row: its record in Rows), and the
  // Y it ended at; and for a nested row, its cell texts, where its text ends, its top and bottom and
  // its lines' lowest key. Into: the record of the row at depth IntoDepth.
  struct TSnap {
    double Key = 0;
    TRichCellCursor Cursor;
    int Row = -1;
  };
  struct TSnaps {
    std::vector<std::vector<TSnap>> Cells;
    std::vector<double> Ends;
    double Top = 0, Bottom = 0, LastKey = -HUGE_VAL;
  };
  double SnapFrom = HUGE_VAL;
  TSnaps Snaps;
  std::deque<TSnaps> Rows;
  TSnaps* Into = nullptr;
  int IntoDepth = -1;
  // Where a cell text recorded in S (its Cell-th) stands at the key K of a point inside its row (Out):
  // false when it may not go on from there.
  bool CursorAt(const TSnaps& S, size_t Cell, double K, TRichCellCursor& Out) const;
};

// How many of a row's cells have no width of their own (an edge at or left of one before it): each
// still takes a twip for its letters.
namespace {
double NoWidthCells(const std::vector<TRichCell>& Cells, double RowLeft) {
  double Twips = 0, Reach = RowLeft;
  for (const TRichCell& Cell : Cells) {
    if (Cell.MergeAcross == 2) continue;
    if (Cell.Right <= Reach) ++Twips;
    Reach = std::max(Reach, static_cast<double>(Cell.Right));
  }
  return Twips;
}
}  // namespace

// How a row wider than the rectangle is fitted to it: its cells narrowed alike from the row's left
// (their edges kept as read, and written back so). LibreOffice fits one wider than 32767 twips (as it
// writes a table as wide as the page, 65534 across) to the rectangle's width, the row's indent kept,
// and draws a narrower one on past the page's right, where its text is lost: here no row reaches past
// the rectangle. A nested row reaching past its cell's text is fitted to it the same way, from its
// cell's side, so that its text stays in the cell (LibreOffice draws it on past the cell, over the
// next one's text).
TRowLayout::TRowFit TRowLayout::FitRow(const TRowDefView& Row, double Width) {
  TRowFit Fit;
  const std::vector<TRichCell>& Defs = *Row.Cells;
  if (Defs.empty()) return Fit;
  const double Last = WidestEdge(Defs), Extent = Last - Row.RowLeft;
  if (Row.Nested) {
    if (Last > Width) Fit.Scale = std::max(0.0, Width) / Last, Fit.Last = Last, Fit.Target = std::max(0.0, Width), Fit.Fitted = true;
  } else if (const double Twips = NoWidthCells(Defs, Row.RowLeft);
             Extent > 0 && (Extent > WidestDrawnRow || Last - Row.CellGap + Twips > Width)) {
    // The row's right edge is the gap left of its last cell's position, short of the twips its cells
    // of no width take for their letters (the rows a merge joins share the fit, so the merge's text
    // is as narrow as it is beside them; a cell of no width at the right end lay over it).
    const double Target =
        (Extent > WidestDrawnRow ? Width + std::min(0, Row.RowLeft) : Width + Row.CellGap) - Twips;
    if (Target > Row.RowLeft)
      Fit.From = Row.RowLeft, Fit.Scale = (Target - Row.RowLeft) / Extent, Fit.Last = Last, Fit.Target = Target,
      Fit.Fitted = true;
  }
  return Fit;
}

// One fit for rows that cells merged down join (each as FitRow fits it alone): their edges where the
// cells merged stand over each other alike, narrowed from the leftmost of the fitted rows' lefts as
// far as the row that needs it most. (Each row fitted alone, a merge from a wider row stood over the
// next row's cells.)
TRowLayout::TRowFit TRowLayout::FitRows(std::span<const TRowFit> Rows) {
  TRowFit Fit;
  for (const TRowFit& R : Rows)
    if (R.Fitted) Fit.From = Fit.Fitted ? std::min(Fit.From, R.From) : R.From, Fit.Fitted = true;
  if (!Fit.Fitted) return Fit;
  Fit.Scale = HUGE_VAL;
  for (const TRowFit& R : Rows)
    if (R.Fitted) Fit.Scale = std::min(Fit.Scale, (R.Target - Fit.From) / (R.Last - Fit.From));
  return Fit;
}

TRowLayout::TRowFit TRowLayout::BandFit(int First, double Width) {
  const TRichLayoutCache::TKey Key{First, 0, 0, static_cast<int>(Width)};
  TRowFit Fit;
  if (auto It = FCache.RowFits.find(Key); It != FCache.RowFits.end()) {
    Fit.From = It->second.From, Fit.Scale = It->second.Scale, Fit.Left = It->second.Left, Fit.Reach = It->second.Reach;
    Fit.Twips = It->second.Twips;
    return Fit;
  }
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  std::vector<TRowFit> Rows;
  double Left = HUGE_VAL, Reach = -HUGE_VAL, Twips = 0;
  const TRichParaFormat* Was = nullptr;
  for (size_t PI = static_cast<size_t>(First); PI < Paras.size(); ++PI) {
    const TRichParaFormat& F = Paras[PI].Format();
    if (PI > static_cast<size_t>(First)) {
      if (F.Box) continue;
      if (FCache.BandFirst[PI] != First) break;
    }
    if (&F != Was) {
      const TRowDefView Row{&F.Cells, F.RowLeft, F.CellGap, F.RowHeight, F.RowAlignment, F.RowRightToLeft, false};
      if (const TRowFit R = FitRow(Row, Width); R.Fitted) Rows.push_back(R);
      if (F.RowRightToLeft && !F.Cells.empty())
        Left = std::min(Left, static_cast<double>(F.RowLeft)), Reach = std::max(Reach, WidestEdge(F.Cells)),
        Twips = std::max(Twips, NoWidthCells(F.Cells, F.RowLeft));
      Was = &F;
    }
    if (F.Box) break;  // a text box's rows are each alone
  }
  Fit = FitRows(Rows);
  Fit.Left = Left, Fit.Reach = Reach, Fit.Twips = Twips;
  if (FCache.RowFits.size() >= TRichLayoutCache::MaxEntries) FCache.RowFits.clear();
  FCache.RowFits[Key] = {Fit.From, Fit.Scale, Left, Reach, Twips};
  return Fit;
}

// The cells' edges, as word processors place them: the row's gap to the left of the positions given,
// so that the first cell's text (padded by the gap) starts at the row's left edge; a nested row's from
// the text of its cell (Origin); fitted to the rectangle as Fit says. Those merged across go to the
// first.
std::vector<TRowLayout::TCellEdges> TRowLayout::Edges(const TRowDefView& Row, double Origin, double Width,
                                                      const TRowFit& Fit) {
  const std::vector<TRichCell>& Defs = *Row.Cells;
  const double From = Fit.From, Scale = Fit.Scale;
  auto Place = [&](double X) { return From + (X - From) * Scale; };
  // A row aligned to the centre or the right moves across, its left edge where the alignment puts
  // its extent (\trleft to the last cell's edge), never left of where a row aligned left stands.
  double Across = 0;
  if (Row.Alignment != TParaAlignment::Left && !Defs.empty()) {
    const double Room = Width - (Place(WidestEdge(Defs)) - Place(Row.RowLeft));
    Across = std::max(0.0, (Row.Alignment == TParaAlignment::Center ? Room / 2 : Room) - (Row.RowLeft - Row.CellGap));
  }
  const double Shift = Origin + Across - (Row.Nested ? 0 : Row.CellGap);
  std::vector<TCellEdges> Out(Defs.size());
  for (size_t C = 0; C < Defs.size(); ++C) {
    Out[C].Left = Place(C == 0 ? static_cast<double>(Row.RowLeft) : Defs[C - 1].Right) + Shift;
    Out[C].Right = Place(Defs[C].Right) + Shift;
  }
  for (size_t C = 1; C < Defs.size(); ++C)
    if (Defs[C].MergeAcross == 2) {
      size_t First = C - 1;
      while (First > 0 && Out[First].Hidden) --First;
      if (Defs[First].MergeAcross == 0) continue;
      Out[C].Hidden = true;
      Out[First].Right = Out[C].Right;
    }
  // A right-to-left row: the cells mirrored across the extent of its band's right-to-left rows
  // (mirrored each across its own, a merge from a row narrower than the next stood over that row's
  // other cells), and the twips their cells of no width take, which go to the left as a left-to-right
  // row's go to the right.
  if (Row.RightToLeft && !Out.empty()) {
    double L = Out.front().Left, R = Out.back().Right;
    if (Fit.Reach > -HUGE_VAL)
      L = std::min(L, Place(Fit.Left) + Shift), R = std::max(R, Place(Fit.Reach) + Shift) + Fit.Twips;
    for (TCellEdges& Cell : Out) {
      const double Left = L + R - Cell.Right;
      Cell.Right = L + R - Cell.Left;
      Cell.Left = Left;
    }
  }
  for (size_t C = 0; C < Out.size(); ++C) {
    TCellEdges& Cell = Out[C];
    // A gap or padding wider than its cell leaves its text where the padding ends, a twip wide, past
    // the text of the cells before it in the rows above too (at the cell's right side, a gap narrower
    // than the gap of the row above left it under the text of a cell merged down from there); the
    // rectangle's side keeps it in (below).
    Cell.TextLeft = Cell.Left + (Defs[C].PadLeft >= 0 ? Defs[C].PadLeft : Row.CellGap);
    // A row pulled left of the rectangle (\trleft negative) keeps its first cell's text inside it.
    if (C == 0 && !Row.Nested) Cell.TextLeft = std::max(Cell.TextLeft, Origin);
    Cell.TextRight = std::max(Cell.TextLeft + 1, Cell.Right - (Defs[C].PadRight >= 0 ? Defs[C].PadRight : Row.CellGap));
  }
  // The twips below are given in the row's direction: a right-to-left row's text edges are turned over
  // (X to -X) for them and back after, so its cells take their twips from its right and its cells of
  // no width at their left (taken from the left, the twip of a cell of no width beside a merge lay on
  // the merge's text).
  auto TurnOver = [&] {
    if (!Row.RightToLeft) return;
    for (TCellEdges& Cell : Out) {
      const double TextLeft = -Cell.TextRight;
      Cell.TextRight = -Cell.TextLeft;
      Cell.TextLeft = TextLeft;
    }
  };
  TurnOver();
  const double Start = Row.RightToLeft ? -(Origin + Width) : Origin, End = Start + Width;
  // A cell of no room still gets a twip for its letters: the cells after it start past that, not under
  // them (a cell's edge repeated, or narrowed to nothing in a row fitted to the page), and a table's
  // row's first twip is the rectangle's (a right-to-left row's cell of no width at its left end took
  // the twip left of it).
  double Past = Row.Nested ? -std::numeric_limits<double>::infinity() : Start;
  for (TCellEdges& Cell : Out) {
    if (Cell.Hidden) continue;
    Cell.TextLeft = std::max(Cell.TextLeft, Past);
    Cell.TextRight = std::max(Cell.TextLeft + 1, Cell.TextRight);
    Past = Cell.TextRight;
  }
  // Those twips stay inside the rectangle: the cells at the row's end give them room, from the last
  // (a cell of no width at the right end of a row fitted to a column stood on the next column's edge).
  double Limit = End;
  for (size_t I = Out.size(); I-- > 0;) {
    TCellEdges& Cell = Out[I];
    if (Cell.Hidden) continue;
    if (Cell.TextRight <= Limit) break;
    Cell.TextRight = Limit;
    Cell.TextLeft = std::min(Cell.TextLeft, Limit - 1);
    Limit = Cell.TextLeft;
  }
  // A rectangle narrower than a twip a cell shares its width out among them, in the row's order: pushed
  // left of it, a nested row's cells stood over the text of the cell before their own.
  if (Limit < Start && Width > 0) {
    std::vector<TCellEdges*> Shown;
    for (TCellEdges& Cell : Out)
      if (!Cell.Hidden) Shown.push_back(&Cell);
    const double Share = Width / static_cast<double>(Shown.size());
    for (size_t I = 0; I < Shown.size(); ++I)
      Shown[I]->TextLeft = Start + Share * static_cast<double>(I), Shown[I]->TextRight = Shown[I]->TextLeft + Share;
  }
  TurnOver();
  return Out;
}

// Which rows cells merged down join, for the whole document: a cell merged with the one above
// (\clvmrg) under a cell that starts a merge (\clvmgf) or is merged itself, of the same extent (Extents).
// One under nothing to merge with is a cell of its own, its text drawn as word processors draw it.
// A text box's paragraphs between two rows leave them joined; a text box's rows are each alone.
// Rows in other sections, or a column apart, are other tables.
void TRowLayout::Links() {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  if (FCache.BandFirst.size() == Paras.size()) return;
  FCache.BandFirst.assign(Paras.size(), -1);
  FCache.MergedUp.assign(Paras.size(), 0);
  FCache.MergedDown.assign(Paras.size(), 0);
  FCache.HeadFirst.assign(Paras.size(), -1);
  FCache.HeadLast.assign(Paras.size(), -1);
  // The cells of the row above and of this one by their extents.
  std::vector<std::pair<TExtent, size_t>> Above, Here;
  int Prev = -1;
  // The table's header rows so far, and whether the rows are still of them.
  int HeadFirst = -1, HeadLast = -1;
  bool Heading = false;
  for (size_t PI = 0; PI < Paras.size(); ++PI) {
    const TRichParaFormat& F = Paras[PI].Format();
    if (F.Box) {
      if (!F.Cells.empty()) FCache.BandFirst[PI] = static_cast<int>(PI);
      continue;
    }
    // A paragraph between rows ends their table, and so does a section, page or column starting at a
    // row: the columns lay out what comes before it and after it apart.
    if (F.Cells.empty() ||
        (Prev >= 0 && (!SameColumns(Paras[static_cast<size_t>(Prev)].Format(), F) || F.ColumnBreakBefore)))
      Prev = -1;
    if (F.Cells.empty()) continue;
    Here.clear();
    const std::vector<TExtent> X = Extents(F.Cells);
    for (size_t C = 0; C < F.Cells.size() && C < 64; ++C)
      if (X[C] != NoExtent) Here.push_back({X[C], C});
    std::sort(Here.begin(), Here.end());
    uint64_t Up = 0;
    if (Prev >= 0) {
      const TRichParaFormat& A = Paras[static_cast<size_t>(Prev)].Format();
      size_t J = 0;
      for (const auto& [At, C] : Here) {
        while (J < Above.size() && Above[J].first < At) ++J;
        if (F.Cells[C].MergeDown != 2) continue;
        for (size_t K = J; K < Above.size() && Above[K].first == At; ++K) {
          const size_t D = Above[K].second;
          if (A.Cells[D].MergeDown == 1 || Bit(FCache.MergedUp[static_cast<size_t>(Prev)], D)) {
            Up |= uint64_t{1} << C;
            FCache.MergedDown[static_cast<size_t>(Prev)] |= uint64_t{1} << D;
            break;
          }
        }
      }
    }
    if (Prev < 0) HeadFirst = HeadLast = -1, Heading = true;
    Heading = Heading && F.RowHeader;
    if (Heading) {
      if (HeadFirst < 0) HeadFirst = static_cast<int>(PI);
      HeadLast = static_cast<int>(PI);
    } else {
      FCache.HeadFirst[PI] = HeadFirst, FCache.HeadLast[PI] = HeadLast;
    }
    FCache.MergedUp[PI] = Up;
    FCache.BandFirst[PI] = Up ? FCache.BandFirst[static_cast<size_t>(Prev)] : static_cast<int>(PI);
    std::swap(Above, Here);
    Prev = static_cast<int>(PI);
  }
}

namespace {
// Each shape anchored in [From, To) of a row's text, the format run Run (at RunStart) holding From:
// its pictures placed on their own, and the row's text boxes anchored there or at the mark that ends
// it (one past the row's text, at its last mark). Fn as EachShape's.
template <class TFn>
void EachCellShape(const TRichTextDocument& Doc, size_t Para, int From, int To, int Run, int RunStart, TFn&& Fn) {
  const TRichTextDocument::TParagraph& P = Doc.Paragraphs()[Para];
  const int Size = static_cast<int>(P.Text.size());
  auto Anchored = [&](int Anchor) {
    Anchor = std::clamp(Anchor, 0, std::max(0, Size - 1));
    const bool AtMark = Anchor == To && (Anchor >= Size || P.Text[static_cast<size_t>(Anchor)] == RichCellMark ||
                                         P.Text[static_cast<size_t>(Anchor)] == RichNestedCellMark);
    return (Anchor >= From && Anchor < To) || AtMark ? Anchor : -1;
  };
  EachShape(Doc, Para, From, To, static_cast<size_t>(Run), RunStart, Anchored, Fn);
}

// A shape in a cell Width wide: no wider than it (a picture keeping its shape), from the cell's side
// its placement says; across from the cell's text, and its height.
std::pair<double, double> CellShapeBox(const TRichPicture* Picture, double& W, double H, const TRichPlacement& Place,
                                       double Width, bool Rtl) {
  NarrowShape(Picture != nullptr, Width, W, H);
  return {std::clamp(Rtl ? Width - Place.X - W : static_cast<double>(Place.X), 0.0, std::max(0.0, Width - W)), H};
}
}  // namespace

// [From, To) of a cell's text laid out Width wide from X and Y (its paragraphs' space before and after
// them, the rows nested in it) into the band; the Y below it. Key: the first line's (or first nested
// row's) key; Below: the room the cells around take below a line; Box: the innermost cell's box, which
// gets an empty line for an empty text when it holds nothing yet (Fresh).
double TRowLayout::Content(TBuild& B, const TParagraph& P, int From, int To, const TRichCell& Def, double X,
                           double Width, double Y, double Key, double Below, int Box, bool Fresh, int Depth) {
  // No text in a cell that holds some already (one merged into the one above): only its spacing, as
  // below, without making what the text would need.
  if (From >= To && !Fresh) {
    const TRichCell::TPara Spacing = SpacingOf(Def, 0);
    return Y + Spacing.Before + Spacing.After;
  }
  const TRichParaFormat& F = P.Format();
  size_t Para = 0, End = 0;
  int Break = 0;
  bool First = true;
  // A cell text laid out from a point inside its row (from the line, or the nested row, Resume says) or
  // to one (its first StopAt lines and nested rows, the last of them a nested row laid out to the point
  // when StopRow; -1: all); Placed: its lines and nested rows laid out so far.
  const int Call = B.CallDepth == Depth ? B.Call : -1;
  const TRichCellCursor* Resume =
      Call >= 0 && B.From && B.FromDepth == Depth ? &(*B.From)[static_cast<size_t>(Call)] : nullptr;
  const TRichCellCursor* StopCell =
      Call >= 0 && B.Stop && B.StopDepth == Depth ? &(*B.Stop)[static_cast<size_t>(Call)] : nullptr;
  if (Resume && Resume->Kind != TRichCellCursor::Inside && Resume->Kind != TRichCellCursor::Row) Resume = nullptr;
  if (StopCell && StopCell->Kind != TRichCellCursor::Inside && StopCell->Kind != TRichCellCursor::Row) StopCell = nullptr;
  const int StopAt = StopCell ? StopCell->Lines : -1;
  const bool StopRow = StopCell && StopCell->Kind == TRichCellCursor::Row;
  const TRichCellCursor* ResumeRow = Resume && Resume->Kind == TRichCellCursor::Row ? Resume : nullptr;
  if (ResumeRow) Resume = nullptr;
  TBuild::TSnaps* const Into = Call >= 0 && B.Into && B.IntoDepth == Depth ? B.Into : nullptr;
  int Placed = Resume ? Resume->Lines : ResumeRow ? ResumeRow->Lines : 0;
  bool Stopped = false;
  if (!Resume && !ResumeRow) Y += SpacingOf(Def, 0).Before;
  // A line break has come: whether it ends a paragraph of the cell.
  auto ParagraphEnd = [&] {
    while (End < Def.ParagraphEnds.size() && Def.ParagraphEnds[End] < Break) ++End;
    const bool Ends = End < Def.ParagraphEnds.size() && Def.ParagraphEnds[End] == Break;
    if (Ends) {
      Y += SpacingOf(Def, Para).After;
      Y += SpacingOf(Def, ++Para).Before;
    }
    ++Break;
    return Ends;
  };
  // The position after the line break numbered Count from the stretch's start (To when fewer).
  auto After = [&](int At, int Count, int Upto) {
    for (int I = At; I < To; ++I)
      if (P.Text[static_cast<size_t>(I)] == u'\v' && Upto++ == Count) return I + 1;
    return To;
  };
  const int LineWidth = std::max(1, static_cast<int>(Width));
  // A nested row is laid out when its text comes; Laid: that row's, with the cells merged down whose
  // rows go on in the next (Open), kept while the next row follows it with no text between them.
  auto Laid = [&](auto Row) { return Row != Def.Nested.end() && Row->EndBreak >= Row->FirstBreak && Depth < MaxNesting; };
  // The nested rows that merges down join are fitted to the cell alike, as a table's band: the fit
  // found at the first of them, for the rows before FitEnd.
  TRowFit Fit;
  auto FitEnd = Def.Nested.begin();
  TOpen Open;
  // The shapes the text goes around, and the lowest bottom of those placed.
  TWrapShapes Wrap;
  double ShapesBottom = -HUGE_VAL;
  // The format run holding a paragraph's start, for its pictures (none looked at when there are none).
  int Run = FCache.FloatingPictures ? 0 : static_cast<int>(P.Runs.size()), RunStart = 0;
  int At = From;
  if (const TRichCellCursor* R = Resume ? Resume : ResumeRow) {
    Para = static_cast<size_t>(R->Para), End = static_cast<size_t>(R->End), Break = R->Break;
    First = R->First, Y = R->Y, Run = R->Run, RunStart = R->RunStart, At = R->At;
  }
  // Where the layout stands at a line or nested row to come, for a point inside the row.
  auto Cursor = [&](TRichCellCursor::TKind Kind) {
    TRichCellCursor C;
    C.Kind = Kind;
    C.First = First, C.Lines = Placed;
    C.At = At, C.Para = static_cast<int>(Para), C.End = static_cast<int>(End), C.Break = Break;
    C.Run = Run, C.RunStart = RunStart, C.Y = Y;
    return C;
  };
  for (; At < To || (At == From && Fresh);) {
    if (StopAt >= 0 && Placed >= StopAt && !(StopRow && Placed == StopAt)) {
      Stopped = true;
      break;
    }
    const auto Nested = std::find_if(Def.Nested.begin(), Def.Nested.end(),
                                     [&](const TRichNestedRow& N) { return N.FirstBreak >= Break; });
    if (Laid(Nested) && Nested->FirstBreak == Break) {
      // A nested table does not go around the shapes above it: it starts below them.
      Wrap.DropAbove(Y);
      if (!Wrap.Empty()) Y = std::max(Y, Wrap.Bottom()), Wrap.Clear();
      // The nested row's cells, less its ending line break (from a point inside the row, as recorded).
      const bool StopHere = StopRow && Placed == StopAt;
      const TRichCellCursor* Known = ResumeRow ? ResumeRow : StopHere ? StopCell : nullptr;
      const int RowEnd = Known ? Known->RowEnd : After(At, Nested->EndBreak, Break);
      const auto Next = Nested + 1;
      auto Follows = [&](auto Row) { return Laid(Row + 1) && (Row + 1)->FirstBreak == Row->EndBreak + 1; };
      if (Nested >= FitEnd) {
        std::vector<TRowFit> Rows;
        auto Row = Nested;
        for (;; ++Row) {
          Rows.push_back(FitRow(NestedView(*Row), Width));
          if (!Follows(Row) || std::none_of((Row + 1)->Cells.begin(), (Row + 1)->Cells.end(),
                                            [](const TRichCell& C) { return C.MergeDown == 2; }))
            break;
        }
        Fit = FitRows(Rows), FitEnd = Row + 1;
      }
      const int RowTo = RowEnd - (RowEnd > At ? 1 : 0);
      const std::vector<std::pair<int, int>> Texts =
          Known ? Known->InnerTexts : CellTexts(P.Text, At, RowTo, RichNestedCellMark, Nested->Cells);
      // Its cells laid out from where the point has them, or to it; recorded as they are laid out.
      const auto Saved = std::tuple(B.From, B.FromDepth, B.Stop, B.StopDepth, B.Into, B.IntoDepth);
      if (ResumeRow) B.From = &ResumeRow->Inner, B.FromDepth = Depth + 1;
      if (StopHere) B.Stop = &StopCell->Inner, B.StopDepth = Depth + 1;
      TBuild::TSnap* Snap = nullptr;
      const size_t LinesBefore = B.Band.Lines.size(), BoxesBefore = B.Band.Boxes.size();
      if (Into) {
        Into->Cells[static_cast<size_t>(Call)].push_back({First ? Key : Y, Cursor(TRichCellCursor::Row),
                                                          static_cast<int>(B.Rows.size())});
        Snap = &Into->Cells[static_cast<size_t>(Call)].back();
        Snap->Cursor.RowEnd = RowEnd, Snap->Cursor.InnerTexts = Texts;
        B.Rows.emplace_back();
        B.Rows.back().Cells.resize(Texts.size()), B.Rows.back().Ends.resize(Texts.size());
        B.Rows.back().Top = Y;
        B.Into = &B.Rows.back(), B.IntoDepth = Depth + 1;
      }
      ResumeRow = nullptr;
      Y = NestedRow(B, P, *Nested, Follows(Nested) ? &*Next : nullptr, Open, Texts, X, Width, Fit, Y, First ? Key : Y,
                    Below, Box, Depth + 1);
      std::tie(B.From, B.FromDepth, B.Stop, B.StopDepth, B.Into, B.IntoDepth) = Saved;
      if (Snap) {
        TBuild::TSnaps& Row = B.Rows[static_cast<size_t>(Snap->Row)];
        for (size_t I = LinesBefore; I < B.Band.Lines.size(); ++I) Row.LastKey = std::max(Row.LastKey, B.Band.Lines[I].Key);
        Row.Bottom = Y;
        for (size_t I = BoxesBefore; I < B.Band.Boxes.size(); ++I) Row.Bottom = std::max(Row.Bottom, B.Band.Boxes[I].Bottom);
      }
      if (StopHere) {
        // Its cells go on past the point: their boxes reach past what is laid out.
        for (size_t I = BoxesBefore; I < B.Band.Boxes.size(); ++I) B.Band.Boxes[I].Bottom = HUGE_VAL;
        Stopped = true;
        break;
      }
      ++Placed;
      First = false;
      while (Break <= Nested->EndBreak) ParagraphEnd();
      At = RowEnd;
      if (At >= To) break;
      continue;
    }
    // Text up to the next nested row (its line breaks counted as they come), a paragraph at a time:
    // to the line break that ends it, laid out in its own format.
    const int Stop = Nested != Def.Nested.end() && Nested->FirstBreak > Break ? After(At, Nested->FirstBreak - 1, Break)
                                                                              : To;
    const auto Ends = std::lower_bound(Def.ParagraphEnds.begin(), Def.ParagraphEnds.end(), Break);
    const int ParaEnd = Resume                                ? Resume->ParaEnd
                        : Ends == Def.ParagraphEnds.end() ? Stop
                                                          : std::min(Stop, After(At, *Ends, Break));
    // Cells one after another mostly lay their paragraphs out alike: one format for them all.
    TRichParaFormat Laid = CellParaFormat(F, Def, Para);
    if (B.Band.Formats.empty() || !(B.Band.Formats.back() == Laid)) B.Band.Formats.push_back(std::move(Laid));
    const int Format = static_cast<int>(B.Band.Formats.size()) - 1;
    const TRichParaFormat& CF = B.Band.Formats.back();  // nothing is added to them while it is laid out
    const double ParaTop = Resume ? Resume->ParaTop : Y;
    int ParaPlaced = Resume && Resume->Any ? 1 : 0;  // lines of the paragraph laid out
    // The key of the shapes the paragraph's text goes around, and the last of their anchors: its lines
    // down to that anchor's go with them, so a part holds a shape with its anchor's line.
    double ShapesKey = 0;
    int AnchorsTo = -1;
    // A row of lines at Top (more than one beside a shape, in the pieces of room it leaves), each
    // with the shapes anchored in it that the text does not go around below it.
    auto Place = [&](std::span<const TRichLine> Row, double Top) {
      double H = 0, Base = 0;
      for (const TRichLine& Line : Row) {
        const auto [LineH, LineBase] = LineBox(Line, F);
        H = std::max(H, LineH), Base = std::max(Base, LineBase);
      }
      // The cell's first line takes the row's key, unless it goes below a shape that does; a line below
      // its paragraph's shapes, down to their anchors' line, takes theirs (keyed apart, a picture
      // stood on one page and the line of its anchor below it on the next).
      const double RowKey = Row.front().Start <= AnchorsTo ? ShapesKey : First && Top <= ParaTop ? Key : Top;
      if (StopAt >= 0 && Placed >= StopAt) {
        Stopped = true;
        return;
      }
      if (Into && RowKey >= B.SnapFrom) {
        TRichCellCursor C = Cursor(TRichCellCursor::Inside);
        C.Any = ParaPlaced > 0, C.ParaEnd = ParaEnd, C.Y = Top, C.ParaTop = ParaTop;
        // A line of nothing (after a line break ending the text) is no place to go on from.
        C.LineStart = Row.size() == 1 && Row.front().Length > 0 ? Row.front().Start : -1;
        C.LineRun = Row.front().Run, C.LineRunStart = Row.front().RunStart, C.InWord = Row.front().InWord;
        Into->Cells[static_cast<size_t>(Call)].push_back({RowKey, std::move(C), -1});
      }
      Placed += static_cast<int>(Row.size()), ParaPlaced += static_cast<int>(Row.size());
      First = false;
      Y = Top + H;
      for (const TRichLine& Line : Row) {
        TRichBandLine L;
        L.Line = Line, L.Para = B.Para, L.Row = B.Row, L.Box = Box, L.Format = Format;
        L.Top = Top, L.Height = H, L.Base = Base, L.Left = X, L.Width = Width;
        L.Key = RowKey, L.Fit = Top + H + Below;
        B.Band.Lines.push_back(L);
        const size_t Added = B.Band.Lines.size() - 1;
        Y = CellShapes(B, B.Band.Lines.back(), Y, Below);
        // A cell paragraph's last line keeps its natural spacing; one a line break ends is spread.
        if (Line.Length > 0 && P.Text[static_cast<size_t>(Line.Start + Line.Length - 1)] == u'\v' && ParagraphEnd())
          B.Band.Lines[Added].Line.LastOfParagraph = true;
      }
    };
    // The shapes anchored in the paragraph that its text goes around stand from its top, as word
    // processors place them in the cell, placed before its first line with the paragraph's key.
    Wrap.DropAbove(Y);
    while (Run + 1 < static_cast<int>(P.Runs.size()) && RunStart + P.Runs[static_cast<size_t>(Run)].Length <= At)
      RunStart += P.Runs[static_cast<size_t>(Run++)].Length;
    EachCellShape(FDoc, static_cast<size_t>(B.Para), At, ParaEnd, Run, RunStart,
                  [&](const TRichPicture* Picture, int BoxPara, int Anchor, double W, double H, const TRichPlacement& Place) {
                    if (!Place.Wrap.Around()) return;
                    const auto [Across, Height] = CellShapeBox(Picture, W, H, Place, Width, CF.RightToLeft);
                    TRichBandLine S;
                    S.Para = B.Para, S.Row = B.Row, S.Box = Box, S.Format = -2, S.Beside = true;
                    S.Picture = Picture, S.BoxPara = BoxPara, S.Anchor = Anchor;
                    S.Line.Start = At;
                    S.Top = ParaTop + (Place.FromParagraph ? std::max(0, Place.Y) : 0), S.Height = Height;
                    S.Left = X + Across, S.Width = W;
                    S.Key = First ? Key : ParaTop, S.Fit = S.Top + Height + Below;
                    B.Band.Lines.push_back(S);
                    ShapesKey = S.Key, AnchorsTo = std::max(AnchorsTo, Anchor);
                    Wrap.Add(Place.Wrap, {S.Left, S.Top, S.Left + W, S.Top + Height}, X, CF.RightToLeft);
                    ShapesBottom = std::max(ShapesBottom, S.Top + Height);
                  });
    TRichLineChain Chain;
    Chain.Next = At;
    bool Any = false;  // a line of the paragraph laid out
    if (Resume) {
      Chain.Next = Resume->LineStart, Chain.Run = Resume->LineRun, Chain.RunStart = Resume->LineRunStart;
      Chain.InWord = Resume->InWord, Any = Resume->Any;
      Resume = nullptr;
    }
    // Beside the shapes the lines are broken a row at a time, in the room each row leaves (counted
    // from the paragraph's start, its rightmost first in a right-to-left one); below them, as
    // everywhere else (the first row guessed a twip tall).
    const TWrapText T{P.Text, F, CF, Width, At, ParaEnd, ParaEnd, 0, 0};
    auto Break = [&](TRichLineChain& Into, int Upto, const TRoom& Room) {
      BreakLines(FDoc, P, CF, At, Upto, LineWidth, Into, 0, B.Levels, &Room);
    };
    auto Row = [&](std::span<const TRichLine> Lines, double Top) {
      Place(Lines, Top);
      return Any = true;
    };
    WrapRows(Wrap, T, Chain, Y, Break, Row, [](double, double, double) { return false; });
    Chain.Lines.clear();
    if (Stopped) break;
    if (Chain.Next < ParaEnd || !Any) {
      const size_t Want = StopAt >= 0 ? static_cast<size_t>(std::max(0, StopAt - Placed)) : SIZE_MAX;
      BreakLines(FDoc, P, CF, At, ParaEnd, LineWidth, Chain, Want, B.Levels, nullptr);
      // The empty line after a line break that ends a paragraph, or that a nested row follows, is the
      // next one's.
      if (ParaEnd < To && (Chain.Lines.size() > 1 || Any) && !Chain.Lines.empty() && Chain.Lines.back().Length == 0)
        Chain.Lines.pop_back();
      for (const TRichLine& Line : Chain.Lines) Place({&Line, 1}, Y);
      if (Stopped) break;
      Any = Any || !Chain.Lines.empty();
    }
    At = ParaEnd;
    Fresh = false;  // an empty cell's one empty line is laid out once
    if (!Any) break;
  }
  return std::max(Y + SpacingOf(Def, Para).After, ShapesBottom);
}

// The shapes anchored in a line of a cell that the text does not go around, from Y below it: each
// takes its room there, inside the cell, as word processors keep a shape in the cell it is anchored
// in; the Y below them. (Those the text goes around stand beside it: Content.)
double TRowLayout::CellShapes(TBuild& B, const TRichBandLine& Of, double Y, double Below) {
  const TRichBandLine L = Of;  // the band's lines grow
  const bool Rtl = B.Band.Formats[static_cast<size_t>(L.Format)].RightToLeft;
  EachCellShape(FDoc, static_cast<size_t>(B.Para), L.Line.Start, L.Line.Start + L.Line.Length, L.Line.Run,
                L.Line.RunStart,
                [&](const TRichPicture* Picture, int BoxPara, int Anchor, double W, double H, const TRichPlacement& Place) {
                  if (Place.Wrap.Around()) return;
                  const auto [X, Height] = CellShapeBox(Picture, W, H, Place, L.Width, Rtl);
                  TRichBandLine S;
                  S.Para = L.Para, S.Row = L.Row, S.Box = L.Box, S.Format = -2;
                  S.Picture = Picture, S.BoxPara = BoxPara, S.Anchor = Anchor;
                  S.Line.Start = L.Line.Start + L.Line.Length;
                  S.Top = Y, S.Height = Height, S.Left = L.Left + X, S.Width = W;
                  S.Key = L.Key, S.Fit = Y + Height + Below;
                  B.Band.Lines.push_back(S);
                  Y += Height;
                });
  return Y;
}

// The text of a cell merged into the one above goes on the merge's text, but no higher than where a
// cell of its own row would start it (Y), nor than the first line of a row before it (Floor): it reads
// after the rows before it, whose own text may stand lower beside a merge taller than them, or below
// the top of a row of no height of its own. An empty one leaves the merge as it is. Whether the row
// put text on the merge: where the merge goes on, the row reaches down past it, so that it reads
// before the next row's text (the merge's own text above it may stand lower than the row would).
bool TRowLayout::StartsInItsRow(TTarget& T, bool Own, std::pair<int, int> Text, double Y, double Floor) {
  if (!T.Span || Text.first >= Text.second) return false;
  if (Own) T.Y = std::max({T.Y, Y, Floor});
  return true;
}

// A merge going on in a row at Top, whose cell there is Def: the row is kept (RowCells) where its
// shading differs from the row before it kept, so a merge shaded alike over its rows keeps none.
void TRowLayout::ShadedAs(TRichBand& Band, TTarget& T, const TRichCell& Def, double Top) {
  const TRichCell& Was = *T.Shading;
  if (Def.Shaded == Was.Shaded && (!Def.Shaded || Def.Shade == Was.Shade)) return;
  Band.RowCells.push_back({T.Box, Top, &Def});
  T.Shading = &Def;
}

// A row's cells at Y, by their edges E, extents X and texts: each that Merged(C) says is merged into
// the one above goes on the merge Open holds for its extent (Took(C, It) then takes the entry; one a
// cell before took, left with no box, is none), else opens a box of its own in Parent; then the text
// of each goes into its owner's (a cell merged across goes with the one before), what goes on a merge
// from above told in OnMerges. Key: a fresh cell's first line's; Below: the room the cells around take
// below a line. Each cell's target, as its text left it. A table's rows and the rows nested in its
// cells alike.
template <class TMerged, class TTook>
std::vector<TRowLayout::TTarget> TRowLayout::RowCells(TBuild& B, const TParagraph& P, const std::vector<TRichCell>& Defs,
                                                      const std::vector<TCellEdges>& E,
                                                      const std::vector<std::pair<int, int>>& X,
                                                      const std::vector<std::pair<int, int>>& Texts, TOpen& Open,
                                                      TMerged&& Merged, TTook&& Took, TOnMerges& OnMerges,
                                                      double Y, double Key, double Below, int Parent, int Depth) {
  std::vector<TTarget> Targets(E.size());
  size_t Owner = 0;
  for (size_t C = 0; C < E.size(); ++C) {
    const TRichCell& Def = Defs[C];
    if (!E[C].Hidden) {
      Owner = C;
      TTarget& T = Targets[C];
      if (auto It = Merged(C) ? Open.find(X[C]) : Open.end(); It != Open.end() && It->second.Box >= 0) {
        T = It->second;
        Took(C, It);
        ShadedAs(B.Band, T, Def, Y);
      } else {
        T.Box = static_cast<int>(B.Band.Boxes.size());
        B.Band.Boxes.push_back({E[C].Left, E[C].Right, Y, Y, &Def, Parent, 0});
        T.Y = Y + TopSpace(Def), T.Below = Below + BottomSpace(Def), T.FirstLine = B.Band.Lines.size();
        T.Shading = &Def;
      }
    }
    if (C >= Texts.size()) continue;
    TTarget& T = Targets[Owner];
    const bool OnMerge = StartsInItsRow(T, C == Owner, Texts[C], Y + TopSpace(Def), OnMerges.Floor);
    const bool Fresh = C == Owner && !T.Span;
    // Text that starts where its row's own would goes with the row (a row of a least height moves
    // whole), as a cell's first line does; lower, below the merge's text, it goes on from its line.
    const bool AtRowTop = OnMerge && T.Y <= Y + TopSpace(Def) + 0.01;
    const size_t Lines = B.Band.Lines.size();
    // From a point inside a table's row, a text laid out above it whole leaves its cell where it
    // ended; to one, a text wholly below it lays out nothing.
    const TRichCellCursor* From = B.From && B.FromDepth == Depth ? &(*B.From)[C] : nullptr;
    const TRichCellCursor* Stop = B.Stop && B.StopDepth == Depth ? &(*B.Stop)[C] : nullptr;
    if (From && From->Kind == TRichCellCursor::After) {
      T.Y = From->Y;
      continue;
    }
    if (Stop && Stop->Kind == TRichCellCursor::Before) continue;
    B.Call = static_cast<int>(C), B.CallDepth = Depth;
    T.Y = Content(B, P, Texts[C].first, Texts[C].second, Def, E[Owner].TextLeft, E[Owner].TextRight - E[Owner].TextLeft,
                  T.Y, Fresh || AtRowTop ? Key : T.Y, T.Below, T.Box, Fresh, Depth);
    if (B.Into && B.IntoDepth == Depth && C < B.Into->Ends.size()) B.Into->Ends[C] = T.Y;
    if (OnMerge) {
      TOnMerges::TText Text;
      Text.Cell = Owner, Text.From = Lines, Text.To = B.Band.Lines.size();
      OnMerges.Texts.push_back(Text);
    }
  }
  return Targets;
}

// A row nested in a cell at Y, its cells from X (the cell's text) across Width; the Y below it, or
// where the Next row of its table starts, sharing the border between them. As a table's rows in the
// band: a cell merged down goes on from Open (by its extent, as the row before left it) and, when
// the Next row's cell of its extent is merged into it, goes on there, leaving this row's height
// to the cells that end in it.
double TRowLayout::NestedRow(TBuild& B, const TParagraph& P, const TRichNestedRow& N, const TRichNestedRow* Next,
                             TOpen& Open, const std::vector<std::pair<int, int>>& Texts, double X, double Width,
                             const TRowFit& Fit, double Y, double Key, double Below, int Parent, int Depth) {
  const std::vector<TCellEdges> E = Edges(NestedView(N), X, Width, Fit);
  const size_t FirstLine = B.Band.Lines.size();
  const std::vector<TExtent> Ext = Extents(N.Cells), NextExt = Next ? Extents(Next->Cells) : std::vector<TExtent>{};
  // Whether the next row has a cell merged into one of the extent At.
  auto GoesOn = [&](const TExtent& At) {
    for (size_t C = 0; C < NextExt.size(); ++C)
      if (NextExt[C] == At && Next->Cells[C].MergeDown == 2) return true;
    return false;
  };
  TOpen Going;
  uint64_t Up = 0;  // the cells merged into the one above: they end with its border and padding
  TOnMerges OnMerges;
  std::vector<TTarget> Targets = RowCells(
      B, P, N.Cells, E, Ext, Texts, Open, [&](size_t C) { return N.Cells[C].MergeDown == 2; },
      [&](size_t C, TOpen::iterator) {
        if (C < 64) Up |= uint64_t{1} << C;
      },
      OnMerges, Y, Key, Below, Parent, Depth);
  // The row as tall as its cells, those that go on below left out.
  double Height = 0;
  for (size_t C = 0; C < E.size(); ++C) {
    if (E[C].Hidden) continue;
    const TRichCell& Def = N.Cells[C];
    Targets[C].Span = (Def.MergeDown == 1 || Targets[C].Span) && GoesOn(Ext[C]);
    const double Down = Targets[C].Y + Targets[C].Below - Below - Y;
    if (Targets[C].Span) {
      Going[Ext[C]] = Targets[C];
      if (OnMerges.Has(C)) Height = std::max(Height, Down);
      continue;
    }
    Height = std::max(Height, Down);
  }
  if (N.RowHeight > 0) Height = std::max(Height, static_cast<double>(N.RowHeight));
  if (N.RowHeight < 0) Height = -N.RowHeight;
  const double Bottom = Y + Height;
  for (size_t C = 0; C < E.size(); ++C) {
    if (E[C].Hidden || Targets[C].Span) continue;
    TRichBandBox& Box = B.Band.Boxes[static_cast<size_t>(Targets[C].Box)];
    Box.Bottom = Bottom;
    // Text taller than a row of a fixed height keeps to its top, the rest not drawn.
    const double Room = std::max(0.0, Bottom - (Targets[C].Y + Targets[C].Below - Below));
    Box.Offset = Box.Cell->VerticalAlignment == 1 ? Room / 2 : Box.Cell->VerticalAlignment == 2 ? Room : 0;
  }
  // A row of a fixed height moves whole, and the lines it has no room for are not drawn, nor those of
  // the merges that end in it (their rows above included), nor those of the text it put on a merge
  // going on, which it cannot grow to hold; the merge's own lines are not its.
  if (N.RowHeight < 0) {
    size_t From = FirstLine;
    for (size_t C = 0; C < E.size(); ++C)
      if (!E[C].Hidden && !Targets[C].Span) From = std::min(From, Targets[C].FirstLine);
    for (size_t I = From; I < B.Band.Lines.size(); ++I) {
      TRichBandLine& L = B.Band.Lines[I];
      int Cell = L.Box;
      while (Cell >= 0 && B.Band.Boxes[static_cast<size_t>(Cell)].Parent != Parent) Cell = B.Band.Boxes[static_cast<size_t>(Cell)].Parent;
      if (Cell < 0 || (B.Band.Boxes[static_cast<size_t>(Cell)].Bottom != Bottom && !OnMerges.Holds(I))) continue;
      if (I >= FirstLine && L.Top >= Y - 0.01) L.Key = Key;  // a merge's line above the row keeps its place
      L.Drawn = L.Drawn && L.Top + L.Height <= Bottom + 0.01;
      const bool FromAbove = B.Band.Boxes[static_cast<size_t>(Cell)].Top < Y - 0.01;  // as in a table's rows
      L.Fit = std::min(L.Fit + (FromAbove ? 0 : Aligned(B.Band, L.Box, Parent)), Bottom + Below);
    }
  }
  // The next row shares the border between them.
  double Shared = 0;
  if (Next) {
    uint64_t GoOn = 0, Merged = 0;
    for (size_t C = 0; C < Targets.size() && C < 64; ++C)
      if (!E[C].Hidden && Targets[C].Span) GoOn |= uint64_t{1} << C;
    for (size_t C = 0; C < Next->Cells.size() && C < 64; ++C)
      if (Next->Cells[C].MergeDown == 2 && Going.contains(NextExt[C])) Merged |= uint64_t{1} << C;
    Shared = SharedBorder(N.Cells, GoOn, Next->Cells, Merged, Up, N.RowHeight < 0);
  }
  Open = std::move(Going);
  return Bottom - Shared;
}

// The band that starts with paragraph First, laid out whole across the rectangle's width; its resume
// points are kept for the layouts after this one is dropped.
const TRichBand& TRowLayout::Band(int First) {
  const TRichLayoutCache::TKey Key{First, 0, 0, FRc.Right - FRc.Left};
  if (auto It = FCache.Bands.find(Key); It != FCache.Bands.end()) return It->second;
  TRichBandResume Resume;
  TRichBand Band = Build(First, nullptr, nullptr, &Resume);
  // A band of a few rows resumes from its top alone: nothing to keep. The points are bounded as the
  // bands are.
  if (Resume.Points.size() > 1) {
    if (FCache.Resumes.size() >= TRichLayoutCache::MaxEntries) FCache.Resumes.clear();
    FCache.Resumes[Key] = std::move(Resume);
  }
  return FCache.Bands.emplace(Key, std::move(Band)).first->second;
}

bool TRowLayout::TBuild::CursorAt(const TSnaps& S, size_t Cell, double K, TRichCellCursor& Out) const {
  const TBuild& B = *this;
  const std::vector<TBuild::TSnap>& Snaps = S.Cells[Cell];
  const auto It = std::lower_bound(Snaps.begin(), Snaps.end(), K, [](const TBuild::TSnap& X, double Y) { return X.Key < Y; });
  // Inside a nested row above the point: from where its cells' texts stand.
  const TBuild::TSnap* At = It != Snaps.begin() && (It - 1)->Row >= 0 &&
                                    B.Rows[static_cast<size_t>((It - 1)->Row)].LastKey >= K
                                ? &*(It - 1)
                                : It != Snaps.end() ? &*It
                                                    : nullptr;
  if (!At) {
    Out.Kind = TRichCellCursor::After, Out.Y = S.Ends[Cell];
    return true;
  }
  if (At->Cursor.Lines == 0 && At->Key >= K) {
    Out.Kind = TRichCellCursor::Before;
    return true;
  }
  Out = At->Cursor;
  if (At->Row < 0) return Out.LineStart >= 0;
  const TBuild::TSnaps& Row = B.Rows[static_cast<size_t>(At->Row)];
  Out.Inner.resize(Row.Cells.size());
  for (size_t C = 0; C < Row.Cells.size(); ++C)
    if (!CursorAt(Row, C, K, Out.Inner[C])) return false;
  return true;
}

// The band's rows from the resume point From (none: its first) to the point To (none: its end; else
// LastPara is the band's last row), and when Record is given, the points of the whole band recorded
// there.
TRichBand TRowLayout::Build(int First, const TRichBandResume::TPoint* From, const TRichBandResume::TPoint* To,
                            TRichBandResume* Record, int LastPara) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  TRichBand Band;
  Band.RowBase = From ? From->Row : 0;
  Band.Paras.push_back(From ? From->Para : First);
  // To a point inside a row: that row too, laid out to the point.
  const size_t Rows = To ? static_cast<size_t>(To->Row - Band.RowBase + (To->Step > 0 ? 1 : 0)) : SIZE_MAX;
  if (!Paras[static_cast<size_t>(First)].Format().Box)
    for (size_t PI = static_cast<size_t>(Band.Paras.back()) + 1; PI < Paras.size() && Band.Paras.size() < Rows; ++PI) {
      if (Paras[PI].Format().Box) continue;
      if (FCache.BandFirst[PI] != First) break;
      Band.Paras.push_back(static_cast<int>(PI));
    }
  TBuild B(Band);
  const double Width = FRc.Right - FRc.Left;
  // The cells merged down whose rows go on, by their extents: from the resume point, each with its
  // box again and shaded as the row before it left it.
  TOpen Open;
  double Top = From ? From->Top : 0;
  if (From)
    for (const TRichBandResume::TOpenCell& O : From->Open) {
      // Its box and first line anew in this band: its first line is above the point's rows.
      TTarget T = O.Target;
      T.Box = static_cast<int>(Band.Boxes.size()), T.FirstLine = 0;
      Band.Boxes.push_back(O.Box);
      if (T.Shading != O.Box.Cell) Band.RowCells.push_back({T.Box, O.Box.Top, T.Shading});
      Open[O.Extent] = T;
    }
  // What the rows reach down to, and for each row the lowest key of its lines and boxes other than its
  // own place (for the points recorded).
  double Before = -HUGE_VAL;
  std::vector<double> ItemLows, ShadeLows;
  double FirstLines = From ? From->FirstLines : -HUGE_VAL;  // the lowest first line of a row so far
  // The entries of Open the cells of a row go on, by cell (none: Open's end): each stays in place,
  // marked taken (no box) while the row is laid out, and holds the cell again when it goes on below
  // too, so that a merge over many rows changes nothing of Open's tree; those that end are dropped.
  std::vector<TOpen::iterator> Taken;
  size_t StoppedBoxes = SIZE_MAX;  // the boxes of a row laid out to a point inside it
  const TRichParaFormat* EdgesOf = nullptr;
  const TRowFit Fit = BandFit(First, Width);
  std::vector<TCellEdges> E;
  std::vector<TExtent> X;
  for (size_t R = 0; R < Band.Paras.size(); ++R) {
    const size_t PI = static_cast<size_t>(Band.Paras[R]);
    if (Record && R % TRichBandResume::Every == 0) {
      TRichBandResume::TPoint Point;
      Point.Row = static_cast<int>(R), Point.Para = static_cast<int>(PI), Point.Top = Top, Point.Before = Before;
      Point.FirstLines = FirstLines;
      for (const auto& [Extent, T] : Open) {
        TRichBandResume::TOpenCell O;
        O.Extent = Extent, O.Box = Band.Boxes[static_cast<size_t>(T.Box)], O.Target = T;
        Point.Open.push_back(O);
      }
      // In the order of their boxes, which a layout from the point keeps (boxes of one top are drawn so).
      using TOpenCell = TRichBandResume::TOpenCell;
      std::sort(Point.Open.begin(), Point.Open.end(),
                [](const TOpenCell& A, const TOpenCell& C) { return A.Target.Box < C.Target.Box; });
      Record->Points.push_back(std::move(Point));
    }
    const size_t FirstBox = Band.Boxes.size(), FirstShade = Band.RowCells.size();
    const TParagraph& P = Paras[PI];
    const TRichParaFormat& F = P.Format();
    B.Para = static_cast<int>(PI), B.Row = static_cast<int>(R);
    B.Levels = ParagraphLevels(FCache, B.Para, P);
    const uint64_t Up = FCache.MergedUp[PI], Down = FCache.MergedDown[PI];
    if (&F != EdgesOf) {
      // Rows of one definition share their format: their cells' edges are found once for them.
      const TRowDefView Row{&F.Cells, F.RowLeft, F.CellGap, F.RowHeight, F.RowAlignment, F.RowRightToLeft, false};
      E = Edges(Row, 0, Width, Fit), X = Extents(F.Cells), EdgesOf = &F;
    }
    // A row laid out from a point inside it, or to one; and whether points inside it are recorded: a row
    // of no height of its own whose cells go on no merge and hold no shape (seen once it is laid out),
    // nor a nested row of a fixed height, merged down or holding rows itself, where each cell's text
    // goes on from its line or nested row there as it does in the whole row.
    const bool FromInside = R == 0 && From && From->Step > 0, ToInside = To && To->Step > 0 && R + 1 == Band.Paras.size();
    const std::vector<std::pair<int, int>> Texts =
        FromInside ? From->Texts
        : ToInside ? To->Texts
                   : CellTexts(P.Text, 0, static_cast<int>(P.Text.size()), RichCellMark, F.Cells);
    if (ToInside) StoppedBoxes = FirstBox;
    B.From = FromInside ? &From->Cells : nullptr;
    B.Stop = ToInside ? &To->Cells : nullptr;
    B.FromDepth = B.StopDepth = 0;
    auto Plain = [](const TRichNestedRow& N) {
      return N.RowHeight >= 0 && std::all_of(N.Cells.begin(), N.Cells.end(), [](const TRichCell& C) {
               return C.MergeDown == 0 && C.Nested.empty();
             });
    };
    const bool Inner = Record && Open.empty() && !Up && !Down && F.RowHeight == 0 &&
                       std::all_of(F.Cells.begin(), F.Cells.end(), [&](const TRichCell& C) {
                         return std::all_of(C.Nested.begin(), C.Nested.end(), Plain);
                       });
    B.SnapFrom = Inner ? Top + TRichBandResume::Within : HUGE_VAL;
    B.Snaps.Cells.assign(Inner ? Texts.size() : 0, {});
    B.Snaps.Ends.assign(Inner ? Texts.size() : 0, 0);
    B.Rows.clear();
    B.Into = Inner ? &B.Snaps : nullptr, B.IntoDepth = 0;
    const double BeforeRow = Before, FirstLinesBefore = FirstLines;
    // The row's own place in the text's order, before its lines: where a part that moves it ends.
    const size_t Mark = Band.Lines.size();
    Band.Lines.push_back({});
    Band.Lines[Mark].Para = B.Para, Band.Lines[Mark].Row = B.Row, Band.Lines[Mark].Top = Top;
    Band.Lines[Mark].Key = Band.Lines[Mark].Fit = Top;
    Band.Lines[Mark].Drawn = false;
    Taken.assign(E.size(), Open.end());
    bool Own = true;  // every cell of the row its own, none going on a merge from above
    TOnMerges OnMerges;
    OnMerges.Floor = FirstLines;
    std::vector<TTarget> Targets = RowCells(
        B, P, F.Cells, E, X, Texts, Open, [&](size_t C) { return Bit(Up, C); },
        [&](size_t C, TOpen::iterator It) {
          It->second.Box = -1;
          Taken[C] = It;
          Own = false;
        },
        OnMerges, Top, Top, 0, -1, 0);
    B.From = B.Stop = nullptr, B.Into = nullptr, B.SnapFrom = HUGE_VAL;
    // The row as tall as its cells, those that go on below left out, those that end here with it.
    double Height = 0;
    std::vector<size_t> Ending;
    for (size_t C = 0; C < E.size(); ++C) {
      if (E[C].Hidden) continue;
      if (Bit(Down, C) && (R + 1 < Band.Paras.size() || To)) {
        Targets[C].Span = true;
        (Taken[C] != Open.end() ? Taken[C]->second : Open[X[C]]) = Targets[C];
        if (OnMerges.Has(C)) Height = std::max(Height, Targets[C].Y + Targets[C].Below - Top);
        continue;
      }
      Height = std::max(Height, Targets[C].Y + Targets[C].Below - Top);
      Ending.push_back(C);
    }
    // Whether a cell of the row is its own, not one going on a merge from above.
    bool Owns = false;
    for (size_t C = 0; C < E.size(); ++C) Owns = Owns || (!E[C].Hidden && Taken[C] == Open.end());
    // The merges from above that end in the row leave Open.
    for (const TOpen::iterator It : Taken)
      if (It != Open.end() && It->second.Box < 0) Open.erase(It);
    if (F.RowHeight > 0) Height = std::max(Height, static_cast<double>(F.RowHeight));
    if (F.RowHeight < 0) Height = -F.RowHeight;
    if (ToInside) Height = To->RowBottom - Top;  // its cells' text laid out only so far
    const double Bottom = Top + Height;
    for (size_t C : Ending) {
      TRichBandBox& Box = Band.Boxes[static_cast<size_t>(Targets[C].Box)];
      Box.Bottom = Bottom;
      // Text taller than a row of a fixed height keeps to its top, the rest not drawn.
      const double Room = std::max(0.0, Bottom - (Targets[C].Y + Targets[C].Below));
      const int Align = Box.Cell->VerticalAlignment;
      Box.Offset = Align == 1 ? Room / 2 : Align == 2 ? Room : 0;
      if (F.RowHeight > 0) Box.LeastBottom = Top + F.RowHeight;
    }
    // A row of a least height moves whole when that does not fit; one of a fixed height moves whole
    // and draws no line it has no room for, nor do the merges that end in it (their rows above
    // included, as LibreOffice clips them), nor the text it put on a merge going on, which it cannot
    // grow to hold. A fixed row with a cell of its own needs all its height, as LibreOffice splits no
    // such row (a part ending inside it drew it cut at the page's bottom, the rest of it lost); one
    // whose cells all go on merges from above goes on with them a line at a time, as LibreOffice
    // splits those merges.
    if (F.RowHeight > 0) Band.Lines[Mark].Fit = Top + F.RowHeight;
    if (F.RowHeight < 0 && Owns) Band.Lines[Mark].Fit = Bottom;
    // A row of no line needs its height; one whose cells all go on merges from above is as tall as
    // their text, whose lines ask their own room.
    if (Band.Lines.size() == Mark + 1 && Own) Band.Lines[Mark].Fit = Bottom;
    if (F.RowHeight < 0) {
      size_t From = Mark;
      for (size_t C : Ending) From = std::min(From, Targets[C].FirstLine);
      for (size_t I = From; I < Band.Lines.size(); ++I) {
        TRichBandLine& L = Band.Lines[I];
        int Root = L.Box;
        while (Root >= 0 && Band.Boxes[static_cast<size_t>(Root)].Parent >= 0) Root = Band.Boxes[static_cast<size_t>(Root)].Parent;
        if (Root < 0 || (Band.Boxes[static_cast<size_t>(Root)].Bottom != Bottom && !OnMerges.Holds(I)))
          continue;  // a merge's that goes on
        // A merge from the rows above is aligned only where it is whole on a page, inside its box: its
        // lines fit as they stand, so that a merge taller than the page goes on from where it starts.
        const bool FromAbove = Band.Boxes[static_cast<size_t>(Root)].Top < Top - 0.01;
        L.Fit = std::min(L.Fit + (FromAbove ? 0 : Aligned(Band, L.Box, -1)), Bottom);
        L.Drawn = L.Drawn && L.Top + L.Height <= Bottom + 0.01;
        // The row's text on a merge going on below it that it has no room for draws nothing and asks
        // for none: the merge's lines beside the row go on a line at a time, not moved with the row.
        if (!L.Drawn && Band.Boxes[static_cast<size_t>(Root)].Bottom != Bottom) {
          L.Fit = L.Key;
          continue;
        }
        // The row moves whole by its own place, which fits only where all of it does (a merge's line
        // above the row keeps its place); its lines keep their keys, so that a row taller than the
        // rectangle at its top goes on over rectangles a line at a time, as LibreOffice splits it,
        // rather than asking for a taller page. A line it has no room for asks for none (a row of no
        // cell of its own, its text on a merge that ends in it cut away, goes on with the merge).
        if (I > Mark && L.Top >= Top - 0.01 && L.Drawn) Band.Lines[Mark].Fit = std::max(Band.Lines[Mark].Fit, L.Fit);
      }
    }
    // The row's first line that draws something (a line of spaces or an empty paragraph reads as none).
    double First = HUGE_VAL;
    for (size_t I = Mark + 1; I < Band.Lines.size(); ++I) {
      const TRichBandLine& L = Band.Lines[I];
      if (!L.Drawn || L.Top >= First) continue;
      const std::u16string_view Whole = P.Text;
      const size_t At = std::min(Whole.size(), static_cast<size_t>(std::max(0, L.Line.Start)));
      const std::u16string_view Text = Whole.substr(At, static_cast<size_t>(std::max(0, L.Line.Length)));
      if (L.Picture || std::any_of(Text.begin(), Text.end(), [](char16_t Ch) { return Ch > u' '; })) First = L.Top;
    }
    if (FromInside) FirstLines = From->RowFirst;
    else if (First < HUGE_VAL) FirstLines = std::max(FirstLines, First);
    Band.Tops.push_back(Top);
    Band.TopsUpTo.push_back(Band.TopsUpTo.empty() ? Top : std::max(Top, Band.TopsUpTo.back()));
    Band.Bottoms.push_back(Bottom);
    if (Record) {
      double ItemLow = HUGE_VAL;
      Before = std::max(Before, Bottom);
      for (size_t I = Mark; I < Band.Lines.size(); ++I) {
        Before = std::max(Before, Band.Lines[I].Key);
        if (I > Mark) ItemLow = std::min(ItemLow, Band.Lines[I].Key);
      }
      for (size_t X = FirstBox; X < Band.Boxes.size(); ++X) {
        ItemLow = std::min(ItemLow, Band.Boxes[X].Top);
        if (Band.Boxes[X].Parent >= 0) Before = std::max(Before, Band.Boxes[X].Bottom);
      }
      ItemLows.push_back(ItemLow);
      double ShadeLow = HUGE_VAL;
      for (size_t X = FirstShade; X < Band.RowCells.size(); ++X) ShadeLow = std::min(ShadeLow, Band.RowCells[X].Top);
      ShadeLows.push_back(ShadeLow);
    }
    if (Inner) {
      // Points every Within twips down the row: each cell's text where its first line or nested row
      // keyed there or below starts, or inside the nested row above that reaches below it, where that
      // row's cells' texts do. Not in a row with shapes in its cells, nor where a cell's text would go
      // on from a line of nothing.
      bool Shapes = false, Tall = false;
      for (size_t I = Mark + 1; I < Band.Lines.size(); ++I)
        Shapes = Shapes || Band.Lines[I].Format == -2, Tall = Tall || Band.Lines[I].Key >= Top + TRichBandResume::Within;
      std::vector<double> Keys;
      if (Tall && !Shapes)
        for (size_t I = Mark + 1; I < Band.Lines.size(); ++I) Keys.push_back(Band.Lines[I].Key);
      std::sort(Keys.begin(), Keys.end());
      // The nested rows by their tops; those above the point that it stands inside (a line of theirs
      // at or below it), and the lowest bottom of those it does not (it goes on below them).
      std::vector<size_t> ByTop(B.Rows.size()), Standing;
      for (size_t I = 0; I < ByTop.size(); ++I) ByTop[I] = I;
      std::sort(ByTop.begin(), ByTop.end(), [&](size_t A, size_t C) { return B.Rows[A].Top < B.Rows[C].Top; });
      size_t Started = 0;
      double Passed = -HUGE_VAL;
      for (int Step = 1; !Shapes; ++Step) {
        const double K = Top + Step * TRichBandResume::Within;
        const auto Below = std::lower_bound(Keys.begin(), Keys.end(), K);
        if (Below == Keys.end()) break;
        for (; Started < ByTop.size() && B.Rows[ByTop[Started]].Top < K; ++Started) Standing.push_back(ByTop[Started]);
        double OpenBottom = Bottom;
        std::erase_if(Standing, [&](size_t I) {
          if (B.Rows[I].LastKey >= K) return OpenBottom = std::min(OpenBottom, B.Rows[I].Bottom), false;
          Passed = std::max(Passed, B.Rows[I].Bottom);
          return true;
        });
        TRichBandResume::TPoint Point;
        Point.Row = static_cast<int>(R), Point.Para = static_cast<int>(PI), Point.Top = Top, Point.Step = Step;
        Point.Before = std::max({BeforeRow, Top, Passed, Below == Keys.begin() ? -HUGE_VAL : *(Below - 1)});
        Point.FirstLines = FirstLinesBefore, Point.RowFirst = FirstLines, Point.RowBottom = Bottom;
        Point.OpenBottom = OpenBottom;
        Point.ItemLow = *Below;  // the row's own; those of the rows after it are added below
        Point.Texts = Texts;
        Point.Cells.resize(B.Snaps.Cells.size());
        bool Usable = true;
        for (size_t C = 0; C < Point.Cells.size() && Usable; ++C) Usable = B.CursorAt(B.Snaps, C, K, Point.Cells[C]);
        if (Usable) Record->Points.push_back(std::move(Point));
      }
    }
    // The next row shares the border between them.
    Top = Bottom;
    if (R + 1 < Band.Paras.size() || (To && !ToInside)) {
      const int NextPara = R + 1 < Band.Paras.size() ? Band.Paras[R + 1] : To->Para;
      const TRichParaFormat& Next = Paras[static_cast<size_t>(NextPara)].Format();
      Top -= SharedBorder(F.Cells, Down, Next.Cells, FCache.MergedUp[static_cast<size_t>(NextPara)], Up,
                          F.RowHeight < 0);
    }
  }
  // A layout that stops at a point: the cells going on there reach past what it lays out (inside a
  // row, all of the row's).
  if (To)
    for (const auto& [Extent, T] : Open) Band.Boxes[static_cast<size_t>(T.Box)].Bottom = HUGE_VAL;
  for (size_t X = StoppedBoxes; X < Band.Boxes.size(); ++X)
    if (Band.Boxes[X].Parent < 0) Band.Boxes[X].Bottom = HUGE_VAL;
  if (Record) {
    // What the rows from each point on hold, from the band's end up.
    Record->LastPara = Band.Paras.back();
    Record->SecondLastBottom = Band.Bottoms.size() >= 2 ? Band.Bottoms[Band.Bottoms.size() - 2] : -HUGE_VAL;
    double ItemLow = HUGE_VAL, TopLow = HUGE_VAL, TopHigh = -HUGE_VAL, ShadeLow = HUGE_VAL;
    size_t R = Band.Paras.size();
    for (auto Point = Record->Points.rbegin(); Point != Record->Points.rend(); ++Point) {
      // A point inside a row: what the rows after it hold, and the row's lines from the point on,
      // whose cells all go on there.
      for (; R > static_cast<size_t>(Point->Row + (Point->Step > 0 ? 1 : 0)); --R) {
        ItemLow = std::min(ItemLow, ItemLows[R - 1]);
        ShadeLow = std::min(ShadeLow, ShadeLows[R - 1]);
        TopLow = std::min(TopLow, Band.Tops[R - 1]);
        TopHigh = std::max(TopHigh, Band.Tops[R - 1]);
      }
      if (Point->Step > 0) {
        Point->ItemLow = std::min(ItemLow, Point->ItemLow), Point->TopLow = TopLow, Point->TopHigh = TopHigh;
        Point->ShadeLow = ShadeLow;
        continue;
      }
      Point->ItemLow = ItemLow, Point->TopLow = TopLow, Point->TopHigh = TopHigh, Point->ShadeLow = ShadeLow;
      Point->OpenBottom = HUGE_VAL;
      for (const TRichBandResume::TOpenCell& O : Point->Open)
        Point->OpenBottom = std::min(Point->OpenBottom, Band.Boxes[static_cast<size_t>(O.Target.Box)].Bottom);
    }
  }
  std::stable_sort(Band.RowCells.begin(), Band.RowCells.end(),
                   [](const TRichBandRowCell& A, const TRichBandRowCell& C) { return A.Box < C.Box; });
  for (size_t I = 0; I < Band.RowCells.size(); ++I) {
    TRichBandBox& X = Band.Boxes[static_cast<size_t>(Band.RowCells[I].Box)];
    if (X.RowsFrom == X.RowsTo) X.RowsFrom = static_cast<int>(I);
    X.RowsTo = static_cast<int>(I) + 1;
  }
  Band.ByKey.resize(Band.Lines.size());
  for (size_t I = 0; I < Band.ByKey.size(); ++I) Band.ByKey[I] = static_cast<uint32_t>(I);
  std::stable_sort(Band.ByKey.begin(), Band.ByKey.end(),
                   [&](uint32_t A, uint32_t C) { return Band.Lines[A].Key < Band.Lines[C].Key; });
  // A row whose first cell goes on the text of a cell merged into it from above (its own place and
  // that text's first line at one position, their keys apart): its least height is fitted with that
  // line, below what the merge holds above it, not at the row's top, by a part that holds the row's
  // top. Where that text stands above the row's top, it asks for no room below it.
  for (size_t I = 0; I + 1 < Band.Lines.size(); ++I) {
    TRichBandLine &Row = Band.Lines[I], &Next = Band.Lines[I + 1];
    if (Row.Format != -1 || Next.Para != Row.Para || Next.Line.Start != Row.Line.Start || Next.Key == Row.Key) continue;
    // A row of a fixed height moves whole by its own place, the merge's text below its top with it.
    if (Paras[static_cast<size_t>(Row.Para)].Format().RowHeight < 0 && Next.Top >= Row.Top - 0.01) continue;
    if (Next.Key > Row.Key) Next.RowFit = Row.Fit;
    Row.Fit = Row.Key;
  }
  const std::vector<int> FirstFrom = Ends(Band, First, From, To, LastPara >= 0 ? LastPara : Band.Paras.back());
  if (Record) {
    // The first position of the band's lines from each point's key on, for the points inside rows.
    for (TRichBandResume::TPoint& Point : Record->Points)
      if (Point.Step > 0)
        Point.FirstAfter = FirstFrom[static_cast<size_t>(
            std::lower_bound(Band.ByKey.begin(), Band.ByKey.end(), Point.Top + Point.Step * TRichBandResume::Within,
                             [&](uint32_t I, double Y) { return Band.Lines[I].Key < Y; }) -
            Band.ByKey.begin())];
  }
  if (Record)
    for (TRichBandResume::TPoint& Point : Record->Points) {
      const size_t I = static_cast<size_t>(std::upper_bound(Band.EndKeys.begin(), Band.EndKeys.end(), Point.Before) -
                                           Band.EndKeys.begin());
      Point.EndKey = I > 0 ? Band.EndKeys[I - 1] : -HUGE_VAL;
      Point.EndAt = I > 0 ? Band.EndAt[I - 1] : FStarts[static_cast<size_t>(First)] - 1;
    }
  Band.ByTop.resize(Band.Boxes.size());
  for (size_t I = 0; I < Band.ByTop.size(); ++I) Band.ByTop[I] = static_cast<uint32_t>(I);
  std::stable_sort(Band.ByTop.begin(), Band.ByTop.end(),
                   [&](uint32_t A, uint32_t C) { return Band.Boxes[A].Top < Band.Boxes[C].Top; });
  Band.MaxBottom.assign(Band.Boxes.size(), 0);
  BuildTree(Band, 0, Band.Boxes.size());
  return Band;
}

// The band's ends (TRichBand::EndKeys) and their positions, its lines sorted by key; LastPara: the
// whole band's last row. From a resume point, the ends below what the rows before it reach go on
// from the end it recorded: the first position of the lines from a key on is the rows' from the
// point, as every line above it in the text stands above that, and the keys there are all theirs,
// so that a part laid out from the point ends and starts as in the whole band.
std::vector<int> TRowLayout::Ends(TRichBand& Band, int First, const TRichBandResume::TPoint* From,
                                  const TRichBandResume::TPoint* To, int LastPara) const {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  const int BandEnd = FStarts[static_cast<size_t>(LastPara)] + static_cast<int>(Paras[static_cast<size_t>(LastPara)].Text.size());
  const size_t N = Band.ByKey.size();
  // The first position of the lines from each in the order of their keys on (to a point inside a row,
  // the lines below it not laid out are keyed below those laid out: the point knows their first).
  std::vector<int> FirstFrom(N + 1, To && To->Step > 0 ? To->FirstAfter : INT32_MAX);
  for (size_t Q = N; Q-- > 0;) {
    const TRichBandLine& L = Band.Lines[Band.ByKey[Q]];
    FirstFrom[Q] = std::min(FirstFrom[Q + 1], FStarts[static_cast<size_t>(L.Para)] + L.Line.Start);
  }
  const double Floor = From ? From->Before : -HUGE_VAL;
  int At = From ? From->EndAt : FStarts[static_cast<size_t>(First)] - 1;
  if (From) Band.EndKeys.push_back(From->EndKey), Band.EndAt.push_back(At);
  for (size_t Q = 0, E = 0; Q < N; Q = E) {
    const double Key = Band.Lines[Band.ByKey[Q]].Key;
    // A line or a shape stands there, or the place of a row that needs room of its own there (one
    // that moves whole, beside a merge's line from above that reaches into it: the part before holds
    // that line).
    bool End = false;
    for (E = Q; E < N && Band.Lines[Band.ByKey[E]].Key == Key; ++E) {
      const TRichBandLine& L = Band.Lines[Band.ByKey[E]];
      End = End || L.Format != -1 || L.Fit > L.Key + 0.01;
    }
    if (!End || Key <= Floor) continue;
    int P = std::max(FirstFrom[Q], At + 1);
    if (P > FirstFrom[Q]) {
      // Past the row's mark: the next row's first position, not a text box's paragraph between them.
      size_t Para = static_cast<size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), P) - FStarts.begin()) - 1;
      while (Para + 1 < Paras.size() && Paras[Para].Format().Box) P = FStarts[++Para];
    }
    // A range ending at the band's last mark would end the band. Lines with no character before it
    // (the empty line after a line break that ends the text of a row cut short) take the position
    // after the end above while the last row has one, so a part still ends above them; past that,
    // no more ends (pages may end early).
    if (P >= BandEnd) {
      if (At + 1 >= BandEnd || At + 1 < FStarts[static_cast<size_t>(LastPara)]) break;
      P = At + 1;
    }
    Band.EndKeys.push_back(Key), Band.EndAt.push_back(P);
    At = P;
  }
  return FirstFrom;
}

// The part of the band from From down to End (band twips) drawn with its top at Top: the lines whose
// key lies in [From, Upto), shading behind them and borders over them, cut to the part. A cell wholly
// in the part has its text aligned down in it.
void TRowLayout::DrawPart(const TRichBand& Band, double From, double Upto, double End, double Top) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  auto PageY = [&](double Y) { return Top + (Y - From); };
  auto Whole = [&](const TRichBandBox& X) { return X.Top >= From - 0.01 && X.Bottom <= End + 0.01; };
  // How far the text of a box moves down: its own alignment's and that of the boxes around it.
  // A cell of a row whose least height the part cuts (the page ends above it), the cell's text all in
  // the part, has that text aligned in the part, as LibreOffice aligns it; a row that goes on past the
  // page only for its text keeps it at the top.
  auto Cut = [&](const TRichBandBox& X) {
    if (X.Offset <= 0 || X.Top < From - 0.01 || X.LeastBottom <= End + 0.01) return 0.0;
    const bool Centred = X.Cell->VerticalAlignment == 1;
    const double Text = X.Bottom - (Centred ? 2 * X.Offset : X.Offset);  // where its text ends
    if (Text > End + 0.01) return 0.0;
    return Centred ? (End - Text) / 2 : End - Text;
  };
  auto Moved = [&](int Box) {
    double D = 0;
    for (; Box >= 0; Box = Band.Boxes[static_cast<size_t>(Box)].Parent)
      if (const TRichBandBox& X = Band.Boxes[static_cast<size_t>(Box)]; Whole(X)) D += X.Offset;
      else D += Cut(X);
    return D;
  };
  struct TShown {
    double L, T, R, B;
  };
  auto Shown = [&](const TRichBandBox& X) {
    const double D = Moved(X.Parent);
    return TShown{FRc.Left + X.Left, PageY(std::max(X.Top, From)) + D, FRc.Left + X.Right, PageY(std::min(X.Bottom, End)) + D};
  };
  // A box going on from a part before: shaded as its cell in the row that part ended in (the last of
  // its rows whose top is above this part's).
  auto Shading = [&](const TRichBandBox& X) -> const TRichCell& {
    if (X.Top >= From || X.RowsFrom == X.RowsTo) return *X.Cell;
    const auto First = Band.RowCells.begin() + X.RowsFrom;
    const auto It = std::partition_point(First, Band.RowCells.begin() + X.RowsTo,
                                         [&](const TRichBandRowCell& R) { return R.Top < From; });
    return It == First ? *X.Cell : *(It - 1)->Cell;
  };
  Meeting(Band, 0, Band.ByTop.size(), From, End, [&](const TRichBandBox& X) {
    const TRichCell& Cell = Shading(X);
    if (!Cell.Shaded) return;
    const TShown S = Shown(X);
    FillRect(*FDrawer, S.L, S.T, S.R, S.B, Cell.Shade);
  });
  auto It = std::lower_bound(Band.ByKey.begin(), Band.ByKey.end(), From,
                             [&](uint32_t I, double Y) { return Band.Lines[I].Key < Y; });
  for (; It != Band.ByKey.end() && Band.Lines[*It].Key < Upto; ++It) {
    const TRichBandLine& L = Band.Lines[*It];
    if (!L.Drawn || L.Format == -1) continue;
    const TParagraph& P = Paras[static_cast<size_t>(L.Para)];
    const double T = PageY(L.Top) + Moved(L.Box);
    if (L.Format == -2) {
      const TShapeRect S{FRc.Left + L.Left, T, FRc.Left + L.Left + L.Width, T + L.Height};
      SetFrame(*FDrawer, FRc, T);
      if (L.Picture) DrawPlaced(*FDrawer, *L.Picture, FStarts[static_cast<size_t>(L.Para)] + L.Anchor, S);
      else DrawTextBox(FDoc, FCache, *FDrawer, static_cast<size_t>(L.BoxPara), S, FRc, FStarts);
      continue;
    }
    // The pictures placed on their own in the cells' lines are drawn in their own room (above).
    SetFrame(*FDrawer, FRc, PageY(std::max(Band.Tops[static_cast<size_t>(L.Row)], From)), false);
    DrawLine(*FDrawer, P, L.Line, FRc.Left + L.Left, L.Width, T, T + L.Height, T + L.Base,
             ParagraphLevels(FCache, L.Para, P), &Band.Formats[static_cast<size_t>(L.Format)]);
  }
  // Borders over the shading and the text: across inside the cell, down centred on its edges, so that
  // a border two cells share is drawn in one place.
  Meeting(Band, 0, Band.ByTop.size(), From, End, [&](const TRichBandBox& X) {
    const TRichCell& Def = *X.Cell;
    const TShown S = Shown(X);
    const double WL = Thickness(Def.Left) / 2.0, WR = Thickness(Def.RightBorder) / 2.0;
    DrawBorder(*FDrawer, Def.Top, S.L - WL, S.T, S.R + WR, S.T + Thickness(Def.Top), true);
    DrawBorder(*FDrawer, Def.Bottom, S.L - WL, S.B - Thickness(Def.Bottom), S.R + WR, S.B, true);
    DrawBorder(*FDrawer, Def.Left, S.L - WL, S.T, S.L + WL, S.B, false);
    DrawBorder(*FDrawer, Def.RightBorder, S.R - WR, S.T, S.R + WR, S.B, false);
  });
}

TRowLayout::TPart TRowLayout::LayOut(size_t PI, int Offset, int Last, double& Y, bool AtTop, int* UsedBottom) {
  // The cache is bounded here, before anything of it is held.
  if (FCache.Bands.size() >= TRichLayoutCache::MaxEntries) FCache.Bands.clear();
  Links();
  const int First = FCache.BandFirst[PI] >= 0 ? FCache.BandFirst[PI] : static_cast<int>(PI);
  const TRichLayoutCache::TKey Key{First, 0, 0, FRc.Right - FRc.Left};
  const auto Resume = FCache.Resumes.find(Key);
  TWant Want = TWant::Placed;
  if (FCache.Bands.contains(Key) || Resume == FCache.Resumes.end()) {
    const TRichBand& Band = this->Band(First);
    return *Place(Band, nullptr, nullptr, nullptr, PI, Offset, Last, Y, AtTop, UsedBottom, Want);
  }
  // The band laid out before and dropped since (a page drawn alone): its rows from the last resume
  // point at or above the row to one far enough below the part, so that what is laid out follows what
  // the part holds, not how far down the band it is. A part that reaches past them asks for twice as
  // many rows; one that rows above the point reach into starts from a point above them.
  const std::vector<TRichBandResume::TPoint>& Points = Resume->second.Points;
  // Inside the part's row, the last point whose end recorded comes before the part's position.
  const int At = FStarts[PI] + Offset;
  const auto Upto = std::partition_point(Points.begin(), Points.end(), [&](const TRichBandResume::TPoint& P) {
    return P.Para < static_cast<int>(PI) || (P.Para == static_cast<int>(PI) && (P.Step == 0 || P.EndAt < At));
  });
  size_t From = static_cast<size_t>(Upto - Points.begin()) - 1, To = From + 2;
  // A first guess: down to the rows below a rectangle's height under the row's rows (the part's top is
  // no lower than the keys they reach), and the rows that start above that but below what the rows
  // before the point reach (the part's top is below that): the part asks for those too, though they
  // hold no line (rows of nothing but cells merged down from above take no height), and doubling up
  // to them lays out twice the rows. Each is true of the points up to one, so the guess is a prefix.
  if (Upto != Points.end()) {
    const double Below = Upto->Before + (FRc.Bottom - FRc.Top), Above = Points[From].Before;
    To = std::max(To, static_cast<size_t>(std::partition_point(Upto, Points.end(), [&](const TRichBandResume::TPoint& P) {
                                            return P.ItemLow <= Below || (P.TopLow <= Below && P.TopHigh > Above);
                                          }) - Points.begin()));
  }
  for (;;) {
    const TRichBandResume::TPoint* End = To < Points.size() ? &Points[To] : nullptr;
    const TRichBand Band = Build(First, &Points[From], End, nullptr, Resume->second.LastPara);
    double Done = 0;
    if (std::optional<TPart> Part = Place(Band, &Resume->second, &Points[From], End, PI, Offset, Last, Y, AtTop,
                                          UsedBottom, Want, &Done))
      return *std::move(Part);
    if (Want == TWant::Earlier) {
      // The last point whose rows before reach above the part's key; where that key is above the ends
      // the rows laid out know, the last whose end recorded comes before the part's position.
      const auto Above = Points.begin() + static_cast<std::ptrdiff_t>(From);
      From = static_cast<size_t>(
                 (Done == -HUGE_VAL ? std::partition_point(Points.begin(), Above, [&](const TRichBandResume::TPoint& P) { return P.EndAt < At; })
                                    : std::partition_point(Points.begin(), Above, [&](const TRichBandResume::TPoint& P) { return P.Before < Done; })) -
                 Points.begin()) - 1;
    } else {
      To += To - From;
    }
  }
}

// A part of the band (or of its rows from the resume point Start to To) as LayOut lays it out; none
// when the rows laid out do not hold all it needs: Want then says whether it needs rows further down,
// or rows above Start (which reach below Done).
std::optional<TRowLayout::TPart> TRowLayout::Place(const TRichBand& Band, const TRichBandResume* Resume,
                                                   const TRichBandResume::TPoint* Start,
                                                   const TRichBandResume::TPoint* To, size_t PI,
                                                   int Offset, int Last, double& Y, bool AtTop, int* UsedBottom,
                                                   TWant& Want, double* DoneOut) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  TPart Part;
  const int First = FCache.BandFirst[PI] >= 0 ? FCache.BandFirst[PI] : static_cast<int>(PI);
  const int LastRow = Resume ? Resume->LastPara : Band.Paras.back();
  // Whether the rows after To hold nothing from Done to K: no line or box, and no row's top there.
  auto Inside = [&](double Done, double K) {
    return !To || (K < To->ItemLow && (To->TopHigh < Done || K < To->TopLow));
  };
  auto More = [&] {
    Want = TWant::Further;
    return std::nullopt;
  };
  const int BandEnd = FStarts[static_cast<size_t>(LastRow)] + static_cast<int>(Paras[static_cast<size_t>(LastRow)].Text.size());
  // The end at or before a position (its index in EndKeys; -1: before them all), and whether that is
  // the whole band's: rows after To hold no end up to the next one.
  auto EndOf = [&](int Position, bool& Sure) {
    const size_t I = static_cast<size_t>(std::upper_bound(Band.EndAt.begin(), Band.EndAt.end(), Position) - Band.EndAt.begin());
    Sure = !To || (I < Band.EndKeys.size() && Band.EndKeys[I] < To->ItemLow);
    return static_cast<std::ptrdiff_t>(I) - 1;
  };
  // The key a range from a position starts at (-HUGE_VAL: above the ends of the rows laid out; the
  // band's top before them all).
  auto KeyOf = [&](std::ptrdiff_t I) {
    if (I < 0) return Start ? -HUGE_VAL : 0.0;
    const double K = Band.EndKeys[static_cast<size_t>(I)];
    return K == -HUGE_VAL ? 0.0 : K;
  };
  const int From = FStarts[PI] + Offset;
  bool Sure = true;
  double Done = 0;
  if (From >= BandEnd) {
    Done = HUGE_VAL;
  } else if (static_cast<int>(PI) != First || Offset != 0) {
    Done = KeyOf(EndOf(From, Sure));
    if (!Sure) return More();
  }
  if (DoneOut) *DoneOut = Done;
  if (Start && Start->Before >= Done) {
    Want = TWant::Earlier;
    return std::nullopt;
  }
  if (Done == HUGE_VAL) {
    Part.Placed = Part.Whole = true;
    Part.LastPara = static_cast<size_t>(LastRow);
    return Part;
  }
  // A merge going on from a part before is shaded as the last of its rows above Done: none of those
  // may be after To.
  if (!Inside(Done, Done) || (To && To->ShadeLow < Done)) return More();
  // A row right below another shares the border between them, drawn once where the row above drew
  // its bottom border.
  double Shared = 0;
  if (!AtTop && Done == 0 && First > 0) {
    const TRichParaFormat& Above = Paras[static_cast<size_t>(First) - 1].Format();
    if (!Above.Cells.empty() && !Above.Box)
      Shared = SharedBorder(Above.Cells, 0, Paras[static_cast<size_t>(First)].Format().Cells, 0,
                            FCache.MergedUp[static_cast<size_t>(First) - 1], Above.RowHeight < 0);
  }
  const double Top = Y - Shared;
  const double Limit = Done + (FRc.Bottom - Top);
  // The part ends where a rectangle measured before ended it (Last + 1 tells the key), or before the
  // first line, in the order of their keys, that does not fit, whichever comes first.
  double Upto = HUGE_VAL;
  if (Last + 1 < BandEnd) {
    Upto = KeyOf(EndOf(Last + 1, Sure));
    if (!Sure) return More();
  }
  auto ByKey = [&](auto From, double K) {
    return std::lower_bound(From, Band.ByKey.end(), K, [&](uint32_t I, double Y) { return Band.Lines[I].Key < Y; });
  };
  const auto Begin = ByKey(Band.ByKey.begin(), Done);
  // What a line needs below it: its row's least height too where it holds that and the part holds the
  // row's top (a row that went on from a part before needs it no more).
  auto FitOf = [&](const TRichBandLine& L) {
    return L.RowFit > L.Fit && Band.Tops[static_cast<size_t>(L.Row)] >= Done - 0.01 ? L.RowFit : L.Fit;
  };
  // The key of the first line from a place on that does not fit by itself (a row's own place, which
  // stands for its least height, left out); found once, as the lines before it all fit.
  double Overflow = -HUGE_VAL;
  auto OverflowFrom = [&](decltype(Begin) From) {
    if (Overflow != -HUGE_VAL) return Overflow;
    Overflow = HUGE_VAL;
    for (auto It = From; It != Band.ByKey.end(); ++It)
      if (const TRichBandLine& L = Band.Lines[*It]; L.Format != -1 && L.Fit > Limit + 0.01) return Overflow = L.Key;
    return Overflow;
  };
  // How far down the lines were looked at for that.
  double Looked = -HUGE_VAL;
  auto Cut = Band.ByKey.end();
  double CutKey = HUGE_VAL;  // where the part ends at the latest
  for (auto It = Begin; It != Band.ByKey.end() && Band.Lines[*It].Key < Upto; ++It) {
    const TRichBandLine& L = Band.Lines[*It];
    if (FitOf(L) <= Limit + 0.01) continue;
    // A line a row of a fixed height has no room for draws nothing here or anywhere: it ends no part
    // (the text beside it that fits goes on in this one; the row itself moves by its own place).
    if (!L.Drawn && L.Format >= 0 && L.Fit > Limit + 0.01) continue;
    // Nor does the place of a row of a fixed height taller than a whole rectangle: moved whole it fits
    // no better, so it goes on from here a line at a time, as LibreOffice splits it where it stands.
    if (L.Format == -1 && Paras[static_cast<size_t>(L.Para)].Format().RowHeight < 0 && L.Fit - L.Key > FRc.Bottom - FRc.Top + 0.01)
      continue;
    // A line that fits but for its row's least height (that of the row's own place, or one its first
    // line holds) moves the row whole: the cut is at its top. Not where what stands in the row runs
    // past the rectangle all the same (a line down to the next row's top that does not fit by
    // itself, a merge's from above too): the row then goes on a line at a time, as LibreOffice breaks
    // it, its parts together as tall as its least height asks.
    const size_t R = static_cast<size_t>(L.Row);
    const bool LeastOnly = L.Format == -1 ? Paras[static_cast<size_t>(L.Para)].Format().RowHeight > 0 : L.Fit <= Limit + 0.01;
    if (LeastOnly) {
      const double NextTop = R + 1 < Band.Tops.size() ? Band.Tops[R + 1] : HUGE_VAL;
      const double Over = OverflowFrom(It);
      Looked = std::max(Looked, std::min(Over, NextTop));
      if (Over < NextTop && Over >= Band.Tops[R]) continue;
    }
    const double At = LeastOnly ? Band.Tops[R] : L.Key;
    // Not even the first line of a cell fits: the rows move to the next rectangle; at its top, the
    // rectangle takes nothing, as for a paragraph's line taller than it (a report then gives them a
    // page as tall as they need). Not for a line a row of a fixed height has no room for: it draws
    // nothing, and the row, taller than the rectangle, is cut at its bottom.
    if (At <= Done) {
      if (AtTop && !L.Drawn) continue;
      // A row taller than the rectangle it starts at the top of goes on a line at a time, its least
      // height asked by its own place or by the line of the merge its first cell goes on alike.
      if (AtTop && LeastOnly && L.Fit <= Limit + 0.01) continue;
      // A line that fits but for its cell's alignment (centred or at the bottom of a row taller than
      // the rectangle at its top): the cell is aligned only where it is whole on a rectangle, so here
      // its text stands at its top; the page is not made taller to align it.
      const double Plain = std::max(L.Top + L.Height, L.Fit - Aligned(Band, L.Box, -1));
      if (AtTop && Plain < L.Fit - 0.01 && Plain <= Limit + 0.01) continue;
      return Part;
    }
    // Also where a range ends past what this rectangle holds (drawn to a character further on than
    // the one measured last): it ends where the rectangle does.
    Cut = It, CutKey = At;
    break;
  }
  // How far down the part's choices looked.
  double Need = std::max(Cut != Band.ByKey.end() ? Band.Lines[*Cut].Key : Upto, Looked);
  if (To && !Inside(Done, Need)) return More();
  Part.Placed = true;
  double Split = Upto;
  if (Cut != Band.ByKey.end()) {
    // The part ends at the last end at or above that line: every cell goes on in the next rectangle
    // from its first line there (keys, not the text's order, part the band), none drawn past this
    // one's bottom, nor one that fits left to the next.
    std::ptrdiff_t I = std::upper_bound(Band.EndKeys.begin(), Band.EndKeys.end(), CutKey) - Band.EndKeys.begin() - 1;
    if (I < 0 || Band.EndKeys[static_cast<size_t>(I)] <= Done) {
      // None below the start. A row moving whole that starts below it, under the lines of a merge from
      // the rows above (which reach past its top, so no end lies there), moves from the first end at or
      // below its top, no further down than the line that moves it; the merge's lines above stay, as
      // they fit. Else only a row's own place lies between, whose least height does not fit: the rows
      // go on in the next rectangle; at its top, the part takes the lines to the next end.
      const auto Below = std::lower_bound(Band.EndKeys.begin(), Band.EndKeys.end(), CutKey);
      if (CutKey > Done && Below != Band.EndKeys.end() && *Below <= Band.Lines[*Cut].Key) I = Below - Band.EndKeys.begin();
      else if (!AtTop) return TPart{};
      else ++I;
    }
    if (static_cast<size_t>(I) < Band.EndKeys.size()) {
      Split = Band.EndKeys[static_cast<size_t>(I)];
      Part.Next = Band.EndAt[static_cast<size_t>(I)];
    } else {
      Split = HUGE_VAL;
    }
  } else if (Upto < HUGE_VAL) {
    Part.Next = Last + 1;
  }
  // Never above where the part starts: from a place below the band's last row (lines of a merge that
  // a row of a fixed height has no room for), what follows goes on at the part's top, not above it.
  double End = std::max(Band.Bottoms.back(), Done);
  if (Split < HUGE_VAL) {
    const auto Stop = ByKey(Begin, Split);
    // Down to what it holds: its lines with the room below them, and the rows it holds whole.
    double Reach = Done, Lowest = Done;
    for (auto It = Begin; It != Stop; ++It) {
      const TRichBandLine& L = Band.Lines[*It];
      Reach = std::max(Reach, FitOf(L));
      // Not the lines a row of a fixed height has no room for: they reach nowhere.
      if (L.Format >= 0 && L.Drawn) Lowest = std::max(Lowest, L.Top + L.Height);
    }
    // The rows before the first whose top is past the split end in it, but the last of them (a row
    // may start above the one before it, by the border between them).
    const size_t After =
        static_cast<size_t>(std::upper_bound(Band.TopsUpTo.begin() + 1, Band.TopsUpTo.end(), Split) - Band.TopsUpTo.begin());
    if (To && After == Band.Tops.size() && To->TopLow <= Split) {
      // The rows after To are above the split too (all above Done, else the part asks for more rows):
      // the band's row before its last is the last of those that end in it.
      Reach = std::max(Reach, Resume->SecondLastBottom);
    } else if (After >= 2) {
      Reach = std::max(Reach, Band.Bottoms[After - 2]);
    }
    // And down to the line it ends before, when that is inside the rectangle: what lies between is
    // the room of what it holds (a nested row of a least height taller than its text, the space after
    // a cell's paragraph), as what follows goes on in the next.
    End = std::min(std::max(Reach, Split), std::max(Limit, Lowest));
    Need = std::max({Need, Split, End});
    if (To && (!Inside(Done, Need) || End + 0.01 >= To->OpenBottom || Split + 0.01 >= To->OpenBottom)) return More();
  } else {
    if (To) return More();
    Part.Whole = true;
    Part.LastPara = static_cast<size_t>(LastRow);
    // Every line fits, but a row (one nested in a cell, of a least height) may reach past the
    // rectangle: it is cut at the bottom, below its lowest line drawn (not those a row of a fixed
    // height clips), and its cells' text keeps to their tops there, not aligned down past the
    // rectangle.
    if (End > Limit) {
      double Lowest = Limit;
      for (auto It = Begin; It != Band.ByKey.end(); ++It)
        if (const TRichBandLine& L = Band.Lines[*It]; L.Format >= 0 && L.Drawn) Lowest = std::max(Lowest, L.Top + L.Height);
      End = std::min(End, Lowest);
    }
  }
  // The rows whose tops it holds, for the boxes anchored in them.
  for (size_t R = static_cast<size_t>(std::lower_bound(Band.TopsUpTo.begin(), Band.TopsUpTo.end(), Done) - Band.TopsUpTo.begin());
       R < Band.Tops.size() && Band.Tops[R] < Split; ++R)
    if (Band.Tops[R] >= Done) Part.Tops.push_back({static_cast<size_t>(Band.Paras[R]), Top + (Band.Tops[R] - Done)});
  if (FDrawer) DrawPart(Band, Done, Split, End, Top);
  // A part that holds nothing (the range ends before the first line it would take) leaves Y where it
  // was: its rows' top, raised by the border shared with the rows above, would lift the used bottom
  // above what those rows drew.
  if (End > Done) Y = Top + (End - Done);
  if (UsedBottom) *UsedBottom = static_cast<int>(std::ceil(std::min(Y, static_cast<double>(FRc.Bottom)) - 0.01));
  return Part;
}

bool TRowLayout::Heads(size_t PI, TLineDrawer* Drawer, double& Y) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  Links();
  const int First = FCache.HeadFirst[PI], End = FCache.HeadLast[PI];
  // Rows merged down with the header rows are not past them.
  if (First < 0 || FCache.BandFirst[PI] <= End) return false;
  const int HeadEnd = FStarts[static_cast<size_t>(End)] + static_cast<int>(Paras[static_cast<size_t>(End)].Text.size());
  // Each band of them whole, in a rectangle as tall as they need.
  const TRect Tall{FRc.Left, FRc.Top, FRc.Right, INT32_MAX / 4};
  for (size_t H = static_cast<size_t>(First); H <= static_cast<size_t>(End);) {
    const TPart Part = TRowLayout(FDoc, FCache, Tall, Drawer, FStarts).LayOut(H, 0, HeadEnd, Y, H == static_cast<size_t>(First), nullptr);
    if (!Part.Placed || !Part.Whole || Part.LastPara > static_cast<size_t>(End)) return false;
    for (H = Part.LastPara + 1; H <= static_cast<size_t>(End) && Paras[H].Format().Box;) ++H;
  }
  return true;
}

bool TRowLayout::Repeat(size_t PI, int Offset, int Last, double& Y) {
  double Below = Y;
  if (!Heads(PI, nullptr, Below) || Below - Y > (FRc.Bottom - FRc.Top) / 2.0) return false;
  double After = Below;
  if (!TRowLayout(FDoc, FCache, FRc, nullptr, FStarts).LayOut(PI, Offset, Last, After, true, nullptr).Placed) return false;
  if (FDrawer) {
    TRichDrawObserver* const Observer = SwapObserver(*FDrawer, nullptr);
    double At = Y;
    Heads(PI, FDrawer, At);
    SwapObserver(*FDrawer, Observer);
  }
  Y = Below;
  return true;
}
