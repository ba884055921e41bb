// A range laid out into a rectangle paragraph by paragraph: lines from the top, table rows, page
// breaks, paragraph borders, and the shapes placed on their own (pictures, text boxes). A shape is
// laid out with the part of its paragraph that holds its anchor, as word processors lay it out: on
// that page, placed from the top of that part; the lines of the part and those after it on the page
// go in the room it leaves when the text wraps around it.
#include <algorithm>
#include <cmath>
#include <span>

#include "platform/richtext/RichTextLayoutImpl.h"

using namespace RichLayout;

namespace RichLayout {
TShapeRect PlaceShape(const TRichPlacement& Place, double Width, double Height, const TRect& Rc, double AnchorTop,
                      bool RightToLeft) {
  const double X = RightToLeft ? Rc.Right - Place.X - Width : Rc.Left + Place.X;
  const double Left = std::max<double>(Rc.Left, std::min<double>(X, Rc.Right - Width));
  const double Top = std::max<double>(Rc.Top, (Place.FromParagraph ? AnchorTop : Rc.Top) + Place.Y);
  return {Left, Top, Left + Width, Top + Height};
}
}  // namespace RichLayout

namespace {
bool HasBorders(const TRichParaFormat& F) {
  return F.BorderTop.Width || F.BorderBottom.Width || F.BorderLeft.Width || F.BorderRight.Width;
}
// Paragraphs one after another in one box: the same borders at the same indents.
bool SameBox(const TRichParaFormat& A, const TRichParaFormat& B) {
  return HasBorders(A) && A.Cells.empty() && B.Cells.empty() && A.BorderTop == B.BorderTop &&
         A.BorderBottom == B.BorderBottom && A.BorderLeft == B.BorderLeft && A.BorderRight == B.BorderRight &&
         A.BorderSpace == B.BorderSpace && A.LeftIndent == B.LeftIndent && A.RightIndent == B.RightIndent;
}
// Space before and after a paragraph: word processors take a negative one as none.
double Before(const TRichParaFormat& F) { return std::max(0, F.SpaceBefore); }
double After(const TRichParaFormat& F) { return std::max(0, F.SpaceAfter); }

// A shape of a paragraph (a placed picture the text goes beside, a text box) and its anchor's offset.
struct TAnchored {
  int Anchor;
  const TRichPlacement* Place;
  double Width, Height;
  size_t BoxPara;  // the box's first paragraph (none for a picture)
  const TRichPicture* Picture;  // a picture's (none for a box)
  double Top = 0;  // what it is placed from: its paragraph's part on the page, or its own line
};
}  // namespace

// One pass of FormatRange over a range.
class TRichLayoutPass {
public:
  // Fresh: the rectangle is a page's (or a column's) top, nothing laid out above it.
  TRichLayoutPass(TRichTextDocument& Doc, const TRect& Rc, TLineDrawer* Drawer, int* UsedBottom, bool Fresh,
                  bool Column)
      : FDoc(Doc), FParas(Doc.FParas), FCache(*Doc.FLayouts), FRc(Rc), FWidth(std::max(0, Rc.Right - Rc.Left)),
        FDrawer(Drawer), FUsedBottom(UsedBottom), FY(Rc.Top), FPlaced(!Fresh), FFresh(Fresh), FColumn(Column) {}

