/*
 * Keeps each relative's children in an ordered vector and its parent in a raw pointer, and keeps
 * the two in step: SetParent updates both sides, while the list methods touch only the vector.
 * Cycle checks walk the parent chain upward before any link changes. While a stream is read, each
 * child's Position waits in FStoredPosition, and the parent's ReadState then moves the children
 * into those slots. Destroying leaves the parent first, then frees the children, last first.
 */
#include "ppreport/core/ppRelatv.h"

#include <algorithm>
#include <iterator>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppCommRTTI.h"
#include "ppreport/core/ppUnits.h"

const TClassInfo& TppRelative::StaticClassInfo() {
  // Position is published through GetPosition and SetPosition, so a stream carries each relative's
  // index under its parent, and reading it back goes through SetPosition.
  static const TClassInfo Info = TClassDef<TppRelative>("TppRelative", &TppCommunicator::StaticClassInfo())
                                     .Prop("Position", &TppRelative::GetPosition, &TppRelative::SetPosition);
  return Info;
}

TppRelative::TppRelative(TComponent* AOwner) : TppCommunicator(AOwner) {}

TppRelative::~TppRelative() { BeforeDestruction(); }

// ---- the tree

bool TppRelative::IsSelfOrDescendantOf(const TppRelative* Other) const {
  for (const TppRelative* R = this; R; R = R->FParent)
    if (R == Other) return true;
  return false;
}

void TppRelative::CheckNewParent(const TppRelative* NewParent, const char* Operation) const {
  // A NewParent that is this relative or lies below it would close a loop in the chain that
  // IsSelfOrDescendantOf walks. The check runs before any change, so nothing has moved when it
  // throws.
  if (NewParent && NewParent->IsSelfOrDescendantOf(this))
    throw ETalvorError(ppErrorText(ClassName(), Operation, SppParentCycle));
}

void TppRelative::SetParent(TppRelative* NewParent) {
  // A class whose HasParent answers false keeps no tree parent, so the call changes nothing.
  if (!HasParent()) return;
  CheckNewParent(NewParent, "SetParent");
  // Setting the same parent again still removes and re-adds the relative, so it ends up last among
  // its siblings.
  if (FParent) FParent->RemoveChild(this);
  FParent = NewParent;
  if (!NewParent) return;
  // A parent that refuses the child leaves it without one, not pointing at a parent that lacks it.
  TOnException Refused([this] { FParent = nullptr; });
  NewParent->AddChild(this);
}

void TppRelative::AddChild(TppRelative* Child) { InsertChild(GetChildCount(), Child); }

void TppRelative::InsertChild(int Index, TppRelative* Child) {
  if (Index < 0 || Index > GetChildCount()) throw EListError(Format(SListIndexError, {Index}));
  if (Child && IsSelfOrDescendantOf(Child)) throw ETalvorError(ppErrorText(ClassName(), "InsertChild", SppParentCycle));
  FChildren.insert(FChildren.begin() + Index, Child);
}

int TppRelative::IndexOfChild(const TppRelative* Child) const {
  // The hint is only a starting guess: it and the next slot are tried first, so walking children
  // 0, 1, 2 finds each in one or two compares. A hint past the end skips straight to the full
  // search.
  const size_t Hint = FIndexHint.load(std::memory_order_relaxed);
  for (size_t I = Hint; I < FChildren.size() && I <= Hint + 1; ++I)
    if (FChildren[I] == Child) {
      FIndexHint.store(I, std::memory_order_relaxed);
      return static_cast<int>(I);
    }
  auto It = std::find(FChildren.begin(), FChildren.end(), Child);
  if (It == FChildren.end()) return -1;
  const auto Index = static_cast<size_t>(It - FChildren.begin());
  FIndexHint.store(Index, std::memory_order_relaxed);
  return static_cast<int>(Index);
}

void TppRelative::RemoveChild(TppRelative* Child) {
  // From the end: children leave last first when a tree is freed, and trees grow at the end.
  auto It = std::find(FChildren.rbegin(), FChildren.rend(), Child);
  // next(It).base() turns the reverse iterator into the forward one naming the same element, so
  // only the last occurrence is removed.
  if (It != FChildren.rend()) FChildren.erase(std::next(It).base());
}

TppRelative* TppRelative::GetChild(int Index) const {
  if (Index < 0 || Index >= GetChildCount()) throw EListError(Format(SListIndexError, {Index}));
  return FChildren[static_cast<size_t>(Index)];
}

int TppRelative::GetIndex() const { return FParent ? FParent->IndexOfChild(this) : -1; }

void TppRelative::MoveTo(int Index) {
  if (!FParent) return;
  // Clamps to the last existing slot. With three children and this relative at 0, MoveTo(5)
  // becomes 2; after the removal two children remain, and min(2, 2) inserts at the end.
  Index = std::clamp(Index, 0, std::max(FParent->GetChildCount() - 1, 0));
  int Current = FParent->IndexOfChild(this);
  if (Current == Index) return;
  if (Current >= 0) FParent->RemoveChild(this);
  // Current is -1 when the parent's list lacks this relative; then nothing is removed and it is
  // inserted anyway.
  FParent->InsertChild(std::min(Index, FParent->GetChildCount()), this);
}

void TppRelative::SetPosition(int Value) {
  // The parent and siblings may not all be read yet, so the index waits in FStoredPosition for the
  // parent's ReadState.
  if (HasState(csReading) || HasState(csLoading)) {
    FStoredPosition = Value;
    return;
  }
  MoveTo(Value);
  PropertyChanged();
}

