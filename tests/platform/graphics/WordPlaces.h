#pragma once
// Where words are drawn, as lines of words left to right with their edges in twips: read from a PDF
// (pdftotext) or found in the ink of an image, and compared with where another program draws them.
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/printing/PdfProbe.h"

namespace wordplaces {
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

// Page 1 of a PDF in grays at Ppi (pdftoppm writes it beside PngBase; the file goes again). Null
// when it could not be made.
inline QImage GrayPage(const std::string& Pdf, int Ppi, const std::string& PngBase) {
  RunCommand("pdftoppm -r " + std::to_string(Ppi) + " -f 1 -l 1 -gray -png '" + Pdf + "' '" + PngBase + "' 2>/dev/null");
  const QImage Sheet(QString::fromStdString(PngBase + "-1.png"));
  std::remove((PngBase + "-1.png").c_str());
  return Sheet;
}

// The words of one page of a PDF as lines top to bottom, each left to right. Boxes less than half a
// point apart are one word (a stop may be in another face than its word); letters as their
// compatibility forms (a joined Arabic letter as the letter), brackets as one kind (a mirrored one
// reads as the other).
inline TLines DrawnLines(const std::string& Pdf, int Page = 1) {
  std::vector<TPdfWord> Words;
  for (const TPdfWord& W : PdfWords(Pdf))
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
    if (Got[L].size() != Want[L].size())
      return "line " + std::to_string(L) + ": " + std::to_string(Got[L].size()) + " words";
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

// The words of Want found in the ink of an image of the page, Px pixels a twip, the page's twip X
// at pixel (X - Shift) x Px: Want's lines as the bands of inked rows top to bottom, each word as the
// ink within its box widened by Slack on each side (where no other word's ink reaches), from its
// first inked column to its last; ink at the widened box's edge (a word drawn across it) is an edge
// far off (a million twips away). A word drawn elsewhere leaves its box blank, half inked or
// crossed.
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
      if (First < 0) continue;
      const int Far = 1000000;
      Lines.back().push_back({First == From ? -Far : static_cast<int>(std::lround(First / Px)) + Shift,
                              Last == To ? Far : static_cast<int>(std::lround((Last + 1) / Px)) + Shift, W.Text});
    }
  }
  return Lines;
}
}  // namespace wordplaces