  int Run(int First, int Last);
  // Where the next paragraph goes: below the last one laid out and the space after it, and below the
  // shapes still beside the text, which a pass after this one (a section's columns) does not go around.
  double EndY() const { return std::max(FY, FWrap.Bottom()); }

private:
  // The text of paragraph PI from Offset to Upto (the range's end in it), and the shapes anchored
  // there: the offset of the first line that did not fit (Upto when all did). Its lines are broken
  // as the paragraph's whole text breaks them, so that a range ending where a rectangle measured
  // before ended is drawn in the lines measured: where a line may break, and how much of a word too
  // long for its line one holds, depend on the text after it.
  int Text(size_t PI, int Offset, int Upto);
  // Its lines from Y, beside the shapes and below them, to Upto; the rectangle ends before the line
  // that holds Limit (an anchor's place: the paragraph's length for one at its end; past it: none
  // does). A line that holds Upto and goes on past it is broken again as the range's end.
  int Lines(size_t PI, int Offset, int Upto, int Limit, TRichLevels* Levels);
  // Lines tried without drawing, beside the shapes anchored before Below: where they stop, whether
  // the rectangle ended, and the top of the line holding Watch (NaN when it did not fit).
  struct TTry {
    int Fits;
    bool Ended;
    double WatchTop;
  };
  // AtTop: as at the top of an empty rectangle of this one's height.
  TTry Try(size_t PI, int Offset, int Limit, TRichLevels* Levels, const std::vector<TAnchored>& Anchored, int Below,
           int Watch, bool AtTop = false);
  // A row of lines at Y (more than one beside a shape, in the pieces of room it leaves); false when it
  // does not fit.
  bool PlaceRow(size_t PI, std::span<const TRichLine> Row, TRichLevels* Levels);
  bool JoinsPrevious(size_t PI) const;
  double TopExtra(size_t PI) const;
  // The shapes anchored in [Offset, End) of paragraph PI (FirstLine: the line holding Offset): its
  // pictures placed on their own, and the text boxes after it.
  std::vector<TAnchored> Shapes(size_t PI, int Offset, int End, const TRichLine& FirstLine);
  // A text box's paragraphs from First drawn in it.
  void DrawBox(size_t First, double AnchorTop, bool RightToLeft);
  // Where a text box stands (in a column, no wider than it).
  TShapeRect PlaceBox(const TRichTextBox& B, double AnchorTop, bool RightToLeft) const;
  // The boxes drawn over the text, after it; then the answer.
  int Finish(int Next);
  // Whether the range holds all the text of the box whose first paragraph is First. One whose text
  // goes on past the range's end, where the range goes on past its anchor's paragraph, is left to
  // the range after, which starts inside it and draws it whole, so that it is drawn once.
  bool WholeBox(size_t First) const;

  TRichTextDocument& FDoc;
  const std::vector<TParagraph>& FParas;
  TRichLayoutCache& FCache;
  const TRect FRc;
  const int FWidth;
  TLineDrawer* FDrawer;
  int* FUsedBottom;
  double FY;
  bool FPlaced = false;  // something is laid out in the rectangle (or above it) already
  const bool FFresh;
  const bool FColumn;  // one of a section's columns: a shape placed on its own no wider than it
  int FLast = 0;  // the range's last character
  double FAnchorTop = 0;  // of the paragraph laid out
  bool FEnded = false;    // the rectangle ended in the paragraph laid out (an empty one too)
  int FWatch = -1;        // a position whose line's top a try wants (FWatchTop)
  double FWatchTop = NAN;
  double FShapesBottom = -HUGE_VAL;  // of the shapes placed in the rectangle
  // Where the shapes are cut: at the rectangle's bottom, or above a line of text that has no room
  // beside them down to there (at the top of a rectangle that holds nothing yet).
  double FShapeCut = HUGE_VAL;
  TRect ShapeFrame() const {
    TRect R = FRc;
    if (FShapeCut < R.Bottom) R.Bottom = static_cast<int>(std::floor(FShapeCut + 0.01));
    return R;
  }
  TWrapShapes FWrap;
  struct TBoxToDraw {
    size_t Para;
    double AnchorTop;
    bool RightToLeft;
  };
  std::vector<TBoxToDraw> FBoxes;
};

namespace RichLayout {
int LayOutPass(TRichTextDocument& Doc, int First, int Last, const TRect& Rc, TLineDrawer* Drawer, int* UsedBottom,
               bool Fresh, double* EndY, bool Column) {
  TRichLayoutPass Pass(Doc, Rc, Drawer, UsedBottom, Fresh, Column);
  const int Next = Pass.Run(First, Last);
  if (EndY) *EndY = Pass.EndY();
  return Next;
}
}  // namespace RichLayout

