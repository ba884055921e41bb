// Table rows over pages: rows whose cells are merged down, nested in cells or hold a picture taller
// than the page go on over pages a line at a time, every character of every cell drawn once, in its
// cell's order, inside its page, as a report lays the pages out (each measured, then drawn to the
// character measured last; tests/platform/richtext/LayoutChecker.h), also once written and read
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecorder.h"
#include "platform/graphics/EmfRecords.h"
#include "platform/richtext/RichTextLock.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/LayoutChecker.h"
#include "tests/platform/richtext/PagesAlone.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
constexpr const char* RowsHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";

// Count words of a flow, from its first number.
std::string Flow(char Letter, int Count, int From = 1, const char* Between = " ") {
  std::string S;
  for (int I = From; I < From + Count; ++I) S += std::string(1, Letter) + std::to_string(I) + Between;
  return S;
}

// The calls a page's drawing makes, in order.
std::vector<std::string> PageCalls(TRichEdit& E, const TRect& Page, const layoutcheck::TPage& Laid) {
  TCallLogDC Dc(1440);
  TRichFormatRange R;
  R.Dc = &Dc;
  R.Rc = R.RcPage = Page;
  R.First = Laid.First;
  R.Last = Laid.Next - 1;
  E.FormatRange(R, true);
  return Dc.Log;
}

// The texts a page draws, in the order drawn.
std::string DrawnText(TRichEdit& E, const TRect& Page, const layoutcheck::TPage& Laid) {
  std::string Drawn;
  for (const std::string& Call : PageCalls(E, Page, Laid))
    if (Call.starts_with("ExtTextOut(")) Drawn += Call.substr(Call.find('"')) + " ";
  return Drawn;
}

// A picture of W x H twips (a red PNG), inline.
std::string TallPicture(int W, int H) {
  return "{\\pict\\pngblip\\picw4\\pich16\\picwgoal" + std::to_string(W) + "\\pichgoal" + std::to_string(H) + " " +
         SolidPngHex(4, 16, qRgb(200, 30, 30)) + "}";
}

// The document laid out in pages of each width, Height tall, with nothing the checker finds.
void ExpectCleanAtWidths(TRichEdit& E, std::initializer_list<int> Widths, int Height) {
  for (const int Width : Widths) {
    SCOPED_TRACE(Width);
    EXPECT_EQ(layoutcheck::CheckLayout(E.Document(), TRect{0, 0, Width, Height}), std::vector<std::string>{});
  }
}
}  // namespace

TEST(RichTextRowsTest, RowsGoOnOverPagesALineAtATime) {
  REQUIRE_METRIC_FONTS();
  const std::string Row = "\\trowd\\trgaph108\\clbrdrt\\brdrs\\clbrdrb\\brdrs";
  const std::string Nested = "{\\*\\nesttableprops\\trowd\\trgaph108\\clbrdrb\\brdrs\\cellx1800\\cellx3600\\nestrow}"
                             "{\\nonesttables\\par}";
  // A merge down whose own text (a1 to a30) runs past the two rows merged into it, each row given by
  // its height, the text typed in its merged cell and its own cell's.
  auto UnderLongMerge = [&](const std::string& Height2, const std::string& Typed2, const std::string& Own2,
                            const std::string& Height3, const std::string& Typed3, const std::string& Own3) {
    return Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 30, 1, "\\line ") + "\\cell b1\\cell\\row" +
           Row + Height2 + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Typed2 + "\\cell " + Own2 + "\\cell\\row" +
           Row + Height3 + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Typed3 + "\\cell " + Own3 + "\\cell\\row";
  };
  struct TCase {
    const char* Name;
    std::string Body;
    bool AsAsked = false;  // every page of the size asked (none as tall as a line or row needs)
    const char* Then[2] = {};  // a word, and one of a later row drawn no higher (nested rows are the cell's text)
  } Cases[] = {
      {"a cell merged down over three rows whose text runs over two pages",
       Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 60, 1, "\\line ") + "\\cell " + Flow('b', 5) +
           "\\cell\\row" + Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell " + Flow('c', 30, 1, "\\line ") +
           "\\cell\\row" + Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell d1\\cell\\row", true},
      {"cells merged down whose rows hold text of their own, cells merged with none above, merged across too",
       Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 3) + "\\cell b1\\cell\\row" + Row +
           "\\clmgf\\clvmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000\\pard\\intbl " + Flow('c', 40, 1, "\\line ") +
           "\\cell " + Flow('c', 2, 41) + "\\cell e1\\cell\\row" + Row +
           "\\clmgf\\clvmrg\\cellx2000\\clmrg\\cellx4000\\cellx6000\\pard\\intbl " + Flow('c', 30, 43, "\\line ") +
           "\\cell\\cell f1\\cell\\row"},
      {"every cell merged down over every row, each with its text", [] {
         std::string Rows;
         for (int R = 0; R < 40; ++R) {
           Rows += "\\trowd\\trgaph20";
           for (int C = 1; C <= 5; ++C) Rows += std::string(R ? "\\clvmrg" : "\\clvmgf") + "\\cellx" + std::to_string(C * 1000);
           Rows += "\\pard\\intbl";
           for (char C = 'a'; C < 'f'; ++C) Rows += std::string(" ") + C + std::to_string(R + 1) + "\\cell";
           Rows += "\\row";
         }
         return Rows;
       }()},
      {"a nested row taller than two pages, the cell's text after it",
       "\\trowd\\trgaph108\\cellx4000\\cellx8000\\pard\\intbl\\itap1 o1 o2\\par\\pard\\intbl\\itap2 " +
           Flow('n', 90, 1, "\\par ") + "\\nestcell " + Flow('q', 30, 1, "\\par ") + "\\nestcell" + Nested +
           "\\pard\\intbl\\itap1 " + Flow('o', 3, 3) + "\\cell " + Flow('r', 4) + "\\cell\\row"},
      {"a table nested in a cell, its cells merged down (one centred, rows of a fixed height) and across, "
       "over pages", [] {
         // Nested rows of cells: a merged down over every row, b and c merged across in the even rows,
         // d's centred merge over two rows at a time.
         std::string Rows = "\\trowd\\trgaph108\\cellx6000\\cellx9000\\pard\\intbl\\itap1 o1\\par ";
         for (int R = 0; R < 8; ++R) {
           const bool Even = R % 2 == 0;
           Rows += "\\pard\\intbl\\itap2 " + (R ? std::string() : Flow('a', 50, 1, "\\line ")) + "\\nestcell " +
                   Flow('b', 4, R * 4 + 1) + "\\nestcell " + Flow('c', 2, R * 2 + 1) + "\\nestcell " +
                   (Even ? Flow('d', 9, R * 9 + 1, "\\line ") : "") + "\\nestcell{\\*\\nesttableprops\\trowd\\itap2\\trgaph60" +
                   (R == 3 ? "\\trrh-400" : "") + "\\clbrdrb\\brdrs" + (R ? "\\clvmrg" : "\\clvmgf") + "\\cellx1500" +
                   (Even ? "\\clmgf" : "") + "\\cellx3000" + (Even ? "\\clmrg" : "") + "\\cellx4000" +
                   (Even ? "\\clvmgf\\clvertalc" : "\\clvmrg") + "\\cellx5500\\nestrow}{\\nonesttables\\par}";
         }
         return Rows + "\\pard\\intbl\\itap1 o2\\cell r1\\cell\\row";
       }()},
      {"a cell merged across and down over a row that does not merge across: the merge ends there",
       Row + "\\clmgf\\clvmgf\\cellx3000\\clmrg\\cellx6000\\pard\\intbl " + Flow('a', 30, 1, "\\line ") + "\\cell\\cell\\row" +
           Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('c', 2) + "\\cell " + Flow('b', 6, 1, "\\line ") +
           "\\cell\\row"},
      {"a merge with text in its rows ending in a row of a fixed height that goes to the next page",
       Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 3, 1, "\\line ") + "\\cell " +
           Flow('b', 22, 1, "\\line ") + "\\cell\\row" + Row + "\\trrh-1500\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " +
           Flow('c', 3, 1, "\\line ") + "\\cell d1\\cell\\row"},
      {"a merge whose text runs past the page and past the tops of the rows merged into it, the last of a least "
       "height taller than what the page has left",
       UnderLongMerge("\\trrh300", Flow('c', 2), "d1", "\\trrh4500", "e1", "f1")},
      {"a centred nested row of a least height past the page's end, below a nested row of a fixed height whose "
       "lines past its height reach further down: its text keeps to its top on the page",
       "\\trowd\\trgaph108\\cellx6000\\pard\\intbl\\itap2 " + Flow('a', 60, 1, "\\line ") +
           "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\trrh-1000\\cellx3000\\nestrow}{\\nonesttables\\par}"
           "\\pard\\intbl\\itap2 b1\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\trrh8000\\clvertalc\\cellx3000"
           "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 o1\\cell\\row"},
      {"a cell at the bottom of a row of a fixed height taller than the page",
       Row + "\\trrh-6000\\clvertalb\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 3, 1, "\\line ") + "\\cell " +
           Flow('b', 2) + "\\cell\\row"},
      {"a row starting near the page's bottom, a cell's second line below the first's of a cell beside it "
       "with taller lines, the page's bottom between",
       "\\pard\\sa160 y0\\par\\pard " + Flow('y', 16, 1, "\\par ") + Row + "\\cellx3000\\cellx6000\\pard\\intbl\\fs28 " + Flow('a', 40, 1, "\\line ") + "\\cell\\fs20 " +
           Flow('b', 60, 1, "\\line ") + "\\cell\\row", true},
      {"a cell's lines beside taller ones of the cell before, a space above them: lines that fit are not left "
       "to the next page",
       Row + "\\cellx3000\\cellx6000\\pard\\intbl\\fs30 " + Flow('a', 40, 1, "\\line ") +
           "\\cell\\pard\\intbl\\sb120\\fs24 " + Flow('b', 60, 1, "\\line ") + "\\cell\\row"},
      {"a row wider than the one above, whose every cell is merged into it: its own cell's words beside the merge",
       Row + "\\clvmgf\\cellx3000\\pard\\intbl " + Flow('a', 30, 1, "\\line ") + "\\cell\\row" + Row +
           "\\clvmrg\\cellx3000\\clbrdrt\\brdrs\\cellx6000\\pard\\intbl c1\\cell " + Flow('x', 30, 1, "\\line ") + "\\cell\\row"},
      {"a row whose cell merged from above has its text far above the row's top, beside a cell taller than the page",
       Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl a1\\cell " + Flow('b', 40, 1, "\\line ") + "\\cell\\row" + Row +
           "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('c', 2) + "\\cell d1\\cell\\row", true},
      {"a nested row of a least height taller than its text, past the page's end, the cell's text after it",
       "\\pard " + Flow('y', 8, 1, "\\par ") + "\\trowd\\trgaph108\\cellx6000\\pard\\intbl\\itap1 o1\\par\\pard\\intbl\\itap2 n1\\nestcell"
       "{\\*\\nesttableprops\\trowd\\trgaph108\\trrh3000\\clbrdrb\\brdrs\\cellx3000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap1 " + Flow('o', 3, 2) + "\\cell\\row", true},
      {"a row nested in a cell, of a least height that fits the page, the cell's words after it on the next",
       "\\trowd\\trgaph108\\clbrdrb\\brdrs\\cellx6000\\pard\\intbl\\itap2 n1\\nestcell{\\*\\nesttableprops\\trowd"
       "\\trgaph108\\trrh4200\\clbrdrb\\brdrs\\cellx3000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 o1 o2\\cell\\row",
       true},
      {"a cell's paragraphs with space after them, the page ending in the space",
       Row + "\\cellx3000\\cellx6000\\pard\\intbl\\sa600 " + Flow('a', 9, 1, "\\par ") + "\\cell b1\\cell\\row", true},
      {"a centred cell merged down beside a tall cell into a row of a fixed height, starting down the page",
       Flow('y', 6, 1, "\\par ") + Row + "\\clvmgf\\clvertalc\\cellx3000\\cellx6000\\pard\\intbl " +
           Flow('a', 5, 1, "\\line ") + "\\cell " + Flow('b', 50, 1, "\\line ") + "\\cell\\row" + Row +
           "\\trrh-800\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell c1\\cell\\row", true},
      {"a nested row of a least height past the page's end, the last of its table, its cell's text centred",
       "\\pard " + Flow('y', 8, 1, "\\par ") + "\\trowd\\trgaph108\\cellx6000\\pard\\intbl\\itap1 o1\\par\\pard\\intbl\\itap2 " +
           Flow('n', 2) + "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\trrh6000\\clvertalc\\cellx3000\\nestrow}"
           "{\\nonesttables\\par}\\cell\\row", true},
      {"a row below a merge's last row, whose cell has a bottom border the merge's first has not: no line under "
       "the border they share",
       "\\trowd\\trgaph108\\clvmgf\\cellx3000\\pard\\intbl a1\\cell\\row\\trowd\\trgaph108\\clvmrg\\clbrdrb\\brdrs\\brdrw10"
       "\\cellx3000\\pard\\intbl\\qr " + Flow('b', 30) +
           "\\cell\\row\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\cellx1500\\cellx3000\\pard\\intbl c1\\cell " + Flow('d', 8) +
           "\\cell\\row\\pard " + Flow('y', 30, 1, "\\par "), true},
      {"the same in a table nested in a cell",
       "\\trowd\\trgaph108\\cellx8000\\pard\\intbl\\itap2 a1\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\clvmgf"
       "\\cellx3000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap2\\qr " + Flow('b', 30) +
           "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\clvmrg\\clbrdrb\\brdrs\\brdrw10\\cellx3000\\nestrow}"
           "{\\nonesttables\\par}\\pard\\intbl\\itap2 c1\\nestcell " + Flow('d', 8) + "\\nestcell{\\*\\nesttableprops"
           "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\cellx1500\\cellx3000\\nestrow}{\\nonesttables\\par}"
           "\\pard\\intbl\\itap1 o1\\cell\\row\\pard " + Flow('y', 30, 1, "\\par "), true},
      {"a row whose cell merged from above has text, after a row whose own text stands below a merge beside it",
       Row + "\\cellx3000\\clvmgf\\cellx6000\\pard\\intbl a1\\cell " + Flow('b', 30, 1, "\\line ") + "\\cell\\row" + Row +
           "\\clvmgf\\cellx3000\\clvmrg\\cellx6000\\pard\\intbl\\cell " + Flow('c', 2) + "\\cell\\row" + Row +
           "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('d', 2) + "\\cell e1\\cell\\row", false, {"c1", "d1"}},
      {"the same in a table nested in a cell",
       "\\trowd\\trgaph108\\cellx8000\\pard\\intbl\\itap2 a1\\nestcell " + Flow('b', 30, 1, "\\line ") +
           "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\cellx3000\\clvmgf\\cellx6000\\nestrow}{\\nonesttables\\par}"
           "\\pard\\intbl\\itap2\\nestcell " + Flow('c', 2) + "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\clvmgf"
           "\\cellx3000\\clvmrg\\cellx6000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap2 " + Flow('d', 2) +
           "\\nestcell e1\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\clvmrg\\cellx3000\\cellx6000\\nestrow}"
           "{\\nonesttables\\par}\\pard\\intbl\\itap1 o1\\cell\\row", false, {"c1", "d1"}},
      {"a row whose cell merged from above has text, beside a merge whose own text runs over pages: the row "
       "reaches down past that text, so the next row's text follows it",
       UnderLongMerge("", Flow('m', 2), "c1", "", "", "e1"), false, {"m2", "e1"}},
      {"the same in a table nested in a cell",
       "\\trowd\\trgaph108\\cellx8000\\pard\\intbl\\itap2 " + Flow('a', 30, 1, "\\line ") +
           "\\nestcell b1\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\clvmgf\\cellx3000\\cellx6000\\nestrow}"
           "{\\nonesttables\\par}\\pard\\intbl\\itap2 " + Flow('m', 2) + "\\nestcell c1\\nestcell{\\*\\nesttableprops"
           "\\trowd\\trgaph60\\clvmrg\\cellx3000\\cellx6000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap2\\nestcell e1"
           "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\clvmrg\\cellx3000\\cellx6000\\nestrow}{\\nonesttables\\par}"
           "\\pard\\intbl\\itap1 o1\\cell\\row", false, {"m2", "e1"}},
      {"the same in a row of a fixed height, which cannot grow: the text it put on the merge below its bottom "
       "is not drawn, as its own text past its height",
       UnderLongMerge("\\trrh-400", Flow('m', 2), "", "", "", "e1")},
      {"a row whose cell merged from above has text, after a row of no height of its own whose first line "
       "stands below its top: the text starts no higher than that line",
       Row + "\\cellx3000\\clvmgf\\cellx6000\\pard\\intbl a1\\cell b1\\cell\\row" + Row +
           "\\clvmgf\\cellx3000\\clvmrg\\cellx6000\\pard\\intbl\\sb900 c1\\cell\\pard\\intbl\\cell\\row" + Row +
           "\\clvmrg\\cellx3000\\clvmrg\\cellx6000\\pard\\intbl\\cell e1\\cell\\row\\pard " + Flow('y', 30, 1, "\\par "),
       false, {"c1", "e1"}},
      {"a row merged whole into a row of a fixed height whose lines the page has no room for, its own first line "
       "room: both go on, as LibreOffice moves them",
       "\\pard " + Flow('y', 17, 1, "\\par ") + Row + "\\clvmgf\\cellx3000\\pard\\intbl " + Flow('a', 3) + "\\cell\\row" +
           Row + "\\trrh-2400\\clvmrg\\cellx3000\\pard\\intbl " + Flow('b', 3, 1, "\\line ") + "\\cell\\row", true},
      {"a cell of paragraphs far apart over pages beside a longer one of small lines: a page ends before a "
       "small line, the paragraphs it leaves drawn on the next pages, not early before a paragraph",
       "\\pard\\page " + Row + "\\cellx3000\\cellx6000\\pard\\intbl\\sa700 " + Flow('a', 40, 1, "\\par ") + "\\cell\\pard\\intbl\\fs16 " +
           Flow('b', 300, 1, "\\line ") + "\\cell\\row", true},
      {"a cell going on past the last line of a shorter cell of larger lines beside it, below header rows: a page "
       "ends where the next holds, below the header rows repeated there, the lines the first cell leaves it",
       Flow('y', 2, 1, "\\par ") + "\\trowd\\trhdr\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl h1\\line h2\\line h3"
           "\\cell h4\\cell\\row\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 31, 1, "\\line ") +
           "\\cell\\pard\\intbl\\fs28 " + Flow('b', 10, 1, "\\line ") +
           "\\cell\\row\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl c1\\cell d1\\cell\\row", true},
      {"a picture taller than the page in a cell, words after it",
       "\\trowd\\trgaph108\\cellx4000\\cellx8000\\pard\\intbl a1\\par " + TallPicture(1500, 9000) + "\\par " +
           Flow('a', 200, 2) + "\\cell b1\\cell\\row"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + "z1 z2\\par " + C.Body + "\\pard z3 z4\\par}");
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes())) {
      SCOPED_TRACE(Round);
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{1440, 1440, 10800, 6000});
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      EXPECT_GE(Laid.Pages.size(), 2u);
      if (C.AsAsked)
        for (const layoutcheck::TPage& Page : Laid.Pages) EXPECT_EQ(Page.Rc.Bottom, 6000) << "a page from " << Page.First;
      if (C.Then[0]) {
        const std::u16string Text = E.Text();
        // The page and top of a word's first character.
        auto Where = [&](const char* Word) {
          const int At = static_cast<int>(Text.find(U16(Word)));
          for (size_t P = 0; P < Laid.Pages.size(); ++P)
            for (const layoutcheck::TDrawnChar& Ch : Laid.Pages[P].Chars)
              if (Ch.Position == At) return std::pair{P, Ch.Top};
          ADD_FAILURE() << Word << " not drawn";
          return std::pair{size_t{0}, 0.0};
        };
        EXPECT_LE(Where(C.Then[0]), Where(C.Then[1])) << C.Then[1] << " drawn above " << C.Then[0];
      }
    }
  }
}

