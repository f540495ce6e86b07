/*
 * Shows the signed-in web user with a button to change the password and, for administrators, the
 * user table, and carries out the changes asked for in the dialogs. Each dialog's submit starts a
 * coroutine here that checks the form where there is one, sends the request through sendThenReload
 * and, on success, shows a notice. The page draws from the provider's current user and user list,
 * and refresh runs when the provider or the language changes. Because a page can be closed or
 * destroyed while a request runs, the coroutines hold a QPointer to it and ask isOpen before they
 * touch it again.
 */
#include "app/screens/sign_in/web_users_page.h"

#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_card.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/registry.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/sign_in/add_user_dialog.h"
#include "app/screens/sign_in/change_password_dialog.h"
#include "app/screens/sign_in/delete_user_dialog.h"
#include "app/screens/sign_in/web_user_management.h"
#include "app/utils/web_user_forms.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"

using namespace qv::theme;

namespace {

constexpr int kBodyMargin = 16;
constexpr int kCardPadding = 24;

class TitleBar : public QWidget {
public:
    TitleBar() { setFixedHeight(WebUsersPage::kTitleBarHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(kNavy));
    }
};

// The label of a row ("Username: ") without its ": ".
QString bareLabel(const QString& label) {
    QString bare = label;
    // Removes each ": " in the text, so "Username: " becomes "Username" and a text without one
    // stays as it is.
    return bare.remove(QStringLiteral(": "));
}

} // namespace

WebUsersPage::WebUsersPage(WebAuthenticationProvider& web, std::function<void()> onBack,
                           QWidget* parent)
    : QWidget(parent), web_(web) {
    setObjectName(QStringLiteral("webAuthenticationSettings"));
    // The page fills its background with the palette's window colour, which is set to white just
    // below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* bar = new TitleBar;
    auto* back =
        new QVIconButton(MaterialIcon::arrowBack, 24, Qt::white, std::move(onBack), bar, 44);
    back->setObjectName(QStringLiteral("webUsersBack"));
    qv::nameControl(back, t().common.back());
    title_ = qv::styledLabel(manropeStyle(20, 600, Qt::white), nullptr, qv::Wrap::none);
    title_->setObjectName(QStringLiteral("webUsersTitle"));
    title_->setAlignment(Qt::AlignCenter);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->addWidget(back);
    barRow->addWidget(title_, 1);
    // As wide as the arrow, so that the title sits in the middle of the bar.
    barRow->addSpacing(44);

    // The current user's card.
    cardHeading_ = qv::styledLabel(manropeStyle(18, 700, kNavy), nullptr, qv::Wrap::none);
    cardHeading_->setObjectName(QStringLiteral("currentUserHeading"));
    nameLabel_ = qv::styledLabel(manropeStyle(15, 600, kNavy), nullptr, qv::Wrap::none);
    nameLabel_->setObjectName(QStringLiteral("currentUserNameLabel"));
    nameValue_ = qv::styledLabel(manropeStyle(15, 400, kNavy), nullptr, qv::Wrap::none);
    nameValue_->setObjectName(QStringLiteral("currentUserName"));
    qv::selectableByMouse(nameValue_);
    copyName_ = new QVIconButton(
        MaterialIcon::contentCopy, 18, QColor(kGrey),
        [this] {
            copyToClipboard(nameValue_->text(), bareLabel(t().authentication_settings.username() +
                                                          QStringLiteral(": ")));
        },
        nullptr, 32);
    copyName_->setObjectName(QStringLiteral("currentUserCopy"));
    roleLabel_ = qv::styledLabel(manropeStyle(15, 600, kNavy), nullptr, qv::Wrap::none);
    roleLabel_->setObjectName(QStringLiteral("currentUserRoleLabel"));
    roleValue_ = qv::styledLabel(manropeStyle(15, 700, kToolkitBlue), nullptr, qv::Wrap::none);
    roleValue_->setObjectName(QStringLiteral("currentUserRole"));
    QVButtonParams change;
    change.height = 40;
    change.icon = MaterialIcon::key;
    change.textStyle.size = 18;
    change.width = 280;
    change.onPressed = [this] { showChangePasswordDialog(); };
    changePassword_ = new QVButton(std::move(change));
    changePassword_->setObjectName(QStringLiteral("changePasswordButton"));

    auto* cardContent = new QWidget;
    auto* cardColumn = new QVBoxLayout(cardContent);
    cardColumn->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(cardHeading_);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addWidget(nameLabel_);
    nameRow->addWidget(nameValue_);
    nameRow->addWidget(copyName_);
    nameRow->addStretch(1);
    cardColumn->addLayout(nameRow);
    auto* roleRow = new QHBoxLayout;
    roleRow->setSpacing(4);
    roleRow->addWidget(roleLabel_);
    roleRow->addWidget(roleValue_);
    roleRow->addStretch(1);
    cardColumn->addLayout(roleRow);
    cardColumn->addSpacing(4);
    cardColumn->addWidget(changePassword_, 0, Qt::AlignHCenter);
    auto* card = new QVCard(cardContent, qv::kFill);
    card->setObjectName(QStringLiteral("currentUserCard"));

    // The callbacks are given by position and must keep the order of the struct: add, remove,
    // copy. Remove and copy take the same argument type, so swapping them would still compile.
    management_ = new WebUserManagement(
        web_,
        WebUserManagement::Actions{
            [this] { showAddUserDialog(); },
            [this](const QString& name) { showDeleteConfirmation(name); },
            // The same English word in every language.
            [this](const QString& name) { copyToClipboard(name, QStringLiteral("Username")); }});

    bodyArea_ = new QWidget;
    // The body is a child of bodyArea_ but in no layout there, so its position and size come from
    // placeBody alone.
    body_ = new QWidget(bodyArea_);
    body_->setObjectName(QStringLiteral("webUsersBody"));
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(card);
    bodyColumn->addSpacing(24);
    bodyColumn->addWidget(management_, 1);
    bodyColumn->addStretch(0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(bodyArea_, 1);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(web_).watchLocale();
    // Runs once all widgets exist, since it writes to nearly all of them and ends by placing the
    // body.
    refresh();
}

// The dialogs are closed in the destructor's body, while the form members still exist. The
// pointers are null for dialogs that were not opened or are already gone.
WebUsersPage::~WebUsersPage() {
    // Their fields write into this page's forms.
    for (QVModal* dialog : {changeDialog_.data(), addDialog_.data(), deleteDialog_.data()})
        if (dialog)
            dialog->closeModal();
}

// A page counts as open only if the object still exists and its modal has not been closed. Both
// are needed, as a closed page can live on for a while. The pointer is tested first because it may
// be null.
bool WebUsersPage::isOpen(const QPointer<WebUsersPage>& page) {
    return page && !page->closed_;
}

void WebUsersPage::markClosed() {
    closed_ = true;
}

void WebUsersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sets the flag and returns its old value in one step, so the data is loaded on the first show
    // and not again when the page is hidden and shown.
    if (std::exchange(loaded_, true))
        return;
    // After the first frame.
    QMetaObject::invokeMethod(
        this, [this] { qv::spawn(fetchData(), QStringLiteral("loading the web users")); },
        Qt::QueuedConnection);
}

