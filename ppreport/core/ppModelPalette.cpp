/*
 * Keeps a fixed table of the eighteen report components' palette places and puts component classes
 * on the palette through hooks that the palette unit installs. ppRegisterModelComponents first
 * finds each class's place in the table, so an unlisted class throws before anything is
 * registered. It then registers the classes in table order and unregisters the ones already done
 * if a later registration throws. ppUnregisterModelComponents undoes the caller's list without
 * looking at the table.
 */
#include "ppreport/core/ppModelPalette.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppPalette.h"
#include "ppreport/core/ppTypes.h"

namespace {
constexpr char Standard[] = "Standard Components";
constexpr char Data[] = "Data Components";
constexpr char Advanced[] = "Advanced Components";

constexpr TppPaletteEntry Entries[] = {
    {"TppLabel", Standard, 0, 172},        {"TppMemo", Standard, 1, 175},
    {"TppRichText", Standard, 2, 351},     {"TppSystemVariable", Standard, 3, 491},
    {"TppVariable", Standard, 4, 492},     {"TppImage", Standard, 5, 170},
    {"TppShape", Standard, 6, 178},        {"TppLine", Standard, 7, 174},
    {"TppBarCode", Standard, 8, 460},      {"TppDBText", Data, 0, 167},
    {"TppDBMemo", Data, 1, 166},           {"TppDBRichText", Data, 2, 352},
    {"TppDBCalc", Data, 3, 164},           {"TppDBImage", Data, 4, 165},
    {"TppDBBarCode", Data, 5, 461},        {"TppRegion", Advanced, 0, 368},
    {"TppSubReport", Advanced, 1, 369},    {"TppPageBreak", Advanced, 2, 1151},
};

// Searches the table by exact, case-sensitive class name. The answer is the entry's index, which
// ppRegisterModelComponents sorts on.
size_t PlaceOf(const TClassInfo& C) {
  for (size_t I = 0; I < std::size(Entries); ++I)
    if (std::string_view(C.Name) == Entries[I].ClassName) return I;
  // Thrown while Placed is still being built, so no class has been registered yet.
  throw ETalvorError(ppErrorText("ppRegisterModelComponents", C.Name, SppNotOnPalette));
}
}  // namespace

void ppRegisterComponent(const TClassInfo& ComponentClass, const std::string& ToolBarName, int ToolBarPosition,
                         intptr_t HInstance, const std::string& Hint, int HintIndex) {
  // The hook is fetched on every call, so installing or removing it takes effect at once; with
  // none installed nothing is registered.
  TppRegisterComponentProc Hook = ppRegisterComponentHook();
  if (!Hook) throw EComponentError(SppCannotRegisterComponents);
  Hook(ComponentClass, ToolBarName, ToolBarPosition, HInstance, Hint, HintIndex);
}

void ppUnregisterComponent(const TClassInfo& ComponentClass) {
  TppUnregisterComponentProc Hook = ppUnregisterComponentHook();
  if (!Hook) throw EComponentError(SppCannotUnregisterComponents);
  Hook(&ComponentClass);
}

std::span<const TppPaletteEntry> ppModelPaletteEntries() { return Entries; }

void ppRegisterModelComponents(std::span<const TClassInfo* const> Classes) {
  // All or none, in the palette's order whatever order the caller lists them in.
  std::vector<std::pair<size_t, const TClassInfo*>> Placed;
  for (const TClassInfo* C : Classes) Placed.emplace_back(PlaceOf(*C), C);
  // Sorting the pairs orders them by table index. If the caller lists the same class twice, both
  // copies keep the same place and both are registered.
  std::sort(Placed.begin(), Placed.end());
  size_t Done = 0;
  // Unregisters, newest first, only the Done classes that registered. Done grows only after a
  // registration returns, so the one that threw is not unregistered.
  TOnException Undo([&] {
    while (Done > 0) ppUnregisterComponent(*Placed[--Done].second);
  });
  for (const auto& [Place, C] : Placed) {
    const TppPaletteEntry& E = Entries[Place];
    // The model components are registered with an HInstance of 0 and an empty hint text; the hint
    // comes only from the entry's language string index.
    ppRegisterComponent(*C, E.ToolBarName, E.ToolBarPosition, 0, "", E.HintIndex);
    ++Done;
  }
}

void ppUnregisterModelComponents(std::span<const TClassInfo* const> Classes) {
  // Walks the caller's list from its end, not the table's order, and stops at the first
  // unregistration that throws.
  for (size_t I = Classes.size(); I-- > 0;) ppUnregisterComponent(*Classes[I]);
}
