/*
 * Shows the list of web users as a table with a heading row and an add button above it. The
 * constructor builds the fixed parts once; refresh then brings the rows in line with the
 * provider's user list, reusing a row where the same entry is still listed and making or deleting
 * the others. GrowingRows limits how many rows exist and calls refresh again when more are wanted.
 * The rows and the add button change nothing themselves: they pass clicks to the callbacks in
 * Actions, and the table follows when refresh is next called.
 */
#include "app/screens/sign_in/web_user_management.h"

#include <algorithm>
#include <map>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_chip.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/common/growing_rows.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

constexpr int kRoleColumn = 160;
constexpr int kActionsColumn = 120;
constexpr int kCellPadding = 16;
constexpr QRgb kHeaderBackground = 0xFFF5F5F5;
constexpr QRgb kYouOrange = 0xFFFF9800;

QColor roleColor(bool admin) {
    return QColor(admin ? kToolkitGreen : kToolkitBlue);
}

// The three columns of a row, header and data alike.
QHBoxLayout* columns(QWidget* row, QWidget* name, QWidget* role, QWidget* actions) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kCellPadding, 0, kCellPadding, 0);
    layout->setSpacing(kCellPadding);
    // The name cell takes all the spare width, while the other two are fixed. That keeps the
    // columns of separate rows in line, as each row has a layout of its own.
    layout->addWidget(name, 1);
    role->setFixedWidth(kRoleColumn);
    layout->addWidget(role);
    actions->setFixedWidth(kActionsColumn);
    layout->addWidget(actions);
    return layout;
}

// A raised white card with rounded corners.
class RaisedCard : public QWidget {
public:
    RaisedCard() { setContentsMargins(2, 2, 2, 4); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 24));
        // The shadow is painted first and the white card over it. In a widget 100 high the shadow
        // spans 2 to 100 and the card 1 to 97, which leaves a strip of 3 below and 1 at each side.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 8, 8);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -3), 8, 8);
    }
};

class HeaderRow : public QWidget {
public:
    HeaderRow() { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(kHeaderBackground));
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(kMenuDivider));
    }
};

} // namespace

// One user: name, copy button, "You" on one's own row; role; delete on every other row.
class WebUserRow : public QWidget {
public:
    WebUserRow(const QString& username, const WebUserManagement::Actions& actions)
        : username_(username) {
        // The prefix is part of a contract: shownNames cuts "user-" off the object name to get the
        // user name back. Two entries with the same name share the same object names.
        const QString key = QStringLiteral("user-") + username;
        setObjectName(key);
        auto* nameCell = new QWidget;
        auto* nameRow = new QHBoxLayout(nameCell);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(4);
        name_ = new QLabel(username);
        name_->setObjectName(key + QStringLiteral("-name"));
        name_->setTextFormat(Qt::PlainText);
        qv::selectableByMouse(name_);
        name_->setFont(manrope(15, 600));
        qv::setTextColor(name_, QColor(kLinkBlue));
        nameRow->addWidget(name_);
        // The button keeps its own copies of the callback and the name, so a row stays bound to
        // the user it was made for. An empty callback makes the click do nothing.
        copy_ = new QVIconButton(
            MaterialIcon::contentCopy, 16, QColor(kGrey),
            [copy = actions.copy, username] {
                if (copy)
                    copy(username);
            },
            nullptr, 28);
        copy_->setObjectName(key + QStringLiteral("-copy"));
        nameRow->addWidget(copy_);
        QVChipParams you = QVChip::tinted(QColor(kYouOrange), std::nullopt, QStringLiteral("You"));
        you_ = new QVChip(you);
        you_->setObjectName(key + QStringLiteral("-you"));
        nameRow->addWidget(you_);
        nameRow->addStretch(1);

        auto* roleCell = new QWidget;
        auto* roleRow = new QHBoxLayout(roleCell);
        roleRow->setContentsMargins(0, 0, 0, 0);
        // The chip has no text yet; showUser fills it in, so a new row has to go through showUser
        // before it is seen.
        role_ = new QVChip(QVChip::tinted(roleColor(false), std::nullopt, QString()));
        role_->setObjectName(key + QStringLiteral("-role"));
        roleRow->addWidget(role_);
        roleRow->addStretch(1);

        auto* actionCell = new QWidget;
        auto* actionRow = new QHBoxLayout(actionCell);
        actionRow->setContentsMargins(0, 0, 0, 0);
        delete_ = new QVIconButton(
            MaterialIcon::deleteIcon, 22, QColor(kToolkitRed),
            [remove = actions.remove, username] {
                if (remove)
                    remove(username);
            },
            nullptr, 36);
        delete_->setObjectName(key + QStringLiteral("-delete"));
        actionRow->addWidget(delete_);
        actionRow->addStretch(1);

        // In the row's own layout, so that a long name widens the table instead of being cut.
        columns(this, nameCell, roleCell, actionCell);
        setFixedHeight(WebUserManagement::kRowHeight);
    }

