// The RTF writer: what it writes reads back (here and in independent readers)
// with the same text, the same character positions and the same formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "platform/richtext/RichTextLock.h"
#include "platform/richtext/RtfWriter.h"
#include "tests/OfficeRun.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/platform/richtext/OfficeWords.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
// A document with something of everything: accents in and out of
// Windows-1252, marks, line breaks, tabs, RTF's own characters, formats of
// characters and paragraphs, an empty paragraph and an empty last one.
TRichEdit Sample() {
  TRichEdit E;
  E.SetSelText(U16("Ação {1} \\ fim\tcol\vlinha\r\rΩ €\U0001F600 x\r"));
  TRichCharFormat F;
  F.FaceName = "Times New Roman";
  F.Size = 360;
  F.Bold = F.Underline = true;
  F.AutoColor = false;
  F.Color = 0x0000FF;
  E.Select(0, 4);
  E.SetSelAttributes(F, CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_UNDERLINE | CFM_COLOR);
  F.AutoBackColor = false;
  F.BackColor = 0x00FFFF;
  F.Italic = F.StrikeOut = true;
  E.Select(9, 3);
  E.SetSelAttributes(F, CFM_BACKCOLOR | CFM_ITALIC | CFM_STRIKEOUT);
  TRichParaFormat P;
  P.Alignment = TParaAlignment::Center;
  P.LeftIndent = 360;
  P.FirstIndent = -180;
  P.SpaceAfter = 120;
  P.LineSpacing = 360;
  P.Tabs = {{1440, TTabKind::Left}, {2880, TTabKind::Decimal}};
  E.Select(0, 1);
  E.SetParagraph(P);
  return E;
}

