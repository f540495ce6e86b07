#include "app/screens/common/first_focus.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "app/components/qv_modal.h"

namespace qv {

namespace {

constexpr const char* kProperty = "qvFirstFocus";

bool takesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

QWidget* named(const QWidget* page) {
    const auto first = page->property(kProperty).value<QPointer<QWidget>>();
    if (first && takesTab(first))
        return first;
    for (const QWidget* child : page->findChildren<QWidget*>()) {
        const auto inner = child->property(kProperty).value<QPointer<QWidget>>();
        if (inner && takesTab(inner))
            return inner;
    }
    return nullptr;
}

} // namespace

void setFirstFocus(QWidget* page, QWidget* first) {
    page->setProperty(kProperty, QVariant::fromValue(QPointer<QWidget>(first)));
}

bool giveFirstFocus(QWidget* page) {
    if (!page || !page->isVisible())
        return false;
    if (const QVModalHost* host = QVModalHost::of(page); host && host->count() > 0)
        return false;
    if (const QWidget* focus = QApplication::focusWidget(); focus && page->isAncestorOf(focus))
        return true;
    QWidget* first = named(page);
    for (QWidget* w = page->nextInFocusChain(); !first && w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && takesTab(w))
            first = w;
    if (!first)
        return false;
    first->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace qv
