// Layout of character ranges: "format a range into a rectangle and answer the
// first character that did not fit, counting whole lines", the ranges of
// pages joining without gap or overlap, and drawing a range on printer and
// screen resolutions.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/graphics/WmfRecorder.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/OfficeRun.h"
#include "tests/TestTemp.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/LayoutChecker.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
// Courier New 10 points: every character 0.6 em = 120 twips wide.
constexpr const char* Mono = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 ";

int Format(TRichEdit& E, TDeviceContext& Dc, int First, int Last, TRect Rc, bool Render = false,
           int* Used = nullptr) {
  TRichFormatRange R;
  R.Dc = &Dc;
  R.Rc = R.RcPage = Rc;
  R.First = First;
  R.Last = Last;
  return E.FormatRange(R, Render, Used);
}

// The height of one line of the sample's font, in twips (its first character's: a picture placed on
// its own there reaches lower).
int LineHeight(TRichEdit& E, TDeviceContext& Dc) {
  int Used = 0;
  Format(E, Dc, 0, 0, TRect{0, 0, 100000, 100000}, false, &Used);
  return Used;
}
}  // namespace

TEST(RichTextLayoutTest, AnswersTheFirstCharacterOfTheFirstLineThatDidNotFit) {
  REQUIRE_METRIC_FONTS();
  TCallLogDC Dc(600);
  // Ten characters a line: "aaaa bbbb " / "cccc dddd " / "eeee"; the spaces hang.
  TRichEdit E = Loaded(std::string(Mono) + "aaaa bbbb cccc dddd eeee\\par x}");
  const int L = LineHeight(E, Dc);
  ASSERT_GT(L, 150);
  ASSERT_LT(L, 350);
  struct TCase {
    int First, Height, Want;
  };
  const TCase Cases[] = {
      {0, 3 * L, 25},     // the whole first paragraph, its mark included
      {0, 4 * L, 26},     // everything: the text's length
      {0, 2 * L, 20},     // two whole lines
      {0, 2 * L - 1, 10}, // a line a twip too low stays out whole
      {0, L - 1, 0},      // not even the first line
      {10, L, 20},        // a range starting inside a paragraph starts a line there
      {25, L, 26},        // the last paragraph alone
      {26, L, 26},        // nothing left
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(Format(E, Dc, C.First, -1, TRect{0, 0, 1200, C.Height}), C.Want) << C.First << " in " << C.Height;
  // The range's last character bounds the layout: all fitting answers Last + 1.
  EXPECT_EQ(Format(E, Dc, 0, 12, TRect{0, 0, 1200, 2 * L}), 13);
  EXPECT_EQ(Format(E, Dc, 0, 12, TRect{0, 0, 1200, L}), 10);
  // A word longer than the line breaks inside it; nothing fitting still moves on.
  TRichEdit Long = Loaded(std::string(Mono) + "abcdefghijklmnopqrstuvwxyz}");
  EXPECT_EQ(Format(Long, Dc, 0, -1, TRect{0, 0, 1210, L}), 10);
  EXPECT_EQ(Format(Long, Dc, 0, -1, TRect{0, 0, 10, L}), 1) << "one character a line at least";
  // A device is needed.
  TRichFormatRange None;
  EXPECT_THROW(E.FormatRange(None, false), EInvalidOperation);
}

// The ranges of all pages join without gap or overlap from 0 to the end, every
// page moves on, and each page's range laid out alone fits its page. A page that
// goes on with a paragraph takes the lines the page before broke: it ends where a
// document that never laid the paragraph out ends the same page.
TEST(RichTextLayoutTest, PageRangesAreContiguous) {
  REQUIRE_METRIC_FONTS();
  TCallLogDC Printer(600);
  const std::string Head =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}";
  std::string Paragraphs = Head;
  for (int P = 0; P < 30; ++P) {
    Paragraphs += "\\pard" +
                  std::string(P % 3 == 0 ? "\\qj" : P % 3 == 1 ? "\\qc\\sb120" : "\\li360\\fi-180\\sa60") +
                  " {\\f1\\fs" + std::to_string(16 + P % 5 * 6) + " Par\\'e1grafo " + std::to_string(P) + "}";
    for (int W = 0; W < P % 7 * 9; ++W) Paragraphs += W % 5 == 0 ? " {\\b\\cf1 palavra}" : " texto\\tab x";
    if (P % 4 == 0) Paragraphs += "\\line linha";
    Paragraphs += "\\par\n";
  }
  // One paragraph over many pages, longer than the stretch of text lines are broken in at a time:
  // words in two fonts and sizes, tabs and line breaks.
  std::string OneParagraph = Head + "\\pard\\qj\\fi360 ";
  for (int W = 0; W < 1600; ++W)
    OneParagraph += W % 7 == 0     ? "{\\b\\f1\\fs28 palavra} "
                    : W % 90 == 89 ? "fim\\line "
                    : W % 11 == 0  ? "x\\tab "
                                   : "texto ";
  for (const std::string& Rtf : {Paragraphs + "}", OneParagraph + "\\par fim}"}) {
    TRichEdit E = Loaded(Rtf), Fresh = Loaded(Rtf);
    const int Length = E.Length();
    for (int Height : {700, 1440, 5000}) {
      const TRect Page{0, 0, 4000, Height};
      int First = 0, Pages = 0;
      while (First < Length) {
        const int Next = Format(E, Printer, First, Length - 1, Page);
        ASSERT_GT(Next, First) << "page " << Pages << " of height " << Height << " moves on";
        ASSERT_LE(Next, Length);
        // Laid out alone, the page's range fits whole and is drawn whole.
        EXPECT_EQ(Format(E, Printer, First, Next - 1, Page), Next);
        Fresh.Document().ClearFormatCache();
        EXPECT_EQ(Format(Fresh, Printer, First, Length - 1, Page), Next) << "page " << Pages << " from " << First;
        First = Next;
        ++Pages;
      }
      EXPECT_EQ(First, Length);
      EXPECT_GT(Pages, 1);
    }
  }
}

// Drawn on the printer (600 dpi) and on the screen (96 dpi) a range lands at
// the same place of the page: lines at the same twips, text in its formats.
TEST(RichTextLayoutTest, DrawsTheSameOnPrinterAndScreen) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(Mono) +
                       "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}"
                       "aaaa {\\cf1\\highlight2 bbbb} cccc\\par\\qr dd}");
  auto Draw = [&](int Ppi) {
    TCallLogDC Dc(Ppi);
    EXPECT_EQ(Format(E, Dc, 0, -1, TRect{720, 1440, 720 + 2400, 1440 + 2000}, true), E.Length());
    return Dc.Calls("");
  };
  const std::vector<std::string> Printer = Draw(600), Screen = Draw(96);
  auto Texts = [](const std::vector<std::string>& Calls) {
    std::vector<std::string> Out;
    for (const std::string& C : Calls)
      if (C.rfind("ExtTextOut", 0) == 0) Out.push_back(C.substr(C.find('"')));
    return Out;
  };
  // Runs of one format each, the second line right-aligned.
  const std::vector<std::string> Want = {"\"aaaa \")", "\"bbbb\")", "\" cccc\")", "\"dd\")"};
  EXPECT_EQ(Texts(Printer), Want);
  EXPECT_EQ(Texts(Screen), Want);
  // Positions: the first run starts at the rectangle's left (720 twips = half an inch),
  // the right-aligned "dd" ends at its right edge; the same on both devices.
  auto Origin = [](const std::vector<std::string>& Calls, int Index) {
    int N = 0;
    for (const std::string& C : Calls)
      if (C.rfind("ExtTextOut", 0) == 0 && N++ == Index) {
        int X = 0, Y = 0;
        sscanf(C.c_str(), "ExtTextOut(%d,%d", &X, &Y);
        return std::pair<int, int>{X, Y};
      }
    return std::pair<int, int>{-1, -1};
  };
  EXPECT_EQ(Origin(Printer, 0).first, 300);
  EXPECT_EQ(Origin(Screen, 0).first, 48);
  EXPECT_EQ(Origin(Printer, 3).first, 300 + 1000 - 100);  // 2400 twips wide, "dd" 240 twips
  EXPECT_EQ(Origin(Screen, 3).first, 48 + 160 - 16);
  for (int I = 0; I < 4; ++I)
    EXPECT_NEAR(Origin(Screen, I).second * 600.0 / 96, Origin(Printer, I).second, 600.0 / 96) << I;
  // The highlighted run gets its background, and the coloured run its colour.
  bool Filled = false, Blue = false;
  for (const std::string& C : Printer) Filled |= C == "FillRect(550,600,750,695,0xFFFF)";  // the line's box
  for (const std::string& C : Printer) Blue |= C == "SetTextColor(0xFF0000)";
  EXPECT_TRUE(Filled) << ::testing::PrintToString(Printer);
  EXPECT_TRUE(Blue);
}

// Each kind of tab stop places what follows the tab (up to the next tab): a left stop starts it at
// the stop, a right stop ends it there, a centre stop centres it there, a decimal stop puts the
// decimal separator there (without one, it ends there). What does not fit before the stop starts at
// the tab. Courier New 10: 120 twips a character; at 1440 dpi a pixel is a twip.
TEST(RichTextLayoutTest, TabStopsOfEveryKindPlaceTheTextAfterThem) {
  REQUIRE_METRIC_FONTS();
  TFormatSettingsScope Brazil(BrazilianFormatSettings());
  struct TCase {
    const char* Stop;
    const char* After;
    int Left;  // where the text after the tab starts, twips
  } Cases[] = {
      {"\\tx2400", "abc", 2400},
      {"\\tqr\\tx2400", "abc", 2400 - 360},
      {"\\tqc\\tx2400", "abc", 2400 - 180},
      {"\\tqdec\\tx2400", "12,50", 2400 - 240},
      {"\\tqdec\\tx2400", "1250", 2400 - 480},
      {"\\tqr\\tx480", "abcdef", 240},  // wider than the room before the stop: starts at the tab
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Stop) + " " + C.After);
    TRichEdit E = Loaded(std::string(Mono) + C.Stop + " xy\\tab " + C.After + "\\tab z}");
    TCallLogDC Dc(1440);
    Format(E, Dc, 0, -1, TRect{0, 0, 9000, 2000}, true);
    std::vector<int> Xs;
    for (const std::string& Call : Dc.Calls(""))
      if (Call.rfind("ExtTextOut", 0) == 0) {
        int X = 0, Y = 0;
        sscanf(Call.c_str(), "ExtTextOut(%d,%d", &X, &Y);
        Xs.push_back(X);
      }
    ASSERT_EQ(3u, Xs.size());
    EXPECT_EQ(0, Xs[0]);
    EXPECT_EQ(C.Left, Xs[1]);
    // The second tab goes on to the next default stop (every 720 twips).
    const int EndOfText = C.Left + 120 * static_cast<int>(std::string(C.After).size());
    EXPECT_EQ((EndOfText / 720 + 1) * 720, Xs[2]);
  }
  // Text that a stop near the line's end (or past it) would place past the end ends there, inside
  // the page (LibreOffice centres it past the margin).
  const TCase Near[] = {
      {"\\tqc\\tx8800", "abcdef", 9000 - 720},
      {"\\tqr\\tx9500", "abc", 9000 - 360},
      {"\\tqdec\\tx8900", "1,2345", 9000 - 720},
  };
  for (const TCase& C : Near) {
    SCOPED_TRACE(std::string(C.Stop) + " " + C.After);
    TRichEdit E = Loaded(std::string(Mono) + C.Stop + " xy\\tab " + C.After + "}");
    TCallLogDC Dc(1440);
    Format(E, Dc, 0, -1, TRect{0, 0, 9000, 2000}, true);
    const std::vector<std::string> Calls = Dc.Calls("ExtTextOut(");
    ASSERT_EQ(2u, Calls.size());
    EXPECT_EQ(C.Left, std::atoi(Calls[1].c_str() + 11));
  }
}

// One paragraph of 65,000 Hebrew characters, a run past the shaper's fixed point at the size it is
// shaped at, splits into pages that join, each a part of it, and a page draws its text.
TEST(RichTextLayoutTest, ALongRightToLeftParagraphIsSplitIntoPagesAndDrawn) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  const std::u16string Text = HebrewWords(65000, 11);
  TRichEdit E = Loaded(U8(Text));
  ASSERT_EQ(E.Length(), 65000);
  TCallLogDC Printer(600);
  const TRect Page{0, 0, 9000, 13000};
  std::vector<std::pair<int, int>> Pages;
  for (int First = 0; First < E.Length();) {
    const int Next = Format(E, Printer, First, E.Length() - 1, Page);
    ASSERT_GT(Next, First);
    ASSERT_LT(Next - First, 10000) << "page " << Pages.size() << " claims the rest of the paragraph";
    Pages.emplace_back(First, Next - 1);
    First = Next;
  }
  EXPECT_GT(Pages.size(), 10u);
  for (const auto& [First, Last] : {Pages.front(), Pages[Pages.size() / 2]}) {
    QImage Img(600, 870, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
      TQtPainterDC Dc(&Img, 96, 96);
      EXPECT_EQ(Format(E, Dc, First, Last, Page, true), Last + 1);
    }
    int Ink = 0;
    for (int Y = 0; Y < Img.height(); ++Y)
      for (int X = 0; X < Img.width(); ++X) Ink += Img.pixel(X, Y) != qRgb(255, 255, 255);
    EXPECT_GT(Ink, 20000) << "page from " << First;
  }
}

// A few pixels of a range drawn into an image: glyph ink inside the line, the
// highlighted run's background, nothing below the range.
TEST(RichTextLayoutTest, DrawnIntoAnImage) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(Mono) +
                       "{\\colortbl ;\\red255\\green0\\blue0;}\\fs40 {\\highlight1 ab}WWWW\\par next}");
  QImage Img(200, 100, QImage::Format_RGB32);
  Img.fill(Qt::white);
  {
    TQtPainterDC Dc(&Img, 96, 96);
    // One line's height only: "next" stays out.
    TCallLogDC Measure(96);
    int Used = 0;
    Format(E, Measure, 0, 5, TRect{0, 0, 3000, 3000}, false, &Used);
    EXPECT_EQ(Format(E, Dc, 0, -1, TRect{150, 150, 3000, 150 + Used}, true), 7);
  }
  // Two characters of 20 points from 10 px: 0.6 * 20 pt * 2 = 24 pt = 32 px wide, red behind them.
  EXPECT_EQ(Img.pixel(12, 14), qRgb(255, 0, 0));
  EXPECT_EQ(Img.pixel(40, 14), qRgb(255, 0, 0));
  EXPECT_NE(Img.pixel(45, 25), qRgb(255, 0, 0)) << "the highlight ends with its run";
  int Ink = 0;
  for (int X = 44; X < 100; ++X)
    for (int Y = 10; Y < 40; ++Y) Ink += qGray(Img.pixel(X, Y)) < 100;
  EXPECT_GT(Ink, 50) << "the W's are drawn";
  for (int X = 0; X < 200; ++X) EXPECT_EQ(Img.pixel(X, 60), qRgb(255, 255, 255)) << X;
}

