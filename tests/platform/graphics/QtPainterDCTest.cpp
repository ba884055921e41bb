#include "platform/graphics/QtPainterDC.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "FontTestUtil.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontEngine.h"

namespace {
// A white image with a canvas drawing on it at 96 pixels per inch.
struct TImageCanvas {
  QImage Img;
  TQtPainterDC Dc;
  TCanvas Canvas;
  TImageCanvas(int W, int H) : Img(Init(W, H)), Dc(&Img, 96, 96), Canvas(&Dc) {}
  static QImage Init(int W, int H) {
    QImage I(W, H, QImage::Format_RGB32);
    I.fill(Qt::white);
    return I;
  }
  bool Black(int X, int Y) const { return Img.pixel(X, Y) == qRgb(0, 0, 0); }
  // Bounding box of the non-white pixels, right/bottom excluded.
  TRect Inked() const {
    TRect R{Img.width(), Img.height(), 0, 0};
    for (int Y = 0; Y < Img.height(); ++Y)
      for (int X = 0; X < Img.width(); ++X)
        if (Img.pixel(X, Y) != qRgb(255, 255, 255)) {
          R.Left = std::min(R.Left, X);
          R.Top = std::min(R.Top, Y);
          R.Right = std::max(R.Right, X + 1);
          R.Bottom = std::max(R.Bottom, Y + 1);
        }
    return R;
  }
};
}  // namespace

TEST(QtPainterDCTest, RectanglesExcludeRightAndBottomEdges) {
  struct Case {
    const char* What;
    TPenStyle Pen;
    TBrushStyle Brush;
    TRect Expect;
  };
  const Case Cases[] = {
      {"framed", psSolid, bsSolid, Rect(10, 10, 20, 15)},
      {"hollow", psSolid, bsClear, Rect(10, 10, 20, 15)},
      {"pen-less", psClear, bsSolid, Rect(10, 10, 19, 14)},
  };
  for (const auto& C : Cases) {
    TImageCanvas T(40, 40);
    T.Canvas.Pen().SetStyle(C.Pen);
    T.Canvas.Brush().SetStyle(C.Brush);
    T.Canvas.Brush().SetColor(clBlack);
    T.Canvas.Brush().SetStyle(C.Brush);
    T.Canvas.Rectangle(10, 10, 20, 15);
    T.Dc.End();
    EXPECT_EQ(T.Inked(), C.Expect) << C.What;
  }
  TImageCanvas F(40, 40);
  F.Canvas.Brush().SetColor(clBlack);
  F.Canvas.FillRect(Rect(3, 4, 8, 6));
  F.Canvas.Brush().SetColor(clRed);
  F.Canvas.FrameRect(Rect(20, 20, 30, 25));
  F.Dc.End();
  EXPECT_TRUE(F.Black(3, 4) && F.Black(7, 5));
  EXPECT_FALSE(F.Black(8, 5) || F.Black(7, 6));
  EXPECT_EQ(F.Img.pixel(29, 24), qRgb(255, 0, 0));
  EXPECT_EQ(F.Img.pixel(30, 24), qRgb(255, 255, 255));
  EXPECT_EQ(F.Img.pixel(25, 22), qRgb(255, 255, 255));
}

TEST(QtPainterDCTest, LineToLeavesItsEndPointOut) {
  TImageCanvas T(40, 40);
  T.Canvas.MoveTo(5, 5);
  T.Canvas.LineTo(15, 5);   // horizontal
  T.Canvas.LineTo(15, 12);  // vertical, starts where the last one stopped short
  T.Canvas.MoveTo(20, 20);
  T.Canvas.LineTo(30, 30);  // diagonal
  T.Dc.End();
  EXPECT_TRUE(T.Black(5, 5) && T.Black(14, 5));
  EXPECT_TRUE(T.Black(15, 5) && T.Black(15, 11));
  EXPECT_FALSE(T.Black(15, 12));
  EXPECT_TRUE(T.Black(20, 20) && T.Black(29, 29));
  EXPECT_FALSE(T.Black(30, 30));
  EXPECT_EQ(T.Canvas.PenPos(), Point(30, 30));
}

