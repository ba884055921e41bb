#include "platform/graphics/WmfPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfRecorder.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Win1252.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/WmfFixtures.h"
#include "tests/platform/printing/PdfProbe.h"

namespace {
using wmftest::TWmfBuilder;

// The texts drawn and their advances.
class TTextLog : public TCallLogDC {
public:
  std::vector<std::u16string> Texts;
  std::vector<std::vector<int>> Advances;
  void ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, const std::u16string& Text, const int* Dx) override {
    Texts.push_back(Text);
    Advances.emplace_back(Dx ? std::vector<int>(Dx, Dx + Text.size()) : std::vector<int>{});
    TCallLogDC::ExtTextOut(X, Y, Options, R, Text, Dx);
  }
};

void Play(TTextLog& Dc, const std::vector<uint8_t>& Wmf) {
  const TEmfPlayResult R = PlayWinMetaFile(Dc, Wmf.data(), Wmf.size(), TRect{0, 0, 96, 48});
  EXPECT_EQ(R.Failed, 0);
}
}  // namespace

// A text of one or two characters has a record too short for the clip rectangle it does not have;
// the bytes are read in the character set of the font selected, which takes the lowest free slot.
TEST(WmfPlayerTest, ShortTextsAndTextInTheSelectedFontsCodePage) {
  const std::vector<uint8_t> Wmf = TWmfBuilder()
                                       .Text("1")
                                       .Text("12")
                                       .Pen()        // slot 0
                                       .Font(0)      // slot 1
                                       .Delete(0)
                                       .Font(204)    // slot 0 again: Cyrillic
                                       .Select(0)
                                       .Text("\xCF\xF0\xE8\xE2\xE5\xF2")
                                       .Font(128)    // slot 2: Japanese; a pair of bytes a character
                                       .Select(2)
                                       .Text("\x93\xFA\x96\x7B" "A", 10)
                                       .Select(1)
                                       .Text("\xE1")
                                       .Done();
  TTextLog Dc;
  Play(Dc, Wmf);
  EXPECT_EQ(Dc.Texts, (std::vector<std::u16string>{u"1", u"12", u"Привет", u"日本A", u"á"}));
  EXPECT_EQ(Dc.Advances[3], (std::vector<int>{20, 20, 10}));  // each pair's two advances in one
}

// The character sets whose page is no Windows page read as the RTF reader reads them: the
// Macintosh's, Johab (a lead and a trail byte), the DOS page 437 and OEM (850), not as Windows-1252.
TEST(WmfPlayerTest, MacintoshJohabAndDosCharacterSetsReadTheirPages) {
  const std::vector<uint8_t> Wmf = TWmfBuilder()
                                       .Font(77).Select(0).Text("\x8E").Delete(0)
                                       .Font(130).Select(0).Text("\xD0\x65", 10).Delete(0)
                                       .Font(254).Select(0).Text("\x9B").Delete(0)
                                       .Font(255).Select(0).Text("\x9B").Delete(0)
                                       .Done();
  TTextLog Dc;
  Play(Dc, Wmf);
  EXPECT_EQ(Dc.Texts, (std::vector<std::u16string>{u"é", u"한", u"¢", u"ø"}));
}

// What the WMF export writes in every code page, our player reads back: Hebrew and Vietnamese too,
// whose converters hold a character back until they are flushed.
TEST(WmfPlayerTest, TextWrittenInEveryCodePageReadsBack) {
  const std::vector<std::u16string> Lines = {u"Olá Привет Ωμέγα", u"עברית: שלום עולם", u"Tiếng Việt: Xin chào",
                                             u"العربية ไทย", u"日本語 中文 한국어", u"Zażółć Şğıİ Ąčė"};
  for (const std::u16string& Line : Lines) {
    SCOPED_TRACE(Utf16ToUtf8(Line));
    TWmfRecorderDC Rec(TSize{2000, 500}, 1440);
    TLogFont Font;
    Font.FaceName = "Arial";
    Font.Height = -200;
    Rec.SelectFont(Font);
    Rec.ExtTextOut(10, 10, 0, nullptr, Line, nullptr);
    const std::vector<uint8_t> Wmf = Rec.Finish();
    TTextLog Dc;
    Play(Dc, Wmf);
    std::u16string Read;
    for (const std::u16string& T : Dc.Texts) Read += T;
    EXPECT_EQ(Read, Line);
  }
}

// Another program reads the Hebrew the export writes: the bytes of Windows-1255 in a font of the
// Hebrew character set, not question marks.
TEST(WmfPlayerTest, AnIndependentReaderGetsTheHebrewBytes) {
  if (std::system("command -v wmf2svg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "wmf2svg is not installed (Debian package libwmf-bin, in scripts/deps.sh)";
  TTestTempFiles Temp;
  const std::string Wmf = Temp.Path("hebrew.wmf"), Svg = Temp.Path("hebrew.svg");
  TMetafile M;
  M.SetWidth(400);
  M.SetHeight(60);
  {
    TMetafileCanvas C(M);
    C.Font().SetName("Arial");
    C.Font().SetSize(14);
    C.TextOut(10, 10, "שלום");
  }
  M.SetEnhanced(false);
  M.SaveToFile(Wmf);
  ASSERT_EQ(std::system(("wmf2svg -o '" + Svg + "' '" + Wmf + "' 2>/dev/null").c_str()), 0);
  const std::string S = RunCommand("cat '" + Svg + "'");
  // The reader writes each glyph's byte as it is: shin, lamed, vav, final mem in Windows-1255.
  std::string Glyphs;
  for (size_t P = S.find("\t>"); P != std::string::npos; P = S.find("\t>", P + 1)) Glyphs += S.substr(P + 2, S.find('<', P) - P - 2);
  EXPECT_EQ(Glyphs, "\xF9\xEC\xE5\xED") << S.substr(0, 3000);
}
