/*
 * Runs the fetches of one page from its first showing to its destruction. The event filter catches
 * the first Show and calls firstShown(), which arranges the first fetch and the timer; each fetch
 * passes through loop_ and ends in onSuccess, onError or silence. The destructor schedules the
 * clearing of the page's state, and a counter per route, shared by all instances, tells whether
 * that is still wanted.
 */
#include "app/screens/common/page_refresh.h"

#include <cstdint>
#include <map>

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "app/providers/app_router_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/support/holder_errors.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace qv {
namespace {

// Per route, counts the openings and closings of its page: a clear scheduled at a closing runs
// only when nothing opened or closed since.
std::uint64_t& generation(AppRoute route) {
    // Static because the count has to outlive the page: the scheduled clear reads it after the
    // PageRefresh is gone.
    static std::map<AppRoute, std::uint64_t> generations;
    return generations[route];
}

} // namespace

PageRefresh::PageRefresh(QWidget* page, PageRefreshProvider& periods, AppRouterProvider& router,
                         PageRefreshOptions options)
    : QObject(page), periods_(periods), router_(router), options_(std::move(options)) {
    ++generation(options_.route);
    page->installEventFilter(this);
}

PageRefresh::~PageRefresh() {
    // The timers stop with their members, and loop_ ends the retry loop at its next step.
    if (!options_.clearReadyState)
        return;
    const AppRoute route = options_.route;
    // If opening made the count 1, closing makes it 2. A page of the same route opened within the
    // delay makes it 3, which no longer equals closedAt, and the clear is skipped.
    const std::uint64_t closedAt = ++generation(route);
    scheduler().singleShot(CLEAR_DELAY, [route, closedAt, clear = options_.clearReadyState] {
        if (generation(route) == closedAt)
            guard(QStringLiteral("clearing a page's ready state"), clear);
    });
}

bool PageRefresh::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends Show again each time a hidden page reappears; shown_ lets only the first one start
    // the refresh.
    if (event->type() == QEvent::Show && watched == parent() && !shown_) {
        shown_ = true;
        guard(QStringLiteral("page refresh start"), [this] { firstShown(); });
    }
    return false;
}

void PageRefresh::firstShown() {
    const bool storedFirst = bool(options_.onFirstFrame);
    if (!storedFirst)
        fetchOnceWhenOff();
    // After the first frame: the page shows before its first answer arrives.
    firstFrame_.start(Millis(0), [this, storedFirst] {
        if (storedFirst)
            options_.onFirstFrame();
        startTimer(periods_.refreshPeriod());
        // Connected only now, so that a change of the period before the first frame cannot start a
        // fetch ahead of onFirstFrame.
        connect(&periods_, &PageRefreshProvider::changed, this,
                [this] { startTimer(periods_.refreshPeriod()); });
        if (storedFirst)
            fetchOnceWhenOff();
    });
}

void PageRefresh::fetchOnceWhenOff() {
    if (periods_.refreshPeriod().count() == 0)
        spawn(periods_.handleDurationZeroCase(), QStringLiteral("page refresh when off"));
}

void PageRefresh::startTimer(std::chrono::milliseconds period) {
    timer_.stop();
    if (period.count() == 0)
        return;
    // Goes out whatever the route is; only the periodic timer below depends on it.
    fetchNow();
    if (router_.route() == options_.route)
        timer_.startPeriodic(period, [this] { fetchNow(); });
}

void PageRefresh::fetchNow() {
    spawn(fetch(), QStringLiteral("page refresh"));
}

QCoro::Task<> PageRefresh::fetch() {
    // The page may be destroyed during the wait, so self is checked before any member is touched
    // again. The outcome is kept in a local until then, which lets one check cover success and
    // failure.
    const QPointer<PageRefresh> self(this);
    const FetchLoop::Body body = options_.fetch;
    std::exception_ptr failure;
    try {
        co_await loop_.run(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        if (options_.onSuccess)
            options_.onSuccess();
        co_return;
    }
    if (isLinkLost(failure))
        co_return;
    logger().error(QStringLiteral("Exception on updating page data: ") + describe(failure));
    if (options_.onError)
        options_.onError(failure);
}

} // namespace qv
