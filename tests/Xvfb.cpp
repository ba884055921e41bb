/*
 * Starts a private Xvfb by fork and exec, hands it the write end of a pipe through -displayfd, and
 * reads the display number from the read end until a newline arrives, the server ends or the
 * deadline passes. The server's standard output and error go to a TKeptOutput, whose unnamed file
 * the parent reads back for the failure message. On failure the server is stopped and reaped, and
 * FPid is reset. The destructor stops a server that is still running.
 */
#include "tests/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

TXvfb::TXvfb(int Width, int Height, std::chrono::steady_clock::time_point Deadline, const std::string& Program) {
  using namespace std::chrono;
  const auto Started = steady_clock::now();
  int Fds[2];
  // The pipe is close-on-exec, so only the write end, reopened in the child below, reaches the
  // server.
  if (FOutput.Fd() < 0 || ::pipe2(Fds, O_CLOEXEC) != 0) {
    FError = std::string("Xvfb: no descriptors: ") + std::strerror(errno);
    return;
  }
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> Args = {Program, "-displayfd", std::to_string(Fds[1]), "-screen", "0",
                                   std::to_string(Width) + "x" + std::to_string(Height) + "x24",
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> Argv;
  for (auto& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  const pid_t Parent = ::getpid();
  FPid = ::fork();
  if (FPid == 0) {
    // SIGTERM lets the server remove its socket and lock file.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before prctl took effect, no death signal would ever come, so the child
    // quits rather than outlive it.
    if (::getppid() != Parent) ::_exit(1);
    ::dup2(FOutput.Fd(), STDOUT_FILENO);
    ::dup2(FOutput.Fd(), STDERR_FILENO);
    ::fcntl(Fds[1], F_SETFD, 0);
    ::execvp(Argv[0], Argv.data());
    const char Failed[] = "cannot run the program (scripts/deps.sh installs Xvfb)\n";
    (void)!::write(STDERR_FILENO, Failed, sizeof Failed - 1);
    ::_exit(127);
  }
  ::close(Fds[1]);
  if (FPid < 0) {
    ::close(Fds[0]);
    FError = std::string("Xvfb: no fork: ") + std::strerror(errno);
    return;
  }
  // The number comes when the server listens; an end of the pipe without it, when the server ended.
  // A keymap compiler the server started may hold the pipe open after it: its end is looked at too.
  std::string Number;
  bool Ended = false, Complete = false, Closed = false;
  while (!Complete && !Ended && steady_clock::now() < Deadline) {
    const auto Left = duration_cast<milliseconds>(Deadline - steady_clock::now()).count();
    pollfd P{Fds[0], POLLIN, 0};
    // After the pipe's end only the server's exit is awaited, checked every 10 ms by the waitpid
    // below.
    if (Closed)
      ::poll(nullptr, 0, static_cast<int>(std::clamp<long long>(Left, 0, 10)));
    else if (::poll(&P, 1, static_cast<int>(std::clamp<long long>(Left, 0, 250))) > 0) {
      char Buffer[16];
      const ssize_t N = ::read(Fds[0], Buffer, sizeof Buffer);
      Closed = N <= 0;
      // Characters before the newline make up the number: "99\n" gives Number "99" and Complete,
      // hence ":99".
      for (ssize_t I = 0; I < N && !Complete; ++I) Buffer[I] == '\n' ? (void)(Complete = true) : Number.push_back(Buffer[I]);
    }
    Ended = ::waitpid(FPid, nullptr, WNOHANG) == FPid;
  }
  ::close(Fds[0]);
  if (Complete && !Number.empty() && !Ended) {
    FDisplay = ":" + Number;
    return;
  }
  // Rounded to whole seconds, so a wait of 2.6 s is reported as 3.
  const long Waited = static_cast<long>(std::lround(duration<double>(steady_clock::now() - Started).count()));
  if (!Ended) {
    FError = "Xvfb did not listen within the " + std::to_string(Waited) + " s the test could wait";
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  } else {
    FError = "Xvfb ended at its start, after " + std::to_string(Waited) + " s";
  }
  FPid = -1;
  FError += "; its output:\n" + FOutput.Text();
}

TXvfb::~TXvfb() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
}

TKeptOutput::TKeptOutput() : FFd(memfd_create("kept-output", MFD_CLOEXEC)) {}

TKeptOutput::~TKeptOutput() {
  if (FFd >= 0) ::close(FFd);
}

std::string TKeptOutput::Text() const {
  std::string Text;
  char Buffer[4096];
  ssize_t N;
  // pread from offset 0 reads all the output, whatever offset the child's writes left in the
  // shared file description.
  for (off_t At = 0; FFd >= 0 && (N = ::pread(FFd, Buffer, sizeof Buffer, At)) > 0; At += N)
    Text.append(Buffer, static_cast<size_t>(N));
  return Text;
}

std::string XcbLeakSuppressions() { return MOR_SOURCE_DIR "/tests/xcb-leaks.supp"; }
