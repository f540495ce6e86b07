#include "app/components/map/data/world_map.h"

#include <bit>
#include <climits>
#include <cmath>
#include <optional>

#include <QResource>
#include <QtEndian>

#include "app/components/map/data/outline_form.h"
#include "runtime/logger.h"
#include "shared/json.h"

namespace {

MapAttributes builtInBox() {
    return MapAttributes{1009.0, 651.0, LatLong{83.68, -169.68}, LatLong{-55.5, 190.3}};
}

// Reads the form front to back; every count is checked against what is left before it is used,
// so a damaged form ends in an error, never a read past its end or a huge allocation.
class FormReader {
public:
    explicit FormReader(QByteArrayView data) : data_(data) {}

    void need(qint64 bytes) const {
        if (bytes > data_.size() - at_)
            throw MapDataError("the outline's data ends too soon");
    }
    quint32 count() {
        need(4);
        const quint32 value = qFromLittleEndian<quint32>(data_.data() + at_);
        at_ += 4;
        return value;
    }
    QByteArrayView bytes(qint64 n) {
        need(n);
        const QByteArrayView out = data_.sliced(at_, n);
        at_ += n;
        return out;
    }
    double real() {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(data_.data() + at_);
        at_ += 8;
        return std::bit_cast<double>(bits);
    }
    qsizetype position() const { return at_; }
    void seek(qsizetype at) { at_ = at; }
    bool atEnd() const { return at_ == data_.size(); }

private:
    QByteArrayView data_;
    qsizetype at_ = 0;
};

// One country's rings as a path; the reason when a point is not a finite number or a ring has
// none.
QPainterPath readRings(FormReader& in, const MapAttributes& box, std::optional<QString>& fault) {
    const quint32 rings = in.count();
    in.need(qint64(rings) * 4);
    // Sized first: grown as it goes, the outline's paths would keep about a third more room than
    // their points take, for the program's life.
    const qsizetype first = in.position();
    qint64 elements = 1; // the closing line
    for (quint32 r = 0; r < rings; ++r) {
        const quint32 points = in.count();
        in.bytes(qint64(points) * 16);
        elements += points;
    }
    in.seek(first);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.reserve(int(std::min<qint64>(elements, INT_MAX)));
    for (quint32 r = 0; r < rings; ++r) {
        const quint32 points = in.count();
        if (points == 0)
            fault = QStringLiteral("a ring without points");
        for (quint32 p = 0; p < points; ++p) {
            const double x = in.real();
            const double y = in.real();
            if (!std::isfinite(x) || !std::isfinite(y))
                fault = QStringLiteral("Invalid double");
            if (fault)
                continue;
            const QPointF point(x * box.mapWidth, y * box.mapHeight);
            if (p == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

} // namespace

WorldOutline WorldOutline::fromForm(QByteArrayView data) {
    FormReader in(data);
    if (in.bytes(4) != QByteArrayView(outline_form::kMagic, 4) ||
        in.count() != outline_form::kVersion)
        throw MapDataError("the outline's data is not of its form");
    const QByteArrayView header = in.bytes(in.count());
    WorldOutline outline;
    outline.attributes =
        MapAttributes::fromJson(json::parse(std::string_view(header.data(), header.size())));
    const quint32 countries = in.count();
    in.need(qint64(countries) * 12); // a code, a name and the rings' count at the least
    outline.countries.reserve(countries);
    for (quint32 i = 0; i < countries; ++i) {
        SimpleMapInstruction country;
        country.code = QString::fromUtf8(in.bytes(in.count()));
        country.name = QString::fromUtf8(in.bytes(in.count()));
        std::optional<QString> fault;
        QPainterPath path = readRings(in, outline.attributes, fault);
        if (fault) {
            const QString which =
                country.code.isEmpty() ? QStringLiteral("#%1").arg(i) : country.code;
            const QString entry = QStringLiteral("%1: %2").arg(which, *fault);
            logger().error(QStringLiteral("World outline: country %1 left out").arg(entry));
            outline.rejected.push_back(entry);
            continue;
        }
        outline.countries.push_back({std::move(country), std::move(path)});
    }
    if (!in.atEnd())
        throw MapDataError("the outline's data goes on after its last country");
    return outline;
}

WorldOutline WorldMap::builtIn() {
    try {
        const QResource resource(QStringLiteral(":/map/world_outline.bin"));
        if (!resource.isValid())
            throw MapDataError("the built-in data is missing");
        // Numbers do not compress: the resource is stored as it is and read in place.
        const QByteArray data = resource.uncompressedData();
        return WorldOutline::fromForm(data);
    } catch (const std::exception& e) {
        logger().error(
            QStringLiteral("World outline: unusable data (%1)").arg(QString::fromUtf8(e.what())));
        WorldOutline empty;
        empty.attributes = builtInBox();
        return empty;
    }
}

const WorldOutline& WorldMap::outline() {
    static const WorldOutline outline = builtIn();
    return outline;
}
