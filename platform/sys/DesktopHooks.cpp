/*
 * Holds the desktop hooks in one locked slot; setting returns the ones replaced.
 */
#include "platform/sys/DesktopHooks.h"

#include "platform/sys/HookSlot.h"

namespace {
THookSlot<TDesktopHooks> Installed;
}  // namespace

TDesktopHooks SetDesktopHooks(TDesktopHooks Hooks) { return Installed.Set(std::move(Hooks)); }

TDesktopHooks DesktopHooks() { return Installed.Get(); }