namespace {
// A PNG of W x H pixels, its left half red and its right half blue, as hex for \pict.
std::string PngHex(int W, int H) {
  QImage Img(W, H, QImage::Format_RGB32);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) Img.setPixel(X, Y, X < W / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Img.save(&Buffer, "PNG");
  return Bytes.toHex().toStdString();
}

// A placeable WMF of 32767 x 32767 units at one unit an inch, with no records.
constexpr const char* PlaceableWmfOfOneUnitAnInch =
    "d7cdc69a000000000000ff7fff7f0100000000000000"
    "0100090000030c000000000003000000000003000000"
    "0000";
// An EMF header whose frame runs from the least to the largest 32-bit value.
constexpr const char* EmfOfTheWholeRange =
    "0100000058000000000000000000000064000000640000000000008000000080ffffff7fffffff7f"
    "20454d46000001005800000001000000010000000000000000000000000000008007000038040000fc0100001e010000";

const TRichPicture* OnlyPicture(const TRichEdit& E) {
  const TRichTextDocument& D = E.Document();
  const std::u16string Text = D.Text();
  const size_t At = Text.find(RichObjectChar);
  if (At == std::u16string::npos) return nullptr;
  return D.PictureOf(D.CharFormat(static_cast<int>(At), 1));
}
}  // namespace

// Pictures as word processors write them: a PNG in its place, sized by its goal, scale and crops;
// the word processor's own picture ("\*\shppict") read and the copy for older readers skipped; a
// picture of a kind not drawn, or whose data is damaged, leaves nothing.
TEST(RichTextLayoutTest, PicturesAreReadWithTheirSizes) {
  const std::string Png = PngHex(8, 4);
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::string Text;  // the object character as "#"
    int Width, Height;  // twips; 0: no picture
  } Cases[] = {
      {"goal size", "{\\pict\\pngblip\\picw8\\pich4\\picwgoal1440\\pichgoal720 " + Png + "}", "a#b", 1440, 720},
      {"own size at 96 per inch", "{\\pict\\pngblip " + Png + "}", "a#b", 120, 60},
      {"scaled", "{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex50\\picscaley200 " + Png + "}", "a#b", 720,
       1440},
      {"cropped", "{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\piccropr720\\piccropt360 " + Png + "}", "a#b", 720,
       360},
      {"shape picture and its fallback",
       "{\\*\\shppict{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Png + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}",
       "a#b", 1440, 720},
      {"a kind not drawn", "{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 0102ff}", "ab", 0, 0},
      {"damaged data", "{\\pict\\pngblip\\picwgoal1440\\pichgoal720 89504e470d0a}", "ab", 0, 0},
      {"binary data", "{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\bin" + std::to_string(Png.size() / 2) + " " +
                          QByteArray::fromHex(QByteArray::fromStdString(Png)).toStdString() + "}",
       "a#b", 1440, 720},
      // Sizes at the ends of what the reader takes, or headers claiming any size: the picture is
      // as wide and high as a line may be.
      {"largest goal, crops and scale",
       "{\\pict\\pngblip\\picwgoal1000000\\pichgoal1000000\\piccropl-1000000\\piccropr-1000000\\piccropt-1000000"
       "\\piccropb-1000000\\picscalex10000\\picscaley10000 " + Png + "}",
       "a#b", MaxIndentTwips, MaxIndentTwips},
      {"a WMF of one unit an inch", "{\\pict\\wmetafile8 " + std::string(PlaceableWmfOfOneUnitAnInch) + "}", "a#b",
       MaxIndentTwips, MaxIndentTwips},
      {"an EMF framed over the whole range", "{\\pict\\emfblip " + std::string(EmfOfTheWholeRange) + "}", "a#b",
       MaxIndentTwips, MaxIndentTwips},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(Mono) + "a" + C.Rtf + "b}");
    std::string Text = U8(E.Text());
    for (size_t At; (At = Text.find("\xEF\xBF\xBC")) != std::string::npos;) Text.replace(At, 3, "#");
    EXPECT_EQ(Text, C.Text);
    const TRichPicture* P = OnlyPicture(E);
    ASSERT_EQ(P != nullptr, C.Width > 0);
    if (!P) continue;
    EXPECT_EQ(P->Width, C.Width);
    EXPECT_EQ(P->Height, C.Height);
    // Written and read again, the picture is the same.
    TRichEdit Again = Loaded(E.SaveToBytes());
    const TRichPicture* Q = OnlyPicture(Again);
    ASSERT_NE(Q, nullptr);
    EXPECT_EQ(Q->Data, P->Data);
    EXPECT_EQ(std::tie(Q->Width, Q->Height), std::tie(P->Width, P->Height));
  }
}

// A picture drawn in its line: it takes its width, stands on the baseline and makes the line as
// tall as itself; a crop cuts its share of the image off (the blue half here).
TEST(RichTextLayoutTest, PicturesAreDrawnInTheirPlace) {
  REQUIRE_METRIC_FONTS();
  const std::string Png = PngHex(8, 4);
  for (bool Cropped : {false, true}) {
    SCOPED_TRACE(Cropped ? "cropped" : "whole");
    // 1440 x 720 twips: 96 x 48 pixels at 96 per inch (48 x 48 with its right half cropped).
    const std::string Crop = Cropped ? "\\piccropr720" : "";
    TRichEdit E = Loaded(std::string(Mono) + "ab{\\pict\\pngblip\\picwgoal1440\\pichgoal720" + Crop + " " + Png +
                         "}WW\\par next}");
    QImage Img(300, 150, QImage::Format_RGB32);
    Img.fill(Qt::white);
    int Used = 0;
    {
      TQtPainterDC Dc(&Img, 96, 96);
      Format(E, Dc, 0, 5, TRect{0, 0, 4000, 4000}, true, &Used);
    }
    // "ab" is 240 twips (16 px); the picture from x 16, its bottom on the baseline.
    const int Right = Cropped ? 16 + 48 : 16 + 96;
    EXPECT_EQ(Img.pixel(18, 10), qRgb(255, 0, 0));
    EXPECT_EQ(Img.pixel(Right - 3, 10), Cropped ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    EXPECT_EQ(Img.pixel(Right - 3, 40), Cropped ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    // The W's after it.
    int Ink = 0;
    for (int X = Right + 1; X < Right + 20; ++X)
      for (int Y = 30; Y < 50; ++Y) Ink += qGray(Img.pixel(X, Y)) < 100 && qRed(Img.pixel(X, Y)) < 100;
    EXPECT_GT(Ink, 10) << "the text after the picture";
    // The line is the picture's height and the font's descent.
    EXPECT_GE(Used, 720);
    EXPECT_LT(Used, 720 + 120);
  }
}

// A metafile whose header passes for one but does not play (its header record claims more bytes
// than the picture has) is left out, and the text after it is drawn; drawing it raised out of the
// layout and ended the program.
TEST(RichTextLayoutTest, AMetafileThatDoesNotPlayIsLeftOut) {
  std::string Claims89 = EmfOfTheWholeRange;
  Claims89.replace(8, 2, "59");
  TRichEdit E = Loaded(std::string(Mono) + "a{\\pict\\emfblip\\picwgoal300\\pichgoal300 " + Claims89 + "}b}");
  ASSERT_NE(OnlyPicture(E), nullptr);
  QImage Img(300, 150, QImage::Format_RGB32);
  Img.fill(Qt::white);
  TQtPainterDC Dc(&Img, 96, 96);
  int Next = 0;
  EXPECT_NO_THROW(Next = Format(E, Dc, 0, 2, TRect{0, 0, 4000, 4000}, true));
  EXPECT_EQ(Next, 3);
}

// A letter a word processor wrote (made here as a web page with a heading, a logo, a numbered list
// and a table with borders and a shaded cell, saved as RTF by LibreOffice) prints as that word
// processor draws the same RTF: the logo in its place at its size, and each word where it puts it,
// within a point and a half of its place from the word before.
TEST(RichTextLayoutTest, AWordProcessorsLetterPrintsAsItDrawsIt) {
  REQUIRE_METRIC_FONTS();
  ASSERT_EQ(std::system("command -v soffice >/dev/null 2>&1"), 0) << "LibreOffice is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  const std::string Base64 = QByteArray::fromHex(QByteArray::fromStdString(PngHex(8, 4))).toBase64().toStdString();
  std::ofstream(Dir / "letter.html")
      << "<html><body><h1>Invoice</h1><p>Before the logo</p><p><img src=\"data:image/png;base64," << Base64
      << "\" width=\"96\" height=\"48\"></p><p>After the logo</p><ol><li>First item</li><li>Second item</li></ol>"
         "<table border=\"1\" cellpadding=\"4\"><tr><td>Apples</td><td>Pears</td></tr>"
         "<tr><td>Plums</td><td style=\"background:#ff0000\">Grapes</td></tr></table><p>Closing words</p>"
         "</body></html>";
  RunOffice(Dir, "--infilter='HTML (StarWriter)' --convert-to rtf letter.html");
  RunOffice(Dir, "--convert-to pdf letter.rtf");
  std::ifstream In(Dir / "letter.rtf", std::ios::binary);
  const std::string Rtf((std::istreambuf_iterator<char>(In)), {});
  ASSERT_FALSE(Rtf.empty()) << "LibreOffice wrote no RTF";
  // LibreOffice's drawing: the words' boxes in points, and its pictures.
  const std::string Boxes = RunCommand("pdftotext -bbox '" + (Dir / "letter.pdf").string() + "' -");
  auto OfficeAt = [&](const std::string& Word) {
    const size_t At = Boxes.find(">" + Word + "</word>");
    const size_t X = Boxes.rfind("xMin=\"", At), Y = Boxes.rfind("yMin=\"", At);
    if (At == std::string::npos || X == std::string::npos || Y == std::string::npos) return std::pair(-1.0, -1.0);
    return std::pair(std::atof(Boxes.c_str() + X + 6) * 20, std::atof(Boxes.c_str() + Y + 6) * 20);  // twips
  };
  EXPECT_NE(RunCommand("pdfimages -list '" + (Dir / "letter.pdf").string() + "'").find(" image "), std::string::npos);

  TRichEdit E = Loaded(Rtf);
  const TRichPicture* Logo = OnlyPicture(E);
  ASSERT_NE(Logo, nullptr);
  EXPECT_EQ(Logo->Width, 1440);
  EXPECT_EQ(Logo->Height, 720);
  TCallLogDC Dc(1440);  // pixels are twips
  Format(E, Dc, 0, -1, TRect{0, 0, 9638, 20000}, true);
  // Each word's left edge and baseline, by the first word of each drawn piece.
  std::map<std::string, std::pair<int, int>> Ours;
  for (const std::string& Call : Dc.Calls("ExtTextOut(")) {
    const size_t Quote = Call.find('"');
    std::string Text = Call.substr(Quote + 1, Call.rfind('"') - Quote - 1);
    while (!Text.empty() && Text[0] == ' ') Text.erase(0, 1);
    Ours.emplace(Text.substr(0, Text.find_first_of(" \t")),
                 std::pair(std::atoi(Call.c_str() + 11), std::atoi(Call.c_str() + Call.find(',') + 1)));
  }
  EXPECT_EQ(Dc.Calls("StretchDIBits(").size(), 1u);
  // The heading, larger, is checked across only; the words after it go down the page.
  ASSERT_TRUE(Ours.contains("Invoice") && Ours.contains("Before"));
  EXPECT_NEAR(Ours["Invoice"].first - Ours["Before"].first, OfficeAt("Invoice").first - OfficeAt("Before").first, 30);
  EXPECT_LT(Ours["Invoice"].second, Ours["Before"].second);
  const std::vector<std::string> Words = {"Before", "After", "First", "Second", "Apples",
                                          "Pears",  "Plums", "Grapes", "Closing"};
  for (size_t I = 1; I < Words.size(); ++I) {
    SCOPED_TRACE(Words[I - 1] + " to " + Words[I]);
    ASSERT_TRUE(Ours.contains(Words[I]) && Ours.contains(Words[I - 1])) << ::testing::PrintToString(Dc.Log);
    const auto [OX0, OY0] = OfficeAt(Words[I - 1]);
    const auto [OX1, OY1] = OfficeAt(Words[I]);
    ASSERT_GE(OX1, 0) << Boxes;
    // Words of one font at one size: their tops lie as far apart as their baselines.
    EXPECT_NEAR(Ours[Words[I]].second - Ours[Words[I - 1]].second, OY1 - OY0, 30);
    EXPECT_NEAR(Ours[Words[I]].first - Ours[Words[I - 1]].first, OX1 - OX0, 30);
  }
  // The table's rows are rows, its second cell shaded.
  TLock Lock(RichTextLock());
  int Rows = 0;
  for (const TRichTextDocument::TParagraph& P : E.Document().Paragraphs()) Rows += !P.Format().Cells.empty();
  EXPECT_EQ(Rows, 2);
}

// Superscript and subscript at two thirds of the size, raised by a third or lowered by a sixth of
// it; \up and \dn shift by half-points; small capitals draw lower-case letters as capitals at four
// fifths of the size; \expndtw widens each character. What is drawn, at 1440 pixels an inch (twips):
// each call's font height and baseline.
TEST(RichTextLayoutTest, RaisedLoweredAndSmallCapitalText) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(Mono) + "\\fs24 x{\\super 2}H{\\sub 3}O{\\up8 u}{\\dn4 d}{\\scaps Ab}{\\expndtw60 ww}y}");
  TCallLogDC Dc(1440);
  Format(E, Dc, 0, -1, TRect{0, 0, 20000, 20000}, true);
  struct TDrawn {
    int Height, X, Y;
  };
  std::map<std::string, TDrawn> Drawn;  // by text
  int Height = 0;
  for (const std::string& Call : Dc.Log) {
    if (Call.rfind("SelectFont(", 0) == 0) Height = std::atoi(Call.c_str() + Call.find(',') + 1);
    if (Call.rfind("ExtTextOut(", 0) != 0) continue;
    const size_t Quote = Call.find('"');
    const std::string Text = Call.substr(Quote + 1, Call.rfind('"') - Quote - 1);
    Drawn[Text] = {Height, std::atoi(Call.c_str() + 11), std::atoi(Call.c_str() + Call.find(',') + 1)};
  }
  ASSERT_TRUE(Drawn.contains("x")) << ::testing::PrintToString(Dc.Log);
  const int Base = Drawn["x"].Y;
  struct TCase {
    const char* Text;
    int Height, Up;  // twips
  } Cases[] = {{"x", -240, 0}, {"2", -160, 80}, {"H", -240, 0}, {"3", -160, -40}, {"O", -240, 0}, {"u", -240, 80}, {"d", -240, -40},
               {"A", -240, 0}, {"B", -192, 0}, {"y", -240, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    ASSERT_TRUE(Drawn.contains(C.Text));
    EXPECT_EQ(Drawn[C.Text].Height, C.Height);
    EXPECT_EQ(Base - Drawn[C.Text].Y, C.Up);
  }
  // Courier is 0.6 em: "ww" at 12 points with 60 twips more each ends 2 * (144 + 60) after it starts.
  EXPECT_EQ(Drawn["y"].X - Drawn["ww"].X, 2 * (144 + 60));
}

namespace {
// Two rows of two cells, 1 and 2 inches wide, 90 twips of gap: the first row's top borders of 20
// twips, its first cell shaded red, its second cell's text right-aligned; the second row plain.
const std::string TableRtf = std::string(Mono) +
                             "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                             "\\trowd\\trgaph90\\trleft0\\clbrdrt\\brdrs\\brdrw20\\brdrcf2\\clcbpat1\\cellx1440"
                             "\\clbrdrt\\brdrs\\brdrw20\\brdrcf2\\cellx4320"
                             "\\pard\\intbl A1\\cell\\qr B1\\cell\\row"
                             "\\trowd\\trgaph90\\cellx1440\\cellx4320\\pard\\intbl A2 more words in it\\cell B2\\cell\\row"
                             "\\pard after}";
}  // namespace

// A table row is one paragraph whose cells end with a cell mark, its definition the paragraph's:
// the cells' right edges, borders, shading and the alignment of each cell's text. Written and
// read again, it is the same.
TEST(RichTextLayoutTest, TablesAreReadWithTheirCells) {
  TRichEdit E = Loaded(TableRtf);
  EXPECT_EQ(U8(E.Text()), "A1\aB1\a\rA2 more words in it\aB2\a\rafter");
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    const TRichParaFormat Row = E.Document().ParaFormat(0);
    ASSERT_EQ(Row.Cells.size(), 2u);
    EXPECT_EQ(Row.CellGap, 90);
    EXPECT_EQ(Row.Cells[0].Right, 1440);
    EXPECT_EQ(Row.Cells[1].Right, 4320);
    EXPECT_TRUE(Row.Cells[0].Shaded);
    EXPECT_EQ(Row.Cells[0].Shade, 0x0000FFu);
    EXPECT_FALSE(Row.Cells[1].Shaded);
    EXPECT_EQ(Row.Cells[0].Top, (TRichBorder{20, 0xFF0000}));
    EXPECT_EQ(Row.Cells[0].Bottom.Width, 0);
    EXPECT_EQ(Row.Cells[1].Alignment, TParaAlignment::Right);
    EXPECT_EQ(E.Document().ParaFormat(3).Cells.size(), 2u);
    EXPECT_TRUE(E.Document().ParaFormat(E.Length() - 1).Cells.empty());
    E.LoadFromBytes(E.SaveToBytes());
  }
  // Without a row definition, cells stay tabs.
  EXPECT_EQ(U8(Loaded(std::string(Mono) + "\\pard\\intbl a\\cell b\\cell\\row c}").Text()), "a\tb\t\rc");
}

