// The services page keeps the services fresh by the chosen period: the stored settings read first,
// the loading view only where it belongs, one timer per showing, none on another route or when
// off, an error kept until the read that failed succeeds, and an open editor left open by the
// loading view.
#include "tests/screens/platform_services_support.h"

namespace {

using namespace std::chrono_literals;

class PlatformServicesPageRefresh : public qvtest::PlatformServicesScreenTest {
protected:
    void SetUp() override {
        PlatformServicesScreenTest::SetUp();
        QObject::connect(&services(), &PlatformServicesProvider::changed, &watch, [this] {
            if (!services().isReady())
                sawLoading = true;
        });
    }
    // Whole fetches of the services data the service has seen (its last call).
    std::size_t dataFetches() const { return sent("get_ap_service_auto_retry_params").size(); }

    // Whether the loading view was up at some point since the last look.
    bool look() { return std::exchange(sawLoading, !services().isReady()); }

    QObject watch;
    bool sawLoading = false;
};

struct Step {
    std::chrono::milliseconds after;
    std::size_t fetches;          // since the page opened
    bool loading;                 // the loading view came up during the step
    const char* period = nullptr; // chosen at the start of the step
};

} // namespace

TEST_F(PlatformServicesPageRefresh, FetchesByThePeriodWithOneTimerAndTheLoadingViewWhereItBelongs) {
    const struct {
        const char* name;
        const char* period;
        AppRoute route;
        std::vector<Step> steps;
    } rows[] = {
        {"first timer keeps the table",
         "10s",
         AppRoute::platformServices,
         {{0ms, 1, true}, {10s, 2, false}, {10s, 3, false}}},
        {"a new period shows the loading view at each fetch",
         "10s",
         AppRoute::platformServices,
         {{0ms, 1, true}, {0ms, 2, true, "20s"}, {20s, 3, true}, {20s, 4, true}}},
        {"off when opened", "Off", AppRoute::platformServices, {{0ms, 1, true}, {10min, 1, false}}},
        {"changed to off",
         "10s",
         AppRoute::platformServices,
         {{0ms, 1, true}, {10min, 1, false, "Off"}}},
        {"another route", "10s", AppRoute::platformAccess, {{0ms, 1, true}, {10min, 1, false}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        periods().updateSelectedRefreshPeriod(QString::fromLatin1(r.period));
        router().navigateTo(r.route);
        settle();
        const std::size_t loads = sent("get_ap_service_route_constraint").size();
        const std::size_t mark = requests().size();
        const std::size_t before = dataFetches();
        look();
        openPage();
        int index = 0;
        for (const Step& s : r.steps) {
            SCOPED_TRACE(index++);
            if (s.period)
                periods().updateSelectedRefreshPeriod(QString::fromLatin1(s.period));
            advance(s.after);
            settle();
            EXPECT_EQ(dataFetches() - before, s.fetches);
            EXPECT_EQ(look(), s.loading);
        }
        EXPECT_EQ(sent("get_ap_service_route_constraint").size() - loads, 1u);
        // The stored settings go out first, also before the one fetch of "Off".
        EXPECT_EQ(requests(mark).value(0), "get_ap_service_route_constraint");
        EXPECT_TRUE(has(QStringLiteral("servicesTable")));
        show(new QWidget); // the page goes
        const std::size_t atClose = dataFetches();
        advance(10min);
        EXPECT_EQ(dataFetches(), atClose);
    }
}

TEST_F(PlatformServicesPageRefresh, AReopenedPageStartsWithTheLoadingViewAndOneTimer) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("10s"));
    openPage();
    advance(10s);
    show(new QWidget);
    advance(1s); // the closed page's clear has run
    EXPECT_FALSE(services().isReady());
    // Held, so that the loading view is seen whatever order the replies come in.
    engine->hold("get_user_services_accesses");
    openPage();
    EXPECT_TRUE(has(QStringLiteral("servicesLoading")));
    engine->release("get_user_services_accesses");
    settle();
    EXPECT_TRUE(has(QStringLiteral("servicesTable")));
    const std::size_t before = dataFetches();
    for (std::size_t tick = 1; tick <= 3; ++tick) {
        advance(10s);
        EXPECT_EQ(dataFetches() - before, tick);
    }
}

TEST_F(PlatformServicesPageRefresh, AFailedReadKeepsItsErrorUntilThatReadSucceeds) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("10s"));
    const Json broken{{"code", 1010}, {"message", "broken"}};
    // The settings fail, and again when they are read after the first data fetch.
    engine->failWith(QStringLiteral("get_ap_service_route_constraint"), QStringLiteral("sdk"),
                     broken, 2);
    openPage();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("errorView")); }));
    EXPECT_EQ(textOf(QStringLiteral("errorView")), "Application encountered an unknown error.");
    settle();
    EXPECT_TRUE(has(QStringLiteral("errorView"))) << "the data fetch alone does not end it";
    // Each tick's data fetch reads the failed settings once more; the error ends with the read
    // that succeeds, after both failures.
    for (int tick = 0; tick < 3 && has(QStringLiteral("errorView")); ++tick)
        advance(10s);
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    advance(10s); // the next data fetch builds the rows from the settings now read
    EXPECT_TRUE(has(QStringLiteral("servicesTable")));
    EXPECT_GE(sent("get_ap_service_route_constraint").size(), 3u);
}

TEST_F(PlatformServicesPageRefresh, TheLoadingViewLeavesAnOpenEditorOpen) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("10s"));
    openPage();
    settle();
    click(row(qvtest::kOnlineService, "edit"));
    ASSERT_TRUE(has(QStringLiteral("serviceRouteEditor")));
    look();
    periods().updateSelectedRefreshPeriod(QStringLiteral("20s")); // a fetch with the loading view
    advance(20s);
    EXPECT_TRUE(look());
    EXPECT_TRUE(has(QStringLiteral("serviceRouteEditor")));
}
