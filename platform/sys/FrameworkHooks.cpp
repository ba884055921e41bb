/*
 * Keeps one exception handler in a locked slot; FrameworkShowsException is true without one, else
 * the handler's answer.
 */
#include "platform/sys/FrameworkHooks.h"

#include "platform/sys/HookSlot.h"

namespace {
THookSlot<TFrameworkExceptionHandler> Installed;
}  // namespace

TFrameworkExceptionHandler SetFrameworkExceptionHandler(TFrameworkExceptionHandler Handler) {
  return Installed.Set(std::move(Handler));
}

bool FrameworkShowsException() {
  const TFrameworkExceptionHandler H = Installed.Get();
  return !H || H();
}
