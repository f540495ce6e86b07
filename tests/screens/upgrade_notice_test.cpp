// The upgrade notice against the simulated service's release lists: what it says, the download
// page and the skip.

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/screens/sign_in/need_to_upgrade_card.h"
#include "config/config.h"
#include "tests/support/screen_fixture.h"

namespace {

// Gives the simulated service a release list, boots the providers against it, then shows the
// upgrade card by itself and checks its text, its download link and its skip. scenario() and
// changes to the engine's state come before boot(), so that the status and the versions are known
// when showNotice() builds the card from the fixture's providers. Two tables feed the
// parameterised suites: one pairs an upgrade status with whether a skip is offered, the other
// pairs a sign-in state with the status and route the skip leads to. The plain tests cover an
// unbooted start and the download address.
class UpgradeNotice : public qvtest::ScreenTest {
protected:
    void showNotice() {
        show(new NeedToUpgradeCard(get<AuthProvider>(), get<GlobalProvider>(),
                                   get<AppRouterProvider>()));
    }
    // Reads the engine's state at the time of the call, so the expected text follows the scenario
    // in use. The "latest" list must hold an entry.
    QString latestTag() const {
        return QString::fromStdString(engine->state().releases["latest"][0]["tag"]);
    }
};

struct VersionRow {
    const char* scenario;
    AuthStatus status;
    bool skippable;
};

class UpgradeNotices : public UpgradeNotice, public ::testing::WithParamInterface<VersionRow> {};

TEST_P(UpgradeNotices, SayWhichVersionRunsAndWhichIsTheLatest) {
    const VersionRow& row = GetParam();
    scenario(row.scenario);
    boot();
    // A boot that ends in another status stops the row here, before it can show up as a puzzling
    // skip button mismatch.
    ASSERT_EQ(get<AuthProvider>().status(), row.status);
    EXPECT_EQ(get<AppRouterProvider>().route(), AppRoute::signin);
    showNotice();
    EXPECT_EQ(textOf("upgradeTitle"), "New version available");
    EXPECT_EQ(textOf("upgradeMessage"),
              QStringLiteral("You are using Quorvane ZEBN version %1, but the latest version is "
                             "%2. Please upgrade the application.")
                  .arg(QLatin1String(Config::APP_VERSION), latestTag()));
    EXPECT_TRUE(has(QStringLiteral("downloadButton")));
    EXPECT_EQ(textOf("downloadButton"), "Go to download");
    EXPECT_EQ(has(QStringLiteral("skipButton")), row.skippable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeNotices,
    ::testing::Values(VersionRow{"must-upgrade", AuthStatus::mustUpgrade, false},
                      VersionRow{"may-upgrade", AuthStatus::ignoreUpgrade, true}),
    [](const ::testing::TestParamInfo<VersionRow>& info) {
        // The names come from skippable alone, so they are unique only while the two rows differ
        // in it. GoogleTest refuses a repeated name, so a third row needs another source.
        return info.param.skippable ? std::string("MayUpgrade") : std::string("MustUpgrade");
    });

TEST_F(UpgradeNotice, AnUnknownVersionReadsUnknownAndTheSkipFollowsTheStatus) {
    // There is no boot() here, so neither version is known and both places in the text read
    // "unknown".
    showNotice();
    EXPECT_EQ(textOf("upgradeMessage"),
              "You are using Quorvane ZEBN version unknown, but the latest version is unknown. "
              "Please upgrade the application.");
    EXPECT_FALSE(has(QStringLiteral("skipButton")));
    // The card is already on screen: it has to follow the provider's change by itself, and
    // settle() gives it time to do so.
    get<AuthProvider>().setStatus(AuthStatus::ignoreUpgrade);
    settle();
    EXPECT_TRUE(has(QStringLiteral("skipButton")));
    EXPECT_EQ(textOf("skipButton"), "Skip for now");
}

TEST_F(UpgradeNotice, DownloadOpensTheLatestVersionsPage) {
    scenario("must-upgrade");
    engine->state().releases["latest"][0]["url"] = "https://get.quorvane.example/zebn";
    boot();
    showNotice();
    click(QStringLiteral("downloadButton"));
    EXPECT_EQ(links(), QStringList{QStringLiteral("https://get.quorvane.example/zebn")});
    EXPECT_EQ(lastNotice(), "");
}

TEST_F(UpgradeNotice, AnEmptyDownloadAddressIsToldAndOpensNothing) {
    scenario("must-upgrade");
    engine->state().releases["latest"][0]["url"] = "";
    boot();
    showNotice();
    click(QStringLiteral("downloadButton"));
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(lastNotice(), "Invalid URL scheme");
}

struct SkipRow {
    const char* name;
    const char* signIn; // the scenario that sets who is signed in at the service
    AuthStatus status;
    AppRoute route;
};

class SkipUpgrade : public UpgradeNotice, public ::testing::WithParamInterface<SkipRow> {};

TEST_P(SkipUpgrade, GoesOnAsTheTokenAndTheRoutesAllow) {
    scenario("may-upgrade");
    // The second scenario adds to the first: the status is still ignoreUpgrade after the boot,
    // whoever is signed in.
    scenario(GetParam().signIn);
    boot();
    ASSERT_EQ(get<AuthProvider>().status(), AuthStatus::ignoreUpgrade);
    showNotice();
    click(QStringLiteral("skipButton"));
    EXPECT_EQ(get<AuthProvider>().status(), GetParam().status);
    EXPECT_EQ(get<AppRouterProvider>().route(), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipUpgrade,
    ::testing::Values(
        SkipRow{"TokenNoRoute", "signed-in", AuthStatus::loggedIn, AppRoute::pellatineAccess},
        // Signed in, but the sign-in screen stays: a running route keeps its page from opening.
        SkipRow{"TokenRouteActive", "route-active", AuthStatus::loggedIn, AppRoute::signin},
        SkipRow{"NoToken", "no-token", AuthStatus::loggedOut, AppRoute::signin}),
    [](const ::testing::TestParamInfo<SkipRow>& info) { return std::string(info.param.name); });

} // namespace
