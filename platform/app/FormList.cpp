/*
 * Keeps one installed form-list hook and answers the application's forms through it, or an empty
 * list when none is installed.
 */
#include "platform/app/FormList.h"

#include "platform/sys/HookSlot.h"

namespace {
THookSlot<TFormListHook> Installed;
}  // namespace

TFormListHook SetFormListHook(TFormListHook Hook) { return Installed.Set(std::move(Hook)); }

std::vector<TComponent*> ApplicationForms() {
  const TFormListHook Hook = Installed.Get();
  return Hook ? Hook() : std::vector<TComponent*>();
}
