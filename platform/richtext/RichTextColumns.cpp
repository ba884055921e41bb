// Sections of several columns: a range laid out into a rectangle goes down a section's columns, each
// as wide as the rectangle less the space between them allows, one section's text below the one's
// before it. A section that a section starting no page follows is balanced on the page where it ends
// (its columns as short as hold its text), as LibreOffice lays it out; the document's last section
// and one before a page break fill their columns one after another. A column break starts the next
// column (in one column, the next page).
#include <algorithm>
#include <cmath>

#include "platform/richtext/RichTextLayoutImpl.h"

using namespace RichLayout;

int TRichTextDocument::LayOut(int First, int Last, const TRect& Rc, TLineDrawer* Drawer, int* UsedBottom) {
  TRichLayoutCache& Cache = *FLayouts;
  const std::vector<TParagraph>& Paras = FParas;
  if (Cache.Columned < 0) {
    // Each paragraph's section end and next column break, from the end (text boxes' paragraphs go
    // with the paragraph they are anchored in).
    const size_t N = Paras.size();
    Cache.ColumnsEnd.assign(N, static_cast<int>(N));
    Cache.ColumnBreak.assign(N, static_cast<int>(N));
    Cache.Columned = 0;
    for (size_t K = N; K-- > 0;) {
      const TRichParaFormat& F = Paras[K].Format();
      Cache.Columned |= F.Columns > 1 || F.ColumnBreakBefore;
      size_t Next = K + 1;
      while (Next < N && Paras[Next].Format().Box) ++Next;
      if (Next >= N) continue;
      const TRichParaFormat& G = Paras[Next].Format();
      const bool Same = SameColumns(F, G);
      Cache.ColumnsEnd[K] = Same ? Cache.ColumnsEnd[Next] : static_cast<int>(Next);
      Cache.ColumnBreak[K] = !Same ? static_cast<int>(N) : G.ColumnBreakBefore ? static_cast<int>(Next)
                                                                                 : Cache.ColumnBreak[Next];
    }
    for (size_t K = 1; K < N; ++K)
      if (Paras[K].Format().Box)
        Cache.ColumnsEnd[K] = Cache.ColumnsEnd[K - 1], Cache.ColumnBreak[K] = Cache.ColumnBreak[K - 1];
  }
  if (!Cache.Columned) return LayOutPass(*this, First, Last, Rc, Drawer, UsedBottom, true);

  BuildStarts();
  const int Length = LengthNoLock();
  // The first character of paragraph K (the text's end past the last).
  auto StartOf = [&](int K) { return K < static_cast<int>(Paras.size()) ? FStarts[static_cast<size_t>(K)] : Length; };
  int Used = Rc.Top;
  double Y = Rc.Top;
  bool Placed = false;  // something is laid out on the page above what comes
  auto Done = [&](int Next) {
    if (UsedBottom) *UsedBottom = Used;
    return Next;
  };
  for (int At = First;;) {
    const auto [PI, Offset] = Locate(At);
    // A range starting inside a text box's paragraphs is laid out in its anchor's columns.
    size_t Anchor = static_cast<size_t>(PI);
    while (Anchor > 0 && Paras[Anchor].Format().Box) --Anchor;
    const TRichParaFormat& F = Paras[Anchor].Format();
    // A page break, a section that starts a page, a column break in one column: the next rectangle's,
    // unless this one holds nothing yet.
    if (Placed && Offset == 0 && Anchor == static_cast<size_t>(PI) &&
        (F.PageBreakBefore || (F.ColumnBreakBefore && F.Columns <= 1)))
      return Done(At);
    const int End = Cache.ColumnsEnd[static_cast<size_t>(PI)];
    const int BlockLast = End < static_cast<int>(Paras.size()) ? std::min(Last, StartOf(End) - 1) : Last;
    const int Top = static_cast<int>(std::lround(Y));
    // A pass of [From, To] into a rectangle: what it placed counts. What follows the section goes below
    // the space after its last paragraph, not that of one ending another column, as LibreOffice lays
    // it out.
    double Bottom = Y;
    int Lowest = Top;
    auto Pass = [&](int From, int To, const TRect& R, TLineDrawer* D, bool Column) {
      int U = R.Top;
      double EndY = R.Top;
      const int Next = LayOutPass(*this, From, To, R, D, &U, !Placed, &EndY, Column);
      if (Next > From) Lowest = std::max(Lowest, U), Bottom = std::max(Bottom, Next >= StartOf(End) ? EndY : U);
      return Next;
    };
    int Next;
    if (F.Columns <= 1) {
      Next = Pass(At, BlockLast, TRect{Rc.Left, Top, Rc.Right, Rc.Bottom}, Drawer, false);
    } else {
      // Each column at least half an inch wide inside the rectangle (an equal share of a narrower
      // one), as word processors keep them: a rectangle too narrow for the columns and the space
      // between them narrows the space (they were laid out past its right side; columns a twip wide
      // had every letter cut away), or takes fewer columns than it has twips.
      const int Room = Rc.Right - Rc.Left;
      const int Count = std::clamp(F.Columns, 1, std::max(1, Room));
      const int Least = std::min(720, Room / Count);
      const int Space = Count > 1 ? std::min(F.ColumnSpace, (Room - Count * Least) / (Count - 1)) : 0;
      const double Width = std::max(1.0, (Room - (Count - 1.0) * Space) / Count);
      // Every column the same whole twips wide: a line breaks alike in each, so a row or paragraph
      // that goes on in the next column resumes where the one before ended it (a column a twip
      // narrower broke a cell's line a letter earlier, and that letter was drawn in both).
      const int Across = std::max(1, static_cast<int>(std::floor(Width)));
      auto Column = [&](int C, int Height) {
        const int Left = static_cast<int>(std::lround(Rc.Left + C * (Width + Space)));
        return TRect{Left, Top, Left + Across, Top + Height};
      };
      // The columns Height high, each from where the one before ended (or its column break), up to To.
      auto Fill = [&](int Height, int To, TLineDrawer* D) {
        int From = At;
        for (int C = 0; C < Count && From <= To; ++C) {
          const int Break = Cache.ColumnBreak[static_cast<size_t>(Locate(From).first)];
          From = Pass(From, std::min(To, StartOf(Break) - 1), Column(C, Height), D, true);
        }
        return From;
      };
      // Balanced when the section that follows starts no page and the rest of this one fits the page.
      // Whether it does is asked of the section's own end, not of the range's: a page drawn to the
      // character measured last must be laid out as it was measured.
      const int Avail = std::max(0, Rc.Bottom - Top);
      const bool Balance = End < static_cast<int>(Paras.size()) &&
                           !Paras[static_cast<size_t>(End)].Format().PageBreakBefore &&
                           Cache.ColumnBreak[static_cast<size_t>(PI)] >= End;
      const int SectionLast = StartOf(End) - 1;
      int Height = Avail;
      if (Balance && Fill(Avail, SectionLast, nullptr) > SectionLast) {
        int Lo = 0;
        while (Height - Lo > 1) {
          const int Mid = Lo + (Height - Lo) / 2;
          (Fill(Mid, SectionLast, nullptr) > SectionLast ? Height : Lo) = Mid;
        }
      }
      // A range that ends where the columns of the section's whole text stop (a page drawn to the
      // character measured last) is laid out with that text, so that a line that ended before a word
      // too long for it ends so again, not with the piece of the word the range holds.
      int To = BlockLast;
      if (Drawer && BlockLast < SectionLast && Fill(Height, SectionLast, nullptr) == BlockLast + 1) To = SectionLast;
      Bottom = Y, Lowest = Top;
      // A letter or picture wider than its column is cut at the column's sides, as in a cell, not
      // drawn over the next column's text.
      const bool WasIn = Drawer && InColumn(*Drawer, true);
      Next = Fill(Height, To, Drawer);
      if (Drawer) InColumn(*Drawer, WasIn);
      // A line in the space between the columns, down what they hold.
      if (Drawer && F.ColumnLine && Next > At)
        for (int C = 1; C < Count; ++C) {
          const double X = Rc.Left + C * (Width + Space) - Space / 2.0;
          FillRect(*Drawer, X - 5, Top, X + 5, Lowest, 0);
        }
    }
    if (Next > At) Placed = true, Used = std::max(Used, Lowest), Y = Bottom;
    if (Next <= BlockLast || BlockLast >= Last) return Done(Next);
    At = Next;
  }
}
