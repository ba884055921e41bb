#pragma once
// A document of right-to-left paragraphs (Hebrew and Arabic in several runs, a Latin word and
// numbers among them, Word's and LibreOffice's run forms), and where LibreOffice draws its words:
// what the rich text tests and the printer tests compare their drawings with.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/printing/PdfProbe.h"

namespace bididoc {
// A4 with margins of an inch: the text is 9026 twips wide.
constexpr int TextWidth = 9026;

// The paragraphs, one a line of the reference below: "one {two} three." in Hebrew (two bold); "I love
// Linux very much." in Hebrew; "hello {world} 123 today." in Arabic (world bold); the first again as
// Word writes it (in the Hebrew code page, each run with its complex-script attributes after
// \rtlch); LibreOffice's run form (\ltrch \rtlch\ai: one italic) with "(12)"; a left-to-right
// paragraph with Hebrew words of two formats and "(3)"; a right-to-left paragraph aligned left with a
// left indent (its start, at the right); one with a tab.
inline const std::string Rtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset177 Arial;}"
    "{\\f2\\froman\\fcharset0 Times New Roman;}}\n"
    "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\deftab720\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1495?\\u1514? "
    "{\\rtlch\\ab\\ltrch\\b \\u1513?\\u1514?\\u1497?\\u1497?\\u1501?} \\u1513?\\u1500?\\u1493?\\u1513?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1504?\\u1497? "
    "\\u1488?\\u1493?\\u1492?\\u1489? Linux \\u1502?\\u1488?\\u1493?\\u1491?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1605?\\u1585?\\u1581?\\u1576?\\u1575? "
    "{\\rtlch\\ab\\ltrch\\b \\u1576?\\u1575?\\u1604?\\u1593?\\u1575?\\u1604?\\u1605?} 123 "
    "\\u1575?\\u1604?\\u1610?\\u1608?\\u1605?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120 {\\rtlch\\fcs1 \\af1\\afs22 \\ltrch\\fcs0 \\f1\\fs22 \\'e0\\'e7\\'fa }"
    "{\\rtlch\\fcs1 \\ab\\af1\\afs22 \\ltrch\\fcs0 \\b\\f1\\fs22 \\'f9\\'fa\\'e9\\'e9\\'ed}"
    "{\\rtlch\\fcs1 \\af1\\afs22 \\ltrch\\fcs0 \\f1\\fs22  \\'f9\\'ec\\'e5\\'f9.}\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af2\\afs22\\ltrch\\f2\\fs22 {\\ltrch \\rtlch\\ai \\u1488?\\u1495?\\u1514?}"
    "{ \\u1513?\\u1514?\\u1497?\\u1497?\\u1501? (12) \\u1513?\\u1500?\\u1493?\\u1513?.}\\par\n"
    "\\pard\\plain\\ltrpar\\ql\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 Item: "
    "{\\rtlch\\ab\\ltrch\\b \\u1513?\\u1514?\\u1497?\\u1497?\\u1501?} \\u1513?\\u1500?\\u1493?\\u1513? (3) end.\\par\n"
    "\\pard\\plain\\rtlpar\\ql\\li720\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1495?\\u1514? "
    "\\u1513?\\u1514?\\u1497?\\u1497?\\u1501?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1495?\\u1514?\\tab "
    "\\u1513?\\u1514?\\u1497?\\u1497?\\u1501?.\\par\n}";

// A word as drawn: its left and right edges in twips from the page's left, its letters left to right.
struct TWord {
  int X, Right;
  std::string Text;
  bool operator==(const TWord&) const = default;
};
inline std::ostream& operator<<(std::ostream& Out, const TWord& W) {
  return Out << W.Text << " at " << W.X << "-" << W.Right;
}
using TLines = std::vector<std::vector<TWord>>;

// Where LibreOffice 7.4 draws Rtf on A4 (headless conversion to PDF, read with pdftotext -bbox):
// each line's words left to right, a right-to-left paragraph's stop at its left end.
inline const TLines Office = {
    {{8750, 9309, ".שולש"}, {9370, 9970, "םייתש"}, {10034, 10467, "תחא"}},
    {{8456, 8995, ".דואמ"}, {9054, 9580, "Linux"}, {9644, 10121, "בהוא"}, {10184, 10466, "ינא"}},
    {{8192, 8698, ".مويلا"}, {8758, 9125, "123"}, {9188, 9898, "ملاعلاب"}, {9958, 10467, "ابحرم"}},
    {{8750, 9309, ".שולש"}, {9370, 9970, "םייתש"}, {10034, 10467, "תחא"}},
    {{8404, 8955, ".שולש"}, {9010, 9377, "(12("}, {9432, 9977, "םייתש"}, {10034, 10467, "תחא"}},
    {{1442, 1931, "Item:"}, {1994, 2263, "(3("}, {2324, 2821, "שולש"}, {2882, 3482, "םייתש"}, {3540, 3969, "end."}},
    {{1442, 2047, ".םייתש"}, {2109, 2542, "תחא"}},
    {{9142, 9747, ".םייתש"}, {10034, 10467, "תחא"}},
};

