#include "ppreport/core/ppComm.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <set>
#include <unordered_set>

#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppCommRTTI.h"
#include "ppreport/core/ppParamList.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/core/ppUserNames.h"

namespace {
std::atomic<uint64_t> NextSerial{1};

// Below this many partners a list is searched; from it on it keeps a set too.
constexpr size_t IndexPartnersFrom = 32;

template <class L>
bool Contains(const std::unique_ptr<L>& List, const TppCommunicator* C) {
  return List && List->Contains(C);
}

// The user names of an owner's communicators, in the order of its component list: communicators
// are appended to both, and leave both. One made with the owner is filed by its own constructor
// (the owner tells of it while it is only a TComponent). Their component Names are numbered by class.
class TOwnerUserNames : public TOwnedIndex {
public:
  explicit TOwnerUserNames(const TComponent& Owner) : Names(TppCommunicator::StaticClassInfo(), true) {
    for (int I = 0; I < Owner.ComponentCount(); ++I)
      if (auto* C = dynamic_cast<TppCommunicator*>(Owner.Components(I))) Inserted(C);
  }
  void Inserted(TComponent* C) override {
    auto* X = dynamic_cast<TppCommunicator*>(C);
    if (!X) return;
    Names.Add(X);
    if (X->IsDataPipeline()) Pipelines.push_back(X);
  }
  void Removed(TComponent* C) override {
    Names.Remove(C);
    // From the end: components mostly leave last first.
    if (auto It = std::find(Pipelines.rbegin(), Pipelines.rend(), C); It != Pipelines.rend())
      Pipelines.erase(std::next(It).base());
  }
  void Renamed(TComponent* C) override {
    if (auto* X = dynamic_cast<TppCommunicator*>(C)) Names.Renamed(X);
  }
  TppUserNameIndex Names;
  std::vector<TppCommunicator*> Pipelines;  // in the owner's order
};

// Below this many components a scan is as quick as keeping an index.
constexpr int IndexUserNamesFrom = 64;

// The index of Owner's user names, made on the first lookup in a large owner (a cache: a const
// owner gets one too); null while there is none.
TppUserNameIndex* OwnerUserNames(const TComponent* Owner, bool Make) {
  if (!Owner) return nullptr;
  if (auto* Index = dynamic_cast<TOwnerUserNames*>(Owner->OwnedIndex())) return &Index->Names;
  if (!Make || Owner->OwnedIndex() || Owner->ComponentCount() < IndexUserNamesFrom) return nullptr;
  auto Index = std::make_unique<TOwnerUserNames>(*Owner);
  TppUserNameIndex* Names = &Index->Names;
  const_cast<TComponent*>(Owner)->SetOwnedIndex(std::move(Index));
  return Names;
}

}  // namespace

const std::vector<TppCommunicator*>* OwnedPipelines(const TComponent* Owner) {
  OwnerUserNames(Owner, true);
  auto* Index = Owner ? dynamic_cast<TOwnerUserNames*>(Owner->OwnedIndex()) : nullptr;
  return Index ? &Index->Pipelines : nullptr;
}

void TppCommunicator::PipelineMade() {
  auto* Index = Owner() ? dynamic_cast<TOwnerUserNames*>(Owner()->OwnedIndex()) : nullptr;
  if (Index && std::find(Index->Pipelines.rbegin(), Index->Pipelines.rend(), this) == Index->Pipelines.rend())
    Index->Pipelines.push_back(this);
}

