#pragma once
// Freeze detection: while option FreezeActive is on, a background thread posts a heartbeat to the
// main thread's event loop (the desktop hooks' PostToWindowThread) and checks every 50 ms whether
// it was answered. When the main thread has not answered for FreezeTimeout seconds, its registers
// and frames are taken by a real-time signal to it (its handler records them and returns at once:
// the main thread is never held, so a lock it holds cannot block the report) and an
// EFrozenApplication with FreezeMessage goes through the pipeline. One report per freeze: the next
// one needs the main thread to have answered in between.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "exceptions/capture/TarvikStack.h"
#include "platform/classes/Thread.h"
#include "platform/rtl/SysUtils.h"

DECLARE_EXCEPTION(EFrozenApplication, Exception)

// The detector's thread: a thread object, so that its record in the reporter's thread list carries
// it. Made suspended and not freeing itself; at most one exists, owned by StartFreezeDetection and
// StopFreezeDetection. Execute watches until terminated; a fault in it is recorded as the
// reporter's own and ends the watching.
class TFreezeThread : public TThread {
public:
  TFreezeThread() = default;
  ~TFreezeThread() override;
  // Terminates it and wakes it from its pause.
  void Stop();

protected:
  void Execute() override;

private:
  // Sleeps Ms, ending early when terminated; false then.
  bool Pause(int Ms);
  void Watch();
  std::mutex FWakeLock;
  std::condition_variable FWake;
};

// What the detector asks of the pipeline: its one-at-a-time gate (TakeGate false: not taken, no
// report) and the report of E at the main thread's registers and frames. The pipeline gives it at
// InstallFreezeDetector and keeps it for the life of the process: a detector that a stop left
// behind may still use it.
struct TFreezePipeline {
  bool (*TakeGate)() = nullptr;
  void (*ReleaseGate)() = nullptr;
  void (*Report)(EFrozenApplication& E, const TTarvikContext& Context, const TTarvikRawStack& Stack) = nullptr;
};

// Starts the detector when FreezeActive of the reporter's options is on and none runs (a thread
// that cannot be made is recorded as a warning); stops it. Stopping waits a bounded time for the
// thread; one that does not end in time is left behind, object and all.
void StartFreezeDetection();
void StopFreezeDetection();
bool FreezeDetectionRunning();
// Freeze reports made since start-up.
int FreezeReportCount();

// The pipeline's start-up and shutdown: the options' switch and, when FreezeActive is on, the
// detector, which reports through Pipeline.
void InstallFreezeDetector(const TFreezePipeline* Pipeline);
void RemoveFreezeDetector();

// The main thread's registers and frames, recorded by its handler of a real-time signal. False
// when it did not answer within TimeoutMs (the signal blocked, the thread in the kernel for good).
bool CaptureMainThread(TTarvikContext& Context, TTarvikRawStack& Stack, int TimeoutMs);
