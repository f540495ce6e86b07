#include "app/components/qv_toggle.h"

#include <utility>

#include "runtime/async.h"

QVToggle::QVToggle(bool value, std::function<void(bool)> onChanged, bool enabled, QString where,
                   QWidget* parent)
    : QAbstractButton(parent), onChanged_(std::move(onChanged)), where_(std::move(where)) {
    setCheckable(true);
    setValue(value);
    setFocusPolicy(Qt::StrongFocus);
    // Only the bus's toggle action turns the button by itself (Qt sets it checked at once): the
    // owner's value goes back and the owner is asked, as for a tap.
    connect(this, &QAbstractButton::toggled, this, [this](bool now) {
        if (settingValue_)
            return;
        setValue(!now);
        ask(now);
    });
    setToggleEnabled(enabled);
}

void QVToggle::setValue(bool value) {
    const bool outer = std::exchange(settingValue_, true);
    setChecked(value);
    settingValue_ = outer;
}

void QVToggle::setToggleEnabled(bool enabled) {
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QVToggle::nextCheckState() {
    ask(!isChecked());
}

void QVToggle::ask(bool wanted) {
    if (!onChanged_)
        return;
    auto action = onChanged_; // the owner may replace it while it runs
    qv::guard(where_, [&] { action(wanted); });
}
