/*
 * Draws the world's countries from their paths, each as a fill followed by a border stroke. Both
 * passes go through a TouchyCanvas together with the detector and a tap action. When the caller
 * names a part of the canvas, that part is turned into box units, and countries whose bounds miss
 * it are skipped.
 */
#include "app/components/map/simple_map_painter.h"

#include <algorithm>
#include <cmath>

#include "app/components/map/canvas/touchy_canvas.h"

SimpleMapPainter::SimpleMapPainter(const std::vector<MapCountry>& countries, QSizeF box,
                                   QColor fill, CanvasTouchDetector* context, TapAction onTap,
                                   CountryBorder border)
    : countries_(countries), box_(box), fill_(fill), context_(context), onTap_(std::move(onTap)),
      border_(border) {}

void SimpleMapPainter::paint(QPainter& canvas, const QSizeF& size,
                             std::optional<QRectF> within) const {
    canvas.save();
    QTransform toBox;
    if (size != box_ && !box_.isEmpty()) {
        canvas.scale(size.width() / box_.width(), size.height() / box_.height());
        toBox = QTransform::fromScale(box_.width() / size.width(), box_.height() / size.height());
    }
    // The border reaches half its width past the path; a border thinner than a pixel is drawn a
    // pixel wide, and smoothing takes another.
    const QTransform device = canvas.deviceTransform();
    // One device pixel in box units: at four pixels per unit it is 0.25, so a border of width 1
    // gives a reach of 0.5 + 0.5 = 1. The lower bound avoids dividing by zero.
    const double pixel = 1 / std::max(1e-9, std::hypot(device.m11(), device.m12()));
    const double reach = border_.width / 2 + 2 * pixel;
    const std::optional<QRectF> area =
        within ? std::optional(toBox.mapRect(*within).adjusted(-reach, -reach, reach, reach))
               : std::nullopt;
    TouchyCanvas touchy(context_, canvas);
    const ShapePaint fillPaint{Qt::NoPen, QBrush(fill_)};
    QPen pen(border_.color, border_.width);
    pen.setJoinStyle(Qt::RoundJoin);
    const ShapePaint strokePaint{pen, Qt::NoBrush};
    for (const MapCountry& country : countries_) {
        if (area && !country.path.boundingRect().intersects(*area))
            continue;
        // The action holds its own copies, since SimpleMap's painters are locals and a tap comes
        // after they are gone.
        const auto action = [onTap = onTap_, code = country.instruction.code,
                             name = country.instruction.name](const TapUpDetails& details) {
            if (onTap)
                onTap(code, name, details);
        };
        touchy.drawPath(country.path, fillPaint, action);
        touchy.drawPath(country.path, strokePaint, action);
    }
    canvas.restore();
}
