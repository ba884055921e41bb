// Layout of a character range into a rectangle, line by line, and drawing it.
//
// Lines are broken in twips with the unhinted advances of FontEngine, which
// every device shares: a range measured for the printer is drawn the same on
// the screen or in a metafile, whatever their resolutions (only the final
// positions are rounded to each device's pixels). Break opportunities come
// from Qt's line boundaries; spaces at the end of a line hang past its edge.
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "platform/graphics/Bidi.h"
#include "platform/graphics/FontEngine.h"
#include "platform/richtext/RichTextConsts.h"
#include "platform/richtext/RichTextDocument.h"
#include "platform/richtext/RichTextLayoutCache.h"
#include "platform/richtext/RichTextLayoutImpl.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/richtext/RichTextPicture.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

namespace {
using TParagraph = TRichTextDocument::TParagraph;

// The size a format's text is drawn at: superscript and subscript at two thirds.
double DrawnSize(const TRichCharFormat& F) { return F.Superscript || F.Subscript ? F.Size * 2.0 / 3 : F.Size; }
// How far the baseline of a format's text is raised (twips; negative: lowered).
double Shift(const TRichCharFormat& F) { return F.Offset + (F.Superscript ? F.Size / 3.0 : F.Subscript ? -F.Size / 6.0 : 0); }

// Small capitals: a lower-case letter is drawn as its capital at four fifths of the size.
bool SmallCap(const TRichCharFormat& F, char16_t C) { return F.SmallCaps && QChar(C).isLower(); }
std::u16string Capitals(std::u16string Text) {
  for (char16_t& C : Text) C = QChar(C).toUpper().unicode();
  return Text;
}

TLogFont LogFont(const TRichCharFormat& F, double Scale, double SizeFactor = 1.0) {
  TLogFont L;
  L.Height = -std::max(1, static_cast<int>(std::lround(DrawnSize(F) * SizeFactor * Scale)));
  L.Weight = F.Bold ? FW_BOLD : FW_NORMAL;
  L.Italic = F.Italic;
  L.Underline = F.Underline;
  L.StrikeOut = F.StrikeOut;
  L.CharSet = F.Charset;
  L.PitchAndFamily = F.PitchAndFamily;
  L.FaceName = F.FaceName;
  return L;
}

// Format index of each character of [From, End) of a paragraph, the walk over its runs starting at
// run Run, which starts at RunStart (at or before From): a line's own run, so that drawing a line of a
// paragraph of many runs costs the line's.
std::vector<int> CharFormats(const TParagraph& P, int From, int End, int Run = 0, int RunStart = 0) {
  std::vector<int> Out;
  Out.reserve(static_cast<size_t>(End - From));
  int Pos = RunStart;
  for (size_t K = static_cast<size_t>(Run); K < P.Runs.size() && Pos < End; ++K) {
    const TRichTextDocument::TRun& R = P.Runs[K];
    for (int I = std::max(Pos, From); I < std::min(Pos + R.Length, End); ++I) Out.push_back(R.Format);
    Pos += R.Length;
  }
  return Out;
}

// A run longer than this is measured a piece at a time, cut after a space where one is near: a
// paragraph as long as a book then costs a character what a short one does (measuring it whole
// takes buffers of its size, which the system hands out afresh each time).
constexpr size_t kMeasurePiece = 4096;

// Advances in twips of [From, End), measured run by run (tabs and line breaks 0). A run is of one
// format and, in a paragraph of bidirectional levels, of one level: as it is drawn.
std::vector<double> Advances(const TRichTextDocument& Doc, const TParagraph& P, int From, int End,
                             const std::vector<int>& Formats, TRichLevels* Levels) {
  std::vector<double> Out(static_cast<size_t>(End - From), 0.0);
  if (Levels) Levels->Cover(From, End);
  auto SameLevel = [&](size_t A, size_t B) {
    return !Levels || (*Levels)[static_cast<size_t>(From) + A] == (*Levels)[static_cast<size_t>(From) + B];
  };
  size_t I = 0;
  while (I < Out.size()) {
    size_t J = I;
    while (J < Out.size() && J - I < kMeasurePiece && Formats[J] == Formats[I] && SameLevel(I, J)) ++J;
    if (J - I == kMeasurePiece && J < Out.size() && Formats[J] == Formats[I] && SameLevel(I, J)) {
      const char16_t* T = P.Text.data() + From;
      size_t Cut = J;
      while (Cut > I + kMeasurePiece / 2 && T[Cut - 1] != u' ') --Cut;
      if (T[Cut - 1] == u' ') J = Cut;
      else if ((T[J] & 0xFC00) == 0xDC00 && (T[J - 1] & 0xFC00) == 0xD800) --J;  // a pair stays whole
    }
    std::u16string Piece = P.Text.substr(static_cast<size_t>(From) + I, J - I);
    for (char16_t& C : Piece)
      if (C == u'\t' || C == u'\v' || C == RichCellMark) C = u' ';
    const TRichCharFormat& F = Doc.FormatAt(Formats[I]);
    std::vector<double> A = FontEngine::Advances(LogFont(F, 1.0), Piece);
    std::vector<double> Small;
    if (F.SmallCaps) Small = FontEngine::Advances(LogFont(F, 1.0, 0.8), Capitals(Piece));
    const TRichPicture* Picture = Doc.PictureOf(F);
    for (size_t K = 0; K < Piece.size() && K < A.size(); ++K) {
      char16_t C = P.Text[static_cast<size_t>(From) + I + K];
      const double W = SmallCap(F, C) && K < Small.size() ? Small[K] : A[K];
      Out[I + K] = (C == u'\t' || C == u'\v' || C == RichCellMark) ? 0.0
                   : (Picture && C == RichObjectChar)               ? (Picture->Floating ? 0.0 : Picture->Width)
                                                                    : W + F.Spacing;
    }
    I = J;
  }
  return Out;
}

struct TMetrics {
  double Ascent, Descent;
};
TMetrics Metrics(const TRichCharFormat& F) {
  TTextMetric M = FontEngine::Metrics(LogFont(F, 1.0));
  const double Up = Shift(F);
  return {M.Ascent + std::max(0.0, Up), M.Descent + std::max(0.0, -Up)};
}

}  // namespace

namespace RichLayout {
int Thickness(const TRichBorder& B) { return B.Style == TRichBorderStyle::Double ? 3 * B.Width : B.Width; }

// Twips a paragraph's left and right borders, with their space, take from its text's room.
double LeftInset(const TRichParaFormat& F) { return F.BorderLeft.Width ? Thickness(F.BorderLeft) + F.BorderSpace : 0; }
double RightInset(const TRichParaFormat& F) {
  return F.BorderRight.Width ? Thickness(F.BorderRight) + F.BorderSpace : 0;
}

// A line is laid out from its paragraph's start: the left edge of a left-to-right paragraph, the right
// edge of a right-to-left one, whose left indent (with the first line's) is at its right and whose
// right indent is at its left. Where a line's text starts, in twips from the start, and where its
// room ends. Indents that leave a line less than kLeastRoom (a narrow cell's indents) leave it that,
// or the whole width when less: LibreOffice draws such lines past their cell, over the next one's.
constexpr double kLeastRoom = 360;
double LineIndent(const TRichParaFormat& F, bool First, double Width) {
  const double Indent =
      std::max(0, F.LeftIndent + (First ? F.FirstIndent : 0)) + (F.RightToLeft ? RightInset(F) : LeftInset(F));
  return std::max(0.0, std::min(Indent, RightEdge(F, Width) - std::min(Width, kLeastRoom)));
}
double RightEdge(const TRichParaFormat& F, double Width) {
  return std::max(Width - F.RightIndent - (F.RightToLeft ? LeftInset(F) : RightInset(F)), std::min(Width, kLeastRoom));
}

}  // namespace RichLayout

