/*
 * Holds a rich text as paragraphs, each with its text, runs of interned character-format indices
 * covering that text, a format for its mark and a shared paragraph format. Positions count one
 * mark between paragraphs and none after the last. Cached paragraph starts and flat text are
 * rebuilt only when the revision that Changed bumps has moved. Public methods take the rich text
 * lock and clamp their range, then work through Locate, SplitRun, Delete, Insert and MergeRuns,
 * which take no lock themselves. SetPlainText takes the lock and then calls Clear, which takes it
 * again.
 */
#include "platform/richtext/RichTextDocument.h"

#include <QChar>
#include <algorithm>

#include "platform/richtext/RichTextLayoutCache.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/rtl/LocaleCase.h"

namespace {
// Mark separates paragraphs in the flat text and is what Insert splits on; LineBreak stays inside
// a paragraph.
constexpr char16_t Mark = u'\r', LineBreak = u'\v';

// What an inserted text becomes: paragraph marks, line breaks and tabs kept as
// the model spells them; other control characters dropped.
std::u16string NormalizeInserted(std::u16string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C == u'\r') {
      // "\r\n" becomes one mark: "a\r\nb" gives "a", Mark, "b", with no empty paragraph between
      // them.
      if (I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
      Out += Mark;
    } else if (C == u'\n' || C == 0x2029) {
      Out += Mark;
    } else if (C == LineBreak || C == 0x2028) {
      Out += LineBreak;
    } else if (C == u'\t' || C >= 0x20) {
      Out += C;
    }
  }
  return Out;
}

// An underscore counts as part of a word, so a whole-word search for "ab" is refused in "x_ab".
bool IsWordChar(char16_t C) { return C == u'_' || QChar(C).isLetterOrNumber(); }
}  // namespace

// Copies only the groups whose bit is in Mask; face and pitch move together, size is clamped to
// the font limits, and colours keep their low 24 bits.
void TRichCharFormat::Apply(const TRichCharFormat& S, uint32_t Mask) {
  if (Mask & CFM_FACE) FaceName = S.FaceName, PitchAndFamily = S.PitchAndFamily;
  if (Mask & CFM_CHARSET) Charset = S.Charset;
  if (Mask & CFM_SIZE) Size = std::clamp(S.Size, MinFontTwips, MaxFontTwips);
  if (Mask & CFM_BOLD) Bold = S.Bold;
  if (Mask & CFM_ITALIC) Italic = S.Italic;
  if (Mask & CFM_UNDERLINE) Underline = S.Underline;
  if (Mask & CFM_STRIKEOUT) StrikeOut = S.StrikeOut;
  if (Mask & CFM_COLOR) AutoColor = S.AutoColor, Color = S.Color & 0xFFFFFF;
  if (Mask & CFM_BACKCOLOR) AutoBackColor = S.AutoBackColor, BackColor = S.BackColor & 0xFFFFFF;
}

// Sets the bit of each group that is equal in both; two automatic colours match whatever colour
// they store, while an automatic and an explicit one never do.
uint32_t TRichCharFormat::SameMask(const TRichCharFormat& B) const {
  uint32_t M = 0;
  if (FaceName == B.FaceName && PitchAndFamily == B.PitchAndFamily) M |= CFM_FACE;
  if (Charset == B.Charset) M |= CFM_CHARSET;
  if (Size == B.Size) M |= CFM_SIZE;
  if (Bold == B.Bold) M |= CFM_BOLD;
  if (Italic == B.Italic) M |= CFM_ITALIC;
  if (Underline == B.Underline) M |= CFM_UNDERLINE;
  if (StrikeOut == B.StrikeOut) M |= CFM_STRIKEOUT;
  if (AutoColor == B.AutoColor && (AutoColor || Color == B.Color)) M |= CFM_COLOR;
  if (AutoBackColor == B.AutoBackColor && (AutoBackColor || BackColor == B.BackColor)) M |= CFM_BACKCOLOR;
  return M;
}

const std::shared_ptr<const TRichParaFormat>& TRichTextDocument::DefaultParaFormat() {
  // Allocated once and never freed, so the returned reference stays valid for the rest of the
  // process.
  static const auto* Default = new std::shared_ptr<const TRichParaFormat>(std::make_shared<const TRichParaFormat>());
  return *Default;
}

