/*
 * Tests the position ranking used by the grid export filters, the abstract filter that turns a
 * page's texts into a grid, and the CSV, HTML and XLS writers. Pages of positioned texts go
 * through RunPages, and each written file is read back with a small Python script (csv,
 * html.parser, xlrd), so each check judges the output as another program reads it. Several tests
 * touch process-wide state: format settings, the shared CSV separator, LXProgressCaption, TMPDIR
 * and the export filter library. They wrap it in scope objects or set it back before they end.
 */
#include "lxreport/LXGridFilters.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lxreport/LXError.h"
#include "lxreport/LXEvEnvironment.h"
#include "lxreport/VexaRpt.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/lxreport/LXExportTestSupport.h"
#include "tests/TestEnv.h"
#include "tests/lxreport/LXReportTestSupport.h"

using namespace lxtest;

// Each case pairs input positions with the number GetPosition returns for each. Positions are
// rounded before ranking, so 100.2 and 99.6 both become 100 and share rank 1, while 101 gets 2.
// Zero, negatives and 9999999 get 0.
TEST(LXPositionsTest, RanksRoundedPositions) {
  struct Case {
    std::vector<long double> In;
    std::vector<int> Out;
  } Cases[] = {
      {{50, 300, 120}, {1, 3, 2}},
      {{100.2L, 99.6L, 100.5L, 101}, {1, 1, 1, 2}},  // 100.5 rounds to even, 100
      {{0, -5, 40, 9999999}, {0, 0, 1, 0}},          // outside the page: never numbered
      {{}, {}},
  };
  for (const auto& C : Cases) {
    TLXPositions P;
    // Added before BeginUpdate, so it is dropped. That is why GetPosition(7) yields 0 at the end
    // of every case, the empty one included.
    P.AddPosition(7);  // not updating: ignored
    P.BeginUpdate();
    for (auto X : C.In) P.AddPosition(X);
    P.EndUpdate();
    // Ranks come from sorted order, not from insertion order: {50, 300, 120} gives 1, 3, 2.
    for (size_t I = 0; I < C.In.size(); ++I) EXPECT_EQ(P.GetPosition(C.In[I]), C.Out[I]) << C.In[I];
    EXPECT_EQ(P.GetPosition(7), 0);
  }
}

// A streaming export's one long page: many positions, added in any order, numbered by rank.
TEST(LXPositionsTest, RanksManyPositionsInAscendingOrder) {
  // 50000 is 2^4 * 5^5 and 7919 is odd and does not end in 5, so (I * 7919) % N visits each of
  // 0..N-1 exactly once, in scrambled order.
  constexpr int N = 50000;
  std::vector<long double> In;
  // The positions are 10.3, 12.3, 14.3 and so on, two apart, added out of order.
  for (int I = 0; I < N; ++I) In.push_back(10 + static_cast<long double>((I * 7919L) % N) * 2 + 0.3L);
  TLXPositions P;
  P.BeginUpdate();
  for (auto X : In) P.AddPosition(X);
  // 10.4 falls on the same whole tenth as 10.3, so no entry is added. The existing one counts a
  // second client instead, which is why the list stays at N entries and its first entry has
  // Clients == 2.
  for (auto X : In) P.AddPosition(X + 0.1L);  // the same whole tenths: shared
  P.EndUpdate();
  ASSERT_EQ(P.List().size(), static_cast<size_t>(N));
  // X = 10.3 + 2k gives (X - 10) / 2 = k + 0.15, truncated to k, so the rank is k + 1.
  for (auto X : In) ASSERT_EQ(P.GetPosition(X), static_cast<int>((X - 10) / 2) + 1) << X;
  EXPECT_EQ(P.List()[0].Clients, 2);
}

namespace {
// Keeps what the grid looked like when the page was stored.
class TGridProbe : public TLXAbstractExportFilter {
public:
  using TLXAbstractExportFilter::TLXAbstractExportFilter;
  // Called once per stored page. The counts are appended for each page, while Cell11 keeps only
  // the last page's cell (1, 1).
  void StorePage() override {
    Lines.push_back(LineCount()), Cols.push_back(ColCount());
    Cell11 = GetText(1, 1);
  }
  std::vector<int> Lines, Cols;
  std::string Cell11;
};
}  // namespace

