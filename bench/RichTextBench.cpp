// Rich text as a report meets it: a long RTF document read, written back, split
// into pages on a 600 dpi printer and every page drawn. Then documents of many
// paragraph marks (10,000, 80,000 and 1,000,000 "\par", and as many "\line" for
// comparison) read: the time must grow with the size, not its square. Prints the times.
//   bench_richtext [marks]   (the largest document, default 1000000)
// With --long, 1 MB texts (UTF-8) split into pages and drawn: Chinese in one paragraph against the
// same in paragraphs of 300 characters, random Chinese and Korean in one paragraph, and private-use
// characters no face has, 6,400 distinct against 131,068: layout must be linear in the text,
// whatever its paragraphs and characters. Times and the growth of the peak memory. Each case is
// measured in a process of its own, so that none finds the words and faces of those before it.
//   bench_richtext --long [bytes]   (default 1000000)
// They start with 1 MB of RTF of right-to-left text, Hebrew and Arabic in both directions and Latin
// from the right, one paragraph against the same in paragraphs; --rtl runs those alone.
//   bench_richtext --rtl [bytes]
// With --rows, a table of rows of 63 cells split into pages and drawn (each page's draw with its
// layouts forgotten, a page drawn alone; bench_pprichtext draws them as a report does): plain cells with a word
// each (an 8-point "w", wider than the cell's room: each cut at the cell's sides), cells merged down over every row (\clvmgf, then \clvmrg) and empty, or merged and each
// with its word (the merged cells' words after the first's). Layout must be linear in the rows.
//   bench_richtext --rows ROWS plain|merged|text
// With --paged, long texts split into small pages (two inches by half an inch, a few lines) each
// measured and then drawn to a character a few before or after its measured end, the next page
// going on from where the drawing ended (inside a line), as a caller printing a selection asks
// for them: words (every third bold) in one paragraph, Hebrew from the right in one paragraph, the
// words in paragraphs of about 300 characters, the words in one table cell, and in the one cell of a
// row nested in one (so a page drawn alone starts inside both rows). 8 KB, 64 KB and
// 512 KB of RTF each, each in a process of its own: the time a character must not grow with the size.
// MOR_BENCH_ALONE=1 draws each page with its layouts forgotten (ClearFormatCache), as a page drawn
// alone.
//   bench_richtext --paged [bytes...]   (one size: bench_richtext --paged-case KIND BYTES)
// Pages are drawn into a call log (a printer's calls written down); MOR_BENCH_DEVICE=emf records each
// into an enhanced metafile instead (their bytes printed), MOR_BENCH_DEVICE=image paints them into a
// 600 dpi image.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/RichTextRows.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/EmfRecorder.h"
#include "platform/graphics/GraphicsInit.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/richtext/RichEdit.h"

extern char** environ;

namespace {
// The bytes of the pages' metafiles, when drawn into them.
size_t MetafileBytes = 0;

double Ms(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

std::string Sample(int Paragraphs) {
  std::string Rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}";
  for (int P = 0; P < Paragraphs; ++P) {
    Rtf += P % 2 ? "\\pard\\qj " : "\\pard\\li360 ";
    for (int W = 0; W < 60; ++W) Rtf += W % 9 == 0 ? "{\\b\\cf1 negrito} " : "texto corrido com acentua\\'e7\\'e3o ";
    Rtf += "\\par\n";
  }
  return Rtf + "}";
}

// Pages of a 600 dpi printer's A4 text area: each range laid out, then drawn as a draw command does
// (its own document: the layouts forgotten). Returns the page count; times into Paginate and Draw.
size_t PaginateAndDraw(TRichEdit& E, double& Paginate, double& Draw) {
  using Clock = std::chrono::steady_clock;
  TCallLogDC Printer(600);
  TRichFormatRange R;
  R.Dc = &Printer;
  R.Rc = R.RcPage = TRect{0, 0, 9000, 13000};  // about an A4 page's text area, in twips
  std::vector<std::pair<int, int>> Pages;
  auto T0 = Clock::now();
  for (int First = 0; First < E.Length();) {
    R.First = First;
    R.Last = E.Length() - 1;
    int Next = E.FormatRange(R, false);
    if (Next <= First) break;
    Pages.emplace_back(First, Next - 1);
    First = Next;
  }
  auto T1 = Clock::now();
  // The pages drawn into the device asked for: the call log (the default), an enhanced metafile
  // recorded, or a 600 dpi image painted.
  const char* Device = std::getenv("MOR_BENCH_DEVICE");
  const std::string Into = Device ? Device : "";
  std::optional<QImage> Image;
  if (Into == "image") Image.emplace(9000 * 600 / 1440, 13000 * 600 / 1440, QImage::Format_ARGB32_Premultiplied);
  for (auto [First, Last] : Pages) {
    std::unique_ptr<TDeviceContext> Page;
    if (Into == "emf") Page = std::make_unique<TEmfRecorderDC>(TRect{}, 600);
    else if (Image) Page = std::make_unique<TQtPainterDC>(&*Image, 600, 600);
    else Page = std::make_unique<TCallLogDC>(600);
    R.Dc = Page.get();
    R.First = First;
    R.Last = Last;
    E.Document().ClearFormatCache();
    E.FormatRange(R, true);
    if (Into == "emf") MetafileBytes += static_cast<TEmfRecorderDC&>(*Page).Finish().size();
  }
  Paginate = Ms(T1 - T0);
  Draw = Ms(Clock::now() - T1);
  return Pages.size();
}

double PeakMiB() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss / 1024.0;
}

