#pragma once
// A non-visual container of components. Every live data module is listed in
// creation order, as the application's data modules; the list may change on any thread.
#include "platform/classes/Classes.h"

class TDataModule : public TComponent {
  DECLARE_CLASSINFO(TDataModule)
public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
};

int DataModuleCount();
// Null when Index is no longer in the list (another thread freed a module since the count).
TDataModule* DataModules(int Index);
