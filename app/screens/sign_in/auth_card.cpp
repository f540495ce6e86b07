/*
 * Runs the sign-in card, which shows one form at a time in a stack under a shared error line.
 * Enter or a main button leads through start() to attempt(), which marks the card busy and awaits
 * the handler of that step. A completed sign-in passes through finishSignIn(), which loads the
 * user and navigates away, while an exception goes to the step's failure handler and ends in
 * fail(). Code changes the form state, busy flag or message first and then calls refresh() to show
 * them. The coroutines hold a QPointer and test it after waiting, since the card may be destroyed
 * meanwhile.
 */
#include "app/screens/sign_in/auth_card.h"

#include <chrono>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_card.h"
#include "app/components/qv_error_text.h"
#include "app/components/qv_input.h"
#include "app/components/spacing.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/screens/common/first_focus.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/link_handler.h"
#include "config/web_console.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"
#include "shared/errors.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCardWidth = 445;
constexpr int kCardHeight = 420;
constexpr int kSideMargin = 45;
constexpr int kGap = 24;
// Counted from one reply to the next question, so the real period is two seconds plus the time the
// request takes.
constexpr qv::Millis kSsoPollInterval = 2s;

// A column of controls with explicit gaps, as the forms are drawn.
class Column {
public:
    // Only a short-lived helper: the layout belongs to the form widget and stays when the Column
    // goes out of scope.
    explicit Column(QWidget* form) : layout_(new QVBoxLayout(form)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }
    // Hands the same pointer back with its own type, so a widget can be made, placed and stored in
    // one expression.
    template <class W> W* add(W* widget) {
        layout_->addWidget(widget);
        return widget;
    }
    // The layout's own spacing is zero, so the distance between two controls is exactly the height
    // given here.
    void gap(int height) { layout_->addWidget(new Spacing(0, height)); }
    void addLayout(QLayout* layout) { layout_->addLayout(layout); }
    // Takes up the height left over, which keeps the controls at the top. Call it after the last
    // control.
    void end() { layout_->addStretch(1); }

private:
    QVBoxLayout* layout_;
};

