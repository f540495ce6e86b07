// The rule editor against the simulated service: a new rule with every field, a destination the
// service cannot parse, editing a stored rule (filled before Save can be used), the hops while the
// rule's route starts, and what Cancel keeps.
#include <QComboBox>

#include "app/components/qv_modal.h"
#include "app/screens/common/node_customization.h"
#include "app/screens/platform_access/rule_editor_dialog.h"
#include "tests/screens/platform_access_support.h"

namespace {

using namespace std::chrono_literals;

// Drives the rule editor dialog through its named widgets and checks the requests it sends and the
// rules the provider ends up with. The form's values live in the provider and not in the dialog,
// so a draft can outlive a closed editor and the tests read platform() as well as the fields.
// Saving has the engine parse the destination text first and sends the rule only if that succeeds;
// editing goes the other way and turns the stored filters into text before Save can be used. These
// steps are asynchronous, so tests wait for a visible result before they check what was sent.
class RuleEditor : public qvtest::PlatformAccessScreenTest {
protected:
    void SetUp() override {
        PlatformAccessScreenTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // panel would be shown on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        showPanel();
    }
    void chooseRefresh(const QString& label) {
        auto* box = find<QComboBox>(QStringLiteral("refreshPeriodBox"));
        const int index = box->findText(label);
        // findText gives -1 for an unknown label, and setting that index would silently clear the
        // choice.
        ASSERT_GE(index, 0) << label;
        box->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is emitted by hand to imitate one.
        emit box->activated(index);
        settle();
    }
    QVButton* saveButton() { return find<QVButton>(QStringLiteral("saveRuleButton")); }
    bool editorOpen() { return has(QStringLiteral("ruleEditorDialog")); }
};

} // namespace

TEST_F(RuleEditor, CreatesARuleWithEveryField) {
    click(QStringLiteral("createRuleButton"));
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(saveButton()->label(), "Create +");
    typeInto("ruleNameField", "Office");
    click(QStringLiteral("dataSourceButton"));
    const QStringList sources = platform().dataSources();
    // pick() takes a position, so the entry's place is looked up instead of relying on the order
    // of the sources.
    const int eth0 = int(sources.indexOf(QStringLiteral("eth0 (Ethernet)")));
    ASSERT_GE(eth0, 0) << sources.join(", ");
    pick(eth0);
    EXPECT_EQ(textOf(QStringLiteral("dataSourceButton")), "eth0 (Ethernet)");
    typeInto("sourceFilterField", "src 10.0.0.0/8");
    // Each line is one filter, so this text has to reach the parser as a list of two.
    typeInto("destinationFilterField", "tcp;any;!80\nudp;9.9.9.9;53");
    chooseRefresh(QStringLiteral("1h"));
    click(QStringLiteral("startOnBootBox"));
    click(QStringLiteral("node-pu1"));
    pick(2); // by country
    // The country list follows the first picker after this delay; the next pick needs it to be
    // open.
    advance(NodeCustomization::SECOND_PICKER_DELAY);
    // The expected country is the first entry of the hop's pool, the one pick(0) takes, so the
    // test doesn't depend on which countries the scenario offers.
    const QString country = access().getCountryPool(NodeRole::pu1).value(0);
    pick(0);
    EXPECT_EQ(textOf(QStringLiteral("node-pu1")), country);
    click(QStringLiteral("saveRuleButton"));
    ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));

    ASSERT_EQ(sent("get_parse_dest_filter").size(), 1u);
    EXPECT_EQ(sent("get_parse_dest_filter")[0],
              (Json{{"destination_filters_size", 2},
                    {"destination_filters", {"tcp;any;!80", "udp;9.9.9.9;53"}}}));
    ASSERT_EQ(sent("do_set_platform_route_constraint").size(), 1u);
    const Json request = sent("do_set_platform_route_constraint")[0];
    EXPECT_EQ(request["command"], "modify");
    EXPECT_EQ(request["key"], 3) << "after the largest key";
    const Json& rule = request["platformrouteConstraint"];
    EXPECT_EQ(rule["filterName"], "Office");
    // The label shown and the value stored differ: "eth0 (Ethernet)" is sent as
    // network_interface_eth0.
    EXPECT_EQ(rule["dataSource"], "network_interface_eth0");
    EXPECT_EQ(rule["dataSourceFilter"], "src 10.0.0.0/8");
    EXPECT_EQ(rule["destinationFilters"].size(), 2u);
    EXPECT_EQ(rule["quorvaneRouteConstraint"]["pu1"]["country"], country.toStdString());
    // The provider's copy is checked as well as the request, since the table and the next edit
    // work from it.
    const QuorvanePlatformRouteConstraint* kept = platform().platformRoutes().find(3);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->refreshPeriod, "1h");
    EXPECT_TRUE(kept->startOnBoot);
    EXPECT_TRUE(has(row(3, "name")));
    EXPECT_TRUE(platform().filterName().isEmpty()) << "the form starts afresh";
    EXPECT_EQ(platform().routeConstraint(), QuorvaneRouteConstraint{});

    // Untouched, the data source is the local capture.
    click(QStringLiteral("createRuleButton"));
    typeInto("destinationFilterField", "tcp;any;80");
    click(QStringLiteral("saveRuleButton"));
    ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
    // The first rule's request is still in the record, so the last entry is the one to read.
    EXPECT_EQ(
        sent("do_set_platform_route_constraint").back()["platformrouteConstraint"]["dataSource"],
        "local_traffic_capture");
}

