#pragma once
// Steps the screens' gallery pages take on real time: letting the screens' timers run, and a
// left click as the user's would arrive.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include "tools/gallery/gallery.h"

namespace gallery {

// Lets the real timers run for a while (a dialog's load, a scroll).
inline void waitFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        settle(1);
}

// A left click at the middle of the widget (nothing for none).
inline void tap(QWidget* w) {
    if (!w)
        return;
    const QPointF at(w->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
    settle(10);
}

} // namespace gallery
