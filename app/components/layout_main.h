#pragma once
// The frame of every page after sign-in: the top bar across the top, the side bar in a 77-px column
// at the left, the page filling the rest.

#include <QWidget>

class QHBoxLayout;
class QVTopbar;
class QVSidebar;

class LayoutMain : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the three parts.
    LayoutMain(QVTopbar* topbar, QVSidebar* sidebar, QWidget* content, QWidget* parent = nullptr);

    QVTopbar* topbar() const { return topbar_; }
    QVSidebar* sidebar() const { return sidebar_; }
    QWidget* content() const { return content_; }
    // Puts another page in place of the current one, which is deleted.
    void setContent(QWidget* content);

    static constexpr int kSidebarWidth = 77;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVTopbar* topbar_;
    QVSidebar* sidebar_;
    QWidget* content_;
    QHBoxLayout* row_;
};
