// The map's two hot paths, each against a baseline measured in the same run:
// - a frame of a pan with the cached outline layer, against painting the outline from its paths;
// - gathering 10,000 markers, against the budget of one 60 Hz frame (and the plain full scan);
// - gathering the long node lists' 300,000 markers, until they are shown.
// The outline's load, as the first map makes it on the window's thread, against the parse of the
// outline's JSON; and the first map's build in a fresh process against the same parse.
// And the Pellatine Access page in a 1200 x 720 window with 300 nodes, against the same budget:
// - a frame of the whole page during a pan of its map;
// - the page's redraw after a route event that changes the running chain, with its frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/components/map/data/world_map.h"
#include "app/components/map/map_marker.h"
#include "app/components/map/map_style.h"
#include "app/components/map/qv_map.h"
#include "app/components/map/simple_map.h"
#include "app/components/map/transformation_controller.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/pellatine_access/pellatine_access_map.h"
#include "app/screens/pellatine_access/pellatine_access_page.h"
#include "app/utils/shell_ports.h"
#include "bench/bench_reporter.h"
#include "shared/errors.h"
#include "shared/json.h"
#include "tests/support/gather_by_scan.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace {

const QSize kViewport(743, 664);

QTransform panStep(std::int64_t i) {
    // The opening view, moved a little every frame (back and forth inside the cached region).
    const double shift = static_cast<double>(i % 64) - 32;
    return QTransform(4, 0, 0, 4, -1680 + shift, -900 + shift / 2);
}

// The outline's JSON as the converter writes it, from the source tree: the baseline of the load,
// whatever form the program embeds.
QByteArray outlineJson() {
    QFile file(QStringLiteral(QV_WORLD_OUTLINE_JSON));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "map bench: cannot read %s\n", QV_WORLD_OUTLINE_JSON);
        std::exit(1);
    }
    return file.readAll();
}

void BM_OutlineJsonParse(benchmark::State& state) {
    const QByteArray text = outlineJson();
    // The tree is freed inside the timer, as the load frees what it reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(std::string_view(text.constData(), text.size())));
}

void BM_OutlineLoad(benchmark::State& state) {
    for (auto _ : state) {
        const WorldOutline outline = WorldMap::builtIn();
        benchmark::DoNotOptimize(outline.countries.size());
    }
}

void BM_PanFrameCachedOutline(benchmark::State& state) {
    const WorldOutline& outline = WorldMap::outline();
    SimpleMap map(outline, CountryBorder{MapStyle::border, MapStyle::borderWidth}, MapStyle::land,
                  {}, Qt::KeepAspectRatio, outline.attributes);
    map.setLayerBackground(MapStyle::sea);
    QImage frame(kViewport, QImage::Format_RGB32);
    {
        QPainter p(&frame);
        map.paint(p, panStep(0), kViewport);
    }
    const int paintsBefore = map.layerPaints();
    std::int64_t i = 0;
    // As the map view paints it: the outline's opaque layer needs no sea under it.
    for (auto _ : state) {
        QPainter p(&frame);
        map.paint(p, panStep(++i), kViewport);
    }
    if (map.layerPaints() != paintsBefore)
        state.SkipWithError("the pan painted the outline again");
}

void BM_PanFrameOutlineFromPaths(benchmark::State& state) {
    const WorldOutline& outline = WorldMap::outline();
    const QSizeF box(outline.attributes.mapWidth, outline.attributes.mapHeight);
    const SimpleMapPainter painter(outline.countries, box, MapStyle::land, nullptr, {},
                                   CountryBorder{MapStyle::border, MapStyle::borderWidth});
    QImage frame(kViewport, QImage::Format_RGB32);
    std::int64_t i = 0;
    for (auto _ : state) {
        QPainter p(&frame);
        p.fillRect(frame.rect(), MapStyle::sea);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(panStep(++i));
        painter.paint(p, box);
    }
}

