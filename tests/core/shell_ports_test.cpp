// The ports the UI installs into the core: their defaults, installing and restoring them, and the
// core's uses of each (the user menu, the map toggle, the import, links and the sign-up page).
#include <gtest/gtest.h>

#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/main_shell_actions.h"
#include "app/providers/support/registry.h"
#include "app/quorvane_application.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "app/utils/link_handler.h"
#include "app/utils/shell_ports.h"
#include "config/config.h"
#include "config/web_console.h"
#include "tests/support/link_openers.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

// Ports and the registry are shared by the whole process, so both are reset before and after each
// test; a port or provider left over would change the warning counts of the next one.
class CoreShellPorts : public ::testing::Test {
protected:
    void SetUp() override {
        qv::Registry::instance().reset();
        qv::shell_ports::restoreDefaults();
    }
    void TearDown() override {
        qv::shell_ports::restoreDefaults();
        qv::Registry::instance().reset();
    }
    // Counts captured lines by their [W] prefix, so a warning from any part of the core counts,
    // not only those from the ports.
    int warnings() const { return log.startingWith(QStringLiteral("[W]")).size(); }

    qvtest::LogCapture log;
};

// Calls every port while nothing is installed. The results must be harmless values: width 0, no
// picked file, a link that was not opened.
TEST_F(CoreShellPorts, UnsetPortsDoNothingAndWarnOncePerPort) {
    qv::shell_ports::alerts().showNotice(QStringLiteral("hello"), QStringLiteral("OK"), nullptr);
    qv::shell_ports::alerts().closeAllDialogs();
    EXPECT_EQ(qv::shell_ports::window().width(), 0);
    qv::shell_ports::window().resize(QSize(10, 10));
    qv::shell_ports::dialogs().showSettings();
    const auto picked = qvtest::runTask(qv::shell_ports::importFilePicker().pickJsonFile());
    ASSERT_TRUE(picked.ok());
    // The task itself succeeds and carries an empty optional, the same result as a user who
    // cancels the picker.
    EXPECT_EQ(*picked.value, std::nullopt);
    const auto opened =
        qvtest::runTask(qv::shell_ports::links().open(QUrl(QStringLiteral("https://example.org"))));
    ASSERT_TRUE(opened.ok());
    EXPECT_FALSE(*opened.value);

    EXPECT_TRUE(log.contains(QStringLiteral("Alert: hello"))); // the notice is kept in the log
    // Seven calls were made, but alerts and window were each used twice, which leaves one warning
    // for each of the five ports.
    EXPECT_EQ(warnings(), 5) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Nothing is installed for the notice bar")));
    // Another call on a port that has already warned must leave the count at five.
    qv::shell_ports::window().width();
    EXPECT_EQ(warnings(), 5);
    for (bool installed : {qv::shell_ports::isInstalled<qv::shell_ports::Alerts>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::Window>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::Dialogs>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::ImportFilePicker>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::Links>()})
        EXPECT_FALSE(installed);
}

