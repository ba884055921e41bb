/*
 * Loads libX11, and libXfixes when present, once at run time into a table of function pointers.
 * TXConnection opens the display DISPLAY names through that table. TXErrorScope swaps Xlib's error
 * handler for a counter while it lives; the count is process-wide and guarded by one mutex held
 * for the scope's whole life.
 */
#include "exceptions/base/TarvikX11.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {
template <class F>
bool Bind(void* Lib, const char* Name, F& Slot) {
  // False when the library lacks the symbol.
  Slot = reinterpret_cast<F>(dlsym(Lib, Name));
  return Slot != nullptr;
}

std::mutex ErrorLock;
int ErrorCount = 0;
// Returning 0 lets Xlib go on after the error instead of ending the process.
int CountXError(Display*, XErrorEvent*) {
  ++ErrorCount;
  return 0;
}
}  // namespace

const TXLib* XLib() {
  // Runs once; a failure leaves Lib nullptr for every later call, with no retry.
  static const TXLib* Lib = []() -> const TXLib* {
    static TXLib L;
    void* X11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!X11) return nullptr;
    bool Ok = Bind(X11, "XOpenDisplay", L.OpenDisplay) && Bind(X11, "XCloseDisplay", L.CloseDisplay) &&
              Bind(X11, "XDefaultRootWindow", L.RootOf) && Bind(X11, "XGetWindowAttributes", L.GetWindowAttributes) &&
              Bind(X11, "XGetImage", L.GetImage) && Bind(X11, "XFree", L.Free) &&
              Bind(X11, "XSetErrorHandler", L.SetErrorHandler) && Bind(X11, "XSync", L.Sync) &&
              Bind(X11, "XQueryTree", L.QueryTree) && Bind(X11, "XInternAtom", L.InternAtom) &&
              Bind(X11, "XGetWindowProperty", L.GetProperty) && Bind(X11, "XSendEvent", L.SendEvent) &&
              Bind(X11, "XRaiseWindow", L.RaiseWindow);
    // One missing core symbol makes the whole table unavailable.
    if (!Ok) return nullptr;
    // The cursor is a bonus: without XFixes the screenshot has none.
    void* Fixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    // Both cursor calls or none: FixesQuery nullptr tells callers there is no cursor.
    if (Fixes && !(Bind(Fixes, "XFixesQueryExtension", L.FixesQuery) &&
                   Bind(Fixes, "XFixesGetCursorImage", L.FixesCursor)))
      L.FixesQuery = nullptr;
    return &L;
  }();
  return Lib;
}

TXConnection::TXConnection() {
  const char* Name = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  if (!Name || !*Name) {
    Why = "no X11 display";
    return;
  }
  L = XLib();
  if (!L) {
    Why = "the X11 library is missing";
    return;
  }
  D = L->OpenDisplay(Name);
  if (!D) Why = "cannot open the X11 display " + std::string(Name);
}

TXConnection::~TXConnection() {
  if (D) L->CloseDisplay(D);
}

// The lock is taken before the count is reset, so a second scope waits.
TXErrorScope::TXErrorScope(const TXLib* L) : FLock(ErrorLock), FL(L) {
  ErrorCount = 0;
  FOld = FL->SetErrorHandler(CountXError);
}

TXErrorScope::~TXErrorScope() { FL->SetErrorHandler(FOld); }

int TXErrorScope::Errors() const { return ErrorCount; }
