// The ports the UI installs into the core: their defaults, installing and restoring them, and the
// core's uses of each (the user menu, the map toggle, the import, links and the sign-up page).
#include <gtest/gtest.h>

#include "app/application.h"
#include "app/providers/anonymization_platform_provider.h"
#include "app/providers/main_shell_actions.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "app/utils/link_handler.h"
#include "app/utils/ports.h"
#include "config/config.h"
#include "config/web_console.h"
#include "tests/support/link_openers.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

// The installed ports and the registry are shared by the whole process, so both are put back
// before and after each test. The log capture is a member, and googletest builds a new fixture per
// test, so the warning count starts afresh.
class Ports : public ::testing::Test {
protected:
    void SetUp() override {
        qv::Registry::instance().reset();
        qv::ports::restoreDefaults();
    }
    void TearDown() override {
        // The installed functions refer to locals of the test body, which are gone by now. The
        // defaults come back first, so that holders destroyed by the registry reset can no longer
        // reach those functions.
        qv::ports::restoreDefaults();
        qv::Registry::instance().reset();
    }
    // Counts the captured lines that begin with the warning mark; other lines, such as the logged
    // notice, do not count.
    int warnings() const { return log.startingWith(QStringLiteral("[W]")).size(); }

    qvtest::LogCapture log;
};

TEST_F(Ports, UnsetPortsDoNothingAndWarnOncePerPort) {
    qv::ports::alerts().showNotice(QStringLiteral("hello"), QStringLiteral("OK"), nullptr);
    qv::ports::alerts().closeAllDialogs();
    EXPECT_EQ(qv::ports::window().width(), 0);
    qv::ports::window().resize(QSize(10, 10));
    qv::ports::dialogs().showSettings();
    // The default picker answers like a user who chose no file: the task ends normally with an
    // empty optional. ok() is asserted first because the value is read through a pointer.
    const auto picked = qvtest::runTask(qv::ports::importFilePicker().pickJsonFile());
    ASSERT_TRUE(picked.ok());
    EXPECT_EQ(*picked.value, std::nullopt);
    const auto opened =
        qvtest::runTask(qv::ports::links().open(QUrl(QStringLiteral("https://example.org"))));
    ASSERT_TRUE(opened.ok());
    // False tells the caller that no page was opened, without throwing.
    EXPECT_FALSE(*opened.value);

    EXPECT_TRUE(log.contains(QStringLiteral("Alert: hello"))); // the notice is kept in the log
    // Seven calls were made above, two on the alerts, two on the window and one on each of the
    // other three ports. The warning is per port and not per function, hence five.
    EXPECT_EQ(warnings(), 5) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Nothing is installed for the notice bar")));
    qv::ports::window().width();
    EXPECT_EQ(warnings(), 5);
    // Using a default must not make a port count as installed.
    for (bool installed :
         {qv::ports::isInstalled<qv::ports::Alerts>(), qv::ports::isInstalled<qv::ports::Window>(),
          qv::ports::isInstalled<qv::ports::Dialogs>(),
          qv::ports::isInstalled<qv::ports::ImportFilePicker>(),
          qv::ports::isInstalled<qv::ports::Links>()})
        EXPECT_FALSE(installed);
}

