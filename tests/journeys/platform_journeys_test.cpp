// Journeys on the Anonymisation Platform pages: a rule's whole life, many rules at once, rule
// files, the expired session, and the services with their routes.
#include <QFile>
#include <QScrollArea>
#include <QTextEdit>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_collapsible.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_input.h"
#include "app/components/qv_notice_bar.h"
#include "app/providers/support/multi_route.h"
#include "app/screens/common/node_customization.h"
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/journey_shots.h"

namespace {

using namespace std::chrono_literals;

// Walks the platform pages as a user does: a rule made, edited, run and deleted, many rules run
// together, files imported, a session that expires, and a service route edited and restarted. The
// platform fixture boots into the rules page and has the steps for rows, fields and pickers; the
// session and service fixtures build on it. A step acts on the window, then the test compares what
// is shown with what the journal recorded after a mark. Delays run on the program's clock, which
// the test must advance itself. The service starts with rules 1 to 3, so a new rule gets key 4.
const QString kParseError = QStringLiteral(
    "Failed to parse fields for destination filter. Destination filter must include protocols, "
    "addresses, and ports.");

// Steps shared by the rule and service journeys. A failed ASSERT in one of the void helpers ends
// that helper alone; the calling test goes on unless it wraps the call in ASSERT_NO_FATAL_FAILURE.
class PlatformAccessJourney : public qvtest::JourneyTest {
protected:
    // The platform page after a boot in its mode, its rules shown.
    void openPlatformPage(QStringList scenarios) {
        startService(QStringList{QStringLiteral("platform-active")} + scenarios);
        startProgram();
        // The rules table wants the wide window, as its user makes it.
        window->resize(1200, 720);
        ASSERT_TRUE(find(QStringLiteral("anonymisationPlatformPage")));
        // Key 3 is the last of the rules the service starts with, so finding its name shows that
        // the table has been filled.
        ASSERT_TRUE(find(rule(3, "name")));
    }
    // Builds the object name of one part of a rule's row: rule(4, "connect") gives rule-4-connect.
    static QString rule(std::int64_t key, const char* part) {
        return QStringLiteral("rule-%1-%2").arg(key).arg(QLatin1String(part));
    }
    QVButton* button(const QString& name) { return qobject_cast<QVButton*>(find(name)); }
    // False for a button that is missing as well as for a disabled one, so a check that it is not
    // usable does not show that the button exists.
    bool usable(const QString& name) {
        const QVButton* b = button(name);
        return b && !b->isButtonDisabled();
    }
    QVCheckbox* box(const QString& name) { return qobject_cast<QVCheckbox*>(find(name)); }
    bool ticked(const QString& name) {
        const QVCheckbox* b = box(name);
        return b && b->value();
    }
    // Types over what the editor's field holds; its fields take several lines.
    void typeInto(const QString& name, const QString& text) {
        auto* input = qobject_cast<QVInput*>(find(name));
        ASSERT_TRUE(input) << name.toStdString() << " is no input";
        if (QTextEdit* edit = input->textEdit()) {
            edit->setFocus(Qt::OtherFocusReason);
            // With the old text selected, the first key replaces it, so the field ends up holding
            // just the new text.
            edit->selectAll();
            QTest::keyClicks(edit, text);
        } else {
            auto* line = input->findChild<QLineEdit*>();
            ASSERT_TRUE(line) << name.toStdString() << " has no text field";
            line->setFocus(Qt::OtherFocusReason);
            line->selectAll();
            QTest::keyClicks(line, text);
        }
        // Lets the input take the typed keys before its own text is compared.
        qvtest::pumpEvents();
        EXPECT_EQ(input->text(), text) << name.toStdString();
    }
    // A hop's two pickers: the kind, then (once the first has gone) the first entry; its text.
    QString chooseHop(const QString& hop, int kind) {
        click(hop);
        clock.advance(100ms);
        // An empty text tells the caller that no picker opened. Callers should check for it before
        // searching another text for the result, as an empty string is contained in every string.
        if (!find(QStringLiteral("selectRow-0")))
            return {};
        click(QStringLiteral("selectRow-%1").arg(kind));
        // Both pickers name their rows alike, so the clock has to pass the screen's own delay
        // before selectRow-0 means the second picker's first entry.
        clock.advance(NodeCustomization::SECOND_PICKER_DELAY);
        const QString text = textOf(QStringLiteral("selectRow-0"));
        click(QStringLiteral("selectRow-0"));
        clock.advance(100ms);
        waitUntil([&] { return !has(QStringLiteral("selectDialog")); });
        return text;
    }
    // Gives an empty text when there is no window, no bar or a hidden bar, so a waitUntil can poll
    // it before the notice appears.
    QString notice() const {
        QVNoticeBar* bar = window ? QVNoticeBar::of(window.get()) : nullptr;
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    // Presses Connect of a row and waits until its route runs.
    void connectRow(const QString& connect, const QString& status) {
        click(connect);
        ASSERT_TRUE(waitForText(status, QStringLiteral("Connected")))
            << textOf(status).toStdString();
    }
    // The requests of the procedure since the mark, as many as expected, each 100 ms after the
    // one before on the program's clock.
    void stepsApart(const char* procedure, std::size_t mark, std::size_t count) {
        // With a count of 3, the first round waits for request 1, checks that request 2 has not
        // come early, then moves the clock by one STEP so that request 2 falls due. The mark must
        // be from before the press, with no earlier request of this procedure after it.
        for (std::size_t i = 1; i <= count; ++i) {
            ASSERT_TRUE(waitUntil([&] { return sent(procedure, mark).size() >= i; }))
                << procedure << " " << i;
            // Gives a request sent too early the chance to arrive; without this the exact count
            // below could pass before it showed up.
            qvtest::pumpUntilIdle(1s);
            EXPECT_EQ(sent(procedure, mark).size(), i) << "before the next step is due";
            clock.advance(MultiRoute::STEP);
        }
    }
};

// Follows one rule from a refused first save to its deletion. The mark stays the same throughout,
// so the counts add up over the whole journey.
TEST_F(PlatformAccessJourney, CreateEditConnectAndDeleteARule) {
    // The starts are answered on release, so that the wait before them can be seen.
    openPlatformPage({QStringLiteral("held-starts")});
    const std::size_t mark = journal.size();
    click(QStringLiteral("createRuleButton"));
    ASSERT_TRUE(find(QStringLiteral("ruleEditorDialog")));
    typeInto(QStringLiteral("ruleNameField"), QStringLiteral("Office"));
    click(QStringLiteral("dataSourceButton"));
    pickRow(QStringLiteral("eth0 (Ethernet)"));
    typeInto(QStringLiteral("sourceFilterField"), QStringLiteral("src 10.0.0.0/8"));
    // Two parts, a protocol and an address, with no third part for the port, so the save is
    // refused with the parse error.
    typeInto(QStringLiteral("destinationFilterField"), QStringLiteral("tcp;any"));
    click(QStringLiteral("startOnBootBox"));
    click(QStringLiteral("saveRuleButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("ruleErrorText"), kParseError));
    EXPECT_TRUE(has(QStringLiteral("ruleEditorDialog")));
    qvjourney::shot(window.get(), QStringLiteral("j06_parse_error"));
    EXPECT_TRUE(sent("do_set_platform_route_constraint", mark).empty());

    // Three parts split at the semicolons; the table then shows them as protocol tcp, address any
    // and port !80.
    typeInto(QStringLiteral("destinationFilterField"), QStringLiteral("tcp;any;!80"));
    click(QStringLiteral("saveRuleButton"));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("ruleEditorDialog")); }));
    ASSERT_TRUE(waitForText(rule(4, "name"), QStringLiteral("Office")));
    EXPECT_EQ(textOf(rule(4, "destination")), "Protocol: tcp; Address: any; Port: !80");
    EXPECT_EQ(textOf(rule(4, "source")), "eth0 (Ethernet)");
    EXPECT_EQ(textOf(rule(4, "sourceFilter")), "src 10.0.0.0/8");
    // The cell holds one line per hop. Blank lines are dropped first, so that the count of 5 is a
    // count of hops.
    QStringList hops = textOf(rule(4, "route")).split(QLatin1Char('\n'));
    hops.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    EXPECT_EQ(hops.size(), 5) << hops.join('|').toStdString();
    for (const QString& hop : hops)
        EXPECT_TRUE(hop.trimmed().endsWith(QLatin1String("Automatic"))) << hop.toStdString();
    // The refresh period was not chosen in the editor, so the check asks for some default and not
    // for a fixed value.
    EXPECT_FALSE(textOf(rule(4, "refreshPeriod")).isEmpty());
    ASSERT_TRUE(find(rule(4, "startOnBoot")));
    EXPECT_TRUE(find(rule(4, "startOnBoot"))->findChild<QVIcon*>()->isVisible());
    const auto stored = sent("do_set_platform_route_constraint", mark);
    ASSERT_EQ(stored.size(), 1u);
    // A new rule is stored with the same modify command as an edited one; what makes it new is its
    // unused key.
    EXPECT_EQ(stored[0]["command"], "modify");
    EXPECT_EQ(stored[0]["key"], 4);

