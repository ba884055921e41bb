/*
 * Implements a TDeviceContext on a QPainter. GDI state (pen, brush, modes, world transform) is
 * only recorded in Impl::S by the setters and is turned into Qt pens, brushes and composition
 * modes when something is drawn. Logical coordinates go through the world transform and are
 * rounded to whole device pixels by Impl::Map and MapRect before they reach Qt. The clip is kept
 * as two device-pixel regions, the clip and the meta region, and every change to either ends in
 * ApplyClip, which sets their intersection on the painter. Between BeginPath and EndPath each
 * shape goes through Impl::Shape into the collected path instead of being painted; FillPath,
 * StrokePath, StrokeAndFillPath and SelectClipPath each take that path and clear it.
 */
#include "platform/graphics/QtPainterDC.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/QtPainterImpl.h"
#include "platform/graphics/QtSupport.h"

// Begins the DC's own painter on Device. Shape antialiasing is off so edges land on whole pixels
// as GDI's do; text stays antialiased. Origin starts at (0,0) and there is no clip or meta region.
TQtPainterDC::TQtPainterDC(QPaintDevice* Device, int PpiX, int PpiY) : D(std::make_unique<Impl>()) {
  QtSupport::RequireGraphics();
  D->Dev = Device;
  D->PpiX = PpiX;
  D->PpiY = PpiY;
  D->Own.begin(Device);
  D->P = &D->Own;
  D->P->setRenderHint(QPainter::Antialiasing, false);
  D->P->setRenderHint(QPainter::TextAntialiasing, true);
}

// The save() here is undone by the restore() in End, so the caller's painter gets back the state
// it had. Its existing clip becomes the meta region, so the DC's own clip calls can only narrow
// what the caller allowed.
TQtPainterDC::TQtPainterDC(QPainter* ActivePainter, int PpiX, int PpiY) : D(std::make_unique<Impl>()) {
  QtSupport::RequireGraphics();
  D->Dev = ActivePainter->device();
  D->P = ActivePainter;
  D->OwnsPainter = false;
  D->PpiX = PpiX;
  D->PpiY = PpiY;
  D->P->save();
  D->P->setRenderHint(QPainter::Antialiasing, false);
  if (D->P->hasClipping()) {
    D->Meta = D->P->clipRegion();
    D->HasMeta = true;
  }
}

// End clears P, so a destructor after an explicit End does nothing more.
TQtPainterDC::~TQtPainterDC() { End(); }

void TQtPainterDC::End() {
  if (!D->P) return;
  if (D->OwnsPainter) D->Own.end();
  else D->P->restore();
  D->P = nullptr;
}

QPainter* TQtPainterDC::Painter() { return D->P; }

// The painter's own transform moves every device pixel drawn (the world transform is applied
// before it, by the DC); the clip is set again through it.
void TQtPainterDC::SetOrigin(TPoint Origin) {
  // On a borrowed painter nothing changes: its transform belongs to the caller. Origin is also
  // subtracted in GetPixel to find the image pixel.
  if (!D->P || !D->OwnsPainter) return;
  D->Origin = QPoint(Origin.X, Origin.Y);
  D->P->setTransform(QTransform::fromTranslate(-Origin.X, -Origin.Y));
  D->ApplyClip();
}
int TQtPainterDC::PixelsPerInchX() const { return D->PpiX; }
int TQtPainterDC::PixelsPerInchY() const { return D->PpiY; }
// An empty size when there is no device.
TSize TQtPainterDC::DeviceSize() const { return D->Dev ? TSize{D->Dev->width(), D->Dev->height()} : TSize{}; }

