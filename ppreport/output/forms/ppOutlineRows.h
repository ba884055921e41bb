#pragma once
// The outline tree's entries as its view shows them: every entry of a frozen outline in the order
// of the tree (an entry, then the entries below it), and the rows shown, the entries whose every
// entry above is open. The entries are taken from the tree a slice at a time, so that a tree of
// any size never holds the window; each costs a few words and no object of the toolkit, and the
// view lays out only the rows it paints (every row as tall as the next).
// An entry is its number in that order (0 the tree's first, below its root); a row likewise.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TppOutlineSnapshot;

class TppOutlineRows {
public:
  // Starts over on the tree below Root (none: no entries). Every entry is open.
  void Reset(std::shared_ptr<const TppOutlineSnapshot> Root = nullptr);
  // Takes entries from the tree for about Budget, at least one; true once every entry is there.
  bool Fill(std::chrono::nanoseconds Budget);
  // Entries of the tree still to come.
  bool Filling() const { return !FPath.empty(); }
  // An entry after the tree's, at the top (an incomplete tree's marker); not while filling.
  void AddTopEntry(const std::string& Caption);
  // The last entry goes (with its row); a top entry without entries below it only.
  void RemoveLastTopEntry();

  int EntryCount() const { return static_cast<int>(FEntries.size()); }
  const std::string& Caption(int Entry) const;
  int Page(int Entry) const;
  int Depth(int Entry) const { return FEntries[Entry].Depth; }
  // The entry above Entry, -1 for a top entry.
  int Parent(int Entry) const { return FEntries[Entry].Parent; }
  // The tree has entries below Entry (some may be still to come).
  bool HasChildren(int Entry) const;
  bool Expanded(int Entry) const { return FEntries[Entry].Expanded; }
  // The first entry after Entry that is not below it (those still to come counted below an entry
  // the filling has not left).
  int End(int Entry) const;
  // The first entry whose page is Page, -1 when none.
  int FirstEntryOfPage(int Page) const;

  int RowCount() const { return static_cast<int>(FRows.size()); }
  int EntryAt(int Row) const { return FRows[Row]; }
  // -1 when an entry above it is closed.
  int RowOf(int Entry) const;

  // Opens or closes Entry; its rows come or go when it is shown.
  void SetExpanded(int Entry, bool Open);
  void ExpandAll();
  // Closes Entry and every entry below it.
  void CollapseWithDescendants(int Entry);

private:
  struct TEntry {
    const TppOutlineSnapshot* Node;
    int32_t Parent;
    int32_t End;  // -1 while the filling is below it
    int32_t Depth;
    bool Expanded;
  };
  // The filling's way down: a node, its next child, its entry and whether its children show.
  struct TLevel {
    const TppOutlineSnapshot* Node;
    size_t Next;
    int32_t Entry;
    bool Shown;
  };
  void AddEntry(const TppOutlineSnapshot* Node, int Parent, int Depth, bool Shown);
  // The rows of the entries below Entry that its open entries show.
  void ShownBelow(int Entry, std::vector<int32_t>& Rows) const;
  void UpdatePathShown();

  std::shared_ptr<const TppOutlineSnapshot> FRoot;
  std::vector<TEntry> FEntries;
  std::vector<int32_t> FRows;  // entries, in order
  std::vector<TLevel> FPath;
  std::unordered_map<int, int32_t> FPageEntries;
  // The entries after the tree's (they are no node of it).
  std::vector<std::unique_ptr<TppOutlineSnapshot>> FTopEntries;
};
