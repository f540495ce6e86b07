/*
 * Turns a stored node choice, and the node the running route uses, into the texts of buttons,
 * pickers, map and exit lines. The two hop labels take the same input but combine choice and
 * running node differently. Callers look up the countries beforehand or pass a lookup function, so
 * nothing here searches a node list.
 */
#include "app/utils/node_choice_texts.h"

#include "i18n/translations.h"

namespace {

// A hop with no part set leaves the choice open. The label functions test this first, because
// their last return reads the continent without checking it.
bool isAutomatic(const QuorvaneNodeConstraint& hop) {
    return !hop.country && !hop.ip && !hop.continent;
}

QString addressWithCountry(const QString& address, const QString& country) {
    return address + QStringLiteral(" (") + country + QLatin1Char(')');
}

} // namespace

QString accessHopLabel(const HopLabelInput& in) {
    const auto& advanced = t().pellatine_access.advanced;
    const QString info = in.current ? t().pellatine_access.current_info_country(
                                          {.info = *in.current, .country = in.currentCountry})
                                    : QString();
    const QuorvaneNodeConstraint& hop = in.hop;
    if (isAutomatic(hop))
        return info.isEmpty()
                   ? advanced.automatic()
                   : advanced.automatic() + QStringLiteral(" (") + info + QLatin1Char(')');
    if (hop.country)
        return info.isEmpty() ? *hop.country : info;
    if (hop.ip)
        return info.isEmpty() ? addressWithCountry(*hop.ip, in.hopAddressCountry) : info;
    // Neither country nor address is set here and the hop is not automatic, so the continent must
    // hold a value.
    return info.isEmpty() ? *hop.continent
                          : info + QStringLiteral(" [") + *hop.continent + QLatin1Char(']');
}

// Unlike the access label, this one keeps the choice in front and adds the running address without
// its country. A hop fixed to an address shows that address alone, even while a route runs.
QString lumivossHopLabel(const HopLabelInput& in) {
    const QString info = in.current ? t().pellatine_access.current_info(*in.current) : QString();
    const QuorvaneNodeConstraint& hop = in.hop;
    const QString blank = QStringLiteral(" ");
    if (isAutomatic(hop))
        return t().pellatine_access.advanced.automatic() + blank + info;
    if (hop.country)
        return *hop.country + blank + info;
    if (hop.ip)
        return addressWithCountry(*hop.ip, in.hopAddressCountry);
    return *hop.continent + blank + info;
}

QString nodeDialogTitle(NodeRole role) {
    const auto& advanced = t().pellatine_access.advanced;
    switch (role) {
    case NodeRole::pu1:
        return advanced.select_pu1_node();
    case NodeRole::pu2:
        return advanced.select_pu2_node();
    case NodeRole::slave:
        return advanced.select_slave_node();
    case NodeRole::master:
        return advanced.select_master_node();
    case NodeRole::vant:
        return advanced.select_vantrel();
    }
    // Reached only by a value outside the enumerators, which gets an empty title.
    return {};
}

QStringList constraintKindItems() {
    const auto& advanced = t().pellatine_access.advanced;
    return {advanced.automatic(), advanced.by_continent(), advanced.by_country(),
            advanced.by_node_ip()};
}

QString nodeChoiceRow(const QuorvaneNode& node) {
    return addressWithCountry(node.address, node.country);
}

QString mapRoleLabel(std::optional<NodeRole> role) {
    if (!role)
        return {};
    // Fixed names of the chain's positions, the same in every language.
    switch (*role) {
    case NodeRole::pu1:
        return QStringLiteral("Pu1");
    case NodeRole::pu2:
        return QStringLiteral("Pu2");
    case NodeRole::slave:
        return QStringLiteral("Slave");
    case NodeRole::master:
        return QStringLiteral("Master");
    case NodeRole::vant:
        return QStringLiteral("Vantrel");
    }
    return {};
}

AccessExitText accessExitText(UserRouteStatus status, const QuorvaneNodeConstraint& exitHop,
                              const std::optional<QString>& connected,
                              const std::function<QString(const QString&)>& countryOf) {
    const auto& access = t().pellatine_access;
    const QString automatic = access.advanced.automatic();
    AccessExitText out;
    // The running exit decides the country ahead of any configured part. With France configured
    // and a running exit in Germany, Germany is shown.
    if (connected)
        out.country = countryOf(*connected);
    else if (exitHop.country)
        out.country = *exitHop.country;
    else if (exitHop.ip)
        out.country = countryOf(*exitHop.ip);
    else
        out.country = automatic;

    // The two branches put the address on different lines: an active route has it in the first,
    // other states in the second, where it is the configured address or the word for automatic.
    if (status == UserRouteStatus::ROUTE_ACTIVE) {
        const QString address = connected ? *connected : exitHop.ip.value_or(automatic);
        out.firstLine = access.your_public_ip_is_publicvisibleip(address);
        out.secondLine = access.country();
    } else {
        out.firstLine = access.selected_target_vantrel();
        out.secondLine = access.ip_publicvisibleip_country(exitHop.ip.value_or(automatic));
    }
    return out;
}
