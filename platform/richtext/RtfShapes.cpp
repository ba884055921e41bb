// The RTF reader's shapes: a picture a shape holds (\shp with its "pib" property, as word processors
// write a letterhead's logo anchored to a paragraph or to the page) goes into the text where the
// shape stands, placed on its own at the shape's position, or in its line when the text goes above
// and below it. A text box's text (\shptxt) becomes paragraphs after the one the shape stands in,
// laid out in the box. A shape with neither (a drawing) is left out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/richtext/RichTextPicture.h"
#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::StartShape() {
  // A shape inside a text box's text is not read: the box holds words.
  if (FState.Destination != TDestination::Text || FInBox) return SkipDestination();
  FShape = TShape{};
  FShape.Anchor = static_cast<int>(std::min<size_t>(FDoc.Paragraphs().back().Text.size() + FText.size(), INT32_MAX));
  FState.Destination = TDestination::Shape;
}

bool TRtfReader::ShapeWord(std::string_view Word, int Param) {
  const int V = std::clamp(Param, -MaxIndentTwips, MaxIndentTwips);
  if (Word == "shpleft") FShape.Left = V;
  else if (Word == "shptop") FShape.Top = V;
  else if (Word == "shpright") FShape.Right = V;
  else if (Word == "shpbottom") FShape.Bottom = V;
  else if (Word == "shpbxmargin") FShape.FromX = 0;
  else if (Word == "shpbxpage") FShape.FromX = 1;
  else if (Word == "shpbxcolumn") FShape.FromX = 2;
  else if (Word == "shpbymargin") FShape.FromY = 0;
  else if (Word == "shpbypage") FShape.FromY = 1;
  else if (Word == "shpbypara") FShape.FromY = 2;
  else if (Word == "shpwr") FShape.Wrap = Param;
  else if (Word == "shpwrk") FShape.WrapSide = std::clamp(Param, 0, 3);
  else if (Word == "sn") FState.ShapeText = 1, FShapeName.clear();
  else if (Word == "sv") FState.ShapeText = 2, FShapeValue.clear();
  else return false;
  return true;
}

void TRtfReader::ShapeProperty() {
  // What the position is measured from, when the shape says it as properties (0 margin, 1 page,
  // 2 column or paragraph, 3 character or line: taken as 2).
  const long Number = std::strtol(FShapeValue.c_str(), nullptr, 10);
  const int Value = static_cast<int>(std::clamp(Number, 0L, 3L));
  if (FShapeName == "posrelh") FShape.FromX = std::min(Value, 2);
  if (FShapeName == "posrelv") FShape.FromY = std::min(Value, 2);
  // Lengths in EMU (635 a twip): a text box's padding and its line, the distances the text keeps.
  const int Twips = static_cast<int>(std::clamp(Number / 635, 0L, 1440L));
  static constexpr std::string_view Padding[] = {"dxTextLeft", "dyTextTop", "dxTextRight", "dyTextBottom"};
  static constexpr std::string_view Distance[] = {"dxWrapDistLeft", "dyWrapDistTop", "dxWrapDistRight",
                                                  "dyWrapDistBottom"};
  for (int I = 0; I < 4; ++I) {
    if (FShapeName == Padding[I]) FShape.Padding[I] = Twips;
    if (FShapeName == Distance[I]) FShape.WrapDistance[I] = Twips;
  }
  if (FShapeName == "fLine") FShape.Line = Number != 0;
  if (FShapeName == "lineWidth") FShape.LineWidth = Twips;
  if (FShapeName == "fFilled") FShape.Filled = Number != 0;
  // Colours as a colour reference: red in the low byte.
  if (FShapeName == "lineColor") FShape.LineColor = static_cast<TColorRef>(std::clamp(Number, 0L, 0xFFFFFFL));
  if (FShapeName == "fillColor") FShape.FillColor = static_cast<TColorRef>(std::clamp(Number, 0L, 0xFFFFFFL));
}

TRichPlacement TRtfReader::ShapePlace(const TShape& S) const {
  TRichPlacement P;
  P.X = S.Left - (S.FromX == 1 ? FMarginLeft : 0);
  P.Y = S.Top - (S.FromY == 1 ? FMarginTop : 0);
  P.FromParagraph = S.FromY == 2;
  TRichWrap& W = P.Wrap;
  W.Kind = std::clamp(S.Wrap, 0, 5);
  W.Side = S.WrapSide;
  W.Left = S.WrapDistance[0], W.Top = S.WrapDistance[1], W.Right = S.WrapDistance[2], W.Bottom = S.WrapDistance[3];
  return P;
}

void TRtfReader::ShapePicture(TRichPicture Picture) {
  if (FShapeName != "pib" || !SizeRichPicture(Picture)) return;
  FShape.Picture = std::move(Picture);
  FShape.HasPicture = true;
}