// The body is not in a layout, so nothing but this call makes it follow a new size.
void WebUsersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBody();
}

// Centres the body in the area below the title bar and sets the widths that depend on the window.
// It must run after a change of size and after the table is shown or hidden, which is why
// resizeEvent and refresh both call it.
void WebUsersPage::placeBody() {
    const QWidget* win = window();
    const int windowWidth = win ? win->width() : width();
    const int windowHeight = win ? win->height() : height();
    const QRect area =
        bodyArea_->rect().adjusted(kBodyMargin, kBodyMargin, -kBodyMargin, -kBodyMargin);
    // The body uses the width that is left after the margins, up to its maximum.
    const int w = qMin(kMaxBodyWidth, area.width());
    // Without the table the body is as high as its content asks for. With it the body takes 80
    // percent of the window, 720 for a height of 900, so that the table has room to scroll.
    const int wanted =
        management_->isHidden() ? body_->sizeHint().height() : int(windowHeight * 0.8);
    // Limited to the area, so that the body does not reach under the title bar in a low window.
    const int h = qMin(wanted, area.height());
    body_->setGeometry(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2,
                       w, h);
    // Above 600 the button is 280 wide. Up to 600 it takes 70 percent of the window but at least
    // 180: 500 gives 350, and 200 gives 180 instead of 140.
    const int buttonWidth = windowWidth > 600 ? 280 : qMax(180, int(windowWidth * 0.7));
    changePassword_->setFixedWidth(buttonWidth);
    management_->setWindowWidth(windowWidth);
}

