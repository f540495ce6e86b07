#pragma once
// The tick box of the tables and dialogs. It always shows its owner's value: a tap only asks the
// owner (onChanged with the new value), and the tick follows once the owner gives the new value, so
// a refused change never leaves a state on screen that is not in force.

#include <functional>

#include <QWidget>

class QVCheckbox : public QWidget {
    Q_OBJECT
public:
    QVCheckbox(bool value, std::function<void(bool)> onChanged, bool enabled = true,
               QWidget* parent = nullptr);

    // The owner's redraw.
    void setValue(bool value);
    void setCheckboxEnabled(bool enabled);
    void setOnChanged(std::function<void(bool)> onChanged) { onChanged_ = std::move(onChanged); }
    bool value() const { return value_; }
    bool isChecked() const { return value_; }
    bool isCheckboxEnabled() const { return enabled_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void tap();

    bool value_;
    bool enabled_;
    bool pressed_ = false;
    std::function<void(bool)> onChanged_;
};
