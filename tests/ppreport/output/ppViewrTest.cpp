// The screen device: the page image at 100 % and 200 % (a few pixels), hit-testing of clickable
// commands, the redraw of a page count that arrives late, navigation that has nothing to do, memos
// fitted into their rectangles at a high zoom, and pages of pictures turned without decoding them
// again.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/rtl/RtlMath.h"
#include "ppreport/core/ppConvert.h"
#include "ppreport/output/ppTextSearchHighlighter.h"
#include "ppreport/output/ppTextSearchOccurrence.h"
#include "ppreport/output/ppViewr.h"
#include "tests/ppreport/output/ppBarCodePages.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/ppreport/output/ppDeviceTestSupport.h"

using namespace ppdevtest;

namespace {

// A viewer as the screen device sees it: a view of a fixed size with a zoom.
class TFakeView : public TComponent, public IppScreenView {
public:
  TFakeView() : TComponent(nullptr) {}
  TppZoomSettingType ZoomSetting() const override { return Zoom; }
  int ZoomPercentage() const override { return Percent; }
  TSize ViewSize() const override { return Size; }
  TColor PageColor() const override { return clWhite; }
  bool ViewEnabled() const override { return true; }
  TppProducer* ViewReport() const override { return nullptr; }
  void ClearViewReport() override {}
  void DeviceStatusChanged() override { ++StatusChanges; }
  void DevicePageShown() override { ++PagesShown; }
  void DeviceRepaint() override {}
  void DeviceRectChanged(const TRect& R) override { Changed.push_back(R); }
  void DeviceReportGone() override {}
  TppZoomSettingType Zoom = zsPercentage;
  int Percent = 100;
  TSize Size{400, 300};
  int StatusChanges = 0, PagesShown = 0;
  std::vector<TRect> Changed;
};

TppDrawShape* Square(TppPage& Page, int32_t Left, int32_t Top, int32_t Side, TColor Color) {
  auto* S = new TppDrawShape(nullptr);
  S->SetLeft(Left);
  S->SetTop(Top);
  S->SetWidth(Side);
  S->SetHeight(Side);
  TBrush B;
  B.SetColor(Color);
  S->SetBrush(&B);
  TPen P;
  P.SetColor(Color);
  S->SetPen(&P);
  S->SetPage(&Page);
  return S;
}

// The bitmap's pixels (0xAARRGGBB, as QRgb) as an image.
QImage ImageOf(const TBitmap& B) {
  QImage I(B.Width(), B.Height(), QImage::Format_RGB32);
  for (int Y = 0; Y < B.Height(); ++Y)
    std::copy(B.ScanLine(Y), B.ScanLine(Y) + B.Width(), reinterpret_cast<QRgb*>(I.scanLine(Y)));
  return I;
}

// A view's page as its view shows it: the device's bitmap (the page alone) where the device laid
// the page out, in a grey surround.
QImage ViewOf(TppScreenDevice& Device) {
  QImage I(Device.LaidOutSize().cx, Device.LaidOutSize().cy, QImage::Format_RGB32);
  I.fill(qRgb(128, 128, 128));
  QPainter(&I).drawImage(Device.PageLeft(), Device.PageTop(), ImageOf(Device.Bitmap()));
  return I;
}

// A black inch square an inch from the corner: at 100 % an inch of screen pixels on the white page,
// at 200 % two. A view's bitmap holds the page alone, drawn on in the view's coordinates.
TEST(ppViewrTest, PageImageAtTwoZooms) {
  for (int Zoom : {100, 200}) {
    SCOPED_TRACE(Zoom);
    TFakeView View;
    View.Percent = Zoom;
    TppScreenDevice Device(&View);
    ASSERT_EQ(&View, Device.Viewer());
    TPageSource Source(1, nullptr, [](int, TppPage& Page) { Square(Page, 25400, 25400, 25400, clBlack); });
    RequestPagesFrom(Device, Source);
    EXPECT_EQ(1, View.PagesShown);
    const int Ppi = ScreenPixelsPerInch();
    const int Inch = static_cast<int>(Trunc(ConvertFromMicrons(25400, utScreenPixels, ppHorizontal, nullptr)));
    EXPECT_NEAR(Ppi, Inch, 1);
    EXPECT_EQ(Zoom, Device.CalculatedZoom());
    const QImage I = ViewOf(Device);
    const int L = Device.PageLeft(), T = Device.PageTop();
    const double S = Zoom / 100.0;
    EXPECT_NEAR(Device.PageWidth(), Device.Page()->PageDef()->GetspWidth() * S, 1);
    EXPECT_EQ(I.width(), std::max(400, Device.PageWidth() + static_cast<int>(Round(Ppi * 0.25L)) * 2));
    EXPECT_EQ(Device.PageWidth(), Device.Bitmap().Width());
    EXPECT_EQ(Device.PageHeight(), Device.Bitmap().Height());
    EXPECT_EQ((TPoint{L, T}), Device.Bitmap().CanvasOrigin());
    // Inside the square, just outside it on the page, and the surround.
    EXPECT_TRUE(Dark(I, L + static_cast<int>(Inch * S) + 2, T + static_cast<int>(Inch * S) + 2));
    EXPECT_TRUE(Dark(I, L + static_cast<int>(2 * Inch * S) - 3, T + static_cast<int>(2 * Inch * S) - 3));
    EXPECT_EQ(qRgb(255, 255, 255), I.pixel(L + static_cast<int>(Inch * S) - 3, T + static_cast<int>(Inch * S) + 5));
    EXPECT_EQ(qRgb(255, 255, 255), I.pixel(L + static_cast<int>(2 * Inch * S) + 3, T + static_cast<int>(Inch * S) + 5));
    EXPECT_NE(qRgb(255, 255, 255), I.pixel(L - 2, T + 5));
    const TRect R = Device.Page()->GetDrawCommand(0)->GetDrawRect();
    EXPECT_EQ(L + static_cast<int>(Round(Inch * Device.ScaleX())), R.Left);
    EXPECT_EQ(static_cast<int>(Round(Inch * Device.ScaleX())), R.Width());
  }
}

// Lines in scripts Arial's stand-in lacks on the screen device's page: drawn from a face that has
// their characters (ink in every line), not as the boxes that as many characters of no face give.
TEST(ppViewrTest, CharactersTheFontLacksAreDrawnFromAFaceThatHasThem) {
  REQUIRE_SCRIPT_FONTS();
  const std::vector<std::string> Lines = {"שלום עולם", "مرحبا بالعالم", "日本語のテキスト", "한국어 텍스트"};
  auto PageImage = [](const std::vector<std::string>& Texts, int& Left, int& Top) {
    TFakeView View;
    TppScreenDevice Device(&View);
    TPageSource Source(1, nullptr, [&](int, TppPage& Page) {
      for (size_t I = 0; I < Texts.size(); ++I) {
        auto* T = new TppDrawText(nullptr);
        TFont F;
        F.SetName("Arial");
        F.SetSize(12);
        T->SetFont(&F);
        T->SetText(Texts[I]);
        T->SetLeft(5000);
        T->SetTop(5000 + static_cast<int32_t>(I) * 8000);
        T->SetWidth(60000);
        T->SetHeight(6000);
        T->SetPage(&Page);
      }
    });
    RequestPagesFrom(Device, Source);
    Left = Device.PageLeft(), Top = Device.PageTop();
    return ViewOf(Device);
  };
  std::vector<std::string> Boxes;
  for (const std::string& L : Lines) {
    // The same line with U+0378, no character at all, for each letter Arial lacks.
    QString B = QString::fromStdString(L);
    for (QChar& Ch : B)
      if (Ch.unicode() >= 0x590) Ch = QChar(0x378);
    Boxes.push_back(B.toStdString());
  }
  int Left = 0, Top = 0, BoxLeft = 0, BoxTop = 0;
  const QImage Text = PageImage(Lines, Left, Top), Box = PageImage(Boxes, BoxLeft, BoxTop);
  ASSERT_EQ(Text.size(), Box.size());
  const int Ppi = ScreenPixelsPerInch();
  auto Px = [Ppi](int32_t Microns) { return static_cast<int>(Microns * static_cast<int64_t>(Ppi) / 25400); };
  for (size_t I = 0; I < Lines.size(); ++I) {
    // The line's box on the screen: ink there, and not the boxes' ink.
    const int Y0 = Top + Px(5000 + static_cast<int32_t>(I) * 8000), Y1 = Y0 + Px(6000);
    int Ink = 0, Differ = 0;
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X = Left + Px(5000); X < Left + Px(65000); ++X) {
        Ink += Dark(Text, X, Y);
        Differ += Text.pixel(X, Y) != Box.pixel(X, Y);
      }
    EXPECT_GT(Ink, 20) << Lines[I];
    EXPECT_GT(Differ, 20) << Lines[I] << " is drawn as boxes";
  }
}

