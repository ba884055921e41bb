// Documents as word processors write them, drawn where LibreOffice draws their words: tables whose
// rows stand centred or right, whose cells' paragraphs have space around them and whose borders two
// cells share. Each document is drawn on a letter page at its margins into a PDF, at the screen's
// resolution and at a printer's, and every word read back lies within 30 twips of where LibreOffice
// put it (data/*.words). Text boxes' words are drawn where LibreOffice draws them.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>

#include "platform/classes/Streams.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/richtext/RichTextLock.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/OfficeWords.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
// The document drawn into a PDF page at Ppi, on a letter page with margins of an inch, as the
// documents say; the words on it.
std::vector<TWordAt> DrawnWords(TRichEdit& E, int Ppi, TTestTempFiles& Temp) {
  return PdfWordPositions(DrawnOnLetterPage(E, Ppi, Temp));
}
}  // namespace

TEST(RichTextOfficeTest, DocumentsAreDrawnWhereAWordProcessorDrawsThem) {
  REQUIRE_METRIC_FONTS();
  ASSERT_EQ(std::system("command -v pdftotext >/dev/null 2>&1"), 0) << "poppler-utils is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  for (const char* Name : {"tables", "wrap"}) {
    SCOPED_TRACE(Name);
    TRichEdit E = Loaded(ReadDataFile(RichTextData(std::string(Name) + ".rtf")));
    const std::vector<TWordAt> Office = ReadWordPositions(RichTextData(std::string(Name) + ".words"));
    ASSERT_FALSE(Office.empty());
    // Read, then written and read again.
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes()))
      for (int Ppi : {96, 600}) {
        SCOPED_TRACE(Ppi);
        SCOPED_TRACE(Round);
        EXPECT_EQ(WordsAway(DrawnWords(E, Ppi, Temp), Office, 30), std::vector<std::string>{});
      }
  }
}

// A text box's words are drawn in the box, within 30 twips of where the word processor draws them,
// and no word of the document is lost or added, also once written and read again.
TEST(RichTextOfficeTest, TextBoxWordsAreDrawnInTheirBox) {
  REQUIRE_METRIC_FONTS();
  ASSERT_EQ(std::system("command -v pdftotext >/dev/null 2>&1"), 0) << "poppler-utils is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  struct TCase {
    const char* Name;
    std::vector<std::string> Boxed;  // words of the box, each once in the document
  } Cases[] = {{"textbox", {"Boxed", "Zebra", "Second"}}, {"wordbox", {"Note", "inside", "Centred", "second"}}};
  auto Sorted = [](const std::vector<TWordAt>& Words) {
    std::vector<std::string> Texts;
    for (const TWordAt& W : Words) Texts.push_back(W.Text);
    std::sort(Texts.begin(), Texts.end());
    return Texts;
  };
  auto Find = [](const std::vector<TWordAt>& Words, const std::string& Text) {
    const auto It = std::find_if(Words.begin(), Words.end(), [&](const TWordAt& W) { return W.Text == Text; });
    return It == Words.end() ? TWordAt{Text + " (not drawn)", -1e6, -1e6} : *It;
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(ReadDataFile(RichTextData(std::string(C.Name) + ".rtf")));
    const std::vector<TWordAt> Office = ReadWordPositions(RichTextData(std::string(C.Name) + ".words"));
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes()))
      for (int Ppi : {96, 600}) {
        SCOPED_TRACE(Ppi);
        SCOPED_TRACE(Round);
        const std::vector<TWordAt> Ours = DrawnWords(E, Ppi, Temp);
        EXPECT_EQ(Sorted(Ours), Sorted(Office));
        for (const std::string& Word : C.Boxed) {
          SCOPED_TRACE(Word);
          const TWordAt A = Find(Ours, Word), B = Find(Office, Word);
          EXPECT_NEAR(A.X, B.X, 30);
          EXPECT_NEAR(A.Y, B.Y, 30);
        }
      }
  }
}

// A border two cells share, side by side or one row above the other, is drawn once: as wide as one
// cell's, on the screen (a pixel for 10 twips) and on a printer (600 dots an inch).
TEST(RichTextOfficeTest, BordersCellsShareAreDrawnOnce) {
  REQUIRE_METRIC_FONTS();
  const std::string Cell = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                           "\\clbrdrr\\brdrs\\brdrw10";
  const std::string Row = "\\trowd\\trgaph108\\trleft0" + Cell + "\\cellx2880" + Cell + "\\cellx5760\\pard\\intbl\\fs20 ";
  TRichEdit E = Loaded("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 " + Row + "a\\cell b\\cell\\row " + Row +
                       "c\\cell d\\cell\\row}");
  for (int Ppi : {96, 600}) {
    SCOPED_TRACE(Ppi);
    QImage Img(6000 * Ppi / 1440, 1440 * Ppi / 1440, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
      TQtPainterDC Dc(&Img, Ppi, Ppi);
      TRichFormatRange R;
      R.Dc = &Dc;
      R.Rc = R.RcPage = TRect{300, 0, 6000, 1440};
      E.FormatRange(R, true);
    }
    // The runs of dark pixels along a line of the image: their widths.
    auto Runs = [&](bool Across, int At, int From, int To) {
      std::vector<int> Widths;
      for (int I = From, Run = 0; I <= To; ++I) {
        const bool Dark = I < To && qGray(Across ? Img.pixel(I, At) : Img.pixel(At, I)) < 160;
        if (Dark) ++Run;
        else if (Run) Widths.push_back(Run), Run = 0;
      }
      return Widths;
    };
    const int One = std::max(1, static_cast<int>(std::lround(10.0 * Ppi / 1440)));
    // Across the first row below its text, past the left edge (300 - 108 twips) to the right one.
    const std::vector<int> Across = Runs(true, 200 * Ppi / 1440, 0, 6000 * Ppi / 1440);
    EXPECT_EQ(Across, std::vector<int>(3, One));
    // Down the first cell, clear of its text: above, between and below the rows.
    const std::vector<int> Down = Runs(false, 2000 * Ppi / 1440, 0, 1440 * Ppi / 1440);
    EXPECT_EQ(Down, std::vector<int>(3, One));
  }
}
