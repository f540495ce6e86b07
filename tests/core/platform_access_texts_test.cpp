// The texts of the platform rules table: one hop, the five-hop route text, the state of a row's
// buttons, the multi-route button's label and the destination cell's lines.
#include <gtest/gtest.h>

#include "app/providers/platform_access_provider.h"
#include "app/utils/platform_access_texts.h"
#include "shared/errors.h"

namespace {

// A null argument leaves its field as the default constructor made it. With three nulls the result
// is a constraint that asks for nothing, which the tests below expect to be shown as "Automatic".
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

RuleHopInput input(std::optional<QuorvaneNodeConstraint> c, bool running,
                   const char* addressCountry = "") {
    RuleHopInput in;
    in.constraint = std::move(c);
    if (running) {
        in.current = QStringLiteral("10.0.0.5");
        in.currentCountry = QStringLiteral("Germany");
    }
    in.addressCountry = QString::fromUtf8(addressCountry);
    return in;
}

// The rows fix the order of precedence. A country wins over an address, and an address is shown
// with its country in brackets. A current node replaces a chosen country, address or continent, is
// added under "Automatic" as a second line, and is ignored when there is no constraint.
TEST(PlatformAccessTexts, OneHop) {
    const QuorvaneNodeConstraint automatic = hop(nullptr, nullptr, nullptr);
    const struct {
        const char* name;
        RuleHopInput in;
        // The whole text is compared, so the leading space of " Current: ..." and the four spaces
        // after the line break in the automatic case are part of the contract.
        const char* shown;
    } rows[] = {
        {"no constraint", input(std::nullopt, false), "N/A"},
        {"no constraint, running", input(std::nullopt, true), "N/A"},
        {"automatic", input(automatic, false), "Automatic"},
        {"automatic, running", input(automatic, true),
         "Automatic\n    Current: 10.0.0.5 (Germany)"},
        {"country", input(hop("France", nullptr, nullptr), false), "France"},
        {"country, running", input(hop("France", nullptr, nullptr), true),
         " Current: 10.0.0.5 (Germany)"},
        {"country before address", input(hop("France", "1.2.3.4", nullptr), false), "France"},
        {"known address", input(hop(nullptr, "198.51.100.4", nullptr), false, "France"),
         "198.51.100.4 (France)"},
        {"unknown address", input(hop(nullptr, "1.2.3.4", nullptr), false, "unknown"),
         "1.2.3.4 (unknown)"},
        {"address, running", input(hop(nullptr, "1.2.3.4", nullptr), true),
         " Current: 10.0.0.5 (Germany)"},
        {"continent", input(hop(nullptr, nullptr, "Asia"), false), "Asia"},
        {"continent, running", input(hop(nullptr, nullptr, "Asia"), true),
         " Current: 10.0.0.5 (Germany)"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(getNodeDisplay(r.in).toStdString(), r.shown) << r.name;
}

// Each line is four spaces, the role's name and the text of its hop. Pu1 is given a running
// automatic hop because that text has two lines: its own line break and indent must pass through
// unchanged.
TEST(PlatformAccessTexts, TheFiveLinesKeepTheirOrderAndTrailingIndent) {
    // master is ps1 and slave ps2: the lines name them in the order Pu1, Pu2, Master, Slave.
    const auto hopOf = [](NodeRole role) {
        switch (role) {
        case NodeRole::pu1:
            return input(hop(nullptr, nullptr, nullptr), true);
        case NodeRole::pu2:
            return input(hop("France", nullptr, nullptr), false);
        case NodeRole::master:
            return input(hop(nullptr, nullptr, "Asia"), false);
        case NodeRole::slave:
            return input(hop(nullptr, "1.2.3.4", nullptr), false, "unknown");
        // This role leaves the switch for the return below it, so it has no constraint and its
        // line must read "N/A".
        case NodeRole::vant:
            break;
        }
        return input(std::nullopt, false);
    };
    // The text ends with a line break and four more spaces, so code that puts something after it
    // starts already indented. Trimming the end would break this comparison.
    EXPECT_EQ(getRouteDataForTableDisplay(hopOf).toStdString(),
              "    Pu1: Automatic\n    Current: 10.0.0.5 (Germany)\n"
              "    Pu2: France\n"
              "    Master: Asia\n"
              "    Slave: 1.2.3.4 (unknown)\n"
              "    Vant: N/A\n"
              "    ");
}

// Three rules show in the rows. A waiting mark replaces the label whatever the status, a ticked
// row cannot be connected or disconnected by its own button, and a row can be edited only while
// its route is inactive and not waiting. Waiting disables the connect button of an inactive row,
// but not that of the last row.
TEST(PlatformAccessTexts, RowButtonsByStatusWaitingAndTick) {
    using S = UserRouteStatus;
    const struct {
        S status;
        bool waiting;
        bool selected;
        bool countdown;
        const char* label;
        // The edit value is the expected state of two buttons, edit and delete, which must agree
        // in every row.
        bool primary, connect, edit;
    } rows[] = {
        {S::ROUTE_INACTIVE, false, false, false, "Connect", true, true, true},
        {S::ROUTE_INACTIVE, false, true, false, "Connect", true, false, true},
        {S::ROUTE_INACTIVE, true, false, false, "Waiting...", true, false, false},
        {S::PENDING_START, false, false, false, "Connecting...", false, true, false},
        {S::ROUTE_ACTIVE, false, false, false, "Disconnect", false, true, false},
        {S::ROUTE_ACTIVE, false, true, false, "Disconnect", false, false, false},
        {S::PENDING_STOP, false, false, false, "Disconnecting...", false, false, false},
        {S::MAX_ATTEMPTS_REACHED, false, false, false, "Cancel", false, true, false},
        {S::PENDING_RECONNECTION, false, false, true, "Retrying", false, true, false},
        {S::RECONNECTING, false, true, true, "Reconnecting...", false, false, false},
        // A waiting mark does not hold the countdown: it has its own ask for seconds.
        {S::RECONNECTING_WITH_KILLSW, true, false, true, "Waiting...", false, true, false},
    };
    for (const auto& r : rows) {
        // The status value is used as an index, so the name table must follow the order of the
        // enum from zero.
        SCOPED_TRACE(std::string(EnumNames<UserRouteStatus>::names[std::size_t(r.status)]) +
                     (r.waiting ? " waiting" : "") + (r.selected ? " selected" : ""));
        const RuleRowActions a = ruleRowActions(r.status, r.waiting, r.selected);
        EXPECT_EQ(a.countdown, r.countdown);
        EXPECT_EQ(a.connectLabel.toStdString(), r.label);
        EXPECT_EQ(a.primary, r.primary);
        EXPECT_EQ(a.connectEnabled, r.connect);
        EXPECT_EQ(a.editEnabled, r.edit);
        EXPECT_EQ(a.deleteEnabled, r.edit);
    }
}

// The comparison is exact, including the small "all" beside the capital "Selected".
TEST(PlatformAccessTexts, MultiRouteLabels) {
    using M = PlatformAccessProvider::MultirouteSelectionStatus;
    EXPECT_EQ(getButtonLabelForSelectedRoutes(M::connectAll), "Connect all");
    EXPECT_EQ(getButtonLabelForSelectedRoutes(M::disconnectAll), "Disconnect all");
    EXPECT_EQ(getButtonLabelForSelectedRoutes(M::connectSelected), "Connect Selected");
    EXPECT_EQ(getButtonLabelForSelectedRoutes(M::disconnectSelected), "Disconnect Selected");
}

} // namespace

// The limit counts filters, not lines: six filters with a limit of 5 give five lines and a closing
// "…", six in all, while exactly five give no "…". A limit of -1 shows them all.
TEST(PlatformAccessTexts, DestinationLinesAreCutAfterTheLimit) {
    const auto serialised = [](int n) {
        QStringList texts;
        // The blank before the first semicolon is deliberate: the expected line has none there, so
        // the parts must be trimmed before they are joined again.
        for (int i = 0; i < n; ++i)
            texts << QStringLiteral("tcp ; 10.0.0.%1; any").arg(i);
        return texts;
    };
    const QString line0 = QStringLiteral("Protocol: tcp; Address: 10.0.0.0; Port: any");
    const struct {
        int filters;
        qsizetype limit;
        qsizetype lines;
        bool cut;
    } cases[] = {
        {0, 5, 0, false}, {1, 5, 1, false},     {5, 5, 5, false},
        {6, 5, 6, true},  {100000, 5, 6, true}, {7, -1, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filters);
        const QString text = destinationFilterLines(serialised(c.filters), c.limit);
        // Splitting an empty text gives a list with one empty string, so the case of no filters
        // has to be turned into an empty list by hand to count zero lines.
        const QStringList lines = text.isEmpty() ? QStringList() : text.split('\n');
        EXPECT_EQ(lines.size(), c.lines);
        // Calling first() on an empty list is not allowed, hence the guard.
        if (c.filters > 0) {
            EXPECT_EQ(lines.first(), line0);
        }
        EXPECT_EQ(!lines.isEmpty() && lines.last() == QStringLiteral("…"), c.cut);
    }
    // A text of fewer than three parts fails the whole list, also beyond the lines shown.
    QStringList bad = serialised(10);
    bad << QStringLiteral("tcp;any");
    // The bad text is the eleventh and the limit is 5, so every text has to be parsed before the
    // list is cut.
    EXPECT_THROW(destinationFilterLines(bad, 5), GeneralError);
}
