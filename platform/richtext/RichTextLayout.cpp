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
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>

#include "platform/graphics/Bidi.h"
#include "platform/graphics/FontEngine.h"
#include "platform/richtext/RichTextConsts.h"
#include "platform/richtext/RichTextDocument.h"
#include "platform/richtext/RichTextLayoutCache.h"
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
                             const std::vector<int>& Formats, const std::vector<uint8_t>* Levels) {
  std::vector<double> Out(static_cast<size_t>(End - From), 0.0);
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

int Thickness(const TRichBorder& B) { return B.Double ? 3 * B.Width : B.Width; }

// Twips a paragraph's left and right borders, with their space, take from its text's room.
double LeftInset(const TRichParaFormat& F) { return F.BorderLeft.Width ? Thickness(F.BorderLeft) + F.BorderSpace : 0; }
double RightInset(const TRichParaFormat& F) {
  return F.BorderRight.Width ? Thickness(F.BorderRight) + F.BorderSpace : 0;
}

// A line is laid out from its paragraph's start: the left edge of a left-to-right paragraph, the right
// edge of a right-to-left one, whose left indent (with the first line's) is at its right and whose
// right indent is at its left. Where a line's text starts, in twips from the start, and where its
// room ends.
double LineIndent(const TRichParaFormat& F, bool First) {
  return std::max(0, F.LeftIndent + (First ? F.FirstIndent : 0)) + (F.RightToLeft ? RightInset(F) : LeftInset(F));
}
double RightEdge(const TRichParaFormat& F, double Width) {
  return Width - F.RightIndent - (F.RightToLeft ? LeftInset(F) : RightInset(F));
}

// The bidirectional levels of a paragraph's text (rule L1 not applied), kept for each paragraph
// drawn; null for a left-to-right paragraph without right-to-left text, drawn as written. A table
// row's cells are paragraphs of their own.
const std::vector<uint8_t>* ParagraphLevels(TRichLayoutCache& Cache, int Index, const TParagraph& P) {
  auto It = Cache.Levels.find(Index);
  if (It == Cache.Levels.end()) {
    if (Cache.Levels.size() >= TRichLayoutCache::MaxEntries) Cache.Levels.clear();
    std::vector<uint8_t> Levels;
    const bool Rtl = P.Format().RightToLeft;
    if (Rtl || Bidi::HasRightToLeft(P.Text)) {
      Levels.assign(P.Text.size(), Rtl ? 1 : 0);
      for (size_t From = 0; From < P.Text.size();) {
        size_t To = P.Text.find(RichCellMark, From);
        if (To == std::u16string::npos) To = P.Text.size();
        const std::vector<uint8_t> Cell = Bidi::TextLevels(std::u16string_view(P.Text).substr(From, To - From), Rtl);
        std::copy(Cell.begin(), Cell.end(), Levels.begin() + static_cast<std::ptrdiff_t>(From));
        From = To + 1;
      }
    }
    It = Cache.Levels.emplace(Index, std::move(Levels)).first;
  }
  return It->second.empty() ? nullptr : &It->second;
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
// stop starts at the tab. Past the last stop, the default stops are left stops.
double TabEnd(const TRichParaFormat& F, int DefaultTab, double X, const TTabSegment& S) {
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
    return std::max(X, Start);
  }
  if (Hanging) return F.LeftIndent;
  return (std::floor(X / DefaultTab) + 1) * DefaultTab;
}

bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Lines are broken a window of this many characters at a time, so that a paragraph of any length
// is measured in buffers of a short one's size, and a page breaks little more than it shows. A line
// that ends within the look-ahead of a window's end (not the range's) is broken again in the next
// window: where a line may break, and how a shaped run measures, depend on what follows.
constexpr int kBreakWindow = 8192;
constexpr int kBreakLookAhead = 64;
// A line beside a shape is one line in a narrower room: its window starts smaller.
constexpr int kRoomWindow = 512;

// The room a line is broken in beside a shape: from Left to Right (twips from the rectangle's left).
struct TRoom {
  double Left, Right;
};

// Breaks the lines of a paragraph from Chain.Next to End, at most Width twips each, into Chain until
// it holds Want lines or the range is broken to its end. Given a Room, it breaks one line there
// instead, and none (false, Chain as it was) when not even a word fits.
bool BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int End, int Width, TRichLineChain& Chain,
                size_t Want, const std::vector<uint8_t>* Levels, const TRoom* Room = nullptr) {
  const TRichParaFormat& F = P.Format();
  const TMetrics Mark = Metrics(Doc.FormatAt(P.MarkFormat));
  if (Room) Want = Chain.Lines.size() + 1;
  int Window = Room ? kRoomWindow : kBreakWindow;
  while (!Chain.Done && Chain.Lines.size() < Want) {
    const int From = Chain.Next;
    const bool Last = End - From <= Window;
    const int N = Last ? End - From : Window;
    const std::vector<int> Formats = CharFormats(P, From, From + N, Chain.Run, Chain.RunStart);
    const std::vector<double> Adv = Advances(Doc, P, From, From + N, Formats, Levels);
    QTextBoundaryFinder Breaks(QTextBoundaryFinder::Line, reinterpret_cast<const QChar*>(P.Text.data() + From), N);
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
      L.FirstOfParagraph = From + Start == 0;
      int Seen = -1;  // runs are long: one look-up per change of format
      for (int K = Start; K < Stop; ++K) {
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
      if (L.Length == 0 || (L.Length == 1 && P.Text[static_cast<size_t>(L.Start)] == u'\v'))
        L.Ascent = std::max(L.Ascent, Mark.Ascent), L.Descent = std::max(L.Descent, Mark.Descent);
      Chain.Lines.push_back(L);
    };
    // Where a line starts: at its indent, or the room's left when that is further.
    auto Indent = [&](int Start) {
      const double I = LineIndent(F, From + Start == 0);
      return Room ? std::max(I, Room->Left) : I;
    };
    int Start = 0;
    while (Start < N || (Last && Chain.Lines.empty())) {
      const double Right = Room ? Room->Right : RightEdge(F, Width);
      double X = Indent(Start), Inked = X;
      int LastBreak = -1, Stop = N;
      bool Forced = false;
      for (int I = Start; I < N; ++I) {
        char16_t C = P.Text[static_cast<size_t>(From + I)];
        Breaks.setPosition(I);
        if (I > Start && Breaks.isAtBoundary()) LastBreak = I;
        if (C == u'\v') {
          Stop = I + 1;
          Forced = true;
          break;
        }
        double Next = C == u'\t' ? TabEnd(F, Doc.DefaultTabWidth(), X, SegmentAfter(P.Text, From, I, N, Adv))
                                  : X + Adv[static_cast<size_t>(I)];
        if (C != u' ' && Next > Right + 0.01 && (I > Start || Room)) {
          if (Room && LastBreak <= Start) return false;  // not a word fits beside the shape
          Stop = LastBreak > Start ? LastBreak : I;
          if (Stop < N && IsLowSurrogate(P.Text[static_cast<size_t>(From + Stop)]) && Stop - 1 > Start) --Stop;
          break;
        }
        X = Next;
        if (C != u' ') Inked = X;
      }
      if (!Last && ((Stop >= N && !Forced) || Stop > N - kBreakLookAhead)) break;  // the next window's
      if (Stop < N || Forced) {
        // The width of what stays on the line, trailing spaces left out.
        double W = Indent(Start);
        double InkedW = W;
        for (int I = Start; I < Stop; ++I) {
          char16_t C = P.Text[static_cast<size_t>(From + I)];
          W = C == u'\t' ? TabEnd(F, Doc.DefaultTabWidth(), W, SegmentAfter(P.Text, From, I, Stop, Adv))
                          : W + Adv[static_cast<size_t>(I)];
          if (C != u' ' && C != u'\v') InkedW = W;
        }
        Inked = InkedW;
      }
      Close(Start, Stop, Inked - Indent(Start));
      if (Room) Chain.Lines.back().Left = Indent(Start), Chain.Lines.back().Right = Right;
      Start = Stop;
      if ((Stop >= N && !Forced) || Room) break;
      if (Start >= N && Last) {  // a line break as the last character: an empty line follows
        Close(Start, Start, 0);
        break;
      }
    }
    Chain.Next = From + Start;
    Chain.Done = Last && Start >= N;  // one line in a room may leave some of the range
    if (Chain.Done && End == static_cast<int>(P.Text.size())) Chain.Lines.back().LastOfParagraph = true;
    if (Chain.Lines.size() == Before && !Last) Window *= 2;  // a line longer than the window
  }
  return true;
}

