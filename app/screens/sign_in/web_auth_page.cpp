/*
 * Shows a sign-in form for a local user inside the landing frame and hands the name and password
 * to the web authentication provider. Submitting either field or pressing the button leads to
 * handleLogin, which starts the login coroutine with copies of the typed text. The outcome is kept
 * in errorMessage_, and refresh puts it on the widgets along with the translated texts and the
 * provider's loading state. Refresh also runs when the provider or the language changes, so the
 * widgets hold no state of their own that it would lose.
 */
#include "app/screens/sign_in/web_auth_page.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_card.h"
#include "app/components/qv_error_text.h"
#include "app/components/qv_input.h"
#include "app/components/qv_text_controller.h"
#include "app/components/spacing.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "i18n/translations.h"
#include "runtime/async.h"

namespace {

// Taken off both sides of the card's content: of a card 445 wide, at most 445 - 2 * 45 = 355 is
// left for the fields and the button.
constexpr int kSidePadding = 45;

} // namespace

WebAuthPage::WebAuthPage(WebAuthenticationProvider& web, AuthProvider& auth,
                         std::function<void()> onLoggedIn, QWidget* parent)
    : QWidget(parent), web_(web), onLoggedIn_(std::move(onLoggedIn)),
      username_(new QVTextController(this)), password_(new QVTextController(this)),
      intro_(new QLabel), error_(new QVErrorText) {
    setObjectName(QStringLiteral("webAuthPage"));
    intro_->setObjectName(QStringLiteral("webAuthIntro"));
    intro_->setTextFormat(Qt::PlainText);
    intro_->setWordWrap(true);
    intro_->setAlignment(Qt::AlignCenter);
    intro_->setFont(qv::theme::manrope(16, 500));
    qv::setTextColor(intro_, QColor(qv::theme::kNavy));
    error_->setObjectName(QStringLiteral("webAuthError"));
    error_->setAlignment(Qt::AlignCenter);
    // Apart from the introduction only while shown: a hidden error takes no room.
    error_->setContentsMargins(0, 8, 0, 0);

    QVInputParams name;
    name.type = QVInputType::text;
    name.controller = username_;
    name.onSubmitted = [this] { handleLogin(); };
    usernameField_ = new QVInput(std::move(name));
    usernameField_->setObjectName(QStringLiteral("usernameField"));
    QVInputParams password;
    password.type = QVInputType::password;
    password.controller = password_;
    password.onSubmitted = [this] { handleLogin(); };
    passwordField_ = new QVInput(std::move(password));
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    QVButtonParams button;
    button.width = qv::kFill;
    button.height = 44;
    button.onPressed = [this] { handleLogin(); };
    login_ = new QVButton(std::move(button));
    login_->setObjectName(QStringLiteral("loginButton"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    column->setSpacing(0);
    column->addWidget(new Spacing(0, 24));
    column->addWidget(intro_);
    column->addWidget(error_);
    column->addWidget(new Spacing(0, 48));
    column->addWidget(usernameField_);
    column->addWidget(new Spacing(0, 24));
    column->addWidget(passwordField_);
    column->addWidget(new Spacing(0, 24));
    column->addWidget(login_);
    column->addStretch(1);
    auto* card = new QWidget;
    auto* centre = new QVBoxLayout(card);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new QVCard(content, kCardWidth, kCardHeight), 0, Qt::AlignCenter);

    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(new LandingPageLayout(auth, card, /*showFooter=*/false));

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(web_).watchLocale();
    // The fields and the button were built without labels, so this first call gives them their
    // texts before the page is seen.
    refresh();
}

void WebAuthPage::refresh() {
    const auto& a = t().authentication_settings;
    intro_->setText(a.enter_your_local_credentials_to_access_this_page());
    error_->setErrorText(errorMessage_);
    usernameField_->setLabel(a.username());
    passwordField_->setLabel(t().landing_page.password());
    login_->setLabel(t().landing_page.login());
    login_->setLoading(web_.isLoading());
}

// Only the name is trimmed: " anna " is sent as "anna", while spaces in a password may be part of
// it and stay.
void WebAuthPage::handleLogin() {
    qv::spawn(login(username_->text().trimmed(), password_->text()), QStringLiteral("web sign-in"));
}

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> WebAuthPage::login(QString username, QString password) {
    const QPointer<WebAuthPage> self(this);
    WebAuthenticationProvider& web = web_;
    auto pending = web.login(std::move(username), std::move(password));
    const LoginResult result = co_await std::move(pending);
    // The page may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (result.success) {
        // What it starts may replace this page, so the page is done with first.
        errorMessage_.clear();
        refresh();
        if (onLoggedIn_) {
            // The call may destroy the page and onLoggedIn_ with it, so a local copy runs and
            // stays alive until it returns.
            const auto onLoggedIn = onLoggedIn_;
            onLoggedIn();
        }
    } else {
        // A refusal without a message leaves the text empty, which also replaces the reason of an
        // earlier attempt.
        errorMessage_ = result.message.value_or(QString());
        refresh();
    }
}
