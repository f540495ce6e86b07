/*
 * Gives route features their error handling, a retrying fetch loop and a host through which they
 * reach the global and Pellatine Access holders. A fetch takes a ticket from its gate and repeats
 * its body while that ticket is current, so a newer fetch or a cancel retires it. Host calls go
 * through featureHost(), which picks an installed host or else the built-in one that forwards to
 * the real holders. The route searches in the base class use only knownRoutes(), so they work with
 * either host.
 */
#include "app/providers/feature_support.h"

#include "app/providers/global_provider.h"
#include "app/providers/node_role.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/registry.h"
#include "app/utils/alerts.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"

namespace qv {

namespace {
// The retry warning in runFetchLoop spells this delay out as 5 seconds, so the two must change
// together.
constexpr Millis FETCH_RETRY_DELAY{5000};
}

QuorvaneNodeConstraint& hopOf(QuorvaneRouteConstraint& constraint, int role) {
    // The leading :: selects the global overload that takes a NodeRole.
    return ::hopOf(constraint, static_cast<NodeRole>(role));
}

std::optional<QString> hopOf(const QuorvaneRoute& route, int role) {
    return ::hopOf(route, static_cast<NodeRole>(role));
}

bool isLinkLost(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LinkLostError&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isServiceError(std::exception_ptr error, bool platformToo) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException&) {
        return true;
    } catch (const QuorvaneAPIException&) {
        // A platform error counts only when platformToo is set; otherwise alertFeatureError gives
        // it the generic text.
        return platformToo;
    } catch (...) {
        return false;
    }
}

QString errorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException& e) {
        return e.message;
    } catch (const QuorvaneAPIException& e) {
        return e.message;
    } catch (...) {
        return describe(error);
    }
}

void alertUnknownError(std::exception_ptr error, const QString& logPrefix) {
    logger().error(logPrefix + describe(error));
    showAlert(t().error.unknown_error_please_try_again());
}

void alertFeatureError(std::exception_ptr error, const QString& logPrefix, bool platformToo) {
    // This check comes first so that a lost link is neither logged nor alerted.
    if (isLinkLost(error))
        return;
    if (isServiceError(error, platformToo)) {
        showAlert(t().error.error_message(errorMessage(error)));
        return;
    }
    alertUnknownError(error, logPrefix);
}

QCoro::Task<bool> runFetchLoop(FetchLoopGate& gate, std::function<QCoro::Task<>()> body,
                               std::function<void(std::exception_ptr)> onOtherError) {
    // If this loop holds ticket 1 and a second one enters, the gate moves to 2 and this loop ends
    // at its next check. The gate is used by reference after each wait, so it must outlive the
    // loop.
    const std::uint64_t ticket = gate.enter();
    while (gate.current(ticket)) {
        std::exception_ptr failure;
        QString platformMessage;
        // The outcome is carried out of the handlers in these locals, because co_await is not
        // allowed inside a catch block.
        bool platform = false;
        try {
            co_await body();
            co_return true;
        } catch (const LinkLostError&) {
            // The caller gets false here and onOtherError is not called.
            co_return false;
        } catch (const QuorvaneAPIException& e) {
            platform = true;
            platformMessage = e.message;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!platform) {
            // Without a handler the error leaves through the task, so the caller sees an exception
            // and not false.
            if (!onOtherError)
                std::rethrow_exception(failure);
            onOtherError(failure);
            co_return false;
        }
        logger().warning(QStringLiteral("Quorvane API error: ") + platformMessage +
                         QStringLiteral(". Retrying in 5 seconds."));
        // The ticket is tested again after this wait, so a loop cancelled meanwhile does not run
        // its body again.
        co_await sleepFor(FETCH_RETRY_DELAY);
    }
    co_return false;
}

} // namespace qv

std::optional<QuorvaneRoute> FeatureHost::knownRoute(std::int64_t id) const {
    for (const QuorvaneRoute& route : knownRoutes())
        if (route.id == id)
            return route;
    return std::nullopt;
}

std::optional<QuorvaneRoute> FeatureHost::serviceRoute(const QString& serviceId) const {
    // The scan goes on after a match so that the last one wins: if routes 3 and 7 carry the
    // service in that table order, route 7 is returned.
    std::optional<QuorvaneRoute> found;
    for (const QuorvaneRoute& route : knownRoutes())
        if (route.service && route.service->id == serviceId)
            found = route;
    return found;
}

namespace {

// The host of the running program: the global holder and the Pellatine Access holder themselves.
class MainFeatureHost : public FeatureHost {
public:
    std::vector<QuorvaneRoute> knownRoutes() const override {
        // The routes are copied out, so a caller can keep walking the list while the table
        // changes.
        std::vector<QuorvaneRoute> out;
        for (const auto& [id, route] : qv::get<GlobalProvider>().routes())
            out.push_back(route);
        return out;
    }
    bool areAllRoutesActive() const override {
        return qv::get<GlobalProvider>().areAllRoutesActive();
    }
    bool isanyAnonPlatformRouteActive() const override {
        return qv::get<GlobalProvider>().isanyAnonPlatformRouteActive();
    }
    void putRoute(const QuorvaneRoute& route) override {
        GlobalProvider& global = qv::get<GlobalProvider>();
        global.putRoute(route);
        // putRoute is followed by an explicit notify, so callers of the host need not notify
        // themselves.
        global.notify();
    }
    void setApplicationMode(ApplicationMode mode) override {
        qv::get<GlobalProvider>().setApplicationMode(mode);
    }
    void setPlatformRouteRunning(bool running) override {
        qv::get<GlobalProvider>().setPlatformRouteRunning(running);
    }
    QCoro::Task<> fetchAccessData() override {
        return qv::get<PellatineAccessProvider>().fetchData();
    }
    void resetAccessRouteConstraint() override {
        qv::get<PellatineAccessProvider>().replaceRouteConstraint(QuorvaneRouteConstraint{});
    }
    void hideAccessCustomNodes() override {
        PellatineAccessProvider& access = qv::get<PellatineAccessProvider>();
        // The holder is driven through a toggle, so without this check a hidden panel would be
        // opened.
        if (access.showCustomNodes())
            access.toggleCustomNodes();
    }
};

// Null means that the built-in host is used.
FeatureHost* installedHost = nullptr;

} // namespace

FeatureHost& featureHost() {
    static MainFeatureHost mainHost;
    // The choice is made on each call, so a reference kept from before setFeatureHost may name the
    // earlier host.
    return installedHost ? *installedHost : mainHost;
}

// The pointer is stored without taking ownership: the host must live until it is replaced. Passing
// null brings back the built-in host.
void setFeatureHost(FeatureHost* host) {
    installedHost = host;
}
