/*
 * Starts another program through posix_spawnp and lists the processes it leaves behind.
 * SpawnProgram puts the child in a process group of its own, whose id is its pid. It then polls
 * waitpid every 5 ms until the child ends, the wait runs out or Until says stop. A child still
 * running then goes to a detached thread that reaps it. SpawnedProcesses takes that pid, reads
 * /proc once and collects the group's live members and their descendants.
 */
#include "platform/sys/Spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "platform/sys/Process.h"

extern char** environ;

TSpawnResult SpawnProgram(const std::vector<std::string>& Argv, int WaitMs,
                          const std::function<bool(int Pid)>& Until) {
  TSpawnResult R;
  if (Argv.empty()) {
    R.Error = EINVAL;
    return R;
  }
  std::vector<char*> Args;
  // posix_spawnp takes char* arguments; these point into Argv's strings, which live through the
  // call.
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);

  posix_spawn_file_actions_t Files;
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_init(&Files);
  posix_spawnattr_init(&Attr);
  posix_spawn_file_actions_addopen(&Files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  sigset_t Empty, Defaults;
  sigemptyset(&Empty);
  sigemptyset(&Defaults);
  // The reporter ignores or catches these; the new program must not inherit an ignored one.
  for (int S : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&Defaults, S);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setsigdefault(&Attr, &Defaults);
  // Group 0 makes the child's group id its own pid, the id SpawnedProcesses looks for.
  posix_spawnattr_setpgroup(&Attr, 0);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t Pid = 0;
  // posix_spawnp answers an error number rather than setting errno; on failure the result's Pid
  // stays 0.
  R.Error = posix_spawnp(&Pid, Args[0], &Files, &Attr, Args.data(), environ);
  posix_spawnattr_destroy(&Attr);
  posix_spawn_file_actions_destroy(&Files);
  if (R.Error != 0) return R;
  R.Pid = Pid;

  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  for (int Round = 0;; ++Round) {
    int Status = 0;
    pid_t W = waitpid(Pid, &Status, WNOHANG);
    if (W == Pid) {
      R.Exited = true;
      R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
      return R;
    }
    if (W < 0 && errno != EINTR) return R;  // reaped elsewhere: nothing more to learn
    if (std::chrono::steady_clock::now() >= Deadline) break;
    // With 5 ms sleeps, every tenth round (9, 19, ...) comes about every 50 ms. The deadline is
    // checked first, so WaitMs 0 returns after one poll.
    if (Until && Round % 10 == 9 && Until(Pid)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The child is still running: this thread waits for it so that it does not stay a zombie, and
  // retries only when interrupted.
  std::thread([Pid] {
    int Status;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return R;
}

std::vector<int> SpawnedProcesses(int Pid) {
  std::vector<int> Found;
  if (Pid <= 0) return Found;
  // One pass over /proc: the group's members, and who is whose parent.
  std::unordered_map<int, std::vector<int>> Children;
  DIR* D = ::opendir("/proc");
  if (!D) return Found;
  while (dirent* E = ::readdir(D)) {
    char* End = nullptr;
    long P = std::strtol(E->d_name, &End, 10);
    // Only all-digit names are processes; strtol leaves End on the first other character.
    if (P <= 0 || *End) continue;
    std::string Stat = ReadSystemFile(("/proc/" + std::string(E->d_name) + "/stat").c_str());
    // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its last ')'.
    size_t Close = Stat.rfind(')');
    if (Close == std::string::npos || Close + 2 >= Stat.size()) continue;
    char State = Stat[Close + 2];
    if (State == 'Z' || State == 'X') continue;  // ended, not yet reaped
    long Parent = 0, Group = 0;
    // After ") " and the state letter come the parent id and the group id.
    if (std::sscanf(Stat.c_str() + Close + 3, "%ld %ld", &Parent, &Group) != 2) continue;
    if (Group == Pid) Found.push_back(int(P));
    else Children[int(Parent)].push_back(int(P));
  }
  ::closedir(D);
  // Each process has one parent, so the walk meets each at most once.
  for (size_t I = 0; I < Found.size(); ++I) {
    auto C = Children.find(Found[I]);
    if (C == Children.end()) continue;
    Found.insert(Found.end(), C->second.begin(), C->second.end());
    Children.erase(C);
  }
  return Found;
}
