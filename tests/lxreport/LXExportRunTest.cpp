// Export runs of a real report (labels on a detail band, many records) into the filters, read
// back as their users read them: the text file as text, RTF as its tab stops and through a word
// processor, PDF through poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "lxreport/LXBands.h"
#include "lxreport/LXGridFilters.h"
#include "lxreport/LXLabel.h"
#include "lxreport/LXPDFFilter.h"
#include "lxreport/LXTextFilters.h"
#include "tests/OfficeRun.h"
#include "tests/lxreport/LXEngineTestSupport.h"
#include "tests/lxreport/LXExportTestSupport.h"
#include "tests/lxreport/LXPDFTestSupport.h"
#include "tests/platform/graphics/FontTestUtil.h"

using namespace lxtest;

namespace {
constexpr long double PointsPerTenth = 0.28346456692913385826L;

// A customer list: per record a name (left), an amount right-aligned in the box 900..1300
// and a city from 1350, in tenths of a millimetre from the left margin (100).
class LXExportRunTest : public ::testing::Test, public TEngineScope {
protected:
  void SetUp() override {
    TLXPage& P = *Report->Page();
    P.SetPaperSize(TLXPaperSize::A4);
    P.SetLeftMargin(100);
    P.SetTopMargin(100);
    P.SetBottomMargin(100);
    Report->Font()->Assign(MakeFont(10));
    Report->SetShowProgress(false);
    Detail = Report->NewBand(rbDetail);
    Detail->Size()->SetUnits(TLXUnit::Native);
    Detail->Size()->SetHeight(50);
    Label(0, 850, taLeftJustify, [](int R) { return "Cliente " + std::to_string(R); });
    Label(900, 400, taRightJustify, [](int R) { return Amount(R); });
    Label(1350, 500, taLeftJustify, [](int R) { return R % 2 ? "Campinas" : "Belo Horizonte"; });
  }

  // Amounts of varying widths, as a money column has.
  static std::string Amount(int R) {
    static const char* const Amounts[] = {"1,00", "12.345,67", "999,99", "1.000.000,00", "45,10"};
    return Amounts[R % 5];
  }

  TLXLabel* Label(long double Left, long double Width, TAlignment Alignment, std::function<std::string(int)> Text) {
    auto* L = new TLXLabel(&Form);
    L->SetParent(Detail);
    L->SetAutoSize(false);
    L->SetAlignment(Alignment);
    L->Font()->Assign(MakeFont(10));
    L->Size()->SetLeft(Left);
    L->Size()->SetTop(5);
    L->Size()->SetWidth(Width);
    L->Size()->SetHeight(40);
    L->SetCaption("-");  // OnPrint runs only for a label with text
    L->OnPrint = [this, Text](TObject*, std::string& Value) { Value = Text(Record); };
    return L;
  }

  void Export(TLXExportFilter& F, int Records) {
    this->Records(Records);
    Record = 0;
    Report->ExportRun(&F);
  }

  TLXBand* Detail = nullptr;
  TTestTempFiles Temp;
};

std::vector<std::string> Lines(const std::string& S) {
  std::vector<std::string> R;
  std::istringstream In(S);
  for (std::string L; std::getline(In, L);) {
    if (!L.empty() && L.back() == '\r') L.pop_back();
    R.push_back(L);
  }
  return R;
}

}  // namespace