bool HaveTool(const char* Command) {
  return std::system((std::string("command -v ") + Command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string WriteFile(TTestTempFiles& Temp, const std::string& Name, const std::string& Bytes) {
  std::string Path = Temp.Path(Name);
  std::ofstream(Path, std::ios::binary) << Bytes;
  return Path;
}
}  // namespace

TEST(RtfWriterTest, SaveThenLoadKeepsTextPositionsAndFormats) {
  TRichEdit A = Sample();
  const std::string Rtf = A.SaveToBytes();
  EXPECT_EQ(Rtf.find_first_of(std::string("\x80\xFF", 2)), std::string::npos) << "7-bit";
  TRichEdit B = Loaded(Rtf);
  ASSERT_EQ(U8(B.Text()), U8(A.Text()));
  ASSERT_EQ(B.Length(), A.Length());
  // Every character keeps its format and every paragraph its own.
  for (int I = 0; I <= A.Length(); ++I) {
    A.Select(I, 1);
    B.Select(I, 1);
    EXPECT_EQ(B.SelAttributes(), A.SelAttributes()) << I;
    EXPECT_EQ(B.Document().ParaFormat(I), A.Document().ParaFormat(I)) << I;
  }
  EXPECT_EQ(B.SaveToBytes(), Rtf) << "written again, the same bytes";

  // A range written alone holds just that range.
  EXPECT_EQ(U8(Loaded(WriteRichText(A.Document(), 5, 3)).Text()), "{1}");
  EXPECT_EQ(U8(Loaded(WriteRichText(A.Document(), 20, -1)).Text()), U8(A.Text().substr(20)));
  // Empty documents, and font names with RTF's own characters.
  EXPECT_EQ(Loaded(TRichEdit().SaveToBytes()).Length(), 0);
  TRichEdit C;
  C.SetSelText(u"x");
  TRichCharFormat F;
  F.FaceName = "Odd{Name};\\";
  C.SelectAll();
  C.SetSelAttributes(F, CFM_FACE);
  TRichEdit D = Loaded(C.SaveToBytes());
  EXPECT_EQ(U8(D.Text()), "x");
  D.SelectAll();
  EXPECT_EQ(D.SelAttributes().FaceName, "Odd{Name}\\");
}

// unrtf reads what we write to the same text (it writes Latin-1 or its own
// marks for characters outside it, so the sample keeps to Latin-1 here).
TEST(RtfWriterTest, UnrtfReadsTheSameText) {
  ASSERT_TRUE(HaveTool("unrtf")) << "unrtf is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  TRichEdit E;
  E.SetSelText(U16("Relatório {anual} \\ ação\rsegunda linha\tfim"));
  E.Select(0, 9);
  TRichCharFormat F;
  F.Bold = true;
  E.SetSelAttributes(F, CFM_BOLD);
  const std::string File = WriteFile(Temp, "doc.rtf", E.SaveToBytes());
  std::string Out = RunCommand("unrtf --text '" + File + "' 2>/dev/null");
  std::string Body;
  for (size_t Pos = 0; Pos < Out.size();) {
    size_t End = Out.find('\n', Pos);
    if (End == std::string::npos) End = Out.size();
    std::string Line = Out.substr(Pos, End - Pos);
    if (Line.rfind("###", 0) != 0) Body += Line + "\n";
    Pos = End + 1;
  }
  EXPECT_NE(Body.find("Relat\xF3rio {anual} \\ a\xE7\xE3o\n"), std::string::npos) << Body;
  EXPECT_NE(Body.find("segunda linha"), std::string::npos) << Body;
  EXPECT_NE(Body.find("fim"), std::string::npos) << Body;
}

// LibreOffice (headless, with a profile of its own) opens what we write and
// saves it as text: the same paragraphs, accents and characters beyond
// Windows-1252 included.
TEST(RtfWriterTest, AWordProcessorReadsTheSameText) {
  ASSERT_TRUE(HaveTool("soffice")) << "LibreOffice is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  TRichEdit E = Sample();
  const std::string File = WriteFile(Temp, "doc.rtf", E.SaveToBytes());
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  RunOffice(Dir, "--convert-to 'txt:Text (encoded):UTF8,LF' --outdir '" + Dir.string() + "' '" + File + "'");
  std::ifstream In(Dir / (std::filesystem::path(File).stem().string() + ".txt"), std::ios::binary);
  std::string Got((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(Dir);
  if (Got.rfind("\xEF\xBB\xBF", 0) == 0) Got.erase(0, 3);
  // Our marks are "\r" and line breaks "\v"; the text export ends paragraphs
  // with LF and writes a line break as LF too.
  std::string Want = U8(E.Text());
  for (char& C : Want)
    if (C == '\r' || C == '\v') C = '\n';
  while (!Got.empty() && Got.back() == '\n') Got.pop_back();
  while (!Want.empty() && Want.back() == '\n') Want.pop_back();
  EXPECT_EQ(Got, Want);
}

namespace {
// Where two documents differ in what the reader keeps: text, paragraph and character formats,
// pictures and lists ("" when nowhere).
std::string Difference(const TRichTextDocument& A, const TRichTextDocument& B) {
  TLock L(RichTextLock());
  if (A.Text() != B.Text()) return "text";
  if (A.Lists() != B.Lists()) return "lists";
  if (A.DefaultTabWidth() != B.DefaultTabWidth()) return "default tab";
  for (size_t P = 0; P < A.Paragraphs().size(); ++P) {
    const auto &PA = A.Paragraphs()[P], &PB = B.Paragraphs()[P];
    if (!(PA.Format() == PB.Format())) return "format of paragraph " + std::to_string(P);
    if (!(A.FormatAt(PA.MarkFormat) == B.FormatAt(PB.MarkFormat))) return "mark of paragraph " + std::to_string(P);
    auto Formats = [](const TRichTextDocument& D, const TRichTextDocument::TParagraph& Para) {
      std::vector<TRichCharFormat> Out;
      for (const TRichTextDocument::TRun& R : Para.Runs) Out.insert(Out.end(), static_cast<size_t>(R.Length), D.FormatAt(R.Format));
      return Out;
    };
    const std::vector<TRichCharFormat> FA = Formats(A, PA), FB = Formats(B, PB);
    for (size_t C = 0; C < FA.size(); ++C) {
      TRichCharFormat X = FA[C], Y = FB[C];
      const TRichPicture *PX = A.PictureOf(X), *PY = B.PictureOf(Y);
      if (!PX != !PY) return "picture at paragraph " + std::to_string(P);
      if (PX && (PX->Kind != PY->Kind || PX->Data != PY->Data || PX->Width != PY->Width || PX->Height != PY->Height ||
                 PX->Floating != PY->Floating || !(PX->Place == PY->Place)))
        return "picture at paragraph " + std::to_string(P);
      X.Picture = Y.Picture = -1;  // the tables' indexes
      if (!(X == Y)) return "character " + std::to_string(C) + " of paragraph " + std::to_string(P);
    }
  }
  return "";
}

// A document read, written, read back and written again: the same pieces, the same RTF.
void ExpectWrittenAgainAlike(const std::string& Rtf) {
  SCOPED_TRACE(Rtf);
  const TRichEdit E = Loaded(Rtf);
  const std::string Written = E.SaveToBytes();
  const TRichEdit Again = Loaded(Written);
  EXPECT_EQ(Difference(E.Document(), Again.Document()), "");
  EXPECT_EQ(Again.SaveToBytes(), Written);
}
}  // namespace

// A word processor's document read and written back, unchanged, reads the same, all its pieces kept:
// the documents of the tests, and one of lists, merged cells across and down, a header row, dotted
// and shaded cells, a right-to-left row, a nested table, pictures beside and above and below the
// text, and a coloured text box; cells of the other direction than their row's, justified and
// indented.
TEST(RtfWriterTest, ADocumentReadAndWrittenKeepsWhatWasRead) {
  for (const char* Name : {"roundtrip", "tables", "wrap", "textbox", "wordbox", "rtlwrap", "boxpages", "wordtables",
                           "boxtable", "tallrow", "celldir", "celldir-lo", "celldir-wp", "listbullets",
                           "listbullets-lo", "listbullets-wp", "celllists", "celllists-lo", "tableaders",
                           "tableaders-lo", "celltabs", "columns", "columns-lo"}) {
    SCOPED_TRACE(Name);
    const TRichEdit E = Loaded(ReadDataFile(RichTextData(std::string(Name) + ".rtf")));
    const TRichEdit Again = Loaded(E.SaveToBytes());
    EXPECT_EQ(Difference(E.Document(), Again.Document()), "");
  }
  // A table that starts a page, of a line spacing, whose cells' paragraphs (a nested cell's too)
  // each have tab stops of their own, or none.
  const TRichEdit Tabs = Loaded(
      "{\\rtf1\\ansi x\\par\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\pagebb\\sl360\\slmult1\\tx500 a\\tab b\\par"
      "\\pard\\intbl\\sl360\\slmult1\\tqr\\tx2000 c\\tab d\\cell\\pard\\intbl\\itap2\\tx700 n\\tab m\\nestcell"
      "\\pard\\intbl\\itap2 o\\nestcell{\\*\\nesttableprops\\trowd\\cellx4000\\cellx5000\\nestrow}{\\nonesttables\\par}"
      "\\pard\\intbl\\sl360\\slmult1\\tx900 e\\tab f\\cell\\row\\pard y\\par}");
  const TRichParaFormat Row = Tabs.Document().Paragraphs()[1].Format();
  ASSERT_EQ(Row.Cells.size(), 2u);
  ASSERT_EQ(Row.Cells[0].Paras.size(), 2u);
  EXPECT_EQ(Row.Cells[0].Paras[1].Tabs, (std::vector<TRichTab>{{2000, TTabKind::Right, TTabLeader::None}}));
  ASSERT_EQ(Row.Cells[1].Nested.size(), 1u);
  EXPECT_EQ(Row.Cells[1].Nested[0].Cells[0].Paras.at(0).Tabs.size(), 1u);
  EXPECT_TRUE(Row.PageBreakBefore);
  EXPECT_EQ(Row.LineSpacing, 360);
  EXPECT_EQ(Difference(Tabs.Document(), Loaded(Tabs.SaveToBytes()).Document()), "");
  // A cell paragraph of a list that makes no number (its list is not in the document) keeps its text:
  // the space written after its empty number's group read back as the cell's first letter.
  const TRichEdit NoNumber = Loaded("{\\rtf1\\ansi\\trowd\\cellx2000\\pard\\intbl\\ls9 end\\cell\\row}");
  EXPECT_EQ(Difference(NoNumber.Document(), Loaded(NoNumber.SaveToBytes()).Document()), "");
  const TRichEdit Lists = Loaded(ReadDataFile(RichTextData("roundtrip.rtf")));
  EXPECT_EQ(Lists.Document().Lists().size(), 1u);
  EXPECT_EQ(Lists.Document().ParaFormat(0).List, 1);
  EXPECT_EQ(Lists.Document().ParaFormat(0).ListText, 3) << "\"1.\" and its tab";
}

// An empty paragraph that a section follows is written with its own mark (a \\sect ends only a
// paragraph begun, as word processors write \\par \\sect), and a section that starts a page is
// written so once, not also as the paragraph's page break: read back, the same text, written again
// the same.
TEST(RtfWriterTest, AnEmptyParagraphBeforeASectionIsKept) {
  for (const char* Rtf : {"{\\rtf1\\ansi x\\par \\par \\sect\\sectd\\sbknone\\cols2 y\\par z}",
                          "{\\rtf1\\ansi \\par\\cols2 y}", "{\\rtf1\\ansi \\par\\cols2\\pagebb y}",
                          "{\\rtf1\\ansi x\\par\\cols2\\pagebb y}"}) {
    SCOPED_TRACE(Rtf);
    const TRichEdit E = Loaded(Rtf);
    const std::string Written = E.SaveToBytes();
    const TRichEdit Again = Loaded(Written);
    EXPECT_EQ(U8(Again.Document().Text()), U8(E.Document().Text()));
    EXPECT_EQ(Again.SaveToBytes(), Written);
  }
}

// A row's own paragraph format (its tab stops, borders, line spacing) is the one in force at its end,
// whatever its cells' paragraphs or a nested row set before: written, read and written again, the
// same RTF and the same rows. The last row has no end (text follows its last cell).
TEST(RtfWriterTest, ARowKeepsTheFormatItEndedWith) {
  for (const char* Rtf :
       {"{\\rtf1\\ansi x\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\tx900\\row\\pard y\\par}",
        "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\tx500 a\\cell\\pard\\intbl\\brdrt\\brdrs b\\cell\\row\\pard y\\par}",
        "{\\rtf1\\ansi\\trowd\\cellx3000\\pard\\intbl\\sl360\\slmult1 a\\par\\pard\\intbl\\itap2 n\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\sl360\\slmult1 e\\cell\\row\\pard y\\par}",
        "{\\rtf1\\ansi\\trowd\\cellx900\\pard\\intbl g\\tx1000 h\\cell\\pard after}"}) {
    ExpectWrittenAgainAlike(Rtf);
  }
}

// Documents whose RTF was written differently the second time: read back, the same pieces, written
// again, the same RTF. A paragraph that a nested row ends takes the format in force at \nestrow (its
// direction given in the row's properties); a row that starts a page after another (\page between
// them; \pagebb counts only in a table's first row) or with a nested row in its first cell (whose
// \pard leaves the cell no \pagebb); a list level's text that starts with a letter
// or a digit; a row's line spacing lost to a nested row in a row whose last cell has no mark; a list
// paragraph's cell marks past the row's cells.
TEST(RtfWriterTest, WrittenAgainTheSame) {
  const std::string List =
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc4{\\leveltext 2\\'02)i;}{\\levelnumbers\\'01;}}"
      "{\\listlevel\\levelnfc23{\\leveltext q\\u8226 ?;}}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}";
  const std::string AfterRow = "{\\rtf1\\ansi\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\trowd\\page\\cellx1000\\pard"
                               "\\intbl b\\cell\\row\\pard y\\par}";
  const std::string NestedFirst = "{\\rtf1\\ansi x\\page\\trowd\\cellx3000\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops"
                                  "\\trowd\\cellx1000\\nestrow}{\\nonesttables\\par}\\pard\\intbl e\\cell\\row\\pard y\\par}";
  for (const std::string& Rtf : std::vector<std::string>{
        "{\\rtf1\\ansi\\trowd\\cellx3000\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd\\rtlpar\\cellx1000"
        "\\nestrow}{\\nonesttables\\par}\\pard\\intbl e\\cell\\row}",
        AfterRow,
        NestedFirst,
        "{\\rtf1\\ansi" + List + "\\pard\\ls1 x\\par\\pard\\ls1\\ilvl1 y\\par}",
        "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\par\\pard\\intbl\\itap2 n\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\sl-600\\slmult0 b\\cell\\row}",
        "{\\rtf1\\ansi" + List + "\\trowd\\cellx1000\\pard\\intbl\\ls1 a\\cell b\\cell\\row\\pard z\\par}"}) {
    ExpectWrittenAgainAlike(Rtf);
  }
  for (const std::string& Rtf : {AfterRow, NestedFirst}) {
    SCOPED_TRACE(Rtf);
    EXPECT_TRUE(Loaded(Loaded(Rtf).SaveToBytes()).Document().Paragraphs().at(1).Format().PageBreakBefore);
  }
}

// Text boxes alike but for anchors past their paragraph's end (an edit took the text they stood at)
// are written as one, which reads back and is written again the same.
TEST(RtfWriterTest, BoxesAnchoredPastTheirParagraphReadBackAsWritten) {
  const std::string Box =
      "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1200\\shpbottom900\\shpbypara\\shpwr3{\\shptxt\\pard boxed\\par}}}";
  TRichEdit E = Loaded("{\\rtf1\\ansi abc" + Box + "d" + Box + "\\par z\\par}");
  E.Document().Replace(1, 3, u"");
  const std::string Written = E.SaveToBytes();
  const TRichEdit Again = Loaded(Written);
  EXPECT_EQ(U8(Again.Document().Text()), U8(E.Document().Text()));
  EXPECT_EQ(Again.SaveToBytes(), Written);
}

// A nested row that starts after a line break of its cell's paragraph (the nested cell mark before it
// at the outer level is the row's first) is written as one there: it reads back with the same text.
TEST(RtfWriterTest, ARowNestedAfterALineBreakReadsBack) {
  const TRichEdit E = Loaded(
      "{\\rtf1\\ansi\\trowd\\cellx5000\\pard\\intbl m1\\line mend\\nestcell \\pard\\intbl\\itap2 n1\\nestcell"
      "{\\*\\nesttableprops\\trowd\\itap2\\cellx1800\\cellx3600\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 z\\cell\\row}");
  ASSERT_EQ(E.Document().Paragraphs().at(0).Format().Cells.at(0).Nested.size(), 1u);
  const std::string Written = E.SaveToBytes();
  const TRichEdit Again = Loaded(Written);
  EXPECT_EQ(Difference(E.Document(), Again.Document()), "");
  EXPECT_EQ(Again.SaveToBytes(), Written);
}

// LibreOffice reads what we write of those documents as it reads the documents themselves: the same
// lists (their bullets' fonts too), spans of merged cells, tables (one nested), directions (of cells
// too), borders (dotted), backgrounds (the shading and the box's fill), lines, wraps, frames, tab
// leaders, sections' columns and column breaks; and it draws every word where it draws the
// document's.
TEST(RtfWriterTest, AWordProcessorReadsWhatWeWriteAsItReadsTheDocument) {
  REQUIRE_METRIC_FONTS();
  ASSERT_TRUE(HaveTool("soffice")) << "LibreOffice is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  const std::vector<std::string> Names = {"roundtrip", "celldir", "listbullets", "celllists", "tableaders", "columns"};
  std::string Files, Ours;
  for (const std::string& Name : Names) {
    std::filesystem::copy_file(RichTextData(Name + ".rtf"), Dir / (Name + ".rtf"));
    std::ofstream(Dir / ("ours-" + Name + ".rtf"), std::ios::binary)
        << Loaded(ReadDataFile(RichTextData(Name + ".rtf"))).SaveToBytes();
    Files += " " + Name + ".rtf ours-" + Name + ".rtf";
    Ours += " ours-" + Name + ".rtf";
  }
  auto Convert = [&](const std::string& To, const std::string& Files) {
    RunOffice(Dir, "--convert-to " + To + Files);
  };
  Convert("fodt", Files);
  Convert("pdf", Ours);
  auto Features = [&](const std::string& Name) {
    const std::string X = ReadDataFile((Dir / Name).string());
    std::map<std::string, std::set<std::string>> Out;
    for (const char* Attribute : {"table:number-columns-spanned", "table:number-rows-spanned", "style:writing-mode",
                                  "fo:border", "fo:background-color", "draw:fill-color", "svg:stroke-color", "style:wrap",
                                  "style:num-format", "style:num-suffix", "text:bullet-char", "fo:font-family",
                                  "style:leader-text", "style:leader-style", "fo:column-count", "fo:column-gap",
                                  "fo:break-before"}) {
      const std::regex Value(std::string(Attribute) + "=\"([^\"]*)\"");
      for (auto It = std::sregex_iterator(X.begin(), X.end(), Value); It != std::sregex_iterator(); ++It)
        Out[Attribute].insert((*It)[1]);
    }
    for (const char* Element : {"<table:table ", "<text:list ", "<text:list-item", "<draw:frame", "<draw:image"}) {
      size_t Count = 0;
      for (size_t At = X.find(Element); At != std::string::npos; At = X.find(Element, At + 1)) ++Count;
      Out[Element].insert(std::to_string(Count));
    }
    return Out;
  };
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(std::filesystem::exists(Dir / (Name + ".fodt"))) << "LibreOffice wrote the document";
    const auto Original = Features(Name + ".fodt");
    EXPECT_EQ(Features("ours-" + Name + ".fodt"), Original);
    const std::vector<TWordAt> Office = ReadWordPositions(RichTextData(Name + ".words"));
    EXPECT_EQ(WordsAway(PdfWordPositions((Dir / ("ours-" + Name + ".pdf")).string()), Office, 20),
              std::vector<std::string>{});
  }
}