void TQtPainterDC::SelectPen(const TLogPen& Pen) { D->S.Pen = Pen; }
void TQtPainterDC::SelectBrush(const TLogBrush& Brush) { D->S.Brush = Brush; }
void TQtPainterDC::SelectFont(const TLogFont& Font) { D->S.Font = Font; }
void TQtPainterDC::SetTextColor(TColorRef Color) { D->S.TextColor = Color; }
void TQtPainterDC::SetBkColor(TColorRef Color) { D->S.BkColor = Color; }
void TQtPainterDC::SetBkMode(int Mode) { D->S.BkMode = Mode; }
void TQtPainterDC::SetTextAlign(uint32_t Align) { D->S.TextAlign = Align; }
void TQtPainterDC::SetPolyFillMode(int Mode) { D->S.PolyFillMode = Mode; }
void TQtPainterDC::SetROP2(int Rop) { D->S.Rop2 = Rop; }
void TQtPainterDC::SetStretchBltMode(int Mode) { D->S.StretchMode = Mode; }
void TQtPainterDC::SetTextJustification(int Extra, int Count) {
  D->S.JustExtra = Extra;
  D->S.JustCount = Count;
}
void TQtPainterDC::SetWorldTransform(const TXForm& XForm) { D->S.World = XForm; }
TXForm TQtPainterDC::WorldTransform() const { return D->S.World; }

// Any other mode is ignored and the previous one stays.
void TQtPainterDC::SetGraphicsMode(int Mode) {
  if (Mode == GM_COMPATIBLE || Mode == GM_ADVANCED) D->S.GraphicsMode = Mode;
}

// Returns the level given by the stack, for a later RestoreDC. The snapshot holds both regions
// besides TDCState, because the painter's clip is not part of TDCState.
int TQtPainterDC::SaveDC() { return D->Stack.Push(D->Saved()); }

// Saved starts as the current state so Pop has somewhere to write; when Pop fails (a level not on
// the stack) nothing changes. The clip is applied again because only the painter carries it.
void TQtPainterDC::RestoreDC(int Level) {
  TQtSaved Saved = D->Saved();
  if (!D->Stack.Pop(Level, Saved)) return;
  D->S = Saved.S;
  D->Clip = Saved.Clip;
  D->Meta = Saved.Meta;
  D->HasClip = Saved.HasClip;
  D->HasMeta = Saved.HasMeta;
  D->ApplyClip();
}

// Stands for "no clip" where a region has to be subtracted from or combined with one: 2^25 pixels
// a side, from -2^24 up to 2^24 - 1 on each axis.
static const QRect kEverything(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);

// With neither region, clipping is switched off rather than set to an everything region.
void TQtPainterDC::Impl::ApplyClip() {
  if (!P) return;
  if (HasClip && HasMeta) P->setClipRegion(Clip.intersected(Meta));
  else if (HasClip || HasMeta) P->setClipRegion(HasClip ? Clip : Meta);
  else P->setClipping(false);
}

// Folds the clip into the meta region and leaves no clip: meta A and clip B become meta A∩B, so a
// later RGN_COPY can no longer widen past B.
void TQtPainterDC::SetMetaRgn() {
  if (!D->HasClip) return;  // no clip: the meta region stays as it is
  D->Meta = D->HasMeta ? D->Meta.intersected(D->Clip) : D->Clip;
  D->HasMeta = true;
  D->Clip = QRegion();
  D->HasClip = false;
  D->ApplyClip();
}

// With no clip yet, the mapped rectangle itself becomes the clip. MapRect uses only two mapped
// corners, so under a rotation this is the axis-aligned rectangle they span.
void TQtPainterDC::IntersectClipRect(const TRect& R) {
  QRegion Rg(D->MapRect(R));
  D->Clip = D->HasClip ? D->Clip.intersected(Rg) : Rg;
  D->HasClip = true;
  D->ApplyClip();
}

// With no clip yet, the rectangle is cut out of kEverything, so everything else stays paintable.
void TQtPainterDC::ExcludeClipRect(const TRect& R) {
  QRegion Rg(D->MapRect(R));
  D->Clip = (D->HasClip ? D->Clip : QRegion(kEverything)).subtracted(Rg);
  D->HasClip = true;
  D->ApplyClip();
}