TEST(QtPainterDCTest, LinesRunningLeftOrUpKeepTheirStartAndLeaveTheirEndOut) {
  TImageCanvas T(40, 40);
  T.Canvas.MoveTo(15, 2);
  T.Canvas.LineTo(5, 2);  // leftwards
  T.Canvas.MoveTo(2, 15);
  T.Canvas.LineTo(2, 5);  // upwards
  T.Canvas.MoveTo(30, 30);
  T.Canvas.LineTo(20, 20);  // up-left diagonal
  T.Dc.End();
  EXPECT_TRUE(T.Black(15, 2) && T.Black(6, 2));
  EXPECT_FALSE(T.Black(5, 2));
  EXPECT_TRUE(T.Black(2, 15) && T.Black(2, 6));
  EXPECT_FALSE(T.Black(2, 5));
  EXPECT_TRUE(T.Black(30, 30) && T.Black(21, 21));
  EXPECT_FALSE(T.Black(20, 20));
}

TEST(QtPainterDCTest, ClipRectLimitsDrawingAndRestoreDropsIt) {
  TImageCanvas T(40, 40);
  T.Canvas.Brush().SetColor(clBlack);
  {
    auto Saved = SaveDCScope(T.Canvas);
    T.Canvas.IntersectClipRect(Rect(5, 5, 10, 10));
    T.Canvas.FillRect(Rect(0, 0, 40, 40));
  }
  T.Canvas.FillRect(Rect(30, 30, 32, 32));
  T.Dc.End();
  EXPECT_TRUE(T.Black(5, 5) && T.Black(9, 9) && T.Black(31, 31));
  EXPECT_FALSE(T.Black(10, 10) || T.Black(4, 5));
}

TEST(QtPainterDCTest, FontSizeIsTakenInPixelsOfTheDevice) {
  // The image claims 45 dots per inch; the text must not care.
  TImageCanvas A(200, 60), B(200, 60);
  B.Img.setDotsPerMeterX(1772);
  B.Img.setDotsPerMeterY(1772);
  for (TImageCanvas* T : {&A, &B}) {
    T->Canvas.Font().SetName("Arial");
    T->Canvas.Font().SetSize(12);
    T->Canvas.Brush().SetStyle(bsClear);
    T->Canvas.TextOut(2, 2, "Hello World");
    T->Dc.End();
  }
  EXPECT_EQ(A.Inked(), B.Inked());
  EXPECT_EQ(A.Img, B.Img);
  TRect Ink = A.Inked();
  // 12 points at 96 ppi is a 16 pixel em: capitals about 11 pixels high.
  EXPECT_NEAR(Ink.Height(), 15, 3);
}

TEST(QtPainterDCTest, TextAlignmentPlacesTheReferencePoint) {
  struct Case {
    uint32_t Align;
    int Edge;  // which inked edge meets x = 100: 0 left, 1 right, 2 centre
    int VEdge;  // 0 top at y=40 (within the internal leading), 1 baseline, 2 bottom
  };
  const Case Cases[] = {{TA_LEFT | TA_TOP, 0, 0}, {TA_RIGHT | TA_BASELINE, 1, 1}, {TA_CENTER | TA_BOTTOM, 2, 2}};
  for (const auto& C : Cases) {
    TImageCanvas T(200, 100);
    T.Canvas.Font().SetName("Courier New");
    T.Canvas.Font().SetHeight(-20);
    T.Canvas.Brush().SetStyle(bsClear);
    T.Canvas.SetTextAlign(C.Align);
    int W = T.Canvas.TextWidth("HHHH");
    TTextMetric M = T.Canvas.TextMetrics();
    T.Canvas.TextOut(100, 40, "HHHH");
    T.Dc.End();
    TRect Ink = T.Inked();
    int Left = C.Edge == 0 ? 100 : C.Edge == 1 ? 100 - W : 100 - W / 2;
    EXPECT_NEAR(Ink.Left, Left, 3) << C.Align;
    EXPECT_LE(Ink.Right, Left + W + 1) << C.Align;
    int Baseline = C.VEdge == 0 ? 40 + M.Ascent : C.VEdge == 1 ? 40 : 40 - M.Descent;
    EXPECT_NEAR(Ink.Bottom, Baseline, 1) << C.Align;  // "H" sits on the baseline
  }
}

TEST(QtPainterDCTest, WindowsFaceNamesMapToMetricCompatibleFonts) {
  REQUIRE_METRIC_FONTS();
  EXPECT_EQ(FontEngine::MapFaceName("Arial"), "Liberation Sans");
  EXPECT_EQ(FontEngine::MapFaceName("times new roman"), "Liberation Serif");
  EXPECT_EQ(FontEngine::MapFaceName("Courier New"), "Liberation Mono");
  TLogFont F;
  F.FaceName = "Arial";
  F.Height = -100;
  TTextMetric M = FontEngine::Metrics(F);
  // Arial's own metrics: ascent 0.905 em, descent 0.212 em.
  EXPECT_EQ(M.Ascent, 91);
  EXPECT_EQ(M.Descent, 21);
  EXPECT_EQ(M.InternalLeading, 12);
  F.Height = M.Height;  // a cell height gives back the same em
  EXPECT_NEAR(FontEngine::EmHeight(F), 100, 0.5);
  F.FaceName = "Courier New";
  F.Height = -10;
  std::vector<int> A = FontEngine::IntAdvances(F, u"iiiiiiiiii", 0, 0);
  int Sum = 0;
  for (int V : A) Sum += V;
  EXPECT_EQ(Sum, 60);  // 0.6 em per character
  std::vector<int> J = FontEngine::IntAdvances(F, u"a b c", 7, 2);
  EXPECT_EQ(J[1] - A[1], 4);
  EXPECT_EQ(J[3] - A[3], 3);
}

