#pragma once
// Which installed face draws each character of a text: the font's own face where it has the
// character, else a face that has it. Measuring and every device split a text the same way, so
// that what is measured is what is drawn. Private to the graphics backends.
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <string>
#include <vector>

#include "platform/graphics/DeviceContext.h"

namespace QtSupport {
struct TFaceRun {
  size_t Begin = 0, End = 0;  // UTF-16 units of the text
  std::string Family;         // the installed family that draws them
  bool Complex = false;       // right-to-left, joining or combining characters: shaped as a whole
};

// The text in runs of one face each. A space, punctuation or a digit is drawn in the font's own face
// when it has it, as word processors draw them, else stays in the face of the characters before it
// when that face has it; a combining mark always does, so that a word in another script is one run
// and its marks sit on their letters.
std::vector<TFaceRun> FaceRuns(const TLogFont& Font, const std::u16string& Text);

// Whether the text is Latin-1 that the font's own face has whole (its measuring table serves it):
// then it is one run of that face, found without a look at each character (FontEngine.cpp).
bool OwnFaceHasLatin1(const TLogFont& Font, const std::u16string& Text);

// The raw font of an installed family in a font's weight and slant (the calling thread's, cached).
QRawFont RawFace(const std::string& Family, const TLogFont& Font, double PixelEm);

// A complex run shaped in its face at ShapeEm pixels, in a line of the given direction: the glyph
// runs left to right as drawn (bidi order, joined forms, brackets mirrored right to left),
// positions from the run's left end with the baseline at y 0, and the run's width.
constexpr double ShapeEm = 1000;
struct TShapedRun {
  QList<QGlyphRun> Glyphs;
  double Width = 0;
};
TShapedRun ShapeRun(const TFaceRun& Run, const TLogFont& Font, const std::u16string& Text, bool RightToLeft = false);

// The text as a device draws it in a line of the given direction (GDI's right-to-left reading): its
// face runs cut where the bidirectional algorithm's level changes, left to right in the order that
// algorithm gives. A run at an odd level is drawn right to left, shaped. Runs of a left-to-right
// line without right-to-left text are the face runs, in their order.
struct TDrawnRun : TFaceRun {
  int Level = 0;
};
std::vector<TDrawnRun> DrawnRuns(const TLogFont& Font, const std::u16string& Text, bool RightToLeft);

// Frees the faces the fallback search loaded (from FinalizeGraphics).
void ForgetFallbackFaces();
}  // namespace QtSupport
