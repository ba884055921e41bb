#pragma once
// The outline tree beside the pages: it shows the outline stored in the page on display and
// turns a click on an entry into a jump to that entry's page in the page viewer. It rebuilds only
// when the page's tree has grown; an incomplete tree ends with "...mais...". Its popup menu hides
// and shows the tree and expands or collapses it; a change of visibility is broadcast (event 101,
// "Visible") through its walkie-talkie.
// The tree's view is its own (ppOutlineRows.h): it takes the entries from the page's frozen tree a
// slice at a time and paints only the rows in sight, so an outline of any size is shown without
// laying out all its entries at once.
#include <chrono>
#include <memory>
#include <string>

#include <QMetaObject>
#include <QRect>

#include "platform/forms/Controls.h"
#include "ppreport/core/ppComm.h"
#include "ppreport/output/forms/ppOutlineRows.h"

class QMenu;
class QTimer;
class QWidget;
class TppOutlineDrawCommand;
struct TppOutlineSnapshot;
class TppPage;
class TppPreview;
class TppViewer;
class IppPreviewOutline;

class TppOutlineViewer : public TWinControl {
  DECLARE_CLASSINFO(TppOutlineViewer)
public:
  explicit TppOutlineViewer(TComponent* AOwner);
  ~TppOutlineViewer() override;

  TppCommunicator* WalkieTalkie() const { return FWalkieTalkie; }
  // The shown tree is complete.
  bool Completed() const { return FCompleted; }
  // Nodes of the shown tree (the root not counted).
  int NodeCount() const { return FNodeCount; }
  TComponent* Preview() const { return FPreview; }
  void SetPreview(TComponent* Value) { FPreview = Value; }
  TppViewer* Viewer() const { return FViewer; }
  // Links the page viewer (cleared when it is freed) and drops the popup menu.
  void SetViewer(TppViewer* Value);
  bool HotTrack() const { return FHotTrack; }

  // The preview calls it for each page shown.
  void UpdateForPage(TppPage* Page);
  void Rebuild(TppOutlineDrawCommand* Command);
  // Unless an entry is selected, the first entry of that page scrolls to the top.
  void ScrollToPage(int PageNo);
  void Clear();
  void SetVisibleState(bool Value);
  void ToggleVisible() { SetVisibleState(!Visible()); }
  // Makes the popup menu when there is none and gives it to the tree and the page viewer.
  void AttachPopupMenu();
  void ExpandAll();
  // The report's entries stay open when the report is the only top entry.
  void CollapseAll();
  // The popup menu's captions in the current language.
  void LanguageChanged();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // Counter up (Begin) or down, never below 0.
  void SetUpdating(bool Begin);
  // How long one slice of taking a tree's entries may last (10 ms; 0: 64 entries a slice).
  void SetFillSlice(std::chrono::nanoseconds Value) { FFillSlice = Value; }

  // The popup menu (null until first made visible).
  QMenu* PopupMenu() const { return FPopupMenu; }

  // ---- the entries shown (an entry is its number in the tree's order, ppOutlineRows.h)
  const TppOutlineRows& Entries() const;
  // The part of the tree's viewport where Entry is drawn, scrolled out of sight or not; empty
  // while an entry above it is closed.
  QRect EntryRect(int Entry) const;
  // Brings Entry into sight (at the top: as the view's first row), opening the entries above it.
  void ScrollToEntry(int Entry, bool AtTop = false);
  void SetExpanded(int Entry, bool Open);
  // The entry the keys move from and the one selected (-1: none).
  int CurrentEntry() const;
  int SelectedEntry() const;
  // As the keys choose an entry: current and selected, and the page viewer goes to its page.
  void ChooseEntry(int Entry);
  // The widget the entries are drawn on (mouse events go to it).
  QWidget* Viewport() const;

protected:
  void Destroying() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void NewWalkieTalkie();
  // The tree's entries are taken a slice at a time, the window handling its messages between
  // slices: the first slice at once, the rest from a timer.
  void Fill(std::shared_ptr<const TppOutlineSnapshot> Root);
  void FillSlice();
  // The tree is all there: the "...mais..." marker when incomplete, no hot track for one entry.
  void Filled();
  void GoToEntry(int Entry);
  void SetHotTrack(bool Value);
  void FreePopupMenu();

  TppCommunicator* FWalkieTalkie = nullptr;  // owned
  class TTreeView;
  TTreeView* FTree;
  QMenu* FPopupMenu = nullptr;  // child of the tree widget
  QMetaObject::Connection FViewerMenu;
  TComponent* FPreview = nullptr;
  TppViewer* FViewer = nullptr;
  bool FCompleted = false;
  bool FHotTrack = true;
  int FNodeCount = 0;
  int FUpdateCount = 0;
  QTimer* FFillTimer = nullptr;  // child of the tree widget
  std::chrono::nanoseconds FFillSlice = std::chrono::milliseconds(10);
  // The page to scroll to once its entry is there (0: none).
  int FScrollWhenFilled = 0;
  bool FGoing = false;
};

// The outline tree of a preview, made on its side panel for its page viewer: what the forms'
// start-up registers with TppPreviewPlugIn.
std::unique_ptr<IppPreviewOutline> CreatePreviewOutlineViewer(TppPreview& Preview, TWinControl* SidePanel,
                                                              TppViewer* Viewer);
