/*
 * Decides whether an imported rule may be accepted, giving the first problem found as a message or
 * nothing when there is none. The checks run from data source and refresh period through the free
 * texts to the hops, and texts quoted in messages are shortened and stripped of control characters
 * first.
 */
#include "app/utils/rule_import_checks.h"

#include <algorithm>

#include <QRegularExpression>

#include "app/utils/data_source.h"
#include "app/utils/ip_address.h"
#include "app/utils/platform_access_texts.h"
#include "models/node_role.h"

namespace {

// This category includes tabs and line breaks, so texts of several lines are refused too.
bool isControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

std::optional<QString> hopProblem(const QuorvaneNodeConstraint& hop) {
    // An unset part is fine, and a hop with none set passes as automatic. A part that is set must
    // not be empty, which the general text check alone would let through.
    for (const std::optional<QString>* part : {&hop.country, &hop.continent, &hop.ip})
        if (*part && (part->value().isEmpty() || !isAllowedRuleText(part->value())))
            return QStringLiteral("a hop names its node with an empty, overlong or control text");
    if (hop.ip && !isIpAddress(*hop.ip))
        return QStringLiteral("a hop's address \"%1\" is not an IP address")
            .arg(limitRuleText(hop.ip->left(40)));
    return std::nullopt;
}

} // namespace

bool isAllowedDataSource(const QString& source) {
    static const QRegularExpression interface(QStringLiteral("^[A-Za-z0-9_.:-]{1,15}$"));
    // The local capture is matched as a whole name, before the interface prefix is looked at.
    if (source == QLatin1String(LOCAL_TRAFFIC_CAPTURE))
        return true;
    const QString prefix = QString::fromLatin1(NETWORK_INTERFACE_PREFIX);
    return source.startsWith(prefix) && interface.match(source.mid(prefix.size())).hasMatch();
}

bool isAllowedRuleText(const QString& text) {
    // The limit counts UTF-16 units and is inclusive; an empty text passes.
    return text.size() <= MAX_RULE_TEXT_LENGTH && std::none_of(text.begin(), text.end(), isControl);
}

std::optional<QString> ruleImportProblem(const QuorvanePlatformRouteConstraint& rule) {
    if (!isAllowedDataSource(rule.dataSource))
        return QStringLiteral("the data source \"%1\" is not one this program captures from")
            .arg(limitRuleText(rule.dataSource.left(40)));
    if (!ruleRefreshLabels().contains(rule.refreshPeriod))
        return QStringLiteral("the refresh period \"%1\" is not one of %2")
            .arg(limitRuleText(rule.refreshPeriod.left(40)),
                 ruleRefreshLabels().join(QStringLiteral(", ")));
    if (rule.filterName && !isAllowedRuleText(*rule.filterName))
        return QStringLiteral("the name is longer than %1 characters or holds control characters")
            .arg(MAX_RULE_TEXT_LENGTH);
    if (!isAllowedRuleText(rule.dataSourceFilter))
        return QStringLiteral(
                   "the source filter is longer than %1 characters or holds control characters")
            .arg(MAX_RULE_TEXT_LENGTH);
    // A rule without a route constraint has no hops to check.
    if (rule.quorvaneRouteConstraint)
        for (NodeRole role : kNodeRoles)
            if (auto problem = hopProblem(hopOf(*rule.quorvaneRouteConstraint, role)))
                return problem;
    return std::nullopt;
}

QString limitRuleText(const QString& text) {
    QString out;
    out.reserve(qMin(text.size(), qsizetype(MAX_RULE_TEXT_LENGTH)));
    for (QChar c : text) {
        // The limit applies to the kept characters, so dropped control characters use up none of
        // it: "a", a tab and "b" give "ab" with a length of 2.
        if (out.size() == MAX_RULE_TEXT_LENGTH)
            break;
        if (!isControl(c))
            out.append(c);
    }
    return out;
}
