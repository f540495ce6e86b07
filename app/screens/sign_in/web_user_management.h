#pragma once
// The administrators' part of the users page: "User Management" with "Add New User", and the
// table of all local web users (name with copy button and the "You" badge, role badge, delete
// button on every row but one's own). One row per listed entry, kept by user name and position
// among the entries of that name; a long list gets its rows as it is scrolled.

#include <functional>
#include <map>
#include <utility>

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVButton;
class WebAuthenticationProvider;
class WebUserRow;
namespace qv {
class GrowingRows;
}

class WebUserManagement : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> add;
        std::function<void(const QString& username)> remove;
        std::function<void(const QString& username)> copy;
    };
    WebUserManagement(WebAuthenticationProvider& web, Actions actions, QWidget* parent = nullptr);

    // The rows as shown, in order.
    QStringList shownNames() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The window's width decides how wide the table is at least.
    void setWindowWidth(int width);
    void refresh();

    static constexpr int kHeaderHeight = 50;
    static constexpr int kRowHeight = 60;
    // Rows made at a time: the table shows about ten, and making a hundred held the window for
    // about as long as a turn may take.
    static constexpr int kRowsBatch = 40;

private:
    WebAuthenticationProvider& web_;
    Actions actions_;
    QLabel* heading_;
    QVButton* add_;
    QList<QLabel*> headings_;
    QScrollArea* scroll_;
    qv::GrowingRows* growing_;
    QWidget* table_;
    QWidget* headingRow_;
    QVBoxLayout* rows_;
    // A user name and which of its entries in the list (0 for the first).
    using RowKey = std::pair<QString, int>;
    std::map<RowKey, WebUserRow*> rowsByKey_;
};
