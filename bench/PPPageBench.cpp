// One archived page of many draw commands (shapes, with a text and a line every tenth): the time
// to read it back from the archive and to free it, as time per command. The cost of a command must
// not grow with the page: 5,000 and 50,000 commands by default.
//   bench_pppage [commands...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/app/Application.h"
#include "platform/classes/TempFiles.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/output/ppArchiveDev.h"
#include "ppreport/output/ppArchiveReader.h"
#include "ppreport/output/ppOutput.h"

namespace {
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// Each index with remainder 1 mod 10 becomes a text, remainder 2 a half-weight line, any other a
// shape; positions wrap every 100 commands, so I = 123 sits at left 1000 + 23 * 2000 = 47000, top
// 1000 + 1 * 500 = 1500.
void FillPage(TppPage& Page, int Count) {
  for (int I = 0; I < Count; ++I) {
    TppDrawCommand* C;
    if (I % 10 == 1) {
      auto* T = new TppDrawText(nullptr);
      T->SetText("Cliente " + std::to_string(I));
      C = T;
    } else if (I % 10 == 2) {
      auto* L = new TppDrawLine(nullptr);
      L->SetWeight(0.5f);
      C = L;
    } else {
      C = new TppDrawShape(nullptr);
    }
    C->SetLeft(1000 + (I % 100) * 2000);
    C->SetTop(1000 + (I / 100) * 500);
    C->SetWidth(1800);
    C->SetHeight(400);
    C->SetPage(&Page);
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> Counts;
  // atoi gives 0 for a non-numeric argument, and the clamp turns that into 1, so the per-command
  // division below never divides by zero.
  for (int I = 1; I < argc; ++I) Counts.push_back(std::max(1, std::atoi(argv[I])));
  if (Counts.empty()) Counts = {5000, 50000};
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPReport();
  InitializePPReportOutput();
  for (int Count : Counts) {
    // The process id in the name keeps runs started at the same time from sharing one archive.
    const std::string File = GetTempPath() + "bench-pppage-" + std::to_string(::getpid()) + ".raf";
    {
      // The block ends the job and frees the page and device before any read, so the timed reads
      // start from the finished file alone.
      std::unique_ptr<TppPage, TComponentDeleter> Page(new TppPage(nullptr));
      Page->SetAbsolutePageNo(1);
      Page->SetAbsolutePageCount(1);
      Page->SetFirstPage(true);
      Page->SetLastPage(true);
      Page->SetFinal(true);
      FillPage(*Page, Count);
      TppArchiveDevice Device(nullptr);
      Device.SetFileName(File);
      Device.StartJob();
      Device.ReceivePage(Page.get());
      Device.EndJob();
    }
    const int Rounds = 5;  // the median of five at every size
    std::vector<double> Read, Free;
    for (int R = 0; R < Rounds; ++R) {
      // A new reader each round, so no round reuses what an earlier one read.
      TppArchiveReader Reader(File);
      auto Start = TClock::now();
      TppOwnedPage Page = Reader.ReadPage(0);
      Read.push_back(MsSince(Start));
      // A short page would make the per-command times wrong, so the run stops with 1 (skipping the
      // finalize calls).
      if (Page->GetDrawCommandCount() != Count) {
        std::printf("the page read has %d commands, not %d\n", Page->GetDrawCommandCount(), Count);
        return 1;
      }
      Start = TClock::now();
      // Freeing is timed apart from reading by releasing the page here.
      Page.reset();
      Free.push_back(MsSince(Start));
    }
    std::sort(Read.begin(), Read.end());
    std::sort(Free.begin(), Free.end());
    // With five sorted rounds the median is index 2.
    const double ReadMs = Read[Read.size() / 2], FreeMs = Free[Free.size() / 2];
    // Milliseconds times 1000 over Count gives microseconds a command: 50 ms for 50,000 commands
    // is 1.00 us.
    std::printf("archived page of %d commands (%.1f MB): read %.1f ms, %.2f us a command; freed %.1f ms, %.2f us a "
                "command (median of %d)\n",
                Count, std::filesystem::file_size(File) / 1048576.0, ReadMs, ReadMs * 1000 / Count, FreeMs,
                FreeMs * 1000 / Count, Rounds);
    std::fflush(stdout);
    std::filesystem::remove(File);
  }
  FinalizePPReportOutput();
  FinalizePPReport();
  FinalizeApplication();
  return 0;
}
