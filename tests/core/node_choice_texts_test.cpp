// The texts of the node choices: role buttons of both panel kinds, picker rows, map role labels,
// the access column's exit lines.
#include <gtest/gtest.h>

#include "app/utils/node_choice_texts.h"
#include "i18n/locale_settings.h"

namespace {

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

const QuorvaneNodeConstraint kAutomatic = hop(nullptr, nullptr, nullptr);
const QuorvaneNodeConstraint kByCountry = hop("France", nullptr, nullptr);
const QuorvaneNodeConstraint kByKnownIp = hop(nullptr, "198.51.100.4", nullptr);
const QuorvaneNodeConstraint kByUnknownIp = hop(nullptr, "1.2.3.4", nullptr);
const QuorvaneNodeConstraint kByContinent = hop(nullptr, nullptr, "Europe");

struct HopRow {
    const char* name;
    QuorvaneNodeConstraint hop;
    const char* hopAddressCountry;
    bool running; // the route uses 10.0.0.5 (Germany) for the role
    const char* access;
    const char* gateway;
};

TEST(NodeChoiceTexts, RoleButtonsOfBothKinds) {
    const HopRow rows[] = {
        {"automatic", kAutomatic, "", false, "Automatic", "Automatic "},
        {"automatic, running", kAutomatic, "", true, "Automatic (Current: 10.0.0.5 (Germany))",
         "Automatic (Current: 10.0.0.5)"},
        {"country", kByCountry, "", false, "France", "France "},
        {"country, running", kByCountry, "", true, "Current: 10.0.0.5 (Germany)",
         "France (Current: 10.0.0.5)"},
        {"known address", kByKnownIp, "France", false, "198.51.100.4 (France)",
         "198.51.100.4 (France)"},
        {"known address, running", kByKnownIp, "France", true, "Current: 10.0.0.5 (Germany)",
         "198.51.100.4 (France)"},
        {"unknown address", kByUnknownIp, "unknown", false, "1.2.3.4 (unknown)",
         "1.2.3.4 (unknown)"},
        {"continent", kByContinent, "", false, "Europe", "Europe "},
        {"continent, running", kByContinent, "", true, "Current: 10.0.0.5 (Germany) [Europe]",
         "Europe (Current: 10.0.0.5)"},
    };
    for (const HopRow& r : rows) {
        HopLabelInput in;
        in.hop = r.hop;
        in.hopAddressCountry = QString::fromUtf8(r.hopAddressCountry);
        if (r.running) {
            in.current = QStringLiteral("10.0.0.5");
            in.currentCountry = QStringLiteral("Germany");
        }
        EXPECT_EQ(accessHopLabel(in), QString::fromUtf8(r.access)) << r.name;
        EXPECT_EQ(lumivossHopLabel(in), QString::fromUtf8(r.gateway)) << r.name;
    }
}

TEST(NodeChoiceTexts, RunningNodeOutsideTheRolesPoolHasNoCountry) {
    HopLabelInput in;
    in.current = QStringLiteral("10.9.9.9");
    EXPECT_EQ(accessHopLabel(in), QStringLiteral("Automatic (Current: 10.9.9.9 ())"));
}

TEST(NodeChoiceTexts, PickersAndMapLabels) {
    EXPECT_EQ(constraintKindItems(),
              QStringList({"Automatic", "By continent", "By country", "By node IP"}));
    QuorvaneNode node;
    node.address = QStringLiteral("198.51.100.4");
    node.country = QStringLiteral("France");
    EXPECT_EQ(nodeChoiceRow(node), QStringLiteral("198.51.100.4 (France)"));

    const std::pair<NodeRole, const char*> roles[] = {
        {NodeRole::pu1, "Select Pu1 Node"},     {NodeRole::pu2, "Select Pu2 Node"},
        {NodeRole::slave, "Select Slave Node"}, {NodeRole::master, "Select Master Node"},
        {NodeRole::vant, "Select Vantrel"},
    };
    for (const auto& [role, title] : roles)
        EXPECT_EQ(nodeDialogTitle(role), QString::fromUtf8(title));

    EXPECT_EQ(mapRoleLabel(std::nullopt), QString());
    QStringList labels;
    for (NodeRole role : kNodeRoles)
        labels << mapRoleLabel(role);
    EXPECT_EQ(labels, QStringList({"Pu1", "Pu2", "Slave", "Master", "Vantrel"}));
    // The chain's names are fixed texts; the dialog titles follow the language.
    LocaleSettings::instance().setLocale(AppLocale::de);
    EXPECT_EQ(mapRoleLabel(NodeRole::vant), QStringLiteral("Vantrel"));
    EXPECT_NE(nodeDialogTitle(NodeRole::vant), QStringLiteral("Select Vantrel"));
    LocaleSettings::instance().setLocale(AppLocale::en);
}

struct ExitRow {
    const char* name;
    UserRouteStatus status;
    QuorvaneNodeConstraint exit;
    const char* connected;
    const char* first;
    const char* second;
    const char* country;
};

TEST(NodeChoiceTexts, AccessExitLines) {
    const auto countryOf = [](const QString& address) {
        if (address == QLatin1String("198.51.100.4"))
            return QStringLiteral("France");
        if (address == QLatin1String("203.0.113.9"))
            return QStringLiteral("Japan");
        return QStringLiteral("unknown");
    };
    const ExitRow rows[] = {
        {"inactive, automatic", UserRouteStatus::ROUTE_INACTIVE, kAutomatic, nullptr,
         "Selected target Vantrel:", "IP: Automatic - Country:", "Automatic"},
        {"inactive, by country", UserRouteStatus::ROUTE_INACTIVE, kByCountry, nullptr,
         "Selected target Vantrel:", "IP: Automatic - Country:", "France"},
        {"inactive, by address", UserRouteStatus::ROUTE_INACTIVE, kByKnownIp, nullptr,
         "Selected target Vantrel:", "IP: 198.51.100.4 - Country:", "France"},
        {"inactive, address not among the nodes", UserRouteStatus::ROUTE_INACTIVE, kByUnknownIp,
         nullptr, "Selected target Vantrel:", "IP: 1.2.3.4 - Country:", "unknown"},
        {"active, automatic", UserRouteStatus::ROUTE_ACTIVE, kAutomatic, "203.0.113.9",
         "Your public IP is: 203.0.113.9", "Country:", "Japan"},
        {"active, by country", UserRouteStatus::ROUTE_ACTIVE, kByCountry, "198.51.100.4",
         "Your public IP is: 198.51.100.4", "Country:", "France"},
        // The service used another exit than the one configured: the address is the real one.
        {"active, another exit than configured", UserRouteStatus::ROUTE_ACTIVE, kByKnownIp,
         "203.0.113.9", "Your public IP is: 203.0.113.9", "Country:", "Japan"},
        {"active, running exit unknown", UserRouteStatus::ROUTE_ACTIVE, kByKnownIp, nullptr,
         "Your public IP is: 198.51.100.4", "Country:", "France"},
        {"active, nothing known", UserRouteStatus::ROUTE_ACTIVE, kAutomatic, nullptr,
         "Your public IP is: Automatic", "Country:", "Automatic"},
        {"reconnecting", UserRouteStatus::RECONNECTING, kByCountry, "203.0.113.9",
         "Selected target Vantrel:", "IP: Automatic - Country:", "Japan"},
    };
    for (const ExitRow& r : rows) {
        const std::optional<QString> connected =
            r.connected ? std::optional<QString>(QString::fromUtf8(r.connected)) : std::nullopt;
        const AccessExitText text = accessExitText(r.status, r.exit, connected, countryOf);
        EXPECT_EQ(text.firstLine, QString::fromUtf8(r.first)) << r.name;
        EXPECT_EQ(text.secondLine, QString::fromUtf8(r.second)) << r.name;
        EXPECT_EQ(text.country, QString::fromUtf8(r.country)) << r.name;
    }
}

} // namespace
