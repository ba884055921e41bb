#include "platform/graphics/WmfRecorder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "EmfFixtures.h"
#include "platform/classes/ByteReader.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/graphics/WmfPlayer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Win1252.h"
#include "tests/OfficeRun.h"
#include "tests/TestTemp.h"
#include "tests/platform/printing/PdfProbe.h"

namespace {
TMetafile SmallPage() {
  TMetafile M;
  M.SetWidth(320);
  M.SetHeight(160);
  TMetafileCanvas C(M);
  C.Font().SetName("Arial");
  C.Font().SetSize(14);
  C.Brush().SetStyle(bsClear);
  C.TextOut(20, 20, "Relatório Mensal");
  C.Pen().SetWidth(2);
  C.Brush().SetColor(clYellow);
  C.Rectangle(20, 60, 200, 120);
  C.Ellipse(220, 60, 300, 120);
  C.MoveTo(20, 140);
  C.LineTo(300, 140);
  C.Brush().SetColor(clLime);
  C.FillRect(Rect(20, 145, 60, 155));
  C.End();
  return M;
}

// 200 x 100 screen pixels, white (a reader may fit what is drawn to its image rather than the
// picture): a drawing program's pattern brushes played at (100, 0) (a 2 x 2 checker
// of blue and red over (100, 0)-(140, 40), an 8 x 8 monochrome pattern in green and yellow over
// (148, 0)-(188, 40)); a black fill clipped to the squares (10, 10)-(40, 40) and (60, 10)-(90, 40);
// a black ring clipped in two steps, (110, 50)-(190, 95) less (130, 62)-(170, 83); then, the clip
// removed, a black fill of (0, 60)-(100, 90).
TMetafile ClipAndPatternPage() {
  TMetafile Patterns;
  Patterns.SetData(emftest::PatternBrushEmf());
  TMetafile M;
  M.SetWidth(200);
  M.SetHeight(100);
  TMetafileCanvas C(M);
  C.Brush().SetColor(clWhite);
  C.FillRect(Rect(0, 0, 200, 100));
  C.StretchDraw(Rect(100, 0, 196, 96), Patterns);
  const TRegion Squares{{Rect(10, 10, 40, 40), Rect(60, 10, 90, 40)}};
  C.SelectClipRegion(&Squares);
  C.Brush().SetColor(clBlack);
  C.FillRect(Rect(0, 0, 100, 50));
  const TRect Outer = Rect(110, 50, 190, 95);
  C.SelectClipRect(&Outer);
  C.ExcludeClipRect(Rect(130, 62, 170, 83));
  C.FillRect(Rect(100, 45, 200, 100));
  C.SelectClipRect(nullptr);
  C.FillRect(Rect(0, 60, 100, 90));
  C.End();
  return M;
}

std::string SavedAsWmf(TMetafile M, TTestTempFiles& Temp) {
  const std::string File = Temp.Path("page.wmf");
  M.SetEnhanced(false);
  M.SaveToFile(File);
  return File;
}

// The file without its records of Function (the header's size made to match).
void WithoutRecords(const std::string& File, uint16_t Function) {
  std::ifstream In(File, std::ios::binary);
  std::string B((std::istreambuf_iterator<char>(In)), {});
  In.close();
  TByteReader R(reinterpret_cast<const uint8_t*>(B.data()), B.size());
  std::string Kept = B.substr(0, 40);
  for (size_t At = 40; At + 6 <= B.size() && R.U32(At) >= 3; At += R.U32(At) * 2)
    if (R.U16(At + 4) != Function) Kept += B.substr(At, R.U32(At) * 2);
  const auto Words = static_cast<uint32_t>((Kept.size() - 22) / 2);
  for (int I = 0; I < 4; ++I) Kept[28 + I] = static_cast<char>(Words >> (8 * I));
  std::ofstream(File, std::ios::binary) << Kept;
}

bool HaveTool(const char* Command) {
  return std::system(("command -v " + std::string(Command) + " >/dev/null 2>&1").c_str()) == 0;
}

// The colours of Img inside R, given in page pixels at Scale image pixels each.
std::set<QRgb> ColoursIn(const QImage& Img, double Scale, const QRect& R) {
  std::set<QRgb> Found;
  for (int Y = static_cast<int>(R.top() * Scale); Y < static_cast<int>((R.bottom() + 1) * Scale); ++Y)
    for (int X = static_cast<int>(R.left() * Scale); X < static_cast<int>((R.right() + 1) * Scale); ++X)
      Found.insert(Img.pixel(X, Y) & 0xFFFFFF);
  return Found;
}

// The clips of ClipAndPatternPage as read at Scale image pixels a page pixel, which every reader
// must draw alike.
void ExpectClips(const QImage& Img, double Scale) {
  const QRgb Black = 0x000000, White = 0xFFFFFF;
  struct TCase {
    const char* What;
    QRect Area;
    std::set<QRgb> Colours;
  } Cases[] = {
      {"the first square", QRect(12, 12, 26, 26), {Black}},
      {"the second square", QRect(62, 12, 26, 26), {Black}},
      {"between the squares", QRect(42, 12, 16, 26), {White}},
      {"above the squares", QRect(12, 2, 76, 6), {White}},
      {"the ring's left side", QRect(112, 52, 16, 41), {Black}},
      {"the ring's top", QRect(112, 52, 76, 8), {Black}},
      {"the ring's hole", QRect(132, 64, 36, 17), {White}},
      {"beside the ring", QRect(101, 52, 7, 41), {White}},
      {"the fill after the clip", QRect(2, 62, 96, 26), {Black}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ColoursIn(Img, Scale, C.Area), C.Colours) << C.What;
}

// ClipAndPatternPage as read at 4 image pixels a page pixel.
void ExpectClipAndPatterns(const QImage& Img) {
  const double Scale = 4;
  ExpectClips(Img, Scale);
  EXPECT_EQ(ColoursIn(Img, Scale, QRect(102, 2, 36, 36)), (std::set<QRgb>{0x0000FF, 0xFF0000})) << "the checker";
  EXPECT_EQ(ColoursIn(Img, Scale, QRect(150, 2, 36, 36)), (std::set<QRgb>{0x00FF00, 0xFFFF00}))
      << "the monochrome pattern";
}
}  // namespace

TEST(WmfRecorderTest, PlaceableHeaderAndRecordChain) {
  TMetafile M = SmallPage();
  M.SetEnhanced(false);
  TMemoryStream S;
  M.SaveToStream(S);
  std::vector<uint8_t> B(static_cast<size_t>(S.Size()));
  S.SetPosition(0);
  S.ReadBuffer(B.data(), S.Size());
  TByteReader R(B.data(), B.size());
  EXPECT_EQ(R.U32(0), 0x9AC6CDD7u);
  EXPECT_EQ(R.U16(14), 1440);
  // 320 x 160 screen pixels are 3.33 x 1.67 inches.
  EXPECT_NEAR(R.I16(10), 4800, 2);
  EXPECT_NEAR(R.I16(12), 2400, 2);
  uint16_t Sum = 0;
  for (size_t I = 0; I < 20; I += 2) Sum ^= R.U16(I);
  EXPECT_EQ(R.U16(20), Sum);
  EXPECT_EQ(R.U16(22), 1);
  EXPECT_EQ(R.U16(24), 9);
  EXPECT_EQ(R.U32(28) * 2 + 22, B.size());
  // Records chain to the end-of-file record; none is larger than the header says.
  size_t At = 40, Records = 0;
  uint32_t Largest = 0;
  std::vector<uint16_t> Functions;
  while (At + 6 <= B.size()) {
    const uint32_t Words = R.U32(At);
    ASSERT_GE(Words, 3u);
    Largest = std::max(Largest, Words);
    Functions.push_back(R.U16(At + 4));
    At += Words * 2, ++Records;
    if (Functions.back() == 0) break;
  }
  EXPECT_EQ(At, B.size());
  EXPECT_EQ(R.U32(34), Largest);
  for (uint16_t F : {0x0A32, 0x041B, 0x0418, 0x0213}) {
    EXPECT_NE(std::find(Functions.begin(), Functions.end(), F), Functions.end()) << std::hex << F;
  }
}

// Another program must read what we write.
TEST(WmfRecorderTest, AnIndependentReaderConvertsTheFile) {
  if (std::system("command -v wmf2svg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "wmf2svg is not installed (Debian package libwmf-bin, in scripts/deps.sh)";
  TTestTempFiles Temp;
  const std::string Wmf = Temp.Path("page.wmf"), Svg = Temp.Path("page.svg");
  TMetafile M = SmallPage();
  M.SetEnhanced(false);
  M.SaveToFile(Wmf);
  ASSERT_EQ(std::system(("wmf2svg -o '" + Svg + "' '" + Wmf + "' 2>/dev/null").c_str()), 0);
  const std::string S = LowerCaseAscii(RunCommand("cat '" + Svg + "'"));
  // The reader places each glyph by its advance, one text element per glyph.
  std::string Glyphs;
  for (size_t P = S.find("\t>"); P != std::string::npos; P = S.find("\t>", P + 1)) Glyphs += S.substr(P + 2, S.find('<', P) - P - 2);
  EXPECT_EQ(Glyphs, "relat\xF3rio mensal") << S.substr(0, 3000);
  EXPECT_NE(S.find("<ellipse"), std::string::npos);
  EXPECT_NE(S.find("fill:yellow"), std::string::npos);  // the rectangle's brush
  EXPECT_NE(S.find("fill:lime"), std::string::npos) << S;    // the filled rectangle
}

TEST(WmfRecorderTest, APageBeyondSixteenBitsGetsFewerUnitsPerInch) {
  const TMetafile M = SmallPage();
  const std::vector<uint8_t> B = EmfToWmf(M.Data(), 100000, 50000);  // a metre by half a metre
  TByteReader R(B.data(), B.size());
  EXPECT_EQ(R.U16(14), 832);
  EXPECT_EQ(R.I16(10), 32755);
  EXPECT_EQ(R.I16(12), 16377);
}

// Each advance is one signed 16-bit word: a larger step (a damaged file's, or one through a large
// transform) is clamped, and the glyphs after it still land where their running sum puts them.
TEST(WmfRecorderTest, TextAdvancesBeyondSixteenBitsAreClamped) {
  struct TCase {
    std::vector<int> Dx;
    std::vector<int16_t> Words;
  };
  const TCase Cases[] = {
      {{100000, -99990, 7}, {32767, -32757, 7}},
      {{2000000000, 2000000000, 2000000000}, {32767, 32767, 32767}},
      {{-2000000000, -2000000000, 5}, {-32768, -32768, -32768}},
  };
  for (const TCase& C : Cases) {
    TWmfRecorderDC Dc(TSize{1000, 1000}, 1440);
    Dc.ExtTextOut(0, 0, 0, nullptr, u"abc", C.Dx.data());
    const std::vector<uint8_t> B = Dc.Finish();
    TByteReader R(B.data(), B.size());
    // The text record: size, function, y, x, length, options, the bytes (padded), the advances.
    size_t At = 40;
    while (At + 6 <= B.size() && R.U16(At + 4) != 0x0A32) At += R.U32(At) * 2;
    ASSERT_LT(At + 6, B.size());
    EXPECT_EQ(R.U16(At + 10), 3);
    for (size_t I = 0; I < 3; ++I) EXPECT_EQ(R.I16(At + 14 + 4 + 2 * I), C.Words[I]) << C.Dx[0] << " " << I;
  }
}

// Another program reads the clip regions and pattern brushes we write: the fill shows in the two
// squares and not between them (the region, not its bounding rectangle), the whole page is drawn on
// again once the clip is removed, and the patterns show their own colours, not their average. The
// region record alone does it too: without the rectangle records that repeat it.
TEST(WmfRecorderTest, AnIndependentReaderClipsToRegionsAndPaintsPatterns) {
  if (!HaveTool("wmf2gd")) GTEST_SKIP() << "wmf2gd is not installed (Debian package libwmf-bin, in scripts/deps.sh)";
  for (bool RegionOnly : {false, true}) {
    SCOPED_TRACE(RegionOnly ? "the region record alone" : "as written");
    TTestTempFiles Temp;
    const std::string Wmf = SavedAsWmf(ClipAndPatternPage(), Temp), Png = Temp.Path("page.png");
    if (RegionOnly) WithoutRecords(Wmf, 0x0415);  // META_EXCLUDECLIPRECT
    const std::string Command = "wmf2gd --maxwidth=800 --maxheight=400 --maxpect -o '" + Png + "' '" + Wmf + "'";
    ASSERT_EQ(std::system((Command + " 2>/dev/null").c_str()), 0);
    const QImage Img = QImage(QString::fromStdString(Png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Img.size(), QSize(800, 400));
    ExpectClipAndPatterns(Img);
  }
}

// Our own player draws what the recorder wrote: the clips, each built afresh from its rectangles.
TEST(WmfRecorderTest, TheWmfPlayerDrawsTheRecordedClips) {
  TTestTempFiles Temp;
  const std::string File = SavedAsWmf(ClipAndPatternPage(), Temp);
  std::ifstream In(File, std::ios::binary);
  const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), {});
  ASSERT_TRUE(IsWmf(Bytes.data(), Bytes.size()));
  QImage Img(800, 400, QImage::Format_RGB32);
  Img.fill(Qt::white);
  {
    TQtPainterDC Dc(&Img, 96, 96);
    const TEmfPlayResult R = PlayWinMetaFile(Dc, Bytes.data(), Bytes.size(), TRect{0, 0, 800, 400});
    EXPECT_EQ(R.Failed, 0);
    EXPECT_GT(R.Played, 10);
  }
  ExpectClips(Img, 4);
  const std::vector<uint8_t> Junk = {1, 2, 3};
  TQtPainterDC Dc(&Img, 96, 96);
  EXPECT_THROW(PlayWinMetaFile(Dc, Junk.data(), Junk.size(), TRect{0, 0, 8, 8}), EInvalidGraphic);
}

// A monochrome pattern paints in the text and background colours of the moment: its black pixels
// (the left half of each 8 pixels, the reader tiling from its image's corner) in the text colour,
// and a colour changed after the brush was chosen is the one the next shape gets.
TEST(WmfRecorderTest, AMonochromePatternPaintsInTheColoursOfTheMoment) {
  if (!HaveTool("wmf2gd")) GTEST_SKIP() << "wmf2gd is not installed (Debian package libwmf-bin, in scripts/deps.sh)";
  auto Pattern = std::make_shared<TBrushPattern>();
  Pattern->Width = Pattern->Height = 8;
  Pattern->Mono = true;
  for (int I = 0; I < 64; ++I) Pattern->Pixels.push_back(I % 8 < 4 ? 0xFF000000u : 0xFFFFFFFFu);
  TWmfRecorderDC Dc(TSize{2880, 1440}, 1440);  // two inches by one: 144 x 72 pixels at the reader's 72
  Dc.SelectPen(TLogPen{PS_NULL, 0, 0});
  Dc.SetTextColor(0x0000FF);  // red
  Dc.SetBkColor(0xFF0000);    // blue
  Dc.SelectBrush(TLogBrush{BS_PATTERN, 0, 0, Pattern});
  Dc.Rectangle(Rect(0, 0, 1441, 1441));
  Dc.SetTextColor(0x00FF00);  // green
  Dc.Rectangle(Rect(1440, 0, 2881, 1441));
  const std::vector<uint8_t> Bytes = Dc.Finish();
  TTestTempFiles Temp;
  const std::string Wmf = Temp.Path("mono.wmf"), Png = Temp.Path("mono.png");
  std::ofstream(Wmf, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  ASSERT_EQ(std::system(("wmf2gd -o '" + Png + "' '" + Wmf + "' 2>/dev/null").c_str()), 0);
  const QImage Img = QImage(QString::fromStdString(Png)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Img.size(), QSize(144, 72));
  for (int X : {1, 6, 17, 22, 129, 134})
    for (int Y : {10, 50}) {
      const QRgb Text = X < 72 ? 0xFF0000 : 0x00FF00;
      EXPECT_EQ(Img.pixel(X, Y) & 0xFFFFFF, X % 8 < 4 ? Text : 0x0000FFu) << X << "," << Y;
    }
}

// A reader that does not read region records (LibreOffice's) follows every clip from the rectangle
// records that follow each region: the squares, a ring made in two steps with its hole, and a fill
// once the clip is removed. It paints a pattern brush in its bitmap's average colour, which shows
// the bitmaps it read: the checker's, and the monochrome one in the colours of the moment.
TEST(WmfRecorderTest, AReaderWithoutRegionsClipsFromTheRectangles) {
  if (!HaveTool("soffice")) GTEST_SKIP() << "LibreOffice is not installed (in scripts/deps.sh)";
  TTestTempFiles Temp;
  const std::string Wmf = SavedAsWmf(ClipAndPatternPage(), Temp);
  // The picture in a document of its own width and no margins: the page starts with the picture.
  std::ifstream In(Wmf, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(In)), {});
  TByteReader Header(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  const int W = Header.I16(10), H = Header.I16(12);  // twips: 1440 units an inch
  auto Picture = [](const std::string& File, int Width, int Height) {
    std::ifstream In(File, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), {});
    std::string Hex;
    for (size_t I = 22; I < Bytes.size(); ++I) Hex += Format("%2.2x", {static_cast<int>(static_cast<uint8_t>(Bytes[I]))});
    return "{\\pict\\wmetafile8\\picwgoal" + std::to_string(Width) + "\\pichgoal" + std::to_string(Height) + " " + Hex + "}";
  };
  // Page 2: text in four code pages, from a page drawn as the report's pages are.
  TMetafile Words;
  Words.SetWidth(200);
  Words.SetHeight(30);
  {
    TMetafileCanvas C(Words);
    C.Font().SetName("Arial");
    C.Font().SetSize(10);
    C.Brush().SetStyle(bsClear);
    C.TextOut(4, 4, "Olá Привет Ωμέγα Łódź");
    C.End();
  }
  Words.SetEnhanced(false);
  const std::string WordsWmf = Temp.Path("words.wmf");
  Words.SaveToFile(WordsWmf);
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  const std::string Rtf = (Dir / "page.rtf").string();
  std::ofstream(Rtf) << "{\\rtf1\\ansi\\paperw" << W << "\\paperh" << H + 720 << "\\margl0\\margr0\\margt0\\margb0 "
                     << Picture(Wmf, W, H) << "\\par\\page " << Picture(WordsWmf, W, W * 30 / 200) << "\\par}";
  RunOffice(Dir, "--convert-to pdf --outdir '" + Dir.string() + "' '" + Rtf + "'");
  const std::string Base = (Dir / "page").string();
  RunCommand("pdftoppm -r 192 -f 1 -l 1 -singlefile -png '" + Base + ".pdf' '" + Base + "'");
  const std::string Text = RunCommand("pdftotext -f 2 -l 2 '" + Base + ".pdf' -");
  const QImage Img = QImage(QString::fromStdString(Base + ".png")).convertToFormat(QImage::Format_RGB32);
  std::filesystem::remove_all(Dir);
  ASSERT_FALSE(Img.isNull()) << "no page came out";
  const double Scale = 2;
  ExpectClips(Img, Scale);
  auto Near = [&](const QRect& Area, QRgb Want) {
    for (QRgb C : ColoursIn(Img, Scale, Area))
      if (std::abs(qRed(C) - qRed(Want)) > 8 || std::abs(qGreen(C) - qGreen(Want)) > 8 ||
          std::abs(qBlue(C) - qBlue(Want)) > 8)
        return false;
    return true;
  };
  EXPECT_TRUE(Near(QRect(102, 2, 36, 36), qRgb(128, 0, 128))) << "the checker's blue and red";
  EXPECT_TRUE(Near(QRect(150, 2, 36, 36), qRgb(128, 255, 0))) << "the monochrome pattern's green and yellow";
  // Each word in its own code page, read back through the font's character set.
  for (const char* Word : {"Olá", "Привет", "Ωμέγα", "Łódź"}) EXPECT_NE(Text.find(Word), std::string::npos) << Word << " in " << Text;
}

// Text beyond Windows-1252 goes as runs of one code page, each with the font in that page's
// character set, placed where the line puts it; a character of no code page is a '?'.
TEST(WmfRecorderTest, TextInEveryCodePageGoesAsRunsInItsCharacterSet) {
  struct TRun {
    int CharSet;  // of the font selected for it
    std::string Bytes;
    int X;
    std::vector<int16_t> Dx;
  };
  const std::u16string Line = u"Olá Привет Ωμέγα 日本 \U0001F600";
  const std::vector<TRun> Left = {
      {1, "Ol\xE1 ", 100, {10, 10, 10, 10}},
      {204, "\xCF\xF0\xE8\xE2\xE5\xF2 ", 140, {10, 10, 10, 10, 10, 10, 10}},
      {161, "\xD9\xEC\xDD\xE3\xE1 ", 210, {10, 10, 10, 10, 10, 10}},
      {128, "\x93\xFA\x96\x7B ?", 270, {10, 0, 10, 0, 10, 20}},
  };
  for (uint32_t Align : {TA_LEFT, TA_RIGHT}) {
    SCOPED_TRACE(Align);
    TWmfRecorderDC Dc(TSize{1000, 1000}, 1440);
    Dc.SetTextAlign(Align);
    const std::vector<int> Dx(Line.size(), 10);
    Dc.ExtTextOut(100, 200, 0, nullptr, Line, Dx.data());
    const std::vector<uint8_t> B = Dc.Finish();
    TByteReader R(B.data(), B.size());
    std::map<int, int> CharSets;  // by object slot
    std::vector<int> Free;
    int Selected = -1;
    std::vector<TRun> Runs;
    for (size_t At = 40; At + 6 <= B.size() && R.U32(At) >= 3; At += R.U32(At) * 2) {
      const uint16_t F = R.U16(At + 4);
      auto NewSlot = [&] {
        int Slot = 0;
        while (CharSets.contains(Slot)) ++Slot;
        return Slot;
      };
      if (F == 0x02FB) CharSets[NewSlot()] = R.U8(At + 6 + 13);  // the font's charset byte
      else if (F == 0x02FA || F == 0x02FC || F == 0x06FF || F == 0x0142) CharSets[NewSlot()] = -1;
      else if (F == 0x01F0) CharSets.erase(R.U16(At + 6));
      else if (F == 0x012D && CharSets[R.U16(At + 6)] >= 0) Selected = CharSets[R.U16(At + 6)];
      else if (F == 0x0A32) {
        const int Count = R.U16(At + 10);
        TRun Run{Selected, std::string(reinterpret_cast<const char*>(B.data() + At + 14), Count), R.I16(At + 8), {}};
        for (int I = 0; I < Count; ++I) Run.Dx.push_back(R.I16(At + 14 + ((Count + 1) & ~1) + 2 * I));
        Runs.push_back(Run);
      }
    }
    ASSERT_EQ(Runs.size(), Left.size());
    for (size_t I = 0; I < Runs.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Runs[I].CharSet, Left[I].CharSet);
      EXPECT_EQ(Runs[I].Bytes, Left[I].Bytes);
      EXPECT_EQ(Runs[I].Dx, Left[I].Dx);
      // Right-aligned, each run ends where the rest of the line begins: 220 units in all.
      EXPECT_EQ(Runs[I].X, Align == TA_LEFT ? Left[I].X : Left[I].X - 220 + (I + 1 < Left.size() ? Left[I + 1].X - Left[I].X : 50));
    }
  }
}

// A region too large for one record (its size is 16 bits of bytes) goes as its bounds, and the
// rectangle records that follow cut the clip to the region itself: the records make the same clip.
TEST(WmfRecorderTest, ARegionBeyondOneRecordIsStillTheClip) {
  TWmfRecorderDC Dc(TSize{30000, 200}, 1440);
  TRegion Comb;
  for (int Y : {10, 100})
    for (int X = 0; X + 2 < 30000; X += 6) Comb.Rects.push_back(Rect(X, Y, X + 3, Y + 50));
  Dc.SelectClipRegion(&Comb, RGN_COPY);
  const std::vector<uint8_t> B = Dc.Finish();
  TByteReader R(B.data(), B.size());
  QRegion Selected;
  QRect Bounds;
  std::vector<QRect> Excluded;
  for (size_t At = 40; At + 6 <= B.size() && R.U16(At + 4) != 0; At += R.U32(At) * 2) {
    ASSERT_GE(R.U32(At), 3u);
    const uint16_t Function = R.U16(At + 4);
    // Left, top, right and bottom at those places; the right and bottom edges are outside.
    auto Box = [&](size_t L, size_t T, size_t Rt, size_t Bt) {
      return QRect(QPoint(R.I16(L), R.I16(T)), QPoint(R.I16(Rt) - 1, R.I16(Bt) - 1));
    };
    auto RectAt = [&](size_t P) { return Box(P + 6, P + 4, P + 2, P); };  // bottom, right, top, left
    if (Function == 0x06FF) {  // the region: its size, then one scan a band
      EXPECT_EQ(R.I16(At + 6 + 8), static_cast<int>(R.U32(At) * 2 - 6));
      size_t Scan = At + 6 + 22;
      for (int S = 0; S < R.I16(At + 6 + 10); ++S) {
        const int Xs = R.U16(Scan);
        for (int I = 0; I < Xs; I += 2)
          Selected += Box(Scan + 6 + 2 * I, Scan + 2, Scan + 8 + 2 * I, Scan + 4);
        Scan += 8 + 2 * static_cast<size_t>(Xs);
      }
    } else if (Function == 0x0416) {
      Bounds = RectAt(At + 6);
    } else if (Function == 0x0415) {
      Excluded.push_back(RectAt(At + 6));
    }
  }
  // Both lists are banded, as a region's rectangles are.
  QRegion Want, Out;
  std::vector<QRect> Teeth;
  for (const TRect& Rc : Comb.Rects) Teeth.emplace_back(Rc.Left, Rc.Top, Rc.Right - Rc.Left, Rc.Bottom - Rc.Top);
  Want.setRects(Teeth.data(), static_cast<int>(Teeth.size()));
  Out.setRects(Excluded.data(), static_cast<int>(Excluded.size()));
  EXPECT_EQ(Selected, QRegion(Want.boundingRect()));
  EXPECT_EQ(Selected.intersected(Bounds).subtracted(Out), Want);
}

// Every change writes the whole clip, so a clip built by uniting rectangles one at a time would be
// written again at every step (its square in records); what is written stays proportional to what
// came in, the later clips going as their bounds.
TEST(WmfRecorderTest, AClipBuiltOneRectangleAtATimeWritesAFileOfItsOwnSize) {
  TWmfRecorderDC Dc(TSize{30000, 30000}, 1440);
  const TRegion First{{Rect(0, 0, 3, 3)}};
  Dc.SelectClipRegion(&First, RGN_COPY);
  for (int I = 1; I < 1000; ++I) {
    const TRegion One{{Rect(I * 6, 0, I * 6 + 3, 3)}};
    Dc.SelectClipRegion(&One, RGN_OR);
  }
  EXPECT_LT(Dc.Finish().size(), 3000000u) << "all the steps in full take some 9 MB";
}

// Right-to-left reading goes into the file and comes back from it, with the clip rectangle only when
// it clips (a rectangle written for the reading option alone would be read as the text).
TEST(WmfRecorderTest, RightToLeftReadingIsKept) {
  for (uint32_t Options : {ETO_RTLREADING, ETO_RTLREADING | ETO_CLIPPED}) {
    SCOPED_TRACE(Options);
    TWmfRecorderDC Rec(TSize{1000, 1000}, 1440);
    const TRect Clip{0, 0, 500, 300};
    Rec.ExtTextOut(100, 200, Options, &Clip, u"abc.", nullptr);
    const std::vector<uint8_t> B = Rec.Finish();
    TCallLogDC Dc(1440, TSize{1000, 1000});
    PlayWinMetaFile(Dc, B.data(), B.size(), TRect{0, 0, 1000, 1000});
    const std::vector<std::string> Texts = Dc.Calls("ExtTextOut(");
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_NE(Texts[0].find(Options & ETO_CLIPPED ? ",0x84," : ",0x80,\"abc.\")"), std::string::npos) << Texts[0];
    EXPECT_NE(Texts[0].find(",\"abc.\")"), std::string::npos) << Texts[0];
  }
}

// A line read right to left beyond the font's code page, as a reader plays it: text one other page
// holds whole goes as one record in it ("(בדיקה) [סוגריים]", brackets and all, in the Hebrew
// page); text no page holds whole goes as a record per page and level, in the order drawn from the
// left, each at its place and each right-to-left one reading so.
TEST(WmfRecorderTest, RightToLeftTextBeyondOneCodePageIsWrittenInTheOrderDrawn) {
  struct TCase {
    std::u16string Text;
    std::vector<std::string> Played;
  } Cases[] = {
      {u"(בדיקה) [סוגריים]", {"ExtTextOut(100,200,0x80,\"(בדיקה) [סוגריים]\")"}},
      {u"שלום Привет", {"ExtTextOut(100,200,0x0,\"Привет\")", "ExtTextOut(160,200,0x80,\"שלום \")"}},
      {u"Привет, שלום עולם!",
       {"ExtTextOut(100,200,0x80,\"שלום עולם!\")", "ExtTextOut(200,200,0x80,\", \")",
        "ExtTextOut(220,200,0x0,\"Привет\")"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Text));
    TWmfRecorderDC Rec(TSize{1000, 1000}, 1440);
    const std::vector<int> Dx(C.Text.size(), 10);
    Rec.ExtTextOut(100, 200, ETO_RTLREADING, nullptr, C.Text, Dx.data());
    const std::vector<uint8_t> B = Rec.Finish();
    TCallLogDC Dc(1440, TSize{1000, 1000});
    PlayWinMetaFile(Dc, B.data(), B.size(), TRect{0, 0, 1000, 1000});
    EXPECT_EQ(Dc.Calls("ExtTextOut("), C.Played);
  }
}
