// The outline tree's entries and rows against a plain model of them: generated trees, filled a slice
// at a time while entries are opened and closed (one by one, all, with everything below), and markers
// added and taken after the tree. After each step every entry and the rows shown are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ppreport/core/ppOutlineNode.h"
#include "ppreport/output/forms/ppOutlineRows.h"

namespace {

struct TModelEntry {
  const TppOutlineSnapshot* Node;
  int Parent, Depth, End;
};

std::shared_ptr<TppOutlineSnapshot> RandomTree(std::mt19937& Random, int Depth, int& Made) {
  auto Node = std::make_shared<TppOutlineSnapshot>();
  Node->Caption = "n" + std::to_string(Made++);
  // Pages repeat and some are none, as group and page entries share pages.
  Node->PageReference = static_cast<int>(Random() % 24) - 3;
  const int Children = Depth >= 4 ? 0 : static_cast<int>(Random() % (Depth == 0 ? 9 : 6));
  for (int I = 0; I < Children; ++I) {
    auto Child = RandomTree(Random, Depth + 1, Made);
    Node->Descendants += Child->Descendants + 1;
    Node->Children = Node->Children.PushBack(std::move(Child));
  }
  return Node;
}

void Walk(const TppOutlineSnapshot& Node, int Parent, int Depth, std::vector<TModelEntry>& Out) {
  for (size_t I = 0; I < Node.Children.Size(); ++I) {
    const TppOutlineSnapshot& Child = *Node.Children[I];
    const int Entry = static_cast<int>(Out.size());
    Out.push_back({&Child, Parent, Depth, 0});
    Walk(Child, Entry, Depth + 1, Out);
    Out[Entry].End = static_cast<int>(Out.size());
  }
}

// The rows object and the model it must agree with.
struct TRun {
  std::vector<TModelEntry> Tree;
  std::vector<std::string> Markers;  // after the tree, at the top
  std::vector<bool> Open;            // of the entries there
  TppOutlineRows Rows;
  std::string Where;

  int Count() const { return Rows.EntryCount(); }
  bool Filled() const { return !Rows.Filling(); }
  // The tree's entries there first, then the markers.
  int Expected() const { return Filled() ? static_cast<int>(Tree.size() + Markers.size()) : Count(); }

