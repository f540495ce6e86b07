// The Pellatine Access column as the user sees it, against the simulated service: the route's
// states, the options and their refusals, the exit text and country, duplicated nodes.
#include "app/components/qv_checkbox.h"
#include "app/screens/common/hover_container.h"
#include "app/screens/pellatine_access/pellatine_access_panel.h"
#include "tests/screens/pellatine_access_support.h"

namespace {

// Clicks the column's controls and compares what it shows with the holder's values and with the
// requests the simulated service received. State reaches the column in two ways: through a fetch
// after the engine's stored state is changed, and through route events sent by the engine. Tests
// that store something therefore call fetch() before looking, unless a stale holder is the point
// of the test. Request and notice lists grow during a test, so checks use the last entry, a count,
// or the part added since a saved size.
class PellatineAccessPanelTest : public qvtest::PellatineAccessScreenTest {
protected:
    void SetUp() override {
        PellatineAccessScreenTest::SetUp();
        column = show(new PellatineAccessPanel(access(), global(), router()));
    }
    // Valid while the plain button is on screen; during a countdown the widget is named
    // connectButtonCountdown instead.
    QVButton* button() { return find<QVButton>(QStringLiteral("connectButton")); }
    QVCheckbox* box(const char* name) { return find<QVCheckbox>(QString::fromLatin1(name)); }
    QVStatusIndicatorState indicator() {
        return find<QVStatusIndicator>(QStringLiteral("statusIndicator"))->state();
    }
    // Sets what the service has in force and lets the column read it.
    void retryInForce(bool autoRetry, bool killSwitch) {
        engine->state().pelAccessRetry = Json{{"autoRetry", autoRetry}, {"killSwitch", killSwitch}};
        fetch();
    }
    // Row 0 is "Automatic", so the country at index n of the pool is row n + 1. The cast is
    // unchecked and relies on the row's child being a QLabel.
    QColor rowColour(int i) {
        auto* row = find<HoverContainer>(QStringLiteral("selectRow-%1").arg(i));
        return static_cast<QLabel*>(row->child())->palette().color(QPalette::WindowText);
    }
    PellatineAccessPanel* column = nullptr;
};

} // namespace