namespace {
// Whether a cell's paragraph K reads from the right: its own direction, or the row's.
bool CellRightToLeft(const TRichParaFormat& Row, const TRichCell& Cell, size_t K) {
  return K < Cell.Paras.size() ? Cell.Paras[K].RightToLeft : Row.RightToLeft;
}

// The levels of a cell's text [From, To) into Levels (Def: its definition; none for text past a row's
// cells): each of the cell's paragraphs (up to the line break that ends it) in its own direction, and
// each row nested in it a cell at a time so, as deep as rows are laid out.
void CellLevels(std::u16string_view Text, int From, int To, const TRichCell* Def, const TRichParaFormat& Row,
                std::vector<uint8_t>& Levels, int Depth) {
  constexpr int MaxNesting = 64;
  const std::vector<TRichNestedRow> None;
  const std::vector<TRichNestedRow>& Rows = Def && Depth < MaxNesting ? Def->Nested : None;
  const std::vector<int> NoEnds;
  const std::vector<int>& Ends = Def ? Def->ParagraphEnds : NoEnds;
  // The position after the line break numbered Count, counting from At's (Upto); To when fewer.
  auto After = [&](int At, int Count, int Upto) {
    for (int I = At; I < To; ++I)
      if (Text[static_cast<size_t>(I)] == u'\v' && Upto++ == Count) return I + 1;
    return To;
  };
  auto Rtl = [&](int Break) {
    const size_t Para = static_cast<size_t>(std::lower_bound(Ends.begin(), Ends.end(), Break) - Ends.begin());
    return Def ? CellRightToLeft(Row, *Def, Para) : Row.RightToLeft;
  };
  size_t Next = 0;  // the first nested row not passed
  int Break = 0;
  for (int At = From; At < To;) {
    while (Next < Rows.size() && Rows[Next].FirstBreak < Break) ++Next;
    if (Next < Rows.size() && Rows[Next].FirstBreak == Break && Rows[Next].EndBreak >= Break) {
      // A nested row: its cells, then the line break that ends it (its cell's paragraph's).
      const TRichNestedRow& N = Rows[Next++];
      const int RowEnd = After(At, N.EndBreak, Break);
      const int Stop = RowEnd > At && Text[static_cast<size_t>(RowEnd - 1)] == u'\v' ? RowEnd - 1 : RowEnd;
      const std::vector<std::pair<int, int>> Cells = RichLayout::CellTexts(Text, At, Stop, RichNestedCellMark, N.Cells);
      std::fill(Levels.begin() + At, Levels.begin() + RowEnd, static_cast<uint8_t>(Rtl(N.EndBreak) ? 1 : 0));
      for (size_t C = 0; C < Cells.size(); ++C)
        CellLevels(Text, Cells[C].first, Cells[C].second, C < N.Cells.size() ? &N.Cells[C] : nullptr, Row, Levels,
                   Depth + 1);
      Break = N.EndBreak + 1;
      At = RowEnd;
      continue;
    }
    // Text to the line break that ends its paragraph, or to the next nested row, in its direction.
    const auto End = std::lower_bound(Ends.begin(), Ends.end(), Break);
    int Stop = End == Ends.end() ? To : After(At, *End, Break);
    if (Next < Rows.size() && Rows[Next].FirstBreak > Break) Stop = std::min(Stop, After(At, Rows[Next].FirstBreak - 1, Break));
    const std::vector<uint8_t> Part = Bidi::TextLevels(Text.substr(static_cast<size_t>(At), static_cast<size_t>(Stop - At)), Rtl(Break));
    std::copy(Part.begin(), Part.end(), Levels.begin() + At);
    for (int I = At; I < Stop; ++I) Break += Text[static_cast<size_t>(I)] == u'\v';
    At = Stop;
  }
}

// The levels of a paragraph's text: a row's cells each alone, each as CellLevels says.
std::vector<uint8_t> TextLevels(std::u16string_view Text, const TRichParaFormat& F) {
  std::vector<uint8_t> Levels(Text.size(), F.RightToLeft ? 1 : 0);
  size_t Cell = 0;
  for (size_t From = 0; From <= Text.size(); ++Cell) {
    size_t CellEnd = Text.find(RichCellMark, From);
    if (CellEnd == std::u16string::npos) CellEnd = Text.size();
    CellLevels(Text, static_cast<int>(From), static_cast<int>(CellEnd), Cell < F.Cells.size() ? &F.Cells[Cell] : nullptr,
               F, Levels, 1);
    From = CellEnd + 1;
  }
  return Levels;
}

// Whether any of a paragraph's text reads from the right by its direction (a row's: any cell's, at
// any depth).
bool AnyRightToLeft(const std::vector<TRichCell>& Cells, int Depth = 1) {
  for (const TRichCell& C : Cells) {
    for (const TRichCell::TPara& Para : C.Paras)
      if (Para.RightToLeft) return true;
    if (Depth < 64)
      for (const TRichNestedRow& N : C.Nested)
        if (AnyRightToLeft(N.Cells, Depth + 1)) return true;
  }
  return false;
}
bool AnyRightToLeft(const TRichParaFormat& F) { return F.RightToLeft || AnyRightToLeft(F.Cells); }

// Whether a character is one of rule BD16's paired brackets: a look at the character first, as few are.
bool MaybeBracket(char16_t C) {
  if (C < 0x80) return C == '(' || C == ')' || C == '[' || C == ']' || C == '{' || C == '}';
  return C >= 0x0F3A && C <= 0xFF63 && Bidi::BracketOf(C).Key != 0;
}

// What a paragraph's text says of its levels (TRichBidiText): one look at each character.
TRichBidiText ReadBidiText(const std::u16string& Text, const TRichParaFormat& F) {
  TRichBidiText T;
  if (!AnyRightToLeft(F) && !Bidi::HasRightToLeft(Text)) {
    T.Ordered = true;
    return T;
  }
  constexpr size_t MaxDepth = 63;  // rule BD16's stack
  std::vector<std::pair<char32_t, int>> Open;
  for (size_t I = 0; I < Text.size() && !T.Whole; ++I) {
    const char16_t C = Text[I];
    // Embeddings, overrides, isolates and separators reach past any stretch.
    if ((C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069) || C == RichCellMark || C == 0x2029 ||
        C == 0x0085 || (C >= 0x1C && C <= 0x1E) || C == u'\n' || C == u'\r') {
      T.Whole = true;
    } else if (MaybeBracket(C)) {
      const Bidi::TBracket B = Bidi::BracketOf(C);
      if (B.Opens) {
        if (Open.size() >= MaxDepth) T.Whole = true;
        else Open.push_back({B.Key, static_cast<int>(I)});
      } else {
        auto It = std::find_if(Open.rbegin(), Open.rend(), [&](const auto& O) { return O.first == B.Key; });
        if (It != Open.rend()) {
          const int From = It->second;
          Open.erase(std::next(It).base(), Open.end());
          // The outermost pairs: one inside the last kept is in it already.
          while (!T.Brackets.empty() && T.Brackets.back().first > From) T.Brackets.pop_back();
          if (T.Brackets.empty() || T.Brackets.back().second < From) T.Brackets.push_back({From, static_cast<int>(I)});
        }
      }
    }
  }
  if (T.Whole) T.WholeLevels = TextLevels(Text, F);
  return T;
}

// A letter of a strong direction: the resolved levels of what follows it never look past it, nor
// those of what comes before it.
bool Strong(char16_t C) {
  if (C < 0x80) return (C | 0x20) >= 'a' && (C | 0x20) <= 'z';
  if (C >= 0xD800 && C <= 0xDFFF) return false;
  const Bidi::TClass K = Bidi::ClassOf(C);
  return K == Bidi::TClass::L || K == Bidi::TClass::R || K == Bidi::TClass::AL;
}
}  // namespace