TEST(QtPainterDCTest, AFaceStoodInForIsToldOnce) {
  EXPECT_FALSE(FontEngine::FaceInstalled("Nenhuma Fonte Assim"));
  testing::internal::CaptureStderr();
  TImageCanvas T(200, 60);
  T.Canvas.Font().SetName("Nenhuma Fonte Assim");
  T.Canvas.TextOut(2, 2, "um");
  T.Canvas.Font().SetSize(20);
  T.Canvas.TextOut(2, 20, "dois");
  T.Dc.End();
  std::string Err = testing::internal::GetCapturedStderr();
  size_t First = Err.find("\"Nenhuma Fonte Assim\" is not installed");
  EXPECT_NE(First, std::string::npos) << Err;
  EXPECT_EQ(Err.find("Nenhuma Fonte Assim", First + 2), std::string::npos) << Err;
}

TEST(QtPainterDCTest, EscapementTurnsTextCounterClockwise) {
  TImageCanvas T(200, 200);
  T.Canvas.Font().SetName("Arial");
  T.Canvas.Font().SetHeight(-20);
  T.Canvas.Font().SetOrientation(900);
  T.Canvas.Brush().SetStyle(bsClear);
  int W = T.Canvas.TextWidth("HHHHHH");
  T.Canvas.TextOut(50, 150, "HHHHHH");
  T.Dc.End();
  TRect Ink = T.Inked();
  // The line runs upwards from the reference point; its top faces left.
  EXPECT_GT(Ink.Height(), 2 * Ink.Width());
  EXPECT_GE(Ink.Left, 50);
  EXPECT_LE(Ink.Right, 50 + 24);
  EXPECT_LE(Ink.Bottom, 151);
  EXPECT_NEAR(Ink.Top, 150 - W, 3);
}

TEST(QtPainterDCTest, PieGoesCounterClockwiseFromStartToEnd) {
  TImageCanvas T(60, 60);
  T.Canvas.Brush().SetColor(clBlack);
  T.Canvas.Pie(10, 10, 50, 50, 50, 30, 30, 10);  // from 3 o'clock to 12 o'clock
  T.Dc.End();
  EXPECT_TRUE(T.Black(40, 20));
  EXPECT_FALSE(T.Black(20, 20) || T.Black(20, 40) || T.Black(40, 40));
}

TEST(QtPainterDCTest, JustificationAndOpaqueBackground) {
  TImageCanvas T(300, 60);
  TCanvas& C = T.Canvas;
  C.Font().SetName("Courier New");
  C.Font().SetHeight(-10);
  C.Brush().SetColor(clYellow);
  int Plain = C.TextWidth("a b c");
  C.SetTextJustification(21, 2);
  EXPECT_EQ(C.TextWidth("a b c"), Plain + 21);
  C.TextOut(10, 10, "a b c");
  C.SetTextJustification(0, 0);
  T.Dc.End();
  TTextMetric M = C.TextMetrics();
  // The opaque cell covers the justified width and the font's height.
  EXPECT_EQ(T.Img.pixel(10, 10), qRgb(255, 255, 0));
  EXPECT_EQ(T.Img.pixel(10 + Plain + 20, 10 + M.Height - 1), qRgb(255, 255, 0));
  EXPECT_EQ(T.Img.pixel(10 + Plain + 21, 10), qRgb(255, 255, 255));
  EXPECT_EQ(T.Img.pixel(10, 10 + M.Height), qRgb(255, 255, 255));
}