// Cells side by side in their columns, each as tall as the tallest cell of the row; shading behind,
// borders over; a row that does not fit goes whole to the next rectangle. As word processors lay
// them out, the cells' edges lie the gap (90 twips, 6 px) left of the positions given, so that the
// first cell's text starts at the row's left edge.
TEST(RichTextLayoutTest, TableRowsAreLaidOutInTheirCells) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(TableRtf);
  QImage Img(400, 200, QImage::Format_RGB32);
  Img.fill(Qt::white);
  int Used = 0;
  {
    TQtPainterDC Dc(&Img, 96, 96);
    Format(E, Dc, 0, -1, TRect{0, 0, 4320, 4000}, true, &Used);
  }
  // The first cell (-6-90 px) is red, but for its blue top border (20 twips: the first 1-2 rows).
  EXPECT_EQ(Img.pixel(50, 0), qRgb(0, 0, 255));
  EXPECT_EQ(Img.pixel(88, 10), qRgb(255, 0, 0));
  EXPECT_EQ(Img.pixel(2, 10), qRgb(255, 0, 0));
  EXPECT_EQ(Img.pixel(100, 10), qRgb(255, 255, 255)) << "the second cell is not shaded";
  EXPECT_EQ(Img.pixel(250, 0), qRgb(0, 0, 255)) << "its top border";
  auto InkIn = [&](int X0, int X1, int Y0, int Y1) {
    int N = 0;
    for (int X = X0; X < X1; ++X)
      for (int Y = Y0; Y < Y1; ++Y) N += qGray(Img.pixel(X, Y)) < 100 && qRed(Img.pixel(X, Y)) < 100;
    return N;
  };
  // "B1" right-aligned: it ends 90 twips (6 px) before the cell's right edge at 282 px.
  EXPECT_GT(InkIn(258, 276, 2, 16), 10);
  EXPECT_EQ(InkIn(277, 300, 2, 16), 0);
  EXPECT_EQ(InkIn(100, 255, 2, 16), 0);
  // The second row's first cell wraps into three lines of 1260 twips, 10.5 characters ("A2 more ",
  // "words in ", "it"): the row is three lines tall, and its second cell's "B2" stands at its top.
  TCallLogDC Log(1440);
  Format(E, Log, 0, -1, TRect{0, 0, 4320, 20000}, true);
  std::map<std::string, std::pair<int, int>> At;  // first word drawn: x, baseline
  for (const std::string& Call : Log.Calls("ExtTextOut(")) {
    const size_t Quote = Call.find('"');
    const std::string Text = Call.substr(Quote + 1, Call.rfind('"') - Quote - 1);
    At[Text.substr(0, Text.find(' '))] = {std::atoi(Call.c_str() + 11), std::atoi(Call.c_str() + Call.find(',') + 1)};
  }
  ASSERT_TRUE(At.contains("A2") && At.contains("it") && At.contains("B2") && At.contains("after"))
      << ::testing::PrintToString(Log.Log);
  const int Line = At["A2"].second - At["A1"].second;
  EXPECT_EQ(At["A1"].first, 0);
  EXPECT_EQ(At["A2"].first, 0);
  EXPECT_EQ(At["B2"].first, 1440);
  EXPECT_EQ(At["B2"].second, At["A2"].second);
  EXPECT_EQ(At["words"].second - At["A2"].second, Line);
  EXPECT_EQ(At["it"].second - At["A2"].second, 2 * Line);
  EXPECT_EQ(At["after"].second - At["it"].second, Line);
  // A rectangle that holds the first row and half of the second: the second goes whole to the next.
  const int SecondRow = static_cast<int>(U16("A1\aB1\a\r").size());
  EXPECT_EQ(Format(E, Log, 0, -1, TRect{0, 0, 4320, 2 * Line}), SecondRow);
  EXPECT_EQ(Format(E, Log, SecondRow, -1, TRect{0, 0, 4320, 4 * Line}), E.Length());
  // A row taller than the whole rectangle is laid out there all the same, so the text goes on.
  EXPECT_GT(Format(E, Log, SecondRow, -1, TRect{0, 0, 4320, Line}), SecondRow);
}

// A WMF picture (as RTF carries it: the metafile without its placeable header), sized by \picw and
// \pich in hundredths of a millimetre, is played in its place.
TEST(RichTextLayoutTest, WmfPicturesAreDrawnInTheirPlace) {
  REQUIRE_METRIC_FONTS();
  TWmfRecorderDC Rec(TSize{1440, 720}, 1440);
  Rec.FillRect(TRect{0, 0, 1440, 720}, TLogBrush{BS_SOLID, 0x0000FF, 0, {}});  // red
  const std::vector<uint8_t> Wmf = Rec.Finish();
  const std::string Hex = QByteArray(reinterpret_cast<const char*>(Wmf.data()) + 22, static_cast<int>(Wmf.size() - 22))
                              .toHex()
                              .toStdString();
  TRichEdit E = Loaded(std::string(Mono) + "ab{\\pict\\wmetafile8\\picw2540\\pich1270 " + Hex + "}WW}");
  const TRichPicture* P = OnlyPicture(E);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(std::tie(P->Width, P->Height), std::make_tuple(1440, 720));
  QImage Img(300, 100, QImage::Format_RGB32);
  Img.fill(Qt::white);
  {
    TQtPainterDC Dc(&Img, 96, 96);
    Format(E, Dc, 0, -1, TRect{0, 0, 4000, 4000}, true);
  }
  // From x 16 ("ab"), 96 x 48 pixels.
  EXPECT_EQ(Img.pixel(18, 2), qRgb(255, 0, 0));
  EXPECT_EQ(Img.pixel(16 + 93, 45), qRgb(255, 0, 0));
  EXPECT_EQ(Img.pixel(16 + 100, 20), qRgb(255, 255, 255));
  // Written and read again, the same picture.
  const TRichEdit Again = Loaded(E.SaveToBytes());
  const TRichPicture* Q = OnlyPicture(Again);
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Q->Data, P->Data);
}

namespace {
// Where each piece of text is drawn at 1440 pixels an inch (twips): left edge and baseline by the
// piece's first word.
std::map<std::string, std::pair<int, int>> DrawnAt(TRichEdit& E, int Width = 9000, int Height = 20000) {
  TCallLogDC Dc(1440);
  Format(E, Dc, 0, -1, TRect{0, 0, Width, Height}, true);
  std::map<std::string, std::pair<int, int>> At;
  for (const std::string& Call : Dc.Calls("ExtTextOut(")) {
    const size_t Quote = Call.find('"');
    std::string Text = Call.substr(Quote + 1, Call.rfind('"') - Quote - 1);
    Text = Text.substr(0, Text.find(' '));
    At.emplace(Text, std::pair(std::atoi(Call.c_str() + 11), std::atoi(Call.c_str() + Call.find(',') + 1)));
  }
  return At;
}

// Lays E out in rectangles like Rc, each from where the one before stopped: where the last stopped.
int PagedThrough(TRichEdit& E, TDeviceContext& Dc, const TRect& Rc) {
  int First = 0;
  for (int Pages = 0; First < E.Length() && Pages < 1000; ++Pages) {
    const int Next = Format(E, Dc, First, -1, Rc, true);
    if (Next <= First) {
      ADD_FAILURE() << "a rectangle took nothing at " << First;
      break;
    }
    First = Next;
  }
  return First;
}
}  // namespace

// Tables and lists as pandoc writes them (every cell's text a paragraph of its own, the list number
// as text before a tab to the hanging indent), as LibreOffice lays them out: the cells' text from
// the row's left edge, a right-aligned column's text to its cell's right edge less the gap on both
// sides, each cell's closing paragraph mark an empty line; the item's text at the hanging indent.
TEST(RichTextLayoutTest, APandocTableAndListAsWordProcessorsLayThemOut) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fmodern Courier New;}{\\f1 \\fmodern Courier;}}\n"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n\\widowctrl\\hyphauto\n\n"
      "{\\pard \\ql \\f0 \\sa180 \\li0 \\fi0 Before\\par}\n"
      "{\n\\trowd \\trgaph120\n\\clbrdrb\\brdrs\\cellx2880\\clbrdrb\\brdrs\\cellx5760\n\\trkeep\\intbl\n{\n"
      "{\\intbl {\\pard\\intbl \\ql \\f0 \\sa0 \\li0 \\fi0 Item\\par}\n\\cell}\n"
      "{\\intbl {\\pard\\intbl \\qr \\f0 \\sa0 \\li0 \\fi0 Qty\\par}\n\\cell}\n}\n\\intbl\\row}\n"
      "{\n\\trowd \\trgaph120\n\\cellx2880\\cellx5760\n\\trkeep\\intbl\n{\n"
      "{\\intbl {\\pard\\intbl \\ql \\f0 \\sa0 \\li0 \\fi0 Apples\\par}\n\\cell}\n"
      "{\\intbl {\\pard\\intbl \\qc \\f0 \\sa0 \\li0 \\fi0 12\\par}\n\\cell}\n}\n\\intbl\\row}\n"
      "{\\pard \\ql \\f0 \\sa0 \\li360 \\fi-360 1.\\tx360\\tab One\\par}\n"
      "{\\pard \\ql \\f0 \\sa180 \\li720 \\fi-720 10.\\tab Ten\\par}\n}\n");
  const TRichParaFormat Row = E.Document().ParaFormat(static_cast<int>(U16("Before\r").size()));
  ASSERT_EQ(Row.Cells.size(), 2u);
  EXPECT_EQ(Row.Cells[0].Alignment, TParaAlignment::Left);
  EXPECT_EQ(Row.Cells[1].Alignment, TParaAlignment::Right);
  auto At = DrawnAt(E);
  for (const char* Word : {"Before", "Item", "Qty", "Apples", "12", "1.", "One", "10.", "Ten"})
    ASSERT_TRUE(At.contains(Word)) << Word;
  // Courier New at RTF's 12 points: 144 twips a character.
  const int Line = At["Item"].second - At["Before"].second - 180;
  EXPECT_EQ(At["Item"].first, 0);
  EXPECT_EQ(At["Qty"].first, 5760 - 2 * 120 - 3 * 144);
  EXPECT_EQ(At["Apples"].first, 0);
  EXPECT_EQ(At["12"].first, 2880 + (2880 - 2 * 120 - 2 * 144) / 2);
  EXPECT_EQ(At["Apples"].second - At["Item"].second, 2 * Line + 15) << "two lines and the bottom border";
  EXPECT_EQ(At["1."].first, 0);
  EXPECT_EQ(At["One"].first, 360);
  EXPECT_EQ(At["Ten"].first, 720) << "the hanging indent, not the next default stop (1440)";
}

