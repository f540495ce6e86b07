/*
 * Produces the cell texts, button states and header of the rules table. A route cell asks the
 * caller for one hop at a time and formats it by the rule's choice and the running node, while the
 * button states follow from status, waiting mark and tick alone. Destination filters are checked
 * as a whole before any line is built.
 */
#include "app/utils/platform_access_texts.h"

#include "app/utils/route_status_text.h"
#include "shared/errors.h"

namespace {

bool isAutomatic(const QuorvaneNodeConstraint& hop) {
    return !hop.country && !hop.ip && !hop.continent;
}

} // namespace

QString getNodeDisplay(const RuleHopInput& hop) {
    // A missing constraint differs from an automatic one: this hop has no choice at all, so the
    // current node is not shown either.
    if (!hop.constraint)
        return QStringLiteral("N/A");
    const QString info = hop.current ? t().pellatine_access.current_info_country(
                                           {.info = *hop.current, .country = hop.currentCountry})
                                     : QString();
    const QuorvaneNodeConstraint& c = *hop.constraint;
    const QString blank = QStringLiteral(" ");
    if (isAutomatic(c)) {
        const QString automatic = t().pellatine_access.advanced.automatic();
        return info.isEmpty() ? automatic : automatic + QStringLiteral("\n    ") + info;
    }
    // From here a known running node hides the choice. The extra blank separates it from the one
    // after the role name's colon.
    if (c.country)
        return info.isEmpty() ? *c.country : blank + info;
    if (c.ip)
        return info.isEmpty() ? *c.ip + QStringLiteral(" (") + hop.addressCountry + QLatin1Char(')')
                              : blank + info;
    // The continent is certain to be set, since the automatic case and the other two parts have
    // been ruled out above.
    return info.isEmpty() ? *c.continent : blank + info;
}

QString getRouteDataForTableDisplay(const std::function<RuleHopInput(NodeRole)>& hopOf) {
    // Fixed names of the chain's positions, the same in every language.
    const std::pair<const char*, NodeRole> lines[] = {{"Pu1", NodeRole::pu1},
                                                      {"Pu2", NodeRole::pu2},
                                                      {"Master", NodeRole::master},
                                                      {"Slave", NodeRole::slave},
                                                      {"Vant", NodeRole::vant}};
    const QString indent = QStringLiteral("    ");
    QString out;
    for (const auto& [name, role] : lines) {
        // The break goes before every line but the first; the one after the loop then starts the
        // closing blank line.
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out +=
            indent + QString::fromLatin1(name) + QStringLiteral(": ") + getNodeDisplay(hopOf(role));
    }
    return out + QLatin1Char('\n') + indent;
}

RuleRowActions ruleRowActions(UserRouteStatus status, bool waiting, bool selected) {
    RuleRowActions a;
    const bool inactive = status == UserRouteStatus::ROUTE_INACTIVE;
    a.countdown = status == UserRouteStatus::PENDING_RECONNECTION ||
                  status == UserRouteStatus::RECONNECTING ||
                  status == UserRouteStatus::RECONNECTING_WITH_KILLSW;
    a.connectLabel = getButtonLabel(status, waiting);
    a.primary = inactive;
    // The countdown is held only by the tick; the plain button also by a stop under way and by
    // a start that awaits its first status.
    a.connectEnabled =
        a.countdown ? !selected : !(status == UserRouteStatus::PENDING_STOP || selected || waiting);
    // Editing and deleting need a stopped route with no start pending. A route that has reached
    // its maximum attempts is not inactive, so both stay disabled although its connect button can
    // be pressed.
    a.editEnabled = inactive && !waiting;
    a.deleteEnabled = a.editEnabled;
    return a;
}

QStringList ruleTableHeaderTexts(const QString& lead) {
    const auto& ap = t().anonymisation_platform;
    return {lead + ap.status() + QStringLiteral("\n ") + ap.refresh_routes(),
            ap.route_id(),
            ap.name(),
            ap.source(),
            ap.source_filters(),
            ap.destination_filters(),
            ap.quorvane_route(),
            t().common.actions(),
            t().common.start_on_apps_boot()};
}

QString countryInPool(const std::vector<QuorvaneNode>& pool,
                      const std::optional<QString>& address) {
    // The first node with the address decides, should the pool hold it twice.
    if (address)
        for (const QuorvaneNode& node : pool)
            if (node.address == *address)
                return node.country;
    return {};
}

// The import check compares a rule's refresh period with these exact texts. They therefore must
// stay untranslated, and adding or removing one also changes which imported rules are accepted.
QStringList ruleRefreshLabels() {
    return {QStringLiteral("Off"), QStringLiteral("5m"),  QStringLiteral("10m"),
            QStringLiteral("20m"), QStringLiteral("30m"), QStringLiteral("1h"),
            QStringLiteral("3h"),  QStringLiteral("1d")};
}

QString destinationFilterLines(const QStringList& serialised, qsizetype limit) {
    // Every text is checked first, including those beyond the limit, so a malformed filter in a
    // hidden row still throws. Two semicolons make the three parts that are read below.
    for (const QString& text : serialised)
        if (text.count(QLatin1Char(';')) < 2)
            throw GeneralError(
                QStringLiteral("Destination filter \"%1\" has fewer than three parts").arg(text));
    // With seven filters, a limit of 5 shows five lines and then the ellipsis, hence the one extra
    // place reserved. A limit of -1 shows all seven and no ellipsis.
    const qsizetype shown = limit < 0 ? serialised.size() : qMin(limit, serialised.size());
    QStringList lines;
    lines.reserve(shown + 1);
    const auto& c = t().common;
    for (qsizetype i = 0; i < shown; ++i) {
        QStringList parts = serialised[i].split(QLatin1Char(';'));
        for (QString& part : parts)
            part = part.trimmed();
        // Empty parts are kept by the split, so ";;443" still has its port at index 2. Parts after
        // the third are ignored.
        lines << c.protocol() + QStringLiteral(": ") + parts[0] + QStringLiteral("; ") +
                     c.address() + QStringLiteral(": ") + parts[1] + QStringLiteral("; ") +
                     c.port() + QStringLiteral(": ") + parts[2];
    }
    if (shown < serialised.size())
        lines << QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}