    click(rule(4, "connect"));
    ASSERT_TRUE(waitForText(rule(4, "connect"), QStringLiteral("Waiting...")))
        << textOf(rule(4, "connect")).toStdString();
    command("release");
    ASSERT_TRUE(waitForText(rule(4, "status"), QStringLiteral("Connected")))
        << textOf(rule(4, "status")).toStdString();
    // A rule's route is started with its own request, not with the do_route_start used for
    // services and on the access page.
    ASSERT_EQ(sent("do_set_user_route_from_config", mark).size(), 1u);
    EXPECT_TRUE(waitUntil([&] {
        return textOf(rule(4, "activeReference")).startsWith("Active reference ID: ");
    })) << textOf(rule(4, "activeReference")).toStdString();
    // One Current: entry is expected for each of the 5 hops counted above. They are waited for,
    // since they may come after the status.
    EXPECT_TRUE(waitUntil([&] { return textOf(rule(4, "route")).count("Current: ") == 5; }))
        << textOf(rule(4, "route")).toStdString();
    qvjourney::shot(window.get(), QStringLiteral("j06_connected"));

    click(rule(4, "connect"));
    ASSERT_TRUE(waitForText(rule(4, "connect"), QStringLiteral("Connect")));
    EXPECT_EQ(sent("do_route_stop", mark).size(), 1u);