  void Check() {
    SCOPED_TRACE(Where);
    ASSERT_EQ(Expected(), Count());
    ASSERT_LE(Count() - static_cast<int>(Markers.size()), static_cast<int>(Tree.size()));
    Open.resize(Count(), true);
    std::vector<int> Shown;
    for (int E = 0; E < Count(); ++E) {
      const bool Marker = E >= static_cast<int>(Tree.size());
      const TModelEntry& M = Marker ? TModelEntry{nullptr, -1, 0, E + 1} : Tree[E];
      ASSERT_EQ(Marker ? Markers[E - Tree.size()] : M.Node->Caption, Rows.Caption(E)) << E;
      ASSERT_EQ(Marker ? 0 : M.Node->PageReference, Rows.Page(E)) << E;
      ASSERT_EQ(M.Parent, Rows.Parent(E)) << E;
      ASSERT_EQ(M.Depth, Rows.Depth(E)) << E;
      ASSERT_EQ(!Marker && !M.Node->Children.Empty(), Rows.HasChildren(E)) << E;
      ASSERT_EQ(std::min(M.End, Count()), Rows.End(E)) << E;
      ASSERT_EQ(static_cast<bool>(Open[E]), Rows.Expanded(E)) << E;
      bool Visible = true;
      for (int Up = M.Parent; Up >= 0; Up = Tree[Up].Parent) Visible = Visible && Open[Up];
      if (Visible) Shown.push_back(E);
      ASSERT_EQ(Visible ? static_cast<int>(Shown.size()) - 1 : -1, Rows.RowOf(E)) << E;
    }
    ASSERT_EQ(static_cast<int>(Shown.size()), Rows.RowCount());
    for (int R = 0; R < Rows.RowCount(); ++R) ASSERT_EQ(Shown[R], Rows.EntryAt(R)) << "row " << R;
    for (int Page = -3; Page <= 21; ++Page) {
      int First = -1;
      for (int E = 0; E < Count() && E < static_cast<int>(Tree.size()) && Page > 0 && First < 0; ++E)
        if (Tree[E].Node->PageReference == Page) First = E;
      ASSERT_EQ(First, Rows.FirstEntryOfPage(Page)) << "page " << Page;
    }
  }
};

TEST(ppOutlineRowsTest, GeneratedTreesAndMovesAgreeWithTheModel) {
  // Seeds replayed on every run; a failure names its seed and step.
  for (unsigned Seed = 1; Seed <= 150; ++Seed) {
    std::mt19937 Random(Seed);
    int Made = 0;
    const std::shared_ptr<TppOutlineSnapshot> Root = RandomTree(Random, 0, Made);
    TRun R;
    Walk(*Root, -1, 0, R.Tree);
    R.Rows.Reset(Root);
    R.Where = "seed " + std::to_string(Seed) + " start";
    R.Check();
    for (int Step = 0; Step < 80; ++Step) {
      R.Where = "seed " + std::to_string(Seed) + " step " + std::to_string(Step);
      const int Count = R.Count();
      const int Any = Count > 0 ? static_cast<int>(Random() % Count) : -1;
      switch (Random() % 8) {
        case 0:
        case 1: {
          const bool Done = R.Rows.Fill(std::chrono::nanoseconds(0));
          ASSERT_EQ(Done, R.Filled());
          ASSERT_TRUE(Done || R.Count() > Count) << R.Where << ": a slice took no entry";
          break;
        }
        case 2:
        case 3:
          if (Any < 0) break;
          R.Open.resize(Count, true);
          R.Open[Any] = Random() % 2 == 0;
          R.Rows.SetExpanded(Any, R.Open[Any]);
          break;
        case 4:
          R.Open.assign(Count, true);
          R.Rows.ExpandAll();
          break;
        case 5:
          if (Any < 0) break;
          R.Open.resize(Count, true);
          for (int E = Any; E < R.Rows.End(Any); ++E) R.Open[E] = false;
          R.Rows.CollapseWithDescendants(Any);
          break;
        case 6:
          if (!R.Filled()) break;
          R.Markers.push_back("m" + std::to_string(Step));
          R.Rows.AddTopEntry(R.Markers.back());
          break;
        default:
          if (R.Markers.empty()) break;
          R.Markers.pop_back();
          R.Open.resize(R.Count() - 1);
          R.Rows.RemoveLastTopEntry();
          break;
      }
      R.Check();
      if (testing::Test::HasFatalFailure()) return;
    }
    while (!R.Rows.Fill(std::chrono::nanoseconds(0))) {
    }
    R.Where = "seed " + std::to_string(Seed) + " filled";
    R.Check();
    if (testing::Test::HasFatalFailure()) return;
  }
}

// An empty tree, or none, has no entries and is filled at once; a reset drops what was there.
TEST(ppOutlineRowsTest, NoTreeAndReset) {
  TppOutlineRows Rows;
  EXPECT_TRUE(Rows.Fill(std::chrono::nanoseconds(0)));
  EXPECT_EQ(0, Rows.RowCount());
  Rows.Reset(std::make_shared<TppOutlineSnapshot>());
  EXPECT_FALSE(Rows.Filling());
  EXPECT_EQ(0, Rows.EntryCount());
  Rows.AddTopEntry("...mais...");
  EXPECT_EQ(1, Rows.RowCount());
  Rows.Reset();
  EXPECT_EQ(0, Rows.EntryCount());
  EXPECT_EQ(0, Rows.RowCount());
  EXPECT_EQ(-1, Rows.FirstEntryOfPage(1));
}

}  // namespace
