#include "platform/app/DataModule.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
// Any thread: a background print worker makes and frees data modules of its own while the main
// thread uses its. Never freed: the application may free its data modules from an exit handler,
// and C++ destroys the statics made after a handler was registered before it runs the handler.
struct TModuleList {
  std::mutex Lock;
  std::vector<TDataModule*> Items;
};

TModuleList& Modules() {
  static auto* const List = new TModuleList;
  return *List;
}
}  // namespace

const TClassInfo& TDataModule::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TDataModule>("TDataModule", &TComponent::StaticClassInfo());
  return Info;
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  TModuleList& M = Modules();
  std::lock_guard<std::mutex> Guard(M.Lock);
  M.Items.push_back(this);
}

TDataModule::~TDataModule() {
  TModuleList& M = Modules();
  std::lock_guard<std::mutex> Guard(M.Lock);
  M.Items.erase(std::remove(M.Items.begin(), M.Items.end(), this), M.Items.end());
}

int DataModuleCount() {
  TModuleList& M = Modules();
  std::lock_guard<std::mutex> Guard(M.Lock);
  return static_cast<int>(M.Items.size());
}

TDataModule* DataModules(int Index) {
  TModuleList& M = Modules();
  std::lock_guard<std::mutex> Guard(M.Lock);
  return Index >= 0 && static_cast<size_t>(Index) < M.Items.size() ? M.Items[static_cast<size_t>(Index)] : nullptr;
}
