// Page turns over pages of pictures: a report of one record a page, each page 50 distinct PNG
// pictures (36 x 25 mm, stretched) that a data image's OnGetPicture gives for its record, shown by
// a viewer at 100 % in a form on the offscreen platform. Every page is shown once, then the viewer
// turns back and forth between pages 1 and 2 (GotoPage, and the paint that follows).
// Prints the CPU time of a turn (the thread's own: median and slowest) and the memory the report
// and its preview took over the pictures' bytes: resident after the turns, and the peak.
//   bench_pppageturn [turns] [side...]   (defaults 40; 300 500 1024)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/ResidentMemory.h"
#include "platform/app/Application.h"
#include "platform/classes/Streams.h"
#include "platform/data/MemDataSet.h"
#include "platform/forms/Forms.h"
#include "platform/forms/FormsApplication.h"
#include "platform/graphics/Picture.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/forms/ppFormsInit.h"
#include "ppreport/output/forms/ppViewer.h"

namespace {
constexpr int PerPage = 50, Pages = 2;

double ThreadCpuMs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

// A picture of its own: a tint, stripes and a frame.
std::string Png(int Side, int No) { return StripedPng(Side, No, 10); }

void Pump() {
  for (int I = 0; I < 3; ++I) Application->ProcessMessages();
}

void Turns(int Side, int Count) {
  // Page P's image I shows picture P * PerPage + I.
  std::vector<TPicture> Pictures(Pages * PerPage);
  for (int I = 0; I < Pages * PerPage; ++I) {
    const std::string Bytes = Png(Side, I);
    TBytesStream S(reinterpret_cast<const uint8_t*>(Bytes.data()), static_cast<int64_t>(Bytes.size()));
    Pictures[static_cast<size_t>(I)].LoadFromStream(S);
  }
  const double Base = ResidentMiB();
  ResetPeak();
  std::vector<double> Times;
  int Reached = 0;
  std::vector<bool> Given(Pictures.size());
  {
    TComponent Owner(nullptr);
    auto* Set = new TMemoryDataSet(&Owner);
    Set->FieldDefs().Add("No", ftInteger, 0);
    for (int P = 0; P < Pages; ++P) Set->AppendRecord({P});
    auto* Pipeline = new TppDataSetPipeline(&Owner);
    Pipeline->SetName("Pages");
    Pipeline->SetDataSet(Set);
    auto* Report = new TppReport(&Owner);
    Report->SetName("Report");
    Report->SetDataPipeline(Pipeline);
    // The detail band alone, 270 mm of the A4 page's 284: one record a page.
    TppBand* Detail = Report->GetDetailBand();
    Detail->ChangeHeight(270000);
    for (int I = 0; I < PerPage; ++I) {
      auto* Image = new TppDBImage(&Owner);
      Image->SetName("Image" + std::to_string(I + 1));
      Image->SetBand(Detail);
      Image->SetDataPipeline(Pipeline);
      Image->SetBounds(2000 + (I % 5) * 38000, 2000 + (I / 5) * 26500, 36000, 25000);
      Image->SetStretch(true);
      Image->OnGetPicture = [Pipeline, I, &Pictures, &Given](TObject*, TPicture* Picture) {
        const auto No = static_cast<size_t>(Pipeline->GetFieldValue("No").AsInteger() * PerPage + I);
        Picture->Assign(Pictures[No]);
        Given[No] = true;
      };
    }
    auto* Form = new TForm(&Owner);
    Form->SetBounds(0, 0, 1000, 800);
    auto* Viewer = new TppViewer(Form);
    Viewer->SetParent(Form);
    Viewer->SetAlign(alClient);
    Viewer->SetZoomSetting(zs100Percent);
    Form->Show();
    Pump();
    Viewer->SetReport(Report);
    Report->PrintToDevices();
    Pump();
    for (int P = 2; P <= Pages; ++P) {
      Viewer->GotoPage(P);
      Pump();
    }
    for (int T = 0; T < Count; ++T) {
      const int To = T % 2 == 0 ? 1 : 2;
      const double Start = ThreadCpuMs();
      Viewer->GotoPage(To);
      Pump();
      Times.push_back(ThreadCpuMs() - Start);
      Reached += Viewer->GetAbsolutePageNo() == To;
    }
    const TppPage* Shown = Viewer->ScreenDevice()->Page();
    int Images = 0;
    for (int I = 0; I < Shown->GetDrawCommandCount(); ++I) Images += dynamic_cast<TppDrawImage*>(Shown->GetDrawCommand(I)) != nullptr;
    const auto Distinct = std::count(Given.begin(), Given.end(), true);
    if (Images != PerPage || Distinct != Pages * PerPage || Reached != Count) {
      std::fprintf(stderr, "the report is not as meant: %d images on a page, %d distinct pictures given, %d of %d turns reached their page\n",
                   Images, static_cast<int>(Distinct), Reached, Count);
      std::exit(1);
    }
    Viewer->SetReport(nullptr);
  }
  const double Peak = PeakMiB() - Base, After = ResidentMiB() - Base;
  std::sort(Times.begin(), Times.end());
  std::printf("%4d x %-4d pictures, %d a page (%.0f MiB at full size): a turn %.1f ms median, %.1f ms slowest (CPU); "
              "over the pictures' bytes: resident +%.1f MiB after the turns, peak +%.1f MiB\n",
              Side, Side, PerPage, PerPage * 4.0 * Side * Side / (1 << 20), Times[Times.size() / 2], Times.back(), After,
              Peak);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  InitializeForms(argc, argv, TDisplayMode::Offscreen);
  InitializePPForms();
  const int Count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
  std::vector<int> Sides;
  for (int I = 2; I < argc; ++I) Sides.push_back(std::max(32, std::atoi(argv[I])));
  if (Sides.empty()) Sides = {300, 500, 1024};
  for (int Side : Sides) Turns(Side, Count);
  FinalizePPForms();
  FinalizeForms();
  return 0;
}
