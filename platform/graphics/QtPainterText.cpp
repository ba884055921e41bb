// TQtPainterDC: text and bitmaps.
#include <QGlyphRun>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/FontFaces.h"
#include "platform/graphics/QtPainterImpl.h"
#include "platform/graphics/QtSupport.h"

std::vector<int> TQtPainterDC::CharAdvances(const std::u16string& Text) const { return D->S.Advances(Text); }

TTextMetric TQtPainterDC::TextMetrics() const { return FontEngine::Metrics(D->S.Font); }

namespace {
constexpr double kDegree = std::numbers::pi / 1800;  // tenths of a degree to radians

// How a line of text lies on the device. Logical offsets (A along the
// baseline, B down across it, both from the reference point) map to device
// offsets through Along and Across; glyphs are drawn in a frame whose unit is a
// pixel of the font rasterised at the em size, mapped to the device by Glyph.
struct TTextFrame {
  QPointF Along, Across;  // device vector of one logical unit
  QTransform Glyph;       // linear part only
  QTransform ToGlyph;     // device offsets into the glyph frame
  bool Valid = false;
  QPointF Device(double A, double B) const { return A * Along + B * Across; }
  QPointF InGlyph(double A, double B) const { return ToGlyph.map(Device(A, B)); }
};

QPointF Vec(double X, double Y) { return QPointF(X, Y); }

// GM_COMPATIBLE: text stays upright and unmirrored; the escapement turns
// counter-clockwise on the device unless the transform flips one axis, when it
// turns the other way (outline fonts follow the coordinate system's
// handedness). Only the escapement counts; glyphs turn with the baseline.
// GM_ADVANCED: everything is in logical space (escapement for the baseline,
// orientation for the glyphs) and then follows the transform, mirroring included.
TTextFrame MakeFrame(const TDCState& S, double Sx, double Sy) {
  const TXForm& W = S.World;
  TTextFrame F;
  if (!(Sy > 0) || !(Sx > 0)) return F;
  if (S.GraphicsMode == GM_ADVANCED) {
    auto Map = [&](double X, double Y) { return Vec(W.M11 * X + W.M21 * Y, W.M12 * X + W.M22 * Y); };
    double E = S.Font.Escapement * kDegree, O = S.Font.Orientation * kDegree;
    F.Along = Map(std::cos(E), -std::sin(E));
    F.Across = Map(std::sin(E), std::cos(E));
    QPointF Gx = Map(std::cos(O), -std::sin(O)) / Sy, Gy = Map(std::sin(O), std::cos(O)) / Sy;
    F.Glyph = QTransform(Gx.x(), Gx.y(), Gy.x(), Gy.y(), 0, 0);
  } else {
    bool Flipped = W.M11 * W.M22 - W.M12 * W.M21 < 0;
    double A = (Flipped ? -S.Font.Escapement : S.Font.Escapement) * kDegree;
    QPointF U = Vec(std::cos(A), -std::sin(A)), V = Vec(std::sin(A), std::cos(A));
    F.Along = U * Sx;
    F.Across = V * Sy;
    double Stretch = Sx / Sy;
    F.Glyph = QTransform(U.x() * Stretch, U.y() * Stretch, V.x(), V.y(), 0, 0);
  }
  bool Invertible = false;
  F.ToGlyph = F.Glyph.inverted(&Invertible);
  // A glyph squeezed, stretched or sheared a hundredfold is no text any page has (and the
  // rasteriser fails on glyphs squeezed to a pixel or two across): the frame's longest axis is
  // at most a hundred times its shortest.
  double Det = std::abs(F.Glyph.determinant());
  double Sq = F.Glyph.m11() * F.Glyph.m11() + F.Glyph.m12() * F.Glyph.m12() + F.Glyph.m21() * F.Glyph.m21() +
              F.Glyph.m22() * F.Glyph.m22();
  double Longest2 = (Sq + std::sqrt(std::max(0.0, Sq * Sq - 4 * Det * Det))) / 2;  // squared
  F.Valid = Invertible && Det > 1e-4 && Det < 1e4 && std::abs(F.Glyph.m11()) < 100 &&
            std::abs(F.Glyph.m12()) < 100 && std::abs(F.Glyph.m21()) < 100 && std::abs(F.Glyph.m22()) < 100 &&
            Longest2 <= 100 * Det;
  return F;
}
// Img's Source stretched over Target, over white, and drawn with P's composition: a band of the
// device's rows at a time, only where it shows, so that a large picture drawn with a raster
// operation is never copied whole beside itself. P draws in device pixels.
void OverWhiteInBands(QPainter& P, const QRectF& Target, const QImage& Img, const QRectF& Source, bool Smooth) {
  QRect Shown = Target.toAlignedRect() & QRect(0, 0, P.device()->width(), P.device()->height());
  if (P.hasClipping()) Shown &= P.clipBoundingRect().toAlignedRect();
  if (Shown.isEmpty()) return;
  QImage Band(Shown.width(), std::min(Shown.height(), std::max(1, (1 << 18) / Shown.width())), QImage::Format_RGB32);
  for (int Y = Shown.top(); Y <= Shown.bottom(); Y += Band.height()) {
    Band.fill(Qt::white);
    {
      // The same stretch as drawn whole, moved by whole pixels: the band's pixels are its pixels.
      QPainter F(&Band);
      F.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
      F.translate(-Shown.left(), -Y);
      F.drawImage(Target, Img, Source);
    }
    P.drawImage(QPoint(Shown.left(), Y), Band, QRect(0, 0, Shown.width(), std::min(Band.height(), Shown.bottom() + 1 - Y)));
  }
}

// Where each character of a line starts along the baseline, in logical units, and where the line
// ends. Given advances are the writer's; without them glyphs go at the font's own advances, placed
// at whole device pixels rather than whole logical units.
std::vector<double> CharacterStarts(const TDCState& S, const std::u16string& Text, const int* Dx) {
  std::vector<double> Start(Text.size() + 1, 0.0);
  if (Dx) {
    for (size_t I = 0; I < Text.size(); ++I) Start[I + 1] = Start[I] + Dx[I];
  } else {
    std::vector<double> A = FontEngine::JustifiedAdvances(S.Font, Text, S.JustExtra, S.JustCount);
    for (size_t I = 0; I < Text.size(); ++I) Start[I + 1] = Start[I] + A[I];
  }
  return Start;
}

// The current position moved along the baseline by a line Total logical units long, as drawn, back
// in logical units.
void MoveCurrentPosition(TDCState& S, const TTextFrame& F, double Total) {
  QPointF Step = F.Device(Total, 0);
  const TXForm& W = S.World;
  double Det = W.M11 * W.M22 - W.M12 * W.M21;
  // Kept within GDI's 27-bit coordinates, however far a damaged record moves it.
  auto Moved = [](int From, double By) {
    double To = std::round(From + By);
    return static_cast<int>(std::isfinite(To) ? std::clamp(To, -134217728.0, 134217728.0) : From);
  };
  if (F.Valid && std::abs(Det) > 1e-12) {
    S.Pos.X = Moved(S.Pos.X, (Step.x() * W.M22 - Step.y() * W.M21) / Det);
    S.Pos.Y = Moved(S.Pos.Y, (Step.y() * W.M11 - Step.x() * W.M12) / Det);
  }
}

// What the runs of one line of text are drawn with: the painter in the line's glyph frame (at the
// reference point), the text and where each of its characters starts along the baseline (logical
// units), and the line's left end and baseline from the reference point.
struct TLinePen {
  QPainter& P;
  const TTextFrame& F;
  const TLogFont& Font;
  const std::u16string& Text;
  const std::vector<double>& Start;
  double Xoff, Yoff;
  double EmPx;   // glyph pixels an em
  double Pitch;  // device pixels a logical unit along the baseline
  // A logical offset along the baseline moved to a whole device pixel.
  double OnPixel(double A) const {
    double D = A * Pitch;
    return Pitch > 1e-9 && std::abs(D) < 1e9 ? std::round(D) / Pitch : A;
  }
  // The rasteriser's fixed point ends at 1e7: a glyph beyond is not drawn, nor any after it.
  static bool Near(const QPointF& At) { return std::abs(At.x()) <= 1e7 && std::abs(At.y()) <= 1e7; }
};

// A run of a face's plain glyphs, each at its character's place moved by Shift (0 while the runs
// come in the text's order).
void DrawSimpleRun(const TLinePen& L, const QtSupport::TDrawnRun& Run, const QRawFont& Face, double Shift) {
  const QString Str = QString::fromUtf16(L.Text.data() + Run.Begin, static_cast<qsizetype>(Run.End - Run.Begin));
  QList<quint32> Glyphs = Face.glyphIndexesForString(Str);
  QList<QPointF> Pos;
  Pos.reserve(Glyphs.size());
  for (size_t I = Run.Begin; I < Run.End; ++I) {
    bool Low = (L.Text[I] & 0xFC00) == 0xDC00 && I > 0 && (L.Text[I - 1] & 0xFC00) == 0xD800;
    QPointF At = L.F.InGlyph(L.OnPixel(L.Xoff + (L.Start[I] + Shift)), L.Yoff);
    if (!L.Near(At)) break;
    if (!Low) Pos.push_back(At);
  }
  Glyphs.resize(std::min(Glyphs.size(), Pos.size()));
  Pos.resize(Glyphs.size());
  QGlyphRun GlyphRun;
  GlyphRun.setRawFont(Face);
  GlyphRun.setGlyphIndexes(Glyphs);
  GlyphRun.setPositions(Pos);
  L.P.drawGlyphRun(QPointF(0, 0), GlyphRun);
}

// A shaped run (right to left, joined forms, marks) from RunLeft along the baseline: word by word,
// each shaped word across its characters' span, so that room given to the spaces (a justified
// line's) stays between the words. A run drawn right to left has its first word at its right end.
void DrawShapedRun(const TLinePen& L, const QtSupport::TDrawnRun& Run, double RunLeft) {
  const bool Rtl = Run.Level % 2 != 0;
  // The thread's face of the run at this size, whose glyphs the painter keeps rasterised from one
  // drawing to the next (a face resized anew would be rasterised anew); the shaped face resized
  // when the shaper drew from another.
  const QRawFont RunFace = QtSupport::RunFace(Run, L.Font, L.EmPx);
  const bool RunFaceReal = QtSupport::RealFace(RunFace);
  QtSupport::TFaceRun Word = Run;
  for (const auto& [Begin, End] : QtSupport::ShapedWords(L.Text, Run.Begin, Run.End)) {
    Word.Begin = Begin, Word.End = End;
    const QtSupport::TShapedRun Shaped = QtSupport::ShapeRun(Word, L.Font, L.Text, Rtl);
    if (!(Shaped.Width > 0)) continue;
    const double Left = RunLeft + (Rtl ? L.Start[Run.End] - L.Start[End] : L.Start[Begin] - L.Start[Run.Begin]);
    const double Along = (L.Start[End] - L.Start[Begin]) / Shaped.Width;  // logical units per shaped unit
    const double Across = L.EmPx / Shaped.Em;                             // glyph pixels per shaped unit
    const double From = L.OnPixel(L.Xoff + Left);
    for (QGlyphRun G : Shaped.Glyphs) {
      QRawFont GlyphFace = RunFace;
      if (!G.rawFont().isValid()) {  // characters no face has
        if (!RunFaceReal) continue;
        G.setGlyphIndexes(QList<quint32>(G.glyphIndexes().size(), 0));
      } else if (!RunFaceReal || G.rawFont().familyName() != RunFace.familyName() ||
                 G.rawFont().style() != RunFace.style() || G.rawFont().weight() != RunFace.weight()) {
        GlyphFace = G.rawFont();
        GlyphFace.setPixelSize(L.EmPx);
      }
      QList<QPointF> Pos = G.positions();
      bool Far = false;
      for (QPointF& At : Pos) {
        At = L.F.InGlyph(From + At.x() * Along, L.Yoff) + QPointF(0, At.y() * Across);
        Far = Far || !L.Near(At);
      }
      if (Far) continue;
      G.setRawFont(GlyphFace);
      G.setPositions(Pos);
      L.P.drawGlyphRun(QPointF(0, 0), G);
    }
  }
}
}  // namespace

