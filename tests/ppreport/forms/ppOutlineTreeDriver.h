#pragma once
// Reaching the outline tree's entries as a user does: by their text, and by a mouse press where
// the entry is shown.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "ppreport/output/forms/ppOutlineViewer.h"
#include "ppreport/output/forms/ppPreview.h"

// The outline the preview shows, if any.
inline TppOutlineViewer* OutlineViewerOf(TppPreview* Preview) {
  IppPreviewOutline* O = Preview->OutlineViewer();
  return O ? dynamic_cast<TppOutlineViewer*>(O->Control()) : nullptr;
}

// Every entry's text, in the tree's order (those below closed entries too).
inline std::vector<std::string> OutlineTexts(const TppOutlineViewer* Tree) {
  std::vector<std::string> T;
  for (int E = 0; E < Tree->Entries().EntryCount(); ++E) T.push_back(Tree->Entries().Caption(E));
  return T;
}

// The first entry of that text, -1 when none.
inline int OutlineEntry(const TppOutlineViewer* Tree, const std::string& Text) {
  for (int E = 0; E < Tree->Entries().EntryCount(); ++E)
    if (Tree->Entries().Caption(E) == Text) return E;
  return -1;
}

// A press of Button on the entry, scrolled into view first.
inline void PressOutlineEntry(TppOutlineViewer* Tree, int Entry, Qt::MouseButton Button = Qt::LeftButton,
                              QEvent::Type Kind = QEvent::MouseButtonPress) {
  QWidget* Port = Tree->Viewport();
  Tree->ScrollToEntry(Entry);
  const QPoint At = Tree->EntryRect(Entry).center();
  QMouseEvent E(Kind, At, Port->mapToGlobal(At), Button, Button, Qt::NoModifier);
  QApplication::sendEvent(Port, &E);
}
