// Right-to-left text as its writers meant it: paragraphs read from the right with their runs of
// several formats ordered as one line by the bidirectional algorithm, the stop at a right-to-left
// paragraph's left end; the paragraph's direction and the complex-script attributes read from RTF
// and written again; drawn as a word processor draws the same RTF, in PDF and on the screen.
#include <gtest/gtest.h>

#include <QChar>
#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/classes/Streams.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/Bidi.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/richtext/RichTextLayoutImpl.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/BidiDocument.h"
#include "tests/platform/richtext/LayoutChecker.h"
#include "tests/platform/richtext/OfficeWords.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace RichTextBidi {
// The document laid out on A4 pages of a PDF, each edit on a page of its own, as a word processor
// lays it out: an inch in from the page's edges.
std::string DrawnPdf(TTestTempFiles& Temp, const std::vector<TRichEdit*>& Edits) {
  const std::string File = Temp.Path("bidi.pdf");
  {
    TFileStream Out(File, fmCreate);
    TPdfDocument Pdf(Out);
    for (TRichEdit* E : Edits) {
      TRichFormatRange R;
      R.Dc = &Pdf.BeginPage(21000, 29700);
      R.Rc = R.RcPage = TRect{1440, 1440, 1440 + bididoc::TextWidth, 16838 - 1440};
      E->FormatRange(R, true);
    }
    Pdf.End();
  }
  return File;
}

// The document drawn on a screen image of the page at Ppi.
QImage OnScreen(TRichEdit& E, int Ppi) {
  const double Px = Ppi / 1440.0;
  QImage Image(static_cast<int>(11906 * Px), static_cast<int>(5000 * Px), QImage::Format_RGB32);
  Image.fill(Qt::white);
  TQtPainterDC Dc(&Image, Ppi, Ppi);
  TRichFormatRange R;
  R.Dc = &Dc;
  R.Rc = R.RcPage = TRect{1440, 0, 1440 + bididoc::TextWidth, 5000};
  E.FormatRange(R, true);
  Dc.End();
  return Image;
}

// A document of a word processor's (data/*.rtf) drawn on a letter page at its margins into a PDF at
// Ppi: its words left to right, line by line, as pdftotext reads LibreOffice's: boxes less than half
// a point apart are one word (pdftotext reads our joined letters one by one), letters as their
// compatibility forms (a joined Arabic letter as the letter).
std::vector<TPdfWord> DrawnWords(TRichEdit& E, int Ppi, TTestTempFiles& Temp) {
  return JoinedPdfWords(DrawnOnLetterPage(E, Ppi, Temp));
}

std::vector<TWordAt> Placed(const std::vector<TPdfWord>& Words) {
  std::vector<TWordAt> Out;
  for (const TPdfWord& W : Words) Out.push_back({W.Text, W.XMin * 20, W.YMin * 20});
  return Out;
}

// The words of the document's first Lines lines dropped (by their tops, twips or points alike).
template <class TWord, class TTop>
std::vector<TWord> WithoutFirstLines(std::vector<TWord> Words, size_t Lines, TTop Top) {
  std::set<long> Tops;
  for (const TWord& W : Words) Tops.insert(std::lround(Top(W)));
  if (Tops.size() <= Lines) return {};
  const long Below = *std::next(Tops.begin(), static_cast<long>(Lines));
  std::erase_if(Words, [&](const TWord& W) { return std::lround(Top(W)) < Below; });
  return Words;
}
}  // namespace RichTextBidi
using namespace RichTextBidi;

TEST(RichTextBidiTest, DrawnInPdfAsAWordProcessorDrawsThem) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TTestTempFiles Temp;
  TRichEdit E = Loaded(bididoc::Rtf);
  TRichEdit Again = Loaded(E.SaveToBytes());
  const std::string Pdf = DrawnPdf(Temp, {&E, &Again});
  for (int Page : {1, 2}) {
    SCOPED_TRACE(Page == 1 ? "as read" : "written and read again");
    const bididoc::TLines Drawn = bididoc::DrawnLines(Pdf, Page);
    EXPECT_EQ(bididoc::Compare(Drawn, bididoc::Office), "") << ::testing::PrintToString(Drawn);
  }
}