namespace {
// A table nested Depth deep: each level's one cell holds w<level>, the next level's table, then
// x<levels below it>, so that each letter's words go down the page in their numbers' order.
std::string NestedDeep(int Depth) {
  std::string Inner;
  for (int Level = Depth; Level >= 2; --Level) {
    const std::string L = std::to_string(Level);
    Inner = "\\pard\\intbl\\itap" + L + " w" + L + "\\par " + Inner + "\\pard\\intbl\\itap" + L + " x" +
            std::to_string(Depth + 1 - Level) + "\\nestcell{\\*\\nesttableprops\\trowd\\itap" + L +
            "\\trgaph20\\clbrdrl\\brdrs\\cellx" + std::to_string(9000 - 100 * Level) + "\\nestrow}{\\nonesttables\\par}";
  }
  return "\\trowd\\trgaph20\\cellx9000\\pard\\intbl\\itap1 w1\\par " + Inner + "\\pard\\intbl\\itap1 x" +
         std::to_string(Depth) + "\\cell\\row";
}

// How deep the tables nested in a cell go, down their first cells.
int NestedDepth(const TRichCell& Cell) {
  int Depth = 1;
  for (const TRichCell* C = &Cell; !C->Nested.empty() && !C->Nested.front().Cells.empty(); C = &C->Nested.front().Cells.front())
    ++Depth;
  return Depth;
}
}  // namespace

// Tables nested in cells as deep as the reader keeps them (64), each level a table of its own: read,
// written back and read again the same, every character drawn once, in order, inside its page;
// deeper ones keep all their text.
TEST(RichTextRowsTest, TablesNestedDeepAreTablesAtEveryLevel) {
  REQUIRE_METRIC_FONTS();
  for (int Depth : {3, 64, 70}) {
    SCOPED_TRACE(Depth);
    TRichEdit E = Loaded(std::string(RowsHead) + NestedDeep(Depth) + "\\pard z1\\par}");
    auto Levels = [](TRichEdit& Edit) {
      std::lock_guard<TCriticalSection> Lock(RichTextLock());
      return NestedDepth(Edit.Document().Paragraphs().front().Format().Cells.front());
    };
    EXPECT_EQ(Levels(E), std::min(Depth, 64));
    const std::string Rtf = E.SaveToBytes();
    TRichEdit Again = Loaded(Rtf);
    EXPECT_EQ(Again.Text(), E.Text());
    EXPECT_EQ(Levels(Again), Levels(E));
    EXPECT_EQ(Again.SaveToBytes(), Rtf);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{1440, 1440, 10800, 6000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  }
}

// A table's header rows (\trhdr, its first rows) are repeated at the top of every page its rows go on
// on, before them, as word processors repeat them; they are drawn where they stand on the first page
// too, kept when written back, and not repeated where they would take more than half the page.
TEST(RichTextRowsTest, HeaderRowsAreRepeatedOnEveryPage) {
  REQUIRE_METRIC_FONTS();
  auto Table = [](const std::string& Headings) {
    std::string Rtf = std::string(RowsHead) + "z1\\par ";
    Rtf += "\\trowd\\trhdr\\trgaph108\\clbrdrb\\brdrs\\cellx3000\\cellx6000\\pard\\intbl " + Headings +
           "\\cell Amount\\cell\\row\\trowd\\trhdr\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl Unit\\cell Euro\\cell\\row";
    for (int I = 1; I <= 60; ++I)
      Rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl a" + std::to_string(I) + "\\cell b" +
             std::to_string(I) + "\\cell\\row";
    return Rtf + "\\pard z2\\par}";
  };
  const TRect Page{1440, 1440, 10800, 6000};
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    TRichEdit E = Loaded(Table("Item"));
    if (Round) E.LoadFromBytes(E.SaveToBytes());
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_GE(Laid.Pages.size(), 3u);
    // Each page after the first: the headings at its top, then the rows from where the page before
    // ended them.
    for (size_t P = 1; P < Laid.Pages.size(); ++P) {
      const std::string Drawn = DrawnText(E, Page, Laid.Pages[P]);
      const size_t Rows = Drawn.find("\"a");
      ASSERT_NE(Rows, std::string::npos) << "page " << P + 1;
      for (const char* Heading : {"Item", "Amount", "Unit", "Euro"})
        EXPECT_LT(Drawn.find(Heading), Rows) << Heading << " on page " << P + 1;
    }
  }
  EXPECT_NE(Loaded(Table("Item")).SaveToBytes().find("\\trhdr"), std::string::npos);
  // Headings of more than half a page are not repeated.
  TRichEdit Tall = Loaded(Table(Flow('h', 12, 1, "\\line ")));
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(Tall.Document(), Page);
  EXPECT_EQ(layoutcheck::CheckLaidOut(Tall.Document(), Laid), std::vector<std::string>{});
  EXPECT_EQ(DrawnText(Tall, Page, Laid.Pages.at(1)).find("h1"), std::string::npos);
}

// A cell merged down over rows that go on over pages is shaded as LibreOffice shades it: on its first
// page as its first cell, whatever its cells below say; on each page it goes on on, as its cell in
// the row the page before ended in (the last row begun before the page), unshaded when that cell is;
// in a table of its own and in one nested in a cell.
TEST(RichTextRowsTest, AMergeOverPagesIsShadedAsItsRowWhereThePageBeforeEnded) {
  REQUIRE_METRIC_FONTS();
  // Each row's cell merged into the one above, of its colour (1 to 4 of the table; 0: none), beside
  // lines of its letter.
  struct TRow {
    char Letter;
    int Lines, Colour;
  } Rows[] = {{'b', 8, 1}, {'c', 20, 2}, {'d', 5, 2}, {'e', 12, 4}, {'f', 12, 0}};
  const std::string Shades[] = {"", "0xFF", "0xFF0000", "0xFF00", "0xFFFF"};  // as the device gets them
  for (const bool Nested : {false, true}) {
    SCOPED_TRACE(Nested ? "nested" : "a table of its own");
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
                      "\\red0\\green0\\blue255;\\red0\\green255\\blue0;\\red255\\green255\\blue0;}\\f0\\fs20 z1\\par ";
    if (Nested) Rtf += "\\trowd\\trgaph108\\cellx7000";
    for (const TRow& R : Rows) {
      const std::string Def = std::string("\\trowd\\trgaph108") + (R.Letter == 'b' ? "\\clvmgf" : "\\clvmrg") +
                              (R.Colour ? "\\clcbpat" + std::to_string(R.Colour) : "") + "\\cellx3000\\cellx6000";
      const std::string Texts[] = {R.Letter == 'b' ? "a1" : "", Flow(R.Letter, R.Lines, 1, "\\line ")};
      if (Nested) {
        for (const std::string& Text : Texts) Rtf += "\\pard\\intbl\\itap2 " + Text + "\\nestcell ";
        Rtf += "{\\*\\nesttableprops" + Def + "\\nestrow}{\\nonesttables\\par}";
      } else {
        Rtf += Def + "\\pard\\intbl " + Texts[0] + "\\cell " + Texts[1] + "\\cell\\row ";
      }
    }
    if (Nested) Rtf += "\\pard\\intbl\\itap1 o1\\cell\\row ";
    TRichEdit E = Loaded(Rtf + "\\pard z2\\par}");
    const TRect Page{1440, 1440, 10800, 5440};
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_GE(Laid.Pages.size(), 4u);
    size_t Ended = 0;  // the row of the last word of the rows the page before drew
    for (size_t P = 0; P < Laid.Pages.size(); ++P) {
      SCOPED_TRACE(P + 1);
      std::set<std::string> Fills;
      bool Merged = false;
      size_t Last = Ended;
      for (const std::string& Call : PageCalls(E, Page, Laid.Pages[P])) {
        if (Call.starts_with("FillRect(")) Fills.insert(Call.substr(Call.rfind(',') + 1, Call.size() - Call.rfind(',') - 2));
        if (!Call.starts_with("ExtTextOut(")) continue;
        const char Letter = Call[Call.find('"') + 1];
        if (Letter < 'a' || Letter > 'f') continue;
        Merged = true;
        Last = std::max<size_t>(Letter, 'b') - 'b';
      }
      const int Colour = Rows[P == 0 ? 0 : Ended].Colour;
      EXPECT_EQ(Fills, Merged && Colour ? std::set<std::string>{Shades[Colour]} : std::set<std::string>{})
          << "the page before ended in row " << Ended + 1;
      Ended = Last;
    }
  }
}

