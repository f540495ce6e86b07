#include "app/components/tap_label.h"

#include <QMouseEvent>

#include "runtime/async.h"

namespace qv {

TapLabel::TapLabel(QString where, std::function<void()> onTap, QWidget* parent)
    : QLabel(parent), where_(std::move(where)), onTap_(std::move(onTap)) {}

void TapLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
        guard(where_, onTap_);
}

} // namespace qv