void TRichLevels::Cover(int From, int To) {
  if (Bidi->Whole || (From >= Begin && To <= Begin + static_cast<int>(Values.size()))) return;
  const std::u16string& T = *Text;
  const int Size = static_cast<int>(T.size());
  // Inside a pair of brackets (opening before At, closing at or after it).
  auto Inside = [&](int At) {
    auto It = std::lower_bound(Bidi->Brackets.begin(), Bidi->Brackets.end(), At,
                               [](const std::pair<int, int>& B, int X) { return B.first < X; });
    return It != Bidi->Brackets.begin() && std::prev(It)->second >= At;
  };
  // A stretch of some length past what is asked for, so that a page's lines widen it seldom.
  constexpr int Margin = 16384;
  int A = std::clamp(From, 0, Size), B = std::clamp(std::max(To, From) + Margin, 0, Size);
  // One near the stretch kept widens it (lines drawn behind those broken ahead).
  const int End = Begin + static_cast<int>(Values.size());
  if (!Values.empty() && A <= End + Margin && B >= Begin - Margin && std::max(B, End) - std::min(A, Begin) <= 4 * Margin)
    A = std::min(A, Begin), B = std::max(B, End);
  while (A > 0 && !(Strong(T[static_cast<size_t>(A)]) && !Inside(A))) --A;
  while (B < Size && !(Strong(T[static_cast<size_t>(B - 1)]) && !Inside(B))) ++B;
  Begin = A;
  Values = Bidi::TextLevels(std::u16string_view(T).substr(static_cast<size_t>(A), static_cast<size_t>(B - A)),
                            RightToLeft);
}