    click(rule(4, "edit"));
    ASSERT_TRUE(find(QStringLiteral("ruleEditorDialog")));
    // The dialog can be there before it is ready to save, so the button is waited for before the
    // fields are read.
    ASSERT_TRUE(waitUntil([&] { return usable(QStringLiteral("saveRuleButton")); }));
    EXPECT_EQ(textOf(QStringLiteral("ruleNameField")), "Office");
    EXPECT_EQ(textOf(QStringLiteral("destinationFilterField")), "tcp;any;!80");
    choose(QStringLiteral("refreshPeriodBox"), QStringLiteral("1d"));
    click(QStringLiteral("saveRuleButton"));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("ruleEditorDialog")); }));
    ASSERT_TRUE(waitForText(rule(4, "refreshPeriod"), QStringLiteral("1d")));
    // The rule is stored again at each change of its route too; the editor's store is the last.
    const auto edited = sent("do_set_platform_route_constraint", mark);
    // back() below needs at least one entry. The number of stores is left open, because route
    // changes store the rule too.
    ASSERT_FALSE(edited.empty());
    EXPECT_EQ(edited.back()["key"], 4);
    EXPECT_EQ(edited.back()["platformrouteConstraint"]["refreshPeriod"], "1d");

    click(rule(4, "delete"));
    ASSERT_TRUE(find(QStringLiteral("deleteConfirmation")));
    click(QStringLiteral("confirmDeleteButton"));
    ASSERT_TRUE(waitUntil([&] { return !has(rule(4, "name")); }));
    EXPECT_TRUE(has(rule(3, "name")));
    const auto deleted = sent("do_set_platform_route_constraint", mark);
    // Measured against the count taken just before, so deleting adds exactly one request however
    // many route changes were stored.
    ASSERT_EQ(deleted.size(), edited.size() + 1);
    EXPECT_EQ(deleted.back()["command"], "delete");
    EXPECT_EQ(deleted.back()["key"], 4);
    // The refused filter and the corrected one each needed parsing, which makes at least two; the
    // later edit may add more.
    EXPECT_GE(sent("get_parse_dest_filter", mark).size(), 2u);
}