// All the lines of [From, End) of a paragraph.
std::vector<TRichLine> BreakLines(const TRichTextDocument& Doc, const TParagraph& P, int From, int End, int Width,
                                  const std::vector<uint8_t>* Levels) {
  TRichLineChain Chain;
  Chain.Next = From;
  BreakLines(Doc, P, End, Width, Chain, SIZE_MAX, Levels);
  return std::move(Chain.Lines);
}

// The lines of [Offset, End) of a paragraph at Width, and the index of the first: a chain that
// layouts break further as they need. A page that goes on with a paragraph starts at a line the
// page before broke: it goes on with those lines, so each page of a long paragraph costs its own.
std::pair<TRichLineChain*, size_t> ParagraphLines(TRichLayoutCache& Cache, int Para, int Offset, int End, int Width) {
  auto& Chains = Cache.Chains;
  if (auto It = Chains.find({Para, Offset, End, Width}); It != Chains.end()) return {&It->second, 0};
  for (auto It = Chains.lower_bound({Para, INT_MIN, INT_MIN, INT_MIN});
       It != Chains.end() && It->first.Paragraph == Para && It->first.Offset < Offset; ++It) {
    TRichLineChain& Chain = It->second;
    if (It->first.End != End || It->first.Width != Width || Offset >= Chain.Next) continue;
    auto Line = std::lower_bound(Chain.Lines.begin(), Chain.Lines.end(), Offset,
                                 [](const TRichLine& L, int At) { return L.Start < At; });
    if (Line != Chain.Lines.end() && Line->Start == Offset)
      return {&Chain, static_cast<size_t>(Line - Chain.Lines.begin())};
  }
  if (Chains.size() >= TRichLayoutCache::MaxEntries) Chains.clear();
  TRichLineChain& Chain = Chains[TRichLayoutCache::TKey{Para, Offset, End, Width}];
  Chain.Next = Offset;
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

}  // namespace