TEST(QtPainterDCTest, PenWidthsScaleWithThePageButHairlinesDoNot) {
  // A page at 96 ppi played six times larger, as onto a 600 ppi printer.
  for (int Width : {0, 1}) {
    QImage Img = TImageCanvas::Init(120, 60);
    TQtPainterDC Dc(&Img, 600, 600);
    Dc.SetWorldTransform(TXForm{6, 0, 0, 6, 0, 0});
    Dc.SelectPen(TLogPen{PS_SOLID, Width, 0});
    Dc.MoveTo(1, 5);
    Dc.LineTo(15, 5);
    Dc.End();
    int Rows = 0;
    for (int Y = 0; Y < 60; ++Y) Rows += Img.pixel(40, Y) == qRgb(0, 0, 0);
    EXPECT_EQ(Rows, Width == 0 ? 1 : 6) << Width;
  }
}

TEST(QtPainterDCTest, SrcAndKeepsWhatWhitePixelsCover) {
  const uint32_t Pixels[] = {0xFF000000u, 0xFFFFFFFFu};  // black, white
  TDibView Dib{2, 1, Pixels};
  TImageCanvas T(40, 20);
  T.Canvas.Brush().SetColor(clRed);
  T.Canvas.FillRect(Rect(0, 0, 40, 20));
  T.Canvas.SetCopyMode(cmSrcAnd);
  T.Canvas.StretchDIB(Rect(0, 0, 40, 20), Rect(0, 0, 2, 1), Dib);
  T.Canvas.SetCopyMode(cmSrcCopy);
  T.Canvas.StretchDIB(Rect(0, 15, 40, 20), Rect(0, 0, 2, 1), Dib);
  T.Dc.End();
  EXPECT_EQ(T.Img.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(T.Img.pixel(35, 5), qRgb(255, 0, 0));
  EXPECT_EQ(T.Img.pixel(35, 17), qRgb(255, 255, 255));
}

// A picture with alpha drawn under a raster operation is its pixels over white, ANDed here with
// what lies under them: on a target taller than the rows flattened at a time, partly off the
// device, and clipped (nothing drawn outside the clip).
TEST(QtPainterDCTest, AlphaPictureUnderARasterOperationIsItsPixelsOverWhite) {
  // Four rows of clear, half blue, green, a quarter red, each row a step further along.
  const uint32_t Kinds[] = {0x00000000u, 0x800000FFu, 0xFF00C000u, 0x40FF0000u};
  uint32_t Pixels[16];
  for (int I = 0; I < 16; ++I) Pixels[I] = Kinds[(I + I / 4) % 4];
  TDibView Dib{4, 4, Pixels};
  Dib.HasAlpha = Dib.OverWhite = true;
  QImage Flat(4, 4, QImage::Format_RGB32);
  Flat.fill(Qt::white);
  QPainter(&Flat).drawImage(0, 0, QImage(reinterpret_cast<const uchar*>(Pixels), 4, 4, 16, QImage::Format_ARGB32));
  const QRgb Under = qRgb(200, 100, 50);
  struct TCase {
    const char* What;
    TRect Target, Clip;
  };
  const TCase Cases[] = {{"whole", Rect(0, 0, 600, 1000), Rect(0, 0, 600, 1000)},
                         {"partly off", Rect(-200, -100, 600, 1100), Rect(0, 0, 600, 1000)},
                         {"clipped", Rect(0, 0, 600, 1000), Rect(100, 300, 500, 700)}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TImageCanvas T(600, 1000);
    T.Img.fill(Under);
    T.Canvas.IntersectClipRect(C.Clip);
    T.Canvas.SetCopyMode(cmSrcAnd);
    T.Canvas.StretchDIB(C.Target, Rect(0, 0, 4, 4), Dib);
    T.Dc.End();
    const int Cw = C.Target.Width() / 4, Ch = C.Target.Height() / 4;
    for (int Col = 0; Col < 4; ++Col)
      for (int Row = 0; Row < 4; ++Row) {
        const int X = C.Target.Left + Col * Cw + Cw / 2, Y = C.Target.Top + Row * Ch + Ch / 2;
        if (X < 0 || Y < 0) continue;
        const bool Inside = X >= C.Clip.Left && X < C.Clip.Right && Y >= C.Clip.Top && Y < C.Clip.Bottom;
        EXPECT_EQ(Inside ? (Flat.pixel(Col, Row) & Under) | 0xFF000000u : Under, T.Img.pixel(X, Y)) << Col << ", " << Row;
      }
  }
}

// A device that is part of a larger one (its origin moved): every kind of drawing, clip and pixel
// read lands on it as on the same part of the larger device drawn whole.
TEST(QtPainterDCTest, ADeviceWithAnOriginIsThatPartOfTheWholeDevice) {
  const uint32_t Pixels[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF2040C0u, 0x80FF0000u};
  TDibView Dib{2, 2, Pixels};
  const TLogBrush Grey{BS_SOLID, RGB(90, 90, 90), 0, nullptr};
  auto Draw = [&](TImageCanvas& T) {
    TCanvas& C = T.Canvas;
    C.Brush().SetColor(clRed);
    C.FillRect(Rect(5, 5, 70, 30));
    C.Brush().SetStyle(bsDiagCross);
    C.Brush().SetColor(clBlue);
    C.Pen().SetWidth(3);
    C.Rectangle(20, 20, 90, 75);
    C.Brush().SetStyle(bsSolid);
    C.Pen().SetWidth(1);
    C.Ellipse(40, 10, 110, 60);
    C.MoveTo(0, 79);
    C.LineTo(119, 0);
    C.Font().SetName("DejaVu Sans");
    C.Font().SetHeight(-14);
    C.TextOut(30, 40, "Origem");
    C.StretchDIB(Rect(60, 50, 100, 90), Rect(0, 0, 2, 2), Dib);
    C.SetCopyMode(cmSrcAnd);
    C.StretchDIB(Rect(10, 50, 50, 75), Rect(0, 0, 2, 2), Dib);
    C.SetCopyMode(cmSrcCopy);
    {
      auto Saved = SaveDCScope(C);
      C.IntersectClipRect(Rect(45, 30, 100, 70));
      C.ExcludeClipRect(Rect(60, 40, 70, 50));
      T.Dc.FillRect(Rect(0, 0, 120, 80), Grey);
    }
    {
      auto Saved = SaveDCScope(C);
      const TRegion Band{{Rect(0, 70, 120, 74), Rect(100, 0, 104, 80)}};
      T.Dc.SelectClipRegion(&Band, RGN_COPY);
      T.Dc.FillRect(Rect(0, 0, 120, 80), TLogBrush{BS_SOLID, RGB(0, 160, 0), 0, nullptr});
    }
    {
      auto Saved = SaveDCScope(C);
      T.Dc.SetWorldTransform(TXForm{2, 0, 0, 2, 10, 5});
      T.Dc.BeginPath();
      T.Dc.MoveTo(20, 0);
      T.Dc.PolylineTo({{40, 30}, {0, 30}});
      T.Dc.CloseFigure();
      T.Dc.EndPath();
      T.Dc.SelectClipPath(RGN_COPY);
      T.Dc.SetWorldTransform(TXForm{});
      T.Dc.FillRect(Rect(0, 0, 120, 80), TLogBrush{BS_SOLID, RGB(250, 200, 0), 0, nullptr});
    }
    C.SetPixels(3, 3, clBlack);
  };
  TImageCanvas Whole(120, 80);
  Draw(Whole);
  for (const TPoint O : {TPoint{0, 0}, TPoint{33, 17}, TPoint{-10, 40}}) {
    SCOPED_TRACE(std::to_string(O.X) + ", " + std::to_string(O.Y));
    TImageCanvas Part(50, 45);
    Part.Dc.SetOrigin(O);
    Draw(Part);
    for (int Y = 0; Y < 45; ++Y)
      for (int X = 0; X < 50; ++X) {
        const bool OnWhole = X + O.X >= 0 && Y + O.Y >= 0 && X + O.X < 120 && Y + O.Y < 80;
        const QRgb Want = OnWhole ? Whole.Img.pixel(X + O.X, Y + O.Y) : Part.Img.pixel(X, Y);
        ASSERT_EQ(Want, Part.Img.pixel(X, Y)) << X << ", " << Y;
        const TColorRef Read = Part.Dc.GetPixel(X + O.X, Y + O.Y);
        ASSERT_EQ(RGB(qRed(Want), qGreen(Want), qBlue(Want)), Read) << X << ", " << Y;
      }
    EXPECT_EQ(0xFFFFFFFFu, Part.Dc.GetPixel(O.X - 1, O.Y)) << "a pixel beside the device";
  }
}

// A damaged file's clip path may reach 1e34 pixels off the page, where cutting curves to the page
// in floats leaves spikes of 1e27 pixels and the region would take gigabytes: it is cut to the
// page's neighbourhood in time and memory, and what lies on the page still clips.
TEST(QtPainterDCTest, AClipPathReachingFarOffThePageStillClipsOnIt) {
  auto Clipped = [](int Rule, const TXForm& World, auto Figure) {
    auto T = std::make_unique<TImageCanvas>(48, 48);
    T->Dc.SetPolyFillMode(Rule);
    T->Dc.SetWorldTransform(World);
    T->Dc.BeginPath();
    Figure(T->Dc);
    T->Dc.CloseFigure();
    T->Dc.EndPath();
    T->Dc.SelectClipPath(RGN_COPY);
    T->Dc.SetWorldTransform(TXForm{});
    T->Dc.FillRect(Rect(0, 0, 48, 48), TLogBrush{BS_SOLID, 0, 0, nullptr});
    T->Dc.End();
    return T;
  };
  for (int Rule : {ALTERNATE, WINDING}) {
    // A band from row 40 up to 2e34 pixels above the page (logical y 0 is device row 40).
    auto T = Clipped(Rule, TXForm{1, 0, 0, 1e25, 0, 40}, [](TDeviceContext& Dc) {
      Dc.MoveTo(10, 0);
      Dc.PolylineTo({{30, 0}, {30, -2000000000}, {10, -2000000000}});
    });
    EXPECT_TRUE(T->Black(10, 0) && T->Black(29, 39) && T->Black(20, 20)) << Rule;
    EXPECT_FALSE(T->Black(9, 20) || T->Black(30, 20) || T->Black(20, 40)) << Rule;
    // What the fuzzer found: an ellipse squashed to a sliver 1e34 pixels high.
    T = Clipped(Rule, TXForm{0.01, 0, 0, 1e28, 0, 0}, [](TDeviceContext& Dc) {
      Dc.MoveTo(4093, -2622297);
      Dc.PolyBezierTo({{4093, -2622297}, {3348, -2138452}, {2429, -1542297}, {1511, -946143}, {766, -462950},
                       {766, -462950}, {766, -462950}, {1511, -946143}, {2429, -1542297}, {3348, -2138452},
                       {4093, -2622297}, {-3633, 2392455}});
    });
    int Inked = 0;
    for (int Y = 0; Y < 48; ++Y)
      for (int X = 0; X < 48; ++X) Inked += T->Black(X, Y);
    EXPECT_LE(Inked, 2 * 48) << Rule;  // a sliver at most
  }
}

// Glyphs squeezed a thousandfold (a damaged transform) make the rasteriser read a glyph image it
// never made: such text is left out, as any squeezed beyond a hundredfold.
TEST(QtPainterDCTest, TextSqueezedAThousandfoldIsLeftOut) {
  for (int Escapement : {0, 900}) {
    TImageCanvas T(48, 48);
    TLogFont F;
    F.FaceName = "Times New Roman";
    F.Height = -11;
    F.Escapement = F.Orientation = Escapement;
    T.Dc.SelectFont(F);
    T.Dc.SetWorldTransform(TXForm{0.12, 0, 0, 150, 24, 24});
    T.Dc.ExtTextOut(0, 0, 0, nullptr, u"Relat\u00f3rio Mensal", nullptr);
    T.Dc.End();
    EXPECT_EQ(T.Inked().Right, 0) << Escapement;
  }
}

// Lines in scripts Arial's stand-in lacks, in a 20-pixel Arial on the screen: drawn from a face that
// has their characters, not as the missing-glyph boxes that as many characters of no face give, and
// as wide as measured (right-to-left and joined runs included).
TEST(QtPainterDCTest, CharactersTheFontLacksAreDrawnFromAFaceThatHasThemAsWideAsMeasured) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  EXPECT_FALSE(FontEngine::FaceInstalledFor(0x378)) << "no face has what is no character";
  // Italic: no slanted face has Arabic letters, which are drawn upright.
  struct Case {
    const char* Name;
    const char* Text;
    bool Italic = false;
  } Cases[] = {{"Hebrew", "שלום עולם"},          {"Arabic", "مرحبا بالعالم"},
               {"Japanese", "日本語のテキスト"}, {"Korean", "한국어 텍스트"},
               {"LatinAndHebrew", "Nome: שלום"}, {"ArabicWithDigits", "العدد 123"},
               {"ItalicArabic", "مرحبا بالعالم", true}, {"ItalicPersian", "این یک متن است", true}};
  for (const Case& C : Cases) {
    auto Draw = [&C](const std::string& Text, TImageCanvas& T) {
      T.Canvas.Font().SetName("Arial");
      T.Canvas.Font().SetHeight(-20);
      if (C.Italic) T.Canvas.Font().SetStyle(fsItalic);
      T.Canvas.Brush().SetStyle(bsClear);
      T.Canvas.TextOut(10, 10, Text);
      const int W = T.Canvas.TextWidth(Text);
      T.Dc.End();
      return W;
    };
    // The same line with U+0378, no character at all, for each letter Arial lacks: every face
    // draws its box for it.
    QString Line = QString::fromUtf8(C.Text);
    for (QChar& Ch : Line)
      if (Ch.unicode() >= 0x590) Ch = QChar(0x378);
    const std::string Boxes = Line.toStdString();
    TImageCanvas Text(400, 50), Box(400, 50);
    const int Width = Draw(C.Text, Text);
    Draw(Boxes, Box);
    const TRect Ink = Text.Inked();
    ASSERT_LT(Ink.Left, Ink.Right) << C.Name << ": nothing drawn";
    EXPECT_FALSE(Text.Img == Box.Img) << C.Name << " is drawn as boxes";
    if (C.Italic) {
      TImageCanvas Upright(400, 50);
      Upright.Canvas.Font().SetName("Arial");
      Upright.Canvas.Font().SetHeight(-20);
      Upright.Canvas.Brush().SetStyle(bsClear);
      Upright.Canvas.TextOut(10, 10, C.Text);
      Upright.Dc.End();
      EXPECT_TRUE(Text.Img == Upright.Img) << C.Name << " is not drawn as its upright letters";
    }
    EXPECT_NEAR(Ink.Left, 10, 3) << C.Name;
    EXPECT_NEAR(Ink.Right, 10 + Width, 3) << C.Name;
    // The glyphs stand on the line: ink above the baseline (at 10 plus the ascent) in each half.
    const int Base = 10 + Text.Canvas.TextMetrics().Ascent;
    for (const auto& [From, To] : {std::pair{10, 10 + Width / 2}, std::pair{10 + Width / 2, 10 + Width}}) {
      int InkAbove = 0;
      for (int X = From; X < To; ++X)
        for (int Y = Base - 12; Y < Base; ++Y) InkAbove += Text.Black(X, Y) || qGray(Text.Img.pixel(X, Y)) < 128;
      EXPECT_GT(InkAbove, 10) << C.Name << " from " << From;
    }
  }
}

