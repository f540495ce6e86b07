#pragma once
// The on/off switch of the settings. Like the check box it shows its owner's value: a tap (or
// Space) asks the owner through onChanged with the new value, and the owner gives the value in
// force with setValue, at once or when a refused change is put back.

#include <functional>

#include <QWidget>

class QVSwitch : public QWidget {
    Q_OBJECT
public:
    QVSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return value_; }
    void setSwitchEnabled(bool enabled);
    bool isSwitchEnabled() const { return enabled_; }
    QSize sizeHint() const override;

    static constexpr int kTrackWidth = 36;
    static constexpr int kTrackHeight = 20;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void tap();

    bool value_;
    bool enabled_ = true;
    bool pressed_ = false;
    std::function<void(bool)> onChanged_;
};