// The words of one page of a PDF as lines top to bottom, each left to right. Boxes less than half a
// point apart are one word (a stop may be in another face than its word); letters as their
// compatibility forms (a joined Arabic letter as the letter), brackets as one kind (a mirrored one
// reads as the other).
inline TLines DrawnLines(const std::string& Pdf, int Page = 1) {
  std::vector<TPdfWord> Words;
  for (const TPdfWord& W : PdfWordBoxes(Pdf))
    if (W.Page == Page) Words.push_back(W);
  std::sort(Words.begin(), Words.end(), [](const TPdfWord& A, const TPdfWord& B) {
    return std::abs(A.YMin - B.YMin) > 3 ? A.YMin < B.YMin : A.XMin < B.XMin;
  });
  TLines Lines;
  double LineY = -100;
  for (const TPdfWord& W : Words) {
    std::string Text = QString::fromStdString(W.Text).normalized(QString::NormalizationForm_KC).toStdString();
    std::replace(Text.begin(), Text.end(), ')', '(');
    const int X = static_cast<int>(std::lround(W.XMin * 20)), Right = static_cast<int>(std::lround(W.XMax * 20));
    if (std::abs(W.YMin - LineY) > 3) {
      Lines.emplace_back();
      LineY = W.YMin;
    } else if (X - Lines.back().back().Right < 10) {
      Lines.back().back().Text += Text;
      Lines.back().back().Right = Right;
      continue;
    }
    Lines.back().push_back({X, Right, Text});
  }
  return Lines;
}

// "" when Got has Want's words, each edge within Tolerance twips of its place less Shift (and their
// letters, unless only places count); else the first difference.
inline std::string Compare(const TLines& Got, const TLines& Want, int Shift = 0, bool Letters = true,
                           int Tolerance = 30) {
  if (Got.size() != Want.size()) return std::to_string(Got.size()) + " lines drawn";
  for (size_t L = 0; L < Want.size(); ++L) {
    if (Got[L].size() != Want[L].size()) return "line " + std::to_string(L) + ": " + std::to_string(Got[L].size()) + " words";
    for (size_t W = 0; W < Want[L].size(); ++W) {
      const TWord& G = Got[L][W];
      const TWord& E = Want[L][W];
      if ((Letters && G.Text != E.Text) || std::abs(G.X - Shift - E.X) > Tolerance ||
          std::abs(G.Right - Shift - E.Right) > Tolerance)
        return "line " + std::to_string(L) + ": \"" + G.Text + "\" at " + std::to_string(G.X - Shift) + "-" +
               std::to_string(G.Right - Shift) + ", \"" + E.Text + "\" at " + std::to_string(E.X) + "-" +
               std::to_string(E.Right);
    }
  }
  return {};
}

// The words of Want found in the ink of an image of the page, Px pixels a twip, its left edge Shift
// twips left of the page's: Want's lines as the bands of inked rows top to bottom, each word as the
// ink within its box widened by Slack on each side (where no other word's ink reaches), from its
// first inked column to its last. A word drawn elsewhere leaves its box blank or half inked.
template <typename TInked>
TLines InkedWords(int Width, int Height, double Px, int Shift, const TLines& Want, TInked&& Inked, int Slack = 25) {
  std::vector<std::pair<int, int>> Bands;
  auto RowInked = [&](int Y) {
    for (int X = 0; X < Width; ++X)
      if (Inked(X, Y)) return true;
    return false;
  };
  for (int Y = 0; Y < Height;) {
    if (!RowInked(Y)) {
      ++Y;
      continue;
    }
    int Bottom = Y;
    while (Bottom < Height && RowInked(Bottom)) ++Bottom;
    Bands.push_back({Y, Bottom});
    Y = Bottom;
  }
  TLines Lines;
  for (size_t L = 0; L < Bands.size(); ++L) {
    Lines.emplace_back();
    if (L >= Want.size()) continue;
    for (const TWord& W : Want[L]) {
      const int From = std::max(0, static_cast<int>((W.X - Slack - Shift) * Px));
      const int To = std::min(Width - 1, static_cast<int>((W.Right + Slack - Shift) * Px));
      int First = -1, Last = -1;
      for (int X = From; X <= To; ++X)
        for (int Y = Bands[L].first; Y < Bands[L].second; ++Y)
          if (Inked(X, Y)) {
            if (First < 0) First = X;
            Last = X;
            break;
          }
      if (First >= 0)
        Lines.back().push_back({static_cast<int>(std::lround(First / Px)) + Shift,
                                static_cast<int>(std::lround((Last + 1) / Px)) + Shift, W.Text});
    }
  }
  return Lines;
}
}  // namespace bididoc
