// The layout checker itself: a sound layout passes, and each kind of fault it is there for is found
// in a layout spoilt that way; what a document means to overlap is no fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/LayoutChecker.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

using layoutcheck::TLaidOut;

namespace {
// Courier New 10 points (120 twips a character), three paragraphs of a few lines in a column of 2400
// twips (20 characters), on pages of 4 lines: two pages.
constexpr const char* Lines = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 "
                              "one two three four five six seven eight\\par "
                              "nine ten eleven twelve\\par thirteen fourteen fifteen sixteen}";
constexpr TRect Page{0, 0, 2400, 4 * 240};

bool Names(const std::vector<std::string>& Faults, const std::string& What) {
  return std::any_of(Faults.begin(), Faults.end(), [&](const std::string& F) { return F.find(What) != std::string::npos; });
}
std::string Joined(const std::vector<std::string>& Faults) {
  std::string S;
  for (const std::string& F : Faults) S += F + "\n";
  return S;
}
}  // namespace

// Each spoiling of a sound layout is named as its fault.
TEST(LayoutCheckerTest, FindsEachKindOfFault) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(Lines);
  const TLaidOut Sound = layoutcheck::LayOutPages(E.Document(), Page);
  ASSERT_EQ(Sound.Pages.size(), 2u);
  ASSERT_EQ(layoutcheck::CheckLaidOut(E.Document(), Sound), std::vector<std::string>{});
  struct TCase {
    const char* Name;
    std::function<void(TLaidOut&)> Spoil;
    const char* Fault;
  } Cases[] = {
      {"a character left out", [](TLaidOut& L) { L.Pages[0].Chars.erase(L.Pages[0].Chars.begin() + 4); },
       "characters 4 to 4 \"t\" (paragraph 0) are not drawn"},
      {"a character drawn on two pages", [](TLaidOut& L) { L.Pages[1].Chars.push_back(L.Pages[0].Chars[4]); },
       "is drawn 2 times"},
      {"a line below the page", [](TLaidOut& L) {
         for (auto& C : L.Pages[0].Chars) C.Top += 2000, C.Bottom += 2000;
       }, "is not inside its page"},
      {"a line past the right edge", [](TLaidOut& L) { for (auto& C : L.Pages[0].Chars) C.Left += 1200, C.Right += 1200; },
       "is not inside its page"},
      {"a character over another", [](TLaidOut& L) {
         auto& Cs = L.Pages[0].Chars;
         Cs[1].Left = Cs[0].Left, Cs[1].Right = Cs[0].Right;
       }, "lies over"},
      {"two lines swapped", [](TLaidOut& L) {
         const double A = L.Pages[0].Chars.front().Top, B = L.Pages[0].Chars.back().Top;
         for (auto& C : L.Pages[0].Chars) C.Top = C.Top == A ? B : C.Top == B ? A : C.Top;
       }, "comes before"},
      {"a picture the text goes around laid over it", [](TLaidOut& L) {
         TRichDrawnShape S;
         S.Left = 0, S.Top = 0, S.Right = 500, S.Bottom = 200, S.Wrap.Kind = 2;
         L.Pages[0].Shapes.push_back(S);
       }, "lies under the picture"},
      {"a used bottom above the text", [](TLaidOut& L) { L.Pages[0].UsedBottom = 300; }, "below the used bottom"},
      {"a page ending with room left for the next one's first line",
       [](TLaidOut& L) {
         for (auto& P : L.Pages) P.Rc.Bottom += 2000;
       },
       "page 1 ends at"},
      {"a page made taller than asked for lines that fit the page asked",
       [](TLaidOut& L) { L.Pages[1].Rc.Bottom *= 4; }, "taller than the 960 asked"},
      {"a page drawn short of what was measured", [](TLaidOut& L) { --L.Pages[0].DrawnTo; }, "is drawn to character"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLaidOut Spoilt = Sound;
    C.Spoil(Spoilt);
    const std::vector<std::string> Faults = layoutcheck::CheckLaidOut(E.Document(), Spoilt);
    EXPECT_TRUE(Names(Faults, C.Fault)) << Joined(Faults);
  }
}

