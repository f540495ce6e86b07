#pragma once
// What the services screen tests share: the signed-in user on the services page's route, the
// stored settings and the services fetched, the panel or page shown at 1200 px, and ways to reach
// the rows and the editor's controls.

#include <QComboBox>
#include <QScrollArea>

#include "app/components/qv_button.h"
#include "app/components/qv_collapsible.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/token_validity_provider.h"
#include "app/screens/platform_services/platform_services_page.h"
#include "app/screens/platform_services/platform_services_panel.h"
#include "tests/support/screen_fixture.h"

namespace qvtest {

// Online, its stored refresh label "30m"; offline.
inline const QString kOnlineService = QStringLiteral("65f0bb0000000000000000b2");
inline const QString kOfflineService = QStringLiteral("65f0bb0000000000000000b6");

class PlatformServicesScreenTest : public ScreenTest {
protected:
    static constexpr QSize kWide{1200, 720};

    void SetUp() override {
        ScreenTest::SetUp();
        scenario("signed-in");
        boot();
        router().navigateTo(AppRoute::platformServices);
        settle();
        ASSERT_TRUE(run(services().fetchRouteConstraints()).ok());
        const auto data = run(services().fetchData());
        ASSERT_TRUE(data.ok()) << data.errorText();
        settle();
    }

    PlatformServicesProvider& services() { return get<PlatformServicesProvider>(); }
    PlatformServicesPanel* showPanel() {
        return show(new PlatformServicesPanel(
                        services(), get<GlobalProvider>(), get<PellatineAccessProvider>(),
                        get<TokenValidityProvider>(), get<AppRouterProvider>()),
                    kWide);
    }
    AppRouterProvider& router() { return get<AppRouterProvider>(); }
    PageRefreshProvider& periods() { return get<PageRefreshProvider>(); }
    PlatformServicesPage* openPage() {
        return show(new PlatformServicesPage(services(), get<GlobalProvider>(),
                                             get<PellatineAccessProvider>(),
                                             get<TokenValidityProvider>(), periods(), router()),
                    kWide);
    }
    // Starts a service's route with its own Connect and lets it become active.
    void connectService(const QString& id) {
        click(row(id, "connect"));
        EXPECT_TRUE(waitUntil([&] { return services().isAnyRoutesActive(); }));
        advance(engine->routeDelay());
        settle();
        EXPECT_EQ(services().getRouteStatusByKey(id), UserRouteStatus::ROUTE_ACTIVE);
    }
    // Picks a row of the open list picker.
    void pick(int index) { click(QStringLiteral("selectRow-%1").arg(index)); }
    static QString row(const QString& id, const char* part) {
        return QStringLiteral("service-%1-%2").arg(id, QLatin1String(part));
    }
    bool enabled(const QString& id, const char* part) {
        return !find<QVButton>(row(id, part))->isButtonDisabled();
    }
    // A header scrolled out of the panel column is brought in first, as a user would scroll.
    void tapPanel(const QString& header) {
        QWidget* h = find(header);
        for (QWidget* w = h->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(h, 0, 0);
                break;
            }
        click(h, header);
        advance(std::chrono::milliseconds(QVCollapsible::ANIMATION_MS));
    }
    void chooseRefresh(const char* label) {
        auto* box = find<QComboBox>(QStringLiteral("refreshPeriodBox"));
        const int index = box->findText(QString::fromLatin1(label));
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
        settle();
    }
};

} // namespace qvtest
