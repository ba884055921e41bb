#pragma once
// Lookup tables of objects by a 64-bit hash, kept in one open-addressed array: a lookup among fifty
// thousand entries reads a slot or two of that array, where a node-based map reads a bucket and
// then a node elsewhere in the heap. Several entries may share a hash (callers compare what they
// find); values are pointers and null is never one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

// ASCII case ignored: "Label1" and "LABEL1" hash alike. Never 0, so 0 can mean "no name".
inline uint64_t HashTextAscii(std::string_view S) {
  uint64_t H = UINT64_C(14695981039346656037);
  for (char C : S) {
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    H = (H ^ static_cast<unsigned char>(C)) * UINT64_C(1099511628211);
  }
  return H ? H : 1;
}

inline uint64_t HashPointer(const void* P) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P)); }

struct TNoPayload {};

template <class V, class P = TNoPayload>
class THashIndex {
public:
  struct TSlot {
    uint64_t Hash = 0;
    V Value = nullptr;  // null: a free slot
    [[no_unique_address]] P Payload{};
  };

  size_t Size() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  void Clear() {
    FSlots.reset();
    FBits = 0;
    FCount = 0;
  }

  TSlot& Insert(uint64_t Hash, V Value, P Payload = {}) {
    if (!FSlots || 2 * (FCount + 1) > Capacity()) Grow();
    TSlot& S = FSlots[FreeSlot(Hash)];
    S = TSlot{Hash, Value, std::move(Payload)};
    ++FCount;
    return S;
  }

  // Value's entry under Hash, or null.
  TSlot* Find(uint64_t Hash, V Value) { return const_cast<TSlot*>(std::as_const(*this).Find(Hash, Value)); }
  const TSlot* Find(uint64_t Hash, V Value) const {
    return FindIf(Hash, [Value](const TSlot& S) { return S.Value == Value; });
  }

  // The first entry under Hash that Match accepts (in no particular order), or null.
  template <class F>
  const TSlot* FindIf(uint64_t Hash, F&& Match) const {
    if (!FSlots) return nullptr;
    for (size_t I = Home(Hash); FSlots[I].Value; I = Next(I))
      if (FSlots[I].Hash == Hash && Match(FSlots[I])) return &FSlots[I];
    return nullptr;
  }

  bool Erase(uint64_t Hash, V Value) {
    const TSlot* Found = Find(Hash, Value);
    if (!Found) return false;
    size_t Hole = static_cast<size_t>(Found - FSlots.get());
    FSlots[Hole] = TSlot{};
    --FCount;
    // Linear probing without markers: move back each entry further on that the hole cut off
    // from its first slot.
    const size_t Mask = Capacity() - 1;
    for (size_t J = Next(Hole); FSlots[J].Value; J = Next(J))
      if (((J - Home(FSlots[J].Hash)) & Mask) >= ((J - Hole) & Mask)) {
        FSlots[Hole] = std::move(FSlots[J]);
        FSlots[J] = TSlot{};
        Hole = J;
      }
    return true;
  }

  // Every entry, in no order; Visit must not change the index.
  template <class F>
  void ForEach(F&& Visit) const {
    for (size_t I = 0; I < Capacity(); ++I)
      if (FSlots[I].Value) Visit(FSlots[I]);
  }

private:
  size_t Capacity() const { return FSlots ? size_t(1) << FBits : 0; }
  // Fibonacci hashing: the product's top bits, so hashes that differ only in low bits spread.
  size_t Home(uint64_t Hash) const { return static_cast<size_t>((Hash * UINT64_C(0x9E3779B97F4A7C15)) >> (64 - FBits)); }
  size_t Next(size_t I) const { return (I + 1) & (Capacity() - 1); }
  size_t FreeSlot(uint64_t Hash) const {
    size_t I = Home(Hash);
    while (FSlots[I].Value) I = Next(I);
    return I;
  }
  void Grow() {
    std::unique_ptr<TSlot[]> Old = std::move(FSlots);
    const size_t OldCapacity = Old ? size_t(1) << FBits : 0;
    FBits = FBits ? FBits + 1 : 4;
    FSlots = std::make_unique<TSlot[]>(size_t(1) << FBits);
    for (size_t I = 0; I < OldCapacity; ++I)
      if (Old[I].Value) FSlots[FreeSlot(Old[I].Hash)] = std::move(Old[I]);
  }

  std::unique_ptr<TSlot[]> FSlots;
  unsigned FBits = 0;  // the capacity is 2^FBits
  size_t FCount = 0;
};
