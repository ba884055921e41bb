// The RTF reader's tables: a row's cells end with a cell mark in one paragraph, which the row's
// end closes with the row's definition as its format: the one in force where its cells began, or
// one that follows them before the row's end. A row with no definition keeps its cells as tabs.
#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::Cell() {
  if (FState.Destination != TDestination::Text) return;
  // A cell of a table paragraph may come before its row's definition; elsewhere one with none is a tab.
  if (FRow.Cells.empty() && !FState.InTable) return Special(u'\t');
  // Between a nested row's last \nestcell and its properties, no cell of the row around it ends:
  // LibreOffice writes a \cell there, and reads it as none.
  if (const size_t Depth = static_cast<size_t>(FState.Nesting);
      FState.InTable && Depth >= 2 && FNested.size() + 1 >= Depth && !FNested[Depth - 2].Cells.empty())
    return;
  FNested.clear();  // rows nested in the cell and never ended are no rows
  if (FCellAlignments.empty()) {  // in force where its cells begin
    FRowInUse = FRow, FRowInUseDirection = FRowDirection;
    FRowDefsAtCells = FRowDefs;
    if (FCellNow.Paras.empty()) FFirstCellPageBreak = FState.Para.PageBreakBefore;
  }
  // The cell's text is aligned as its last paragraph: one that ended with a mark just before (as in
  // "{\pard\intbl\qr Qty\par}\cell") had its alignment in a group that is closed now.
  const TParaAlignment Alignment = FCellMarkLast ? FCellMarkAlignment : FState.Para.Alignment;
  FCellMarkLast = false;
  if (FCellAlignments.size() <= static_cast<size_t>(MaxTableCells)) {
    FCellAlignments.push_back(Alignment);
    // The cell's last paragraph (an empty one after a mark that ended the one before) is formatted
    // as the state says now.
    if (FCellNow.Paras.size() < MaxCellParagraphs) {
      FCellNow.Paras.push_back(CellPara());
      FCellNow.Paras.back().Alignment = Alignment;
    }
    FCellParagraphs.push_back(std::move(FCellNow));
  }
  FCellNow = TRichCell{};
  FCellBreaks = 0;
  FParaStarted = FParaNumbered = false;  // the next cell's paragraph has a number of its own
  // The mark is no text character (AddChar drops control characters), but counts as one.
  if (!FListText.empty()) PutListText(FState.Char);
  if (!FText.empty() && !(FState.Char == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = FState.Char;
  FText += RichCellMark;
  FComplexBefore.reset();
}

// A paragraph inside a cell has just ended with a line break.
void TRtfReader::CellParagraphEnd() {
  if (FCellAlignments.empty() && FCellNow.Paras.empty()) FFirstCellPageBreak = FState.Para.PageBreakBefore;
  if (FCellNow.Paras.size() >= MaxCellParagraphs) return;
  FCellNow.Paras.push_back(CellPara());
  FCellNow.ParagraphEnds.push_back(FCellBreaks - 1);
}

// The format of a cell's paragraph that ends now, a list's with its number's characters.
TRichCell::TPara TRtfReader::CellPara() {
  const TRichParaFormat& F = FState.Para;
  TRichCell::TPara P{F.SpaceBefore, F.SpaceAfter, F.LeftIndent, F.RightIndent, F.FirstIndent, F.Alignment, F.RightToLeft};
  P.Tabs = F.Tabs;
  // (One that holds a nested table ends in its state: no list of its own.)
  if (FState.List > 0 && FState.Nesting < 2)
    P.List = FState.List, P.ListLevel = FState.ListLevel, P.ListText = FParaListText;
  FParaListText = 0;
  return P;
}

void TRtfReader::Row() {
  if (FState.Destination != TDestination::Text) return;
  if (FCellAlignments.empty()) return Paragraph();
  Flush();
  FParaStarted = FParaNumbered = false;
  FComplexBefore.reset();
  ++FKept;
  bool Text = false;
  const TRichParaFormat Format = RowFormat(Text);
  if (Text) Target().ReplaceInLastParagraph(RichCellMark, u'\t');
  Target().AppendParagraphMark(FState.Char, Format);
  if (!Text) RowRead(Target().ParagraphCount() - 2, Format);
  LooseNestedMarks(Target(), Target().ParagraphCount() - 2);
  if (!FInBox) PutBoxes(false);
}

// A row of the table being read has ended as paragraph Index.
void TRtfReader::RowRead(int Index, const TRichParaFormat& Format) {
  TTableDirection& Table = TableDirection();
  Table.Rows = true;
  if (!FRowInUseDirection) {
    if (!Table.Named) Table.Unnamed.push_back(Index);
    return;
  }
  if (!Table.Named)
    for (int At : Table.Unnamed) {
      TRichParaFormat Before = Target().Paragraphs()[static_cast<size_t>(At)].Format();
      Before.RowRightToLeft = Format.RowRightToLeft;
      Target().SetParagraphFormatAt(At, Before);
    }
  Table.Unnamed.clear();
  Table.Named = true, Table.RightToLeft = Format.RowRightToLeft;
}

bool TRtfReader::InRow() {
  if (!FState.InTable) return false;
  if (!FRow.Cells.empty()) return true;
  const size_t At = FIn.Offset();
  if (At >= FAheadUntil) {
    // Up to the next row's end, once: a definition (\trowd) before it makes the paragraph a cell's.
    size_t End = At;
    while ((End = FBytes.find("\\row", End)) != std::string_view::npos &&
           End + 4 < FBytes.size() && std::isalpha(static_cast<unsigned char>(FBytes[End + 4])))
      ++End;
    End = End == std::string_view::npos ? FBytes.size() : End;
    FAheadDefinition = FBytes.substr(At, End - At).find("\\trowd") != std::string_view::npos;
    FAheadUntil = std::max(End, At + 1);
  }
  return FAheadDefinition;
}

namespace {
// The nested cell marks of [From, To), a cell's text, that no row nested in it holds (Def: the cell's
// definition; none for text in no cell), those in its nested rows' cells looked at there.
void LooseMarks(const std::u16string& Text, int From, int To, const TRichCell* Def, std::vector<int>& Loose) {
  int Break = 0, At = From;
  size_t Next = 0;  // the cell's first nested row not yet passed
  const std::vector<TRichNestedRow>* Rows = Def ? &Def->Nested : nullptr;
  while (At < To) {
    while (Rows && Next < Rows->size() && (*Rows)[Next].FirstBreak < Break) ++Next;
    if (Rows && Next < Rows->size() && (*Rows)[Next].FirstBreak == Break && (*Rows)[Next].EndBreak >= Break) {
      // The nested row's text, to the line break that ends it; its cells' marks are its own.
      const TRichNestedRow& N = (*Rows)[Next++];
      int End = At;
      while (End < To && !(Text[static_cast<size_t>(End)] == u'\v' && Break == N.EndBreak))
        if (Text[static_cast<size_t>(End++)] == u'\v') ++Break;
      int CellFrom = At;
      size_t Cell = 0;
      for (int I = At, Breaks = 0; I <= End; ++I) {
        if (I < End && Text[static_cast<size_t>(I)] == u'\v') ++Breaks;
        if (I < End && Text[static_cast<size_t>(I)] != RichNestedCellMark) continue;
        // A mark inside a row nested in this cell is that row's.
        if (I < End && Cell < N.Cells.size() &&
            std::any_of(N.Cells[Cell].Nested.begin(), N.Cells[Cell].Nested.end(),
                        [&](const TRichNestedRow& R) { return R.FirstBreak <= Breaks && Breaks <= R.EndBreak; }))
          continue;
        LooseMarks(Text, CellFrom, I, Cell < N.Cells.size() ? &N.Cells[Cell] : nullptr, Loose);
        CellFrom = I + 1, Breaks = 0, ++Cell;
      }
      At = End < To ? End + 1 : To;
      ++Break;
      continue;
    }
    if (Text[static_cast<size_t>(At)] == RichNestedCellMark) Loose.push_back(At);
    if (Text[static_cast<size_t>(At)] == u'\v') ++Break;
    ++At;
  }
}
}  // namespace

// Nested cell marks of a paragraph just ended that no nested row of their cell holds (a row's cells
// past its definition, a paragraph that never became a row, a row never ended) are tabs, as a reader
// without nested tables has them: what the writer writes of the paragraph reads back the same.
void TRtfReader::LooseNestedMarks(TRichTextDocument& Doc, int Index) {
  if (Index < 0 || Index >= Doc.ParagraphCount()) return;
  const TRichTextDocument::TParagraph& P = Doc.Paragraphs()[static_cast<size_t>(Index)];
  if (P.Text.find(RichNestedCellMark) == std::u16string::npos) return;
  std::vector<int> Loose;
  const std::vector<TRichCell>& Cells = P.Format().Cells;
  const int Size = static_cast<int>(P.Text.size());
  for (int From = 0, Cell = 0; From <= Size; ++Cell) {
    int To = From;
    while (To < Size && !(P.Text[static_cast<size_t>(To)] == RichCellMark && !Cells.empty())) ++To;
    LooseMarks(P.Text, From, To, static_cast<size_t>(Cell) < Cells.size() ? &Cells[static_cast<size_t>(Cell)] : nullptr,
               Loose);
    From = To + 1;
  }
  const int Start = Doc.ParagraphStart(Index);
  for (int At : Loose) Doc.Replace(Start + At, 1, u"\t");
}

// A paragraph that holds cells is a row however it ends, when it has a definition.
TRichParaFormat TRtfReader::RowFormat(bool& Text) {
  if (FRowDefs != FRowDefsAtCells && !FRow.Cells.empty()) FRowInUse = FRow, FRowInUseDirection = FRowDirection;
  Text = FRowInUse.Cells.empty();
  if (Text) {
    FFirstCellPageBreak = false;
    FCellAlignments.clear();
    FCellParagraphs.clear();
    FCellNow = TRichCell{};
    FCellBreaks = 0;
    FNested.clear();
    return EndingParaFormat(FState.Para);
  }
  TRichParaFormat Ending = FState.Para;
  Ending.PageBreakBefore = std::exchange(FFirstCellPageBreak, false) && !TableDirection().Rows;
  TRichParaFormat Format = EndingParaFormat(Ending, true);
  Format.Alignment = TParaAlignment::Left;
  // The space around the cells' paragraphs and their indents are theirs, not the row's.
  Format.SpaceBefore = Format.SpaceAfter = 0;
  Format.LeftIndent = Format.RightIndent = Format.FirstIndent = 0;
  Format.Cells = FRowInUse.Cells;
  for (size_t I = 0; I < Format.Cells.size() && I < FCellAlignments.size(); ++I) {
    Format.Cells[I].Alignment = FCellAlignments[I];
    Format.Cells[I].Paras = std::move(FCellParagraphs[I].Paras);
    Format.Cells[I].ParagraphEnds = std::move(FCellParagraphs[I].ParagraphEnds);
    Format.Cells[I].Nested = std::move(FCellParagraphs[I].Nested);
  }
  Format.RowLeft = FRowInUse.RowLeft;
  Format.CellGap = FRowInUse.CellGap;
  Format.RowHeight = FRowInUse.RowHeight;
  Format.RowAlignment = FRowInUse.RowAlignment;
  Format.RowRightToLeft = FRowInUseDirection ? FRowInUse.RowRightToLeft : TableDirection().RightToLeft;
  Format.RowHeader = FRowInUse.RowHeader;
  FCellAlignments.clear();
  FCellParagraphs.clear();
  FCellNow = TRichCell{};
  FCellBreaks = 0;
  FNested.clear();
  return Format;
}

// Nested tables, as word processors write them: the nested cells' paragraphs (\itap2, or deeper
// \itap3...) end with \nestcell, then the row's definition follows in \nesttableprops and ends with
// \nestrow; a reader without nested tables reads the \nonesttables paragraph after it instead. The
// nested row is a paragraph of the cell around it: its cells' text, each ended with a nested cell
// mark, then a line break; a row nested deeper is so a paragraph of its nested cell.
void TRtfReader::NestedParagraph() {
  if (FState.Destination != TDestination::Text || FState.Nesting < 2 || FState.NestedProps) return;
  if (FNested.size() < static_cast<size_t>(FState.Nesting) - 1) FNested.resize(static_cast<size_t>(FState.Nesting) - 1);
  for (int Depth = 2; Depth <= FState.Nesting; ++Depth) {
    TNestedRead& N = FNested[static_cast<size_t>(Depth) - 2];
    if (N.Open) continue;
    N = TNestedRead{};
    N.Open = true;
    N.FirstBreak = BreaksAround(Depth);
  }
}

void TRtfReader::NestedParagraphEnd() {
  NestedParagraph();
  const size_t Depth = static_cast<size_t>(FState.Nesting);
  const int Breaks = FNested.size() + 1 >= Depth ? FNested[Depth - 2].Breaks : 0;
  Special(u'\v');
  if (FNested.size() + 1 < Depth) return;
  TNestedRead& N = FNested[Depth - 2];
  if (N.Breaks == Breaks || N.Now.Paras.size() >= MaxCellParagraphs) return;
  N.Now.Paras.push_back(CellPara());
  N.Now.ParagraphEnds.push_back(N.Breaks - 1);
}

void TRtfReader::NestedCell() {
  if (FState.Destination != TDestination::Text) return;
  if (FState.Nesting < 2 || !InRow() || FState.NestedProps) return Special(u'\t');
  NestedParagraph();
  TNestedRead& N = FNested[static_cast<size_t>(FState.Nesting) - 2];
  // Rows nested deeper and never ended are no rows.
  FNested.resize(static_cast<size_t>(FState.Nesting) - 1);
  if (N.Alignments.size() < static_cast<size_t>(MaxTableCells)) {
    N.Alignments.push_back(FState.Para.Alignment);
    if (N.Now.Paras.size() < MaxCellParagraphs) N.Now.Paras.push_back(CellPara());  // the cell's last paragraph
    N.Cells.push_back(std::move(N.Now));
  }
  N.Now = TRichCell{};
  N.Breaks = 0;
  if (!FListText.empty()) PutListText(FState.Char);
  if (!FText.empty() && !(FState.Char == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = FState.Char;
  FText += RichNestedCellMark;
  FCellMarkLast = false;
  FParaStarted = FParaNumbered = false;  // the next cell's paragraph has a number of its own
}

void TRtfReader::NestedProps() {
  if (FState.Destination != TDestination::Text || FState.NestedProps || FState.Nesting < 2 ||
      FNested.size() < static_cast<size_t>(FState.Nesting) - 1 || !FNested[static_cast<size_t>(FState.Nesting) - 2].Open)
    return SkipDestination();
  FState.NestedProps = true;
  FPropsDepth = FState.Nesting;
  FOuterRow = FRow, FOuterRowDirection = FRowDirection;
}

void TRtfReader::NestedRow() {
  if (!FState.NestedProps) return;
  const int Depth = FPropsDepth;
  FState.NestedProps = false;
  // A row whose cells a paragraph's or a cell's end has closed meanwhile is none.
  if (FNested.size() < static_cast<size_t>(Depth) - 1) {
    FRow = FOuterRow, FRowDirection = FOuterRowDirection;
    return;
  }
  TNestedRead N = std::move(FNested[static_cast<size_t>(Depth) - 2]);
  FNested.resize(static_cast<size_t>(Depth) - 2);
  TRichNestedRow Row;
  Row.FirstBreak = N.FirstBreak;
  Row.Cells = std::move(FRow.Cells);
  for (size_t I = 0; I < Row.Cells.size() && I < N.Alignments.size(); ++I) {
    Row.Cells[I].Alignment = N.Alignments[I];
    Row.Cells[I].Nested = std::move(N.Cells[I].Nested);
    Row.Cells[I].Paras = std::move(N.Cells[I].Paras);
    Row.Cells[I].ParagraphEnds = std::move(N.Cells[I].ParagraphEnds);
  }
  Row.RowLeft = FRow.RowLeft, Row.CellGap = FRow.CellGap, Row.RowHeight = FRow.RowHeight;
  FRow = FOuterRow, FRowDirection = FOuterRowDirection;
  if (Row.Cells.empty()) return;
  // The row ends a paragraph of the cell around it (no list item: it makes no number), and the next
  // has a number of its own.
  const int Breaks = BreaksAround(Depth);
  FParaStarted = true;
  Special(u'\v');
  FParaStarted = FParaNumbered = false;
  if (BreaksAround(Depth) == Breaks) return;
  if (Depth == 2) {
    CellParagraphEnd();
  } else if (TRichCell& Around = FNested[static_cast<size_t>(Depth) - 3].Now; Around.Paras.size() < MaxCellParagraphs) {
    // The nested cell around the row goes on in a paragraph of its own.
    Around.Paras.push_back(CellPara());
    Around.ParagraphEnds.push_back(BreaksAround(Depth) - 1);
  }
  Row.EndBreak = BreaksAround(Depth) - 1;
  if (RowsAround(Depth).size() < MaxCellParagraphs) RowsAround(Depth).push_back(std::move(Row));
}
