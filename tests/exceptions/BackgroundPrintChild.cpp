// The reporter in a program that prints pp reports in the background. The first argument names the
// scenario, the second is the log file, the third the report's archive file. Dialogs
// print "dialog <report count>"; the exception-notify handler prints the thread object of the
// exception's thread record ("thread object <class>") and whether its creator's frames count.
//   fault LOG FILE  the report's copy on the background print thread writes through a bad pointer
//                   as it starts printing
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "exceptions/ExceptionLog.h"
#include "exceptions/TarvikPipeline.h"
#include "exceptions/base/TarvikOptions.h"
#include "exceptions/base/TarvikState.h"
#include "exceptions/capture/TarvikThreads.h"
#include "exceptions/deliver/TarvikPipelineHooks.h"
#include "platform/app/Application.h"
#include "platform/sys/Process.h"
#include "ppreport/core/ppProdSettings.h"
#include "ppreport/generation/ppReport.h"
#include "ppreport/output/ppBackgroundContainerAdapter.h"
#include "ppreport/output/ppBackgroundPrintManager.h"
#include "ppreport/output/ppBackgroundPrintThread.h"
#include "ppreport/output/ppOutput.h"

namespace {
void Line(const char* Procedure, int N) {
  std::printf("line %s %d\n", Procedure, N);
  std::fflush(stdout);
}

[[gnu::noinline]] void FaultInPrint() {
  Line("FaultInPrint", __LINE__ + 1);
  *reinterpret_cast<volatile int*>(16) = 1;
}

// A report whose print faults as it starts. It streams as a TppReport (a loaded definition
// replaces event handlers, not the class).
class TFaultReport : public TppReport {
public:
  using TppReport::TppReport;

protected:
  void DoBeforePrint() override { FaultInPrint(); }
};

// The owner as designed: the report to an archive file. The worker re-creates it through its
// factory.
class TFaultModule : public TComponent {
  DECLARE_CLASSINFO(TFaultModule)
public:
  explicit TFaultModule(TComponent* AOwner) : TComponent(AOwner) {
    Report = new TFaultReport(this);
    Report->SetName("Report");
    Report->SetDeviceType("ArchiveFile");
    Report->SetShowPrintDialog(false);
    Report->CreateMissingBands();
  }
  ~TFaultModule() override { BeforeDestruction(); }
  TppReport* Report;
};

const TClassInfo& TFaultModule::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TFaultModule>("TFaultModule", &TComponent::StaticClassInfo());
  return Info;
}

[[gnu::noinline]] void PrintsInBackground(TppReport* Report, const std::string& ArchiveFile) {
  Report->SetArchiveFileName(ArchiveFile);
  Report->BackgroundPrintSettings()->SetEnabled(true);
  Report->BackgroundPrintSettings()->SetActive(true);
  Line("PrintsInBackground", __LINE__ + 1);
  Report->Print();
}

void PrintThreadObject(const TTarvikExceptionRecord& R) {
  std::string Class = "none";
  if (TTarvikThreadsList* Threads = ReporterThreads()) {
    TLock Guard(Threads->Lock());
    int I = Threads->IndexOfThreadId(R.ThreadID);
    if (I >= 0 && Threads->Items(I)->ThreadObject)
      Class = dynamic_cast<TppBackgroundPrintThread*>(Threads->Items(I)->ThreadObject) ? "TppBackgroundPrintThread"
                                                                                       : "other";
  }
  TTarvikRawStack Frames;
  std::printf("thread object %s creator %d\n", Class.c_str(), CreatorFramesToReport(R.ThreadID, Frames));
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  std::string Mode = argc > 1 ? argv[1] : "";
  std::string Log = argc > 2 ? argv[2] : "";
  std::string Archive = argc > 3 ? argv[3] : "";
  InitializeExceptions();
  CurrentTarvikLogOptions().SetOutputPath(Log);
  SetIsConsole(false);
  SetShowDialog([](const TExceptionDialogRequest& R) {
    std::printf("dialog %d\n", R.ReportCount);
    std::fflush(stdout);
    return TExceptionDialogResult{};
  });
  SetExceptionNotify([](TTarvikExceptionRecord& R, bool&) { PrintThreadObject(R); });
  InitializeApplication(argc, argv, TDisplayMode::Offscreen);
  InitializePPReportOutput();
  RegisterBackgroundContainerClass(TFaultModule::StaticClassInfo(), [] { return new TFaultModule(nullptr); });
  if (Mode != "fault" || Archive.empty()) return 3;
  bool Finished = false;
  ppBackgroundPrintManager()->OnError = [](TObject*, const Exception& E) {
    std::printf("print error: %s\n", E.Message().c_str());
  };
  ppBackgroundPrintManager()->OnAllRequestsFinished = [&Finished](TObject*) { Finished = true; };
  {
    TFaultModule Module(nullptr);
    PrintsInBackground(Module.Report, Archive);
    // The fault ends the program; a minute is more than the worker needs.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Finished && std::chrono::steady_clock::now() < Until) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::puts("went on");
  ClearBackgroundContainerClasses();
  FinalizePPReportOutput();
  FinalizeApplication();
  FinalizeExceptions();
  return 0;
}
