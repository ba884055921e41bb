#pragma once
// Communicators filed by user name (ASCII case ignored), so that finding whether a user name is
// taken costs the same in a scope of ten components as in one of fifty thousand. An owner of many
// communicators keeps one over them (TppCommunicator), a report one over its bands, their objects
// and its groups (TppCustomReport). The index answers who may carry a name: callers compare the
// user name again, and pick among several by their own order.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classes/HashIndex.h"

class TComponent;
class TppCommunicator;

class TppUserNameIndex {
public:
  TppUserNameIndex() = default;
  TppUserNameIndex(const TppUserNameIndex&) = delete;
  TppUserNameIndex& operator=(const TppUserNameIndex&) = delete;

  // Files C under its GetUserName, after every communicator held (nothing when C is held).
  void Add(TppCommunicator* C);
  // Forgets C. The pointer is only compared: C may be going, or only a TComponent by now.
  void Remove(const TComponent* C);
  // Files C again under its GetUserName, keeping its place in the order (nothing when not held).
  void Rekey(TppCommunicator* C);
  bool Holds(const TComponent* C) const { return FEntries.Find(HashPointer(C), C) != nullptr; }
  bool Empty() const { return FEntries.Empty(); }
  // Visits every communicator held, in no order; Visit must not change the index.
  template <class F>
  void ForEach(F&& Visit) const {
    FEntries.ForEach([&Visit](const auto& S) { Visit(S.Payload.Self); });
  }
  // Forgets every communicator at once.
  void Clear() {
    FEntries.Clear();
    FByKey.Clear();
  }

  // Visits the communicators filed under Value (none for an empty Value), in the order they were
  // added, until Visit returns true; answers the one it stopped at, or null. Names that only hash
  // alike are among them.
  template <class F>
  TppCommunicator* FindUnder(std::string_view Value, F&& Visit) const {
    if (Value.empty()) return nullptr;
    const uint64_t Key = HashTextAscii(Value);
    const TKeySlot* First = nullptr;
    bool Several = false;
    FByKey.FindIf(Key, [&](const TKeySlot& S) {
      Several = First != nullptr;
      if (!First) First = &S;
      return Several;
    });
    if (!Several) return First && Visit(First->Value) ? First->Value : nullptr;
    std::vector<std::pair<uint64_t, TppCommunicator*>> All;
    FByKey.FindIf(Key, [&All](const TKeySlot& S) {
      All.emplace_back(S.Payload, S.Value);
      return false;
    });
    std::sort(All.begin(), All.end());
    for (const auto& [Order, C] : All)
      if (Visit(C)) return C;
    return nullptr;
  }

private:
  struct TEntry {
    TppCommunicator* Self = nullptr;
    uint64_t Key = 0;  // 0: filed under nothing (an empty user name)
    uint64_t Order = 0;
  };
  using TKeySlot = THashIndex<TppCommunicator*, uint64_t>::TSlot;  // payload: the order

  static uint64_t Key(std::string_view UserName) { return UserName.empty() ? 0 : HashTextAscii(UserName); }

  THashIndex<const TComponent*, TEntry> FEntries;   // by pointer
  THashIndex<TppCommunicator*, uint64_t> FByKey;    // by user name, each with its order
  uint64_t FNextOrder = 0;
};
