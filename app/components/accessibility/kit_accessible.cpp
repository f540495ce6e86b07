/*
 * Maps widgets to the traits that describe them and answers accessibility queries from that map.
 * The first traits() call for a widget hangs a Holder under it, which registers itself; the
 * interface made by interfaceFor() then looks the traits up again at every query, so it follows
 * later changes and copes with their removal. Events take the separate way through raise(), which
 * gives them to the test's sink if one is set and to Qt otherwise.
 */
#include "app/components/accessibility/kit_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>

#include "runtime/async.h"

namespace qv::a11y {

namespace {

// The values point into the Holders, which own the traits; the map owns nothing.
QHash<const QWidget*, Traits*>& registry() {
    static QHash<const QWidget*, Traits*> map;
    return map;
}

// A child of the widget, so that the traits go when the widget goes.
class Holder : public QObject {
public:
    explicit Holder(QWidget* widget) : QObject(widget), widget_(widget) {
        registry().insert(widget_, &traits);
    }
    // Runs while the widget itself is being destroyed, so widget_ serves only as a key here and
    // must not be dereferenced.
    ~Holder() override { registry().remove(widget_); }

    Traits traits;

private:
    const QWidget* widget_;
};

class KitAccessible : public QAccessibleWidget {
public:
    explicit KitAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        const Traits* t = traitsOf(widget());
        return t ? t->role : QAccessibleWidget::role();
    }

    // A name is sought in order: the one set on the widget, the traits' callback, then a button's
    // or label's text. An empty result is returned as it is, without asking Qt's fallback.
    QString text(QAccessible::Text kind) const override {
        const Traits* t = traitsOf(widget());
        if (kind == QAccessible::Name) {
            QString name = widget()->accessibleName();
            if (name.isEmpty() && t && t->name)
                name = t->name();
            if (name.isEmpty()) {
                if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                    name = button->text();
                else if (const auto* label = qobject_cast<const QLabel*>(widget()))
                    name = label->text();
            }
            return name;
        }
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty() && t &&
            t->description)
            return t->description();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            s.pressed = button->isDown();
            if (button->isCheckable()) {
                s.checkable = true;
                s.checked = button->isChecked();
            }
        }
        // Runs last, so the control's callback sees the flags set above and may overrule them.
        if (const Traits* t = traitsOf(widget()); t && t->state)
            t->state(s);
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        const Traits* t = traitsOf(widget());
        // Asks state() rather than the widget, so a control that reports itself disabled through
        // its traits offers none of these actions either.
        if (t && !state().disabled)
            for (const Action& a : t->actions)
                names.append(a.name);
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        const Traits* t = traitsOf(widget());
        // The conditional yields a list by value, so the loop holds its own reference to the
        // actions even if the traits go.
        for (const Action& a : t ? t->actions : QList<Action>()) {
            if (a.name != name)
                continue;
            // Refused as a click on a disabled control is.
            if (state().disabled || !a.run)
                return;
            auto run = a.run; // the action may delete the widget and its traits
            qv::guard(QStringLiteral("accessible action"), run);
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

EventSink& sink() {
    static EventSink current = nullptr;
    return current;
}

} // namespace

Traits& traits(QWidget* widget) {
    if (Traits* known = registry().value(widget))
        return *known;
    auto* holder = new Holder(widget);
    // The Holder is already registered, so an interface made by this very query can be a
    // KitAccessible and stays. One of another class cached earlier is deleted, and the next query
    // asks the factory again.
    if (QAccessible::isActive()) {
        // The bus may have asked about the widget before it had traits; it gets the new face.
        QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget);
        if (old && !dynamic_cast<KitAccessible*>(old))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    return holder->traits;
}

const Traits* traitsOf(const QWidget* widget) {
    return registry().value(widget);
}

QAccessibleInterface* interfaceFor(QWidget* widget) {
    return traitsOf(widget) ? new KitAccessible(widget) : nullptr;
}

void raise(QAccessibleEvent* event) {
    if (sink())
        sink()(event);
    else
        QAccessible::updateAccessibility(event);
}

void raiseEvent(QObject* object, QAccessible::Event type) {
    QAccessibleEvent event(object, type);
    raise(&event);
}

// The state marks which flag changed, not its new value: for Flag::checked, changed.checked is
// true on unchecking too, and listeners read the new value from the object.
void raiseStateChange(QObject* object, Flag flag, int child) {
    QAccessible::State changed;
    switch (flag) {
    case Flag::checked:
        changed.checked = true;
        break;
    case Flag::disabled:
        changed.disabled = true;
        break;
    case Flag::selected:
        changed.selected = true;
        break;
    case Flag::expanded:
        changed.expanded = true;
        break;
    }
    QAccessibleStateChangeEvent event(object, changed);
    // With -1 the event concerns the object itself.
    event.setChild(child);
    raise(&event);
}

void setEventSink(EventSink s) {
    sink() = s;
}

} // namespace qv::a11y
