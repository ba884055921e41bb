// A report template of 500 components (five bands of 100 labels, each with a float and a
// reference to its neighbour): the time to save it and to load it back, binary and text form,
// through a memory stream (the file's bytes are read and written whole around the same work).
//   bench_pptemplate [components] [rounds]   (default 500, 50)
// With --large, templates of 5,000 and of 50,000 components (or the counts given: the report, one
// detail band and the rest labels) loaded in both forms, as time per component: the cost of a
// component must not grow with the template.
//   bench_pptemplate --large [components...]
// With --shapes, streams shaped to cost more than their bytes (bench/PPReadShapes.cpp); with
// --subreports, sub-reports made in code.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/PPReadShapes.h"
#include "platform/classes/Streams.h"
#include "ppreport/core/PPReport.h"
#include "ppreport/core/ppTemplate.h"
#include "tests/ppreport/core/ppTemplateTestSupport.h"

using namespace pptest;

namespace {
using TClock = std::chrono::steady_clock;

// The CPU time of this thread, in milliseconds: on a shared machine it moves less than the clock.
double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

double Median(std::vector<double> Ms) {
  std::sort(Ms.begin(), Ms.end());
  return Ms[Ms.size() / 2];
}

void Build(TModelReport* Report, int Count) {
  TComponent* Form = Report->Owner();
  TTemplateLabel* Prior = nullptr;
  TTemplateBand* Band = nullptr;
  for (int I = 0; I < Count; ++I) {
    if (I % 100 == 0) {
      Band = new TTemplateBand(Form, I == 0 ? btHeader : btDetail);
      Band->SetName("Band" + std::to_string(I / 100 + 1));
      Band->SetReport(Report);
    }
    auto* L = new TTemplateLabel(Form);
    L->SetName("Label" + std::to_string(I + 1));
    L->SetBand(Band);
    L->SetmmLeft(1000 * (I % 100));
    L->SetRatio(I * 0.5);
    L->SetPartner(Prior);
    Prior = L;
  }
}

// One detail band of Count labels, each pointing at the one before.
void BuildOneBand(TModelReport* Report, int Count) {
  TComponent* Form = Report->Owner();
  auto* Band = new TTemplateBand(Form, btDetail);
  Band->SetName("Detail");
  Band->SetReport(Report);
  TTemplateLabel* Prior = nullptr;
  for (int I = 0; I < Count; ++I) {
    auto* L = new TTemplateLabel(Form);
    L->SetName("Label" + std::to_string(I + 1));
    L->SetBand(Band);
    L->SetmmLeft(100 * (I % 2000));
    L->SetPartner(Prior);
    Prior = L;
  }
}

void Large(const std::vector<int>& Counts) {
  for (int Count : Counts) {
    Count = std::max(Count - 2, 1);  // labels: the report and the band are components too
    TTemplateClasses Classes;
    TComponent Form(nullptr);
    auto* Report = new TModelReport(&Form);
    Report->SetName("Report1");
    BuildOneBand(Report, Count);
    const int Components = Form.ComponentCount();
    // The median of five loads at every size: the first one also frees what was built, not read.
    const int Rounds = 5;
    for (TppFormatType Format : {ftBinary, ftASCII}) {
      const std::string S = SaveTemplate(Report, Format);
      std::vector<double> Load, Cpu;
      for (int R = 0; R < Rounds; ++R) {
        TMemoryStream M;
        M.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
        M.SetPosition(0);
        const double C0 = CpuMs();
        const auto T0 = TClock::now();
        Report->Template()->LoadFromStream(M);
        Load.push_back(std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
        Cpu.push_back(CpuMs() - C0);
      }
      if (Form.ComponentCount() != Components) {
        std::printf("the template loaded %d components, not %d\n", Form.ComponentCount(), Components);
        std::exit(1);
      }
      const double Ms = Median(Load), CpuMedian = Median(Cpu);
      std::printf("%s template, one band of %d labels (%d components, %zu bytes): load %.1f ms, %.2f us a component; "
                  "CPU %.1f ms, %.2f us a component (medians of %d)\n",
                  Format == ftBinary ? "binary" : "text", Count, Components, S.size(), Ms, Ms * 1000 / Components,
                  CpuMedian, CpuMedian * 1000 / Components, Rounds);
      std::fflush(stdout);
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--shapes" || std::string(argv[1]) == "--shape"))
    return PPReadShapes(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--subreports") return PPSubReportsMadeInCode(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--unnamed") return PPUnnamedAgainstUserNames(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--large") {
    std::vector<int> Counts;
    for (int I = 2; I < argc; ++I) Counts.push_back(std::max(1, std::atoi(argv[I])));
    if (Counts.empty()) Counts = {5000, 50000};
    InitializePPReport();
    Large(Counts);
    FinalizePPReport();
    return 0;
  }
  const int Count = argc > 1 ? std::atoi(argv[1]) : 500;
  const int Rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  InitializePPReport();
  {
    TTemplateClasses Classes;
    TComponent Form(nullptr);
    auto* Report = new TModelReport(&Form);
    Report->SetName("Report1");
    Build(Report, Count);
    for (TppFormatType Format : {ftBinary, ftASCII}) {
      std::vector<double> Save, Load;
      size_t Bytes = 0;
      for (int R = 0; R < Rounds; ++R) {
        auto T0 = TClock::now();
        const std::string S = SaveTemplate(Report, Format);
        Save.push_back(std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
        Bytes = S.size();
        TMemoryStream M;
        M.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
        M.SetPosition(0);
        T0 = TClock::now();
        Report->Template()->LoadFromStream(M);
        Load.push_back(std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
      }
      std::printf("%s template, %d components, %zu bytes: save %.2f ms, load %.2f ms (median of %d)\n",
                  Format == ftBinary ? "binary" : "text", Count, Bytes, Median(Save), Median(Load), Rounds);
    }
  }
  FinalizePPReport();
  return 0;
}