class TLineDrawer {
public:
  TLineDrawer(const TRichTextDocument& Doc, TDeviceContext& Dc)
      : FDoc(Doc), FDc(Dc), FScaleX(Dc.PixelsPerInchX() / 1440.0), FScaleY(Dc.PixelsPerInchY() / 1440.0) {}

  // Draws one line of a paragraph in the box from Left across Width, its baseline at Base (twips),
  // with Top and Bottom (twips) for background fills. Levels are the paragraph's bidirectional ones
  // (null: drawn as written).
  void Draw(const TParagraph& P, const TRichLine& L, double Left, double Width, double Top, double Bottom,
            double Base, const std::vector<uint8_t>* Levels, const TParaAlignment* Alignment = nullptr) {
    const TRichParaFormat& F = P.Format();
    const int From = L.Start, End = L.Start + L.Length;
    const std::vector<int> Formats = CharFormats(P, From, End, L.Run, L.RunStart);
    const std::vector<double> Adv = Advances(FDoc, P, From, End, Formats, Levels);
    const double Indent = L.Left >= 0 ? L.Left : LineIndent(F, L.FirstOfParagraph);
    const double Room = (L.Right >= 0 ? L.Right : RightEdge(F, Width)) - Indent;
    double Offset = 0, Extra = 0;
    int Spaces = 0;
    bool Broken = L.Length > 0 && P.Text[static_cast<size_t>(End - 1)] == u'\v';
    // Alignments are of the page: a right-to-left line aligned right is at its start.
    TParaAlignment Align = Alignment ? *Alignment : F.Alignment;
    if (F.RightToLeft && Align == TParaAlignment::Right) Align = TParaAlignment::Left;
    else if (F.RightToLeft && Align == TParaAlignment::Left) Align = TParaAlignment::Right;
    switch (Align) {
      case TParaAlignment::Left: break;
      case TParaAlignment::Right: Offset = std::max(0.0, Room - L.Width); break;
      case TParaAlignment::Center: Offset = std::max(0.0, (Room - L.Width) / 2); break;
      case TParaAlignment::Justify:
        if (!L.LastOfParagraph && !Broken) {
          int Trail = End;
          while (Trail > From && P.Text[static_cast<size_t>(Trail - 1)] == u' ') --Trail;
          for (int I = From; I < Trail; ++I) Spaces += P.Text[static_cast<size_t>(I)] == u' ';
          if (Spaces > 0) Extra = std::max(0.0, Room - L.Width) / Spaces;
        }
        break;
    }
    // Character positions in twips from the line's start.
    std::vector<double> X(static_cast<size_t>(L.Length) + 1);
    double At = Indent;
    for (int I = From; I < End; ++I) {
      X[static_cast<size_t>(I - From)] = At + Offset;
      char16_t C = P.Text[static_cast<size_t>(I)];
      At = C == u'\t' ? TabEnd(F, FDoc.DefaultTabWidth(), At, SegmentAfter(P.Text, From, I - From, End - From, Adv))
                       : At + Adv[static_cast<size_t>(I - From)];
      if (C == u' ' && Spaces > 0) At += Extra, --Spaces;
    }
    X.back() = At + Offset;
    // Where each character is drawn, from the box's left: as written, or in the order of the
    // bidirectional algorithm from the line's left end, each as wide as laid out.
    const size_t N = static_cast<size_t>(L.Length);
    std::vector<double> CharLeft(X.begin(), X.end() - 1), CharRight(X.begin() + 1, X.end());
    std::vector<uint8_t> LineLevels;
    if (Levels || F.RightToLeft) {
      const int Base = F.RightToLeft ? 1 : 0;
      LineLevels.assign(N, static_cast<uint8_t>(Base));
      if (Levels)
        std::copy(Levels->begin() + From, Levels->begin() + End, LineLevels.begin());
      const std::vector<Bidi::TClass> Classes =
          Bidi::TextClasses(std::u16string_view(P.Text).substr(static_cast<size_t>(From), N));
      Bidi::ResetWhitespace(Classes.data(), LineLevels.data(), N, Base);
      double Drawn = F.RightToLeft ? Width - X.back() : X.front();
      for (int K : Bidi::VisualOrder(LineLevels.data(), N)) {
        const size_t I = static_cast<size_t>(K);
        CharLeft[I] = Drawn;
        Drawn += X[I + 1] - X[I];
        CharRight[I] = Drawn;
      }
    }
    auto LevelAt = [&](int I) { return LineLevels.empty() ? 0 : LineLevels[static_cast<size_t>(I - From)]; };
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
            // At its own place, from the rectangle's left and its paragraph's (or the rectangle's) top;
            // kept inside the rectangle across and below its top, as a box has no margins to hold it.
            const double X0 = std::max(FRectLeft, std::min(FRectLeft + Picture->FloatX, FRectRight - Picture->Width));
            const double Y0 = std::max(FRectTop, (Picture->FromParagraph ? FParaTop : FRectTop) + Picture->FloatY);
            DrawRichPicture(FDc, *Picture,
                            TRect{Px(X0), Py(Y0), Px(X0 + Picture->Width), Py(Y0 + Picture->Height)});
            ++I;
            continue;
          }
          const double X0 = Left + CharLeft[static_cast<size_t>(I - From)];
          DrawRichPicture(FDc, *Picture, TRect{Px(X0), Py(Base - Picture->Height), Px(X0 + Picture->Width), Py(Base)});
          ++I;
          continue;
        }
      int J = I;
      while (J < End && Formats[static_cast<size_t>(J - From)] == Format && LevelAt(J) == LevelAt(I) &&
             P.Text[static_cast<size_t>(J)] != u'\t' && P.Text[static_cast<size_t>(J)] != u'\v' &&
             P.Text[static_cast<size_t>(J)] != RichObjectChar && P.Text[static_cast<size_t>(J)] != RichCellMark)
        ++J;
      if (J == I) ++J;  // an object character of no picture goes as text
      Piece(P, I, J, Format, LevelAt(I) % 2 != 0, CharLeft, CharRight, From, Left, Top, Bottom, Base);
      I = J;
    }
  }

  // Where pictures placed on their own are measured from and kept in: the rectangle, and the top of
  // the paragraph (or table row) being drawn. Twips.
  void Frame(const TRect& Rc, double ParaTop) {
    FRectLeft = Rc.Left, FRectTop = Rc.Top, FRectRight = Rc.Right, FParaTop = ParaTop;
  }

  // A filled rectangle in twips, at least a pixel each way.
  void Fill(double Left, double Top, double Right, double Bottom, TColorRef Color) {
    TRect R{Px(Left), Py(Top), Px(Right), Py(Bottom)};
    R.Right = std::max(R.Right, R.Left + 1);
    R.Bottom = std::max(R.Bottom, R.Top + 1);
    FDc.FillRect(R, TLogBrush{BS_SOLID, Color & 0xFFFFFF, 0, {}});
  }