namespace {
// The first communicator among Owner's components whose user name is Value (case ignored), or null.
TppCommunicator* FindUserNameIn(const TComponent* Owner, const std::string& Value) {
  if (!Owner) return nullptr;
  auto Named = [&Value](const TppCommunicator* C) { return SameTextAscii(C->GetUserName(), Value); };
  // An empty user name is filed under nothing.
  if (TppUserNameIndex* Names = Value.empty() ? nullptr : OwnerUserNames(Owner, true))
    return Names->FindUnder(Value, Named);
  const TClassInfo& Communicator = TppCommunicator::StaticClassInfo();
  for (int I = 0; I < Owner->ComponentCount(); ++I) {
    TComponent* Each = Owner->Components(I);
    if (!Each->InheritsFrom(Communicator)) continue;
    auto* C = static_cast<TppCommunicator*>(Each);
    if (Named(C)) return C;
  }
  return nullptr;
}

// The number Name carries after Value (ASCII case ignored) as a decimal without leading zeros, the
// way Value followed by a number is written; 0 when it does not.
int64_t NumberAfter(const std::string& Name, const std::string& Value) {
  if (Name.size() <= Value.size() || Name.size() - Value.size() > 18 || Name[Value.size()] == '0' ||
      !SameTextAscii(std::string_view(Name).substr(0, Value.size()), Value))
    return 0;
  int64_t N = 0;
  for (size_t I = Value.size(); I < Name.size(); ++I) {
    if (Name[I] < '0' || Name[I] > '9') return 0;
    N = N * 10 + (Name[I] - '0');
  }
  return N;
}

// Value1, Value2...: the first that Taken does not refuse. Walks (may be null) holds where the last
// walk of Value stopped: every name below it was taken then, and is still unless Stamp or the
// index's epoch changed; only Self may find its own one among them free.
template <class F>
std::string NumberedName(const std::string& Value, const TComponent* Self, TppUserNameIndex* Walks, uint64_t Stamp,
                         F Taken) {
  int64_t N = Walks ? Walks->WalkFrom(Value, Stamp) : 1;
  if (N > 1 && Self)
    if (auto* Own = dynamic_cast<const TppCommunicator*>(Self))
      if (const int64_t Mine = NumberAfter(Own->GetUserName(), Value); Mine && Mine < N) {
        std::string Candidate = Value + std::to_string(Mine);
        if (!Taken(Candidate)) return Candidate;
      }
  while (Taken(Value + std::to_string(N))) ++N;
  if (Walks) Walks->WalkedTo(Value, Stamp, N);
  return Value + std::to_string(N);
}

std::string WithoutPrefix(const std::string& S, size_t Count) { return S.size() > Count ? S.substr(Count) : ""; }
}  // namespace

// A walk over one list. While the list does not change it moves by position; the first change
// turns it to a set of the entries already visited, and after each change it looks again from
// the start for the first entry it has not visited.
struct TppCommunicator::TWalk {
  TWalk* Next = nullptr;
  TListKind Kind = lkNotify;
  bool Backward = false;
  ptrdiff_t Index = 0;
  bool Diverged = false;
  bool Rescan = false;
  bool Gone = false;  // the communicator was freed during a visit
  std::unordered_set<uint64_t> Visited;
};

const TClassInfo& TppCommunicator::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TppCommunicator>("TppCommunicator", &TComponent::StaticClassInfo());
  return Info;
}

TppCommunicator::TppCommunicator(TComponent* AOwner) : TComponent(AOwner), FSerial(NextSerial++) {
  // Communicators hold one another through their own web and free notifications: none needs to
  // hear of every component its owner gains or loses (a form of thousands of report objects, a
  // page of thousands of commands).
  SetHearsSiblings(false);
  if (TppUserNameIndex* Names = OwnerUserNames(Owner(), false)) Names->Add(this);
}

TppCommunicator::~TppCommunicator() { BeforeDestruction(); }

// ---- lists

void TppCommunicator::BeforeListChange(TListKind Kind) {
  ++FChanges;
  const TList* L = ListOf(Kind).get();
  for (TWalk* W = FWalks; W; W = W->Next) {
    if (W->Kind != Kind) continue;
    if (!W->Diverged && L) {
      // Positions up to the current one (down to it, walking backwards) have been visited.
      const ptrdiff_t Size = static_cast<ptrdiff_t>(L->size());
      const ptrdiff_t From = W->Backward ? std::max<ptrdiff_t>(W->Index, 0) : 0;
      const ptrdiff_t To = W->Backward ? Size - 1 : std::min(W->Index, Size - 1);
      for (ptrdiff_t I = From; I <= To; ++I) W->Visited.insert((*L)[static_cast<size_t>(I)]->FSerial);
    }
    W->Diverged = true;
    W->Rescan = true;
  }
}

bool TppCommunicator::TList::Contains(const TppCommunicator* C) const {
  if (!FSet.Empty()) return FSet.Contains(C);
  return std::find(FItems.begin(), FItems.end(), C) != FItems.end();
}

void TppCommunicator::TList::Add(TppCommunicator* C) {
  FItems.push_back(C);
  if (!FSet.Empty())
    FSet.Insert(C);
  else if (FItems.size() >= IndexPartnersFrom)
    for (const TppCommunicator* Each : FItems) FSet.Insert(Each);
}