// The filters get a right-aligned line where it is drawn, its box's right edge, so amounts end in
// one column and never run over the name before them.
TEST_F(LXExportRunTest, RightAlignedTextsEndAtTheirBoxInTextRtfAndPdf) {
  REQUIRE_METRIC_FONTS();
  const long double Right = 100 + 900 + 400;  // the amount box's right edge on the paper

  {  // Plain text: the amount's last character sits at the same column on every line.
    const std::string File = Temp.Path("list.txt");
    TLXAsciiExportFilter F(File);
    Export(F, 60);
    const auto Got = Lines(ReadAll(File));
    ASSERT_EQ(Got.size(), 60u);
    // Column = X / character width x 1.7, less the text's length: the end is the same for all.
    const size_t End = static_cast<size_t>(std::llrintl(Right / (10 * 3.5277777777777777778L) * 1.7L)) - 1;
    for (size_t I = 0; I < Got.size(); ++I) {
      const int R = static_cast<int>(I) + 1;
      const std::string A = Amount(R);
      EXPECT_EQ(Got[I].find(" " + A + " ") + 1 + A.size(), End) << Got[I];
      EXPECT_NE(Got[I].find("Cliente " + std::to_string(R) + " "), std::string::npos) << Got[I];
      EXPECT_NE(Got[I].find(R % 2 ? "Campinas" : "Belo Horizonte"), std::string::npos) << Got[I];
    }
  }
  {  // RTF: the amount's tab stop is a right tab at the box's right edge.
    const std::string File = Temp.Path("list.rtf");
    TLXRTFExportFilter F(File);
    Export(F, 60);
    const std::string Rtf = ReadAll(File);
    const std::string Stop = "\\tqr\\tx" + std::to_string(std::llrintl(Right * 5.669291338582677165L - 100 *
                                                                           5.669291338582677165L) + 20);
    size_t Stops = 0;
    for (size_t P = Rtf.find(Stop); P != std::string::npos; P = Rtf.find(Stop, P + 1)) ++Stops;
    EXPECT_EQ(Stops, 60u) << Stop;
  }
  {  // PDF: every amount ends at the edge, within a point, and starts after the name ends.
    const std::string File = Temp.Path("list.pdf");
    {
      TLXPDFDocumentFilter F(File);
      Export(F, 60);
    }
    const auto Words = PdfWords(File);
    int Amounts = 0;
    for (const TPdfWord& W : Words) {
      if (W.Text.find(',') == std::string::npos) continue;
      ++Amounts;
      EXPECT_NEAR(W.XMax, double(Right * PointsPerTenth), 0.8) << W.Text;
      // Nothing else on its line reaches into it.
      for (const TPdfWord& O : Words)
        if (&O != &W && O.Page == W.Page && std::abs(O.YMin - W.YMin) < 1)
          EXPECT_TRUE(O.XMax < W.XMin || O.XMin > W.XMax) << O.Text << " / " << W.Text;
    }
    EXPECT_EQ(Amounts, 60);
  }
}

namespace {
// The RTF opened by a word processor (LibreOffice, headless, with a profile of its own) and
// saved as PDF: the number of pages it lays the document out on.
int WordProcessorPages(const std::string& Rtf, TTestTempFiles& Temp) {
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  RunOffice(Dir, "--convert-to pdf --outdir '" + Dir.string() + "' '" + Rtf + "'");
  const int Pages = ReadPdfInfo((Dir / std::filesystem::path(Rtf).stem()).string() + ".pdf").Pages;
  std::filesystem::remove_all(Dir);
  return Pages;
}
}  // namespace

// A word processor lays the RTF out on as many pages as the report has: every line is as tall as
// its own font (the tab before each text too), and the font table names fonts it knows.
TEST_F(LXExportRunTest, AWordProcessorOpensTheRtfOnTheReportsPages) {
  REQUIRE_METRIC_FONTS();
  ASSERT_TRUE(HaveTool("soffice")) << "LibreOffice is installed by scripts/deps.sh";
  this->Records(8 * 54);
  Report->Prepare();
  const int ReportPages = Report->ActivePrinter()->PageCount();
  ASSERT_GE(ReportPages, 8);
  const std::string File = Temp.Path("list.rtf");
  TLXRTFExportFilter F(File);
  Export(F, 8 * 54);
  EXPECT_EQ(WordProcessorPages(File, Temp), ReportPages);
}

namespace {
// A file opened by the spreadsheet program (LibreOffice Calc, headless, with a profile of its own)
// through the import filter given and saved as comma-separated text: its cells as Calc shows them.
std::vector<std::string> SpreadsheetCells(const std::string& File, const std::string& Import, TTestTempFiles& Temp) {
  const std::filesystem::path Dir = Temp.Path("calc");
  std::filesystem::create_directories(Dir);
  RunOffice(Dir, "--infilter='" + Import + "' --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76' --outdir '" +
                     Dir.string() + "' '" + File + "'");
  // Tab-separated, a cell that holds a tab, a quote or a line break between double quotes.
  const std::string Text = ReadAll((Dir / std::filesystem::path(File).stem()).string() + ".csv");
  std::vector<std::string> Cells;
  std::string Cell;
  bool Quoted = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (Quoted && C == '"' && I + 1 < Text.size() && Text[I + 1] == '"') Cell += '"', ++I;
    else if (C == '"' && (Quoted || Cell.empty())) Quoted = !Quoted;
    else if (!Quoted && (C == '\t' || C == '\n' || C == '\r')) {
      if (!Cell.empty()) Cells.push_back(Cell);
      Cell.clear();
    } else Cell += C;
  }
  if (!Cell.empty()) Cells.push_back(Cell);
  std::filesystem::remove_all(Dir);
  return Cells;
}