int TRichLayoutPass::Run(int First, int Last) {
  const int Length = FDoc.LengthNoLock();
  FLast = Last;
  auto [Para, Offset] = FDoc.Locate(First);
  FDoc.BuildStarts();
  if (FCache.FloatingPictures < 0)
    FCache.FloatingPictures = std::any_of(FDoc.FPictures.begin(), FDoc.FPictures.end(), [](const auto& Picture) {
      return Picture && Picture->Floating;
    });
  bool Leading = true;  // only boxes' paragraphs so far
  for (size_t PI = static_cast<size_t>(Para); PI < FParas.size(); ++PI, Offset = 0) {
    const TParagraph& P = FParas[PI];
    const TRichParaFormat& F = P.Format();
    const int Start = FDoc.FStarts[PI];
    if (Start > Last) break;
    if (F.Box) {
      // A text box's paragraphs are laid out with the paragraph they are anchored in; those of none
      // (nothing but boxes before them) at the rectangle's top. They take no room in the text. A box
      // goes with its anchor's line, whatever range holds the rest of its paragraph, and a range that
      // starts inside its text draws none of it; but a range that ends before the mark of the box's
      // paragraph or inside the box's text leaves one anchored at the paragraph's end to the next: a
      // range that starts inside the boxes of a paragraph (where the one before ended inside them, or
      // a position a caller kept) holds those of them anchored at its end from the one it starts in
      // on, at its top, the text going around them. A cell's boxes go with the row's lines.
      size_t Anchor = PI;
      while (Anchor > 0 && FParas[Anchor - 1].Format().Box) --Anchor;
      const bool FirstOfBox = PI == 0 || !(FParas[PI - 1].Format().Box == F.Box);
      const bool Held = Anchor == 0 || (FParas[Anchor - 1].Format().Cells.empty() &&
                                        F.Box->Anchor >= static_cast<int>(FParas[Anchor - 1].Text.size()));
      if (Leading && Held && (FirstOfBox || PI == static_cast<size_t>(Para))) {
        size_t BoxFirst = PI;
        while (BoxFirst > 0 && FParas[BoxFirst - 1].Format().Box == F.Box) --BoxFirst;
        const TShapeRect S = PlaceBox(*F.Box, FRc.Top, false);
        const bool Whole = WholeBox(BoxFirst);
        // Such a box is the first thing the rectangle holds, and no rectangle after it draws it: one
        // it has no room for (cut, or placed below its bottom, its words drawn nowhere) takes nothing,
        // as a first line taller than the rectangle, so that a report gives it a page as tall as it
        // needs.
        if (Whole && S.Bottom > FRc.Bottom + 0.01) return First;
        if (Anchor > 0 && F.Box->Place.Wrap.Around()) FWrap.Add(F.Box->Place.Wrap, S, FRc.Left, false);
        if (Whole) {
          // Held here: the text after it that has no room goes on in the next rectangle, not cutting
          // the box above it as at an empty rectangle's top (the next would not hold the box again).
          FPlaced = true;
          FShapesBottom = std::max(FShapesBottom, S.Bottom);
          if (FDrawer) FBoxes.push_back({BoxFirst, static_cast<double>(FRc.Top), false});
        }
      }
      continue;
    }
    Leading = false;
    // A page break: the paragraph starts the next rectangle, unless this one is still empty.
    if (F.PageBreakBefore && Offset == 0 && FPlaced) return Finish(Start);
    if (!F.Cells.empty()) {
      // A table does not go around the shapes of the paragraphs above it: it starts below those
      // still beside the text, so that none hides a cell's words.
      FWrap.DropAbove(FY);
      if (!FWrap.Empty()) FY = std::max(FY, FWrap.Bottom()), FWrap.Clear();
      // Table rows: as many as fit, going on over rectangles a line at a time; nothing when not even a
      // line fits, unless this is the rectangle's top.
      TRowLayout Rows(FDoc, FCache, FRc, FDrawer, FDoc.FStarts);
      // A table going on at a rectangle's top past its header rows has them repeated there.
      const bool AtTop = FFresh && FY <= FRc.Top;
      if (AtTop && !FPlaced) Rows.Repeat(PI, Offset, Last, FY);
      const TRowLayout::TPart Part = Rows.LayOut(PI, Offset, Last, FY, AtTop, FUsedBottom);
      if (!Part.Placed) return Finish(Start + Offset);
      FPlaced = true;
      if (!Part.Whole) return Finish(Part.Next);
      PI = Part.LastPara;
      continue;
    }
    const int Upto = std::min(static_cast<int>(P.Text.size()), Last - Start + 1);
    const int Stop = Text(PI, Offset, Upto);
    if (Stop < Upto || FEnded) return Finish(Start + Stop);
  }
  return Finish(Last < Length ? Last + 1 : Length);
}

bool TRichLayoutPass::WholeBox(size_t First) const {
  return BoxTextEnd(FParas, FDoc.FStarts, First) <= FLast + 1;
}

int TRichLayoutPass::Finish(int Next) {
  if (FDrawer)
    for (const TBoxToDraw& B : FBoxes) DrawBox(B.Para, B.AnchorTop, B.RightToLeft);
  // What the rectangle holds reaches down to its shapes' bottoms too (cut at its own).
  if (FUsedBottom && FShapesBottom > *FUsedBottom)
    *FUsedBottom =
        std::max(*FUsedBottom, static_cast<int>(std::ceil(std::min<double>(FShapesBottom, ShapeFrame().Bottom) - 0.01)));
  return Next;
}