// A nested cell's paragraphs keep their own alignment, direction, indents and space, as a cell's do:
// read, laid out and written back. A right-aligned paragraph whose indents leave a narrow nested cell
// less than its least room breaks its words inside the cell (a row ending in a right-to-left
// paragraph once gave it that direction, and its line started left of the page).
TEST(RichTextRowsTest, NestedCellParagraphsKeepTheirOwnFormats) {
  REQUIRE_METRIC_FONTS();
  const std::string Rtf =
      std::string(RowsHead) +
      "\\trowd\\trgaph0\\trleft0\\ltrrow\\cellx1304\\cellx2608"
      "\\pard\\intbl\\qr\\li360\\ri240\\fs18\\itap2 word rich of {\\u1490?\\u1491?\\u1498?} merged\\par "
      "\\pard\\intbl\\qr\\ri600\\fi360\\sb300\\fs30\\itap2 page wrapping\\line table\\nestcell "
      "\\pard\\intbl\\rtlpar\\qj\\fs18\\itap2 {\\u1494?\\u1496?} box cell\\nestcell "
      "{\\*\\nesttableprops\\trowd\\trgaph0\\trleft0\\ltrrow\\cellx497\\cellx995\\nestrow}{\\nonesttables\\par}"
      "\\pard\\intbl\\rtlpar\\fs20\\itap1 after\\cell\\pard\\intbl\\rtlpar next\\cell\\row\\pard z1\\par}";
  TRichEdit E = Loaded(Rtf);
  auto NestedCells = [](TRichEdit& Edit) {
    std::lock_guard<TCriticalSection> Lock(RichTextLock());
    return Edit.Document().Paragraphs().front().Format().Cells.at(0).Nested.at(0).Cells;
  };
  const std::vector<TRichCell> Cells = NestedCells(E);
  ASSERT_EQ(Cells.size(), 2u);
  ASSERT_EQ(Cells[0].Paras.size(), 2u);
  EXPECT_EQ(Cells[0].ParagraphEnds, std::vector<int>{0});  // the \line is no paragraph's end
  EXPECT_EQ(Cells[0].Paras[0].LeftIndent, 360);
  EXPECT_EQ(Cells[0].Paras[0].RightIndent, 240);
  EXPECT_EQ(Cells[0].Paras[1].RightIndent, 600);
  EXPECT_EQ(Cells[0].Paras[1].FirstIndent, 360);
  EXPECT_EQ(Cells[0].Paras[1].Before, 300);
  EXPECT_EQ(Cells[0].Paras[1].Alignment, TParaAlignment::Right);
  EXPECT_FALSE(Cells[0].Paras[1].RightToLeft);
  ASSERT_EQ(Cells[1].Paras.size(), 1u);
  EXPECT_TRUE(Cells[1].Paras[0].RightToLeft);
  EXPECT_EQ(Cells[1].Paras[0].Alignment, TParaAlignment::Justify);
  // Written back the same.
  const std::string Written = E.SaveToBytes();
  TRichEdit Again = Loaded(Written);
  EXPECT_EQ(Again.Text(), E.Text());
  EXPECT_EQ(NestedCells(Again), Cells);
  EXPECT_EQ(Again.SaveToBytes(), Written);
  // Every character of the first nested cell drawn inside it.
  const std::u16string Text = E.Text();
  const int CellEnd = static_cast<int>(Text.find(RichNestedCellMark));
  for (const int Height : {2800, 1000, 900, 1100, 1200, 800, 700}) {
    SCOPED_TRACE(Height);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 5400, Height});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    for (const layoutcheck::TPage& Page : Laid.Pages)
      for (const layoutcheck::TDrawnChar& C : Page.Chars)
        if (C.Position < CellEnd && Text[static_cast<size_t>(C.Position)] != u' ') {
          EXPECT_GE(C.Left, -0.5) << C.Position;
          EXPECT_LE(C.Right, 497.5) << C.Position;
        }
  }
}

// A table nested in a cell that reaches past the cell's text is fitted to it, its cells narrowed alike:
// each nested cell's words stay inside the cell, none over the next cell's, at every depth, whichever
// way the nested row reads.
TEST(RichTextRowsTest, ANestedTableWiderThanItsCellIsFittedToIt) {
  REQUIRE_METRIC_FONTS();
  const std::string Borders = "\\clbrdrl\\brdrs\\clbrdrr\\brdrs";
  auto Nested = [&](int Depth, const std::string& Cells, const std::string& Direction) {
    const std::string D = "\\itap" + std::to_string(Depth);
    return "\\pard\\intbl" + D + " " + Cells + "{\\*\\nesttableprops\\trowd" + D + "\\trgaph108" + Direction + Borders +
           "\\cellx2500" + Borders + "\\cellx5000\\nestrow}{\\nonesttables\\par}";
  };
  for (const char* Direction : {"\\ltrrow", "\\rtlrow"}) {
    SCOPED_TRACE(Direction);
    // Two levels: the second nested table in the first cell of the first, each twice its cell's width.
    const std::string Inner = Nested(3, Flow('d', 9) + "\\nestcell " + Flow('e', 9) + "\\nestcell", Direction);
    const std::string Rtf = std::string(RowsHead) + "\\trowd\\trgaph108" + Borders + "\\cellx3000" + Borders +
                            "\\cellx6000\\pard\\intbl before\\par " +
                            Nested(2, "\\pard\\intbl\\itap2 " + Flow('a', 9) + "\\par " + Inner + "\\pard\\intbl\\itap2 " +
                                          "a10\\nestcell " + Flow('b', 9) + "\\nestcell",
                                   Direction) +
                            "\\pard\\intbl\\itap1 after\\cell " + Flow('c', 30) + "\\cell\\row\\pard z1\\par}";
    TRichEdit E = Loaded(Rtf);
    const std::u16string Text = E.Text();
    const int CellEnd = static_cast<int>(Text.find(RichCellMark));
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 9000, 6000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_EQ(Laid.Pages.size(), 1u);
    size_t Seen = 0;
    for (const layoutcheck::TDrawnChar& C : Laid.Pages[0].Chars)
      if (C.Position < CellEnd && Text[static_cast<size_t>(C.Position)] != u' ') {
        ++Seen;
        EXPECT_GE(C.Left, 0) << C.Position;
        EXPECT_LE(C.Right, 3000 - 108) << C.Position;  // the outer cell's text
      }
    EXPECT_EQ(Seen, static_cast<size_t>(std::count_if(Text.begin(), Text.begin() + CellEnd,
                                                      [](char16_t C) { return C > u' '; })));
  }
}

// A row wider than the rectangle is fitted to it, its cells narrowed alike from the row's left, each
// cell's edges written back as read: one written as wide as the page (65534 across, as a word
// processor writes a table of the page's width, its second cell collapsed to one letter a line past
// the page's right when edges were cut at 22 inches), one a little wider than the page as Word writes
// it, one indented, one past any bound (its edges bounded, no wider than that bound), and cells of no
// width, whose letters lay under the next cell's.
TEST(RichTextRowsTest, ARowWiderThanItsRectangleIsFittedToIt) {
  REQUIRE_METRIC_FONTS();
  constexpr double Width = 9360;
  const struct TCase {
    const char* Row;
    std::vector<double> Lefts;  // each cell's text's left
    std::vector<int> Written;   // the edges written back
  } Cases[] = {
      {"\\trgaph55\\trleft0\\cellx38639\\cellx65534", {0, 38639 * Width / 65534}, {38639, 65534}},
      {"\\trgaph108\\trleft-108\\cellx3300\\cellx6600\\cellx9900",
       {0, -108 + 3408 * (Width + 216) / 10008, -108 + 6708 * (Width + 216) / 10008},
       {3300, 6600, 9900}},
      {"\\trgaph55\\trleft1000\\cellx20000\\cellx40000", {1000, 1000 + 19000 * (Width - 1000) / 39000},
       {20000, 40000}},
      {"\\trgaph55\\trleft0\\cellx500000\\cellx99999999", {0, 500000 * Width / MaxCellEdgeTwips},
       {500000, MaxCellEdgeTwips}},
      // Cells of no width: each letter's twip apart, the next cell's text past it.
      {"\\trgaph55\\trleft0\\cellx0\\cellx1\\cellx5000", {0, 1, 2}, {0, 1, 5000}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Row);
    std::string Cells;
    for (size_t C = 0; C < Case.Lefts.size(); ++C) Cells += Flow(static_cast<char>('a' + C), 12) + "\\cell ";
    TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd" + Case.Row + "\\pard\\intbl " + Cells + "\\row\\pard z1\\par}");
    const std::string Saved = E.SaveToBytes();
    std::vector<int> Written;
    for (size_t At = Saved.find("\\cellx"); At != std::string::npos; At = Saved.find("\\cellx", At + 1))
      Written.push_back(std::stoi(Saved.substr(At + 6)));
    EXPECT_EQ(Written, Case.Written);
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes())) {
      SCOPED_TRACE(Round);
      const std::u16string Text = E.Text();
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 9360, 15840});
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      ASSERT_EQ(Laid.Pages.size(), 1u);
      std::vector<double> Lefts(Case.Lefts.size(), -1);
      for (const layoutcheck::TDrawnChar& C : Laid.Pages[0].Chars) {
        EXPECT_GE(C.Left, -0.5) << C.Position;
        EXPECT_LE(C.Right, Width + 0.5) << C.Position;
        const size_t Cell = static_cast<size_t>(Text[static_cast<size_t>(C.Position)] - u'a');
        if (Cell < Lefts.size() && Lefts[Cell] < 0) Lefts[Cell] = C.Left;
      }
      for (size_t C = 0; C < Lefts.size(); ++C) EXPECT_NEAR(Lefts[C], Case.Lefts[C], 1) << "cell " << C;
    }
  }
}

// Rows that a cell merged down joins, wider than the rectangle by different widths, indents or gaps,
// are fitted with one scale: the merge's text stands over its own cells below, not over the text of
// the cell beside them (fitted each alone, a one-cell row's merge stood over a wider row's second
// cell below it; and a cell of no width beside it kept its letters' twip at its right side, under the
// merge's text, where its gap was wider than the merge's row's; found by fuzz_rtf).
TEST(RichTextRowsTest, RowsAMergeJoinsAreFittedAlike) {
  REQUIRE_METRIC_FONTS();
  const std::string Merge = Flow('a', 40), Beside = Flow('b', 40);
  auto Row = [](const std::string& Def, const std::string& Cells) { return "\\trowd" + Def + "\\pard\\intbl " + Cells + "\\row"; };
  const std::string Cases[] = {
      // One cell above, two below.
      Row("\\clvmgf\\cellx3000", Merge + "\\cell") + Row("\\clvmrg\\cellx3000\\cellx6000", "\\cell " + Beside + "\\cell"),
      // The wider row first; rows of their own indents.
      Row("\\trleft-400\\clvmgf\\cellx3000\\cellx9000", Merge + "\\cell c1\\cell") +
          Row("\\trleft600\\clvmrg\\cellx3000\\cellx6000", "\\cell " + Beside + "\\cell"),
      // Rows of their own gaps, the widest in the middle of three.
      Row("\\trgaph0\\clvmgf\\cellx3000\\cellx4000", Merge + "\\cell c1\\cell") +
          Row("\\trgaph300\\clvmrg\\cellx3000\\cellx12000", "\\cell " + Beside + "\\cell") +
          Row("\\trgaph0\\clvmrg\\cellx3000\\cellx5000", "\\cell d1\\cell"),
      // A cell of no width beside the merge, in a row of a wider gap than the merge's.
      Row("\\trgaph0\\clvmgf\\cellx2000\\cellx4000", Merge + "\\cell c1\\cell") +
          Row("\\trgaph108\\clvmrg\\cellx2000\\cellx2000", "\\cell " + Beside + "\\cell"),
      // Rows nested in a cell, fitted to its text.
      Row("\\cellx6000", "\\itap2 " + Merge + "\\nestcell{\\*\\nesttableprops\\trowd\\clvmgf\\cellx1800\\nestrow}"
                         "{\\nonesttables\\par}\\nestcell " + Beside + "\\nestcell{\\*\\nesttableprops\\trowd\\clvmrg"
                         "\\cellx1800\\cellx3600\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 o1\\cell"),
  };
  for (const std::string& Rows : Cases) {
    SCOPED_TRACE(Rows.substr(0, 60));
    TRichEdit E = Loaded(std::string(RowsHead) + Rows + "\\pard z1\\par}");
    ExpectCleanAtWidths(E, {1500, 2600, 4000}, 20000);
  }
}