// On the screen: the same words where the word processor puts them, by the ink drawn (whose edges
// stand off the words' boxes by the letters' bearings).
TEST(RichTextBidiTest, DrawnOnTheScreenAsAWordProcessorDrawsThem) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TRichEdit E = Loaded(bididoc::Rtf);
  const QImage Image = OnScreen(E, 192);
  const bididoc::TLines Ink = bididoc::InkedWords(Image.width(), Image.height(), 192 / 1440.0, 0, bididoc::Office,
                                                  [&](int X, int Y) { return qGray(Image.pixel(X, Y)) < 160; });
  EXPECT_EQ(bididoc::Compare(Ink, bididoc::Office, 0, false, 45), "") << ::testing::PrintToString(Ink);
}

// A paragraph's direction (\rtlpar, \ltrpar) and the attributes letters of complex scripts are drawn
// with (\ab, \ai, \afs, \af: as Word and LibreOffice write them after \rtlch, and without), and the
// spaces, digits and signs after such a letter; an attribute not given is the character's own (as a
// rich edit writes bold Hebrew: \b alone). Written and read again, each character keeps its format.
TEST(RichTextBidiTest, DirectionAndComplexScriptAttributesAreReadAndWrittenAgain) {
  struct TProbe {
    int At;  // a character of the text
    bool Bold, Italic;
    int Size;
    const char* Face;
  };
  struct TCase {
    const char* Name;
    const char* Body;  // "A" and "B" stand for Hebrew letters
    bool Rtl;
    std::vector<TProbe> Probes;
  } Cases[] = {
      {"LibreOffice's run", "\\rtlpar\\f0\\fs20 {\\ltrch \\rtlch\\ab A}b", true,
       {{0, true, false, 200, "Arial"}, {1, false, false, 200, "Arial"}}},
      {"Word's run", "{\\rtlch\\fcs1 \\ab\\ai\\af1\\afs28 \\ltrch\\fcs0 \\f0\\fs20 AB cd}", false,
       {{0, true, true, 280, "Times New Roman"},
        {2, true, true, 280, "Times New Roman"},
        {3, false, false, 200, "Arial"}}},
      {"a rich edit's bold Hebrew", "\\rtlpar\\rtlch\\f0\\b\\fs22 A b", true,
       {{0, true, false, 220, "Arial"}, {2, true, false, 220, "Arial"}}},
      {"Latin bold alone", "\\f0\\fs20\\b\\ab0 Aa", false,
       {{0, false, false, 200, "Arial"}, {1, true, false, 200, "Arial"}}},
      {"signs first in a right-to-left paragraph", "\\rtlpar\\f0\\fs20\\afs40 12 A", true,
       {{0, false, false, 400, "Arial"}, {3, false, false, 400, "Arial"}}},
      {"signs after a letter", "\\rtlpar\\ltrpar\\f0\\fs20\\afs40 12 A 3 b 4", false,
       {{0, false, false, 200, "Arial"}, {3, false, false, 400, "Arial"}, {5, false, false, 400, "Arial"},
        {7, false, false, 200, "Arial"}, {9, false, false, 200, "Arial"}}},
      {"\\plain forgets them", "\\f0\\fs20\\ab\\afs40\\plain\\f0\\fs20 A", false, {{0, false, false, 200, "Arial"}}},
      // \af after \hich and \dbch names those ranges' fonts (an ideograph's here), never the
      // complex-script one, which the signs after a Hebrew letter keep.
      {"Word's run with its ranges' fonts",
       "{\\rtlch\\fcs1 \\af1\\afs20 \\ltrch\\fcs0 \\f0\\fs20\\hich\\af0\\dbch\\af2\\loch\\f0 AB 12 \\u26085?}", false,
       {{0, false, false, 200, "Times New Roman"},
        {3, false, false, 200, "Times New Roman"},
        {6, false, false, 200, "Courier New"}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Body = C.Body;
    for (size_t At; (At = Body.find_first_of("AB")) != std::string::npos;)
      Body.replace(At, 1, Body[At] == 'A' ? "\\u1488?" : "\\u1489?");
    TRichEdit E =
        Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}" +
               Body + "}");
    for (int Round = 0; Round < 2; ++Round) {
      SCOPED_TRACE(Round ? "written and read again" : "read");
      EXPECT_EQ(E.Document().ParaFormat(0).RightToLeft, C.Rtl);
      for (const TProbe& P : C.Probes) {
        const TRichCharFormat F = E.Document().CharFormat(P.At, 1);
        EXPECT_EQ(std::tie(F.Bold, F.Italic, F.Size, F.FaceName), std::tie(P.Bold, P.Italic, P.Size, P.Face))
            << "character " << P.At << " of " << U8(E.Text());
      }
      E.LoadFromBytes(E.SaveToBytes());
    }
  }
}