// A right-to-left run of 65,000 characters in one line, some 40 million pixels wide where runs are
// shaped (past the shaper's fixed point), measures as its pieces do and is drawn.
TEST(QtPainterDCTest, ARightToLeftRunOf65000CharactersIsMeasuredAndDrawn) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  const std::u16string Run = HebrewWords(65000, 7);
  TLogFont Font;
  Font.FaceName = "Arial";
  Font.Height = -13;
  auto Width = [&](const std::u16string& T) {
    double W = 0;
    for (double A : FontEngine::Advances(Font, T)) W += A;
    return W;
  };
  double Pieces = 0;
  for (size_t At = 0; At < Run.size();) {
    size_t End = std::min(Run.size(), At + 1000);
    while (End < Run.size() && Run[End - 1] != u' ') ++End;
    Pieces += Width(Run.substr(At, End - At));
    At = End;
  }
  EXPECT_NEAR(Width(Run) / Pieces, 1.0, 1e-3);
  TImageCanvas I(300, 40);
  I.Dc.SelectFont(Font);
  I.Dc.ExtTextOut(5, 5, 0, nullptr, Run, nullptr);
  I.Dc.End();
  const TRect Ink = I.Inked();
  EXPECT_LT(Ink.Left, Ink.Right) << "nothing drawn";
}