// Right-to-left rows of other widths that a merge joins are mirrored across one extent, the widest
// of them, so the merge stands over its own cells at their right ends, fitted or not (mirrored each
// across its own, a one-cell row's merge stood over the next row's second cell; found by fuzz_rtf).
TEST(RichTextRowsTest, RightToLeftRowsAMergeJoinsAreMirroredAlike) {
  REQUIRE_METRIC_FONTS();
  const std::string Merge = Flow('a', 30), Beside = Flow('b', 30);
  auto Row = [](const std::string& Def, const std::string& Cells) {
    return "\\trowd\\rtlrow\\trgaph108" + Def + "\\pard\\intbl " + Cells + "\\row";
  };
  const std::string Cases[] = {
      Row("\\clvmgf\\cellx3000", Merge + "\\cell") + Row("\\clvmrg\\cellx3000\\cellx6000", "\\cell " + Beside + "\\cell"),
      Row("\\clvmgf\\cellx3000\\cellx6000\\cellx7000", Merge + "\\cell c1\\cell d1\\cell") +
          Row("\\trleft500\\clvmrg\\cellx3000", "\\cell") + Row("\\clvmrg\\cellx3000\\cellx4000", "\\cell " + Beside + "\\cell"),
  };
  for (const std::string& Rows : Cases) {
    SCOPED_TRACE(Rows.substr(0, 60));
    TRichEdit E = Loaded(std::string(RowsHead) + Rows + "\\pard z1\\par}");
    ExpectCleanAtWidths(E, {1500, 4000, 9000}, 20000);
  }
}

// A row's cells stay inside the column it is fitted to: a row whose cell's edge is left of the one
// before it is as wide as its widest edge (fitted by its last edge, the cell before reached into the
// next column), and the cells of no width at a row's right end keep the twip each takes for its
// letters inside the column (they stood on the next column's edge); found by fuzz_rtf.
TEST(RichTextRowsTest, ARowsCellsStayInsideTheColumnItIsFittedTo) {
  REQUIRE_METRIC_FONTS();
  const char* Defs[] = {"\\cellx5000\\cellx2000", "\\trgaph100\\cellx2000\\cellx2000\\cellx2000",
                        "\\trgaph100\\trrh-600\\cellx3000\\cellx0", "\\rtlrow\\cellx3000\\cellx3000"};
  for (const char* Def : Defs) {
    SCOPED_TRACE(Def);
    std::string Cells;
    for (char C = 'a'; C < 'a' + 3; ++C) Cells += Flow(C, 6) + "\\cell ";
    TRichEdit E = Loaded(std::string(RowsHead) + "\\sectd\\cols2\\colsx0 \\trowd" + Def + "\\pard\\intbl " + Cells +
                         "\\row\\pard " + Flow('z', 60) + "\\par}");
    ExpectCleanAtWidths(E, {572, 1500}, 3000);
  }
}

// A cell of no width beside a merge in a row as wide as the rectangle takes its twip from the merge
// in every row it joins: the rows share a fit short of that twip (the merge's text, laid out as wide
// as its first row, lay under the letters of the cell of no width); found by fuzz_rtf. Right to left,
// the twip is at the merge's left, in rows fitted or not (given from the left as in a left-to-right
// row, it lay under the merge's first letter, whose row had no such cell); found by fuzz_rtf.
TEST(RichTextRowsTest, ACellOfNoWidthBesideAMergeTakesItsTwipFromTheMerge) {
  REQUIRE_METRIC_FONTS();
  const char* Rows[] = {"\\trowd\\clvmgf\\clvertalc\\cellx1200\\pard\\intbl b\\cell\\row"
                        "\\trowd\\clvmrg\\cellx1200\\cellx0\\pard\\intbl\\cell ga\\cell\\row",
                        "\\trowd\\clvmgf\\cellx1200\\cellx1200\\pard\\intbl bb\\cell c\\cell\\row"
                        "\\trowd\\clvmrg\\cellx1200\\cellx1200\\pard\\intbl\\cell ga\\cell\\row"};
  for (const bool RightToLeft : {false, true})
    for (std::string Row : Rows) {
      for (size_t At = 0; RightToLeft && (At = Row.find("\\trowd", At)) != std::string::npos; At += 6)
        Row.insert(At + 6, "\\rtlrow");
      SCOPED_TRACE(Row);
      TRichEdit E = Loaded(std::string(RowsHead) + Row + "\\pard z\\par}");
      ExpectCleanAtWidths(E, {80, 1200, 1308, 3000}, 3000);
    }
  // Right to left, a cell of no width between two others in the last of the rows a merge joins.
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\rtlrow\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl " +
                       Flow('a', 12) + "\\cell b1\\cell\\row\\trowd\\rtlrow\\trgaph108\\clvmrg\\cellx2000\\cellx0"
                       "\\cellx6000\\pard\\intbl\\cell z1\\cell w1\\cell\\row\\pard z\\par}");
  ExpectCleanAtWidths(E, {400, 1251, 7000}, 3000);
}

// A line's last space hangs on it in a cell narrower than its letters, in either direction: the
// line cut inside a word left the space alone on a line below (in two touching columns, right to
// left, it stood at the next column's edge); found by fuzz_rtf.
TEST(RichTextRowsTest, ASpaceHangsOnItsLineInACellOfATwip) {
  REQUIRE_METRIC_FONTS();
  for (const char* Dir : {"", "\\rtlpar"}) {
    SCOPED_TRACE(Dir);
    TRichEdit E = Loaded(std::string(RowsHead) + "\\sectd\\cols2\\colsx0 \\trowd\\cellx0" + Dir +
                         "\\pard\\intbl\\cell r0 \\row}");
    const layoutcheck::TLaidOut L = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 30, 1007});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), L), std::vector<std::string>{});
    const std::u16string Text = E.Document().Text();
    std::vector<double> Tops(Text.size(), -1);
    for (const layoutcheck::TPage& P : L.Pages)
      for (const layoutcheck::TDrawnChar& C : P.Chars) Tops.at(static_cast<size_t>(C.Position)) = C.Top;
    const size_t Zero = Text.find(u"0 ");
    ASSERT_NE(Zero, std::u16string::npos);
    EXPECT_EQ(Tops[Zero + 1], Tops[Zero]);
  }
}

// A nested row with more cells than its rectangle has twips shares the rectangle among them: pushed
// left of it, its cells stood over the text of the outer nested cell before their own, whose gap
// leaves its text where the next cell starts; found by fuzz_rtf.
TEST(RichTextRowsTest, ANestedRowWiderInCellsThanItsRectangleSharesIt) {
  REQUIRE_METRIC_FONTS();
  const std::string Doc =
      std::string(RowsHead) +
      "\\pard\\intbl\\itap1 o1\\cell\\pard\\intbl\\itap2 n1 n2\\nestcell\\pard\\intbl\\itap3 d1\\nestcell "
      "d2\\nestcell d3\\nestcell{\\*\\nesttableprops\\trowd\\itap3\\trgaph50\\cellx400\\cellx800\\cellx700"
      "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap2 m1\\nestcell{\\*\\nesttableprops\\trowd\\itap2"
      "\\trgaph108\\cellx900\\cellx1900\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 o3\\cell\\trowd"
      "\\cellx2000\\cellx3000\\row\\pard z\\par}";
  TRichEdit E = Loaded(Doc);
  ExpectCleanAtWidths(E, {21, 26, 40}, 6000);
}

// A letter wider than its narrow cell, in either direction, starts at the room's left as LibreOffice
// draws it and is cut at the cell's sides, as a picture is, never drawn over the cells beside it (a
// right-to-left one started left of its cell, over the cell before).
TEST(RichTextRowsTest, ALetterWiderThanItsCellIsCutAtTheCellsSides) {
  REQUIRE_METRIC_FONTS();
  std::string Rows;
  for (const char* Direction : {"\\rtlpar", "\\ltrpar"})
    Rows += std::string("\\trowd\\trgaph20\\trleft0\\cellx1000\\cellx1300\\cellx2300\\pard\\intbl ") + Flow('a', 6) +
            "\\cell\\pard\\intbl" + Direction + "\\fs96 WMW\\cell\\pard\\intbl\\fs20 " + Flow('c', 6) + "\\cell\\row";
  TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par " + Rows + "\\pard z2\\par}");
  const TRect Page{0, 0, 5000, 3000};
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  const std::u16string Text = E.Text();
  size_t Wide = 0, Clipped = 0;
  for (const layoutcheck::TPage& P : Laid.Pages) {
    for (const layoutcheck::TDrawnChar& C : P.Chars) {
      const char16_t Ch = Text[static_cast<size_t>(C.Position)];
      if (Ch != u'W' && Ch != u'M') continue;
      ++Wide;
      // The middle cell's text: its edges the gap left of those given, less the gap each side.
      EXPECT_GE(C.Left, 1000 - 0.5) << C.Position;
      EXPECT_LE(C.Right, 1260 + 0.5) << C.Position;
      EXPECT_GT(C.Right - C.Left, 200) << C.Position;
    }
    for (const std::string& Call : PageCalls(E, Page, P)) Clipped += Call.starts_with("IntersectClipRect(");
  }
  EXPECT_EQ(Wide, 6u);
  EXPECT_GE(Clipped, 6u);
}

// Letters cut at their cells' sides are drawn each in its own colour and font, whatever the cells
// before them were drawn in, and a metafile of such cells in one format makes its font once, not
// again after each cell's clip is undone (a table of narrow cells made a font record for each).
TEST(RichTextRowsTest, LettersCutAtTheirCellsKeepTheirFormatsAndAMetafileMakesTheirFontOnce) {
  REQUIRE_METRIC_FONTS();
  // What each text drawn was drawn in.
  struct TTextsDC : TCallLogDC {
    using TCallLogDC::TCallLogDC;
    std::vector<std::tuple<std::u16string, int, TColorRef>> Texts;
    void ExtTextOut(int X, int Y, uint32_t Options, const TRect* R, const std::u16string& Text,
                    const int* Dx) override {
      Texts.emplace_back(Text, State().Font.Weight, State().TextColor);
      TCallLogDC::ExtTextOut(X, Y, Options, R, Text, Dx);
    }
  };
  const std::string Head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                           "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\\f0\\fs96 ";
  // Rows of cells narrower than a letter: mixed, a cell of a blue W and a bold M (each a line of its
  // own), then one of a bold red W; or all alike.
  auto Table = [&](bool Mixed) {
    std::string Row = "\\trowd\\trgaph20";
    for (int C = 1; C <= 8; ++C) Row += "\\cellx" + std::to_string(C * 300);
    Row += "\\pard\\intbl";
    for (int C = 0; C < 8; ++C) Row += !Mixed ? " W\\cell" : C % 2 ? " {\\cf1\\b W}\\cell" : " {\\cf2 W{\\b M}}\\cell";
    return Loaded(Head + Row + "\\row" + Row + "\\row" + Row + "\\row\\pard z\\par}");
  };
  auto Draw = [](TRichEdit& E, TDeviceContext& Dc) {
    TRichFormatRange R;
    R.Dc = &Dc;
    R.Rc = R.RcPage = TRect{0, 0, 9000, 13000};
    R.First = 0;
    R.Last = E.Length() - 1;
    ASSERT_EQ(E.FormatRange(R, true), E.Length());
  };
  TRichEdit Mixed = Table(true);
  TTextsDC Dc(1440);
  Draw(Mixed, Dc);
  const TColorRef Red = 0x0000C8, Blue = 0xC80000;
  std::vector<std::tuple<std::u16string, int, TColorRef>> Want;
  for (int Row = 0; Row < 3; ++Row)
    for (int C = 0; C < 8; ++C)
      if (C % 2) Want.emplace_back(u"W", 700, Red);
      else Want.emplace_back(u"W", 400, Blue), Want.emplace_back(u"M", 700, Blue);
  Want.emplace_back(u"z", 400, 0);
  // In the order drawn: a row's first lines before its second ones.
  std::sort(Dc.Texts.begin(), Dc.Texts.end());
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Dc.Texts, Want);
  EXPECT_EQ(Dc.Calls("IntersectClipRect(").size(), Want.size() - 1);  // each letter cut

  TRichEdit Alike = Table(false);
  TEmfRecorderDC Emf(TRect{}, 1440);
  Draw(Alike, Emf);
  const std::vector<uint8_t> Bytes = Emf.Finish();
  size_t Fonts = 0, Clips = 0;
  for (const TEmfRecordRef& Record : ParseEnhMetaFile(Bytes.data(), Bytes.size())) {
    Fonts += Record.Type == static_cast<uint32_t>(TEmr::ExtCreateFontIndirectW);
    Clips += Record.Type == static_cast<uint32_t>(TEmr::IntersectClipRect);
  }
  EXPECT_EQ(Clips, 24u);
  EXPECT_LE(Fonts, 2u);  // the letters' font, and the last paragraph's if it is made again
}

