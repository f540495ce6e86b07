#include "app/components/accessibility/secret_text.h"

#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace qv::a11y {

namespace {

// The bullet the kit's password fields draw.
constexpr QChar kMask(0x2022);

FilteredSink& sink() {
    static FilteredSink current = nullptr;
    return current;
}

void filter(QAccessibleEvent* event);

// Qt hands an event to the platform's bridge only while no handler is installed, so the handler
// steps aside for the one event it passes on.
void toBus(QAccessibleEvent* event) {
    // Qt has already updated the table's cache before calling us; a second pass would shift its
    // rows twice, and the bus ignores the event anyway.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filter);
}

void pass(QAccessibleEvent* event) {
    if (sink())
        sink()(event);
    else
        toBus(event);
}

bool hidesItsText(QObject* object) {
    const auto* line = qobject_cast<const QLineEdit*>(object);
    return line && line->echoMode() != QLineEdit::Normal;
}

QString masked(const QString& text) {
    return QString(text.size(), kMask);
}

// A line edit taking the focus, until the bus is told of its focus. It reports its caret and
// selection as it takes the focus, before the bus hears of the focus, and a screen reader then
// follows the caret to the field without naming it; the field's focus says all of that.
QPointer<QObject>& takingFocus() {
    static QPointer<QObject> object;
    return object;
}

class FocusWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(watched)) {
            takingFocus() = watched;
            // The bus hears of the focus within the same turn, when it listens at all.
            QMetaObject::invokeMethod(
                this, [] { takingFocus() = nullptr; }, Qt::QueuedConnection);
        }
        return false;
    }
};

void filter(QAccessibleEvent* event) {
    QObject* object = event->object();
    if (event->type() == QAccessible::Focus)
        takingFocus() = nullptr;
    if ((event->type() == QAccessible::TextCaretMoved ||
         event->type() == QAccessible::TextSelectionChanged) &&
        object && object == takingFocus())
        return;
    if (!object || !hidesItsText(object))
        return pass(event);
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent safe(object, e->changePosition(), masked(e->textInserted()));
        safe.setCursorPosition(e->cursorPosition());
        return pass(&safe);
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent safe(object, e->changePosition(), masked(e->textRemoved()));
        safe.setCursorPosition(e->cursorPosition());
        return pass(&safe);
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent safe(object, e->changePosition(), masked(e->textRemoved()),
                                        masked(e->textInserted()));
        safe.setCursorPosition(e->cursorPosition());
        return pass(&safe);
    }
    default:
        return pass(event);
    }
}

} // namespace

void installSecretTextFilter() {
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installUpdateHandler(&filter);
    qApp->installEventFilter(new FocusWatch);
}

void setFilteredSink(FilteredSink s) {
    sink() = s;
}

} // namespace qv::a11y
