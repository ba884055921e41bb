#pragma once
// Communicators filed by user name (ASCII case ignored), so that finding whether a user name is
// taken costs the same in a scope of ten components as in one of fifty thousand. An owner of many
// communicators keeps one over them (TppCommunicator), a report one over its bands, their objects
// and its groups (TppCustomReport). The index answers who may carry a name: callers compare the
// user name again, and pick among several by their own order.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
  bool Holds(const TComponent* C) const { return FEntries.count(C) != 0; }
  bool Empty() const { return FEntries.empty(); }
  // Some communicator held, or null.
  TppCommunicator* Any() const { return FEntries.empty() ? nullptr : FEntries.begin()->second.Self; }

  // Visits the communicators filed under Value (none for an empty Value), in the order they were
  // added, until Visit returns true; answers the one it stopped at, or null.
  template <class F>
  TppCommunicator* FindUnder(std::string_view Value, F&& Visit) const {
    auto It = FByKey.find(Key(Value));
    if (It == FByKey.end()) return nullptr;
    for (const auto& [Order, C] : It->second)
      if (Visit(C)) return C;
    return nullptr;
  }

private:
  struct TEntry {
    TppCommunicator* Self;
    std::string Key;  // empty: filed under nothing
    uint64_t Order;
  };
  using TBucket = std::vector<std::pair<uint64_t, TppCommunicator*>>;  // by Order

  static std::string Key(std::string_view UserName);
  void File(const TEntry& E);
  void Unfile(const TEntry& E);

  std::unordered_map<const TComponent*, TEntry> FEntries;
  std::unordered_map<std::string, TBucket> FByKey;
  uint64_t FNextOrder = 0;
};