// Writes the provider's state onto the widgets and sends nothing. Until a current user is known
// the name reads as unknown, the role as a plain user, and the table stays hidden.
void WebUsersPage::refresh() {
    const auto& a = t().authentication_settings;
    title_->setText(a.authentication_settings());
    cardHeading_->setText(a.current_user_information());
    nameLabel_->setText(a.username() + QStringLiteral(": "));
    const auto& current = web_.currentUser();
    nameValue_->setText(current ? current->username : a.unknown());
    copyName_->setToolTip(a.copy() + QStringLiteral(" ") +
                          bareLabel(a.username() + QStringLiteral(": ")).toLower());
    roleLabel_->setText(a.role() + QStringLiteral(": "));
    // The table is shown on the strength of this flag, so a missing user counts as no
    // administrator.
    const bool admin = current && current->isAdmin;
    roleValue_->setText(admin ? a.admin() : a.user());
    qv::setTextColor(roleValue_, QColor(admin ? kToolkitGreen : kToolkitBlue));
    changePassword_->setLabel(a.change_password());
    qv::setShown(management_, admin);
    management_->refresh();
    // Comes after setShown because the body's height depends on whether the table is hidden.
    placeBody();
}

// Loads the user list first and the current user second. If the list fails or the page is closed
// meanwhile, the second request is not sent. The results are not returned: they are read from the
// provider.
QCoro::Task<> WebUsersPage::fetchData() {
    const QPointer<WebUsersPage> self(this);
    // Taken before the first wait, so that later steps reach the provider without going through a
    // page that may be gone.
    WebAuthenticationProvider& web = web_;
    try {
        auto list = web.getAuthUserList();
        co_await std::move(list);
    } catch (...) {
        // A lost link is passed over without a log entry; other errors are logged, but the user
        // gets no notice here.
        if (!isLinkLost(std::current_exception()))
            logger().error(QStringLiteral("Loading the web users failed: ") +
                           qv::describe(std::current_exception()));
        co_return;
    }
    if (!isOpen(self))
        co_return;
    auto me = web.getCurrentAuthUser();
    co_await std::move(me);
    // The page may be gone by now, so from here on only the provider and the logger are used.
    const auto& current = web.currentUser();
    logger().info(QStringLiteral("current user is ") +
                  (current ? current->toString() : QStringLiteral("null")));
}

void WebUsersPage::showSnackBar(const QString& message) {
    // If no notice bar is found for this page, the message is dropped.
    QVNoticeBar* bar = QVNoticeBar::of(this);
    if (!bar)
        return;
    QVNotice notice;
    notice.message = message;
    notice.duration = kFloatingNoticeDuration;
    notice.floating = true;
    bar->showNotice(std::move(notice));
}

// The value goes to the clipboard, while the label is what the notice names as copied.
void WebUsersPage::copyToClipboard(const QString& value, const QString& label) {
    QGuiApplication::clipboard()->setText(value);
    showSnackBar(t().authentication_settings.username_copied_to_clipboard(label));
}

// Turns a failed request into a log entry and a notice. A lost link produces neither. Errors that
// isServiceError accepts show their own message, others a general one, while the details go to the
// log in both cases.
void WebUsersPage::reportFailure(std::exception_ptr error, const QString& what) {
    if (isLinkLost(error))
        return;
    logger().error(what + QStringLiteral(" failed: ") + qv::describe(error));
    showSnackBar(isServiceError(error, ServiceErrors::sdkAndPlatform)
                     ? t().error.error_message(errorMessage(error))
                     : t().error.unknown_error_please_try_again());
}

void WebUsersPage::showChangePasswordDialog() {
    // The leading :: picks the free function; without it the name would find this method, which
    // hides it. The form belongs to the page, so the typed text survives the dialog, and the
    // pointer is kept so that the page can close it later.
    changeDialog_ = ::showChangePasswordDialog(this, changeForm_, [this] {
        qv::spawn(changePassword(), QStringLiteral("changing the web password"));
    });
}

// Checks the form, sends the change and closes the dialog if it worked. After a failed check or
// request the form and the dialog stay as they are, so the user can correct the input and submit
// again.
QCoro::Task<> WebUsersPage::changePassword() {
    const QPointer<WebUsersPage> self(this);
    const auto& current = web_.currentUser();
    const WebFormCheck<PasswordChangeRequest> check = checkPasswordChange(
        changeForm_.current.text(), changeForm_.next.text(), changeForm_.confirmation.text(),
        current ? std::optional(current->username) : std::nullopt, web_.users());
    // The check has three outcomes: a notice for the user, a request to send, or neither, which is
    // only logged.
    if (check.notice) {
        showSnackBar(*check.notice);
        co_return;
    }
    if (!check.request) {
        logger().error(QStringLiteral("Changing the web password: the signed-in user is not in "
                                      "the list of users"));
        co_return;
    }
    // A copy of its own, so that what is sent does not depend on the form, which can be edited
    // while the request runs.
    const PasswordChangeRequest request = *check.request;
    auto done =
        sendThenReload(web_.changeAuthUserPassword(request.username, request.oldPasswordHash,
                                                   request.newPasswordHash),
                       QStringLiteral("Changing the web password"));
    const bool changed = co_await std::move(done);
    // False covers failures too, and sendThenReload has already reported those if the page was
    // open, so nothing is shown here.
    if (!changed || !isOpen(self))
        co_return;
    changeForm_.clear();
    // The user may have closed the dialog during the wait, in which case the pointer is null.
    if (changeDialog_)
        changeDialog_->closeModal();
    showSnackBar(t().authentication_settings.password_changed_successfully());
}

