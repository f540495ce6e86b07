// Gallery pages of the Anonymisation Platform Access page in the program's window at 1200 px: no
// rules, three rules with one connected and one counting down to a reconnection, the rule editor
// with the filter help open and with its red line, and the session-expired view.

#include <QTextEdit>

#include <QAbstractButton>

#include "app/components/qv_input.h"
#include "app/main_app_on_desktop.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/token_validity_provider.h"
#include "i18n/locale_settings.h"
#include "runtime/async.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

// Five blocks each build a ScreenWorld, boot it, open the window on the platform page through
// platformWindow and hand it to Context::shot. Changes to the simulated rules come before the
// boot, so the fetches in platformWindow read them. Route states come after the window is up,
// because they need the id of a route that startRule has started. The editor shots share
// openEditor and differ in the button pressed last.
constexpr QSize kWindow(1200, 720);

// The program's window on the platform page, its rules and data read.
MainAppOnDesktop* platformWindow(ScreenWorld& world) {
    auto* window = new MainAppOnDesktop;
    window->resize(kWindow);
    window->show();
    gallery::settle();
    world.get<AppRouterProvider>().navigateTo(AppRoute::platformAccess);
    gallery::settle();
    // The rules are requested before the data, and both only once the page is open, so the widgets
    // already exist when the results arrive.
    world.run(world.get<PlatformAccessProvider>().fetchRouteConstraints());
    world.run(world.get<PlatformAccessProvider>().fetchData());
    gallery::settle(20);
    return window;
}

// The search covers the whole widget tree and gives null when no child has both the name and the
// type W, so callers test the result before using it.
template <class W> W* named(QWidget* window, const char* name) {
    return window->findChild<W*>(QString::fromLatin1(name));
}

// A name that matches no button is passed over, and a disabled button ignores click(). The events
// are processed in either case.
void press(QWidget* window, const char* name) {
    if (auto* button = named<QAbstractButton>(window, name))
        button->click();
    gallery::settle(20);
}

// Adds one rule by copying the entry "1", which the scenario therefore has to contain. The copy is
// deep, so the new id, name and country leave rule 1 as it was. The "Id" of 3 is kept equal to the
// key "3".
void threeRules(ScreenWorld& world) {
    Json& rules = world.engine().state().platformRouteConstraints;
    rules["3"] = rules["1"];
    rules["3"]["Id"] = 3;
    rules["3"]["filterName"] = "Backups to Switzerland";
    rules["3"]["quorvaneRouteConstraint"]["pr"]["country"] = "Switzerland";
}

// Gives the id of the route that now belongs to the rule, or 0 if it has none. The id is read
// after the run and the settle, since the route comes into being through the connection.
std::int64_t startRule(ScreenWorld& world, std::int64_t key) {
    PlatformAccessProvider& platform = world.get<PlatformAccessProvider>();
    world.run(platform.connectOrDisconnect(nullptr, key));
    gallery::settle(20);
    return platform.getRouteId(key).value_or(0);
}

// Leaves the editor open with both fields filled, ready for the caller's next press. setPlainText
// replaces whatever a field held, so the shots don't depend on its default text.
void openEditor(ScreenWorld& world, QWidget* window) {
    press(window, "createRuleButton");
    if (auto* name = named<QVInput>(window, "ruleNameField"))
        name->textEdit()->setPlainText(QStringLiteral("Office"));
    if (auto* filter = named<QVInput>(window, "destinationFilterField"))
        filter->textEdit()->setPlainText(QStringLiteral("tcp;any"));
    gallery::settle();
    (void)world;
}

void platformPage(Context& c) {
    // The locale is shared by the whole process, so it is set before the first window creates its
    // texts.
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        // An empty object rather than null keeps the rules a map that simply has no entries. It
        // replaces the rules that the scenario brought along.
        world.engine().state().platformRouteConstraints = Json::object();
        world.boot();
        c.shot(QStringLiteral("platform_access_no_rules"), platformWindow(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        threeRules(world);
        world.boot();
        MainAppOnDesktop* window = platformWindow(world);
        // The argument is evaluated first: rule 1 is connected, and the id of its route then goes
        // to setRouteStatus.
        world.engine().setRouteStatus(startRule(world, 1), QStringLiteral("ROUTE_ACTIVE"));
        const std::int64_t retrying = startRule(world, 3);
        gallery::settle(40);
        // The wait is 12,200 ms, or 12.2 seconds. It has to be still running when the shot is
        // taken, or no countdown would show.
        world.engine().startReconnection(retrying, 3, std::chrono::milliseconds(12200));
        gallery::settle(40);
        c.shot(QStringLiteral("platform_access_three_rules_connected_and_retrying"), window,
               kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = platformWindow(world);
        openEditor(world, window);
        press(window, "filterHelpButton");
        c.shot(QStringLiteral("platform_access_editor_filter_help"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = platformWindow(world);
        openEditor(world, window);
        // The filter is still "tcp;any" from openEditor when the rule is saved, and that text is
        // what the red line is about.
        press(window, "saveRuleButton");
        gallery::settle(20);
        c.shot(QStringLiteral("platform_access_editor_parse_error"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = platformWindow(world);
        // The flag is set on the provider once the page has loaded, so the expired view replaces a
        // filled page.
        world.get<TokenValidityProvider>().setChanged(true);
        gallery::settle(20);
        c.shot(QStringLiteral("platform_access_session_expired"), window, kWindow);
    }
}

} // namespace

QV_GALLERY_PAGE("screens_platform_access", platformPage);
