/*
 * Keeps an ordered list of items that join and leave through their own SetCollection, each
 * numbered with an ID that is never reused. Each change calls Update, either for the whole
 * collection (nullptr) or for one item, unless an update count above zero holds it back; EndUpdate
 * then sends one Update when the count reaches zero.
 */
#include "platform/classes/Collection.h"

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/ScopeGuard.h"

#include <algorithm>

const TClassInfo& TCollectionItem::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TCollectionItem>("TCollectionItem", &TPersistent::StaticClassInfo());
  return Info;
}

const TClassInfo& TCollection::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TCollection>("TCollection", &TPersistent::StaticClassInfo());
  return Info;
}

TCollectionItem::TCollectionItem(TCollection* ACollection) { SetCollection(ACollection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// Leaving goes through RemoveItem, which clears FCollection and calls Changed; joining appends the
// item and gives it the next ID but sends no change.
void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& L = FCollection->FItems;
  return static_cast<int>(std::find(L.begin(), L.end(), this) - L.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int Cur = Index();
  if (Cur < 0 || Value == Cur) return;
  auto& L = FCollection->FItems;
  // With 3 items, SetIndex(10) on the item at 0 clamps to 2, erases it at 0 and reinserts it at
  // the end.
  Value = std::clamp(Value, 0, static_cast<int>(L.size()) - 1);
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + Value, this);
  Changed(true);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool AllItems) {
  // A null item asks Update to cover every item.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TCollection::~TCollection() {
  // With the count above zero, the Changed from each deleted item's RemoveItem calls no Update on
  // a collection that is being destroyed.
  FUpdateCount = 1;  // no Update calls while going
  Clear();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(Format(SListIndexError, {Index}));
  return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* Item = FItemFactory(this);
  // An item whose constructor already joined this collection is not inserted twice.
  if (Item->FCollection != this) Item->SetCollection(this);
  Changed();
  return Item;
}

TCollectionItem* TCollection::Insert(int Index) {
  // The item is appended, then moved to Index; outside an update this sends two Updates.
  TCollectionItem* Item = Add();
  Item->SetIndex(Index);
  return Item;
}

void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Clear() {
  if (FItems.empty()) return;
  // Items are deleted last first, so each RemoveItem's search from the end finds its item at once.
  TUpdateScope Update(*this);
  while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* I : FItems)
    if (I->FID == ID) return I;
  return nullptr;
}

void TCollection::EndUpdate() {
  // Extra calls at zero do nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Assign(const TPersistent* Source) {
  auto* Src = dynamic_cast<const TCollection*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  TUpdateScope Update(*this);
  Clear();
  // Each copy is made by this collection's factory and filled by the item's own Assign.
  for (TCollectionItem* I : Src->FItems) Add()->Assign(I);
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // From the end: a collection frees its items last first, and an item is in it once.
  if (auto It = std::find(FItems.rbegin(), FItems.rend(), Item); It != FItems.rend()) FItems.erase(std::next(It).base());
  Item->FCollection = nullptr;
  Changed();
}