// The text lives in a controller owned by the card, not by the field, so handlers can read or
// clear it without touching the field.
QVInput* makeField(const char* name, QVInputType type, QVTextController* controller,
                   std::function<void()> onEnter, QList<QVInputFormatter> formatters = {}) {
    QVInputParams p;
    p.type = type;
    p.controller = controller;
    p.onSubmitted = std::move(onEnter);
    p.inputFormatters = std::move(formatters);
    auto* field = new QVInput(std::move(p));
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// Has no guard of its own against a second press; start() drops it while a step runs.
QVButton* makeMainButton(const char* name, std::function<void()> onPress) {
    QVButtonParams p;
    p.width = qv::kFill;
    p.height = 44;
    p.type = QVButtonType::primary;
    p.onPressed = std::move(onPress);
    auto* button = new QVButton(std::move(p));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QVButton* makeLink(const char* name, std::function<void()> onPress,
                   QVTextAlign align = QVTextAlign::center) {
    QVButtonParams p;
    p.height = 44;
    p.type = QVButtonType::link;
    p.textAlign = align;
    p.onPressed = std::move(onPress);
    auto* link = new QVButton(std::move(p));
    link->setObjectName(QString::fromLatin1(name));
    return link;
}

// The short explanation at the top of the code, single sign-on and token forms.
QLabel* makeText(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(qv::theme::manrope(14));
    qv::setTextColor(label, QColor(qv::theme::kNavy));
    return label;
}

// The form of one step after the password: its explanation, its field and its main button.
struct StepForm {
    // Lives only while a build function runs. That function may add links to the column, then
    // copies the pointers into the card's members and puts the form in the stack.
    StepForm(const char* name, const char* textName, QVInput* input, const char* buttonName,
             std::function<void()> run)
        : form(new QWidget), column(form) {
        form->setObjectName(QString::fromLatin1(name));
        text = column.add(makeText(textName));
        column.gap(kGap);
        field = column.add(input);
        column.gap(kGap);
        button = column.add(makeMainButton(buttonName, std::move(run)));
    }
    // Must stay declared before column: members are initialised in declaration order, and column
    // puts its layout on this widget.
    QWidget* form;
    Column column;
    QLabel* text;
    QVInput* field;
    QVButton* button;
};

// With "Sign-in" the line reads "Sign-in failed: " followed by the description of the error.
void logFailure(const char* what, std::exception_ptr error) {
    logger().error(QString::fromLatin1(what) + QStringLiteral(" failed: ") + qv::describe(error));
}

} // namespace

QString toString(LoginState state) {
    return QStringLiteral("LoginState.") + enumQName(state);
}

// The controllers come first because the fields are built on them. error_, forms_ and the password
// form must exist before the first refresh(), which uses them without a null check.
AuthCard::AuthCard(AuthProvider& auth, AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), auth_(auth), router_(router), emailController_(new QVTextController(this)),
      passwordController_(new QVTextController(this)), mfaController_(new QVTextController(this)),
      ssoEmailController_(new QVTextController(this)),
      tokenController_(new QVTextController(this)) {
    setObjectName(QStringLiteral("authCard"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    column->setSpacing(0);
    column->addWidget(new Spacing(0, kGap));
    error_ = new QVErrorText;
    error_->setObjectName(QStringLiteral("errorText"));
    error_->setAlignment(Qt::AlignCenter);
    column->addWidget(error_);
    column->addWidget(new Spacing(0, kGap));
    forms_ = new QStackedWidget;
    forms_->setObjectName(QStringLiteral("loginForms"));
    // The stretch gives the forms the height that the error line and the gaps leave.
    column->addWidget(forms_, 1);

    // The other forms are built when first shown: the first frame needs only this one.
    buildSignin();

    // 420 high, taller only when an error line above the password form would not fit.
    auto* card = new QVCard(content, kCardWidth);
    card->setMinimumHeight(kCardHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card, 0, Qt::AlignCenter);

    // The single sign-on e-mail does not clear the message: an earlier attempt's message stays
    // until the next attempt replaces it.
    for (QVTextController* c :
         {emailController_, passwordController_, mfaController_, tokenController_})
        connect(c, &QVTextController::changed, this, &AuthCard::clearErrorOnTyping);
    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
    // loginState_ starts as password, so this shows the form just built and gives it its first
    // labels.
    refresh();
}

void AuthCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing goes to the e-mail as soon as the card is there.
    const QPointer<AuthCard> self(this);
    // Queued, so the focus is set after the show event has been handled. The form is looked up
    // only then, so it is the one on show at that moment.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                qv::giveFirstFocus(self->forms_->currentWidget());
        },
        Qt::QueuedConnection);
}

// Enter in either field does the same as the main button. This form is the only one built up
// front, and refresh() and form() rely on its pointers being set.
void AuthCard::buildSignin() {
    passwordForm_ = new QWidget;
    passwordForm_->setObjectName(QStringLiteral("passwordForm"));
    Column c(passwordForm_);
    emailField_ = c.add(
        makeField("emailField", QVInputType::text, emailController_, [this] { startLogin(); }));
    c.gap(kGap);
    passwordField_ = c.add(makeField("passwordField", QVInputType::password, passwordController_,
                                     [this] { startLogin(); }));
    c.gap(kGap);
    signInButton_ = c.add(makeMainButton("signInButton", [this] { startLogin(); }));
    c.gap(20);
    signUpLink_ = makeLink(
        "signUpLink", [this] { qv::spawn(auth_.openSignUp(), QStringLiteral("opening sign-up")); },
        QVTextAlign::right);
    forgotPasswordLink_ = makeLink(
        "forgotPasswordLink",
        [] {
            // No feedback when no browser takes it.
            LinkHandler::openWithoutWaiting(
                webConsolePage(WebConsolePage::forgotPassword).toString());
        },
        QVTextAlign::left);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    // Equal stretches on both sides keep the two links together in the middle of the row.
    row->addStretch(1);
    row->addWidget(signUpLink_);
    row->addWidget(forgotPasswordLink_);
    row->addStretch(1);
    c.addLayout(row);
    ssoLink_ = c.add(makeLink("ssoButton", [this] {
        // Reset before showForm(), whose refresh draws the error line from this value.
        errorMessage_.reset();
        showForm(LoginState::sso);
    }));
    tokenLink_ = c.add(makeLink("tokenButton", [this] {
        errorMessage_.reset();
        showForm(LoginState::token);
    }));
    c.end();
    forms_->addWidget(passwordForm_);
}