std::vector<TAnchored> TRichLayoutPass::Shapes(size_t PI, int Offset, int End, const TRichLine& FirstLine) {
  const TParagraph& P = FParas[PI];
  const int Size = static_cast<int>(P.Text.size());
  std::vector<TAnchored> Out;
  // A box anchored past the text is anchored at its end.
  auto Anchored = [&](int Anchor) {
    Anchor = std::clamp(Anchor, 0, Size);
    return Anchor >= Offset && (Anchor < End || (End > Size && Anchor == Size)) ? Anchor : -1;
  };
  EachShape(FDoc, PI, Offset, End, FCache.FloatingPictures ? static_cast<size_t>(FirstLine.Run) : P.Runs.size(),
            FirstLine.RunStart, Anchored,
            [&](const TRichPicture* Picture, int BoxPara, int Anchor, double Width, double Height,
                const TRichPlacement& Place) {
              if (FColumn) NarrowShape(Picture != nullptr, FWidth, Width, Height);
              Out.push_back({Anchor, &Place, Width, Height, BoxPara < 0 ? 0 : static_cast<size_t>(BoxPara), Picture});
            });
  return Out;
}

int TRichLayoutPass::Text(size_t PI, int Offset, int Upto) {
  const TParagraph& P = FParas[PI];
  const TRichParaFormat& F = P.Format();
  TRichLevels* Levels = ParagraphLevels(FCache, static_cast<int>(PI), P);
  const int End = static_cast<int>(P.Text.size());
  const auto [Chain, FirstLine] = ParagraphLines(FCache, static_cast<int>(PI), P, Offset, End, FWidth);
  if (FirstLine >= Chain->Lines.size() && !Chain->Done)
    BreakLines(FDoc, P, End, FWidth, *Chain, FirstLine + 1, Levels, nullptr, Upto);
  const TRichLine FirstOfRange = Chain->Lines[FirstLine];
  FAnchorTop = Offset == 0 ? FY + Before(F) : FY;
  // The paragraph's pictures are drawn with its shapes, where they were placed (from its part's top
  // or from their own line's), not by the lines.
  if (FDrawer) SetFrame(*FDrawer, FRc, FAnchorTop, false);
  // A shape anchored at the paragraph's end (a box word processors anchor there, or in an empty
  // paragraph) is laid out with its last part. The shapes of the whole paragraph are placed as when
  // it was measured, those the rectangle ends before left out alike; those past Upto are not drawn.
  const int Open = End + 1;
  std::vector<TAnchored> Anchored = Shapes(PI, Offset, Open, FirstOfRange);
  for (TAnchored& S : Anchored) S.Top = FAnchorTop;
  auto Place = [&](const TAnchored& S) { return PlaceShape(*S.Place, S.Width, S.Height, FRc, S.Top, F.RightToLeft); };
  // A shape that reaches below the rectangle is the next one's: the rectangle ends before the line of
  // its anchor. One whose paragraph starts the rectangle would stand alike in the next: it is cut at
  // the bottom here.
  int Limit = Open;
  for (const TAnchored& S : Anchored)
    if (FPlaced && Place(S).Bottom > FRc.Bottom + 0.01) Limit = std::min(Limit, S.Anchor);
  // A shape stands on the page of its anchor's line. Placed from the part's top, one the text goes
  // around may push that line past the rectangle, where it would stand from the next part's top; a
  // try without drawing finds whether it does. When the line does not fit without it either, the
  // text ends before that line, and the shape goes on with it. When it would, the two have no place
  // together here: below other text, the paragraph's part goes on whole in the next rectangle with
  // its shapes (as word processors move it), when they fit there; else (and at the top of a
  // rectangle, the next holding the same) the shape stands from its own line's top instead, and
  // goes on with it only when that does not fit either.
  std::vector<bool> Own(Anchored.size(), false);
  for (;;) {
    if (std::none_of(Anchored.begin(), Anchored.end(),
                     [&](const TAnchored& S) { return S.Anchor < Limit && S.Place->Wrap.Around(); }))
      break;
    const TTry All = Try(PI, Offset, Limit, Levels, Anchored, Limit, -1);
    if (All.Fits >= End && !All.Ended) break;
    int Pushed = Limit;
    for (const TAnchored& S : Anchored)
      if (S.Anchor >= All.Fits) Pushed = std::min(Pushed, S.Anchor);
    if (Pushed >= Limit) break;
    const TTry Without = Try(PI, Offset, Limit, Levels, Anchored, Pushed, Pushed);
    bool Again = false;
    for (size_t K = 0; K < Anchored.size(); ++K)
      if (Anchored[K].Anchor == Pushed && !Own[K] && !std::isnan(Without.WatchTop)) Again = true;
    if (!Again) {
      Limit = Pushed;
      break;
    }
    // Below other text, the part goes on whole in the next rectangle when it would hold the line
    // with the shape there (one as tall as this).
    if (FPlaced) {
      const TTry Next = Try(PI, Offset, Limit, Levels, Anchored, Limit, Pushed, true);
      if (!std::isnan(Next.WatchTop)) return FEnded = true, Offset;
    }
    for (size_t K = 0; K < Anchored.size(); ++K)
      if (Anchored[K].Anchor == Pushed) {
        Own[K] = true, Anchored[K].Top = std::max(FAnchorTop, Without.WatchTop);
        if (Place(Anchored[K]).Bottom > FRc.Bottom + 0.01) Limit = Pushed;
      }
  }
  for (const TAnchored& S : Anchored)
    if (S.Anchor < Limit && S.Place->Wrap.Around()) FWrap.Add(S.Place->Wrap, Place(S), FRc.Left, F.RightToLeft);
  const bool AtTop = !FPlaced;
  const int Stop = Lines(PI, Offset, Upto, Limit, Levels);
  // The shapes of the lines laid out are drawn with them (the boxes over the text, after it). A box
  // anchored at the paragraph's end goes with the range that holds the paragraph's mark and its whole
  // text; one that ends before the mark or inside the box's text leaves it to the next, which starts
  // there and draws it (a range from inside a box's text cannot tell one anchored further up, drawn
  // on a page before, which it leaves out).
  const bool PastMark = FDoc.FStarts[PI] + End <= FLast;
  auto Drawn = [&](const TAnchored& S) {
    if (S.BoxPara && S.Anchor >= End) return !FEnded && Stop == End && PastMark && WholeBox(S.BoxPara);
    return S.Anchor < Stop || (!FEnded && Stop == End);
  };
  // At the rectangle's top, a box of the part placed wholly below its bottom (cut to nothing there,
  // its words on no page) leaves the rectangle nothing, as a first line taller than it, so that a
  // report gives it a page as tall as it needs; one that stands on the page is cut at its bottom.
  for (const TAnchored& S : Anchored)
    if (AtTop && S.BoxPara && Drawn(S) && Place(S).Top >= FRc.Bottom - 0.01) return FEnded = true, Offset;
  for (const TAnchored& S : Anchored)
    if (Drawn(S)) {
      FShapesBottom = std::max(FShapesBottom, Place(S).Bottom);
      if (FDrawer && S.BoxPara) FBoxes.push_back({S.BoxPara, S.Top, F.RightToLeft});
      if (FDrawer && S.Picture) {
        SetFrame(*FDrawer, ShapeFrame(), FAnchorTop, false);
        DrawPlaced(*FDrawer, *S.Picture, FDoc.FStarts[PI] + S.Anchor, Place(S));
      }
    }
  return Stop;
}

