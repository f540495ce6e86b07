// The gateway column's button labels, and what a start asks to capture with the line that shows
// the choice.
#include <gtest/gtest.h>

#include "app/utils/lumivoss_texts.h"
#include "i18n/locale_settings.h"

namespace {

using S = UserRouteStatus;

TEST(LumivossTexts, ButtonLabelsHaveNoRetryingAndNoWaiting) {
    // The labels are translated, so the language is fixed first; otherwise the result would depend
    // on the locale in force.
    LocaleSettings::instance().setLocaleRaw(u"en");
    // The three reconnecting states share one label, and after the last attempt the button offers
    // "Cancel" instead of "Connect".
    const std::pair<S, const char*> rows[] = {
        {S::PENDING_START, "Connecting..."},
        {S::ROUTE_ACTIVE, "Disconnect"},
        {S::PENDING_STOP, "Disconnecting..."},
        {S::ROUTE_INACTIVE, "Connect"},
        {S::RECONNECTING, "Reconnecting..."},
        {S::RECONNECTING_WITH_KILLSW, "Reconnecting..."},
        {S::PENDING_RECONNECTION, "Reconnecting..."},
        {S::MAX_ATTEMPTS_REACHED, "Cancel"},
    };
    for (const auto& [status, label] : rows)
        EXPECT_EQ(lumivossButtonLabel(status).toStdString(), label) << enumName(status);
}

TEST(LumivossTexts, StartSourcesAndTheirLine) {
    LocaleSettings::instance().setLocaleRaw(u"en");
    // With both sources the two orders differ: the request lists the interface first and the
    // capture second, while the line names the capture first. The capture text brings its own
    // leading space and trailing comma, so the comma remains when nothing follows, and an
    // interface alone stands directly after the colon.
    const struct Row {
        const char* selected;
        bool capture;
        QStringList sent;
        const char* line; // lead + bold, as read
    } rows[] = {
        {"", false, {}, "Selected data source:"},
        {"", true, {"local_traffic_capture"}, "Selected data source: local traffic capture, "},
        {"network_interface_eth0",
         false,
         {"network_interface_eth0"},
         "Selected data source:network_interface_eth0"},
        {"network_interface_eth0",
         true,
         {"network_interface_eth0", "local_traffic_capture"},
         "Selected data source: local traffic capture, network_interface_eth0"},
    };
    for (const Row& r : rows) {
        const QString selected = QString::fromLatin1(r.selected);
        EXPECT_EQ(lumivossStartSources(selected, r.capture), r.sent) << r.selected << r.capture;
        const DataSourceLine line = selectedDataSourceLine(selected, r.capture);
        EXPECT_EQ((line.lead + line.bold).toStdString(), r.line);
        // The lead is the same in every row, so whatever depends on the choice must be in the bold
        // part.
        EXPECT_EQ(line.lead.toStdString(), "Selected data source:");
    }
}

} // namespace
