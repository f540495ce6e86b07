/*
 * Formats the two chains of a service and decides what its table row allows. The privacy column
 * shows configured choices alone; the tunnel column first pairs each choice with the running node
 * through hopInput and then formats the pair. Node lists are reached through the lookup functions
 * passed in, and the row state is built from the same button rules that are offered separately.
 */
#include "app/utils/platform_services_texts.h"

#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

namespace platform_services {

namespace {

bool isAutomatic(const QuorvaneNodeConstraint& hop) {
    return !hop.country && !hop.ip && !hop.continent;
}

QString nodeText(const QuorvaneNode& node) {
    return node.address + QStringLiteral(" (") + node.country + QLatin1Char(')');
}

QString currentText(const HopLabelInput& in) {
    return in.current ? t().pellatine_access.current_info_country(
                            {.info = *in.current, .country = in.currentCountry})
                      : QString();
}

const QString kIndent = QStringLiteral("    ");

} // namespace

HopLabelInput hopInput(const QuorvaneNodeConstraint& hop, const std::optional<QString>& current,
                       NodeRole role, const NodeLookup& nodes) {
    HopLabelInput in;
    in.hop = hop;
    in.current = current;
    if (current)
        // The last node of the list with that address names the country.
        for (const QuorvaneNode& node : nodes.pool(role))
            if (node.address == *current)
                in.currentCountry = node.country;
    // The address country is looked up only where a label can use it: a chosen country takes
    // precedence over an address, so with both set the field stays empty.
    if (hop.ip && !hop.country)
        in.hopAddressCountry = nodes.nodeByIP(*hop.ip).country;
    return in;
}

// Shows the configured choice and never the running node. The order country, address, continent
// matches the other labels, and the last return relies on the automatic case having been handled
// first.
QString getConstraint(const QuorvaneNodeConstraint& hop, const NodeLookup& nodes) {
    if (isAutomatic(hop))
        return t().pellatine_access.advanced.automatic();
    if (hop.country)
        return *hop.country;
    if (hop.ip)
        return nodeText(nodes.nodeByIP(*hop.ip));
    return *hop.continent;
}

QString getConstraintDataForTableDisplay(const QuorvaneRouteConstraint& constraint,
                                         const NodeLookup& nodes) {
    // Fixed names of the chain's positions, the same in every language; two blanks after Vant.
    const std::pair<const char*, NodeRole> lines[] = {{"Pu1: ", NodeRole::pu1},
                                                      {"Pu2: ", NodeRole::pu2},
                                                      {"Master: ", NodeRole::master},
                                                      {"Slave: ", NodeRole::slave},
                                                      {"Vant:  ", NodeRole::vant}};
    QString out;
    // Each hop ends its own line, so the indent added after the loop stands on a sixth line.
    for (const auto& [name, role] : lines)
        out += kIndent + QString::fromLatin1(name) + getConstraint(hopOf(constraint, role), nodes) +
               QLatin1Char('\n');
    return out + kIndent;
}

QString getNodeDisplay(const HopLabelInput& in) {
    const QString info = currentText(in);
    const QuorvaneNodeConstraint& hop = in.hop;
    // An automatic choice stays visible with the running node on an indented line below it, so
    // that hop takes two lines of the cell.
    if (isAutomatic(hop)) {
        const QString automatic = t().pellatine_access.advanced.automatic();
        return info.isEmpty() ? automatic : automatic + QLatin1Char('\n') + kIndent + info;
    }
    // For any other choice the running node replaces the text, and a chosen continent is not added
    // to it as accessHopLabel does.
    if (!info.isEmpty())
        return info;
    if (hop.country)
        return *hop.country;
    if (hop.ip)
        return *hop.ip + QStringLiteral(" (") + in.hopAddressCountry + QLatin1Char(')');
    return *hop.continent;
}

QString getRouteDataForTableDisplay(const QuorvaneRouteConstraint& constraint,
                                    const std::optional<QuorvaneRoute>& running,
                                    const NodeLookup& nodes) {
    // The tunnel has no exit hop.
    const std::pair<const char*, NodeRole> lines[] = {{"Pu1: ", NodeRole::pu1},
                                                      {"Pu2: ", NodeRole::pu2},
                                                      {"Ps1: ", NodeRole::master},
                                                      {"Ps2: ", NodeRole::slave}};
    QString out;
    for (const auto& [name, role] : lines) {
        // Without a running route each hop gets no current node, so the cell falls back to the
        // configured choices.
        const std::optional<QString> current = running ? hopOf(*running, role) : std::nullopt;
        out += kIndent + QString::fromLatin1(name) +
               getNodeDisplay(hopInput(hopOf(constraint, role), current, role, nodes)) +
               QLatin1Char('\n');
    }
    return out + kIndent;
}

// Sharing the access panel's label keeps the editor's wording equal to it for the same input.
QString getNodeDisplayConstraint(const HopLabelInput& in) {
    return accessHopLabel(in);
}

// An id of exactly four characters is returned whole; "12345678" becomes "...5678".
QString shortRouteId(const QString& id) {
    return id.size() > 4 ? QStringLiteral("...") + id.right(4) : id;
}

bool isConnectButtonDisable(bool online, UserRouteStatus status, bool waiting) {
    // A running route of a service gone offline can still be stopped.
    return waiting || status == UserRouteStatus::PENDING_STOP ||
           (status == UserRouteStatus::ROUTE_INACTIVE && !online);
}

// Stricter than the connect rule: the route must be inactive, the service online and no start
// waiting.
bool isEditButtonDisable(bool online, UserRouteStatus status, bool waiting) {
    return status != UserRouteStatus::ROUTE_INACTIVE || !online || waiting;
}

ServiceRowState serviceRowState(bool online, UserRouteStatus status, bool waiting, bool hasRoute) {
    ServiceRowState s;
    const bool inactive = status == UserRouteStatus::ROUTE_INACTIVE;
    const bool active = status == UserRouteStatus::ROUTE_ACTIVE;
    s.online = online;
    s.connectLabel = getButtonLabel(status, waiting);
    // The styles follow the status alone, so a connect button can be primary and yet disabled, as
    // for an inactive route of an offline service.
    s.connectPrimary = inactive;
    s.openPrimary = active;
    s.connectEnabled = !isConnectButtonDisable(online, status, waiting);
    s.editEnabled = !isEditButtonDisable(online, status, waiting);
    s.openEnabled = active;
    // The icon is grey only for an inactive route of an offline service. An active route keeps it
    // black when the service is offline, but without a recorded route it still can't be pressed.
    s.refreshActive = !inactive || online;
    s.refreshEnabled = s.refreshActive && hasRoute;
    return s;
}

} // namespace platform_services
