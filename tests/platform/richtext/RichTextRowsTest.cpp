// Table rows over pages: rows whose cells are merged down, nested in cells or hold a picture taller
// than the page go on over pages a line at a time, every word of every cell drawn once, in its
// cell's order, inside its page, as a report lays the pages out (each measured, then drawn to the
// character measured last), also once written and read again.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/CallLogDC.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace {
constexpr const char* RowsHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";

// Words of one flow (a cell's text, the text outside the table) are a letter and their number in it:
// a1 a2 ... The faults of the document laid out in pages of Rc: a word drawn twice or not at all,
// outside its page, or before the word of its flow that comes before it.
std::vector<std::string> WordFaults(TRichEdit& E, const TRect& Rc, int* PageCount = nullptr) {
  struct TAt {
    int Page, Y, X, Index;
  };
  std::map<std::string, std::vector<TAt>> Drawn;
  std::vector<std::string> Faults;
  int First = 0, Page = 0;
  for (; First < E.Length() && Page < 1000; ++Page) {
    TCallLogDC Measure(1440), Dc(1440);
    TRichFormatRange R;
    R.Dc = &Measure;
    R.Rc = R.RcPage = Rc;
    R.First = First;
    const int Next = E.FormatRange(R, false);
    if (Next <= First) {
      Faults.push_back("page " + std::to_string(Page + 1) + " takes nothing at " + std::to_string(First));
      break;
    }
    R.Dc = &Dc;
    R.Last = Next - 1;
    if (E.FormatRange(R, true) != Next) Faults.push_back("page " + std::to_string(Page + 1) + " draws to elsewhere");
    for (const std::string& Call : Dc.Calls("ExtTextOut(")) {
      const int X = std::atoi(Call.c_str() + 11), Y = std::atoi(Call.c_str() + Call.find(',') + 1);
      const size_t Quote = Call.find('"');
      std::istringstream Words(Call.substr(Quote + 1, Call.rfind('"') - Quote - 1));
      int Index = 0;
      for (std::string W; Words >> W; ++Index) {
        Drawn[W].push_back({Page, Y, X, Index});
        if (Y < Rc.Top || Y > Rc.Bottom) Faults.push_back(W + " is drawn outside page " + std::to_string(Page + 1));
      }
    }
    First = Next;
  }
  if (PageCount) *PageCount = Page;
  // Each word of the text once, after the one before it in its flow.
  std::map<std::string, TAt> Last;
  std::istringstream Text(U8(E.Text()));
  for (std::string W; Text >> W;) {
    if (W.empty() || !std::isalpha(static_cast<unsigned char>(W[0]))) continue;
    const auto It = Drawn.find(W);
    if (It == Drawn.end() || It->second.size() != 1) {
      Faults.push_back(W + " is drawn " + std::to_string(It == Drawn.end() ? 0 : It->second.size()) + " times");
      continue;
    }
    const TAt At = It->second.front();
    const std::string Flow = W.substr(0, W.find_first_of("0123456789"));
    if (const auto Before = Last.find(Flow); Before != Last.end()) {
      const TAt& B = Before->second;
      if (std::tie(At.Page, At.Y) < std::tie(B.Page, B.Y) ||
          (At.Page == B.Page && At.Y == B.Y && std::tie(At.X, At.Index) <= std::tie(B.X, B.Index)))
        Faults.push_back(W + " is drawn before the word before it");
    }
    Last[Flow] = At;
  }
  return Faults;
}

// Count words of a flow, from its first number.
std::string Flow(char Letter, int Count, int From = 1, const char* Between = " ") {
  std::string S;
  for (int I = From; I < From + Count; ++I) S += std::string(1, Letter) + std::to_string(I) + Between;
  return S;
}

// A picture of W x H twips (a red PNG), inline.
std::string TallPicture(int W, int H) {
  QImage Img(4, 16, QImage::Format_RGB32);
  Img.fill(qRgb(200, 30, 30));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Img.save(&Buffer, "PNG");
  return "{\\pict\\pngblip\\picw4\\pich16\\picwgoal" + std::to_string(W) + "\\pichgoal" + std::to_string(H) + " " +
         Bytes.toHex().toStdString() + "}";
}
}  // namespace

TEST(RichTextRowsTest, RowsGoOnOverPagesALineAtATime) {
  REQUIRE_METRIC_FONTS();
  const std::string Row = "\\trowd\\trgaph108\\clbrdrt\\brdrs\\clbrdrb\\brdrs";
  const std::string Nested = "{\\*\\nesttableprops\\trowd\\trgaph108\\clbrdrb\\brdrs\\cellx1800\\cellx3600\\nestrow}"
                             "{\\nonesttables\\par}";
  struct TCase {
    const char* Name;
    std::string Body;
  } Cases[] = {
      {"a cell merged down over three rows whose text runs over two pages",
       Row + "\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 60, 1, "\\line ") + "\\cell " + Flow('b', 5) +
           "\\cell\\row" + Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell " + Flow('c', 30, 1, "\\line ") +
           "\\cell\\row" + Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell d1\\cell\\row"},
      {"cells merged down whose rows hold text of their own, cells merged with none above, merged across too",
       Row + "\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl " + Flow('a', 3) + "\\cell b1\\cell\\row" + Row +
           "\\clmgf\\clvmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000\\pard\\intbl " + Flow('c', 40, 1, "\\line ") +
           "\\cell " + Flow('c', 2, 41) + "\\cell e1\\cell\\row" + Row +
           "\\clmgf\\clvmrg\\cellx2000\\clmrg\\cellx4000\\cellx6000\\pard\\intbl " + Flow('c', 30, 43, "\\line ") +
           "\\cell\\cell f1\\cell\\row"},
      {"a nested row taller than two pages, the cell's text after it",
       "\\trowd\\trgaph108\\cellx4000\\cellx8000\\pard\\intbl\\itap1 o1 o2\\par\\pard\\intbl\\itap2 " +
           Flow('n', 90, 1, "\\par ") + "\\nestcell " + Flow('q', 30, 1, "\\par ") + "\\nestcell" + Nested +
           "\\pard\\intbl\\itap1 " + Flow('o', 3, 3) + "\\cell " + Flow('r', 4) + "\\cell\\row"},
      {"a picture taller than the page in a cell, words after it",
       "\\trowd\\trgaph108\\cellx4000\\cellx8000\\pard\\intbl a1\\par " + TallPicture(1500, 9000) + "\\par " +
           Flow('a', 200, 2) + "\\cell b1\\cell\\row"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRichEdit E = Loaded(std::string(RowsHead) + "z1 z2\\par " + C.Body + "\\pard z3 z4\\par}");
    for (int Round = 0; Round < 2; ++Round, E.LoadFromBytes(E.SaveToBytes())) {
      SCOPED_TRACE(Round);
      int Pages = 0;
      EXPECT_EQ(WordFaults(E, TRect{1440, 1440, 10800, 6000}, &Pages), std::vector<std::string>{});
      EXPECT_GE(Pages, 2);
    }
  }
}
