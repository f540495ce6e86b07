#pragma once
// A list row that tints itself while the mouse is over it (the tint comes and goes over 50 ms)
// and reports a tap anywhere on it. On the accessibility bus it is an item of a list, pressed as
// it is tapped.

#include <functional>

#include <QWidget>

#include "app/screens/common/fade.h"

class HoverContainer : public QWidget {
    Q_OBJECT
public:
    // Takes the row's content; onTap runs on a press and release over the row.
    HoverContainer(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);

    static constexpr qv::Millis TINT_TRANSITION{50};

    bool isHovered() const { return hovered_; }
    // How much of the hover tint is shown, 0 to 1.
    double tintLevel() const { return tint_.level(); }
    QWidget* child() const { return child_; }
    // The row is a choice among its list's: it says on the bus whether it is the chosen one.
    void setSelectedWhen(std::function<bool()> selected);
    bool isSelected() const { return selected_ && selected_(); }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void setHovered(bool hovered);
    void tap(); // the mouse's, the keyboard's and the bus's one way in

    QWidget* child_;
    std::function<void()> onTap_;
    std::function<bool()> selected_;
    bool hovered_ = false;
    bool pressed_ = false;
    qv::Fade tint_;
};
