// The RTF reader: what reports keep in templates and data fields read to the
// expected text (a paragraph mark is "\r", a line break "\v") and formats, and
// damaged or hostile input read safely.
#include <gtest/gtest.h>

#include <algorithm>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/richtext/RtfReader.h"
#include "tests/OfficeRun.h"
#include "tests/TestTemp.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
constexpr const char* Head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}";

struct TTextCase {
  const char* Name;
  std::string Rtf;
  std::string Text;
};

std::string Doc(const std::string& Body) { return std::string(Head) + Body + "}"; }
}  // namespace

TEST(RtfReaderTest, InputsReadToTheirText) {
  const TTextCase Cases[] = {
      {"plain words", Doc("\\pard Hello world\\par"), "Hello world\r"},
      {"paragraphs, line, tab", Doc("a\\par b\\line c\\tab d"), "a\rb\vc\td"},
      {"accents in Windows-1252", Doc("a\\'e7\\'e3o \\'80"), "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC"},
      {"\\u with its fallback", Doc("a\\u231?\\u227?o"), "a\xC3\xA7\xC3\xA3o"},
      {"\\uc2 skips two fallback characters", Doc("\\uc2 x\\u8364 EUy"), "x\xE2\x82\xACy"},
      {"a fallback as \\'hh", Doc("\\u231\\'e7!"), "\xC3\xA7!"},
      {"negative \\u", Doc("\\u-4064?"), "\xEF\x80\xA0"},
      {"surrogate pair", Doc("\\u-10179?\\u-8704?"), "\xF0\x9F\x98\x80"},
      {"nested groups", Doc("a{\\b b{\\i c}d}e"), "abcde"},
      {"unknown destination", Doc("a{\\*\\mystuff {nested} text}b"), "ab"},
      {"unknown word keeps its text", Doc("a{\\foo b}c"), "abc"},
      {"skipped destinations", Doc("{\\info{\\title T}}{\\header H}x{\\pict\\wmetafile8 0102ff}y{\\footnote f}"), "xy"},
      {"field shows its result", Doc("{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"), "link"},
      {"escaped characters", Doc("\\\\ \\{ \\} \\~x"), "\\ { } \xC2\xA0x"},
      {"hidden text dropped", Doc("a{\\v hidden}b"), "ab"},
      {"\\bin data skipped", Doc("a{\\*\\blob\\bin3 }}}}b"), "ab"},
      {"CR and LF in the source are no text", Doc("a\r\nb\r\\\nc"), "ab\rc"},
      {"list numbers as written", Doc("{\\pntext 1.\\tab}First\\par{\\listtext\\pard\\plain 2.\\tab}Second"),
       "1.\tFirst\r2.\tSecond"},
      {"list numbers from the list table",
       Doc("{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
           "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'04\\'00.\\'01);}}\\listid7}"
           "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid8}}"
           "{\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}}"
           "\\pard\\ls1 One\\par\\pard\\ls1\\ilvl1 Sub\\par\\pard\\ls1\\ilvl1 Sub\\par\\pard\\ls1 Two\\par"
           "\\pard\\ls1\\ilvl1 Sub\\par\\pard\\ls2 Dot\\par{\\listtext 9.\\tab}\\pard\\ls1 Own\\par\\pard Plain"),
       "1.\tOne\r1.a)\tSub\r1.b)\tSub\r2.\tTwo\r2.a)\tSub\r\xE2\x80\xA2\tDot\r9.\tOwn\rPlain"},
      {"table cells and rows", Doc("\\trowd\\cellx100 a\\cell b\\cell\\row c"), "a\ab\a\rc"},
      // A text box's words follow the paragraph (or row) it stands in; the anchor's own reading goes on.
      {"a text box", Doc("{\\b a}{\\shp{\\*\\shpinst{\\shptxt\\pard\\qc Box\\par}}{\\shprslt Box}}b\\par c"),
       "ab\rBox\rc"},
      {"text boxes in the last paragraph", Doc("a{\\shp{\\*\\shpinst{\\shptxt x\\par y}}}b{\\shp{\\*\\shpinst{\\shptxt z}}}"),
       "ab\rx\ry\rz"},
      {"a text box in a cell", Doc("\\trowd\\cellx100\\cellx200\\pard\\intbl a{\\shp{\\*\\shpinst{\\shptxt B\\par}}}"
                                   "\\cell b\\cell\\row c"),
       "a\ab\a\rB\rc"},
      {"a table in a text box", Doc("a{\\shp{\\*\\shpinst{\\shptxt\\trowd\\cellx100 x\\cell\\row}}}\\par b"),
       "a\rx\a\rb"},
      {"a shape in a text box is no text", Doc("a{\\shp{\\*\\shpinst{\\shptxt x{\\shp{\\*\\shpinst{\\shptxt y}}}}}}"),
       "a\rx"},
      {"a text box left open", "{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt B", "a\rB"},
      {"named characters", Doc("\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote"),
       "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
      {"plain text, not RTF", "linha 1\r\nlinha 2\nfim", "linha 1\rlinha 2\rfim"},
      {"plain text in Windows-1252", "a\xE7\xE3o", "a\xC3\xA7\xC3\xA3o"},
      {"plain text in UTF-8", "a\xC3\xA7\xC3\xA3o", "a\xC3\xA7\xC3\xA3o"},
      {"empty", "", ""},
      {"braces left open", "{\\rtf1 a{\\b b", "ab"},
      {"stray closing brace ends it", "{\\rtf1 a}b}c", "a"},
  };
  for (const TTextCase& C : Cases) {
    TRichEdit E = Loaded(C.Rtf);
    EXPECT_EQ(U8(E.Text()), C.Text) << C.Name;
    EXPECT_EQ(E.Length(), static_cast<int>(U16(C.Text).size())) << C.Name;
  }
}

TEST(RtfReaderTest, FontAndColourTablesGiveTheFormats) {
  // Entry 2 of the font table is missing and entry 0 of the colour table is the automatic colour.
  TRichEdit E = Loaded(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\f1\\fs36\\b\\cf1 A\\plain\\f2\\i\\ul B\\plain\\cf9\\highlight2\\strike C\\plain D}");
  ASSERT_EQ(U8(E.Text()), "ABCD");
  struct TCharCase {
    int Pos;
    const char* Face;
    int Size;
    bool Bold, Italic, Underline, StrikeOut, AutoColor;
    TColorRef Color;
    bool AutoBack;
    TColorRef Back;
  };
  const TCharCase Cases[] = {
      {0, "Times New Roman", 360, true, false, false, false, false, 0x0000FF, true, 0xFFFFFF},
      {1, "Arial", 240, false, true, true, false, true, 0, true, 0xFFFFFF},   // \f2: the default font
      {2, "Arial", 240, false, false, false, true, true, 0, false, 0xFF0000},  // \cf9: no such colour
      {3, "Arial", 240, false, false, false, false, true, 0, true, 0xFFFFFF},
  };
  for (const TCharCase& C : Cases) {
    E.Select(C.Pos, 1);
    TRichCharFormat F = E.SelAttributes();
    EXPECT_EQ(F.FaceName, C.Face) << C.Pos;
    EXPECT_EQ(F.Size, C.Size) << C.Pos;
    EXPECT_EQ(F.Bold, C.Bold) << C.Pos;
    EXPECT_EQ(F.Italic, C.Italic) << C.Pos;
    EXPECT_EQ(F.Underline, C.Underline) << C.Pos;
    EXPECT_EQ(F.StrikeOut, C.StrikeOut) << C.Pos;
    EXPECT_EQ(F.AutoColor, C.AutoColor) << C.Pos;
    if (!C.AutoColor) EXPECT_EQ(F.Color, C.Color) << C.Pos;
    EXPECT_EQ(F.AutoBackColor, C.AutoBack) << C.Pos;
    if (!C.AutoBack) EXPECT_EQ(F.BackColor, C.Back) << C.Pos;
  }
}

// Formatting given through the style sheet: a paragraph style's paragraph and character
// attributes where \s names it, a style based on another taking the base's first, a character
// style where \cs names it; direct formatting after the style wins; an entry without \s is
// style 0; a style the sheet lacks changes nothing.
TEST(RtfReaderTest, StylesGiveTheirFormatting) {
  TRichEdit E = Loaded(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\sa200\\fs20 Normal;}{\\s1\\qc\\sb240\\b\\f1\\fs32\\sbasedon0 heading 1;}"
      "{\\*\\cs2\\i\\cf1 Emphasis;}{\\s3\\sbasedon1\\ql\\fs20 Subheading;}}"
      "\\pard\\plain\\s1 A\\par\\pard\\plain\\s3 B{\\cs2 C}\\par\\pard\\plain\\s1\\fs40 D\\par"
      "\\pard\\plain\\s0 E\\par\\pard\\plain\\s9 F}");
  ASSERT_EQ(U8(E.Text()), "A\rBC\rD\rE\rF");
  struct TCase {
    int Pos;
    TParaAlignment Alignment;
    int SpaceBefore, SpaceAfter;
    const char* Face;
    int Size;
    bool Bold, Italic, AutoColor;
  } Cases[] = {
      {0, TParaAlignment::Center, 240, 200, "Times New Roman", 320, true, false, true},
      {2, TParaAlignment::Left, 240, 200, "Times New Roman", 200, true, false, true},
      {3, TParaAlignment::Left, 240, 200, "Times New Roman", 200, true, true, false},
      {5, TParaAlignment::Center, 240, 200, "Times New Roman", 400, true, false, true},
      {7, TParaAlignment::Left, 0, 200, "Arial", 200, false, false, true},
      {9, TParaAlignment::Left, 0, 0, "Arial", 240, false, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Pos);
    const TRichParaFormat P = E.Document().ParaFormat(C.Pos);
    EXPECT_EQ(P.Alignment, C.Alignment);
    EXPECT_EQ(P.SpaceBefore, C.SpaceBefore);
    EXPECT_EQ(P.SpaceAfter, C.SpaceAfter);
    E.Select(C.Pos, 1);
    const TRichCharFormat F = E.SelAttributes();
    EXPECT_EQ(F.FaceName, C.Face);
    EXPECT_EQ(F.Size, C.Size);
    EXPECT_EQ(F.Bold, C.Bold);
    EXPECT_EQ(F.Italic, C.Italic);
    EXPECT_EQ(F.AutoColor, C.AutoColor);
  }
}

