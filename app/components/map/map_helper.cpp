/*
 * Reads the map's box and corner coordinates from JSON, projects latitude and longitude into that
 * box by the Mercator formula, and writes numbers as text. The box is checked once on reading, and
 * the projection then divides by its spans without checking again.
 */
#include "app/components/map/map_helper.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double degToRad = 0.017453292519943295;
constexpr double quarterPi = 0.7853981633974483;

} // namespace

// Longitude comes first in the text: "-169.68,83.68" gives latitude 83.68 and longitude -169.68.
LatLong LatLong::fromString(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        throw MapDataError("Invalid double");
    return LatLong{readDouble(parts[1]), readDouble(parts[0])};
}

QString LatLong::toString() const {
    return QStringLiteral("LatLong(latitude: %1, longitude: %2)")
        .arg(realText(latitude), realText(longitude));
}

MapAttributes MapAttributes::fromJson(const Json& outline) {
    MapAttributes a;
    a.mapWidth = json::reqFloat(outline, "w");
    a.mapHeight = json::reqFloat(outline, "h");
    // Written as a negated comparison so that NaN is refused too.
    if (!(a.mapWidth > 0) || !(a.mapHeight > 0) || !std::isfinite(a.mapWidth) ||
        !std::isfinite(a.mapHeight))
        throw MapDataError("the map's box has no area");
    const Json& corners = json::reqObject(outline, "g");
    a.topLeft = LatLong::fromString(json::reqText(corners, "a"));
    a.bottomRight = LatLong::fromString(json::reqText(corners, "b"));
    // These two differences are the divisors in latLongToPixels, so neither may be zero.
    if (a.topLeft.longitude == a.bottomRight.longitude ||
        mercatorYProject(a.topLeft.latitude) == mercatorYProject(a.bottomRight.latitude))
        throw MapDataError("the map's corners span no area");
    return a;
}

double MapAttributes::mercatorYProject(double latitude) {
    return std::log(std::tan(latitude * degToRad / 2 + quarterPi));
}

QPointF MapAttributes::latLongToPixels(const LatLong& point, double width, double height) const {
    double lon = point.longitude;
    // The box starts east of the antimeridian: its western sliver is drawn after 180.
    if (lon < topLeft.longitude && lon > -180)
        lon += 360;
    // With edges at -169.68 and 190.3, a longitude of -175 has become 185 and lands at 354.68 /
    // 359.98, about 0.985 of the width.
    const double x = (lon * degToRad - topLeft.longitude * degToRad) /
                     (bottomRight.longitude * degToRad - topLeft.longitude * degToRad) * width;
    const double top = mercatorYProject(topLeft.latitude);
    // Measured down from the top edge, since y grows downwards while the projection grows
    // northwards.
    const double y = (top - mercatorYProject(point.latitude)) /
                     (top - mercatorYProject(bottomRight.latitude)) * height;
    return {x, y};
}

QString MapAttributes::toString() const {
    return QStringLiteral("MapAttributes(mapWidth: %1, mapHeight: %2, topLeft: %3, bottomRight: "
                          "%4, aspectRatio: %5)")
        .arg(realText(mapWidth), realText(mapHeight), topLeft.toString(), bottomRight.toString(),
             realText(aspectRatio()));
}

// An empty list gives 0 / 0, which is NaN.
double averageValue(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers keep a decimal: 5 becomes "5.0".
    if (value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    char buffer[64];
    const auto format =
        std::fabs(value) < 1e-6 ? std::chars_format::scientific : std::chars_format::fixed;
    // Without a precision, to_chars writes the fewest digits that read back as the same double:
    // 0.1 stays "0.1", and 0.00000025 becomes "2.5e-07".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}
