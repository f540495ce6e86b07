#pragma once
// What a platform rule from an import file, or typed into the rule editor, may hold before it is
// stored with the service: a known kind of data source, one of the refresh labels, short texts
// without control characters, and hops that name a node plausibly.

#include <optional>

#include <QString>

#include "models/rules.h"

inline constexpr int MAX_IMPORT_RULES = 1000;
inline constexpr int MAX_RULE_TEXT_LENGTH = 256;

// "local_traffic_capture", or "network_interface_" and an interface name of 1 to 15 of
// A-Z a-z 0-9 _ . : -.
bool isAllowedDataSource(const QString& source);
// At most MAX_RULE_TEXT_LENGTH characters, none of them a control character.
bool isAllowedRuleText(const QString& text);
// Why the rule may not be stored (in English, as the model's own reasons are), or none.
std::optional<QString> ruleImportProblem(const QuorvanePlatformRouteConstraint& rule);
// What the editor keeps of a typed source filter: control characters go, the rest is cut at
// MAX_RULE_TEXT_LENGTH.
QString limitRuleText(const QString& text);