void AuthCard::buildMFA() {
    // One callable serves both Enter in the field and the button, so the two cannot drift apart.
    const auto run = [this] { startResponseMFA(); };
    StepForm f("mfaForm", "otpText",
               makeField("otpField", QVInputType::number, mfaController_, run,
                         {QVInputFormatters::digitsOnly()}),
               "otpButton", run);
    f.column.end();
    // A non-null form pointer tells refresh() that the form's other widgets exist too, so all of
    // them are set here together. The same holds for the two builders below.
    mfaForm_ = f.form;
    otpText_ = f.text;
    otpField_ = f.field;
    otpButton_ = f.button;
    forms_->addWidget(mfaForm_);
}

void AuthCard::buildSSOForm() {
    const auto run = [this] { startSSOLogin(); };
    StepForm f("ssoForm", "ssoTitle",
               makeField("ssoEmailField", QVInputType::text, ssoEmailController_, run),
               "ssoSignInButton", run);
    f.column.gap(15);
    // One link for two situations: it leaves the form when idle and cancels the attempt when busy.
    // refresh() switches its label accordingly.
    ssoCancelLink_ = f.column.add(makeLink("ssoCancelButton", [this] { backToPassword(); }));
    f.column.end();
    ssoForm_ = f.form;
    ssoTitle_ = f.text;
    ssoEmailField_ = f.field;
    ssoSignInButton_ = f.button;
    forms_->addWidget(ssoForm_);
}

void AuthCard::buildUserTokenForm() {
    const auto run = [this] { startUserTokenResponse(); };
    StepForm f("tokenForm", "tokenTitle",
               makeField("tokenField", QVInputType::password, tokenController_, run),
               "tokenSignInButton", run);
    f.column.gap(15);
    tokenCancelLink_ = f.column.add(makeLink("tokenCancelButton", [this] { backToPassword(); }));
    generateTokenLink_ = f.column.add(makeLink("generateTokenLink", [this] {
        // The card is passed along for the feedback, unlike the forgotten-password link, which
        // gives none.
        qv::spawn(LinkHandler::openWithFeedback(
                      this, webConsolePage(WebConsolePage::profileDevices).toString()),
                  QStringLiteral("opening the token page"));
    }));
    f.column.end();
    tokenForm_ = f.form;
    tokenTitle_ = f.text;
    tokenField_ = f.field;
    tokenSignInButton_ = f.button;
    forms_->addWidget(tokenForm_);
}

// Calling this can create widgets. A new form has no labels yet, so it is meant to be reached
// through refresh(), which sets them right after.
QWidget* AuthCard::form(LoginState state) {
    switch (state) {
    case LoginState::password:
        break;
    case LoginState::mfa:
        if (!mfaForm_)
            buildMFA();
        return mfaForm_;
    case LoginState::sso:
        if (!ssoForm_)
            buildSSOForm();
        return ssoForm_;
    case LoginState::token:
        if (!tokenForm_)
            buildUserTokenForm();
        return tokenForm_;
    }
    return passwordForm_;
}

