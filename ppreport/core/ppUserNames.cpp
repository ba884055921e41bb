#include "ppreport/core/ppUserNames.h"

#include <iterator>

#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppComm.h"

// ---- TppNumbersInUse

void TppNumbersInUse::Add(int64_t N) {
  if (FCounts[N]++) return;
  // Joins the run ending just below, the run starting just above, or both.
  auto Above = FRuns.find(N + 1);
  int64_t Last = N;
  if (Above != FRuns.end()) {
    Last = Above->second;
    FRuns.erase(Above);
  }
  auto Below = FRuns.lower_bound(N);
  if (Below != FRuns.begin() && std::prev(Below)->second == N - 1) {
    std::prev(Below)->second = Last;
    return;
  }
  FRuns.emplace(N, Last);
}

void TppNumbersInUse::Remove(int64_t N) {
  auto Count = FCounts.find(N);
  if (Count == FCounts.end()) return;
  if (--Count->second) return;
  FCounts.erase(Count);
  auto Run = std::prev(FRuns.upper_bound(N));  // the run holding N
  const int64_t First = Run->first, Last = Run->second;
  FRuns.erase(Run);
  if (First < N) FRuns.emplace(First, N - 1);
  if (N < Last) FRuns.emplace(N + 1, Last);
}

// ---- TppUserNameIndex

namespace {
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The number UserName ends in (leading zeros allowed), and the text before its digits; 0 when it
// ends in none above 0, or in one too long to ever be the lowest free.
int64_t TrailingNumber(std::string_view UserName, std::string_view& Stem) {
  size_t Start = UserName.size();
  while (Start > 0 && IsDigit(UserName[Start - 1])) --Start;
  Stem = UserName.substr(0, Start);
  std::string_view Digits = UserName.substr(Start);
  while (!Digits.empty() && Digits.front() == '0') Digits.remove_prefix(1);
  if (Digits.empty() || Digits.size() > 18) return 0;
  int64_t N = 0;
  for (char D : Digits) N = N * 10 + (D - '0');
  return N;
}
}  // namespace

// A class's numbering base: its name without the first three characters ("TppLabel": "Label"), or
// by component Name without the first one ("ppLabel").
std::string_view TppUserNameIndex::Base(const TClassInfo& Class) const {
  std::string_view Name = Class.Name;
  const size_t Cut = FByName ? 1 : 3;
  return Name.size() > Cut ? Name.substr(Cut) : std::string_view();
}

void TppUserNameIndex::Number(TEntry& E) {
  E.Class = nullptr;
  E.Number = 0;
  E.Counted = 0;
  if (!FNumbered || (!FByName && !E.Key)) return;
  const TClassInfo* Class = E.Self->ClassInfo();
  if (!Class->InheritsFrom(FNumbered)) return;
  const std::string Text = FByName ? E.Self->Name() : E.Self->GetUserName();
  std::string_view Stem;
  const int64_t N = TrailingNumber(Text, Stem);
  if (!N || Stem.empty()) return;
  E.Class = Class;
  E.Number = N;
  // From the communicator's own class up to the numbered root: each whose base is the stem.
  int Step = 0;
  for (const TClassInfo* C = Class; C && Step < 64; C = C == FNumbered ? nullptr : C->Parent, ++Step)
    if (SameTextAscii(Base(*C), Stem)) {
      E.Counted |= uint64_t(1) << Step;
      FByClass[C].Add(N);
    }
}

void TppUserNameIndex::Unnumber(TEntry& E) {
  int Step = 0;
  for (const TClassInfo* C = E.Class; C && Step < 64 && E.Counted >> Step; C = C->Parent, ++Step)
    if (E.Counted & (uint64_t(1) << Step)) FByClass[C].Remove(E.Number);
  E.Class = nullptr;
  E.Number = 0;
  E.Counted = 0;
}

const TppUserNameIndex::TEntry* TppUserNameIndex::EntryOfMember(const TppCommunicator* C) const { return EntryOf(C); }

void TppUserNameIndex::Link(TEntry& E) {
  if (!E.Key) return;
  E.SamePrev = E.SameNext = nullptr;
  const TKeySlot* Head = FByKey.FindIf(E.Key, [](const TKeySlot&) { return true; });
  if (!Head) {
    FByKey.Insert(E.Key, E.Self);
    return;
  }
  // Second in the chain: the order of those under a key is their own (FindUnder sorts them).
  TEntry& First = *EntryOf(Head->Value);
  E.SamePrev = First.Self;
  E.SameNext = First.SameNext;
  if (E.SameNext) EntryOf(E.SameNext)->SamePrev = E.Self;
  First.SameNext = E.Self;
}

