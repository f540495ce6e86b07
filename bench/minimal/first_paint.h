#pragma once
// Says "painted" on standard output once a watched widget has had its first paint, then ends the
// process at once: the end of a start-up measurement. Qt alone, so that the minimal baseline
// program can use it too.

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(const QObject*)> watched)
        : watched_(std::move(watched)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched_(object)) {
            seen_ = true;
            // After this paint has reached the window.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(const QObject*)> watched_;
    bool seen_ = false;
};