private:
  int Px(double Twips) const { return static_cast<int>(std::lround(Twips * FScaleX)); }
  int Py(double Twips) const { return static_cast<int>(std::lround(Twips * FScaleY)); }

  // Characters [I, J) of one format and level, each between its CharLeft and CharRight (twips from
  // Left); a right-to-left piece is drawn with right-to-left reading.
  void Piece(const TParagraph& P, int I, int J, int Format, bool Rtl, const std::vector<double>& CharLeft,
             const std::vector<double>& CharRight, int From, double Left, double Top, double Bottom, double Base) {
    const TRichCharFormat& CF = FDoc.FormatAt(Format);
    auto Span = [&](int A, int B) {  // the left and right ends of [A, B)
      const auto L0 = CharLeft.begin() + (A - From), L1 = CharLeft.begin() + (B - From);
      const auto R0 = CharRight.begin() + (A - From), R1 = CharRight.begin() + (B - From);
      return std::pair(Left + *std::min_element(L0, L1), Left + *std::max_element(R0, R1));
    };
    const auto [X0, X1] = Span(I, J);
    if (!CF.AutoBackColor)
      FDc.FillRect(TRect{Px(X0), Py(Top), Px(X1), Py(Bottom)}, TLogBrush{BS_SOLID, CF.BackColor & 0xFFFFFF, 0, {}});
    FDc.SetTextColor(CF.AutoColor ? 0 : (CF.Color & 0xFFFFFF));
    const int Y = Py(Base - Shift(CF));
    // Small capitals go as stretches of capitals and of lower-case letters drawn as smaller capitals.
    for (int A = I; A < J;) {
      const bool Small = SmallCap(CF, P.Text[static_cast<size_t>(A)]);
      int B = A + 1;
      while (B < J && SmallCap(CF, P.Text[static_cast<size_t>(B)]) == Small) ++B;
      FDc.SelectFont(LogFont(CF, FScaleY, Small ? 0.8 : 1.0));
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
  const double FScaleX, FScaleY;
  double FRectLeft = 0, FRectTop = 0, FRectRight = 0, FParaTop = 0;
};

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
  TLineDrawer Drawer(*this, *Range.Dc);
  return LayOut(First, Last, Rc, &Drawer, UsedBottom);
}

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

