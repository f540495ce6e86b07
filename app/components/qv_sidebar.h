#pragma once
// The narrow navigation column at the left of the main view. It only reports the tapped entry; its
// owner changes the page.

#include <functional>

#include <QList>
#include <QWidget>

class QVBoxLayout;

// One side-bar entry. `route` is the page the entry stands for, as the index of the navigation
// holder's AppRoute (the kit does not know that enumeration); `label` is also the entry's identity
// for the highlight.
struct NavItem {
    int route = -1;
    QString label;
    QString iconAsset;
    bool showDot = false;

    bool operator==(const NavItem&) const = default;
};

class QVSidebar : public QWidget {
    Q_OBJECT
public:
    QVSidebar(QList<NavItem> topItems, QList<NavItem> bottomItems, NavItem selectedItem,
              std::function<void(const NavItem&)> onSelect, QWidget* parent = nullptr);

    // The owner's refresh; entries are updated in place.
    void setItems(QList<NavItem> topItems, QList<NavItem> bottomItems);
    void setSelectedItem(NavItem selected);
    void setOnSelect(std::function<void(const NavItem&)> fn) { onSelect_ = std::move(fn); }
    NavItem selectedItem() const { return selected_; }

    // The drawn entries, top group then bottom group.
    QList<QWidget*> topEntries() const { return top_; }
    QList<QWidget*> bottomEntries() const { return bottom_; }
    static bool isHighlighted(const QWidget* entry);
    static bool hasDot(const QWidget* entry);
    static NavItem itemOf(const QWidget* entry);

    static constexpr int kEntryHeight = 65;
    static constexpr int kGap = 20;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync(QList<QWidget*>& entries, QVBoxLayout* column, const QList<NavItem>& items,
              bool fromBottom);
    void refreshHighlight();

    QList<NavItem> topItems_;
    QList<NavItem> bottomItems_;
    NavItem selected_;
    std::function<void(const NavItem&)> onSelect_;
    QVBoxLayout* upperColumn_;
    QVBoxLayout* lowerColumn_;
    QList<QWidget*> top_;
    QList<QWidget*> bottom_;
};
