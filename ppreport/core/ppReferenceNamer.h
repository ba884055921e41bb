#pragma once
// Names for the components a saved stream refers to that have none: the class name without its
// first letter, then the lowest number that no component of that class (or a descendant) in the
// same owner carries after it (ppGroup1, ppGroup2...), as new report objects are named. Each owner
// and class is looked through once, so naming many components costs what the owners hold plus what
// is named, not their product.
#include <cstdint>
#include <map>
#include <set>
#include <utility>

class TComponent;
struct TClassInfo;

class TppReferenceNamer {
public:
  // Gives C a name when it has none; answers whether it gave one.
  bool Name(TComponent* C);

private:
  struct TNumbers {
    std::set<int64_t> Used;
    int64_t Next = 1;
  };
  std::map<std::pair<const TComponent*, const TClassInfo*>, TNumbers> FNumbers;
};
