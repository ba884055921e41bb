#include "platform/classes/Thread.h"

#include <cxxabi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/classes/ClassesConsts.h"

namespace {
int CallingThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }
}  // namespace

TThread::~TThread() {
  if (!FStarted) return;
  if (FThreadID.load() == CallingThreadId()) {
    // Freed by its own thread (FreeOnTerminate): nobody joins it.
    ::pthread_detach(::pthread_self());
    return;
  }
  std::lock_guard<std::mutex> Guard(FJoinLock);
  if (FJoined) return;
  FJoined = true;
  Terminate();
  ::pthread_join(FHandle, nullptr);
}

void TThread::Start() {
  if (FStarted) throw EThread(SThreadStartedError);
  auto Running = std::make_shared<std::promise<void>>();
  std::future<void> Began = Running->get_future();
  FRunning = Running;
  FStarted = true;
  int R = ::pthread_create(&FHandle, nullptr, ThreadProc, this);
  if (R != 0) {
    FStarted = false;
    FRunning.reset();
    throw EThread(Format(SThreadCreateError, {SysErrorMessage(R)}));
  }
  // Only the shared state is touched here: a thread that frees itself may be gone already.
  Began.wait();
}

int TThread::WaitFor() {
  if (!FStarted) throw EThread(SThreadNotStartedError);
  if (FFreeOnTerminate) throw EThread(SThreadFreeOnTerminateError);
  // Before the lock, which an owner's wait holds until this thread ends.
  if (FThreadID.load() == CallingThreadId()) throw EThread(SThreadWaitSelfError);
  std::lock_guard<std::mutex> Guard(FJoinLock);
  if (!FJoined) {
    ::pthread_join(FHandle, nullptr);
    FJoined = true;
  }
  return FReturnValue;
}

void TThread::DoTerminate() {
  if (OnTerminate) OnTerminate(this);
}

void* ThreadProc(void* Thread) {
  auto* T = static_cast<TThread*>(Thread);
  {
    std::shared_ptr<std::promise<void>> Running = std::move(T->FRunning);
    T->FThreadID.store(CallingThreadId());
    Running->set_value();
  }
  // Read now: a thread that frees itself has no owner to ask later.
  const bool Free = T->FFreeOnTerminate;
  try {
    if (!T->Terminated()) T->Execute();
  } catch (const abi::__forced_unwind&) {
    // pthread_exit or cancellation inside Execute: the thread ends without its termination.
    T->FFinished.store(true);
    if (Free || T->FHandover.exchange(2) == 1) delete T;
    throw;
  } catch (...) {
    T->FFatalException = std::current_exception();
  }
  T->FFinished.store(true);
  T->DoTerminate();
  // The last touch of an object its owner may have given over meanwhile.
  if (Free || T->FHandover.exchange(2) == 1) delete T;
  return nullptr;
}

void TThread::FreeWhenEnded() {
  if (FHandover.exchange(1) == 2) delete this;
}
