// The platform rules table with 200 rules whose routes run, in a 1200 x 720 window: a route event
// (one route changes its status) and the table's update, against the budget of one 60 Hz frame;
// and the same with the window drawn. Every row must be updated in place: a row made again fails
// the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/token_validity_provider.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/platform_access/platform_access_panel.h"
#include "app/screens/platform_access/platform_rules_table.h"
#include "bench/bench_reporter.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace {

constexpr int kRules = 200;

template <class T> void runToEnd(QCoro::Task<T> task) {
    bool done = false;
    auto wrapper = [](QCoro::Task<T> t, bool& flag) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
        flag = true;
    }(std::move(task), done);
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class TableWorld {
public:
    TableWorld() {
        qv::Registry::instance().reset();
        RPCClient::instance().reset();
        QuorvanePreferences::init(dir_.filePath(QStringLiteral("preferences.ini")));
        qv::sim::applyScenario(engine_, QStringLiteral("signed-in"));
        Json& rules = engine_.state().platformRouteConstraints;
        const Json model = rules["1"];
        rules = Json::object();
        for (int key = 1; key <= kRules; ++key) {
            Json rule = model;
            rule["Id"] = key;
            rule["filterName"] = "Rule " + std::to_string(key);
            rule["Route"] = route(key, "ROUTE_ACTIVE");
            rules[std::to_string(key)] = rule;
        }
        runToEnd(RPCClient::instance().start(qv::sim::SimTransport::factory(engine_)()));
        qv::get<AppRouterProvider>().navigateTo(AppRoute::platformAccess, true);
        runToEnd(qv::get<PlatformAccessProvider>().fetchRouteConstraints());
        GlobalProvider& global = qv::get<GlobalProvider>();
        for (int key = 1; key <= kRules; ++key)
            global.putRoute(QuorvaneRoute::fromJson(route(key, "ROUTE_ACTIVE")));
        global.notify();

        auto* fill = new QVBoxLayout(&window_);
        fill->setContentsMargins(0, 0, 0, 0);
        panel_ = new PlatformAccessPanel(
            qv::get<PlatformAccessProvider>(), global, qv::get<PellatineAccessProvider>(),
            qv::get<TokenValidityProvider>(), qv::get<AppRouterProvider>());
        fill->addWidget(panel_);
        new QVNoticeBar(&window_);
        new QVModalHost(&window_);
        window_.resize(1200, 720);
        window_.show();
        // The destination texts come in.
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        made_ = rowsMade();
    }
    ~TableWorld() {
        delete panel_;
        RPCClient::instance().reset();
        QApplication::processEvents();
        qv::Registry::instance().reset();
        QuorvanePreferences::close();
    }

    static Json route(int key, const char* status) {
        return Json{{"id", 1000 + key},  {"pu1", "10.1.0.1"},  {"pu2", "10.1.0.2"},
                    {"ps1", "10.1.0.3"}, {"ps2", "10.1.0.4"},  {"pr", "10.1.0.5"},
                    {"status", status},  {"service", nullptr}, {"mode", "privacy"}};
    }
    // One route changes its status, as the route event leaves the global holder.
    void routeEvent() {
        const int key = int(++events_ % kRules) + 1;
        const char* status = (events_ / kRules) % 2 ? "ROUTE_ACTIVE" : "PENDING_STOP";
        GlobalProvider& global = qv::get<GlobalProvider>();
        global.putRoute(QuorvaneRoute::fromJson(route(key, status)));
        global.notify();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void frame(QImage& into) { window_.render(&into); }
    int widgets() const { return int(window_.findChildren<QWidget*>().size()); }
    int rowsMade() const { return panel_->rulesTable()->rowsMade(); }
    bool rowsKept() const { return rowsMade() == made_; }

private:
    QTemporaryDir dir_;
    qv::sim::SimEngine engine_;
    QWidget window_;
    PlatformAccessPanel* panel_ = nullptr;
    std::uint64_t events_ = 0;
    int made_ = 0;
};

std::unique_ptr<TableWorld> gWorld;

TableWorld& world() {
    if (!gWorld)
        gWorld = std::make_unique<TableWorld>();
    return *gWorld;
}

void BM_TableUpdateAfterRouteEvent(benchmark::State& state) {
    TableWorld& w = world();
    for (auto _ : state) {
        w.routeEvent();
        TableWorld::settle();
    }
    state.counters["rows made"] = w.rowsMade();
    if (!w.rowsKept())
        state.SkipWithError("a row was made again");
}

void BM_TableUpdateAndFrameAfterRouteEvent(benchmark::State& state) {
    TableWorld& w = world();
    QImage frame(1200, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        w.routeEvent();
        TableWorld::settle();
        w.frame(frame);
    }
    if (!w.rowsKept())
        state.SkipWithError("a row was made again");
}

BENCHMARK(BM_TableUpdateAfterRouteEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableUpdateAndFrameAfterRouteEvent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool kept = gWorld && gWorld->rowsKept();
    const int made = gWorld ? gWorld->rowsMade() : 0;
    const int widgets = gWorld ? gWorld->widgets() : 0;
    gWorld.reset();
    auto& ms = reporter.ms;
    for (const auto& [name, what] :
         {std::pair{"BM_TableUpdateAfterRouteEvent", "the table's update after a route event"},
          std::pair{"BM_TableUpdateAndFrameAfterRouteEvent", "the update and a frame"}})
        if (ms.count(name))
            std::printf("platform rules, %d rules with routes, 1200 x 720: %s %.3f ms = %.3f of a "
                        "16.7 ms frame (goal < 1)\n",
                        kRules, what, ms[name], ms[name] / 16.7);
    std::printf("rows made: %d for %d rules (%s); %d widgets in the window\n", made, kRules,
                kept ? "none made again" : "ROWS WERE MADE AGAIN", widgets);
    benchmark::Shutdown();
    return 0;
}