// A new document holds one empty paragraph whose mark has the default format; FStarts.back and
// FParas.back rely on there being at least one.
TRichTextDocument::TRichTextDocument() : FLayouts(std::make_unique<TRichLayoutCache>()) {
  FDefaultFormat = Intern(TRichCharFormat());
  FParas.emplace_back().MarkFormat = FDefaultFormat;
}

TRichTextDocument::TRichTextDocument(const TRichTextDocument& Other) : FLayouts(std::make_unique<TRichLayoutCache>()) {
  *this = Other;
}

TRichTextDocument& TRichTextDocument::operator=(const TRichTextDocument& Other) {
  TLock L(RichTextLock());
  if (this == &Other) return *this;
  // FRevision and the layout cache are not copied: Changed moves this document's own revision, so
  // its starts and flat text are rebuilt.
  FParas = Other.FParas;
  FPictures = Other.FPictures;
  FLists = Other.FLists;
  FFormats = Other.FFormats;
  FFormatIndex = Other.FFormatIndex;
  FDefaultFormat = Other.FDefaultFormat;
  FDefaultTab = Other.FDefaultTab;
  Changed();
  return *this;
}

TRichTextDocument::~TRichTextDocument() = default;

// Equal formats get one index, so runs and marks compare formats by index alone, as MergeRuns and
// AppendText do.
int TRichTextDocument::Intern(const TRichCharFormat& Format) {
  auto It = FFormatIndex.find(Format);
  if (It != FFormatIndex.end()) return It->second;
  FFormats.push_back(Format);
  int Index = static_cast<int>(FFormats.size()) - 1;
  FFormatIndex.emplace(Format, Index);
  return Index;
}

void TRichTextDocument::Changed() { ++FRevision; }

uint64_t TRichTextDocument::Revision() const {
  TLock L(RichTextLock());
  return FRevision;
}

void TRichTextDocument::BuildStarts() const {
  // Starts add each paragraph's text plus one for its mark: texts "ab", "", "c" give starts 0, 3,
  // 4.
  if (FStartsRevision == FRevision && FStarts.size() == FParas.size()) return;
  FStarts.resize(FParas.size());
  int Pos = 0;
  for (size_t I = 0; I < FParas.size(); ++I) {
    FStarts[I] = Pos;
    Pos += static_cast<int>(FParas[I].Text.size()) + 1;
  }
  FStartsRevision = FRevision;
}

int TRichTextDocument::LengthNoLock() const {
  BuildStarts();
  // No mark after the last paragraph: with starts 0, 3, 4 and a last text "c", the length is 4 + 1
  // = 5.
  return FStarts.back() + static_cast<int>(FParas.back().Text.size());
}

// upper_bound finds the first start past the position, and the paragraph before it holds it; a
// position on a mark belongs to the paragraph it ends: with starts 0, 3, 4, position 2 gives (0,
// 2) and 3 gives (1, 0).
std::pair<int, int> TRichTextDocument::Locate(int Position) const {
  BuildStarts();
  Position = std::clamp(Position, 0, LengthNoLock());
  auto It = std::upper_bound(FStarts.begin(), FStarts.end(), Position);
  int Para = static_cast<int>(It - FStarts.begin()) - 1;
  return {Para, Position - FStarts[static_cast<size_t>(Para)]};
}

int TRichTextDocument::Length() const {
  TLock L(RichTextLock());
  return LengthNoLock();
}

const std::u16string& TRichTextDocument::FlatText() const {
  // Takes no lock; the callers hold it. The marks go between paragraphs only, so the size equals
  // LengthNoLock.
  if (FFlatRevision == FRevision) return FFlat;
  FFlat.clear();
  for (size_t I = 0; I < FParas.size(); ++I) {
    FFlat += FParas[I].Text;
    if (I + 1 < FParas.size()) FFlat += Mark;
  }
  FFlatRevision = FRevision;
  return FFlat;
}

std::u16string TRichTextDocument::Text() const {
  TLock L(RichTextLock());
  return FlatText();
}

