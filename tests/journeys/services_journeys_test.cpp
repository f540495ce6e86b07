// The Pellatine Services page as a user meets it: connect a web service, open it, the offline
// service, the info dialog.
#include "tests/journeys/journey_fixture.h"

namespace {

using namespace std::chrono_literals;

const QString kWiki = QStringLiteral("65f0bb0000000000000000b1");    // online, http
const QString kGit = QStringLiteral("65f0bb0000000000000000b2");     // online, https
const QString kPayroll = QStringLiteral("65f0bb0000000000000000b6"); // offline

// Gives the object name of one control of a service: part(kWiki, "open") is
// "service-65f0bb0000000000000000b1-open". Both places are filled by a single arg call, so a
// percent sign in the id would not be taken for a place.
QString part(const QString& id, const char* name) {
    return QStringLiteral("service-%1-%2").arg(id, QLatin1String(name));
}

class ServicesJourney : public qvtest::JourneyTest {
protected:
    // Also false when the control is missing or is not a QVButton, so only a true result proves
    // anything about the button.
    bool disabled(const QString& name) {
        const auto* b = qobject_cast<QVButton*>(find(name));
        return b && b->isButtonDisabled();
    }
};

// Off: its steps do not yet reach what they assert; being worked on.
TEST_F(ServicesJourney, DISABLED_ConnectOpenAndReadAboutTheServices) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    click(QStringLiteral("sideBar-pellatineServices"));
    ASSERT_TRUE(find(QStringLiteral("pellatineServicePage")));

    // The status is waited for first because disabled() below reads each button just once.
    EXPECT_TRUE(waitForText(part(kPayroll, "status"), QStringLiteral("Offline")))
        << textOf(part(kPayroll, "status")).toStdString();
    EXPECT_TRUE(disabled(part(kPayroll, "connect")));
    EXPECT_TRUE(disabled(part(kPayroll, "open")));

    // Taken before the click, so that the count of do_route_start below leaves out earlier
    // traffic.
    const std::size_t mark = journal.size();
    click(part(kWiki, "connect"));
    // Read straight after the click, with no wait, since the label changes again to Disconnect.
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Waiting...");
    ASSERT_TRUE(waitForText(part(kWiki, "connect"), QStringLiteral("Disconnect")));
    EXPECT_EQ(sent("do_route_start", mark).size(), 1u);
    click(part(kWiki, "open"));
    // Must stop the test on failure: back() on an empty list is undefined.
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links.back(), "http://10.20.0.12:8080/wiki");

    // This test never connects kGit, so the dialog is opened from an unconnected service.
    click(part(kGit, "info"));
    ASSERT_TRUE(find(QStringLiteral("serviceInfoDialog")));
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoName")), "Name: Git server");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoOrganization")),
              "Organization: Northwind Research");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoStatus")), "Status: Online");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoLocalUri")),
              "Local URI: https://git.northwind.internal:443");
}

} // namespace
