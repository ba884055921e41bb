// Documents as word processors write them, drawn where LibreOffice draws their words: tables whose
// rows stand centred or right, whose cells' paragraphs have space around them and whose borders two
// cells share; cells merged across and down (centred and at the bottom across their rows, the last
// row growing for a tall one, one under nothing to merge with a cell of its own), a right-to-left row,
// tables nested in a cell two and three deep, dotted, dashed and shaded cells (as Word writes them);
// a table in a text box; justified lines that a line break ends spread, in a paragraph and in cells,
// where a cell paragraph's last line is not; a line break, and a cell paragraph's end, in a font
// larger than the text of their line (as LibreOffice writes a cell's paragraphs) adding no height to
// it; rows written wider than 32767 twips (a table as wide as the page) fitted to the page. Each
// document is drawn on a letter page at its margins
// into a PDF, at the screen's resolution and at a printer's, and every word read back lies within 30
// twips of where LibreOffice put it (data/*.words). Text boxes' words are drawn where LibreOffice draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <QImage>

#include "platform/classes/Streams.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/richtext/RichTextLock.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/graphics/WordPlaces.h"
#include "tests/platform/richtext/LayoutChecker.h"
#include "tests/platform/richtext/OfficeWords.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
// A letter page with margins of an inch, as the documents say.
constexpr TRect Margins{1440, 1440, 12240 - 1440, 15840 - 1440};

// The document drawn into PDF pages of Height twips (a letter page's width) at their margins, page
// after page while it goes on: the words on each.
std::vector<std::vector<TWordAt>> DrawnPages(TRichEdit& E, int Height, int Ppi, TTestTempFiles& Temp) {
  const std::string File = Temp.Path("pages.pdf");
  int Pages = 0;
  {
    TFileStream Out(File, fmCreate);
    TPdfDocument Pdf(Out, Ppi);
    for (int First = 0; First < E.Length() && Pages < 20; ++Pages) {
      TRichFormatRange R;
      R.Dc = &Pdf.BeginPage(21590, Height * 127 / 72);
      R.Rc = R.RcPage = TRect{Margins.Left, Margins.Top, Margins.Right, Height - 1440};
      R.First = First;
      // Measured, then drawn to the character measured last, as a report's pages are.
      const int Next = E.FormatRange(R, false);
      R.Last = Next - 1;
      EXPECT_EQ(E.FormatRange(R, true), Next);
      if (Next <= First) {
        ADD_FAILURE() << "a page took nothing at " << First;
        break;
      }
      First = Next;
    }
    Pdf.End();
  }
  std::vector<std::vector<TWordAt>> Words;
  for (int Page = 1; Page <= Pages; ++Page) Words.push_back(PdfWordPositions(File, Page));
  return Words;
}