// Redraws everything from the state members and the current language, so callers need not know
// which widgets a change affects.
void AuthCard::refresh() {
    const auto& lp = t().landing_page;
    error_->setErrorText(errorMessage_ ? messageText(*errorMessage_) : QString());
    // Has to come before the null checks below: form() may build the form here, and its texts are
    // then set in the same pass.
    forms_->setCurrentWidget(form(loginState_));

    emailField_->setLabel(lp.your_email());
    passwordField_->setLabel(lp.password());
    signUpLink_->setLabel(lp.sign_up());
    forgotPasswordLink_->setLabel(lp.forgot_your_password());
    ssoLink_->setLabel(lp.use_single_signon());
    tokenLink_->setLabel(lp.token.login_with_token());
    signInButton_->setLabel(lp.login());
    signInButton_->setLoading(isLoading_);

    // Both labels belong to the same action, backToPassword().
    const QString back = isLoading_ ? t().common.cancel() : lp.sso.login_with_a_password();
    // Tests whether the form was built, not whether it is on show, so hidden forms also follow a
    // change of language.
    if (mfaForm_) {
        otpText_->setText(lp.mfa.please_enter_the_code_generated_by_your_authenticator_a());
        otpField_->setLabel(lp.mfa.enter_6digit_code());
        otpButton_->setLabel(t().common.ok());
        otpButton_->setLoading(isLoading_);
    }
    if (ssoForm_) {
        ssoTitle_->setText(lp.sso.login_with_saml_sso());
        ssoEmailField_->setLabel(lp.sso.enter_email());
        ssoCancelLink_->setLabel(back);
        ssoSignInButton_->setLabel(lp.login());
        ssoSignInButton_->setLoading(isLoading_);
    }
    if (tokenForm_) {
        tokenTitle_->setText(lp.token.login_with_token());
        tokenField_->setLabel(lp.token.enter_token());
        generateTokenLink_->setLabel(lp.token.generate_token());
        tokenCancelLink_->setLabel(back);
        tokenSignInButton_->setLabel(lp.login());
        tokenSignInButton_->setLoading(isLoading_);
    }
}

QString AuthCard::messageText(Message message) {
    const auto& lp = t().landing_page;
    switch (message) {
    case Message::incorrectCredentials:
        return t().error.incorrect_email_or_password();
    case Message::unknownError:
        return t().error.unknown_error_please_try_again();
    case Message::invalidCode:
        return lp.mfa.invalid_code_please_try_again();
    case Message::loginAgain:
        return lp.mfa.please_login_again();
    case Message::ssoNotConfigured:
        return lp.sso.your_email_is_not_configured_to_use_sso();
    case Message::ssoSessionExpired:
        return lp.sso.session_expired_please_login_again();
    case Message::ssoUnknownResponse:
        return lp.sso.unknown_response_please_login_again();
    case Message::invalidToken:
        return lp.token.invalid_token_please_try_again();
    case Message::emptyToken:
        return lp.token.please_enter_a_valid_token();
    }
    // Reached only by a value outside the enumeration; each listed kind returns above.
    return {};
}

// Runs on every change of four of the controllers, including a clear() made by code. Without a
// message it returns at once, which spares a full refresh per keystroke.
void AuthCard::clearErrorOnTyping() {
    if (!errorMessage_)
        return;
    errorMessage_.reset();
    refresh();
}

void AuthCard::showForm(LoginState state) {
    // Asked before refresh(), because hiding the old form can move the focus away from its field.
    // It is false when nothing has the focus or when it lies outside the card, and then the focus
    // is left where it is.
    const bool focusHere = isAncestorOf(QApplication::focusWidget());
    loginState_ = state;
    refresh();
    // The keyboard follows the form on show, to its field.
    if (focusHere)
        qv::focusFirstControl(forms_->currentWidget());
}

// Clearing the busy flag also ends a single sign-on loop when it next tests the flag. The texts
// typed in the forms are kept.
void AuthCard::backToPassword() {
    isLoading_ = false;
    errorMessage_.reset();
    showForm(LoginState::password);
}

// While a step runs, a second request is dropped, not queued: Enter followed by a click on the
// button starts one attempt.
void AuthCard::start(Step step, Failure onFail, const char* what, bool keepsMessage) {
    if (!isLoading_)
        qv::spawn(attempt(step, onFail, keepsMessage), QString::fromLatin1(what));
}