struct TRandom {
  uint32_t Seed = 7;
  uint32_t Next(uint32_t Below) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % Below;
  }
};

void AppendUtf8(std::string& S, char32_t C) {
  if (C < 0x80) {
    S += static_cast<char>(C);
  } else if (C < 0x800) {
    S += static_cast<char>(0xC0 | (C >> 6)), S += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    S += static_cast<char>(0xE0 | (C >> 12)), S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    S += static_cast<char>(0xF0 | (C >> 18)), S += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    S += static_cast<char>(0x80 | ((C >> 6) & 0x3F)), S += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// Bytes of UTF-8 text of the characters Next gives, a paragraph break every Paragraph characters (0: none).
template <typename F>
std::string LongText(size_t Bytes, int Paragraph, F Next) {
  std::string S;
  S.reserve(Bytes + 8);
  for (int N = 1; S.size() < Bytes; ++N) {
    AppendUtf8(S, Next());
    if (Paragraph && N % Paragraph == 0) S += '\n';
  }
  return S;
}

// The long texts' cases, in their order: a heading printed before it (or none), its name and its text.
struct TLongCase {
  std::string Heading, Name;
  std::function<std::string()> Text;
};

std::vector<TLongCase> LongCases(size_t Bytes, bool RightToLeftOnly) {
  std::vector<TLongCase> Cases;
  // Right-to-left text: words of Hebrew or Arabic letters (bytes of their fonts' code pages) in
  // right-to-left and in left-to-right paragraphs, and Latin words in right-to-left ones; one
  // paragraph against paragraphs of about 300 characters.
  struct TScript {
    const char* Name;
    int Charset;
    char First, Last;
    bool Rtl;
  };
  static const TScript Scripts[] = {{"Hebrew, right to left", 177, '\xE0', '\xFA', true},
                                    {"Hebrew, left to right", 177, '\xE0', '\xFA', false},
                                    {"Arabic, right to left", 178, '\xC1', '\xD6', true},
                                    {"Arabic, left to right", 178, '\xC1', '\xD6', false},
                                    {"Latin, right to left", 0, 'a', 'z', true}};
  for (const TScript& S : Scripts) {
    auto Rtf = [S, Bytes](bool Paragraphs) {
      TRandom R;
      std::string Out = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset" + std::to_string(S.Charset) +
                        " Arial;}}\\f0\\fs20\\pard" + (S.Rtl ? "\\rtlpar " : "\\ltrpar ");
      for (size_t Run = 0; Out.size() < Bytes;) {
        for (uint32_t K = 2 + R.Next(6); K > 0; --K, ++Run)
          Out += static_cast<char>(S.First + static_cast<char>(R.Next(static_cast<uint32_t>(S.Last - S.First + 1))));
        Out += Paragraphs && Run > 300 ? (Run = 0, "\\par ") : " ";
      }
      return Out + "}";
    };
    Cases.push_back({"right-to-left text, " + std::to_string(Bytes) + " bytes of RTF: " + S.Name, "  in paragraphs",
                     [Rtf] { return Rtf(true); }});
    Cases.push_back({"", "  the same in one paragraph", [Rtf] { return Rtf(false); }});
  }
  if (RightToLeftOnly) return Cases;
  auto Chinese = [Bytes](int Paragraph) {
    char32_t Next = 0x4E00;
    return LongText(Bytes, Paragraph, [&] { return Next = Next >= 0x9FA5 ? 0x4E00 : Next + 1; });
  };
  auto Random = [Bytes](int Paragraph) {
    TRandom R;
    return LongText(Bytes, Paragraph, [&]() -> char32_t {
      return R.Next(2) ? 0x4E00 + R.Next(0x9FA5 - 0x4E00) : 0xAC00 + R.Next(0xD7A3 - 0xAC00);
    });
  };
  Cases.push_back({"long text, " + std::to_string(Bytes) + " bytes of UTF-8, pages at 600 dpi:",
                   "Chinese in paragraphs of 300 characters", [Chinese] { return Chinese(300); }});
  Cases.push_back({"", "the same in one paragraph", [Chinese] { return Chinese(0); }});
  Cases.push_back({"", "random Chinese and Korean in one paragraph", [Random] { return Random(0); }});
  Cases.push_back({"", "random Chinese and Korean in paragraphs", [Random] { return Random(300); }});
  // Words, every third bold: a format run each.
  auto Words = [Bytes](bool Paragraphs) {
    std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard ";
    for (int W = 0; Rtf.size() < Bytes; ++W) {
      Rtf += W % 3 ? "texto corrido " : "{\\b negrito} ";
      if (Paragraphs && W % 50 == 49) Rtf += "\\par ";
    }
    return Rtf + "}";
  };
  Cases.push_back({"", "RTF words, every third bold, in paragraphs", [Words] { return Words(true); }});
  Cases.push_back({"", "the same in one paragraph", [Words] { return Words(false); }});
  // Private-use characters, which no face has: those of the first plane, and of planes 15 and 16.
  Cases.push_back({"", "6,400 private-use characters in paragraphs", [Bytes] {
                     uint32_t I = 0;
                     return LongText(Bytes, 300, [&] { return static_cast<char32_t>(0xE000 + I++ % 6400); });
                   }});
  Cases.push_back({"", "131,068 private-use characters in paragraphs", [Bytes] {
                     std::vector<char32_t> Many;
                     for (char32_t Plane : {0xF0000, 0x100000})
                       for (char32_t C = Plane; C <= Plane + 0xFFFD; ++C) Many.push_back(C);
                     size_t I = 0;
                     return LongText(Bytes, 300, [&] { return Many[I++ % Many.size()]; });
                   }});
  return Cases;
}

// One case, in a process of its own (a case after another found its words shaped and its faces
// found already, so its figures followed the order of the cases): read, split into pages and drawn.
// What every case needs first (the graphics' start, a font's first line) is done before the clock.
void RunLongCase(const TLongCase& Case) {
  using Clock = std::chrono::steady_clock;
  const std::string Text = Case.Text();
  {
    TRichEdit Warm;
    Warm.LoadFromBytes("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 a}");
    double Paginate = 0, Draw = 0;
    PaginateAndDraw(Warm, Paginate, Draw);
  }
  const double Before = PeakMiB();
  const auto T0 = Clock::now();
  TRichEdit E;
  E.LoadFromBytes(Text);
  const double Read = Ms(Clock::now() - T0);
  double Paginate = 0, Draw = 0;
  const size_t Pages = PaginateAndDraw(E, Paginate, Draw);
  std::printf("  %-46s %7d characters, %4zu pages: read %7.1f ms, paginate %8.1f ms, draw %7.1f ms, "
              "peak +%.1f MiB\n",
              Case.Name.c_str(), E.Length(), Pages, Read, Paginate, Draw, PeakMiB() - Before);
  std::fflush(stdout);
}

// This program again with Args (after /proc/self/exe), waited for: false when it did not end well.
bool RunSelf(std::vector<std::string> Args, const std::string& What) {
  std::string Self = "/proc/self/exe";
  std::vector<char*> Argv{Self.data()};
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  if (posix_spawn(&Pid, Self.c_str(), nullptr, nullptr, Argv.data(), environ) != 0) {
    std::fprintf(stderr, "bench_richtext: cannot start the case \"%s\"\n", What.c_str());
    return false;
  }
  int Status = 0;
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    std::fprintf(stderr, "bench_richtext: the case \"%s\" failed\n", What.c_str());
    return false;
  }
  return true;
}

// The paged texts: about Bytes of RTF of one kind (words, hebrew, paragraphs, cell, nested).
const char* const PagedKinds[] = {"words", "hebrew", "paragraphs", "cell", "nested"};
std::string PagedText(const std::string& Kind, size_t Bytes) {
  TRandom R;
  std::string Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss\\fcharset177 Arial;}}\\fs20";
  if (Kind == "hebrew") {
    Rtf += "\\pard\\rtlpar\\f1 ";
    while (Rtf.size() < Bytes) {
      for (uint32_t K = 2 + R.Next(6); K > 0; --K) Rtf += static_cast<char>('\xE0' + static_cast<char>(R.Next(27)));
      Rtf += ' ';
    }
    return Rtf + "}";
  }
  const bool Cell = Kind == "cell", Nested = Kind == "nested";
  Rtf += Cell ? "\\trowd\\trgaph60\\cellx2800\\pard\\intbl " : Nested ? "\\trowd\\trgaph60\\cellx2800\\pard\\intbl\\itap2 " : "\\pard ";
  for (int W = 0; Rtf.size() < Bytes; ++W) {
    Rtf += W % 3 ? "texto corrido " : "{\\b negrito} ";
    if (Kind == "paragraphs" && W % 22 == 21) Rtf += "\\par ";
  }
  if (Nested)
    return Rtf + "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph60\\cellx2600\\nestrow}{\\nonesttables\\par}"
                 "\\pard\\intbl\\cell\\row}";
  return Rtf + (Cell ? "\\cell\\row}" : "}");
}

