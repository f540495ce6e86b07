#pragma once
// What the platform screen tests share: the signed-in user on the platform page's route, the
// rules and the platform data fetched, the page (or a part of it) shown at 1200 px, and a few
// ways to reach the rows and the editor's fields.

#include <QTextEdit>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_countdown_button.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/token_validity_provider.h"
#include "app/screens/platform_access/platform_access_panel.h"
#include "app/screens/platform_access/platform_rules_table.h"
#include "runtime/async.h"
#include "tests/support/screen_fixture.h"

namespace qvtest {

class PlatformAccessScreenTest : public ScreenTest {
protected:
    static constexpr QSize kWide{1200, 720};

    void SetUp() override {
        ScreenTest::SetUp();
        scenario("signed-in");
        boot();
        router().navigateTo(AppRoute::platformAccess);
        settle();
        const auto rules = run(platform().fetchRouteConstraints());
        ASSERT_TRUE(rules.ok()) << rules.errorText();
        const auto data = run(platform().fetchData());
        ASSERT_TRUE(data.ok()) << data.errorText();
        settle();
    }

    PlatformAccessProvider& platform() { return get<PlatformAccessProvider>(); }
    GlobalProvider& global() { return get<GlobalProvider>(); }
    PellatineAccessProvider& access() { return get<PellatineAccessProvider>(); }
    AppRouterProvider& router() { return get<AppRouterProvider>(); }
    TokenValidityProvider& token() { return get<TokenValidityProvider>(); }
    PageRefreshProvider& periods() { return get<PageRefreshProvider>(); }

    PlatformAccessPanel* showPanel() {
        return show(new PlatformAccessPanel(platform(), global(), access(), token(), router()),
                    kWide);
    }

    static QString row(std::int64_t key, const char* part) {
        return QStringLiteral("rule-%1-%2").arg(key).arg(QLatin1String(part));
    }
    QVButton* rowButton(std::int64_t key, const char* part) {
        return find<QVButton>(row(key, part));
    }
    QVCheckbox* box(const QString& name) { return find<QVCheckbox>(name); }
    // A tap on a tick box, as the user gives it.
    void tick(const QString& name) { click(name); }

    // Starts a rule's route with its own Connect and lets it become active.
    std::int64_t connectRule(std::int64_t key) {
        click(row(key, "connect"));
        EXPECT_TRUE(waitUntil([&] { return platform().getRouteId(key).has_value(); }));
        advance(engine->routeDelay());
        settle();
        EXPECT_EQ(platform().getRouteStatusByKey(key), UserRouteStatus::ROUTE_ACTIVE);
        return platform().getRouteId(key).value_or(0);
    }

    // Writes into one of the editor's fields (they take several lines), as typing would.
    void typeInto(const char* field, const QString& text) {
        QTextEdit* edit = find<QVInput>(QString::fromLatin1(field))->textEdit();
        edit->setFocus(Qt::OtherFocusReason);
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(text);
        settle();
    }
    QString fieldText(const char* field) {
        return find<QVInput>(QString::fromLatin1(field))->text();
    }

    // Picks a row of the open list picker.
    void pick(int index) { click(QStringLiteral("selectRow-%1").arg(index)); }

    Json storedRule(std::int64_t key) const {
        const Json& rules = engine->state().platformRouteConstraints;
        const std::string k = std::to_string(key);
        return rules.contains(k) ? rules[k] : Json();
    }
};

} // namespace qvtest