namespace RichLayout {
// The bidirectional levels of a paragraph's text (rule L1 not applied), over the stretch drawn; null
// for a left-to-right paragraph without right-to-left text, drawn as written. A table row's cells are
// paragraphs of their own.
TRichLevels* ParagraphLevels(TRichLayoutCache& Cache, int Index, const TParagraph& P) {
  auto Read = Cache.BidiTexts.find(Index);
  if (Read == Cache.BidiTexts.end()) {
    if (Cache.BidiTexts.size() >= TRichLayoutCache::MaxEntries) Cache.BidiTexts.clear(), Cache.Levels.clear();
    Read = Cache.BidiTexts.emplace(Index, ReadBidiText(P.Text, P.Format())).first;
  }
  if (Read->second.Ordered) return nullptr;
  auto It = Cache.Levels.find(Index);
  if (It == Cache.Levels.end()) {
    if (Cache.Levels.size() >= TRichLayoutCache::MaxEntries) Cache.Levels.clear();
    It = Cache.Levels.emplace(Index, TRichLevels{}).first;
  }
  TRichLevels& L = It->second;
  L.Text = &P.Text;
  L.Bidi = &Read->second;
  L.RightToLeft = P.Format().RightToLeft;
  if (L.Bidi->Whole && L.Values.empty()) L.Begin = 0, L.Values = L.Bidi->WholeLevels;
  return &L;
}

// What follows a tab up to the next tab or line break (or Limit): its width, and the width of its
// part before the first decimal separator (all of it without one).
struct TTabSegment {
  double Width = 0, BeforeSeparator = 0;
};

TTabSegment SegmentAfter(const std::u16string& Text, int From, int Tab, int Limit, const std::vector<double>& Adv) {
  const char16_t Separator = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  TTabSegment S;
  bool Seen = false;
  for (int J = Tab + 1; J < Limit; ++J) {
    const char16_t C = Text[static_cast<size_t>(From + J)];
    if (C == u'\t' || C == u'\v') break;
    if (!Seen && C == Separator) {
      Seen = true;
      S.BeforeSeparator = S.Width;
    }
    S.Width += Adv[static_cast<size_t>(J)];
  }
  if (!Seen) S.BeforeSeparator = S.Width;
  return S;
}

// Where the text after a tab at X starts. The next stop's kind places what follows the tab: a left
// stop starts it there, a right stop ends it there, a centre stop centres it on it, a decimal stop
// puts its decimal separator there (or ends it there, without one). What does not fit before the
// stop starts at the tab. Past the last stop, the default stops are left stops. Leader, when given,
// gets what fills the room the tab takes (the stop's leader; none at a default stop).
double TabEnd(const TRichParaFormat& F, int DefaultTab, double X, const TTabSegment& S, double Right,
              TTabLeader* Leader = nullptr) {
  if (Leader) *Leader = TTabLeader::None;
  // A hanging indent is a left stop before the default ones: a list item's text goes there.
  const bool Hanging = F.FirstIndent < 0 && F.LeftIndent > X + 0.5;
  for (const TRichTab& T : F.Tabs) {
    if (T.Position <= X + 0.5) continue;
    if (Hanging && F.LeftIndent < T.Position) return F.LeftIndent;
    double Start = T.Position;
    switch (T.Kind) {
      case TTabKind::Left: break;
      case TTabKind::Right: Start -= S.Width; break;
      case TTabKind::Center: Start -= S.Width / 2; break;
      case TTabKind::Decimal: Start -= S.BeforeSeparator; break;
    }
    // Text placed back from its stop ends at the line's end at the latest, not past the page.
    if (T.Kind != TTabKind::Left) Start = std::min(Start, Right - S.Width);
    if (Leader) *Leader = T.Leader;
    return std::max(X, Start);
  }
  if (Hanging) return F.LeftIndent;
  return (std::floor(X / DefaultTab) + 1) * DefaultTab;
}

// Lines are broken a window of this many characters at a time, so that a paragraph of any length
// is measured in buffers of a short one's size, and a page breaks little more than it shows. A line
// that ends within the look-ahead of a window's end (not the range's) is broken again in the next
// window: where a line may break, and how a shaped run measures, depend on what follows.
constexpr int kBreakWindow = 8192;
constexpr int kBreakLookAhead = 64;
// Lines broken from inside a paragraph a few at a time (a page's) start with a window of this many,
// doubling as the lines are broken further: a page going on from inside a line of a long paragraph
// breaks about what it holds, not a whole window of the text after it.
constexpr int kFirstWindow = 256;
// A line beside a shape is one line in a narrower room: its window starts smaller.
constexpr int kRoomWindow = 512;

namespace {
// Whether a character takes no room at a line's end: a space, which hangs past it, or the anchor of a
// shape placed on its own (no advance), which stays with the spaces before it (on a line of its own
// it took a line's height for nothing, and LibreOffice gives it none).
bool Hangs(char16_t C, double Advance) { return C == u' ' || (C == RichObjectChar && Advance == 0); }

// Where the characters that hang at the end of the line [From, End) start (Adv: the line's advances).
int HangsFrom(const TParagraph& P, int From, int End, const std::vector<double>& Adv) {
  int Trail = End;
  while (Trail > From && Hangs(P.Text[static_cast<size_t>(Trail - 1)], Adv[static_cast<size_t>(Trail - 1 - From)])) --Trail;
  return Trail;
}

// Breaks the lines of a paragraph of format F that starts at ParaStart from Chain.Next to End, at
// most Width twips each, into Chain until it holds Want lines or the range is broken to its end (its
// last line the paragraph's last when Closes). Given a Room, it breaks one line there instead, and
// none (false, Chain as it was) when not even a word fits.
bool BreakInto(const TRichTextDocument& Doc, const TParagraph& P, const TRichParaFormat& F, int ParaStart, bool Closes,
               int End, int Width, TRichLineChain& Chain, size_t Want, TRichLevels* Levels, const TRoom* Room,
               int Until = INT_MAX) {
  const TMetrics Mark = Metrics(Doc.FormatAt(P.MarkFormat));
  const bool InRow = !P.Format().Cells.empty();
  if (Room) Want = Chain.Lines.size() + 1;
  int Window = Room ? kRoomWindow : kBreakWindow;
  // Lines wanted only as far as Until: a window a look-ahead past it, as lines break alike in any
  // window (one too short for a line grows). Lines from inside the paragraph (a page going on from
  // inside a line) wanted a few at a time to the range's end: a window that grows with what the
  // chain holds.
  const int ChainStart = Chain.Lines.empty() ? Chain.Next : Chain.Lines.front().Start;
  const bool Growing = !Room && Want != SIZE_MAX && Until >= End && ChainStart > ParaStart;
  if (Growing) Window = std::clamp(2 * (Chain.Next - ChainStart), kFirstWindow, kBreakWindow);
  if (!Room && Until < End) Window = std::min(Window, std::max(0, Until - Chain.Next) + kBreakLookAhead + 1);
  while (!Chain.Done && Chain.Lines.size() < Want) {
    const int From = Chain.Next;
    const bool Last = End - From <= Window;
    const int N = Last ? End - From : Window;
    const std::vector<int> Formats = CharFormats(P, From, From + N, Chain.Run, Chain.RunStart);
    const std::vector<double> Adv = Advances(Doc, P, From, From + N, Formats, Levels);
    QTextBoundaryFinder Breaks(QTextBoundaryFinder::Line, reinterpret_cast<const QChar*>(P.Text.data() + From), N);
    std::optional<QTextBoundaryFinder> Letters;  // made when a word is cut
    const size_t Before = Chain.Lines.size();
    auto Close = [&](int Start, int Stop, double LineWidth) {
      TRichLine L;
      L.Start = From + Start;
      while (Chain.Run + 1 < static_cast<int>(P.Runs.size()) &&
             Chain.RunStart + P.Runs[static_cast<size_t>(Chain.Run)].Length <= L.Start)
        Chain.RunStart += P.Runs[static_cast<size_t>(Chain.Run++)].Length;
      L.Run = Chain.Run;
      L.RunStart = Chain.RunStart;
      L.Length = Stop - Start;
      L.Width = LineWidth;
      L.FirstOfParagraph = From + Start == ParaStart;
      int Seen = -1;  // runs are long: one look-up per change of format
      // A line break that ends a line of text takes no height of its own, as a paragraph's mark takes
      // none (a cell paragraph's mark is one): the line is as high as its text.
      const int Measured = Stop - Start > 1 && P.Text[static_cast<size_t>(From + Stop - 1)] == u'\v' ? Stop - 1 : Stop;
      for (int K = Start; K < Measured; ++K) {
        const int Format = Formats[static_cast<size_t>(K)];
        if (Format == Seen) continue;
        Seen = Format;
        TMetrics M = Metrics(Doc.FormatAt(Format));
        L.Ascent = std::max(L.Ascent, M.Ascent);
        L.Descent = std::max(L.Descent, M.Descent);
      }
      // A picture stands on the baseline.
      for (int K = Start; K < Stop; ++K)
        if (P.Text[static_cast<size_t>(From + K)] == RichObjectChar)
          if (const TRichPicture* Picture = Doc.PictureOf(Doc.FormatAt(Formats[static_cast<size_t>(K)]));
              Picture && !Picture->Floating)
            L.ObjectAscent = std::max(L.ObjectAscent, static_cast<double>(Picture->Height));
      // An empty line is as high as the mark; a line whose text ran out keeps its mark's height too.
      // In a row, a cell's paragraph ends with a mark of its own (its cell's, or the line break of its
      // paragraph's end), which the line takes, as LibreOffice lays it out: the row's end may be of
      // another size.
      const size_t At = static_cast<size_t>(L.Start);
      const bool CellMark = At < P.Text.size() && (P.Text[At] == RichCellMark || P.Text[At] == RichNestedCellMark);
      if (InRow && L.Length == 0 && CellMark) {
        const TMetrics Own = Metrics(Doc.FormatAt(P.Runs[static_cast<size_t>(L.Run)].Format));
        L.Ascent = Own.Ascent, L.Descent = Own.Descent;
      } else if (L.Length == 0 || (L.Length == 1 && P.Text[At] == u'\v' && !InRow)) {
        L.Ascent = std::max(L.Ascent, Mark.Ascent), L.Descent = std::max(L.Descent, Mark.Descent);
      }
      Chain.Lines.push_back(L);
    };
    // Where a line starts: at its indent, or the room's left when that is further.
    auto Indent = [&](int Start) {
      const double I = LineIndent(F, From + Start == ParaStart, Width);
      return Room ? std::max(I, Room->Left) : I;
    };
    // The inked width of [A, B) measured alone, as the line is drawn.
    auto DrawnWidth = [&](int A, int B) {
      const std::vector<int> LineFormats(Formats.begin() + A, Formats.begin() + B);
      const std::vector<double> LineAdv = Advances(Doc, P, From + A, From + B, LineFormats, Levels);
      double W = Indent(A), InkedW = W;
      const double Right = Room ? Room->Right : RightEdge(F, Width);
      for (int I = A; I < B; ++I) {
        const char16_t C = P.Text[static_cast<size_t>(From + I)];
        W = C == u'\t' ? TabEnd(F, Doc.DefaultTabWidth(), W, SegmentAfter(P.Text, From + A, I - A, B - A, LineAdv), Right)
                        : W + LineAdv[static_cast<size_t>(I - A)];
        if (!Hangs(C, LineAdv[static_cast<size_t>(I - A)]) && C != u'\v') InkedW = W;
      }
      return InkedW;
    };
    // Whether the line break at paragraph position At may part a shaped word: the window measured the
    // word whole and shared its width among its characters, but each line draws its piece shaped
    // alone, which may be wider (a break after a question mark among Arabic letters). Any break
    // inside a word of a paragraph with right-to-left text, or beside a letter past Latin's that is
    // not East Asian (whose lines break between any two letters, drawn unshaped).
    auto Parts = [&](int At) {
      if (At <= 0 || At >= static_cast<int>(P.Text.size())) return false;
      const char16_t A = P.Text[static_cast<size_t>(At - 1)], B = P.Text[static_cast<size_t>(At)];
      auto Gap = [](char16_t C) {
        return C == u' ' || C == u'\t' || C == u'\v' || C == RichCellMark || C == RichNestedCellMark;
      };
      auto Shaped = [](char16_t C) {
        return C >= 0x0300 && !(C >= 0x2E80 && C < 0xA000) && !(C >= 0xAC00 && C < 0xD800) &&
               !(C >= 0xF900 && C < 0xFB00) && !(C >= 0xFF00 && C < 0xFFF0);
      };
      return !Gap(A) && !Gap(B) && (Levels || Shaped(A) || Shaped(B));
    };
    bool InWord = Chain.InWord;
    int Start = 0;
    // Where a line cut inside a word ends: at Stop, or back before the letter Stop falls in, with its
    // marks (a mark never starts a line, nor half of a surrogate pair). A line's first letter too wide
    // for it is cut only past its marks (a run of Hangul jamo is one letter, as long as it goes), those
    // that take room of their own too: a mark its letter's face draws beside it (a kasra after an East
    // Asian letter), on a line of its own, was drawn in another face as a mark of no letter.
    auto Whole = [&](int Stop) {
      if (Stop >= N) return Stop;
      if (!Letters) Letters.emplace(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(P.Text.data() + From), N);
      Letters->setPosition(Stop);
      if (Letters->isAtBoundary()) return Stop;
      const int Back = static_cast<int>(Letters->toPreviousBoundary());
      if (Back > Start) return Back;
      auto Joins = [](char16_t C) {
        const QChar::Category K = QChar::category(static_cast<char32_t>(C));
        return K == QChar::Mark_NonSpacing || K == QChar::Mark_SpacingCombining || K == QChar::Mark_Enclosing ||
               QChar::isLowSurrogate(C) || C == 0x200D || (C >= 0xFE00 && C <= 0xFE0F);
      };
      while (Stop < N && Joins(P.Text[static_cast<size_t>(From + Stop)])) ++Stop;
      return Stop;
    };
    while (Start < N || (Last && Chain.Lines.empty())) {
      const double Right = Room ? Room->Right : RightEdge(F, Width);
      double X = Indent(Start), Inked = X;
      int LastBreak = -1, Stop = N;
      bool Forced = false, Cut = false;
      // The anchors of shapes placed on their own take no room: a line holding nothing else is no
      // line, so a word too long for its line after them is cut there, not left to the next.
      bool Anchors = true;
      for (int I = Start; I < N; ++I) {
        char16_t C = P.Text[static_cast<size_t>(From + I)];
        Breaks.setPosition(I);
        if (I > Start && !Anchors && Breaks.isAtBoundary()) LastBreak = I;
        Anchors = Anchors && C == RichObjectChar && Adv[static_cast<size_t>(I)] == 0;
        if (C == u'\v') {
          Stop = I + 1;
          Forced = true;
          break;
        }
        double Next = C == u'\t' ? TabEnd(F, Doc.DefaultTabWidth(), X, SegmentAfter(P.Text, From, I, N, Adv), Right)
                                  : X + Adv[static_cast<size_t>(I)];
        // A word that starts beside a shape is not cut there (it goes below it, where it has a line
        // of its own); the rest of one already cut goes on in the room, as word processors cut it.
        const bool Fits = Room && !Room->CutWords;
        if (!Hangs(C, Adv[static_cast<size_t>(I)]) && Next > Right + 0.01 && (I > Start || Fits)) {
          if (Fits && LastBreak <= Start && !(InWord && I > Start)) return false;  // not a word fits beside the shape
          Stop = LastBreak > Start ? LastBreak : I;
          Cut = LastBreak <= Start;
          if (Cut) Stop = Whole(Stop);
          break;
        }
        X = Next;
        if (!Hangs(C, Adv[static_cast<size_t>(I)])) Inked = X;
      }
      if (!Last && ((Stop >= N && !Forced) || Stop > N - kBreakLookAhead)) break;  // the next window's
      if (Stop < N || Forced) {
        // The width of what stays on the line, trailing spaces left out.
        double W = Indent(Start);
        double InkedW = W;
        for (int I = Start; I < Stop; ++I) {
          char16_t C = P.Text[static_cast<size_t>(From + I)];
          W = C == u'\t' ? TabEnd(F, Doc.DefaultTabWidth(), W, SegmentAfter(P.Text, From, I, Stop, Adv), Right)
                          : W + Adv[static_cast<size_t>(I)];
          if (!Hangs(C, Adv[static_cast<size_t>(I)]) && C != u'\v') InkedW = W;
        }
        Inked = InkedW;
      }
      // A line that starts or ends inside a word is drawn shaped as it stands, its ends joined to
      // nothing (a joining letter takes another form, a mark stands alone): measured so, and made
      // shorter while it does not fit, back to where a line may break, else by a character.
      for (bool Measure = Cut || InWord || Parts(From + Start) || (!Forced && Parts(From + Stop)); Measure;) {
        Inked = DrawnWidth(Start, Stop);
        // Its last spaces take no room (they hang past it): a letter with them is the line's first
        // letter alone, and a cut goes before its last letter, not between it and its spaces (a space
        // cut away went to a line of its own).
        int Trail = Stop;
        while (Trail > Start + 1 && Hangs(P.Text[static_cast<size_t>(From + Trail - 1)], Adv[static_cast<size_t>(Trail - 1)])) --Trail;
        if (Inked <= Right + 0.01 || Trail - Start <= 1) break;
        Breaks.setPosition(Stop);
        const int Back = static_cast<int>(Breaks.toPreviousBoundary());
        if (Back > Start && Back < Stop) {
          Stop = Back;
          Cut = false;
          continue;
        }
        const int Less = Whole(Trail - 1);
        if (Less <= Start || Less >= Stop) break;  // its first letter alone
        Stop = Less;
        Cut = true;
      }
      const bool StartsInWord = InWord;
      InWord = Cut;
      Close(Start, Stop, Inked - Indent(Start));
      Chain.Lines.back().InWord = StartsInWord;
      if (Room) Chain.Lines.back().Left = Indent(Start), Chain.Lines.back().Right = Right;
      Start = Stop;
      if ((Stop >= N && !Forced) || Room) break;
      if (Start >= N && Last) {  // a line break as the last character: an empty line follows
        Close(Start, Start, 0);
        break;
      }
    }
    Chain.Next = From + Start;
    Chain.InWord = InWord;
    Chain.Done = Last && Start >= N;  // one line in a room may leave some of the range
    if (Chain.Done && Closes) Chain.Lines.back().LastOfParagraph = true;
    // A line longer than the window, or a first window growing.
    if ((Chain.Lines.size() == Before && !Last) || (Growing && Window < kBreakWindow)) Window *= 2;
  }
  return true;
}
}  // namespace

bool BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int End, int Width, TRichLineChain& Chain,
                size_t Want, TRichLevels* Levels, const TRoom* Room, int Until) {
  return BreakInto(Doc, P, P.Format(), 0, End == static_cast<int>(P.Text.size()), End, Width, Chain, Want, Levels,
                   Room, Until);
}