TEST(RtfReaderTest, ParagraphAttributesBelongToTheirParagraph) {
  TRichEdit E = Loaded(Doc("\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240\\sl-300\\slmult0\\tqr\\tx2000\\tx1000 a\\par"
                           "\\pard\\qj b\\par\\qr c"));
  ASSERT_EQ(U8(E.Text()), "a\rb\rc");
  TRichParaFormat A = E.Document().ParaFormat(0);
  EXPECT_EQ(A.Alignment, TParaAlignment::Center);
  EXPECT_EQ(A.LeftIndent, 720);
  EXPECT_EQ(A.RightIndent, 360);
  EXPECT_EQ(A.FirstIndent, -360);
  EXPECT_EQ(A.SpaceBefore, 120);
  EXPECT_EQ(A.SpaceAfter, 240);
  EXPECT_EQ(A.LineSpacing, -300);
  ASSERT_EQ(A.Tabs.size(), 2u);
  EXPECT_EQ(A.Tabs[0], (TRichTab{1000, TTabKind::Left}));
  EXPECT_EQ(A.Tabs[1], (TRichTab{2000, TTabKind::Right}));
  EXPECT_EQ(E.Document().ParaFormat(2).Alignment, TParaAlignment::Justify);
  // The last paragraph (no mark) takes what was set when the text ended.
  EXPECT_EQ(E.Document().ParaFormat(4).Alignment, TParaAlignment::Right);
  // Default tab stops: the document's own, else RTF's half inch, whatever was loaded before.
  E.LoadFromBytes("{\\rtf1\\deftab1000 x}");
  EXPECT_EQ(E.Document().DefaultTabWidth(), 1000);
  E.LoadFromBytes("{\\rtf1 x}");
  EXPECT_EQ(E.Document().DefaultTabWidth(), 720);
}

