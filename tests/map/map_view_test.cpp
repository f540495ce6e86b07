// The map view: zoom and pan limits, taps on markers before countries, and the cached outline.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/components/map/map_style.h"
#include "app/components/map/qv_map.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_scheduler.h"

namespace {

void wheel(QVMap& map, QPointF at, QPoint angle) {
    QWheelEvent event(at, map.mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &event);
}

void mouse(QVMap& map, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), map.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&map, &event);
}
void press(QVMap& map, QPoint at) {
    mouse(map, QEvent::MouseButtonPress, at);
}
void move(QVMap& map, QPoint at) {
    mouse(map, QEvent::MouseMove, at);
}
void release(QVMap& map, QPoint at) {
    mouse(map, QEvent::MouseButtonRelease, at);
}
void click(QVMap& map, QPoint at) {
    press(map, at);
    release(map, at);
    qvtest::pumpEvents();
}

double scaleOf(QVMap& map) {
    return map.controller().value().m11();
}

// Nothing outside the outline's box shows.
void expectInsideBox(QVMap& map) {
    const QTransform& t = map.controller().value();
    EXPECT_LE(t.dx(), 1e-9);
    EXPECT_LE(t.dy(), 1e-9);
    EXPECT_GE(t.dx() + t.m11() * 1009, map.width() - 1e-6);
    EXPECT_GE(t.dy() + t.m11() * 651, map.height() - 1e-6);
}

// The outline as SimpleMap paints it through view into a frame that starts magenta, which the
// outline never uses: a magenta pixel is one that nothing covered.
QImage paintedFrame(SimpleMap& map, const QTransform& view, const QSize& size, qreal dpr) {
    QImage frame(size * dpr, QImage::Format_RGB32);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::magenta);
    QPainter p(&frame);
    map.paint(p, view, size);
    return frame;
}

struct OutlineMap {
    OutlineMap()
        : map(
              WorldMap::outline(), CountryBorder{MapStyle::border, MapStyle::borderWidth},
              MapStyle::land,
              [this](const QString& code, const QString&, const TapUpDetails&) { tapped = code; },
              Qt::KeepAspectRatio, WorldMap::outline().attributes) {
        map.setLayerBackground(MapStyle::sea);
    }
    std::optional<QString> tapAt(QPointF point, const QTransform& view) {
        tapped.reset();
        map.tapUp(point, view);
        qvtest::pumpEvents();
        return tapped;
    }
    SimpleMap map;
    std::optional<QString> tapped;
};

// Pixels that differ by more than a rounding step of the thin borders' smoothing (which depends
// on where their lines enter what is painted), summed over the channels; a misplaced strip or
// border differs by far more.
int differingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                             std::abs(qBlue(p) - qBlue(q)) >=
                         16;
        }
    return differing;
}

int uncoveredPixels(const QImage& frame) {
    int uncovered = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            uncovered += frame.pixel(x, y) == qRgb(255, 0, 255);
    return uncovered;
}

