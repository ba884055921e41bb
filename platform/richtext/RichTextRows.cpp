// Table rows: a row's cells side by side, each cell's paragraphs in its column, shading behind and
// borders over the text.
#include <algorithm>
#include <cmath>

#include "platform/richtext/RichTextLayoutImpl.h"

using namespace RichLayout;

namespace RichLayout {
void DrawBorder(TLineDrawer& Drawer, const TRichBorder& B, double X0, double Y0, double X1, double Y1, bool Across) {
  if (!B.Width) return;
  const double W = B.Width;
  if (!B.Double) return FillRect(Drawer, X0, Y0, X1, Y1, B.Color);
  if (Across) {
    FillRect(Drawer, X0, Y0, X1, Y0 + W, B.Color);
    FillRect(Drawer, X0, Y1 - W, X1, Y1, B.Color);
  } else {
    FillRect(Drawer, X0, Y0, X0 + W, Y1, B.Color);
    FillRect(Drawer, X1 - W, Y0, X1, Y1, B.Color);
  }
}
}  // namespace RichLayout

namespace {
// The cell's lines from the top of its text, each line's top and the space its paragraph leaves
// below the cell's last line: a paragraph inside the cell ends with a line break, and has its space
// before and after (RTF \sb, \sa) as a paragraph outside does. Visit gets each line and its top.
template <typename TVisit>
double CellLines(const TParagraph& P, const TRichCell& Def, const TRichParaFormat& F,
                 const std::vector<TRichLine>& Lines, TVisit&& Visit) {
  // A negative space counts as none, as outside tables: the text stays inside its row.
  auto Spacing = [&](size_t K) {
    const TRichCell::TSpacing S = K < Def.Spacing.size() ? Def.Spacing[K] : TRichCell::TSpacing{};
    return TRichCell::TSpacing{std::max(0, S.Before), std::max(0, S.After)};
  };
  size_t Para = 0, End = 0;
  int Breaks = 0;
  double Y = Spacing(0).Before;
  for (const TRichLine& Line : Lines) {
    Visit(Line, Y);
    Y += LineBox(Line, F).first;
    if (Line.Length == 0 || P.Text[static_cast<size_t>(Line.Start + Line.Length - 1)] != u'\v') continue;
    while (End < Def.ParagraphEnds.size() && Def.ParagraphEnds[End] < Breaks) ++End;
    if (End < Def.ParagraphEnds.size() && Def.ParagraphEnds[End] == Breaks) {
      Y += Spacing(Para).After;
      Y += Spacing(++Para).Before;
    }
    ++Breaks;
  }
  return Y + Spacing(Para).After;
}

// The thickest border of a side of the row's cells.
int Thickest(const TRichParaFormat& F, TRichBorder TRichCell::*Side) {
  int T = 0;
  for (const TRichCell& C : F.Cells) T = std::max(T, Thickness(C.*Side));
  return T;
}
}  // namespace

