#pragma once
// A hook that a library above installs for the layers below it: set from any thread, and read as a
// copy, so that a caller runs the hook without the lock held.
#include <mutex>
#include <utility>

template <class THook>
class THookSlot {
public:
  // Installs Hook; answers the one it replaces.
  THook Set(THook Hook) {
    std::lock_guard<std::mutex> L(FLock);
    std::swap(FHook, Hook);
    return Hook;
  }
  THook Get() const {
    std::lock_guard<std::mutex> L(FLock);
    return FHook;
  }

private:
  mutable std::mutex FLock;
  THook FHook{};
};
