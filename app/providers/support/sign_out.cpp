#include "app/providers/support/sign_out.h"

#include <chrono>

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/feature_holder.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"

namespace {

using namespace std::chrono_literals;

// The sign-in screen is shown by then; a service that kept the token must not pass for signed
// out.
QCoro::Task<> logoutTellingFailure() {
    try {
        co_await qv::get<AuthProvider>().logout();
    } catch (...) {
        showHolderError(std::current_exception());
    }
}

bool tableHoldsRoutes() {
    const GlobalProvider& global = qv::get<GlobalProvider>();
    return global.getPrivacyRoute().has_value() || global.isAnyServiceActive() ||
           global.isAnyRouteActive();
}

} // namespace

namespace SignOut {

QCoro::Task<> run() {
    co_await RPCClient::instance().stopAllRoutes();
    // The old user's fetches must not go on retrying for the next one.
    for (std::size_t i = 0; i < enumCount<ApplicationMode>(); ++i)
        if (FeatureHolder* holder =
                FeatureHolders::find(static_cast<ApplicationMode>(i), /*create=*/false))
            holder->cancelFetchLoops();
    qv::get<PellatineAccessProvider>().clearPellatineAccess();
    if (tableHoldsRoutes())
        co_await qv::sleepFor(1000ms);
    qv::spawn(logoutTellingFailure(), QStringLiteral("sign-out in the service"));
    qv::get<AuthProvider>().setStatus(AuthStatus::loggedOut);
    qv::get<AppRouterProvider>().navigateTo(AppRoute::signin, /*forced=*/true);
}

} // namespace SignOut
