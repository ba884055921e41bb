/*
 * Builds an outline's entry list and its shown rows from a frozen tree, a slice at a time. Reset
 * puts the root on FPath, and Fill walks FPath depth first, appending entries and their rows. The
 * open and close calls then edit FRows in place. FRows stays sorted by entry, because entries are
 * appended in tree order and insertions keep that order; RowOf's binary search and the range erase
 * in SetExpanded depend on this. Top entries can be added only after filling has ended.
 */
#include "ppreport/output/forms/ppOutlineRows.h"

#include <algorithm>

#include "ppreport/core/ppOutlineNode.h"

void TppOutlineRows::Reset(std::shared_ptr<const TppOutlineSnapshot> Root) {
  FRoot = std::move(Root);
  FEntries.clear();
  FRows.clear();
  FPath.clear();
  FPageEntries.clear();
  FTopEntries.clear();
  // The root is no entry: its level carries entry -1 and shows its children, so they get depth 0
  // and parent -1.
  if (FRoot && !FRoot->Children.Empty()) FPath.push_back({FRoot.get(), 0, -1, true});
}

void TppOutlineRows::AddEntry(const TppOutlineSnapshot* Node, int Parent, int Depth, bool Shown) {
  const auto Entry = static_cast<int32_t>(FEntries.size());
  // A leaf's end is known at once; an entry with children gets -1 until Fill leaves its level.
  // Rows are only ever appended in entry order here.
  FEntries.push_back({Node, Parent, Node->Children.Empty() ? Entry + 1 : -1, Depth, true});
  if (Shown) FRows.push_back(Entry);
}

bool TppOutlineRows::Fill(std::chrono::nanoseconds Budget) {
  using TClock = std::chrono::steady_clock;
  const auto Start = TClock::now();
  // Example: root children A (with A1, A2) and B give 0 A, 1 A1 (end 2), 2 A2 (end 3); leaving A's
  // level sets A's end to 3; then 3 B (end 4). A pop also counts toward Made but skips the clock
  // test.
  for (int Made = 1; !FPath.empty(); ++Made) {
    TLevel& Level = FPath.back();
    if (Level.Next >= Level.Node->Children.Size()) {
      if (Level.Entry >= 0) FEntries[Level.Entry].End = static_cast<int32_t>(FEntries.size());
      FPath.pop_back();
      continue;
    }
    const TppOutlineSnapshot* Child = Level.Node->Children[Level.Next++].get();
    const int Entry = EntryCount();
    AddEntry(Child, Level.Entry, static_cast<int>(FPath.size()) - 1, Level.Shown);
    // try_emplace keeps the first entry of a page, the earliest in tree order.
    if (Child->PageReference > 0) FPageEntries.try_emplace(Child->PageReference, Entry);
    // The child's level inherits its parent level's Shown; that holds because a new entry is open.
    if (!Child->Children.Empty()) FPath.push_back({Child, 0, Entry, Level.Shown});
    // The clock is read every 64 entries.
    if (Made % 64 == 0 && TClock::now() - Start >= Budget) break;
  }
  return FPath.empty();
}

void TppOutlineRows::AddTopEntry(const std::string& Caption) {
  // Appending while filling would interleave with tree entries still to come and break the entry
  // order.
  if (Filling()) return;
  auto Node = std::make_unique<TppOutlineSnapshot>();
  Node->Caption = Caption;
  AddEntry(Node.get(), -1, 0, true);
  FTopEntries.push_back(std::move(Node));
}

void TppOutlineRows::RemoveLastTopEntry() {
  // Only a last entry without a parent goes; the node is released only when it belongs to a top
  // entry.
  if (FEntries.empty() || Filling() || FEntries.back().Parent >= 0) return;
  const int Last = EntryCount() - 1;
  if (!FRows.empty() && FRows.back() == Last) FRows.pop_back();
  if (!FTopEntries.empty() && FTopEntries.back().get() == FEntries.back().Node) FTopEntries.pop_back();
  FEntries.pop_back();
}

const std::string& TppOutlineRows::Caption(int Entry) const { return FEntries[Entry].Node->Caption; }
int TppOutlineRows::Page(int Entry) const { return FEntries[Entry].Node->PageReference; }
bool TppOutlineRows::HasChildren(int Entry) const { return !FEntries[Entry].Node->Children.Empty(); }

int TppOutlineRows::End(int Entry) const {
  const int32_t E = FEntries[Entry].End;
  return E < 0 ? EntryCount() : E;
}

int TppOutlineRows::FirstEntryOfPage(int Page) const {
  const auto It = FPageEntries.find(Page);
  return It == FPageEntries.end() ? -1 : It->second;
}

int TppOutlineRows::RowOf(int Entry) const {
  // FRows is sorted, so a binary search finds the row.
  const auto It = std::lower_bound(FRows.begin(), FRows.end(), Entry);
  return It != FRows.end() && *It == Entry ? static_cast<int>(It - FRows.begin()) : -1;
}

void TppOutlineRows::ShownBelow(int Entry, std::vector<int32_t>& Rows) const {
  // A closed entry's subtree is skipped by jumping to its End; an open one steps into its first
  // child.
  for (int E = Entry + 1, Stop = End(Entry); E < Stop;) {
    Rows.push_back(E);
    E = FEntries[E].Expanded ? E + 1 : End(E);
  }
}

// The filling adds rows only below entries whose entries above are all open.
void TppOutlineRows::UpdatePathShown() {
  bool Shown = true;
  for (TLevel& Level : FPath) {
    if (Level.Entry >= 0) Shown = Shown && FEntries[Level.Entry].Expanded;
    Level.Shown = Shown;
  }
}

void TppOutlineRows::SetExpanded(int Entry, bool Open) {
  TEntry& E = FEntries[Entry];
  if (E.Expanded == Open) return;
  E.Expanded = Open;
  UpdatePathShown();
  const int Row = RowOf(Entry);
  // An entry below a closed one has no row; only its flag changes, and ShownBelow honours it when
  // an ancestor opens.
  if (Row < 0) return;
  const auto After = FRows.begin() + Row + 1;
  if (Open) {
    std::vector<int32_t> Below;
    ShownBelow(Entry, Below);
    FRows.insert(After, Below.begin(), Below.end());
  } else {
    // Erases the rows after Entry's row up to the first row at or past End(Entry); while Entry is
    // still being filled End is EntryCount, so every later row goes.
    FRows.erase(After, std::lower_bound(After, FRows.end(), End(Entry)));
  }
}

void TppOutlineRows::ExpandAll() {
  for (TEntry& E : FEntries) E.Expanded = true;
  UpdatePathShown();
  FRows.resize(FEntries.size());
  for (size_t I = 0; I < FRows.size(); ++I) FRows[I] = static_cast<int32_t>(I);
}

void TppOutlineRows::CollapseWithDescendants(int Entry) {
  // Descendants are closed by flag only; forcing Entry open and then closing it makes SetExpanded
  // take the row-erasing path even when Entry was closed already.
  for (int E = Entry + 1, Stop = End(Entry); E < Stop; ++E) FEntries[E].Expanded = false;
  // Last, with the rows below it still as they were.
  FEntries[Entry].Expanded = true;
  SetExpanded(Entry, false);
}