// One paged text: each page measured, then drawn to 3 characters past its measured end, to its end,
// then to 3 before it, in turn, the next page from where the drawing ended (MOR_BENCH_ALONE: each
// drawn with its layouts forgotten).
int RunPaged(const std::string& Kind, size_t Bytes) {
  using Clock = std::chrono::steady_clock;
  {
    TRichEdit Warm;
    Warm.LoadFromBytes(PagedText(Kind, 200));
    double Paginate = 0, Draw = 0;
    PaginateAndDraw(Warm, Paginate, Draw);
  }
  TRichEdit E;
  E.LoadFromBytes(PagedText(Kind, Bytes));
  TCallLogDC Printer(600);
  TRichFormatRange R;
  R.Dc = &Printer;
  R.Rc = R.RcPage = TRect{0, 0, 2880, 720};
  const int Length = E.Length();
  static const int Past[] = {3, 0, -3};
  Clock::duration Measuring{}, Drawing{};
  size_t Pages = 0;
  for (int First = 0; First < Length; ++Pages) {
    const auto T0 = Clock::now();
    R.First = First;
    R.Last = Length - 1;
    int Next = E.FormatRange(R, false);
    // A line taller than the page: the page as tall as it needs, as a report gives it.
    while (Next <= First && R.Rc.Bottom < (1 << 26)) R.Rc.Bottom *= 2, Next = E.FormatRange(R, false);
    const auto T1 = Clock::now();
    R.Last = std::clamp(Next - 1 + Past[Pages % 3], First, Length - 1);
    if (std::getenv("MOR_BENCH_ALONE")) E.Document().ClearFormatCache();
    const int Drawn = E.FormatRange(R, true);
    Printer.Log.clear();
    Measuring += T1 - T0, Drawing += Clock::now() - T1;
    R.Rc.Bottom = 720;
    if (Drawn <= First) {
      std::fprintf(stderr, "bench_richtext: the page from character %d does not move on\n", First);
      return 1;
    }
    First = Drawn;
  }
  std::printf("  %-10s %7zu bytes, %7d characters, %6zu pages: paginate %8.1f ms, draw %8.1f ms, %.2f us a character\n",
              Kind.c_str(), Bytes, Length, Pages, Ms(Measuring), Ms(Drawing), Ms(Measuring + Drawing) * 1000 / Length);
  std::fflush(stdout);
  return 0;
}

