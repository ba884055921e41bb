#pragma once
// Streams shaped to cost more than their bytes, read at about 100 KB and about 10 MB (or the sizes
// given), each in a process of its own: the time a byte takes (the process's CPU time, which other
// work on a shared machine disturbs less than the clock's) and the peak memory a byte takes beyond
// what the process held before the read (its VmHWM less its VmRSS then). A read that fails is set
// against the same read without the damage.
//   <bench> --shapes [bytes...]        every shape at each size
//   <bench> --shape <index> <bytes>    one, in this process (what --shapes runs)
#include <malloc.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace readshapes {

struct TShape {
  const char* Name;
  std::function<std::string(size_t Bytes)> Make;
  // Reads the bytes; what it throws is the outcome ("refused: ...").
  std::function<void(const std::string& Bytes)> Read;
  const char* SameWithoutDamage = nullptr;  // for a read that fails: the shape it is set against
};

inline long Kilobytes(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const size_t N = std::strlen(Field);
  while (std::getline(Status, Line))
    if (Line.compare(0, N, Field) == 0) return std::atol(Line.c_str() + N + 1);
  return 0;
}

// The process's CPU time, which other work on a shared machine disturbs less than the clock's.
inline double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

inline double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

// Reads one shape and prints "<ms> <bytes> <peak KB beyond the start> <outcome>"; the process ends
// without freeing what was read.
template <class E>
int RunOne(const TShape& Shape, size_t Bytes) {
  const std::string S = Shape.Make(Bytes);
  // What making the stream freed goes back to the system: a small read would otherwise run in
  // memory already touched while a large one pays for every fresh page.
  malloc_trim(0);
  const long Before = Kilobytes("VmRSS:");
  std::string Outcome = "read";
  const double T0 = CpuMs();
  try {
    Shape.Read(S);
  } catch (const E& Error) {
    Outcome = "refused: " + Error.Message().substr(0, 110);
  }
  const double Ms = CpuMs() - T0;
  std::printf("%.3f %zu %ld %s\n", Ms, S.size(), Kilobytes("VmHWM:") - Before, Outcome.c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

struct TFigure {
  double Ms = 0;
  size_t Bytes = 0;
  long PeakKB = 0;
  std::string Outcome;
};

inline TFigure Spawn(const char* Self, size_t Index, size_t Bytes) {
  int Pipe[2];
  if (pipe(Pipe) != 0) std::exit(1);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::string A0 = Self, A1 = "--shape", A2 = std::to_string(Index), A3 = std::to_string(Bytes);
  char* Args[] = {A0.data(), A1.data(), A2.data(), A3.data(), nullptr};
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Self, &Actions, nullptr, Args, ::environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  std::string Out;
  char Buf[512];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof(Buf))) > 0;) Out.append(Buf, static_cast<size_t>(N));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  TFigure F;
  char Outcome[256] = {};
  if (std::sscanf(Out.c_str(), "%lf %zu %ld %255[^\n]", &F.Ms, &F.Bytes, &F.PeakKB, Outcome) == 4)
    F.Outcome = Outcome;
  else
    F.Outcome = "the reading process ended without a figure (status " + std::to_string(Status) + ")";
  return F;
}

// E: the exception class whose message a refusal shows. Init runs in the reading process only.
template <class E>
int Main(int argc, char** argv, const std::vector<TShape>& Shapes, const std::function<void()>& Init) {
  if (std::strcmp(argv[1], "--shape") == 0) {
    if (argc < 4) return 2;
    const size_t Index = std::strtoul(argv[2], nullptr, 10);
    if (Index >= Shapes.size()) return 2;
    Init();
    return RunOne<E>(Shapes[Index], std::strtoul(argv[3], nullptr, 10));
  }
  std::vector<size_t> Sizes;
  for (int I = 2; I < argc; ++I) Sizes.push_back(std::strtoul(argv[I], nullptr, 10));
  if (Sizes.empty()) Sizes = {100 * 1000, 10 * 1000 * 1000};
  std::vector<std::vector<TFigure>> All(Shapes.size());
  for (size_t I = 0; I < Shapes.size(); ++I) {
    std::printf("%s\n", Shapes[I].Name);
    for (size_t Bytes : Sizes) {
      const TFigure F = Spawn(argv[0], I, Bytes);
      All[I].push_back(F);
      std::printf("  %10zu bytes: %9.1f ms CPU, %7.1f ns a byte, peak +%8.1f MiB (%6.1f bytes a byte); %s\n", F.Bytes, F.Ms,
                  F.Bytes ? F.Ms * 1e6 / F.Bytes : 0.0, F.PeakKB / 1024.0, F.Bytes ? F.PeakKB * 1024.0 / F.Bytes : 0.0,
                  F.Outcome.c_str());
      std::fflush(stdout);
    }
    const TFigure &Small = All[I].front(), &Large = All[I].back();
    if (All[I].size() > 1 && Small.Bytes && Large.Bytes && Small.Ms > 0)
      std::printf("  a byte at %zu bytes costs %.2f times what it costs at %zu\n", Large.Bytes,
                  (Large.Ms / Large.Bytes) / (Small.Ms / Small.Bytes), Small.Bytes);
    if (Shapes[I].SameWithoutDamage)
      for (size_t J = 0; J < I; ++J)
        if (std::strcmp(Shapes[J].Name, Shapes[I].SameWithoutDamage) == 0)
          for (size_t K = 0; K < All[I].size() && K < All[J].size(); ++K)
            std::printf("  at %zu bytes, failing against reading: %.2f times the time, %.2f times the peak memory\n",
                        All[I][K].Bytes, All[J][K].Ms > 0 ? All[I][K].Ms / All[J][K].Ms : 0.0,
                        All[J][K].PeakKB ? static_cast<double>(All[I][K].PeakKB) / All[J][K].PeakKB : 0.0);
  }
  return 0;
}

// ---- the binary component stream, written by hand (no component is made to write it)

inline void Name(std::string& S, const std::string& Text) {
  S += static_cast<char>(Text.size());
  S += Text;
}

// A component's head: class, name and an empty property list; its children and a 0 follow.
inline void Open(std::string& S, const std::string& Class, const std::string& Named = "") {
  Name(S, Class);
  Name(S, Named);
  S += '\0';
}

inline void Close(std::string& S) { S += '\0'; }

// S with Item added until it holds Bytes less Tail, then Tail.
inline std::string Fill(std::string S, size_t Bytes, const std::function<void(std::string&)>& Item,
                        const std::string& Tail) {
  while (S.size() + Tail.size() < Bytes) Item(S);
  return S + Tail;
}

// A chain Depth deep of Class whose last class is Last: with an unknown one the read fails at the
// end, at the bottom of the deepest nesting, with everything read before it to undo.
inline std::string Chain(const std::string& Class, int Depth, const std::string& Last) {
  std::string S;
  for (int I = 0; I < Depth; ++I) Open(S, Class);
  Open(S, Last);
  Close(S);
  for (int I = 0; I < Depth; ++I) Close(S);
  return S;
}

}  // namespace readshapes
