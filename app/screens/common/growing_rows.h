#pragma once
// The rows of a list that may be long, made a batch at a time inside a scroll area: the first
// batch at once, and the next whenever the view comes within a screen of the last row made, so
// that a list of any length costs about what is shown. A list of one batch or less is made whole
// at once, as any other.

#include <functional>

#include <QList>
#include <QObject>

class QScrollArea;
class QWidget;

namespace qv {

class GrowingRows : public QObject {
public:
    // More than a tall window shows, few enough for one short turn.
    static constexpr int kBatch = 100;

    // grow(limit) asks the owner for its rows up to limit; the first batch the owner makes
    // itself, when it makes its rows.
    GrowingRows(QScrollArea* scroll, std::function<void(int)> grow, int batch = kBatch);

    // How many rows are to be made now.
    int limit() const { return limit_; }
    // The list's length, after each change of it: a new list starts again from one batch.
    void setLength(int length, bool newList);

private:
    void growWhenNearTheEnd();

    QScrollArea* scroll_;
    std::function<void(int)> grow_;
    int batch_;
    int limit_;
    int length_ = 0;
};

// Puts each of rows[from...] after the row before it in the focus chain: rows made after the
// widgets that follow the list would otherwise come after them under Tab.
void chainTabOrder(const QList<QWidget*>& rows, int from);

} // namespace qv
