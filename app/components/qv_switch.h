#pragma once
// The on/off switch of the settings (see QVToggle: it shows its owner's value); Enter turns it as
// Space does.

#include "app/components/qv_toggle.h"

class QVSwitch : public QVToggle {
    Q_OBJECT
public:
    QVSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setSwitchEnabled(bool enabled) { setToggleEnabled(enabled); }
    bool isSwitchEnabled() const { return isToggleEnabled(); }
    QSize sizeHint() const override;

    static constexpr int kTrackWidth = 36;
    static constexpr int kTrackHeight = 20;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
};
