#include "ppreport/core/ppUserNames.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppComm.h"

// The lookups compare with SameTextAscii: folding a-z is the same equality.
std::string TppUserNameIndex::Key(std::string_view UserName) { return UpperCaseAscii(UserName); }

void TppUserNameIndex::File(const TEntry& E) {
  if (E.Key.empty()) return;
  TBucket& B = FByKey[E.Key];
  const std::pair<uint64_t, TppCommunicator*> Item{E.Order, E.Self};
  B.insert(std::upper_bound(B.begin(), B.end(), Item,
                            [](const auto& A, const auto& X) { return A.first < X.first; }),
           Item);
}

void TppUserNameIndex::Unfile(const TEntry& E) {
  if (E.Key.empty()) return;
  auto It = FByKey.find(E.Key);
  if (It == FByKey.end()) return;
  std::erase_if(It->second, [&E](const auto& Item) { return Item.second == E.Self; });
  if (It->second.empty()) FByKey.erase(It);
}

void TppUserNameIndex::Add(TppCommunicator* C) {
  if (!C) return;
  auto [It, Added] = FEntries.try_emplace(C, TEntry{C, Key(C->GetUserName()), FNextOrder});
  if (!Added) return;
  ++FNextOrder;
  File(It->second);
}

void TppUserNameIndex::Remove(const TComponent* C) {
  auto It = FEntries.find(C);
  if (It == FEntries.end()) return;
  Unfile(It->second);
  FEntries.erase(It);
}

void TppUserNameIndex::Rekey(TppCommunicator* C) {
  auto It = FEntries.find(C);
  if (It == FEntries.end()) return;
  std::string Now = Key(C->GetUserName());
  if (Now == It->second.Key) return;
  Unfile(It->second);
  It->second.Key = std::move(Now);
  File(It->second);
}
