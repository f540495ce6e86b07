#pragma once
// What a kit control that paints itself says on the accessibility bus: its role, name, states and
// actions, kept beside the widget and read at every query, so that the bus always hears the
// current language and state. The factory (accessible_factory.h) turns them into the widget's
// QAccessibleInterface.

#include <functional>

#include <QAccessible>
#include <QList>
#include <QString>

class QWidget;

namespace qv::a11y {

struct Action {
    QString name; // one of Qt's names: QAccessibleActionInterface::pressAction(), toggleAction()...
    std::function<void()> run; // the click's own code
};

struct Traits {
    QAccessible::Role role = QAccessible::Client;
    // Asked when the widget has no accessible name of its own set by its owner; absent: a
    // button's or a label's text.
    std::function<QString()> name;
    std::function<QString()> description;
    // Adds the control's own states to the widget's (focus, visibility, enabled).
    std::function<void(QAccessible::State&)> state;
    // Offered and run only while the control is not disabled.
    QList<Action> actions;
};

// The traits of the widget, made on first use. Give them in the constructor, before anything
// can ask the bus about the widget.
Traits& traits(QWidget* widget);

// Nothing when the widget has none.
const Traits* traitsOf(const QWidget* widget);
// The interface that speaks the traits, for the factory; nullptr for a widget without traits.
QAccessibleInterface* interfaceFor(QWidget* widget);

// The events that make a screen reader speak or update, all through one door.
void raise(QAccessibleEvent* event);
void raiseEvent(QObject* object, QAccessible::Event type);
enum class Flag { checked, disabled, selected, expanded };
// `child`: the index of a child that has no object of its own (a tab of a tab bar).
void raiseStateChange(QObject* object, Flag changed, int child = -1);

// Where raised events go: the bus, unless a test listens (nullptr puts the bus back).
using EventSink = void (*)(QAccessibleEvent* event);
void setEventSink(EventSink sink);

} // namespace qv::a11y
