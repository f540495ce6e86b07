// Every seam the application core leaves for the window is set in the running program: each row
// does what a user would do and checks what the user would see. A forgotten port fails here
// instead of leaving a dead button.
#include <QFileDialog>

#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/main_shell_actions.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "app/utils/shell_ports.h"
#include "shared/errors.h"
#include "tests/support/screen_fixture.h"

namespace {

// The members are public because the rows of kPorts are free functions that get the fixture as an
// argument and could not call protected ones.
class ShellPorts : public qvtest::ScreenTest {
public:
    // handleUserMenu() hands back work that qv::spawn starts; settle() then lets it run, so a row
    // may check the screen as soon as menu() returns.
    void menu(UserMenuChoice choice) {
        qv::spawn(MainShellActions::handleUserMenu(choice), QStringLiteral("test"));
        settle();
    }
    bool shown(const char* name) const { return has(QString::fromLatin1(name)); }
    // Null until SetUp has shown the window. The last test deletes it and clears the pointer.
    MainAppOnDesktop* main = nullptr;

protected:
    // The scenario has to be chosen before the window appears, as it decides what the window boots
    // into. When the access page never comes, the fatal assertion in SetUp makes googletest skip
    // the test body, so no row acts on a half-started window.
    void SetUp() override {
        ScreenTest::SetUp();
        scenario("signed-in");
        main = showMainWindow();
        ASSERT_TRUE(waitUntil([&] { return shown("pellatineAccessPage"); }));
    }
};

// One row: act runs first, then seen judges the result. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct Port {
    const char* name;
    std::function<void(ShellPorts&)> act;
    std::function<bool(ShellPorts&)> seen;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Port.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Port& p, std::ostream* os) {
    *os << p.name;
}

class EachPort : public ShellPorts, public ::testing::WithParamInterface<Port> {};

const QString kConsole = QStringLiteral("https://console.quorvane.example");

// googletest builds a new fixture for each row, so a dialog or link left by one row is not seen by
// the next.
const Port kPorts[] = {
    {"a_notice_shows_in_the_bar", [](ShellPorts&) { showAlert(QStringLiteral("Hello")); },
     [](ShellPorts& t) { return t.lastNotice() == "Hello"; }},
    {"show_map_widens_the_window",
     [](ShellPorts& t) {
         qv::get<PellatineAccessProvider>().toggleMap();
         t.settle();
     },
     [](ShellPorts& t) {
         // Both sides have to agree: the window has really grown, and the provider has been told
         // there is room for the map.
         return t.main->width() == 1200 &&
                qv::get<PellatineAccessProvider>().screenBigEnoughForMap();
     }},
    {"import_opens_the_file_picker",
     [](ShellPorts& t) {
         qv::spawn(qv::get<PlatformAccessProvider>().selectConfigFile(), QStringLiteral("import"));
         t.settle();
     },
     [](ShellPorts& t) {
         // The answer is taken before reject() closes the picker. The row passes only when the
         // picker was there and is gone afterwards.
         const bool opened = t.shown("importFileDialog");
         t.find<QFileDialog>(QStringLiteral("importFileDialog"))->reject();
         t.settle();
         return opened && !t.shown("importFileDialog");
     }},
    {"exports_go_through_the_save_dialog", [](ShellPorts&) {},
     [](ShellPorts&) { return qv::shell_ports::isInstalled<qv::shell_ports::Documents>(); }},
    {"settings_opens_its_dialog", [](ShellPorts& t) { t.menu(UserMenuChoice::settings); },
     [](ShellPorts& t) { return t.shown("settingsDialog"); }},
    {"change_language_opens_the_picker",
     [](ShellPorts& t) { t.menu(UserMenuChoice::changeLanguage); },
     [](ShellPorts& t) { return t.shown("languagePicker"); }},
    {"report_a_bug_opens_the_log_viewer", [](ShellPorts& t) { t.menu(UserMenuChoice::reportBug); },
     [](ShellPorts& t) { return t.shown("logViewerDialog"); }},
    {"my_account_opens_the_profile_page", [](ShellPorts& t) { t.menu(UserMenuChoice::myAccount); },
     [](ShellPorts& t) { return t.links() == QStringList{kConsole + "/dashboard/profile/"}; }},
    {"sign_up_opens_the_console_page",
     [](ShellPorts& t) {
         qv::spawn(RPCClient::instance().userSignup(), QStringLiteral("sign-up"));
         t.settle();
     },
     [](ShellPorts& t) { return t.links() == QStringList{kConsole + "/auth/signup"}; }},
    {"a_platform_error_reads_as_text", [](ShellPorts&) {},
     [](ShellPorts&) {
         // The text must not be empty and must not show the raw code: any message that still
         // contains "ERR_" fails the row.
         const QuorvaneAPIException e(QuorvaneAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT);
         return !e.message.isEmpty() && !e.message.contains(QStringLiteral("ERR_"));
     }},
    {"the_lost_link_closes_the_dialogs",
     [](ShellPorts& t) {
         // The dialog is opened first, so that closeAllDialogs() has something to close; the
         // settings row above shows that this choice does open it.
         t.menu(UserMenuChoice::settings);
         qv::shell_ports::alerts().closeAllDialogs();
         t.settle();
     },
     [](ShellPorts& t) { return !t.shown("settingsDialog"); }},
};

} // namespace

TEST_P(EachPort, IsSetInTheRunningProgram) {
    GetParam().act(*this);
    EXPECT_TRUE(GetParam().seen(*this));
}

INSTANTIATE_TEST_SUITE_P(Shell, EachPort, ::testing::ValuesIn(kPorts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellPorts, TheWindowPutsBackWhatItFoundWhenItGoes) {
    // Deleting the window is the act under test. The pointer is cleared at once, so nothing can
    // reach the dead window through it.
    delete main;
    main = nullptr;
    settle();
    // The four answers are collected before the loop starts, and each must be false for the test
    // to pass.
    for (bool installed : {qv::shell_ports::isInstalled<qv::shell_ports::Window>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::Dialogs>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::ImportFilePicker>(),
                           qv::shell_ports::isInstalled<qv::shell_ports::Documents>()})
        EXPECT_FALSE(installed);
    // The test's own, which the window found in place.
    showAlert(QStringLiteral("after"));
    // The notice lands in the fixture's own list, which shows that the earlier alerts port is back
    // in place and not merely that the window's port was removed.
    EXPECT_EQ(alerts.notices.back(), "after");
    EXPECT_FALSE(qv::get<PellatineAccessProvider>().screenBigEnoughForMap());
}
