#pragma once
// Which installed face draws each character of a text: the font's own face where it has the
// character, else a face that has it. Measuring and every device split a text the same way, so
// that what is measured is what is drawn. Private to the graphics backends.
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <cstddef>
#include <qnamespace.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/DeviceContext.h"

namespace QtSupport {
struct TFaceRun {
  size_t Begin = 0, End = 0;  // UTF-16 units of the text
  std::string Family;         // the installed family that draws them
  bool Complex = false;       // right-to-left, joining or combining characters: shaped word by word
  bool Upright = false;       // in the family's upright face: its slanted one lacks the characters
};

// The text in runs of one face each. A space, punctuation or a digit is drawn in the font's own face
// when it has it, as word processors draw them, else stays in the face of the characters before it
// when that face has it; a combining mark always does, so that a word in another script is one run
// and its marks sit on their letters. An italic font's characters that no slanted face has are drawn
// upright (where the face found has them upright).
std::vector<TFaceRun> FaceRuns(const TLogFont& Font, const std::u16string& Text);

// The raw face a run is drawn in, at a pixel em size (RawFace of its family, upright where it says).
QRawFont RunFace(const TFaceRun& Run, const TLogFont& Font, double PixelEm);

// The words of a shaped run's units [Begin, End): the stretches between its spaces. Each is shaped on
// its own (no letter joins across a space), and measured and drawn as wide as shaped, wherever its
// characters are placed: a justified line's extra room goes to its spaces and never into a word. A
// space before a combining mark stays with the word the mark is in.
std::vector<std::pair<size_t, size_t>> ShapedWords(const std::u16string& Text, size_t Begin, size_t End);

// A face read from a font file: Qt stands in for a missing one (or one of a script no face has)
// with an engine of boxes, which claims every character and has no name and no tables.
bool RealFace(const QRawFont& Raw);

// How FaceRuns places a character of the first plane whatever stands around it, for the measuring
// tables of a font (FontEngine.cpp): whether the font's own face Own draws it (it has it, or no face
// draws it: a control, a code point that is no character), and whether it is drawn glyph by glyph,
// unshaped. Surrogates are neither: a pair is split as one character.
bool DrawnByOwnFace(const QRawFont& Own, char16_t C);
bool DrawnUnshaped(char16_t C);

// Whether the font's own face draws every character of the text (DrawnByOwnFace, from the font's
// measuring tables): then the text is one run of that face, found without a look at each face.
// Shaped tells whether any of them is drawn shaped (FontEngine.cpp).
bool OwnFaceDrawsAll(const TLogFont& Font, const std::u16string& Text, bool& Shaped);

// The raw font of an installed family in a font's weight and slant (the calling thread's, cached).
QRawFont RawFace(const std::string& Family, const TLogFont& Font, double PixelEm);

// A complex run (a word of one, ShapedWords) shaped in its face at Em pixels, in a line of the given
// direction: the glyph runs left to right as drawn (bidi order, joined forms, brackets mirrored right
// to left), positions from the run's left end with the baseline at y 0, and the run's width. Em is ShapeEm, less for a run so long
// that its width would overflow the shaper's fixed point.
constexpr double ShapeEm = 1000;
struct TShapedRun {
  QList<QGlyphRun> Glyphs;
  double Width = 0;
  double Em = ShapeEm;
};
// Kept for the calling thread (measuring a line and drawing it shape it once).
TShapedRun ShapeRun(const TFaceRun& Run, const TLogFont& Font, const std::u16string& Text, bool RightToLeft = false);

// The text as a device draws it in a line of the given direction (GDI's right-to-left reading): its
// face runs cut where the bidirectional algorithm's level changes, left to right in the order that
// algorithm gives. A run at an odd level is drawn right to left, shaped. Runs of a left-to-right
// line without right-to-left text are the face runs, in their order.
struct TDrawnRun : TFaceRun {
  int Level = 0;
};
std::vector<TDrawnRun> DrawnRuns(const TLogFont& Font, const std::u16string& Text, bool RightToLeft);

// A thread's shaped runs (the glyph runs hold the thread's faces): by face, style, text and
// direction. FontEngine.cpp keeps one for each thread and empties it with the thread's faces.
struct TShapeKey {
  std::string Family;
  bool Bold = false, Italic = false;
  Qt::LayoutDirection Direction = Qt::LeftToRight;  // the paragraph's base direction
  std::u16string Text;
  bool operator==(const TShapeKey&) const = default;
};
struct TShapeKeyHash {
  size_t operator()(const TShapeKey& K) const;
};
struct TShapeCache {
  std::unordered_map<TShapeKey, TShapedRun, TShapeKeyHash> Runs;
  size_t Units = 0;  // of the texts kept: the cache is emptied beyond a bound
};
TShapeCache& ThreadShapes();

// Frees the faces the fallback search loaded (from FinalizeGraphics).
void ForgetFallbackFaces();
}  // namespace QtSupport