TEST_F(RuleEditor, AnUnparsableDestinationKeepsEveryInput) {
    click(QStringLiteral("createRuleButton"));
    typeInto("ruleNameField", "Office");
    typeInto("sourceFilterField", "src a");
    // Only two of the three parts are given; the ports are missing.
    typeInto("destinationFilterField", "tcp;any");
    click(QStringLiteral("saveRuleButton"));
    const QString red = "Failed to parse fields for destination filter. Destination filter must "
                        "include protocols, addresses, and ports.";
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("ruleErrorText")); }));
    EXPECT_EQ(textOf(QStringLiteral("ruleErrorText")), red);
    // The line fades in over 300 ms on the program's clock.
    const auto* editor = find<RuleEditorDialog>(QStringLiteral("ruleEditor"));
    const auto redAlpha = [&] {
        return find(QStringLiteral("ruleErrorText"))->palette().color(QPalette::WindowText).alpha();
    };
    // Waiting for the line did not move the program's clock, so the fade is still at its start.
    EXPECT_EQ(editor->errorOpacity(), 0.0);
    advance(150ms);
    EXPECT_NEAR(editor->errorOpacity(), 0.5, 0.06);
    // Half of 255 is about 128, and the tolerance of 16 matches the 0.06 allowed for the opacity
    // (0.06 × 255 is about 15).
    EXPECT_NEAR(redAlpha(), 128, 16);
    advance(150ms);
    EXPECT_EQ(editor->errorOpacity(), 1.0);
    advance(20ms); // the frame after the end
    // The opacity already reads 1.0 when the clock reaches the end, but the label's colour needs
    // one more frame to follow.
    EXPECT_EQ(redAlpha(), 255);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(fieldText("ruleNameField"), "Office");
    EXPECT_EQ(fieldText("sourceFilterField"), "src a");
    EXPECT_EQ(fieldText("destinationFilterField"), "tcp;any");
    // A failed parse ends the save before any rule is sent, so the stored rules stay as they were.
    EXPECT_TRUE(sent("do_set_platform_route_constraint").empty());

    // A second Save removes the line first.
    engine->hold(QStringLiteral("get_parse_dest_filter"));
    click(QStringLiteral("saveRuleButton"));
    // The parse request is held, so the gap between removing the old line and showing the new one
    // can be seen; answered at once, the same text would be back before this check.
    EXPECT_FALSE(has(QStringLiteral("ruleErrorText")));
    engine->release(QStringLiteral("get_parse_dest_filter"));
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("ruleErrorText")); }));

    // The format help opens over the editor and closes with OK.
    click(QStringLiteral("filterHelpButton"));
    ASSERT_TRUE(has(QStringLiteral("filterFormatDialog")));
    EXPECT_TRUE(textOf(QStringLiteral("filterFormatText"))
                    .startsWith("Format: protocols;addresses;ports \n Example: tcp;any;!80"));
    click(QStringLiteral("filterFormatOkButton"));
    EXPECT_FALSE(has(QStringLiteral("filterFormatDialog")));
    EXPECT_TRUE(editorOpen());
}