std::vector<TRichLine> BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int From, int End, int Width,
                                  TRichLevels* Levels, const TRichParaFormat& F) {
  TRichLineChain Chain;
  Chain.Next = From;
  BreakInto(Doc, P, F, From, true, End, Width, Chain, SIZE_MAX, Levels, nullptr);
  return std::move(Chain.Lines);
}

bool BreakLines(const TRichTextDocument& Doc, const TParagraph& P, const TRichParaFormat& F, int ParaStart, int End,
                int Width, TRichLineChain& Chain, size_t Want, TRichLevels* Levels, const TRoom* Room) {
  return BreakInto(Doc, P, F, ParaStart, true, End, Width, Chain, Want, Levels, Room);
}

namespace {
// The format run holding Offset of paragraph Para, and where it starts: the runs of a paragraph of
// few walked, those of one of many looked up in their starts (found once while the document is
// unchanged), so that lines broken from inside a long paragraph do not walk the runs before them.
std::pair<int, int> RunAt(TRichLayoutCache& Cache, int Para, const TParagraph& P, int Offset) {
  constexpr size_t kWalked = 64;
  const int Runs = static_cast<int>(P.Runs.size());
  if (P.Runs.size() <= kWalked) {
    int Run = 0, Start = 0;
    while (Run + 1 < Runs && Start + P.Runs[static_cast<size_t>(Run)].Length <= Offset)
      Start += P.Runs[static_cast<size_t>(Run++)].Length;
    return {Run, Start};
  }
  auto It = Cache.RunStarts.find(Para);
  if (It == Cache.RunStarts.end()) {
    if (Cache.RunStarts.size() >= TRichLayoutCache::MaxEntries) Cache.RunStarts.clear();
    std::vector<int> Starts;
    Starts.reserve(P.Runs.size());
    int At = 0;
    for (const TRichTextDocument::TRun& R : P.Runs) Starts.push_back(At), At += R.Length;
    It = Cache.RunStarts.emplace(Para, std::move(Starts)).first;
  }
  // The first run that ends past Offset (the last when none does), as walking them finds it.
  const std::vector<int>& Starts = It->second;
  int Run = static_cast<int>(std::upper_bound(Starts.begin(), Starts.end(), Offset) - Starts.begin()) - 1;
  Run = std::clamp(Run, 0, Runs - 1);
  return {Run, Starts[static_cast<size_t>(Run)]};
}
}  // namespace