// A text box's paragraphs keep their own formats and their box (its place, anchor, size, padding, line,
// colours and how the text goes beside it, in twips), and the paragraph it stands in keeps its own, also once written and read again.
TEST(RtfReaderTest, TextBoxParagraphsKeepTheirFormats) {
  TRichEdit E = Loaded(Doc("\\pard\\qr{\\b a}{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright3100\\shpbottom1200"
                           "\\shpbypara\\shpwr2\\shpwrk1{\\sp{\\sn dxWrapDistRight}{\\sv 127000}}"
                           "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 63500}}"
                           "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn fillColor}{\\sv 15132390}}"
                           "{\\shptxt\\pard\\qc\\i Box\\par}}}b\\par\\pard c"));
  TRichTextBox Box{.Place = {.X = 100, .Y = 200, .Wrap = {.Kind = 2, .Side = 1, .Right = 200}},
                   .Width = 3000,
                   .Height = 1000,
                   .Anchor = 1,
                   .PadLeft = 0,
                   .PadTop = 100,
                   .Line = 0,
                   .LineColor = 255,
                   .FillColor = 15132390};
  for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes())) {
    SCOPED_TRACE(Round);
    ASSERT_EQ(U8(E.Text()), "ab\rBox\rc");
    const TRichTextDocument& D = E.Document();
    EXPECT_EQ(D.ParaFormat(0).Alignment, TParaAlignment::Right);
    EXPECT_EQ(D.ParaFormat(3).Alignment, TParaAlignment::Center);
    EXPECT_EQ(D.ParaFormat(7).Alignment, TParaAlignment::Left);
    EXPECT_EQ(D.ParaFormat(3).Box, Box);
    EXPECT_FALSE(D.ParaFormat(0).Box || D.ParaFormat(7).Box);
    EXPECT_TRUE(D.CharFormat(0, 1).Bold);
    EXPECT_FALSE(D.CharFormat(1, 1).Bold || D.CharFormat(1, 1).Italic) << "the box's format stays in the box";
    EXPECT_TRUE(D.CharFormat(3, 3).Italic);
  }
}

// A document of many paragraphs reads in time that grows with its size: 300,000 marks in well
// under the test's time-out (counting the paragraphs' positions again at every mark took minutes).
// The last paragraph still takes the format in force at the end.
TEST(RtfReaderTest, ManyParagraphMarksReadInLinearTime) {
  std::string Rtf = "{\\rtf1\\ansi ";
  for (int I = 0; I < 300000; ++I) Rtf += "\\par";
  TRichEdit E = Loaded(Rtf + "\\qc x}");
  EXPECT_EQ(E.Length(), 300001);
  EXPECT_EQ(E.Document().ParagraphCount(), 300001);
  EXPECT_EQ(E.Document().ParaFormat(300000).Alignment, TParaAlignment::Center);
  EXPECT_EQ(E.Document().ParaFormat(0).Alignment, TParaAlignment::Left);
}

std::string Repeated(const std::string& S, int Count) {
  std::string Out;
  for (int I = 0; I < Count; ++I) Out += S;
  return Out;
}

// Hostile input: deep nesting, endless numbers, huge counts, tables without
// end. Each is read without recursion to a bounded document (a hang fails
// by the test's time-out).
TEST(RtfReaderTest, HostileInputIsReadSafelyAndBounded) {
  struct THostile {
    const char* Name;
    std::string Rtf;
  };
  std::vector<THostile> Cases = {
      {"100000 open groups", "{\\rtf1 " + std::string(100000, '{') + "x"},
      {"deep groups then text", "{\\rtf1 " + std::string(5000, '{') + "x" + std::string(5000, '}') + "y}"},
      {"endless parameter", "{\\rtf1 \\fs" + std::string(5000, '9') + " x}"},
      {"negative everything", "{\\rtf1 \\fs-5\\li-99999999\\sl-2147483648\\tx-5\\u-99999999 x}"},
      {"huge \\bin", "{\\rtf1 \\bin999999999 x}"},
      {"huge \\uc", "{\\rtf1 \\uc2147483647\\u65 abc}"},
      {"font table without end", "{\\rtf1{\\fonttbl{\\f0 " + std::string(100000, 'A')},
      {"many fonts", "{\\rtf1{\\fonttbl" + [] {
         std::string S;
         for (int I = 0; I < 5000; ++I) S += "{\\f" + std::to_string(I) + " F" + std::to_string(I) + ";}";
         return S;
       }() + "}x}"},
      {"many colours", "{\\rtf1{\\colortbl " + std::string(50000, ';') + "}\\cf40000 x}"},
      {"many tabs", "{\\rtf1 " + [] {
         std::string S;
         for (int I = 0; I < 5000; ++I) S += "\\tx" + std::to_string(I * 7);
         return S;
       }() + " x\\par y}"},
      {"lone backslash at end", "{\\rtf1 x\\"},
      {"\\' at end", "{\\rtf1 x\\'"},
      {"\\'g1 not hex", "{\\rtf1 x\\'g1y}"},
      {"long word", "{\\rtf1 \\" + std::string(100000, 'a') + " x}"},
      // A list of no level yet, begun in a group inside a level's text: the text after the group.
      {"list begun inside a level's text",
       "{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel{\\leveltext{\\listtable\\list}\\'01.;}}}}x}"},
      // Rows of no definition, whose cells become text at the row's end: each once, not the
      // document's positions counted again a row (minutes for these).
      {"rows of no definition", "{\\rtf1 " + Repeated("\\pard\\intbl a\\cell b\\cell\\row ", 100000) + "}"},
  };
  for (const THostile& C : Cases) {
    TRichEdit E = Loaded(C.Rtf);
    EXPECT_LE(E.Length(), static_cast<int>(C.Rtf.size())) << C.Name;
    EXPECT_LE(E.Document().ParaFormat(0).Tabs.size(), static_cast<size_t>(MaxTabStops)) << C.Name;
  }
  // Text inside groups nested deeper than the bound is dropped, the rest kept.
  EXPECT_EQ(U8(Loaded("{\\rtf1 a" + std::string(MaxRtfGroupDepth + 10, '{') + "deep" +
                      std::string(MaxRtfGroupDepth + 10, '}') + "b}")
                   .Text()),
            "ab");
  EXPECT_EQ(U8(Loaded("{\\rtf1 a" + std::string(MaxRtfGroupDepth - 2, '{') + "deep" +
                      std::string(MaxRtfGroupDepth - 2, '}') + "b}")
                   .Text()),
            "adeepb");
}