bool TppCommunicator::TList::Remove(const TppCommunicator* C) {
  if (!FSet.Empty() && !FSet.Erase(C)) return false;
  // From the end: partners mostly leave in the reverse of the order they came (a band frees its
  // objects last first).
  auto It = std::find(FItems.rbegin(), FItems.rend(), C);
  if (It == FItems.rend()) return false;
  FItems.erase(std::prev(It.base()));
  return true;
}

void TppCommunicator::Erase(TListKind Kind, TppCommunicator* Item) {
  std::unique_ptr<TList>& L = ListOf(Kind);
  if (!Contains(L, Item)) return;
  BeforeListChange(Kind);
  L->Remove(Item);
  if (!L->size()) L.reset();
}

void TppCommunicator::DropPartner(TppCommunicator* Partner) {
  Erase(lkNotify, Partner);
  Erase(lkEvent, Partner);
}

template <class F>
void TppCommunicator::Walk(TListKind Kind, bool Backward, F&& Visit) {
  if (!ListOf(Kind)) return;
  TWalk W;
  W.Kind = Kind;
  W.Backward = Backward;
  W.Index = Backward ? static_cast<ptrdiff_t>(ListOf(Kind)->size()) - 1 : 0;
  W.Next = FWalks;
  FWalks = &W;
  TFinally Unlink([this, &W] {
    if (W.Gone) return;  // the communicator is gone, and its walks with it
    TWalk** P = &FWalks;
    while (*P != &W) P = &(*P)->Next;
    *P = W.Next;
  });
  const ptrdiff_t Step = Backward ? -1 : 1;
  for (;;) {
    const TList* L = ListOf(Kind).get();
    if (!L) break;
    const ptrdiff_t Size = static_cast<ptrdiff_t>(L->size());
    if (W.Rescan) {
      W.Index = Backward ? Size - 1 : 0;
      W.Rescan = false;
    }
    if (W.Diverged)
      while (W.Index >= 0 && W.Index < Size && W.Visited.count((*L)[static_cast<size_t>(W.Index)]->FSerial)) W.Index += Step;
    if (W.Index < 0 || W.Index >= Size) break;
    TppCommunicator* Item = (*L)[static_cast<size_t>(W.Index)];
    if (W.Diverged) W.Visited.insert(Item->FSerial);
    Visit(Item);
    if (W.Gone) return;
    if (!W.Rescan) W.Index += Step;
  }
}

// ---- free notices

void TppCommunicator::AddNotify(TppCommunicator* Partner) {
  if (!Partner || Partner == this || FGoing || Partner->FGoing) return;
  if (Contains(FNotifyList, Partner)) return;
  BeforeListChange(lkNotify);
  if (!FNotifyList) FNotifyList = std::make_unique<TList>();
  FNotifyList->Add(Partner);
  Partner->AddNotify(this);
}

void TppCommunicator::RemoveNotify(TppCommunicator* Partner) {
  if (!Partner || !Contains(FNotifyList, Partner)) return;
  Erase(lkNotify, Partner);
  // Without the link neither side would hear of the other's end: stop the listening too.
  Erase(lkEvent, Partner);
  Partner->Erase(lkEvent, this);
  Partner->RemoveNotify(this);
}

int TppCommunicator::GetNotifyCount() const { return FNotifyList ? static_cast<int>(FNotifyList->size()) : 0; }

TppCommunicator* TppCommunicator::GetNotifyItem(int Index) const {
  if (!FNotifyList) return nullptr;
  return FNotifyList->at(static_cast<size_t>(Index));
}

void TppCommunicator::SendNotify(TppCommunicator* Sender, TppNotifyOperation Operation) {
  Walk(lkNotify, true, [Sender, Operation](TppCommunicator* Partner) { Partner->Notify(Sender, Operation); });
}

void TppCommunicator::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  if (Operation != ppopRemove) return;
  DropPartner(Partner);
  if (OnNotify) OnNotify(this, Partner, Operation);
}

void TppCommunicator::NotifyPartnersOfFree() {
  Walk(lkNotify, true, [this](TppCommunicator* Partner) {
    const uint64_t Changes = FChanges;
    Partner->Notify(this, ppopRemove);
    // A partner still linked is alive (a freed one has left this list); it keeps no pointer to
    // this one, whatever its override did.
    if (FChanges == Changes || Contains(FNotifyList, Partner)) Partner->DropPartner(this);
  });
}

// ---- events

