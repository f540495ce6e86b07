#include "app/screens/common/start_from_page.h"

#include <QPointer>

#include "app/screens/common/refresh_on_change.h"
#include "app/utils/alerts.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

namespace qv {
namespace {

QCoro::Task<> runFromPage(QPointer<QObject> page, QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (const LinkLostError&) {
        // The link loss reboots and says so itself.
    } catch (...) {
        logger().error(QStringLiteral("Error in ") + what + QStringLiteral(": ") +
                       describe(std::current_exception()));
        // A view closed meanwhile shows nothing of the outcome.
        if (page)
            showAlert(t().error.unknown_error_please_try_again());
    }
    if (page)
        if (RefreshOnChange* refresh = RefreshOnChange::of(page))
            refresh->schedule();
}

} // namespace

void startFromPage(QObject* page, QCoro::Task<> task, QString what) {
    spawn(runFromPage(QPointer<QObject>(page), std::move(task), what), what);
}

} // namespace qv