TEST(LXAbstractExportFilterTest, PageBecomesGridAndFirstTextWinsACell) {
  TTestTempFiles Temp;
  TGridProbe F(Temp.Path("grid.bin"));
  const TFont Font = MakeFont(10);
  // (100, 50) and (100.4, 50.3) land in the same cell, and the first text keeps it. "at zero" has
  // x = 0, which is never numbered, so the grid has rows 50 and 80 and columns 100 and 300: 2 by
  // 2.
  RunPages(F, {{{100, 50, "first"}, {100.4L, 50.3L, "second"}, {0, 80, "at zero"}, {300, 80, "b"}}}, Font);
  // The break before page 1 stores an empty page.
  EXPECT_EQ(F.Lines, (std::vector<int>{0, 2}));
  EXPECT_EQ(F.Cols, (std::vector<int>{0, 2}));
  EXPECT_EQ(F.Cell11, "first");
  // RunPages leaves the filter finished.
  EXPECT_FALSE(F.Active());
}

TEST(LXAbstractExportFilterTest, FileThatCannotBeCreatedRaises) {
  // When the output file cannot be created, Start raises EFCreateError.
  TLXCommaSeparatedFilter F("/nonexistent-dir/x.csv");
  TFont Font;
  EXPECT_THROW(F.Start(2100, 2970, &Font), EFCreateError);
}

namespace {
const char* CsvReader = R"(import csv, sys, json
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)";
}

TEST(LXGridFiltersTest, CommaSeparatedReadsBackToTheSameCells) {
  TTestTempFiles Temp;
  const std::string File = Temp.Path("out.csv");
  TLXCommaSeparatedFilter F(File);
  const TFont Font = MakeFont(10);
  // Row two has nothing in the column at 300, so it gets an empty field. Page two's "p2" becomes a
  // third row padded to the same three columns.
  RunPages(F,
           {{{100, 50, "Nome"}, {300, 50, "Cidade, UF"}, {500, 50, "Ação"},
             {100, 90, "Diz \"olá\""}, {500, 90, "3"}},
            {{100, 50, "p2"}}},
           Font);
  const std::string Bytes = ReadAll(File);
  // Every field is quoted, inner quotes are doubled, and each row ends in CRLF.
  EXPECT_NE(Bytes.find("\"Diz \"\"olá\"\"\",\"\",\"3\"\r\n"), std::string::npos) << Bytes;
  EXPECT_EQ(RunPython(Temp, CsvReader, File),
            "[[\"Nome\", \"Cidade, UF\", \"A\\u00e7\\u00e3o\"], [\"Diz \\\"ol\\u00e1\\\"\", \"\", \"3\"], [\"p2\", \"\", \"\"]]\n");
}

// Texts that open as formulas in a spreadsheet program get a leading single quote, also behind the
// blanks and control characters the program trims first; numbers, signed ones too, and other texts
// stay as they are.
TEST(LXGridFiltersTest, CommaSeparatedGuardsTextsThatWouldBeFormulas) {
  // Guarded means the written field gains a leading single quote. "-12,50" and "+7" read as signed
  // numbers and stay as they are, while a lone "-" and "-1+1" do not read as numbers and are
  // guarded.
  const struct {
    const char* Text;
    bool Guarded;
  } Cases[] = {{"=SUM(A1:A9)", true}, {"+55 11 5555-0000", true}, {"-", true},       {"@cmd", true},
               {"-1+1", true},        {"=1", true},               {"-12,50", false}, {"-1.234,56", false},
               {"+7", false},         {"-12.5", false},           {"a=b", false},    {"", false},
               {" =1+1", true},       {"\t=1+1", true},           {"\r=1+1", true},  {"\r\n\v\f @A1", true},
               {"\x01+1+1", true},    {" -12.5", false},          {"\t 7", false},   {" \t", false}};
  TTestTempFiles Temp;
  const std::string File = Temp.Path("guard.csv");
  TLXCommaSeparatedFilter F(File);
  TPageTexts Page;
  for (size_t I = 0; I < std::size(Cases); ++I) {
    EXPECT_EQ(CSVTextNeedsGuard(Cases[I].Text), Cases[I].Guarded) << Cases[I].Text;
    // One text per row, 40 apart in one column, so each CSV row holds a single field.
    Page.push_back({100, 50.0L + 40 * I, Cases[I].Text});
  }
  RunPages(F, {Page}, MakeFont(10));
  // As Python's json writes the fields.
  auto Json = [](const std::string& Text) {
    std::string J;
    for (char C : Text)
      J += C == '\t' ? "\\t" : C == '\r' ? "\\r" : C == '\n' ? "\\n" : C == '\v' ? "\\u000b"
           : C == '\f' ? "\\f" : C == '\x01' ? "\\u0001" : std::string(1, C);
    return J;
  };
  std::string Want = "[";
  for (size_t I = 0; I < std::size(Cases); ++I) {
    // The quote goes before the whole text, blanks included: " =1+1" is written as "' =1+1".
    Want += std::string(I ? ", " : "") + "[\"" + (Cases[I].Guarded ? "'" : "") + Json(Cases[I].Text) + "\"]";
  }
  EXPECT_EQ(RunPython(Temp, CsvReader, File), Want + "]\n");
}

