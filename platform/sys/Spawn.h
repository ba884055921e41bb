#pragma once
// Starting another program without a shell: the arguments reach it exactly as given.
#include <functional>
#include <string>
#include <vector>

struct TSpawnResult {
  int Error = 0;        // errno of a program that could not be started (ENOENT: not on PATH); 0 when started
  bool Exited = false;  // it ended within the wait
  int ExitCode = -1;    // its exit code when it ended normally; -1 for a signal
  int Pid = 0;          // its process id, which is also its process group's id
};

// Starts Argv[0] (looked up on PATH) with Argv in a process group of its own, its standard input
// from /dev/null, default signal dispositions and an empty signal mask. Waits up to WaitMs for it
// to end; a program still running then is left running and reaped in the background. Until, when
// given, is asked about every 50 ms while waiting: true ends the wait early.
TSpawnResult SpawnProgram(const std::vector<std::string>& Argv, int WaitMs,
                          const std::function<bool(int Pid)>& Until = nullptr);

// The processes of a program SpawnProgram started: those of its process group, which outlives it
// (what it started in the background stays there), and every process descended from one of them.
// Empty once all have ended.
std::vector<int> SpawnedProcesses(int Pid);