// What a document places over its text is no fault: a picture with no wrapping over the words, a
// text box over them, each other's text of two boxes. A picture the text goes around, a table, a
// right-to-left paragraph over two columns (its lines' last spaces hanging into the space between
// them), and a box the text goes above and below at the top of a second column, beside the first
// column's lines (LibreOffice keeps such a shape clear only across the columns it stands in: beside
// a picture of \shpwr1 over the first of two columns, the second's text stands at the top), laid
// out as they should be, pass too; so does a text box in a nested cell of a merge that ends in a row
// of a fixed height, which clips the box and its words, a row of a fixed height nested in a cell,
// which clips its last cell's words though the cell's text after the row is drawn, and a row of no
// height of its own whose one cell, centred, is merged into a taller row: its text stands below that
// row's first line, as LibreOffice draws it, though the row comes first.
TEST(LayoutCheckerTest, PassesWhatADocumentMeansToOverlap) {
  REQUIRE_METRIC_FONTS();
  const std::string Mono = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 ";
  auto Box = [](int Left, const std::string& Text, int Wrap) {
    return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(Left) + "\\shptop0\\shpright" + std::to_string(Left + 1500) +
           "\\shpbottom600\\shpbypara\\shpbxcolumn\\shpwr" + std::to_string(Wrap) + "{\\shptxt\\pard " + Text + "\\par}}}";
  };
  std::string Words;
  for (int I = 0; I < 40; ++I) Words += "word ";
  const std::string Clipped = "\\trowd\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl first\\par\\itap2 nested" +
                              Box(0, "clipped words", 2) + "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1800\\nestrow}"
                              "{\\nonesttables\\par}\\pard\\intbl\\cell b\\cell\\row\\trowd\\trrh-300\\clvmrg\\cellx2000"
                              "\\cellx4000\\pard\\intbl\\cell c\\cell\\row\\pard after}";
  // Its last cell's text past its last mark, as the layout takes it (no mark parts it from the text after).
  const std::string NestedClipped = "\\trowd\\cellx3000\\pard\\intbl before\\par\\itap2 a\\nestcell w1 w2 w3 w4 w5 w6"
                                    "{\\*\\nesttableprops\\trowd\\trrh-300\\cellx1000\\cellx1600\\nestrow}"
                                    "{\\nonesttables\\par}\\pard\\intbl after\\cell\\row\\pard z}";
  const char* Docs[] = {"over", "boxes", "around", "table", "columns", "box in a column", "clipped", "nested clipped", "merged"};
  for (const char* Name : Docs) {
    SCOPED_TRACE(Name);
    const std::string N = Name;
    const std::string Rtf =
        N == "over"    ? Mono + "Anchor" + Box(0, "covering", 3) + Words + "\\par}"
        : N == "boxes" ? Mono + "Anchor" + Box(0, "first box words", 3) + Box(600, "second box words", 3) + Words + "\\par}"
        : N == "around"  ? Mono + Box(0, "beside", 2) + Words + "\\par}"
        : N == "columns" ? Mono + "\\sectd\\cols2\\colsx240\\pard\\rtlpar " + Words + Words + Words + "\\par}"
        : N == "box in a column"
            ? Mono + "\\sectd\\cols2\\colsx240\\pard the first column's words\\column B" + Box(0, "boxed", 1) + " after\\par}"
        : N == "clipped" ? Mono + Clipped
        : N == "nested clipped" ? Mono + NestedClipped
        : N == "merged"  ? Mono + "x\\par\\trowd\\clvmgf\\clvertalc\\cellx1200\\pard\\intbl b\\cell\\row\\trowd\\clvmrg"
                                  "\\cellx1200\\cellx1500\\pard\\intbl\\cell g\\line a\\line c\\cell\\row\\pard after}"
                         : Mono + "\\trowd\\cellx1500\\cellx4000\\pard\\intbl " + Words + "\\cell b\\cell\\row\\pard after}";
    TRichEdit E = Loaded(Rtf);
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, 4000, 2000}), std::vector<std::string>{});
  }
}

