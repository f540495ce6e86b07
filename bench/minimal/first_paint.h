#pragma once
// Says "painted" on standard output once a watched widget has had its first paint, then ends the
// process at once (the end of a start-up measurement) or, when told to stay, keeps it running (for
// the memory bench to read its resident size). Qt alone, so that the minimal baseline program can
// use it too.

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(const QObject*)> watched, bool stay = false)
        : watched_(std::move(watched)), stay_(stay) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched_(object)) {
            seen_ = true;
            // After this paint has reached the window.
            QMetaObject::invokeMethod(
                qApp,
                [stay = stay_] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    if (!stay)
                        std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(const QObject*)> watched_;
    bool stay_;
    bool seen_ = false;
};
