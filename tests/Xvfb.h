#pragma once
// A virtual X server (Xvfb) of the process's own: the one way the tests, the shell scripts they run
// and the fuzz targets start a display. Xvfb picks a free number itself (-displayfd), so that the tests
// of several builds never race for one. Its output is kept, unlinked, for the failure's message, and
// it is waited for as long as it takes to listen, up to a deadline (tests/TestDeadline.h). It ends
// with the object, and with the thread that started it if that ends first (so a killed test leaves
// no server behind). Needs no test framework.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A program's standard output and error, kept for a failure's message in a file with no name.
class TKeptOutput {
public:
  TKeptOutput();
  ~TKeptOutput();
  TKeptOutput(const TKeptOutput&) = delete;
  TKeptOutput& operator=(const TKeptOutput&) = delete;
  int Fd() const { return FFd; }  // -1 when none could be made; closed at exec
  std::string Text() const;

private:
  int FFd = -1;
};

class TXvfb {
public:
  // Program stands for Xvfb in the helper's own test.
  TXvfb(int Width, int Height, std::chrono::steady_clock::time_point Deadline, const std::string& Program = "Xvfb");
  ~TXvfb();
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  // ":N" once the server listens; empty otherwise, when Error() says why, with the server's words.
  const std::string& Display() const { return FDisplay; }
  const std::string& Error() const { return FError; }
  pid_t Pid() const { return FPid; }

private:
  pid_t FPid = -1;
  TKeptOutput FOutput;
  std::string FDisplay, FError;
};

// The leak list (tests/xcb-leaks.supp) for a program run on the server with Qt's X11 platform, whose
// accessibility bus keeps a buffer for the life of the process.
std::string XcbLeakSuppressions();