// A border in twips: one line, or two of its width with as much between them.
void DrawBorder(TLineDrawer& Drawer, const TRichBorder& B, double X0, double Y0, double X1, double Y1, bool Across);

// Where a shape the text goes beside keeps it away (twips: across from the rectangle's left, down as
// the layout's Y), and on which sides of it the text goes (TRichWrap::Side).
struct TShapeArea {
  double Left, Top, Right, Bottom;
  int Side;
};
TShapeArea AreaOf(const TRichWrap& W, double X, double Y, double Width, double Height) {
  return {X - W.Left, Y - W.Top, X + Width + W.Right, Y + Height + W.Bottom, W.Side};
}

// The pieces of [Lo, Hi) the shapes across the band [Top, Bottom) leave to the text, left to right.
std::vector<TRoom> FreeRoom(const std::vector<TShapeArea>& Shapes, double Top, double Bottom, double Lo, double Hi) {
  std::vector<std::pair<double, double>> Taken;
  for (const TShapeArea& S : Shapes) {
    if (S.Top >= Bottom || S.Bottom <= Top) continue;
    const int Side = S.Side != 3 ? S.Side : S.Left - Lo >= Hi - S.Right ? 1 : 2;
    Taken.push_back({Side == 2 ? Lo : S.Left, Side == 1 ? Hi : S.Right});  // 1: its left side only
  }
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

}  // namespace

