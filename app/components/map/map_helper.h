#pragma once
// The map's geography: the Mercator box of the outline and the projection that places both the
// outline and the node markers.

#include <cmath>
#include <stdexcept>
#include <vector>

#include <QPointF>
#include <QString>

#include "shared/json.h"

// Outline data or a coordinate text that cannot be used.
class MapDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LatLong {
    double latitude = 0;
    double longitude = 0;

    // "longitude,latitude" (longitude first).
    static LatLong fromString(const QString& text);
    bool operator==(const LatLong&) const = default;
    QString toString() const;
};

struct MapAttributes {
    double mapWidth = 0;
    double mapHeight = 0;
    LatLong topLeft;
    LatLong bottomRight;

    // From the outline data: "w", "h" and the corners "a" and "b" of "g".
    static MapAttributes fromJson(const Json& outline);

    static double mercatorYProject(double latitude);
    QPointF latLongToPixels(const LatLong& point, double width, double height) const;
    double aspectRatio() const { return mapHeight / mapWidth; }
    QString toString() const;
};

// A finite real number out of outline data or a coordinate text (blanks around it are allowed);
// MapDataError otherwise. Inline: the build step that packs the outline reads its numbers so too.
inline double readDouble(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw MapDataError("Invalid double");
    return value;
}

// The sum, added from first to last, divided by the count. values must not be empty.
double averageValue(const std::vector<double>& values);

// A real number as the original program prints one: "1009.0", "-169.68".
QString realText(double value);