TEST_F(PellatineAccessPanelTest, FollowsEveryStateOfTheRoute) {
    // Waiting: Connect was pressed and the start has no answer yet.
    engine->hold(QStringLiteral("do_route_start"));
    click(QStringLiteral("connectButton"));
    EXPECT_EQ(button()->label(), "Waiting...");
    EXPECT_EQ(button()->buttonType(), QVButtonType::secondary);
    EXPECT_TRUE(button()->isButtonDisabled());
    EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Disconnected");
    engine->release(QStringLiteral("do_route_start"));
    settle();
    // The route becomes known to the holder after the release, and its id is needed to send the
    // status events below.
    ASSERT_EQ(global().routes().size(), 1u);
    const std::int64_t id = global().routes().begin()->first;

    using S = QVStatusIndicatorState;
    struct Row {
        const char* status;
        S indicator;
        const char* text;
        const char* label; // nullptr: the countdown shows instead
        QVButtonType type;
        bool disabled;
    };
    // The rows run in order on one route, so each event also tests the change from the row before.
    // PENDING_STOP is the one state that disables the button, and ROUTE_INACTIVE the one that
    // makes it primary again.
    const Row rows[] = {
        {"PENDING_START", S::loading, "Status: Connecting...", "Connecting...",
         QVButtonType::secondary, false},
        {"ROUTE_ACTIVE", S::active, "Status: Connected", "Disconnect", QVButtonType::secondary,
         false},
        {"PENDING_STOP", S::loading, "Status: Disconnecting...", "Disconnecting...",
         QVButtonType::secondary, true},
        {"RECONNECTING", S::loading, "Status: Reconnecting...", nullptr, QVButtonType::secondary,
         false},
        {"RECONNECTING_WITH_KILLSW", S::loading, "Status: Reconnecting...", nullptr,
         QVButtonType::secondary, false},
        {"PENDING_RECONNECTION", S::loading, "Status: Retrying", nullptr, QVButtonType::secondary,
         false},
        {"MAX_ATTEMPTS_REACHED", S::inactive, "Status: Max reconnection attempts reached", "Cancel",
         QVButtonType::secondary, false},
        {"ROUTE_INACTIVE", S::inactive, "Status: Disconnected", "Connect", QVButtonType::primary,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        engine->setRouteStatus(id, QString::fromLatin1(r.status)); // the event the service sends
        settle();
        EXPECT_EQ(indicator(), r.indicator);
        EXPECT_EQ(textOf(QStringLiteral("statusText")), r.text);
        // The countdown and the plain button exclude each other, so both are checked: a null label
        // expects the first and no second.
        EXPECT_EQ(has(QStringLiteral("connectButtonCountdown")), r.label == nullptr);
        EXPECT_EQ(has(QStringLiteral("connectButton")), r.label != nullptr);
        // A countdown row has no fixed text to compare, but its type and disabled state are
        // checked like the others.
        QVButton* shown = r.label ? button() : find<QVButton>("connectButtonCountdown");
        if (r.label) {
            EXPECT_EQ(shown->label(), r.label);
        }
        EXPECT_EQ(shown->buttonType(), r.type);
        EXPECT_EQ(shown->isButtonDisabled(), r.disabled);
    }
}

TEST_F(PellatineAccessPanelTest, OptionsAskTheHolderAndShowWhatIsInForce) {
    struct Row {
        const char* name;
        bool locked; // the access route runs
        bool autoRetry;
        bool killSwitch;
        const char* box;
        const char* notice; // nullptr: requests go out
        std::vector<Json> requests;
        bool autoRetryAfter;
        bool killSwitchAfter;
    };
    // Both values travel in each request, but the type decides which one applies: the first row
    // sends autoRetry false with killSwitchOnly, and auto retry still stays on.
    const auto retry = [](const char* type, bool autoRetry, bool killSwitch) {
        return Json{{"settingType", type},
                    {"autoRetryParams", {{"autoRetry", autoRetry}, {"killSwitch", killSwitch}}}};
    };
    const Row rows[] = {
        {"kill switch on",
         false,
         true,
         false,
         "killSwitchBox",
         nullptr,
         {retry("killSwitchOnly", false, true)},
         true,
         true},
        {"kill switch without auto retry",
         false,
         false,
         false,
         "killSwitchBox",
         "Kill switch requires auto reconnect to be enabled",
         {},
         false,
         false},
        // Both go: the kill switch's request first.
        {"auto retry off with both on",
         false,
         true,
         true,
         "autoRetryBox",
         nullptr,
         {retry("killSwitchOnly", false, false), retry("autoRetryOnly", false, false)},
         false,
         false},
        {"auto retry on",
         false,
         false,
         false,
         "autoRetryBox",
         nullptr,
         {retry("autoRetryOnly", true, false)},
         true,
         false},
        {"auto retry while connected",
         true,
         true,
         true,
         "autoRetryBox",
         "Please firstly disconnect",
         {},
         true,
         true},
        {"kill switch while connected",
         true,
         true,
         false,
         "killSwitchBox",
         "Please firstly disconnect",
         {},
         true,
         false},
        {"start on open while connected",
         true,
         true,
         false,
         "startOnBootBox",
         "Please firstly disconnect",
         {},
         true,
         false},
    };
    // Set at the first locked row and kept for the rest, as the route is not stopped between rows.
    // Rows that need no route must therefore stand before the locked ones.
    std::optional<std::int64_t> running;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Puts both options in force afresh, so a row does not depend on what the previous click
        // left behind.
        retryInForce(r.autoRetry, r.killSwitch);
        if (r.locked && !running)
            running = connectRoute();
        // The sizes before the click mark where this row's own requests and notices begin; the
        // lists still hold those of earlier rows.
        const std::size_t requestsBefore = sent("set_pel_access_auto_retry").size();
        const qsizetype noticesBefore = notices().size();
        click(box(r.box));
        const std::vector<Json> all = sent("set_pel_access_auto_retry");
        // Compares the whole tail, so order counts and an extra request fails the row. A refused
        // tap expects an empty tail, meaning that nothing was sent.
        EXPECT_EQ(std::vector<Json>(all.begin() + std::ptrdiff_t(requestsBefore), all.end()),
                  r.requests);
        if (r.notice)
            EXPECT_EQ(notices().mid(noticesBefore), QStringList{r.notice});
        else
            EXPECT_EQ(notices().size(), noticesBefore);
        // The boxes show the holder's value, a refused tap included.
        EXPECT_EQ(box("autoRetryBox")->value(), r.autoRetryAfter);
        EXPECT_EQ(box("killSwitchBox")->value(), r.killSwitchAfter);
        EXPECT_EQ(access().autoRetry(), r.autoRetryAfter);
        EXPECT_EQ(access().killSwitch(), r.killSwitchAfter);
    }
    // The last row's refused tap must leave this box off as well; it is checked here because the
    // rows have no field for it.
    EXPECT_FALSE(box("startOnBootBox")->value());
}

