// The map's two hot paths, each against a baseline measured in the same run:
// - a frame of a pan with the cached outline layer, against painting the outline from its paths;
// - gathering 10,000 markers, against the budget of one 60 Hz frame (and the plain full scan).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/components/map/data/world_map.h"
#include "app/components/map/map.h"
#include "app/components/map/map_marker.h"
#include "app/components/map/map_style.h"
#include "app/components/map/transformation_controller.h"
#include "bench/bench_reporter.h"
#include "tests/support/gather_by_scan.h"

namespace {

const QSize kViewport(743, 664);

QTransform panStep(std::int64_t i) {
    // The opening view, moved a little every frame (back and forth inside the cached region).
    const double shift = static_cast<double>(i % 64) - 32;
    return QTransform(4, 0, 0, 4, -1680 + shift, -900 + shift / 2);
}

void BM_PanFrameCachedOutline(benchmark::State& state) {
    const WorldOutline& outline = SMapWorld::outline();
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
    for (auto _ : state) {
        QPainter p(&frame);
        p.fillRect(frame.rect(), MapStyle::sea);
        map.paint(p, panStep(++i), kViewport);
    }
    if (map.layerPaints() != paintsBefore)
        state.SkipWithError("the pan painted the outline again");
}

void BM_PanFrameOutlineFromPaths(benchmark::State& state) {
    const WorldOutline& outline = SMapWorld::outline();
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
    QVMapMarker layer(SMapWorld::outline().attributes, &controller, 1009, 651);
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
    QVMapMarker layer(SMapWorld::outline().attributes, &controller, 1009, 651);
    std::vector<MapPoint> points;
    for (const MapNode& n : manyNodes()) {
        const QPointF p = layer.mapPosition(LatLong{n.lat, n.lon});
        points.push_back(MapPoint{n, p.x(), p.y(), n.label});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qvtest::gatherByScan(points));
}

BENCHMARK(BM_PanFrameCachedOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrameOutlineFromPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherTenThousandMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherTenThousandMarkersByFullScan)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ms = reporter.ms;
    const auto has = [&](const char* name) { return ms.count(name) != 0; };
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
    benchmark::Shutdown();
    return 0;
}