TEST_F(RuleEditor, EditFillsTheFormBeforeSaveCanBeUsed) {
    engine->hold(QStringLiteral("do_serialise_dest_filter"));
    click(row(2, "edit"));
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(saveButton()->label(), "Save");
    EXPECT_TRUE(saveButton()->isButtonDisabled());
    EXPECT_TRUE(saveButton()->isLoading());
    // Save has to ignore this click: with the stored filters not yet turned into text, the form is
    // still empty and would overwrite rule 2.
    click(saveButton());
    EXPECT_TRUE(sent("get_parse_dest_filter").empty()) << "nothing saved from an empty form";
    engine->release(QStringLiteral("do_serialise_dest_filter"));
    ASSERT_TRUE(waitUntil([&] { return !saveButton()->isButtonDisabled(); }));
    EXPECT_EQ(fieldText("ruleNameField"), "Research hosts through Asia");
    // The text is built by the engine from the stored filter, so it only appears once the held
    // request is released.
    EXPECT_EQ(fieldText("destinationFilterField"), "udp;10.20.0.1-10.20.0.99;53");
    EXPECT_EQ(fieldText("sourceFilterField"), "src 10.20.0.0/16");
    EXPECT_EQ(textOf(QStringLiteral("dataSourceButton")), "eth0 (Ethernet)");
    EXPECT_TRUE(box(QStringLiteral("startOnBootBox"))->isChecked());
    EXPECT_EQ(textOf(QStringLiteral("node-vant")), "Asia");

    chooseRefresh(QStringLiteral("1d"));
    click(QStringLiteral("saveRuleButton"));
    ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
    const Json request = sent("do_set_platform_route_constraint").back();
    // An edit keeps the rule's key, where a new rule would get the next free one.
    EXPECT_EQ(request["key"], 2);
    EXPECT_EQ(request["platformrouteConstraint"]["filterName"], "Research hosts through Asia");
    // The filter went from its stored form to text and back through the parser, and must still be
    // a single filter.
    EXPECT_EQ(request["platformrouteConstraint"]["destinationFilters"].size(), 1u);
    EXPECT_EQ(platform().platformRoutes().find(2)->refreshPeriod, "1d");
}

TEST_F(RuleEditor, AFailedFillKeepsSaveUnusableAndSaysWhy) {
    // Fails once, at the request that turns the stored filters into text, so the form can't be
    // filled.
    engine->failWith(QStringLiteral("do_serialise_dest_filter"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "cannot serialise"}}, 1);
    click(row(1, "edit"));
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("ruleErrorText")); }));
    EXPECT_EQ(textOf(QStringLiteral("ruleErrorText")), "Error: cannot serialise");
    // The spinner ends but Save stays unusable; otherwise the empty form could replace the stored
    // rule.
    EXPECT_TRUE(saveButton()->isButtonDisabled());
    EXPECT_FALSE(saveButton()->isLoading());
    EXPECT_TRUE(fieldText("ruleNameField").isEmpty()) << "none of the form half-filled";
}

TEST_F(RuleEditor, HopsLockAndShowTheirNodesWhenTheRulesRouteStartsWhileOpen) {
    click(row(1, "edit"));
    ASSERT_TRUE(waitUntil([&] { return !saveButton()->isButtonDisabled(); }));
    EXPECT_FALSE(find<QVButton>(QStringLiteral("node-pu1"))->isButtonDisabled());
    EXPECT_FALSE(has(QStringLiteral("hideNodeCustomizationsButton")));
    // The route is started through the provider because the editor stays open; the dialog has to
    // react to a change it did not cause.
    qv::spawn(platform().connectOrDisconnect(nullptr, 1), QStringLiteral("test connect"));
    // The route's id is known before the route is active, and the hops have to lock from that
    // moment on.
    ASSERT_TRUE(waitUntil([&] { return platform().getRouteId(1).has_value(); }));
    settle();
    for (NodeRole role : kNodeRoles)
        EXPECT_TRUE(find<QVButton>(QStringLiteral("node-") + enumQName(role))->isButtonDisabled());
    advance(engine->routeDelay());
    const std::int64_t id = *platform().getRouteId(1);
    // The engine chooses the node when the rule leaves the hop open, so the expected address is
    // read from its route and not written out.
    const QString address =
        QString::fromStdString((*engine->state().findRoute(id))["pu1"].get<std::string>());
    // The route carries only the address; the country comes from the node list that the access
    // provider holds.
    const QString country = access().getNodeByIP(address).country;
    EXPECT_EQ(textOf(QStringLiteral("node-pu1")),
              QStringLiteral("Automatic (Current: %1 (%2))").arg(address, country));
}