TRichLayoutPass::TTry TRichLayoutPass::Try(size_t PI, int Offset, int Limit, TRichLevels* Levels,
                                           const std::vector<TAnchored>& Anchored, int Below, int Watch, bool AtTop) {
  const double Y = FY, Cut = FShapeCut;
  const bool Placed = FPlaced;
  const TWrapShapes Wrap = FWrap;
  TLineDrawer* const Drawer = FDrawer;
  int* const UsedBottom = FUsedBottom;
  FDrawer = nullptr, FUsedBottom = nullptr, FWatch = Watch, FWatchTop = NAN;
  const double Shift = AtTop ? FRc.Top - FY : 0;
  if (AtTop) FY = FRc.Top, FPlaced = false, FShapeCut = HUGE_VAL, FWrap.Clear();
  const bool RightToLeft = FParas[PI].Format().RightToLeft;
  for (const TAnchored& S : Anchored)
    if (S.Anchor < Below && S.Place->Wrap.Around())
      FWrap.Add(S.Place->Wrap, PlaceShape(*S.Place, S.Width, S.Height, FRc, S.Top + Shift, RightToLeft), FRc.Left,
                RightToLeft);
  const TTry T{Lines(PI, Offset, static_cast<int>(FParas[PI].Text.size()), Limit, Levels), FEnded, FWatchTop};
  FY = Y, FShapeCut = Cut, FPlaced = Placed, FWrap = Wrap, FDrawer = Drawer, FUsedBottom = UsedBottom, FEnded = false;
  FWatch = -1;
  return T;
}