// The lines of [Offset, End) of a paragraph at Width, and the index of the first: a chain that
// layouts break further as they need. A page that goes on with a paragraph starts at a line the
// page before broke: it goes on with those lines, so each page of a long paragraph costs its own.
// The chains of the paragraph at that width are looked at nearest first; one that ends before
// Offset is no more use to the pages after it (a page laid out again further back breaks its lines
// again), so the chains kept stay few however many pages start inside a line of the paragraph.
std::pair<TRichLineChain*, size_t> ParagraphLines(TRichLayoutCache& Cache, int Para, const TParagraph& P, int Offset,
                                                  int End, int Width) {
  auto& Chains = Cache.Chains;
  const TRichLayoutCache::TKey Key{Para, Offset, End, Width};
  auto It = Chains.lower_bound(Key);
  if (It != Chains.end() && !(Key < It->first)) return {&It->second, 0};
  while (It != Chains.begin()) {
    const TRichLayoutCache::TKey& Before = std::prev(It)->first;
    if (Before.Paragraph != Para || Before.End != End || Before.Width != Width) break;
    TRichLineChain& Chain = (--It)->second;
    if (Offset >= Chain.Next) {
      It = Chains.erase(It);
      continue;
    }
    auto Line = std::lower_bound(Chain.Lines.begin(), Chain.Lines.end(), Offset,
                                 [](const TRichLine& L, int At) { return L.Start < At; });
    if (Line != Chain.Lines.end() && Line->Start == Offset)
      return {&Chain, static_cast<size_t>(Line - Chain.Lines.begin())};
  }
  if (Chains.size() >= TRichLayoutCache::MaxEntries) Chains.clear();
  TRichLineChain& Chain = Chains[Key];
  Chain.Next = Offset;
  if (Offset > 0) std::tie(Chain.Run, Chain.RunStart) = RunAt(Cache, Para, P, Offset);
  return {&Chain, 0};
}

// Height of a line with the paragraph's spacing, and its baseline from its top.
std::pair<double, double> LineBox(const TRichLine& L, const TRichParaFormat& F) {
  double H = L.Ascent + L.Descent, Base = L.Ascent;
  if (F.LineSpacingMultiple) {
    if (F.LineSpacing > 0) {
      // A multiple adds its room below the text (as word processors lay it out), takes it from above.
      double M = H * F.LineSpacing / 240.0;
      if (M < H) Base += M - H;
      H = M;
    }
  } else if (F.LineSpacing > 0 && F.LineSpacing > H) {
    Base += F.LineSpacing - H;
    H = F.LineSpacing;
  } else if (F.LineSpacing < 0) {
    Base += -F.LineSpacing - H;
    H = -F.LineSpacing;
  }
  // Spacing is of the text: a taller picture makes the line as tall as itself and the text's descent.
  if (L.ObjectAscent > Base && F.LineSpacing >= 0) {
    H = std::max(H, L.ObjectAscent + L.Descent);
    Base = L.ObjectAscent;
  }
  return {H, Base};
}

}  // namespace RichLayout

using namespace RichLayout;

class TLineDrawer {
public:
  TLineDrawer(const TRichTextDocument& Doc, TDeviceContext& Dc, TRichDrawObserver* Observer)
      : FDoc(Doc), FDc(Dc), FObserver(Observer), FScaleX(Dc.PixelsPerInchX() / 1440.0),
        FScaleY(Dc.PixelsPerInchY() / 1440.0) {}