// As LibreOffice and Word write them: a list number in \listtext after \plain takes the paragraph's
// font and size, its text at the hanging indent (before the default stop at 709); cell padding with
// \clpadt the left and \clpadl the top padding; a row pulled left by \trleft keeps its first cell's
// text inside the rectangle; a paragraph's bottom border below its text, the border's space between,
// and paragraphs of the same borders in one box (positions as LibreOffice lays the same RTF out).
TEST(RichTextLayoutTest, LibreOfficeAndWordListsTablesAndBorders) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(
      "{\\rtf1\\ansi\\deff0\\adeflang1025{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
      "{\\f1\\froman\\fprq2\\fcharset2 Symbol;}{\\f2\\fmodern\\fprq1\\fcharset0 Courier New;}}\n"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0"
      "{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\deftab709\n"
      "{\\listtext\\pard\\plain 1.\\tab}\\ilvl0\\ls1 \\li720\\ri0\\lin720\\rin0\\fi-360\\f2\\fs20 First\\par\n"
      "{\\listtext\\pard\\plain\\f1\\fs20 \\'b7\\tab}\\ilvl0\\ls1 \\li720\\fi-360\\f2\\fs20 Dot\\par\n"
      "\\trowd\\trql\\ltrrow\\trpaddft3\\trpaddt0\\trpaddfl3\\trpaddl0\\trpaddfb3\\trpaddb0\\trpaddfr3\\trpaddr0"
      "\\clpadfl3\\clpadl0\\clpadft3\\clpadt108\\clpadfb3\\clpadb0\\clpadfr3\\clpadr108\\cellx2880"
      "\\clpadfl3\\clpadl0\\clpadft3\\clpadt108\\clpadfb3\\clpadb0\\clpadfr3\\clpadr108\\cellx5760"
      "\\pard\\plain\\intbl\\f2\\fs20 Produto\\cell\\qr Qtd\\cell\\row\n"
      "\\trowd\\trgaph108\\trleft-108\\cellx2880\\cellx5760\\pard\\intbl\\f2\\fs20 Word\\cell Cell\\cell\\row\n"
      "\\pard\\plain\\f2\\fs20\\brdrb\\brdrs\\brdrw30\\brsp40 Heading\\par\n"
      "\\pard\\plain\\f2\\fs20 Body\\par\n"
      "\\pard\\plain\\f2\\fs20\\box\\brdrs\\brdrw30\\brsp40 Boxa\\par\\box\\brdrs\\brdrw30\\brsp40 Boxb\\par\\pard End}");
  E.Select(0, 1);
  EXPECT_EQ(E.SelAttributes().FaceName, "Courier New") << "the paragraph's font";
  EXPECT_EQ(E.SelAttributes().Size, 200);
  const int DotAt = static_cast<int>(U16("1.\tFirst\r").size());
  EXPECT_EQ(U8(E.Document().TextRange(DotAt, 1)), "\xE2\x80\xA2");
  E.Select(DotAt, 1);
  EXPECT_EQ(E.SelAttributes().FaceName, "Symbol") << "a font the number's group names stays";
  TCallLogDC Dc(1440);
  Format(E, Dc, 0, -1, TRect{0, 0, 9000, 20000}, true);
  auto At = DrawnAt(E);
  for (const char* Word : {"1.", "First", "Dot", "Produto", "Qtd", "Word", "Cell", "Heading", "Body"})
    ASSERT_TRUE(At.contains(Word)) << Word;
  EXPECT_EQ(At["1."].first, 360);
  EXPECT_EQ(At["First"].first, 720);
  EXPECT_EQ(At["Dot"].first, 720);
  const int Line = At["Dot"].second - At["First"].second;
  EXPECT_EQ(At["Produto"].first, 108);
  EXPECT_EQ(At["Produto"].second - At["Dot"].second, Line) << "no top padding";
  EXPECT_EQ(At["Qtd"].first, 5760 - 108 - 3 * 120);
  EXPECT_EQ(At["Word"].first, 0);
  EXPECT_EQ(At["Cell"].first, 2880);
  EXPECT_EQ(At["Body"].second - At["Heading"].second, Line + 40 + 30);
  // Two paragraphs in one box: its sides and space before the text, one border above and one below.
  ASSERT_TRUE(At.contains("Boxa") && At.contains("Boxb") && At.contains("End"));
  EXPECT_EQ(At["Boxa"].first, 70);
  EXPECT_EQ(At["Boxa"].second - At["Body"].second, Line + 70);
  EXPECT_EQ(At["Boxb"].second - At["Boxa"].second, Line);
  EXPECT_EQ(At["End"].second - At["Boxb"].second, Line + 70);
  // The border: 30 twips, 40 below the heading's line, across the paragraph.
  bool Rule = false;
  for (const std::string& Call : Dc.Calls("FillRect(")) {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    sscanf(Call.c_str(), "FillRect(%d,%d,%d,%d", &X0, &Y0, &X1, &Y1);
    Rule |= X0 == 0 && X1 == 9000 && Y1 - Y0 == 30 && Y0 > At["Heading"].second && Y1 < At["Body"].second - 100;
  }
  EXPECT_TRUE(Rule) << ::testing::PrintToString(Dc.Calls("FillRect("));
  // Written and read again, every piece is drawn where it was.
  TRichEdit Again = Loaded(E.SaveToBytes());
  EXPECT_EQ(DrawnAt(Again), At);
}

// Page breaks as Word (\page inside and between paragraphs), LibreOffice (\pagebb) and sections
// (\sect; \sbknone goes on) write them: a layout stops before the paragraph after the break, unless
// that paragraph is the first thing in the rectangle; the break is kept when written again.
TEST(RichTextLayoutTest, PageBreaksStartTheNextRectangle) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(Mono) +
                       "one\\page two\\par\\page\\par three\\par{\\pard\\pagebb four\\par}"
                       "\\sect\\sectd\\sbknone five\\par\\sect\\sectd six\\par\\pard\\pagebb0 seven}");
  ASSERT_EQ(U8(E.Text()), "one\rtwo\r\rthree\rfour\rfive\rsix\rseven");
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    TCallLogDC Dc(1440);
    std::vector<std::string> Pages;
    for (int First = 0; First < E.Length();) {
      const int Next = Format(E, Dc, First, -1, TRect{0, 0, 9000, 20000});
      ASSERT_GT(Next, First);
      Pages.push_back(U8(E.Document().TextRange(First, Next - First)));
      First = Next;
    }
    EXPECT_EQ(Pages, (std::vector<std::string>{"one\r", "two\r", "\rthree\r", "four\rfive\r", "six\rseven"}));
    E.LoadFromBytes(E.SaveToBytes());
  }
}

// Pictures word processors anchor in shapes and objects: LibreOffice's letterhead logo (a \shp whose
// "pib" is the picture, at \shpleft from the column and \shptop from its paragraph) takes no room in
// the text and is drawn at its place, its size the shape's; Word's, from the page (less the margins,
// and kept inside the rectangle);
// one the text goes above and below (\shpwr1) stands in its line; an embedded object's \result
// picture and a \dibitmap picture in their places; a shape with no picture (a text box) has its
// words after its paragraph. Written again, each reads back the same.
TEST(RichTextLayoutTest, PicturesInShapesObjectsAndBitmapsAreDrawn) {
  REQUIRE_METRIC_FONTS();
  const std::string Png = PngHex(8, 4);
  // A bottom-up 24-bit bitmap of 2 x 2 pixels: blue and green below, red and white above.
  const std::string Dib = "28000000020000000200000001001800000000001000000000000000000000000000000000000000"
                          "ff000000ff000000" "0000ffffffff0000";
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::string Text;  // the object character as "#"
    bool Floating;
    int Width, Height, X, Y;  // twips: size and where drawn (Y from the rectangle's top)
    bool Below = false;       // the text goes on below it
  } Cases[] = {
      {"LibreOffice's logo",
       "{\\shp{\\*\\shpinst\\shpwr2\\shpwrk3\\shpbypara\\shpbyignore\\shptop0\\shpbottom720\\shpbxcolumn"
       "\\shpbxignore\\shpleft8765\\shpright10205{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzDescription}{\\sv }}"
       "{\\sp{\\sn wzName}{\\sv }}{\\sp{\\sn pib}{\\sv {\\pict\\picscalex1200\\picscaley1200\\piccropl0\\piccropr0"
       "\\piccropt0\\piccropb0\\picw8\\pich4\\picwgoal120\\pichgoal60\\pngblip\n" + Png + "}}}}}Letter head",
       "#Letter head", true, 1440, 720, 8765, 0},
      {"Word's, from the page",
       "\\margl1800\\margt1440 {\\shp{\\*\\shpinst\\shpleft9000\\shptop1000\\shpright10440\\shpbottom1720\\shpfhdr0"
       "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz0\\shplid1025"
       "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}"
       "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw8\\pich4\\picwgoal1440\\pichgoal720 " + Png + "}}}}"
       "{\\shprslt{\\*\\do\\dobxcolumn\\dodhgt8192}}}Letter head",
       "#Letter head", true, 1440, 720, 7200, 0},  // 440 twips above the rectangle: at its top
      {"text above and below",
       "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720\\shpwr1{\\sp{\\sn pib}{\\sv "
       "{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Png + "}}}}}Letter head",
       "#Letter head", true, 1440, 720, 0, 0, true},
      {"an object's result",
       "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw1440\\objh720{\\*\\objdata 01050000020000000b}"
       "{\\result {\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Png + "}}}Letter head",
       "#Letter head", false, 1440, 720, 0, 0},
      {"a device-independent bitmap",
       "{\\pict\\dibitmap0\\picw2\\pich2\\picwgoal720\\pichgoal720 " + Dib + "}Letter head", "#Letter head", false,
       720, 720, 0, 0},
      {"a text box", "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt Box}}{\\shprslt Box}}Letter head",
       "Letter head\rBox", false, 0, 0, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 " + C.Rtf + "\\par next}");
    for (int Round = 0; Round < 2; ++Round) {
      SCOPED_TRACE(Round);
      std::string Text = U8(E.Text());
      for (size_t At; (At = Text.find("\xEF\xBF\xBC")) != std::string::npos;) Text.replace(At, 3, "#");
      EXPECT_EQ(Text, C.Text + "\rnext");
      const TRichPicture* P = OnlyPicture(E);
      ASSERT_EQ(P != nullptr, C.Width > 0);
      if (!P) break;
      EXPECT_EQ(P->Floating, C.Floating);
      EXPECT_EQ(std::tie(P->Width, P->Height), std::tie(C.Width, C.Height));
      TCallLogDC Dc(1440);
      Format(E, Dc, 0, -1, TRect{0, 0, 11000, 20000}, true);
      const std::vector<std::string> Pictures = Dc.Calls("StretchDIBits(");
      ASSERT_EQ(Pictures.size(), 1u);
      int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
      sscanf(Pictures[0].c_str(), "StretchDIBits(%d,%d,%d,%d", &X0, &Y0, &X1, &Y1);
      EXPECT_EQ(X0, C.X);
      EXPECT_EQ(X1 - X0, C.Width);
      EXPECT_EQ(Y1 - Y0, C.Height);
      const auto At = DrawnAt(E, 11000);
      ASSERT_TRUE(At.contains("Letter"));
      if (C.Below) {
        EXPECT_EQ(Y0, C.Y);
        EXPECT_EQ(At.at("Letter").first, 0);
        EXPECT_GT(At.at("Letter").second, Y1) << "the text below it";
      } else if (C.Floating) {
        EXPECT_EQ(Y0, C.Y);
        EXPECT_EQ(At.at("Letter").first, 0) << "a picture on its own takes no room";
        EXPECT_LT(At.at("Letter").second, 300) << "nor makes its line taller";
      } else {
        EXPECT_EQ(At.at("Letter").first, C.Width) << "the picture in its line";
        EXPECT_EQ(Y1, At.at("Letter").second) << "on the baseline";
      }
      E.LoadFromBytes(E.SaveToBytes());
    }
  }
  // The bitmap kept as it came (decoded when drawn, at the size drawn), its pixels top row first; the
  // same with a colour table a 24-bit bitmap may carry (biClrUsed 2), its bits after it.
  const std::string WithTable = Dib.substr(0, 64) + "02000000" + Dib.substr(72, 8) + "ffffff00ffffff00" + Dib.substr(80);
  for (const std::string& Bitmap : {Dib, WithTable}) {
    SCOPED_TRACE(Bitmap == Dib ? "no colour table" : "a colour table");
    TRichEdit E = Loaded("{\\rtf1 {\\pict\\dibitmap0\\picw2\\pich2\\picwgoal1440\\pichgoal1440 " + Bitmap + "}}");
    const TRichPicture* P = OnlyPicture(E);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(P->Data.data()), static_cast<int>(P->Data.size())).toHex().toStdString(),
              Bitmap);
    QImage Img(200, 200, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
      TQtPainterDC Dc(&Img, 96, 96);
      Format(E, Dc, 0, -1, TRect{0, 0, 3000, 3000}, true);
    }
    EXPECT_EQ(Img.pixel(24, 24), qRgb(255, 0, 0));
    EXPECT_EQ(Img.pixel(72, 24), qRgb(255, 255, 255));
    EXPECT_EQ(Img.pixel(24, 72), qRgb(0, 0, 255));
    EXPECT_EQ(Img.pixel(72, 72), qRgb(0, 255, 0));
  }
}

