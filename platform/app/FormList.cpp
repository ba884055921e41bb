#include "platform/app/FormList.h"

#include <mutex>
#include <utility>

namespace {
std::mutex HookLock;
TFormListHook Installed;
}  // namespace

TFormListHook SetFormListHook(TFormListHook Hook) {
  std::lock_guard<std::mutex> L(HookLock);
  std::swap(Installed, Hook);
  return Hook;
}

std::vector<TComponent*> ApplicationForms() {
  TFormListHook Hook;
  {
    std::lock_guard<std::mutex> L(HookLock);
    Hook = Installed;
  }
  return Hook ? Hook() : std::vector<TComponent*>();
}