  // Draws one line of a paragraph in the box from Left across Width, its baseline at Base (twips),
  // with Top and Bottom (twips) for background fills. Levels are the paragraph's bidirectional ones
  // (null: drawn as written).
  void Draw(const TParagraph& P, const TRichLine& L, double Left, double Width, double Top, double Bottom,
            double Base, TRichLevels* Levels, const TRichParaFormat* Format = nullptr) {
    const TRichParaFormat& F = Format ? *Format : P.Format();
    // A row (or a text box) draws its lines with their paragraph's format; they and a column cut what
    // is wider than their room at its sides.
    const bool KeepIn = Format != nullptr || FInColumn;
    const int From = L.Start, End = L.Start + L.Length;
    const std::vector<int> Formats = CharFormats(P, From, End, L.Run, L.RunStart);
    const std::vector<double> Adv = Advances(FDoc, P, From, End, Formats, Levels);
    const double Indent = L.Left >= 0 ? L.Left : LineIndent(F, L.FirstOfParagraph, Width);
    const double Room = (L.Right >= 0 ? L.Right : RightEdge(F, Width)) - Indent;
    double Offset = 0, Extra = 0;
    int Spaces = 0, Spread = From;  // a justified line's spaces to spread, from Spread on
    // Alignments are of the page: a right-to-left line aligned right is at its start.
    TParaAlignment Align = F.Alignment;
    if (F.RightToLeft && Align == TParaAlignment::Right) Align = TParaAlignment::Left;
    else if (F.RightToLeft && Align == TParaAlignment::Left) Align = TParaAlignment::Right;
    switch (Align) {
      case TParaAlignment::Left: break;
      case TParaAlignment::Right: Offset = std::max(0.0, Room - L.Width); break;
      case TParaAlignment::Center: Offset = std::max(0.0, (Room - L.Width) / 2); break;
      case TParaAlignment::Justify:
        // A line a line break ends is spread too, as word processors spread it; only the spaces
        // after its last tab, as they do (spreading those before moved the tab to a later stop, and
        // the line past its room).
        if (!L.LastOfParagraph) {
          const int Trail = HangsFrom(P, From, End, Adv);
          for (int I = From; I < Trail; ++I)
            if (P.Text[static_cast<size_t>(I)] == u'\t') Spread = I + 1;
          for (int I = Spread; I < Trail; ++I) Spaces += P.Text[static_cast<size_t>(I)] == u' ';
          if (Spaces > 0) Extra = std::max(0.0, Room - L.Width) / Spaces;
        }
        break;
    }
    // Character positions in twips from the line's start.
    std::vector<double> X(static_cast<size_t>(L.Length) + 1);
    std::vector<std::pair<int, TTabLeader>> Leaders;  // the tabs that have one
    double At = Indent;
    for (int I = From; I < End; ++I) {
      X[static_cast<size_t>(I - From)] = At + Offset;
      char16_t C = P.Text[static_cast<size_t>(I)];
      TTabLeader Leader = TTabLeader::None;
      At = C == u'\t' ? TabEnd(F, FDoc.DefaultTabWidth(), At, SegmentAfter(P.Text, From, I - From, End - From, Adv),
                               Indent + Room, &Leader)
                       : At + Adv[static_cast<size_t>(I - From)];
      if (Leader != TTabLeader::None) Leaders.push_back({I, Leader});
      if (C == u' ' && Spaces > 0 && I >= Spread) At += Extra, --Spaces;
    }
    X.back() = At + Offset;
    // A line's last spaces hang past its room, as word processors let them, but take none there: no
    // further than its end (or the text's, past it), so none reaches into a column's space or the
    // next cell.
    const int Trail = HangsFrom(P, From, End, Adv);
    const double RoomEnd = std::max(Indent + Room, X[static_cast<size_t>(Trail - From)]);
    for (size_t K = static_cast<size_t>(Trail - From); K < X.size(); ++K) X[K] = std::min(X[K], RoomEnd);
    // Where each character is drawn, from the box's left: as written, or in the order of the
    // bidirectional algorithm from the line's left end, each as wide as laid out.
    const size_t N = static_cast<size_t>(L.Length);
    std::vector<double> CharLeft(X.begin(), X.end() - 1), CharRight(X.begin() + 1, X.end());
    std::vector<uint8_t> LineLevels;
    if (Levels || F.RightToLeft) {
      const int Base = F.RightToLeft ? 1 : 0;
      LineLevels.assign(N, static_cast<uint8_t>(Base));
      if (Levels)
        for (int I = From; I < End; ++I) LineLevels[static_cast<size_t>(I - From)] = (*Levels)[static_cast<size_t>(I)];
      std::vector<Bidi::TClass> Classes = Bidi::TextClasses(std::u16string_view(P.Text).substr(static_cast<size_t>(From), N));
      // The line's last anchors stand with its last spaces, at the paragraph's level.
      for (size_t K = static_cast<size_t>(Trail - From); K < N; ++K) Classes[K] = Bidi::TClass::WS;
      Bidi::ResetWhitespace(Classes.data(), LineLevels.data(), N, Base);
      // A right-to-left line wider than its room (a letter wider than a narrow cell) starts at the
      // room's left and goes on past its right, as a left-to-right one does (and LibreOffice draws it).
      double Drawn = F.RightToLeft ? std::max(Width - X.back(), Width - (Indent + Room)) : X.front();
      for (int K : Bidi::VisualOrder(LineLevels.data(), N)) {
        const size_t I = static_cast<size_t>(K);
        CharLeft[I] = Drawn;
        Drawn += X[I + 1] - X[I];
        CharRight[I] = Drawn;
      }
    }
    auto LevelAt = [&](int I) { return LineLevels.empty() ? 0 : LineLevels[static_cast<size_t>(I - From)]; };
    // The paragraph's first character in the document, for the observer.
    const int Start = FObserver ? FDoc.ParagraphStart(static_cast<int>(&P - FDoc.Paragraphs().data())) : 0;
    for (const auto& [I, Leader] : Leaders) {
      const size_t K = static_cast<size_t>(I - From);
      Fill(Leader, FDoc.FormatAt(Formats[K]), Left + CharLeft[K], Left + CharRight[K], Base);
    }
    // Pieces of one format and level without tabs, line breaks or pictures.
    for (int I = From; I < End;) {
      char16_t C = P.Text[static_cast<size_t>(I)];
      if (C == u'\t' || C == u'\v' || C == RichCellMark) {
        ++I;
        continue;
      }
      const int Format = Formats[static_cast<size_t>(I - From)];
      if (C == RichObjectChar)
        if (const TRichPicture* Picture = FDoc.PictureOf(FDoc.FormatAt(Format))) {
          if (Picture->Floating) {
            // In a cell the row draws it, in the room it takes below its line.
            if (FFloating) {
              double W = Picture->Width, H = Picture->Height;
              if (FInColumn) NarrowShape(true, FFrame.Right - FFrame.Left, W, H);
              Placed(*Picture, Start + I, PlaceShape(Picture->Place, W, H, FFrame, FParaTop, F.RightToLeft));
            }
            ++I;
            continue;
          }
          const double X0 = Left + CharLeft[static_cast<size_t>(I - From)];
          const TRect Dest{Px(X0), Py(Base - Picture->Height), Px(X0 + Picture->Width), Py(Base)};
          // One wider than its cell's room is cut at the cell's sides, as word processors cut it,
          // not drawn over the next cell.
          const double X1 = KeepIn ? std::max(X0, Left) : X0;
          const double X2 = KeepIn ? std::min(X0 + Picture->Width, Left + Width) : X0 + Picture->Width;
          if (X1 > X0 || X2 < X0 + Picture->Width) {
            auto Saved = SaveDCScope(FDc);
            FDc.IntersectClipRect(TRect{Px(X1), Dest.Top, Px(X2), Dest.Bottom});
            DrawRichPicture(FDc, *Picture, Dest);
          } else {
            DrawRichPicture(FDc, *Picture, Dest);
          }
          if (FObserver) FObserver->DrawnChar(Start + I, X1, Top, std::max(X1, X2), Bottom);
          ++I;
          continue;
        }
      int J = I;
      while (J < End && Formats[static_cast<size_t>(J - From)] == Format && LevelAt(J) == LevelAt(I) &&
             P.Text[static_cast<size_t>(J)] != u'\t' && P.Text[static_cast<size_t>(J)] != u'\v' &&
             P.Text[static_cast<size_t>(J)] != RichObjectChar && P.Text[static_cast<size_t>(J)] != RichCellMark)
        ++J;
      if (J == I) ++J;  // an object character of no picture goes as text
      // In a cell, letters past its room (one wider than the cell) are cut at the cell's sides, as a
      // picture is, not drawn over the next cell's text.
      double Lo = HUGE_VAL, Hi = -HUGE_VAL;
      for (int K = I; K < J; ++K)
        Lo = std::min(Lo, CharLeft[static_cast<size_t>(K - From)]), Hi = std::max(Hi, CharRight[static_cast<size_t>(K - From)]);
      const bool Cut = KeepIn && (Lo < -0.5 || Hi > Width + 0.5);
      if (Cut) {
        // Its colour and first font chosen before the clip's save stay chosen past its restore, so
        // a metafile does not make the font again for each cell cut (a table of narrow cells).
        Choose(P, I, Format);
        auto Saved = SaveDCScope(FDc);
        const double Tall = Bottom - Top;
        FDc.IntersectClipRect(TRect{Px(Left), Py(Top - Tall), Px(Left + Width), Py(Bottom + Tall)});
        Piece(P, I, J, Format, LevelAt(I) % 2 != 0, CharLeft, CharRight, From, Left, Top, Bottom, Base, true);
      } else {
        Piece(P, I, J, Format, LevelAt(I) % 2 != 0, CharLeft, CharRight, From, Left, Top, Bottom, Base);
      }
      if (FObserver)
        for (int K = I; K < J; ++K) {
          double X1 = Left + CharLeft[static_cast<size_t>(K - From)], X2 = Left + CharRight[static_cast<size_t>(K - From)];
          if (Cut) X1 = std::clamp(X1, Left, Left + Width), X2 = std::clamp(X2, X1, Left + Width);
          FObserver->DrawnChar(Start + K, X1, Top, X2, Bottom);
        }
      I = J;
    }
  }

  // Where pictures placed on their own are measured from and kept in: the rectangle, and the top of
  // the paragraph being drawn (twips); Floating: whether the lines draw them (a row draws those in
  // its cells itself).
  void Frame(const TRect& Rc, double ParaTop, bool Floating) { FFrame = Rc, FParaTop = ParaTop, FFloating = Floating; }

  // A picture placed on its own at S, the character at Anchor: one reaching below the rectangle (its
  // paragraph's place at the top left it no room) is cut there.
  void Placed(const TRichPicture& Picture, int Anchor, const TShapeRect& S) {
    const TRect Dest{Px(S.Left), Py(S.Top), Px(S.Right), Py(S.Bottom)};
    const double Bottom = std::max(S.Top, std::min<double>(S.Bottom, FFrame.Bottom));
    if (Bottom < S.Bottom) {
      auto Saved = SaveDCScope(FDc);
      FDc.IntersectClipRect(TRect{Dest.Left, Dest.Top, Dest.Right, Py(Bottom)});
      DrawRichPicture(FDc, Picture, Dest);
    } else {
      DrawRichPicture(FDc, Picture, Dest);
    }
    if (FObserver) FObserver->DrawnShape({Anchor, false, S.Left, S.Top, S.Right, Bottom, Picture.Place.Wrap});
  }

  // A filled rectangle in twips, at least a pixel each way.
  void Fill(double Left, double Top, double Right, double Bottom, TColorRef Color) {
    TRect R{Px(Left), Py(Top), Px(Right), Py(Bottom)};
    R.Right = std::max(R.Right, R.Left + 1);
    R.Bottom = std::max(R.Bottom, R.Top + 1);
    FDc.FillRect(R, TLogBrush{BS_SOLID, Color & 0xFFFFFF, 0, {}});
  }

  TRichDrawObserver* Swap(TRichDrawObserver* Observer) { return std::exchange(FObserver, Observer); }
  bool Column(bool InColumn) { return std::exchange(FInColumn, InColumn); }