namespace {
// Measures the text (an advance for each unit, finite) and draws it; the ink drawn.
TRect MeasuredAndDrawn(const TLogFont& Font, const std::u16string& T) {
  const std::vector<double> A = FontEngine::Advances(Font, T);
  EXPECT_EQ(A.size(), T.size());
  for (double V : A) EXPECT_TRUE(std::isfinite(V) && V >= 0) << V;
  TImageCanvas I(200, 40);
  I.Dc.SelectFont(Font);
  I.Dc.ExtTextOut(5, 5, 0, nullptr, T, nullptr);
  I.Dc.End();
  return I.Inked();
}
}  // namespace

// Text a damaged file may hold: controls, lone surrogates, code points that are no character,
// private-use ones, marks with nothing to sit on, bidi controls. Each is measured and drawn
// (no face is looked for what no face has).
TEST(QtPainterDCTest, TextOfOddCodePointsIsMeasuredAndDrawn) {
  REQUIRE_METRIC_FONTS();
  const std::u16string Texts[] = {u"\u0001\u0008\u001f", u"\xd800" u"a" u"\xdc00", u"\u0378\u0379\ufdd0\uffff",
                                  u"\ue000\uf8ff", u"\u0301\u0302a", u"\u202e\u05e9\u202c\u200f",
                                  u"\U0001f600\U000e0001"};
  TLogFont Font;
  Font.Height = -20;
  for (const std::u16string& T : Texts) MeasuredAndDrawn(Font, T);
}