std::u16string TRichTextDocument::TextRange(int Start, int Count) const {
  TLock L(RichTextLock());
  const std::u16string& T = FlatText();
  size_t S = static_cast<size_t>(std::clamp(Start, 0, static_cast<int>(T.size())));
  // A negative Count takes the rest; a Start at or past the end gives an empty string.
  size_t N = Count < 0 ? T.size() - S : std::min(static_cast<size_t>(Count), T.size() - S);
  return T.substr(S, N);
}

int TRichTextDocument::ParagraphCount() const {
  TLock L(RichTextLock());
  return static_cast<int>(FParas.size());
}

int TRichTextDocument::ParagraphAt(int Position) const {
  TLock L(RichTextLock());
  return Locate(Position).first;
}

int TRichTextDocument::ParagraphStart(int Index) const {
  TLock L(RichTextLock());
  BuildStarts();
  // An out-of-range index is clamped to the first or last paragraph instead of failing.
  return FStarts[static_cast<size_t>(std::clamp(Index, 0, static_cast<int>(FParas.size()) - 1))];
}

TRichCharFormat TRichTextDocument::DefaultCharFormat() const {
  TLock L(RichTextLock());
  return FFormats[static_cast<size_t>(FDefaultFormat)];
}

void TRichTextDocument::SetDefaultCharFormat(const TRichCharFormat& Format) {
  TLock L(RichTextLock());
  TRichCharFormat F;
  // Applying every group puts the format through Apply's bounds; a field that no mask group covers
  // keeps TRichCharFormat's default.
  F.Apply(Format, CFM_ALL);
  FDefaultFormat = Intern(F);
  // Only an empty document's one mark takes the new default; existing text keeps its formats.
  if (LengthNoLock() == 0) FParas.back().MarkFormat = FDefaultFormat;
  Changed();
}

int TRichTextDocument::DefaultTabWidth() const {
  TLock L(RichTextLock());
  return FDefaultTab;
}

void TRichTextDocument::SetDefaultTabWidth(int Twips) {
  TLock L(RichTextLock());
  // A stop every twip would give a line thousands of stops: at least a tenth of a point.
  FDefaultTab = std::clamp(Twips, 2, MaxIndentTwips);
  Changed();
}

void TRichTextDocument::Clear() {
  TLock L(RichTextLock());
  // The default is copied out before the table is emptied, then interned again at index 0, so
  // every old index lapses together with the paragraphs that used it.
  TRichCharFormat Default = FFormats[static_cast<size_t>(FDefaultFormat)];
  FFormats.clear();
  FFormatIndex.clear();
  FDefaultFormat = Intern(Default);
  FParas.clear();
  FPictures.clear();
  FLists.clear();
  FParas.emplace_back().MarkFormat = FDefaultFormat;
  Changed();
}

std::map<int, TRichList> TRichTextDocument::Lists() const {
  TLock L(RichTextLock());
  return FLists;
}

void TRichTextDocument::SetLists(std::map<int, TRichList> Lists) {
  TLock L(RichTextLock());
  FLists = std::move(Lists);
}

void TRichTextDocument::SetPlainText(std::u16string_view Text) {
  TLock L(RichTextLock());
  // The text is normalized before Insert splits it, so "\r\n", "\n" and U+2029 all start
  // paragraphs, and all of it takes the default format.
  Clear();
  Insert(0, NormalizeInserted(Text), FDefaultFormat);
}

// Walks the runs to the one covering Offset; an offset at or past the text's end is the mark. Runs
// of 2 and 3: offset 4 gives the second run's format, 5 the mark's.
int TRichTextDocument::FormatOfChar(int Para, int Offset) const {
  const TParagraph& P = FParas[static_cast<size_t>(Para)];
  int Pos = 0;
  for (const TRun& R : P.Runs) {
    if (Offset < Pos + R.Length) return R.Format;
    Pos += R.Length;
  }
  return P.MarkFormat;
}

int TRichTextDocument::InsertFormat(int Position, int Count) const {
  auto [Para, Offset] = Locate(Position);
  // With no selection the caret takes the format of the character before it, so typing after bold
  // text stays bold; at a paragraph's start, or over a selection, the first character's (or the
  // mark's) format is used.
  if (Count == 0 && Offset > 0) return FormatOfChar(Para, Offset - 1);
  return FormatOfChar(Para, Offset);
}