QCoro::Task<> AuthCard::attempt(Step step, Failure onFail, bool keepsMessage) {
    const QPointer<AuthCard> self(this);
    isLoading_ = true;
    // Only single sign-on asks to keep the old message.
    if (!keepsMessage)
        errorMessage_.reset();
    refresh();
    // Holds the exception beyond the catch block, so the failure handler runs after it and can
    // rethrow the exception to sort it by type.
    std::exception_ptr failure;
    try {
        co_await (this->*step)();
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing here ends the busy state. A handler that returns normally has to clear isLoading_
    // itself, and a failure handler does so through fail().
    if (self && failure)
        (this->*onFail)(failure);
}

// Shared last part of the password, code, single sign-on and token steps. It runs inside their
// attempt, so what it throws reaches that step's failure handler.
QCoro::Task<> AuthCard::finishSignIn() {
    const QPointer<AuthCard> self(this);
    AuthProvider& auth = auth_;
    const bool loaded = co_await auth.reloadUser();
    if (!self)
        co_return;
    // The outcome depends on the step: after a password it becomes the unknown-error message,
    // after a one-time code the user is sent back to the password form.
    if (!loaded)
        throw QuorvaneAPIException(QuorvaneAPIError::ERR_UNKNOWN);
    // The card is brought to rest before navigating, so no member is touched after navigateTo().
    isLoading_ = false;
    errorMessage_.reset();
    refresh();
    // The shell may replace this card while it changes page.
    router_.navigateTo(AppRoute::pellatineAccess);
}

QCoro::Task<> AuthCard::handleLogin() {
    const QPointer<AuthCard> self(this);
    AuthProvider& auth = auth_;
    // The e-mail is trimmed but the password goes out exactly as typed, since spaces can be part
    // of it.
    const PlatformSigninResponse reply =
        co_await auth.signIn(emailController_->text().trimmed(), passwordController_->text());
    if (!self)
        co_return;
    // Without an mfaId the password was enough. With one, the sign-in goes on in the code form.
    if (!reply.mfaId) {
        co_await finishSignIn();
        co_return;
    }
    isLoading_ = false;
    // Kept because handleResponseMFA() needs the mfaId of this reply to answer it.
    signinResponse_ = reply;
    errorMessage_.reset();
    showForm(LoginState::mfa);
}

// Rethrows the stored exception to pick the message by its type. Neither field is emptied in any
// branch, so the user can correct and retry.
void AuthCard::failLogin(std::exception_ptr error) {
    Message message = Message::unknownError;
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneAPIException& e) {
        // Any other refusal keeps the unknown-error message and is not logged.
        if (e.error == QuorvaneAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT)
            message = Message::incorrectCredentials;
    } catch (const QuorvaneSDKException& e) {
        logFailure("Sign-in", error);
        // This kind is shown as wrong credentials too; other SDK errors stay unknown errors. Both
        // are logged.
        if (e.error == QuorvaneSDKError::platform_responded_error)
            message = Message::incorrectCredentials;
    } catch (...) {
        // A reply we could not read or a lost link says nothing about the password, so both
        // fields stay as typed.
        logFailure("Sign-in", error);
        loginState_ = LoginState::password;
    }
    fail(message);
}

QCoro::Task<> AuthCard::handleResponseMFA() {
    const QPointer<AuthCard> self(this);
    AuthProvider& auth = auth_;
    // Copied before the wait, so the request does not depend on signinResponse_ staying unchanged.
    // Without a stored reply the id is empty.
    const QString mfaId = signinResponse_ ? signinResponse_->mfaId.value_or(QString()) : QString();
    co_await auth.answerCode(mfaId, mfaController_->text().trimmed());
    if (self)
        co_await finishSignIn();
}

void AuthCard::failResponseMFA(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneAPIException& e) {
        // A wrong code keeps the form, the typed code and the stored reply, so the next try
        // answers the same mfaId.
        if (e.error == QuorvaneAPIError::ERR_MFA_INVALID) {
            fail(Message::invalidCode);
            return;
        }
    } catch (...) {
    }
    // Every other failure starts over: password, code and stored reply are dropped, while the
    // e-mail stays. The fields are cleared before fail() sets the message, because clearing them
    // would remove it.
    passwordController_->clear();
    mfaController_->clear();
    signinResponse_.reset();
    loginState_ = LoginState::password;
    fail(Message::loginAgain);
}

