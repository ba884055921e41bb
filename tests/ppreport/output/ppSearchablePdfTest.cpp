// A searchable PDF of a pp report: the report printed through the printer device to a CUPS queue
// that keeps the PDF it is given (a file: device and the PPD of resources/cups, as the README tells
// users to set it up), on a scheduler of the test's own. The file holds every page's text in order,
// accents and a word of another script intact, with its fonts embedded and none of them Type 3.
// The scheduler must be the first CUPS this process talks to: these tests have a program of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printing/PrinterList.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppPrinterList.h"
#include "ppreport/generation/ppDBText.h"
#include "ppreport/generation/ppReport.h"
#include "tests/SqlFile.h"
#include "tests/platform/printing/CupsPdfQueue.h"
#include "tests/platform/printing/CupsScheduler.h"
#include "tests/platform/printing/PdfProbe.h"
#include "tests/ppreport/ppSqlListReport.h"

namespace {

constexpr int32_t Mm = 1000;
constexpr int Lines = 20;  // 8 a page on the test page: three pages

// The text of line No, as the report prints it and pdftotext gives it back.
std::string LineText(int No) { return "Linha " + std::to_string(100 + No) + ": ação, pão, avô — Привет"; }

class ppSearchablePdfTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Cups = std::make_unique<TCupsScheduler>(); }
  static void TearDownTestSuite() { Cups.reset(); }
  void SetUp() override {
    ASSERT_TRUE(Cups->Error().empty()) << Cups->Error();
    SetSystemPrintersEnabled(true);
  }

  // A queue writing every job to File, through the PPD users are given.
  static bool AddQueue(const std::string& Name, const std::string& File) {
    return Cups->Run("lpadmin -p " + Name + " -E -v 'file://" + File + "' -P '" MOR_SOURCE_DIR
                     "/resources/cups/MivoPDFText.ppd'");
  }
  static bool Listed(const std::string& Name) {
    GetPrinterList()->RefreshPrinters();
    for (const std::string& N : GetPrinterList()->Names())
      if (N == Name) return true;
    return false;
  }

  // The numbered lines, each a record of the report's one detail band, on the 100 x 100 mm test page.
  TppReport* LinesReport(const std::string& Queue, const std::string& Title) {
    const std::string Db = Cups->Path("lines.db");
    std::filesystem::remove(Db);
    SqlExec(Db, "CREATE TABLE Linhas (Texto TEXT)");
    for (int I = 1; I <= Lines; ++I) SqlExec(Db, "INSERT INTO Linhas VALUES ('" + LineText(I) + "')");
    TppReport* Report = ppSqlListReport(&Form, Db, "SELECT Texto FROM Linhas ORDER BY rowid", "Texto", 10 * Mm).first;
    Report->GetDetailBand()->GetObjects(0)->SetBounds(0, 0, 80 * Mm, 5 * Mm);
    Report->SetDeviceType("Printer");
    Report->PrinterSetup()->SetPrinterName(Queue);
    Report->PrinterSetup()->SetDocumentName(Title);
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
    return Report;
  }

  static std::unique_ptr<TCupsScheduler> Cups;
  TComponent Form{nullptr};
};

std::unique_ptr<TCupsScheduler> ppSearchablePdfTest::Cups;

// The fonts pdffonts lists: its type and whether it is embedded, by the columns of its header.
struct TPdfFont {
  std::string Line, Type;
  bool Embedded;
};
std::vector<TPdfFont> PdfFonts(const std::string& Pdf) {
  std::istringstream Out(RunCommand("pdffonts '" + Pdf + "' 2>&1"));
  std::string Header, Rule, Line;
  std::getline(Out, Header);
  std::getline(Out, Rule);
  const size_t Type = Header.find("type"), Encoding = Header.find("encoding"), Emb = Header.find("emb");
  std::vector<TPdfFont> L;
  if (Type == std::string::npos || Encoding == std::string::npos || Emb == std::string::npos) return L;
  while (std::getline(Out, Line)) {
    if (Line.size() < Emb + 3) continue;
    std::string T = Line.substr(Type, Encoding - Type);
    T.erase(T.find_last_not_of(' ') + 1);
    L.push_back({Line, T, Line.compare(Emb, 3, "yes") == 0});
  }
  return L;
}

}  // namespace