void TppUserNameIndex::Unlink(TEntry& E) {
  if (!E.Key) return;
  if (E.SameNext) EntryOf(E.SameNext)->SamePrev = E.SamePrev;
  if (E.SamePrev) {
    EntryOf(E.SamePrev)->SameNext = E.SameNext;
  } else if (E.SameNext) {
    FByKey.Find(E.Key, E.Self)->Value = E.SameNext;  // the next one heads the chain
  } else {
    FByKey.Erase(E.Key, E.Self);
  }
  E.SamePrev = E.SameNext = nullptr;
}

void TppUserNameIndex::Add(TppCommunicator* C) {
  if (!C || Holds(C)) return;
  TEntry E{C, Key(C->GetUserName()), FNextOrder++};
  Number(E);
  Link(FEntries.Insert(HashPointer(C), C, E).Payload);
}

void TppUserNameIndex::Remove(const TComponent* C) {
  auto* S = FEntries.Find(HashPointer(C), C);
  if (!S) return;
  ++FNameEpoch;
  if (S->Payload.Key) {
    Unlink(S->Payload);
    ++FEpoch;
  }
  Unnumber(S->Payload);
  FEntries.Erase(HashPointer(C), C);
}

void TppUserNameIndex::Rekey(TppCommunicator* C) {
  auto* S = C ? FEntries.Find(HashPointer(C), C) : nullptr;
  if (!S) return;
  TEntry& E = S->Payload;
  // The number follows the name's text, which may change case and all under one key.
  if (!FByName) Unnumber(E);
  const uint64_t Now = Key(C->GetUserName());
  if (Now != E.Key) {
    if (E.Key) {
      Unlink(E);
      ++FEpoch;
    }
    E.Key = Now;
    Link(E);
  }
  if (!FByName) Number(E);
}

void TppUserNameIndex::Renamed(TppCommunicator* C) {
  auto* S = C ? FEntries.Find(HashPointer(C), C) : nullptr;
  if (!S || !FByName) return;
  ++FNameEpoch;
  Unnumber(S->Payload);
  Number(S->Payload);
}

void TppUserNameIndex::Clear() {
  FEntries.Clear();
  FByKey.Clear();
  FByClass.clear();
  FWalks.clear();
  ++FEpoch;
  ++FNameEpoch;
}

int64_t TppUserNameIndex::ClassFree(const TClassInfo& Class, const TComponent* Except) const {
  const std::string_view B = Base(Class);
  if (!FNumbered || !Class.InheritsFrom(FNumbered) || B.empty() || IsDigit(B.back())) return 0;
  auto Numbers = FByClass.find(&Class);
  if (Numbers == FByClass.end()) return 1;
  const int64_t Free = Numbers->second.LowestFree();
  // Every number below Free is in use: Except's own is free for Except when only it holds it.
  if (const auto* S = Except ? FEntries.Find(HashPointer(Except), Except) : nullptr) {
    const TEntry& E = S->Payload;
    int Step = 0;
    for (const TClassInfo* C = E.Class; C && Step < 64 && E.Counted >> Step; C = C->Parent, ++Step)
      if (C == &Class && (E.Counted & (uint64_t(1) << Step)) && E.Number < Free &&
          Numbers->second.Count(E.Number) == 1)
        return E.Number;
  }
  return Free;
}

bool TppUserNameIndex::ClassHolds(const TClassInfo& Class, int64_t N, const TComponent* Except) const {
  auto Numbers = FByClass.find(&Class);
  if (Numbers == FByClass.end()) return false;
  size_t Count = Numbers->second.Count(N);
  if (const auto* S = Count && Except ? FEntries.Find(HashPointer(Except), Except) : nullptr) {
    const TEntry& E = S->Payload;
    int Step = 0;
    for (const TClassInfo* C = E.Class; C && Step < 64 && E.Counted >> Step; C = C->Parent, ++Step)
      if (C == &Class && (E.Counted & (uint64_t(1) << Step)) && E.Number == N) --Count;
  }
  return Count > 0;
}

int64_t TppUserNameIndex::WalkFrom(const std::string& Value, uint64_t Stamp) const {
  auto It = FWalks.find(UpperCaseAscii(Value));
  if (It == FWalks.end() || It->second.Epoch != FEpoch || It->second.Stamp != Stamp) return 1;
  return It->second.Number;
}

void TppUserNameIndex::WalkedTo(const std::string& Value, uint64_t Stamp, int64_t Number) {
  FWalks[UpperCaseAscii(Value)] = THint{FEpoch, Stamp, Number};
}
