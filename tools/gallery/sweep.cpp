#include "tools/gallery/sweep.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QMetaEnum>
#include <QWidget>

namespace gallery {

namespace {

// The roles a screen reader announces as something to press, tick, pick, type into or read as
// a structured whole.
bool controlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::MenuBar:
    case QAccessible::ScrollBar:
    case QAccessible::PopupMenu:
    case QAccessible::MenuItem:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::Table:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
    case QAccessible::Row:
    case QAccessible::Cell:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::EditableText:
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::ProgressBar:
    case QAccessible::Dial:
    case QAccessible::HotkeyField:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Splitter:
    case QAccessible::Terminal:
        return true;
    default:
        return false;
    }
}

QString roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

// Every widget offers "SetFocus" when it takes the focus; that is the focus again, not an action.
// A table cell offers "Toggle" to select it; in a table without selection that does nothing.
bool hasAction(QAccessibleInterface* face, const QAccessible::State& state) {
    QAccessibleActionInterface* actions = face->actionInterface();
    if (!actions)
        return false;
    const bool selects = face->role() != QAccessible::Cell || state.selectable;
    const QStringList names = actions->actionNames();
    for (const QString& name : names)
        if (name != QAccessibleActionInterface::setFocusAction() &&
            (selects || name != QAccessibleActionInterface::toggleAction()))
            return true;
    return false;
}

// What Tab can reach. A click-only focus (text selected by the mouse, to copy) is no stop for the
// keyboard or a screen reader.
bool takesKeyboardFocus(QAccessibleInterface* face, const QAccessible::State& state) {
    if (auto* w = qobject_cast<QWidget*>(face->object()))
        return (w->focusPolicy() & Qt::TabFocus) != 0;
    return state.focusable;
}

// A widget drawn by the kit that takes clicks says so by its cursor.
bool showsHand(QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    return w && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// The path from the window down to the object, by object names (class names where none).
QString pathOf(QObject* object) {
    QStringList parts;
    for (QObject* o = object; o; o = o->parent()) {
        const QString name = o->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name);
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            break;
    }
    return parts.join(QLatin1Char('/'));
}

void walk(QAccessibleInterface* face, int depth, QStringList& found) {
    if (!face || !face->isValid() || depth > 64)
        return;
    const QAccessible::State state = face->state();
    if (state.invisible)
        return;
    // The window itself is where the walk starts, not a control.
    if (depth > 0 &&
        (takesKeyboardFocus(face, state) || hasAction(face, state) || showsHand(face->object()))) {
        QStringList lacks;
        if (!controlRole(face->role()))
            lacks << QStringLiteral("no control role");
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            lacks << QStringLiteral("no name");
        if (!lacks.isEmpty()) {
            QObject* owner = face->object();
            // Parts without an object of their own (cells, items) are found by their parent's.
            for (QAccessibleInterface* p = face->parent(); !owner && p; p = p->parent())
                owner = p->object();
            found << QStringLiteral("%1 %2: %3")
                         .arg(roleName(face->role()), owner ? pathOf(owner) : QStringLiteral("?"),
                              lacks.join(QStringLiteral(", ")));
        }
    }
    const int children = face->childCount();
    for (int i = 0; i < children; ++i)
        walk(face->child(i), depth + 1, found);
    // A view's cells hold no widgets on the bus: the controls placed over them are walked too.
    if (auto* view = qobject_cast<QAbstractItemView*>(face->object()))
        for (QObject* child : view->viewport()->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isHidden())
                walk(QAccessible::queryAccessibleInterface(w), depth + 1, found);
}

} // namespace

QStringList sweepWindow(QWidget* window) {
    QStringList found;
    walk(QAccessible::queryAccessibleInterface(window), 0, found);
    return found;
}

} // namespace gallery
