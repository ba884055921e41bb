#pragma once
// The report components' places on the designer palette. The component classes live in the
// generation library, whose start-up puts all of them on the palette (and so registers them for
// streaming) through ppRegisterModelComponents; the places are the model's, kept here.
#include <cstdint>
#include <span>
#include <string>

struct TClassInfo;

// Through the palette unit's hook; EComponentError when no hook is installed.
void ppRegisterComponent(const TClassInfo& ComponentClass, const std::string& ToolBarName, int ToolBarPosition,
                         intptr_t HInstance, const std::string& Hint, int HintIndex);
void ppUnregisterComponent(const TClassInfo& ComponentClass);

struct TppPaletteEntry {
  const char* ClassName;
  const char* ToolBarName;
  int ToolBarPosition;
  int HintIndex;  // the language string of the hint
};
// The 18 report components, page by page.
std::span<const TppPaletteEntry> ppModelPaletteEntries();
// Each class at its place in the table, registered in the table's order (ETalvorError, and nothing
// registered, for a class the table does not list).
void ppRegisterModelComponents(std::span<const TClassInfo* const> Classes);
void ppUnregisterModelComponents(std::span<const TClassInfo* const> Classes);
