#include "platform/app/DataModule.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

struct TDataModuleList {
  std::mutex Lock;
  std::vector<TDataModule*> Items;
};

namespace {
// The application's list. Never freed: the application may free its data modules from an exit
// handler, and C++ destroys the statics made after a handler was registered before it runs the
// handler.
const std::shared_ptr<TDataModuleList>& ApplicationModules() {
  static auto* const List = new std::shared_ptr<TDataModuleList>(std::make_shared<TDataModuleList>());
  return *List;
}

// This thread's scope's list; null outside a scope.
thread_local std::shared_ptr<TDataModuleList> GScopeModules;

TDataModuleList& ModulesSeenHere() { return GScopeModules ? *GScopeModules : *ApplicationModules(); }
}  // namespace

const TClassInfo& TDataModule::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TDataModule>("TDataModule", &TComponent::StaticClassInfo());
  return Info;
}

TDataModule::TDataModule(TComponent* AOwner)
    : TComponent(AOwner), FList(GScopeModules ? GScopeModules : ApplicationModules()) {
  std::lock_guard<std::mutex> Guard(FList->Lock);
  FList->Items.push_back(this);
}

TDataModule::~TDataModule() {
  std::lock_guard<std::mutex> Guard(FList->Lock);
  std::erase(FList->Items, this);
}

TDataModuleScope::TDataModuleScope() : FOuter(std::exchange(GScopeModules, std::make_shared<TDataModuleList>())) {}

TDataModuleScope::~TDataModuleScope() { GScopeModules = std::move(FOuter); }

bool InDataModuleScope() { return GScopeModules != nullptr; }

int DataModuleCount() {
  TDataModuleList& M = ModulesSeenHere();
  std::lock_guard<std::mutex> Guard(M.Lock);
  return static_cast<int>(M.Items.size());
}

TDataModule* DataModules(int Index) {
  TDataModuleList& M = ModulesSeenHere();
  std::lock_guard<std::mutex> Guard(M.Lock);
  return Index >= 0 && static_cast<size_t>(Index) < M.Items.size() ? M.Items[static_cast<size_t>(Index)] : nullptr;
}