// Returns the index of the run that starts at Offset, splitting a run if Offset falls inside it:
// runs 5 and 3 split at 2 become 2, 3, 3, and 1 is returned; the text's end returns Runs.size().
size_t TRichTextDocument::SplitRun(TParagraph& P, int Offset) {
  int Pos = 0;
  for (size_t I = 0; I < P.Runs.size(); ++I) {
    if (Offset == Pos) return I;
    TRun& R = P.Runs[I];
    if (Offset < Pos + R.Length) {
      TRun Tail{Pos + R.Length - Offset, R.Format};
      R.Length = Offset - Pos;
      P.Runs.insert(P.Runs.begin() + static_cast<std::ptrdiff_t>(I) + 1, Tail);
      return I + 1;
    }
    Pos += R.Length;
  }
  return P.Runs.size();
}

// Drops empty runs and joins neighbours with the same format index, leaving runs that are
// non-empty and that differ from the run before them.
void TRichTextDocument::MergeRuns(TParagraph& P) {
  std::vector<TRun> Out;
  Out.reserve(P.Runs.size());
  for (const TRun& R : P.Runs) {
    if (R.Length <= 0) continue;
    if (!Out.empty() && Out.back().Format == R.Format)
      Out.back().Length += R.Length;
    else
      Out.push_back(R);
  }
  P.Runs = std::move(Out);
}

void TRichTextDocument::Delete(int Start, int Count) {
  if (Count <= 0) return;
  // Locate clamps both ends, so a range past the text stops at its end.
  auto [P1, O1] = Locate(Start);
  auto [P2, O2] = Locate(Start + Count);
  TParagraph& A = FParas[static_cast<size_t>(P1)];
  if (P1 == P2) {
    // Splitting at O1 before O2 keeps From valid: the second split inserts a run only at or after
    // it.
    size_t From = SplitRun(A, O1), To = SplitRun(A, O2);
    A.Runs.erase(A.Runs.begin() + static_cast<std::ptrdiff_t>(From), A.Runs.begin() + static_cast<std::ptrdiff_t>(To));
    A.Text.erase(static_cast<size_t>(O1), static_cast<size_t>(O2 - O1));
    MergeRuns(A);
  } else {
    // The head of the first paragraph joins the tail of the last, whose mark
    // (and with it the paragraph format) stays.
    TParagraph& B = FParas[static_cast<size_t>(P2)];
    // Split first: the split may move the runs, and the iterators must come after it.
    const size_t Head = SplitRun(A, O1);
    A.Runs.resize(Head);
    A.Text.resize(static_cast<size_t>(O1));
    // B is another element of FParas, untouched by A's resize.
    size_t Tail = SplitRun(B, O2);
    A.Runs.insert(A.Runs.end(), B.Runs.begin() + static_cast<std::ptrdiff_t>(Tail), B.Runs.end());
    A.Text += B.Text.substr(static_cast<size_t>(O2));
    // The joined paragraph takes B's mark and paragraph format: deleting "b\rc" (positions 1 to 3)
    // from "ab\rcd" leaves "ad" formatted as "cd" was.
    A.MarkFormat = B.MarkFormat;
    A.FormatPtr = B.FormatPtr;
    MergeRuns(A);
    // Erases paragraphs P1 + 1 through P2, B among them, after its tail was copied into A; B is
    // not used after this.
    FParas.erase(FParas.begin() + P1 + 1, FParas.begin() + P2 + 1);
  }
  Changed();
}

