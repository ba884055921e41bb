// Table rows: a row's cells side by side, each cell's paragraphs in its column, shading behind and
// borders over the text. Cells merged across are one cell over their columns, holding the text of
// those merged into it after its own; a cell merged with those below it stands over their rows, its
// text from the first; a right-to-left row has its first cell at its right. A table nested in a cell
// is laid out as a paragraph of that cell. A row taller than the rectangle at its top goes on in the
// next: each of its cells goes on from the first line that did not fit in any cell.
#include <algorithm>
#include <cmath>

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
}  // namespace RichLayout

namespace {
// The thickest border of a side of a row's cells.
int Thickest(const TRichParaFormat& F, TRichBorder TRichCell::*Side) {
  int T = 0;
  for (const TRichCell& C : F.Cells) T = std::max(T, Thickness(C.*Side));
  return T;
}

// The first of a cell's blocks (top to bottom, their bottoms ascending too) whose bottom is below Y.
std::vector<TRichRowBlock>::const_iterator FirstBelow(const std::vector<TRichRowBlock>& Blocks, double Y) {
  return std::partition_point(Blocks.begin(), Blocks.end(),
                              [&](const TRichRowBlock& B) { return B.Top + B.Height <= Y + 0.01; });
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
  }
  return F;
}
}  // namespace

// The cells' edges, and their text: what ends with each mark of [From, To) of the paragraph (text
// after the last goes with it), those merged across given to the first.
std::vector<TRowLayout::TCell> TRowLayout::Cells(const TParagraph& P, int From, int To, char16_t Mark,
                                                 const TRowDefView& Row, double Origin, double Width) {
  const std::vector<TRichCell>& Defs = *Row.Cells;
  std::vector<std::pair<int, int>> Texts;
  int At = From;
  for (int I = From; I < To; ++I)
    if (P.Text[static_cast<size_t>(I)] == Mark) Texts.push_back({At, I}), At = I + 1;
  if (At < To) Texts.push_back({At, To});
  if (!Defs.empty() && Texts.size() > Defs.size()) {
    Texts[Defs.size() - 1].second = To;
    Texts.resize(Defs.size());
  }
  // A row aligned to the centre or the right moves across, its left edge where the alignment puts
  // its extent (\trleft to the last cell's edge), never left of where a row aligned left stands.
  double Across = 0;
  if (Row.Alignment != TParaAlignment::Left && !Defs.empty()) {
    const double Room = Width - (Defs.back().Right - Row.RowLeft);
    Across = std::max(0.0, (Row.Alignment == TParaAlignment::Center ? Room / 2 : Room) - (Row.RowLeft - Row.CellGap));
  }
  // The edges as word processors place them: the row's gap to the left of the positions given, so that
  // the first cell's text (padded by the gap) starts at the row's left edge; a nested row's from the
  // text of its cell.
  const double Shift = Origin + Across - (Row.Nested ? 0 : Row.CellGap);
  std::vector<TCell> Out(Defs.size());
  for (size_t C = 0; C < Defs.size(); ++C) {
    Out[C].Def = &Defs[C];
    Out[C].Left = (C == 0 ? static_cast<double>(Row.RowLeft) : Defs[C - 1].Right) + Shift;
    Out[C].Right = Defs[C].Right + Shift;
    Out[C].Spans = Defs[C].MergeDown == 1;
  }
  for (size_t C = 1; C < Defs.size(); ++C)
    if (Defs[C].MergeAcross == 2) {
      size_t First = C - 1;
      while (First > 0 && Out[First].Hidden) --First;
      if (Defs[First].MergeAcross == 0) continue;
      Out[C].Hidden = true;
      Out[First].Right = Out[C].Right;
    }
  // A right-to-left row: the cells mirrored across its extent.
  if (Row.RightToLeft && !Out.empty()) {
    const double L = Out.front().Left, R = Out.back().Right;
    for (TCell& Cell : Out) {
      const double Left = L + R - Cell.Right;
      Cell.Right = L + R - Cell.Left;
      Cell.Left = Left;
    }
  }
  for (size_t C = 0; C < Out.size(); ++C) {
    TCell& Cell = Out[C];
    Cell.TextLeft = Cell.Left + (Cell.Def->PadLeft >= 0 ? Cell.Def->PadLeft : Row.CellGap);
    // A row pulled left of the rectangle (\trleft negative) keeps its first cell's text inside it.
    if (C == 0 && !Row.Nested) Cell.TextLeft = std::max(Cell.TextLeft, Origin);
    Cell.TextRight = std::max(Cell.TextLeft + 1, Cell.Right - (Cell.Def->PadRight >= 0 ? Cell.Def->PadRight : Row.CellGap));
  }
  // The text of a cell, and after it that of each merged into it (each as its own paragraphs).
  double Y = 0;
  size_t Owner = 0;
  for (size_t C = 0; C < Out.size(); ++C) {
    if (!Out[C].Hidden) Owner = C, Y = 0;
    if (C >= Texts.size()) continue;
    TCell& Cell = Out[Owner];
    const int TextWidth = std::max(1, static_cast<int>(Cell.TextRight - Cell.TextLeft));
    Y = Blocks(P, Texts[C].first, Texts[C].second, Defs[C], TextWidth, Y, Cell);
    Cell.Height = Y;
  }
  return Out;
}