void TppCommunicator::AddEventNotify(TppCommunicator* Listener) {
  if (!Listener || FGoing || Listener->FGoing || Contains(FEventNotifyList, Listener)) return;
  std::string Key = Listener->GetEventNotifySortKey();
  BeforeListChange(lkEvent);
  if (!FEventNotifyList) FEventNotifyList = std::make_unique<TList>();
  TList& L = *FEventNotifyList;
  L.Add(Listener);
  if (!Key.empty()) {
    std::vector<std::pair<std::string, TppCommunicator*>> Keyed;
    Keyed.reserve(L.size());
    for (TppCommunicator* C : L) Keyed.emplace_back(UpperCaseAscii(C == Listener ? Key : C->GetEventNotifySortKey()), C);
    std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<TppCommunicator*> Order;
    Order.reserve(Keyed.size());
    for (auto& Entry : Keyed) Order.push_back(Entry.second);
    L.Reorder(std::move(Order));
  }
  AddNotify(Listener);
}

void TppCommunicator::RemoveEventNotify(TppCommunicator* Listener) {
  if (!Contains(FEventNotifyList, Listener)) return;
  Erase(lkEvent, Listener);
  RemoveNotify(Listener);
}

int TppCommunicator::GetEventNotifyCount() const {
  return FEventNotifyList ? static_cast<int>(FEventNotifyList->size()) : 0;
}

TppCommunicator* TppCommunicator::GetEventNotifyItem(int Index) const {
  if (!FEventNotifyList) return nullptr;
  return FEventNotifyList->at(static_cast<size_t>(Index));
}

bool TppCommunicator::AnyWants(const std::unique_ptr<TList>& List, int EventID) {
  if (!List) return false;
  for (const TppCommunicator* C : *List)
    if (C->FEventMask.Contains(EventID)) return true;
  return false;
}

bool TppCommunicator::HasEventListener(int EventID) const { return AnyWants(FEventNotifyList, EventID); }

void TppCommunicator::SendEventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  // Most broadcasts (one a record, one a draw command) have no listener that wants them.
  if (!HasEventListener(EventID)) return;
  Walk(lkEvent, false, [Sender, EventID, Params](TppCommunicator* Listener) {
    if (Listener->FEventMask.Contains(EventID)) Listener->EventNotify(Sender, EventID, Params);
  });
}

void TppCommunicator::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  if (OnEventNotify) OnEventNotify(this, Sender, EventID, Params);
}

bool TppCommunicator::IsEventRequested(int EventID) const { return AnyWants(FNotifyList, EventID); }

// ---- user names

void TppCommunicator::SetUserName(const std::string& Value) {
  if (!IsValidIdent(Value)) return;
  const std::string Old = FUserName;
  if (IsValidUserName(Value)) {
    FUserName = Value;
  } else {
    if (Value.back() >= '1' && Value.back() <= '9') return;
    FUserName = NumberedUserName(Value, this);
  }
  UserNameChanged();
  UserNameReplaced(Old);
  SendNotify(this, ppopUserNameChange);
}

void TppCommunicator::StoreUserName(std::string Value) {
  std::string Old = std::move(FUserName);
  FUserName = std::move(Value);
  UserNameChanged();
  UserNameReplaced(Old);
}

void TppCommunicator::UserNameChanged() {
  if (TppUserNameIndex* Names = OwnerUserNames(Owner(), false)) Names->Rekey(this);
  if (FNameScope) FNameScope->Rekey(this);
}

void TppCommunicator::SetNameScope(TppUserNameIndex* Scope) {
  if (Scope == FNameScope) return;
  if (FNameScope) FNameScope->Remove(this);
  FNameScope = Scope;
  if (Scope) Scope->Add(this);
}

void TppCommunicator::EmptyNameScope(TppUserNameIndex& Scope) {
  Scope.ForEach([&Scope](TppCommunicator* C) {
    if (C->FNameScope == &Scope) C->FNameScope = nullptr;
  });
  Scope.Clear();
}

bool TppCommunicator::IsValidUserName(const std::string& Value) const {
  if (!IsValidIdent(Value)) return false;
  TppCommunicator* Found = FindUserName(Value);
  return !Found || Found == this;
}

TppCommunicator* TppCommunicator::FindUserName(const std::string& Value) const {
  if (TppCommunicator* Parent = GetParentCommunicator()) return Parent->FindUserName(Value);
  return FindUserNameIn(Owner(), Value);
}

std::string TppCommunicator::GetUniqueUserName(const TComponent* Component) const {
  if (TppCommunicator* Parent = GetParentCommunicator()) return Parent->GetUniqueUserName(Component);
  // Numbered against the user names in use, so the answer is free.
  return NumberedUserName(WithoutPrefix(Component->ClassName(), 3), Component);
}