TEST_F(Ports, APartlyInstalledPortKeepsItsDefaultsAndAScopeRestoresTheEarlierOne) {
    QStringList shown;
    // Only showNotice is filled. closeAllDialogs stays an empty function, which must be replaced
    // by the default on installing, or the call below would throw.
    qv::ports::Alerts outer;
    outer.showNotice = [&](const QString& m, const QString&, std::function<void()>) {
        shown << QStringLiteral("outer ") + m;
    };
    qv::ports::install(outer);
    EXPECT_TRUE(qv::ports::isInstalled<qv::ports::Alerts>());
    qv::ports::alerts().closeAllDialogs(); // not installed: the default
    EXPECT_EQ(warnings(), 1);
    {
        qv::ports::Alerts inner;
        inner.showNotice = [&](const QString& m, const QString&, std::function<void()>) {
            shown << QStringLiteral("inner ") + m;
        };
        // The scope needs a name: an unnamed object would end on this same line and bring the
        // outer port back before the alert is shown.
        const qv::ports::ScopedPort<qv::ports::Alerts> scope(inner);
        showAlert(QStringLiteral("a"));
    }
    // The inner scope has ended, so the notice goes to the outer port again and not to the
    // default.
    showAlert(QStringLiteral("b"));
    EXPECT_EQ(shown, (QStringList{"inner a", "outer b"}));
    qv::ports::restoreDefaults();
    showAlert(QStringLiteral("c"));
    // Still two entries: "c" went to the default, since restoring drops the outer port as well.
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(Ports, TheCoreReachesTheWindowThePickerAndTheDialogsThroughThem) {
    QSize resized;
    // The fake width stays 1200 whatever size is asked for, so the provider sees a wide window and
    // asks for 600 by 720.
    qv::ports::install(qv::ports::Window{[] { return 1200; }, [&](QSize s) { resized = s; }});
    qv::get<PellatineAccessProvider>().toggleMap();
    EXPECT_EQ(resized, QSize(600, 720));

    int picks = 0;
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine, so
    // the picker has to stay installed until the task has ended.
    qv::ports::install(qv::ports::ImportFilePicker{[&]() -> QCoro::Task<std::optional<QString>> {
        ++picks;
        co_return std::nullopt;
    }});
    // Choosing no file is a normal end of the import, not an error.
    EXPECT_TRUE(
        qvtest::runTask(qv::get<AnonymizationPlatformProvider>().selectConfigFile(nullptr)).ok());
    EXPECT_EQ(picks, 1);

    QStringList opened;
    // The functions are given by position: settings, language, logs. Reporting a bug is expected
    // to open the third.
    qv::ports::install(qv::ports::Dialogs{
        [&] { opened << "settings"; }, [&] { opened << "language"; }, [&] { opened << "logs"; }});
    for (UserMenuChoice choice :
         {UserMenuChoice::settings, UserMenuChoice::changeLanguage, UserMenuChoice::reportBug})
        EXPECT_TRUE(qvtest::runTask(MainShellActions::handleUserMenu(choice)).ok());
    EXPECT_EQ(opened, (QStringList{"settings", "language", "logs"}));
    // No warning means that no call above fell through to a default.
    EXPECT_EQ(warnings(), 0);
}

TEST_F(Ports, ConsolePagesOpenThroughTheLinkPortFromTheMenuAndTheSignUp) {
    QList<QUrl> opened;
    // The fake answers true, as if the page had opened, and keeps the addresses in the order they
    // were asked for.
    qv::ports::install(qv::ports::Links{qvtest::answering([&](const QUrl& url) {
        opened << url;
        return true;
    })});
    ASSERT_TRUE(qvtest::runTask(MainShellActions::handleUserMenu(UserMenuChoice::myAccount)).ok());
    // The menu's task may end before the page is opened, so the event loop runs until the address
    // is there. This also fixes the order of the two addresses compared below.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !opened.isEmpty(); }));
    QuorvaneApplication::instance(); // the core's link handler opens the client's sign-up page
    ASSERT_TRUE(qvtest::runTask(RPCClient::instance().userSignup()).ok());

    const QString console = QString::fromLatin1(Config::WEB_CONSOLE_URL);
    EXPECT_TRUE(console.startsWith(QStringLiteral("https://")));
    // The paths begin with a slash, so a slash at the end of the console address would double it.
    EXPECT_FALSE(console.endsWith(QLatin1Char('/')));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(console + QStringLiteral("/dashboard/profile/")),
                                   QUrl(console + QStringLiteral("/auth/signup"))}));

    struct Row {
        WebConsolePage page;
        const char* path;
    };
    // The profile path ends in a slash and the devices path does not; the comparison is exact, so
    // neither may be tidied up.
    for (const Row& r : {Row{WebConsolePage::signUp, "/auth/signup"},
                         Row{WebConsolePage::forgotPassword, "/auth/forgot-password"},
                         Row{WebConsolePage::profileDevices, "/dashboard/profile/devices"},
                         Row{WebConsolePage::profile, "/dashboard/profile/"}})
        EXPECT_EQ(webConsolePage(r.page), QUrl(console + QString::fromLatin1(r.path))) << r.path;
}

} // namespace