bool TRowLayout::LayOut(size_t PI, double& Y, bool AtTop, int* UsedBottom) {
  const std::vector<TParagraph>& Paras = FDoc.Paragraphs();
  const TRect& Rc = FRc;
  TLineDrawer* const Drawer = FDrawer;
  const TParagraph& P = Paras[PI];
  const TRichParaFormat& F = P.Format();
  // The cells' text: what ends with each mark; text after the last cell goes with it.
  std::vector<std::pair<int, int>> Texts;
  int From = 0;
  const int Size = static_cast<int>(P.Text.size());
  for (int I = 0; I < Size; ++I)
    if (P.Text[static_cast<size_t>(I)] == RichCellMark) Texts.push_back({From, I}), From = I + 1;
  if (From < Size) Texts.push_back({From, Size});
  if (Texts.size() > F.Cells.size()) {
    Texts[F.Cells.size() - 1].second = Size;
    Texts.resize(F.Cells.size());
  }
  struct TCellLayout {
    double Left = 0, Right = 0;          // the cell's edges
    double TextLeft = 0, TextRight = 0;  // its text's
    const std::vector<TRichLine>* Lines = nullptr;
    double Height = 0;  // of its lines and padding
  };
  // A row aligned to the centre or the right moves across, its left edge where the alignment puts
  // its extent (\trleft to the last cell's edge), never left of where a row aligned left stands.
  double Across = 0;
  if (F.RowAlignment != TParaAlignment::Left && !F.Cells.empty()) {
    const double Room = (Rc.Right - Rc.Left) - (F.Cells.back().Right - F.RowLeft);
    Across = std::max(0.0, (F.RowAlignment == TParaAlignment::Center ? Room / 2 : Room) - (F.RowLeft - F.CellGap));
  }
  std::vector<TCellLayout> Cells;
  double Height = 0;
  TRichLevels* Levels = ParagraphLevels(FCache, static_cast<int>(PI), P);
  for (size_t C = 0; C < F.Cells.size(); ++C) {
    const TRichCell& Def = F.Cells[C];
    TCellLayout L;
    // The edges as word processors place them: the row's gap to the left of the positions given, so
    // that the first cell's text (padded by the gap) starts at the row's left edge.
    L.Left = (C == 0 ? static_cast<double>(F.RowLeft) : F.Cells[C - 1].Right) - F.CellGap + Across;
    L.Right = Def.Right - F.CellGap + Across;
    L.TextLeft = L.Left + (Def.PadLeft >= 0 ? Def.PadLeft : F.CellGap);
    // A row pulled left of the rectangle (\trleft negative) keeps its first cell's text inside it.
    if (C == 0) L.TextLeft = std::max(L.TextLeft, 0.0);
    L.TextRight = std::max(L.TextLeft + 1, L.Right - (Def.PadRight >= 0 ? Def.PadRight : F.CellGap));
    if (C < Texts.size()) {
      const int Width = std::max(1, static_cast<int>(L.TextRight - L.TextLeft));
      TRichLayoutCache::TKey Key{static_cast<int>(PI), Texts[C].first, Texts[C].second, Width};
      auto It = FCache.Lines.find(Key);
      if (It == FCache.Lines.end()) {
        if (FCache.Lines.size() >= TRichLayoutCache::MaxEntries) FCache.Lines.clear();
        It = FCache.Lines.emplace(Key, BreakLines(FDoc, P, Texts[C].first, Texts[C].second, Width, Levels)).first;
      }
      L.Lines = &It->second;
      L.Height = CellLines(P, Def, F, *L.Lines, [](const TRichLine&, double) {});
    }
    L.Height += std::max(0, Def.PadTop) + std::max(0, Def.PadBottom) + Thickness(Def.Top) + Thickness(Def.Bottom);
    Height = std::max(Height, L.Height);
    Cells.push_back(L);
  }
  if (F.RowHeight > 0) Height = std::max(Height, static_cast<double>(F.RowHeight));
  if (F.RowHeight < 0) Height = -F.RowHeight;
  // A row right below another shares the border between them, drawn once where the row above drew
  // its bottom border.
  double Shared = 0;
  if (!AtTop && PI > 0 && !Paras[PI - 1].Format().Cells.empty())
    Shared = std::min(Thickest(Paras[PI - 1].Format(), &TRichCell::Bottom), Thickest(F, &TRichCell::Top));
  const double Top = Y - Shared, Bottom = Top + Height;
  if (Bottom > Rc.Bottom + 0.01 && !AtTop) return false;
  if (Drawer) {
    SetFrame(*Drawer, Rc, Top);
    for (size_t C = 0; C < Cells.size(); ++C) {
      const TRichCell& Def = F.Cells[C];
      const double L = Rc.Left + Cells[C].Left, R = Rc.Left + Cells[C].Right;
      if (Def.Shaded) FillRect(*Drawer, L, Top, R, Bottom, Def.Shade);
      if (!Cells[C].Lines) continue;
      // Below the top padding; a cell aligned to the centre or the bottom moves down by its share of
      // the room the row leaves it.
      const double Room = Height - Cells[C].Height;
      const double TextTop = Top + Thickness(Def.Top) + std::max(0, Def.PadTop) +
                             (Def.VerticalAlignment == 1 ? Room / 2 : Def.VerticalAlignment == 2 ? Room : 0);
      const double TextLeft = Rc.Left + Cells[C].TextLeft, TextWidth = Cells[C].TextRight - Cells[C].TextLeft;
      // Lines the cell cannot hold (a row of fixed height) are left out.
      CellLines(P, Def, F, *Cells[C].Lines, [&](const TRichLine& Line, double LineY) {
        auto [H, Base] = LineBox(Line, F);
        const double LineTop = TextTop + LineY;
        if (LineTop + H > Bottom + 0.01) return;
        DrawLine(*Drawer, P, Line, TextLeft, TextWidth, LineTop, LineTop + H, LineTop + Base, Levels, &Def.Alignment);
      });
    }
    // Borders over the shading and the text: across inside the row, down centred on the cells' edges,
    // so that a border two cells share is drawn in one place.
    for (size_t C = 0; C < Cells.size(); ++C) {
      const TRichCell& Def = F.Cells[C];
      const double L = Rc.Left + Cells[C].Left, R = Rc.Left + Cells[C].Right;
      const double WL = Thickness(Def.Left) / 2.0, WR = Thickness(Def.RightBorder) / 2.0;
      DrawBorder(*Drawer, Def.Top, L - WL, Top, R + WR, Top + Thickness(Def.Top), true);
      DrawBorder(*Drawer, Def.Bottom, L - WL, Bottom - Thickness(Def.Bottom), R + WR, Bottom, true);
      DrawBorder(*Drawer, Def.Left, L - WL, Top, L + WL, Bottom, false);
      DrawBorder(*Drawer, Def.RightBorder, R - WR, Top, R + WR, Bottom, false);
    }
  }
  Y = Bottom;
  if (UsedBottom) *UsedBottom = static_cast<int>(std::ceil(std::min(Y, static_cast<double>(Rc.Bottom)) - 0.01));
  return true;
}