// A cell's text goes beside the shapes anchored in the cell, as outside tables: a text box or a
// picture the text goes around on both sides (the wider one taken), a box in a nested cell and one
// in a right-to-left cell (its text at its left), and above and below one; what follows the cell's
// paragraph (the table, the nested table) below the shapes. Where LibreOffice draws w1 and the word
// after, within 45 twips (a picture's as it draws a box's: LibreOffice keeps a picture's text below
// it in a cell).
TEST(RichTextRowsTest, CellTextGoesBesideTheShapesAnchoredInTheCell) {
  REQUIRE_METRIC_FONTS();
  auto Shape = [](int W, int H, const std::string& Wrap, bool Picture) {
    return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright" + std::to_string(W) + "\\shpbottom" + std::to_string(H) +
           "\\shpbypara\\shpbxcolumn" + Wrap +
           "{\\sp{\\sn dxWrapDistLeft}{\\sv 114300}}{\\sp{\\sn dxWrapDistRight}{\\sv 114300}}"
           "{\\sp{\\sn dyWrapDistBottom}{\\sv 0}}" +
           (Picture ? "{\\sp{\\sn pib}{\\sv " + TallPicture(W, H) + "}}}}"
                    : "{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard boxed\\par}}}");
  };
  const std::string Row = "\\trowd\\trgaph108\\trleft0";
  const std::string Cells = "\\cellx4000\\cellx6000\\pard\\intbl";
  const std::string End = Flow('w', 40) + "\\cell b\\cell\\row\\pard\\ltrpar after\\par}";
  const std::string Beside = "\\shpwr2\\shpwrk0";
  struct TCase {
    const char* Name;
    std::string Body;
    double X, Y, AfterY;  // w1's left and top, and the top of the word after
  } Cases[] = {
      {"box", Row + "\\ltrrow" + Cells + " " + Shape(1500, 1000, Beside, false) + End, 2682, 978, 2794},
      {"picture", Row + "\\ltrrow" + Cells + " " + Shape(1500, 1000, Beside, true) + End, 2682, 978, 2794},
      {"above and below", Row + "\\ltrrow" + Cells + " " + Shape(1500, 1000, "\\shpwr1", false) + End, 1002, 1978, 3112},
      {"right to left", Row + "\\rtlrow" + Cells + "\\rtlpar " + Shape(1500, 1000, Beside, false) + End, 2998, 978, 2850},
      {"nested", Row + "\\ltrrow\\cellx6000\\pard\\intbl outer\\par\\itap2 " + Shape(1200, 800, Beside, false) +
                     Flow('w', 40) + "\\nestcell{\\*\\nesttableprops" + Row + "\\cellx4500\\nestrow}{\\nonesttables\\par}"
                     "\\pard\\intbl after\\cell\\row\\pard x\\par}",
       2490, 1204, 2566},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 " + C.Body);
    const std::u16string Text = E.Text();
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{1000, 1000, 7000, 7000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_EQ(Laid.Pages.size(), 1u);
    auto Where = [&](std::u16string_view Word) {
      const int At = static_cast<int>(Text.find(Word));
      for (const layoutcheck::TDrawnChar& D : Laid.Pages[0].Chars)
        if (D.Position == At) return std::pair(D.Left, D.Top);
      return std::pair(-HUGE_VAL, -HUGE_VAL);
    };
    const auto [X, Y] = Where(u"w1 ");
    EXPECT_NEAR(X, C.X, 45);
    EXPECT_NEAR(Y, C.Y, 45);
    EXPECT_NEAR(Where(u"after").second, C.AfterY, 45);
  }
}

namespace {
// A long table whose cells merge down over runs of rows (some over every row, as one band), with
// text of their own beside the merges, shaded and bordered cells, rows of a least or fixed height,
// and words numbered in the text's order: one band of many rows, split into many pages.
std::string LongMergedTable(uint32_t Seed) {
  std::mt19937 Random(Seed);
  auto Next = [&](int Below) { return static_cast<int>(Random() % static_cast<uint32_t>(Below)); };
  const int Columns = 2 + Next(5), Rows = 40 + Next(100);
  const bool Whole = Next(4) == 0;  // every cell merged over every row
  std::string Rtf = std::string(RowsHead) + "{\\colortbl ;\\red220\\green220\\blue250;\\red250\\green230\\blue200;}";
  std::vector<bool> Merging(static_cast<size_t>(Columns));
  int Word = 0;
  for (int R = 0; R < Rows; ++R) {
    Rtf += "\\trowd\\trgaph60";
    if (const int H = Next(20); H == 0) Rtf += "\\trrh" + std::to_string(200 + Next(700));
    else if (H == 1) Rtf += "\\trrh-" + std::to_string(300 + Next(500));
    std::vector<bool> Continued(static_cast<size_t>(Columns));
    for (int C = 0; C < Columns; ++C) {
      const size_t K = static_cast<size_t>(C);
      const bool Last = R + 1 == Rows;
      Continued[K] = Merging[K] && (Whole || Next(8) != 0);
      if (Continued[K]) Rtf += "\\clvmrg";
      Merging[K] = !Last && (Whole || Continued[K] || Next(3) == 0);
      if (Merging[K] && !Continued[K]) Rtf += "\\clvmgf";
      if (Next(3) == 0) Rtf += "\\clcbpat" + std::to_string(1 + Next(2)) + "\\clshdng10000";
      if (Next(2) == 0) Rtf += "\\clbrdrt\\brdrs\\brdrw" + std::to_string(10 + Next(40)) + "\\clbrdrb\\brdrs";
      Rtf += "\\cellx" + std::to_string((C + 1) * 8000 / Columns);
    }
    Rtf += "\\pard\\intbl";
    for (int C = 0; C < Columns; ++C) {
      const int Words = Continued[static_cast<size_t>(C)] && Next(2) == 0 ? 0 : Next(5);
      for (int W = 0; W < Words; ++W) Rtf += " w" + std::to_string(++Word) + (Next(3) == 0 ? "\\line" : "");
      Rtf += "\\cell";
    }
    Rtf += "\\row\n";
  }
  return Rtf + "\\pard w" + std::to_string(++Word) + "\\par}";
}
}  // namespace

// A page drawn alone (the layouts dropped, as a preview draws the page the user jumps to) lays out
// only the rows near it, resuming the band where the measuring pass left a point to resume from: it
// is drawn call for call as it is in sequence, whatever the order the pages are drawn in. Long
// generated tables, their seeds kept here.
TEST(RichTextRowsTest, APageDrawnAloneIsDrawnAsInSequence) {
  REQUIRE_METRIC_FONTS();
  for (uint32_t Seed = 1; Seed <= 40; ++Seed) {
    TRichEdit E = Loaded(LongMergedTable(Seed));
    const TRect Page{0, 0, 8400, 1500 + static_cast<int>(Seed % 7) * 500};
    const std::vector<std::string> Faults = layoutcheck::PagesAloneDiffer(E.Document(), Page, Seed);
    EXPECT_TRUE(Faults.empty()) << "seed " << Seed << ": " << (Faults.empty() ? "" : Faults.front());
  }
}

// A letter wider than its text box's room (a box narrower than its padding and the letter) is cut at
// the box's sides, not drawn over the text beside it: in a nested cell, the next cell's words at the
// box's right, and outside tables, words on both sides.
TEST(RichTextRowsTest, ALetterWiderThanItsTextBoxIsCutAtTheBoxsSides) {
  REQUIRE_METRIC_FONTS();
  const std::string Box = "{\\shp{\\*\\shpinst\\shpleft800\\shptop0\\shpright1120\\shpbottom660\\shpbypara\\shpbxcolumn"
                          "\\shpwr2\\shpwrk0{\\sp{\\sn fFilled}{\\sv 1}}{\\shptxt\\pard\\fs30 page\\par}}}";
  struct TCase {
    const char* Name;
    std::string Body;
  } Cases[] = {
      {"nested cell", "\\trowd\\trgaph60\\cellx3000\\pard\\intbl\\itap2\\fs30 m1 " + Box + "\\nestcell\\fs16 " +
                          Flow('n', 20) + "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph0\\cellx531\\cellx1062\\nestrow}"
                          "{\\nonesttables\\par}\\pard\\intbl after\\cell\\row\\pard x\\par}"},
      {"paragraph", "\\pard " + Box + Flow('w', 60) + "\\par}"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + C.Body);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 2400, 3000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    const std::u16string Text = E.Text();
    const int Page = static_cast<int>(Text.find(u"page"));
    size_t Told = 0;
    for (const layoutcheck::TPage& P : Laid.Pages)
      for (const TRichDrawnShape& S : P.Shapes) {
        if (!S.TextBox) continue;
        for (const layoutcheck::TDrawnChar& D : P.Chars) {
          if (D.Position < Page || D.Position >= Page + 4) continue;
          ++Told;
          EXPECT_GE(D.Left, S.Left - 0.5) << D.Position;
          EXPECT_LE(D.Right, S.Right + 0.5) << D.Position;
        }
      }
    EXPECT_GT(Told, 0u);
  }
}

// A row whose cell's first line stands below a shape anchored in it (the text above and below it)
// goes whole to the next page when the page has room for the shape but not the line: the shape is
// not left alone at the page's bottom, drawn again with its row on the next page when the page is
// drawn to the text's end. Pages of several heights, so that one ends between the shape and the line.
TEST(RichTextRowsTest, ARowDoesNotLeaveItsShapeAloneOnThePageBefore) {
  REQUIRE_METRIC_FONTS();
  const std::string Shape = "{\\shp{\\*\\shpinst\\shpleft250\\shptop0\\shpright590\\shpbottom420\\shpbypara\\shpbxcolumn"
                            "\\shpwr1{\\sp{\\sn pib}{\\sv " + TallPicture(340, 420) + "}}}}";
  TRichEdit E = Loaded(std::string(RowsHead) + "\\pard " + Flow('a', 7, 1, "\\line ") + "\\par\\trowd\\trgaph60\\cellx2400"
                       "\\pard\\intbl b1 b2\\cell\\row\\trowd\\trgaph60\\cellx2400\\pard\\intbl c1 " + Shape +
                       "\\cell\\row\\pard z\\par}");
  for (int Bottom = 1200; Bottom <= 2400; Bottom += 30) {
    SCOPED_TRACE(Bottom);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 2600, Bottom});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  }
}

// A picture in a cell whose paragraph's first line stands below it goes over pages with that line,
// at a page's top too, where the two take more than the page (beside a merge's lines, as tall as the
// page, the row cannot move whole): the page grows to hold them, as for any first thing taller than
// it (the picture stood on one page, its line "c1" on the next). LibreOffice 7.4 draws "c1" below the
// picture on the same page (2400 x 1200: at 998 twips, past the page's bottom).
TEST(RichTextRowsTest, APictureInACellGoesOverPagesWithItsAnchorsLine) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\trgaph108\\clvmgf\\cellx1200\\cellx2400\\pard\\intbl " +
                       Flow('a', 6, 1, "\\line ") + "\\cell b1\\cell\\row\\trowd\\trgaph108\\clvmrg\\cellx1200\\cellx2400"
                       "\\pard\\intbl\\cell {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright600\\shpbottom1000\\shpbypara"
                       "\\shpbxcolumn\\shpwr2{\\sp{\\sn pib}{\\sv " + TallPicture(600, 1000) + "}}}}c1\\cell\\row\\pard z\\par}");
  const int C1 = static_cast<int>(E.Document().Text().find(u"c1"));
  for (const int Bottom : {1100, 1200, 1300}) {
    SCOPED_TRACE(Bottom);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 2400, Bottom});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    for (const layoutcheck::TPage& P : Laid.Pages)
      if (!P.Shapes.empty())
        EXPECT_TRUE(std::any_of(P.Chars.begin(), P.Chars.end(), [&](const auto& C) { return C.Position == C1; }));
  }
}

// Bands of rows over pages whose cells' lines come in another order than their keys: a merged cell's
// lines far below the text of the rows after its first, a later cell's lines higher than the end of
// a cell before it in the text, a shape in a cell's text between two of its lines, cells nested side
// by side.
namespace {
struct TBandCase {
  const char* Name;
  std::string Body;
};
std::vector<TBandCase> BandsOverPages() {
  const std::string Row = "\\trowd\\trgaph108";
  const std::string Shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright900\\shpbottom500\\shpbypara\\shpbxcolumn"
                            "\\shpwr3{\\sp{\\sn pib}{\\sv " + TallPicture(900, 500) + "}}}}";
  const std::string Around = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2800\\shpbottom900\\shpbypara\\shpbxcolumn"
                             "\\shpwr2\\shpwrk0{\\sp{\\sn pib}{\\sv " + TallPicture(2800, 900) + "}}}}";
  const std::string Nested = "{\\*\\nesttableprops\\trowd\\trgaph60\\cellx1500\\cellx3000\\nestrow}{\\nonesttables\\par}";
  return {
      {"a merged cell of many lines beside a tall picture in the row below",
       Row + "\\clvmgf\\cellx4000\\cellx8000\\pard\\intbl " + Flow('a', 30, 1, "\\line ") + "\\cell b1\\cell\\row" + Row +
           "\\clvmrg\\cellx4000\\cellx8000\\pard\\intbl\\cell " + TallPicture(1200, 1300) + "\\cell\\row"},
      {"a merged cell of many lines beside rows of a few lines each",
       Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 40, 1, "\\line ") + "\\cell " + Flow('b', 3, 1, "\\line ") +
           "\\cell\\row" + Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell " + Flow('c', 5, 1, "\\line ") +
           "\\cell\\row" + Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell " + Flow('d', 4, 1, "\\line ") + "\\cell\\row"},
      {"a long cell of small lines beside one of large lines",
       Row + "\\cellx3000\\cellx6000\\pard\\intbl\\fs14 " + Flow('a', 50, 1, "\\line ") + "\\cell\\fs40 " +
           Flow('b', 12, 1, "\\line ") + "\\cell\\row"},
      {"a long cell of small lines beside one of large lines, below a header row repeated on each page",
       Row + "\\trhdr\\cellx3000\\cellx6000\\pard\\intbl h1\\line h2\\cell h3\\cell\\row" + Row +
           "\\cellx3000\\cellx6000\\pard\\intbl\\fs14 " + Flow('a', 70, 1, "\\line ") + "\\cell\\fs40 " +
           Flow('b', 14, 1, "\\line ") + "\\cell\\row"},
      {"a row of a least height whose first cell goes on a merged cell's text, beside cells of its own",
       Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 14, 1, "\\line ") + "\\cell b1\\cell\\row" + Row +
           "\\trrh2600\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('e', 3, 1, "\\line ") + "\\cell " +
           Flow('f', 6, 1, "\\line ") + "\\cell\\row"},
      {"a merge into a row of a least height taller than the room left, the row's text on it running past the page",
       Row + "\\trrh309\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 3, 1, "\\line ") + "\\cell b1\\cell\\row" + Row +
           "\\trrh1907\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('c', 6, 1, "\\line ") + TallPicture(1200, 1300) +
           "\\cell d1\\cell\\row"},
      {"a merge beside a row of a fixed height whose own text on it has no room in the row",
       Row + "\\trrh925\\clvmgf\\cellx3000\\pard\\intbl " + Flow('a', 16, 1, "\\line ") + "\\cell\\row" + Row +
           "\\trrh-1833\\clvmrg\\cellx3000\\pard\\intbl b1\\line b2\\cell\\row" + Row +
           "\\clvmrg\\cellx3000\\pard\\intbl c1\\line c2\\cell\\row"},
      {"a cell merged down over a row of nothing else, its text taller than the page",
       Row + "\\clvmgf\\cellx3000\\pard\\intbl " + Flow('a', 30, 1, "\\line ") + "\\cell\\row" + Row +
           "\\clvmrg\\cellx3000\\pard\\intbl\\cell\\row"},
      {"a shape in a cell's text between two of its lines",
       Row + "\\cellx3000\\cellx6000\\pard\\intbl " + Flow('b', 2, 1, "\\line ") + "\\cell " + Flow('a', 6, 1, "\\line ") +
           Shape + "\\line " + Flow('a', 20, 7, "\\line ") + "\\cell\\row"},
      {"a row whose cell's first line goes below a shape that leaves it no room beside it",
       Row + "\\cellx3000\\cellx6000\\pard\\intbl\\cell " + Around + Flow('a', 12, 1, "\\line ") + "\\cell\\row" + Row +
           "\\cellx3000\\cellx6000\\pard\\intbl b1\\cell " + Around + Flow('c', 12, 1, "\\line ") + "\\cell\\row"},
      {"cells nested side by side beside a long cell",
       Row + "\\cellx3200\\cellx6400\\pard\\intbl\\itap1 " + Flow('a', 2) + "\\par\\pard\\intbl\\itap2 " +
           Flow('n', 20, 1, "\\line ") + "\\nestcell " + Flow('m', 8, 1, "\\line ") + "\\nestcell" + Nested +
           "\\pard\\intbl\\itap1 " + Flow('x', 6, 1, "\\line ") + "\\cell " + Flow('b', 40, 1, "\\line ") + "\\cell\\row"},
  };
}
}  // namespace

