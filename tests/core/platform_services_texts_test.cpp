// The texts of a service's chains in the services table and the route editor, and the rules of
// a table row's buttons.
#include <gtest/gtest.h>

#include "app/utils/platform_services_texts.h"

using namespace platform_services;

namespace {

// A null argument leaves its field as the default constraint has it, which is how a row says "not
// restricted"; an empty string would be a set value instead.
QuorvaneNodeConstraint hop(const char* country, const char* ip, const char* continent) {
    QuorvaneNodeConstraint c;
    if (country)
        c.country = QString::fromUtf8(country);
    if (ip)
        c.ip = QString::fromUtf8(ip);
    if (continent)
        c.continent = QString::fromUtf8(continent);
    return c;
}

QuorvaneNode node(const char* address, const char* country) {
    QuorvaneNode n;
    n.address = QString::fromUtf8(address);
    n.country = QString::fromUtf8(country);
    return n;
}

// Two nodes share 10.0.0.5: the later one names the country.
NodeLookup lookup() {
    // Both callbacks answer from fixed data. The pool ignores the role it is asked for, so a label
    // in these tests cannot depend on which role's nodes were searched.
    NodeLookup l;
    l.pool = [](NodeRole) {
        return std::vector<QuorvaneNode>{node("10.0.0.5", "France"), node("10.0.0.5", "Germany"),
                                         node("198.51.100.4", "Spain")};
    };
    l.nodeByIP = [](const QString& address) {
        return address == QStringLiteral("198.51.100.4") ? node("198.51.100.4", "Spain")
                                                         : node(qPrintable(address), "unknown");
    };
    return l;
}

// Null stands for a hop with no running node, as opposed to a running node with an empty address.
std::optional<QString> at(const char* address) {
    return address ? std::optional<QString>(QString::fromUtf8(address)) : std::nullopt;
}

} // namespace

// A country wins over an address, and a running node replaces the text of a restricted hop but is
// added to "Automatic". The table puts that addition on an indented line of its own, the editor in
// brackets. Only the editor still names the continent behind a running node.
TEST(PlatformServicesTexts, HopInTableAndEditor) {
    const struct {
        const char* name;
        QuorvaneNodeConstraint hop;
        const char* running;
        const char* table;
        const char* editor;
    } rows[] = {
        {"automatic", hop(nullptr, nullptr, nullptr), nullptr, "Automatic", "Automatic"},
        {"automatic, running", hop(nullptr, nullptr, nullptr), "10.0.0.5",
         "Automatic\n    Current: 10.0.0.5 (Germany)", "Automatic (Current: 10.0.0.5 (Germany))"},
        {"running address no node has", hop(nullptr, nullptr, nullptr), "203.0.113.9",
         "Automatic\n    Current: 203.0.113.9 ()", "Automatic (Current: 203.0.113.9 ())"},
        {"country", hop("Italy", nullptr, nullptr), nullptr, "Italy", "Italy"},
        {"country over address", hop("Italy", "198.51.100.4", nullptr), nullptr, "Italy", "Italy"},
        {"country, running", hop("Italy", nullptr, nullptr), "10.0.0.5",
         "Current: 10.0.0.5 (Germany)", "Current: 10.0.0.5 (Germany)"},
        {"known address", hop(nullptr, "198.51.100.4", nullptr), nullptr, "198.51.100.4 (Spain)",
         "198.51.100.4 (Spain)"},
        {"unknown address", hop(nullptr, "1.2.3.4", nullptr), nullptr, "1.2.3.4 (unknown)",
         "1.2.3.4 (unknown)"},
        {"continent", hop(nullptr, nullptr, "Europe"), nullptr, "Europe", "Europe"},
        {"continent, running", hop(nullptr, nullptr, "Europe"), "10.0.0.5",
         "Current: 10.0.0.5 (Germany)", "Current: 10.0.0.5 (Germany) [Europe]"},
    };
    for (const auto& r : rows) {
        const HopLabelInput in = hopInput(r.hop, at(r.running), NodeRole::pu1, lookup());
        EXPECT_EQ(getNodeDisplay(in).toStdString(), r.table) << r.name;
        EXPECT_EQ(getNodeDisplayConstraint(in).toStdString(), r.editor) << r.name;
    }
}

