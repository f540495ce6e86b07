#include "app/main_app_start.h"

#include <functional>

#include <QApplication>
#include <QIcon>
#include <QPointer>

#include "app/components/accessibility/accessible_factory.h"
#include "app/components/assets.h"
#include "app/components/theme.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/desktop/run_on_boot.h"
#include "app/main_app_on_desktop.h"
#include "config/config.h"
#include "i18n/locale_settings.h"

namespace {

// Runs a step on the event loop once a widget of the window has painted: what the first frame does
// not show waits for it.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> step)
        : QObject(window), window_(window), step_(std::move(step)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            qApp->removeEventFilter(this);
            // After this paint has reached the screen.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (window_)
                        step_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> step_;
};

} // namespace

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
    window->resize(MainAppOnDesktop::kStartSize);
    window->show();
    new AfterFirstPaint(window.get(), [w = window.get()] {
        w->setWindowIcon(QIcon(qv::assetPixmap(QStringLiteral("assets/icons/app_icon.png"))));
    });
    window->raise();
    window->activateWindow();
    window->start();
    return window;
}

void finishApplication() {
    QuorvanePreferences::close();
}

} // namespace qv