// A long paragraph's levels are resolved over stretches of it around what a page lays out: each
// stretch gives every character the level the whole paragraph gives it, in both directions, with
// numbers, brackets (one pair around nearly all of it, in one case), marks and neutrals among the
// letters of three scripts.
TEST(RichTextBidiTest, LevelsOfAStretchAreThoseOfTheWholeParagraph) {
  uint32_t Seed = 17;
  auto Next = [&](uint32_t Below) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % Below;
  };
  const std::u16string Pieces[] = {u"שלום", u"עולם", u"مرحبا", u"بالعالم", u"Linux", u"word", u"123", u"٤٥٦",
                                   u"12.5%", u"(", u")", u"[", u"]", u"-", u"!", u"\u05B0", u"\u064E", u"\u200F",
                                   u"\u200E", u"$", u"\t", u"+", u"1/2", u","};
  for (const bool Around : {false, true})
    for (const bool Rtl : {false, true}) {
      SCOPED_TRACE(std::string(Rtl ? "right to left" : "left to right") + (Around ? ", in brackets" : ""));
      std::u16string Text = Around ? u"(" : u"";
      while (Text.size() < 60000) Text += Pieces[Next(std::size(Pieces))] + (Next(3) ? u" " : u"");
      if (Around) Text += u")";
      const std::vector<uint8_t> Whole = Bidi::TextLevels(Text, Rtl);
      TRichTextDocument::TParagraph P;
      P.Text = Text;
      TRichParaFormat F;
      F.RightToLeft = Rtl;
      P.FormatPtr = std::make_shared<const TRichParaFormat>(F);
      TRichLayoutCache Cache;
      TRichLevels* Levels = RichLayout::ParagraphLevels(Cache, 0, P);
      ASSERT_NE(Levels, nullptr);
      for (int Try = 0; Try < (Around ? 4 : 40); ++Try) {
        const int From = static_cast<int>(Next(static_cast<uint32_t>(Text.size())));
        const int To = std::min(static_cast<int>(Text.size()), From + 1 + static_cast<int>(Next(3000)));
        Levels->Cover(From, To);
        int Wrong = 0;
        for (int I = From; I < To; ++I) Wrong += (*Levels)[static_cast<size_t>(I)] != Whole[static_cast<size_t>(I)];
        ASSERT_EQ(Wrong, 0) << "[" << From << ", " << To << ")";
      }
      if (!Around) {
        TRichLayoutCache Fresh;
        TRichLevels* Start = RichLayout::ParagraphLevels(Fresh, 0, P);
        Start->Cover(0, 100);
        EXPECT_LT(Start->Values.size(), Text.size() / 2) << "a stretch, not the paragraph";
      }
    }
}