void TppRelative::SetChildType(int Value) {
  TppRelative* P = HasParent() ? FParent : nullptr;
  if (P) P->RemoveChild(this);
  FChildType = Value;
  if (P) P->AddChild(this);
}

void TppRelative::FreeChildren() {
  // TRestore puts FFreeingChildren back on every exit, so children can ask FreeingChildren while
  // they are freed.
  TRestore Freeing(FFreeingChildren, true);
  while (!FChildren.empty()) {
    TppRelative* Child = FChildren.back();
    const size_t Before = FChildren.size();
    // The last child goes first. The erase below makes sure the list shrinks even when Free left
    // the child in it.
    Child->Free();  // leaves this parent on its way
    // In case an override kept it (compares the pointer only); a child that left costs no search.
    if (FChildren.size() >= Before || (!FChildren.empty() && FChildren.back() == Child)) std::erase(FChildren, Child);
  }
}

void TppRelative::Transfer(TPersistent* Source) {
  auto* S = dynamic_cast<TppRelative*>(Source);
  if (!S || S == this) return;
  // The check comes before FOrderedChildren or the parent changes, so a refused Source leaves this
  // relative untouched.
  CheckNewParent(S->FParent, "Transfer");
  FOrderedChildren = S->FOrderedChildren;
  SetParent(S->FParent);
  FreeChildren();
  TComponent* SourceOwner = S->Owner();
  while (!S->FChildren.empty()) {
    TppRelative* Child = S->FChildren.front();
    Child->SetParent(this);
    // SetParent has normally already removed the child from Source; the erase keeps the loop
    // moving when it has not, as when the child's HasParent answers false.
    std::erase(S->FChildren, Child);
    if (Child->Owner() == SourceOwner) Child->ChangeOwner(Owner());
  }
}

void TppRelative::ChangeOwner(TComponent* NewOwner) {
  // Old is captured before the base call replaces it. Only children that shared it follow, and
  // their own ChangeOwner carries the move down their subtrees.
  TComponent* Old = Owner();
  if (NewOwner == Old) return;
  TppCommunicator::ChangeOwner(NewOwner);
  // Leaving, last first: the owner's list is searched from its end (a band of thousands of
  // objects goes into a template's backup). Joining keeps the order.
  auto Move = [&](TppRelative* Child) {
    if (Child->Owner() == Old) Child->ChangeOwner(NewOwner);
  };
  if (NewOwner)
    std::for_each(FChildren.begin(), FChildren.end(), Move);
  else
    std::for_each(FChildren.rbegin(), FChildren.rend(), Move);
}

void TppRelative::PropertyChanged() {
  TppCommunicator::PropertyChanged();
  if (FParent) FParent->PropertyChanged();
  AfterPropertyChanged();
}

// ---- streaming

void TppRelative::SetParentComponent(TComponent* Value) {
  if (auto* R = dynamic_cast<TppRelative*>(Value)) SetParent(R);
}

void TppRelative::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // Iterates over a copy so that Proc may move or remove children without breaking the loop.
  for (TppRelative* Child : std::vector<TppRelative*>(FChildren)) Proc(Child);
  GetExtraChildren(Proc, Root);
}

void TppRelative::DefineProperties(TFiler* Filer) {
  if (StoresDesignInfo()) TppCommunicator::DefineProperties(Filer);
  // Older streams carry ChildType; it is read and never written.
  if (!ClassInfo()->FindProp("ChildType"))
    Filer->DefineProperty(
        "ChildType", [this](TReader& R) { FChildType = static_cast<int>(R.ReadInteger()); }, [](TWriter&) {}, false);
}

// Children come back at the positions they were written with; a child whose position does not
// fit stays where it was read.
void TppRelative::ReadState(TReader& Reader) {
  TppCommunicator::ReadState(Reader);
  if (!FOrderedChildren || FChildren.empty()) return;
  const int Count = GetChildCount();
  // Each stored position picks a slot, and of two children with the same position the later-read
  // one keeps it. Read order A(2), B(0), C(1) gives slots B, C, A: B moves to 0, C to 1, and A
  // stays at 2.
  std::vector<TppRelative*> Slots(static_cast<size_t>(Count), nullptr);
  for (TppRelative* Child : FChildren)
    if (Child->FStoredPosition >= 0 && Child->FStoredPosition < Count)
      Slots[static_cast<size_t>(Child->FStoredPosition)] = Child;
  for (int I = 0; I < Count; ++I)
    if (TppRelative* Child = Slots[static_cast<size_t>(I)]) Child->MoveTo(I);
}

// ---- end

void TppRelative::Destroying() {
  // Leaving first means the parent never keeps a pointer to a relative being destroyed.
  if (FParent) SetParent(nullptr);
  FreeChildren();
  TppCommunicator::Destroying();
}

// ---- the unit

void InitializeRelativeUnit() {
  RegisterPPClasses({&TppRelative::StaticClassInfo()});
  TraRTTIClassRegistry::RegisterRTTIClass(TraTppRelativeRTTI());
}

void FinalizeRelativeUnit() {
  TraRTTIClassRegistry::UnregisterRTTIClass(TraTppRelativeRTTI());
  UnregisterPPClasses({&TppRelative::StaticClassInfo()});
}