TEST(MapView, ZoomStaysWithinItsLimitsAboutThePointer) {
    QVMap map;
    map.resize(743, 664);
    EXPECT_EQ(map.controller().value(), QTransform(4, 0, 0, 4, -1680, -900));

    // The box point under the pointer stays there.
    const QPointF pointer(200, 300);
    const QPointF before = map.controller().value().inverted().map(pointer);
    wheel(map, pointer, QPoint(0, 120));
    EXPECT_NEAR(scaleOf(map), 4 * std::exp(0.5), 1e-9);
    const QPointF after = map.controller().value().inverted().map(pointer);
    EXPECT_NEAR(before.x(), after.x(), 1e-9);
    EXPECT_NEAR(before.y(), after.y(), 1e-9);

    for (int i = 0; i < 40; ++i)
        wheel(map, pointer, QPoint(0, 120));
    EXPECT_DOUBLE_EQ(scaleOf(map), 75);
    expectInsideBox(map);

    // Out: stops where the box still covers the view (here the height: 664 / 651).
    for (int i = 0; i < 40; ++i)
        wheel(map, pointer, QPoint(0, -120));
    EXPECT_DOUBLE_EQ(scaleOf(map), 664.0 / 651.0);
    expectInsideBox(map);

    // A horizontal-only scroll does nothing; a trackpad scroll zooms by its pixels.
    const QTransform held = map.controller().value();
    wheel(map, pointer, QPoint(120, 0));
    EXPECT_EQ(map.controller().value(), held);
    QWheelEvent pixels(pointer, map.mapToGlobal(pointer), QPoint(0, 40), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(&map, &pixels);
    EXPECT_NEAR(scaleOf(map), 664.0 / 651.0 * std::exp(0.2), 1e-9);

    // A small view bottoms out at the natural size.
    QVMap small;
    small.resize(400, 300);
    for (int i = 0; i < 40; ++i)
        wheel(small, QPointF(10, 10), QPoint(0, -120));
    EXPECT_DOUBLE_EQ(scaleOf(small), 1);
    expectInsideBox(small);
}

TEST(MapView, PanningNeverShowsAnythingOutsideTheBox) {
    QVMap map;
    map.resize(743, 664);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> step(-3000, 3000);
    std::uniform_real_distribution<double> zoom(0.3, 3);
    for (int i = 0; i < 200; ++i) {
        map.panBy(QPointF(step(random), step(random)));
        expectInsideBox(map);
        if (i % 10 == 0)
            map.zoomBy(zoom(random), QPointF(300, 300));
    }
    // By mouse, too.
    map.controller().setValue(QTransform(4, 0, 0, 4, -1680, -900));
    press(map, QPoint(100, 100));
    move(map, QPoint(160, 130));
    move(map, QPoint(200, 150));
    release(map, QPoint(200, 150));
    EXPECT_EQ(map.controller().value(), QTransform(4, 0, 0, 4, -1580, -850));
    // A smaller window keeps the view inside the box too.
    map.controller().setValue(QTransform(1.1, 0, 0, 1.1, -300, -50));
    map.resize(900, 700);
    (void)map.grab(); // delivers the pending resize, as showing would
    expectInsideBox(map);
}

MapNode node(double lat, double lon, const char* id) {
    return MapNode{lat, lon, QString::fromUtf8(id), QString(), QString::fromUtf8(id)};
}

TEST(MapView, TapsReachMarkersBeforeCountries) {
    QVMap map;
    map.resize(743, 664);
    QStringList taps;
    QList<QStringList> groupTaps;
    QStringList countries;
    map.setOnTap([&](const QString& id) { taps.push_back(id); });
    map.setOnGroupTap([&](const QStringList& ids) { groupTaps.push_back(ids); });
    map.setCountryTapAction([&](const QString& code, const QString&, const TapUpDetails&) {
        countries.push_back(code);
    });
    // Paris alone over France; two nodes in Spain close enough to gather.
    map.setNodes(
        {node(48.86, 2.35, "paris"), node(40.4, -3.7, "madrid"), node(40.5, -3.2, "alcala")});
    (void)map.grab(); // the outline registers its shapes when it is painted

    const QPoint paris = map.markers().mapPosition(LatLong{48.86, 2.35}).toPoint();
    const QPoint spain =
        map.markers().displays().front().centre().toPoint(); // the group comes first
    click(map, paris);
    qvtest::pumpEvents();
    EXPECT_EQ(taps, QStringList{"paris"});
    EXPECT_TRUE(countries.isEmpty());

    click(map, spain + QPoint(15, 0)); // inside the 40-px disc
    qvtest::pumpEvents();
    ASSERT_EQ(groupTaps.size(), 1);
    EXPECT_EQ(groupTaps[0], (QStringList{"madrid", "alcala"}));
    EXPECT_EQ(taps, QStringList{"paris"});
    EXPECT_TRUE(countries.isEmpty());

    // Away from the markers the country answers; out at sea nothing does.
    const QPoint lyon = map.markers().mapPosition(LatLong{45.76, 4.84}).toPoint();
    click(map, lyon);
    qvtest::pumpEvents();
    EXPECT_EQ(countries, QStringList{"fr"});
    const QPoint biscay = map.markers().mapPosition(LatLong{45.5, -5}).toPoint();
    click(map, biscay);
    qvtest::pumpEvents();
    EXPECT_EQ(countries, QStringList{"fr"});

    // A drag is no tap.
    press(map, paris);
    move(map, paris + QPoint(40, 0));
    release(map, paris + QPoint(40, 0));
    qvtest::pumpEvents();
    EXPECT_EQ(taps, QStringList{"paris"});
    EXPECT_EQ(groupTaps.size(), 1);
    EXPECT_EQ(countries, QStringList{"fr"});
}

TEST(MapView, PanningMovesTheCachedOutlineAndZoomRepaintsItOnlyWhenItPauses) {
    qvtest::VirtualScheduler clock;
    QVMap map;
    map.resize(600, 400);
    (void)map.grab();
    ASSERT_EQ(map.outline().layerPaints(), 1);

    // A pan inside the cached region moves the layer: no new paint, and the same picture as a
    // view painted afresh at that place.
    map.panBy(QPointF(-120, -80));
    const QImage panned = map.grab().toImage();
    EXPECT_EQ(map.outline().layerPaints(), 1);
    QVMap fresh;
    fresh.resize(600, 400);
    fresh.controller().setValue(map.controller().value());
    const QImage expected = fresh.grab().toImage();
    ASSERT_EQ(panned.size(), expected.size());
    EXPECT_LT(differingPixels(panned, expected), panned.width() * panned.height() / 1000);

    // A zoom shows the layer scaled, then paints it anew once the zoom has paused.
    map.zoomBy(1.3, QPointF(300, 200));
    (void)map.grab();
    map.zoomBy(1.3, QPointF(300, 200));
    (void)map.grab();
    EXPECT_EQ(map.outline().layerPaints(), 1);
    clock.advance(SimpleMap::settleDelay);
    (void)map.grab();
    EXPECT_EQ(map.outline().layerPaints(), 2);

    // New nodes repaint the markers only.
    map.setNodes({node(48.86, 2.35, "paris")});
    (void)map.grab();
    EXPECT_EQ(map.outline().layerPaints(), 2);

    // A pan past the cached region paints the outline at once.
    map.panBy(QPointF(2000, 0));
    (void)map.grab();
    EXPECT_EQ(map.outline().layerPaints(), 3);
}

// The largest difference of one colour channel between two pictures of one size.
int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

TEST(MapLayer, ShowsTheColoursOfTheOutlinePaintedFromItsPaths) {
    // The picture the layer shows is the outline's: the sea, the land and the borders in their
    // own colours, the smoothing of the borders within a rounding step (where its lines enter the
    // layer); a layer of fewer bits, 16 a pixel, moves them by a dozen steps and more.
    const QSize size(300, 200);
    const WorldOutline& outline = WorldMap::outline();
    const QSizeF box(outline.attributes.mapWidth, outline.attributes.mapHeight);
    const SimpleMapPainter painter(outline.countries, box, MapStyle::land, nullptr, {},
                                   CountryBorder{MapStyle::border, MapStyle::borderWidth});
    for (const QTransform& view :
         {QTransform(4, 0, 0, 4, -1680, -900), QTransform(0.5, 0, 0, 0.5, 0, 0)}) {
        OutlineMap cached;
        const QImage shown = paintedFrame(cached.map, view, size, 1);
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(MapStyle::sea);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(cached.map.fitTransform() * view);
        painter.paint(p, box);
        p.end();
        EXPECT_EQ(uncoveredPixels(shown), 0) << view.m11();
        EXPECT_LE(largestChannelDifference(shown, expected), 2) << view.m11();
    }
}

TEST(MapLayer, AMoveShiftsTheLayerAndPaintsOnlyWhatItUncovers) {
    qvtest::VirtualScheduler clock;
    const QSize size(300, 200);
    // A move too far to shift paints anew; a move within the layer's edge only moves it; a move
    // past the edge shifts the layer by whole pixels. Moved or shifted by whole pixels, the layer
    // shows what a fresh paint shows; with parts of a pixel, it still covers the view.
    enum Outcome { painted, shifted, moved };
    const struct {
        QPointF move;
        Outcome outcome;
        bool whole;
    } moves[] = {
        {{-200, 0}, painted, true},      {{-37, 0}, shifted, true},
        {{0, 23}, moved, true},          {{41, -19}, shifted, true},
        {{-140, 95}, shifted, true},     {{-0.5, 0.5}, moved, false},
        {{-40.5, 3.25}, shifted, false}, {{0.25, 0.5}, moved, false},
        {{37.5, -37.5}, shifted, false},
    };
    for (const qreal dpr : {1.0, 2.0}) {
        OutlineMap moved;
        QTransform view(4, 0, 0, 4, -1680, -900);
        paintedFrame(moved.map, view, size, dpr);
        ASSERT_EQ(moved.map.layerPaints(), 1);
        int paints = 1;
        int shifts = 0;
        for (const auto& row : moves) {
            view = QTransform(4, 0, 0, 4, view.dx() + row.move.x(), view.dy() + row.move.y());
            const QImage shown = paintedFrame(moved.map, view, size, dpr);
            paints += row.outcome == painted;
            shifts += row.outcome == shifted;
            EXPECT_EQ(moved.map.layerPaints(), paints) << dpr << " " << row.move.x();
            EXPECT_EQ(moved.map.layerShifts(), shifts) << dpr << " " << row.move.x();
            EXPECT_EQ(uncoveredPixels(shown), 0) << dpr << " " << row.move.x();
            if (row.whole) {
                OutlineMap fresh;
                const QImage expected = paintedFrame(fresh.map, view, size, dpr);
                EXPECT_LT(differingPixels(shown, expected), shown.width() * shown.height() / 1000)
                    << dpr << " " << row.move.x();
            }
        }
        // Taps still reach the countries of the last whole paint.
        OutlineMap fresh;
        paintedFrame(fresh.map, view, size, dpr);
        int answered = 0;
        for (const QPointF at : {QPointF(150, 100), QPointF(40, 30), QPointF(260, 170)}) {
            const std::optional<QString> country = moved.tapAt(at, view);
            EXPECT_EQ(country, fresh.tapAt(at, view)) << at.x();
            answered += country.has_value();
        }
        EXPECT_GT(answered, 0);
    }
}

TEST(MapLayer, AtRestIsPackedAndShowsWhatTheWholeLayerShows) {
    // Two maps through the same views, one left to rest between them: the rested one holds a
    // small part of the room and shows the very same pixels, for a repaint in place (whole or in
    // part), a move within the edge, a shift and a zoom, and is whole again once moved.
    qvtest::VirtualScheduler clock;
    const QSize size(300, 200);
    const QTransform start(4, 0, 0, 4, -1680, -900);
    const struct {
        const char* name;
        QTransform view;
        std::optional<QRect> part; // a repaint of this part only
        bool packedAfter;
    } steps[] = {
        {"in place", start, std::nullopt, true},
        {"a part in place", start, QRect(37, 51, 120, 33), true},
        {"within the edge", QTransform(4, 0, 0, 4, -1690, -905), std::nullopt, false},
        {"a shift", QTransform(4, 0, 0, 4, -1740, -870), std::nullopt, false},
        {"a zoom", QTransform(5, 0, 0, 5, -2100, -1125), std::nullopt, false},
    };
    for (const qreal dpr : {1.0, 2.0})
        for (const auto& step : steps) {
            OutlineMap rested;
            OutlineMap busy;
            paintedFrame(rested.map, start, size, dpr);
            const qsizetype whole = rested.map.layerBytes();
            clock.advance(SimpleMap::packDelay);
            paintedFrame(busy.map, start, size, dpr);
            ASSERT_TRUE(rested.map.layerPacked()) << step.name;
            ASSERT_FALSE(busy.map.layerPacked()) << step.name;
            EXPECT_LT(rested.map.layerBytes(), whole / 4) << step.name;
            const auto frame = [&](SimpleMap& map) {
                QImage image(size * dpr, QImage::Format_RGB32);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::magenta);
                QPainter p(&image);
                if (step.part)
                    p.setClipRect(*step.part);
                map.paint(p, step.view, size);
                return image;
            };
            const QImage shown = frame(rested.map);
            EXPECT_EQ(shown, frame(busy.map)) << step.name << " " << dpr;
            EXPECT_EQ(rested.map.layerPacked(), step.packedAfter) << step.name;
            EXPECT_EQ(rested.map.layerPaints(), busy.map.layerPaints()) << step.name;
            if (step.part) {
                EXPECT_GT(uncoveredPixels(shown), 0) << "painted beyond the part";
            }
        }
}

TEST(MapLayer, StaysWholeWhileItMoves) {
    qvtest::VirtualScheduler clock;
    OutlineMap map;
    QTransform view(4, 0, 0, 4, -1680, -900);
    paintedFrame(map.map, view, QSize(300, 200), 1);
    // A drag with pauses shorter than the delay never packs it; a rest does, once.
    for (int i = 0; i < 10; ++i) {
        clock.advance(SimpleMap::packDelay / 2);
        view.translate(-1, 0);
        paintedFrame(map.map, view, QSize(300, 200), 1);
        EXPECT_FALSE(map.map.layerPacked()) << i;
    }
    clock.advance(SimpleMap::packDelay);
    EXPECT_TRUE(map.map.layerPacked());
}

} // namespace