// Asks for a session, opens its page in the browser and polls until a sign-in reply arrives, the
// user cancels or a newer attempt starts.
QCoro::Task<> AuthCard::handleSSOLogin() {
    const QPointer<AuthCard> self(this);
    AuthProvider& auth = auth_;
    // The busy flag alone cannot tell attempts apart. Say attempt 1 sleeps, the user cancels and
    // starts again: ssoAttempt_ is 2 and the flag is true once more. When attempt 1 wakes, 1
    // differs from 2 and it stops.
    const int attempt = ++ssoAttempt_;
    std::exception_ptr failure;
    try {
        const SSOSession session =
            co_await auth.startSingleSignOn(ssoEmailController_->text().trimmed());
        if (!self)
            co_return;
        // Spawned, not awaited, so polling does not wait for the browser to open.
        qv::spawn(LinkHandler::openWithFeedback(this, session.redirectUri),
                  QStringLiteral("opening the single sign-on page"));
        const QString sessionId = session.ssoSessionId;
        // Cancel clears the flag; a newer attempt takes over the polling.
        while (isLoading_ && attempt == ssoAttempt_) {
            const SSOGetTokenResponse reply = co_await auth.pollSingleSignOn(sessionId);
            if (!self)
                co_return;
            // No reply yet means the user has not finished in the browser. After the pause,
            // continue tests the flag and the attempt number again before the next request.
            if (!reply.signinResponse) {
                co_await qv::sleepFor(kSsoPollInterval);
                if (!self)
                    co_return;
                continue;
            }
            // The reply is stored as in handleLogin(); the refresh() at the end then builds and
            // shows the code form.
            if (reply.signinResponse->mfaId) {
                signinResponse_ = reply.signinResponse;
                loginState_ = LoginState::mfa;
                break;
            }
            co_await finishSignIn();
            break;
        }
    } catch (...) {
        // Not passed on at once: the attempt number must be checked first, so that the error of an
        // outdated attempt is dropped instead of shown over the newer one.
        failure = std::current_exception();
    }
    // A newer attempt owns the card's message and form.
    if (!self || attempt != ssoAttempt_)
        co_return;
    // From here attempt() catches it and hands it to failSSOLogin().
    if (failure)
        std::rethrow_exception(failure);
    isLoading_ = false;
    refresh();
}

// Leaves loginState_ and the typed address as they are, so the user can try again from the same
// form. Refusals other than the two named ones get the unknown-response message.
void AuthCard::failSSOLogin(std::exception_ptr error) {
    Message message = Message::ssoUnknownResponse;
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneAPIException& e) {
        if (e.error == QuorvaneAPIError::ERR_SSO_NOT_CONFIGURED)
            message = Message::ssoNotConfigured;
        else if (e.error == QuorvaneAPIError::ERR_SSO_SESSION_INVALID)
            message = Message::ssoSessionExpired;
    } catch (...) {
        // Not a refusal of the platform: the attempt has ended all the same, and the user is
        // told instead of being left with a turning button.
        logFailure("Single sign-on", error);
    }
    fail(message);
}

QCoro::Task<> AuthCard::handleUserTokenResponse() {
    const QPointer<AuthCard> self(this);
    AuthProvider& auth = auth_;
    const QString token = tokenController_->text().trimmed();
    // Input of nothing but spaces also ends here, before any request. fail() is called directly
    // and nothing is thrown, so failUserTokenResponse() does not run.
    if (token.isEmpty()) {
        fail(Message::emptyToken);
        co_return;
    }
    co_await auth.signInWithToken(token);
    if (self)
        co_await finishSignIn();
}

// An SDK error keeps the token form and its text for correction. Anything else empties the field
// and returns to the password form.
void AuthCard::failUserTokenResponse(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException&) {
        logFailure("Token sign-in", error);
        fail(Message::invalidToken);
        return;
    } catch (...) {
    }
    tokenController_->clear();
    // Set without a redraw, since fail() refreshes once and shows the form and the message
    // together.
    loginState_ = LoginState::password;
    fail(Message::loginAgain);
}

// Common end of the failure handlers. It does not choose the form: a caller that wants another one
// sets loginState_ beforehand.
void AuthCard::fail(Message message) {
    // Set after any field was emptied, whose change clears the message.
    isLoading_ = false;
    errorMessage_ = message;
    refresh();
}
