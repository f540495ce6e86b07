#include "app/components/accessibility/accessible_factory.h"

#include <QAccessibleWidget>
#include <QStackedWidget>
#include <QWidget>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/accessibility/secret_text.h"
#include "i18n/translations.h"

namespace qv::a11y {

namespace {

// The map is a picture of the nodes in use; its markers are drawn, not controls.
class MapAccessible : public QAccessibleWidget {
public:
    explicit MapAccessible(QWidget* map) : QAccessibleWidget(map, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return t().accessibility.map_of_the_nodes_in_use();
        return QAccessibleWidget::text(kind);
    }
};

// A stack of pages is how the window and dialogs change their content, nothing the user acts on:
// a plain client (a filler on the bus), which screen readers pass over, not a "layered pane"
// said on the way to a control.
// As Qt's own, it holds the page it shows and no other.
class StackAccessible : public QAccessibleWidget {
public:
    explicit StackAccessible(QStackedWidget* stack)
        : QAccessibleWidget(stack, QAccessible::Client) {}

    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && shown() ? QAccessible::queryAccessibleInterface(shown()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && shown() && child->object() == shown() ? 0 : -1;
    }

private:
    QWidget* shown() const { return static_cast<QStackedWidget*>(widget())->currentWidget(); }
};

// A kit field's frame hands the keyboard to its editor; Qt says the frame has the focus as well,
// so a screen reader looking for the focused control in a window that just opened finds the frame
// first and reads a name without its role. Only the editor is focused on the bus.
class FrameOfFocusAccessible : public QAccessibleWidget {
public:
    explicit FrameOfFocusAccessible(QWidget* frame) : QAccessibleWidget(frame) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QVMap"))
        return new MapAccessible(widget);
    if (className == QLatin1String("QStackedWidget"))
        return new StackAccessible(static_cast<QStackedWidget*>(widget));
    if (className.startsWith(QLatin1String("QV")) && widget->focusProxy() && !traitsOf(widget))
        return new FrameOfFocusAccessible(widget);
    return interfaceFor(widget);
}

} // namespace

void installFactory() {
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(kitFactory);
    installSecretTextFilter();
}

} // namespace qv::a11y
