// The platform rules table with 200 rules whose routes run, in a 1200 x 720 window: a route event
// (one route changes its status) and the table's update, against the budget of one 60 Hz frame;
// and the same with the window drawn. Every row must be updated in place: a row made again fails
// the run.
//
// The platform services table with 100,000 services, the holder filled before: from the panel's
// making to its first rows on screen (goal: within 1 s, no event-loop turn over 100 ms), a
// refresh after the holder's notice with and without a frame, and a sort by a column: from the
// tap to the new order drawn, and the longest turn of the event loop on the way (goal: under
// 100 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_table.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/token_validity_provider.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/platform_access/platform_access_panel.h"
#include "app/screens/platform_access/platform_rules_table.h"
#include "app/screens/platform_services/platform_services_panel.h"
#include "bench/bench_reporter.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace {

constexpr int kRules = 200;

// Drives a coroutine from plain code: the wrapper awaits the task and sets done, while the loop
// turns the event loop that the task needs to advance. An exception is swallowed and ends the wait
// just as success does, and there is no time limit.
template <class T> void runToEnd(QCoro::Task<T> task) {
    bool done = false;
    // Captures nothing and takes the task and the flag as parameters, because parameters live in
    // the coroutine's frame while captures would die with this temporary lambda. The reference to
    // done stays good because the function does not return before it is set.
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
    // Builds the state from the bottom up: shared singletons emptied, preferences opened,
    // simulator filled, client started on it, providers filled, and only then the panel. The panel
    // therefore finds its rules and routes already there.
    TableWorld() {
        qv::Registry::instance().reset();
        RPCClient::instance().reset();
        QuorvanePreferences::init(dir_.filePath(QStringLiteral("preferences.ini")));
        qv::sim::applyScenario(engine_, QStringLiteral("signed-in"));
        Json& rules = engine_.state().platformRouteConstraints;
        // Must be a copy: rules refers to the engine's own state, and the next line empties it.
        const Json model = rules["1"];
        rules = Json::object();
        for (int key = 1; key <= kRules; ++key) {
            Json rule = model;
            rule["Id"] = key;
            rule["filterName"] = "Rule " + std::to_string(key);
            // The same route goes into the simulator's rule here and into the global holder below,
            // so both sides agree on its id and status at the start.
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
        // The window owns the notice bar and the modal host as their parent; they stay outside the
        // layout, so the panel alone fills the window.
        new QVNoticeBar(&window_);
        new QVModalHost(&window_);
        window_.resize(1200, 720);
        window_.show();
        // The destination texts come in.
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // The baseline for rowsKept(), taken after the loop above so that rows made while the
        // panel settles are not counted as made again.
        made_ = rowsMade();
    }
    // The panel goes first, while the providers it was given still exist. Events left by the
    // client's reset are handled before the registry is emptied. The members follow after this
    // body, with the temporary directory last, since it is declared first and holds the
    // preferences file.
    ~TableWorld() {
        delete panel_;
        RPCClient::instance().reset();
        QApplication::processEvents();
        qv::Registry::instance().reset();
        QuorvanePreferences::close();
    }

    // Route ids are 1000 plus the rule's key, so rule 7 has route 1007. routeEvent() relies on
    // this to replace a route already held instead of adding one.
    static Json route(int key, const char* status) {
        return Json{{"id", 1000 + key},  {"pu1", "10.1.0.1"},  {"pu2", "10.1.0.2"},
                    {"ps1", "10.1.0.3"}, {"ps2", "10.1.0.4"},  {"pr", "10.1.0.5"},
                    {"status", status},  {"service", nullptr}, {"mode", "privacy"}};
    }
    // One route changes its status, as the route event leaves the global holder.
    void routeEvent() {
        // Walks through the rules in turn, with keys kept within 1 to 200: event 1 gives key 2,
        // event 199 gives key 200 and event 200 gives key 1.
        const int key = int(++events_ % kRules) + 1;
        // The status flips with each pass over the rules: event 1 sets rule 2 to PENDING_STOP, and
        // event 201 (201 / 200 = 1, odd) sets it back to ROUTE_ACTIVE.
        const char* status = (events_ / kRules) % 2 ? "ROUTE_ACTIVE" : "PENDING_STOP";
        GlobalProvider& global = qv::get<GlobalProvider>();
        global.putRoute(QuorvaneRoute::fromJson(route(key, status)));
        global.notify();
    }
    // Several rounds, so that work which one round queues, such as a delayed update or a layout
    // pass, gets a later round inside the measured time.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void frame(QImage& into) { window_.render(&into); }
    // Counts descendants at every depth, without the window itself.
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

// Made on first use, as widgets need the QApplication that main creates. main also has to reset
// it: a global's own destruction would come after the application is gone.
std::unique_ptr<TableWorld> gWorld;
// The rules world's figures, read before it goes.
bool gRowsKept = false;
int gRowsMade = 0;
int gWidgets = 0;

// Both rules benchmarks, and the library's repeated calls while it looks for an iteration count,
// share this one world. The event counter runs on between them, and rowsKept() compares with the
// rows of the first making.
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
    // The total since the world was made, not a count per iteration; it stays at the baseline as
    // long as rows are updated in place.
    state.counters["rows made"] = w.rowsMade();
    gRowsKept = w.rowsKept();
    gRowsMade = w.rowsMade();
    gWidgets = w.widgets();
    if (!w.rowsKept())
        state.SkipWithError("a row was made again");
}

void BM_TableUpdateAndFrameAfterRouteEvent(benchmark::State& state) {
    TableWorld& w = world();
    // The window's size, and made outside the loop so that its allocation is not timed.
    QImage frame(1200, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        w.routeEvent();
        TableWorld::settle();
        w.frame(frame);
    }
    gRowsKept = w.rowsKept();
    if (!w.rowsKept())
        state.SkipWithError("a row was made again");
}

// The library runs benchmarks in the order they are registered, and the rules ones must stay ahead
// of the services ones: servicesWorld() lets go of the rules world, but world() does not let go of
// the services world, and both use the same singletons.
BENCHMARK(BM_TableUpdateAfterRouteEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableUpdateAndFrameAfterRouteEvent)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The services page's panel over a holder that already has the 100,000 services and their
// stored rules.
class ServicesWorld {
public:
    // Sets up in the same order as TableWorld but makes no panel: showPanel() does that, so that
    // its making can be timed. The two fetches finish here, which keeps loading out of the
    // figures.
    ServicesWorld() {
        qv::Registry::instance().reset();
        RPCClient::instance().reset();
        QuorvanePreferences::init(dir_.filePath(QStringLiteral("preferences.ini")));
        qv::sim::applyScenario(engine_, QStringLiteral("many-platform-services"));
        runToEnd(RPCClient::instance().start(qv::sim::SimTransport::factory(engine_)()));
        qv::get<AppRouterProvider>().navigateTo(AppRoute::platformServices, true);
        runToEnd(services().fetchRouteConstraints());
        runToEnd(services().fetchData());
        auto* fill = new QVBoxLayout(&window_);
        fill->setContentsMargins(0, 0, 0, 0);
        new QVNoticeBar(&window_);
        new QVModalHost(&window_);
        window_.resize(1200, 720);
        window_.show();
        QApplication::processEvents();
    }
    ~ServicesWorld() {
        delete panel_;
        RPCClient::instance().reset();
        QApplication::processEvents();
        qv::Registry::instance().reset();
        QuorvanePreferences::close();
    }
    static PlatformServicesProvider& services() { return qv::get<PlatformServicesProvider>(); }
    int rows() const { return int(services().serviceConstraints().size()); }

    // A new panel, up to its first rows drawn: the time, and the longest turn of the event loop.
    std::pair<double, double> showPanel() {
        delete panel_;
        // Cleared at once, so that table() gives null instead of reaching into the deleted panel.
        panel_ = nullptr;
        // Whatever the old panel's removal has queued is handled before the clock starts.
        QApplication::processEvents();
        const Clock::time_point start = Clock::now();
        double longest = 0;
        // The first turn covers the constructor, the layout and show() together, since in the
        // program they would block the event loop as one piece.
        Clock::time_point turn = Clock::now();
        panel_ = new PlatformServicesPanel(
            services(), qv::get<GlobalProvider>(), qv::get<PellatineAccessProvider>(),
            qv::get<TokenValidityProvider>(), qv::get<AppRouterProvider>());
        window_.layout()->addWidget(panel_);
        panel_->show();
        longest = msSince(turn);
        QImage frame(1200, 720, QImage::Format_RGB32);
        // Rows with widgets are not enough: the table must also be visible, or the frame would be
        // drawn without it.
        while (panel_->table()->keysWithWidgets().isEmpty() || !panel_->table()->isVisible()) {
            turn = Clock::now();
            QApplication::processEvents();
            longest = std::max(longest, msSince(turn));
            // Gives up after a minute instead of hanging; the time spent is still returned as the
            // result.
            if (msSince(start) > 60000)
                break;
        }
        // The drawing counts as a turn of its own, so a slow paint shows in the longest turn as
        // well as in the total.
        turn = Clock::now();
        window_.render(&frame);
        longest = std::max(longest, msSince(turn));
        return {msSince(start), longest};
    }
    // The holder's notice with nothing changed in the rows' data; a tick taken back before it.
    void notice() {
        // Takes the first key without a check, so the scenario must supply at least one service.
        const QString first = services().serviceConstraints().begin()->first;
        // The tick and its removal both go through the holder, so listeners are woken while the
        // selection ends as empty as it began.
        services().setSelected(first, true);
        services().clearCheckBox();
    }
    void frame(QImage& into) { window_.render(&into); }
    QVTable* table() const { return panel_ ? panel_->table() : nullptr; }

    // A tap on a column's header, up to the new order drawn: the time, and the longest turn.
    std::pair<double, double> sortBy(int column) {
        bool reordered = false;
        // Connected before the sort starts, so a new order that arrives within onSort() itself is
        // seen too.
        const QMetaObject::Connection watch =
            QObject::connect(table()->view()->model(), &QAbstractItemModel::layoutChanged,
                             [&reordered] { reordered = true; });
        QImage frame(1200, 720, QImage::Format_RGB32);
        const Clock::time_point start = Clock::now();
        // Calls the header's handler directly, so the delivery of a mouse event is not part of the
        // time. What it does before returning is the first turn.
        table()->onSort(column);
        double longest = msSince(start);
        // Skipped when the order is already there; otherwise each pass is timed as one turn, for a
        // minute at most.
        while (!reordered && msSince(start) < 60000) {
            const Clock::time_point turn = Clock::now();
            QApplication::processEvents();
            longest = std::max(longest, msSince(turn));
        }
        // One more round handles what the new order has queued, and the drawing follows; the two
        // are counted as a single turn.
        const Clock::time_point turn = Clock::now();
        QApplication::processEvents();
        window_.render(&frame);
        longest = std::max(longest, msSince(turn));
        // The handler writes to a local variable, so it must be gone before this function returns.
        QObject::disconnect(watch);
        return {msSince(start), longest};
    }

private:
    QTemporaryDir dir_;
    qv::sim::SimEngine engine_;
    QWidget window_;
    PlatformServicesPanel* panel_ = nullptr;
};

std::unique_ptr<ServicesWorld> gServices;
// The worst turn of every showPanel() measured in the run; it is not reset between iterations.
double gLongestTurn = 0;

ServicesWorld& servicesWorld() {
    if (!gServices) {
        // Has to come before the new world is made: the old world's destructor resets the
        // registry, the client and the preferences, and run later it would wipe what the new one
        // had just set up.
        gWorld.reset(); // one holder world at a time
        gServices = std::make_unique<ServicesWorld>();
    }
    return *gServices;
}

void BM_ServicesTableFirstRows(benchmark::State& state) {
    ServicesWorld& w = servicesWorld();
    for (auto _ : state) {
        const auto [ms, longest] = w.showPanel();
        // The library takes seconds: 850 ms is handed over as 0.85.
        state.SetIterationTime(ms / 1000.0);
        gLongestTurn = std::max(gLongestTurn, longest);
    }
    state.counters["rows"] = w.rows();
    state.counters["longest turn ms"] = gLongestTurn;
    state.counters["rows with widgets"] = double(w.table()->keysWithWidgets().size());
}

void BM_ServicesTableRefreshAfterANotice(benchmark::State& state) {
    ServicesWorld& w = servicesWorld();
    // With a filter that leaves out the first benchmark there is no panel yet, so it is made here,
    // outside the timed loop.
    if (!w.table())
        w.showPanel();
    for (auto _ : state) {
        w.notice();
        TableWorld::settle();
    }
}

void BM_ServicesTableRefreshAndFrameAfterANotice(benchmark::State& state) {
    ServicesWorld& w = servicesWorld();
    if (!w.table())
        w.showPanel();
    QImage frame(1200, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        w.notice();
        TableWorld::settle();
        w.frame(frame);
    }
}

// By column: its longest turn.
std::map<int, double> gSortTurn;

void BM_ServicesTableSortByColumn(benchmark::State& state) {
    ServicesWorld& w = servicesWorld();
    if (!w.table())
        w.showPanel();
    // The column's index as given to Arg(): 3 or 7.
    const int column = int(state.range(0));
    for (auto _ : state) {
        const auto [ms, longest] = w.sortBy(column);
        state.SetIterationTime(ms / 1000.0);
        // The first access to a column inserts 0, so the first measured turn replaces it.
        gSortTurn[column] = std::max(gSortTurn[column], longest);
    }
    state.counters["longest turn ms"] = gSortTurn[column];
}

// Manual time leaves the old panel's removal out of the figure, and the fixed count limits how
// often so large a panel is made.
BENCHMARK(BM_ServicesTableFirstRows)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServicesTableRefreshAfterANotice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServicesTableRefreshAndFrameAfterANotice)->Unit(benchmark::kMillisecond);
// The tenant, then the tunnel route's text.
BENCHMARK(BM_ServicesTableSortByColumn)
    ->Arg(3)
    ->Arg(7)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is made, which chooses its platform plugin then. A platform
    // named by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Takes the library's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both worlds hold widgets, so they must go while app still exists; each destructor also turns
    // the event loop.
    gServices.reset();
    gWorld.reset();
    const bool kept = gRowsKept;
    const int made = gRowsMade;
    const int widgets = gWidgets;
    auto& ms = reporter.ms;
    // A benchmark that was filtered out has no entry and prints nothing. For the others the share
    // of a frame is printed too: 4.175 ms / 16.7 = 0.250.
    for (const auto& [name, what] :
         {std::pair{"BM_TableUpdateAfterRouteEvent", "the table's update after a route event"},
          std::pair{"BM_TableUpdateAndFrameAfterRouteEvent", "the update and a frame"}})
        if (ms.count(name))
            std::printf("platform rules, %d rules with routes, 1200 x 720: %s %.3f ms = %.3f of a "
                        "16.7 ms frame (goal < 1)\n",
                        kRules, what, ms[name], ms[name] / 16.7);
    std::printf("rows made: %d for %d rules (%s); %d widgets in the window\n", made, kRules,
                kept ? "none made again" : "ROWS WERE MADE AGAIN", widgets);
    // Named with their arguments and iteration counts: found by their beginnings.
    const auto figure = [&ms](const std::string& start) -> const double* {
        // With position 0, rfind only tests the beginning. The sort's full name is like
        // BM_ServicesTableSortByColumn/3/iterations:2/manual_time, and the slash after the 3 in
        // the search text keeps a column 30 from matching.
        for (const auto& [name, value] : ms)
            if (name.rfind(start, 0) == 0)
                return &value;
        return nullptr;
    };
    for (const auto& [name, what] :
         {std::pair{"BM_ServicesTableFirstRows", "from the panel's making to its first rows drawn"},
          std::pair{"BM_ServicesTableRefreshAfterANotice", "a refresh after the holder's notice"},
          std::pair{"BM_ServicesTableRefreshAndFrameAfterANotice", "the refresh and a frame"},
          std::pair{"BM_ServicesTableSortByColumn/3/", "a sort by the tenant, to its order drawn"},
          std::pair{"BM_ServicesTableSortByColumn/7/",
                    "a sort by the tunnel route, to its order drawn"}})
        if (const double* value = figure(name))
            std::printf("platform services, 100,000 services, 1200 x 720: %s %.3f ms\n", what,
                        *value);
    // count() comes before the index, so a column that was not sorted is neither printed nor
    // inserted.
    for (const auto& [column, what] :
         {std::pair{3, "the tenant"}, std::pair{7, "the tunnel route"}})
        if (gSortTurn.count(column))
            std::printf("platform services: longest event-loop turn of a sort by %s %.1f ms (goal "
                        "< 100)\n",
                        what, gSortTurn[column]);
    if (figure("BM_ServicesTableFirstRows"))
        std::printf("platform services: longest event-loop turn until the first rows %.1f ms "
                    "(goal < 100)\n",
                    gLongestTurn);
    benchmark::Shutdown();
    return 0;
}
