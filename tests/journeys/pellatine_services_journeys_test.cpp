// The Pellatine Services page as a user meets it: connect a web service, open it, a service whose
// own client is missing, the offline service, the info dialog.
#include "tests/journeys/journey_fixture.h"
#include "tests/support/link_openers.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "app/utils/desktop_hand_off.h"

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
        desktop.open = qvtest::answering([this](const QUrl& url) {
            links.append(url.toString());
            return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        });
        qv::shell_ports::install(std::move(desktop));
    }
    // The desktop's own hand-off, with a stand-in xdg-open that ends with this status.
    void withXdgOpenEnding(int status) {
        QFile script(dir.file(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho $$ > '" + dir.file(QStringLiteral("pid")).toLocal8Bit() +
                     "'\nprintf '%s\\n' \"$1\" >> '" +
                     dir.file(QStringLiteral("opened.txt")).toLocal8Bit() + "'\nexit " +
                     QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qv::shell_ports::install(qv::shell_ports::Links{xdgOpenHandOff});
    }
    // Until the last xdg-open has ended and the program has read how.
    bool lastXdgOpenEnded() {
        QFile pid(dir.file(QStringLiteral("pid")));
        if (!pid.open(QIODevice::ReadOnly))
            return false;
        const QString proc =
            QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed());
        return waitUntil([&] { return !QFile::exists(proc); }) && qvtest::pumpUntilIdle();
    }
    QStringList handedToXdgOpen() const {
        QFile f(dir.file(QStringLiteral("opened.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Neither the service's own client nor a browser takes its addresses: the page says so and offers
// the web address to copy; when xdg-open says an application took it, nothing is shown.
TEST_F(PellatineServicesJourney, WithNoApplicationForTheLinkThePageOffersToCopyIt) {
    startService({QStringLiteral("signed-in"), QStringLiteral("native-client")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    click(QStringLiteral("sideBar-pellatineServices"));
    ASSERT_TRUE(find(QStringLiteral("pellatineServicePage")));
    click(part(kChat, "connect"));
    ASSERT_TRUE(waitForText(part(kChat, "connect"), QStringLiteral("Disconnect")));

    withXdgOpenEnding(3);
    click(part(kChat, "open"));
    ASSERT_TRUE(waitForText(QStringLiteral("QVNoticeBar.message"),
                            QStringLiteral("No app installed to handle this link")));
    EXPECT_EQ(handedToXdgOpen(),
              (QStringList{"teamchat://10.20.0.70", "http://10.20.0.70:8065/chat"}));
    EXPECT_EQ(textOf(QStringLiteral("QVNoticeBar.action")), "Copy Link");
    QGuiApplication::clipboard()->clear();
    click(QStringLiteral("QVNoticeBar.action"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://10.20.0.70:8065/chat");
    EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("QVNoticeBar.message")); }));

    for (const char* file : {"opened.txt", "pid"})
        QFile::remove(dir.file(QString::fromLatin1(file)));
    withXdgOpenEnding(0);
    click(part(kChat, "open"));
    ASSERT_TRUE(waitUntil([&] { return !handedToXdgOpen().isEmpty(); }));
    ASSERT_TRUE(lastXdgOpenEnded());
    EXPECT_EQ(handedToXdgOpen(), QStringList{"teamchat://10.20.0.70"});
    EXPECT_FALSE(has(QStringLiteral("QVNoticeBar.message")));
}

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
