#pragma once
// TppBackgroundPrintThread: one background print request on a worker thread of its own, a
// TThread made suspended. The queue owns it and waits for it; its OnTerminate (on the worker)
// posts the termination to the queue's message target, which the main thread's event loop
// delivers.
//
// The worker never touches a widget or the user's report: it builds a copy of the report
// (TppBackgroundReportGenerator) and prints that.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/classes/Thread.h"
#include "ppreport/output/ppBackgroundThreadSync.h"

class TppBackgroundPrintRequest;

// The worker's scheduling once its report copy exists: 0 normal, up to 19 (the lowest, the
// default) like a nice value.
inline constexpr int ppLowestThreadPriority = 19;

class TppBackgroundPrintThread : public TThread {
public:
  // Main thread. Nothing runs until PrintInBackground.
  explicit TppBackgroundPrintThread(std::shared_ptr<TppBackgroundPrintRequest> Request);
  // Cancels and waits.
  ~TppBackgroundPrintThread() override;

  int Priority() const { return FPriority; }
  void SetPriority(int Value) { FPriority = Value; }

  // Main thread: starts the worker and waits until its report copy exists, at most 10 seconds in
  // steps of 250 milliseconds, processing messages between the steps. After the time has run out
  // the print is cancelled and the error recorded (the worker ends on its own). When no thread
  // could be made the error is recorded and the thread stays Suspended.
  void PrintInBackground();
  // Any thread: the worker stops printing at its next page.
  void CancelGeneration() { FCancelRequested = true; }

  // Read after WaitFor.
  bool ErrorFound() const;
  std::string ErrorMessage() const;
  const std::shared_ptr<TppBackgroundPrintRequest>& Request() const { return FRequest; }

  static constexpr int WaitSeconds = 10;
  static constexpr int WaitStepMs = 250;

protected:
  // The worker.
  void Execute() override;

private:
  void RecordError(const std::string& Message);

  std::shared_ptr<TppBackgroundPrintRequest> FRequest;  // kept until the thread object goes
  int FPriority = ppLowestThreadPriority;
  TppThreadSync FSync;
  std::atomic<bool> FInitialized{false}, FCancelRequested{false};
  mutable std::mutex FErrorLock;
  std::string FErrorMessage;
};
