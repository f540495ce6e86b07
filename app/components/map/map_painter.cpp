/*
 * Draws the countries into a given size, each path twice, first filled and then outlined, through
 * a TouchyCanvas that receives the country's tap action with both.
 */
#include "app/components/map/map_painter.h"

#include "app/components/map/canvas/touchy_canvas.h"

SimpleMapPainter::SimpleMapPainter(const std::vector<MapCountry>& countries, QSizeF box,
                                   QColor fill, CanvasTouchDetector* context, TapAction onTap,
                                   CountryBorder border)
    : countries_(countries), box_(box), fill_(fill), context_(context), onTap_(std::move(onTap)),
      border_(border) {}

void SimpleMapPainter::paint(QPainter& canvas, const QSizeF& size) const {
    canvas.save();
    // The paths are in box_ units, so a box 800 wide drawn 400 wide scales by 0.5. An empty box is
    // skipped, as it would divide by zero.
    if (size != box_ && !box_.isEmpty())
        canvas.scale(size.width() / box_.width(), size.height() / box_.height());
    TouchyCanvas touchy(context_, canvas);
    const ShapePaint fillPaint{Qt::NoPen, QBrush(fill_)};
    QPen pen(border_.color, border_.width);
    pen.setJoinStyle(Qt::RoundJoin);
    const ShapePaint strokePaint{pen, Qt::NoBrush};
    for (const MapCountry& country : countries_) {
        // The action holds copies, so it does not depend on this painter or the country still
        // existing.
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