// A missing old clip counts as kEverything. RGN_OR with nothing before gives everything again, so
// HasClip goes back to false instead of holding a huge region. RGN_COPY and any unknown mode take
// New as it is.
static QRegion Combine(const QRegion& Old, bool HasOld, const QRegion& New, int Mode, bool& HasClip) {
  QRegion Base = HasOld ? Old : QRegion(kEverything);
  HasClip = true;
  switch (Mode) {
    case RGN_AND: return Base.intersected(New);
    case RGN_OR:
      if (!HasOld) HasClip = false;
      return Base.united(New);
    case RGN_XOR: return Base.xored(New);
    case RGN_DIFF: return Base.subtracted(New);
    default: return New;
  }
}

// A null region only matters for RGN_COPY, which removes the clip; other modes leave it as it is.
// The region's rectangles are taken as device pixels, clamped, without the world transform.
void TQtPainterDC::SelectClipRegion(const TRegion* Region, int Mode) {
  if (!Region) {
    if (Mode == RGN_COPY) {
      D->HasClip = false;
      D->Clip = QRegion();
      D->ApplyClip();
    }
    return;
  }
  QRegion New;
  for (const TRect& R : Region->Rects) {
    int L = ClampToPixel(R.Left), T = ClampToPixel(R.Top), Rt = ClampToPixel(R.Right), B = ClampToPixel(R.Bottom);
    // Empty and inverted rectangles are skipped; a region with none left gives an empty New, which
    // RGN_COPY turns into an empty clip with HasClip true.
    if (Rt > L && B > T) New += QRect(L, T, Rt - L, B - T);
  }
  D->Clip = Combine(D->Clip, D->HasClip, New, Mode, D->HasClip);
  D->ApplyClip();
}

namespace {
// One polygon cut to a rectangle, edge by edge (Sutherland-Hodgman) in doubles: inside the
// rectangle every point keeps its winding number, so either fill rule gives the same area there.
QPolygonF ClipToRect(const QPolygonF& In, const QRectF& R) {
  // Points with a non-finite coordinate are dropped first, so none of them reaches the crossing
  // arithmetic.
  QPolygonF Out;
  for (const QPointF& P : In)
    if (std::isfinite(P.x()) && std::isfinite(P.y())) Out << P;
  // One pass per rectangle edge: each point inside that edge is kept, and where the segment from
  // the previous point (wrapping from the last to the first) crosses the edge, the crossing is
  // inserted. An empty polygon stays empty.
  auto Side = [&Out](auto Inside, auto Cross) {
    QPolygonF Kept;
    for (qsizetype I = 0, N = Out.size(); I < N; ++I) {
      const QPointF A = Out[(I + N - 1) % N], B = Out[I];
      const bool InA = Inside(A), InB = Inside(B);
      if (InA != InB) Kept << Cross(A, B);
      if (InB) Kept << B;
    }
    Out.swap(Kept);
  };
  // Only called for a segment with one end on each side of a vertical edge, so B.x() - A.x() is
  // never zero; the same holds for AtY with horizontal edges.
  auto AtX = [](double X) {
    return [X](QPointF A, QPointF B) { return QPointF(X, A.y() + (B.y() - A.y()) * ((X - A.x()) / (B.x() - A.x()))); };
  };
  auto AtY = [](double Y) {
    return [Y](QPointF A, QPointF B) { return QPointF(A.x() + (B.x() - A.x()) * ((Y - A.y()) / (B.y() - A.y())), Y); };
  };
  Side([&](QPointF P) { return P.x() >= R.left(); }, AtX(R.left()));
  Side([&](QPointF P) { return P.x() <= R.right(); }, AtX(R.right()));
  Side([&](QPointF P) { return P.y() >= R.top(); }, AtY(R.top()));
  Side([&](QPointF P) { return P.y() <= R.bottom(); }, AtY(R.bottom()));
  return Out;
}
}  // namespace

