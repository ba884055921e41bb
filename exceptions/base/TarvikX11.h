#pragma once
// The X11 calls of the reporter (the screenshot, the mail program's window), found at run time: a
// program without the X libraries, or a Wayland-only session, simply goes without them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <mutex>
#include <string>

struct TXLib {
  Display* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(Display*) = nullptr;
  Window (*RootOf)(Display*) = nullptr;
  Status (*GetWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  XImage* (*GetImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*Free)(void*) = nullptr;
  XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;
  int (*Sync)(Display*, Bool) = nullptr;
  Status (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
  int (*GetProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                     unsigned char**) = nullptr;
  Status (*SendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*RaiseWindow)(Display*, Window) = nullptr;
  // From libXfixes, when it is there (nullptr otherwise).
  Bool (*FixesQuery)(Display*, int*, int*) = nullptr;
  XFixesCursorImage* (*FixesCursor)(Display*) = nullptr;
};

// Loaded once, never unloaded (a library may keep per-process state); nullptr without libX11.
const TXLib* XLib();

// A connection to the display DISPLAY names, closed with the object. Display is nullptr when there
// is none (no DISPLAY, no libX11, the connection refused): Why then says which.
class TXConnection {
public:
  TXConnection();
  ~TXConnection();
  TXConnection(const TXConnection&) = delete;
  TXConnection& operator=(const TXConnection&) = delete;
  const TXLib* L = nullptr;
  Display* D = nullptr;
  std::string Why;
};

// While it lives, X errors are counted instead of ending the process (Xlib's default handler).
// The handler is process-wide, so one scope at a time holds it.
class TXErrorScope {
public:
  explicit TXErrorScope(const TXLib* L);
  ~TXErrorScope();
  TXErrorScope(const TXErrorScope&) = delete;
  TXErrorScope& operator=(const TXErrorScope&) = delete;
  // Errors since the scope began (call after a Sync).
  int Errors() const;

private:
  std::unique_lock<std::mutex> FLock;
  const TXLib* FL;
  XErrorHandler FOld;
};