namespace {
// Each case between two paragraphs over pages of each height: no page ends early or is made taller
// than asked, each page drawn to the character measured last draws what it measured, and measured
// and drawn alone (the layouts dropped, in a shuffled order) ends and draws as in sequence.
void CheckOverPages(const std::vector<TBandCase>& Cases, const std::vector<int>& Bottoms) {
  for (const TBandCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par " + C.Body + "\\pard z2\\par}");
    for (const int Bottom : Bottoms) {
      SCOPED_TRACE(Bottom);
      const TRect Page{0, 0, 9000, Bottom};
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      EXPECT_EQ(layoutcheck::PagesAloneDiffer(E.Document(), Page, static_cast<uint32_t>(Bottom)), std::vector<std::string>{});
      std::vector<size_t> Order(Laid.Pages.size());
      for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
      std::shuffle(Order.begin(), Order.end(), std::mt19937(static_cast<uint32_t>(Bottom)));
      for (const size_t I : Order) {
        const layoutcheck::TPage& P = Laid.Pages[I];
        E.Document().ClearFormatCache();
        TCallLogDC Dc(600);
        TRichFormatRange R;
        R.Dc = &Dc;
        R.Rc = R.RcPage = P.Rc;
        R.First = P.First;
        R.Last = E.Length() - 1;
        EXPECT_EQ(E.Document().FormatRange(R, false), P.Next) << "page " << I + 1 << " measured alone";
      }
    }
  }
}
}  // namespace

// A page ends inside a band of rows wherever its lines stop fitting, each cell going on in the next
// from its own first line left, whatever the order of the cells' lines in the text: a merged cell's
// lines far below the text of the rows after its first, a later cell's lines higher than the end of
// a cell before it in the text, a shape in a cell's text between two of its lines, cells nested
// side by side. Each over pages of many heights.
TEST(RichTextRowsTest, APageEndsInsideABandWhereItsLinesStopFitting) {
  REQUIRE_METRIC_FONTS();
  std::vector<int> Bottoms;
  for (int Bottom = 1400; Bottom <= 3800; Bottom += 97) Bottoms.push_back(Bottom);
  CheckOverPages(BandsOverPages(), Bottoms);
}

namespace {
// Rows taller than many pages: a page drawn alone starts laying its cells out from a point inside the
// row near it. Words that number their order, in paragraphs, line breaks and sizes that differ from
// cell to cell, so that the cells' lines stand at keys of their own.
std::vector<TBandCase> LongRows() {
  const std::string Row = "\\trowd\\trgaph60";
  std::string Paragraphs, Long;
  for (int P = 0; P < 24; ++P)
    Paragraphs += Flow('p', 5 + P % 7, P * 20) + (P % 3 ? "\\par " : "\\line ") + (P % 5 ? "" : "\\fs14 ") +
                  (P % 5 == 4 ? "\\fs28 " : "");
  for (int W = 0; W < 60; ++W) Long += "L" + std::string(static_cast<size_t>(10 + W % 25), static_cast<char>('a' + W % 26)) + " ";
  return {
      {"one cell of words in one paragraph", Row + "\\cellx2800\\pard\\intbl " + Flow('a', 700) + "\\cell\\row"},
      {"a cell of paragraphs, line breaks and sizes beside a cell of larger letters, and one merged across",
       Row + "\\cellx3000\\clmgf\\cellx4500\\clmrg\\cellx6000\\cellx8000\\pard\\intbl " + Paragraphs +
           "\\cell\\fs36 " + Flow('b', 90) + "\\cell\\fs20 " + Flow('c', 40) + "\\cell " + Flow('d', 3) +
           "\\cell\\row"},
      {"words longer than their line, cut inside, right to left in a cell beside",
       Row + "\\cellx1300\\cellx4000\\pard\\intbl " + Long + "\\cell\\rtlpar " + Flow('r', 150) + "\\cell\\row"},
      {"short rows around the long one",
       Row + "\\cellx3000\\cellx6000\\pard\\intbl s1\\cell s2\\cell\\row" + Row +
           "\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 300) + "\\cell " + Paragraphs + "\\cell\\row" + Row +
           "\\cellx3000\\cellx6000\\pard\\intbl t1\\cell t2\\cell\\row"},
      {"words in the one cell of a row nested in a cell",
       Row + "\\cellx3000\\pard\\intbl\\itap2 " + Flow('n', 300) +
           "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\cellx2800\\nestrow}{\\nonesttables\\par}"
           "\\pard\\intbl\\cell\\row"},
  };
}
}  // namespace

// The pages of a row taller than many pages, over pages of a few heights.
TEST(RichTextRowsTest, PagesInsideALongRowMeasuredAndDrawnAloneAreAsInSequence) {
  REQUIRE_METRIC_FONTS();
  CheckOverPages(LongRows(), {700, 1300, 2900, 5100});
}

// A merged cell of 30 lines beside a picture 4,300 twips tall in the row below: the first page holds
// the first line of each cell of the first row, the picture goes to the next page with the merge's
// lines beside it, and the rest to a third, as word processors split the merge.
TEST(RichTextRowsTest, AMergedCellGoesOnBesideAPictureOnTheNextPage) {
  REQUIRE_METRIC_FONTS();
  const std::string Row = "\\trowd\\trgaph108";
  TRichEdit E = Loaded(std::string(RowsHead) + Row + "\\clvmgf\\cellx4000\\cellx8000\\pard\\intbl " +
                       Flow('a', 30, 1, "\\line ") + "\\cell b1\\cell\\row" + Row + "\\clvmrg\\cellx4000\\cellx8000\\pard\\intbl\\cell " +
                       TallPicture(1200, 4300) + "\\cell\\row\\pard z\\par}");
  const TRect Page{0, 0, 9360, 4560};
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  ASSERT_EQ(Laid.Pages.size(), 3u);
  for (const layoutcheck::TPage& P : Laid.Pages) EXPECT_EQ(P.Rc.Bottom, Page.Bottom);
  const std::u16string Text = E.Text();
  auto PageOf = [&](const std::u16string& What) {
    const int At = static_cast<int>(Text.find(What));
    for (size_t P = 0; P < Laid.Pages.size(); ++P)
      for (const layoutcheck::TDrawnChar& Ch : Laid.Pages[P].Chars)
        if (Ch.Position == At) return static_cast<int>(P) + 1;
    return 0;
  };
  EXPECT_EQ(PageOf(u"a1"), 1);
  EXPECT_EQ(PageOf(u"b1"), 1);
  EXPECT_EQ(PageOf(u"a2"), 2);
  EXPECT_EQ(PageOf(u"a20"), 2);
  EXPECT_EQ(PageOf(u"\uFFFC"), 2);
  EXPECT_EQ(PageOf(u"a22"), 3);
  EXPECT_EQ(PageOf(u"a30"), 3);
}

// A row of a fixed height draws its lines down to its bottom, into its cells' border and padding, as
// LibreOffice draws them: the row below, of a cell with no border above beside one with one, does not
// move up into it to share the border, so its first line lies under none. A table's rows and a nested
// table's, the height set so that the third line ends inside the border.
TEST(RichTextRowsTest, TheRowBelowARowOfAFixedHeightLiesUnderNoneOfItsLines) {
  REQUIRE_METRIC_FONTS();
  auto Rows = [](const std::string& Height, bool Nested) {
    const std::string Cell = Nested ? "\\nestcell " : "\\cell ";
    const std::string End = Nested ? "\\nestcell{\\*\\nesttableprops" : "\\cell";
    const std::string Below = "\\trowd\\trgaph60\\cellx2000\\clbrdrt\\brdrs\\brdrw10\\cellx4000";
    std::string Above = "\\trowd\\trgaph60" + Height + "\\clbrdrb\\brdrs\\brdrw10\\cellx2000\\clbrdrb\\brdrs\\brdrw10\\cellx4000";
    std::string Body = "\\pard\\intbl" + std::string(Nested ? "\\itap2 " : " ") + Flow('a', 4, 1, "\\line ") + Cell + "c1" +
                       (Nested ? End + Above + "\\nestrow}{\\nonesttables\\par}" : "\\cell" + Above + "\\row") +
                       "\\pard\\intbl" + (Nested ? "\\itap2 " : " ") + "b1" + Cell + "d1" +
                       (Nested ? End + Below + "\\nestrow}{\\nonesttables\\par}" : "\\cell" + Below + "\\row");
    if (Nested) Body = "\\trowd\\trgaph60\\cellx6000" + Body + "\\pard\\intbl\\itap1 o1\\cell\\row";
    return Loaded(std::string(RowsHead) + Body + "\\pard z\\par}");
  };
  for (const bool Nested : {false, true}) {
    SCOPED_TRACE(Nested ? "nested" : "a table's");
    const TRect Page{0, 0, 7000, 4000};
    // Where the lines stand in a row of no height of its own.
    TRichEdit Free = Rows("", Nested);
    const std::u16string Text = Free.Text();
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(Free.Document(), Page);
    auto Box = [&](const layoutcheck::TLaidOut& L, const char* Word) -> const layoutcheck::TDrawnChar* {
      for (const layoutcheck::TDrawnChar& C : L.Pages.front().Chars)
        if (C.Position == static_cast<int>(Text.find(U16(Word)))) return &C;
      return nullptr;
    };
    ASSERT_TRUE(Box(Laid, "a1") && Box(Laid, "a3"));
    const int Height = static_cast<int>(Box(Laid, "a3")->Bottom - Box(Laid, "a1")->Top) + 5;
    TRichEdit Fixed = Rows("\\trrh-" + std::to_string(Height), Nested);
    const layoutcheck::TLaidOut Clipped = layoutcheck::LayOutPages(Fixed.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(Fixed.Document(), Clipped), std::vector<std::string>{});
    EXPECT_TRUE(Box(Clipped, "a3")) << "into the border";
    EXPECT_FALSE(Box(Clipped, "a4"));
  }
}

// A row whose empty first cell has space before it: the cell draws nothing, but its line and that
// space take their room, so where they do not fit below the row above, the row goes whole to the
// next page (as LibreOffice moves it) though the other cell's first line would fit; where they fit,
// it stays. The checker counts that room too, at every page height around the end.
TEST(RichTextRowsTest, AnEmptyCellsSpaceBeforeTakesItsRoomWhereTheRowStartsAPage) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl " +
                       Flow('a', 10, 1, "\\line ") + "a11\\cell b1\\cell\\row\\trowd\\trgaph108\\cellx2000\\cellx4000"
                       "\\pard\\intbl\\sb240\\sl360\\fs30\\cell\\pard\\intbl\\fs20 c1 c2\\cell\\row\\pard z\\par}");
  const int Row = E.Document().ParagraphStart(1);
  int Moved = 0, Stayed = 0;
  for (int Bottom = 2460; Bottom <= 3100; Bottom += 37) {
    SCOPED_TRACE(Bottom);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 5000, Bottom});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_GE(Laid.Pages.size(), 2u);
    if (Laid.Pages[0].Next > Row) {
      ++Stayed;
      continue;
    }
    ++Moved;
    EXPECT_EQ(Laid.Pages[1].First, Row) << "the row goes whole";
    EXPECT_GE(Laid.Pages[1].UsedBottom, 240 + 360) << "the empty cell's space and line";
  }
  EXPECT_TRUE(Moved > 0 && Stayed > 0) << Moved << " moved, " << Stayed << " stayed";
}