int PagedTexts(const std::vector<size_t>& Sizes) {
  std::printf("long texts drawn a page at a time to characters inside lines (pages of 2880 by 720 twips):\n");
  std::fflush(stdout);
  for (const char* Kind : PagedKinds)
    for (size_t Bytes : Sizes)
      if (!RunSelf({"--paged-case", Kind, std::to_string(Bytes)}, std::string(Kind) + " " + std::to_string(Bytes)))
        return 1;
  return 0;
}

// Each case by this program again (--case MODE BYTES INDEX), one after the other.
int LongTexts(const char* Mode, size_t Bytes) {
  const std::vector<TLongCase> Cases = LongCases(Bytes, std::string(Mode) == "--rtl");
  for (size_t I = 0; I < Cases.size(); ++I) {
    if (!Cases[I].Heading.empty()) std::printf("%s\n", Cases[I].Heading.c_str());
    std::fflush(stdout);
    if (!RunSelf({"--case", Mode, std::to_string(Bytes), std::to_string(I)}, Cases[I].Name)) return 1;
  }
  return 0;
}

std::string Marks(int Count, const std::string& Mark) {
  std::string Rtf = "{\\rtf1\\ansi ";
  Rtf.reserve(Rtf.size() + Mark.size() * static_cast<size_t>(Count) + 1);
  for (int I = 0; I < Count; ++I) Rtf += Mark;
  return Rtf + "}";
}
}  // namespace