// The first clickable command in page order whose rectangle holds the point, edges included.
TEST(ppViewrTest, FindClickableCommands) {
  TppScreenDevice Device(nullptr);
  TPageSource Source(1, nullptr, [](int, TppPage& Page) {
    Square(Page, 0, 0, 25400, clBlack);  // not clickable, under the others
    for (int32_t Left : {12700, 25400}) {
      auto* T = new TppDrawText(nullptr);
      T->SetText("Detalhe");
      T->SetLeft(Left);
      T->SetTop(12700);
      T->SetWidth(25400);
      T->SetHeight(12700);
      T->SetClickable(true);
      T->SetPage(&Page);
    }
  });
  RequestPagesFrom(Device, Source);
  TppPage& P = *Device.Page();
  const TRect A = P.GetDrawCommand(1)->GetDrawRect(), B = P.GetDrawCommand(2)->GetDrawRect();
  ASSERT_LT(B.Left, A.Right);
  struct TCase {
    int X, Y;
    int Expected;  // command index, -1 none
  };
  const TCase Cases[] = {{A.Left, A.Top, 1},         {A.Left - 1, A.Top, -1},       {A.Right, A.Bottom, 1},
                         {B.Left, B.Top + 1, 1},      {A.Right + 1, B.Top + 1, 2},   {B.Right, B.Bottom, 2},
                         {B.Right + 1, B.Bottom, -1}, {A.Left + 1, A.Bottom + 1, -1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    EXPECT_EQ(C.Expected < 0 ? nullptr : P.GetDrawCommand(C.Expected), Device.FindClickable(C.X, C.Y));
  }
}

// Page 1 is shown with the count unknown; a calculation page of a later pass brings the count, and
// the page-of-pages text on the page is redrawn there (and only its rectangle reaches the view).
TEST(ppViewrTest, LatePageCountIsRedrawn) {
  TFakeView View;
  TppScreenDevice Device(&View);
  auto MakePage = [](TppPage& Page, int No, int Count, bool Calculation) {
    Page.SetAbsolutePageNo(No);
    Page.SetPageNo(No);
    Page.SetAbsolutePageCount(Count);
    Page.SetPageCount(Count);
    Page.SetFinal(!Calculation);
    Page.SetFirstPage(No == 1);
    Page.SetCalculation(Calculation);
  };
  TppPage* First = new TppPage(nullptr);
  MakePage(*First, 1, 0, false);
  auto* Var = new TppDrawVar(nullptr);
  Var->SetVarType(vtPageSetDesc);
  Var->SetTransparent(true);
  Var->SetLeft(25400);
  Var->SetTop(25400);
  Var->SetWidth(50800);
  Var->SetHeight(6350);
  Var->SetPage(First);
  Device.StartJob();
  Device.ReceivePage(First);
  First->Free();
  ASSERT_EQ(1, View.PagesShown);
  ASSERT_TRUE(Device.Page()->HasUpdateables());

  TppPage* Later = new TppPage(nullptr);
  MakePage(*Later, 2, 3, true);
  Device.ReceivePage(Later);
  Later->Free();
  EXPECT_EQ(1, View.PagesShown);
  EXPECT_EQ(3, Device.Page()->AbsolutePageCount());
  auto* Shown = dynamic_cast<TppDrawVar*>(Device.Page()->GetDrawCommand(0));
  ASSERT_TRUE(Shown);
  EXPECT_NE(std::string::npos, Shown->Text().find('3')) << Shown->Text();
  EXPECT_TRUE(Shown->Transparent());
  ASSERT_EQ(1u, View.Changed.size());
  EXPECT_EQ(Shown->GetDrawRect(), View.Changed[0]);
  Device.CancelJob();
}

// Navigation that would show the page on display asks the publisher for nothing.
TEST(ppViewrTest, NavigationToThePageShownDoesNothing) {
  TppScreenDevice Device(nullptr);
  TPageSource Source(3, nullptr, [](int, TppPage& Page) { Square(Page, 0, 0, 1000, clBlack); });
  Device.SetPublisher(&Source.Publisher());
  Device.RequestPages();
  ASSERT_EQ(1, Device.GetAbsolutePageNo());
  const int Made = Source.Generated;
  Device.FirstPage();
  Device.GotoPage(1);
  EXPECT_EQ(Made, Source.Generated);
  Device.GotoPage(3);
  EXPECT_EQ(3, Device.GetAbsolutePageNo());
  Device.LastPage();
  Device.GotoPage(3);
  EXPECT_EQ(Made + 3, Source.Generated);
  Device.FirstPage();
  EXPECT_EQ(1, Device.GetAbsolutePageNo());
  Device.SetPublisher(nullptr);
}

// A page definition without width leaves the image of the page before.
TEST(ppViewrTest, EmptyPageDefinitionKeepsTheImage) {
  TppScreenDevice Device(nullptr);
  TPageSource Source(1, nullptr, [](int, TppPage& Page) { Square(Page, 0, 0, 1000, clBlack); });
  RequestPagesFrom(Device, Source);
  const TBitmap* Before = &Device.Bitmap();
  const int W = Device.Bitmap().Width();
  Device.Page()->PageDef()->SetmmWidth(0);
  Device.RenderPage();
  EXPECT_EQ(Before, &Device.Bitmap());
  EXPECT_EQ(W, Device.Bitmap().Width());
}

// Pages of 50 distinct 280-pixel PNG pictures at 100 %: each is decoded at the size drawn (a half),
// and a page drawn again, turned away from and back to, decodes none of its pictures again
// while its pictures and the other page's fit the picture budget; with room for a page and a half,
// the page shown still keeps all of its own. (Pixels let go of and decoded again would be new ones:
// the weak pointers to the first ones expire with their place in the cache.)
TEST(ppViewrTest, TurnedPagesOfPicturesKeepTheirPixels) {
  QImage Blue(280, 280, QImage::Format_RGB32);
  Blue.fill(Qt::blue);
  QByteArray Png;
  QBuffer Out(&Png);
  Out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(Blue.save(&Out, "PNG"));
  constexpr int PerPage = 50;
  std::vector<TPicture> Pictures(2 * PerPage);  // the same bytes, each a picture of its own
  for (TPicture& P : Pictures) {
    TBytesStream S(reinterpret_cast<const uint8_t*>(Png.data()), Png.size());
    P.LoadFromStream(S);
  }
  const int32_t Width = 36000, Height = 25000;
  const int W = static_cast<int>(Trunc(ConvertFromMicrons(Width, utScreenPixels, ppHorizontal, nullptr)));
  const int H = static_cast<int>(Trunc(ConvertFromMicrons(Height, utScreenPixels, ppVertical, nullptr)));
  const int64_t Capacity = picturebudget::CacheCapacity();
  picturebudget::ClearCache();
  TppScreenDevice Device(nullptr);
  TPageSource Source(2, nullptr, [&](int No, TppPage& Page) {
    for (int I = 0; I < PerPage; ++I) {
      auto* D = new TppDrawImage(nullptr);
      D->SetLeft(2000 + (I % 5) * 38000);
      D->SetTop(2000 + (I / 5) * 26500);
      D->SetWidth(Width);
      D->SetHeight(Height);
      D->SetStretch(true);
      D->SetPicture(Pictures[static_cast<size_t>((No - 1) * PerPage + I)]);
      D->SetPage(&Page);
    }
  });
  Device.SetPublisher(&Source.Publisher());
  Device.RequestPages();
  using TWeak = std::vector<std::weak_ptr<const TBitmap>>;
  auto Shown = [&] {
    TWeak Held;
    for (int I = 0; I < Device.Page()->GetDrawCommandCount(); ++I) {
      auto* D = dynamic_cast<TppDrawImage*>(Device.Page()->GetDrawCommand(I));
      const std::shared_ptr<const TBitmap> Pixels = D->GetAsBitmap(W, H);
      EXPECT_EQ(140, Pixels->Width());
      Held.push_back(Pixels);
    }
    EXPECT_EQ(PerPage, static_cast<int>(Held.size()));
    return Held;
  };
  auto Kept = [&](const TWeak& Held) {
    int Alive = 0;
    for (size_t I = 0; I < Held.size(); ++I) {
      auto* D = dynamic_cast<TppDrawImage*>(Device.Page()->GetDrawCommand(static_cast<int>(I)));
      const std::shared_ptr<const TBitmap> Then = Held[I].lock();
      Alive += Then && Then == D->GetAsBitmap(W, H);
    }
    return Alive;
  };
  const TWeak First = Shown();
  EXPECT_EQ(PerPage * 140 * 140 * 4, picturebudget::CachedBytes());
  Device.RenderPage();
  EXPECT_EQ(PerPage, Kept(First));
  Device.GotoPage(2);
  const TWeak Second = Shown();
  for (int Turn = 0; Turn < 2; ++Turn) {
    Device.GotoPage(1);
    EXPECT_EQ(PerPage, Kept(First));
    Device.GotoPage(2);
    EXPECT_EQ(PerPage, Kept(Second));
  }

  picturebudget::SetCacheCapacity(int64_t(PerPage) * 3 / 2 * 140 * 140 * 4);
  for (int No : {1, 2, 1}) {
    SCOPED_TRACE(No);
    Device.GotoPage(No);
    const TWeak Own = Shown();
    Device.RenderPage();
    EXPECT_EQ(PerPage, Kept(Own));
  }
  Device.SetPublisher(nullptr);
  picturebudget::SetCacheCapacity(Capacity);
  picturebudget::ClearCache();
}

// Barcodes draw themselves on the page bitmap at the viewer's zoom: both symbols are read back.
TEST(ppViewrTest, BarCodesAreShownReadably) {
  ASSERT_TRUE(bctest::HaveProgram("zbarimg")) << "zbarimg (zbar-tools) is installed by scripts/deps.sh";
  TFakeView View;
  View.Percent = 300;
  TppScreenDevice Device(&View);
  TPageSource Source(1, nullptr, [](int, TppPage& Page) {
    BarCodeOn(Page, bcCode128, "Mivo Open Report 2024", 12700, 12700);
    BarCodeOn(Page, bcEAN_13, "400638133393", 12700, 50800);
  });
  RequestPagesFrom(Device, Source);
  TTestTempFiles Temp;
  EXPECT_EQ((std::multiset<std::string>{"4006381333931", "Mivo Open Report 2024"}),
            ZbarReadImage(ViewOf(Device), Temp));
}

// The screen device keeps where it laid a text out, and the plain-text highlighter puts its
// highlight over the match as drawn: "100" covered, "Total:" left clear.
TEST(ppViewrTest, HighlightCoversTheMatchAsDrawn) {
  for (int Zoom : {100, 200}) {
    SCOPED_TRACE(Zoom);
    TFakeView View;
    View.Percent = Zoom;
    TppScreenDevice Device(&View);
    TPageSource Source(1, nullptr, [](int, TppPage& Page) {
      auto* T = new TppDrawText(nullptr);
      T->SetText("Total: 100");
      T->SetLeft(12700);
      T->SetTop(12700);
      T->SetWidth(50800);
      T->SetHeight(6350);
      T->SetTransparent(true);
      T->Font()->SetName("DejaVu Sans");
      T->Font()->SetSize(12);
      T->Font()->SetColor(clBlack);
      T->SetPage(&Page);
    });
    RequestPagesFrom(Device, Source);
    auto* Text = dynamic_cast<TppDrawText*>(Device.Page()->GetDrawCommand(0));
    ASSERT_NE(nullptr, Text);
    EXPECT_LT(Text->LayoutFontHeight(), 0);
    EXPECT_GT(Text->LayoutLineHeight(), 0);
    EXPECT_GT(Text->LayoutTextWidth(), 0);

    TppTextSearchHighlighter Highlighter;
    Highlighter.ScaleX = Device.ScaleX();
    Highlighter.ScaleY = Device.ScaleY();
    TppTextSearchOccurrence Hit;
    Hit.SetOrdinalInLine(1);
    TppOwnedDrawCommand Made = Highlighter.CreateHighlight(Text, &Hit, "100", &Device.Bitmap().Canvas());
    ASSERT_TRUE(Made);
    Device.ComputeDrawRect(*Made);
    const TRect H = Made->GetDrawRect(), T = Text->GetDrawRect();
    const QImage I = ViewOf(Device);
    const TRect Ink = BoxOf(I.copy(T.Left, T.Top, T.Width(), T.Height()), [](QRgb P) { return qGray(P) < 128; });
    const TRect Match = BoxOf(I.copy(H.Left, T.Top, T.Right - H.Left, T.Height()), [](QRgb P) { return qGray(P) < 128; });
    ASSERT_GE(Ink.Right, Ink.Left);
    // The whole line's ink is under the highlight's rows, its end inside the highlight.
    EXPECT_LE(H.Top, T.Top + Ink.Top);
    EXPECT_GE(H.Bottom, T.Top + Ink.Bottom);
    EXPECT_GE(H.Right, T.Left + Ink.Right);
    EXPECT_GT(H.Left, T.Left + Ink.Left);
    // The match's ink starts a side bearing into the highlight; "Total:" ends before it.
    EXPECT_LE(Match.Left, 2 * Zoom / 100);  // the glyph's side bearing
    const TRect Before = BoxOf(I.copy(T.Left, T.Top, H.Left - T.Left, T.Height()), [](QRgb P) { return qGray(P) < 128; });
    EXPECT_LE(T.Left + Before.Right, H.Left);
    EXPECT_GE(H.Width(), Match.Right - Match.Left);
    EXPECT_LE(H.Width(), 2 * (Match.Right - Match.Left));
  }
}

// A memo of three equal lines shown at 250 %; its rectangle is given in screen pixels at that zoom.
struct TMemoShown {
  int FontHeight;   // the canvas font's, as laid out
  int LineHeight;   // screen pixels at the zoom
  TRect Rect, Ink;  // the drawn rectangle, and the box of its dark pixels
};
TMemoShown ShowMemo(int Width, int Height) {
  auto Microns = [](int Pixels, int Axis) {
    return ConvertToMicrons(utScreenPixels, Axis, nullptr, static_cast<float>(Pixels / 2.5));
  };
  TFakeView View;
  View.Percent = 250;
  View.Size = {900, 700};
  TppScreenDevice Device(&View);
  TPageSource Source(1, nullptr, [&](int, TppPage& Page) {
    auto* T = new TppDrawText(nullptr);
    T->SetText("Alfa beta gama delta");
    T->SetIsMemo(true);
    T->SetWordWrap(true);
    TStringList Lines;
    for (int I = 0; I < 3; ++I) Lines.Add("Alfa beta gama delta");
    T->SetWrappedText(&Lines);
    T->SetLeft(12700);
    T->SetTop(12700);
    T->SetWidth(Microns(Width, ppHorizontal));
    T->SetHeight(Microns(Height, ppVertical));
    T->SetTransparent(true);
    T->Font()->SetName("DejaVu Sans");
    T->Font()->SetSize(10);
    T->Font()->SetColor(clBlack);
    T->SetPage(&Page);
  });
  RequestPagesFrom(Device, Source);
  auto* Text = dynamic_cast<TppDrawText*>(Device.Page()->GetDrawCommand(0));
  const TRect R = Text->GetDrawRect();
  const int Line = static_cast<int>(Round(ConvertFromMicrons(Text->LayoutLineHeight(), utScreenPixels, ppVertical, nullptr)));
  TRect Ink = BoxOf(ViewOf(Device), [](QRgb P) { return qGray(P) < 128; });
  return {Text->LayoutFontHeight(), Line, R, Ink};
}

// The zoom's rounding must not push a memo's lines out of its rectangle: a line a little too wide
// makes the font a pixel smaller, a height close to the lines' spreads them evenly over it, and a
// rectangle far too small never takes the font below a pixel.
TEST(ppViewrTest, MemoIsFittedIntoItsRectangleAtAHighZoom) {
  const TMemoShown Roomy = ShowMemo(800, 400);
  const int Full = Roomy.FontHeight, Wide = Roomy.Ink.Width(), Natural = Roomy.LineHeight;
  EXPECT_EQ(Full, static_cast<int>(Round(-10 * ScreenPixelsPerInch() / 72.0 * 2.5)));
  ASSERT_GT(Wide, 100);
  EXPECT_LE(Roomy.Ink.Bottom, Roomy.Rect.Top + 3 * Natural);

  const TMemoShown Tight = ShowMemo(Wide - 4, 3 * (Natural + 2));
  EXPECT_EQ(Full + 1, Tight.FontHeight);  // one pixel smaller, for the first line; then all fit
  EXPECT_LE(Tight.Ink.Right, Tight.Rect.Right);
  EXPECT_EQ(static_cast<int>(Round(Tight.Rect.Height() / 3.0)), Tight.LineHeight);
  EXPECT_GT(Tight.Ink.Bottom, Tight.Rect.Top + 2 * (Natural + 1));  // the last line moved down
  EXPECT_LE(Tight.Ink.Bottom, Tight.Rect.Bottom);

  const TMemoShown Tiny = ShowMemo(8, 1);
  EXPECT_EQ(-1, Tiny.FontHeight);
}

}  // namespace