// The box of a bordered paragraph: its top border unless the paragraph before shares the box, its
// bottom one unless the next does, each with its space from the text.
bool TRichLayoutPass::JoinsPrevious(size_t PI) const {
  return HasBorders(FParas[PI].Format()) && PI > 0 && SameBox(FParas[PI - 1].Format(), FParas[PI].Format());
}
double TRichLayoutPass::TopExtra(size_t PI) const {
  const TRichParaFormat& F = FParas[PI].Format();
  return F.BorderTop.Width && !JoinsPrevious(PI) ? Thickness(F.BorderTop) + F.BorderSpace : 0;
}

bool TRichLayoutPass::PlaceRow(size_t PI, std::span<const TRichLine> Row, TRichLevels* Levels) {
  const TParagraph& P = FParas[PI];
  const TRichParaFormat& F = P.Format();
  const bool Boxed = HasBorders(F);
  const bool JoinsPrevious = this->JoinsPrevious(PI);
  const bool JoinsNext = Boxed && PI + 1 < FParas.size() && SameBox(F, FParas[PI + 1].Format());
  const double TopExtra = this->TopExtra(PI);
  const double BottomExtra = F.BorderBottom.Width && !JoinsNext ? Thickness(F.BorderBottom) + F.BorderSpace : 0;
  auto [H, Base] = LineBox(Row.front(), F);
  for (const TRichLine& Line : Row.subspan(1)) {
    const auto [LineH, LineBase] = LineBox(Line, F);
    H = std::max(H, LineH), Base = std::max(Base, LineBase);
  }
  const bool FirstRow = Row.front().FirstOfParagraph, LastRow = Row.back().LastOfParagraph;
  const double Above = FY;
  const double BoxTop = FY + (FirstRow ? Before(F) : 0);
  const double Top = BoxTop + (FirstRow ? TopExtra : 0);
  const double BoxBottom = Top + H + (LastRow ? BottomExtra : 0);
  if (BoxBottom > FRc.Bottom + 0.01) return false;
  if (FDrawer) {
    for (const TRichLine& Line : Row) DrawLine(*FDrawer, P, Line, FRc.Left, FWidth, Top, Top + H, Top + Base, Levels);
    if (Boxed) {
      // The box from the start indent to the end one: a right-to-left paragraph's start is at its right.
      const double StartIndent = std::max(0, std::min(F.LeftIndent, F.LeftIndent + F.FirstIndent));
      const double L = FRc.Left + (F.RightToLeft ? F.RightIndent : StartIndent);
      const double R = FRc.Left + FWidth - (F.RightToLeft ? StartIndent : F.RightIndent);
      if (FirstRow && !JoinsPrevious)
        DrawBorder(*FDrawer, F.BorderTop, L, BoxTop, R, BoxTop + Thickness(F.BorderTop), true);
      if (LastRow && !JoinsNext)
        DrawBorder(*FDrawer, F.BorderBottom, L, BoxBottom - Thickness(F.BorderBottom), R, BoxBottom, true);
      // The sides run down the line, and through the space between paragraphs of one box.
      const double SideTop = FirstRow && !JoinsPrevious ? BoxTop : Above;
      const double SideBottom = LastRow && JoinsNext ? BoxBottom + After(F) : BoxBottom;
      DrawBorder(*FDrawer, F.BorderLeft, L, SideTop, L + Thickness(F.BorderLeft), SideBottom, false);
      DrawBorder(*FDrawer, F.BorderRight, R - Thickness(F.BorderRight), SideTop, R, SideBottom, false);
    }
  }
  FY = BoxBottom;
  FPlaced = true;
  if (FUsedBottom) *FUsedBottom = static_cast<int>(std::ceil(FY - 0.01));
  if (LastRow) FY += After(F);
  return true;
}

