// The RTF reader's shapes: a picture a shape holds (\shp with its "pib" property, as word processors
// write a letterhead's logo anchored to a paragraph or to the page) goes into the text where the
// shape stands, placed on its own at the shape's position, or in its line when the text goes above
// and below it. A shape with no picture (a text box, a drawing) is left out.
#include <algorithm>
#include <cstdlib>

#include "platform/richtext/RichTextPicture.h"
#include "platform/richtext/RtfReaderImpl.h"

void TRtfReader::StartShape() {
  if (FState.Destination != TDestination::Text) return SkipDestination();
  FShape = TShape{};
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
  else if (Word == "sn") FState.ShapeText = 1, FShapeName.clear();
  else if (Word == "sv") FState.ShapeText = 2, FShapeValue.clear();
  else return false;
  return true;
}

void TRtfReader::ShapeProperty() {
  // What the position is measured from, when the shape says it as properties (0 margin, 1 page,
  // 2 column or paragraph, 3 character or line: taken as 2).
  const int Value = std::clamp(std::atoi(FShapeValue.c_str()), 0, 3);
  if (FShapeName == "posrelh") FShape.FromX = std::min(Value, 2);
  if (FShapeName == "posrelv") FShape.FromY = std::min(Value, 2);
}

void TRtfReader::ShapePicture(TRichPicture Picture) {
  if (FShapeName != "pib" || !SizeRichPicture(Picture)) return;
  FShape.Picture = std::move(Picture);
  FShape.HasPicture = true;
}

void TRtfReader::EndShape() {
  TShape S = std::move(FShape);
  FShape = TShape{};
  if (!S.HasPicture || FState.Destination != TDestination::Text) return;
  TRichPicture P = std::move(S.Picture);
  // The shape's size is the picture's.
  if (S.Right > S.Left && S.Bottom > S.Top) {
    P.Width = std::min(S.Right - S.Left, MaxIndentTwips);
    P.Height = std::min(S.Bottom - S.Top, MaxIndentTwips);
  }
  P.Floating = S.Wrap != 1;
  P.FloatX = S.Left - (S.FromX == 1 ? FMarginLeft : 0);
  P.FloatY = S.Top - (S.FromY == 1 ? FMarginTop : 0);
  P.FromParagraph = S.FromY == 2;
  AddPictureChar(std::move(P));
}
