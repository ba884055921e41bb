#include "platform/classes/Thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/classes/ClassesConsts.h"

namespace {
int Tid() { return static_cast<int>(::syscall(SYS_gettid)); }

// A thread whose Execute is the test's code.
class TCallThread : public TThread {
public:
  explicit TCallThread(std::function<void(TCallThread&)> Body) : FBody(std::move(Body)) {}
  ~TCallThread() override {
    if (!Suspended() && !FreeOnTerminate() && ThreadID() != Tid()) {
      Terminate();
      WaitFor();
    }
    if (OnDestroyed) OnDestroyed();
  }
  using TThread::SetReturnValue;
  using TThread::Terminated;

  std::function<void()> OnDestroyed;

protected:
  void Execute() override { FBody(*this); }

private:
  std::function<void(TCallThread&)> FBody;
};

std::string FatalMessage(const TThread& T) {
  if (!T.FatalException()) return "";
  try {
    std::rethrow_exception(T.FatalException());
  } catch (const Exception& E) {
    return E.Message();
  }
}
}  // namespace

// What Execute does and how the thread was asked to stop, against what its owner finds after
// WaitFor: the code, what left Execute, and OnTerminate called once on the thread itself.
TEST(ThreadTest, WaitForAnswersWhatExecuteLeft) {
  struct TCase {
    const char* Name;
    std::function<void(TCallThread&)> Body;
    bool TerminateBeforeStart, TerminateAfterStart;
    bool Runs;
    int Code;
    std::string Fatal;
  } Cases[] = {
      {"returns its code", [](TCallThread& T) { T.SetReturnValue(7); }, false, false, true, 7, ""},
      {"runs until terminated",
       [](TCallThread& T) {
         while (!T.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
         T.SetReturnValue(1);
       },
       false, true, true, 1, ""},
      {"terminated before it began", [](TCallThread& T) { T.SetReturnValue(5); }, true, false, false, 0, ""},
      {"an exception leaves Execute",
       [](TCallThread& T) {
         T.SetReturnValue(3);
         throw EConvertError("falhou");
       },
       false, false, true, 3, "falhou"},
      {"waits for itself", [](TCallThread& T) { T.WaitFor(); }, false, false, true, 0, SThreadWaitSelfError},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::atomic<int> RanIn{0}, Terminations{0}, TerminatedIn{0};
    TCallThread T([&](TCallThread& Self) {
      RanIn = Tid();
      C.Body(Self);
    });
    T.OnTerminate = [&](TObject* Sender) {
      EXPECT_EQ(Sender, &T);
      ++Terminations;
      TerminatedIn = Tid();
    };
    if (C.TerminateBeforeStart) T.Terminate();
    T.Start();
    if (C.TerminateAfterStart) {
      // Once Execute runs: a thread terminated before it begins never runs Execute.
      while (!RanIn.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      T.Terminate();
    }
    EXPECT_EQ(T.WaitFor(), C.Code);
    EXPECT_EQ(T.ReturnValue(), C.Code);
    EXPECT_EQ(FatalMessage(T), C.Fatal);
    EXPECT_TRUE(T.Finished());
    EXPECT_EQ(RanIn.load(), C.Runs ? T.ThreadID() : 0);
    EXPECT_EQ(Terminations.load(), 1);
    EXPECT_EQ(TerminatedIn.load(), T.ThreadID());
    EXPECT_NE(T.ThreadID(), Tid());
    EXPECT_EQ(T.WaitFor(), C.Code);  // a second wait answers at once
  }
}

// Made suspended, nothing runs until Start, which returns with the running thread's id.
TEST(ThreadTest, SuspendedThreadRunsFromStart) {
  std::promise<void> Release;
  std::shared_future<void> Released = Release.get_future().share();
  std::atomic<int> RanIn{0};
  TCallThread T([&](TCallThread&) {
    RanIn = Tid();
    Released.wait();
  });
  EXPECT_TRUE(T.Suspended());
  EXPECT_EQ(T.ThreadID(), 0);
  EXPECT_THROW(T.WaitFor(), EThread);
  T.Start();
  EXPECT_FALSE(T.Suspended());
  EXPECT_NE(T.ThreadID(), 0);
  EXPECT_NE(T.ThreadID(), Tid());
  EXPECT_THROW(T.Start(), EThread);
  Release.set_value();
  T.WaitFor();
  EXPECT_EQ(RanIn.load(), T.ThreadID());
}

// A thread that frees itself does so after OnTerminate; nobody may wait for it.
TEST(ThreadTest, FreeOnTerminateFreesTheObjectAfterOnTerminate) {
  std::promise<void> Release;
  std::shared_future<void> Released = Release.get_future().share();
  std::atomic<bool> Terminated{false}, Destroyed{false};
  auto* T = new TCallThread([Released](TCallThread&) { Released.wait(); });
  T->SetFreeOnTerminate(true);
  T->OnTerminate = [&](TObject*) { Terminated = true; };
  T->OnDestroyed = [&] {
    EXPECT_TRUE(Terminated.load());
    Destroyed = true;
  };
  T->Start();
  EXPECT_THROW(T->WaitFor(), EThread);
  Release.set_value();
  // The sanitizers would see a second free or a leak.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Destroyed.load() && std::chrono::steady_clock::now() < Until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(Destroyed.load());
}

// An owner that stops waiting gives the object to its thread: freed by the thread at its end, or at
// once when the thread has ended already; never twice, never left (the sanitizers see both).
TEST(ThreadTest, FreeWhenEndedFreesOnceWhicheverEndsFirst) {
  for (bool EndedFirst : {false, true}) {
    SCOPED_TRACE(EndedFirst);
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    std::atomic<int> FreedIn{0};
    auto* T = new TCallThread([Released](TCallThread&) { Released.wait(); });
    T->OnDestroyed = [&] { FreedIn = Tid(); };
    T->Start();
    const int ThreadId = T->ThreadID();
    if (EndedFirst) {
      Release.set_value();
      // Until the system thread is gone, past its last touch of the object.
      const std::string Task = "/proc/self/task/" + std::to_string(ThreadId);
      while (::access(Task.c_str(), F_OK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    T->FreeWhenEnded();
    if (!EndedFirst) Release.set_value();
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!FreedIn.load() && std::chrono::steady_clock::now() < Until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(FreedIn.load(), EndedFirst ? Tid() : ThreadId);
  }
}

// The owner that frees a running thread asks it to terminate and waits for it.
TEST(ThreadTest, FreeingARunningThreadTerminatesAndWaits) {
  std::atomic<bool> Running{false}, SawTerminated{false};
  {
    TCallThread T([&](TCallThread& Self) {
      Running = true;
      while (!Self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      SawTerminated = true;
    });
    T.Start();
    while (!Running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(SawTerminated.load());
  TCallThread NeverStarted([](TCallThread&) { ADD_FAILURE() << "ran"; });
}