// The document Name (data/Name.rtf) drawn page by page on pages Height twips high at 600 dpi, as read
// and once written and read again: each page's words within 30 twips of where LibreOffice draws
// them (data/Name.words, Name.p2.words, ...).
void PagesAsOfficeDrawsThem(const std::string& Name, int Height, TTestTempFiles& Temp) {
  SCOPED_TRACE(Name);
  TRichEdit E = Loaded(ReadDataFile(RichTextData(Name + ".rtf")));
  std::vector<std::vector<TWordAt>> Office = {ReadWordPositions(RichTextData(Name + ".words"))};
  for (int Page = 2; std::filesystem::exists(RichTextData(Name + ".p" + std::to_string(Page) + ".words")); ++Page)
    Office.push_back(ReadWordPositions(RichTextData(Name + ".p" + std::to_string(Page) + ".words")));
  for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes())) {
    SCOPED_TRACE(Round);
    const std::vector<std::vector<TWordAt>> Ours = DrawnPages(E, Height, 600, Temp);
    ASSERT_EQ(Ours.size(), Office.size());
    for (size_t Page = 0; Page < Ours.size(); ++Page)
      EXPECT_EQ(WordsAway(Ours[Page], Office[Page], 30), std::vector<std::string>{}) << "page " << Page + 1;
  }
}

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
  for (const char* Name : {"tables", "wrap", "wordtables", "boxtable", "merges", "deeptables", "nestedmerges", "fixedmerge",
                           "justifybreaks", "markheights", "widerows"}) {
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

// A right-to-left paragraph beside a picture the text wraps around, as Word writes one: the picture
// stands at the right (its place mirrored, as the paragraph reads from there), the lines in the room
// left of it and across the width below it, every word where LibreOffice draws it, and no ink of a
// letter on the picture.
TEST(RichTextOfficeTest, ARightToLeftParagraphGoesBesideItsPicture) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TTestTempFiles Temp;
  TRichEdit E = Loaded(ReadDataFile(RichTextData("rtlwrap.rtf")));
  const std::vector<TWordAt> Office = ReadWordPositions(RichTextData("rtlwrap.words"));
  for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes())) {
    SCOPED_TRACE(Round);
    // Our letters are drawn one by one: the words as lines of them, each word at its left edge.
    const wordplaces::TLines Ours = wordplaces::DrawnLines(DrawnOnLetterPage(E, 600, Temp));
    std::vector<std::vector<TWordAt>> Lines;
    for (const TWordAt& W : Office) {
      if (Lines.empty() || std::abs(W.Y - Lines.back().front().Y) > 60) Lines.emplace_back();
      Lines.back().push_back(W);
    }
    ASSERT_EQ(Ours.size(), Lines.size());
    for (size_t L = 0; L < Lines.size(); ++L) {
      std::sort(Lines[L].begin(), Lines[L].end(), [](const TWordAt& A, const TWordAt& B) { return A.X < B.X; });
      ASSERT_EQ(Ours[L].size(), Lines[L].size()) << "line " << L;
      for (size_t K = 0; K < Lines[L].size(); ++K) {
        EXPECT_EQ(Ours[L][K].Text, Lines[L][K].Text) << "line " << L;
        EXPECT_NEAR(Ours[L][K].X, Lines[L][K].X, 45) << "line " << L << ": " << Lines[L][K].Text;
      }
    }
    // On the screen: the picture (red) at the right margin, and no dark pixel inside it.
    QImage Img(12240 * 96 / 1440, 5000 * 96 / 1440, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
      TQtPainterDC Dc(&Img, 96, 96);
      TRichFormatRange R;
      R.Dc = &Dc;
      R.Rc = R.RcPage = TRect{Margins.Left, Margins.Top, Margins.Right, 5000};
      E.FormatRange(R, true);
    }
    QRect Picture;
    for (int Y = 0; Y < Img.height(); ++Y)
      for (int X = 0; X < Img.width(); ++X)
        if (const QRgb C = Img.pixel(X, Y); qRed(C) > 150 && qGreen(C) < 100 && qBlue(C) < 100)
          Picture |= QRect(X, Y, 1, 1);
    ASSERT_FALSE(Picture.isEmpty());
    EXPECT_NEAR(Picture.right() + 1, (12240 - 1440) * 96 / 1440, 2);
    EXPECT_NEAR(Picture.width(), 2400 * 96 / 1440, 2);
    int Inked = 0;
    for (int Y = Picture.top(); Y <= Picture.bottom(); ++Y)
      for (int X = Picture.left(); X <= Picture.right(); ++X) Inked += qGray(Img.pixel(X, Y)) < 100;
    EXPECT_EQ(Inked, 0);
  }
}

// Documents over pages, as LibreOffice writes them, each page where LibreOffice draws it, also once
// written and read again: a text box anchored at the start of a paragraph that runs over the pages
// and one anchored in its part on the second page, each standing with the room the text leaves it on
// the page of its anchor, placed from the top of the paragraph's part there, its words drawn once; a
// row taller than a page, which starts on the page where it stands and goes on on the next, each cell
// from its first line that did not fit, every word once; a cell merged down over three rows whose
// text goes on over the page's end, in its rows on the next page, the rows that fit staying; a table
// nested in a cell whose row is taller than two pages, and the cell's text after it.
TEST(RichTextOfficeTest, DocumentsOverPagesAreDrawnPageByPage) {
  REQUIRE_METRIC_FONTS();
  TTestTempFiles Temp;
  for (const char* Name : {"boxpages", "tallrow", "mergepages", "nestedpages", "nestedmergepages"})
    PagesAsOfficeDrawsThem(Name, 6880, Temp);
}