// Two rules run (the first from before the boot) when the service reports the session over.
class ExpiredSessionJourney : public PlatformAccessJourney {
protected:
    void expireWhileTwoRulesRun() {
        openPlatformPage({});
        ASSERT_TRUE(waitForText(rule(1, "status"), QStringLiteral("Connected")));
        connectRow(rule(2, "connect"), rule(2, "status"));
        // Taken once both routes run, so the tests see just the requests that follow the expiry.
        mark = journal.size();
        command("token-invalid");
        ASSERT_TRUE(find(QStringLiteral("sessionExpiredView")));
        EXPECT_EQ(textOf(QStringLiteral("sessionExpiredText")),
                  "Your session has expired. Please log in again.");
        // The expiry view takes the place of the rules, so the table must not remain usable beside
        // it.
        EXPECT_FALSE(has(QStringLiteral("platformRulesTable")));
    }
    // Set by expireWhileTwoRulesRun() and read by the tests after it; left at 0 it would take in
    // the whole journal.
    std::size_t mark = 0;
};

TEST_F(ExpiredSessionJourney, StopRoutesStopsEveryRuleThenAsksForTheSignIn) {
    expireWhileTwoRulesRun();
    click(QStringLiteral("stopRoutesButton"));
    ASSERT_TRUE(find(QStringLiteral("authScreen")));
    // Counted as soon as the sign-in screen is there, with no further wait, so both stops must
    // have been sent before the screen changes.
    const auto stops = sent("do_route_stop", mark);
    EXPECT_EQ(stops.size(), 2u);
}

TEST_F(ExpiredSessionJourney, LoginAsksForTheSignInAndTheRulesKeepRunning) {
    expireWhileTwoRulesRun();
    click(QStringLiteral("loginButton"));
    ASSERT_TRUE(find(QStringLiteral("authScreen")));
    // A stop sent late would be missed if the journal were read at once, so the program is left to
    // settle before the check that there was none.
    qvtest::pumpUntilIdle(2s);
    EXPECT_TRUE(sent("do_route_stop", mark).empty()) << requests(mark).join(' ').toStdString();
}

// Covers the selection boxes and the shared button: running and idle rules do not mix in one
// selection, and the requests for several rules go out one step apart.
TEST_F(PlatformAccessJourney, ConnectAndDisconnectEveryRuleAtOnce) {
    openPlatformPage({});
    ASSERT_TRUE(waitForText(rule(1, "status"), QStringLiteral("Connected")));
    // A running rule cannot be ticked beside an idle one.
    click(rule(2, "select"));
    ASSERT_TRUE(waitUntil([&] { return ticked(rule(2, "select")); }));
    EXPECT_FALSE(box(rule(1, "select"))->isCheckboxEnabled());
    // A partial selection reads Connect Selected; once the three rules are ticked the button reads
    // Connect all.
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Connect Selected");
    click(rule(1, "select"));
    EXPECT_FALSE(ticked(rule(1, "select")));
    click(rule(2, "select"));
    // With nothing ticked there is nothing to act on, and the button goes away.
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("multiRouteButton")); }));

    // Rule 1 has to be idle first, because a running rule cannot be ticked together with idle
    // ones.
    click(rule(1, "connect"));
    ASSERT_TRUE(waitForText(rule(1, "status"), QStringLiteral("Disconnected")));
    // Taken after rule 1 was stopped by hand. The stops at the end are counted from this same
    // mark, and that earlier one would spoil their count.
    const std::size_t mark = journal.size();
    click(QStringLiteral("selectAllBox"));
    for (std::int64_t key : {1, 2, 3})
        EXPECT_TRUE(waitUntil([&] { return ticked(rule(key, "select")); })) << key;
    ASSERT_TRUE(waitForText(QStringLiteral("multiRouteButton"), QStringLiteral("Connect all")));
    click(QStringLiteral("multiRouteButton"));
    stepsApart("do_set_user_route_from_config", mark, 3);
    ASSERT_TRUE(waitForText(QStringLiteral("totalActiveRoutes"),
                            QStringLiteral("Total number of active routes: 3")))
        << textOf(QStringLiteral("totalActiveRoutes")).toStdString();
    for (std::int64_t key : {1, 2, 3})
        EXPECT_TRUE(waitForText(rule(key, "status"), QStringLiteral("Connected"))) << key;

    click(QStringLiteral("selectAllBox"));
    // The ticked rules now run, so the same button offers the opposite action.
    ASSERT_TRUE(waitForText(QStringLiteral("multiRouteButton"), QStringLiteral("Disconnect all")));
    click(QStringLiteral("multiRouteButton"));
    stepsApart("do_route_stop", mark, 3);
    for (std::int64_t key : {1, 2, 3})
        EXPECT_TRUE(waitForText(rule(key, "status"), QStringLiteral("Disconnected"))) << key;
    // With no route left the total is blank; it does not read as a total of 0.
    EXPECT_TRUE(textOf(QStringLiteral("totalActiveRoutes")).isEmpty());
}