TEST(LXGridFiltersTest, CommaSeparatedUsesTheSharedSeparator) {
  TTestTempFiles Temp;
  const std::string File = Temp.Path("out.csv");
  {
    // Setting the separator on a TLXCSVFilter component changes the shared LXCSVSeparator that
    // TLXCommaSeparatedFilter writes with. The block closes the file before it is read.
    TLXCSVFilter Component(nullptr);
    Component.SetSeparator(';');
    TLXCommaSeparatedFilter F(File);
    RunPages(F, {{{100, 50, "a"}, {300, 50, "b"}}}, MakeFont(10));
  }
  EXPECT_EQ(ReadAll(File), "\"a\";\"b\"\r\n");
  // Constructing another component puts the shared separator back to ','.
  TLXCSVFilter Again(nullptr);
  EXPECT_EQ(LXCSVSeparator, ',');
}

TEST(LXGridFiltersTest, HTMLTablesEscapedWithFontAttributes) {
  TTestTempFiles Temp;
  const std::string File = Temp.Path("out.htm");
  TLXHTMLDocumentFilter F(File);
  // The report font is 10 points and black. Only cells that differ from it get FONT attributes: 20
  // points gives SIZE=+4, red gives COLOR, and 8 points gives SIZE=-1.
  const TFont Report = MakeFont(10, clBlack);
  RunPages(F,
           {{{100, 50, "plain", taLeftJustify, MakeFont(10, clBlack)},
             {300, 50, "big", taLeftJustify, MakeFont(20, clBlack)},
             {500, 50, "red", taLeftJustify, MakeFont(10, clRed)},
             {100, 90, "a<b> & \"c\" é", taLeftJustify, MakeFont(8, clBlack)}}},
           Report);
  const std::string Html = ReadAll(File);
  EXPECT_NE(Html.find("<TD>plain</TD>"), std::string::npos);
  EXPECT_NE(Html.find("<FONT  SIZE=+4>big</FONT>"), std::string::npos);
  EXPECT_NE(Html.find("<FONT COLOR=\"#FF0000\">red</FONT>"), std::string::npos);
  EXPECT_NE(Html.find("SIZE=-1>a&lt;b&gt; &amp; &quot;c&quot; é</FONT>"), std::string::npos) << Html;
  // The file ends exactly at the closing table tag, with nothing after it.
  EXPECT_EQ(Html.substr(Html.size() - 8), "</TABLE>");

  // Collects the meta charset, the number of tables and each cell's text, with the font attributes
  // that preceded it appended.
  const char* Reader = R"(import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__(); s.rows = []; s.font = None; s.charset = None; s.tables = 0
    def handle_starttag(s, tag, attrs):
        a = dict(attrs)
        if tag == 'meta': s.charset = a.get('content')
        if tag == 'table': s.tables += 1
        if tag == 'tr': s.rows.append([])
        if tag == 'td': s.rows[-1].append('')
        if tag == 'font': s.font = (a.get('color'), a.get('size'))
    def handle_data(s, d):
        d = d.strip('\r\n')
        if d and s.rows and s.rows[-1]:
            s.rows[-1][-1] += d
            if s.font: s.rows[-1][-1] += '%s' % (s.font,); s.font = None
p = P()
p.feed(open(sys.argv[1], 'rb').read().decode('utf-8'))
print(p.charset); print(p.tables); print(p.rows)
)";
  EXPECT_EQ(RunPython(Temp, Reader, File),
            "text/html; charset=utf-8\n2\n[['plain', \"big(None, '+4')\", \"red('#FF0000', None)\"], "
            "['a<b> & \"c\" é(None, \\'-1\\')', '', '']]\n");
}

