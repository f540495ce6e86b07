/*
 * Raises the number of rows a list may have as its scroll bar nears the end. Moves of the bar and
 * changes of its range lead to the same check, so when new rows lengthen the range the check runs
 * again, until a screen's height is left below the view or limit_ reaches the length.
 */
#include "app/screens/common/growing_rows.h"

#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "runtime/async.h"

namespace qv {

GrowingRows::GrowingRows(QScrollArea* scroll, std::function<void(int)> grow, int batch)
    : QObject(scroll), scroll_(scroll), grow_(std::move(grow)), batch_(batch), limit_(batch) {
    QScrollBar* bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { growWhenNearTheEnd(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { growWhenNearTheEnd(); });
}

void GrowingRows::setLength(int length, bool newList) {
    length_ = length;
    if (newList)
        limit_ = batch_;
}

void GrowingRows::growWhenNearTheEnd() {
    if (limit_ >= length_ || !scroll_->isVisible())
        return; // every row is made, or the list is not shown
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // With a viewport 600 high and a maximum of 2000, the next batch is asked for from the value
    // 1400 on.
    if (bar->maximum() - bar->value() > scroll_->viewport()->height())
        return;
    // Raised before the call, so that a range change during grow_ already sees the new limit.
    limit_ += batch_;
    guard(QStringLiteral("more rows of a list"), [this] { grow_(limit_); });
}

void chainTabOrder(const QList<QWidget*>& rows, int from) {
    for (int i = std::max(from, 1); i < rows.size(); ++i)
        QWidget::setTabOrder(rows[i - 1], rows[i]);
}

} // namespace qv
