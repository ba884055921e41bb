#pragma once
// The fuzz targets that read templates answer a reader's questions "skip", then "skip all" (any
// later one is cancelled).
#include <memory>

#include "platform/app/DialogService.h"

inline std::unique_ptr<TDialogService> SkipEveryReaderQuestion() {
  auto Dialogs = std::make_unique<TScriptedDialogService>();
  Dialogs->Answer(mrIgnore);
  Dialogs->Answer(mrAll);
  return Dialogs;
}
