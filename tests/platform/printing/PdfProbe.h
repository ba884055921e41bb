/*
 * Both readers go through RunCommand, which runs a shell line and gathers everything it prints to
 * stdout. If the command cannot start, the output is empty, so ReadPdfInfo leaves Pages at -1 and
 * PdfWords returns no words.
 */
#pragma once
// Reads what poppler says about a PDF: its page count, title and page sizes in points (pdfinfo), and
// its words with their boxes (pdftotext).
#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

struct TPdfInfo {
  // Stays -1 until a "Pages:" line is read.
  int Pages = -1;
  std::string Title;
  // Width and height in points, one pair per "Page N size:" line, in output order.
  std::vector<std::pair<double, double>> PageSizes;
};

inline std::string RunCommand(const std::string& Cmd) {
  std::string Out;
  if (FILE* F = popen(Cmd.c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, F)) > 0) Out.append(Buf, N);
    pclose(F);
  }
  return Out;
}

inline TPdfInfo ReadPdfInfo(const std::string& File) {
  TPdfInfo I;
  std::string Out = RunCommand("pdfinfo -l 1000 '" + File + "' 2>/dev/null");
  size_t Pos = 0;
  while (Pos < Out.size()) {
    size_t End = Out.find('\n', Pos);
    if (End == std::string::npos) End = Out.size();
    std::string Line = Out.substr(Pos, End - Pos);
    Pos = End + 1;
    // Gives the text after Key and its padding spaces, "" when only spaces follow, nullptr when
    // the line does not start with Key.
    auto Value = [&](const char* Key) -> const char* {
      size_t K = std::string(Key).size();
      if (Line.compare(0, K, Key) != 0) return nullptr;
      size_t V = Line.find_first_not_of(' ', K);
      return V == std::string::npos ? "" : Line.c_str() + V;
    };
    if (const char* V = Value("Pages:")) I.Pages = std::atoi(V);
    if (const char* V = Value("Title:")) I.Title = V;
    if (Line.compare(0, 5, "Page ") == 0 && Line.find(" size:") != std::string::npos) {
      double W = 0, H = 0;
      // "Page    1 size: 595.276 x 841.89 pts" pushes {595.276, 841.89}; a line where either
      // number fails to parse is skipped.
      if (std::sscanf(Line.c_str() + Line.find(" size:") + 6, "%lf x %lf", &W, &H) == 2) I.PageSizes.push_back({W, H});
    }
  }
  return I;
}

struct TPdfWord {
  int Page;
  double XMin, YMin, XMax, YMax;
  std::string Text;
};

// Every word of a PDF with its page and its box in points (pdftotext -bbox).
inline std::vector<TPdfWord> PdfWords(const std::string& Pdf) {
  const std::string Html = RunCommand("pdftotext -enc UTF-8 -bbox '" + Pdf + "' - 2>/dev/null");
  static const std::regex Word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<TPdfWord> R;
  int Page = 0;
  // Pages are numbered from 1 by counting "<page " tags.
  for (size_t At = Html.find("<page "); At != std::string::npos; At = Html.find("<page ", At + 1)) {
    ++Page;
    // Taking the min with size() turns a missing "</page>" (npos) into the end of output.
    const size_t End = std::min(Html.find("</page>", At), Html.size());
    for (std::sregex_iterator I(Html.begin() + At, Html.begin() + End, Word), E; I != E; ++I)
      R.push_back({Page, std::stod((*I)[1]), std::stod((*I)[2]), std::stod((*I)[3]), std::stod((*I)[4]), (*I)[5]});
  }
  return R;
}