TEST_F(PellatineAccessPanelTest, ARefusedOptionIsShownAsItStands) {
    // Auto retry has to be in force, or the column would refuse the tap itself with its own notice
    // and the service's refusal would not be reached.
    retryInForce(true, false);
    engine->failWith(QStringLiteral("set_pel_access_auto_retry"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "refused"}}, 1);
    click(box("killSwitchBox"));
    EXPECT_EQ(notices().last(), "Unknown error, please try again.");
    // The box must fall back to the holder's value, not keep the tick that the click asked for.
    EXPECT_FALSE(box("killSwitchBox")->value());
    EXPECT_FALSE(access().killSwitch());
}

TEST_F(PellatineAccessPanelTest, StartOnAppOpenIsStored) {
    click(box("startOnBootBox"));
    EXPECT_TRUE(box("startOnBootBox")->value());
    ASSERT_FALSE(sent("do_set_access_route_constraint").empty());
    // The option is saved as part of the route constraint, not with the retry settings, so the
    // newest constraint request is the one to read.
    EXPECT_EQ(sent("do_set_access_route_constraint").back()["routeConstraint"]["start_on_boot"],
              true);
}

TEST_F(PellatineAccessPanelTest, ExitTextFollowsTheRunningExit) {
    // With no route running the lines describe the constraint, which is automatic here; once
    // connected they give the exit's address from the running chain.
    EXPECT_EQ(textOf(QStringLiteral("exitFirstLine")), "Selected target Vantrel:");
    EXPECT_EQ(textOf(QStringLiteral("exitSecondLine")), "IP: Automatic - Country:");
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Automatic");
    connectRoute();
    const QString exit = runningHop("pr");
    EXPECT_EQ(textOf(QStringLiteral("exitFirstLine")), "Your public IP is: " + exit);
    EXPECT_EQ(textOf(QStringLiteral("exitSecondLine")), "Country:");
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), access().getNodeByIP(exit).country);
    // An address missing from the node lists gives "unknown", which could satisfy the comparison
    // above on both sides; this line rules that out.
    EXPECT_NE(textOf(QStringLiteral("exitCountry")), "unknown");
}

TEST_F(PellatineAccessPanelTest, AnExitOutsideTheNodeListsIsUnknown) {
    // The fifth hop is the exit. Its address is in none of the node lists, so the text can show
    // the IP but no country.
    storeConstraint(constraint(hop(), hop(), hop(), hop(), hop("ip", "1.2.3.4")));
    fetch();
    EXPECT_EQ(textOf(QStringLiteral("exitSecondLine")), "IP: 1.2.3.4 - Country:");
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "unknown");
    click(QStringLiteral("selectTargetCountryButton"));
    ASSERT_TRUE(has(QStringLiteral("selectDialog")));
    EXPECT_EQ(textOf(QStringLiteral("selectDialog")), "Select target country");
    const QStringList countries = access().getCountryPool(NodeRole::vant);
    ASSERT_FALSE(countries.isEmpty());
    // The bound is inclusive because of the "Automatic" row in front: n countries make rows 0 to
    // n. "unknown" matches none of them, so no row has the blue of the current choice.
    for (int i = 0; i <= countries.size(); ++i)
        EXPECT_EQ(rowColour(i), QColor(qv::theme::kNavy)) << "row " << i;
}

