#pragma once
// A label that runs an action when it is tapped (pressed and released over it).

#include <functional>

#include <QLabel>

namespace qv {

class TapLabel : public QLabel {
public:
    // `where` names the action in the log line of an error that escapes it.
    TapLabel(QString where, std::function<void()> onTap, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void tap();

    QString where_;
    std::function<void()> onTap_;
};

} // namespace qv