// Lines beside a picture the text wraps around (\shpwr2) go in the room it leaves, 180 twips kept
// clear on each side: on both sides, its left only, its right only or the larger side (\shpwrk);
// with room for no word, below it; over it when the text does not wrap (\shpwr3). Paged through
// rectangles of a few rows, every character is laid out once.
TEST(RichTextLayoutTest, LinesGoBesideAPictureTheTextWrapsAround) {
  REQUIRE_METRIC_FONTS();
  struct TWord {
    const char* Word;
    int X, Row;  // twips across; rows below the first
  };
  struct TCase {
    const char* Name;
    std::string Shape;  // \shpwr and \shpwrk, the picture's left and right (720 high)
    std::vector<TWord> Lines;
  } Cases[] = {
      // Four-letter words, 600 twips with their space: three fit in 2220 twips.
      {"both sides", "\\shpwr2\\shpleft2400\\shpright3600", {{"aaaa", 0, 0}, {"dddd", 3780, 0}, {"gggg", 0, 1}}},
      {"its left", "\\shpwr2\\shpwrk1\\shpleft2400\\shpright3600", {{"aaaa", 0, 0}, {"dddd", 0, 1}}},
      {"its right", "\\shpwr2\\shpwrk2\\shpleft2400\\shpright3600", {{"aaaa", 3780, 0}, {"dddd", 3780, 1}}},
      {"the larger side", "\\shpwr2\\shpwrk3\\shpleft3600\\shpright4800", {{"aaaa", 0, 0}, {"ffff", 0, 1}}},
      {"no room", "\\shpwr2\\shpleft300\\shpright5700", {{"aaaa", 0, 3}, {"kkkk", 0, 4}}},
      {"over it", "\\shpwr3\\shpleft2400\\shpright3600", {{"aaaa", 0, 0}, {"kkkk", 0, 1}}},
  };
  const std::string Words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(Mono) + "{\\shp{\\*\\shpinst" + C.Shape +
                         "\\shptop0\\shpbottom720\\shpbypara\\shpbxcolumn{\\sp{\\sn pib}{\\sv {\\pict\\pngblip"
                         "\\picwgoal1200\\pichgoal720 " + PngHex(8, 4) + "}}}}}" + Words + "\\par next}");
    TCallLogDC Dc(1440);
    TRichEdit Plain = Loaded(std::string(Mono) + "a}");
    const int Line = LineHeight(Plain, Dc);
    const auto At = DrawnAt(E, 6000);
    ASSERT_TRUE(At.contains("aaaa"));
    const int Base = At.at("aaaa").second - C.Lines[0].Row * Line;
    for (const TWord& W : C.Lines) {
      SCOPED_TRACE(W.Word);
      ASSERT_TRUE(At.contains(W.Word)) << "a line starts with it";
      EXPECT_EQ(At.at(W.Word).first, W.X);
      EXPECT_NEAR(At.at(W.Word).second, Base + W.Row * Line, 1);
    }
    if (C.Lines[0].Row > 0) EXPECT_GT(At.at("aaaa").second, 720) << "below the picture";
    EXPECT_EQ(PagedThrough(E, Dc, TRect{0, 0, 6000, 900}), E.Length());
  }
}

// A row shorter than the line before it ends above a picture that leaves no word room beside it: it
// goes there across the whole width, not below the picture, as LibreOffice lays it out.
TEST(RichTextLayoutTest, AShortRowAboveAPictureThatLeavesNoRoomGoesAcross) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(Mono) + "{\\shp{\\*\\shpinst\\shpwr2\\shpleft300\\shpright5700\\shptop1000"
                       "\\shpbottom1720\\shpbypara\\shpbxcolumn{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal5400"
                       "\\pichgoal720 " + PngHex(8, 4) + "}}}}}{\\fs60 BIG} aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk"
                       " llll mmmm nnnn oooo pppp qqqq rrrr ssss tttt\\par next}");
  TCallLogDC Dc(1440);
  TRichEdit Plain = Loaded(std::string(Mono) + "{\\fs60 BIG}}");
  const int Big = LineHeight(Plain, Dc);
  const auto At = DrawnAt(E, 6000);
  ASSERT_TRUE(At.contains("iiii") && At.contains("ssss"));
  // The second row under the first, its bottom above the picture's top.
  EXPECT_EQ(At.at("iiii").first, 0);
  EXPECT_LT(At.at("iiii").second, 1000);
  EXPECT_GT(At.at("iiii").second, Big - 300);
  EXPECT_GE(At.at("ssss").second, 1720) << "the third row below the picture";
  EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, 6000, 3000}), std::vector<std::string>{});
}

// A paragraph longer than the stretch of text lines are broken in at a time, beside a tall picture
// and on below it: every word drawn once and in order, beside the picture in the room on its right,
// below it across the whole width; paged, every character is reached.
TEST(RichTextLayoutTest, ALongParagraphGoesBesideAPictureAndOnBelowIt) {
  REQUIRE_METRIC_FONTS();
  constexpr int Count = 2000;  // words of 6 letters and a space, 840 twips: 14,000 characters
  std::string Words;
  char Word[16];
  for (int I = 0; I < Count; ++I) std::snprintf(Word, sizeof Word, "w%05d ", I), Words += Word;
  TRichEdit E = Loaded(std::string(Mono) + "{\\shp{\\*\\shpinst\\shpwr2\\shpleft0\\shpright2400\\shptop0"
                       "\\shpbottom2880\\shpbypara\\shpbxcolumn{\\sp{\\sn pib}{\\sv {\\pict\\pngblip"
                       "\\picwgoal2400\\pichgoal2880 " + PngHex(8, 4) + "}}}}}" + Words + "\\par}");
  TCallLogDC Dc(1440);
  Format(E, Dc, 0, -1, TRect{0, 0, 6000, 400000}, true);
  // The lines' left edges, in order: those of the rows the picture reaches, then the others.
  std::vector<int> Lefts;
  int Next = 0;
  for (const std::string& Call : Dc.Calls("ExtTextOut(")) {
    Lefts.push_back(std::atoi(Call.c_str() + 11));
    const size_t Quote = Call.find('"');
    std::istringstream Text(Call.substr(Quote + 1, Call.rfind('"') - Quote - 1));
    for (std::string W; Text >> W; ++Next) {
      std::snprintf(Word, sizeof Word, "w%05d", Next);
      ASSERT_EQ(W, Word) << "in line " << Lefts.size();
    }
  }
  EXPECT_EQ(Next, Count);
  TRichEdit Plain = Loaded(std::string(Mono) + "a}");
  const int Line = LineHeight(Plain, Dc);
  const size_t Beside = static_cast<size_t>((2880 + Line - 1) / Line);
  ASSERT_GT(Lefts.size(), Beside + 100);
  for (size_t I = 0; I < Lefts.size(); ++I) EXPECT_EQ(Lefts[I], I < Beside ? 2580 : 0) << "line " << I;
  EXPECT_EQ(PagedThrough(E, Dc, TRect{0, 0, 6000, 2000}), E.Length());
}

// Words in scripts Arial's stand-in lacks, in rich text on the screen: drawn from a face that has
// their characters, not as the boxes that as many characters of no face give.
TEST(RichTextLayoutTest, CharactersTheFontLacksAreDrawnFromAFaceThatHasThem) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  auto Draw = [](const std::string& Words) {
    TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs40 " + Words + "\\par}");
    QImage Img(300, 60, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
      TQtPainterDC Dc(&Img, 96, 96);
      Format(E, Dc, 0, -1, TRect{0, 0, 4000, 800}, true);
    }
    return Img;
  };
  struct Case {
    const char* Name;
    const char* Words;  // \uN of each character (signed 16 bits, as RTF writes them)
    int Count;
  } Cases[] = {{"Hebrew", "\\u1513?\\u1500?\\u1493?\\u1501?", 4},
               {"Arabic", "\\u1605?\\u1585?\\u1581?\\u1576?\\u1575?", 5},
               {"Japanese", "\\u26085?\\u26412?\\u-30050?", 3},
               {"Korean", "\\u-10916?\\u-21139?\\u-15180?", 3}};
  for (const Case& C : Cases) {
    std::string Boxes;
    for (int I = 0; I < C.Count; ++I) Boxes += "\\u888?";  // U+0378: no character at all
    const QImage Text = Draw(C.Words), Box = Draw(Boxes);
    int Ink = 0;
    for (int Y = 0; Y < Text.height(); ++Y)
      for (int X = 0; X < Text.width(); ++X) Ink += qGray(Text.pixel(X, Y)) < 128;
    EXPECT_GT(Ink, 30) << C.Name;
    EXPECT_FALSE(Text == Box) << C.Name << " is drawn as boxes";
  }
}

namespace {
// The text drawn, each call's left, baseline and text.
struct TDrawnText {
  int X, Y;
  std::string Text;
};
std::vector<TDrawnText> DrawnTexts(const TCallLogDC& Dc) {
  std::vector<TDrawnText> Out;
  for (const std::string& Call : Dc.Calls("ExtTextOut(")) {
    const size_t Quote = Call.find('"');
    Out.push_back({std::atoi(Call.c_str() + 11), std::atoi(Call.c_str() + Call.find(',') + 1),
                   Call.substr(Quote + 1, Call.rfind('"') - Quote - 1)});
  }
  return Out;
}
// A picture shape of the size given, placed at Left from the top of its paragraph, the text wrapping
// around it.
std::string PictureShape(int Left, int Width, int Height, const std::string& Wrap = "\\shpwr2") {
  return "{\\shp{\\*\\shpinst" + Wrap + "\\shpleft" + std::to_string(Left) + "\\shpright" + std::to_string(Left + Width) +
         "\\shptop0\\shpbottom" + std::to_string(Height) + "\\shpbypara\\shpbxcolumn{\\sp{\\sn pib}{\\sv {\\pict\\pngblip"
         "\\picwgoal" + std::to_string(Width) + "\\pichgoal" + std::to_string(Height) + " " + PngHex(8, 4) + "}}}}}";
}
}  // namespace

// A picture the text wraps around taller than the rectangle: each rectangle still takes text, every
// line of it inside the rectangle (beside the picture where there is room, else below it, at the
// rectangle's bottom, the picture cut above it), and every character is reached.
TEST(RichTextLayoutTest, AShapeTallerThanTheRectangleLosesNoPage) {
  REQUIRE_METRIC_FONTS();
  std::string Words;
  for (int I = 0; I < 300; ++I) Words += "word ";
  struct TCase {
    const char* Name;
    int Left, Width;
    int TextLeft;  // of the first line
  } Cases[] = {{"room beside it", 0, 2400, 2400 + 180}, {"no room beside it", 0, 6000, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(Mono) + PictureShape(C.Left, C.Width, 9000) + Words + "\\par end}");
    TCallLogDC Dc(1440);
    const TRect Rc{0, 0, 6000, 3000};
    EXPECT_EQ(PagedThrough(E, Dc, Rc), E.Length());
    const std::vector<TDrawnText> Drawn = DrawnTexts(Dc);
    ASSERT_FALSE(Drawn.empty());
    EXPECT_EQ(Drawn.front().X, C.TextLeft);
    for (const TDrawnText& T : Drawn) {
      EXPECT_GE(T.Y, Rc.Top) << T.Text;
      EXPECT_LE(T.Y, Rc.Bottom) << T.Text;
    }
  }
}

// A shape's anchor after a line's last spaces, which hang past its end, stays on that line (Courier
// New 14: 22 characters of 168 twips fill 3700, the space after them hangs): on a line of its own it
// took a line's height for nothing, and the paragraph, below the picture, moved whole to the next
// page for that line. LibreOffice gives it none: "after" right below the line, on the first page.
TEST(RichTextLayoutTest, AShapesAnchorAfterALinesLastSpacesTakesNoLine) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs22 merged\\par\\pard\\fs28 a the"
                       " line report abcd {\\shp{\\*\\shpinst\\shpleft1454\\shptop130\\shpright3700\\shpbottom525"
                       "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk2{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal2246\\pichgoal395 " +
                       PngHex(8, 4) + "}}}}}\\par\\pard\\fs22 after\\par}");
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 3700, 1400});
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  ASSERT_EQ(Laid.Pages.size(), 1u);
  const int D = static_cast<int>(E.Text().find(u"abcd")) + 3, After = static_cast<int>(E.Text().find(u"after"));
  double LineBottom = 0, AfterTop = 0;
  for (const layoutcheck::TDrawnChar& C : Laid.Pages[0].Chars) {
    if (C.Position == D) LineBottom = C.Bottom;
    if (C.Position == After) AfterTop = C.Top;
  }
  EXPECT_GT(LineBottom, 0);
  EXPECT_EQ(AfterTop, LineBottom);
}

// A word wider than its line near a picture the text wraps around (0 to 2400 across, 300 to 1020
// down): cut at the line's end above it (on the first line, after the picture's anchor too), its
// rest goes on in the room beside it, cut there too, as LibreOffice cuts it; one that starts beside
// it goes below it, where it has a line of its own. In a paragraph and in a cell, every piece drawn
// once, in order, none under the picture.
TEST(RichTextLayoutTest, AWordWiderThanItsLineGoesOnBesideAPictureAsLibreOfficeCutsIt) {
  REQUIRE_METRIC_FONTS();
  std::string Long;  // 120 letters, 14,400 twips: three lines of 6000
  for (int K = 0; K < 120; ++K) Long += static_cast<char>('a' + K * 7 % 26);
  const std::string Picture = "{\\shp{\\*\\shpinst\\shpwr2\\shpleft0\\shpright2400\\shptop300\\shpbottom1020\\shpbypara"
                              "\\shpbxcolumn{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal2400\\pichgoal720 " +
                              PngHex(8, 4) + "}}}}}";
  struct TCase {
    const char* Name;
    std::string Body;
    bool StartsBeside;  // the long word starts in a row beside the picture
  } Cases[] = {
      // Anchored at the paragraph's end, placed from its top.
      {"above it", "\\pard " + Long + " tail" + Picture + "\\par", false},
      // Its anchor, first in the paragraph, takes no line of its own.
      {"anchored before it", "\\pard " + Picture + Long + " tail\\par", false},
      {"beside it", "\\pard a " + Picture + "b c d e f g h i j k l m n o p q r s t u v w x y " + Long + " tail\\par", true},
      {"in a cell", "\\trowd\\trgaph0\\cellx6000\\pard\\intbl " + Long + " tail" + Picture + "\\cell\\row", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(Mono) + C.Body + "\\pard end}");
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, 6000, 20000}, {}, 1440), std::vector<std::string>{});
    TCallLogDC Dc(1440);
    Format(E, Dc, 0, -1, TRect{0, 0, 6000, 20000}, true);
    std::string Text;
    int Beside = 0;
    for (const TDrawnText& T : DrawnTexts(Dc)) {
      if (T.Text.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) continue;
      Text += T.Text;
      // The baselines of the rows beside the picture, and none of its room taken across it.
      const bool Across = T.Y > 300 && T.Y < 1020 + 240;
      if (Across && T.X >= 2580) ++Beside;
      if (Across && T.Y < 1020) EXPECT_GE(T.X, 2580) << T.Text << " at " << T.Y;
      if (T.Text.starts_with(Long.substr(0, 10))) {
        if (C.StartsBeside) EXPECT_GT(T.Y, 1020) << "below the picture";
        else EXPECT_LT(T.Y, 300) << "on the first line";
      }
    }
    std::erase(Text, ' ');
    EXPECT_NE(Text.find(Long + "tail"), std::string::npos) << Text;
    if (!C.StartsBeside) EXPECT_GE(Beside, 2) << "rows beside the picture";
  }
}