// A text without its blanks and control characters: how a cell reads whatever white space the
// program kept or made of it.
std::string Squeezed(std::string Text) {
  std::erase_if(Text, [](char C) { return static_cast<unsigned char>(C) <= ' '; });
  return Text;
}
}  // namespace

// Labels whose texts look like formulas, also behind the white space the spreadsheet program trims,
// exported by a real run to every grid export and opened by the spreadsheet program: each cell holds
// the text (a guarded one behind its single quote), never the formula's result or its error, and
// never less than the text: a line that the label's box of one line cuts off is in the cell too;
// numbers stay numbers.
TEST_F(LXExportRunTest, NoGridExportRunsAFormulaInTheSpreadsheetProgram) {
  ASSERT_TRUE(HaveTool("soffice")) << "LibreOffice is installed by scripts/deps.sh";
  const std::vector<std::string> Texts = {"=SUM(A1:A2)", "=1+1",   "+1+1",   "-1+2",     "@A1", "-12.5",
                                          " =1+1",       "\t=1+1", "\r=1+1", "\r\n@A1", " -7"};
  const std::vector<std::string> Guarded = {"'=SUM(A1:A2)", "'=1+1",  "'+1+1", "'-1+2",     "'@A1", "-12.5",
                                            "' =1+1",       "'\t=1+1", "'\r=1+1", "'\r\n@A1", "-7"};
  // The city column says the texts instead (the last label made).
  TLXLabel* City = nullptr;
  for (int I = 0; I < Form.ComponentCount(); ++I)
    if (auto* L = dynamic_cast<TLXLabel*>(Form.Components(I))) City = L;
  ASSERT_NE(City, nullptr);
  City->OnPrint = [&](TObject*, std::string& Value) { Value = Texts[(Record - 1) % Texts.size()]; };
  struct Case {
    const char* File;
    const char* Import;
    std::function<std::unique_ptr<TLXExportFilter>(const std::string&)> Make;
    std::vector<std::string> Want;
  } Cases[] = {
      {"list.csv", "Text - txt - csv (StarCalc):44,34,76",
       [](const std::string& F) { return std::make_unique<TLXCommaSeparatedFilter>(F); }, Guarded},
      {"list.htm", "HTML (StarCalc)", [](const std::string& F) { return std::make_unique<TLXHTMLDocumentFilter>(F); },
       Guarded},
      // Spreadsheet text cells are labels, which the program never evaluates.
      {"list.xls", "MS Excel 95", [](const std::string& F) { return std::make_unique<TLXXLSFilter>(F); }, Texts},
  };
  for (const Case& C : Cases) {
    const std::string File = Temp.Path(C.File);
    {
      std::unique_ptr<TLXExportFilter> F = C.Make(File);
      Export(*F, static_cast<int>(Texts.size()));
    }
    // Each row: the name, the amount, the text.
    std::vector<std::string> Got, Want;
    const std::vector<std::string> Cells = SpreadsheetCells(File, C.Import, Temp);
    for (size_t I = 2; I < Cells.size(); I += 3) Got.push_back(Squeezed(Cells[I]));
    for (const std::string& T : C.Want) Want.push_back(Squeezed(T));
    EXPECT_EQ(Got, Want) << C.File;
  }
}

namespace {
// The RTF opened by a word processor (as above) and saved as PDF: the words it draws on page 1.
std::vector<TPdfWord> WordProcessorWords(const std::string& Rtf, TTestTempFiles& Temp) {
  const std::filesystem::path Dir = Temp.Path("office");
  std::filesystem::create_directories(Dir);
  RunOffice(Dir, "--convert-to pdf --outdir '" + Dir.string() + "' '" + Rtf + "'");
  std::vector<TPdfWord> Words = PdfWords((Dir / std::filesystem::path(Rtf).stem()).string() + ".pdf");
  std::filesystem::remove_all(Dir);
  std::erase_if(Words, [](const TPdfWord& W) { return W.Page != 1; });
  return Words;
}

// The words on the line of the first box that holds Letter, left to right as drawn: boxes less than
// a point apart are one word (pdftotext may read the letters of a face one by one, a stop in
// another face apart).
std::vector<std::string> LineOf(const std::vector<TPdfWord>& Words, const std::string& Letter) {
  const auto It = std::find_if(Words.begin(), Words.end(),
                               [&](const TPdfWord& W) { return W.Text.find(Letter) != std::string::npos; });
  if (It == Words.end()) return {Letter + " (not drawn)"};
  std::vector<TPdfWord> Line;
  for (const TPdfWord& W : Words)
    if (W.Page == It->Page && std::abs(W.YMin - It->YMin) < 2) Line.push_back(W);
  std::sort(Line.begin(), Line.end(), [](const TPdfWord& A, const TPdfWord& B) { return A.XMin < B.XMin; });
  std::vector<std::string> Texts;
  double Right = -1e9;
  for (const TPdfWord& W : Line) {
    if (W.XMin - Right < 1) Texts.back() += W.Text;
    else Texts.push_back(W.Text);
    Right = W.XMax;
  }
  return Texts;
}
}  // namespace

