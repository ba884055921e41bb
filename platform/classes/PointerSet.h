#pragma once
// A set of pointers in one open-addressed array (THashIndex): whether an object is among fifty
// thousand costs a probe, and adding or removing one allocates nothing but the array's growth.
// No order; null is never a member.
#include "platform/classes/HashIndex.h"

template <class T>
class TPointerSet {
public:
  bool Contains(const T* P) const { return P && FIndex.Find(HashPointer(P), P); }
  size_t Size() const { return FIndex.Size(); }
  bool Empty() const { return FIndex.Empty(); }
  void Clear() { FIndex.Clear(); }
  // False when P is null or there already.
  bool Insert(const T* P) {
    if (!P || Contains(P)) return false;
    FIndex.Insert(HashPointer(P), P);
    return true;
  }
  // False when P is not there.
  bool Erase(const T* P) { return P && FIndex.Erase(HashPointer(P), P); }

private:
  THashIndex<const T*> FIndex;
};
