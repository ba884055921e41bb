/*
 * Keeps the palette registry: a lazily created list of registrations keyed by class name, each
 * also registered for streaming when added and unregistered when removed. The register and
 * unregister functions are reachable only through the two hooks, which InitializePaletteUnit
 * installs and FinalizePaletteUnit clears. At shutdown every class still listed is unregistered
 * from streaming and the list is freed with its registrations. Listeners on the list are told
 * after each addition or deletion.
 */
#include "ppreport/core/ppPalette.h"

#include <algorithm>
#include <memory>

#include "platform/classes/TypInfo.h"
#include "ppreport/core/ppUnits.h"

namespace {
// A function-local static, so the registry can be asked for before or after this unit's own
// start-up code; GetRegList creates it on demand.
std::unique_ptr<TppRegList>& Registry() {
  static std::unique_ptr<TppRegList> L;
  return L;
}
TppRegisterComponentProc RegisterHook = nullptr;
TppUnregisterComponentProc UnregisterHook = nullptr;

// A class registered again replaces its earlier registration.
void RegisterComponent(const TClassInfo& ComponentClass, const std::string& ToolBarName, int ToolBarPosition,
                       intptr_t HInstance, const std::string& Hint, int HintIndex) {
  TppRegList& List = GetRegList();
  // Lookup is by class name, so a different class with the same name replaces the earlier one too.
  int Index = List.IndexOf(ComponentClass.Name);
  if (Index >= 0) {
    const TClassInfo* Old = List.Registration(Index)->ComponentClass;
    List.Delete(Index);
    UnregisterPPClasses({Old});
  }
  auto Reg = std::make_unique<TppRegComponent>();
  Reg->ComponentClass = &ComponentClass;
  Reg->ToolBarName = ToolBarName;
  Reg->ToolBarPosition = ToolBarPosition;
  Reg->HintIndex = HintIndex;
  Reg->Hint = Hint;
  Reg->HInstance = HInstance;
  // The class is registered for streaming before it is added, so listeners told by AddObject
  // already find it streamable.
  RegisterPPClasses({&ComponentClass});
  List.AddObject(ComponentClass.Name, Reg.release());
}

void UnregisterComponent(const TClassInfo* ComponentClass) {
  if (!ComponentClass) return;
  // Unregistering from streaming happens even when the registry was never created.
  UnregisterPPClasses({ComponentClass});
  TppRegList* List = Registry().get();
  if (!List) return;
  int Index = List->IndexOf(ComponentClass->Name);
  if (Index < 0) return;
  // The listed entry's class is unregistered as well, which covers an entry of the same name but
  // another class.
  UnregisterPPClasses({List->Registration(Index)->ComponentClass});
  List->Delete(Index);
}
}  // namespace

TppRegComponent* TppRegList::Find(const std::string& ClassName) const {
  int Index = IndexOf(ClassName);
  return Index >= 0 ? Registration(Index) : nullptr;
}

void TppRegList::AddListener(IppRegListListener* Listener) {
  if (Listener && std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
    FListeners.push_back(Listener);
}

void TppRegList::RemoveListener(IppRegListListener* Listener) { std::erase(FListeners, Listener); }

void TppRegList::NotifyListeners() {
  // A copy: a listener may remove itself while it is told.
  const std::vector<IppRegListListener*> Listeners = FListeners;
  for (IppRegListListener* L : Listeners)
    if (std::find(FListeners.begin(), FListeners.end(), L) != FListeners.end()) L->RegListChanged(*this);
}

int TppRegList::AddObject(const std::string& S, TObject* AObject) {
  int Index = TStringList::AddObject(S, AObject);
  NotifyListeners();
  return Index;
}

void TppRegList::Insert(int Index, const std::string& S) {
  TStringList::Insert(Index, S);
  NotifyListeners();
}

void TppRegList::Delete(int Index) {
  TStringList::Delete(Index);
  NotifyListeners();
}

TppRegisterComponentProc ppRegisterComponentHook() { return RegisterHook; }
TppUnregisterComponentProc ppUnregisterComponentHook() { return UnregisterHook; }

TppRegList& GetRegList() {
  auto& L = Registry();
  if (!L) L = std::make_unique<TppRegList>();
  return *L;
}

bool RegListAssigned() { return Registry() != nullptr; }

void InitializePaletteUnit() {
  RegisterHook = RegisterComponent;
  UnregisterHook = UnregisterComponent;
}

void FinalizePaletteUnit() {
  RegisterHook = nullptr;
  UnregisterHook = nullptr;
  // Whatever a component unit left registered goes, from streaming too.
  if (TppRegList* List = Registry().get())
    for (int I = 0; I < List->Count(); ++I) UnregisterPPClasses({List->Registration(I)->ComponentClass});
  // Freeing the list frees every registration it still owns; a later GetRegList starts an empty
  // one.
  Registry().reset();
}
