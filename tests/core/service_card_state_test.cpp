// What a service card shows for each service state, route status and waiting mark.
#include <gtest/gtest.h>

#include "app/utils/service_card_state.h"
#include "i18n/locale_settings.h"

namespace {

using S = UserRouteStatus;
using I = ServiceIndicator;

// Each row is one combination of inputs with the whole card expected for it. Opening is enabled
// only for ROUTE_ACTIVE, online or offline. The primary style belongs to the cards that offer to
// connect, that is without a route or with an inactive one.
TEST(ServiceCardState, FollowsTheServiceTheRouteAndTheWait) {
    // The expected texts are English, so the locale is fixed before any state is computed.
    LocaleSettings::instance().setLocaleRaw(u"en");
    const struct Row {
        bool online;
        // No value means that the service has no route; both online and offline its card equals
        // the one for ROUTE_INACTIVE.
        std::optional<S> status;
        // Compare the first two rows: the wait changes the label from Connect to Waiting... and
        // disables the button, while indicator and status text stay the same.
        bool waiting;
        I indicator;
        const char* text;
        const char* label;
        bool primary;
        // Online, only the wait and PENDING_STOP disable the button. PENDING_START keeps it
        // enabled, so a route can be given up while it is still connecting.
        bool connectEnabled;
        bool openEnabled;
    } rows[] = {
        {true, std::nullopt, false, I::inactive, "Disconnected", "Connect", true, true, false},
        {true, std::nullopt, true, I::inactive, "Disconnected", "Waiting...", true, false, false},
        {true, S::ROUTE_INACTIVE, false, I::inactive, "Disconnected", "Connect", true, true, false},
        {true, S::PENDING_START, false, I::loading, "Connecting...", "Connecting...", false, true,
         false},
        {true, S::ROUTE_ACTIVE, false, I::active, "Connected", "Disconnect", false, true, true},
        {true, S::PENDING_STOP, false, I::loading, "Disconnecting...", "Disconnecting...", false,
         false, false},
        {true, S::RECONNECTING, false, I::loading, "Reconnecting...", "Reconnecting...", false,
         true, false},
        {true, S::PENDING_RECONNECTION, false, I::loading, "Retrying", "Retrying", false, true,
         false},
        {true, S::MAX_ATTEMPTS_REACHED, false, I::loading, "Max reconnection attempts reached",
         "Cancel", false, true, false},
        // Offline: "Offline" whatever the route does; a running route can still be stopped.
        {false, std::nullopt, false, I::offline, "Offline", "Connect", true, false, false},
        {false, S::ROUTE_INACTIVE, false, I::offline, "Offline", "Connect", true, false, false},
        {false, S::ROUTE_ACTIVE, false, I::offline, "Offline", "Disconnect", false, true, true},
        {false, S::MAX_ATTEMPTS_REACHED, false, I::offline, "Offline", "Cancel", false, true,
         false},
    };
    for (const Row& r : rows) {
        const ServiceCardState s = serviceCardState(r.online, r.status, r.waiting);
        // All rows share the same assertions, so the inputs are spelled out to tell which one
        // failed, for example "online no route waiting".
        const std::string where = std::string(r.online ? "online " : "offline ") +
                                  (r.status ? std::string(enumName(*r.status)) : "no route") +
                                  (r.waiting ? " waiting" : "");
        EXPECT_EQ(s.indicator, r.indicator) << where;
        EXPECT_EQ(s.statusText.toStdString(), r.text) << where;
        EXPECT_EQ(s.connectLabel.toStdString(), r.label) << where;
        EXPECT_EQ(s.connectPrimary, r.primary) << where;
        EXPECT_EQ(s.connectEnabled, r.connectEnabled) << where;
        EXPECT_EQ(s.openEnabled, r.openEnabled) << where;
    }
}

} // namespace