// Three pages of Portuguese with a Cyrillic word: pdftotext reads every line back, page by page in
// order, and every font is embedded and drawn as outlines, not Type 3 glyphs.
TEST_F(ppSearchablePdfTest, AQueueThatKeepsThePdfHoldsTheReportsText) {
  const std::string Pdf = Cups->Path("relatorio.pdf"), Queue = "MivoPDFText";
  ASSERT_TRUE(AddQueue(Queue, Pdf)) << Cups->Output();
  ASSERT_TRUE(Listed(Queue)) << "the queue is not among the printers";
  const std::string Title = UniqueJobTitle("MivoText");
  LinesReport(Queue, Title)->Print();
  ASSERT_EQ(IPP_JSTATE_COMPLETED, WaitForCupsJob(Queue, Title)) << Cups->Log();

  // Pages as the report laid them out: 100 mm is 283.5 points.
  const TPdfInfo Info = ReadPdfInfo(Pdf);
  ASSERT_EQ(3, Info.Pages);
  for (const auto& [Width, Height] : Info.PageSizes) {
    EXPECT_NEAR(283.5, Width, 1.5);
    EXPECT_NEAR(283.5, Height, 1.5);
  }
  const std::string Text = RunCommand("pdftotext -enc UTF-8 '" + Pdf + "' - 2>&1");
  std::vector<std::string> Pages;
  std::istringstream In(Text);
  for (std::string Page; std::getline(In, Page, '\f');) Pages.push_back(Page);
  ASSERT_GE(Pages.size(), 3u) << Text;
  for (int I = 1; I <= Lines; ++I) {
    const std::string& Page = Pages[static_cast<size_t>((I - 1) / 8)];
    const size_t At = Page.find(LineText(I));
    EXPECT_NE(std::string::npos, At) << "line " << I << " not on page " << (I - 1) / 8 + 1 << ":\n" << Page;
    if (I % 8 != 1 && At != std::string::npos)
      EXPECT_LT(Page.find(LineText(I - 1)), At) << "line " << I << " before line " << I - 1;
  }

  const std::vector<TPdfFont> Fonts = PdfFonts(Pdf);
  EXPECT_FALSE(Fonts.empty()) << RunCommand("pdffonts '" + Pdf + "' 2>&1");
  for (const TPdfFont& F : Fonts) {
    EXPECT_TRUE(F.Embedded) << F.Line;
    EXPECT_NE("Type 3", F.Type) << F.Line;
  }
}

// A queue that refuses jobs: Print() raises the print error naming it, and no file claims the job.
TEST_F(ppSearchablePdfTest, ARefusingQueueRaisesAndWritesNothing) {
  const std::string Pdf = Cups->Path("recusado.pdf"), Queue = "MivoPDFRefusing";
  ASSERT_TRUE(AddQueue(Queue, Pdf)) << Cups->Output();
  ASSERT_TRUE(Cups->Run("cupsreject " + Queue)) << Cups->Output();
  ASSERT_TRUE(Listed(Queue));
  const std::string Title = UniqueJobTitle("MivoRefused");
  try {
    LinesReport(Queue, Title)->Print();
    ADD_FAILURE() << "a refused job was reported as printed";
  } catch (const EPrintError& E) {
    EXPECT_NE(std::string::npos, std::string(E.what()).find(Queue)) << E.what();
  }
  EXPECT_FALSE(CupsJobExists(Title));
  EXPECT_FALSE(std::filesystem::exists(Pdf));
}

