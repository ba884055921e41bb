// Feeds arbitrary bytes to the rich text reader (RTF, or plain text), writes
// what it read back as RTF and reads that again; then lays the text out page
// by page on a call-log device.
//
// Findings besides the sanitizers': a document longer than its input (the
// reader keeps at most what it read), a text that our own RTF does not give
// back, RTF that changes when written a second time, and any fault of the
// layout checker (a page that does not move on, a character lost, drawn twice,
// out of order, outside its page or under other text or a shape).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/PictureMemory.h"
#include "platform/app/Application.h"
#include "platform/richtext/RichEdit.h"
#include "tests/platform/richtext/LayoutChecker.h"

namespace {
void Check(bool Condition) {
  if (!Condition) std::abort();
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
  Check(A.Length() <= static_cast<int>(Size));

  const std::string Rtf = A.SaveToBytes();
  TRichEdit B;
  B.LoadFromBytes(Rtf);
  Check(B.Text() == A.Text());
  Check(B.SaveToBytes() == Rtf);

  // Layout: pages of a few lines over a narrow column, at printer resolution, each measured and
  // drawn, and what was drawn checked (tests/platform/richtext/LayoutChecker.h).
  const TRect Page{0, 0, 1 + static_cast<int>(Size % 4000), 2000};
  const std::vector<std::string> Faults =
      layoutcheck::CheckLaidOut(B.Document(), layoutcheck::LayOutPages(B.Document(), Page));
  for (const std::string& F : Faults) std::fprintf(stderr, "layout: %s\n", F.c_str());
  Check(Faults.empty());
  return 0;
}
