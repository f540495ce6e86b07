#pragma once
// What the check box and the switch share: a checkable button of Qt's, so that Space, the focus,
// toggled() and the bus's check box come from Qt, which always shows its owner's value. A tap,
// Space or the bus's toggle only asks the owner (onChanged with the new value); the mark follows
// once the owner gives the value in force with setValue, so a refused change never leaves a state
// on screen that is not in force.

#include <functional>

#include <QAbstractButton>

class QVToggle : public QAbstractButton {
    Q_OBJECT
public:
    // The owner's redraw.
    void setValue(bool value);
    bool value() const { return isChecked(); }
    void setOnChanged(std::function<void(bool)> onChanged) { onChanged_ = std::move(onChanged); }

protected:
    // `where` names the owner's action in the log line of an error that escapes it.
    QVToggle(bool value, std::function<void(bool)> onChanged, bool enabled, QString where,
             QWidget* parent);

    void setToggleEnabled(bool enabled);
    // The owner's own setting, whatever a disabled parent makes of it.
    bool isToggleEnabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void nextCheckState() override;

private:
    void ask(bool wanted);

    std::function<void(bool)> onChanged_;
    QString where_;
    bool settingValue_ = false;
};