  void Tell(const TRichDrawnShape& Shape) {
    if (FObserver) FObserver->DrawnShape(Shape);
  }

private:
  int Px(double Twips) const { return static_cast<int>(std::lround(Twips * FScaleX)); }
  int Py(double Twips) const { return static_cast<int>(std::lround(Twips * FScaleY)); }

  // What fills the room a tab takes from X0 to X1 (twips): as many of its leader's character as fit
  // it (one more of a line's, so that it shows no gap), spread over it, in the tab's format. Equal
  // signs are not drawn, as LibreOffice draws none.
  void Fill(TTabLeader Leader, const TRichCharFormat& CF, double X0, double X1, double Base) {
    const char16_t Char = Leader == TTabLeader::Dots         ? u'.'
                          : Leader == TTabLeader::MiddleDots ? u'\u00B7'
                          : Leader == TTabLeader::Hyphens    ? u'-'
                          : Leader == TTabLeader::Underline || Leader == TTabLeader::ThickLine ? u'_'
                                                                                               : 0;
    if (!Char || X1 - X0 < 1) return;
    const std::vector<double> One = FontEngine::Advances(LogFont(CF, 1.0), std::u16string(1, Char));
    if (One.empty() || One[0] <= 0) return;
    const int Count = static_cast<int>(std::floor((X1 - X0) / One[0])) + (Char == u'_' ? 1 : 0);
    if (Count <= 0) return;
    const double Step = (X1 - X0) / Count;
    std::vector<int> Dx(static_cast<size_t>(Count));
    for (int K = 0; K < Count; ++K) Dx[static_cast<size_t>(K)] = Px(X0 + (K + 1) * Step) - Px(X0 + K * Step);
    FDc.SetTextColor(CF.AutoColor ? 0 : (CF.Color & 0xFFFFFF));
    FDc.SelectFont(LogFont(CF, FScaleY));
    FDc.ExtTextOut(Px(X0), Py(Base - Shift(CF)), 0, nullptr, std::u16string(static_cast<size_t>(Count), Char), Dx.data());
  }

  // The text colour and the first font of a piece of that format starting at I.
  void Choose(const TParagraph& P, int I, int Format) {
    const TRichCharFormat& CF = FDoc.FormatAt(Format);
    FDc.SetTextColor(CF.AutoColor ? 0 : (CF.Color & 0xFFFFFF));
    FDc.SelectFont(LogFont(CF, FScaleY, SmallCap(CF, P.Text[static_cast<size_t>(I)]) ? 0.8 : 1.0));
  }

  // Characters [I, J) of one format and level, each between its CharLeft and CharRight (twips from
  // Left); a right-to-left piece is drawn with right-to-left reading. Chosen: Choose has chosen its
  // colour and first font.
  void Piece(const TParagraph& P, int I, int J, int Format, bool Rtl, const std::vector<double>& CharLeft,
             const std::vector<double>& CharRight, int From, double Left, double Top, double Bottom, double Base,
             bool Chosen = false) {
    const TRichCharFormat& CF = FDoc.FormatAt(Format);
    auto Span = [&](int A, int B) {  // the left and right ends of [A, B)
      const auto L0 = CharLeft.begin() + (A - From), L1 = CharLeft.begin() + (B - From);
      const auto R0 = CharRight.begin() + (A - From), R1 = CharRight.begin() + (B - From);
      return std::pair(Left + *std::min_element(L0, L1), Left + *std::max_element(R0, R1));
    };
    const auto [X0, X1] = Span(I, J);
    if (!CF.AutoBackColor)
      FDc.FillRect(TRect{Px(X0), Py(Top), Px(X1), Py(Bottom)}, TLogBrush{BS_SOLID, CF.BackColor & 0xFFFFFF, 0, {}});
    if (!Chosen) FDc.SetTextColor(CF.AutoColor ? 0 : (CF.Color & 0xFFFFFF));
    const int Y = Py(Base - Shift(CF));
    // Small capitals go as stretches of capitals and of lower-case letters drawn as smaller capitals.
    for (int A = I; A < J;) {
      const bool Small = SmallCap(CF, P.Text[static_cast<size_t>(A)]);
      int B = A + 1;
      while (B < J && SmallCap(CF, P.Text[static_cast<size_t>(B)]) == Small) ++B;
      if (!Chosen || A > I) FDc.SelectFont(LogFont(CF, FScaleY, Small ? 0.8 : 1.0));
      std::u16string Text = P.Text.substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
      if (Small) Text = Capitals(Text);
      std::vector<int> Dx(Text.size());
      for (int K = A; K < B; ++K)
        Dx[static_cast<size_t>(K - A)] =
            Px(Left + CharRight[static_cast<size_t>(K - From)]) - Px(Left + CharLeft[static_cast<size_t>(K - From)]);
      FDc.ExtTextOut(Px(Span(A, B).first), Y, Rtl ? ETO_RTLREADING : 0, nullptr, Text, Dx.data());
      A = B;
    }
  }

  const TRichTextDocument& FDoc;
  TDeviceContext& FDc;
  TRichDrawObserver* FObserver;
  const double FScaleX, FScaleY;
  TRect FFrame{};
  double FParaTop = 0;
  bool FFloating = true;
  bool FInColumn = false;
};

namespace RichLayout {
void DrawLine(TLineDrawer& Drawer, const TParagraph& P, const TRichLine& L, double Left, double Width, double Top,
              double Bottom, double Base, TRichLevels* Levels, const TRichParaFormat* Format) {
  Drawer.Draw(P, L, Left, Width, Top, Bottom, Base, Levels, Format);
}
void SetFrame(TLineDrawer& Drawer, const TRect& Rc, double ParaTop, bool Floating) {
  Drawer.Frame(Rc, ParaTop, Floating);
}
void DrawPlaced(TLineDrawer& Drawer, const TRichPicture& Picture, int Anchor, const TShapeRect& S) {
  Drawer.Placed(Picture, Anchor, S);
}
void FillRect(TLineDrawer& Drawer, double Left, double Top, double Right, double Bottom, TColorRef Color) {
  Drawer.Fill(Left, Top, Right, Bottom, Color);
}
void TellShape(TLineDrawer& Drawer, const TRichDrawnShape& Shape) { Drawer.Tell(Shape); }
TRichDrawObserver* SwapObserver(TLineDrawer& Drawer, TRichDrawObserver* Observer) { return Drawer.Swap(Observer); }
bool InColumn(TLineDrawer& Drawer, bool Column) { return Drawer.Column(Column); }
}  // namespace RichLayout

int TRichTextDocument::FormatRange(const TRichFormatRange& Range, bool Render, int* UsedBottom) {
  TLock L(RichTextLock());
  if (!Range.Dc && !Range.TargetDc) throw EInvalidOperation(SRichTextNoDevice);
  if (Render && !Range.Dc) throw EInvalidOperation(SRichTextNoDevice);
  if (FLayouts->Revision != FRevision) FLayouts->Reset(FRevision);
  const int Length = LengthNoLock();
  const int First = std::clamp(Range.First, 0, Length);
  const int Last = (Range.Last < 0 || Range.Last >= Length) ? Length : Range.Last;  // Length: the end, no mark
  const TRect& Rc = Range.Rc;
  if (UsedBottom) *UsedBottom = Rc.Top;
  if (First > Last || (First == Length && Length > 0)) return First;

  if (!Render) return LayOut(First, Last, Rc, nullptr, UsedBottom);
  auto Saved = SaveDCScope(*Range.Dc);
  Range.Dc->SetBkMode(TRANSPARENT);
  Range.Dc->SetTextAlign(TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  TLineDrawer Drawer(*this, *Range.Dc, Range.Observer);
  return LayOut(First, Last, Rc, &Drawer, UsedBottom);
}

void TRichTextDocument::ClearFormatCache() {
  TLock L(RichTextLock());
  FLayouts->Reset(FRevision);
}