// A short row of text after a tall one, above a text box anchored lower in its paragraph that the text
// goes around: the short row does not reach the box, so it takes the whole width (as LibreOffice lays
// it out); the row after it, which does, goes beside the box. In a cell and in a paragraph alike.
TEST(RichTextRowsTest, AShortRowAfterATallOneIsNotNarrowedByAShapeBelowIt) {
  REQUIRE_METRIC_FONTS();
  const std::string Box = "{\\shp{\\*\\shpinst\\shpleft1500\\shptop1000\\shpright3000\\shpbottom1800\\shpbypara\\shpbxcolumn"
                          "\\shpwr2\\shpwrk0{\\sp{\\sn dyWrapDistTop}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 1}}"
                          "{\\shptxt\\pard boxed\\par}}}{\\fs60 BIG} " + Flow('w', 40);
  const struct {
    const char* Name;
    std::string Body;
  } Cases[] = {
      {"cell", "\\trowd\\trgaph0\\cellx3000\\cellx6000\\pard\\intbl " + Box + "\\cell b\\cell\\row\\pard after\\par}"},
      {"paragraph", "\\pard\\ri3000 " + Box + "\\par\\pard after\\par}"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + C.Body);
    const std::u16string Text = E.Text();
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 6000, 8000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_EQ(Laid.Pages.size(), 1u);
    auto Where = [&](const char* Word) {
      const int At = static_cast<int>(Text.find(U16(std::string(Word) + " ")));
      for (const layoutcheck::TDrawnChar& D : Laid.Pages[0].Chars)
        if (D.Position == At) return std::pair(D.Left, D.Top);
      return std::pair(-HUGE_VAL, -HUGE_VAL);
    };
    // The second row: w7 to w14, across the box's side; the third beside the box: w15 to w17.
    EXPECT_EQ(Where("w14").second, Where("w7").second);
    EXPECT_GT(Where("w14").first, 1500);
    EXPECT_EQ(Where("w17").second, Where("w15").second);
    EXPECT_GT(Where("w18").second, Where("w15").second);
    EXPECT_EQ(Where("w18").first, Where("w15").first);
  }
}

// Pages asked for as callers other than a report's page loop ask: each drawn to a character before
// or after the one measured last (a selection's end inside the rows), from a position inside the
// rows, in heights that change from page to page. A page drawn further than measured ends where its
// rectangle does, in any cell (it drew the lines below the rectangle's bottom, which the next page
// drew again), and every character is drawn once over the pages in sequence.
TEST(RichTextRowsTest, PagesDrawnToOtherCharactersThanMeasuredEndWhereTheyFit) {
  REQUIRE_METRIC_FONTS();
  for (const TBandCase& C : BandsOverPages()) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par " + C.Body + "\\pard z2\\par}");
    const int Inside = static_cast<int>(E.Text().find(u"a1"));
    for (const int Past : {-3, 2, 5})
      for (const int From : {0, Inside + 1, Inside + 4}) {
        SCOPED_TRACE(std::to_string(Past) + " past, from " + std::to_string(From));
        layoutcheck::TPaging Paging;
        Paging.Heights = {1500, 2300, 1900};
        Paging.From = From;
        Paging.DrawnPast = {Past};
        const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 9000, 1500}, Paging);
        EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      }
  }
}

// A row of a fixed height taller than the page, its picture taller than the row: the lines the row
// has no room for draw nothing, so a page starting at them takes the row cut at its bottom rather
// than being made taller than asked.
// A row of a fixed height with a cell of its own that does not fit below the rows above moves whole
// to the next page, as LibreOffice moves it (it was drawn cut at the page's bottom, the rest of its
// height lost): alone, beside a merge from above that goes on in it, and beside a merge whose first
// line reaches into it (the page ends at the row's top; that line stays on it, below the row above,
// where LibreOffice moves it down with the row). Each other word's page and top as LibreOffice draws
// them, within 45 twips.
TEST(RichTextRowsTest, ARowOfAFixedHeightWithACellOfItsOwnMovesWhole) {
  REQUIRE_METRIC_FONTS();
  const std::string Merge = "\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl " + Flow('d', 9, 1, "\\line ");
  const std::string Fixed = "\\trowd\\trgaph108\\trrh-455\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl \\cell c1\\cell\\row";
  const std::string After = "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl e1\\cell f1\\cell\\row\\pard z2\\par}";
  struct TWord {
    std::u16string Word;
    int Page, Top;
  };
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::vector<TWord> Words;
  };
  const std::vector<TCase> Cases = {
      {"alone", "z1\\par z2\\par\\trowd\\trgaph108\\trrh-455\\cellx2000\\cellx4000\\pard\\intbl a1\\cell c1\\cell\\row\\pard z3\\par}",
       {{u"z2", 1, 228}, {u"a1", 2, 0}, {u"c1", 2, 0}, {u"z3", 2, 454}}},
      {"beside a merge going on in it", "z1\\par " + Merge + "\\cell b1\\cell\\row" + Fixed + After,
       {{u"d1", 1, 228}, {u"b1", 1, 228}, {u"d2", 2, 0}, {u"c1", 2, 0}, {u"d3", 2, 228}, {u"e1", 2, 454}, {u"z2", 3, 0}}},
      {"beside a merge's first line that reaches into it",
       "z1\\par\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl\\fs40 D1\\fs20\\line " + Flow('d', 8, 2, "\\line ") +
           "\\cell b1\\cell\\row" + Fixed + After,
       {{u"b1", 1, 228}, {u"c1", 2, 0}, {u"e1", 2, 454}, {u"z2", 3, 0}}},
  };
  const TRect Page{0, 0, 4320, 864};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + C.Rtf);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    const std::u16string Text = E.Text();
    for (const TWord& W : C.Words) {
      const int At = static_cast<int>(Text.find(W.Word));
      int On = 0;
      double Top = -1;
      for (size_t P = 0; P < Laid.Pages.size(); ++P)
        for (const layoutcheck::TDrawnChar& Ch : Laid.Pages[P].Chars)
          if (Ch.Position == At) On = static_cast<int>(P) + 1, Top = Ch.Top;
      const std::string Word(W.Word.begin(), W.Word.end());
      EXPECT_EQ(On, W.Page) << Word;
      EXPECT_NEAR(Top, W.Top, 45) << Word;
    }
  }
}

// A row the text ends inside (a document cut short: no cell mark after its last text), that text
// ending with a line break: the empty line after it holds no character of its own, and the page
// ends above it, the row's last line of text on it (the page ended a line early, no place to end
// being left for that line). Its text in the one cell defined and in a cell past the definitions.
TEST(RichTextRowsTest, APageEndsAboveTheEmptyLineAfterARowsLastLineBreak) {
  REQUIRE_METRIC_FONTS();
  // The page as tall as z1 and the lines of text (the cell past the definitions goes on the last
  // cell's last line), short of the empty line.
  const std::pair<const char*, int> Cases[] = {{"a1\\line a2\\line a3\\line b1\\line b2\\line b3\\line", 1600},
                                               {"a1\\line a2\\line a3\\cell b1\\line b2\\line b3\\line", 1400}};
  for (const auto& [Cells, Height] : Cases) {
    SCOPED_TRACE(Cells);
    TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par\\trowd\\trgaph108\\cellx2000\\pard\\intbl " + Cells + "}");
    const TRect Page{0, 0, 4320, Height};
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_FALSE(Laid.Pages.empty());
    const int Last = static_cast<int>(E.Text().find(u"b3"));
    EXPECT_GT(Laid.Pages[0].Next, Last);
  }
}

// A range that ends inside the first line of a row below another, whose border they share, holds
// nothing of that row: the used bottom stays at the bottom of the rows above (it was lifted by the
// shared border, above their last line), as where the range ends at their own end. Alone and below
// a merge into a row of a fixed height; the range from inside the rows too.
TEST(RichTextRowsTest, ARangeEndingInsideTheNextRowsFirstLineKeepsTheUsedBottom) {
  REQUIRE_METRIC_FONTS();
  const std::string Borders = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
  const std::string Next = "\\trowd\\trgaph108" + Borders + "\\cellx2000" + Borders +
                           "\\cellx4000\\pard\\intbl x1x2x3x4\\cell y1\\cell\\row\\pard z2\\par}";
  const std::string Merge = "\\trowd\\trgaph108" + Borders + "\\clvmgf\\cellx2000" + Borders +
                            "\\cellx4000\\pard\\intbl d1\\line d2\\cell b1\\cell\\row";
  const std::string Fixed = "\\trowd\\trgaph108\\trrh-455" + Borders + "\\clvmrg\\cellx2000" + Borders +
                            "\\cellx4000\\pard\\intbl \\cell c1\\cell\\row";
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::u16string From;
  };
  const std::vector<TCase> Cases = {
      {"plain rows", Merge.substr(0, Merge.find("\\clvmgf")) + Merge.substr(Merge.find("\\clvmgf") + 7) + Next, u"d1"},
      {"below a merge into a fixed row", Merge + Fixed + Next, u"d1"},
      {"from inside the fixed row", Merge + Fixed + Next, u"c1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + C.Rtf);
    const std::u16string Text = E.Text();
    auto UsedTo = [&](int Last) {
      TCallLogDC Dc(1440);
      TRichFormatRange R;
      R.Dc = &Dc;
      R.Rc = R.RcPage = TRect{0, 0, 4320, 20000};
      R.First = static_cast<int>(Text.find(C.From));
      R.Last = Last;
      int Used = -1;
      E.FormatRange(R, true, &Used);
      return Used;
    };
    const int RowEnd = static_cast<int>(Text.find(u"x1")) - 1;
    const int Whole = UsedTo(RowEnd);
    EXPECT_GT(Whole, 0);
    EXPECT_EQ(UsedTo(RowEnd + 3), Whole);
  }
}

TEST(RichTextRowsTest, ARowOfAFixedHeightTallerThanThePageIsCutNotGivenATallerPage) {
  REQUIRE_METRIC_FONTS();
  for (const int Picture : {3500, 6000}) {
    SCOPED_TRACE(Picture);
    TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\trgaph60\\trrh-3000\\cellx3000\\cellx6000\\pard\\intbl a1\\line " +
                         TallPicture(1000, Picture) + " b1\\cell c1\\cell\\row\\pard z1\\par}");
    const TRect Page{0, 0, 7000, 2500};
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(Laid.Faults, std::vector<std::string>{});
    for (const layoutcheck::TPage& P : Laid.Pages) EXPECT_EQ(P.Rc.Bottom - P.Rc.Top, 2500) << "page from " << P.First;
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  }
}

// A cell centred or at the bottom of a row of a fixed height taller than the page is aligned only
// where the row is whole on a page: its text stands at the row's top on the page the row starts,
// which is not made taller to align it (it was made four times as tall as asked).
TEST(RichTextRowsTest, ACellAlignedInARowOfAFixedHeightTallerThanThePageGetsNoTallerPage) {
  REQUIRE_METRIC_FONTS();
  for (const char* Align : {"\\clvertalc", "\\clvertalb"}) {
    SCOPED_TRACE(Align);
    TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par\\trowd\\trgaph108\\trrh-9000" + Align +
                         "\\cellx2000\\cellx4000\\pard\\intbl x1\\cell " + Flow('a', 12, 1, "\\line ") + "\\cell\\row\\pard z2\\par}");
    const TRect Page{0, 0, 4320, 2500};
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    for (const layoutcheck::TPage& P : Laid.Pages) EXPECT_EQ(P.Rc.Bottom - P.Rc.Top, 2500) << "page from " << P.First;
  }
}

// A row of a least height taller than the room left on the page moves to the next whole, but where
// its lines, or those of a cell merged down beside or into it, run past the page all the same, it
// goes on a line at a time from there, as LibreOffice breaks it: the page ends at its bottom, not
// above the row (the merge's first rows left alone on it).
TEST(RichTextRowsTest, ARowOfALeastHeightGoesOnALineAtATimeWhereItsLinesRunPastThePage) {
  REQUIRE_METRIC_FONTS();
  const std::string Row = "\\trowd\\trgaph120";
  struct TCase {
    const char* Name;
    std::string Rows;
    bool Splits;
  } Cases[] = {
      {"lines past the page", Row + "\\trrh3000\\cellx2600\\pard\\intbl " + Flow('a', 20, 1, "\\line ") + "\\cell\\row", true},
      {"lines inside the row's least height", Row + "\\trrh3000\\cellx2600\\pard\\intbl a1\\line a2\\cell\\row", false},
      {"a merge's lines past the page into the row",
       Row + "\\trrh309\\clvmgf\\cellx2600\\pard\\intbl " + Flow('a', 20, 1, "\\line ") + "\\cell\\row" + Row +
           "\\trrh1907\\clvmrg\\cellx2600\\pard\\intbl\\cell\\row",
       true},
      {"the row's own text on a merge from above, a picture taller than the room after it",
       Row + "\\trrh309\\clvmgf\\cellx2600\\pard\\intbl b1 b2\\cell\\row" + Row + "\\trrh1907\\clvmrg\\cellx2600\\pard\\intbl " +
           Flow('c', 5, 1, "\\line ") + TallPicture(1500, 2200) + "\\cell\\row",
       true},
  };
  const TRect Page{0, 0, 2100, 3900};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + Flow('f', 8, 1, "\\line ") + "\\par " + C.Rows + "\\pard z\\par}");
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_GE(Laid.Pages.size(), 2u);
    const int RowStart = static_cast<int>(E.Document().Paragraphs().front().Text.size()) + 1;
    if (C.Splits) {
      EXPECT_GT(Laid.Pages[0].Next, RowStart + 2);
      EXPECT_GT(Laid.Pages[0].UsedBottom, Page.Bottom - 400);
    } else {
      EXPECT_EQ(Laid.Pages[0].Next, RowStart);
    }
  }
}

