#include "app/main_app_start.h"

#include <QApplication>
#include <QIcon>

#include "app/components/accessibility/accessible_factory.h"
#include "app/components/theme.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/desktop/run_on_boot.h"
#include "app/main_app_on_desktop.h"
#include "config/config.h"
#include "i18n/locale_settings.h"

namespace qv {

void prepareApplication() {
    // Before the preferences: their folder is named after the application.
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-zebn"));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(Config::APP_NAME));
    QuorvanePreferences::init();
    LocaleSettings::instance().setLocaleRaw(QuorvanePreferences::getLanguage());
    RunOnBoot::init();

    qv::theme::registerFonts();
    QApplication::setFont(qv::theme::manrope(14));
    // Hiding the window must not end the loop before the shut-down has run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qv::a11y::installFactory();
}

std::unique_ptr<MainAppOnDesktop> openMainWindow() {
    auto window = std::make_unique<MainAppOnDesktop>();
    QObject::connect(window.get(), &MainAppOnDesktop::shutDownFinished, qApp,
                     [] { QCoreApplication::exit(0); });
    window->handleTerminationSignals();
    window->setWindowTitle(QString::fromLatin1(Config::APP_NAME));
    // Named with its size, the icon is read when the desktop first asks for it, not on the way to
    // the first frame.
    QIcon icon;
    icon.addFile(QStringLiteral(":/assets/icons/app_icon.png"), QSize(256, 256));
    window->setWindowIcon(icon);
    window->resize(MainAppOnDesktop::kStartSize);
    window->show();
    window->raise();
    window->activateWindow();
    window->start();
    return window;
}

void finishApplication() {
    QuorvanePreferences::close();
}

} // namespace qv
