/*
 * Reacts to an invalid token while a user is signed in: it shows a notice, signs out unless the
 * application mode works without a user, then raises a flag and signals the listeners.
 */
#include "app/providers/token_validity_provider.h"

#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/sign_out.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "i18n/translations.h"

void TokenValidityProvider::setChanged(bool value) {
    if (changed_ == value)
        return;
    changed_ = value;
    emit changed();
}

QCoro::Task<> TokenValidityProvider::checkTokenValidity() {
    if (qv::get<GlobalProvider>().isTokenValid() ||
        qv::get<AuthProvider>().status() != AuthStatus::loggedIn)
        co_return;
    showAlert(t().anonymisation_platform.unable_to_validate_token_please_try_logging_in_again());
    const bool bypass = co_await bypassTokenCheck();
    if (!bypass)
        co_await signout();
    setChanged(true);
    // setChanged stays silent when the flag is already set, so this emission lets a second invalid
    // token reach the listeners too.
    emit changed();
}

QCoro::Task<bool> TokenValidityProvider::bypassTokenCheck() {
    const ApplicationMode mode = co_await RPCClient::instance().getApplicationMode();
    co_return mode == ApplicationMode::anonymisationPlatform ||
        mode == ApplicationMode::anonymisationServices || mode == ApplicationMode::lumivoss;
}

QCoro::Task<> TokenValidityProvider::signout() {
    co_await SignOut::run();
}
