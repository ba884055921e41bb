// The RTF reader's tables: a row's cells end with a cell mark in one paragraph, which the row's
// end closes with the row's definition as its format. A row with no definition keeps its cells
// as tabs.
#include <algorithm>

#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::Cell() {
  if (FState.Destination != TDestination::Text) return;
  if (FRow.Cells.empty()) return Special(u'\t');
  FNestedOpen = false;
  FNestedAlignments.clear();
  if (FCellAlignments.empty()) FRowInUse = FRow;  // the definition in force where the row's cells begin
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
  // The mark is no text character (AddChar drops control characters), but counts as one.
  if (!FListText.empty()) PutListText(FState.Char);
  if (!FText.empty() && !(FState.Char == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = FState.Char;
  FText += RichCellMark;
  FComplexBefore.reset();
}

// A paragraph inside a cell has just ended with a line break.
void TRtfReader::CellParagraphEnd() {
  if (FCellNow.Paras.size() >= MaxCellParagraphs) return;
  FCellNow.Paras.push_back(CellPara());
  FCellNow.ParagraphEnds.push_back(FCellBreaks - 1);
}

// The format of a cell's paragraph that ends now.
TRichCell::TPara TRtfReader::CellPara() const {
  const TRichParaFormat& F = FState.Para;
  return {F.SpaceBefore, F.SpaceAfter, F.LeftIndent, F.RightIndent, F.FirstIndent, F.Alignment, F.RightToLeft};
}

void TRtfReader::Row() {
  if (FState.Destination != TDestination::Text) return;
  if (FCellAlignments.empty()) return Paragraph();
  Flush();
  FParaStarted = FParaNumbered = false;
  FComplexBefore.reset();
  ++FKept;
  Target().AppendParagraphMark(FState.Char, RowFormat());
  LooseNestedMarks(Target(), Target().ParagraphCount() - 2);
  if (!FInBox) PutBoxes(false);
}

// Nested cell marks of a paragraph just ended that no nested row of their cell holds (a row's cells
// past its definition, a paragraph that never became a row) are tabs, as a reader without nested
// tables has them: what the writer writes of the paragraph reads back the same.
void TRtfReader::LooseNestedMarks(TRichTextDocument& Doc, int Index) {
  if (Index < 0 || Index >= Doc.ParagraphCount()) return;
  const TRichTextDocument::TParagraph& P = Doc.Paragraphs()[static_cast<size_t>(Index)];
  if (P.Text.find(RichNestedCellMark) == std::u16string::npos) return;
  std::vector<int> Loose;
  const std::vector<TRichCell>& Cells = P.Format().Cells;
  size_t Cell = 0;
  int Break = 0;
  for (size_t I = 0; I < P.Text.size(); ++I) {
    const char16_t C = P.Text[I];
    if (C == RichCellMark && !Cells.empty()) ++Cell, Break = 0;
    if (C == u'\v') ++Break;
    if (C != RichNestedCellMark) continue;
    const bool Held = Cell < Cells.size() &&
                      std::any_of(Cells[Cell].Nested.begin(), Cells[Cell].Nested.end(), [&](const TRichNestedRow& N) {
                        return N.FirstBreak <= Break && Break <= N.EndBreak;
                      });
    if (!Held) Loose.push_back(static_cast<int>(I));
  }
  const int Start = Doc.ParagraphStart(Index);
  for (int At : Loose) Doc.Replace(Start + At, 1, u"\t");
}

// A paragraph that holds cells is a row however it ends.
TRichParaFormat TRtfReader::RowFormat() {
  TRichParaFormat Format = EndingParaFormat(FState.Para, true);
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
  Format.RowRightToLeft = FRowInUse.RowRightToLeft;
  Format.RowHeader = FRowInUse.RowHeader;
  FCellAlignments.clear();
  FCellParagraphs.clear();
  FCellNow = TRichCell{};
  FCellBreaks = 0;
  return Format;
}

// Nested tables, as word processors write them: the nested cells' paragraphs (\itap2) end with
// \nestcell, then the row's definition follows in \nesttableprops and ends with \nestrow; a reader
// without nested tables reads the \nonesttables paragraph after it instead. The nested row is a
// paragraph of the outer cell: its cells' text, each ended with a nested cell mark, then a line break.
// Deeper tables keep their cells as tabs.
void TRtfReader::NestedParagraph() {
  if (FState.Destination != TDestination::Text || FState.Nesting != 2 || FNestedOpen) return;
  FNestedOpen = true;
  FNestedFirstBreak = FCellBreaks;
}

void TRtfReader::NestedCell() {
  if (FState.Destination != TDestination::Text) return;
  if (FState.Nesting != 2 || FRow.Cells.empty() || FState.NestedProps) return Special(u'\t');
  NestedParagraph();
  if (FNestedAlignments.size() < static_cast<size_t>(MaxTableCells)) FNestedAlignments.push_back(FState.Para.Alignment);
  if (!FListText.empty()) PutListText(FState.Char);
  if (!FText.empty() && !(FState.Char == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = FState.Char;
  FText += RichNestedCellMark;
  FCellMarkLast = false;
}

void TRtfReader::NestedProps() {
  if (FState.Destination != TDestination::Text || FState.NestedProps || !FNestedOpen) return SkipDestination();
  FState.NestedProps = true;
  FOuterRow = FRow;
}

void TRtfReader::NestedRow() {
  if (!FState.NestedProps) return;
  TRichNestedRow Row;
  Row.FirstBreak = FNestedFirstBreak;
  Row.Cells = std::move(FRow.Cells);
  for (size_t I = 0; I < Row.Cells.size() && I < FNestedAlignments.size(); ++I) Row.Cells[I].Alignment = FNestedAlignments[I];
  Row.RowLeft = FRow.RowLeft, Row.CellGap = FRow.CellGap, Row.RowHeight = FRow.RowHeight;
  FRow = FOuterRow;
  FState.NestedProps = false;
  FNestedOpen = false;
  FNestedAlignments.clear();
  if (Row.Cells.empty()) return;
  // The row ends a paragraph of the outer cell.
  const int Breaks = FCellBreaks;
  Special(u'\v');
  if (FCellBreaks == Breaks) return;
  CellParagraphEnd();
  Row.EndBreak = FCellBreaks - 1;
  if (FCellNow.Nested.size() < MaxCellParagraphs) FCellNow.Nested.push_back(std::move(Row));
}
