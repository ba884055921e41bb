/*
 * Holds the application-wide cursor as a class-library cursor number in an atomic and mirrors it
 * onto Qt's override cursor from the main thread. It maps those numbers to Qt shapes and can build
 * a cursor's image ahead of use through a hidden window.
 */
#include "platform/app/Cursors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <set>

#include "platform/app/CursorShapes.h"

namespace {
std::atomic<TCursor> GCursor{crDefault};
}  // namespace

// crArrow, crDefault and any unlisted number give the arrow. Pairs such as crSizeNS and crVSplit
// share one shape.
Qt::CursorShape CursorShapeOf(TCursor C) {
  switch (C) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

TCursor ScreenCursor() { return GCursor.load(); }

void SetScreenCursor(TCursor Value) {
  QCoreApplication* App = QCoreApplication::instance();
  // A call from another thread is ignored. With no Qt application at all, only the stored number
  // changes.
  if (App && QThread::currentThread() != App->thread()) return;
  const TCursor Old = GCursor.load();
  if (Value == Old) return;
  // The override stack holds at most this one cursor.
  if (qobject_cast<QGuiApplication*>(App)) {
    // Popping the old cursor before pushing the new one keeps one entry at most. Going from
    // default to hourglass pushes, hourglass to cross pops then pushes, and cross to default only
    // pops.
    if (Old != crDefault) QGuiApplication::restoreOverrideCursor();
    if (Value != crDefault) QGuiApplication::setOverrideCursor(QCursor(CursorShapeOf(Value)));
  }
  GCursor = Value;
}

void PrepareCursor(TCursor C) {
  auto* App = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // The offscreen platform has no display cursors to build.
  if (!App || QThread::currentThread() != App->thread() || QGuiApplication::platformName() == "offscreen") return;
  static std::set<TCursor> Asked;
  // Each number is queued once per process, even if its timer never ran.
  if (!Asked.insert(C).second) return;
  // The zero-delay timer waits for the event loop, and it is dropped if App is destroyed first.
  QTimer::singleShot(0, App, [App, C] {
    // A window never shown: the display's cursors made for it stay with the application's.
    static QPointer<QWindow> Holder;
    if (!Holder) {
      // Parented to App, so it is freed with the application; the QPointer then goes null and a
      // later call makes a new one. create() makes the native window without showing it.
      Holder = new QWindow;
      static_cast<QObject*>(Holder.data())->setParent(App);
      Holder->resize(1, 1);
      Holder->create();
    }
    Holder->setCursor(QCursor(CursorShapeOf(C)));
  });
}