void TQtPainterDC::ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, const std::u16string& Text,
                              const int* Dx) {
  if (!D->P || D->InPath) return;
  TDCState& S = D->S;
  QPainter& P = *D->P;
  P.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (R && (Options & ETO_OPAQUE)) P.fillRect(D->MapRect(*R), ToQColor(S.BkColor));
  if (Text.empty()) return;

  double Sx = D->ScaleX(), Sy = D->ScaleY();
  TTextFrame F = MakeFrame(S, Sx, Sy);
  const std::vector<double> Start = CharacterStarts(S, Text, Dx);
  double Total = Start.back();
  bool UpdateCp = S.TextAlign & TA_UPDATECP;
  if (UpdateCp) {
    X = S.Pos.X;
    Y = S.Pos.Y;
  }
  TTextMetric M = FontEngine::Metrics(S.Font);
  double Xoff = 0, Yoff = 0;
  switch (S.TextAlign & TA_CENTER) {
    case TA_RIGHT: Xoff = -Total; break;
    case TA_CENTER: Xoff = -Total / 2.0; break;
    default: break;
  }
  switch (S.TextAlign & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: Yoff = -M.Descent; break;
    default: Yoff = M.Ascent; break;
  }
  double Em = FontEngine::EmHeight(S.Font) * Sy;
  if (!std::isfinite(Em)) Em = 0;
  const QRawFont& Raw = QtSupport::RawFont(S.Font, std::clamp(Em, 1.0, 4096.0));
  QPointF Origin = D->MapF(X, Y);
  bool Placed = F.Valid && std::isfinite(Origin.x()) && std::isfinite(Origin.y()) && std::abs(Origin.x()) < 1e7 &&
                std::abs(Origin.y()) < 1e7;
  // As GDI does, the reference point and each glyph sit on whole device pixels
  // (along the baseline), whatever the logical unit.
  if (Placed) Origin = QPointF(std::round(Origin.x()), std::round(Origin.y()));

  if (Placed) {
    P.save();
    if (R && (Options & ETO_CLIPPED))
      P.setClipRect(D->MapRect(*R), P.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    P.setTransform(F.Glyph * QTransform::fromTranslate(Origin.x(), Origin.y()), true);
    // A band across the text from B0 to B1 (logical units below the reference point).
    auto Band = [&](double B0, double B1, const QColor& C) {
      QPointF A = F.InGlyph(Xoff, B0), B = F.InGlyph(Xoff + Total, B1);
      if (F.ToGlyph.type() <= QTransform::TxScale) {
        P.fillRect(QRectF(A, B).normalized(), C);
      } else {
        QPainterPath Pp;
        Pp.addPolygon(QPolygonF({A, F.InGlyph(Xoff + Total, B0), B, F.InGlyph(Xoff, B1)}));
        P.fillPath(Pp, C);
      }
    };
    if (S.BkMode == OPAQUE) Band(Yoff - M.Ascent, Yoff + M.Descent, ToQColor(S.BkColor));

    // Outlines beyond this size overflow the rasteriser (and no page has them).
    double Reach = Em * std::max(std::hypot(F.Glyph.m11(), F.Glyph.m12()), std::hypot(F.Glyph.m21(), F.Glyph.m22()));
    if (Raw.isValid() && Em > 0.2 && Reach < 4096) {
      P.setPen(ToQColor(S.TextColor));
      const TLinePen Pen{P, F, S.Font, Text, Start, Xoff, Yoff, std::clamp(Em, 1.0, 4096.0),
                         std::hypot(F.Along.x(), F.Along.y())};
      const std::string Own = FontEngine::MapFaceName(S.Font.FaceName);
      // Right-to-left reading (GDI's option or alignment flag) makes the line's base direction.
      const bool Rtl = (Options & ETO_RTLREADING) || (S.TextAlign & TA_RTLREADING);
      // Runs as drawn, left to right, each across the characters' advances. While the runs come in
      // the text's order, a run starts where its first character does; else where the one drawn
      // before it ends.
      double DrawnWidth = 0;
      size_t InOrder = 0;
      for (const QtSupport::TDrawnRun& Run : QtSupport::DrawnRuns(S.Font, Text, Rtl)) {
        const double RunLeft = Run.Begin == InOrder ? Start[Run.Begin] : DrawnWidth;
        InOrder = Run.Begin == InOrder ? Run.End : Text.size() + 1;
        DrawnWidth = RunLeft + (Start[Run.End] - Start[Run.Begin]);
        if (Run.Complex)
          DrawShapedRun(Pen, Run, RunLeft);
        else
          DrawSimpleRun(Pen, Run, Run.Family == Own && !Run.Upright ? Raw : QtSupport::RunFace(Run, S.Font, Pen.EmPx),
                        RunLeft - Start[Run.Begin]);
      }
      double Thick = std::max(1.0, Raw.lineThickness()) / Sy;
      if (S.Font.Underline) {
        double At = Yoff + Raw.underlinePosition() / Sy;
        Band(At, At + Thick, ToQColor(S.TextColor));
      }
      if (S.Font.StrikeOut) {
        double At = Yoff - Raw.xHeight() / 2 / Sy - Thick / 2;
        Band(At, At + Thick, ToQColor(S.TextColor));
      }
    }
    P.restore();
  }
  if (UpdateCp) MoveCurrentPosition(S, F, Total);
}

void TQtPainterDC::StretchDIBits(const TRect& Dest, const TRect& Src, const TDibView& Dib, uint32_t Rop) {
  if (!D->P) return;
  QPainter& P = *D->P;
  QPointF A = D->MapF(Dest.Left, Dest.Top), B = D->MapF(Dest.Right, Dest.Bottom);
  QRectF Target(QPointF(std::round(std::min(A.x(), B.x())), std::round(std::min(A.y(), B.y()))),
                QPointF(std::round(std::max(A.x(), B.x())), std::round(std::max(A.y(), B.y()))));
  if (Target.isEmpty()) return;
  if (Rop == BLACKNESS || Rop == WHITENESS || Rop == PATCOPY) {
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    P.fillRect(Target, Rop == BLACKNESS   ? QBrush(Qt::black)
                       : Rop == WHITENESS ? QBrush(Qt::white)
                                          : D->MakeBrush(D->S.Brush));
    return;
  }
  if (!Dib.Pixels || Dib.Width <= 0 || Dib.Height <= 0) return;
  QImage Img(reinterpret_cast<const uchar*>(Dib.Pixels), Dib.Width, Dib.Height, Dib.Width * 4,
             Dib.HasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  TRect S = NormalizedRect(Src);
  S = IntersectRect(S, Rect(0, 0, Dib.Width, Dib.Height));
  if (S.IsEmpty()) return;
  bool FlipX = (B.x() < A.x()) != (Src.Right < Src.Left), FlipY = (B.y() < A.y()) != (Src.Bottom < Src.Top);
  if (FlipX || FlipY) Img = Img.copy(S.Left, S.Top, S.Width(), S.Height()).mirrored(FlipX, FlipY), S = Rect(0, 0, S.Width(), S.Height());
  const bool Copy = Rop != SRCAND && Rop != SRCPAINT && Rop != SRCINVERT;
  QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
  bool Raster = D->IsRaster();
  if (Rop == SRCAND) Mode = Raster ? QPainter::RasterOp_SourceAndDestination : QPainter::CompositionMode_Multiply;
  else if (Rop == SRCPAINT) Mode = Raster ? QPainter::RasterOp_SourceOrDestination : QPainter::CompositionMode_Screen;
  else if (Rop == SRCINVERT) Mode = Raster ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_Difference;
  const bool Smooth = D->S.StretchMode == HALFTONE;
  const QRectF From(S.Left, S.Top, S.Width(), S.Height());
  P.save();
  P.setCompositionMode(Mode);
  P.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
  // A raster operation reads the colours alone: the picture over white first. Multiply reads the
  // alpha as that already (white changes nothing under AND).
  if (Dib.HasAlpha && Dib.OverWhite && !Copy && (Raster || Rop != SRCAND)) {
    if (Raster && P.transform().isIdentity()) {
      OverWhiteInBands(P, Target, Img, From, Smooth);
    } else {
      QImage Flat(S.Width(), S.Height(), QImage::Format_RGB32);
      Flat.fill(Qt::white);
      QPainter(&Flat).drawImage(0, 0, Img, S.Left, S.Top, S.Width(), S.Height());
      P.drawImage(Target, Flat);
    }
  } else {
    if (Dib.HasAlpha && Dib.OverWhite && Copy) P.fillRect(Target, Qt::white);
    P.drawImage(Target, Img, From);
  }
  P.restore();
}
