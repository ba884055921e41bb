// The RTF reader's tables: a row's cells end with a cell mark in one paragraph, which the row's
// end closes with the row's definition as its format. A row with no definition keeps its cells
// as tabs.
#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::Cell() {
  if (FState.Destination != TDestination::Text) return;
  if (FRow.Cells.empty()) return Special(u'\t');
  if (FCellAlignments.empty()) FRowInUse = FRow;  // the definition in force where the row's cells begin
  // The cell's text is aligned as its last paragraph: one that ended with a mark just before (as in
  // "{\pard\intbl\qr Qty\par}\cell") had its alignment in a group that is closed now.
  const TParaAlignment Alignment = FCellMarkLast ? FCellMarkAlignment : FState.Para.Alignment;
  FCellMarkLast = false;
  if (FCellAlignments.size() <= static_cast<size_t>(MaxTableCells)) {
    FCellAlignments.push_back(Alignment);
    // The cell's last paragraph (an empty one after a mark that ended the one before) is spaced as
    // the state says now.
    if (FCellNow.Spacing.size() < MaxCellParagraphs)
      FCellNow.Spacing.push_back({FState.Para.SpaceBefore, FState.Para.SpaceAfter});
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
  if (FCellNow.Spacing.size() >= MaxCellParagraphs) return;
  FCellNow.Spacing.push_back({FState.Para.SpaceBefore, FState.Para.SpaceAfter});
  FCellNow.ParagraphEnds.push_back(FCellBreaks - 1);
}

void TRtfReader::Row() {
  if (FState.Destination != TDestination::Text) return;
  if (FCellAlignments.empty()) return Paragraph();
  Flush();
  FParaStarted = FParaNumbered = false;
  FComplexBefore.reset();
  ++FKept;
  Target().AppendParagraphMark(FState.Char, RowFormat());
  if (!FInBox) PutBoxes(false);
}

// A paragraph that holds cells is a row however it ends.
TRichParaFormat TRtfReader::RowFormat() {
  TRichParaFormat Format = EndingParaFormat(FState.Para, true);
  Format.Alignment = TParaAlignment::Left;
  // The space around the cells' paragraphs is theirs, not the row's.
  Format.SpaceBefore = Format.SpaceAfter = 0;
  Format.Cells = FRowInUse.Cells;
  for (size_t I = 0; I < Format.Cells.size() && I < FCellAlignments.size(); ++I) {
    Format.Cells[I].Alignment = FCellAlignments[I];
    Format.Cells[I].Spacing = std::move(FCellParagraphs[I].Spacing);
    Format.Cells[I].ParagraphEnds = std::move(FCellParagraphs[I].ParagraphEnds);
  }
  Format.RowLeft = FRowInUse.RowLeft;
  Format.CellGap = FRowInUse.CellGap;
  Format.RowHeight = FRowInUse.RowHeight;
  Format.RowAlignment = FRowInUse.RowAlignment;
  FCellAlignments.clear();
  FCellParagraphs.clear();
  FCellNow = TRichCell{};
  FCellBreaks = 0;
  return Format;
}