// A label that reads right to left, alone on its line (a title) and beside left-to-right ones (the
// city of a detail line), reads in each export as on the page: the RTF has it as a right-to-left
// paragraph or run (a word processor draws "Linux", its first word, at the right end), the PDF
// draws it so, the HTML cell says so.
TEST_F(LXExportRunTest, ALabelThatReadsRightToLeftReadsSoInEveryExport) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  const std::string Sentence = "Linux גרסה 6 מותקן במחשב.";
  // Drawn from the left, as pdftotext reads each word (a right-to-left word's letters reversed).
  const std::vector<std::string> Drawn = {".בשחמב", "ןקתומ", "6", "הסרג", "Linux"};
  TLXBand* Title = Report->NewBand(rbTitle);
  Title->Size()->SetUnits(TLXUnit::Native);
  Title->Size()->SetHeight(60);
  auto* L = new TLXLabel(&Form);
  L->SetParent(Title);
  L->SetAutoSize(false);
  L->SetBiDiMode(bdRightToLeft);
  L->Font()->Assign(MakeFont(10));
  L->Size()->SetLeft(0);
  L->Size()->SetTop(5);
  L->Size()->SetWidth(1500);
  L->Size()->SetHeight(40);
  L->SetCaption(Sentence);
  TLXLabel* City = nullptr;
  for (int I = 0; I < Form.ComponentCount(); ++I)
    if (auto* C = dynamic_cast<TLXLabel*>(Form.Components(I)); C && C != L) City = C;
  City->SetBiDiMode(bdRightToLeft);
  City->Size()->SetWidth(700);
  City->OnPrint = [&](TObject*, std::string& Value) { Value = Sentence; };
  {
    SCOPED_TRACE("RTF");
    const std::string File = Temp.Path("list.rtf");
    TLXRTFExportFilter F(File);
    Export(F, 1);
    const std::string Rtf = ReadAll(File);
    EXPECT_NE(Rtf.find("\\pard\\plain\\rtlpar"), std::string::npos);
    EXPECT_NE(Rtf.find("\\rtlch"), std::string::npos);
    ASSERT_TRUE(HaveTool("soffice")) << "LibreOffice is installed by scripts/deps.sh";
    const std::vector<TPdfWord> Words = WordProcessorWords(File, Temp);
    // The title's line, and the detail line's end: the city after the amount.
    EXPECT_EQ(LineOf(Words, "ג"), Drawn);
    std::vector<TPdfWord> Detail;
    for (const TPdfWord& W : Words)
      if (W.Text == "Cliente") Detail.push_back(W);
    ASSERT_EQ(Detail.size(), 1u);
    std::vector<std::string> Line = LineOf(Words, "Cliente");
    ASSERT_GE(Line.size(), Drawn.size());
    EXPECT_EQ(std::vector<std::string>(Line.end() - static_cast<long>(Drawn.size()), Line.end()), Drawn);
  }
  {
    SCOPED_TRACE("PDF");
    const std::string File = Temp.Path("list.pdf");
    {
      TLXPDFDocumentFilter F(File);
      Export(F, 1);
    }
    const std::vector<TPdfWord> Words = PdfWords(File);
    EXPECT_EQ(LineOf(Words, "ג"), Drawn);
  }
  {
    SCOPED_TRACE("HTML");
    const std::string File = Temp.Path("list.htm");
    TLXHTMLDocumentFilter F(File);
    Export(F, 1);
    const std::string Html = ReadAll(File);
    size_t Cells = 0;
    for (size_t At = Html.find("<TD DIR=RTL>" + Sentence + "</TD>"); At != std::string::npos;
         At = Html.find("<TD DIR=RTL>" + Sentence + "</TD>", At + 1))
      ++Cells;
    EXPECT_EQ(Cells, 2u) << Html;
    EXPECT_NE(Html.find("<TD>Cliente 1</TD>"), std::string::npos) << Html;
  }
}