// The blocks of [From, To) of a cell's text laid out Width wide from Y (its paragraphs' space before
// and after them, each in its own format, the rows nested in it), into a cell; the Y below them.
double TRowLayout::Blocks(const TParagraph& P, int From, int To, const TRichCell& Def, int Width, double Y,
                          TCell& Into) {
  const TRichParaFormat& F = P.Format();
  std::vector<TBlock>& Out = Into.Blocks;
  size_t Para = 0, End = 0;
  int Break = 0;
  Y += SpacingOf(Def, 0).Before;
  // A paragraph of the cell has ended with its line break.
  auto ParagraphEnd = [&] {
    while (End < Def.ParagraphEnds.size() && Def.ParagraphEnds[End] < Break) ++End;
    if (End < Def.ParagraphEnds.size() && Def.ParagraphEnds[End] == Break) {
      Y += SpacingOf(Def, Para).After;
      Y += SpacingOf(Def, ++Para).Before;
    }
    ++Break;
  };
  // The position after the line break numbered Count from the stretch's start (To when fewer).
  auto After = [&](int At, int Count, int Upto) {
    for (int I = At; I < To; ++I)
      if (P.Text[static_cast<size_t>(I)] == u'\v' && Upto++ == Count) return I + 1;
    return To;
  };
  for (int At = From; At < To || (At == From && Out.empty());) {
    const auto Nested = std::find_if(Def.Nested.begin(), Def.Nested.end(),
                                     [&](const TRichNestedRow& N) { return N.FirstBreak >= Break; });
    if (Nested != Def.Nested.end() && Nested->FirstBreak == Break && Nested->EndBreak >= Break && FDepth < 2) {
      // The nested row's cells, less its ending line break.
      const int RowEnd = After(At, Nested->EndBreak, Break);
      TBlock B;
      B.Top = Y, B.Nested = &*Nested, B.From = At, B.To = RowEnd - (RowEnd > At ? 1 : 0);
      B.Height = NestedHeight(P, *Nested, B.From, B.To, Width);
      Out.push_back(B);
      Y += B.Height;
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
    const int ParaEnd = Ends == Def.ParagraphEnds.end() ? Stop : std::min(Stop, After(At, *Ends, Break));
    Into.Formats.push_back(CellParaFormat(F, Def, Para));
    TRichLayoutCache::TKey Key{FPara, At, ParaEnd, Width};
    auto It = FCache.Lines.find(Key);
    if (It == FCache.Lines.end()) {
      std::vector<TRichLine> Lines = BreakLines(FDoc, P, At, ParaEnd, Width, FLevels, Into.Formats.back());
      // The empty line after a line break that ends a paragraph, or that a nested row follows, is the
      // next one's.
      if (ParaEnd < To && Lines.size() > 1 && Lines.back().Length == 0) Lines.pop_back();
      It = FCache.Lines.emplace(Key, std::move(Lines)).first;
    }
    const std::vector<TRichLine>& Lines = It->second;
    for (const TRichLine& Line : Lines) {
      const auto [H, Base] = LineBox(Line, F);
      TBlock B;
      B.Top = Y, B.Height = H, B.Base = Base, B.Line = &Line, B.From = Line.Start;
      B.Format = static_cast<int>(Into.Formats.size() - 1);
      Out.push_back(B);
      Y += H;
      if (Line.Length > 0 && P.Text[static_cast<size_t>(Line.Start + Line.Length - 1)] == u'\v') ParagraphEnd();
    }
    At = ParaEnd;
    if (Lines.empty()) break;
  }
  return Y + SpacingOf(Def, Para).After;
}

double TRowLayout::NestedHeight(const TParagraph& P, const TRichNestedRow& N, int From, int To, int Width) {
  TRowLayout Inner(FDoc, FCache, TRect{0, 0, Width, INT32_MAX / 2}, nullptr);
  Inner.FDepth = FDepth + 1;
  Inner.FPara = FPara;
  Inner.FLevels = FLevels;
  double Y = 0;
  Inner.Nested(P, N, From, To, 0, Y);
  return Y;
}

// A nested row at Y across from Left (the cell's text), drawn when there is a drawer.
void TRowLayout::Nested(const TParagraph& P, const TRichNestedRow& N, int From, int To, double Left, double& Y) {
  const TRowDefView Row{&N.Cells, N.RowLeft, N.CellGap, N.RowHeight, TParaAlignment::Left, false, true};
  std::vector<TCell> Cells = this->Cells(P, From, To, RichNestedCellMark, Row, Left, FRc.Right - FRc.Left);
  double Height = 0;
  for (const TCell& C : Cells)
    if (!C.Hidden) Height = std::max(Height, CellHeight(C, C.Height));
  if (N.RowHeight > 0) Height = std::max(Height, static_cast<double>(N.RowHeight));
  if (N.RowHeight < 0) Height = -N.RowHeight;
  if (FDrawer) DrawCells(P, Cells, Y, Y + Height, Height, 0, HUGE_VAL, true, true);
  Y += Height;
}

double TRowLayout::CellHeight(const TCell& C, double TextHeight) {
  return TextHeight + std::max(0, C.Def->PadTop) + std::max(0, C.Def->PadBottom) + Thickness(C.Def->Top) +
         Thickness(C.Def->Bottom);
}

// The cells' shading, text and borders between Top and Bottom: the blocks whose bottom is past From
// (less Shift, their top's place on this part) and at most Upto; the top and bottom of the cells'
// boxes when this part holds them (First, Last).
void TRowLayout::DrawCells(const TParagraph& P, const std::vector<TCell>& Cells, double Top, double Bottom,
                           double Height, double From, double Upto, bool First, bool Last) {
  const double Shift = From > 0 ? ShiftOf(Cells, From) : 0;
  for (const TCell& C : Cells) {
    if (C.Hidden) continue;
    const TRichCell& Def = *C.Def;
    const double L = FRc.Left + C.Left, R = FRc.Left + C.Right;
    if (Def.Shaded) FillRect(*FDrawer, L, Top, R, Bottom, Def.Shade);
    if (Def.MergeDown == 2) continue;  // its text is the first's, over this row
    // Below the top padding; a cell aligned to the centre or the bottom (a row laid out whole) moves
    // down by its share of the room the row leaves it.
    const double Room = Height - CellHeight(C, C.Height);
    const double TextTop = Top + (First ? Thickness(Def.Top) + std::max(0, Def.PadTop) : 0) +
                           (First && Last && !C.Spans ? (Def.VerticalAlignment == 1 ? Room / 2
                                                         : Def.VerticalAlignment == 2 ? Room
                                                                                      : 0)
                                                      : 0) -
                           Shift;
    const double TextLeft = FRc.Left + C.TextLeft, TextWidth = C.TextRight - C.TextLeft;
    for (auto It = FirstBelow(C.Blocks, From); It != C.Blocks.end(); ++It) {
      const TBlock& B = *It;
      if (!C.Spans && (B.Top + B.Height > Upto + 0.01 || TextTop + B.Top > Bottom)) break;
      const double BlockTop = TextTop + B.Top;
      // Lines the cell cannot hold (a row of fixed height) are left out; one spanning rows goes on, to
      // the rectangle's bottom.
      if (!C.Spans && BlockTop + B.Height > Bottom + 0.01) continue;
      if (C.Spans && BlockTop + B.Height > FRc.Bottom + 0.01) break;
      if (B.Nested) {
        double Y = BlockTop;
        Nested(P, *B.Nested, B.From, B.To, C.TextLeft, Y);
        continue;
      }
      SetFrame(*FDrawer, FRc, Top);
      DrawLine(*FDrawer, P, *B.Line, TextLeft, TextWidth, BlockTop, BlockTop + B.Height, BlockTop + B.Base, FLevels,
               &C.Formats[static_cast<size_t>(B.Format)]);
    }
  }
  // Borders over the shading and the text: across inside the row, down centred on the cells' edges,
  // so that a border two cells share is drawn in one place. A cell spanning rows has no border
  // between them.
  for (const TCell& C : Cells) {
    if (C.Hidden) continue;
    const TRichCell& Def = *C.Def;
    const double L = FRc.Left + C.Left, R = FRc.Left + C.Right;
    const double WL = Thickness(Def.Left) / 2.0, WR = Thickness(Def.RightBorder) / 2.0;
    if (Def.MergeDown != 2) DrawBorder(*FDrawer, Def.Top, L - WL, Top, R + WR, Top + Thickness(Def.Top), true);
    if (!C.Spans) DrawBorder(*FDrawer, Def.Bottom, L - WL, Bottom - Thickness(Def.Bottom), R + WR, Bottom, true);
    DrawBorder(*FDrawer, Def.Left, L - WL, Top, L + WL, Bottom, false);
    DrawBorder(*FDrawer, Def.RightBorder, R - WR, Top, R + WR, Bottom, false);
  }
}

// The top of the first block a part going on from From draws: where its text moves up to.
double TRowLayout::ShiftOf(const std::vector<TCell>& Cells, double From) {
  double Shift = HUGE_VAL;
  for (const TCell& C : Cells)
    if (const auto It = FirstBelow(C.Blocks, From); !C.Hidden && It != C.Blocks.end()) Shift = std::min(Shift, It->Top);
  return Shift == HUGE_VAL ? From : Shift;
}

// The top of the first block from the top of the row's text that starts at Offset, or that holds it.
double TRowLayout::TopAt(const std::vector<TCell>& Cells, int Offset) {
  double Top = HUGE_VAL;
  for (const TCell& C : Cells) {
    // The last block starting at or before Offset (they go in the text's order).
    auto It = std::partition_point(C.Blocks.begin(), C.Blocks.end(), [&](const TBlock& B) { return B.From <= Offset; });
    if (It == C.Blocks.begin()) continue;
    const TBlock& B = *--It;
    const int End = B.Nested ? B.To : B.Line->Start + B.Line->Length;
    if (B.From == Offset || Offset < End) Top = std::min(Top, B.Top);
  }
  return Top;
}

// The height the cells of a row of the spans merged down from an earlier row take in it: what the
// first cell's text needs past the rows between (their own heights).
double TRowLayout::SpanNeed(size_t PI, size_t Column) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  const TRichCell& Here = Paras[PI].Format().Cells[Column];
  double Between = 0;
  for (size_t K = PI; K-- > 0;) {
    const TRichParaFormat& F = Paras[K].Format();
    if (F.Cells.empty() || F.Box) return 0;
    const auto Same = std::find_if(F.Cells.begin(), F.Cells.end(), [&](const TRichCell& C) { return C.Right == Here.Right; });
    if (Same == F.Cells.end()) return 0;
    if (Same->MergeDown == 1) {
      const TRowPart& Part = Measure(K, false);
      const size_t C = static_cast<size_t>(Same - F.Cells.begin());
      return std::max(0.0, CellHeight(Part.Cells[C], Part.Cells[C].Height) - Part.Height - Between);
    }
    if (Same->MergeDown != 2) return 0;
    Between += Measure(K, false).Height;
  }
  return 0;
}