TEST_F(PellatineAccessPanelTest, ChoosingTheExitCountry) {
    // The service's stored constraint has changed since the fetch: the save takes its other hops.
    const Json stored = constraint(hop("country", "France"), hop(), hop("continent", "Europe"));
    // No fetch follows on purpose: the holder still has the old constraint, and a save built from
    // that copy would lose France and Europe.
    storeConstraint(stored);
    const int germany = int(access().getCountryPool(NodeRole::vant).indexOf("Germany"));
    // indexOf gives -1 for a missing country, which would turn the click below into row 0,
    // "Automatic".
    ASSERT_GE(germany, 0);

    click(QStringLiteral("selectTargetCountryButton"));
    EXPECT_EQ(rowColour(0), QColor(qv::theme::kToolkitBlue)); // the shown "Automatic"
    click(QStringLiteral("selectRow-%1").arg(germany + 1));
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Germany");
    ASSERT_EQ(sent("do_set_access_route_constraint").size(), 1u);
    // Just the exit hop may differ from the stored constraint; comparing the whole object shows
    // that the other hops were carried over.
    Json expected = stored;
    expected["pr"] = hop("country", "Germany");
    EXPECT_EQ(sent("do_set_access_route_constraint")[0]["routeConstraint"], expected);

    click(QStringLiteral("selectTargetCountryButton"));
    EXPECT_EQ(rowColour(germany + 1), QColor(qv::theme::kToolkitBlue));
    click(QStringLiteral("selectRow-0"));
    ASSERT_EQ(sent("do_set_access_route_constraint").size(), 2u);
    // "Automatic" is saved as an empty hop, the same form as a hop without a choice, rather than
    // as a country of that name.
    EXPECT_EQ(sent("do_set_access_route_constraint")[1]["routeConstraint"]["pr"], hop());
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Automatic");
}

TEST_F(PellatineAccessPanelTest, DuplicatedNodesAreRefused) {
    // The first and third hops name the same address. The fetch is needed for the holder to learn
    // of it before the click.
    storeConstraint(constraint(hop("ip", "192.0.2.1"), hop(), hop("ip", "192.0.2.1")));
    fetch();
    click(QStringLiteral("connectButton"));
    EXPECT_EQ(notices().last(), "Error: You have duplicated nodes");
    // The refusal comes before any start request, and the button must return to "Connect" instead
    // of staying in its waiting state.
    EXPECT_EQ(count(QStringLiteral("do_route_start")), 0);
    EXPECT_EQ(button()->label(), "Connect");
    EXPECT_FALSE(button()->isButtonDisabled());
}

TEST_F(PellatineAccessPanelTest, TheSelectLinkIsLockedWhileTheRouteRuns) {
    // Checked before connecting too, so that a link which is disabled from the start would not
    // pass as locked by the route.
    EXPECT_FALSE(find<QVButton>(QStringLiteral("selectTargetCountryButton"))->isButtonDisabled());
    connectRoute();
    EXPECT_TRUE(find<QVButton>(QStringLiteral("selectTargetCountryButton"))->isButtonDisabled());
}

TEST_F(PellatineAccessPanelTest, ErrorTextReplacesTheColumn) {
    // The error view takes the place of the whole column, map toggle included; clearing the text
    // with nullopt brings the controls back on the same panel.
    column->setErrorText(QStringLiteral("Application encountered an unknown error."));
    settle();
    EXPECT_TRUE(has(QStringLiteral("errorView")));
    EXPECT_FALSE(has(QStringLiteral("connectButton")));
    EXPECT_FALSE(has(QStringLiteral("mapToggleButton")));
    EXPECT_EQ(textOf(QStringLiteral("errorView")), "Application encountered an unknown error.");
    column->setErrorText(std::nullopt);
    settle();
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(has(QStringLiteral("connectButton")));
}