// Right-to-left reading (ExtTextOut's ETO_RTLREADING, or TA_RTLREADING in the alignment) makes the
// line's base direction, as the bidirectional algorithm orders it: a final stop at the left end, a
// Latin word among Hebrew ones where the sentence read from the right has it. The line draws as its
// pieces, left to right, each alone and as wide as measured, would; read left to right it does not.
TEST(QtPainterDCTest, RightToLeftReadingOrdersTheLineFromTheRight) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  struct Case {
    const char* Text;
    uint32_t Options, Align;
    std::vector<const char*> Pieces;  // left to right; each drawn alone
  } Cases[] = {
      {"Total 12.", ETO_RTLREADING, 0, {".", "Total 12"}},
      {"Total 12.", 0, TA_RTLREADING, {".", "Total 12"}},
      {"אחת שתיים.", ETO_RTLREADING, 0, {".", "שתיים", " ", "אחת"}},
      // "I love Linux very much."
      {"אני אוהב Linux מאוד.", ETO_RTLREADING, 0, {".", "מאוד", " ", "Linux", " ", "אני אוהב"}},
      {"Soma (12) שקל", 0, 0, {"Soma (12) ", "שקל"}},
  };
  TLogFont Font;
  Font.FaceName = "Arial";
  Font.Height = -20;
  auto Image = [&](auto&& Draw) {
    TImageCanvas T(400, 40);
    T.Dc.SelectFont(Font);
    T.Dc.SetBkMode(TRANSPARENT);
    Draw(T.Dc);
    T.Dc.End();
    return T.Img;
  };
  // Dark pixels of either image with none in the other a pixel or less across (the pieces' widths
  // are rounded alone).
  auto Differ = [](const QImage& A, const QImage& B) {
    auto Dark = [](const QImage& I, int X, int Y) { return I.valid(X, Y) && qGray(I.pixel(X, Y)) < 128; };
    int N = 0;
    for (int Y = 0; Y < A.height(); ++Y)
      for (int X = 0; X < A.width(); ++X) {
        N += Dark(A, X, Y) && !Dark(B, X - 1, Y) && !Dark(B, X, Y) && !Dark(B, X + 1, Y);
        N += Dark(B, X, Y) && !Dark(A, X - 1, Y) && !Dark(A, X, Y) && !Dark(A, X + 1, Y);
      }
    return N;
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    const std::u16string Text = QString::fromUtf8(C.Text).toStdU16String();
    const QImage Line = Image([&](TDeviceContext& Dc) {
      Dc.SetTextAlign(TA_LEFT | TA_TOP | C.Align);
      Dc.ExtTextOut(10, 5, C.Options, nullptr, Text, nullptr);
    });
    const QImage Pieces = Image([&](TDeviceContext& Dc) {
      int X = 10;
      for (const char* P : C.Pieces) {
        const std::u16string Piece = QString::fromUtf8(P).toStdU16String();
        Dc.ExtTextOut(X, 5, 0, nullptr, Piece, nullptr);
        X += Dc.TextExtent(Piece).cx;
      }
    });
    const QImage Written = Image([&](TDeviceContext& Dc) { Dc.ExtTextOut(10, 5, 0, nullptr, Text, nullptr); });
    EXPECT_LT(Differ(Line, Pieces), 5);
    if (C.Options || C.Align) EXPECT_GT(Differ(Written, Pieces), 50) << "read left to right";
  }
}

