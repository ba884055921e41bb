#pragma once
// Where a word processor draws the words of a document, kept as test data, against where we draw
// them. A reference file (tests/platform/richtext/data/*.words, written by make-words.sh there from
// LibreOffice's PDF of the document beside it) holds a line per word: the word, then the left and
// the top of its box in twips from the page's top left corner, as pdftotext -bbox reads them.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "platform/classes/Streams.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/richtext/RichEdit.h"
#include "tests/TestTemp.h"
#include "tests/platform/printing/PdfProbe.h"

struct TWordAt {
  std::string Text;
  double X = 0, Y = 0;  // twips
};

// A file of the rich text tests' data (MOR_SOURCE_DIR: the repository, given by the build).
inline std::string RichTextData(const std::string& Name) {
  return std::string(MOR_SOURCE_DIR) + "/tests/platform/richtext/data/" + Name;
}

inline std::string ReadDataFile(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), {});
}

inline std::vector<TWordAt> ReadWordPositions(const std::string& File) {
  std::vector<TWordAt> Words;
  std::istringstream In(ReadDataFile(File));
  for (TWordAt W; In >> W.Text >> W.X >> W.Y;) Words.push_back(W);
  return Words;
}

// The document drawn on a letter page at its margins of an inch into a PDF at Ppi, a file of Temp's.
inline std::string DrawnOnLetterPage(TRichEdit& E, int Ppi, TTestTempFiles& Temp) {
  const std::string File = Temp.Path("drawn.pdf");
  TFileStream Out(File, fmCreate);
  TPdfDocument Pdf(Out, Ppi);
  TRichFormatRange R;
  R.Dc = &Pdf.BeginPage(21590, 27940);
  R.Rc = R.RcPage = TRect{1440, 1440, 12240 - 1440, 15840 - 1440};  // twips, whatever the device's resolution
  EXPECT_EQ(E.FormatRange(R, true), E.Length()) << "the document fits its page";
  Pdf.End();
  return File;
}

// The words of a page of a PDF (as pdftotext reads them there, as it read the word processor's).
inline std::vector<TWordAt> PdfWordPositions(const std::string& Pdf, int Page = 1) {
  std::vector<TWordAt> Words;
  for (const TPdfWord& W : PdfWords(Pdf))
    if (W.Page == Page) Words.push_back({W.Text, W.XMin * 20, W.YMin * 20});
  return Words;
}

// The words of a PDF's first page left to right, line by line, as pdftotext reads a word processor's:
// boxes less than half a point apart are one word (pdftotext reads our joined letters one by one),
// letters as their compatibility forms (a joined Arabic letter as the letter).
inline std::vector<TPdfWord> JoinedPdfWords(const std::string& Pdf) {
  std::vector<TPdfWord> Boxes = PdfWords(Pdf);
  std::erase_if(Boxes, [](const TPdfWord& W) { return W.Page != 1; });
  std::sort(Boxes.begin(), Boxes.end(), [](const TPdfWord& A, const TPdfWord& B) {
    return std::abs(A.YMin - B.YMin) > 3 ? A.YMin < B.YMin : A.XMin < B.XMin;
  });
  std::vector<TPdfWord> Words;
  for (TPdfWord& W : Boxes) {
    W.Text = QString::fromStdString(W.Text).normalized(QString::NormalizationForm_KC).toStdString();
    if (!Words.empty() && std::abs(W.YMin - Words.back().YMin) <= 3 && W.XMin - Words.back().XMax < 0.5) {
      Words.back().Text += W.Text;
      Words.back().XMax = std::max(Words.back().XMax, W.XMax);
    } else {
      Words.push_back(W);
    }
  }
  return Words;
}

// How far Ours stands from Office as a whole: the offset of the first word of that text in each.
inline std::pair<double, double> OffsetOn(const std::vector<TWordAt>& Ours, const std::vector<TWordAt>& Office,
                                          const std::string& Word) {
  const TWordAt *A = nullptr, *B = nullptr;
  for (const TWordAt& W : Ours) A = A ? A : (W.Text == Word ? &W : nullptr);
  for (const TWordAt& W : Office) B = B ? B : (W.Text == Word ? &W : nullptr);
  if (!A || !B) return {0, 0};
  return {A->X - B->X, A->Y - B->Y};
}

// Every word the two draw differently. Across, each word lies within Tolerance twips of where the
// word processor puts it (ours moved back by Offset); down, within Tolerance of where it puts it from
// the word above it (the word before in its reading order of lines, then left to right), as our
// lines are shorter by the font's line gap (Liberation Sans at 10 points: 223 twips, not 230), which
// adds up down a page. Words of one text are paired nearest first; a word of either left over is
// named too.
inline std::vector<std::string> WordsAway(const std::vector<TWordAt>& Ours, std::vector<TWordAt> Office,
                                          double Tolerance, std::pair<double, double> Offset = {0, 0}) {
  std::stable_sort(Office.begin(), Office.end(),
                   [](const TWordAt& A, const TWordAt& B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; });
  std::vector<std::string> Away;
  std::vector<bool> Used(Ours.size());
  std::vector<const TWordAt*> Pair(Office.size());
  auto Where = [](const TWordAt& W) {
    return " at " + std::to_string(std::lround(W.X)) + "," + std::to_string(std::lround(W.Y));
  };
  for (size_t K = 0; K < Office.size(); ++K) {
    const TWordAt& O = Office[K];
    size_t Best = Ours.size();
    double BestDistance = 0;
    for (size_t I = 0; I < Ours.size(); ++I) {
      if (Used[I] || Ours[I].Text != O.Text) continue;
      const double D = std::max(std::abs(Ours[I].X - Offset.first - O.X), std::abs(Ours[I].Y - Offset.second - O.Y));
      if (Best == Ours.size() || D < BestDistance) Best = I, BestDistance = D;
    }
    if (Best == Ours.size()) {
      Away.push_back("\"" + O.Text + "\"" + Where(O) + " is not drawn");
      continue;
    }
    Used[Best] = true;
    Pair[K] = &Ours[Best];
    const TWordAt* Above = K > 0 ? Pair[K - 1] : nullptr;
    const double Down = Above ? (Ours[Best].Y - Above->Y) - (O.Y - Office[K - 1].Y) : Ours[Best].Y - Offset.second - O.Y;
    if (std::abs(Ours[Best].X - Offset.first - O.X) > Tolerance || std::abs(Down) > Tolerance) {
      TWordAt Moved = Ours[Best];
      Moved.X -= Offset.first, Moved.Y -= Offset.second;
      Away.push_back("\"" + O.Text + "\"" + Where(O) + " is drawn" + Where(Moved) +
                     (Above ? ", " + std::to_string(std::lround(Down)) + " twips down from the word before" : ""));
    }
  }
  for (size_t I = 0; I < Ours.size(); ++I)
    if (!Used[I]) Away.push_back("\"" + Ours[I].Text + "\"" + Where(Ours[I]) + " is drawn, but not by the word processor");
  return Away;
}