void WebUsersPage::showAddUserDialog() {
    addDialog_ = ::showAddUserDialog(
        this, addForm_, [this] { qv::spawn(addNewUser(), QStringLiteral("adding a web user")); });
}

// Works like changePassword: check, send and reload, then clear the form and close the dialog. The
// form is cleared only after success, so a refused user does not have to be typed in again.
QCoro::Task<> WebUsersPage::addNewUser() {
    const QPointer<WebUsersPage> self(this);
    const WebFormCheck<WebAuthCredentials> check =
        checkNewUser(addForm_.username.text(), addForm_.password.text(),
                     addForm_.confirmation.text(), addForm_.isAdmin, web_.users());
    if (check.notice) {
        showSnackBar(*check.notice);
        co_return;
    }
    // Copied because the notice at the end needs the name after addForm_ has been cleared.
    const WebAuthCredentials user = *check.request;
    auto done = sendThenReload(web_.addAuthUser(user), QStringLiteral("Adding a web user"));
    const bool added = co_await std::move(done);
    if (!added || !isOpen(self))
        co_return;
    addForm_.clear();
    if (addDialog_)
        addDialog_->closeModal();
    showSnackBar(t().authentication_settings.user_username_added_successfully(user.username));
}

void WebUsersPage::showDeleteConfirmation(const QString& username) {
    deleteDialog_ = showDeleteUserDialog(this, username, [this, username] {
        qv::spawn(deleteUser(username), QStringLiteral("deleting a web user"));
    });
}

// The name is taken by value, since the callback that holds it may be destroyed with its dialog
// before the request ends.
QCoro::Task<> WebUsersPage::deleteUser(QString username) {
    const QPointer<WebUsersPage> self(this);
    auto done =
        sendThenReload(web_.deleteAuthUser(username), QStringLiteral("Deleting a web user"));
    // Nothing here closes the confirmation dialog; the result only decides whether the notice is
    // shown.
    const bool deleted = co_await std::move(done);
    if (deleted && isOpen(self))
        showSnackBar(t().authentication_settings.user_username_deleted(username));
}

// Waits for the given request and then fetches the user list again, so that the table and the next
// form check work with the new state. The result is true only if both steps succeeded and the page
// is still open. A failure in either step is reported under the name in what, so a failed reload
// also gives false.
QCoro::Task<bool> WebUsersPage::sendThenReload(QCoro::Task<> send, QString what) {
    const QPointer<WebUsersPage> self(this);
    // After the first wait the page may be gone, so the provider is reached through this
    // reference.
    WebAuthenticationProvider& web = web_;
    try {
        co_await std::move(send);
        // A page closed meanwhile shows nothing of the outcome.
        if (!isOpen(self))
            co_return false;
        auto reload = web.getAuthUserList();
        co_await std::move(reload);
    } catch (...) {
        // The coroutine goes on after the page is gone, and reportFailure needs a live page to
        // show its notice.
        if (isOpen(self))
            reportFailure(std::current_exception(), what);
        co_return false;
    }
    // Asked once more, because the page can also be closed during the reload.
    co_return isOpen(self);
}

// Opens the page as a modal that fills the window, and returns null without building anything if
// the caller has no modal host.
QVModal* showAuthenticationSettingsDialog(QWidget* caller) {
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    // The page wants its back action before the modal exists, so both share this holder, which is
    // filled further down. It becomes null when the modal is destroyed, and the back action then
    // does nothing.
    auto self = std::make_shared<QPointer<QVModal>>();
    auto* body = new WebUsersPage(qv::get<WebAuthenticationProvider>(), [self] {
        if (*self)
            (*self)->closeModal();
    });
    auto* modal = new QVModal(QString(), body);
    modal->setObjectName(QStringLiteral("webUsersModal"));
    modal->setFillsWindow(true);
    // Marks the page as soon as the modal reports that it closed, so that requests still running
    // show no notices on a page that is closed but not yet destroyed.
    QObject::connect(modal, &QVModal::closed, body, &WebUsersPage::markClosed);
    *self = modal;
    return host->open(modal);
}