TppUserNameIndex* TppCommunicator::NameWalks(uint64_t& Stamp) const {
  if (TppCommunicator* Parent = GetParentCommunicator()) return Parent->NameWalks(Stamp);
  Stamp = 0;
  // An owner too small for an index is looked through, and so are its few names.
  return OwnerUserNames(Owner(), true);
}

std::string TppCommunicator::NumberedUserName(const std::string& Value, const TComponent* Self) const {
  uint64_t Stamp = 0;
  TppUserNameIndex* Walks = NameWalks(Stamp);
  return NumberedName(Value, Self, Walks, Stamp, [this, Self](const std::string& Candidate) {
    TppCommunicator* Found = FindUserName(Candidate);
    return Found && Found != Self;
  });
}

std::string TppCommunicator::GetDefaultUserName() const {
  const std::string& N = Name();
  const std::string Class = ClassName();
  std::string Result = N.size() >= 2 && Class.size() >= 3 && N.compare(0, 2, Class, 1, 2) == 0 ? N.substr(2) : N;
  if (!IsValidUserName(Result)) Result = GetUniqueUserName(this);
  return Result;
}

TppCommunicator* TppCommunicator::GetParentCommunicator() const {
  return HasParent() ? dynamic_cast<TppCommunicator*>(GetParentComponent()) : nullptr;
}

std::string TppCommunicator::GetUniqueName(const TComponent* Component) const {
  const TComponent* Scope = Owner() ? Owner() : this;
  return GetUniqueComponentName(Scope, WithoutPrefix(Component->ClassName(), 1), Component);
}

std::string TppCommunicator::GetUniqueComponentName(const TComponent* Owner, const std::string& Base,
                                                    const TComponent* Component) {
  if (!Owner) return Base;
  // A name another class holds is not free either.
  auto HeldByOther = [&](int64_t N) {
    const TComponent* Holder = Owner->FindComponent(Base + std::to_string(N));
    return Holder && Holder != Component;
  };
  // An owner of many communicators numbers their Names by class as they come, go and change.
  if (Component && Base == WithoutPrefix(Component->ClassName(), 1))
    if (TppUserNameIndex* Names = OwnerUserNames(Owner, true))
      if (const int64_t Free = Names->ClassFree(*Component->ClassInfo(), Component)) {
        auto Available = [&](int64_t N) {
          return !Names->ClassHolds(*Component->ClassInfo(), N, Component) && !HeldByOther(N);
        };
        if (Available(Free)) return Base + std::to_string(Free);
        // A component of another class holds that name (a renamed one, or one that is no
        // communicator): the next number free both ways. Such searches go on where the last one
        // stopped while no communicator has left or been renamed, so names passed over stay
        // taken (one of a component that is no communicator may come free unseen: the answer is
        // then free, if not the lowest); the asking one's own number may be free for it alone.
        const std::string Hint = std::string("\x01") + Component->ClassName();
        int64_t N = std::max(Free + 1, Names->WalkFrom(Hint, Names->NameEpoch()));
        if (const int64_t Own = NumberAfter(Component->Name(), Base); Own && Own < N && Own > Free && Available(Own))
          return Base + std::to_string(Own);
        while (!Available(N)) ++N;
        Names->WalkedTo(Hint, Names->NameEpoch(), N);
        return Base + std::to_string(N);
      }
  std::set<int64_t> Used;
  for (int I = 0; I < Owner->ComponentCount(); ++I) {
    const TComponent* C = Owner->Components(I);
    if (C == Component || (Component && !C->InheritsFrom(*Component->ClassInfo()))) continue;
    const std::string& N = C->Name();
    if (N.size() <= Base.size() || !SameTextAscii(std::string_view(N).substr(0, Base.size()), Base)) continue;
    std::string_view Digits = std::string_view(N).substr(Base.size());
    if (Digits.size() > 9 || !std::all_of(Digits.begin(), Digits.end(), [](char D) { return std::isdigit(static_cast<unsigned char>(D)); }))
      continue;
    Used.insert(std::stoll(std::string(Digits)));
  }
  int64_t N = 1;
  while (Used.count(N) || HeldByOther(N)) ++N;
  return Base + std::to_string(N);
}