    // Sets what can change while a row is kept: language, role and whether it is the signed-in
    // user. The role is not part of a row's key, so a user who becomes an administrator keeps the
    // row and only the chip changes.
    void showUser(const WebAuthCredentials& user, bool isCurrent) {
        const auto& a = t().authentication_settings;
        copy_->setToolTip(a.copy_username());
        delete_->setToolTip(a.delete_user());
        QVChipParams role = QVChip::tinted(roleColor(user.isAdmin), std::nullopt,
                                           user.isAdmin ? a.admin() : a.user());
        role.fontPx = 12;
        role.padding = QMargins(10, 4, 10, 4);
        role_->apply(role);
        // The badge and the delete button exclude each other: the signed-in user's row has the
        // badge and offers no delete.
        qv::setShown(you_, isCurrent);
        qv::setShown(delete_, !isCurrent);
    }

    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent*) override {
        hovered_ = true;
        // paintEvent reads hovered_, so a repaint has to be asked for whenever it changes.
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered_ = false;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (hovered_)
            p.fillRect(rect(), QColor(kHoverTint));
        // Painted after the hover tint, so that the divider in the row's last pixel line stays
        // visible.
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(kMenuDivider));
    }

private:
    QString username_;
    bool hovered_ = false;
    QLabel* name_;
    QVIconButton* copy_;
    QVChip* you_;
    QVChip* role_;
    QVIconButton* delete_;
};

