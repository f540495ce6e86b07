#pragma once
// A panel with a header that opens and closes its body (200 ms), the header showing its title
// and, while closed, a hint to expand it.

#include <functional>

#include <QWidget>

#include "runtime/scheduler.h"

class QLabel;

class QVCollapsible : public QWidget {
    Q_OBJECT
public:
    static constexpr int ANIMATION_MS = 200;

    // `onToggle` is asked for every tap on the header with the state it asks for; the owner
    // calls setOpen (so that a group keeps one open).
    QVCollapsible(QWidget* body, std::function<void(bool)> onToggle, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    // Without `animated` the body takes its end height at once (a state restored, a still shot).
    void setOpen(bool open, bool animated = true);
    void setTexts(const QString& title, const QString& hint);
    QWidget* header() const { return header_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step();
    void tapHeader();

    QWidget* header_;
    QLabel* title_;
    QLabel* hint_;
    QWidget* body_;
    // Frames on the program's clock, so that tests see the motion only as their clock moves.
    qv::Timer frame_;
    std::int64_t startMs_ = 0;
    int fromHeight_ = 0;
    std::function<void(bool)> onToggle_;
    bool open_ = false;
};