// Bytes (\'hh and bytes above 127) in the code page of their font's character set, else in the
// document's \ansicpg; double-byte pages take a lead and a trail byte. Fixtures as a Russian
// program's rich edit, Word and LibreOffice write them.
TEST(RtfReaderTest, BytesAreReadInTheirFontsCodePage) {
  auto Fonts = [](const std::string& Head, const std::string& Body) { return "{\\rtf1\\ansi" + Head + Body + "}"; };
  const TTextCase Cases[] = {
      {"a Russian rich edit's text",
       "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
       "\\viewkind4\\uc1\\pard\\f0\\fs20 \\'d2\\'e5\\'ea\\'f1\\'f2 \\'e6\\'e0\\'eb\\'ee\\'e1\\par\r\n}",
       "\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xD0\xB6\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB1\r"},
      {"the default font's set where no \\f is given",
       Fonts("\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}", "\\'d2"), "\xD0\xA2"},
      {"the document's page for a font of no set",
       Fonts("\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset1 Arial;}}", "\\f0\\'d2\\f1\\'d2"), "\xD0\xA2\xD0\xA2"},
      {"an ANSI font is Windows-1252 whatever the document's page",
       Fonts("\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}", "\\f0\\'d2"), "\xC3\x92"},
      {"Central European", Fonts("\\ansicpg1250{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}", "\\f0 Za\\'bf\\'f3\\'b3\\'e6"),
       "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"},
      {"Greek", Fonts("{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset161 Arial Greek;}}", "\\f1 \\'c1\\'e8\\'de\\'ed\\'e1"),
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {"Turkish", Fonts("{\\fonttbl{\\f0\\fcharset162 Arial;}}", "\\f0 \\'de\\'f0\\'fd\\'dd"),
       "\xC5\x9E\xC4\x9F\xC4\xB1\xC4\xB0"},
      {"Hebrew", Fonts("{\\fonttbl{\\f0\\fcharset177 Arial;}}", "\\f0 \\'f9\\'ec\\'e5\\'ed"),
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"Vietnamese, a letter and its mark as one character",
       Fonts("{\\fonttbl{\\f0\\fcharset163 Arial;}}", "\\f0 Vi\\'ea\\'f2t \\'f2"), "Vi\xE1\xBB\x87t \xCC\xA3"},
      {"Arabic", Fonts("{\\fonttbl{\\f0\\fcharset178 Arial;}}", "\\f0 \\'c7\\'e1"), "\xD8\xA7\xD9\x84"},
      {"Thai", Fonts("{\\fonttbl{\\f0\\fcharset222 Tahoma;}}", "\\f0 \\'a1"), "\xE0\xB8\x81"},
      {"Word's Japanese, a lead and a trail byte each",
       "{\\rtf1\\ansi\\ansicpg932\\uc2\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
       "{\\f1\\fnil\\fcharset128 MS Mincho;}}\\pard\\f1 \\'83\\'58\\'83\\'79\\'83\\'43\\'83\\'93\\'8c\\'ea\\f0  x}",
       "\xE3\x82\xB9\xE3\x83\x9A\xE3\x82\xA4\xE3\x83\xB3\xE8\xAA\x9E x"},
      {"Japanese as \\u with a two-byte fallback",
       "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1\\uc2\\u12473\\'83\\'58\\uc1 !}",
       "\xE3\x82\xB9!"},
      {"a two-byte fallback counted as one (\\uc1)",
       "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1\\uc1\\u12473\\'83\\'58!}",
       "\xE3\x82\xB9!"},
      {"half-width katakana is one byte", Fonts("{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}", "\\f0 \\'b1a"),
       "\xEF\xBD\xB1" "a"},
      {"Simplified Chinese", Fonts("{\\fonttbl{\\f0\\fcharset134 SimSun;}}", "\\f0 \\'d6\\'d0\\'ce\\'c4"),
       "\xE4\xB8\xAD\xE6\x96\x87"},
      {"Traditional Chinese", Fonts("{\\fonttbl{\\f0\\fcharset136 MingLiU;}}", "\\f0 \\'a4\\'a4"), "\xE4\xB8\xAD"},
      {"Korean", Fonts("{\\fonttbl{\\f0\\fcharset129 Gulim;}}", "\\f0 \\'c7\\'d1"), "\xED\x95\x9C"},
      {"a lead byte with no trail is dropped",
       Fonts("{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}", "\\f0 a\\'83\\par b\\'83 c\\'83}"), "a\rb c"},
      {"bytes above 127 unescaped", Fonts("\\ansicpg1251{\\fonttbl{\\f0 Arial;}}", "\\f0 \xD2\xE5"), "\xD0\xA2\xD0\xB5"},
      {"a font's \\cpg", Fonts("{\\fonttbl{\\f0\\cpg1251 Arial;}}", "\\f0\\'d2"), "\xD0\xA2"},
      {"the Macintosh's", "{\\rtf1\\mac{\\fonttbl{\\f0 Geneva;}}\\f0\\'8e}", "\xC3\xA9"},
      {"the Macintosh's set", Fonts("{\\fonttbl{\\f0\\fcharset77 Geneva;}}", "\\f0\\'8e"), "\xC3\xA9"},
      {"Johab", Fonts("{\\fonttbl{\\f0\\fcharset130 Gulim;}}", "\\f0\\'d0\\'65"), "\xED\x95\x9C"},
      {"the DOS page 437", Fonts("{\\fonttbl{\\f0\\fcharset254 Terminal;}}", "\\f0\\'9b"), "\xC2\xA2"},
      {"OEM, the DOS page of Western Europe", Fonts("{\\fonttbl{\\f0\\fcharset255 Terminal;}}", "\\f0\\'9b"),
       "\xC3\xB8"},
      {"Symbol's bullet", Fonts("{\\fonttbl{\\f0 Arial;}{\\f1\\ftech\\fcharset2 Symbol;}}", "{\\f1 \\'b7}\\f0\\'b7"),
       "\xE2\x80\xA2\xC2\xB7"},
      {"Wingdings' square bullet", Fonts("{\\fonttbl{\\f1\\fnil\\fcharset2 Wingdings;}}", "\\f1\\'a7"),
       "\xE2\x96\xAA"},
      {"an unknown \\ansicpg stays Windows-1252", Fonts("\\ansicpg77777{\\fonttbl{\\f0 Arial;}}", "\\f0\\'e9"),
       "\xC3\xA9"},
  };
  for (const TTextCase& C : Cases) {
    TRichEdit E = Loaded(C.Rtf);
    EXPECT_EQ(U8(E.Text()), C.Text) << C.Name;
    // Written again (the writer's own RTF) it reads the same.
    EXPECT_EQ(U8(Loaded(E.SaveToBytes()).Text()), C.Text) << C.Name;
  }
  // A font's name in its own set.
  TRichEdit Named = Loaded("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\\f0 x}");
  Named.Select(0, 1);
  EXPECT_EQ(Named.SelAttributes().FaceName, "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D");
  EXPECT_EQ(Named.SelAttributes().Charset, 128);
}

// \contextualspace (as LibreOffice writes a word processor's list paragraphs): no space between
// paragraphs of one style that says so; the space stays next to a paragraph of another style.
TEST(RtfReaderTest, ContextualSpacingDropsTheSpaceBetweenParagraphsOfOneStyle) {
  TRichEdit E = Loaded(Doc("{\\stylesheet{\\s0 Normal;}{\\s20\\li720\\sb100\\sa200\\contextualspace List Paragraph;}}"
                           "\\pard\\plain\\s20\\li720\\sb100\\sa200\\contextualspace One\\par"
                           "\\pard\\plain\\s20 Two\\par\\pard\\plain\\s20 Three\\par"
                           "\\pard\\plain\\s0\\sa200 After\\par\\pard\\plain\\s0\\contextualspace\\sb100 Last\\par"
                           "\\pard\\sb100 Plain"));
  ASSERT_EQ(U8(E.Text()), "One\rTwo\rThree\rAfter\rLast\rPlain");
  struct TCase {
    int Pos, SpaceBefore, SpaceAfter;
  } Cases[] = {{0, 100, 0}, {4, 0, 0}, {8, 0, 200}, {14, 0, 200}, {20, 0, 0}, {25, 100, 0}};
  for (const TCase& C : Cases) {
    const TRichParaFormat F = E.Document().ParaFormat(C.Pos);
    EXPECT_EQ(F.SpaceBefore, C.SpaceBefore) << C.Pos;
    EXPECT_EQ(F.SpaceAfter, C.SpaceAfter) << C.Pos;
  }
}

// A document of text in fifteen character sets, as Word writes one (each font its \fcharset, the
// document's \ansicpg for text in no font's set) reads as LibreOffice reads the same bytes, line for
// line (letters and their marks compared composed); a symbol font's bullet, which LibreOffice keeps
// as the font's own code, reads as the bullet it shows.
TEST(RtfReaderTest, AWordProcessorReadsTheSameCharacters) {
  ASSERT_EQ(std::system("command -v soffice >/dev/null 2>&1"), 0) << "LibreOffice is installed by scripts/deps.sh";
  const std::string Rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\fswiss\\fcharset238 Arial CE;}"
      "{\\f2\\fswiss\\fcharset161 Arial Greek;}{\\f3\\fswiss\\fcharset162 Arial Tur;}{\\f4\\fnil\\fcharset128 MS Gothic;}"
      "{\\f5\\fswiss\\fcharset0 Arial;}{\\f6\\fswiss\\fcharset177 Arial;}{\\f7\\fswiss\\fcharset163 Arial;}"
      "{\\f8\\fnil\\fcharset134 SimSun;}{\\f9\\fnil\\fcharset129 Gulim;}{\\f10\\fnil\\fcharset136 MingLiU;}"
      "{\\f11\\fnil\\fcharset222 Tahoma;}{\\f12\\fnil\\fcharset178 Arial;}{\\f13\\fnil\\fcharset186 Arial Baltic;}"
      "{\\f14\\fnil\\fcharset2 Symbol;}}\n"
      "\\pard\\f0\\fs20 \\'d2\\'e5\\'ea\\'f1\\'f2 \\'e6\\'e0\\'eb\\'ee\\'e1\\par\n\\f1 Za\\'bf\\'f3\\'b3\\'e6\\par\n"
      "\\f2 \\'c1\\'e8\\'de\\'ed\\'e1\\par\n\\f3 \\'de\\'f0\\'fd\\'dd\\par\n\\f4 \\'83\\'58\\'83\\'79\\'83\\'43\\'83\\'93\\'8c\\'ea\\par\n"
      "\\f5 Caf\\'e9\\par\n\\f6 \\'f9\\'ec\\'e5\\'ed\\par\n\\f7 Vi\\'ea\\'f2t\\par\n\\f8 \\'d6\\'d0\\'ce\\'c4\\par\n"
      "\\f9 \\'c7\\'d1\\'b1\\'b9\\par\n\\f10 \\'a4\\'a4\\'a4\\'e5\\par\n\\f11 \\'a1\\'a2\\par\n\\f12 \\'c7\\'e1\\par\n"
      "\\f13 \\'e0\\'e8\\par\n\\pard\\plain \\'c0\\'e1\\par\n\\f14\\'b7}";
  TTestTempFiles Temp;
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  std::ofstream(Dir / "charsets.rtf", std::ios::binary) << Rtf;
  RunOffice(Dir, "--convert-to 'txt:Text (encoded):UTF8,LF' charsets.rtf");
  std::ifstream In(Dir / "charsets.txt", std::ios::binary);
  std::string Got((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (Got.rfind("\xEF\xBB\xBF", 0) == 0) Got.erase(0, 3);
  ASSERT_FALSE(Got.empty()) << "LibreOffice wrote no text";
  auto Lines = [](const std::string& Text) {
    std::vector<std::string> Out;
    std::istringstream S(Text);
    for (std::string L; std::getline(S, L);)
      Out.push_back(QString::fromStdString(L).normalized(QString::NormalizationForm_C).toStdString());
    return Out;
  };
  std::string Ours = U8(Loaded(Rtf).Text());
  for (char& C : Ours)
    if (C == '\r') C = '\n';
  std::vector<std::string> Want = Lines(Got), Have = Lines(Ours);
  ASSERT_EQ(Have.size(), 16u);
  EXPECT_EQ(Have.back(), "\xE2\x80\xA2");
  Have.pop_back();
  Want.resize(std::min(Want.size(), Have.size()));
  EXPECT_EQ(Have, Want);
}

// What word processors write of cells, lists, tab stops and sections is read into the formats the
// layout and the writer use: each cell paragraph's alignment, direction and indents, and a row that
// names no direction reading left to right whatever its end's paragraph; a list level's font and indents, its Symbol
// bullet (named by its private code) made the bullet it shows in that font, each list paragraph of a
// cell (a nested one's too) numbered and a cell's keeping its list; tab leaders; sections' columns,
// which sections start (a page or not) and column breaks (a line break in a cell).
// A row that names no direction reads in the one its table names, as word processors read such
// tables (the rich edit names only a right-to-left row's): the last row before it that names one,
// else the first after it, else left to right, whatever the paragraphs its cells end in; a paragraph
// between rows ends their table, and a table in a text box in a cell is a table of its own.
TEST(RtfReaderTest, ARowThatNamesNoDirectionReadsInItsTables) {
  auto R = [](const std::string& Direction) {
    return "\\trowd" + Direction + "\\cellx1000\\pard\\intbl\\rtlpar x\\cell\\row";
  };
  const std::string Box = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1000\\shpwr3"
                          "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\trowd\\cellx1000\\pard\\intbl in\\cell\\row}}}";
  const struct {
    std::string Body;
    std::vector<bool> RightToLeft;  // each row's, in order
  } Cases[] = {
      {R(""), {false}},
      {R("") + R("\\rtlrow"), {true, true}},
      {R("\\rtlrow") + R(""), {true, true}},
      {R("") + R("\\rtlrow") + R(""), {true, true, true}},
      {R("") + R("\\ltrrow") + R("\\rtlrow") + R(""), {false, false, true, true}},
      {R("\\rtlrow") + "\\pard\\rtlpar between\\par" + R(""), {true, false}},
      // A row the text ends in before its \row.
      {R("") + "\\trowd\\rtlrow\\cellx1000\\pard\\intbl y\\cell", {true, true}},
      {"\\trowd\\rtlrow\\cellx3000\\pard\\intbl " + Box + "x\\cell\\pard\\intbl\\ltrpar\\row", {true, false}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Body);
    TRichEdit E = Loaded("{\\rtf1\\ansi " + Case.Body + "}");
    auto RowsOf = [](const TRichTextDocument& Doc) {
      std::vector<bool> Rows;
      for (const TRichTextDocument::TParagraph& P : Doc.Paragraphs())
        if (!P.Format().Cells.empty()) Rows.push_back(P.Format().RowRightToLeft);
      return Rows;
    };
    EXPECT_EQ(RowsOf(E.Document()), Case.RightToLeft);
    // Written back, each row names the direction it was read in.
    E.LoadFromBytes(E.SaveToBytes());
    EXPECT_EQ(RowsOf(E.Document()), Case.RightToLeft);
  }
}

// A page break before the first paragraph of a table's first cell (\pagebb, as word processors
// write a table that starts a page) starts the table's first row on a new page; one in a later row
// or a later cell is none, as word processors take it. Written back, it reads the same.
TEST(RtfReaderTest, ATableStartsAPageWhereItsFirstCellSays) {
  auto R = [](const char* First, const char* Second) {
    return std::string("\\trowd\\cellx1000\\cellx2000\\pard\\intbl") + First + " a\\cell\\pard\\intbl" + Second +
           " b\\cell\\row\\pard ";
  };
  const struct {
    std::string Body;
    std::vector<bool> Breaks;  // each paragraph's
  } Cases[] = {
      {R("\\pagebb", ""), {true, false}},
      {"x\\par " + R("\\pagebb", "") + R("", ""), {false, true, false, false}},
      {"x\\par " + R("", "") + R("\\pagebb", ""), {false, false, false, false}},
      {"x\\par " + R("", "\\pagebb"), {false, false, false}},
      {"x\\par " + R("\\pagebb", "") + "\\pard y\\par " + R("\\pagebb", ""), {false, true, false, true, false}},
      // Its first paragraph's, not a later one's of the same cell.
      {"x\\par \\trowd\\cellx1000\\pard\\intbl a\\par\\pard\\intbl\\pagebb c\\cell\\row\\pard ", {false, false, false}},
      {"x\\par \\trowd\\cellx1000\\pard\\intbl\\pagebb a\\par\\pard\\intbl c\\cell\\row\\pard ", {false, true, false}},
  };
  auto Breaks = [](const TRichTextDocument& Doc) {
    std::vector<bool> B;
    for (const TRichTextDocument::TParagraph& P : Doc.Paragraphs()) B.push_back(P.Format().PageBreakBefore);
    return B;
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Body);
    TRichEdit E = Loaded("{\\rtf1\\ansi " + Case.Body + "}");
    EXPECT_EQ(Breaks(E.Document()), Case.Breaks);
    E.LoadFromBytes(E.SaveToBytes());
    EXPECT_EQ(Breaks(E.Document()), Case.Breaks);
  }
}

// LibreOffice writes a \\cell after a nested row's last \\nestcell, before its properties, and
// reads it as none: the row around it keeps its cells, the text after the nested table in its cell.
// One after the nested row's end ends the cell around it.
TEST(RtfReaderTest, ACellMarkInANestedTablesParagraphEndsNoCell) {
  TRichEdit E = Loaded("{\\rtf1\\ansi \\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\par\\pard\\intbl\\itap2 n\\nestcell"
                       "\\pard\\intbl\\itap2 m\\nestcell\\cell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
                       "{\\nonesttables\\par}\\pard\\intbl after\\cell\\pard\\intbl b\\cell\\row\\pard end\\par}");
  const TRichParaFormat Row = E.Document().Paragraphs()[0].Format();
  ASSERT_EQ(Row.Cells.size(), 2u);
  ASSERT_EQ(Row.Cells[0].Nested.size(), 1u);
  EXPECT_EQ(Row.Cells[0].Nested[0].Cells.size(), 2u);
  const std::string Text = U8(E.Document().Paragraphs()[0].Text);
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\a'), 2) << "the row's two cell marks";
  EXPECT_LT(Text.find("after"), Text.find('\a')) << "the text after the nested table is the first cell's";
  EXPECT_GT(Text.find('b'), Text.find('\a'));
  E.LoadFromBytes("{\\rtf1\\ansi \\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd"
                  "\\cellx1000\\nestrow}{\\nonesttables\\par}\\cell\\pard\\intbl b\\cell\\row\\pard end\\par}");
  const TRichParaFormat Ended = E.Document().Paragraphs()[0].Format();
  ASSERT_EQ(Ended.Cells.size(), 2u);
  EXPECT_EQ(Ended.Cells[0].Nested.size(), 1u);
  const std::string EndedText = U8(E.Document().Paragraphs()[0].Text);
  EXPECT_EQ(EndedText.find('b') + 1, EndedText.rfind('\a')) << "b is the second cell's";
}

TEST(RtfReaderTest, CellsListsLeadersAndSectionsAreRead) {
  const std::string Fonts = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f2\\froman\\fcharset2 Symbol;}}";
  TRichEdit E = Loaded(Fonts + "\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\rtlpar\\qr\\li100\\ri50\\fi-20 x\\par"
                               "\\ltrpar\\qj y\\cell\\pard\\intbl z\\cell\\pard\\intbl\\rtlpar\\row}");
  const TRichParaFormat Row = E.Document().ParaFormat(0);
  ASSERT_EQ(Row.Cells.size(), 2u);
  using TPara = TRichCell::TPara;
  EXPECT_EQ(Row.Cells[0].Paras, (std::vector<TPara>{{0, 0, 100, 50, -20, TParaAlignment::Right, true},
                                                    {0, 0, 100, 50, -20, TParaAlignment::Justify, false}}));
  EXPECT_EQ(Row.Cells[1].Paras, (std::vector<TPara>{{0, 0, 0, 0, 0, TParaAlignment::Left, false}}));
  EXPECT_FALSE(Row.RowRightToLeft) << "no \\rtlrow: left to right, whatever the paragraph the row ends in";
  EXPECT_EQ(Row.LeftIndent, 0) << "the cells' indents are theirs";
  E.LoadFromBytes(Fonts + "\\trowd\\ltrrow\\cellx1000\\pard\\intbl x\\cell\\pard\\intbl\\rtlpar\\row}");
  EXPECT_FALSE(E.Document().ParaFormat(0).RowRightToLeft);

  E.LoadFromBytes(Fonts + "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f2\\fi-360\\li720}"
                          "\\listid9}}{\\*\\listoverridetable{\\listoverride\\listid9\\ls1}}\\pard\\ls1 item\\par}");
  ASSERT_EQ(U8(E.Text()), "\u2022\titem\r");
  EXPECT_EQ(E.Document().CharFormat(0, 1).FaceName, "Symbol");
  EXPECT_EQ(E.Document().CharFormat(2, 1).FaceName, "Arial");
  const TRichListLevel Level = E.Document().Lists().at(1).Levels.at(0);
  EXPECT_EQ(Level.Face, "Symbol");
  EXPECT_TRUE(Level.Indented);
  EXPECT_EQ(Level.LeftIndent, 720);
  EXPECT_EQ(Level.FirstIndent, -360);
  EXPECT_EQ(E.Document().ParaFormat(0).LeftIndent, 0) << "laid out at its own indents";
  // In cells: each list paragraph its number (made, or as Word writes it), a line break none.
  const std::string ListTable = "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f2}\\listid9}}"
                                "{\\*\\listoverridetable{\\listoverride\\listid9\\ls1}}";
  E.LoadFromBytes(Fonts + ListTable + "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\ls1 a\\line b\\par\\pard\\intbl c\\par"
                          "\\pard\\intbl\\ls1{\\listtext\\f2 \\'b7\\tab}d\\cell\\pard\\intbl\\ls1 e\\cell\\row}");
  ASSERT_EQ(U8(E.Text()), "\u2022\ta\vb\vc\v\u2022\td\a\u2022\te\a\r");
  std::vector<std::pair<int, int>> Numbered;  // each cell paragraph's list and number's characters
  const TRichParaFormat Listed = E.Document().ParaFormat(0);
  for (const TRichCell& C : Listed.Cells)
    for (const TPara& P : C.Paras) Numbered.emplace_back(P.List, P.ListText);
  EXPECT_EQ(Numbered, (std::vector<std::pair<int, int>>{{1, 2}, {0, 0}, {1, 2}, {1, 2}}));
  // In a nested table's cells too; the nested row's end makes none, nor is the paragraph holding it
  // a list's.
  E.LoadFromBytes(Fonts + ListTable + "\\trowd\\cellx6000\\pard\\intbl a\\par\\pard\\intbl\\itap2\\ls1 b\\par c\\nestcell"
                          "\\pard\\intbl\\itap2\\ls1 d\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}"
                          "{\\nonesttables\\par}\\pard\\intbl\\itap1\\ls1 e\\cell\\row}");
  ASSERT_EQ(U8(E.Text()), "a\v\u2022\tb\v\u2022\tc\b\u2022\td\b\v\u2022\te\a\r");
  Numbered.clear();
  const TRichParaFormat Nesting = E.Document().ParaFormat(0);
  for (const TPara& P : Nesting.Cells.at(0).Paras) Numbered.emplace_back(P.List, P.ListText);
  EXPECT_EQ(Numbered, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {1, 2}}));

  E.LoadFromBytes(Fonts + "\\pard\\tldot\\tqr\\tx2000\\tlhyph\\tx500\\tlul\\tx900\\tleq\\tb\\tx1200 a}");
  EXPECT_EQ(E.Document().ParaFormat(0).Tabs,
            (std::vector<TRichTab>{{500, TTabKind::Left, TTabLeader::Hyphens}, {900, TTabKind::Left, TTabLeader::Underline},
                                   {1200, TTabKind::Left, TTabLeader::None}, {2000, TTabKind::Right, TTabLeader::Dots}}));

  E.LoadFromBytes(Fonts + "\\sectd\\cols2\\colsx500\\linebetcol a\\par b\\sect\\sectd\\sbknone\\cols3 c\\sect\\sectd d"
                          "\\column e\\par\\trowd\\cellx1000\\pard\\intbl f\\column g\\cell\\row}");
  ASSERT_EQ(U8(E.Text()), "a\rb\rc\rd\re\rf\vg\a\r");
  struct TSection {
    int Columns, Space;
    bool Line, Section, Page, ColumnBreak;
    bool operator==(const TSection&) const = default;
  };
  std::vector<TSection> Got;
  for (int P = 0; P < E.Document().ParagraphCount(); ++P) {
    const TRichParaFormat F = E.Document().ParaFormat(E.Document().ParagraphStart(P));
    Got.push_back({F.Columns, F.ColumnSpace, F.ColumnLine, F.SectionBefore, F.PageBreakBefore, F.ColumnBreakBefore});
  }
  EXPECT_EQ(Got, (std::vector<TSection>{{2, 500, true, false, false, false},
                                        {2, 500, true, false, false, false},
                                        {3, 720, false, true, false, false},
                                        {1, 720, false, true, true, false},
                                        {1, 720, false, false, false, true},
                                        {1, 720, false, false, false, false},
                                        {1, 720, false, false, false, false}}));
  // A section's end right after a row, its \intbl left in force, ends the table's section: no line
  // break in a cell or before the next section's text.
  E.LoadFromBytes(Fonts + "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\sect\\sectd\\sbknone\\cols2\\pard b\\par}");
  ASSERT_EQ(U8(E.Text()), "a\a\rb\r");
  EXPECT_EQ(E.Document().ParaFormat(3).Columns, 2);
}