TEST(PlatformServicesTexts, PrivacyColumnIgnoresTheRunningRoute) {
    // The comparison is exact, so the line break and four spaces after the last hop belong to the
    // expected text, as does the second space behind "Vant:".
    EXPECT_EQ(getConstraintDataForTableDisplay(QuorvaneRouteConstraint{}, lookup()).toStdString(),
              "    Pu1: Automatic\n    Pu2: Automatic\n    Master: Automatic\n"
              "    Slave: Automatic\n    Vant:  Automatic\n    ");
    QuorvaneRouteConstraint c;
    // hopOf gives access to the hop inside c, so assigning to its result changes the constraint
    // itself.
    hopOf(c, NodeRole::master) = hop(nullptr, "1.2.3.4", nullptr);
    // With all three fields set only the country is shown: Italy, neither the address nor Asia.
    hopOf(c, NodeRole::slave) = hop("Italy", "198.51.100.4", "Asia");
    hopOf(c, NodeRole::vant) = hop(nullptr, nullptr, "Asia");
    EXPECT_EQ(getConstraintDataForTableDisplay(c, lookup()).toStdString(),
              "    Pu1: Automatic\n    Pu2: Automatic\n    Master: 1.2.3.4 (unknown)\n"
              "    Slave: Italy\n    Vant:  Asia\n    ");
}

TEST(PlatformServicesTexts, TunnelColumnShowsTheRunningNodes) {
    QuorvaneRouteConstraint c;
    // The hop set for the master role comes out on the Ps1 line of this column, where the privacy
    // column calls it Master.
    hopOf(c, NodeRole::master) = hop("Italy", nullptr, nullptr);
    // Without a running route the column falls back to the constraints alone.
    EXPECT_EQ(getRouteDataForTableDisplay(c, std::nullopt, lookup()).toStdString(),
              "    Pu1: Automatic\n    Pu2: Automatic\n    Ps1: Italy\n    Ps2: Automatic\n    ");
    QuorvaneRoute running;
    // Only two hops of the running route are filled. Pu2 and Ps2 must therefore stay plain
    // "Automatic", without a "Current" part.
    running.pu1 = QStringLiteral("10.0.0.5");
    running.ps1 = QStringLiteral("198.51.100.4");
    // Pu1 is automatic and keeps its word above the running node, while on Ps1 the running node
    // takes the place of Italy.
    EXPECT_EQ(getRouteDataForTableDisplay(c, running, lookup()).toStdString(),
              "    Pu1: Automatic\n    Current: 10.0.0.5 (Germany)\n    Pu2: Automatic\n"
              "    Ps1: Current: 198.51.100.4 (Spain)\n    Ps2: Automatic\n    ");
}

TEST(PlatformServicesTexts, RouteIdShortened) {
    // More than four characters are cut to the last four behind three dots. Exactly four stay as
    // they are, and five already get the dots, although "...bcde" is longer than "abcde".
    EXPECT_EQ(shortRouteId(QStringLiteral("12345678")), QStringLiteral("...5678"));
    EXPECT_EQ(shortRouteId(QStringLiteral("abcd")), QStringLiteral("abcd"));
    EXPECT_EQ(shortRouteId(QStringLiteral("abcde")), QStringLiteral("...bcde"));
}

TEST(PlatformServicesTexts, RowState) {
    using S = UserRouteStatus;
    // In these rows the refresh button can be pressed exactly when there is a route, and it is
    // active when the service is online or has a route. Opening needs an active route; editing
    // needs an online, inactive service that is not waiting. A running route can be disconnected
    // even while offline.
    const struct {
        const char* name;
        bool online;
        S status;
        bool waiting;
        bool hasRoute;
        const char* label;
        bool connect, edit, open, refreshActive, refreshEnabled;
    } rows[] = {
        {"offline, no route", false, S::ROUTE_INACTIVE, false, false, "Connect", false, false,
         false, false, false},
        {"offline, running", false, S::ROUTE_ACTIVE, false, true, "Disconnect", true, false, true,
         true, true},
        {"online, idle", true, S::ROUTE_INACTIVE, false, false, "Connect", true, true, false, true,
         false},
        {"online, stale route", true, S::ROUTE_INACTIVE, false, true, "Connect", true, true, false,
         true, true},
        {"waiting", true, S::ROUTE_INACTIVE, true, false, "Waiting...", false, false, false, true,
         false},
        {"stopping", true, S::PENDING_STOP, false, true, "Disconnecting...", false, false, false,
         true, true},
        {"reconnecting", true, S::RECONNECTING, false, true, "Reconnecting...", true, false, false,
         true, true},
    };
    for (const auto& r : rows) {
        const ServiceRowState s = serviceRowState(r.online, r.status, r.waiting, r.hasRoute);
        EXPECT_EQ(s.connectLabel.toStdString(), r.label) << r.name;
        EXPECT_EQ(s.connectEnabled, r.connect) << r.name;
        EXPECT_EQ(s.editEnabled, r.edit) << r.name;
        EXPECT_EQ(s.openEnabled, r.open) << r.name;
        EXPECT_EQ(s.refreshActive, r.refreshActive) << r.name;
        EXPECT_EQ(s.refreshEnabled, r.refreshEnabled) << r.name;
        // Has no column of its own because it follows from the status: the waiting and offline
        // rows with an inactive route expect the primary look too, although their button is
        // disabled.
        EXPECT_EQ(s.connectPrimary, r.status == S::ROUTE_INACTIVE) << r.name;
    }
}
