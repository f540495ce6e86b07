// What an imported or typed platform rule may hold: data sources, refresh labels, texts, hops.
#include <gtest/gtest.h>

#include "app/utils/rule_import_checks.h"

namespace {

// An acceptable rule. Each case changes one field of it, so a refusal can only come from that
// field.
Json rule() {
    // An automatic hop holds its three keys with null; the empty country tried below is a
    // different thing and is refused.
    const Json automatic{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
    return Json{
        {"filterName", "Office"},
        {"dataSource", "network_interface_eth0"},
        {"dataSourceFilter", "src 10.0.0.0/8"},
        {"refreshPeriod", "1h"},
        {"destinationFilters", Json::array()},
        {"quorvaneRouteConstraint",
         {{"pu1", automatic},
          {"pu2", automatic},
          {"ps1", automatic},
          {"ps2", automatic},
          {"pr", {{"country", "Germany"}, {"ip", "203.0.113.9"}, {"continent", nullptr}}}}}};
}

TEST(RuleImportChecks, EachHostileFieldIsNamed) {
    // One character over the limit; the accepted name in the table has exactly the limit.
    const std::string longText(MAX_RULE_TEXT_LENGTH + 1, 'a');
    // The interface names sit on both sides of a limit as well: "abcdefghijklmno" has 15 letters
    // and passes, and one letter more is refused. The prefix with nothing behind it is refused
    // too.
    const struct {
        const char* name;
        const char* pointer; // JSON pointer of the field the case changes
        Json value;
        // Only a part of the message, enough to tell which field was blamed, so the wording around
        // it may change.
        const char* reason; // nullptr: accepted
    } rows[] = {
        {"as given", "/filterName", "Office", nullptr},
        {"local capture", "/dataSource", "local_traffic_capture", nullptr},
        {"interface with every allowed sign", "/dataSource", "network_interface_a-b.c:d_9",
         nullptr},
        {"longest interface", "/dataSource", "network_interface_abcdefghijklmno", nullptr},
        {"name at the limit", "/filterName", std::string(MAX_RULE_TEXT_LENGTH, 'x'), nullptr},
        {"every refresh label", "/refreshPeriod", "1d", nullptr},
        {"shell signs in the source", "/dataSource", "network_interface_eth0;rm -rf /",
         "data source"},
        {"interface too long", "/dataSource", "network_interface_abcdefghijklmnop", "data source"},
        {"interface without name", "/dataSource", "network_interface_", "data source"},
        {"unknown source", "/dataSource", "usb_capture", "data source"},
        {"refresh out of the menu", "/refreshPeriod", "9999h", "refresh period"},
        {"long name", "/filterName", longText, "name"},
        {"control sign in the name", "/filterName", "Off\x1b[2Jice", "name"},
        {"long source filter", "/dataSourceFilter", longText, "source filter"},
        {"line break in the source filter", "/dataSourceFilter", "src a\nsrc b", "source filter"},
        {"hop address not an address", "/quorvaneRouteConstraint/pr/ip", "evil.example", "address"},
        {"hop country empty", "/quorvaneRouteConstraint/pu1/country", "", "hop"},
        {"hop country with a control sign", "/quorvaneRouteConstraint/pu1/country", "DE\x07",
         "hop"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Json j = rule();
        // The pointers name fields that rule() already has, so this replaces a value and adds no
        // new key.
        j[Json::json_pointer(r.pointer)] = r.value;
        // The check works on the parsed rule, so fromJson must let these values through for them
        // to be judged here.
        const std::optional<QString> problem =
            ruleImportProblem(QuorvanePlatformRouteConstraint::fromJson(j));
        if (!r.reason) {
            EXPECT_FALSE(problem) << problem->toStdString();
            continue;
        }
        // Stops here when a bad value was accepted, since the lines below read the message.
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->contains(QString::fromLatin1(r.reason))) << problem->toStdString();
        // The reason is shown to the user: nothing of a hostile text gets through unchecked.
        EXPECT_LE(problem->size(), 200);
        EXPECT_FALSE(problem->contains(QChar(0x1b)));
    }
}

TEST(RuleImportChecks, TypedSourceFiltersAreLimitedTheSameWay) {
    // Typed text is repaired where imported text is refused. Control signs are taken out without a
    // space in their place, so the line break and the tab leave "src asrcb".
    EXPECT_EQ(limitRuleText(QStringLiteral("src a\nsrc\tb")), "src asrcb");
    // Text that is too long is cut to the limit, not emptied.
    EXPECT_EQ(limitRuleText(QString(300, QLatin1Char('x'))).size(), MAX_RULE_TEXT_LENGTH);
    // Only the escape sign goes and "a[0m" stays. What the repair returns must pass the check used
    // for imports.
    EXPECT_TRUE(isAllowedRuleText(limitRuleText(QStringLiteral("a\x1b[0m"))));
}

} // namespace
