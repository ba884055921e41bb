// The RTF reader's tables: a row's cells end with a cell mark in one paragraph, which the row's
// end closes with the row's definition as its format. A row with no definition keeps its cells
// as tabs.
#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::Cell() {
  if (FState.Destination != TDestination::Text) return;
  if (FRow.Cells.empty()) return Special(u'\t');
  FCellAlignments.push_back(FState.Para.Alignment);
  // The mark is no text character (AddChar drops control characters), but counts as one.
  if (!FText.empty() && !(FState.Char == FTextFormat)) Flush();
  if (FText.empty()) FTextFormat = FState.Char;
  FText += RichCellMark;
}

void TRtfReader::Row() {
  if (FState.Destination != TDestination::Text) return;
  if (FRow.Cells.empty()) return Paragraph();
  Flush();
  TRichParaFormat Format = FState.Para;
  Format.Alignment = TParaAlignment::Left;
  Format.Cells = FRow.Cells;
  for (size_t I = 0; I < Format.Cells.size() && I < FCellAlignments.size(); ++I)
    Format.Cells[I].Alignment = FCellAlignments[I];
  Format.RowLeft = FRow.RowLeft;
  Format.CellGap = FRow.CellGap;
  Format.RowHeight = FRow.RowHeight;
  FCellAlignments.clear();
  FDoc.AppendParagraphMark(FState.Char, Format);
}