int TRichLayoutPass::Lines(size_t PI, int Offset, int Upto, int Limit, TRichLevels* Levels) {
  const TParagraph& P = FParas[PI];
  const TRichParaFormat& F = P.Format();
  const int End = static_cast<int>(P.Text.size());
  const auto [Chain, FirstLine] = ParagraphLines(FCache, static_cast<int>(PI), P, Offset, End, FWidth);
  if (FirstLine >= Chain->Lines.size() && !Chain->Done)
    BreakLines(FDoc, P, End, FWidth, *Chain, FirstLine + 1, Levels, nullptr, Upto);
  // A row of lines holding Limit ends the rectangle (the last line holds the paragraph's end).
  auto Place = [&](std::span<const TRichLine> Row) {
    if (Limit <= End && Row.back().Start + Row.back().Length >= std::min(Limit + 1, End)) return FEnded = true, false;
    const double Top = FY;
    if (!PlaceRow(PI, Row, Levels)) return FEnded = true, false;
    if (FWatch >= 0 && std::isnan(FWatchTop) && Row.back().Start + Row.back().Length >= std::min(FWatch + 1, End))
      FWatchTop = Top + (Row.front().FirstOfParagraph ? Before(F) : 0);
    return true;
  };
  const TRichLine FirstOfRange = Chain->Lines[FirstLine];
  // Beside the shapes the lines are broken a row at a time, in the room each row leaves; below them,
  // from the paragraph's lines as everywhere else. A right-to-left paragraph counts its rooms from
  // its right, and fills the rightmost first.
  int At = Offset;
  // An empty paragraph's one line (no word to go beside anything) is placed as below the shapes.
  if (!FWrap.Empty() && End > 0) {
    TRichLineChain Row;
    Row.Next = Offset, Row.Run = FirstOfRange.Run, Row.RunStart = FirstOfRange.RunStart;
    const TWrapText T{P.Text, F, F, static_cast<double>(FWidth), 0, End, Upto, Before(F) + TopExtra(PI),
                      LineBox(FirstOfRange, F).first};
    auto Break = [&](TRichLineChain& Into, int To, const TRoom& Room) {
      BreakLines(FDoc, P, To, FWidth, Into, 0, Levels, &Room);
    };
    // In a rectangle that holds nothing yet (the next would hold the same), shapes that leave a row
    // no word and reach below it are cut above the row, which goes at its bottom, so that the text
    // goes on and none of it lies under them.
    auto Cut = [&](double Top, double Below, double Height) {
      if (FPlaced || Below + Height <= FRc.Bottom + 0.01) return false;
      FShapeCut = std::max(Top, FRc.Bottom - Height);
      FY += FShapeCut - Top;
      if (FDrawer) SetFrame(*FDrawer, ShapeFrame(), FAnchorTop, false);
      FWrap.Clear();
      return true;
    };
    const TWrapStop Stop =
        WrapRows(FWrap, T, Row, FY, Break, [&](std::span<const TRichLine> Lines, double) { return Place(Lines); }, Cut);
    if (Stop == TWrapStop::Refused) return Row.Lines.front().Start;
    if (Stop == TWrapStop::Reached) return Upto;
    At = Row.Next;
  }
  auto [Lines, K] = At == Offset ? std::pair{Chain, FirstLine}
                                 : ParagraphLines(FCache, static_cast<int>(PI), P, At, End, FWidth);
  for (;; ++K) {
    if (K >= Lines->Lines.size() && !Lines->Done) BreakLines(FDoc, P, End, FWidth, *Lines, K + 1, Levels, nullptr, Upto);
    if (K >= Lines->Lines.size()) break;
    const TRichLine& Line = Lines->Lines[K];  // until the chain is broken further
    if (Line.Start + Line.Length > Upto && Upto < End) {
      if (Line.Start >= Upto) return Upto;
      // The line goes on past the range's end: what it holds of the range is broken as its end.
      const int From = Line.Start;
      const auto [Tail, T0] = ParagraphLines(FCache, static_cast<int>(PI), P, From, Upto, FWidth);
      for (size_t T = T0;; ++T) {
        if (T >= Tail->Lines.size() && !Tail->Done) BreakLines(FDoc, P, Upto, FWidth, *Tail, T + 1, Levels);
        if (T >= Tail->Lines.size()) return Upto;
        const TRichLine& Piece = Tail->Lines[T];
        if (!Place({&Piece, 1})) return Piece.Start;
      }
    }
    if (!Place({&Line, 1})) return Line.Start;
  }
  return End;
}

