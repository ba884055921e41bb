#pragma once
// How long a test may wait for what it started (a server, a program's window, a conversion): as long
// as the machine needs, up to shortly before ctest would end the process, so that the wait's own
// message, with what the server said, comes out instead of a bare time-out.
//
// ctest gives each test process MOR_TEST_TIMEOUT, its time-out in seconds (cmake/MorTestSuitesList.cmake,
// fuzz/CMakeLists.txt). A process the test starts gets the same deadline through MOR_TEST_DEADLINE
// (TestDeadlineEnv()), so that a test run again under a display does not outlive the first.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace test_deadline_detail {
// When this process started on the monotonic clock: its start in clock ticks after boot
// (/proc/self/stat) taken back from now.
inline std::chrono::steady_clock::time_point ProcessStart() {
  const auto Now = std::chrono::steady_clock::now();
  std::ifstream In("/proc/self/stat");
  std::string Stat((std::istreambuf_iterator<char>(In)), {});
  timespec Boot{};
  const size_t Paren = Stat.rfind(')');
  if (Paren == std::string::npos || clock_gettime(CLOCK_BOOTTIME, &Boot) != 0) return Now;
  // Field 22 is the start time; the fields after the name (field 2, in parentheses) begin at 3.
  const char* P = Stat.c_str() + Paren + 1;
  unsigned long long Started = 0;
  for (int Field = 3; Field <= 22 && *P; ++Field) {
    while (*P == ' ') ++P;
    if (Field == 22) Started = std::strtoull(P, nullptr, 10);
    while (*P && *P != ' ') ++P;
  }
  const double Ran = static_cast<double>(Boot.tv_sec) + static_cast<double>(Boot.tv_nsec) / 1e9 -
                     static_cast<double>(Started) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return Now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(std::max(Ran, 0.0)));
}
}  // namespace test_deadline_detail

// The moment this test process's waits give up: its time-out less a tenth (at least 5 s) for the
// failure to be told. Run by hand, without a time-out, it waits as long as it takes.
inline std::chrono::steady_clock::time_point TestDeadline() {
  using namespace std::chrono;
  static const steady_clock::time_point Deadline = [] {
    if (const char* D = std::getenv("MOR_TEST_DEADLINE"))
      return steady_clock::time_point(milliseconds(std::strtoll(D, nullptr, 10)));
    const char* T = std::getenv("MOR_TEST_TIMEOUT");
    const long Seconds = T ? std::strtol(T, nullptr, 10) : 0;
    if (Seconds <= 0) return steady_clock::time_point::max();
    const long Margin = std::max(5L, Seconds / 10);
    return test_deadline_detail::ProcessStart() + seconds(std::max(1L, Seconds - Margin));
  }();
  return Deadline;
}

// Seconds left before TestDeadline() (0 once it has passed; a day when there is none).
inline long TestSecondsLeft() {
  const auto Deadline = TestDeadline();
  if (Deadline == std::chrono::steady_clock::time_point::max()) return 86400;
  const auto Left = std::chrono::duration_cast<std::chrono::seconds>(Deadline - std::chrono::steady_clock::now());
  return std::max(0L, static_cast<long>(Left.count()));
}

// "MOR_TEST_DEADLINE=<ms>", for the environment of a process the test starts (empty without a deadline).
inline std::string TestDeadlineEnv() {
  const auto Deadline = TestDeadline();
  if (Deadline == std::chrono::steady_clock::time_point::max()) return {};
  return "MOR_TEST_DEADLINE=" +
         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline.time_since_epoch()).count());
}

// Asks Done every 50 ms until it holds or the test's deadline passes (a loaded machine takes its
// time, a broken one is told before ctest ends the process); returns whether it held.
template <class F>
bool WaitUntil(F&& Done) {
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= TestDeadline()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