void TQtPainterDC::SelectClipPath(int Mode) {
  // A region is built scan line by scan line: a path reaching far beyond the device (a damaged
  // file's) would take seconds and gigabytes, and the path's own intersection loses itself in
  // coordinates of 1e15. Only what lies near the device can be painted, so each figure is cut to
  // that first, then joined as QPainterPath::toFillPolygon joins them (back and forth to the first
  // point, which cancels out).
  QPainterPath Path = D->Path;
  // The collected path is used up here whether or not it gives a region.
  D->Path = QPainterPath();
  TSize Size = DeviceSize();
  int W = std::max(Size.cx, 1), H = std::max(Size.cy, 1);
  // The device plus one device size on every side around Origin: a 100 x 50 device at (0,0) gives
  // (-100,-50) to (200,100). A device of zero size counts as 1 x 1.
  const QRectF Near(D->Origin.x() - W, D->Origin.y() - H, 3.0 * W, 3.0 * H);
  QPolygonF Fill;
  for (const QPolygonF& Figure : Path.toSubpathPolygons()) {
    QPolygonF Cut = ClipToRect(Figure, Near);
    if (Cut.isEmpty()) continue;
    // Each figure is closed on its own first point, then, from the second figure on, led back to
    // the first point of the whole fill, so the link segments run twice in opposite directions.
    const QPointF First = Fill.isEmpty() ? Cut.first() : Fill.first();
    const bool Joined = !Fill.isEmpty();
    Fill += Cut;
    Fill << Cut.first();
    if (Joined) Fill << First;
  }
  // toPolygon rounds the doubles to whole pixels; the fill rule is the one selected at this
  // moment.
  QRegion New(Fill.toPolygon(), D->S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  D->Clip = Combine(D->Clip, D->HasClip, New, Mode, D->HasClip);
  D->ApplyClip();
}

QPen TQtPainterDC::Impl::MakePen() const {
  // The low four bits of the style choose the dash pattern; styles past the five listed draw
  // solid.
  if (NullPen()) return QPen(Qt::NoPen);
  QPen Pen(ToQColor(S.Pen.Color));
  static const Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};
  uint32_t Style = S.Pen.Style & 0xF;
  Pen.setStyle(Style < 5 ? Styles[Style] : Qt::SolidLine);
  if (Cosmetic()) {
    Pen.setWidth(0);  // one device pixel whatever the transform
    Pen.setCapStyle(Qt::FlatCap);
    Pen.setJoinStyle(Qt::MiterJoin);
  } else {
    // A damaged file's pen can be wider than any page; stroking it would take forever.
    Pen.setWidthF(std::min(S.Pen.Width * (ScaleX() + ScaleY()) / 2, 20000.0));
    // Cap bits 0x100 and 0x200 give square and flat caps, join bits 0x1000 and 0x2000 bevel and
    // miter; anything else is round.
    uint32_t Cap = S.Pen.Style & 0xF00, Join = S.Pen.Style & 0xF000;
    Pen.setCapStyle(Cap == 0x100 ? Qt::SquareCap : Cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    Pen.setJoinStyle(Join == 0x1000 ? Qt::BevelJoin : Join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
  }
  return Pen;
}

QBrush TQtPainterDC::Impl::MakeBrush(const TLogBrush& B) const {
  // A pattern with no pixels or zero size is not used; the brush then falls through to a solid one
  // of B.Color.
  if (B.Style == BS_NULL) return QBrush(Qt::NoBrush);
  if (B.Style == BS_PATTERN && B.Pattern && B.Pattern->Width > 0 && B.Pattern->Height > 0) {
    const TBrushPattern& Pt = *B.Pattern;
    QImage Img(Pt.Width, Pt.Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Pt.Height; ++Y) {
      auto* Row = reinterpret_cast<QRgb*>(Img.scanLine(Y));
      for (int X = 0; X < Pt.Width; ++X) {
        uint32_t C = Pt.Pixels[size_t(Y) * Pt.Width + X];
        // In a mono pattern black pixels take the text colour and all others the background
        // colour; every pixel is made opaque.
        if (Pt.Mono) C = (C & 0xFFFFFF) == 0 ? ToQColor(S.TextColor).rgb() : ToQColor(S.BkColor).rgb();
        Row[X] = C | 0xFF000000u;
      }
    }
    return QBrush(Img);
  }
  if (B.Style == BS_HATCHED) {
    static const Qt::BrushStyle H[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                       Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // A hatch index of 6 or more fills solid.
    return QBrush(ToQColor(B.Color), B.Hatch < 6 ? H[B.Hatch] : Qt::SolidPattern);
  }
  return QBrush(ToQColor(B.Color));
}

void TQtPainterDC::Impl::ApplyRop() {
  // Raster operations exist only on a QImage device; on others, and for every other ROP2, drawing
  // blends normally. It is set before each drawing because ROP2 may have changed since.
  QPainter::CompositionMode M = QPainter::CompositionMode_SourceOver;
  if (IsRaster()) {
    if (S.Rop2 == R2_XORPEN) M = QPainter::RasterOp_SourceXorDestination;
    else if (S.Rop2 == R2_NOT) M = QPainter::RasterOp_NotDestination;
  }
  P->setCompositionMode(M);
}

void TQtPainterDC::Impl::Shape(const QPainterPath& Shape, bool Fill) {
  // While collecting a path, the shape is added and the open figure ends, so a following LineTo
  // starts a new subpath at the current position.
  if (InPath) {
    Path.addPath(Shape);
    FigureOpen = false;  // a shape is a figure of its own
    return;
  }
  if (!P) return;
  ApplyRop();
  QPainterPath Filled = Shape;
  Filled.setFillRule(S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  // An opaque hatched brush first fills the background colour under the hatch lines. The fill rule
  // goes on a copy; the outline is stroked from the shape as given.
  if (Fill && S.Brush.Style != BS_NULL) {
    if (S.Brush.Style == BS_HATCHED && S.BkMode == OPAQUE) P->fillPath(Filled, ToQColor(S.BkColor));
    P->fillPath(Filled, MakeBrush(S.Brush));
  }
  if (!NullPen()) P->strokePath(Shape, MakePen());
}

void TQtPainterDC::MoveTo(int X, int Y) {
  D->S.Pos = TPoint{X, Y};
  D->FigureOpen = false;
}

void TQtPainterDC::Impl::ContinueFigure() {
  // The figure starts at the current position mapped without rounding, unlike the rounded points
  // LineTo adds.
  if (!FigureOpen) Path.moveTo(MapF(S.Pos.X, S.Pos.Y));
  FigureOpen = true;
}
TPoint TQtPainterDC::CurrentPosition() const { return D->S.Pos; }

void TQtPainterDC::LineTo(int X, int Y) {
  QPoint A = D->Map(D->S.Pos.X, D->S.Pos.Y), B = D->Map(X, Y);
  if (D->InPath) {
    D->ContinueFigure();
    D->Path.lineTo(B);
    D->S.Pos = TPoint{X, Y};
    return;
  }
  // The current position moves even when nothing is drawn (null pen or no painter).
  D->S.Pos = TPoint{X, Y};
  if (D->NullPen() || !D->P) return;
  D->ApplyRop();
  QPen Pen = D->MakePen();
  if (D->Cosmetic()) {
    // Qt leaves out the pixel at its own fixed end of a line, not at B. GDI
    // draws from A up to the pixel before B whichever way the line runs: stop
    // one step short of B along the major axis and draw both ends.
    int Dx = B.x() - A.x(), Dy = B.y() - A.y();
    // Example: (0,0) to (10,0) gives Steps 10 and F 0.9, so B becomes (9,0); (0,0) to (3,1) gives
    // (2,1). A line of no length draws nothing.
    int Steps = std::max(std::abs(Dx), std::abs(Dy));
    if (Steps == 0) return;
    double F = double(Steps - 1) / Steps;
    B = QPoint(A.x() + int(std::lround(Dx * F)), A.y() + int(std::lround(Dy * F)));
    Pen.setCapStyle(Qt::SquareCap);
  }
  D->P->setPen(Pen);
  D->P->drawLine(A, B);
}

void TQtPainterDC::Rectangle(const TRect& R) {
  // In a path the full mapped rectangle is added, with no pixel taken off.
  QRect Dr = D->MapRect(R);
  if (D->InPath) {
    D->Path.addRect(QRectF(Dr));
    return;
  }
  if (!D->P || Dr.isEmpty()) return;
  if (D->NullPen() || D->Cosmetic()) {
    // GDI: a pen-less rectangle fills one pixel less on the right and bottom;
    // a hairline frame sits on the outermost included pixels.
    QRect Fill = D->NullPen() ? Dr.adjusted(0, 0, -1, -1) : Dr;
    D->ApplyRop();
    if (D->S.Brush.Style != BS_NULL && !Fill.isEmpty()) {
      if (D->S.Brush.Style == BS_HATCHED && D->S.BkMode == OPAQUE) D->P->fillRect(Fill, ToQColor(D->S.BkColor));
      D->P->fillRect(Fill, D->MakeBrush(D->S.Brush));
    }
    if (!D->NullPen()) {
      D->P->setPen(D->MakePen());
      D->P->setBrush(Qt::NoBrush);
      D->P->drawRect(Dr.adjusted(0, 0, -1, -1));
    }
    return;
  }
  QRectF Path(Dr);
  // An inside-frame pen is drawn on a rectangle shrunk by half its scaled width, so the whole
  // stroke stays within R.
  if ((D->S.Pen.Style & 0xF) == PS_INSIDEFRAME) {
    double H = D->S.Pen.Width * (D->ScaleX() + D->ScaleY()) / 4;
    Path.adjust(H, H, -H, -H);
  }
  QPainterPath Pp;
  Pp.addRect(Path);
  D->Shape(Pp, true);
}

QPainterPath TQtPainterDC::Impl::Ellipse(const QRect& R) const {
  QPainterPath Pp;
  // Width and height one less so the ellipse stays inside the pixels the rectangle includes; a
  // rectangle of no size gives a point.
  Pp.addEllipse(QRectF(R.left(), R.top(), std::max(0, R.width() - 1), std::max(0, R.height() - 1)));
  return Pp;
}

void TQtPainterDC::RoundRect(const TRect& R, int CornerW, int CornerH) {
  QRect Dr = D->MapRect(R);
  QPainterPath Pp;
  // The corner sizes are full widths and heights of the corner ellipse, so the radii are half of
  // them, scaled along each axis; their sign is ignored.
  Pp.addRoundedRect(QRectF(Dr.left(), Dr.top(), std::max(0, Dr.width() - 1), std::max(0, Dr.height() - 1)),
                    std::abs(CornerW) * D->ScaleX() / 2, std::abs(CornerH) * D->ScaleY() / 2);
  D->Shape(Pp, true);
}

void TQtPainterDC::Ellipse(const TRect& R) { D->Shape(D->Ellipse(D->MapRect(R)), true); }

// Kind 0 arc, 1 pie, 2 chord. GDI draws counter-clockwise from the radial
// through Start to the radial through End.
QPainterPath TQtPainterDC::Impl::ArcPath(const TRect& R, TPoint Start, TPoint End, int Kind) const {
  QRect Dr = MapRect(R);
  QRectF E(Dr.left(), Dr.top(), std::max(0, Dr.width() - 1), std::max(0, Dr.height() - 1));
  QPointF C = E.center(), A = MapF(Start.X, Start.Y), B = MapF(End.X, End.Y);
  // The floor keeps a rectangle of no width or height from dividing by zero.
  double Rx = std::max(E.width() / 2, 1e-9), Ry = std::max(E.height() / 2, 1e-9);
  // Angles are taken on the ellipse scaled to a circle, with y negated because device y grows
  // downward, in degrees as arcTo takes them.
  auto Angle = [&](QPointF Pt) { return std::atan2(-(Pt.y() - C.y()) / Ry, (Pt.x() - C.x()) / Rx) * 180 / std::numbers::pi; };
  double A1 = Angle(A), A2 = Angle(B), Sweep = A2 - A1;
  // A mirrored transform turns GDI's counter-clockwise into clockwise on the device.
  bool Mirrored = S.World.M11 * S.World.M22 - S.World.M12 * S.World.M21 < 0;
  // The sweep is put in (0, 360] or, mirrored, in [-360, 0): start 90 and end 0 give 270
  // unmirrored; equal start and end give a full turn.
  if (Mirrored) {
    while (Sweep >= 0) Sweep -= 360;
  } else {
    while (Sweep <= 0) Sweep += 360;
  }
  QPainterPath Pp;
  // A pie runs from the centre along the arc and back; a chord is closed by a straight line
  // between the arc's ends; an arc is left open and is not filled.
  if (Kind == 1) {
    Pp.moveTo(C);
    Pp.arcTo(E, A1, Sweep);
    Pp.closeSubpath();
  } else {
    Pp.arcMoveTo(E, A1);
    Pp.arcTo(E, A1, Sweep);
    if (Kind == 2) Pp.closeSubpath();
  }
  return Pp;
}

void TQtPainterDC::Arc(const TRect& R, TPoint Start, TPoint End) { D->Shape(D->ArcPath(R, Start, End, 0), false); }
void TQtPainterDC::Pie(const TRect& R, TPoint Start, TPoint End) { D->Shape(D->ArcPath(R, Start, End, 1), true); }
void TQtPainterDC::Chord(const TRect& R, TPoint Start, TPoint End) { D->Shape(D->ArcPath(R, Start, End, 2), true); }

static QPolygon MapPolygon(const TQtPainterDC::Impl& D, const std::vector<TPoint>& Points) {
  QPolygon Poly;
  Poly.reserve(static_cast<qsizetype>(Points.size()));
  // Each point is rounded to a whole device pixel.
  for (const TPoint& Pt : Points) Poly << D.Map(Pt.X, Pt.Y);
  return Poly;
}

void TQtPainterDC::Polygon(const std::vector<TPoint>& Points) {
  // Fewer than two points draw nothing.
  if (Points.size() < 2) return;
  QPainterPath Pp;
  Pp.addPolygon(MapPolygon(*D, Points));
  Pp.closeSubpath();
  D->Shape(Pp, true);
}

void TQtPainterDC::Polyline(const std::vector<TPoint>& Points) {
  if (Points.size() < 2) return;
  QPainterPath Pp;
  Pp.addPolygon(MapPolygon(*D, Points));
  D->Shape(Pp, false);
}

void TQtPainterDC::PolyPolygon(const std::vector<std::vector<TPoint>>& Polygons) {
  // All polygons go into one path, so the fill rule applies across them; those with fewer than two
  // points are skipped.
  QPainterPath Pp;
  for (const auto& Points : Polygons) {
    if (Points.size() < 2) continue;
    Pp.addPolygon(MapPolygon(*D, Points));
    Pp.closeSubpath();
  }
  D->Shape(Pp, true);
}

void TQtPainterDC::PolyBezier(const std::vector<TPoint>& Points) {
  if (Points.size() < 4) return;
  QPainterPath Pp;
  Pp.moveTo(D->MapF(Points[0].X, Points[0].Y));
  // Points after the last complete group of three are ignored: with six points one curve is drawn
  // and the last two are unused.
  for (size_t I = 1; I + 2 < Points.size(); I += 3)
    Pp.cubicTo(D->MapF(Points[I].X, Points[I].Y), D->MapF(Points[I + 1].X, Points[I + 1].Y),
               D->MapF(Points[I + 2].X, Points[I + 2].Y));
  D->Shape(Pp, false);
}

void TQtPainterDC::PolylineTo(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  if (D->InPath) {
    D->ContinueFigure();
    for (const TPoint& Pt : Points) D->Path.lineTo(D->Map(Pt.X, Pt.Y));
  } else {
    // Outside a path the lines start at the current position and are drawn as one polyline.
    std::vector<TPoint> All{D->S.Pos};
    All.insert(All.end(), Points.begin(), Points.end());
    Polyline(All);
  }
  D->S.Pos = Points.back();
}

void TQtPainterDC::PolyBezierTo(const std::vector<TPoint>& Points) {
  if (Points.size() < 3) return;
  QPainterPath Own;
  QPainterPath& Pp = D->InPath ? D->Path : Own;
  if (D->InPath) D->ContinueFigure();
  else Own.moveTo(D->MapF(D->S.Pos.X, D->S.Pos.Y));
  size_t I = 0;
  // Only complete groups of three are used: with five points one curve is drawn, the position
  // moves to the third point, and the last two are ignored.
  for (; I + 2 < Points.size(); I += 3)
    Pp.cubicTo(D->MapF(Points[I].X, Points[I].Y), D->MapF(Points[I + 1].X, Points[I + 1].Y),
               D->MapF(Points[I + 2].X, Points[I + 2].Y));
  D->S.Pos = Points[I - 1];
  if (!D->InPath) D->Shape(Own, false);
}

void TQtPainterDC::FillRect(const TRect& R, const TLogBrush& Brush) {
  // Paints directly even while a path is being collected, always with normal blending and without
  // the hatch background or any pen.
  if (!D->P || Brush.Style == BS_NULL) return;
  D->P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  D->P->fillRect(D->MapRect(R), D->MakeBrush(Brush));
}

void TQtPainterDC::SetPixel(int X, int Y, TColorRef Color) {
  if (!D->P) return;
  QPoint Pt = D->Map(X, Y);
  // One device pixel in the colour given, whatever the ROP2 or pen.
  D->P->fillRect(QRect(Pt.x(), Pt.y(), 1, 1), ToQColor(Color));
}

TColorRef TQtPainterDC::GetPixel(int X, int Y) const {
  QImage* Img = D->Image();
  // Only an image device can be read; Origin is subtracted to turn the drawn pixel into an image
  // pixel, and a point off the image returns 0xFFFFFFFF. The alpha is dropped.
  QPoint Pt = D->Map(X, Y) - D->Origin;
  if (!Img || !Img->rect().contains(Pt)) return 0xFFFFFFFF;
  QRgb C = Img->pixel(Pt);
  return RGB(qRed(C), qGreen(C), qBlue(C));
}

void TQtPainterDC::BeginPath() {
  D->InPath = true;
  D->FigureOpen = false;
  // Any path collected before is discarded.
  D->Path = QPainterPath();
}
// The path is kept for FillPath, StrokePath, StrokeAndFillPath or SelectClipPath; these draw only
// once InPath is false, since Shape otherwise adds the path to itself again.
void TQtPainterDC::EndPath() { D->InPath = false; }
void TQtPainterDC::CloseFigure() {
  // Only a figure opened by a line or curve from the current position is closed.
  if (!D->InPath || !D->FigureOpen) return;
  D->Path.closeSubpath();
  D->FigureOpen = false;
}

void TQtPainterDC::FillPath() {
  QPainterPath Pp = D->Path;
  D->Path = QPainterPath();
  TLogPen Pen = D->S.Pen;
  // The pen is made null only for this fill and is put back afterwards, so only the inside is
  // painted.
  D->S.Pen.Style = PS_NULL;
  D->Shape(Pp, true);
  D->S.Pen = Pen;
}

void TQtPainterDC::StrokePath() {
  QPainterPath Pp = D->Path;
  D->Path = QPainterPath();
  D->Shape(Pp, false);
}

void TQtPainterDC::StrokeAndFillPath() {
  QPainterPath Pp = D->Path;
  D->Path = QPainterPath();
  D->Shape(Pp, true);
}