// A text box: its fill, its paragraphs from the top inside its line and padding, each below the one
// before (a row across the box), then its line. Lines below the box are not drawn; a box reaching
// below the rectangle (one its paragraph's place at the rectangle's top left no room) is cut there.
void TRichLayoutPass::DrawBox(size_t First, double AnchorTop, bool RightToLeft) {
  const TRichTextBox& B = *FParas[First].Format().Box;
  DrawTextBox(FDoc, FCache, *FDrawer, First, PlaceBox(B, AnchorTop, RightToLeft), ShapeFrame(), FDoc.FStarts);
}

TShapeRect TRichLayoutPass::PlaceBox(const TRichTextBox& B, double AnchorTop, bool RightToLeft) const {
  double Width = B.Width, Height = B.Height;
  if (FColumn) NarrowShape(false, FWidth, Width, Height);
  return PlaceShape(B.Place, Width, Height, FRc, AnchorTop, RightToLeft);
}

namespace RichLayout {
void DrawTextBox(const TRichTextDocument& Doc, TRichLayoutCache& Cache, TLineDrawer& Drawer, size_t First, TShapeRect S,
                 const TRect& Rc, const std::vector<int>& Starts) {
  const std::vector<TParagraph>& Paras = Doc.Paragraphs();
  const TRichTextBox& B = *Paras[First].Format().Box;
  S.Bottom = std::max(S.Top, std::min<double>(S.Bottom, Rc.Bottom));
  TellShape(Drawer, {Starts[First], true, S.Left, S.Top, S.Right, S.Bottom, B.Place.Wrap});
  if (B.Filled) FillRect(Drawer, S.Left, S.Top, S.Right, S.Bottom, B.FillColor);
  const double Bottom = S.Bottom - B.Line;
  // A line and padding wider than the box leave its text a twip at its right side, inside it, as in a
  // cell (they put it past the box, over the text beside it).
  const double Left = std::max(S.Left, std::min(S.Left + B.Line + B.PadLeft, S.Right - 1));
  const TRect Inner{static_cast<int>(std::lround(Left)), Rc.Top, static_cast<int>(std::lround(S.Right - B.Line - B.PadRight)),
                    static_cast<int>(std::floor(Bottom))};
  const int Width = std::max(1, Inner.Right - Inner.Left);
  double Y = S.Top + B.Line + B.PadTop;
  for (size_t PI = First; PI < Paras.size() && Paras[PI].Format().Box == Paras[First].Format().Box; ++PI) {
    const TParagraph& P = Paras[PI];
    const TRichParaFormat& F = P.Format();
    if (!F.Cells.empty()) {
      TRowLayout(Doc, Cache, TRect{Inner.Left, Inner.Top, Inner.Left + Width, Inner.Bottom}, &Drawer, Starts)
          .LayOut(PI, 0, Starts[PI] + static_cast<int>(P.Text.size()), Y, false, nullptr);
      continue;
    }
    const int End = static_cast<int>(P.Text.size());
    TRichLevels* Levels = ParagraphLevels(Cache, static_cast<int>(PI), P);
    const auto [Chain, FirstLine] = ParagraphLines(Cache, static_cast<int>(PI), P, 0, End, Width);
    Y += Before(F);
    SetFrame(Drawer, Rc, Y);
    for (size_t K = FirstLine;; ++K) {
      if (K >= Chain->Lines.size() && !Chain->Done) BreakLines(Doc, P, End, Width, *Chain, K + 1, Levels);
      if (K >= Chain->Lines.size()) break;
      const TRichLine& Line = Chain->Lines[K];  // until the chain is broken further
      const auto [H, Base] = LineBox(Line, F);
      if (Y + H > Bottom + 0.01) break;
      // Its own format passed: letters wider than the box's room are cut at its sides, as in a
      // cell, not drawn over the text beside the box.
      DrawLine(Drawer, P, Line, Inner.Left, Width, Y, Y + H, Y + Base, Levels, &F);
      Y += H;
    }
    Y += After(F);
  }
  if (B.Line) {
    const TRichBorder Line{B.Line, B.LineColor, TRichBorderStyle::Single};
    DrawBorder(Drawer, Line, S.Left, S.Top, S.Right, S.Top + B.Line, true);
    DrawBorder(Drawer, Line, S.Left, S.Bottom - B.Line, S.Right, S.Bottom, true);
    DrawBorder(Drawer, Line, S.Left, S.Top, S.Left + B.Line, S.Bottom, false);
    DrawBorder(Drawer, Line, S.Right - B.Line, S.Top, S.Right, S.Bottom, false);
  }
}
}  // namespace RichLayout
