#pragma once
// The tick box of the tables and dialogs (see QVToggle: it shows its owner's value).

#include "app/components/qv_toggle.h"

class QVCheckbox : public QVToggle {
    Q_OBJECT
public:
    QVCheckbox(bool value, std::function<void(bool)> onChanged, bool enabled = true,
               QWidget* parent = nullptr);

    void setCheckboxEnabled(bool enabled) { setToggleEnabled(enabled); }
    bool isCheckboxEnabled() const { return isToggleEnabled(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