int TRichTextDocument::LayOut(int First, int Last, const TRect& Rc, TLineDrawer* Drawer, int* UsedBottom) {
  const int Length = LengthNoLock();
  const int Width = std::max(0, Rc.Right - Rc.Left);
  double Y = Rc.Top;
  auto [Para, Offset] = Locate(First);
  BuildStarts();
  bool Placed = false;  // something is laid out in the rectangle already
  // The top of the paragraph (or row) text boxes after it stand from; the paragraph of a text box drawn
  // last and the top of its box's next paragraph.
  double AnchorTop = Rc.Top, BoxY = 0;
  size_t BoxPara = FParas.size();
  // Shapes anchored on this page the text goes beside, until the text is below them.
  std::vector<TShapeArea> Shapes;
  if (FLayouts->BesidePictures < 0)
    FLayouts->BesidePictures = std::any_of(FPictures.begin(), FPictures.end(), [](const auto& Picture) {
      return Picture && Picture->Floating && Picture->Wrap.Beside();
    });
  // Those of paragraph PI from its run Run (at RunStart): its placed pictures in [Offset, End), placed
  // as the drawer places them, and the text boxes after it, placed as LayOutInBox places them.
  auto AddShapes = [&](size_t PI, int Offset, int End, int Run, int RunStart) {
    const TParagraph& P = FParas[PI];
    for (size_t K = static_cast<size_t>(Run), Pos = static_cast<size_t>(RunStart);
         FLayouts->BesidePictures && K < P.Runs.size() && Pos < static_cast<size_t>(End); Pos += P.Runs[K++].Length) {
      const TRichPicture* Picture = PictureOf(FormatAt(P.Runs[K].Format));
      if (!Picture || !Picture->Floating || !Picture->Wrap.Beside() ||
          Pos + static_cast<size_t>(P.Runs[K].Length) <= static_cast<size_t>(Offset))
        continue;
      const double X =
          std::max<double>(Rc.Left, std::min<double>(Rc.Left + Picture->FloatX, Rc.Right - Picture->Width));
      const double Y0 = std::max<double>(Rc.Top, (Picture->FromParagraph ? AnchorTop : Rc.Top) + Picture->FloatY);
      Shapes.push_back(AreaOf(Picture->Wrap, X - Rc.Left, Y0, Picture->Width, Picture->Height));
    }
    for (size_t K = PI + 1; K < FParas.size() && FParas[K].Format().Box; ++K) {
      const TRichTextBox& B = *FParas[K].Format().Box;
      if (!B.Wrap.Beside() || (K > PI + 1 && FParas[K - 1].Format().Box == FParas[K].Format().Box)) continue;
      const double X = std::max<double>(Rc.Left, std::min<double>(Rc.Left + B.X, Rc.Right - B.Width));
      const double Y0 = std::max<double>(Rc.Top, (B.FromParagraph ? AnchorTop : Rc.Top) + B.Y);
      Shapes.push_back(AreaOf(B.Wrap, X - Rc.Left, Y0, B.Width, B.Height));
    }
  };
  for (size_t PI = static_cast<size_t>(Para); PI < FParas.size(); ++PI, Offset = 0) {
    const TParagraph& P = FParas[PI];
    const TRichParaFormat& F = P.Format();
    const int Start = FStarts[PI];
    if (Start > Last) break;
    if (F.Box) {
      // A text box's paragraph, in the box: it takes no room in the text and never ends the layout.
      const bool First = BoxPara + 1 != PI || !(FParas[BoxPara].Format().Box == F.Box);
      const int BoxEnd = std::min(static_cast<int>(P.Text.size()), Last - Start + 1);
      if (Drawer) LayOutInBox(PI, Offset, BoxEnd, Rc, AnchorTop, First, BoxY, *Drawer);
      BoxPara = PI;
      continue;
    }
    // A page break: the paragraph starts the next rectangle, unless this one is still empty.
    if (F.PageBreakBefore && Offset == 0 && Placed) return Start;
    if (!F.Cells.empty()) {
      // A table row: whole, or not at all unless it is the first thing in the rectangle.
      AnchorTop = Y;
      if (LayOutRow(PI, Rc, Y, Drawer, UsedBottom, Y <= Rc.Top)) {
        Placed = true;
        continue;
      }
      return Start;
    }
    const int End = std::min(static_cast<int>(P.Text.size()), Last - Start + 1);
    const std::vector<uint8_t>* Levels = ParagraphLevels(*FLayouts, static_cast<int>(PI), P);
    const auto [Chain, FirstLine] = ParagraphLines(*FLayouts, static_cast<int>(PI), Offset, End, Width);
    AnchorTop = Offset == 0 ? Y + F.SpaceBefore : Y;
    if (Drawer) Drawer->Frame(Rc, AnchorTop);
    // The box of a bordered paragraph: its top border unless the paragraph before shares the box,
    // its bottom one unless the next does, each with its space from the text.
    const bool Boxed = HasBorders(F);
    const bool JoinsPrevious = Boxed && PI > 0 && SameBox(FParas[PI - 1].Format(), F);
    const bool JoinsNext = Boxed && PI + 1 < FParas.size() && SameBox(F, FParas[PI + 1].Format());
    const double TopExtra = F.BorderTop.Width && !JoinsPrevious ? Thickness(F.BorderTop) + F.BorderSpace : 0;
    const double BottomExtra = F.BorderBottom.Width && !JoinsNext ? Thickness(F.BorderBottom) + F.BorderSpace : 0;
    // A row of lines at Y (more than one beside a shape, in the pieces of room it leaves); false when
    // it does not fit in the rectangle.
    auto PlaceRow = [&](std::span<const TRichLine> Row) {
      auto [H, Base] = LineBox(Row.front(), F);
      for (const TRichLine& Line : Row.subspan(1)) {
        const auto [LineH, LineBase] = LineBox(Line, F);
        H = std::max(H, LineH), Base = std::max(Base, LineBase);
      }
      const bool FirstRow = Row.front().FirstOfParagraph, LastRow = Row.back().LastOfParagraph;
      const double Above = Y;
      const double BoxTop = Y + (FirstRow ? F.SpaceBefore : 0);
      const double Top = BoxTop + (FirstRow ? TopExtra : 0);
      const double BoxBottom = Top + H + (LastRow ? BottomExtra : 0);
      if (BoxBottom > Rc.Bottom + 0.01) return false;
      if (Drawer) {
        for (const TRichLine& Line : Row) Drawer->Draw(P, Line, Rc.Left, Width, Top, Top + H, Top + Base, Levels);
        if (Boxed) {
          // The box from the start indent to the end one: a right-to-left paragraph's start is at its right.
          const double StartIndent = std::max(0, std::min(F.LeftIndent, F.LeftIndent + F.FirstIndent));
          const double L = Rc.Left + (F.RightToLeft ? F.RightIndent : StartIndent);
          const double R = Rc.Left + Width - (F.RightToLeft ? StartIndent : F.RightIndent);
          if (FirstRow && !JoinsPrevious)
            DrawBorder(*Drawer, F.BorderTop, L, BoxTop, R, BoxTop + Thickness(F.BorderTop), true);
          if (LastRow && !JoinsNext)
            DrawBorder(*Drawer, F.BorderBottom, L, BoxBottom - Thickness(F.BorderBottom), R, BoxBottom, true);
          // The sides run down the line, and through the space between paragraphs of one box.
          const double SideTop = FirstRow && !JoinsPrevious ? BoxTop : Above;
          const double SideBottom = LastRow && JoinsNext ? BoxBottom + F.SpaceAfter : BoxBottom;
          DrawBorder(*Drawer, F.BorderLeft, L, SideTop, L + Thickness(F.BorderLeft), SideBottom, false);
          DrawBorder(*Drawer, F.BorderRight, R - Thickness(F.BorderRight), SideTop, R, SideBottom, false);
        }
      }
      Y = BoxBottom;
      Placed = true;
      if (UsedBottom) *UsedBottom = static_cast<int>(std::ceil(Y - 0.01));
      if (LastRow) Y += F.SpaceAfter;
      return true;
    };
    if (FirstLine >= Chain->Lines.size() && !Chain->Done)
      BreakLines(*this, P, End, Width, *Chain, FirstLine + 1, Levels);
    const TRichLine& FirstOfRange = Chain->Lines[FirstLine];
    AddShapes(PI, Offset, End, FirstOfRange.Run, FirstOfRange.RunStart);
    // Beside the shapes the lines are broken a row at a time, in the room each row leaves; below them,
    // from the paragraph's lines as everywhere else.
    int At = Offset;
    if (!Shapes.empty()) {
      TRichLineChain Row;
      Row.Next = Offset, Row.Run = FirstOfRange.Run, Row.RunStart = FirstOfRange.RunStart;
      double Guess = LineBox(FirstOfRange, F).first;  // a row's height before it is broken
      while (At < End) {
        std::erase_if(Shapes, [&](const TShapeArea& S) { return S.Bottom <= Y; });
        if (Shapes.empty()) break;
        const double Top = Y + (At == 0 ? F.SpaceBefore + TopExtra : 0);
        Row.Lines.clear();
        // A line break ends the row, not only the piece of room it is in.
        for (const TRoom& Room : FreeRoom(Shapes, Top, Top + Guess, LineIndent(F, At == 0), RightEdge(F, Width)))
          if (Row.Lines.empty() ||
              (Row.Next < End && P.Text[static_cast<size_t>(Row.Next - 1)] != u'\v'))
            BreakLines(*this, P, End, Width, Row, 0, Levels, &Room);
        if (Row.Lines.empty()) {
          // Not a word fits beside them: the text goes on below the first of them to end.
          double Below = HUGE_VAL;
          for (const TShapeArea& S : Shapes)
            if (S.Top < Top + Guess && S.Bottom > Top) Below = std::min(Below, S.Bottom);
          if (Below == HUGE_VAL) break;
          Y += Below - Top;
          continue;
        }
        At = Row.Next;
        Guess = LineBox(Row.Lines.front(), F).first;
        if (!PlaceRow(Row.Lines)) return Start + Row.Lines.front().Start;
      }
      if (At >= End) continue;
    }
    auto [Lines, K] = At == Offset ? std::pair{Chain, FirstLine}
                                   : ParagraphLines(*FLayouts, static_cast<int>(PI), At, End, Width);
    for (;; ++K) {
      if (K >= Lines->Lines.size() && !Lines->Done) BreakLines(*this, P, End, Width, *Lines, K + 1, Levels);
      if (K >= Lines->Lines.size()) break;
      const TRichLine& Line = Lines->Lines[K];  // until the chain is broken further
      if (!PlaceRow({&Line, 1})) return Start + Line.Start;
    }
  }
  return Last < Length ? Last + 1 : Length;
}

