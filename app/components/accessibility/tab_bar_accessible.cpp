/*
 * Presents a QVTabBar as a tab list whose tabs get interfaces of their own though they have no
 * widgets. The bar's interface makes a tab's interface when it is first asked for, registers it
 * with Qt and keeps its id under the tab's index. A tab stores just the bar and that index, and
 * reads label, place and state from the bar at each query. Pressing a tab goes back to the bar
 * through choose().
 */
#include "app/components/accessibility/tab_bar_accessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include "app/components/qv_tab_bar.h"

namespace qv::a11y {

namespace {

class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QVTabBar* bar, int index) : bar_(bar), index_(index) {}

    // The QPointer turns null when the bar goes, and the index falls out of range when tabs are
    // removed. Screen readers may still hold the interface then, so the methods that read the bar
    // check this first.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // With no object to be found by, a tab is known to Qt only through its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? bar_->label(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = bar_->tabRect(index_);
        // tabRect() is in the bar's coordinates, while the bus wants screen coordinates; only the
        // corner needs moving.
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.selected = bar_->currentIndex() == index_;
        s.focusable = bar_->focusPolicy() != Qt::NoFocus;
        // The keyboard focus belongs to the bar, so the current tab stands in for it: with tab 1
        // current in a focused bar, tab 1 is selected and focused, tab 0 neither.
        s.focused = s.selected && bar_->hasFocus();
        s.disabled = !bar_->isEnabled();
        s.invisible = !bar_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && bar_->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        // Checked anew, since the bar may have changed after the client read the action names.
        if (name == pressAction() && isValid() && bar_->isEnabled())
            bar_->choose(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QVTabBar> bar_;
    int index_;
};

class TabBarAccessible : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QVTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    // Qt deletes interfaces by itself when their object goes; these have none, so they must be
    // deleted here by id.
    ~TabBarAccessible() override {
        for (QAccessible::Id id : std::as_const(tabs_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        // Comes before the lookup, because an entry for a removed tab stays in tabs_ and must not
        // be handed out.
        if (index < 0 || index >= bar()->count())
            return nullptr;
        if (const auto known = tabs_.constFind(index); known != tabs_.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto* tab = new TabAccessible(bar(), index);
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    // Searching the tabs made so far is enough, as a tab's interface comes only from child().
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = tabs_.constBegin(); it != tabs_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < bar()->count(); ++i)
            if (bar()->tabRect(i).contains(at))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // Without a current tab the index is negative, and child() answers nullptr.
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

private:
    QVTabBar* bar() const { return static_cast<QVTabBar*>(widget()); }

    // Mutable because child() is const and fills it on demand.
    mutable QHash<int, QAccessible::Id> tabs_;
};

} // namespace

QAccessibleInterface* tabBarInterface(QWidget* bar) {
    return new TabBarAccessible(static_cast<QVTabBar*>(bar));
}

} // namespace qv::a11y