// A first thing taller than the page asked, though its line alone is not, is given a taller page,
// and that is no fault:
// - a bordered paragraph's last line needs its border and the border's space below it (LibreOffice
//   keeps the border's room under the line);
// - a line of a cell merged down from a row above needs that cell's bottom padding below it where a
//   page splits the merge (LibreOffice keeps it: with 600 twips of it, a 3000-twip page holds three
//   lines fewer of the merge), on each of the rows below, whose own cells have none;
// - a line of a cell that draws no character (one holding only a line break in a large font, the
//   cell's next line left to the page after) beside the first line of the cell the page starts in,
//   further on in the text.
TEST(LayoutCheckerTest, ALineWithTheRoomBelowItTallerThanThePageMayGrowIt) {
  REQUIRE_METRIC_FONTS();
  const std::pair<std::string, int> Cases[] = {
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 one\\par"
       "\\pard\\brdrb\\brdrs\\brdrw30\\brsp40 two\\par\\pard three}",
       290},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\trowd\\trgaph108\\clpadb200\\clpadfb3"
       "\\clvmgf\\cellx1200\\cellx2400\\pard\\intbl a1\\line a2\\cell b1\\cell\\row\\trowd\\trgaph108\\clvmrg"
       "\\cellx1200\\cellx2400\\pard\\intbl c1\\cell d1\\cell\\row\\trowd\\trgaph108\\clvmrg\\cellx1200"
       "\\cellx2400\\pard\\intbl e1\\cell f1\\cell\\row\\pard z\\par}",
       353},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\trowd\\trgaph108\\cellx1200\\cellx2400"
       "\\pard\\intbl a1\\line a2\\line a3\\line a4\\line a5\\line a6\\cell b1\\line b2\\line b3\\line b4\\line{\\fs200\\line}b5"
       "\\cell\\row\\pard z\\par}",
       1200},
  };
  for (const auto& [Rtf, Height] : Cases) {
    SCOPED_TRACE(Height);
    TRichEdit E = Loaded(Rtf);
    const TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 2400, Height});
    ASSERT_GE(Laid.Pages.size(), 2u);
    EXPECT_GT(Laid.Pages[1].Rc.Bottom, Height);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  }
}

// A text box of no text at the text's end, anchored at its paragraph's end, goes with that
// paragraph: a page grown to hold it whole, lines beside it and the anchor's line below it, is
// given for a first thing taller than the page asked, not for the one line above it.
TEST(LayoutCheckerTest, ABoxAtTheTextsEndGoesWithItsParagraph) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 z\\par w1\\line w2\\line w3\\line w4"
                       "\\line w5\\line w6{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1200\\shpbottom900\\shpbypara"
                       "\\shpbxcolumn\\shpwr2{\\shptxt\\pard\\par}}}}");
  TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 2400, 952});
  ASSERT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  layoutcheck::TPage& Last = Laid.Pages.back();
  ASSERT_EQ(Last.Shapes.size(), 1u);
  // The last line moved below the box, the page grown for it.
  const int W6 = static_cast<int>(E.Text().find(u"w6"));
  for (layoutcheck::TDrawnChar& C : Last.Chars)
    if (C.Position >= W6) C.Top = 900, C.Bottom = 1123, C.Left -= 1380, C.Right -= 1380;
  Last.Rc.Bottom *= 2;
  Last.UsedBottom = 1123;
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
}


// A text box's lines are its own text, drawn once like any other: those past the box's room on its
// page are clipped, but a box placed below its page's bottom stands on no page, and its words are
// lost (only the box was named, cut to nothing).
TEST(LayoutCheckerTest, TheWordsOfABoxBelowItsPageAreLost) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 Anchor{\\shp{\\*\\shpinst"
                       "\\shpleft0\\shptop0\\shpright1500\\shpbottom900\\shpbypara\\shpbxcolumn\\shpwr3{\\shptxt\\pard boxed "
                       "words\\par}}}\\par after}");
  const TLaidOut Sound = layoutcheck::LayOutPages(E.Document(), Page);
  ASSERT_EQ(layoutcheck::CheckLaidOut(E.Document(), Sound), std::vector<std::string>{});
  const int Words = static_cast<int>(E.Text().find(u"words"));
  for (const bool Below : {false, true}) {
    SCOPED_TRACE(Below ? "below its page" : "its last line clipped");
    TLaidOut Laid = Sound;
    layoutcheck::TPage& First = Laid.Pages[0];
    ASSERT_EQ(First.Shapes.size(), 1u);
    std::erase_if(First.Chars, [&](const layoutcheck::TDrawnChar& C) { return C.Position >= Words && C.Position < Words + 5; });
    if (Below) First.Shapes[0].Top = First.Shapes[0].Bottom = First.Rc.Bottom + 40;
    EXPECT_EQ(Names(layoutcheck::CheckLaidOut(E.Document(), Laid), "\"words\" (paragraph 1) are not drawn"), Below);
  }
}