// Lists numbered from the list table, in Word's form without the numbers' text it writes for readers
// without lists, in LibreOffice's (whose numbers' text names no font and starts with a space) and
// the rich edit's (each number's text in its font, Symbol's bullet as a byte): bullets of a symbol
// font (Symbol's, Wingdings') drawn as the bullets they stand for, in their level's font; a level in
// Courier New; numbers and letters; the paragraph's own indents, or none; lists in a table's cells,
// a number for each of a cell's paragraphs; every word where LibreOffice draws it, also once
// written and read again. A bullet is checked across: its box is its
// face's, which is not LibreOffice's own symbol face.
TEST(RichTextOfficeTest, ListNumbersAreDrawnFromTheListTable) {
  REQUIRE_METRIC_FONTS();
  TTestTempFiles Temp;
  const std::set<std::string> Symbols = {"\u2022", "\u25AA", "\u25E6"};
  // LibreOffice's PDF names a symbol font's bullets by their private codes, or Symbol's bullet as its
  // byte in Windows-1252: the bullets they show.
  auto Shown = [](std::vector<TWordAt> Words) {
    for (TWordAt& W : Words) {
      if (W.Text == "\uF0B7" || W.Text == "\u00B7") W.Text = "\u2022";  // Symbol's
      if (W.Text == "\uF0A7") W.Text = "\u25AA";                        // Wingdings'
    }
    return Words;
  };
  auto Split = [&](std::vector<TWordAt> Words) {
    std::vector<TWordAt> Bullets;
    std::erase_if(Words, [&](const TWordAt& W) { return Symbols.contains(W.Text) && (Bullets.push_back(W), true); });
    std::sort(Bullets.begin(), Bullets.end(), [](const TWordAt& A, const TWordAt& B) { return A.Y < B.Y; });
    return std::pair(Words, Bullets);
  };
  for (const char* Name : {"listbullets", "listbullets-lo", "listbullets-wp", "celllists", "celllists-lo"}) {
    SCOPED_TRACE(Name);
    TRichEdit E = Loaded(ReadDataFile(RichTextData(std::string(Name) + ".rtf")));
    const auto [Office, OfficeBullets] = Split(Shown(ReadWordPositions(RichTextData(std::string(Name) + ".words"))));
    ASSERT_FALSE(OfficeBullets.empty());
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes()))
      for (int Ppi : {96, 600}) {
        SCOPED_TRACE(Ppi);
        SCOPED_TRACE(Round);
        const auto [Ours, Bullets] = Split(DrawnWords(E, Ppi, Temp));
        EXPECT_EQ(WordsAway(Ours, Office, 30), std::vector<std::string>{});
        ASSERT_EQ(Bullets.size(), OfficeBullets.size());
        for (size_t I = 0; I < Bullets.size(); ++I) {
          EXPECT_EQ(Bullets[I].Text, OfficeBullets[I].Text);
          EXPECT_NEAR(Bullets[I].X, OfficeBullets[I].X, 30) << Bullets[I].Text;
        }
      }
  }
}

namespace {
// A word's pieces: its text between leaders, and each leader (a run of three or more of a tab
// leader's character) as that character and how many; where a piece starts across when it starts
// its word (NAN for those after), and its word's top.
struct TPiece {
  std::string Text;
  int Count = 0;
  double X = NAN, Y = 0;
};

std::vector<TPiece> Pieces(std::vector<TWordAt> Words) {
  std::stable_sort(Words.begin(), Words.end(), [](const TWordAt& A, const TWordAt& B) {
    return std::abs(A.Y - B.Y) > 60 ? A.Y < B.Y : A.X < B.X;
  });
  std::vector<TPiece> Out;
  for (const TWordAt& W : Words) {
    double X = W.X;
    auto Add = [&](std::string Text, int Count) {
      if (Text.empty()) return;
      Out.push_back({std::move(Text), Count, X, W.Y});
      X = NAN;
    };
    std::string Text;
    for (size_t I = 0; I < W.Text.size();) {
      // One character: a byte, or the two of a middle dot.
      const std::string C = W.Text.compare(I, 2, "\u00B7") == 0 ? "\u00B7" : W.Text.substr(I, 1);
      size_t End = I + C.size();
      int Count = 1;
      while (W.Text.compare(End, C.size(), C) == 0) End += C.size(), ++Count;
      if ((C == "." || C == "-" || C == "_" || C == "\u00B7") && Count >= 3) {
        Add(std::move(Text), 0);
        Text.clear();
        Add(C, Count);
      } else {
        Text += W.Text.substr(I, End - I);
      }
      I = End;
    }
    Add(std::move(Text), 0);
  }
  return Out;
}
}  // namespace