TEST_F(CoreShellPorts, APartlyInstalledPortKeepsItsDefaultsAndAScopeRestoresTheEarlierOne) {
    QStringList shown;
    qv::shell_ports::Alerts outer;
    outer.showNotice = [&](const QString& m, const QString&, std::function<void()>) {
        shown << QStringLiteral("outer ") + m;
    };
    qv::shell_ports::install(outer);
    EXPECT_TRUE(qv::shell_ports::isInstalled<qv::shell_ports::Alerts>());
    // Only showNotice was set in outer, so this call falls through to the default and gives the
    // single warning, even though the port counts as installed.
    qv::shell_ports::alerts().closeAllDialogs(); // not installed: the default
    EXPECT_EQ(warnings(), 1);
    {
        qv::shell_ports::Alerts inner;
        inner.showNotice = [&](const QString& m, const QString&, std::function<void()>) {
            shown << QStringLiteral("inner ") + m;
        };
        // Installs inner for the length of this block; its destructor puts back outer, not the
        // defaults, which is why "b" arrives there.
        const qv::shell_ports::ScopedPort<qv::shell_ports::Alerts> scope(inner);
        showAlert(QStringLiteral("a"));
    }
    showAlert(QStringLiteral("b"));
    EXPECT_EQ(shown, (QStringList{"inner a", "outer b"}));
    qv::shell_ports::restoreDefaults();
    showAlert(QStringLiteral("c"));
    // "c" went to the default, so the list still holds just the two earlier notices.
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(CoreShellPorts, TheCoreReachesTheWindowThePickerAndTheDialogsThroughThem) {
    QSize resized;
    // A window is played by two lambdas: it reports a width of 1200 and stores the size it is
    // asked to take.
    qv::shell_ports::install(
        qv::shell_ports::Window{[] { return 1200; }, [&](QSize s) { resized = s; }});
    qv::get<PellatineAccessProvider>().toggleMap();
    // Starting from a width of 1200, the toggle asks for 600 by 720. The provider learns the width
    // only through the port.
    EXPECT_EQ(resized, QSize(600, 720));

    int picks = 0;
    qv::shell_ports::install(
        qv::shell_ports::ImportFilePicker{[&]() -> QCoro::Task<std::optional<QString>> {
            ++picks;
            co_return std::nullopt;
        }});
    // The picker returns no file, so this covers a cancelled import: the task must still end
    // without an error.
    EXPECT_TRUE(qvtest::runTask(qv::get<PlatformAccessProvider>().selectConfigFile()).ok());
    EXPECT_EQ(picks, 1);

    QStringList opened;
    // The members are filled by position, so these lambdas must keep the order settings, language,
    // logs; swapped ones would compile and only show in the list below.
    qv::shell_ports::install(qv::shell_ports::Dialogs{
        [&] { opened << "settings"; }, [&] { opened << "language"; }, [&] { opened << "logs"; }});
    for (UserMenuChoice choice :
         {UserMenuChoice::settings, UserMenuChoice::changeLanguage, UserMenuChoice::reportBug})
        EXPECT_TRUE(qvtest::runTask(MainShellActions::handleUserMenu(choice)).ok());
    EXPECT_EQ(opened, (QStringList{"settings", "language", "logs"}));
    // Every port that was used had its callback installed, so no default ran and nothing was
    // warned about.
    EXPECT_EQ(warnings(), 0);
}

// Two separate routes lead to the same port: a choice in the user menu and the sign-up call of the
// client.
TEST_F(CoreShellPorts, ConsolePagesOpenThroughTheLinkPortFromTheMenuAndTheSignUp) {
    QList<QUrl> opened;
    qv::shell_ports::install(qv::shell_ports::Links{qvtest::answering([&](const QUrl& url) {
        opened << url;
        return true;
    })});
    ASSERT_TRUE(qvtest::runTask(MainShellActions::handleUserMenu(UserMenuChoice::myAccount)).ok());
    // Waits for the profile page to arrive before the sign-up starts, which also fixes the order
    // of the two addresses compared below.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !opened.isEmpty(); }));
    // Called for its effect of creating the application object; the returned reference is not
    // needed.
    QuorvaneApplication::instance(); // the core's link handler opens the client's sign-up page
    ASSERT_TRUE(qvtest::runTask(RPCClient::instance().userSignup()).ok());

    const QString console = QString::fromLatin1(Config::WEB_CONSOLE_URL);
    EXPECT_TRUE(console.startsWith(QStringLiteral("https://")));
    // The paths begin with a slash and are appended as they are, so a slash at the end here would
    // double it.
    EXPECT_FALSE(console.endsWith(QLatin1Char('/')));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(console + QStringLiteral("/dashboard/profile/")),
                                   QUrl(console + QStringLiteral("/auth/signup"))}));

    struct Row {
        WebConsolePage page;
        const char* path;
    };
    // The paths are compared exactly: profile ends with a slash and the other three do not.
    for (const Row& r : {Row{WebConsolePage::signUp, "/auth/signup"},
                         Row{WebConsolePage::forgotPassword, "/auth/forgot-password"},
                         Row{WebConsolePage::profileDevices, "/dashboard/profile/devices"},
                         Row{WebConsolePage::profile, "/dashboard/profile/"}})
        EXPECT_EQ(webConsolePage(r.page), QUrl(console + QString::fromLatin1(r.path))) << r.path;
}

} // namespace