// 10,000 nodes over the inhabited latitudes, seen whole (the densest screen).
QList<MapNode> manyNodes() {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> lat(-50, 70);
    std::uniform_real_distribution<double> lon(-180, 180);
    QList<MapNode> nodes;
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(MapNode{lat(random), lon(random), QStringLiteral("node %1").arg(i),
                                QString(), QString::number(i)});
    return nodes;
}

const QTransform kWholeWorld(664.0 / 651.0, 0, 0, 664.0 / 651.0, 0, 0);

void BM_GatherTenThousandMarkers(benchmark::State& state) {
    TransformationController controller;
    controller.setValue(kWholeWorld);
    QVMapMarker layer(WorldMap::outline().attributes, &controller, 1009, 651);
    layer.setNodes(manyNodes());
    for (auto _ : state) {
        layer.triggerRebuild();
        benchmark::DoNotOptimize(layer.displays().size());
    }
    state.counters["markers"] = static_cast<double>(layer.displays().size());
}

void BM_GatherTenThousandMarkersByFullScan(benchmark::State& state) {
    TransformationController controller;
    controller.setValue(kWholeWorld);
    QVMapMarker layer(WorldMap::outline().attributes, &controller, 1009, 651);
    std::vector<MapPoint> points;
    for (const MapNode& n : manyNodes()) {
        const QPointF p = layer.mapPosition(LatLong{n.lat, n.lon});
        points.push_back(MapPoint{n, p.x(), p.y(), n.label});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qvtest::gatherByScan(points));
}

// The long node lists' 300,000 nodes (100,000 of each kind, in crowds about their cities), as
// the access page places them at the opening zoom.
QList<MapNode> longListNodes() {
    qv::sim::SimEngine engine;
    qv::sim::applyScenario(engine, QStringLiteral("long-node-lists"));
    QList<MapNode> nodes;
    for (const auto& [kind, list] : engine.state().nodeLists)
        for (const Json& node : list) {
            const Json& at = node.at("location");
            nodes.push_back(MapNode{at.at("lat").get<double>(), at.at("lng").get<double>(),
                                    QString(), QString(),
                                    QString::fromStdString(node.at("_id").get<std::string>())});
        }
    return nodes;
}

void BM_GatherLongNodeLists(benchmark::State& state) {
    TransformationController controller;
    controller.setValue(QTransform().scale(4, 4).translate(-420, -225));
    const WorldOutline& outline = WorldMap::outline();
    QVMapMarker layer(outline.attributes, &controller, outline.attributes.mapWidth,
                      outline.attributes.mapHeight);
    bool shown = false;
    QObject::connect(&layer, &QVMapMarker::rebuilt, [&] { shown = true; });
    // A layer this large is gathered off the window's thread: until its markers are shown.
    const auto rebuild = [&] {
        shown = false;
        layer.triggerRebuild();
        while (!shown)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            50);
    };
    layer.setNodes(longListNodes());
    rebuild();
    for (auto _ : state) {
        rebuild();
        benchmark::DoNotOptimize(layer.displays().size());
    }
    state.counters["nodes"] = static_cast<double>(layer.nodes().size());
    state.counters["markers"] = static_cast<double>(layer.displays().size());
}