// Tab leaders as Word and LibreOffice write them, dots, hyphens, a line and a thick one, middle dots, drawn where
// LibreOffice draws them: each fills the room its tab takes, from the text before it to the text
// after, with as many of its characters as LibreOffice draws (within two), at left, right, centre and
// decimal stops, in a larger font and in a right-to-left paragraph, and in table cells whose
// paragraphs each have stops of their own (or none: the default ones); every word where LibreOffice
// draws it, also once written and read again.
TEST(RichTextOfficeTest, TabLeadersFillTheRoomTheirTabsTake) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TTestTempFiles Temp;
  for (const std::string Name : {"tableaders", "tableaders-lo", "celltabs"}) {
    SCOPED_TRACE(Name);
    TRichEdit E = Loaded(ReadDataFile(RichTextData(Name + ".rtf")));
    const std::vector<TPiece> Office = Pieces(ReadWordPositions(RichTextData(Name + ".words")));
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes()))
      for (int Ppi : {96, 600}) {
        SCOPED_TRACE(Ppi);
        SCOPED_TRACE(Round);
        std::vector<TWordAt> Words;
        for (const TPdfWord& W : JoinedPdfWords(DrawnOnLetterPage(E, Ppi, Temp)))
          Words.push_back({W.Text, W.XMin * 20, W.YMin * 20});
        const std::vector<TPiece> Ours = Pieces(Words);
        ASSERT_EQ(Ours.size(), Office.size());
        for (size_t K = 0; K < Ours.size(); ++K) {
          SCOPED_TRACE(Office[K].Text);
          EXPECT_EQ(Ours[K].Text, Office[K].Text);
          EXPECT_NEAR(Ours[K].Count, Office[K].Count, 2);
          if (!std::isnan(Ours[K].X) && !std::isnan(Office[K].X)) EXPECT_NEAR(Ours[K].X, Office[K].X, 45);
          if (K > 0) EXPECT_NEAR(Ours[K].Y - Ours[K - 1].Y, Office[K].Y - Office[K - 1].Y, 45);
        }
      }
  }
}

// Those documents (cells of either direction, justified and indented; lists numbered from the list
// table; tab leaders; sections of columns) laid out over pages of a letter page's width, a letter
// page's height and pages short enough to break their rows and paragraphs, hold what every layout
// must: each character drawn once, in reading order, inside its page, under no other.
TEST(RichTextOfficeTest, WordProcessorsDocumentsHoldOverPagesOfAnyHeight) {
  REQUIRE_METRIC_FONTS();
  for (const char* Name :
       {"celldir", "celldir-lo", "celldir-wp", "listbullets", "listbullets-lo", "listbullets-wp", "celllists",
        "tableaders", "tableaders-lo", "celltabs", "columns", "columns-lo"}) {
    SCOPED_TRACE(Name);
    TRichEdit E = Loaded(ReadDataFile(RichTextData(std::string(Name) + ".rtf")));
    for (int Height : {12960, 2000, 700}) {
      SCOPED_TRACE(Height);
      EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, 9360, Height}), std::vector<std::string>{});
    }
  }
}

// Sections of columns as Word writes them, over three letter pages, each page where LibreOffice draws
// it, also once written and read again: two columns between continuous section breaks, balanced
// below the text before them and above the text after; three columns with a line between them from
// a new page on, filled one after another, a column break among them and the columns going on over
// the next page. The same as LibreOffice writes it again (its sections of a page's columns it
// writes as one column).
TEST(RichTextOfficeTest, SectionsOfColumnsAreDrawnPageByPage) {
  REQUIRE_METRIC_FONTS();
  TTestTempFiles Temp;
  for (const char* Name : {"columns", "columns-lo"}) PagesAsOfficeDrawsThem(Name, 15840, Temp);
}
