#pragma once
// The sign-in card: e-mail and password, the one-time code, single sign-on and a pasted token.

#include <exception>
#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "procedures/signin_accounts.h"
#include "shared/enum_names.h"

class AppRouterProvider;
class AuthProvider;
class QLabel;
class QStackedWidget;
class QVButton;
class QVErrorText;
class QVInput;
class QVTextController;

// The form on show.
enum class LoginState { password, mfa, sso, token };

template <> struct EnumNames<LoginState> {
    static constexpr std::array<std::string_view, 4> names{"password", "mfa", "sso", "token"};
};

// "LoginState." followed by the name.
QString toString(LoginState state);

class AuthCard : public QWidget {
    Q_OBJECT
public:
    AuthCard(AuthProvider& auth, AppRouterProvider& router, QWidget* parent = nullptr);

    LoginState loginState() const { return loginState_; }
    bool isLoading() const { return isLoading_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the card tells the user; kept as a kind so that a language change translates it.
    enum class Message {
        incorrectCredentials,
        unknownError,
        invalidCode,
        loginAgain,
        ssoNotConfigured,
        ssoSessionExpired,
        ssoUnknownResponse,
        invalidToken,
        emptyToken,
    };

    void buildSignin();
    void buildMFA();
    void buildSSOForm();
    void buildUserTokenForm();

    // The form of a state, built at its first use.
    QWidget* form(LoginState state);
    void refresh(); // the card's state onto its widgets; builds only the form on show
    static QString messageText(Message message);
    void clearErrorOnTyping();
    void showForm(LoginState state);
    void backToPassword();

    // One sign-in step at a time: the card is busy while it runs (Enter stays inert meanwhile),
    // and what it throws goes to its failure handler while the card lives.
    using Step = QCoro::Task<> (AuthCard::*)();
    using Failure = void (AuthCard::*)(std::exception_ptr);
    void start(Step step, Failure onFail, const char* what, bool keepsMessage = false);
    QCoro::Task<> attempt(Step step, Failure onFail, bool keepsMessage);
    void startLogin() { start(&AuthCard::handleLogin, &AuthCard::failLogin, "password sign-in"); }
    void startResponseMFA() {
        start(&AuthCard::handleResponseMFA, &AuthCard::failResponseMFA, "one-time code sign-in");
    }
    // An earlier attempt's message stays until this one replaces it.
    void startSSOLogin() {
        start(&AuthCard::handleSSOLogin, &AuthCard::failSSOLogin, "single sign-on", true);
    }
    void startUserTokenResponse() {
        start(&AuthCard::handleUserTokenResponse, &AuthCard::failUserTokenResponse,
              "token sign-in");
    }

    QCoro::Task<> handleLogin();
    QCoro::Task<> handleResponseMFA();
    QCoro::Task<> handleSSOLogin();
    QCoro::Task<> handleUserTokenResponse();
    // Loads the signed-in identity and opens the first page; throws when no identity could be
    // loaded.
    QCoro::Task<> finishSignIn();

    void failLogin(std::exception_ptr error);
    void failResponseMFA(std::exception_ptr error);
    void failSSOLogin(std::exception_ptr error);
    void failUserTokenResponse(std::exception_ptr error);
    void fail(Message message);

    AuthProvider& auth_;
    AppRouterProvider& router_;

    QVTextController* emailController_;
    QVTextController* passwordController_;
    QVTextController* mfaController_;
    QVTextController* ssoEmailController_;
    QVTextController* tokenController_;
    std::optional<PlatformSigninResponse> signinResponse_;
    LoginState loginState_ = LoginState::password;
    bool isLoading_ = false;
    std::optional<Message> errorMessage_;
    // Each single sign-on attempt gets a number; only the newest may poll and change the form.
    int ssoAttempt_ = 0;

    QVErrorText* error_ = nullptr;
    QStackedWidget* forms_ = nullptr;
    QWidget* passwordForm_ = nullptr;
    QWidget* mfaForm_ = nullptr;
    QWidget* ssoForm_ = nullptr;
    QWidget* tokenForm_ = nullptr;

    QVInput* emailField_ = nullptr;
    QVInput* passwordField_ = nullptr;
    QVButton* signInButton_ = nullptr;
    QVButton* signUpLink_ = nullptr;
    QVButton* forgotPasswordLink_ = nullptr;
    QVButton* ssoLink_ = nullptr;
    QVButton* tokenLink_ = nullptr;

    QLabel* otpText_ = nullptr;
    QVInput* otpField_ = nullptr;
    QVButton* otpButton_ = nullptr;

    QLabel* ssoTitle_ = nullptr;
    QVInput* ssoEmailField_ = nullptr;
    QVButton* ssoSignInButton_ = nullptr;
    QVButton* ssoCancelLink_ = nullptr;

    QLabel* tokenTitle_ = nullptr;
    QVInput* tokenField_ = nullptr;
    QVButton* tokenSignInButton_ = nullptr;
    QVButton* tokenCancelLink_ = nullptr;
    QVButton* generateTokenLink_ = nullptr;
};