// A row of a least height taller than the page, its first cell going on a merge from the row above
// with text of its own, moves whole to the next page and goes on from its top there a line at a
// time, as one whose least height its own place asks: that page is not made taller to hold it.
TEST(RichTextRowsTest, ARowTallerThanThePageGoingOnAMergeGetsNoTallerPage) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\cellx5600\\pard\\intbl one\\cell\\row\\trowd\\cellx5600"
                       "\\pard\\intbl two\\cell\\row\\trowd\\clvmgf\\cellx3100\\cellx6200\\pard\\intbl report wrapping"
                       " anchor picture text line\\cell\\cell\\row\\trowd\\trrh3658\\clvmrg\\cellx3100\\cellx6200"
                       "\\pard\\intbl table\\cell word\\cell\\row\\pard z\\par}");
  const TRect Page{0, 0, 3000, 2000};
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  for (const layoutcheck::TPage& P : Laid.Pages) EXPECT_EQ(P.Rc.Bottom - P.Rc.Top, 2000) << "page from " << P.First;
}

// A row whose least height does not fit below the row above, its only cell going on that row's merge
// with text of its own, moves whole to the next page; the row above, whose merge's space after its
// text reaches past the lower row's top (no place to end there), stays where it fits.
TEST(RichTextRowsTest, ARowGoingOnAMergeMovesWholeWithoutTheRowAbove) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "\\pard\\sa500 head\\par\\trowd\\trrh329\\clvmgf\\cellx4000\\pard\\intbl"
                       "\\sa180 two\\cell\\row\\trowd\\trrh1765\\clvmrg\\cellx4000\\pard\\intbl three\\cell\\row"
                       "\\pard z\\par}");
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 4000, 1800});
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  ASSERT_GE(Laid.Pages.size(), 2u);
  const std::u16string Text = E.Document().Text();
  EXPECT_EQ(Laid.Pages[1].First, static_cast<int>(Text.find(u"three"))) << "the row above on the first page";
}

// A row of a fixed height taller than a whole page, below other text, goes on from where it stands
// a line at a time (moved whole, it fits no better), the merge's lines beside it with it: LibreOffice
// 7.4 draws c1 and c2 on the first page below b1 (2100 x 2600: at 1958 and 2188 twips), a4 on.
TEST(RichTextRowsTest, AFixedRowTallerThanThePageStartsWhereItStands) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "\\pard\\sa1500 head\\par\\trowd\\clvmgf\\cellx1000\\cellx2000"
                       "\\pard\\intbl " + Flow('a', 16, 1, "\\line ") + "\\cell b1\\cell\\row\\trowd\\trrh-2759\\clvmrg"
                       "\\cellx1000\\cellx2000\\pard\\intbl\\cell c1\\line c2\\cell\\row\\pard z\\par}");
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 2100, 2600});
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  ASSERT_FALSE(Laid.Pages.empty());
  const int C2 = static_cast<int>(E.Document().Text().find(u"c2"));
  const auto& First = Laid.Pages.front().Chars;
  EXPECT_TRUE(std::any_of(First.begin(), First.end(), [&](const auto& C) { return C.Position == C2; }));
}

// A row of a fixed height taller than the page goes on over pages a line at a time, as LibreOffice
// splits it, whether the pages start at its top or inside it (a selection's position, pages of
// changing heights drawn past their measured ends): no page is made taller than asked.
TEST(RichTextRowsTest, ARowOfAFixedHeightTallerThanThePageGoesOnOverPages) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par\\trowd\\trgaph60\\trrh-20000\\cellx3000\\cellx6000\\pard\\intbl " +
                       Flow('a', 12, 1, "\\line ") + "\\cell c1\\cell\\row\\pard z2\\par}");
  const int Inside = static_cast<int>(E.Text().find(u"a3"));
  for (const int From : {0, Inside, Inside + 1})
    for (const int Past : {0, 3}) {
      SCOPED_TRACE(std::to_string(Past) + " past, from " + std::to_string(From));
      layoutcheck::TPaging Paging;
      Paging.Heights = {1500, 1100, 1900};
      Paging.From = From;
      Paging.DrawnPast = {Past, 0, -Past};
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 7000, 1500}, Paging);
      for (const layoutcheck::TPage& P : Laid.Pages) EXPECT_EQ(P.Rc.Bottom - P.Rc.Top, P.Asked) << "page from " << P.First;
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    }
}

// A merge whose lines a row of a fixed height below has no room for: a page asked from a position
// among those lines (they draw nothing) starts the rows after the band at its top, not above it.
TEST(RichTextRowsTest, APageFromTheLinesAFixedRowClipsStartsWhatFollowsAtItsTop) {
  REQUIRE_METRIC_FONTS();
  TRichEdit E = Loaded(std::string(RowsHead) + "z1\\par\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl " +
                       Flow('d', 9, 1, "\\line ") + "\\cell b1\\cell\\row\\trowd\\trgaph108\\trrh-455\\clvmrg\\cellx2000"
                       "\\cellx4000\\pard\\intbl\\cell c1\\cell\\row\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl e1\\cell "
                       "f1\\cell\\row\\pard z2\\par}");
  const int Clipped = static_cast<int>(E.Text().find(u"d6"));
  for (const int From : {Clipped, Clipped + 1}) {
    SCOPED_TRACE(From);
    layoutcheck::TPaging Paging;
    Paging.From = From;
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 5000, 1700}, Paging);
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  }
}

// A cell centred or at the bottom (\clvertalc, \clvertalb) beside a merge that goes on over pages:
// in a row whole on the page, aligned in it; in a row of a least height the page ends above the
// bottom of (the row split there), aligned in its part on the page; in a row the merge splits by
// its text alone, at the top of its part; as LibreOffice draws each.
TEST(RichTextRowsTest, AlignedCellsBesideAMergeOverPages) {
  REQUIRE_METRIC_FONTS();
  enum TWhere { Whole, LeastCut, TextSplit };
  for (const char* Align : {"\\clvertalc", "\\clvertalb"})
    for (const TWhere Where : {Whole, LeastCut, TextSplit}) {
      SCOPED_TRACE(std::string(Align) + " " + std::to_string(Where));
      const bool Centred = std::string(Align) == "\\clvertalc";
      const std::string Row = std::string("\\trowd\\trgaph60") + (Where == TextSplit ? "" : "\\trrh1200");
      // Ten lines above the table leave the row less room than its least height.
      TRichEdit E = Loaded(std::string(RowsHead) + (Where == LeastCut ? Flow('z', 10, 1, "\\line ") : "z1") + "\\par" + Row +
                           "\\clvmgf\\cellx2000" + Align + "\\cellx4000\\pard\\intbl " + Flow('a', 30, 1, "\\line ") +
                           "\\cell B1\\cell\\row\\trowd\\trgaph60\\clvmrg\\cellx2000" + Align +
                           "\\cellx4000\\pard\\intbl\\cell B2\\cell\\row\\pard y2\\par}");
      const std::u16string Text = E.Text();
      const TRect Page{0, 0, 5000, 3000};
      const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
      EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
      ASSERT_GE(Laid.Pages.size(), 2u);
      auto Drawn = [&](const char16_t* Word) {
        const int At = static_cast<int>(Text.find(Word));
        for (const layoutcheck::TDrawnChar& D : Laid.Pages[0].Chars)
          if (D.Position == At) return D;
        return layoutcheck::TDrawnChar{-1, 0, 0, 0, 0};
      };
      const layoutcheck::TDrawnChar A1 = Drawn(u"a1"), B1 = Drawn(u"B1");
      ASSERT_GE(B1.Position, 0);
      const double Line = A1.Bottom - A1.Top;
      if (Where == Whole) {
        EXPECT_NEAR(B1.Top - A1.Top, Centred ? (1200 - Line) / 2 : 1200 - Line, 1);
        EXPECT_NEAR(Drawn(u"B2").Top, A1.Top + 1200, 1);
      } else if (Where == LeastCut) {
        EXPECT_NEAR(B1.Top - A1.Top, Centred ? (Page.Bottom - A1.Top - Line) / 2 : Page.Bottom - A1.Top - Line, 1);
      } else {
        EXPECT_NEAR(B1.Top, A1.Top, 1);
        EXPECT_NEAR(Drawn(u"B2").Top, B1.Bottom, 1);
      }
    }
}

// A merge down that ends in a row of a fixed height, its picture far taller than that row leaves it
// room for (the picture is not drawn), beside text typed in a cell merged into the row above: the
// picture's line ends no page, so the text beside it goes on below on the same page, not on the next.
TEST(RichTextRowsTest, ALineAFixedRowHasNoRoomForEndsNoPage) {
  REQUIRE_METRIC_FONTS();
  std::string Words;
  for (int I = 1; I <= 12; ++I) Words += " word" + std::to_string(I);
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\trgaph60\\cellx1000\\clvmgf\\cellx2000\\pard\\intbl a1\\cell b1\\cell\\row"
                       "\\trowd\\trgaph60\\clvmgf\\cellx1000\\clvmrg\\cellx2000\\pard\\intbl a2 " + TallPicture(600, 6000) +
                       "\\cell" + Words + "\\cell\\row\\trowd\\trgaph60\\trrh-3000\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl"
                       "\\cell c3\\cell\\row\\pard z1\\par}");
  const TRect Page{0, 0, 2400, 4300};
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), Page);
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  const int First = static_cast<int>(E.Text().find(u"word1")), Last = static_cast<int>(E.Text().find(u"word12"));
  auto Draws = [](const layoutcheck::TPage& P, int At) {
    return std::any_of(P.Chars.begin(), P.Chars.end(), [&](const layoutcheck::TDrawnChar& C) { return C.Position == At; });
  };
  for (const layoutcheck::TPage& P : Laid.Pages)
    if (Draws(P, First)) EXPECT_TRUE(Draws(P, Last)) << "the words beside the picture on one page";
}

// A row nested in a cell whose empty cell's space before and line do not fit below the rows above
// moves whole to the next page, as LibreOffice moves it (the cell draws nothing, but they take their
// room, as in a row of the table itself): no page is called ended early for it.
TEST(RichTextRowsTest, ANestedRowsEmptyCellTakesItsRoomWhereTheRowStartsAPage) {
  REQUIRE_METRIC_FONTS();
  const std::string Nested = "{\\*\\nesttableprops\\trowd\\trgaph60\\cellx1200\\cellx2400\\nestrow}{\\nonesttables\\par}";
  const std::string Empty = "\\pard\\intbl\\itap2\\sb300\\fs32 \\nestcell";
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\trgaph120\\cellx3000\\pard\\intbl " + Flow('a', 12, 1, "\\line ") +
                       "\\par\\pard\\intbl\\itap2\\fs20 n1\\line n2\\nestcell" + Empty + Nested +
                       "\\pard\\intbl\\itap2\\fs24 p1\\line p2\\line p3\\nestcell" + Empty + Nested + "\\pard\\intbl\\fs20 b1\\cell\\row\\pard z\\par}");
  const int P1 = static_cast<int>(U8(E.Text()).find("p1"));
  for (int Bottom = 1000; Bottom <= 1400; Bottom += 17) {
    SCOPED_TRACE(Bottom);
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 5700, Bottom});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  }
  // Where the empty cell's room is all that does not fit, the page ends above the nested row.
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 5700, 1119});
  EXPECT_TRUE(std::any_of(Laid.Pages.begin(), Laid.Pages.end(), [&](const layoutcheck::TPage& P) { return P.First == P1; }));
}

// A cell's empty paragraph is as high as its own mark (the cell's, or the line break of its
// paragraph's end), not the row's end, which may be of another size: LibreOffice 7.4 puts "after"
// three lines below the row's top where the row ends in 100 points, as where it ends in 12 (the
// text after the row at 41.3 points, one line more at 55.1 with an empty paragraph before x).
// Taken from the row's end, the empty line was 100 points tall: a row beside a cell of no width
// holding 100-point letters ended its page at the top of that line, the other cells' lines that
// fitted below it sent to the next page, and that page made taller for a line it did not draw.
TEST(RichTextRowsTest, AnEmptyCellParagraphIsAsHighAsItsOwnMark) {
  REQUIRE_METRIC_FONTS();
  const std::pair<const char*, int> Cases[] = {{"two\\par\\cell\\fs200\\row", 804},
                                               {"two\\par\\par x\\cell\\fs200\\row", 1072}};
  for (const auto& [Cell, After] : Cases) {
    SCOPED_TRACE(Cell);
    TRichEdit E = Loaded(std::string(RowsHead) + "\\fs24 top\\par\\trowd\\trgaph0\\cellx1500\\cellx3000\\pard\\intbl\\fs24 one\\cell " +
                         Cell + "\\pard\\fs24 after\\par}");
    const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 4000, 8000});
    EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
    ASSERT_EQ(Laid.Pages.size(), 1u);
    const int At = static_cast<int>(E.Text().find(u"after"));
    const auto& Chars = Laid.Pages[0].Chars;
    const auto It = std::find_if(Chars.begin(), Chars.end(), [&](const layoutcheck::TDrawnChar& C) { return C.Position == At; });
    ASSERT_NE(It, Chars.end());
    EXPECT_NEAR(It->Top, After, 1);
  }
  // Cells of short lines beside one of no width holding 100-point letters, each a line taller than
  // the page: the first page holds the short cells whole, down beside the first letter.
  TRichEdit E = Loaded(std::string(RowsHead) + "\\trowd\\cellx1500\\cellx3000\\cellx3000\\pard\\intbl\\fs24 "
                       "a1\\line a2\\line a3\\line a4\\line a5\\cell b1\\line b2\\line b3\\par\\cell\\fs200 mount}");
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(E.Document(), TRect{0, 0, 1061, 1394});
  EXPECT_EQ(layoutcheck::CheckLaidOut(E.Document(), Laid), std::vector<std::string>{});
  ASSERT_FALSE(Laid.Pages.empty());
  EXPECT_GT(Laid.Pages[0].Next, static_cast<int>(E.Text().find(u"b3")));
}

