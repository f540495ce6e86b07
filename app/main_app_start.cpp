#include "app/main_app_start.h"

#include <csignal>

#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QThreadPool>

#include "app/components/accessibility/accessible_factory.h"
#include "app/components/assets.h"
#include "app/components/theme.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/desktop/run_on_boot.h"
#include "app/main_app.h"
#include "app/main_app_on_desktop.h"
#include "app/quorvane_application.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/pool_threads_ahead.h"

namespace {

// The window icon, decoded when a desktop asks for it and not kept: an icon named by its file
// would ask every image plug-in for the file's format (loading each) on the way to the first
// frame.
class AppIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QImage image = qv::readAssetImage(kPath);
        if (image.isNull() || size.isEmpty())
            return {};
        return QPixmap::fromImage(image.size() == size ? image
                                                       : image.scaled(size, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return kSize.scaled(size.boundedTo(kSize), Qt::KeepAspectRatio);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {kSize}; }
    QIconEngine* clone() const override { return new AppIconEngine; }

private:
    static constexpr QSize kSize{256, 256};
    inline static const QString kPath = QStringLiteral(":/assets/icons/app_icon.png");
};

} // namespace

namespace qv {

void startBeforeApplication() {
    // Until the window takes SIGTERM and SIGINT over, there is nothing to undo: no link, no route.
    for (int sig : {SIGTERM, SIGINT})
        std::signal(sig, [](int) { ::_exit(0); });
    qv::theme::readFontConfigurationAhead();
}

void prepareApplication() {
    // Before the preferences: their folder is named after the application.
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-zebn"));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(Config::APP_NAME));
    // What the desktop matches the window with, whatever the binary is called.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(Config::DESKTOP_FILE_NAME));
    // The welcome pictures decode on other cores while the fonts are read.
    LandingPageLayout::decodeAhead(MainAppOnDesktop::kStartSize.width());
    QuorvanePreferences::init();
    LocaleSettings::instance().setLocaleRaw(QuorvanePreferences::getLanguage());
    RunOnBoot::init();

    QApplication::setFont(qv::theme::manrope(14));
    // Hiding the window must not end the loop before the shut-down has run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qv::a11y::installFactory();
}

std::unique_ptr<MainAppOnDesktop> openMainWindow() {
    // The service's sockets connect while the window is being built.
    QuorvaneApplication::instance().openLinkAhead();
    auto window = std::make_unique<MainAppOnDesktop>();
    QObject::connect(window.get(), &MainAppOnDesktop::shutDownFinished, qApp,
                     [] { QCoreApplication::exit(0); });
    window->handleTerminationSignals();
    window->setWindowTitle(QString::fromLatin1(Config::APP_NAME));
    window->setWindowIcon(QIcon(new AppIconEngine));
    window->resize(MainAppOnDesktop::kStartSize);
    // The boot asks the service while the font configuration is still being read; the page it
    // leads to waits for the loading screen's first frame.
    window->shell()->holdRoutesUntilFirstFrame();
    window->start();
    // Built while the fonts were being read: nothing in the window measures text before it is
    // shown.
    qv::theme::whenFontConfigurationRead(window.get(), [w = window.get()] {
        // Ended by a signal meanwhile: the shut-down has hidden it.
        if (w->isShuttingDown())
            return;
        qv::theme::registerFonts();
        // Once the font configuration has been read, which they would otherwise slow down.
        qv::makePoolThreadsAhead(QThreadPool::globalInstance());
        w->show();
        w->raise();
        w->activateWindow();
    });
    return window;
}

void finishApplication() {
    RPCClient::instance().finish();
    QuorvanePreferences::close();
}

} // namespace qv
