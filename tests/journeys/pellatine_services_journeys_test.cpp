// The Pellatine Services page as a user meets it: connect a web service, open it, a service whose
// own client is missing, the offline service, the info dialog.
#include "tests/journeys/journey_fixture.h"

namespace {

using namespace std::chrono_literals;

const QString kWiki = QStringLiteral("65f0bb0000000000000000b1");    // online, http
const QString kGit = QStringLiteral("65f0bb0000000000000000b2");     // online, https
const QString kPayroll = QStringLiteral("65f0bb0000000000000000b6"); // offline
const QString kChat = QStringLiteral("65f0bb0000000000000000b7");    // its own client, or the web

QString part(const QString& id, const char* name) {
    return QStringLiteral("service-%1-%2").arg(id, QLatin1String(name));
}

class PellatineServicesJourney : public qvtest::JourneyTest {
protected:
    bool disabled(const QString& name) {
        const auto* b = qobject_cast<QVButton*>(find(name));
        return b && b->isButtonDisabled();
    }
    // The desktop as the fixture records it, with no native client installed: only web
    // addresses are taken.
    void withoutNativeClients() {
        qv::shell_ports::Links desktop;
        desktop.open = [this](const QUrl& url) {
            links.append(url.toString());
            return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        };
        qv::shell_ports::install(std::move(desktop));
    }
};

TEST_F(PellatineServicesJourney, ConnectOpenAndReadAboutTheServices) {
    // The starts are answered on release, so that the wait before them can be seen.
    startService({QStringLiteral("signed-in"), QStringLiteral("native-client"),
                  QStringLiteral("held-starts")});
    startProgram();
    withoutNativeClients();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    click(QStringLiteral("sideBar-pellatineServices"));
    ASSERT_TRUE(find(QStringLiteral("pellatineServicePage")));

    EXPECT_TRUE(waitForText(part(kPayroll, "status"), QStringLiteral("Offline")))
        << textOf(part(kPayroll, "status")).toStdString();
    EXPECT_TRUE(disabled(part(kPayroll, "connect")));
    EXPECT_TRUE(disabled(part(kPayroll, "open")));

    const std::size_t mark = journal.size();
    click(part(kWiki, "connect"));
    EXPECT_TRUE(waitForText(part(kWiki, "connect"), QStringLiteral("Waiting...")))
        << textOf(part(kWiki, "connect")).toStdString();
    EXPECT_TRUE(disabled(part(kWiki, "connect")));
    command("release");
    ASSERT_TRUE(waitForText(part(kWiki, "connect"), QStringLiteral("Disconnect")))
        << textOf(part(kWiki, "connect")).toStdString();
    EXPECT_EQ(sent("do_route_start", mark).size(), 1u);
    click(part(kWiki, "open"));
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links, QStringList{"http://10.20.0.12:8080/wiki"});

    click(part(kChat, "connect"));
    ASSERT_TRUE(waitForText(part(kChat, "connect"), QStringLiteral("Disconnect")));
    links.clear();
    click(part(kChat, "open"));
    ASSERT_TRUE(waitUntil([&] { return links.size() >= 2; })) << links.join(' ').toStdString();
    EXPECT_EQ(links, (QStringList{"teamchat://10.20.0.70", "http://10.20.0.70:8065/chat"}));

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