int TRichTextDocument::Insert(int Position, std::u16string_view Text, int Format) {
  // Returns the number of characters inserted, 0 for an empty text.
  if (Text.empty()) return 0;
  auto [Para, Offset] = Locate(Position);
  // Pieces between the marks of the text: the first joins the paragraph's
  // head, the last its tail, which keeps the paragraph's own mark.
  std::vector<std::u16string_view> Pieces;
  size_t From = 0;
  // Running to I == size takes the last piece; a text ending with a mark gives an empty last
  // piece: "x\r" gives "x" and "".
  for (size_t I = 0; I <= Text.size(); ++I)
    if (I == Text.size() || Text[I] == Mark) {
      Pieces.push_back(Text.substr(From, I - From));
      From = I + 1;
    }
  TParagraph& P = FParas[static_cast<size_t>(Para)];
  // Split before either branch so At divides the head's runs from the tail's.
  size_t At = SplitRun(P, Offset);
  if (Pieces.size() == 1) {
    P.Runs.insert(P.Runs.begin() + static_cast<std::ptrdiff_t>(At), TRun{static_cast<int>(Text.size()), Format});
    P.Text.insert(static_cast<size_t>(Offset), Text);
    MergeRuns(P);
  } else {
    TParagraph Tail;
    // Inserting "x\ry" at offset 1 of "ab": the tail "b" keeps the old mark and paragraph format
    // and becomes "yb", while "a" becomes "ax" with a mark in the inserted format.
    Tail.Text = P.Text.substr(static_cast<size_t>(Offset));
    Tail.Runs.assign(P.Runs.begin() + static_cast<std::ptrdiff_t>(At), P.Runs.end());
    Tail.MarkFormat = P.MarkFormat;
    Tail.FormatPtr = P.FormatPtr;
    P.Text.resize(static_cast<size_t>(Offset));
    P.Runs.resize(At);
    std::vector<TParagraph> New;
    New.reserve(Pieces.size() - 1);
    for (size_t I = 1; I + 1 < Pieces.size(); ++I) {
      TParagraph& N = New.emplace_back();
      N.Text = Pieces[I];
      N.Runs.push_back(TRun{static_cast<int>(N.Text.size()), Format});
      N.MarkFormat = Format;
      // Middle paragraphs take the split paragraph's paragraph format and the inserted format for
      // their marks.
      N.FormatPtr = P.FormatPtr;
      MergeRuns(N);
    }
    Tail.Text.insert(0, Pieces.back());
    Tail.Runs.insert(Tail.Runs.begin(), TRun{static_cast<int>(Pieces.back().size()), Format});
    MergeRuns(Tail);
    New.push_back(std::move(Tail));
    P.Text += Pieces.front();
    P.Runs.push_back(TRun{static_cast<int>(Pieces.front().size()), Format});
    // The head's mark is now inserted text, so it takes the inserted format.
    P.MarkFormat = Format;
    MergeRuns(P);
    // Comes last: P refers into FParas and would dangle once the vector grows.
    FParas.insert(FParas.begin() + Para + 1, std::make_move_iterator(New.begin()), std::make_move_iterator(New.end()));
  }
  Changed();
  return static_cast<int>(Text.size());
}

int TRichTextDocument::Replace(int Start, int Count, std::u16string_view Text) {
  TLock L(RichTextLock());
  int Length = LengthNoLock();
  Start = std::clamp(Start, 0, Length);
  // A negative Count means to the end.
  Count = Count < 0 ? Length - Start : std::min(Count, Length - Start);
  // Read before Delete removes the characters it comes from.
  int Format = InsertFormat(Start, Count);
  Delete(Start, Count);
  // Returns the length after normalizing, so "a\r\nb" counts 3.
  return Insert(Start, NormalizeInserted(Text), Format);
}

TRichCharFormat TRichTextDocument::CharFormat(int Start, int Count, uint32_t* Mask) const {
  TLock L(RichTextLock());
  int Length = LengthNoLock();
  Start = std::clamp(Start, 0, Length);
  Count = Count < 0 ? Length - Start : std::min(Count, Length - Start);
  // The format returned is the first character's, or with Count 0 the one before the caret.
  int First = InsertFormat(Start, Count);
  const TRichCharFormat& F = FFormats[static_cast<size_t>(First)];
  if (Mask) {
    uint32_t M = CFM_ALL;
    auto [Para, Offset] = Locate(Start);
    int Left = Count;
    // Runs (and marks) from Start until Count characters were seen.
    for (size_t P = static_cast<size_t>(Para); P < FParas.size() && Left > 0; ++P, Offset = 0) {
      int Pos = 0;
      for (const TRun& R : FParas[P].Runs) {
        int End = Pos + R.Length;
        // Runs ending at or before Offset are skipped; the first one counted may begin before
        // Start.
        if (End > Offset && Left > 0) {
          int Used = std::min(End - std::max(Pos, Offset), Left);
          M &= F.SameMask(FFormats[static_cast<size_t>(R.Format)]);
          Left -= Used;
        }
        Pos = End;
      }
      // A mark inside the range counts as one character and its format is compared too; the last
      // paragraph has none.
      if (Left > 0 && P + 1 < FParas.size()) {
        M &= F.SameMask(FFormats[static_cast<size_t>(FParas[P].MarkFormat)]);
        --Left;
      }
    }
    *Mask = M;
  }
  return F;
}

