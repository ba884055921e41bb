#pragma once
// Communicators filed by user name (ASCII case ignored), so that finding whether a user name is
// taken costs the same in a scope of ten components as in one of fifty thousand. An owner of many
// communicators keeps one over them (TppCommunicator), a report one over its bands, their objects
// and its groups (TppCustomReport). The index answers who may carry a name: callers compare the
// user name again, and pick among several by their own order.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/classes/HashIndex.h"

class TComponent;
class TppCommunicator;
struct TClassInfo;

// Positive numbers in use, each counted (two names may end in the same one), and the lowest free.
class TppNumbersInUse {
public:
  void Add(int64_t N);
  void Remove(int64_t N);
  size_t Count(int64_t N) const {
    auto It = FCounts.find(N);
    return It == FCounts.end() ? 0 : It->second;
  }
  int64_t LowestFree() const { return FRuns.empty() || FRuns.begin()->first > 1 ? 1 : FRuns.begin()->second + 1; }

private:
  std::unordered_map<int64_t, uint32_t> FCounts;
  std::map<int64_t, int64_t> FRuns;  // the first and the last number of each run in use
};

class TppUserNameIndex {
public:
  TppUserNameIndex() = default;
  // Numbers the communicators of Root and its descendants by class as well (ClassFree): by their
  // user names, or with ByComponentName by their component Names.
  explicit TppUserNameIndex(const TClassInfo& Root, bool ByComponentName = false)
      : FNumbered(&Root), FByName(ByComponentName) {}
  TppUserNameIndex(const TppUserNameIndex&) = delete;
  TppUserNameIndex& operator=(const TppUserNameIndex&) = delete;

  // Files C under its GetUserName, after every communicator held (nothing when C is held).
  void Add(TppCommunicator* C);
  // Forgets C. The pointer is only compared: C may be going, or only a TComponent by now.
  void Remove(const TComponent* C);
  // Files C again under its GetUserName, keeping its place in the order (nothing when not held).
  void Rekey(TppCommunicator* C);
  // Numbers C again after a change of its component Name (nothing when not held).
  void Renamed(TppCommunicator* C);
  bool Holds(const TComponent* C) const { return FEntries.Find(HashPointer(C), C) != nullptr; }
  bool Empty() const { return FEntries.Empty(); }
  // Visits every communicator held, in no order; Visit must not change the index.
  template <class F>
  void ForEach(F&& Visit) const {
    FEntries.ForEach([&Visit](const auto& S) { Visit(S.Payload.Self); });
  }
  // Forgets every communicator at once.
  void Clear();

  // The lowest number above 0 that no communicator held but Except numbers for Class: those of
  // Class or a descendant whose user name is Class's name without its first three characters, case
  // ignored, followed by a decimal number ("Label012" of a TppLabel is 12 for TppLabel); by
  // component Name, the class name without its first character ("ppLabel3"). 0 when the index
  // cannot tell: Class is not numbered here, or its base is empty or ends in a digit (then a number
  // does not follow it alone).
  int64_t ClassFree(const TClassInfo& Class, const TComponent* Except) const;
  // Whether a communicator held but Except numbers N for Class, as ClassFree counts.
  bool ClassHolds(const TClassInfo& Class, int64_t N, const TComponent* Except) const;

  // Numbered walks over the names these communicators are found by (Value1, Value2, ... up to the
  // first free one) start where the last walk of that Value stopped, as long as nothing has left
  // the index or changed its name since, and the caller's Stamp (what else the lookup reads) is
  // the same: names are only added meanwhile, so the ones below stay taken and each walk pays
  // only for the names taken since. 1 when no walk is known.
  int64_t WalkFrom(const std::string& Value, uint64_t Stamp) const;
  void WalkedTo(const std::string& Value, uint64_t Stamp, int64_t Number);
  // Counts the changes that may free a name: a communicator leaving, or leaving a name.
  uint64_t Epoch() const { return FEpoch; }
  void Touch() { ++FEpoch; }
  // Counts the changes that may free a component Name: a communicator leaving or renamed.
  uint64_t NameEpoch() const { return FNameEpoch; }

  // Visits the communicators filed under Value (none for an empty Value), in the order they were
  // added, until Visit returns true; answers the one it stopped at, or null. Names that only hash
  // alike are among them.
  template <class F>
  TppCommunicator* FindUnder(std::string_view Value, F&& Visit) const {
    if (Value.empty()) return nullptr;
    const TKeySlot* Head = FByKey.FindIf(HashTextAscii(Value), [](const TKeySlot&) { return true; });
    if (!Head) return nullptr;
    const TEntry* First = EntryOfMember(Head->Value);
    if (!First->SameNext) return Visit(Head->Value) ? Head->Value : nullptr;
    std::vector<std::pair<uint64_t, TppCommunicator*>> All;
    for (const TEntry* E = First; E; E = E->SameNext ? EntryOfMember(E->SameNext) : nullptr)
      All.emplace_back(E->Order, E->Self);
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
    // Class numbering: the class it was filed with, its user name's number and which classes from
    // it up count that number (bit i: the class i steps up).
    const TClassInfo* Class = nullptr;
    int64_t Number = 0;
    uint64_t Counted = 0;
    // The others filed under the same key, in a chain from the one FByKey holds: equal hashes in
    // the open-addressed array would make one cluster that every insertion walks.
    TppCommunicator* SamePrev = nullptr;
    TppCommunicator* SameNext = nullptr;
  };
  using TKeySlot = THashIndex<TppCommunicator*>::TSlot;

  const TEntry* EntryOf(const TComponent* C) const { return &FEntries.Find(HashPointer(C), C)->Payload; }
  TEntry* EntryOf(const TComponent* C) { return &FEntries.Find(HashPointer(C), C)->Payload; }
  // The same for a communicator: out of line, where TppCommunicator is known to be a TComponent.
  const TEntry* EntryOfMember(const TppCommunicator* C) const;
  // Files E under its key, or takes it out of the chain of its key.
  void Link(TEntry& E);
  void Unlink(TEntry& E);

  static uint64_t Key(std::string_view UserName) { return UserName.empty() ? 0 : HashTextAscii(UserName); }
  std::string_view Base(const TClassInfo& Class) const;
  void Number(TEntry& E);
  void Unnumber(TEntry& E);
  struct THint {
    uint64_t Epoch = 0;
    uint64_t Stamp = 0;
    int64_t Number = 1;
  };

  THashIndex<const TComponent*, TEntry> FEntries;   // by pointer
  THashIndex<TppCommunicator*> FByKey;              // by user name: one of each key, the first of its chain
  uint64_t FNextOrder = 0;
  uint64_t FEpoch = 0;
  uint64_t FNameEpoch = 0;
  const TClassInfo* FNumbered = nullptr;
  bool FByName = false;
  std::unordered_map<const TClassInfo*, TppNumbersInUse> FByClass;
  std::unordered_map<std::string, THint> FWalks;  // by Value in upper case
};
