// Gallery pages of the web mode: the sign-in page after a refusal, the users page of an
// administrator with three users (narrow and wide), and its add-user and change-password
// dialogs with something typed. The web back end is a loopback server, as in the tests.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkProxyFactory>

#include "app/components/qv_input.h"
#include "app/providers/auth_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/web_http.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/sign_in/web_auth_page.h"
#include "app/screens/sign_in/web_users_page.h"
#include "i18n/locale_settings.h"
#include "shared/utils.h"
#include "tests/support/loopback_http_server.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

constexpr QSize kWindow(600, 720);
constexpr QSize kWide(1200, 720);

void typeInto(QWidget* window, const char* field, const QString& text) {
    if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(field)))
        if (auto* edit = w->findChild<QLineEdit*>()) {
            edit->setText(text);
            emit edit->textEdited(text);
        }
}

// A left click in the middle of the named control, as the user's would arrive.
void press(QWidget* window, const char* name) {
    QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (!w)
        return;
    const QPointF local(w->rect().center());
    const QPointF global(w->mapToGlobal(w->rect().center()));
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &up);
    gallery::settle(10);
}

// Lets the loop run until the condition holds (the loopback back end answers in real time).
void waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    gallery::settle(10);
}

// The users page over a window of the size, the back end reporting "admin" as signed in.
QWidget* usersWindow(qvtest::LoopbackHttpServer& backEnd, QSize size) {
    backEnd.answer("/api/me", 200, R"({"username":"admin"})");
    QWidget* window = gallery::screenWindow(new QWidget);
    window->resize(size);
    window->show();
    showAuthenticationSettingsDialog(window);
    waitFor([&] { return qv::get<WebAuthenticationProvider>().currentUser().has_value(); });
    return window;
}

void webMode(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    WebHttp::setModuleFolder(QStringLiteral(QV_WEB_HTTP_DIR));
    qvtest::LoopbackHttpServer backEnd;
    WebAuthenticationProvider::setBaseUrl(backEnd.url());
    {
        ScreenWorld world;
        backEnd.answer("/api/login", 401, R"({"message":"Invalid username or password"})");
        auto* page = new WebAuthPage(world.get<WebAuthenticationProvider>(),
                                     world.get<AuthProvider>(), [] {});
        QWidget* window = gallery::screenWindow(page);
        window->show();
        typeInto(window, "usernameField", QStringLiteral("admin"));
        typeInto(window, "passwordField", QStringLiteral("not-the-password"));
        press(window, "loginButton");
        waitFor([page] { return !page->errorMessage().isEmpty(); });
        c.shot(QStringLiteral("web_sign_in_refused"), window, kWindow);
    }
    const auto threeUsers = [](ScreenWorld& world) {
        world.engine().state().webUsers.push_back(
            {{"username", "maria.keller@quorvane.example"},
             {"isAdmin", true},
             {"hashedPassword", toStd(hashPassword(QStringLiteral("maria-password-1")))}});
        world.boot();
    };
    {
        ScreenWorld world;
        threeUsers(world);
        c.shot(QStringLiteral("web_users_admin"), usersWindow(backEnd, kWindow), kWindow);
    }
    {
        ScreenWorld world;
        threeUsers(world);
        c.shot(QStringLiteral("web_users_admin_wide"), usersWindow(backEnd, kWide), kWide);
    }
    {
        ScreenWorld world;
        threeUsers(world);
        QWidget* window = usersWindow(backEnd, kWindow);
        press(window, "addUserButton");
        typeInto(window, "newUsernameField", QStringLiteral("jonas"));
        typeInto(window, "newUserPasswordField", QStringLiteral("jonas-password"));
        press(window, "adminUserBox");
        c.shot(QStringLiteral("web_users_add_dialog"), window, kWindow);
    }
    {
        ScreenWorld world;
        threeUsers(world);
        QWidget* window = usersWindow(backEnd, kWindow);
        press(window, "changePasswordButton");
        typeInto(window, "currentPasswordField", QStringLiteral("admin-password-1"));
        typeInto(window, "newPasswordField", QStringLiteral("short"));
        // The new password in clear: the eye is crossed out.
        if (auto* field = window->findChild<QVInput*>(QStringLiteral("newPasswordField")))
            field->eyeButton()->click();
        gallery::settle(10);
        c.shot(QStringLiteral("web_users_change_password_dialog"), window, kWindow);
    }
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
}

} // namespace

QV_GALLERY_PAGE("screens_web_mode", webMode);