// Imports a good file of three rules, then three files that must be refused whole, and ends with
// the export, which answers with a notice.
TEST_F(PlatformAccessJourney, ImportRuleFilesAndTryTheExport) {
    openPlatformPage({});
    QString picked;
    qv::shell_ports::ImportFilePicker picker;
    // The picker opens no dialog but returns the path that write() set last. It holds a reference
    // to picked, so write() must run before the import button is clicked and picked must outlive
    // the picker's use.
    picker.pickJsonFile = [&picked]() -> QCoro::Task<std::optional<QString>> {
        co_return std::optional<QString>(picked);
    };
    qv::shell_ports::install(std::move(picker));
    const auto write = [&](const char* name, const QByteArray& text) {
        picked = dir.file(QString::fromLatin1(name));
        // The file is closed when the lambda returns, so its content is complete on disk before
        // the import reads it.
        QFile f(picked);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // This local name hides the fixture's rule(), which is why the row names below are written
    // with PlatformAccessJourney::. The Id is 1 in each copy, yet the rules land on keys 4, 5 and
    // 6: the file's Id does not decide the key.
    const QByteArray rule = R"({"filterName": "%1", "dataSource": "network_interface_eth0",
        "refreshPeriod": "5m", "destinationFilters": [], "Id": 1})";
    // replace() changes the array in place, so it works on a copy and the template keeps its %1
    // for the next name.
    const auto named = [&](const char* name) { return QByteArray(rule).replace("%1", name); };

    std::size_t mark = journal.size();
    write("three.json", "[" + named("Lab") + "," + named("Print") + "," + named("Mail") + "]");
    click(QStringLiteral("importRulesButton"));
    // Mail is last in the file and gets the last key, 6. Waiting for it lets Lab at 4 and Print at
    // 5 be read without further waits.
    ASSERT_TRUE(waitForText(PlatformAccessJourney::rule(6, "name"), QStringLiteral("Mail")));
    EXPECT_EQ(textOf(PlatformAccessJourney::rule(4, "name")), "Lab");
    EXPECT_EQ(textOf(PlatformAccessJourney::rule(5, "name")), "Print");
    EXPECT_EQ(sent("do_set_platform_route_constraint", mark).size(), 3u);

    // Each refusal says why, so that one is told from the one before.
    const struct {
        QByteArray text;
        // The beginning of the notice, compared with startsWith(), so the rest of the wording may
        // change.
        const char* shown;
    } refused[] = {
        {named("Single"), "Invalid JSON format. The file holds no list of rules."},
        {R"([{"filterName": "Evil", "dataSource": "network_interface_eth0;rm -rf ~",
             "destinationFilters": []}])",
         "Invalid JSON format. Rule 1 \"Evil\": the data source"},
        {R"([{"filterName": "Huge", "refreshPeriod": ")" + QByteArray(100 * 1000, '9') +
             R"(", "destinationFilters": []}])",
         "Invalid JSON format. Rule 1 \"Huge\": the refresh period"},
    };
    // The cases are a lone object where a list is wanted, a data source with more text after the
    // interface name, and a refresh period of 100 * 1000 = 100000 digits.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.shown);
        mark = journal.size();
        write("refused.json", r.text);
        click(QStringLiteral("importRulesButton"));
        EXPECT_TRUE(waitUntil([&] { return notice().startsWith(QLatin1String(r.shown)); }))
            << notice().toStdString();
        // Leaves time for a wrongly accepted rule to be stored or shown before the two checks that
        // nothing was. Its key would be 7, the next after the import.
        qvtest::pumpUntilIdle(1s);
        EXPECT_TRUE(sent("do_set_platform_route_constraint", mark).empty());
        EXPECT_FALSE(has(PlatformAccessJourney::rule(7, "name")));
    }

    click(QStringLiteral("exportRulesButton"));
    EXPECT_TRUE(waitUntil([&] { return notice() == "Export not supported on this platform."; }))
        << notice().toStdString();
}

