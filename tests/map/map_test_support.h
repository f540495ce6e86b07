#pragma once
// Helpers shared by the map tests.

#include <optional>

#include <QImage>
#include <QString>

#include "app/components/map/canvas/canvas_touch_detector.h"
#include "app/components/map/data/world_map.h"
#include "app/components/map/simple_map_painter.h"
#include "tests/support/run_task.h"

namespace qvtest {

// The built-in outline painted once at its natural size, answering taps in box units.
class PaintedWorld {
public:
    PaintedWorld() {
        const WorldOutline& outline = WorldMap::outline();
        const QSizeF box(outline.attributes.mapWidth, outline.attributes.mapHeight);
        QImage canvas(box.toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&canvas);
        SimpleMapPainter painter(
            outline.countries, box, Qt::white, &detector_,
            [this](const QString& code, const QString& name, const TapUpDetails&) {
                hit_ = code;
                name_ = name;
            },
            CountryBorder{Qt::black, 0.2});
        painter.paint(p, box);
    }

    // The code of the country under a geographic point, or nothing for the sea.
    std::optional<QString> countryAt(double lat, double lon) {
        const MapAttributes& a = WorldMap::outline().attributes;
        return countryAtBox(a.latLongToPixels(LatLong{lat, lon}, a.mapWidth, a.mapHeight));
    }
    std::optional<QString> countryAtBox(const QPointF& point) {
        hit_.reset();
        detector_.tapUp(TapUpDetails{point});
        pumpEvents();
        return hit_;
    }
    const QString& lastName() const { return name_; }

private:
    CanvasTouchDetector detector_;
    std::optional<QString> hit_;
    QString name_;
};

} // namespace qvtest
