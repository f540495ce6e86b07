#pragma once
// A label that runs an action when it is tapped (pressed and released over it). Given the
// keyboard's focus, it shows the focus ring.

#include <functional>

#include <QLabel>

#include "app/components/focus_ring.h"

namespace qv {

class TapLabel : public QLabel {
public:
    // `where` names the action in the log line of an error that escapes it; `surface` is what
    // the label lies on, for the colour of its focus ring.
    TapLabel(QString where, std::function<void()> onTap, QWidget* parent,
             focus::Surface surface = focus::Surface::light);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void tap();

    QString where_;
    std::function<void()> onTap_;
};

} // namespace qv
