#include "ppreport/core/ppReferenceNamer.h"

#include <cctype>
#include <string>
#include <string_view>

#include "platform/classes/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {
// The number after Base in Name (Base compared ignoring case), or 0 when none follows.
int64_t NumberAfter(std::string_view Name, std::string_view Base) {
  if (Name.size() <= Base.size() || !SameTextAscii(Name.substr(0, Base.size()), Base)) return 0;
  std::string_view Digits = Name.substr(Base.size());
  if (Digits.size() > 9) return 0;  // never the lowest free one
  int64_t N = 0;
  for (char D : Digits) {
    if (!std::isdigit(static_cast<unsigned char>(D))) return 0;
    N = N * 10 + (D - '0');
  }
  return N;
}
}  // namespace

bool TppReferenceNamer::Name(TComponent* C) {
  if (!C || !C->Name().empty()) return false;
  const std::string Class = C->ClassName();
  const std::string Base = Class.size() > 1 ? Class.substr(1) : Class;
  TComponent* Owner = C->Owner();
  if (!Owner) return false;  // the writer refuses a reference to it, naming it
  auto [It, First] = FNumbers.try_emplace({Owner, C->ClassInfo()});
  TNumbers& N = It->second;
  if (First)
    for (int I = 0; I < Owner->ComponentCount(); ++I)
      if (TComponent* X = Owner->Components(I); X->InheritsFrom(*C->ClassInfo()))
        if (int64_t Used = NumberAfter(X->Name(), Base)) N.Used.insert(Used);
  // Another class's component may carry the name too: the owner's names are unique.
  while (N.Used.count(N.Next) || Owner->FindComponent(Base + std::to_string(N.Next))) ++N.Next;
  N.Used.insert(N.Next);
  C->SetName(Base + std::to_string(N.Next));
  return true;
}
