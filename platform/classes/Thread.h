#pragma once
// TThread: a thread object in the class library's manner. It is made suspended (a C++ base cannot
// start a thread that would call a subclass not yet built) and runs from Start; the work is the
// subclass's Execute, which looks at Terminated() to stop when asked. Every TThread
// runs through ThreadProc, the one thread procedure, so that whoever watches thread creation
// (the exception reporter) can tell a thread object's thread from any other and knows its object.
//
//   class TWorker : public TThread {
//   public:
//     TWorker() = default;
//     ~TWorker() override { Terminate(); WaitFor(); }  // before the members Execute reads go
//   protected:
//     void Execute() override { while (!Terminated()) ...; SetReturnValue(0); }
//   };
//
// An exception that leaves Execute is caught by ThreadProc and kept as FatalException(); the
// thread then ends normally. WaitFor, ReturnValue and FatalException belong to the thread's owner;
// a thread that frees itself (FreeOnTerminate) has no owner after Start.
#include <pthread.h>

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <mutex>

#include "platform/classes/Classes.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/SysUtils.h"

DECLARE_EXCEPTION(EThread, Exception)

class TThread : public TObject {
public:
  TThread() = default;
  // A started thread that does not free itself is asked to terminate and waited for. A subclass
  // whose Execute uses the subclass's own members waits in its own destructor, before they go.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a suspended thread; it returns once the thread runs, so ThreadID() is known. EThread
  // when the thread was started already or the system could not make one.
  void Start();
  // Asks Execute to stop: Terminated() answers true from now on.
  void Terminate() { FTerminated.store(true); }
  // Waits until the thread has ended and answers its ReturnValue. EThread for a thread that was
  // never started, that frees itself, or that would wait for itself.
  int WaitFor();

  // Set before Start: the thread frees its object after OnTerminate.
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  // Gives a started object to its thread, for an owner that stops waiting for it: freed by the
  // thread when it ends, or here when it has ended. The caller no longer touches it.
  void FreeWhenEnded();
  bool Suspended() const { return !FStarted; }
  bool Finished() const { return FFinished.load(); }
  // The system's id of the thread (gettid) once it runs; 0 before.
  int ThreadID() const { return FThreadID.load(); }
  pthread_t Handle() const { return FHandle; }
  // Read after WaitFor.
  int ReturnValue() const { return FReturnValue; }
  std::exception_ptr FatalException() const { return FFatalException; }

  // Runs on the thread itself after Execute, before a thread that frees itself is freed: a handler
  // that must reach the main thread posts a message. An exception from it ends the program.
  TNotifyEvent OnTerminate;

protected:
  virtual void Execute() = 0;
  // Calls OnTerminate; on the thread.
  virtual void DoTerminate();
  bool Terminated() const { return FTerminated.load(); }
  void SetReturnValue(int Value) { FReturnValue = Value; }

private:
  friend void* ThreadProc(void* Thread);

  pthread_t FHandle{};
  bool FStarted = false;
  bool FFreeOnTerminate = false;
  bool FJoined = false;
  std::mutex FJoinLock;
  std::atomic<bool> FTerminated{false}, FFinished{false};
  std::atomic<int> FThreadID{0};
  // FreeWhenEnded against the thread's end: 1 given to the thread, 2 the thread is done with it.
  std::atomic<int> FHandover{0};
  int FReturnValue = 0;
  std::exception_ptr FFatalException;
  // Start's wait for the thread's id; shared, because a thread that frees itself may be gone
  // before the waiter wakes.
  std::shared_ptr<std::promise<void>> FRunning;
};

// The thread procedure of every TThread: its parameter is the TThread. Runs Execute unless the
// thread was terminated before it began, keeps what leaves Execute as FatalException, calls
// DoTerminate and frees a thread that frees itself. Returns nothing (ReturnValue is the result).
void* ThreadProc(void* Thread);
