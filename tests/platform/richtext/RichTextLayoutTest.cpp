// Layout of character ranges: "format a range into a rectangle and answer the
// first character that did not fit, counting whole lines", the ranges of
// pages joining without gap or overlap, and drawing a range on printer and
// screen resolutions.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestTemp.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/platform/graphics/FontTestUtil.h"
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

// The height of one line of the sample's font, in twips.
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
// page moves on, and each page's range laid out alone fits its page.
TEST(RichTextLayoutTest, PageRangesAreContiguous) {
  REQUIRE_METRIC_FONTS();
  TCallLogDC Printer(600);
  std::string Rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}";
  for (int P = 0; P < 30; ++P) {
    Rtf += "\\pard" + std::string(P % 3 == 0 ? "\\qj" : P % 3 == 1 ? "\\qc\\sb120" : "\\li360\\fi-180\\sa60") +
           " {\\f1\\fs" + std::to_string(16 + P % 5 * 6) + " Par\\'e1grafo " + std::to_string(P) + "}";
    for (int W = 0; W < P % 7 * 9; ++W) Rtf += W % 5 == 0 ? " {\\b\\cf1 palavra}" : " texto\\tab x";
    if (P % 4 == 0) Rtf += "\\line linha";
    Rtf += "\\par\n";
  }
  Rtf += "}";
  TRichEdit E = Loaded(Rtf);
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
      First = Next;
      ++Pages;
    }
    EXPECT_EQ(First, Length);
    EXPECT_GT(Pages, 1);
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

// A letter a word processor wrote (made here as a web page with a logo, saved as RTF by
// LibreOffice) prints as that word processor draws the same RTF: the logo in its place at its size,
// and the text after it as far below the text before it, within a point and a half.
TEST(RichTextLayoutTest, AWordProcessorsLetterPrintsAsItDrawsIt) {
  REQUIRE_METRIC_FONTS();
  ASSERT_EQ(std::system("command -v soffice >/dev/null 2>&1"), 0) << "LibreOffice is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  const std::string Base64 = QByteArray::fromHex(QByteArray::fromStdString(PngHex(8, 4))).toBase64().toStdString();
  std::ofstream(Dir / "letter.html") << "<html><body><p>Before the logo</p><p><img src=\"data:image/png;base64,"
                                     << Base64 << "\" width=\"96\" height=\"48\"></p><p>After the logo</p></body></html>";
  const std::string Office = "cd '" + Dir.string() + "' && HOME='" + Dir.string() +
                             "' timeout 300 soffice -env:UserInstallation=file://" + Dir.string() + "/profile --headless ";
  RunCommand(Office + "--infilter='HTML (StarWriter)' --convert-to rtf letter.html >/dev/null 2>&1");
  RunCommand(Office + "--convert-to pdf letter.rtf >/dev/null 2>&1");
  std::ifstream In(Dir / "letter.rtf", std::ios::binary);
  const std::string Rtf((std::istreambuf_iterator<char>(In)), {});
  ASSERT_FALSE(Rtf.empty()) << "LibreOffice wrote no RTF";
  // LibreOffice's drawing: the words' boxes in points, and its pictures.
  const std::string Boxes = RunCommand("pdftotext -bbox '" + (Dir / "letter.pdf").string() + "' -");
  auto Top = [&](const std::string& Word) {
    const size_t At = Boxes.find(">" + Word + "</word>");
    const size_t Y = Boxes.rfind("yMin=\"", At);
    return At == std::string::npos || Y == std::string::npos ? -1.0 : std::atof(Boxes.c_str() + Y + 6);
  };
  const double OfficeGap = (Top("After") - Top("Before")) * 20;  // twips
  ASSERT_GT(OfficeGap, 720) << Boxes;
  EXPECT_NE(RunCommand("pdfimages -list '" + (Dir / "letter.pdf").string() + "'").find(" image "), std::string::npos);

  TRichEdit E = Loaded(Rtf);
  const TRichPicture* Logo = OnlyPicture(E);
  ASSERT_NE(Logo, nullptr);
  EXPECT_EQ(Logo->Width, 1440);
  EXPECT_EQ(Logo->Height, 720);
  TCallLogDC Dc(1440);  // pixels are twips
  Format(E, Dc, 0, -1, TRect{0, 0, 9000, 20000}, true);
  auto Baseline = [&](const std::string& Word) {
    for (const std::string& Call : Dc.Calls("ExtTextOut("))
      if (Call.find("\"" + Word) != std::string::npos) return std::atoi(Call.c_str() + Call.find(',') + 1);
    return -1;
  };
  const std::vector<std::string> Pictures = Dc.Calls("StretchDIBits(");
  ASSERT_EQ(Pictures.size(), 1u);
  EXPECT_NE(Pictures[0].find("1440"), std::string::npos) << Pictures[0];
  ASSERT_GE(Baseline("Before"), 0);
  EXPECT_NEAR(Baseline("After") - Baseline("Before"), OfficeGap, 30);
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