// A text box holding more than it has room for shows the lines that fit inside its line, as
// LibreOffice does: none below it over the text. Its fill is drawn behind its words and its line
// around them, in their colours.
TEST(RichTextLayoutTest, ATextBoxDrawsItsFillAndLineAndKeepsItsTextInside) {
  REQUIRE_METRIC_FONTS();
  std::string Words;
  for (int I = 0; I < 60; ++I) Words += "w" + std::to_string(I) + " ";
  TRichEdit E = Loaded(std::string(Mono) + "Anchor{\\shp{\\*\\shpinst\\shpleft1000\\shptop0\\shpright4000\\shpbottom600"
                       "\\shpbypara\\shpbxcolumn\\shpwr3{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 19050}}"
                       "{\\sp{\\sn fillColor}{\\sv 15132390}}{\\shptxt\\pard " + Words + "\\par}}}\\par after\\par}");
  TCallLogDC Dc(1440);
  Format(E, Dc, 0, -1, TRect{0, 0, 6000, 6000}, true);
  // Inside its line (30 twips) and padding (72 twips each way): lines of 240 twips.
  int Lines = 0;
  for (const TDrawnText& T : DrawnTexts(Dc))
    if (T.Text.starts_with("w")) {
      ++Lines;
      EXPECT_LE(T.Y, 600 - 30) << T.Text;
    }
  EXPECT_EQ(Lines, 2);
  const std::vector<std::string> Fills = Dc.Calls("FillRect(");
  ASSERT_FALSE(Fills.empty());
  EXPECT_EQ(Fills.front(), "FillRect(1000,0,4000,600,0xE6E6E6)") << "the fill, first";
  EXPECT_EQ(std::count_if(Fills.begin(), Fills.end(), [](const std::string& F) { return F.ends_with(",0xFF)"); }), 4)
      << "the four sides of its line, in red";
}

// A text box narrower than its line and padding (100 twips against 2 x 144 of padding) keeps its
// letters inside it, a twip at its right side as a cell keeps them: they stood past it, over the
// text beside the box (in a cell, the next cell's; found by fuzz_rtf).
TEST(RichTextLayoutTest, ATextBoxNarrowerThanItsPaddingKeepsItsTextInside) {
  REQUIRE_METRIC_FONTS();
  const std::string Box = "{\\shp{\\*\\shpinst\\shpleft100\\shpright200\\shptop0\\shpbottom700\\shpbypara\\shpbxcolumn"
                          "\\shpwr2{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard 9w\\par}}}";
  for (const std::string& Body : {"\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + Box + "\\cell b\\cell\\row\\pard after",
                                  "\\pard " + Box + "beside the box\\par after"}) {
    SCOPED_TRACE(Body.substr(0, 12));
    TRichEdit E = Loaded(std::string(Mono) + Body + "}");
    const TRect Page{0, 0, 382, 856};
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), Page), std::vector<std::string>{});
    for (const layoutcheck::TPage& P : layoutcheck::LayOutPages(E.Document(), Page).Pages)
      for (const TRichDrawnShape& S : P.Shapes)
        for (const layoutcheck::TDrawnChar& C : P.Chars)
          if (C.Position >= S.Anchor && C.Position < S.Anchor + 2) {
            EXPECT_GE(C.Left, S.Left);
            EXPECT_LE(C.Right, S.Right);
          }
  }
}

// A paragraph's two text boxes (one of two paragraphs), the text going around one, with pages asked
// from each position of their paragraph and inside their text and drawn to each character from the
// paragraph's end on: every word is drawn once and each box once, a range that starts inside the
// boxes' text drawing them at its top (their words were drawn nowhere from a position inside them),
// one whose drawing ends inside them leaving them to the next, and one from past a box's anchor
// leaving it to the pages before (as a page going on there).
TEST(RichTextLayoutTest, PagesFromOrToInsideTextBoxesDrawEachBoxOnce) {
  REQUIRE_METRIC_FONTS();
  auto Box = [](int Left, int Wrap, const std::string& Words) {
    return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(Left) + "\\shptop0\\shpright" + std::to_string(Left + 1500) +
           "\\shpbottom900\\shpbypara\\shpbxcolumn\\shpwr" + std::to_string(Wrap) + "{\\shptxt\\pard " + Words + "}}}";
  };
  // Outside a table, and in a table cell (its box drawn with the row's lines), in one column and in
  // a section's columns narrower than the box (a range from inside it is laid out in its anchor's).
  auto Row = [](int Width) {
    return "\\trowd\\trgaph100\\cellx" + std::to_string(Width / 2) + "\\cellx" + std::to_string(Width) + "\\pard\\intbl ";
  };
  for (const std::string& Body :
       {"Anchor words" + Box(0, 2, "Boxed words\\par second") + Box(3000, 3, "Other") + "\\par after}",
        "Anchor" + Box(0, 2, "Boxed words\\par second") + " words going on past it\\par after}",
        "top\\par" + Row(6000) + "Anchor words" + Box(0, 2, "Boxed words\\par second") +
            "\\cell next\\cell\\row\\pard after}",
        "\\cols8\\colsx0 top\\par" + Row(700) + "Anchor words" + Box(0, 2, "Boxed words\\par second") +
            "\\cell next\\cell\\row\\pard after}"}) {
    SCOPED_TRACE(Body);
    TRichEdit E = Loaded(std::string(Mono) + Body);
    const std::u16string Text = E.Text();
    const int BoxFirst = static_cast<int>(Text.find(u"Boxed")), BoxEnd = static_cast<int>(Text.find(u"after"));
    ASSERT_GT(BoxFirst, 0);
    for (int From = 0; From < BoxEnd; ++From)
      for (int Past = 0; Past >= -4 - (BoxEnd - BoxFirst); --Past) {
        SCOPED_TRACE("from " + std::to_string(From) + ", " + std::to_string(Past) + " past");
        layoutcheck::TPaging Paging;
        Paging.From = From;
        Paging.DrawnPast = {Past, 0};
        const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 6000, 3000}, Paging);
        ASSERT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      }
  }
}

// A box anchored inside a paragraph or a cell that goes on over pages, its anchor's line on the first,
// and one anchored at the paragraph's end: with every page drawn to each character from a few before
// the paragraph's end on through the box's text, the box is drawn once. (The page after one that
// ended inside the box's text drew it again at its top, though it stood with its anchor's line on
// the first page.)
TEST(RichTextLayoutTest, ABoxWhoseParagraphGoesOnOverPagesIsDrawnOnce) {
  REQUIRE_METRIC_FONTS();
  const std::string Box = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom600\\shpbypara\\shpbxcolumn"
                          "\\shpwr3{\\shptxt\\pard boxed words\\par second}}}";
  std::string Words;
  for (int I = 0; I < 40; ++I) Words += " word";
  for (const std::string& Body : {"Anchor" + Box + Words + "\\par after}", "Anchor" + Words + Box + "\\par after}",
                                  "\\trowd\\cellx3000\\cellx4000\\pard\\intbl Anchor" + Box + Words +
                                      "\\cell next\\cell\\row\\pard after}"}) {
    SCOPED_TRACE(Body.substr(0, 40));
    TRichEdit E = Loaded(std::string(Mono) + Body);
    const std::u16string Text = E.Text();
    const int BoxFirst = static_cast<int>(Text.find(u"boxed")), BoxEnd = static_cast<int>(Text.find(u"after"));
    for (int Past = 0; Past >= -4 - (BoxEnd - BoxFirst); --Past) {
      SCOPED_TRACE(Past);
      layoutcheck::TPaging Paging;
      Paging.DrawnPast = {Past};
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 4000, 900}, Paging);
      ASSERT_GE(Laid.Pages.size(), 3u);
      ASSERT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    }
  }
}

// A text box with no room on a page that holds nothing above it makes the page as tall as it needs,
// as a first line taller than the page, so that its words are drawn: one anchored at its paragraph's
// end, left to the next page by a page drawn to a character inside its text, which draws it from its
// top (below its offset, or shorter than it); and one whose paragraph starts a page shorter than its
// offset. (Each stood below the page's bottom, cut to nothing, its words on no page; found by
// fuzz_rtf.)
TEST(RichTextLayoutTest, ABoxWithNoRoomOnAPageOfNothingElseMakesItTaller) {
  REQUIRE_METRIC_FONTS();
  auto Box = [](int Top) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop" + std::to_string(Top) + "\\shpright1500\\shpbottom" +
           std::to_string(Top + 900) + "\\shpbypara\\shpbxcolumn\\shpwr1{\\shptxt\\pard boxed words\\par}}}";
  };
  const struct {
    const char* Name;
    std::string Body;
    int Short;      // the height of the page the box has no room on
    bool Left;      // left to it by the page before, drawn to the box's third character
  } Cases[] = {{"left to a page below its offset", "Anchor words" + Box(200) + "\\par after}", 150, true},
               {"left to a page shorter than it", "Anchor words" + Box(200) + "\\par after}", 300, true},
               {"left to a page short of its bottom", "Anchor words" + Box(200) + "\\par after}", 1000, true},
               {"its paragraph first on a page below its offset", "first\\page A" + Box(1500) + "\\par after}", 600, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(Mono) + C.Body);
    const std::u16string Text = E.Text();
    const int BoxFirst = static_cast<int>(Text.find(u"boxed")), BoxEnd = static_cast<int>(Text.find(u"after"));
    layoutcheck::TPaging Paging;
    Paging.Heights = {C.Left ? 3000 : C.Short, C.Short};
    if (C.Left) Paging.DrawnPast = {BoxFirst + 2 - (E.Length() - 1), 0};
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 4000, 3000}, Paging);
    ASSERT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_GE(Laid.Pages.size(), 2u);
    const layoutcheck::TPage& Second = Laid.Pages[1];
    ASSERT_EQ(Second.Shapes.size(), 1u);
    EXPECT_EQ(Second.Shapes[0].Bottom - Second.Shapes[0].Top, 900) << "the box whole";
    std::set<int> Drawn;
    for (const layoutcheck::TPage& P : Laid.Pages)
      for (const layoutcheck::TDrawnChar& D : P.Chars) Drawn.insert(D.Position);
    for (int P = BoxFirst; P < BoxEnd - 1; ++P)
      if (Text[static_cast<size_t>(P)] != u' ') EXPECT_TRUE(Drawn.contains(P)) << "box character " << P;
  }
}

// A centred paragraph's first row beside a picture only its whole height reaches (its larger word
// further on makes it taller than the piece that fits beside the picture): drawn to the last
// character of a row, the row is as the whole text breaks it, in the room beside the picture, not
// across the page above it (cut there first, it was too low to reach the picture).
TEST(RichTextLayoutTest, ARowBesideAShapeDrawnToACharacterInsideItStaysInItsRoom) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(Mono) + "{\\shp{\\*\\shpinst\\shpleft1000\\shptop530\\shpright2300\\shpbottom1400"
                       "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk0{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1300\\pichgoal870 " +
                       SolidPngHex(8, 4, qRgb(40, 120, 200)) + "}}}}}\\par\\qc line wrapping {\\fs40 word} more text\\par after}");
  const TRect Page{0, 0, 2700, 6000};
  const layoutcheck::TLaidOut Whole = layoutcheck::LayOutPages(E.Document(), Page);
  ASSERT_EQ(Whole.Pages.size(), 1u);
  std::map<int, std::pair<double, double>> At;
  for (const layoutcheck::TDrawnChar& C : Whole.Pages[0].Chars) At[C.Position] = {C.Left, C.Top};
  const int Start = static_cast<int>(E.Text().find(u"line"));
  int Rows = 0;
  for (int Last = Start; Last < static_cast<int>(E.Text().find(u"after")); ++Last) {
    if (At[Last + 1].second == At[Last].second) continue;  // not a row's last character
    ++Rows;
    SCOPED_TRACE(Last);
    layoutcheck::TPaging Paging;
    Paging.DrawnPast = {Last - (E.Length() - 1)};
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page, Paging);
    ASSERT_FALSE(Laid.Pages.empty());
    for (const layoutcheck::TDrawnChar& C : Laid.Pages[0].Chars)
      EXPECT_EQ(std::make_pair(C.Left, C.Top), At[C.Position]) << "character " << C.Position;
  }
  EXPECT_GE(Rows, 2);
}

// Negative space before or after a paragraph counts as none, as word processors take it: a cell's
// text stays inside its row, below its top border, and paragraphs outside tables stand where they
// stand without it.
TEST(RichTextLayoutTest, NegativeParagraphSpacingCountsAsNone) {
  REQUIRE_METRIC_FONTS();
  const std::string Row = "\\trowd\\trgaph0\\clbrdrt\\brdrs\\brdrw20\\cellx3000\\cellx6000\\pard\\intbl";
  auto Drawn = [](const std::string& Body) {
    TRichEdit E = Loaded(std::string(Mono) + Body + "}");
    TCallLogDC Dc(1440);
    Format(E, Dc, 0, -1, TRect{0, 0, 6000, 6000}, true);
    std::map<std::string, int> Baselines;
    for (const TDrawnText& T : DrawnTexts(Dc)) Baselines[T.Text] = T.Y;
    return Baselines;
  };
  const auto Plain = Drawn("one\\par two\\par three\\par" + Row + " cell\\par second\\cell x\\cell\\row");
  const auto Negative =
      Drawn("one\\par\\sb-400 two\\par\\sb0\\sa-400 three\\par" + Row + "\\sb-300 cell\\par\\sb-300 second\\cell x\\cell\\row");
  EXPECT_EQ(Negative, Plain);
}