TEST(LXGridFiltersTest, HTMLWithoutFileNameKeepsAMemoryStream) {
  // With no file name the filter writes into a memory stream it does not free. The stream stays
  // readable through Stream() until Finish.
  TLXHTMLDocumentFilter F("");
  TFont Font = MakeFont(10);
  F.Start(2100, 2970, &Font);
  EXPECT_FALSE(F.FreeStream());
  // An EndPage before the first NewPage, as RunPages does for the break before page 1.
  F.EndPage();
  F.NewPage();
  F.TextOut(100, 100, &Font, clWhite, taLeftJustify, "x");
  F.EndPage();
  ASSERT_NE(F.Stream(), nullptr);
  EXPECT_GT(F.Stream()->Size(), 0);
  F.Finish();
}

TEST(LXGridFiltersTest, HTMLFontSteps) {
  // Pairs of point size and HTML step. The boundaries are 8 to 9 (0 to 1), 18 to 19 (4 to 5) and
  // 24 to 25 (5 to 7).
  const std::pair<int, int> Steps[] = {{6, 0}, {8, 0}, {9, 1}, {10, 1}, {12, 2}, {14, 3},
                                       {18, 4}, {19, 5}, {24, 5}, {25, 7}};
  for (auto [P, S] : Steps) EXPECT_EQ(HTMLFontStep(P), S) << P;
}

TEST(LXGridFiltersTest, CellTextIsANumberOnlyAsAWhole) {
  // A text counts as a number only when all of it parses with the settings' separators. Under
  // Brazilian settings, groups after '.' need three digits, so "1.23" and "1234.567" fail. Leading
  // zeros ("007") and a bare or trailing comma also fail.
  const TFormatSettings BR = BrazilianFormatSettings(), EN = EnglishFormatSettings();
  struct Case {
    const char* Text;
    const TFormatSettings* FS;
    bool Number;
    double Value;
  } Cases[] = {
      {"1.234,56", &BR, true, 1234.56}, {"1234,56", &BR, true, 1234.56}, {"-12", &BR, true, -12},
      {"1.234.567", &BR, true, 1234567}, {"0,5", &BR, true, 0.5},      {"1,234.56", &EN, true, 1234.56},
      {"3.14", &BR, false, 0},          {"007", &BR, false, 0},       {"12 kg", &BR, false, 0},
      {"1.23", &BR, false, 0},          {"1234.567", &BR, false, 0},  {",5", &BR, false, 0},
      {"", &BR, false, 0},              {"1,", &BR, false, 0},        {"3.14", &EN, true, 3.14},
  };
  for (const auto& C : Cases) {
    double V = 0;
    EXPECT_EQ(CellTextIsNumber(C.Text, *C.FS, V), C.Number) << C.Text;
    if (C.Number) EXPECT_DOUBLE_EQ(V, C.Value) << C.Text;
  }
}

namespace {
const char* XlsReader = R"(import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
for r in range(s.nrows):
    print([(s.cell_type(r, c), s.cell_value(r, c)) for c in range(s.ncols)])
)";
}

TEST(LXGridFiltersTest, SpreadsheetNumbersTextsAndRowsAcrossPages) {
  // Brazilian settings make "1.234,56" and "-2" numbers, while "3.14" stays text.
  TGeometryScope Geometry;
  TFormatSettingsScope Brazil(BrazilianFormatSettings());
  TTestTempFiles Temp;
  const std::string File = Temp.Path("out.xls");
  auto Report = NewReport();
  TLXXLSFilter F(File);
  F.SetOwner(Report.get());
  std::vector<std::string> Captions;
  // Cleared before the checks, so no later call reaches the Captions vector after it goes out of
  // scope.
  LXProgressCaption = [&](const std::string& S) { Captions.push_back(S); };
  RunPages(F,
           {{{100, 50, "1.234,56"}, {300, 50, "12 kg"}, {100, 90, "3.14"}, {300, 90, "Ação"}},
            {{100, 50, "007"}, {300, 50, "-2"}}},
           MakeFont(10));
  LXProgressCaption = nullptr;
  EXPECT_EQ(Captions, std::vector<std::string>{"Writing XLS file..."});
  // The filter stores the running row count in the owner's function list. Page one has 2 rows and
  // page two has 1, so the value is 3.
  const TLXEvEnvironment& Env = *Report->Functions();
  ASSERT_GE(Env.IndexOf("___XLGlobRow"), 0);
  EXPECT_EQ(Env.Entries(Env.IndexOf("___XLGlobRow"))->ExpressionText(), "3");
  // Cell types: 1 text, 2 number, 0 empty.
  EXPECT_EQ(RunPython(Temp, XlsReader, File),
            "[(2, 1234.56), (1, '12 kg')]\n"
            "[(1, '3.14'), (1, 'Ação')]\n"
            "[(1, '007'), (2, -2.0)]\n");
}