// A row's definition may follow its cells, before the row's end (RTF allows it there, and
// LibreOffice reads it so): each row is read with its own definition, the first one too, just as
// when the definition comes first or in both places (Word's way). A row with no definition keeps its
// cells as tabs.
TEST(RtfReaderTest, ARowsDefinitionMayFollowItsCells) {
  struct TRow {
    std::string Def, Cells;
  } Rows[] = {
      {"\\trowd\\trhdr\\trgaph100\\cellx1500\\cellx3000", "\\pard\\intbl Head\\cell\\pard\\intbl Two\\cell"},
      {"\\trowd\\rtlrow\\cellx1000\\clvmgf\\cellx2000\\cellx4000", "\\pard\\intbl a\\cell\\pard\\intbl b\\par c\\cell\\pard\\intbl d\\cell"},
      {"\\trowd\\trrh-400\\cellx1000\\clvmrg\\cellx2000\\cellx4000", "\\pard\\intbl e\\cell\\pard\\intbl\\cell\\pard\\intbl f\\cell"},
  };
  std::string First, After, Both;
  for (const TRow& R : Rows) {
    First += R.Def + R.Cells + "\\row ";
    After += R.Cells + "{" + R.Def + "\\row}";
    Both += R.Def + R.Cells + "{" + R.Def + "\\row}";
  }
  const TRichEdit Expected = Loaded("{\\rtf1 " + First + "\\pard after}");
  ASSERT_EQ(Expected.Document().ParagraphCount(), 4);
  ASSERT_TRUE(Expected.Document().ParaFormat(0).RowHeader);
  for (const std::string& Form : {After, Both}) {
    SCOPED_TRACE(Form);
    const TRichEdit E = Loaded("{\\rtf1 " + Form + "\\pard after}");
    EXPECT_EQ(U8(E.Text()), U8(Expected.Text()));
    EXPECT_EQ(E.SaveToBytes(), Expected.SaveToBytes());
  }
  // No definition before the end or after: the cells are text.
  for (const char* Rtf : {"{\\rtf1\\pard\\intbl a\\cell b\\cell\\row\\pard c}", "{\\rtf1\\pard\\intbl a\\cell b\\cell}",
                          "{\\rtf1\\pard a\\cell b\\cell\\par c}"}) {
    SCOPED_TRACE(Rtf);
    const TRichEdit E = Loaded(Rtf);
    EXPECT_TRUE(E.Document().ParaFormat(0).Cells.empty());
    EXPECT_EQ(U8(E.Text()).substr(0, 4), "a\tb\t");
  }
}