// A row far taller than a page, its cells of 6,000 and 700 words: its pages, each measured and then
// drawn to the character measured last, draw every word of each cell once and in order, and each
// page's lines lie inside it.
TEST(RichTextLayoutTest, ARowTallerThanThePageIsDrawnWholeOverPages) {
  REQUIRE_METRIC_FONTS();
  std::string A, B;
  for (int I = 0; I < 6000; ++I) A += "p" + std::to_string(I) + " ";
  for (int I = 0; I < 700; ++I) B += "q" + std::to_string(I) + " ";
  TRichEdit E = Loaded(std::string(Mono) + "before\\par\\trowd\\trgaph100\\cellx3000\\cellx6000\\pard\\intbl " + A +
                       "\\cell " + B + "\\cell\\row after}");
  TCallLogDC Dc(1440);
  const TRect Rc{0, 0, 6000, 5000};
  std::map<char, int> Next{{'p', 0}, {'q', 0}};
  int First = 0, Pages = 0;
  for (; First < E.Length() && Pages < 500; ++Pages) {
    const int To = Format(E, Dc, First, -1, Rc);
    ASSERT_GT(To, First) << "page " << Pages;
    TCallLogDC Page(1440);
    EXPECT_EQ(Format(E, Page, First, To - 1, Rc, true), To);
    for (const TDrawnText& T : DrawnTexts(Page)) {
      EXPECT_LE(T.Y, Rc.Bottom);
      std::istringstream Words(T.Text);
      for (std::string W; Words >> W;)
        if (W[0] == 'p' || W[0] == 'q') EXPECT_EQ(W, W.substr(0, 1) + std::to_string(Next[W[0]]++)) << "page " << Pages;
    }
    First = To;
  }
  EXPECT_EQ(First, E.Length());
  EXPECT_EQ(Next['p'], 6000);
  EXPECT_EQ(Next['q'], 700);
  EXPECT_GT(Pages, 20);
}

// A word longer than its line is broken inside it, and each line that starts or ends inside it is
// drawn shaped as it stands there (a joining letter in its form alone, a mark on nothing): measured
// so, every line stays inside its column and every page draws what it measured, whatever the width.
TEST(RichTextLayoutTest, LinesBrokenInsideAWordAreMeasuredAsDrawn) {
  REQUIRE_SCRIPT_FONTS();
  struct TCase {
    const char* Name;
    std::string Word;  // RTF
    bool Rtl;
  } Cases[] = {
      {"Arabic letters that join on both sides", "\\u1587?\\u1588?\\u1589?\\u1590?\\u1576?\\u1578?", true},
      {"letters each with a combining mark", "a\\u768?b\\u769?c\\u770?", false},
  };
  for (const TCase& C : Cases) {
    std::string Text;
    for (int I = 0; I < 40; ++I) Text += (I % 9 == 8 ? " " : "") + C.Word;
    TRichEdit E = Loaded(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard") + (C.Rtl ? "\\rtlpar" : "") +
                         "\\f0\\fs20 " + Text + "}");
    for (int Width : {700, 1081, 1500}) {
      SCOPED_TRACE(std::string(C.Name) + ", " + std::to_string(Width) + " twips");
      EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, Width, 1000}), std::vector<std::string>{});
    }
  }
}

// An empty cell is laid out as one empty line, once: rows of empty cells, beside text, nested and
// in a row of a fixed height, lay out and draw every other character (a cell of no text once laid
// its empty line out again for ever).
TEST(RichTextLayoutTest, EmptyCellsAreOneEmptyLine) {
  REQUIRE_METRIC_FONTS();
  for (const char* Rtf : {
           "{\\rtf1\\trowd\\cellx1093\\pard\\intbl \\cell\\row\\pard after}",
           "{\\rtf1\\trowd\\trrh-600\\cellx1000\\cellx2000\\pard\\intbl \\cell b\\cell\\row\\pard after}",
           "{\\rtf1\\trowd\\cellx3000\\pard\\intbl outer\\par\\pard\\intbl\\itap2 \\nestcell x\\nestcell"
           "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\\pard\\intbl \\cell\\row}",
       }) {
    SCOPED_TRACE(Rtf);
    TRichEdit E = Loaded(Rtf);
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, 5000, 2000}), std::vector<std::string>{});
  }
}

// Pictures and text boxes placed on their own take their room wherever word processors anchor them:
// at the end of their paragraph or in an empty one as at its start, in a table cell at any depth (in
// the cell's text, not over it or the paragraph after the table), taller than the page (one that
// leaves no room beside it cut above the line of its paragraph that goes at the page's bottom),
// beside a paragraph a table or a section of columns follows (which starts below it), in a column
// narrower than it (kept to the column, not over the next one's text); a picture in a cell's
// line wider than the cell is cut at its side, not drawn over the next cell. Each document laid out
// over small pages holds every character once, none under a shape it goes around, and every shape,
// its frame and lines together, inside its page.
TEST(RichTextLayoutTest, ShapesTakeTheirRoomWhereverTheyAreAnchored) {
  REQUIRE_METRIC_FONTS();
  const std::string Png = PngHex(8, 4);
  auto Shape = [&](int Width, int Height, bool Picture) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright" + std::to_string(Width) + "\\shpbottom" +
           std::to_string(Height) + "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk0" +
           (Picture ? "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal" + std::to_string(Width) + "\\pichgoal" +
                          std::to_string(Height) + " " + Png + "}}}}}"
                    : "{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard boxed words in it\\par}}}");
  };
  std::string Words;
  for (int I = 0; I < 60; ++I) Words += "word ";
  struct TCase {
    const char* Name;
    std::string Body;
  } Cases[] = {
      {"box at its paragraph's end", "anchor here" + Shape(1500, 900, false) + "\\par " + Words},
      {"box in an empty paragraph", "first\\par " + Shape(1500, 900, false) + "\\par " + Words},
      {"box taller than the page at its paragraph's end", "anchor" + Shape(1500, 5000, false) + "\\par " + Words},
      {"box taller than the page first", Shape(1500, 5000, false) + Words},
      {"picture wider and taller than the page first", Shape(3000, 5000, true) + Words},
      {"box wider and taller than the page first", Shape(3000, 5000, false) + Words},
      {"box wider and taller than the page at a line's end", "anchor" + Shape(3000, 5000, false) + "\\par " + Words},
      {"picture in a cell", "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a few cell words" + Shape(1200, 700, true) +
                                " more words of the cell\\cell b\\cell\\row\\pard " + Words},
      {"box in a cell's last line", "\\trowd\\cellx1500\\cellx3000\\pard\\intbl cell words" + Shape(1200, 700, false) +
                                        "\\cell b\\cell\\row\\pard " + Words},
      {"picture in a cell over pages", "\\trowd\\cellx3000\\pard\\intbl " + Words + Shape(2000, 1500, true) + Words +
                                           "\\cell\\row\\pard after"},
      {"table after a short paragraph beside a box", "anchor" + Shape(1500, 900, false) +
                                                         " short\\par\\trowd\\cellx1500\\cellx3000\\pard\\intbl cell words "
                                                         "below\\cell more words\\cell\\row\\pard " + Words},
      {"box in a cell two tables deep", "\\trowd\\cellx3000\\pard\\intbl outer\\par\\itap2 nested words" +
                                            Shape(1200, 700, false) + " " + Words + "\\nestcell{\\*\\nesttableprops"
                                            "\\trowd\\cellx2600\\nestrow}{\\nonesttables\\par}\\pard\\intbl after\\cell\\row"},
      {"columns after a short paragraph beside a box", "anchor" + Shape(1500, 900, false) +
                                                          " short\\par\\sect\\sectd\\sbknone\\cols2\\colsx240\\pard " + Words},
      {"box wider than its column", "\\sectd\\cols3\\colsx240\\pard " + Words + Shape(1500, 900, false) + Words},
      {"picture wider than its column", "\\sectd\\cols3\\colsx240\\pard " + Words + Shape(1500, 900, true) + Words},
      {"box across a narrow cell of words wider than it", "\\trowd\\cellx700\\cellx3000\\pard\\intbl "
                                                              "wrapping" + Shape(1200, 700, false) + " reporting layouts"
                                                              "\\cell b\\cell\\row\\pard " + Words},
      {"picture in a line wider than its cell", "\\trowd\\cellx1000\\cellx3000\\pard\\intbl a {\\pict\\pngblip\\picwgoal2400"
                                                    "\\pichgoal600 " + Png + "} b\\cell words of the next cell\\cell\\row"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(Mono) + C.Body + "\\par}");
    for (const TRect Page : {TRect{0, 0, 3000, 2000}, TRect{0, 0, 3000, 1100}}) {
      SCOPED_TRACE(Page.Bottom);
      EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), Page), std::vector<std::string>{});
    }
  }
}

// A shape anchored inside a paragraph stands on the page of its anchor's line, placed from the top
// of the paragraph's part there. Placed so, one the text goes around may push that line past the
// page (lines 240 twips, 12 to a page): below other text, the paragraph goes whole to the next page
// with it, as LibreOffice moves it, when they fit there; when the line does not fit even without it,
// the page is filled and the shape goes on with its line; at a page's top (the next would hold the
// same), the shape stands from its own line's top when they fit there (LibreOffice puts it alone on
// the next page).
TEST(RichTextLayoutTest, AShapeStandsOnThePageOfItsAnchorsLine) {
  REQUIRE_METRIC_FONTS();
  // A text box, or a picture (drawn where it was placed, its own line's top too).
  auto Box = [](int Width, int Height, bool Picture) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright" + std::to_string(Width) + "\\shpbottom" +
           std::to_string(Height) + "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk0" +
           (Picture ? "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal" + std::to_string(Width) + "\\pichgoal" +
                          std::to_string(Height) + " " + PngHex(8, 4) + "}}}}}"
                    : std::string("{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard boxed\\par}}}"));
  };
  struct TCase {
    const char* Name;
    int Lines;  // of one line each before the paragraph
    int Words, Anchor;  // the paragraph's words (six to a line) and the one the box stands before
    int BoxWidth, BoxHeight;
    int FirstPage;  // of the paragraph's first word
    int BoxPage, BoxTop;
    bool Picture = false;  // one at the paragraph's end only: its object character is in the text
  } Cases[] = {
      {"at the paragraph's end, below other text", 4, 42, 42, 1800, 1200, 2, 2, 0},
      {"inside the paragraph, below other text", 4, 54, 42, 1800, 1200, 2, 2, 0},
      {"its line past the page without it too", 7, 36, 36, 4000, 600, 1, 2, 0},
      // Not moved whole: at the next page's top, the box would push the line past it as well.
      {"below other text, its line past a page's top with it", 1, 96, 62, 4000, 600, 1, 2, 0},
      {"at a page's top, the line pushed past it from its own line too", 0, 96, 62, 4000, 600, 1, 2, 0},
      {"at a page's top, standing from its own line", 0, 68, 68, 2520, 360, 1, 1, 2640},
      {"a picture at a page's top, standing from its own line", 0, 68, 68, 2520, 360, 1, 1, 2640, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Body;
    for (int L = 0; L < C.Lines; ++L) Body += "\\pard\\sl-240 line\\par ";
    Body += "\\pard\\sl-240 ";
    for (int W = 0; W < C.Words; ++W) Body += (W == C.Anchor ? Box(C.BoxWidth, C.BoxHeight, C.Picture) : "") + "word ";
    if (C.Anchor == C.Words) Body += Box(C.BoxWidth, C.BoxHeight, C.Picture);
    TRichEdit E = Loaded(std::string(Mono) + Body + "\\par\\pard\\sl-240 after}");
    const TRect Page{0, 0, 4000, 3000};
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), Page), std::vector<std::string>{});
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    const int First = C.Lines * 5;  // "line" and its mark each
    int FirstPage = 0, AnchorPage = 0, BoxPage = 0;
    double BoxTop = -1;
    for (size_t N = 0; N < Laid.Pages.size(); ++N) {
      for (const layoutcheck::TDrawnChar& Ch : Laid.Pages[N].Chars)
        if (Ch.Position == First) FirstPage = static_cast<int>(N) + 1;
        else if (Ch.Position == First + C.Anchor * 5 - (C.Anchor == C.Words ? 2 : 0)) AnchorPage = static_cast<int>(N) + 1;
      for (const TRichDrawnShape& S : Laid.Pages[N].Shapes) BoxPage = static_cast<int>(N) + 1, BoxTop = S.Top;
    }
    EXPECT_EQ(FirstPage, C.FirstPage);
    EXPECT_EQ(BoxPage, C.BoxPage);
    EXPECT_EQ(AnchorPage, C.BoxPage) << "the box on the page of its anchor's line";
    EXPECT_NEAR(BoxTop, C.BoxTop, 1);
  }
}

// A cell's paragraph whose indents leave it less room than its cell has (a left, right or first-line
// indent past the cell, or both sides' together), in either direction: every letter stays inside
// its cell of a left-to-right row, under no other (LibreOffice draws such lines past the cell, over
// the next one's words).
TEST(RichTextLayoutTest, IndentsWiderThanTheirCellKeepTheTextInIt) {
  REQUIRE_METRIC_FONTS();
  const char* Indents[] = {"\\li2000", "\\ri2000", "\\li700\\ri700", "\\li800\\fi600"};
  for (const char* Direction : {"\\ltrpar", "\\rtlpar"}) {
    SCOPED_TRACE(Direction);
    std::string Row = "\\trowd\\ltrrow\\trgaph108\\cellx1440\\cellx2880\\cellx4320\\cellx5760";
    for (const char* Indent : Indents) Row += std::string("\\pard\\intbl") + Direction + Indent + " Alpha beta gamma\\cell";
    TRichEdit E = Loaded(std::string(Mono) + Row + "\\row\\pard after}");
    const TRect Page{0, 0, 8000, 20000};
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), Page), std::vector<std::string>{});
    const std::u16string Text = E.Document().Text();
    for (const layoutcheck::TPage& P : layoutcheck::LayOutPages(E.Document(), Page).Pages)
      for (const layoutcheck::TDrawnChar& C : P.Chars) {
        const int Cell = static_cast<int>(std::count(Text.begin(), Text.begin() + C.Position, u'\a'));
        if (Cell >= 4 || Text[static_cast<size_t>(C.Position)] == u' ') continue;  // a line's end's spaces hang
        SCOPED_TRACE("cell " + std::to_string(Cell) + ", character " + std::to_string(C.Position));
        EXPECT_GE(C.Left, Cell * 1440 - 108 - 0.5);
        EXPECT_LE(C.Right, (Cell + 1) * 1440 - 108 + 0.5);
      }
  }
}