int main(int argc, char** argv) {
  // The long texts: each case in a process of its own, this one only starting them.
  if (argc > 1 && (std::string(argv[1]) == "--long" || std::string(argv[1]) == "--rtl"))
    return LongTexts(argv[1], argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 1000000);
  if (argc > 1 && std::string(argv[1]) == "--paged") {
    std::vector<size_t> Sizes;
    for (int I = 2; I < argc; ++I) Sizes.push_back(static_cast<size_t>(std::atol(argv[I])));
    if (Sizes.empty()) Sizes = {8192, 65536, 524288};
    return PagedTexts(Sizes);
  }
  QGuiApplication App(argc, argv);
  InitializeGraphics();
  if (argc > 3 && std::string(argv[1]) == "--paged-case") {
    // A kind it does not know would be timed as plain words.
    if (std::none_of(std::begin(PagedKinds), std::end(PagedKinds), [&](const char* K) { return std::string(K) == argv[2]; })) {
      std::fprintf(stderr, "bench_richtext: no paged text of kind %s\n", argv[2]);
      return 2;
    }
    const int Status = RunPaged(argv[2], static_cast<size_t>(std::atol(argv[3])));
    FinalizeGraphics();
    return Status;
  }
  if (argc > 4 && std::string(argv[1]) == "--case") {
    const std::vector<TLongCase> Cases = LongCases(static_cast<size_t>(std::atol(argv[3])), std::string(argv[2]) == "--rtl");
    const size_t Index = static_cast<size_t>(std::atol(argv[4]));
    if (Index >= Cases.size()) return 2;
    RunLongCase(Cases[Index]);
    FinalizeGraphics();
    return 0;
  }
  if (argc > 3 && std::string(argv[1]) == "--rows") {
    const std::string Rtf = RichTextRows(std::atoi(argv[2]), argv[3]);
    const auto T0 = std::chrono::steady_clock::now();
    TRichEdit E;
    E.LoadFromBytes(Rtf);
    const double Read = Ms(std::chrono::steady_clock::now() - T0);
    double Paginate = 0, Draw = 0;
    const size_t Pages = PaginateAndDraw(E, Paginate, Draw);
    std::printf("rows %s %s: %zu bytes, %zu pages: read %.1f ms, paginate %.1f ms, draw %.1f ms", argv[2], argv[3],
                Rtf.size(), Pages, Read, Paginate, Draw);
    if (MetafileBytes) std::printf(" (metafiles %zu bytes)", MetafileBytes);
    std::printf("\n");
    FinalizeGraphics();
    return 0;
  }
  {
    using Clock = std::chrono::steady_clock;
    const std::string Rtf = Sample(400);
    auto T0 = Clock::now();
    TRichEdit E;
    E.LoadFromBytes(Rtf);
    auto T1 = Clock::now();
    const std::string Out = E.SaveToBytes();
    auto T2 = Clock::now();
    double Paginate = 0, Draw = 0;
    const size_t Pages = PaginateAndDraw(E, Paginate, Draw);
    std::printf("rich text: %zu bytes of RTF, %d characters, %zu pages\n", Rtf.size(), E.Length(), Pages);
    std::printf("  read      %8.1f ms\n", Ms(T1 - T0));
    std::printf("  write     %8.1f ms (%zu bytes)\n", Ms(T2 - T1), Out.size());
    std::printf("  paginate  %8.1f ms (%.2f ms a page)\n", Paginate, Paginate / Pages);
    std::printf("  draw      %8.1f ms (%.2f ms a page)\n", Draw, Draw / Pages);
  }
  const int Largest = argc > 1 ? std::atoi(argv[1]) : 1000000;
  for (const char* Mark : {"\\par", "\\line"})
    for (int Count : {10000, 80000, 1000000}) {
      if (Count > Largest) continue;
      const std::string Rtf = Marks(Count, Mark);
      const auto T0 = std::chrono::steady_clock::now();
      TRichEdit E;
      E.LoadFromBytes(Rtf);
      const double Read = Ms(std::chrono::steady_clock::now() - T0);
      std::printf("  read %7d %-5s %8.1f ms (%.3f us a mark, %d characters)\n", Count, Mark, Read,
                  Read * 1000 / Count, E.Length());
    }
  FinalizeGraphics();
  return 0;
}