void TRichTextDocument::SetCharFormat(int Start, int Count, const TRichCharFormat& Format, uint32_t Mask) {
  TLock L(RichTextLock());
  int Length = LengthNoLock();
  Start = std::clamp(Start, 0, Length);
  Count = Count < 0 ? Length - Start : std::min(Count, Length - Start);
  // With Count 0 or no known group in Mask, nothing changes and the revision stays.
  if (Count == 0 || (Mask & CFM_ALL) == 0) return;
  auto Change = [&](int Index) {
    // Each touched format changes only in the masked groups and is interned again, so runs keep
    // their other differences.
    TRichCharFormat F = FFormats[static_cast<size_t>(Index)];
    F.Apply(Format, Mask);
    return Intern(F);
  };
  auto [Para, Offset] = Locate(Start);
  int Left = Count;
  for (size_t P = static_cast<size_t>(Para); P < FParas.size() && Left > 0; ++P, Offset = 0) {
    TParagraph& Par = FParas[P];
    // Capped at the paragraph's text; a range going on past it takes that paragraph's mark as one
    // more character.
    int End = std::min(static_cast<int>(Par.Text.size()), Offset + Left);
    size_t From = SplitRun(Par, Offset), To = SplitRun(Par, End);
    for (size_t I = From; I < To; ++I) Par.Runs[I].Format = Change(Par.Runs[I].Format);
    MergeRuns(Par);
    Left -= End - Offset;
    if (Left > 0 && P + 1 < FParas.size()) {
      Par.MarkFormat = Change(Par.MarkFormat);
      --Left;
    }
  }
  Changed();
}

TRichParaFormat TRichTextDocument::ParaFormat(int Start) const {
  TLock L(RichTextLock());
  // Locate clamps Start; a position on a mark gives the paragraph that mark ends.
  return FParas[static_cast<size_t>(Locate(Start).first)].Format();
}

namespace {
// A cell's paragraphs' indents, and those of the cells of the rows nested in it, as a paragraph's.
void ClampParas(TRichCell& C, int Depth) {
  // A cell's paragraph count is cut and its indents bounded as a paragraph's are.
  if (C.Paras.size() > MaxCellParagraphs) C.Paras.resize(MaxCellParagraphs);
  for (TRichCell::TPara& Para : C.Paras) {
    Para.LeftIndent = std::clamp(Para.LeftIndent, 0, MaxIndentTwips);
    Para.RightIndent = std::clamp(Para.RightIndent, 0, MaxIndentTwips);
    Para.FirstIndent = std::clamp(Para.FirstIndent, -MaxIndentTwips, MaxIndentTwips);
  }
  // Recursion stops at depth 64; rows nested below that keep their values.
  if (Depth < 64)
    for (TRichNestedRow& N : C.Nested)
      for (TRichCell& Cell : N.Cells) ClampParas(Cell, Depth + 1);
}
}  // namespace

