#pragma once
// The web mode's users page over the whole window: the signed-in user's card with the password
// change, and for an administrator the management of all local web users. It loads the list and
// the signed-in user once, after it is first shown; both forms live as long as the page.

#include <exception>
#include <functional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/screens/sign_in/web_form_state.h"

class QLabel;
class QVButton;
class QVIconButton;
class QVModal;
class WebAuthenticationProvider;
class WebUserManagement;

class WebUsersPage : public QWidget {
    Q_OBJECT
public:
    WebUsersPage(WebAuthenticationProvider& web, std::function<void()> onBack,
                 QWidget* parent = nullptr);
    ~WebUsersPage() override;

    WebUserManagement* management() const { return management_; }
    // The dialog holding the page has closed: from then on it shows no outcome of what it
    // started.
    void markClosed();

    static constexpr int kTitleBarHeight = 56;
    static constexpr int kMaxBodyWidth = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeBody();
    QCoro::Task<> fetchData();
    void showChangePasswordDialog();
    QCoro::Task<> changePassword();
    void showAddUserDialog();
    QCoro::Task<> addNewUser();
    void showDeleteConfirmation(const QString& username);
    QCoro::Task<> deleteUser(QString username);
    // The request, then a reload of the list; false when either failed (and was told) or the
    // page went away.
    QCoro::Task<bool> sendThenReload(QCoro::Task<> send, QString what);
    // The page is there and its dialog still open.
    static bool isOpen(const QPointer<WebUsersPage>& page);
    void showSnackBar(const QString& message);
    void copyToClipboard(const QString& value, const QString& label);
    // Tells of a failed step while the page is there; a lost link stays silent.
    void reportFailure(std::exception_ptr error, const QString& what);

    WebAuthenticationProvider& web_;
    ChangePasswordForm changeForm_;
    AddUserForm addForm_;
    QPointer<QVModal> changeDialog_;
    QPointer<QVModal> addDialog_;
    QPointer<QVModal> deleteDialog_;
    bool loaded_ = false;
    bool closed_ = false;

    QLabel* title_;
    QWidget* bodyArea_;
    QWidget* body_;
    QLabel* cardHeading_;
    QLabel* nameLabel_;
    QLabel* nameValue_;
    QVIconButton* copyName_;
    QLabel* roleLabel_;
    QLabel* roleValue_;
    QVButton* changePassword_;
    WebUserManagement* management_;
};

// Opens the users page over the caller's window and returns at once.
QVModal* showAuthenticationSettingsDialog(QWidget* caller);
