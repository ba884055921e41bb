#pragma once
// The first byte of a fuzz_graphic_registry input: 0 reads the picture by its first bytes, k loads
// it by the k-th of these GraphicType names. A fixed list, not the registry's own: the registry
// lists PNG and GIF only where Qt has their readers, and whatever else a program registered, so
// a seed written on one machine could name another class on the next. Names registered besides
// these follow them.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "ppreport/generation/ppCtrlsImage.h"

namespace graphicregistryfuzz {
inline std::vector<std::string> WayNames() {
  std::vector<std::string> Names{"Bitmap", "GIF", "Icon", "JPEG", "MetaFile", "PNG"};
  const size_t Standard = Names.size();
  for (const std::string& Name : GetGraphicClassNames())
    if (std::none_of(Names.begin(), Names.begin() + static_cast<long>(Standard),
                     [&](const std::string& N) { return SameTextAscii(N, Name); }))
      Names.push_back(Name);
  return Names;
}

inline char WayOf(const std::vector<std::string>& Names, const std::string& Name) {
  auto It = std::find(Names.begin(), Names.end(), Name);
  return static_cast<char>(It == Names.end() ? 0 : It - Names.begin() + 1);
}
}  // namespace graphicregistryfuzz
