/*
 * A combo box that reports the user's picks to one callback and keeps quiet when the owner changes
 * it. Picks arrive through the activated signal, while setItems and setCurrent work with signals
 * blocked, so an owner can refresh the list from its own state without hearing an echo. The row
 * height in the style sheet and the menu's height limit share kItemHeight and must stay in step.
 */
#include "app/components/qv_dropdown.h"

#include <algorithm>

#include <QListView>
#include <QPainter>

#include "app/components/focus_ring.h"
#include "app/components/theme.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {
// The item under the cursor.
constexpr QRgb kHighlight = 0xFFEEF0F5;
} // namespace

QVDropdown::QVDropdown(std::function<void(const QString&)> onChosen, QWidget* parent)
    : QComboBox(parent), onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("QVDropdown"));
    setFont(manrope(14, 500));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    qv::focus::follow(this);
    auto* list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // "combobox-popup: 0" makes the menu a list that keeps to maxVisibleItems.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; background: transparent;"
                                 " border: none; padding: 4px 4px 4px 8px; color: %1; }"
                                 "QComboBox:disabled { color: %2; }"
                                 "QComboBox QAbstractItemView { background: white; color: black;"
                                 " border: 1px solid %4; outline: none; }"
                                 "QComboBox QAbstractItemView::item { min-height: %5px;"
                                 " padding: 0 8px; }"
                                 "QComboBox QAbstractItemView::item:selected {"
                                 " background: %3; color: black; }")
                      .arg(QColor(kNavy).name(), QColor(kGrey).name(), QColor(kHighlight).name(),
                           QColor(kColumnBorder).name())
                      .arg(kItemHeight));
    // activated fires for user picks even when the item is the one already shown, which
    // currentIndexChanged would not report.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || !onChosen_)
            return;
        // The handler and the label are copied first, so the call keeps valid values even if it
        // replaces the handler or rebuilds the items.
        auto action = onChosen_;
        const QString label = itemText(index);
        qv::guard(QStringLiteral("QVDropdown.onChosen"), [&] { action(label); });
    });
}

void QVDropdown::paintEvent(QPaintEvent* e) {
    QComboBox::paintEvent(e);
    QPainter p(this);
    qv::focus::paintRing(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

// Keeps the shown choice by its label, not its index, so it survives reordering. If the label is
// gone, findText gives -1 and nothing is shown.
void QVDropdown::setItems(const QStringList& labels) {
    if (items() == labels)
        return;
    const QSignalBlocker quiet(this);
    const QString shown = currentText();
    clear();
    addItems(labels);
    setCurrentIndex(findText(shown));
}

QStringList QVDropdown::items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out.append(itemText(i));
    return out;
}

void QVDropdown::setCurrent(const QString& label) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(findText(label, Qt::MatchExactly));
}

// Whole rows only: 200 px gives 200 / 30 = 6 rows, and anything under 30 px still gives one.
void QVDropdown::setMaxMenuHeight(int px) {
    setMaxVisibleItems(std::max(1, px / kItemHeight));
}