// Sections of columns, each through the layout checker: a section balanced at its page's end, the
// section after it going on on the next page, is drawn as it was measured (balanced, not filled
// column after column below what the page said it used); a line's last spaces past its column take
// no room in the space between the columns (the next line, in the same column, comes after them); a
// column break in the last column starts the next page; a paragraph that goes to the next page for
// want of room for its space before and first line, though the line of its second column there
// would have fitted; a page ending inside a word too long for its line, the line before it (in the
// column before) ending before the word: drawn so, not with the piece of the word the page holds;
// a row going on in the next column of a page whose columns' width falls between whole twips, its
// cell's word too long for a line cut where the column before cut it (no letter drawn in both);
// letters wider than their column, cut at its sides, not drawn over the next column's; columns and
// the space between them wider than the page, kept inside it; a cell merged down into a row of the
// next section (another table: the merge ends there, not laid out in both sections); a row fitted
// to its column whose gap is wider than a cell (the cell's text kept in the column).
TEST(RichTextLayoutTest, SectionsOfColumnsAreDrawnAsMeasured) {
  REQUIRE_METRIC_FONTS();
  std::string Fives, Tens;
  for (int I = 0; I < 30; ++I) Fives += "abcde ";
  for (int I = 0; I < 8; ++I) Tens += "abcdefghij";
  struct TCase {
    const char* Name;
    std::string Body;
    TRect Page;
  } Cases[] = {
      {"balanced at its page's end", "x\\par\\sect\\sectd\\cols3\\colsx240\\pard\\sb240\\sl-200 column report merged box "
                                     "layout page cell picture the layout a\\par\\sect\\sectd\\sbknone\\pard page text",
       {0, 0, 3000, 1000}},
      {"last spaces past the column", "\\sectd\\cols2\\colsx120\\pard " + Fives, {0, 0, 1320, 1000}},
      {"a column break in the last column", "\\sectd\\cols2\\colsx240\\pard a\\par\\pard\\column b\\par\\pard\\column c\\par"
                                            "\\sect\\sectd\\sbknone\\pard after", {0, 0, 3000, 1000}},
      {"space before at the next page's top", "abc abc abc abc abc abc\\par\\sect\\sectd\\sbknone\\cols2"
                                              "\\colsx240\\pard\\sb300 " + Fives + "\\par\\sect\\sectd\\sbknone\\pard after",
       {0, 0, 1200, 1000}},
      {"a line before a word too long for the next, the page ending in it",
       "\\sectd\\cols2\\colsx240\\pard\\li1440\\fi-360 {\\fs28 a)}\\tab{\\f1\\fs28 merged of the words}\\par"
       "\\sect\\sectd\\sbknone\\pard after",
       {0, 0, 4000, 400}},
      {"a row going on in a column of a width between whole twips",
       "\\sectd\\cols2\\colsx240\\pard\\trowd\\cellx5000\\pard\\intbl " + Tens + "\\cell\\row\\pard after", {0, 0, 2881, 1000}},
      {"letters wider than their column", "\\sectd\\cols3\\colsx20\\pard " + Tens, {0, 0, 301, 1000}},
      {"columns wider than the page", "\\sectd\\cols3\\colsx240\\pard " + Tens, {0, 0, 101, 1000}},
      {"a merge into the next section's row", "\\sectd\\cols2\\colsx240\\pard\\trowd\\clvmgf\\cellx1500\\pard\\intbl "
                                              "merged words\\cell\\row\\pard\\sect\\sectd\\sbknone\\trowd\\clvmrg\\cellx1500"
                                              "\\pard\\intbl\\cell\\row\\pard after", {0, 0, 2000, 600}},
      {"a gap wider than its cell", "\\sectd\\cols2\\colsx720\\pard\\trowd\\trgaph895\\cellx1500\\cellx1500\\pard"
                                    "\\intbl\\cell gap\\cell\\row\\pard after", {0, 0, 1113, 907}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Courier New 10 points, and Arial.
    TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}{\\f1\\fswiss Arial;}}\\f0\\fs20 " +
                         C.Body + "\\par}");
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), C.Page), std::vector<std::string>{});
  }
}

// Three columns half an inch apart in an inch: the space narrows so that each keeps an equal share of
// the inch, as word processors keep columns no narrower than half an inch, and every letter is drawn
// whole (columns a twip wide had every letter cut away), also in a right-to-left paragraph.
TEST(RichTextLayoutTest, ColumnsTooWideForTheirRoomKeepTheirLettersWhole) {
  REQUIRE_METRIC_FONTS();
  for (const char* Direction : {"", "\\rtlpar"}) {
    SCOPED_TRACE(Direction);
    TRichEdit E = Loaded(std::string(Mono) + "\\sectd\\cols3\\colsx720\\pard" + Direction +
                         " abc def ghi jkl mno pqr stu vwx\\par}");
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 1440, 1000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    const std::u16string Text = E.Document().Text();
    std::set<int> Drawn;
    for (const layoutcheck::TPage& P : Laid.Pages)
      for (const layoutcheck::TDrawnChar& C : P.Chars)
        if (C.Position >= 0 && Text[static_cast<size_t>(C.Position)] != u' ') {
          EXPECT_NEAR(C.Right - C.Left, 120, 1) << C.Position;  // Courier New 10 points
          EXPECT_GE(C.Left, 0);
          EXPECT_LE(C.Right, 1440);
          Drawn.insert(C.Position);
        }
    EXPECT_EQ(Drawn.size(), 24u);
  }
}

// A justified line with a tab spreads only the spaces after its last tab, as LibreOffice does: the
// tab stays at the stop its text reaches unspread (spreading the spaces before it moved it to the
// next stop, and the line past its room). Words where LibreOffice draws them on a page 1317 twips
// wide; over many widths, in either direction, every character inside the page.
TEST(RichTextLayoutTest, AJustifiedLineSpreadsTheSpacesAfterItsLastTab) {
  REQUIRE_METRIC_FONTS();
  auto Justified = [](const char* Direction) {
    return Loaded(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\qj") + Direction +
                  "\\f0\\fs20 aa bb cc dd ee ff gg hh\\tab ii jj kk ll mm nn oo pp qq rr ss tt uu vv\\par}");
  };
  TRichEdit E = Justified("");
  std::map<int, double> Left;
  for (const layoutcheck::TPage& P : layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 1317, 5000}).Pages)
    for (const layoutcheck::TDrawnChar& C : P.Chars) Left[C.Position] = C.Left;
  // ff gg hh, the tab, ii jj kk on the second line (pdftotext -bbox of LibreOffice's PDF).
  for (const auto& [Position, Office] : std::map<int, double>{{15, 0}, {18, 162}, {21, 439}, {24, 720}, {27, 918}, {30, 1115}})
    EXPECT_NEAR(Left.at(Position), Office, 45) << Position;
  for (const char* Direction : {"", "\\rtlpar"}) {
    TRichEdit D = Justified(Direction);
    for (int Width = 700; Width <= 2500; Width += 11)
      EXPECT_EQ(layoutcheck::CheckLayout(D.Document(), TRect{0, 0, Width, 5000}), std::vector<std::string>{})
          << Direction << " " << Width;
  }
}

// What follows a section of columns goes below the space after its last paragraph, not below that of
// a paragraph ending an earlier column, as LibreOffice lays it out.
TEST(RichTextLayoutTest, ASectionEndsBelowItsLastParagraphsSpaceAfter) {
  REQUIRE_METRIC_FONTS();
  std::string Bs;
  for (int I = 1; I <= 20; ++I) Bs += " b" + std::to_string(I);
  std::map<bool, int> After;  // the top of what follows, by which paragraph has the space after
  for (const bool Last : {false, true}) {
    TRichEdit E = Loaded(std::string(Mono) + "\\sectd\\cols2\\colsx240\\pard" + (Last ? "" : "\\sa1000") +
                         " a1 a2 a3 a4 a5 a6 a7 a8\\par\\pard\\column" + (Last ? "\\sa1000" : "") + Bs +
                         "\\par\\sect\\sectd\\sbknone\\pard after\\par}");
    After[Last] = DrawnAt(E, 4000, 4000).at("after").second;
  }
  EXPECT_EQ(After[true] - After[false], 1000) << "the first column's three lines and space after end above the second's six";
}


// A page that ends inside a word too long for its line is drawn, to the character measured last, in
// the lines measured (the checker compares each page drawn so with the page drawn to the text's end):
// a line that ended before the word does not take in the piece of it the page holds, in a line wider
// than those after it (a hanging indent), in either direction, in a cell and beside a shape. A range
// that ends inside a line draws the line's characters to there, and answers the next.
TEST(RichTextLayoutTest, APageEndingInsideAWordTooLongForItsLineIsDrawnAsMeasured) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  std::string Long, Hebrew;
  for (int K = 0; K < 70; ++K) Long += static_cast<char>('a' + K * 7 % 26);
  for (int K = 0; K < 40; ++K) Hebrew += "\\u" + std::to_string(0x05D0 + K * 5 % 27) + "?";
  const std::string Shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright500\\shpbottom900\\shpbypara\\shpbxcolumn"
                            "\\shpwr2\\shpwrk0{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard box\\par}}}";
  const struct {
    const char* Name;
    std::string Body;
  } Cases[] = {
      {"a hanging first line", "\\pard\\li1000\\fi-1000 a " + Long + " of the " + Long + " page\\par"},
      {"right to left", "\\pard\\rtlpar\\li1000\\fi-1000{\\f3 \\u1488?} {\\f3 " + Hebrew + " \\u1489?\\u1490? " + Hebrew +
                            "}\\par"},
      {"in a cell", "\\trowd\\cellx1400\\pard\\intbl\\li600\\fi-600 a " + Long + " of " + Long + "\\cell\\row\\pard after\\par"},
      {"beside a shape", "\\pard a " + Shape + "of " + Long + " the " + Long + "\\par"},
  };
  const std::string Head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f3\\fswiss\\fcharset177 Arial;}}\\f0\\fs20 ";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(Head + C.Body + "}");
    for (const int Width : {1500, 2600})
      for (int Height = 300; Height <= 1400; Height += 37) {
        SCOPED_TRACE(std::to_string(Width) + " x " + std::to_string(Height));
        EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), {0, 0, Width, Height}), std::vector<std::string>{});
      }
  }
  // Ranges ending at every character of the first case: each draws its characters once, to its end.
  TRichEdit E = Loaded(Head + Cases[0].Body + "}");
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  TCallLogDC Dc(600);
  for (int Last = 0; Last < E.Document().Length(); Last += 3) {
    struct TSeen : TRichDrawObserver {
      std::vector<int> Positions;
      void DrawnChar(int Position, double, double, double, double) override { Positions.push_back(Position); }
      void DrawnShape(const TRichDrawnShape&) override {}
    } Seen;
    TRichFormatRange R;
    R.Dc = &Dc;
    R.Rc = R.RcPage = {0, 0, 2600, 20000};
    R.Last = Last;
    R.Observer = &Seen;
    EXPECT_EQ(E.Document().FormatRange(R, true), Last + 1) << Last;
    std::vector<int> Want(static_cast<size_t>(Last + 1));
    for (int K = 0; K <= Last; ++K) Want[static_cast<size_t>(K)] = K;
    std::sort(Seen.Positions.begin(), Seen.Positions.end());
    EXPECT_EQ(Seen.Positions, Want) << Last;
    Dc.Log.clear();
  }
}

// A long paragraph of many format runs drawn a page at a time to characters before and after each
// page's measured end, the next page going on from inside a line: each page draws what the same
// text from the page's first character draws as a paragraph of its own (the runs it starts in, its
// lines), drawn alone or in sequence with the pages before it, and as often as asked.
TEST(RichTextLayoutTest, PagesGoingOnFromInsideALongParagraphDrawTheirOwnText) {
  REQUIRE_METRIC_FONTS();
  std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}\\f0\\fs20\\pard ";
  for (int W = 0; W < 900; ++W)
    Rtf += W % 3 == 0 ? "{\\b negrito} " : W % 7 == 0 ? "{\\f1\\fs28 grande} " : W % 5 == 0 ? "{\\i texto} " : "corrido ";
  TRichEdit E = Loaded(Rtf + "}");
  const int Length = E.Length();
  std::lock_guard<TCriticalSection> Lock(RichTextLock());
  auto Drawn = [](TRichTextDocument& Doc, int First, int Last, const TRect& Rc) {
    TCallLogDC Dc(600);
    TRichFormatRange R;
    R.Dc = &Dc;
    R.Rc = R.RcPage = Rc;
    R.First = First;
    R.Last = Last;
    const int Next = Doc.FormatRange(R, true);
    return std::pair(Next, Dc.Log);
  };
  for (const int Past : {-4, 3}) {
    SCOPED_TRACE(Past);
    const TRect Page{0, 0, 2880, 720};
    int Pages = 0;
    for (int First = 0; First < Length; ++Pages) {
      TRichFormatRange R;
      TCallLogDC Measure(600);
      R.Dc = &Measure;
      R.Rc = R.RcPage = Page;
      R.First = First;
      R.Last = Length - 1;
      const int Next = E.Document().FormatRange(R, false);
      ASSERT_GT(Next, First);
      const int Last = std::clamp(Next - 1 + (Pages % 2 ? Past : 0), First, Length - 1);
      const auto [To, Log] = Drawn(E.Document(), First, Last, Page);
      ASSERT_GT(To, First);
      EXPECT_EQ(Drawn(E.Document(), First, Last, Page), std::pair(To, Log)) << "page " << Pages << " drawn again";
      // The text from the page's first character on, alone: a paragraph of the same formats.
      TRichTextDocument Rest = E.Document();
      Rest.Replace(0, First, u"");
      const auto [RestTo, RestLog] = Drawn(Rest, 0, Last - First, Page);
      EXPECT_EQ(RestTo, To - First) << "page " << Pages << " from " << First;
      EXPECT_EQ(RestLog, Log) << "page " << Pages << " from " << First;
      if (::testing::Test::HasFailure()) return;
      First = To;
    }
    EXPECT_GT(Pages, 60);
    E.Document().ClearFormatCache();
  }
}
