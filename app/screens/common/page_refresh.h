#pragma once
// The periodic refresh of a feature page, the one helper of every feature page (Pellatine Access,
// Pellatine Services, the two Anonymisation Platform pages, the gateway).
//
// A page makes one, as its child, in its constructor and lets it run:
//
//     qv::PageRefreshOptions o; // field by field: -Wmissing-field-initializers
//     o.route = AppRoute::pellatineServices;
//     o.fetch = [&holder] { return holder.fetchData(true); };
//     o.onSuccess = [this] { setErrorText({}); };
//     o.onError = [this](std::exception_ptr) { setErrorText(unknownErrorText()); };
//     o.clearReadyState = [h = QPointer(&holder)] { if (h) h->clearReadyState(); };
//     new qv::PageRefresh(this, periods, router, std::move(o));
//
// What it does:
// - Right after the first frame: onFirstFrame, then a fetch and, while the current route is the
//   page's own, a periodic fetch at the period. A change of the period while the page is shown
//   restarts both at once; a zero period stops them.
// - With a zero period ("Off"): one fetch through PageRefreshProvider::handleDurationZeroCase,
//   whose failure is only logged. A page with onFirstFrame (its stored settings or rules) makes
//   it last, after the first frame; the others at once, when first shown.
// - The page's error view: FailedReads keeps it while a read that failed has not succeeded again.
// - One fetch at a time: a tick while a fetch (or its retry loop) runs joins it. A platform error
//   is logged as a warning and retried every 5 seconds; any other error is logged and handed to
//   onError; a lost link is silent. onSuccess and onError run only while the page exists.
// - The page closes when it is destroyed: the timer stops, the retry loop ends at its next step,
//   and 10 ms later clearReadyState runs, unless a page of the same route opened meanwhile.
//   clearReadyState runs when the page is gone: capture holders (behind a QPointer), never the
//   page.
// Every timer runs on qv::scheduler(), so the tests drive it with the virtual clock.

#include <chrono>
#include <exception>
#include <functional>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "app/providers/app_route.h"
#include "app/providers/support/fetch_loop.h"
#include "runtime/scheduler.h"

class AppRouterProvider;
class PageRefreshProvider;
class QWidget;

namespace qv {

struct PageRefreshOptions {
    // The page's own route: the periodic fetch runs only while it is current.
    AppRoute route = AppRoute::pellatineAccess;
    // One fetch of the page's data; platform errors are retried here.
    std::function<QCoro::Task<>()> fetch;
    std::function<void()> onSuccess;
    // Any failure but a platform error or a lost link, after it has been logged.
    std::function<void(std::exception_ptr)> onError;
    // 10 ms after the page has closed, unless it was reopened meanwhile.
    std::function<void()> clearReadyState;
    // Right after the first frame, before the first fetch (the gateway loads its settings).
    std::function<void()> onFirstFrame;
};

// The reads that feed a page's error view (its data, its stored settings or rules): the view
// stays while any read that failed has not succeeded since, so a later success of another read
// never hides a failure, and the service answering again always ends the view.
class FailedReads {
public:
    enum Read { data, stored };
    // Records one read's outcome; answers whether the page still has a failed read.
    bool record(Read read, bool failed) {
        failed_[read] = failed;
        return any();
    }
    bool failed(Read read) const { return failed_[read]; }
    bool any() const { return failed_[data] || failed_[stored]; }

private:
    bool failed_[2] = {false, false};
};

class PageRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds CLEAR_DELAY{10};

    PageRefresh(QWidget* page, PageRefreshProvider& periods, AppRouterProvider& router,
                PageRefreshOptions options);
    ~PageRefresh() override;

    // A fetch now; joins the one that runs.
    void fetchNow();
    bool isPolling() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstShown();
    void fetchOnceWhenOff();
    void startTimer(std::chrono::milliseconds period);
    QCoro::Task<> fetch();

    PageRefreshProvider& periods_;
    AppRouterProvider& router_;
    PageRefreshOptions options_;
    bool shown_ = false;
    FetchLoop loop_;
    Timer timer_;
    Timer firstFrame_;
};

} // namespace qv