// Right-to-left documents as Word and LibreOffice write them, drawn where LibreOffice draws their
// words (within 45 twips; data/*.words), as read and once written and read again: a run whose
// complex-script font is named before its East Asian one (\rtlch\af7 ... \dbch\af6: the digits,
// spaces and Latin words among Arabic ones are drawn in the first); italic Arabic and Persian,
// which no slanted face has (drawn upright, no missing-glyph box); justified Hebrew (its spaces take
// the line's room) and right-aligned Arabic; tables, in Word's, LibreOffice's and the rich edit's
// forms, whose cells read in the other direction than their row (a right-to-left cell in a
// left-to-right row and the reverse; a row that names no direction reads in the one a later row
// of its table names), justified cells of both directions (their last lines at natural spacing) and cells'
// paragraphs with their own indents. LibreOffice fills a justified Arabic line with kashidas, so
// those lines are compared on their own below.
TEST(RichTextBidiTest, WordProcessorsDocumentsAreDrawnWhereTheyDrawThem) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  ASSERT_EQ(std::system("command -v pdftotext >/dev/null 2>&1"), 0) << "poppler-utils is installed by scripts/deps.sh";
  TTestTempFiles Temp;
  const struct {
    const char* Name;
    size_t Kashidas;  // leading lines LibreOffice fills with kashidas
  } Cases[] = {{"rtl-fonts", 0}, {"rtl-italic", 0}, {"rtl-justified", 3}, {"celldir", 0}, {"celldir-lo", 0}, {"celldir-wp", 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(ReadDataFile(RichTextData(std::string(C.Name) + ".rtf")));
    std::vector<TWordAt> Office = ReadWordPositions(RichTextData(std::string(C.Name) + ".words"));
    ASSERT_FALSE(Office.empty());
    for (TWordAt& W : Office)
      W.Text = QString::fromStdString(W.Text).normalized(QString::NormalizationForm_KC).toStdString();
    Office = WithoutFirstLines(Office, C.Kashidas, [](const TWordAt& W) { return W.Y; });
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes()))
      for (int Ppi : {96, 600}) {
        SCOPED_TRACE(Ppi);
        SCOPED_TRACE(Round ? "written and read again" : "read");
        const std::vector<TWordAt> Ours =
            WithoutFirstLines(Placed(DrawnWords(E, Ppi, Temp)), C.Kashidas, [](const TWordAt& W) { return W.Y; });
        EXPECT_EQ(WordsAway(Ours, Office, 45), std::vector<std::string>{});
      }
  }
}

// A justified right-to-left paragraph gives each line's extra room to its spaces: every line but the
// last spans the text's width, and every word is as wide as in the same paragraph aligned right
// (its letters are not drawn apart), on a screen's resolution and a printer's.
TEST(RichTextBidiTest, JustifiedRightToLeftLinesWidenTheirSpaces) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TTestTempFiles Temp;
  // The document's first paragraph (three lines) justified, its second the same aligned right.
  TRichEdit E = Loaded(ReadDataFile(RichTextData("rtl-justified.rtf")));
  for (int Ppi : {96, 600}) {
    SCOPED_TRACE(Ppi);
    std::vector<std::vector<TPdfWord>> Lines;
    for (const TPdfWord& W : DrawnWords(E, Ppi, Temp)) {
      if (Lines.empty() || std::abs(W.YMin - Lines.back().front().YMin) > 3) Lines.emplace_back();
      Lines.back().push_back(W);
    }
    ASSERT_GE(Lines.size(), 6u);
    for (size_t L = 0; L < 3; ++L) {
      SCOPED_TRACE(L);
      const std::vector<TPdfWord>& Justified = Lines[L];
      std::vector<TPdfWord> Right = Lines[L + 3];
      ASSERT_EQ(Justified.size(), Right.size());
      auto Left = [](const TPdfWord& A, const TPdfWord& B) { return A.XMin < B.XMin; };
      if (L < 2) {
        EXPECT_NEAR(std::min_element(Justified.begin(), Justified.end(), Left)->XMin * 20, 1440, 15);
        EXPECT_NEAR(std::max_element(Justified.begin(), Justified.end(), Left)->XMax * 20, 12240 - 1440, 15);
      }
      for (size_t W = 0; W < Justified.size(); ++W) {
        EXPECT_EQ(Justified[W].Text, Right[W].Text);
        // A word's ends are on the device's pixels, wherever the line puts it.
        EXPECT_NEAR((Justified[W].XMax - Justified[W].XMin) * 20, (Right[W].XMax - Right[W].XMin) * 20,
                    5 + 1440.0 / Ppi)
            << Justified[W].Text;
      }
    }
  }
}

