#pragma once
// Reaching the outline tree's entries as a user does: by their text, and by a mouse press where
// the entry is shown.
#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string>
#include <vector>

#include "ppreport/output/forms/ppOutlineViewer.h"
#include "ppreport/output/forms/ppPreview.h"

// The outline the preview shows, if any.
inline TppOutlineViewer* OutlineViewerOf(TppPreview* Preview) {
  IppPreviewOutline* O = Preview->OutlineViewer();
  return O ? dynamic_cast<TppOutlineViewer*>(O->Control()) : nullptr;
}

inline std::vector<std::string> OutlineTexts(QTreeWidget* Tree) {
  std::vector<std::string> T;
  for (QTreeWidgetItemIterator It(Tree); *It; ++It) T.push_back((*It)->text(0).toStdString());
  return T;
}

inline QTreeWidgetItem* OutlineEntry(QTreeWidget* Tree, const std::string& Text) {
  for (QTreeWidgetItemIterator It(Tree); *It; ++It)
    if ((*It)->text(0).toStdString() == Text) return *It;
  return nullptr;
}

// A press of Button on the entry, scrolled into view first.
inline void PressOutlineEntry(QTreeWidget* Tree, QTreeWidgetItem* Entry, Qt::MouseButton Button = Qt::LeftButton,
                              QEvent::Type Kind = QEvent::MouseButtonPress) {
  QWidget* Port = Tree->viewport();
  Tree->scrollToItem(Entry);
  const QPoint At = Tree->visualItemRect(Entry).center();
  QMouseEvent E(Kind, At, Port->mapToGlobal(At), Button, Button, Qt::NoModifier);
  QApplication::sendEvent(Port, &E);
}