// Pages asked from a position: a text box anchored before it goes with its anchor's line, on a page
// before the position (a page going on there draws none of it, as word processors draw the box on
// its anchor's page), so its words are not asked for, even from inside them; one anchored at the
// position, or at its paragraph's end with the position inside its text (a page going on there from
// one that ended inside it draws it), is asked for, and a layout that leaves it out is at fault.
TEST(LayoutCheckerTest, PagesFromAPositionAskForTheBoxesNotAnchoredBeforeIt) {
  REQUIRE_METRIC_FONTS();
  std::string Words;
  for (int I = 0; I < 30; ++I) Words += " word";
  const std::string Box = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom600\\shpbypara\\shpbxcolumn"
                          "\\shpwr3{\\shptxt\\pard boxed words\\par}}}";
  const std::string Mono = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 ";
  TRichEdit Inside = Loaded(Mono + "Anchor" + Box + Words + "\\par after}");
  TRichEdit AtEnd = Loaded(Mono + "Anchor" + Words + Box + "\\par after}");
  const struct {
    TRichEdit* E;
    int From;  // -1: the anchor's paragraph's mark, -2: the box's third character
    bool Asked;
  } Cases[] = {{&Inside, 0, true},  {&Inside, 6, true}, {&Inside, 7, false}, {&Inside, -1, false},
               {&Inside, -2, false}, {&AtEnd, 0, true},  {&AtEnd, -1, true},  {&AtEnd, -2, true}};
  for (const auto& C : Cases) {
    const std::u16string Text = C.E->Text();
    const int BoxFirst = static_cast<int>(Text.find(u"boxed")), BoxEnd = static_cast<int>(Text.find(u"after"));
    ASSERT_GT(BoxFirst, 0);
    layoutcheck::TPaging Paging;
    Paging.From = C.From == -1 ? BoxFirst - 1 : C.From == -2 ? BoxFirst + 2 : C.From;
    SCOPED_TRACE(std::string(C.E == &Inside ? "inside" : "at its end") + ", from " + std::to_string(Paging.From));
    TLaidOut Laid = layoutcheck::LayOutPages(C.E->Document(), Page, Paging);
    ASSERT_EQ(layoutcheck::CheckLaidOut(C.E->Document(), Laid), std::vector<std::string>{});
    for (layoutcheck::TPage& P : Laid.Pages) {
      std::erase_if(P.Chars, [&](const layoutcheck::TDrawnChar& D) { return D.Position >= BoxFirst && D.Position < BoxEnd; });
      std::erase_if(P.Shapes, [](const TRichDrawnShape& S) { return S.TextBox; });
    }
    EXPECT_EQ(Names(layoutcheck::CheckLaidOut(C.E->Document(), Laid), "(paragraph 1) are not drawn"), C.Asked);
  }
}

// A merge's text, centred across the rows it spans, may stand beside the rows below its own, also on
// pages from a position inside it, where the row below starts above the merge's text that goes on
// there (its row's other cells are on a page before); a row whose own cells' text stands above the
// row before it is still out of order.
TEST(LayoutCheckerTest, AMergesTextMayStandBesideTheRowsBelow) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 z1 z2\\par\\trowd\\trgaph108"
                       "\\clbrdrb\\brdrs\\clvmgf\\clvertalc\\cellx1200\\clbrdrb\\brdrs\\cellx2400\\pard\\intbl a1\\line a2"
                       "\\line a3\\line a4\\line a5\\line a6\\cell b1 b2\\cell\\row\\trowd\\trgaph108\\clvmrg\\cellx1200"
                       "\\cellx2400\\pard\\intbl\\cell g1\\cell\\row\\pard z3\\par}");
  for (int From : {0, 13}) {
    SCOPED_TRACE("from " + std::to_string(From));
    layoutcheck::TPaging Paging;
    Paging.From = From;
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 702, 682}, Paging)),
              std::vector<std::string>{});
  }
  TLaidOut Spoilt = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 4000, 4000});
  ASSERT_EQ(Spoilt.Pages.size(), 1u);
  const int G = static_cast<int>(E.Text().find(u"g1"));
  for (layoutcheck::TDrawnChar& C : Spoilt.Pages[0].Chars)
    if (C.Position == G || C.Position == G + 1) C.Top -= 1000, C.Bottom -= 1000;
  const std::vector<std::string> Faults = layoutcheck::CheckLaidOut(E.Document(), Spoilt);
  EXPECT_TRUE(Names(Faults, "the row of paragraph 2 starts")) << Joined(Faults);
}

