#pragma once
// What the reporter's tests do on the test program's virtual X server (tests/XvfbDisplay.h): paint
// its root window, put windows of their own on it, run a window manager, read windows' states.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/XvfbDisplay.h"

// Paints the root window of Display in vertical bands of equal width, one per colour (0xRRGGBB).
bool PaintRootBands(const std::string& Display, const std::vector<uint32_t>& Colours);

// Windows of the tests' own on a display, kept while the object lives: each filled with one colour
// and marked (_NET_WM_PID) as belonging to the process Pid. Later windows stack above earlier ones.
class TTestWindows {
public:
  explicit TTestWindows(const std::string& Display);
  ~TTestWindows();
  TTestWindows(const TTestWindows&) = delete;
  TTestWindows& operator=(const TTestWindows&) = delete;
  bool Add(int X, int Y, int Width, int Height, uint32_t Colour, long Pid);

private:
  void* FDisplay = nullptr;
};

// A window manager (openbox) on Display while the object lives.
class TWindowManager {
public:
  explicit TWindowManager(const std::string& Display);
  ~TWindowManager();  // ends it: the windows it managed go back to the root window
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;
  // Waits until it brings a newly mapped window to the front, as long as the test may
  // (tests/TestDeadline.h).
  bool Ready() const;
  // What it wrote, for a failure's message.
  std::string Output() const { return FOutput.Text(); }

private:
  std::string FDisplay;
  int FPid = -1;
  TKeptOutput FOutput;
};

// The names of the atoms a window's _NET_WM_STATE holds.
std::vector<std::string> WindowStates(const std::string& Display, unsigned long Window);
// The root window's _NET_ACTIVE_WINDOW; 0 when it has none.
unsigned long ActiveWindow(const std::string& Display);
