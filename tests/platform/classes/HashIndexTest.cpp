#include "platform/classes/HashIndex.h"
#include "platform/classes/PointerSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

// Random inserts and erases over pools of objects next to one another (the pointers differ in
// their low bits only, as a heap's do), checked against the standard set after every step.
TEST(PointerSetTest, AgreesWithTheStandardSetThroughGrowthAndRemovals) {
  for (size_t Pool : {1u, 7u, 100u, 5000u}) {
    SCOPED_TRACE(Pool);
    std::vector<int> Objects(Pool);
    TPointerSet<int> Set;
    std::unordered_set<const int*> Expected;
    std::mt19937 Random(static_cast<unsigned>(Pool));
    for (size_t Step = 0; Step < 20 * Pool + 50; ++Step) {
      const int* P = &Objects[Random() % Pool];
      // More inserts than erases at first, then the other way round, down to empty.
      const bool Add = Step < 10 * Pool ? Random() % 3 != 0 : Random() % 3 == 0;
      if (Add)
        ASSERT_EQ(Expected.insert(P).second, Set.Insert(P));
      else
        ASSERT_EQ(Expected.erase(P) == 1, Set.Erase(P));
      ASSERT_EQ(Expected.size(), Set.Size());
    }
    for (const int& O : Objects) ASSERT_EQ(Expected.count(&O) == 1, Set.Contains(&O));
  }
  TPointerSet<int> Set;
  EXPECT_FALSE(Set.Insert(nullptr));
  EXPECT_FALSE(Set.Contains(nullptr));
  EXPECT_FALSE(Set.Erase(nullptr));
  int X = 0;
  EXPECT_TRUE(Set.Insert(&X));
  Set.Clear();
  EXPECT_TRUE(Set.Empty());
  EXPECT_FALSE(Set.Contains(&X));
  EXPECT_TRUE(Set.Insert(&X));
}

// Entries that share a hash sit in one run of slots: each stays findable while others around it
// come and go, and names differing only in ASCII case hash alike.
TEST(HashIndexTest, EntriesSharingAHashStayFindableThroughRemovals) {
  EXPECT_EQ(HashTextAscii("Label1"), HashTextAscii("LABEL1"));
  EXPECT_NE(HashTextAscii("Label1"), HashTextAscii("Label2"));
  EXPECT_NE(0u, HashTextAscii(""));
  int Objects[40];
  THashIndex<int*, int> Index;
  for (int I = 0; I < 40; ++I) Index.Insert(I % 2 ? 7 : static_cast<uint64_t>(1000 + I), &Objects[I], I);
  auto Under7 = [&Index] {
    std::vector<int> Found;
    Index.FindIf(7, [&Found](const auto& S) {
      Found.push_back(S.Payload);
      return false;
    });
    std::sort(Found.begin(), Found.end());
    return Found;
  };
  std::vector<int> Odd;
  for (int I = 1; I < 40; I += 2) Odd.push_back(I);
  EXPECT_EQ(Odd, Under7());
  for (int I : {1, 21, 39, 2, 10}) EXPECT_TRUE(Index.Erase(I % 2 ? 7 : static_cast<uint64_t>(1000 + I), &Objects[I]));
  EXPECT_FALSE(Index.Erase(7, &Objects[1]));
  std::erase_if(Odd, [](int I) { return I == 1 || I == 21 || I == 39; });
  EXPECT_EQ(Odd, Under7());
  for (int I = 0; I < 40; ++I) {
    const bool Gone = I == 1 || I == 21 || I == 39 || I == 2 || I == 10;
    const auto* S = Index.Find(I % 2 ? 7 : static_cast<uint64_t>(1000 + I), &Objects[I]);
    EXPECT_EQ(Gone, S == nullptr) << I;
    if (S) EXPECT_EQ(I, S->Payload);
  }
  EXPECT_EQ(35u, Index.Size());
}

}  // namespace