const std::shared_ptr<const TRichParaFormat>& TRichTextDocument::SharedParaFormat(const TRichParaFormat& Format) {
  // Bounds a copy of Format. The result is the member FLastParaFormat, which the next call may
  // replace, so callers copy it into a paragraph before calling again.
  TRichParaFormat F = Format;
  F.LeftIndent = std::clamp(F.LeftIndent, 0, MaxIndentTwips);
  F.RightIndent = std::clamp(F.RightIndent, 0, MaxIndentTwips);
  F.FirstIndent = std::clamp(F.FirstIndent, -MaxIndentTwips, MaxIndentTwips);
  F.SpaceBefore = std::clamp(F.SpaceBefore, 0, MaxIndentTwips);
  F.SpaceAfter = std::clamp(F.SpaceAfter, 0, MaxIndentTwips);
  F.LineSpacing = std::clamp(F.LineSpacing, -MaxIndentTwips, MaxIndentTwips);
  if (F.Tabs.size() > static_cast<size_t>(MaxTabStops)) F.Tabs.resize(static_cast<size_t>(MaxTabStops));
  for (TRichTab& T : F.Tabs) T.Position = std::clamp(T.Position, 0, MaxIndentTwips);
  // Tabs are kept in ascending position after clamping.
  std::sort(F.Tabs.begin(), F.Tabs.end(), [](const TRichTab& A, const TRichTab& B) { return A.Position < B.Position; });
  if (F.Cells.size() > static_cast<size_t>(MaxTableCells)) F.Cells.resize(static_cast<size_t>(MaxTableCells));
  F.RowLeft = std::clamp(F.RowLeft, -MaxIndentTwips, MaxIndentTwips);
  F.CellGap = std::clamp(F.CellGap, 0, MaxIndentTwips);
  F.RowHeight = std::clamp(F.RowHeight, -MaxIndentTwips, MaxIndentTwips);
  for (TRichBorder* B : {&F.BorderTop, &F.BorderBottom, &F.BorderLeft, &F.BorderRight})
    B->Width = std::clamp(B->Width, 0, 300);
  F.BorderSpace = std::clamp(F.BorderSpace, 0, 1440);
  F.List = std::max(0, F.List);
  F.ListLevel = std::clamp(F.ListLevel, 0, 8);
  F.ListText = std::clamp(F.ListText, 0, 64);
  // Cells go left to right, each at least as far right as the one before.
  int Edge = F.RowLeft;
  for (TRichCell& C : F.Cells) {
    // A right edge left of the one before is raised to it (within MaxCellEdgeTwips): rights 2000
    // then 1500 both become 2000.
    C.Right = std::clamp(C.Right, Edge, MaxCellEdgeTwips);
    Edge = C.Right;
    for (TRichBorder* B : {&C.Left, &C.Top, &C.RightBorder, &C.Bottom}) B->Width = std::clamp(B->Width, 0, 300);
    for (int* Pad : {&C.PadLeft, &C.PadRight, &C.PadTop, &C.PadBottom}) *Pad = std::clamp(*Pad, -1, MaxIndentTwips);
    C.VerticalAlignment = std::clamp(C.VerticalAlignment, 0, 2);
    ClampParas(C, 1);
  }
  F.Columns = std::clamp(F.Columns, 1, MaxColumns);
  F.ColumnSpace = std::clamp(F.ColumnSpace, 0, MaxIndentTwips);
  // A format equal to the last one reuses its shared object, so paragraphs set alike one after
  // another share one.
  if (!FLastParaFormat || !(*FLastParaFormat == F)) FLastParaFormat = std::make_shared<const TRichParaFormat>(F);
  return FLastParaFormat;
}

void TRichTextDocument::SetParaFormat(int Start, int Count, const TRichParaFormat& Format) {
  TLock L(RichTextLock());
  const std::shared_ptr<const TRichParaFormat>& Shared = SharedParaFormat(Format);
  // A range that ends just after a mark stops at that paragraph.
  int First = Locate(Start).first;
  // On "ab\rc", Start 0 and Count 3 end on the mark (position 2), in paragraph 0, so "c" keeps its
  // format; Count 0 formats only the caret's paragraph.
  int Last = Count > 0 ? std::max(First, Locate(Start + Count - 1).first) : First;
  for (int P = First; P <= Last; ++P) FParas[static_cast<size_t>(P)].FormatPtr = Shared;
  Changed();
}

int TRichTextDocument::FindText(std::u16string_view What, int Start, int End, TSearchTypes Options) const {
  TLock L(RichTextLock());
  const std::u16string& T = FlatText();
  const int Len = static_cast<int>(T.size());
  if (End < 0 || End > Len) End = Len;
  Start = std::max(Start, 0);
  const int N = static_cast<int>(What.size());
  // No match for an empty search text, or when fewer than N characters remain before End.
  if (N == 0 || Start > End - N) return -1;
  const bool MatchCase = Options & stMatchCase, WholeWord = Options & stWholeWord;
  auto Fold = [&](char16_t C) -> char16_t {
    // Surrogates stay as they are, and so does any unit whose upper case lies outside the 16-bit
    // range.
    if (MatchCase || (C >= 0xD800 && C <= 0xDFFF)) return C;
    char32_t U = UpperCaseChar(C);
    return U <= 0xFFFF ? static_cast<char16_t>(U) : C;
  };
  std::u16string Key(What);
  for (char16_t& C : Key) C = Fold(C);
  // Only an end of the search text that is a word character needs a boundary there.
  const bool CheckHead = WholeWord && IsWordChar(What.front());
  const bool CheckTail = WholeWord && IsWordChar(What.back());
  for (int I = Start; I <= End - N; ++I) {
    int K = 0;
    while (K < N && Fold(T[static_cast<size_t>(I + K)]) == Key[static_cast<size_t>(K)]) ++K;
    if (K < N) continue;
    // The boundary checks read past Start and End: a match at Start is refused if the character
    // before Start is a word character.
    if (CheckHead && I > 0 && IsWordChar(T[static_cast<size_t>(I - 1)])) continue;
    if (CheckTail && I + N < Len && IsWordChar(T[static_cast<size_t>(I + N)])) continue;
    return I;
  }
  return -1;
}