// A row's cells and its height (its spans' text left out, or counted where they end).
const TRowLayout::TRowPart& TRowLayout::Measure(size_t PI, bool Spans) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  const TParagraph& P = Paras[PI];
  const TRichParaFormat& F = P.Format();
  // Kept while the document is unchanged: the pages a row goes on over each lay it out once.
  const TRichLayoutCache::TKey Key{static_cast<int>(PI), Spans, 0, FRc.Right - FRc.Left};
  if (auto It = FCache.Rows.find(Key); It != FCache.Rows.end()) return It->second;
  const TRowDefView Row{&F.Cells, F.RowLeft, F.CellGap, F.RowHeight, F.RowAlignment, F.RowRightToLeft, false};
  FPara = static_cast<int>(PI);
  FLevels = ParagraphLevels(FCache, FPara, P);
  TRowPart Part;
  Part.Cells = Cells(P, 0, static_cast<int>(P.Text.size()), RichCellMark, Row, 0, FRc.Right - FRc.Left);
  // A cell merged with none below it is a cell of this row alone.
  const TRichParaFormat* Below = PI + 1 < Paras.size() ? &Paras[PI + 1].Format() : nullptr;
  for (TCell& Cell : Part.Cells)
    if (Cell.Spans)
      Cell.Spans = Below && !Below->Box && std::any_of(Below->Cells.begin(), Below->Cells.end(), [&](const TRichCell& C) {
                     return C.MergeDown == 2 && C.Right == Cell.Def->Right;
                   });
  for (size_t C = 0; C < Part.Cells.size(); ++C) {
    const TCell& Cell = Part.Cells[C];
    if (Cell.Hidden || Cell.Spans) continue;
    Part.Height = std::max(Part.Height, CellHeight(Cell, Cell.Height));
    if (Spans && Cell.Def->MergeDown == 2) Part.Height = std::max(Part.Height, SpanNeed(PI, C));
  }
  if (F.RowHeight > 0) Part.Height = std::max(Part.Height, static_cast<double>(F.RowHeight));
  if (F.RowHeight < 0) Part.Height = -F.RowHeight;
  return FCache.Rows.emplace(Key, std::move(Part)).first->second;
}