void TRtfReader::EndShape() {
  TShape S = std::move(FShape);
  FShape = TShape{};
  if (S.TextEnd > S.TextFirst && S.Right > S.Left && S.Bottom > S.Top) {
    // The box's paragraphs are laid out in it, placed as its picture would be; a box of no size
    // leaves them in the text after the paragraph it stands in.
    TRichTextBox Box;
    Box.Place = ShapePlace(S);
    Box.Width = std::min(S.Right - S.Left, MaxIndentTwips);
    Box.Height = std::min(S.Bottom - S.Top, MaxIndentTwips);
    Box.Anchor = S.Anchor;
    Box.PadLeft = S.Padding[0], Box.PadTop = S.Padding[1], Box.PadRight = S.Padding[2], Box.PadBottom = S.Padding[3];
    Box.Line = S.Line ? S.LineWidth : 0;
    Box.LineColor = S.LineColor;
    Box.Filled = S.Filled;
    Box.FillColor = S.FillColor;
    for (int I = S.TextFirst; I < S.TextEnd; ++I) {
      TRichParaFormat F = FBoxDoc.Paragraphs()[static_cast<size_t>(I)].Format();
      F.Box = Box;
      FBoxDoc.SetParagraphFormatAt(I, F);
    }
  }
  if (!S.HasPicture || FState.Destination != TDestination::Text) return;
  TRichPicture P = std::move(S.Picture);
  // The shape's size is the picture's.
  if (S.Right > S.Left && S.Bottom > S.Top) {
    P.Width = std::min(S.Right - S.Left, MaxIndentTwips);
    P.Height = std::min(S.Bottom - S.Top, MaxIndentTwips);
  }
  P.Floating = true;
  P.Place = ShapePlace(S);
  AddPictureChar(std::move(P));
}

void TRtfReader::StartBoxText() {
  if (FState.Destination != TDestination::Shape || FInBox) return SkipDestination();
  Flush();  // the text so far is the anchor's
  FShape.TextFirst = FBoxDoc.ParagraphCount() - 1;
  FSaved = TSavedReading{FParaStarted, FParaNumbered, FPageBreak, FSectionBreak, FEnded, std::move(FCellAlignments),
                         std::move(FCellParagraphs), std::move(FCellNow), FCellBreaks, FCellMarkLast,
                         FCellMarkAlignment, FRow, FRowInUse, FRowDirection, FRowInUseDirection, std::move(FNested)};
  FNested.clear();
  FParaStarted = FParaNumbered = FPageBreak = FSectionBreak = FCellMarkLast = false;
  FEnded = TEnded{};
  FCellAlignments.clear(), FCellParagraphs.clear(), FCellNow = TRichCell{}, FCellBreaks = 0;
  FRow = FRowInUse = TRichParaFormat{};
  FRowDirection = FRowInUseDirection = false;
  FInBox = true;
  TableDirection() = {};
  FState.Destination = TDestination::Text;
  FState.BoxText = true;
  FState.Para = TRichParaFormat{};
  FState.InTable = false;
  FState.List = -1, FState.ListLevel = 0;
}

// The box's text has ended (its group has closed): its last paragraph ends unless it is empty (a
// word processor ends the text with a paragraph mark), and the anchor's reading goes on.
void TRtfReader::EndBoxText() {
  Flush();
  const TRichTextDocument::TParagraph& Last = FBoxDoc.Paragraphs().back();
  if (!Last.Text.empty() || !FCellAlignments.empty()) Paragraph();
  FShape.TextEnd = FBoxDoc.ParagraphCount() - 1;
  FInBox = false;
  TSavedReading& S = FSaved;
  FParaStarted = S.ParaStarted, FParaNumbered = S.ParaNumbered, FPageBreak = S.PageBreak;
  FSectionBreak = S.SectionBreak, FEnded = S.Ended;
  FCellAlignments = std::move(S.CellAlignments), FCellParagraphs = std::move(S.CellParagraphs);
  FCellNow = std::move(S.CellNow), FCellBreaks = S.CellBreaks;
  FCellMarkLast = S.CellMarkLast, FCellMarkAlignment = S.CellMarkAlignment;
  FRow = S.Row, FRowInUse = S.RowInUse;
  FRowDirection = S.RowDirection, FRowInUseDirection = S.RowInUseDirection;
  FNested = std::move(S.Nested);
}

// The paragraph the boxes stand in has ended: their paragraphs follow it, each with its format and
// pictures; the last of them is the document's last (no mark) when the anchor was. Their characters
// were counted as they were read.
void TRtfReader::PutBoxes(bool Last) {
  const int Count = FBoxDoc.ParagraphCount() - 1;  // the ended ones
  if (Count <= 0) return;
  const std::vector<TRichTextDocument::TParagraph>& Paras = FBoxDoc.Paragraphs();
  for (int I = 0; I < Count; ++I) {
    const TRichTextDocument::TParagraph& P = Paras[static_cast<size_t>(I)];
    size_t At = 0;
    for (const TRichTextDocument::TRun& R : P.Runs) {
      TRichCharFormat F = FBoxDoc.FormatAt(R.Format);
      if (const TRichPicture* Picture = FBoxDoc.PictureOf(F)) F.Picture = FDoc.AddPicture(*Picture);
      FDoc.AppendText(std::u16string_view(P.Text).substr(At, static_cast<size_t>(R.Length)), F);
      At += static_cast<size_t>(R.Length);
    }
    if (Last && I + 1 == Count) FDoc.SetLastParagraph(FBoxDoc.FormatAt(P.MarkFormat), P.Format());
    else FDoc.AppendParagraphMark(FBoxDoc.FormatAt(P.MarkFormat), P.Format());
  }
  FBoxDoc.Clear();
}