// Lines that break inside a shaped word (after a question mark or a hyphen among Arabic letters,
// between Hebrew and digits) keep their pieces in their room: the window the line was broken in
// measured the word whole, each line draws its piece shaped alone, which can be wider. Over many
// widths, the layout checker finds every character inside its page, once and in order.
TEST(RichTextBidiTest, LinesBrokenInsideAShapedWordKeepToTheirRoom) {
  REQUIRE_SCRIPT_FONTS();
  const std::string Rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Linux "
      "\\u1604?\\u1575?\\u1578?\\u1610?\\u1606?\\u1610?\\u1577? \\u1608?\\u1587?\\u1605?\\u1575?\\u1569?"
      "?\\u1606?\\u1589?\\u1608?\\u1589?-\\u1593?\\u1585?\\u1576?\\u1610?\\u1577? 2026/\\u1580?\\u1583?"
      "\\u1610?\\u1583? \\u1513?\\u1500?\\u1493?\\u1501?3kg\\u1506?\\u1493?\\u1500?\\u1501? end.\\par"
      "\\rtlpar\\qr \\u1604?\\u1575?\\u1578?\\u1610?\\u1606?\\u1610?\\u1577?"
      "?\\u1606?\\u1589?\\u1608?\\u1589?-\\u1593?\\u1585?\\u1576?\\u1610?\\u1577? Linux?\\u1608?\\u1603?"
      "\\u1604?\\u1605?\\u1577?\\par}";
  TRichEdit E = Loaded(Rtf);
  for (int Width = 400; Width <= 3000; Width += 9) {
    SCOPED_TRACE(Width);
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, Width, 20000}), std::vector<std::string>{});
  }
}

// A word wider than its line is cut between letters, never between a letter and its marks (a mark
// starting a line stands alone, away from its letter) nor inside a surrogate pair: over narrow
// widths, in either direction, each mark is drawn on its letter's line, each pair's halves together.
// So is a mark that takes room of its own, drawn in its letter's face beside it (a kasra after an
// East Asian letter went to the next line; found by fuzz_rtf).
TEST(RichTextBidiTest, AWordCutToItsLineKeepsEachLetterWithItsMarks) {
  REQUIRE_SCRIPT_FONTS();
  const std::string Word = "\\u1587?\\u1605?\\u1616?\\u1617?\\u1578?\\u1603?\\u1576?\\u1618?\\u1601?\\u1616? "
                           "e\\u769?\\u768?a\\u776?o\\u771?u\\u772? \\u55357?\\u56832?\\u55357?\\u56833? "
                           "\\u1601?\\u27633?\\u1616?\\u27633?\\u1616?";
  for (const char* Direction : {"\\ltrpar", "\\rtlpar"}) {
    TRichEdit E = Loaded(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard") + Direction + "\\f0\\fs24 " +
                         Word + "\\par}");
    const std::u16string Text = E.Document().Text();
    for (int Width = 40; Width <= 700; Width += 13) {
      SCOPED_TRACE(std::string(Direction) + " " + std::to_string(Width));
      std::map<int, std::pair<size_t, double>> At;  // position: page, top
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, Width, 5000});
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      for (size_t Page = 0; Page < Laid.Pages.size(); ++Page)
        for (const layoutcheck::TDrawnChar& C : Laid.Pages[Page].Chars) At[C.Position] = {Page, C.Top};
      for (const auto& [Position, Where] : At) {
        const char16_t C = Text[static_cast<size_t>(Position)];
        if (Position > 0 && (QChar::isMark(C) || QChar::isLowSurrogate(C)))
          EXPECT_EQ(At.at(Position - 1), Where) << "character " << Position << " away from the one before it";
      }
    }
  }
}