int TRowLayout::LayOut(size_t PI, int From, int End, double& Y, bool AtTop, int* UsedBottom) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  const TParagraph& P = Paras[PI];
  const TRichParaFormat& F = P.Format();
  const int Size = static_cast<int>(P.Text.size());
  // The caches are bounded here, before anything of them is held.
  if (FCache.Lines.size() >= TRichLayoutCache::MaxEntries || FCache.Rows.size() >= TRichLayoutCache::MaxEntries)
    FCache.Lines.clear(), FCache.Rows.clear();
  const TRowPart& Part = Measure(PI, true);
  FPara = static_cast<int>(PI);
  FLevels = ParagraphLevels(FCache, FPara, P);
  // A row right below another shares the border between them, drawn once where the row above drew
  // its bottom border.
  double Shared = 0;
  if (!AtTop && From == 0 && PI > 0 && !Paras[PI - 1].Format().Cells.empty() && !Paras[PI - 1].Format().Box)
    Shared = std::min(Thickest(Paras[PI - 1].Format(), &TRichCell::Bottom), Thickest(F, &TRichCell::Top));
  const double Top = Y - Shared;
  // Going on from where a rectangle before ended it: the blocks below that line's top, moved up.
  const double Done = From > 0 ? TopAt(Part.Cells, From) : 0;
  const double Shift = From > 0 ? ShiftOf(Part.Cells, Done) : 0;
  double TopSpace = 0, BottomSpace = 0;
  for (const TCell& C : Part.Cells) {
    if (From == 0) TopSpace = std::max(TopSpace, Thickness(C.Def->Top) + std::max(0.0, static_cast<double>(C.Def->PadTop)));
    BottomSpace = std::max(BottomSpace, Thickness(C.Def->Bottom) + std::max(0.0, static_cast<double>(C.Def->PadBottom)));
  }
  double Height = From > 0 ? 0 : Part.Height;
  if (From > 0) {
    for (const TCell& C : Part.Cells)
      if (!C.Hidden && !C.Spans && C.Def->MergeDown != 2)
        Height = std::max(Height, CellHeight(C, C.Height) - Shift - Thickness(C.Def->Top) - std::max(0, C.Def->PadTop));
  }
  // The rest ends before the line that starts at End (a rectangle measured before ended it there), or
  // where the rectangle ends.
  double Upto = HUGE_VAL;
  int Next = Size;
  if (End < Size) {
    Upto = TopAt(Part.Cells, End);
    Next = End;
  } else if (Top + Height > FRc.Bottom + 0.01 && F.RowHeight < 0) {
    // A row of a fixed height goes whole, and at the rectangle's top is cut.
    if (!AtTop) return From;
  } else if (Top + Height > FRc.Bottom + 0.01) {
    // Split before the first block of any cell that does not fit (the earliest of those at one top).
    const double Room = FRc.Bottom - Top - TopSpace - BottomSpace + Shift;
    double Split = HUGE_VAL;
    int At = Size;
    for (const TCell& C : Part.Cells) {
      if (C.Hidden || C.Spans) continue;
      const auto It = FirstBelow(C.Blocks, std::max(Done, Room));
      if (It != C.Blocks.end() && (It->Top < Split - 0.01 || (It->Top < Split + 0.01 && It->From < At)))
        Split = It->Top, At = It->From;
    }
    // Not even a line of it fits: the row goes to the next rectangle, or at its top is laid out all
    // the same, its overflow cut off.
    if (Split > Done + 0.01 && Split < HUGE_VAL) Upto = Split, Next = At;
    else if (!AtTop) return From;
  }
  if (Upto < HUGE_VAL) {
    // The part's height: its blocks', in each cell.
    Height = 0;
    for (const TCell& C : Part.Cells) {
      if (C.Hidden || C.Spans) continue;
      double Bottom = Shift;
      if (const auto Below = FirstBelow(C.Blocks, Upto); Below != C.Blocks.begin() && (Below - 1)->Top + (Below - 1)->Height > Done + 0.01)
        Bottom = std::max(Bottom, (Below - 1)->Top + (Below - 1)->Height);
      Height = std::max(Height, Bottom - Shift + TopSpace + BottomSpace);
    }
  }
  const double Bottom = Top + Height;
  if (FDrawer) DrawCells(P, Part.Cells, Top, Bottom, Height, Done, Upto, From == 0, Upto == HUGE_VAL);
  Y = Bottom;
  if (UsedBottom) *UsedBottom = static_cast<int>(std::ceil(std::min(Y, static_cast<double>(FRc.Bottom)) - 0.01));
  return Next;
}