// A column means one field in the whole file: a column that appears on a later page only does
// not move the ones after it, on the pages before or after. Nothing is left in the temporary
// folder where the pages wait.
TEST(LXGridFiltersTest, ColumnsAreRankedOverTheWholeExport) {
  TFormatSettingsScope Brazil(BrazilianFormatSettings());
  TTestTempFiles Temp;
  const std::string Folder = Temp.Path("tmp");
  std::filesystem::create_directory(Folder);
  const std::string Csv = Temp.Path("cols.csv"), Xls = Temp.Path("cols.xls");
  // TMPDIR points at an empty folder, so is_empty afterwards shows that the pages waiting there
  // were removed.
  TEnvScope Tmp("TMPDIR", Folder);
  const std::vector<TPageTexts> Pages = {{{100, 50, "1"}, {1400, 50, "10"}},
                                         {{100, 50, "2"}, {700, 50, "obs"}, {1400, 50, "20"}},
                                         {{1400, 50, "30"}}};
  {
    TLXCommaSeparatedFilter F(Csv);
    RunPages(F, Pages, MakeFont(10));
  }
  {
    TLXXLSFilter F(Xls);
    RunPages(F, Pages, MakeFont(10));
  }
  EXPECT_TRUE(std::filesystem::is_empty(Folder));
  EXPECT_EQ(RunPython(Temp, CsvReader, Csv), "[[\"1\", \"\", \"10\"], [\"2\", \"obs\", \"20\"], [\"\", \"\", \"30\"]]\n");
  // Page one has no text at x = 700, yet "10" still lands in the third column. Under Brazilian
  // settings "1" is written as the number 1.0.
  EXPECT_EQ(RunPython(Temp, XlsReader, Xls),
            "[(2, 1.0), (0, ''), (2, 10.0)]\n"
            "[(2, 2.0), (1, 'obs'), (2, 20.0)]\n"
            "[(0, ''), (0, ''), (2, 30.0)]\n");
}

TEST(LXGridFiltersTest, SpreadsheetStopsAtTheLastRowInsteadOfWrapping) {
  TTestTempFiles Temp;
  TLXXLSFilter F(Temp.Path("full.xls"));
  TFont Font = MakeFont(10);
  F.Start(2100, 2970, &Font);
  // XLSMaxRow is the last row index; the reader's count of 16384 rows with "last" in the final row
  // puts it at 16383.
  F.WriteCell(3, XLSMaxRow, 0, "last");
  EXPECT_THROW(F.WriteCell(3, XLSMaxRow + 1, 0, "wrapped"), ELXError);
  // Type 9 writes nothing: the last row still reads "last".
  F.WriteCell(9, 0, 0, "ignored type");
  F.Finish();
  EXPECT_EQ(RunPython(Temp, "import sys,xlrd\ns=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "print(s.nrows, s.cell_value(s.nrows-1,0))\n",
                      F.FileName()),
            "16384 last\n");
}

TEST(LXGridFiltersTest, ComponentsKeepTheirClassInTheLibrary) {
  ASSERT_NE(ExportFilterLibrary, nullptr);
  // Each component constructed adds one entry in creation order, and freeing it removes that
  // entry, whatever the order of freeing.
  const size_t Before = ExportFilterLibrary->FilterList().size();
  auto* Excel = new TLXExcelFilter(nullptr);
  auto* Csv = new TLXCSVFilter(nullptr);
  auto* Html = new TLXHTMLFilter(nullptr);
  const auto& L = ExportFilterLibrary->FilterList();
  ASSERT_EQ(L.size(), Before + 3);
  EXPECT_EQ(L[Before].Name, "Excel spreadsheet");
  EXPECT_EQ(L[Before].Extension, "XLS");
  EXPECT_EQ(L[Before + 1].Name, "Comma Separated");
  EXPECT_EQ(L[Before + 2].Extension, "HTM");
  Csv->Free();
  Excel->Free();
  Html->Free();
  EXPECT_EQ(ExportFilterLibrary->FilterList().size(), Before);
}