void TRichTextDocument::ClearFormatCache() {
  TLock L(RichTextLock());
  FLayouts->Reset(FRevision);
}

namespace {
void DrawBorder(TLineDrawer& Drawer, const TRichBorder& B, double X0, double Y0, double X1, double Y1, bool Across) {
  if (!B.Width) return;
  const double W = B.Width;
  if (!B.Double) return Drawer.Fill(X0, Y0, X1, Y1, B.Color);
  if (Across) {
    Drawer.Fill(X0, Y0, X1, Y0 + W, B.Color);
    Drawer.Fill(X0, Y1 - W, X1, Y1, B.Color);
  } else {
    Drawer.Fill(X0, Y0, X0 + W, Y1, B.Color);
    Drawer.Fill(X1 - W, Y0, X1, Y1, B.Color);
  }
}
}  // namespace

namespace {
// The cell's lines from the top of its text, each line's top and the space its paragraph leaves
// below the cell's last line: a paragraph inside the cell ends with a line break, and has its space
// before and after (RTF \sb, \sa) as a paragraph outside does. Visit gets each line and its top.
template <typename TVisit>
double CellLines(const TParagraph& P, const TRichCell& Def, const TRichParaFormat& F,
                 const std::vector<TRichLine>& Lines, TVisit&& Visit) {
  auto Spacing = [&](size_t K) { return K < Def.Spacing.size() ? Def.Spacing[K] : TRichCell::TSpacing{}; };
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

// A text box's paragraph, drawn in its box: the box's first one at the box's top inside its line and
// padding (the box standing where the anchor's top puts it, kept inside the rectangle across and below
// its top, as a placed picture is), each next one below the one before; lines below the rectangle are
// not drawn.
void TRichTextDocument::LayOutInBox(size_t PI, int Offset, int End, const TRect& Rc, double AnchorTop, bool First,
                                    double& BoxY, TLineDrawer& Drawer) {
  const TParagraph& P = FParas[PI];
  const TRichParaFormat& F = P.Format();
  const TRichTextBox& B = *F.Box;
  const double X0 = std::max<double>(Rc.Left, std::min<double>(Rc.Left + B.X, Rc.Right - B.Width));
  const double Y0 = std::max<double>(Rc.Top, (B.FromParagraph ? AnchorTop : Rc.Top) + B.Y);
  if (First) BoxY = Y0 + B.Line + B.PadTop;
  const int Width = std::max(1, B.Width - 2 * B.Line - B.PadLeft - B.PadRight);
  const std::vector<uint8_t>* Levels = ParagraphLevels(*FLayouts, static_cast<int>(PI), P);
  const auto [Chain, FirstLine] = ParagraphLines(*FLayouts, static_cast<int>(PI), Offset, End, Width);
  if (Offset == 0) BoxY += F.SpaceBefore;
  Drawer.Frame(Rc, BoxY);
  for (size_t K = FirstLine;; ++K) {
    if (K >= Chain->Lines.size() && !Chain->Done) BreakLines(*this, P, End, Width, *Chain, K + 1, Levels);
    if (K >= Chain->Lines.size()) break;
    const TRichLine& Line = Chain->Lines[K];  // until the chain is broken further
    const auto [H, Base] = LineBox(Line, F);
    if (BoxY + H > Rc.Bottom + 0.01) return;
    Drawer.Draw(P, Line, X0 + B.Line + B.PadLeft, Width, BoxY, BoxY + H, BoxY + Base, Levels);
    BoxY += H;
  }
  BoxY += F.SpaceAfter;
}

bool TRichTextDocument::LayOutRow(size_t PI, const TRect& Rc, double& Y, TLineDrawer* Drawer, int* UsedBottom,
                                  bool AtTop) {
  const TParagraph& P = FParas[PI];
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
  const std::vector<uint8_t>* Levels = ParagraphLevels(*FLayouts, static_cast<int>(PI), P);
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
      auto It = FLayouts->Lines.find(Key);
      if (It == FLayouts->Lines.end()) {
        if (FLayouts->Lines.size() >= TRichLayoutCache::MaxEntries) FLayouts->Lines.clear();
        It = FLayouts->Lines.emplace(Key, BreakLines(*this, P, Texts[C].first, Texts[C].second, Width, Levels)).first;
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
  if (!AtTop && PI > 0 && !FParas[PI - 1].Format().Cells.empty())
    Shared = std::min(Thickest(FParas[PI - 1].Format(), &TRichCell::Bottom), Thickest(F, &TRichCell::Top));
  const double Top = Y - Shared, Bottom = Top + Height;
  if (Bottom > Rc.Bottom + 0.01 && !AtTop) return false;
  if (Drawer) {
    Drawer->Frame(Rc, Top);
    for (size_t C = 0; C < Cells.size(); ++C) {
      const TRichCell& Def = F.Cells[C];
      const double L = Rc.Left + Cells[C].Left, R = Rc.Left + Cells[C].Right;
      if (Def.Shaded) Drawer->Fill(L, Top, R, Bottom, Def.Shade);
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
        Drawer->Draw(P, Line, TextLeft, TextWidth, LineTop, LineTop + H, LineTop + Base, Levels, &Def.Alignment);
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
