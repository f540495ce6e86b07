#pragma once
// A QVButton whose label counts seconds down; it asks its owner again for the true number of
// seconds whenever its own count has run out.

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/components/qv_button.h"
#include "runtime/scheduler.h"

struct QVCountdownButtonParams {
    // The seconds left; nothing counts as 1.
    std::function<QCoro::Task<std::optional<int>>()> getSeconds;
    std::function<void()> onPressed;
    std::function<bool()> isDisabled;
    std::function<QString(int)> countdownLabel; // while 2 or more seconds are left
    std::function<QString()> readyLabel;        // at 1 second or less
    std::function<QVButtonType()> buttonType;
    qreal height = 44;
    qreal width = 200;
    qv::theme::TextStyle textStyle; // merged over the style's own, as a QVButton's
};

class QVCountdownButton : public QVButton {
    Q_OBJECT
public:
    explicit QVCountdownButton(QVCountdownButtonParams params, QWidget* parent = nullptr);

    // The owner's redraw: asks isDisabled, buttonType and the labels again; never re-asks the
    // seconds and never resets the count.
    void refresh();
    int remaining() const { return remaining_; }
    // Number of asks started so far (for diagnostics and tests).
    int asks() const { return asks_; }

    static constexpr int kInitialSeconds = 30;

protected:
    void showEvent(QShowEvent*) override;

private:
    QCoro::Task<> ask();
    void startTick();

    QVCountdownButtonParams cparams_;
    int remaining_ = kInitialSeconds;
    int asks_ = 0;
    bool started_ = false;
    bool applied_ = false;
    qv::Timer tick_;
    qv::Timer reask_;
};
