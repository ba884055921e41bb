// Feeds arbitrary bytes to the rich text reader (RTF, or plain text), writes
// what it read back as RTF and reads that again; then lays the text out page
// by page on a call-log device.
//
// Findings besides the sanitizers': a document longer than its input (the
// reader keeps at most what it read), a text that our own RTF does not give
// back, RTF that changes when written a second time, and any fault of the
// layout checker (a page that does not move on, a character lost, drawn twice,
// out of order, outside its page or under other text or a shape), also with
// pages asked for as other callers ask (below), and pages that change once the
// text was laid out at another width.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/PictureMemory.h"
#include "platform/app/Application.h"
#include "platform/richtext/RichEdit.h"
#include "tests/platform/richtext/LayoutChecker.h"

namespace {
// A finding, told before the abort so that a replay says which.
void Check(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "fuzz_rtf: %s\n", What);
  std::abort();
}

// The faults of a layout, told with how its pages were asked for.
void Report(const std::vector<std::string>& Faults, const std::string& How) {
  if (Faults.empty()) return;
  std::fprintf(stderr, "layout of %s:\n", How.c_str());
  for (const std::string& F : Faults) std::fprintf(stderr, "layout: %s\n", F.c_str());
  std::abort();
}

// Where two texts part, with some of each around it, so that a replay shows what changed.
template <typename TText>
void TellWhereTheyPart(const char* What, const TText& A, const TText& B) {
  const size_t At = static_cast<size_t>(std::mismatch(A.begin(), A.end(), B.begin(), B.end()).first - A.begin());
  auto Around = [&](const TText& T) {
    std::string Out;
    for (size_t I = At > 120 ? At - 120 : 0; I < T.size() && I < At + 120; ++I) {
      const auto C = static_cast<uint32_t>(T[I]);
      Out += C >= 0x20 && C < 0x7F ? std::string(1, static_cast<char>(C)) : "<" + std::to_string(C) + ">";
    }
    return Out;
  };
  std::fprintf(stderr, "%s part at %zu:\n  ...%s\n  ...%s\n", What, At, Around(A).c_str(), Around(B).c_str());
}

// Whether two layouts of a document answer the same pages and draw the same characters there.
bool SamePages(const layoutcheck::TLaidOut& A, const layoutcheck::TLaidOut& B) {
  if (A.Pages.size() != B.Pages.size()) return false;
  for (size_t I = 0; I < A.Pages.size(); ++I) {
    const layoutcheck::TPage &P = A.Pages[I], &Q = B.Pages[I];
    if (P.First != Q.First || P.Next != Q.Next || P.Chars.size() != Q.Chars.size()) return false;
    for (size_t K = 0; K < P.Chars.size(); ++K)
      if (P.Chars[K].Position != Q.Chars[K].Position || P.Chars[K].Left != Q.Chars[K].Left ||
          P.Chars[K].Top != Q.Chars[K].Top)
        return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  InitializeApplication(*argc, *argv, TDisplayMode::Offscreen);
  std::atexit([] { FinalizeApplication(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const picturememory::TInputBound Bound(Size);
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TRichEdit A;
  A.LoadFromBytes(Bytes);
  Check(A.Length() <= static_cast<int>(Size), "the document is longer than its input");

  const std::string Rtf = A.SaveToBytes();
  TRichEdit B;
  B.LoadFromBytes(Rtf);
  if (B.Text() != A.Text()) TellWhereTheyPart("the texts read and read back", A.Text(), B.Text());
  Check(B.Text() == A.Text(), "the RTF written reads back as another text");
  const std::string Again = B.SaveToBytes();
  if (Again != Rtf) TellWhereTheyPart("the RTF written and written again", Rtf, Again);
  Check(Again == Rtf, "the RTF written changes when written again");

  // Layout: pages over a narrow column at printer resolution, each measured and drawn, and what was
  // drawn checked (tests/platform/richtext/LayoutChecker.h). A small input's pages are a few lines
  // tall or less, so that every row of its tables breaks across pages somewhere; a long one's a
  // little taller, to keep its many pages few.
  uint32_t Hash = 2166136261u;
  for (size_t I = 0; I < Size; ++I) Hash = (Hash ^ Data[I]) * 16777619u;
  const int Height = Size > 8192 ? 2000 : 150 + static_cast<int>(Hash % 2851);
  const TRect Page{0, 0, 1 + static_cast<int>(Size % 4000), Height};
  TRichTextDocument& Doc = B.Document();
  const layoutcheck::TLaidOut Laid = layoutcheck::LayOutPages(Doc, Page);
  const std::string Pages = "pages of " + std::to_string(Page.Right) + " by " + std::to_string(Height);
  Report(layoutcheck::CheckLaidOut(Doc, Laid), Pages);

  if (Size > 8192) return 0;
  // Laid out again after pages of another width (each width's layout is kept apart): the same pages.
  const int Width = 1 + static_cast<int>((Hash >> 8) % 6000);
  layoutcheck::LayOutPages(Doc, TRect{0, 0, Width, Height}, 600, 50);
  if (!SamePages(Laid, layoutcheck::LayOutPages(Doc, Page)))
    Report({"pages differ once laid out " + std::to_string(Width) + " wide"}, Pages);

  // A text with tables, or with a paragraph over pages (more pages than paragraphs), as other
  // callers ask for pages: heights that change from page to page, from a position inside the text (a
  // selection's), each page drawn to a character before or after the one it measured last (the next
  // going on from inside a line). Every call moves on and every character is drawn once, however
  // they are asked (a shape anchored before the position stands on a page before it).
  const auto& Paras = Doc.Paragraphs();
  if (std::any_of(Paras.begin(), Paras.end(), [](const auto& P) { return !P.Format().Cells.empty(); }) ||
      Laid.Pages.size() > Paras.size()) {
    layoutcheck::TPaging Paging;
    Paging.Heights = {Height, 150 + static_cast<int>((Hash >> 12) % 1500), 150 + static_cast<int>((Hash >> 20) % 3000)};
    Paging.From = static_cast<int>((Hash >> 5) % static_cast<uint32_t>(B.Length()));
    const int Past = static_cast<int>((Hash >> 24) % 9) - 4;
    Paging.DrawnPast = {Past, 0, -Past};
    Report(layoutcheck::CheckLaidOut(Doc, layoutcheck::LayOutPages(Doc, Page, Paging)),
           Pages + " then " + std::to_string(Paging.Heights[1]) + " and " + std::to_string(Paging.Heights[2]) +
               " tall from character " + std::to_string(Paging.From) + ", drawn " + std::to_string(Past) + ", 0 and " +
               std::to_string(-Past) + " characters past their measured ends");
  }
  return 0;
}
