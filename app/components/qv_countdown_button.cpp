#include "app/components/qv_countdown_button.h"

#include <QPointer>

#include "runtime/async.h"

QVCountdownButton::QVCountdownButton(QVCountdownButtonParams params, QWidget* parent)
    : QVButton(QVButtonParams{}, parent), cparams_(std::move(params)) {
    setObjectName(QStringLiteral("QVCountdownButton"));
    refresh();
}

void QVCountdownButton::refresh() {
    const QString label = remaining_ >= 2
                              ? (cparams_.countdownLabel ? cparams_.countdownLabel(remaining_)
                                                         : QString::number(remaining_))
                              : (cparams_.readyLabel ? cparams_.readyLabel() : QString());
    const QVButtonType type = cparams_.buttonType ? cparams_.buttonType() : QVButtonType::primary;
    const bool disabled = cparams_.isDisabled ? cparams_.isDisabled() : false;
    if (applied_) {
        // The owner redraws on every change of its holders, and the tick comes each second: only
        // what differs is set, so an unchanged button is neither laid out nor painted again.
        setLabel(label);
        setButtonType(type);
        setButtonDisabled(disabled);
        return;
    }
    applied_ = true;
    QVButtonParams p;
    p.width = cparams_.width;
    p.height = cparams_.height;
    p.label = label;
    p.type = type;
    p.disabled = disabled;
    p.loading = false;
    p.textAlign = QVTextAlign::center;
    p.textStyle = cparams_.textStyle;
    p.onPressed = cparams_.onPressed;
    apply(std::move(p));
}

void QVCountdownButton::showEvent(QShowEvent* e) {
    QVButton::showEvent(e);
    if (started_)
        return;
    started_ = true;
    qv::spawn(ask(), QStringLiteral("QVCountdownButton.getSeconds"));
}

QCoro::Task<> QVCountdownButton::ask() {
    QPointer<QVCountdownButton> self(this);
    ++asks_;
    auto source = cparams_.getSeconds;
    std::optional<int> answer;
    if (source)
        answer = co_await source();
    if (!self)
        co_return;
    // An answer of 0 or less would re-ask at once, again and again: wait at least one second.
    const int seconds = qMax(1, answer.value_or(1));
    remaining_ = seconds;
    refresh();
    startTick();
    reask_.start(std::chrono::seconds(seconds),
                 [this] { qv::spawn(ask(), QStringLiteral("QVCountdownButton.getSeconds")); });
}

void QVCountdownButton::startTick() {
    tick_.startPeriodic(std::chrono::seconds(1), [this] {
        if (remaining_ > 1)
            --remaining_;
        refresh();
    });
}