void TRichTextDocument::AppendText(std::u16string_view Text, const TRichCharFormat& Format) {
  TLock L(RichTextLock());
  // Appends to the last paragraph without splitting on marks; a new paragraph comes only from
  // AppendParagraphMark.
  if (Text.empty()) return;
  TParagraph& P = FParas.back();
  int F = Intern(Format);
  // Interned first so an equal format extends the last run instead of adding one.
  if (!P.Runs.empty() && P.Runs.back().Format == F)
    P.Runs.back().Length += static_cast<int>(Text.size());
  else
    P.Runs.push_back(TRun{static_cast<int>(Text.size()), F});
  P.Text += Text;
  Changed();
}

void TRichTextDocument::ReplaceInLastParagraph(char16_t From, char16_t To) {
  TLock L(RichTextLock());
  // Only the last paragraph's text changes; its runs stay right because the length does not
  // change.
  std::replace(FParas.back().Text.begin(), FParas.back().Text.end(), From, To);
  Changed();
}

void TRichTextDocument::AppendParagraphMark(const TRichCharFormat& MarkFormat, const TRichParaFormat& ParaFormat) {
  TLock L(RichTextLock());
  // The paragraph being ended gets its formats first; the new empty one then inherits them, so
  // text appended next goes on in them until they are set again.
  SetLastParagraph(MarkFormat, ParaFormat);
  // The new paragraph starts as the one just ended (copied first: the vector may move).
  TParagraph Next;
  Next.MarkFormat = FParas.back().MarkFormat;
  Next.FormatPtr = FParas.back().FormatPtr;
  FParas.push_back(std::move(Next));
  Changed();
}

void TRichTextDocument::SetParagraphFormatAt(int Index, const TRichParaFormat& ParaFormat) {
  TLock L(RichTextLock());
  // An index outside the paragraphs is ignored.
  if (Index < 0 || static_cast<size_t>(Index) >= FParas.size()) return;
  FParas[static_cast<size_t>(Index)].FormatPtr = SharedParaFormat(ParaFormat);
  Changed();
}

void TRichTextDocument::SetLastParagraph(const TRichCharFormat& MarkFormat, const TRichParaFormat& ParaFormat) {
  TLock L(RichTextLock());
  // The last paragraph by its place, not by its position: a reader calls this at every mark, and
  // positions would be counted again each time.
  FParas.back().MarkFormat = Intern(MarkFormat);
  FParas.back().FormatPtr = SharedParaFormat(ParaFormat);  // bounded as any format set
  Changed();
}

int TRichTextDocument::AddPicture(TRichPicture Picture) {
  TLock L(RichTextLock());
  // The table is capped at MaxPictures; when full the picture is dropped and -1 returned.
  // Otherwise the index is what TRichCharFormat::Picture names.
  if (FPictures.size() >= MaxPictures) return -1;
  FPictures.push_back(std::make_shared<const TRichPicture>(std::move(Picture)));
  return static_cast<int>(FPictures.size() - 1);
}

const TRichPicture* TRichTextDocument::PictureOf(const TRichCharFormat& Format) const {
  // A negative or out-of-range index gives null, so the format reads as having no picture; the
  // pointer is valid while the table keeps the picture.
  if (Format.Picture < 0 || static_cast<size_t>(Format.Picture) >= FPictures.size()) return nullptr;
  return FPictures[static_cast<size_t>(Format.Picture)].get();
}