void TppCommunicator::ChangeOwner(TComponent* NewOwner) {
  TComponent* Old = Owner();
  if (NewOwner == Old) return;
  if (Old) Old->RemoveComponent(this);
  TOnException Back([this, Old] {
    if (Old && !Owner()) Old->InsertComponent(this);
  });
  if (!NewOwner) return;
  TppCommunicator* Holder = FUserName.empty() ? nullptr : FindUserNameIn(NewOwner, FUserName);
  NewOwner->InsertComponent(this);
  if (Holder && Holder != this)
    StoreUserName(NumberedName(WithoutPrefix(ClassName(), 3), this, OwnerUserNames(Owner(), true), 0,
                               [this](const std::string& Candidate) {
                                 TppCommunicator* Found = FindUserNameIn(Owner(), Candidate);
                                 return Found && Found != this;
                               }));
}

void TppCommunicator::SetName(const std::string& Value) {
  const std::string Old = Name();
  const bool Follow = FUserName.empty() || FUserName == Old || FUserName == WithoutPrefix(Old, 2);
  TComponent::SetName(Value);
  if ((HasState(csReading) || HasState(csLoading)) && !(FDesignState & dsFollowNameWhileLoading)) return;
  if (Follow) SetUserName(GetDefaultUserName());
  SendEventNotify(this, ciCommunicatorNameChange, nullptr);
}

void TppCommunicator::Loaded() {
  TComponent::Loaded();
  if (FUserName.empty() && ClassInfo()->FindProp("UserName")) SetUserName(GetDefaultUserName());
}

// ---- designer hooks

void TppCommunicator::SetDesigner(TComponent* Designer) {
  if (FDesigner) RemoveFreeNotification(FDesigner);
  FDesigner = Designer;
  if (FDesigner) FreeNotification(FDesigner);
}

void TppCommunicator::SendObjectEvent(int EventID, const char* Name, const TClassInfo& Class, TObject* Object) {
  if (!HasEventListener(EventID)) return;
  TraParamList Params;
  Params.AddParam(Name, vkClass, &Class);
  Params.BindConstParam(0, Object);
  SendEventNotify(this, EventID, &Params);
}

IppDesigner* TppCommunicator::GetDesignerInterface() const { return dynamic_cast<IppDesigner*>(FDesigner); }

void TppCommunicator::SendDesignerMessage(int Msg, intptr_t Arg1, intptr_t Arg2) {
  if (IppDesigner* D = GetDesignerInterface()) D->Message(Msg, Arg1, Arg2);
}

void TppCommunicator::PropertyChanging(const std::string& PropertyName) {
  if (IppDesigner* D = GetDesignerInterface()) D->PropertyChanging(PropertyName, this);
}

void TppCommunicator::DesignerModified() {
  if (IppDesigner* D = GetDesignerInterface()) D->Modified(this);
}

void TppCommunicator::PropertyChanged() { DesignerModified(); }

void TppCommunicator::AddDesignState(uint16_t Flags) {
  uint16_t Old = FDesignState;
  FDesignState |= Flags;
  if (FDesignState != Old) DesignStateChanged(Flags);
}

void TppCommunicator::RemoveDesignState(uint16_t Flags) {
  uint16_t Old = FDesignState;
  FDesignState &= static_cast<uint16_t>(~Flags);
  if (FDesignState != Old) DesignStateChanged(Flags);
}

TComponent* TppCommunicator::FindComponentCreator() const {
  for (const TppCommunicator* C = this; C; C = C->GetParentCommunicator())
    if (IppDesigner* D = C->GetDesignerInterface()) return D->ComponentCreator();
  return nullptr;
}

void TppCommunicator::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDesigner) FDesigner = nullptr;
}

// ---- end

void TppCommunicator::Destroying() {
  FGoing = true;
  SetNameScope(nullptr);
  NotifyPartnersOfFree();
  // Broadcasts of this communicator still running further up the stack stop without touching it.
  for (TWalk* W = FWalks; W; W = W->Next) W->Gone = true;
  FWalks = nullptr;
  FNotifyList.reset();
  FEventNotifyList.reset();
  TComponent::Destroying();
}

// ---- the unit

void InitializeCommUnit() {
  RegisterPPClasses({&TppCommunicator::StaticClassInfo()});
  TraRTTIClassRegistry::RegisterRTTIClass(TraTppCommunicatorRTTI());
}

void FinalizeCommUnit() {
  TraRTTIClassRegistry::UnregisterRTTIClass(TraTppCommunicatorRTTI());
  UnregisterPPClasses({&TppCommunicator::StaticClassInfo()});
}