// A picture the text goes around in a row beside a merge going on from the row above goes over pages
// with its paragraph's first line: the row moves whole for it, and the page before ends at the row's
// top though the merge's next line fits there. Drawn on a page apart from its anchor's line, it is
// found.
TEST(LayoutCheckerTest, AShapeInALaterRowBesideAMergeCountsInWhatThePageNeeds) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\trowd\\trgaph108\\clvmgf\\cellx1200"
                       "\\cellx4000\\pard\\intbl a1\\line a2\\line a3\\line a4\\line a5\\line a6\\cell b1\\cell\\row\\trowd"
                       "\\trgaph108\\clvmrg\\cellx1200\\cellx4000\\pard\\intbl\\cell {\\shp{\\*\\shpinst\\shpleft0\\shptop0"
                       "\\shpright600\\shpbottom1000\\shpbypara\\shpbxcolumn\\shpwr2{\\sp{\\sn pib}{\\sv {\\pict\\pngblip"
                       "\\picwgoal600\\pichgoal1000 " + SolidPngHex(8, 4, qRgb(40, 120, 200)) + "}}}}}c1\\cell\\row\\pard z\\par}");
  const TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 4000, 1200});
  ASSERT_GE(Laid.Pages.size(), 2u);
  ASSERT_EQ(Laid.Pages[1].Shapes.size(), 1u) << "the picture and its row on the second page";
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  // The picture drawn on a page apart from its line.
  TLaidOut Apart = Laid;
  Apart.Pages[0].Shapes.push_back(Apart.Pages[1].Shapes.front());
  Apart.Pages[1].Shapes.clear();
  const std::vector<std::string> Faults = layoutcheck::CheckLaidOut(E.Document(), Apart);
  EXPECT_TRUE(Names(Faults, "is drawn on page 1, its anchor's line on page 2")) << Joined(Faults);
}

// A right-to-left cell paragraph in a row that reads from the left: its lines end at their left, where
// a last space that takes no room stands; at a column's left edge (columns touching), it is that
// column's, as a right-to-left paragraph's outside tables. So too the text past a row's last mark,
// which the layout lays out as its last cell's (in two columns of 18 twips, "b " stood at the second's
// left edge). A mark that takes no room, in a cell's right-to-left run, stands at its letter's left,
// there at a column's left edge too (an Arabic word cut over three columns of 150 twips). One after a
// space, where a line may break, starts its line at the next column's left edge (taken for the
// column before, it came before the space; found by fuzz_rtf).
TEST(LayoutCheckerTest, ARightToLeftCellsLinesEndAtTheirLeft) {
  REQUIRE_METRIC_FONTS();
  const struct {
    const char* Rtf;
    TRect Page;
  } Cases[] = {
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\sectd\\cols3\\colsx240 \\trowd\\trgaph0"
       "\\cellx2000\\pard\\intbl\\rtlpar alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi"
       " omicron pi rho sigma tau\\cell\\pard\\intbl\\ltrpar\\row\\pard after\\par}",
       {0, 0, 1117, 1000}},
      {"{\\rtf1\\cellx100\\cols2\\rtlpar\\cell tab b}", {0, 0, 36, 893}},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\sectd\\cols3 \\trowd\\trgaph0\\cellx4000\\pard"
       "\\intbl \\u1578?\\u1577?\\u1617?\\cell\\row\\pard after\\par}",
       {0, 0, 450, 400}},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\sectd\\cols2 \\trowd\\trgaph0\\cellx60\\pard"
       "\\intbl o1 \\u769?o2\\cell\\row\\pard after\\par}",
       {0, 0, 846, 446}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Rtf);
    TRichEdit E = Loaded(C.Rtf);
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), C.Page), std::vector<std::string>{});
  }
}

