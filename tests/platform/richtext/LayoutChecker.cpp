// The layout checker (LayoutChecker.h): pages laid out on a call-log device, and what the layout told
// it drew checked against the document's text.
#include "tests/platform/richtext/LayoutChecker.h"

#include <QChar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/graphics/Bidi.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/richtext/RichTextLayoutImpl.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/rtl/Win1252.h"

namespace layoutcheck {
namespace {
// Twips two boxes may share (positions are worked out in doubles, rounded nowhere).
constexpr double Eps = 0.5;

class TPageObserver : public TRichDrawObserver {
public:
  explicit TPageObserver(TPage& Page) : FPage(Page) {}
  void DrawnChar(int Position, double Left, double Top, double Right, double Bottom) override {
    FPage.Chars.push_back({Position, Left, Top, Right, Bottom});
  }
  void DrawnShape(const TRichDrawnShape& Shape) override { FPage.Shapes.push_back(Shape); }

private:
  TPage& FPage;
};

// The faults found, at most Limit told; the rest counted.
class TFaults {
public:
  explicit TFaults(size_t Limit) : FLimit(Limit) {}
  void Add(std::string Fault) {
    if (FList.size() < FLimit) FList.push_back(std::move(Fault));
    else ++FMore;
  }
  std::vector<std::string> Done() {
    if (FMore) FList.push_back("and " + std::to_string(FMore) + " more");
    return std::move(FList);
  }

private:
  size_t FLimit, FMore = 0;
  std::vector<std::string> FList;
};

std::string Num(double V) { return std::to_string(std::lround(V)); }
std::string Box(double L, double T, double R, double B) {
  return "(" + Num(L) + "," + Num(T) + ")-(" + Num(R) + "," + Num(B) + ")";
}

// What the checker knows of each character of the text.
struct TCharInfo {
  enum TKind : uint8_t { None, Glyph, Shape } Kind = None;
  bool Ltr = false;    // of a left-to-right paragraph with no right-to-left text: drawn as written
  bool Rtl = false;    // of a right-to-left paragraph (a cell's too): its lines end at their left
  bool RtlRun = false;  // in a right-to-left run: a mark stands at its letter's left
  bool Clipped = false;  // may be left out when its flow has no room (a box, a row of a fixed height or merged into one)
  bool InCell = false;   // a shape's anchor in a table row (a box's: its paragraph's)
  bool MergedOn = false;  // in a row's cell merged down into the next row's
  int Para = 0;
  int Box = -1;        // the first paragraph of its text box
  int64_t Flow = 0;    // 0: the text outside tables and boxes; a box's; a cell's (negative)
  // The flow whose last characters it is clipped with: its Flow, but inside a nested row of a fixed
  // height, the cell whose own text it is: that row clips each of its cells, and the rows nested in
  // them, at its bottom, not the text after it.
  int64_t ClipFlow = 0;
};

struct TText {
  std::vector<bool> BoxDrawn;  // by paragraph: the text box whose paragraphs start there stands on a page
  std::vector<bool> BoxInFixedRow;  // likewise: it is anchored in a row of a fixed height or merged into one
  std::u16string Flat;  // the document's text, marks included
  // By position: the space before the cell paragraph (at any depth) whose first character it is.
  std::vector<double> SpaceAbove;
  // By position: the space after a table cell's last paragraph at the cell's last character.
  std::vector<double> SpaceBelow;
  // By position: what the empty cells of the row nested in a cell that starts there need below its
  // top (the space before each and its one line, which take their room though they draw nothing).
  std::vector<double> NestedEmpty;
  // By paragraph: how far left and right of the page's left edge a row's cells reach.
  std::vector<std::pair<int, int>> Reach;
  // By paragraph: a row of no height of its own, each of its cells merged into the next row, which
  // starts at its top (what the row holds may stand lower: the merges' text, centred or at their
  // bottom, and text past its cells).
  std::vector<bool> MergedWhole;
  std::vector<TCharInfo> Info;
  std::vector<int> Starts;
  std::vector<int> AnchorOf;  // by paragraph: the paragraph it is anchored in (a box's), or itself
  // By paragraph: its section's columns, and which run of paragraphs in the same columns it is in
  // (counted along the text), as a page shows them one below the other.
  struct TColumns {
    int Count = 1, Space = 0, Band = 0;
  };
  std::vector<TColumns> Columns;
  std::map<int, TRichWrap> BoxWraps;  // by the box's first paragraph
  std::map<int, const TRichPicture*> Floating;  // by the object character's position
};

// Whether cells hold a row of a fixed height at any depth of the tables nested in them.
bool FixedNested(const std::vector<TRichCell>& Cells) {
  for (const TRichCell& C : Cells)
    for (const TRichNestedRow& N : C.Nested)
      if (N.RowHeight < 0 || FixedNested(N.Cells)) return true;
  return false;
}

bool Fixed(const TRichParaFormat& F) { return F.RowHeight < 0 || FixedNested(F.Cells); }

// The paragraph after Para, past the text boxes' paragraphs anchored between (none are passed after a
// box's own paragraph): the row below a row, as the layout joins them.
size_t RowBelow(const TRichTextDocument& Doc, size_t Para) {
  const auto& Paras = Doc.Paragraphs();
  size_t Next = Para + 1;
  while (Next < Paras.size() && Paras[Next].Format().Box && !Paras[Para].Format().Box) ++Next;
  return Next;
}

// The row that every cell of the row of paragraph Para goes on merged into (Para has no height of its
// own, the next starting at its top); none (SIZE_MAX) when one of them ends there.
size_t MergedInto(const TRichTextDocument& Doc, size_t Para) {
  const auto& Paras = Doc.Paragraphs();
  const TRichParaFormat& F = Paras[Para].Format();
  const size_t Next = RowBelow(Doc, Para);
  if (F.Cells.empty() || Next >= Paras.size()) return SIZE_MAX;
  const std::vector<TRichCell>& Below = Paras[Next].Format().Cells;
  for (const TRichCell& C : F.Cells)
    if (C.MergeDown == 0 || std::none_of(Below.begin(), Below.end(), [&](const TRichCell& B) {
          return B.MergeDown == 2 && B.Right == C.Right;
        }))
      return SIZE_MAX;
  return Next;
}

// Whether the row of paragraph Para goes whole: of a fixed height, or of no height of its own (each
// of its cells merged into the next row) above a row that goes whole, so that the band moves as one.
bool GoesWhole(const TRichTextDocument& Doc, size_t Para) {
  for (; Para != SIZE_MAX; Para = MergedInto(Doc, Para)) {
    const TRichParaFormat& F = Doc.Paragraphs()[Para].Format();
    if (Fixed(F)) return true;
    if (F.RowHeight > 0) return false;
  }
  return false;
}

// The height a row starting at paragraph Para needs there: its own (least or fixed), or, for a row of
// no height of its own, the next row's, which starts at its top.
double StartHeight(const TRichTextDocument& Doc, size_t Para) {
  double Need = 0;
  for (; Para != SIZE_MAX; Para = MergedInto(Doc, Para)) {
    const int Height = Doc.Paragraphs()[Para].Format().RowHeight;
    Need = std::max(Need, std::abs(static_cast<double>(Height)));
    if (Height != 0) break;
  }
  return Need;
}

// The space before each paragraph of a cell's text [From, To) of a row's Text, at its first character
// in Above (from Offset), whether each character's paragraph reads from the right (Rtl, by its
// place in Text, as the layout takes a cell paragraph's direction); and so in the cells of the rows
// nested in it. Inside a nested row of a fixed height (Fixed), the flow each character is clipped
// with (Clips, by its place in Text): its own cell, keyed by the cell's start and depth apart from
// the flows of rows (negative) and boxes (positive).
void CellSpaceAbove(const TRichTextDocument& Doc, const TRichTextDocument::TParagraph& P, int From, int To, const TRichCell& Def,
                    size_t Offset, std::vector<double>& Above, std::vector<double>& Empty, std::vector<bool>& Rtl,
                    std::vector<int64_t>& Clips, bool Fixed, int Depth) {
  const int64_t Clip = INT64_MIN / 2 + (static_cast<int64_t>(Offset) + From) * 64 + Depth;
  const std::u16string& Text = P.Text;
  int Break = 0;
  size_t Next = 0;  // the first nested row not passed
  for (int At = From; At < To;) {
    const size_t Para = static_cast<size_t>(
        std::lower_bound(Def.ParagraphEnds.begin(), Def.ParagraphEnds.end(), Break) - Def.ParagraphEnds.begin());
    while (Next < Def.Nested.size() && Def.Nested[Next].FirstBreak < Break) ++Next;
    if (Depth < 64 && Next < Def.Nested.size() && Def.Nested[Next].FirstBreak == Break &&
        Def.Nested[Next].EndBreak >= Break) {
      const TRichNestedRow& N = Def.Nested[Next++];
      int End = At;
      for (int Count = Break; End < To; ++End)
        if (Text[static_cast<size_t>(End)] == u'\v' && Count++ == N.EndBreak) break;
      const auto Cells = RichLayout::CellTexts(Text, At, End, RichNestedCellMark, N.Cells);
      for (size_t C = 0; C < Cells.size() && C < N.Cells.size(); ++C) {
        CellSpaceAbove(Doc, P, Cells[C].first, Cells[C].second, N.Cells[C], Offset, Above, Empty, Rtl, Clips,
                       Fixed || N.RowHeight < 0, Depth + 1);
        if (Cells[C].first != Cells[C].second) continue;
        const std::vector<TRichLine> Lines = RichLayout::BreakLines(Doc, P, Cells[C].first, Cells[C].second, 1, nullptr, P.Format());
        if (Lines.empty()) continue;
        const double Before = N.Cells[C].Paras.empty() ? 0 : std::max(0, N.Cells[C].Paras.front().Before);
        double& Need = Empty[Offset + static_cast<size_t>(At)];
        Need = std::max(Need, Before + RichLayout::LineBox(Lines.front(), P.Format()).first);
      }
      Break = N.EndBreak + 1;
      At = End + 1;
      continue;
    }
    if (Para < Def.Paras.size()) Above[Offset + static_cast<size_t>(At)] = std::max(0, Def.Paras[Para].Before);
    const bool RightToLeft = Para < Def.Paras.size() ? Def.Paras[Para].RightToLeft : P.Format().RightToLeft;
    // On to the next paragraph's first character, or the next nested row's.
    while (At < To) {
      Rtl[static_cast<size_t>(At)] = RightToLeft;
      if (Fixed) Clips[static_cast<size_t>(At)] = Clip;
      const bool Ends = Text[static_cast<size_t>(At++)] == u'\v' &&
                        std::binary_search(Def.ParagraphEnds.begin(), Def.ParagraphEnds.end(), Break++);
      if (Ends || (Next < Def.Nested.size() && Def.Nested[Next].FirstBreak == Break)) break;
    }
  }
}

TText ReadText(const TRichTextDocument& Doc) {
  TText T;
  const auto& Paras = Doc.Paragraphs();
  // Rows whose cells may be clipped: of a fixed height, or with a cell merged down into the next row
  // when that one may be (a merge that ends in a row of a fixed height is clipped to its rows).
  std::vector<bool> MayClip(Paras.size() + 1);
  for (size_t PI = Paras.size(); PI-- > 0;) {
    const TRichParaFormat& F = Paras[PI].Format();
    size_t Next = PI + 1;
    while (Next < Paras.size() && Paras[Next].Format().Box && !F.Box) ++Next;
    const bool MergedBelow =
        Next < Paras.size() && MayClip[Next] && std::any_of(Paras[Next].Format().Cells.begin(), Paras[Next].Format().Cells.end(),
                                                           [](const TRichCell& C) { return C.MergeDown == 2; });
    MayClip[PI] = !F.Cells.empty() && (Fixed(F) || MergedBelow);
  }
  int Box = -1;
  const TRichParaFormat* Section = nullptr;  // the last paragraph outside boxes
  for (size_t PI = 0; PI < Paras.size(); ++PI) {
    const auto& P = Paras[PI];
    const TRichParaFormat& F = P.Format();
    const int Start = static_cast<int>(T.Flat.size());
    T.Starts.push_back(Start);
    TText::TColumns Columns = T.Columns.empty() ? TText::TColumns{} : T.Columns.back();
    if (!F.Box) {
      if (Section && (F.SectionBefore || F.Columns != Section->Columns || F.ColumnSpace != Section->ColumnSpace))
        ++Columns.Band;
      Columns.Count = F.Columns, Columns.Space = F.ColumnSpace;
      Section = &F;
    }
    T.Columns.push_back(Columns);
    if (!F.Box) Box = -1;
    else if (PI == 0 || !(Paras[PI - 1].Format().Box == F.Box)) Box = static_cast<int>(PI), T.BoxWraps[Box] = F.Box->Place.Wrap;
    const bool Row = !F.Cells.empty();
    // A row's cells reach their last edge less the gap; a nested row's, from its cell's left.
    int Reach = 0;
    const int ReachLeft = Row ? std::min(0, F.RowLeft - F.CellGap) : 0;
    for (const TRichCell& C : F.Cells) {
      Reach = std::max(Reach, C.Right - F.CellGap);
      for (const TRichNestedRow& N : C.Nested)
        for (const TRichCell& D : N.Cells) Reach = std::max(Reach, C.Right + D.Right);
    }
    T.Reach.push_back({ReachLeft, Reach});
    T.MergedWhole.push_back(MergedInto(Doc, PI) != SIZE_MAX);
    // A cell's paragraph may read from the right in a row that does not, and so may a nested cell's.
    auto RightToLeftCell = [](const TRichCell& C, auto& Self) -> bool {
      return std::any_of(C.Paras.begin(), C.Paras.end(), [](const TRichCell::TPara& Para) { return Para.RightToLeft; }) ||
             std::any_of(C.Nested.begin(), C.Nested.end(), [&](const TRichNestedRow& N) {
               return std::any_of(N.Cells.begin(), N.Cells.end(), [&](const TRichCell& D) { return Self(D, Self); });
             });
    };
    const bool Ltr = !F.RightToLeft && !F.RowRightToLeft && !Bidi::HasRightToLeft(P.Text) &&
                     std::none_of(F.Cells.begin(), F.Cells.end(), [&](const TRichCell& C) { return RightToLeftCell(C, RightToLeftCell); });
    int64_t Segment = -1 - Start;
    // A box's paragraphs are anchored in the paragraph before the first of them.
    size_t Anchor = PI;
    while (Anchor > 0 && Paras[Anchor].Format().Box) --Anchor;
    const bool AnchorInRow = !Paras[Anchor].Format().Cells.empty();
    T.AnchorOf.push_back(static_cast<int>(Anchor));
    T.BoxInFixedRow.push_back(Box == static_cast<int>(PI) && AnchorInRow && MayClip[Anchor]);
    const std::vector<uint8_t> Levels = Ltr || Row ? std::vector<uint8_t>{} : Bidi::TextLevels(P.Text, F.RightToLeft);
    size_t Run = 0;
    int RunEnd = P.Runs.empty() ? 0 : P.Runs[0].Length;
    for (size_t K = 0; K < P.Text.size(); ++K) {
      while (Run + 1 < P.Runs.size() && static_cast<int>(K) >= RunEnd) RunEnd += P.Runs[++Run].Length;
      const char16_t C = P.Text[K];
      TCharInfo I;
      I.Para = static_cast<int>(PI);
      I.Box = Box;
      I.Ltr = Ltr;
      I.Rtl = F.RightToLeft && !Row;
      I.RtlRun = K < Levels.size() && Levels[K] % 2 != 0;
      I.Flow = I.ClipFlow = Row ? Segment : Box >= 0 ? 1 + Box : 0;
      I.Clipped = Box >= 0 || MayClip[PI];
      I.InCell = Box >= 0 ? AnchorInRow : Row;
      if (C == RichCellMark || C == RichNestedCellMark) Segment = -2 - Start - static_cast<int64_t>(K);
      if (C >= 0x20) {
        I.Kind = TCharInfo::Glyph;
        if (C == RichObjectChar && !P.Runs.empty())
          if (const TRichPicture* Picture = Doc.PictureOf(Doc.FormatAt(P.Runs[Run].Format)); Picture && Picture->Floating) {
            I.Kind = TCharInfo::Shape;
            T.Floating[Start + static_cast<int>(K)] = Picture;
          }
      }
      T.Info.push_back(I);
    }
    T.SpaceAbove.resize(T.Flat.size() + P.Text.size() + 1);
    T.SpaceBelow.resize(T.Flat.size() + P.Text.size() + 1);
    T.NestedEmpty.resize(T.Flat.size() + P.Text.size() + 1);
    std::vector<bool> CellRtl(P.Text.size() + 1);
    std::vector<int64_t> CellClips(P.Text.size() + 1);
    const size_t Below = RowBelow(Doc, PI);
    // Each cell's text as the layout parts the cells (the text past the last mark, of cells past the
    // definition too, the last cell's, laid out in its paragraphs' formats).
    const auto Texts = Row ? RichLayout::CellTexts(P.Text, 0, static_cast<int>(P.Text.size()), RichCellMark, F.Cells)
                           : std::vector<std::pair<int, int>>{};
    for (size_t Cell = 0; Cell < Texts.size() && Cell < F.Cells.size(); ++Cell) {
      CellSpaceAbove(Doc, P, Texts[Cell].first, Texts[Cell].second, F.Cells[Cell], T.Flat.size(), T.SpaceAbove,
                     T.NestedEmpty, CellRtl, CellClips, false, 1);
      const TRichCell& Def = F.Cells[Cell];
      const size_t Last = Def.ParagraphEnds.size();  // the cell's last paragraph
      if (Texts[Cell].first < Texts[Cell].second && Last < Def.Paras.size() &&
          P.Text[static_cast<size_t>(Texts[Cell].second) - 1] != u'\v')
        T.SpaceBelow[T.Flat.size() + static_cast<size_t>(Texts[Cell].second) - 1] = std::max(0, Def.Paras[Last].After);
    }
    // The text of a cell merged down into the next row's.
    for (size_t Cell = 0; Cell < Texts.size() && Cell < F.Cells.size(); ++Cell) {
      const TRichCell& Def = F.Cells[Cell];
      if (Def.MergeDown == 1 && Below < Paras.size() &&
          std::any_of(Paras[Below].Format().Cells.begin(), Paras[Below].Format().Cells.end(),
                      [&](const TRichCell& B) { return B.MergeDown == 2 && B.Right == Def.Right; }))
        for (int K = Texts[Cell].first; K < Texts[Cell].second; ++K) T.Info[static_cast<size_t>(Start + K)].MergedOn = true;
    }
    for (size_t K = 0; Row && K < P.Text.size(); ++K) {
      TCharInfo& I = T.Info[static_cast<size_t>(Start) + K];
      I.Rtl = CellRtl[K];
      if (CellClips[K] != 0) I.ClipFlow = CellClips[K];
    }
    // A row's runs read in their cell paragraphs' directions: each line of a cell's text (a mark takes
    // its letter's level, on the same line) in its paragraph's.
    for (size_t K = 0; Row && !Ltr && K < P.Text.size();) {
      size_t End = K;
      while (End < P.Text.size() && P.Text[End] != u'\v' && P.Text[End] != RichCellMark && P.Text[End] != RichNestedCellMark)
        ++End;
      const std::vector<uint8_t> Run = Bidi::TextLevels(std::u16string_view(P.Text).substr(K, End - K), CellRtl[K]);
      for (size_t J = 0; J < Run.size(); ++J) T.Info[static_cast<size_t>(Start) + K + J].RtlRun = Run[J] % 2 != 0;
      K = End + 1;
    }
    T.Flat += P.Text;
    if (PI + 1 < Paras.size()) {
      T.Flat += u'\r';
      TCharInfo Mark;
      Mark.Para = static_cast<int>(PI);
      T.Info.push_back(Mark);
    }
  }
  return T;
}

// A few characters of the text from Position, as UTF-8, for a fault's words.
std::string Quote(const TText& T, int Position, int Count = 1) {
  std::u16string S = T.Flat.substr(static_cast<size_t>(Position), static_cast<size_t>(std::min(Count, 24)));
  for (char16_t& C : S)
    if (C < 0x20) C = u' ';
  return "\"" + Utf16ToUtf8(S) + (Count > 24 ? "...\"" : "\"");
}
std::string At(const TText& T, int Position) {
  return "character " + std::to_string(Position) + " " + Quote(T, Position) + " (paragraph " +
         std::to_string(T.Info[static_cast<size_t>(Position)].Para) + ")";
}

// A mark or the second half of a surrogate pair: part of the letter before it.
bool JoinsLetter(char16_t C) { return QChar::isMark(C) || QChar::isLowSurrogate(C); }

// Ink: a character that shows something, in a box of some size.
bool Inked(const TText& T, const TDrawnChar& C) {
  const char16_t Ch = T.Flat[static_cast<size_t>(C.Position)];
  return C.Right - C.Left > Eps && C.Bottom - C.Top > Eps && !QChar(Ch).isSpace();
}

bool Overlap(double L1, double T1, double R1, double B1, double L2, double T2, double R2, double B2) {
  return std::min(R1, R2) - std::max(L1, L2) > Eps && std::min(B1, B2) - std::max(T1, T2) > Eps;
}

// Where a character was first drawn.
struct TWhere {
  int Page = -1;
  const TDrawnChar* Char = nullptr;
};

// The first character pages asked from a position must draw: the position, or past its table's
// rows when it is inside them. The rows go on from the last place of their own at or before the
// position, which leaves out the lines above it of cells that come later in the text (beside a
// cell merged down).
int FirstAsked(const TRichTextDocument& Doc, const TText& T, const TLaidOut& Laid) {
  const int From = std::clamp(Laid.From, 0, static_cast<int>(T.Info.size()));
  if (From == static_cast<int>(T.Info.size())) return From;
  const auto& Paras = Doc.Paragraphs();
  size_t Q = static_cast<size_t>(T.Info[static_cast<size_t>(From)].Para);
  // A cell's text boxes stand between its row and the next: a position in them with rows after is
  // inside the rows.
  bool InRows = !Paras[Q].Format().Cells.empty();
  if (!InRows && Paras[Q].Format().Box && !Paras[static_cast<size_t>(T.AnchorOf[Q])].Format().Cells.empty()) {
    size_t Next = Q + 1;
    while (Next < Paras.size() && Paras[Next].Format().Box) ++Next;
    InRows = Next < Paras.size() && !Paras[Next].Format().Cells.empty();
  }
  if (From == 0 || !InRows) return From;
  while (Q + 1 < Paras.size() && (!Paras[Q + 1].Format().Cells.empty() || Paras[Q + 1].Format().Box)) ++Q;
  return T.Starts[Q] + static_cast<int>(Paras[Q].Text.size());
}

void CheckCounts(TText& T, const TLaidOut& Laid, int Asked, std::vector<TWhere>& Where, TFaults& Faults) {
  const int Length = static_cast<int>(T.Flat.size());
  std::vector<uint8_t> Count(T.Flat.size());
  std::map<int, int> Shapes, Boxes;
  for (size_t PageNo = 0; PageNo < Laid.Pages.size(); ++PageNo) {
    const TPage& Page = Laid.Pages[PageNo];
    for (const TDrawnChar& C : Page.Chars) {
      if (C.Position < 0 || C.Position >= Length) {
        Faults.Add("page " + std::to_string(PageNo + 1) + " draws character " + std::to_string(C.Position) +
                   ", past the text");
        continue;
      }
      const size_t P = static_cast<size_t>(C.Position);
      if (Count[P] == 0) Where[P] = {static_cast<int>(PageNo), &C};
      if (Count[P] < 255) ++Count[P];
    }
    for (const TRichDrawnShape& S : Page.Shapes) ++(S.TextBox ? Boxes : Shapes)[S.Anchor];
  }
  for (int P = 0; P < Length; ++P)
    if (T.Info[static_cast<size_t>(P)].Kind == TCharInfo::Glyph && Count[static_cast<size_t>(P)] > 1)
      Faults.Add(At(T, P) + " is drawn " + std::to_string(Count[static_cast<size_t>(P)]) + " times");
  for (const auto& [Position, Picture] : T.Floating) {
    const int N = Shapes.contains(Position) ? Shapes[Position] : 0;
    // One in a row of a fixed height may be past the height it is fixed at; one before the position
    // the pages were asked from is not asked for.
    if (N == 0 && Position < Asked) continue;
    if (N != 1 && !(N == 0 && T.Info[static_cast<size_t>(Position)].Clipped && T.Info[static_cast<size_t>(Position)].Box < 0))
      Faults.Add("the picture placed at " + At(T, Position) + " is drawn " + std::to_string(N) + " times");
  }
  // A box whose top is below its page's bottom stands on no page: the lines it had no room for
  // there are lost, not clipped (those are the lines past its own height, or past the bottom of a
  // page it stands on).
  for (const TPage& Page : Laid.Pages)
    for (const TRichDrawnShape& S : Page.Shapes)
      if (S.TextBox && S.Top < Page.Rc.Bottom - Eps)
        for (const auto& [Para, Wrap] : T.BoxWraps)
          if (T.Starts[static_cast<size_t>(Para)] == S.Anchor) T.BoxDrawn[static_cast<size_t>(Para)] = true;
  for (const auto& Entry : T.BoxWraps) {
    const int Para = Entry.first;
    const int Start = T.Starts[static_cast<size_t>(Para)];
    const int N = Boxes.contains(Start) ? Boxes[Start] : 0;
    if (N > 1 || (N == 0 && std::any_of(Where.begin() + Start, Where.end(), [&](const TWhere& W) {
                    return W.Char && T.Info[static_cast<size_t>(W.Char->Position)].Box == Para;
                  })))
      Faults.Add("the text box of paragraph " + std::to_string(Para) + " is drawn " + std::to_string(N) + " times");
  }
}

// A picture placed on its own stands on the page of its anchor's line, as the layout draws it with that
// line (in a cell too, where the lines of its paragraph down to its anchor's go with it): the page of
// the character drawn nearest before its anchor or after it on that line. Pages drawn short may
// part a line: there it stands on a page between them.
void CheckShapePages(const TText& T, const TLaidOut& Laid, int Asked, const std::vector<TWhere>& Where, TFaults& Faults) {
  const int Length = static_cast<int>(T.Flat.size());
  for (size_t PageNo = 0; PageNo < Laid.Pages.size(); ++PageNo)
    for (const TRichDrawnShape& S : Laid.Pages[PageNo].Shapes) {
      if (S.TextBox || S.Anchor < Asked || S.Anchor >= Length) continue;
      const int64_t Flow = T.Info[static_cast<size_t>(S.Anchor)].Flow;
      // The page of the nearest character drawn on the anchor's line on one side (-1: none there).
      auto Near = [&](int Step) {
        for (int P = S.Anchor + Step; P >= 0 && P < Length; P += Step) {
          const char16_t C = T.Flat[static_cast<size_t>(P)];
          const TCharInfo& I = T.Info[static_cast<size_t>(P)];
          if (I.Flow != Flow || C == u'\r' || C == u'\v' || C == RichCellMark || C == RichNestedCellMark) return -1;
          if (I.Kind == TCharInfo::Glyph) return Where[static_cast<size_t>(P)].Char ? Where[static_cast<size_t>(P)].Page : -1;
        }
        return -1;
      };
      const int Before = Near(-1), After = Near(1), Page = static_cast<int>(PageNo);
      if (Before < 0 && After < 0) continue;
      const bool Apart = Laid.Short ? (Before >= 0 && Page < Before) || (After >= 0 && Page > After)
                                    : Page != Before && Page != After;
      if (Apart)
        Faults.Add("the picture placed at " + At(T, S.Anchor) + " is drawn on page " + std::to_string(Page + 1) +
                   ", its anchor's line on page " + std::to_string((After >= 0 ? After : Before) + 1));
    }
}

// Characters a box or a row of a fixed height had no room for are left out, each flow's last ones:
// not drawn themselves, no character of its flow after them is (ClipFlow: a nested row of a fixed
// height clips its cells' text, not the text of its cell after it).
void ForgiveClipped(const TText& T, const std::vector<TWhere>& Where, std::vector<bool>& Forgiven) {
  std::unordered_map<int64_t, int> LastDrawn;
  for (size_t P = 0; P < T.Info.size(); ++P)
    if (T.Info[P].Clipped && Where[P].Char) LastDrawn[T.Info[P].ClipFlow] = static_cast<int>(P);
  for (size_t P = 0; P < T.Info.size(); ++P) {
    const TCharInfo& I = T.Info[P];
    if (!I.Clipped || Where[P].Char || I.Kind != TCharInfo::Glyph) continue;
    // A box's lines are left out only of a box drawn, but for a box a row of a fixed height had no
    // room for.
    if (I.Box >= 0 && !T.BoxDrawn[static_cast<size_t>(I.Box)] && !T.BoxInFixedRow[static_cast<size_t>(I.Box)]) continue;
    const auto It = LastDrawn.find(I.ClipFlow);
    Forgiven[P] = It == LastDrawn.end() || It->second < static_cast<int>(P);
  }
}

// By paragraph: the text boxes (their first paragraphs) that pages asked from a position leave to
// the pages before it. A box goes with its anchor's line, so one anchored before the position stands
// on a page before it (as word processors draw it there), though its text comes after, even where
// the position is inside that text; but one anchored at its paragraph's end is drawn by a page from
// inside its boxes' text, as a page going on there when the one before ended inside it.
std::vector<bool> BoxesBefore(const TRichTextDocument& Doc, const TText& T, int From) {
  const auto& Paras = Doc.Paragraphs();
  std::vector<bool> Before(Paras.size());
  for (const auto& Entry : T.BoxWraps) {
    const size_t Box = static_cast<size_t>(Entry.first);
    const size_t Anchor = static_cast<size_t>(T.AnchorOf[Box]);
    if (Paras[Anchor].Format().Box) continue;
    const int Size = static_cast<int>(Paras[Anchor].Text.size());
    const int Offset = std::clamp(Paras[Box].Format().Box->Anchor, 0, Size);
    Before[Box] = T.Starts[Anchor] + Offset < From && (Offset < Size || !Paras[Anchor].Format().Cells.empty());
  }
  return Before;
}

// Characters not drawn (but those clipped), consecutive ones told as one stretch.
void CheckLost(const TText& T, int Asked, const std::vector<bool>& BoxesBefore, const std::vector<TWhere>& Where,
               TFaults& Faults) {
  std::vector<bool> Forgiven(T.Info.size());
  ForgiveClipped(T, Where, Forgiven);
  for (int P = 0; P < Asked; ++P) Forgiven[static_cast<size_t>(P)] = true;
  for (size_t P = 0; P < T.Info.size(); ++P)
    if (T.Info[P].Box >= 0 && BoxesBefore[static_cast<size_t>(T.Info[P].Box)]) Forgiven[P] = true;
  auto Lost = [&](size_t P) {
    return T.Info[P].Kind == TCharInfo::Glyph && !Where[P].Char && !Forgiven[P];
  };
  const size_t Length = T.Info.size();
  for (size_t P = 0; P < Length;) {
    if (!Lost(P)) {
      ++P;
      continue;
    }
    size_t Q = P;
    while (Q < Length && (Lost(Q) || (T.Info[Q].Kind != TCharInfo::Glyph && !Where[Q].Char))) ++Q;
    while (Q > P + 1 && !Lost(Q - 1)) --Q;
    Faults.Add("characters " + std::to_string(P) + " to " + std::to_string(Q - 1) + " " +
               Quote(T, static_cast<int>(P), static_cast<int>(Q - P)) + " (paragraph " + std::to_string(T.Info[P].Para) +
               ") are not drawn");
    P = Q;
  }
}

// A section's columns on a page as the layout lays them out: a page too narrow for them and the
// space between them has that space narrowed, each column keeping half an inch (or an equal share of
// a narrower page), and as many columns as it has twips.
struct TColumnsOnPage {
  int Count;
  double Space, Width;
};
TColumnsOnPage ColumnsOnPage(const TText::TColumns& Columns, const TRect& Rc) {
  const int Room = Rc.Right - Rc.Left;
  const int Count = std::clamp(Columns.Count, 1, std::max(1, Room));
  const int Least = std::min(720, Room / Count);
  const int Space = Count > 1 ? std::min(Columns.Space, (Room - Count * Least) / (Count - 1)) : 0;
  return {Count, static_cast<double>(Space), std::max(1.0, (Room - (Count - 1.0) * Space) / Count)};
}

void CheckPlaces(const TText& T, const TLaidOut& Laid, TFaults& Faults) {
  for (size_t PageNo = 0; PageNo < Laid.Pages.size(); ++PageNo) {
    const TPage& Page = Laid.Pages[PageNo];
    const TRect& Rc = Page.Rc;
    const std::string On = " on page " + std::to_string(PageNo + 1) + " " + Box(Rc.Left, Rc.Top, Rc.Right, Rc.Bottom);
    std::map<int, const TRichDrawnShape*> BoxShapes;
    for (const TRichDrawnShape& S : Page.Shapes) {
      if (S.TextBox)
        for (const auto& [Para, Wrap] : T.BoxWraps)
          if (T.Starts[static_cast<size_t>(Para)] == S.Anchor) BoxShapes[Para] = &S;
      // A shape wider or taller than the page stands at its left or top; one in a cell keeps to its
      // row, which may reach past the page.
      double Left = Rc.Left, Right = Rc.Right;
      if (S.Anchor >= 0 && S.Anchor < static_cast<int>(T.Info.size()) && T.Info[static_cast<size_t>(S.Anchor)].InCell) {
        const int Para = T.AnchorOf[static_cast<size_t>(T.Info[static_cast<size_t>(S.Anchor)].Para)];
        const auto [ReachLeft, ReachRight] = T.Reach[static_cast<size_t>(Para)];
        Left = std::min<double>(Left, Rc.Left + ReachLeft), Right = std::max<double>(Right, Rc.Left + ReachRight);
      }
      const bool Across = S.Left >= Left - Eps && (S.Right <= Right + Eps || S.Left <= Left + Eps);
      const bool Down = S.Top >= Rc.Top - Eps && S.Bottom <= Rc.Bottom + Eps;
      if (!Across || !Down)
        Faults.Add(std::string(S.TextBox ? "the text box at " : "the picture at ") + std::to_string(S.Anchor) + " " +
                   Box(S.Left, S.Top, S.Right, S.Bottom) + " is not inside its page" + On);
      if (S.Bottom > Page.UsedBottom + 1)
        Faults.Add(std::string(S.TextBox ? "the text box at " : "the picture at ") + std::to_string(S.Anchor) +
                   " reaches " + Num(S.Bottom) + ", below the used bottom " + std::to_string(Page.UsedBottom) + On);
    }
    // The inked letters of each line: one alone on its line is one its paragraph's room is narrower
    // than (its indents past the page), placed all the same, with its marks (which the line holds
    // with it, those its face draws beside it too).
    std::map<std::pair<int64_t, double>, int> OnLine;
    for (const TDrawnChar& C : Page.Chars)
      if (C.Position >= 0 && C.Position < static_cast<int>(T.Flat.size()) && Inked(T, C) &&
          !JoinsLetter(T.Flat[static_cast<size_t>(C.Position)]))
        ++OnLine[{T.Info[static_cast<size_t>(C.Position)].Flow, C.Top}];
    for (const TDrawnChar& C : Page.Chars) {
      if (C.Position < 0 || C.Position >= static_cast<int>(T.Flat.size()) || !Inked(T, C)) continue;
      const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
      // A row the document places past the page's right edge goes past it, as word processors draw it.
      const auto [ReachLeft, ReachRight] = T.Reach[static_cast<size_t>(I.Para)];
      double Left = Rc.Left + ReachLeft, Right = std::max<double>(Rc.Right, Rc.Left + ReachRight);
      // In a section of columns, from its column's left (at the furthest, the last column's).
      if (const TColumnsOnPage On = ColumnsOnPage(T.Columns[static_cast<size_t>(I.Para)], Rc); On.Count > 1)
        Right = std::max(Right, Rc.Left + ReachRight + (On.Count - 1.0) * (On.Width + On.Space));
      // A box's text keeps to its box, which a box wider than the page is.
      const auto InBox = I.Box >= 0 ? BoxShapes.find(I.Box) : BoxShapes.end();
      if (InBox != BoxShapes.end()) Left = std::min(Left, InBox->second->Left), Right = std::max(Right, InBox->second->Right);
      const bool Alone = OnLine[{I.Flow, C.Top}] <= 1;
      const bool Across = Alone || (C.Left >= Left - Eps && C.Right <= Right + Eps);
      if (!Across || C.Top < Rc.Top - Eps || C.Bottom > Rc.Bottom + Eps)
        Faults.Add(At(T, C.Position) + " " + Box(C.Left, C.Top, C.Right, C.Bottom) + " is not inside its page" + On);
      else if (C.Bottom > Page.UsedBottom + 1)
        Faults.Add(At(T, C.Position) + " reaches " + Num(C.Bottom) + ", below the used bottom " +
                   std::to_string(Page.UsedBottom) + On);
      if (I.Box >= 0) {
        const auto It = BoxShapes.find(I.Box);
        if (It == BoxShapes.end())
          Faults.Add(At(T, C.Position) + " is drawn on a page without its text box" + On);
        else if (const TRichDrawnShape& S = *It->second;
                 (!Alone && (C.Left < S.Left - Eps || C.Right > S.Right + Eps)) || C.Top < S.Top - Eps ||
                 C.Bottom > S.Bottom + Eps)
          Faults.Add(At(T, C.Position) + " " + Box(C.Left, C.Top, C.Right, C.Bottom) + " is outside its text box " +
                     Box(S.Left, S.Top, S.Right, S.Bottom) + On);
      }
    }
  }
}

// Whether a shape keeps the text out of its place: the text goes beside it, or above and below it.
bool KeepsOut(const TRichWrap& W) { return W.Around(); }

int PageColumn(const TText& T, const TText::TColumns& Columns, const TRect& Rc, const TDrawnChar& C,
               bool LineStart = false);

void CheckCovers(const TText& T, const TLaidOut& Laid, TFaults& Faults) {
  constexpr double Cell = 256;
  for (size_t PageNo = 0; PageNo < Laid.Pages.size(); ++PageNo) {
    const TPage& Page = Laid.Pages[PageNo];
    const std::string On = " on page " + std::to_string(PageNo + 1);
    // The inked characters in a grid of cells, each checked against those before it in its cells.
    std::unordered_map<int64_t, std::vector<const TDrawnChar*>> Grid;
    auto CellsOf = [&](double L, double Tp, double R, double B, auto&& Each) {
      const int64_t X0 = static_cast<int64_t>(std::floor(L / Cell)), X1 = static_cast<int64_t>(std::floor(R / Cell));
      const int64_t Y0 = static_cast<int64_t>(std::floor(Tp / Cell)), Y1 = static_cast<int64_t>(std::floor(B / Cell));
      for (int64_t Y = Y0; Y <= Y1; ++Y)
        for (int64_t X = X0; X <= X1; ++X) Each((Y << 24) ^ X);
    };
    auto BoxKeepsOut = [&](int Box) { return Box >= 0 && KeepsOut(T.BoxWraps.at(Box)); };
    double MinX = HUGE_VAL, MinY = HUGE_VAL, MaxX = -HUGE_VAL, MaxY = -HUGE_VAL;
    for (const TDrawnChar& C : Page.Chars) {
      if (C.Position < 0 || C.Position >= static_cast<int>(T.Flat.size()) || !Inked(T, C)) continue;
      // A character of a page past any sensible size is told as outside it already.
      if (C.Right - C.Left > 1e6 || C.Bottom - C.Top > 1e6) continue;
      MinX = std::min(MinX, C.Left), MinY = std::min(MinY, C.Top), MaxX = std::max(MaxX, C.Right), MaxY = std::max(MaxY, C.Bottom);
      const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
      const TDrawnChar* Hit = nullptr;
      CellsOf(C.Left, C.Top, C.Right, C.Bottom, [&](int64_t Key) {
        std::vector<const TDrawnChar*>& In = Grid[Key];
        for (const TDrawnChar* D : In) {
          if (Hit || D->Position == C.Position || !Overlap(C.Left, C.Top, C.Right, C.Bottom, D->Left, D->Top, D->Right, D->Bottom))
            continue;
          // Text of two boxes, or of a box placed over the text, may lie over other text.
          const int Other = T.Info[static_cast<size_t>(D->Position)].Box;
          if (I.Box != Other && (I.Box < 0 || !BoxKeepsOut(I.Box)) && (Other < 0 || !BoxKeepsOut(Other))) continue;
          if (I.Box != Other && I.Box >= 0 && Other >= 0) continue;
          Hit = D;
        }
        In.push_back(&C);
      });
      if (Hit)
        Faults.Add(At(T, C.Position) + " " + Box(C.Left, C.Top, C.Right, C.Bottom) + " lies over " + At(T, Hit->Position) +
                   " " + Box(Hit->Left, Hit->Top, Hit->Right, Hit->Bottom) + On);
    }
    if (MinX > MaxX) continue;
    // The shapes the text goes around: no character of the text outside boxes under one. One the text
    // goes above and below keeps the page's whole width, or its column's in a section of columns, as
    // the layout lays each column out on its own and keeps a shape no wider than its column (the
    // other columns' text may go beside it).
    for (const TRichDrawnShape& S : Page.Shapes) {
      if (!KeepsOut(S.Wrap)) continue;
      // One in a cell takes its room in the cell: the other cells' text may go beside it.
      const bool Known = S.Anchor >= 0 && S.Anchor < static_cast<int>(T.Info.size());
      const bool InCell = Known && T.Info[static_cast<size_t>(S.Anchor)].InCell;
      const bool Own = S.Wrap.Beside() || InCell;
      double L = Own ? S.Left : MinX, R = Own ? S.Right : MaxX;
      if (!Own && Known) {
        const TText::TColumns& Columns = T.Columns[static_cast<size_t>(T.Info[static_cast<size_t>(S.Anchor)].Para)];
        if (const TColumnsOnPage On = ColumnsOnPage(Columns, Page.Rc); On.Count > 1) {
          const TDrawnChar Middle{-1, S.Left, S.Top, S.Right, S.Bottom};
          const int Column = PageColumn(T, Columns, Page.Rc, Middle);
          L = Page.Rc.Left + static_cast<double>(std::lround(Column * (On.Width + On.Space)));
          R = L + std::max(1.0, std::floor(On.Width));
        }
      }
      const double Tp = std::max(S.Top, MinY), B = std::min(S.Bottom, MaxY);
      if (Tp >= B || std::max(L, MinX) >= std::min(R, MaxX)) continue;
      const TDrawnChar* Hit = nullptr;
      CellsOf(std::max(L, MinX), Tp, std::min(R, MaxX), B, [&](int64_t Key) {
        const auto It = Grid.find(Key);
        if (Hit || It == Grid.end()) return;
        for (const TDrawnChar* D : It->second) {
          if (T.Info[static_cast<size_t>(D->Position)].Box >= 0 || !Overlap(L, S.Top, R, S.Bottom, D->Left, D->Top, D->Right, D->Bottom))
            continue;
          Hit = D;
          return;
        }
      });
      if (Hit)
        Faults.Add(At(T, Hit->Position) + " " + Box(Hit->Left, Hit->Top, Hit->Right, Hit->Bottom) + " lies under the " +
                   (S.TextBox ? "text box at " : "picture at ") + std::to_string(S.Anchor) + " " +
                   Box(S.Left, S.Top, S.Right, S.Bottom) + On);
    }
  }
}

// Which of a page's columns a character stands in: its middle's, each column (whole twips wide, from
// a whole twip, as the layout places them) with half the room between it and the next on either
// side (a line's last space hangs into it, at the right of a left-to-right line and at the left of
// a right-to-left one). A space that takes no room, at its line's end, belongs to the column on
// that side of where it stands, and a mark that takes none to the column of its letter (right of it
// in a right-to-left run), which the next column may touch (columns with no space between them), or
// where it starts its line (LineStart: after a space, where a line may break), to the column of the
// line's text (left of it in a right-to-left paragraph); 0 outside sections of columns.
int PageColumn(const TText& T, const TText::TColumns& Columns, const TRect& Rc, const TDrawnChar& C,
               bool LineStart) {
  const TColumnsOnPage On = ColumnsOnPage(Columns, Rc);
  if (On.Count <= 1) return 0;
  double X = (C.Left + C.Right) / 2 - Rc.Left;
  if (C.Right - C.Left < 0.5 && C.Position >= 0 && C.Position < static_cast<int>(T.Info.size())) {
    const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
    const bool Space = T.Flat[static_cast<size_t>(C.Position)] == u' ';
    X += (Space ? I.Rtl : LineStart ? !I.Rtl : I.RtlRun) ? 0.5 : -0.5;
  }
  const double Across = std::max(1.0, std::floor(On.Width));
  auto Left = [&](int K) { return static_cast<double>(std::lround(K * (On.Width + On.Space))); };
  int Column = 0;
  while (Column + 1 < On.Count && X >= (Left(Column) + Across + Left(Column + 1)) / 2) ++Column;
  return Column;
}

// (page, run of paragraphs in the same columns, column, top) of a character: where a reader comes to
// it.
struct TPlace {
  int Page, Band, Column;
  double Top;
  bool Before(const TPlace& B) const {
    return std::tie(Page, Band, Column) < std::tie(B.Page, B.Band, B.Column) ||
           (std::tie(Page, Band, Column) == std::tie(B.Page, B.Band, B.Column) && Top < B.Top - Eps);
  }
};

void CheckOrder(const TText& T, const TLaidOut& Laid, const std::vector<TWhere>& Where, TFaults& Faults) {
  std::unordered_map<int64_t, size_t> Last;  // each flow's last character drawn
  auto PlaceOf = [&](size_t P) {
    const TText::TColumns& Columns = T.Columns[static_cast<size_t>(T.Info[P].Para)];
    const TDrawnChar& C = *Where[P].Char;
    // Whether it starts its line: the character before it, of its flow, drawn on another line.
    const TDrawnChar* Before = P > 0 && T.Info[P - 1].Flow == T.Info[P].Flow ? Where[P - 1].Char : nullptr;
    const bool LineStart = !Before || Where[P - 1].Page != Where[P].Page || std::abs(Before->Top - C.Top) > Eps;
    return TPlace{Where[P].Page, Columns.Band,
                  PageColumn(T, Columns, Laid.Pages[static_cast<size_t>(Where[P].Page)].Rc, C, LineStart), C.Top};
  };
  // The text outside boxes: rows as units, a row not above the one before it, what follows a table
  // below all of it. A row starts where its cells' text does that is not merged down: a merge's text,
  // centred or at its bottom, or going on from a page before, may stand beside the rows below; and the
  // row after one merged whole into it starts at that one's top, not below its text.
  TPlace Cursor{-1, 0, 0, -HUGE_VAL}, CursorEnd{-1, 0, 0, -HUGE_VAL};
  std::string CursorWhat;
  const auto& Starts = T.Starts;
  for (size_t PI = 0; PI < Starts.size(); ++PI) {
    const size_t From = static_cast<size_t>(Starts[PI]);
    const size_t To = PI + 1 < Starts.size() ? static_cast<size_t>(Starts[PI + 1]) : T.Flat.size();
    if (From < To && T.Info[From].Box >= 0) continue;
    bool Row = false;
    TPlace Min{INT32_MAX, 0, 0, HUGE_VAL}, Max{-1, 0, 0, -HUGE_VAL};
    size_t First = To;
    for (size_t P = From; P < To; ++P) {
      if (!Where[P].Char || T.Info[P].Kind != TCharInfo::Glyph) continue;
      Row = T.Info[P].Flow < 0;
      const TPlace Here = PlaceOf(P);
      if (Row) {
        if (!T.Info[P].MergedOn && Here.Before(Min)) Min = Here, First = P;
        if (Max.Before(Here)) Max = Here;
        continue;
      }
      if (Here.Before(CursorEnd))
        Faults.Add(At(T, static_cast<int>(P)) + " on page " + std::to_string(Here.Page + 1) + " at " + Num(Here.Top) +
                   " comes before " + CursorWhat + ", which it follows");
      Cursor = CursorEnd = Here;
      CursorWhat = At(T, static_cast<int>(P));
    }
    if (Row && First < To) {
      if (Min.Before(Cursor))
        Faults.Add("the row of paragraph " + std::to_string(PI) + " starts on page " + std::to_string(Min.Page + 1) +
                   " at " + Num(Min.Top) + ", before " + CursorWhat + ", which it follows");
      if (!T.MergedWhole[PI]) Cursor = Min, CursorWhat = "the row of paragraph " + std::to_string(PI);
    }
    if (Row && Max.Page >= 0) CursorEnd = Max;
  }
  // Each flow: on the line of the character before or below it; along a line of text drawn as
  // written, from the left.
  for (size_t P = 0; P < T.Info.size(); ++P) {
    const TCharInfo& I = T.Info[P];
    if (!Where[P].Char || I.Kind != TCharInfo::Glyph || I.Flow == 0) continue;
    const auto It = Last.find(I.Flow);
    if (It != Last.end()) {
      const TPlace A = PlaceOf(It->second), B = PlaceOf(P);
      const TDrawnChar &CA = *Where[It->second].Char, &CB = *Where[P].Char;
      if (B.Before(A))
        Faults.Add(At(T, static_cast<int>(P)) + " on page " + std::to_string(B.Page + 1) + " at " + Num(B.Top) +
                   " comes before " + At(T, static_cast<int>(It->second)) + " on page " + std::to_string(A.Page + 1) +
                   " at " + Num(A.Top) + ", which it follows");
      else if (I.Ltr && T.Info[It->second].Ltr && A.Page == B.Page && std::abs(A.Top - B.Top) < Eps &&
               CA.Right >= CA.Left && CB.Right >= CB.Left && CB.Left < CA.Left - Eps)
        Faults.Add(At(T, static_cast<int>(P)) + " at " + Num(CB.Left) + " stands left of " +
                   At(T, static_cast<int>(It->second)) + " at " + Num(CA.Left) + " on its line");
    }
    Last[I.Flow] = P;
  }
  // The text outside tables and boxes along its lines, likewise.
  size_t Prev = SIZE_MAX;
  for (size_t P = 0; P < T.Info.size(); ++P) {
    const TCharInfo& I = T.Info[P];
    if (!Where[P].Char || I.Kind != TCharInfo::Glyph || I.Flow != 0) continue;
    if (Prev != SIZE_MAX && I.Ltr && T.Info[Prev].Ltr) {
      const TDrawnChar &CA = *Where[Prev].Char, &CB = *Where[P].Char;
      if (Where[Prev].Page == Where[P].Page && std::abs(CA.Top - CB.Top) < Eps && CA.Right >= CA.Left &&
          CB.Right >= CB.Left && CB.Left < CA.Left - Eps)
        Faults.Add(At(T, static_cast<int>(P)) + " at " + Num(CB.Left) + " stands left of " + At(T, static_cast<int>(Prev)) +
                   " at " + Num(CA.Left) + " on its line");
    }
    Prev = P;
  }
}

// The paragraph a text box's paragraphs are anchored in: the last before them that is none of a box.
int AnchorParagraph(const TRichTextDocument& Doc, int Para) {
  while (Para > 0 && Doc.Paragraphs()[static_cast<size_t>(Para)].Format().Box) --Para;
  return Para;
}

// What the first thing of a page needs below its top: the bottom of its first line (of each cell's
// first line of a row, with the space before it where it starts a cell's paragraph; in a section of
// columns, of the first column its paragraph is in there; a bordered paragraph's last line with the
// border below it), the shapes anchored in its paragraph, a
// row's least height where the row starts the page; and the room left for what is not drawn (a
// cell's padding and borders below its line). With Earlier, the lines of the rows above going on
// there (a merge's) count too. Given what each flow drew on the pages before (its last position), a
// line at a flow's top that draws no character counts too. Nothing: no line of it drawn there.
struct TFirstNeed {
  double Need = 0, Slack = 60;
  bool Whole = false;  // a row that goes whole stands at its top beside the first line
};
std::optional<TFirstNeed> FirstNeed(const TRichTextDocument& Doc, const TText& T, const TPage& Page, bool Earlier,
                                     const std::unordered_map<int64_t, int>* DrawnBefore = nullptr) {
  const auto& Paras = Doc.Paragraphs();
  const int Para = T.Info[static_cast<size_t>(Page.First)].Para;
  const TRichParaFormat& F = Paras[static_cast<size_t>(Para)].Format();
  const bool AtStart = T.Starts[static_cast<size_t>(Para)] == Page.First;
  auto Counts = [&](const TCharInfo& I) { return I.Box < 0 && (I.Para == Para || (Earlier && I.Para < Para)); };
  auto Valid = [&](const TDrawnChar& C) { return C.Position >= 0 && C.Position < static_cast<int>(T.Flat.size()); };
  std::unordered_map<int64_t, double> FirstBottom;
  auto ColumnOf = [&](const TDrawnChar& C) { return PageColumn(T, T.Columns[static_cast<size_t>(Para)], Page.Rc, C); };
  int FirstColumn = INT32_MAX;
  for (const TDrawnChar& C : Page.Chars)
    if (Valid(C) && Counts(T.Info[static_cast<size_t>(C.Position)])) FirstColumn = std::min(FirstColumn, ColumnOf(C));
  for (const TDrawnChar& C : Page.Chars) {
    if (!Valid(C)) continue;
    const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
    if (!Counts(I) || ColumnOf(C) != FirstColumn) continue;
    auto [It, New] = FirstBottom.try_emplace(I.Flow, C.Bottom);
    if (!New && C.Top < It->second - Eps) It->second = std::min(It->second, C.Bottom);
  }
  if (FirstBottom.empty()) return std::nullopt;
  // A page that starts inside a table's rows starts with the first line of each of its cells going on
  // there, whichever row holds it: the position it starts at is the first character not drawn yet,
  // whose row's lines may stand below a later row's (a cell merged down beside it). The later rows'
  // cells whose first line there starts above the bottom of the first lines of the position's row
  // count too.
  double RowNeed = 0;
  bool WholeRow = false;
  std::set<int> Whole;  // the later rows looked at
  if (!F.Cells.empty()) {
    // Each flow's highest character on the page, or picture: a cell's first line below a picture
    // anchored in its paragraph goes with it.
    std::unordered_map<int64_t, double> Tops;
    auto Higher = [&](int Position, double Top) {
      const auto [It, New] = Tops.try_emplace(T.Info[static_cast<size_t>(Position)].Flow, Top);
      if (!New) It->second = std::min(It->second, Top);
    };
    for (const TDrawnChar& C : Page.Chars)
      if (Valid(C)) Higher(C.Position, C.Top);
    for (const TRichDrawnShape& S : Page.Shapes)
      if (!S.TextBox && S.Anchor >= 0 && S.Anchor < static_cast<int>(T.Flat.size())) Higher(S.Anchor, S.Top);
    double Lowest = -HUGE_VAL;
    for (const auto& [Flow, Bottom] : FirstBottom) Lowest = std::max(Lowest, Bottom);
    int Rows = Para;  // the table's last row after the position's
    for (size_t Q = static_cast<size_t>(Para) + 1; Q < Paras.size() && (!Paras[Q].Format().Cells.empty() || Paras[Q].Format().Box); ++Q)
      if (!Paras[Q].Format().Box) Rows = static_cast<int>(Q);
    for (const TDrawnChar& C : Page.Chars) {
      if (!Valid(C)) continue;
      const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
      if (I.Box >= 0 || I.Para <= Para || I.Para > Rows || Tops[I.Flow] >= Lowest - Eps) continue;
      auto [It, New] = FirstBottom.try_emplace(I.Flow, C.Bottom);
      if (!New && C.Top < It->second - Eps) It->second = std::min(It->second, C.Bottom);
      if (!Whole.insert(I.Para).second) continue;
      if (GoesWhole(Doc, static_cast<size_t>(I.Para))) WholeRow = true;
      // Such a row starting there needs its height too; one that goes whole, all of it. Its first
      // character may stand lower than its top (its first cell going on a merge from above).
      const int Start = T.Starts[static_cast<size_t>(I.Para)];
      if (std::any_of(Page.Chars.begin(), Page.Chars.end(), [&](const TDrawnChar& D) { return D.Position == Start; }))
        RowNeed = std::max(RowNeed, std::abs(static_cast<double>(Paras[static_cast<size_t>(I.Para)].Format().RowHeight)));
    }
    // A row below that goes whole starts the page when all the page holds of the rows above it is
    // the text of the position's row's cells merged down into it (that row having no least height
    // to reach further down): those lines stand beside it and go with it, as LibreOffice moves
    // them. Its cells may draw nothing near its top (empty, or aligned down): it needs its height.
    const size_t Below = RowBelow(Doc, static_cast<size_t>(Para));
    const bool MergesOnly =
        F.RowHeight == 0 && Below < Paras.size() && !Paras[Below].Format().Cells.empty() &&
        std::all_of(Page.Chars.begin(), Page.Chars.end(), [&](const TDrawnChar& C) {
          if (!Valid(C)) return true;
          const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
          return I.Box >= 0 || I.Para >= static_cast<int>(Below) || (I.Para == Para && I.MergedOn);
        });
    if (MergesOnly && GoesWhole(Doc, Below)) {
      const double Height = StartHeight(Doc, Below);
      if (Height > 0) RowNeed = std::max(RowNeed, Height);
      else WholeRow = true;  // whole for a row nested in its cells: as tall as that lays it out
    }
  }
  // Where the first line starts a cell's paragraph, the space before it too; and where the page
  // before asks what its next page's first line needs, a table cell's last line needs the space after
  // the cell's last paragraph: LibreOffice moves such a line to the next page where that space does
  // not fit below it.
  std::unordered_map<int64_t, double> Above, Below;
  for (const TDrawnChar& C : Page.Chars) {
    if (!Valid(C)) continue;
    const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
    const auto First = FirstBottom.find(I.Flow);
    if (!Counts(I) || First == FirstBottom.end() || C.Top >= First->second - Eps) continue;
    Above[I.Flow] = std::max(Above[I.Flow], T.SpaceAbove[static_cast<size_t>(C.Position)]);
    if (!Earlier) Below[I.Flow] = std::max(Below[I.Flow], T.SpaceBelow[static_cast<size_t>(C.Position)]);
  }
  TFirstNeed N;
  for (const auto& [Flow, Bottom] : FirstBottom)
    N.Need = std::max(N.Need, Bottom - Page.Rc.Top + Above[Flow] + Below[Flow]);
  // A line that draws no character (one holding only a line break, or an empty paragraph) takes its
  // room all the same: a flow's next line past all it drew before, where it starts the flow's part
  // here (a cell's going on beside the position's, further on in the text too), needs its height.
  if (DrawnBefore) {
    const auto& P = Paras[static_cast<size_t>(Para)];
    const int Start = T.Starts[static_cast<size_t>(Para)];
    std::set<int64_t> Seen;  // the flows whose next line was looked at
    for (int Pos = std::max(Page.First, Start); Pos < Start + static_cast<int>(P.Text.size()); ++Pos) {
      const TCharInfo& I = T.Info[static_cast<size_t>(Pos)];
      const char16_t Ch = T.Flat[static_cast<size_t>(Pos)];
      const auto Before = DrawnBefore->find(I.Flow);
      if (I.Box >= 0 || Ch == RichCellMark || Ch == RichNestedCellMark || Seen.contains(I.Flow) ||
          (Before != DrawnBefore->end() && Before->second >= Pos))
        continue;
      // It starts its line: the first of its paragraph or cell, or after a character that ends one.
      const bool Empty = I.Kind == TCharInfo::None && (Pos == Start || T.Info[static_cast<size_t>(Pos) - 1].Kind == TCharInfo::None);
      if (I.Kind != TCharInfo::None || Empty) Seen.insert(I.Flow);
      if (!Empty) continue;
      const std::vector<TRichLine> Lines = RichLayout::BreakLines(Doc, P, Pos - Start, Pos - Start + 1, 1, nullptr, F);
      if (!Lines.empty()) N.Need = std::max(N.Need, RichLayout::LineBox(Lines.front(), F).first);
    }
  }
  // A shape anchored in the paragraph goes with it: the page has to hold it too, and the paragraph's
  // lines down to the one of its anchor, which it stands on the page of. Placed from the top of the
  // paragraph's part there, it may leave that line no room on the page before, though the first
  // line and the shape alone fit: word processors then move the paragraph whole with its shape.
  for (const TRichDrawnShape& S : Page.Shapes) {
    const int Anchor = S.Anchor >= 0 && S.Anchor < static_cast<int>(T.Flat.size()) ? S.Anchor : 0;
    // A box of no text after the document's last mark stands at the text's end, past every position:
    // it is the last paragraph's.
    const int AnchorPara = S.Anchor >= static_cast<int>(T.Flat.size()) && !Paras.empty()
                               ? static_cast<int>(Paras.size()) - 1
                               : T.Info[static_cast<size_t>(Anchor)].Para;
    const int Of = S.TextBox ? AnchorParagraph(Doc, AnchorPara) : AnchorPara;
    if (Of != Para && !Whole.contains(Of)) continue;
    const int Size = static_cast<int>(Paras[static_cast<size_t>(Of)].Text.size());
    const int At = T.Starts[static_cast<size_t>(Of)] +
                   (S.TextBox ? std::clamp(Paras[static_cast<size_t>(AnchorPara)].Format().Box->Anchor, 0, Size)
                              : Anchor - T.Starts[static_cast<size_t>(Of)]);
    // A shape in a cell goes over pages with its paragraph's first line, and the lines down to its
    // anchor's with it: one of a later row whose cell's first line counts here moves that row, and
    // so counts too.
    if (Of != Para && (At >= static_cast<int>(T.Info.size()) || !FirstBottom.contains(T.Info[static_cast<size_t>(At)].Flow)))
      continue;
    N.Need = std::max(N.Need, S.Bottom - Page.Rc.Top);
    // The line of the anchor: that of the last character drawn at or before it, or of the first after,
    // between the line breaks around it (in a cell, in its cell's paragraph).
    const int Length = static_cast<int>(T.Flat.size());
    auto Ends = [&](int P) {
      const char16_t C = T.Flat[static_cast<size_t>(P)];
      return C == u'\v' || C == u'\r' || C == RichCellMark || C == RichNestedCellMark;
    };
    int Lo = std::min(At, Length) - 1, Hi = At;
    while (Lo >= 0 && !Ends(Lo)) --Lo;
    while (Hi < Length && !Ends(Hi)) ++Hi;
    const TDrawnChar* Line = nullptr;
    for (const TDrawnChar& C : Page.Chars) {
      if (!Valid(C) || C.Position <= Lo || C.Position >= Hi) continue;
      const TCharInfo& I = T.Info[static_cast<size_t>(C.Position)];
      if (I.Para != Of || I.Box >= 0) continue;
      if (!Line || (C.Position <= At ? Line->Position > At || C.Position > Line->Position
                                     : Line->Position > At && C.Position < Line->Position))
        Line = &C;
    }
    if (Line) N.Need = std::max(N.Need, Line->Bottom - Page.Rc.Top);
  }
  // A bordered paragraph's last line needs the border below it and that border's space from the text
  // (the layout and LibreOffice keep them under the line), unless the next paragraph shares its box.
  if (F.Cells.empty() && F.BorderBottom.Width) {
    const size_t Q = static_cast<size_t>(Para);
    const TRichParaFormat* Next = Q + 1 < Paras.size() ? &Paras[Q + 1].Format() : nullptr;
    const bool Joins = Next && Next->Cells.empty() && F.BorderTop == Next->BorderTop && F.BorderBottom == Next->BorderBottom &&
                       F.BorderLeft == Next->BorderLeft && F.BorderRight == Next->BorderRight &&
                       F.BorderSpace == Next->BorderSpace && F.LeftIndent == Next->LeftIndent &&
                       F.RightIndent == Next->RightIndent;
    bool LastLine = Page.Next >= T.Starts[Q] + static_cast<int>(Paras[Q].Text.size());
    for (const TDrawnChar& C : Page.Chars)
      if (Valid(C) && T.Info[static_cast<size_t>(C.Position)].Para == Para) {
        const auto First = FirstBottom.find(T.Info[static_cast<size_t>(C.Position)].Flow);
        LastLine = LastLine && First != FirstBottom.end() && C.Top < First->second - Eps;
      }
    if (LastLine && !Joins)
      for (const auto& [Flow, Bottom] : FirstBottom)
        N.Need = std::max(N.Need, Bottom - Page.Rc.Top + RichLayout::Thickness(F.BorderBottom) + F.BorderSpace);
  }
  // A row that starts the page needs its height (least or fixed), and room for its cells' padding
  // and borders below the line.
  if (!F.Cells.empty()) {
    const auto& P = Paras[static_cast<size_t>(Para)];
    const auto Cells = RichLayout::CellTexts(P.Text, 0, static_cast<int>(P.Text.size()), RichCellMark, F.Cells);
    // A page from a position inside the row goes on from the last place to end at or before it (the
    // layout's rule): where that is the row's top, the page draws a cell's first character, and the
    // row starts the page as from its first.
    bool Top = AtStart;
    for (size_t C = 0; !Top && C < Cells.size() && C < F.Cells.size(); ++C) {
      const int First = T.Starts[static_cast<size_t>(Para)] + Cells[C].first;
      Top = Cells[C].first != Cells[C].second && F.Cells[C].MergeDown != 2 && F.Cells[C].MergeAcross != 2 &&
            std::any_of(Page.Chars.begin(), Page.Chars.end(), [&](const TDrawnChar& D) { return D.Position == First; });
    }
    if (Top) N.Need = std::max(N.Need, StartHeight(Doc, static_cast<size_t>(Para)));
    // An empty cell draws nothing, yet its one line and the space before it take their room in the
    // row (as word processors keep them): a row that starts the page needs them too.
    for (size_t C = 0; Top && C < Cells.size() && C < F.Cells.size(); ++C) {
      if (Cells[C].first != Cells[C].second) continue;
      const TRichCell& Def = F.Cells[C];
      const std::vector<TRichLine> Lines = RichLayout::BreakLines(Doc, P, Cells[C].first, Cells[C].second, 1, nullptr, F);
      if (Lines.empty()) continue;
      const double Before = Def.Paras.empty() ? 0 : std::max(0, Def.Paras.front().Before);
      N.Need = std::max(N.Need, Before + RichLayout::LineBox(Lines.front(), F).first);
    }
    N.Need = std::max(N.Need, RowNeed);
    // So too the empty cells of a row nested in a cell that starts the page.
    if (Page.First >= 0 && Page.First < static_cast<int>(T.NestedEmpty.size()))
      N.Need = std::max(N.Need, T.NestedEmpty[static_cast<size_t>(Page.First)]);
    N.Whole = WholeRow;
    auto Room = [&](const TRichCell& C) {
      N.Slack = std::max(N.Slack, 60.0 + std::max(0, C.PadBottom) + 3 * C.Bottom.Width + std::max(0, C.PadTop) + 3 * C.Top.Width);
    };
    for (const TRichCell& C : F.Cells) Room(C);
    // A cell merged into from the rows above is laid out with the padding and borders of the cell
    // its merge starts in, which the layout, as LibreOffice, keeps below its lines where a page
    // splits it: those rows' merged cells count too.
    for (size_t Q = static_cast<size_t>(Para); Q > 0;) {
      const auto& Cells = Paras[Q].Format().Cells;
      if (std::none_of(Cells.begin(), Cells.end(), [](const TRichCell& C) { return C.MergeDown == 2; })) break;
      do --Q;
      while (Q > 0 && Paras[Q].Format().Box);
      if (Paras[Q].Format().Cells.empty() || Paras[Q].Format().Box) break;
      for (const TRichCell& C : Paras[Q].Format().Cells)
        if (C.MergeDown != 0) Room(C);
    }
  }
  return N;
}

// A page ends only when what comes next would not have fitted below what it holds: its used bottom,
// the space after its last paragraph, and the first thing of the next page.
void CheckPageEnds(const TRichTextDocument& Doc, const TText& T, const TLaidOut& Laid, TFaults& Faults) {
  const auto& Paras = Doc.Paragraphs();
  for (size_t PageNo = 0; PageNo + 1 < Laid.Pages.size(); ++PageNo) {
    const TPage &Page = Laid.Pages[PageNo], &Next = Laid.Pages[PageNo + 1];
    const int Para = T.Info[static_cast<size_t>(Next.First)].Para;
    const TRichParaFormat& F = Paras[static_cast<size_t>(Para)].Format();
    const bool AtStart = T.Starts[static_cast<size_t>(Para)] == Next.First;
    // The paragraph before (a text box's paragraphs are no paragraph of the text).
    int Before = Para - 1;
    while (Before > 0 && Paras[static_cast<size_t>(Before)].Format().Box) --Before;
    // A column break after the page's last column (or in one column) starts the next page.
    const bool ColumnBreak =
        AtStart && F.ColumnBreakBefore &&
        (F.Columns <= 1 || std::any_of(Page.Chars.begin(), Page.Chars.end(), [&](const TDrawnChar& C) {
           return C.Position >= 0 && C.Position < static_cast<int>(T.Flat.size()) &&
                  T.Info[static_cast<size_t>(C.Position)].Para == Before &&
                  PageColumn(T, T.Columns[static_cast<size_t>(Before)], Page.Rc, C) ==
                      ColumnsOnPage(T.Columns[static_cast<size_t>(Before)], Page.Rc).Count - 1;
         }));
    if ((AtStart && F.PageBreakBefore) || ColumnBreak || Next.Rc.Bottom != Page.Rc.Bottom || Page.Rc.Bottom - Page.Rc.Top != Next.Rc.Bottom - Next.Rc.Top)
      continue;
    // A row of a fixed height goes whole, and the rows merged into it with no height of their own.
    if (GoesWhole(Doc, static_cast<size_t>(Para))) continue;
    const std::optional<TFirstNeed> N = FirstNeed(Doc, T, Next, false);
    if (!N || N->Whole) continue;
    // The space after the paragraph before.
    const double After = AtStart && Before >= 0 ? std::max(0, Paras[static_cast<size_t>(Before)].Format().SpaceAfter) : 0;
    if (Page.UsedBottom + After + N->Need <= Page.Rc.Bottom - N->Slack)
      Faults.Add("page " + std::to_string(PageNo + 1) + " ends at " + std::to_string(Page.UsedBottom) + " of " +
                 std::to_string(Page.Rc.Bottom) + ", though " + At(T, Next.First) + ", first on the next page, needs " +
                 Num(After + N->Need));
  }
}

// A page is made taller than asked only for a first thing that is taller than the page asked: a page
// grown for less is a document drawn on paper it was not given.
void CheckTallPages(const TRichTextDocument& Doc, const TText& T, const TLaidOut& Laid, TFaults& Faults) {
  const int AskedAll = Laid.Asked.Bottom - Laid.Asked.Top;
  for (size_t PageNo = 0; PageNo < Laid.Pages.size(); ++PageNo) {
    const TPage& Page = Laid.Pages[PageNo];
    const int Asked = Page.Asked > 0 ? Page.Asked : AskedAll;
    if (Page.Rc.Bottom - Page.Rc.Top <= Asked) continue;
    // Rows nested in its cells of a fixed height are cut, not measured by their lines.
    if (FixedNested(Doc.Paragraphs()[static_cast<size_t>(T.Info[static_cast<size_t>(Page.First)].Para)].Format().Cells)) continue;
    std::optional<TFirstNeed> N = FirstNeed(Doc, T, Page, true);
    if (N && !N->Whole && N->Need <= Asked - N->Slack) {
      // Then with the lines that draw no character: what each flow drew on the pages before.
      std::unordered_map<int64_t, int> DrawnBefore;
      for (size_t Q = 0; Q < PageNo; ++Q)
        for (const TDrawnChar& C : Laid.Pages[Q].Chars)
          if (C.Position >= 0 && C.Position < static_cast<int>(T.Flat.size())) {
            const auto [It, New] = DrawnBefore.try_emplace(T.Info[static_cast<size_t>(C.Position)].Flow, C.Position);
            if (!New) It->second = std::max(It->second, C.Position);
          }
      N = FirstNeed(Doc, T, Page, true, &DrawnBefore);
    }
    if (N && !N->Whole && N->Need <= Asked - N->Slack)
      Faults.Add("page " + std::to_string(PageNo + 1) + " from " + At(T, Page.First) + " is made " +
                 std::to_string(Page.Rc.Bottom - Page.Rc.Top) + " tall, taller than the " + std::to_string(Asked) +
                 " asked, though its first line needs " + Num(N->Need));
  }
}
}  // namespace

namespace {
// How a page drawn to its last character differs from the same page drawn to the text's end (empty:
// it does not).
std::string SameDrawing(const TPage& Page, const TPage& Whole) {
  const size_t N = std::min(Page.Chars.size(), Whole.Chars.size());
  for (size_t K = 0; K < N; ++K) {
    const TDrawnChar &A = Page.Chars[K], &B = Whole.Chars[K];
    if (A.Position != B.Position || std::abs(A.Left - B.Left) > Eps || std::abs(A.Top - B.Top) > Eps ||
        std::abs(A.Right - B.Right) > Eps || std::abs(A.Bottom - B.Bottom) > Eps)
      return "draws character " + std::to_string(A.Position) + " at " + Box(A.Left, A.Top, A.Right, A.Bottom) +
             ", character " + std::to_string(B.Position) + " at " + Box(B.Left, B.Top, B.Right, B.Bottom) + " otherwise";
  }
  if (Page.Chars.size() != Whole.Chars.size())
    return "draws " + std::to_string(Page.Chars.size()) + " characters, " + std::to_string(Whole.Chars.size()) + " otherwise";
  if (Page.Shapes.size() != Whole.Shapes.size())
    return "places " + std::to_string(Page.Shapes.size()) + " shapes, " + std::to_string(Whole.Shapes.size()) + " otherwise";
  return {};
}
}  // namespace

TLaidOut LayOutPages(TRichTextDocument& Doc, const TRect& Page, int Ppi, size_t MaxPages) {
  return LayOutPages(Doc, Page, TPaging{}, Ppi, MaxPages);
}

TLaidOut LayOutPages(TRichTextDocument& Doc, const TRect& Page, const TPaging& Paging, int Ppi, size_t MaxPages) {
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TLaidOut Out;
  Out.Asked = Page;
  Out.From = std::max(0, Paging.From);
  Out.Short = std::any_of(Paging.DrawnPast.begin(), Paging.DrawnPast.end(), [](int Past) { return Past != 0; });
  TCallLogDC Dc(Ppi);
  const int Length = Doc.Length();
  for (int First = Out.From; First < Length;) {
    const size_t PageNo = Out.Pages.size();
    if (PageNo >= MaxPages) {
      Out.Faults.push_back("more than " + std::to_string(MaxPages) + " pages, the last at character " + std::to_string(First));
      break;
    }
    const std::string Name = "page " + std::to_string(PageNo + 1) + " from character " + std::to_string(First);
    TRect Rc = Page;
    if (!Paging.Heights.empty()) Rc.Bottom = Rc.Top + std::max(1, Paging.Heights[PageNo % Paging.Heights.size()]);
    TRichFormatRange R;
    R.Dc = &Dc;
    R.Rc = R.RcPage = Rc;
    R.First = First;
    R.Last = Length - 1;
    int Used = Rc.Top;
    int Next = Doc.FormatRange(R, false, &Used);
    // Not even the first line fits: a page as tall as it needs, as a report places such a line.
    for (int64_t H = std::max(1, Rc.Bottom - Rc.Top); Next <= First && H < (int64_t(1) << 26);) {
      H *= 2;
      R.Rc.Bottom = static_cast<int>(R.Rc.Top + H);
      Next = Doc.FormatRange(R, false, &Used);
    }
    if (Next <= First || Next > Length) {
      Out.Faults.push_back(Name + " does not move on (it answers " + std::to_string(Next) + ")");
      break;
    }
    TPage P;
    P.Rc = R.Rc;
    P.Asked = Rc.Bottom - Rc.Top;
    P.First = First;
    P.Next = Next;
    P.UsedBottom = Used;
    TPageObserver Observer(P);
    const int Past = Paging.DrawnPast.empty() ? 0 : Paging.DrawnPast[PageNo % Paging.DrawnPast.size()];
    const int DrawnLast = std::clamp(Next - 1 + Past, First, Length - 1);
    R.Last = DrawnLast;
    // Drawn to another character, the page reaches down as measured to that one.
    if (Past != 0) P.UsedBottom = Rc.Top, Doc.FormatRange(R, false, &P.UsedBottom);
    R.Observer = &Observer;
    P.DrawnTo = Doc.FormatRange(R, true);
    if (Past != 0) {
      // The page ends where its drawing did, the next going on from there: drawn to another
      // character, a paragraph's last line is broken at it and may fit where the measured did not.
      if (P.DrawnTo <= First || P.DrawnTo > DrawnLast + 1) {
        Out.Faults.push_back(Name + " drawn to character " + std::to_string(DrawnLast) + " answers " +
                             std::to_string(P.DrawnTo));
        break;
      }
      P.Next = P.DrawnTo;
      // A page grown for a line taller than asked may be drawn to a character before that line's end,
      // the line then shorter: the growth was the measuring's, checked where pages are drawn whole.
      P.Asked = std::max(P.Asked, P.Rc.Bottom - P.Rc.Top);
    } else {
      // The page drawn to the text's end draws what it measured, no further: drawn to the character
      // measured last, it must be drawn alike (the same characters, in the same places).
      TPage Whole;
      TPageObserver WholeObserver(Whole);
      R.Last = Length - 1;
      R.Observer = &WholeObserver;
      Doc.FormatRange(R, true);
      if (const std::string Fault = SameDrawing(P, Whole); !Fault.empty())
        Out.Faults.push_back("page " + std::to_string(PageNo + 1) + " drawn to character " + std::to_string(DrawnLast) +
                             " " + Fault + " than drawn to the text's end");
    }
    Dc.Log.clear();
    First = P.Next;
    Out.Pages.push_back(std::move(P));
  }
  return Out;
}

std::vector<std::string> CheckLaidOut(const TRichTextDocument& Doc, const TLaidOut& Laid, const TAllowances& /*Allow*/,
                                      size_t Limit) {
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TFaults Faults(Limit);
  for (const std::string& F : Laid.Faults) Faults.Add(F);
  TText T = ReadText(Doc);
  T.BoxDrawn.assign(T.Starts.size(), false);
  std::vector<TWhere> Where(T.Flat.size());
  const int Asked = FirstAsked(Doc, T, Laid);
  CheckCounts(T, Laid, Asked, Where, Faults);
  CheckShapePages(T, Laid, Asked, Where, Faults);
  for (size_t PageNo = 0; PageNo < Laid.Pages.size(); ++PageNo)
    if (const TPage& Page = Laid.Pages[PageNo]; Page.DrawnTo != Page.Next)
      Faults.Add("page " + std::to_string(PageNo + 1) + " is drawn to character " + std::to_string(Page.DrawnTo) +
                 ", measured to " + std::to_string(Page.Next));
  CheckLost(T, Asked, BoxesBefore(Doc, T, Laid.From), Where, Faults);
  CheckPlaces(T, Laid, Faults);
  CheckCovers(T, Laid, Faults);
  CheckOrder(T, Laid, Where, Faults);
  if (!Laid.Short) CheckPageEnds(Doc, T, Laid, Faults);
  CheckTallPages(Doc, T, Laid, Faults);
  return Faults.Done();
}

std::vector<std::string> CheckLayout(TRichTextDocument& Doc, const TRect& Page, const TAllowances& Allow, int Ppi) {
  return CheckLaidOut(Doc, LayOutPages(Doc, Page, Ppi), Allow);
}

}  // namespace layoutcheck
