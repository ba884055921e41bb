/*
 * Answers questions about the class tables: enum names and ordinals, property and method lookup,
 * the stream-order property list, and the registry of classes a stream may name. FindProp and
 * FindMethod walk from the class up through Parent and stop at the first case-insensitive match,
 * so a descendant's entry wins. Every registry function takes RegistryLock, and FindClass reaches
 * the registry only through GetClass.
 */
#include "platform/classes/TypInfo.h"

#include <mutex>

#include "platform/classes/Classes.h"
#include "platform/classes/ClassesConsts.h"

int TEnumInfo::IndexOf(std::string_view Value) const {
  // Linear scan; when two names differ only in ASCII case, the lower ordinal is answered.
  for (size_t I = 0; I < Values.size(); ++I)
    if (SameTextAscii(Values[I], Value)) return static_cast<int>(I);
  return -1;
}

std::string TEnumInfo::NameOf(int64_t Ordinal) const {
  // With three values, ordinals 0 to 2 have names; 3 or -1 gives the empty string.
  if (Ordinal < 0 || Ordinal >= static_cast<int64_t>(Values.size())) return {};
  return Values[static_cast<size_t>(Ordinal)];
}

const TPropInfo* TClassInfo::FindProp(std::string_view PropName) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TPropInfo& P : C->Props)
      if (SameTextAscii(P.Name, PropName)) return &P;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view MethodName) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (const TMethodInfo& M : C->Methods)
      if (SameTextAscii(M.Name, MethodName)) return &M;
  return nullptr;
}

namespace {
// A property name's hash, ASCII case ignored (as SameTextAscii compares).
size_t NameHash(std::string_view Name) {
  size_t H = 14695981039346656037ull;
  for (char C : Name) {
    // Letters a to z are folded to upper case before mixing, so two names SameTextAscii calls
    // equal always hash to the same slot.
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
  }
  return H;
}
}  // namespace

std::vector<const TPropInfo*> TClassInfo::AllProps() const {
  std::vector<const TClassInfo*> Chain;
  size_t Count = 0;
  for (const TClassInfo* C = this; C; C = C->Parent) {
    Chain.push_back(C);
    Count += C->Props.size();
  }
  // A property a descendant publishes again under the same name hides the ancestor's (as FindProp
  // finds it): streams write it once, and read it through the descendant's. Walked as FindProp
  // walks, the first property of each name is the one it finds; a table of the names met keeps
  // that linear (streams ask this for every object they write).
  size_t Size = 16;
  while (Size < 2 * Count) Size *= 2;
  // Size is a power of two at least twice Count (Count 20 gives 64), so the table is at most half
  // full, the probe below always reaches an empty slot, and masking with Size - 1 wraps the index.
  std::vector<const TPropInfo*> Met(Size, nullptr);
  std::vector<bool> Hidden(Count, false);
  size_t Index = 0;
  for (const TClassInfo* C : Chain)
    for (const TPropInfo& P : C->Props) {
      size_t Slot = NameHash(P.Name) & (Size - 1);
      while (Met[Slot] && !SameTextAscii(Met[Slot]->Name, P.Name)) Slot = (Slot + 1) & (Size - 1);
      if (Met[Slot])
        Hidden[Index] = true;
      else
        Met[Slot] = &P;
      ++Index;
    }
  std::vector<const TPropInfo*> Result;
  Result.reserve(Count);
  // Chain runs child first, so walking it backwards puts ancestors first; Index counts back down
  // through Hidden by each class's Props size. Example: TBase has Caption and Tag, TChild
  // republishes Caption; Hidden marks TBase's Caption, and the result is Tag, then TChild's
  // Caption.
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    Index -= (*It)->Props.size();
    for (size_t I = 0; I < (*It)->Props.size(); ++I)
      if (!Hidden[Index + I]) Result.push_back(&(*It)->Props[I]);
  }
  return Result;
}

void typinfo_detail::InvalidPropertyValue() { throw EReadError(SInvalidPropertyValue); }

// ---- registry

namespace {
std::mutex& RegistryLock() {
  static std::mutex M;
  return M;
}
std::vector<const TClassInfo*>& Registry() {
  static std::vector<const TClassInfo*> R;
  return R;
}
const TClassInfo* Lookup(std::string_view ClassName) {
  for (const TClassInfo* C : Registry())
    if (SameTextAscii(C->Name, ClassName)) return C;
  return nullptr;
}
}  // namespace

void RegisterClass(const TClassInfo& Info) {
  std::lock_guard<std::mutex> Guard(RegistryLock());
  const TClassInfo* Found = Lookup(Info.Name);
  if (Found == &Info) return;
  // The lookup ignores ASCII case, so a record named "tfoo" collides with a registered "TFoo"
  // record and throws.
  if (Found) throw EFilerError(Format(SDuplicateClass, {Info.Name}));
  Registry().push_back(&Info);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> Infos) {
  for (const TClassInfo* I : Infos) RegisterClass(*I);
}

void UnRegisterClass(const TClassInfo& Info) {
  std::lock_guard<std::mutex> Guard(RegistryLock());
  auto& R = Registry();
  // Removes by record address, not by name; a record that was never registered leaves the list
  // unchanged.
  std::erase(R, &Info);
}

const TClassInfo* GetClass(std::string_view ClassName) {
  std::lock_guard<std::mutex> Guard(RegistryLock());
  return Lookup(ClassName);
}

const TClassInfo& FindClass(std::string_view ClassName) {
  const TClassInfo* C = GetClass(ClassName);
  if (!C) throw EClassNotFound(Format(SClassNotFound, {ClassName}));
  return *C;
}
