// Gallery pages of the log viewer and the bug report: the log loaded (scrolled to its end), the
// copied mark, the error view, the report dialog and the dialog shown when no mail client
// takes the report.

#include "app/screens/logs/log_viewer_dialog.h"
#include "app/screens/logs/report_bug_dialog.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_steps.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

constexpr QSize kWindow(600, 720);

QWidget* plainWindow() {
    QWidget* window = gallery::screenWindow(new QWidget);
    window->resize(kWindow);
    window->show();
    return window;
}

QWidget* viewerWindow() {
    QWidget* window = plainWindow();
    showLogsDialog(window);
    gallery::waitFor(600); // the load, then the scroll to the end
    return window;
}

void logViewer(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("logs_viewer_loaded"), viewerWindow(), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = viewerWindow();
        gallery::tap(window->findChild<QWidget*>(QStringLiteral("logCopyButton")));
        gallery::waitFor(20);
        c.shot(QStringLiteral("logs_viewer_copied"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        world.engine().failWith(QStringLiteral("get_log"), QStringLiteral("sdk"),
                                Json{{"code", 1010}, {"message", "The log file is not readable"}});
        c.shot(QStringLiteral("logs_viewer_error"), viewerWindow(), kWindow);
    }
    {
        QWidget* window = plainWindow();
        showReportBugDialog(window);
        gallery::waitFor(20);
        c.shot(QStringLiteral("logs_report_dialog"), window, kWindow);
    }
    {
        QWidget* window = plainWindow();
        showNoEmailAppFound(window);
        gallery::waitFor(20);
        c.shot(QStringLiteral("logs_no_email_app"), window, kWindow);
    }
}

} // namespace

QV_GALLERY_PAGE("logs_viewer", logViewer);
