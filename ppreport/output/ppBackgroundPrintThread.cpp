#include "ppreport/output/ppBackgroundPrintThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/app/Application.h"
#include "platform/app/DataModule.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/ppBackGroundPrintRequest.h"
#include "ppreport/output/ppBackgroundReportGenerator.h"

TppBackgroundPrintThread::TppBackgroundPrintThread(std::shared_ptr<TppBackgroundPrintRequest> Request)
    : FRequest(std::move(Request)) {}

TppBackgroundPrintThread::~TppBackgroundPrintThread() {
  if (Suspended()) return;
  CancelGeneration();
  WaitFor();
}

bool TppBackgroundPrintThread::ErrorFound() const {
  std::lock_guard<std::mutex> Guard(FErrorLock);
  return !FErrorMessage.empty();
}

std::string TppBackgroundPrintThread::ErrorMessage() const {
  std::lock_guard<std::mutex> Guard(FErrorLock);
  return FErrorMessage;
}

void TppBackgroundPrintThread::RecordError(const std::string& Message) {
  std::lock_guard<std::mutex> Guard(FErrorLock);
  FErrorMessage += Message;
}

void TppBackgroundPrintThread::PrintInBackground() {
  if (!Suspended()) return;
  FInitialized = false;
  FSync.ResetEvent();
  try {
    Start();
  } catch (const EThread& E) {
    // No worker: the request has failed, and the caller sees a thread that never started.
    RecordError(E.Message());
    return;
  }
  bool Signalled = false;
  for (int I = 0; I < WaitSeconds * (1000 / WaitStepMs) && !Signalled && !FInitialized; ++I) {
    Signalled = FSync.WaitFor(std::chrono::milliseconds(WaitStepMs));
    if (!Signalled && !FInitialized && Application) Application->ProcessMessages();
  }
  if (Signalled || FInitialized) return;
  FSync.ResetEvent();
  const std::string Timeout =
      ppErrorText("TppBackgroundPrintThread", "PrintInBackground",
                  std::to_string(WaitSeconds) +
                      " second timeout exceeded for background printing thread to create report container");
  CancelGeneration();
  RecordError(Timeout + "\r\nContainer class: " + (FRequest->OwnerClass() ? FRequest->OwnerClass()->Name : "") +
              "\r\n");
}

void TppBackgroundPrintThread::Execute() {
  TFinally Ended([this] {
    // A failure before the copy existed ends the caller's wait too.
    FInitialized = true;
    FSync.SetEvent();
  });
  try {
    if (FCancelRequested || Terminated()) return;
    // The copies this print makes are its own: the application's threads never see them.
    TDataModuleScope OwnModules;
    std::unique_ptr<TppBackgroundReportGenerator, TComponentDeleter> Generator(new TppBackgroundReportGenerator());
    Generator->OnContainerCreated = [this] {
      // The copy is made at the caller's priority, since the caller waits for it, and only so long:
      // at the lowest, a busy machine starved it past that wait and the print failed. The printing
      // that follows yields to the application (for this thread alone: Linux schedules threads as
      // tasks).
      if (FPriority > 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), FPriority);
      FInitialized = true;
      FSync.SetEvent();
    };
    Generator->OnCancelRequested = [this] { return FCancelRequested.load(); };
    TFinally TakeError([this, &Generator] {
      if (Generator->ErrorFound()) RecordError(Generator->ErrorMessage());
    });
    Generator->ProcessRequest(FRequest.get());
  } catch (const Exception& E) {
    RecordError(E.Message());
  } catch (const std::exception& E) {
    RecordError(E.what());
  }
}
