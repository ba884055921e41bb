/*
 * Gathers the datasets a form owns, also searching components owned by its window controls, and
 * optionally those each data module owns directly, into a new string list pairing each name with
 * its dataset.
 */
#include "lxreport/forms/LXFormDataSets.h"

#include "platform/app/DataModule.h"
#include "platform/data/DB.h"
#include "platform/forms/Controls.h"

namespace {
void AddDataSets(TComponent* Owner, TStringList& List, bool Recurse) {
  for (int I = 0; I < Owner->ComponentCount(); ++I) {
    TComponent* C = Owner->Components(I);
    if (auto* D = dynamic_cast<TDataSet*>(C))
      List.AddObject(D->Name(), D);
    else if (Recurse && dynamic_cast<TWinControl*>(C))
      AddDataSets(C, List, true);
  }
}
}  // namespace

std::unique_ptr<TStringList> ListDataSets(TComponent* Form, bool IncludeDataModules) {
  auto List = std::make_unique<TStringList>();
  if (Form) AddDataSets(Form, *List, true);
  // Data modules are searched without recursion, so only datasets they own directly are added.
  if (IncludeDataModules)
    for (int I = 0; I < DataModuleCount(); ++I)
      if (TDataModule* M = DataModules(I)) AddDataSets(M, *List, false);
  return List;
}