const QString kWiki = QStringLiteral("65f0bb0000000000000000b1");    // online, no route
const QString kPayroll = QStringLiteral("65f0bb0000000000000000b6"); // offline

// Adds what the services page needs: names for the parts of a service's row, keyed by the
// service's id in place of a rule number, and a way to open the editor's folded panels.
class PlatformServicesJourney : public PlatformAccessJourney {
protected:
    static QString row(const QString& id, const char* part) {
        return QStringLiteral("service-%1-%2").arg(id, QLatin1String(part));
    }
    // Opens a chain's panel of the editor, brought into view first as a user scrolls.
    void openPanel(const QString& header) {
        QWidget* h = find(header);
        ASSERT_TRUE(h);
        // Climbs from the header to the nearest scroll area around it and stops there; a header
        // outside the visible part could not be clicked as a user would.
        for (QWidget* w = h->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(h, 0, 0);
                break;
            }
        click(header);
        // The panel unfolds over time on the program's clock. Its own constant is used, so the hop
        // buttons inside are in place when the next click comes.
        clock.advance(std::chrono::milliseconds(QVCollapsible::ANIMATION_MS));
        qvtest::pumpEvents();
    }
};

TEST_F(PlatformServicesJourney, EditConnectOpenAndRestartAServiceRoute) {
    // Row numbers in the first picker, as passed to chooseHop(): 2 opens the countries and 3 the
    // addresses.
    enum { byCountry = 2, byAddress = 3 };
    // The starts are answered on release, so that the wait before them can be seen.
    startService({QStringLiteral("services-active"), QStringLiteral("held-starts")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("anonymisationServicePage")));
    ASSERT_TRUE(find(row(kWiki, "edit")));
    const QString refreshBefore = textOf(row(kWiki, "refreshPeriod"));
    const QString sourceBefore = textOf(row(kWiki, "source"));
    // If the source were eth0 already, neither the cancelled change nor the saved one would show
    // any difference.
    ASSERT_NE(sourceBefore, "eth0 (Ethernet)");

    // An offline service's row can be neither started, edited nor opened.
    for (const char* part : {"connect", "edit", "open"})
        EXPECT_FALSE(usable(row(kPayroll, part))) << part;

    // Cancel keeps the row as it was.
    std::size_t mark = journal.size();
    click(row(kWiki, "edit"));
    ASSERT_TRUE(find(QStringLiteral("serviceRouteEditor")));
    choose(QStringLiteral("refreshPeriodBox"), QStringLiteral("3h"));
    click(QStringLiteral("dataSourceButton"));
    pickRow(QStringLiteral("eth0 (Ethernet)"));
    click(QStringLiteral("cancelServiceRouteButton"));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("serviceRouteEditorDialog")); }));
    // Gives a store sent by mistake time to reach the journal before its absence is checked.
    qvtest::pumpUntilIdle(1s);
    EXPECT_EQ(textOf(row(kWiki, "refreshPeriod")), refreshBefore);
    EXPECT_EQ(textOf(row(kWiki, "source")), sourceBefore);
    EXPECT_TRUE(sent("do_set_ap_service_route_constraint", mark).empty());

    click(row(kWiki, "edit"));
    ASSERT_TRUE(find(QStringLiteral("serviceRouteEditor")));
    click(QStringLiteral("dataSourceButton"));
    pickRow(QStringLiteral("eth0 (Ethernet)"));
    typeInto(QStringLiteral("sourceFilterField"), QStringLiteral("tcp/any/443"));
    choose(QStringLiteral("refreshPeriodBox"), QStringLiteral("1h"));
    click(QStringLiteral("startOnBootBox"));
    openPanel(QStringLiteral("tunnelPanelHeader"));
    // The entry's text is kept so that it can be looked for in the row after the save.
    const QString entry = chooseHop(QStringLiteral("tunnel-node-pu1"), byCountry);
    openPanel(QStringLiteral("privacyPanelHeader"));
    const QString exit = chooseHop(QStringLiteral("privacy-node-vant"), byAddress);
    // An empty text would be found in any cell, so both choices must have a text before the row is
    // compared with them.
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_FALSE(exit.isEmpty());
    click(QStringLiteral("saveServiceRouteButton"));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("serviceRouteEditorDialog")); }));
    ASSERT_TRUE(waitForText(row(kWiki, "refreshPeriod"), QStringLiteral("1h")));
    EXPECT_EQ(textOf(row(kWiki, "source")), "eth0 (Ethernet)");
    EXPECT_EQ(textOf(row(kWiki, "sourceFilter")), "tcp/any/443");
    EXPECT_TRUE(textOf(row(kWiki, "tunnelRoute")).contains(entry))
        << textOf(row(kWiki, "tunnelRoute")).toStdString();
    // Just the part before the first space is looked for, so the row may show the address without
    // the rest of the picker's text.
    EXPECT_TRUE(textOf(row(kWiki, "privacyRoute")).contains(exit.section(QLatin1Char(' '), 0, 0)))
        << exit.toStdString() << " / " << textOf(row(kWiki, "privacyRoute")).toStdString();
    EXPECT_TRUE(find(row(kWiki, "startOnBoot"))->findChild<QVIcon*>()->isVisible());
    const auto stored = sent("do_set_ap_service_route_constraint", mark);
    // The mark is from before the cancelled edit, so a single store covers both visits to the
    // editor.
    ASSERT_EQ(stored.size(), 1u);
    // A service is stored under its id as a string, whereas a rule is stored under a number.
    EXPECT_EQ(stored[0]["key"], kWiki.toStdString());

    mark = journal.size();
    click(row(kWiki, "connect"));
    ASSERT_TRUE(waitForText(row(kWiki, "connect"), QStringLiteral("Waiting...")))
        << textOf(row(kWiki, "connect")).toStdString();
    command("release");
    ASSERT_TRUE(waitForText(row(kWiki, "connect"), QStringLiteral("Disconnect")))
        << textOf(row(kWiki, "connect")).toStdString();
    // Counted after the release: holding the answer back must not have led to a second start.
    EXPECT_EQ(sent("do_route_start", mark).size(), 1u);
    EXPECT_TRUE(waitUntil([&] {
        return textOf(row(kWiki, "activeReference")).startsWith("Active reference ID: ");
    })) << textOf(row(kWiki, "activeReference")).toStdString();

    click(row(kWiki, "open"));
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links, QStringList{"http://10.20.0.12:8080/wiki"});

    click(row(kWiki, "refresh"));
    ASSERT_TRUE(waitUntil([&] { return received("restart_service_route", mark); }));
    const QString reference = textOf(row(kWiki, "activeReference"));
    // The text after the first ": " is the id, so "Active reference ID: 7" gives "7", compared as
    // text with the number sent. The key is spelled routeID in this request, not routeId as in
    // do_route_stop.
    EXPECT_EQ(QString::number(sent("restart_service_route", mark)[0]["routeID"].get<qint64>()),
              reference.section(QLatin1String(": "), 1))
        << reference.toStdString();
}

} // namespace