// Characters of a script that is shaped, which no installed face has (a Bengali digit where no
// Bengali face is installed; a code point unassigned in that block), are measured and drawn as the
// font's face draws a missing character; a combining mark shaped after them in the same face is
// still drawn from that face (no wider than without it). A suite of its own: Qt keeps the first
// face it loads for a font, and a test before could have loaded it.
TEST(QtPainterDCShapingTest, ShapedCharactersNoFaceHasAreDrawnAsMissingCharacters) {
  REQUIRE_METRIC_FONTS();
  const std::u16string Texts[] = {std::u16string(u"\0\u09ec\0\u4520\u464d\0\u0001\u0158", 8), u"\u0984\u0984"};
  for (const char* Face : {"Arial", "Nenhuma Face"})
    for (const std::u16string& T : Texts) {
      TLogFont Font;
      Font.Height = -20;
      Font.FaceName = Face;
      const TRect Ink = MeasuredAndDrawn(Font, T);
      EXPECT_LT(Ink.Left, Ink.Right) << Face << ": nothing drawn";
      const std::vector<double> Marked = FontEngine::Advances(Font, u"e\u0301"), Plain = FontEngine::Advances(Font, u"e");
      EXPECT_NEAR(Marked[0] + Marked[1], Plain[0], 0.5) << Face;
    }
}
