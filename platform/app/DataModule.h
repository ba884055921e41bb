#pragma once
// A non-visual container of components. Every live data module is listed in creation order, as
// the application's data modules. A thread that holds a TDataModuleScope (a background print's
// worker) lists the data modules it makes meanwhile in that scope instead, and sees only those: the
// application's threads never see a worker's copies, nor the worker theirs. A module may be freed
// on any thread.
#include <memory>

#include "platform/classes/Classes.h"

struct TDataModuleList;

class TDataModule : public TComponent {
  DECLARE_CLASSINFO(TDataModule)
public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;

private:
  std::shared_ptr<TDataModuleList> FList;  // where it is listed
};

// While one lives, the data modules this thread makes are listed apart, and this thread's
// DataModuleCount and DataModules see those alone. Made and freed on one thread.
class TDataModuleScope {
public:
  TDataModuleScope();
  ~TDataModuleScope();
  TDataModuleScope(const TDataModuleScope&) = delete;
  TDataModuleScope& operator=(const TDataModuleScope&) = delete;

private:
  std::shared_ptr<TDataModuleList> FOuter;
};

// True while this thread holds a TDataModuleScope.
bool InDataModuleScope();
// The data modules this thread sees.
int DataModuleCount();
// Null when Index is no longer in the list (a module was freed since the count).
TDataModule* DataModules(int Index);