WebUserManagement::WebUserManagement(WebAuthenticationProvider& web, Actions actions,
                                     QWidget* parent)
    : QWidget(parent), web_(web), actions_(std::move(actions)), heading_(new QLabel) {
    setObjectName(QStringLiteral("userManagementSection"));
    heading_->setObjectName(QStringLiteral("userManagementHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setFont(manrope(20, 700));
    qv::setTextColor(heading_, QColor(kNavy));
    QVButtonParams add;
    add.height = 36;
    add.icon = MaterialIcon::add;
    add.onPressed = [this] {
        if (actions_.add)
            actions_.add();
    };
    add_ = new QVButton(std::move(add));
    add_->setObjectName(QStringLiteral("addUserButton"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(heading_, 1);
    header->addWidget(add_);

    headingRow_ = new HeaderRow;
    QWidget* headingRow = headingRow_;
    headingRow->setObjectName(QStringLiteral("usersTableHeader"));
    headingRow->setFixedHeight(kHeaderHeight);
    QWidget* cells[3];
    // The order of the labels matters: refresh fills headings_ by index, 0 for the name, 1 for the
    // role and 2 for the actions.
    for (QWidget*& cell : cells) {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setFont(manrope(14, 700));
        qv::setTextColor(label, QColor(kMenuUserName));
        headings_.append(label);
        cell = label;
    }
    columns(headingRow, cells[0], cells[1], cells[2]);

    table_ = new QWidget;
    table_->setObjectName(QStringLiteral("usersTable"));
    auto* tableColumn = new QVBoxLayout(table_);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    tableColumn->addWidget(headingRow);
    // The rows have a layout apart from the heading, so that a row's index in it equals its index
    // in the user list. Both refresh and shownNames rely on this holding user rows and nothing
    // else.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    tableColumn->addLayout(rows_);
    // Takes up the space below a short list, so that the rows stay at the top.
    tableColumn->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("usersTableScroll"));
    // Tab reaches each row's buttons and scrolls to them: the area itself is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The table follows the viewport's width but does not go below its own minimum; past that the
    // horizontal scroll bar appears.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(table_);
    // When the limit grows, the callback runs the whole refresh, which keeps the rows already made
    // and adds the next ones.
    growing_ = new qv::GrowingRows(
        scroll_, [this](int) { refresh(); }, kRowsBatch);
    scroll_->viewport()->setAutoFillBackground(false);
    table_->setAutoFillBackground(false);
    auto* card = new RaisedCard;
    auto* cardFill = new QVBoxLayout(card);
    cardFill->setContentsMargins(4, 4, 4, 6);
    cardFill->addWidget(scroll_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(16);
    column->addWidget(card, 1);
    // Comes last because refresh uses the headings, the rows' layout and growing_, all of which
    // must exist by then.
    refresh();
}

QStringList WebUserManagement::shownNames() const {
    QStringList names;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* row = rows_->itemAt(i)->widget())
            names.append(row->objectName().mid(int(qstrlen("user-"))));
    return names;
}

// Sets the table's least width from the window's: 1200 gives 952, 1000 gives 920, and 80 or less
// gives 0, so the minimum does not become negative.
void WebUserManagement::setWindowWidth(int width) {
    // On the heading row, so that the rows' own minimum (a long name) still widens the table.
    headingRow_->setMinimumWidth(width > 1000 ? 952 : qMax(0, width - 80));
}

// Writes the texts in the current language and matches the rows to the provider's list. Calling it
// again with an unchanged list makes, moves and deletes no rows.
void WebUserManagement::refresh() {
    const auto& a = t().authentication_settings;
    heading_->setText(a.user_management());
    add_->setLabel(a.add_new_user());
    headings_[0]->setText(a.username());
    headings_[1]->setText(a.role());
    headings_[2]->setText(a.actions());

    const auto& current = web_.currentUser();
    // A row per entry, kept by name and by which of that name's entries it is: a name the
    // service lists twice is two rows, and a row keeps its place in the list as users come and
    // go around it.
    // The service may list 100,000 users: rows come for the head of the list, and more as it is
    // scrolled.
    const std::vector<WebAuthCredentials>& users = web_.users();
    growing_->setLength(int(users.size()), false);
    // The limit may exceed the list, so the smaller number counts: 100 users with a limit of 40
    // give 40 rows, 12 users give 12.
    const std::size_t count = std::min(users.size(), std::size_t(growing_->limit()));
    // Rows still wanted move from rowsByKey_ into this map, so whatever is left in rowsByKey_
    // after the loop is no longer needed.
    std::map<RowKey, WebUserRow*> kept;
    std::map<QString, int> seen;
    QList<QWidget*> ordered;
    int firstNew = -1;
    for (std::size_t at = 0; at < count; ++at) {
        const WebAuthCredentials& user = users[at];
        // A name not yet seen starts at 0 and is counted up after use: two entries "anna" get the
        // keys ("anna", 0) and ("anna", 1), so they do not fight over one row.
        const RowKey key{user.username, seen[user.username]++};
        auto found = rowsByKey_.find(key);
        WebUserRow* row = nullptr;
        if (found != rowsByKey_.end()) {
            row = found->second;
            // Taking the entry out is what saves the row from the deletion after the loop.
            rowsByKey_.erase(found);
        } else {
            row = new WebUserRow(user.username, actions_);
            if (firstNew < 0)
                firstNew = int(at);
        }
        kept.emplace(key, row);
        // A row is moved only if another one, or none, is at its place. Going from A, B, C to B,
        // C: B is put before A, then C before A, which leaves B, C, A, and A is deleted
        // afterwards.
        const QLayoutItem* there = rows_->itemAt(int(at));
        if (!there || there->widget() != row) {
            rows_->removeWidget(row);
            rows_->insertWidget(int(at), row);
        }
        // The comparison is by name alone, so each entry that bears the signed-in user's name is
        // marked as the current one.
        row->showUser(user, current && current->username == user.username);
        ordered.append(row);
    }
    // These rows belong to entries that are gone or lie beyond the limit. Deleting a widget also
    // takes it out of its layout, so only the kept rows remain, in list order.
    for (auto& [key, row] : rowsByKey_)
        delete row;
    rowsByKey_ = std::move(kept);
    // Needed only if a row was made, since new widgets come last in the Tab order even when they
    // stand in the middle of the table. Without new rows firstNew is still -1.
    if (firstNew >= 0)
        qv::chainTabOrder(ordered, firstNew);
}