TEST_F(RuleEditor, CancelKeepsNameSourceRefreshAndStartOnBootOnly) {
    click(QStringLiteral("createRuleButton"));
    typeInto("ruleNameField", "Draft");
    click(QStringLiteral("dataSourceButton"));
    pressEscape(); // no choice: the local capture stays chosen
    EXPECT_EQ(textOf(QStringLiteral("dataSourceButton")), "local_traffic_capture");
    typeInto("sourceFilterField", "src a");
    typeInto("destinationFilterField", "tcp;any;80");
    chooseRefresh(QStringLiteral("3h"));
    click(QStringLiteral("startOnBootBox"));
    // A hop is changed too, so that finding "Automatic" at the end shows it was reset and not
    // merely left untouched.
    click(QStringLiteral("node-vant"));
    pick(2);
    advance(NodeCustomization::SECOND_PICKER_DELAY);
    pick(0);
    click(QStringLiteral("cancelRuleButton"));
    EXPECT_FALSE(editorOpen());
    // Cancel sends nothing to the engine; whatever is kept is kept in the provider.
    EXPECT_TRUE(sent("do_set_platform_route_constraint").empty());

    click(QStringLiteral("createRuleButton"));
    EXPECT_EQ(fieldText("ruleNameField"), "Draft");
    EXPECT_EQ(textOf(QStringLiteral("dataSourceButton")), "local_traffic_capture");
    EXPECT_EQ(find<QComboBox>(QStringLiteral("refreshPeriodBox"))->currentText(), "3h");
    EXPECT_TRUE(box(QStringLiteral("startOnBootBox"))->isChecked());
    // The filters and the hops are dropped although the other fields of the same draft survive.
    EXPECT_EQ(fieldText("sourceFilterField"), "");
    EXPECT_EQ(fieldText("destinationFilterField"), "");
    EXPECT_EQ(textOf(QStringLiteral("node-vant")), "Automatic");
}

// However the editor of a stored rule is left, "Create +" after it starts a new rule empty; a
// new rule's draft keeps its name but never its filters.
TEST_F(RuleEditor, CreateAfterADismissedEditorStartsFromWhatTheDismissalLeaves) {
    // nameAfter is what the name field shows in the next new rule: empty after a stored rule, so
    // its name can't leak into a new one, and "Draft" after an unfinished new rule.
    struct Row {
        const char* what;
        bool editStored;
        bool byEscape;
        const char* nameAfter;
    };
    const Row rows[] = {
        {"stored rule, Cancel", true, false, ""},
        {"stored rule, Escape", true, true, ""},
        {"new rule, Escape", false, true, "Draft"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs a form without leftovers, since a draft kept from an earlier pass would
        // carry its name into this one.
        platform().resetRouteSettings();
        settle();
        if (r.editStored) {
            click(row(2, "edit"));
            // The editor is dismissed only after the stored values have filled the form; dismissed
            // earlier, it would have nothing to leave behind.
            ASSERT_TRUE(waitUntil([&] { return !saveButton()->isButtonDisabled(); }));
            ASSERT_EQ(fieldText("ruleNameField"), "Research hosts through Asia");
        } else {
            click(QStringLiteral("createRuleButton"));
            typeInto("ruleNameField", "Draft");
            typeInto("sourceFilterField", "src a");
            typeInto("destinationFilterField", "tcp;any;80");
        }
        // Both ways out must leave the same state, so a cleanup tied to the Cancel button alone
        // would fail the Escape rows.
        if (r.byEscape)
            pressEscape();
        else
            click(QStringLiteral("cancelRuleButton"));
        ASSERT_FALSE(editorOpen());

        click(QStringLiteral("createRuleButton"));
        ASSERT_TRUE(editorOpen());
        EXPECT_EQ(fieldText("ruleNameField"), QString::fromLatin1(r.nameAfter));
        EXPECT_EQ(fieldText("sourceFilterField"), "");
        EXPECT_EQ(fieldText("destinationFilterField"), "");
        // Checked only after a stored rule, whose dismissal resets the whole form. A new rule's
        // draft may keep its source, refresh period and start on boot.
        if (r.editStored) {
            EXPECT_EQ(textOf(QStringLiteral("dataSourceButton")), "Select data source");
            EXPECT_EQ(find<QComboBox>(QStringLiteral("refreshPeriodBox"))->currentText(), "Off");
            EXPECT_FALSE(box(QStringLiteral("startOnBootBox"))->isChecked());
            EXPECT_EQ(textOf(QStringLiteral("node-vant")), "Automatic");
        }
        // Closes the editor, so the next row starts from the panel again.
        click(QStringLiteral("cancelRuleButton"));
    }
}

TEST_F(RuleEditor, TypedSourceFiltersDropControlSignsAndStopAtTheLimit) {
    click(QStringLiteral("createRuleButton"));
    // The text has 307 characters: 7 in the first part, line break included, and 300 more. Without
    // the break 306 remain, which the limit cuts to 256.
    typeInto("sourceFilterField", QStringLiteral("src a\nb") + QString(300, QLatin1Char('x')));
    EXPECT_EQ(platform().dataSourceFilter().size(), 256);
    EXPECT_FALSE(platform().dataSourceFilter().contains(QLatin1Char('\n')));
}
