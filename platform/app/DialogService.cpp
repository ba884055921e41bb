/*
 * Picks the dialog service in use and answers dialogs without a person. An installed service wins;
 * otherwise a default is built lazily, from the maker the widget library sets or as the cancelling
 * fallback.
 */
#include "platform/app/DialogService.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string TDialogRequest::Description() const {
  const char* Mangled = typeid(*this).name();
  int Status = 0;
  // The demangled name is malloc'd and freed here. A nonzero Status falls back to the raw name.
  std::unique_ptr<char, decltype(&std::free)> Name(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), &std::free);
  return Status == 0 && Name ? Name.get() : Mangled;
}

namespace {
// Without the widget library nobody can be asked: every dialog is cancelled, and what it would
// have said is written out.
class TNoWindowsDialogService : public TDialogService {
public:
  TModalResult Execute(TDialogRequest& Request) override {
    fprintf(stderr, "%s\n", Format(SDialogNotShownNoWindows, {Request.Description()}).c_str());
    return mrCancel;
  }
};

struct TServices {
  std::unique_ptr<TDialogService> Installed;
  std::unique_ptr<TDialogService> Default;
  std::function<std::unique_ptr<TDialogService>()> MakeDefault;
};

TServices& Services() {
  static TServices S;
  return S;
}
}  // namespace

TDialogService& DialogService() {
  TServices& S = Services();
  if (S.Installed) return *S.Installed;
  // The default is built only on first need and kept until SetDefaultDialogService drops it.
  if (!S.Default) S.Default = S.MakeDefault ? S.MakeDefault() : std::make_unique<TNoWindowsDialogService>();
  return *S.Default;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> Service) {
  auto Old = std::move(Services().Installed);
  Services().Installed = std::move(Service);
  return Old;
}

void SetDefaultDialogService(std::function<std::unique_ptr<TDialogService>()> Make) {
  Services().MakeDefault = std::move(Make);
  // Dropping the current default makes the next DialogService build one with the new maker.
  Services().Default.reset();
}

TModalResult TScriptedDialogService::Execute(TDialogRequest& Request) {
  // The clone is taken before the answer runs, so edits made by Accept do not show in Calls.
  Calls.push_back(Request.Clone());  // as the dialog received it
  // Once the script runs out, every further dialog is cancelled.
  if (Answers.empty()) return mrCancel;
  TAnswer A = std::move(Answers.front());
  Answers.pop_front();
  return A(Request);
}
