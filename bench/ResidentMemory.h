#pragma once
// The process's resident memory for the benchmarks that measure what pictures and pages hold:
// now, after handing freed memory back, and the peak since the last reset.
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <string>

// Resident memory, MiB, after handing freed memory back.
inline double ResidentMiB() {
  malloc_trim(0);
  long Pages = 0, Resident = 0;
  std::ifstream("/proc/self/statm") >> Pages >> Resident;
  return Resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The peak resident memory since the last reset, MiB.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double PeakMiB() {
  std::ifstream In("/proc/self/status");
  std::string Key;
  while (In >> Key)
    if (Key == "VmHWM:") {
      double Kb = 0;
      In >> Kb;
      return Kb / 1024;
    }
  return 0;
}