// Runs the task on the event loop to its end.
void runToEnd(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            std::fprintf(stderr, "map bench: a task of the page's world failed: %s\n",
                         qPrintable(qv::describe(std::current_exception())));
        }
        *flag = true;
    }(std::move(task), done);
    QElapsedTimer timer;
    timer.start();
    while (!*done && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The access page on the real holders, against the simulated service with 300 nodes around the
// world, in a 1200 x 720 window (so with its map), a privacy route running.
class AccessPageWorld {
public:
    AccessPageWorld() {
        qv::Registry::instance().reset();
        RPCClient::instance().reset();
        QuorvanePreferences::init(dir_.filePath(QStringLiteral("preferences.ini")));
        qv::sim::applyScenario(engine_, QStringLiteral("signed-in"));
        std::mt19937 random(7);
        std::uniform_real_distribution<double> lat(-50, 70);
        std::uniform_real_distribution<double> lon(-180, 180);
        int serial = 0;
        for (const char* kind : {"pu", "master", "vantrel"}) {
            Json list = Json::array();
            for (int i = 0; i < 100; ++i, ++serial) {
                const std::string address =
                    "10.7." + std::to_string(serial / 250) + "." + std::to_string(serial % 250 + 1);
                list.push_back(Json{{"_id", "node" + std::to_string(serial)},
                                    {"address", address},
                                    {"masterCompatible", std::string(kind) == "master"},
                                    {"status", {{"active", true}}},
                                    {"location",
                                     {{"country", "Country " + std::to_string(i % 40)},
                                      {"continent", "Continent " + std::to_string(i % 6)},
                                      {"city", "City"},
                                      {"lat", lat(random)},
                                      {"lng", lon(random)}}}});
                addresses_.push_back(QString::fromStdString(address));
            }
            engine_.state().nodeLists[QString::fromLatin1(kind)] = list;
        }
        runToEnd(RPCClient::instance().start(qv::sim::SimTransport::factory(engine_)()));
        qv::get<AppRouterProvider>().navigateTo(AppRoute::pellatineAccess, true);
        // Off: the page fetches once and never polls while it is measured.
        qv::get<PageRefreshProvider>().updateSelectedRefreshPeriod(QStringLiteral("Off"));
        runToEnd(qv::get<PellatineAccessProvider>().fetchData());
        qv::shell_ports::install(qv::shell_ports::Window{
            [this] { return window_.width(); }, [this](QSize size) { window_.resize(size); }});
        auto* fill = new QVBoxLayout(&window_);
        fill->setContentsMargins(0, 0, 0, 0);
        page_ =
            new PellatineAccessPage(qv::get<PellatineAccessProvider>(), qv::get<GlobalProvider>(),
                                    qv::get<PageRefreshProvider>(), qv::get<AppRouterProvider>());
        fill->addWidget(page_);
        window_.resize(1200, 720);
        window_.show();
        routeEvent();
        settle();
    }
    ~AccessPageWorld() {
        delete page_; // before its holders
        qv::shell_ports::install(qv::shell_ports::Window{});
        RPCClient::instance().reset();
        QApplication::processEvents();
        qv::Registry::instance().reset();
        QuorvanePreferences::close();
    }

    bool showsMap() const { return page_->showsMap(); }
    QVMap* map() const { return page_->mapPanel()->map(); }
    void frame(QImage& into) { window_.render(&into); }
    // A route event as the global holder applies it: the running chain moves to other nodes.
    void routeEvent() {
        QuorvaneRoute route;
        route.id = 1;
        route.status = UserRouteStatus::ROUTE_ACTIVE;
        const std::size_t base = (++events_ % 2) * 5;
        route.pu1 = addresses_[base];
        route.pu2 = addresses_[base + 1];
        route.ps2 = addresses_[base + 2];
        route.ps1 = addresses_[100 + base];
        route.pr = addresses_[200 + base];
        qv::get<GlobalProvider>().putRoute(route);
        qv::get<GlobalProvider>().notify();
    }
    // Runs the redraws the last change asked for (they wait for the next turn of the loop).
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

private:
    QTemporaryDir dir_;
    qv::sim::SimEngine engine_;
    std::vector<QString> addresses_;
    QWidget window_;
    PellatineAccessPage* page_ = nullptr;
    std::uint64_t events_ = 0;
};

// Made at its first use, gone before the application.
std::unique_ptr<AccessPageWorld> gAccessPageWorld;

AccessPageWorld& accessPageWorld() {
    if (!gAccessPageWorld)
        gAccessPageWorld = std::make_unique<AccessPageWorld>();
    return *gAccessPageWorld;
}

void BM_AccessPagePanFrame(benchmark::State& state) {
    AccessPageWorld& world = accessPageWorld();
    if (!world.showsMap())
        state.SkipWithError("the page shows no map at 1200 px");
    QImage frame(1200, 720, QImage::Format_RGB32);
    std::int64_t i = 0;
    for (auto _ : state) {
        const double step = (++i % 2) ? 3 : -3;
        world.map()->panBy(QPointF(step, step / 2));
        world.frame(frame);
    }
}

void BM_AccessPageRefreshAfterRouteEvent(benchmark::State& state) {
    AccessPageWorld& world = accessPageWorld();
    QImage frame(1200, 720, QImage::Format_RGB32);
    for (auto _ : state) {
        world.routeEvent();
        AccessPageWorld::settle();
        world.frame(frame);
    }
    state.counters["markers"] = static_cast<double>(world.map()->nodes().size());
}

BENCHMARK(BM_OutlineJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrameCachedOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrameOutlineFromPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherTenThousandMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherTenThousandMarkersByFullScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GatherLongNodeLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessPagePanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessPageRefreshAfterRouteEvent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Before anything else reads the outline: the first map of the process loads it.
    QElapsedTimer firstMap;
    firstMap.start();
    delete new QVMap;
    const double firstMapMs = double(firstMap.nsecsElapsed()) / 1e6;
    benchmark::Initialize(&argc, argv);
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gAccessPageWorld.reset();
    auto& ms = reporter.ms;
    const auto has = [&](const char* name) { return ms.count(name) != 0; };
    if (has("BM_OutlineJsonParse")) {
        const double parse = ms["BM_OutlineJsonParse"];
        if (has("BM_OutlineLoad"))
            std::printf("outline: load %.3f ms, its JSON's parse %.3f ms, ratio %.2fx (goal about "
                        "1x)\n",
                        ms["BM_OutlineLoad"], parse, ms["BM_OutlineLoad"] / parse);
        std::printf("first map of the process: built in %.3f ms, %.2fx the outline's JSON parse\n",
                    firstMapMs, firstMapMs / parse);
    }
    if (has("BM_PanFrameCachedOutline") && has("BM_PanFrameOutlineFromPaths"))
        std::printf("pan frame: cached outline %.3f ms, outline from paths %.3f ms, ratio %.1fx "
                    "(goal >= 10x)\n",
                    ms["BM_PanFrameCachedOutline"], ms["BM_PanFrameOutlineFromPaths"],
                    ms["BM_PanFrameOutlineFromPaths"] / ms["BM_PanFrameCachedOutline"]);
    const char* scan = "BM_GatherTenThousandMarkersByFullScan/iterations:3";
    if (has("BM_GatherTenThousandMarkers"))
        std::printf("gathering 10,000 markers: %.3f ms = %.3f of a 16.7 ms frame (goal < 1)%s\n",
                    ms["BM_GatherTenThousandMarkers"], ms["BM_GatherTenThousandMarkers"] / 16.7,
                    has(scan) ? QStringLiteral("; the full scan takes %1 ms, %2x longer")
                                    .arg(ms[scan], 0, 'f', 1)
                                    .arg(ms[scan] / ms["BM_GatherTenThousandMarkers"], 0, 'f', 0)
                                    .toStdString()
                                    .c_str()
                              : "");
    if (has("BM_GatherLongNodeLists"))
        std::printf("gathering the long node lists' 300,000 markers, until shown (off the "
                    "window's thread): %.3f ms\n",
                    ms["BM_GatherLongNodeLists"]);
    for (const auto& [name, what] : {std::pair{"BM_AccessPagePanFrame", "a pan frame of the page"},
                                     std::pair{"BM_AccessPageRefreshAfterRouteEvent",
                                               "the page's redraw after a route event"}})
        if (has(name))
            std::printf("access page, 1200 x 720, 300 nodes: %s %.3f ms = %.3f of a 16.7 ms frame "
                        "(goal < 1)\n",
                        what, ms[name], ms[name] / 16.7);
    benchmark::Shutdown();
    return 0;
}
