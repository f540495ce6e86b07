// Gallery pages of the audit logs: both tabs loaded, their error and empty views, the detail
// dialogs of an action log entry and of a route's traffic, and the custom date-range dialog.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/components/qv_tab_bar.h"
#include "app/screens/logs/action_log_table.h"
#include "app/screens/logs/audit_logs_dialog.h"
#include "app/screens/logs/date_range_dialog.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

// Serves both as the size the window is given and as the size passed to shot(), so the two agree.
constexpr QSize kWide(1200, 720);

// The audit logs over a window of the wide size, after the first loads.
QWidget* auditWindow() {
    // An empty widget stands in for the screen, since only the dialog above it matters. The caller
    // must have booted a ScreenWorld and set up its engine data and failures beforehand, because
    // the first loads run in here.
    QWidget* window = gallery::screenWindow(new QWidget);
    window->resize(kWide);
    window->show();
    showAuditLogDialog(window);
    gallery::settle(20);
    return window;
}

// A left click at a point of the widget, as the user's would arrive.
void clickAt(QWidget* w, QPoint at) {
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    // The press lists the left button as held, the release lists none, because Qt reports the
    // buttons as they are after the event. Both are sent straight to the widget, without hit
    // testing.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        {});
    QApplication::sendEvent(w, &release);
}

// Index 0 is the action log and 1 the traffic log. The click goes to the centre of the tab's
// rectangle, so the bar's own mouse handling makes the switch.
void showTab(QWidget* window, int index) {
    auto* tabs = window->findChild<QVTabBar*>(QStringLiteral("auditLogsTabs"));
    clickAt(tabs, tabs->tabRect(index).center());
    gallery::settle(10);
}

// Does nothing but settle when no widget has the name, so the picture that follows then shows the
// window unchanged.
void clickNamed(QWidget* window, const QString& name) {
    if (auto* w = window->findChild<QWidget*>(name))
        clickAt(w, w->rect().center());
    gallery::settle(10);
}

// The first entry of the service's log with this action.
int firstWith(const Json& logs, const char* action) {
    // Returns the position in the log, which callers put into the object name of the details
    // button. Without a match it falls back to 0, the first entry.
    for (std::size_t i = 0; i < logs.size(); ++i)
        if (logs[i]["action"] == action)
            return int(i);
    return 0;
}

// Each picture set has its own block, because a ScreenWorld resets shared singletons when it is
// made and when it goes, so two must not overlap. Within a block snap() is used where the window
// is still needed, and shot() comes last.
void auditLogs(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("audit_actions_loaded"), auditWindow(), kWide);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = auditWindow();
        showTab(window, 1);
        c.shot(QStringLiteral("audit_traffic_loaded"), window, kWide);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        // Changed before the window opens, so that the first load already reads the altered action
        // name.
        world.engine().state().actionLogs[3]["action"] = "ROUTE_TELEPORTED";
        // Only the traffic request is made to fail, with a platform error; the action tab still
        // loads and is pictured first.
        world.engine().failWith(
            QStringLiteral("get_traffic_logs"), QStringLiteral("platform"),
            Json{{"platform_code", "ERR_NETWORK"}, {"message", "No route to the traffic store"}});
        QWidget* window = auditWindow();
        c.snap(QStringLiteral("audit_actions_error"), window);
        showTab(window, 1);
        c.shot(QStringLiteral("audit_traffic_error"), window, kWide);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        // Both tabs are emptied by different means: the action log becomes an empty array, while
        // the traffic log is switched off.
        world.engine().state().actionLogs = Json::array();
        world.engine().state().trafficLogsEnabled = false;
        QWidget* window = auditWindow();
        c.snap(QStringLiteral("audit_actions_empty"), window);
        showTab(window, 1);
        c.shot(QStringLiteral("audit_traffic_empty"), window, kWide);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        const Json& logs = world.engine().state().actionLogs;
        // If the entry sits at position 2, the button clicked below is log-2-details.
        const int edited = firstWith(logs, "ROUTE_EDITED");
        const int connected = firstWith(logs, "ROUTE_CONNECTED");
        QWidget* window = auditWindow();
        clickNamed(window, QStringLiteral("log-%1-details").arg(edited));
        c.snap(QStringLiteral("audit_action_details_services"), window);
        // The first details dialog is closed before the second is opened, so that the last picture
        // shows one alone.
        clickNamed(window, QStringLiteral("logDetailsClose"));
        clickNamed(window, QStringLiteral("log-%1-details").arg(connected));
        c.shot(QStringLiteral("audit_action_details_access"), window, kWide);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = auditWindow();
        showTab(window, 1);
        // The traffic buttons are matched by prefix and suffix, as the middle part of their names
        // is not known here. The loop stops at the first match, so a single dialog opens.
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("traffic-")) &&
                w->objectName().endsWith(QLatin1String("-details"))) {
                clickAt(w, w->rect().center());
                break;
            }
        gallery::settle(10);
        c.shot(QStringLiteral("audit_traffic_details"), window, kWide);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = auditWindow();
        showTab(window, 1);
        auto* box = window->findChild<QComboBox*>(QStringLiteral("periodBox"));
        box->setFocus();
        // A key press is used rather than setCurrentIndex(), because a combo box emits activated()
        // only for a choice made by the user. End picks its last entry.
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(box, &end);
        gallery::settle(10);
        c.snap(QStringLiteral("audit_date_range"), window);
        // an end before the start: the error line and a disabled Apply
        showCustomDateRangeDialog(window, QDateTime(QDate(2026, 3, 10), QTime(18, 0)),
                                  QDateTime(QDate(2026, 3, 10), QTime(9, 0)), {});
        gallery::settle(10);
        c.shot(QStringLiteral("audit_date_range_invalid"), window, kWide);
    }
}

} // namespace

QV_GALLERY_PAGE("audit_logs", auditLogs);
