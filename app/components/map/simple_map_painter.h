#pragma once
// Paints the world outline: every country filled, then outlined, each registered for taps.

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include "app/components/map/canvas/types/types.h"
#include "app/components/map/data/world_map.h"

class CanvasTouchDetector;

struct CountryBorder {
    QColor color;
    double width = 0;
};

class SimpleMapPainter {
public:
    using TapAction =
        std::function<void(const QString& code, const QString& name, const TapUpDetails& details)>;

    // countries must outlive the painter; their paths are in units of box (the data's W by H).
    SimpleMapPainter(const std::vector<MapCountry>& countries, QSizeF box, QColor fill,
                     CanvasTouchDetector* context, TapAction onTap, CountryBorder border);

    // Paints into a canvas of the given size (the box is stretched onto it). Given a part of the
    // canvas (in its units), only the countries that reach into it are drawn.
    void paint(QPainter& canvas, const QSizeF& size, std::optional<QRectF> within = {}) const;
    bool shouldRepaint(const SimpleMapPainter&) const { return false; }

private:
    const std::vector<MapCountry>& countries_;
    QSizeF box_;
    QColor fill_;
    CanvasTouchDetector* context_;
    TapAction onTap_;
    CountryBorder border_;
};