// A row of a fixed height that does not fit below the row above goes whole to the next page, and the
// lines of a merge from above that stand beside it go with it, as LibreOffice moves them (m15 first
// on its second page), though the row draws nothing near its top (its cell empty, or centred down):
// the page before ends at the row, not early. On pages tall enough for the row, that is an early end.
TEST(LayoutCheckerTest, AFixedRowMovedWholeTakesTheMergesLinesBesideIt) {
  REQUIRE_METRIC_FONTS();
  // The fixed row's cells: the first empty, or centred down; the second merged into the one above.
  for (const char* Row : {"\\cellx1324\\clvmrg\\cellx2648\\pard\\intbl\\cell\\pard\\intbl\\cell",
                          "\\clvertalc\\cellx1324\\clvmrg\\cellx2648\\pard\\intbl b1\\cell\\pard\\intbl\\cell"}) {
    SCOPED_TRACE(Row);
    TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\trowd\\trgaph108\\cellx1324"
                         "\\clvmgf\\cellx2648\\pard\\intbl a1\\line a2\\line a3\\line a4\\line a5\\line a6\\line a7\\cell"
                         "\\pard\\intbl m01 m02 m03 m04 m05 m06 m07 m08 m09 m10 m11 m12 m13 m14 m15 m16 m17 m18 m19 m20"
                         "\\cell\\row\\trowd\\trgaph108\\trrh-3617" + std::string(Row) + "\\row\\pard z\\par}");
    TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 3500, 4800});
    ASSERT_EQ(Laid.Pages.size(), 2u);
    EXPECT_EQ(Laid.Pages[1].First, static_cast<int>(E.Text().find(u"m15")));
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    for (layoutcheck::TPage& P : Laid.Pages) P.Rc.Bottom += 2000;
    const std::vector<std::string> Faults = layoutcheck::CheckLaidOut(E.Document(), Laid);
    EXPECT_TRUE(Names(Faults, "page 1 ends at")) << Joined(Faults);
  }
}

// A page asked from a position inside a row goes on from the last place to end at or before it, here
// the row's top: the row starts the page as from its first character, and its empty cell's line, of
// a mark of 100 points taller than the page, may grow the page (it was taken for a page grown for the
// first cell's line). A page grown so with a mark of 10 points is still grown for nothing.
TEST(LayoutCheckerTest, APageFromInsideARowDrawnFromItsTopNeedsItsEmptyCells) {
  REQUIRE_METRIC_FONTS();
  for (const char* Mark : {"\\fs200", "\\fs20"}) {
    SCOPED_TRACE(Mark);
    TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\trowd\\trgaph0\\cellx1000"
                         "\\cellx2000\\pard\\intbl a1" + std::string(Mark) + "\\cell\\cell\\row}");
    layoutcheck::TPaging Paging;
    Paging.From = static_cast<int>(E.Text().find(RichCellMark)) + 1;
    TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 3000, 1335}, Paging);
    ASSERT_EQ(Laid.Pages.size(), 1u);
    ASSERT_EQ(Laid.Pages[0].Chars.size(), 2u) << "a1 drawn from the row's top";
    if (std::string(Mark) == "\\fs200") {
      EXPECT_EQ(Laid.Pages[0].Rc.Bottom, 2670);
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    } else {
      Laid.Pages[0].Rc.Bottom = 2670;
      const std::vector<std::string> Faults = layoutcheck::CheckLaidOut(E.Document(), Laid);
      EXPECT_TRUE(Names(Faults, "is made 2670 tall")) << Joined(Faults);
    }
  }
}

// A cell's last line whose paragraph's space after does not fit below it goes to the next page, as
// LibreOffice 7.4 moves it (a row of m1 to m7 with \sa600 on pages of 3000 x 2100 twips: m7 alone on
// the next page, though it fits there but for that space): the page before, ending above it, ends
// no earlier than it has to. Here the merge's last line above an empty row merged into it, which
// stands below that space. On pages tall enough for the line and its space, that is an early end.
TEST(LayoutCheckerTest, ACellsLastLineNeedsItsSpaceAfterOnThePage) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 \\trowd\\trgaph60\\clvmgf\\cellx2000"
                       "\\pard\\intbl a1\\cell\\row\\trowd\\trgaph60\\clvmrg\\cellx2000\\pard\\intbl\\sa600 m1\\line m2\\line"
                       " m3\\line m4\\line m5\\line m6\\line m7\\cell\\row\\trowd\\trgaph60\\clvmrg\\cellx2000\\pard\\intbl\\cell"
                       "\\row\\trowd\\trgaph60\\cellx2000\\pard\\intbl d1\\cell\\row\\pard z\\par}");
  const int Last = static_cast<int>(E.Text().find(u"m7"));
  bool Moved = false;
  for (int Bottom = 1500; Bottom <= 2600; Bottom += 50) {
    SCOPED_TRACE(Bottom);
    TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 3000, Bottom});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_GE(Laid.Pages.size(), 2u);
    if (Laid.Pages[1].First != Last || Moved) continue;
    Moved = true;
    for (layoutcheck::TPage& P : Laid.Pages) P.Rc.Bottom += 1000;
    const std::vector<std::string> Faults = layoutcheck::CheckLaidOut(E.Document(), Laid);
    EXPECT_TRUE(Names(Faults, "page 1 ends at")) << Joined(Faults);
  }
  EXPECT_TRUE(Moved) << "m7 starts a page somewhere";
}
