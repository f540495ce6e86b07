#include "app/components/map/data/world_map.h"

#include <cmath>

#include <QFile>

#include "runtime/logger.h"

namespace {

MapAttributes builtInBox() {
    return MapAttributes{1009.0, 651.0, LatLong{83.68, -169.68}, LatLong{-55.5, 190.3}};
}

} // namespace

SimpleMapInstruction SimpleMapInstruction::fromJson(const Json& country) {
    json::asObject(country, "country");
    SimpleMapInstruction out;
    out.code = json::reqText(country, "u");
    out.name = json::reqText(country, "n");
    const Json& commands = json::reqArray(country, "i");
    out.commands.reserve(static_cast<qsizetype>(commands.size()));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!commands[i].is_string())
            throw JsonTypeError("i[" + std::to_string(i) + "]", "text",
                                json::typeName(commands[i]));
        out.commands.push_back(toQ(commands[i].get<std::string>()));
    }
    return out;
}

QPainterPath SimpleMapInstruction::toPath(double width, double height) const {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Each command adds one element at most; grown as it goes, the outline's paths would keep
    // about a third more room than their points take for the program's life.
    path.reserve(static_cast<int>(commands.size()));
    for (const QString& command : commands) {
        if (command == QLatin1String("c")) {
            path.closeSubpath();
            continue;
        }
        if (command.isEmpty())
            throw MapDataError("Invalid double");
        const QStringList xy = command.mid(1).split(QLatin1Char(','));
        if (xy.size() != 2)
            throw MapDataError("Invalid double");
        const QPointF point(readDouble(xy[0]) * width, readDouble(xy[1]) * height);
        if (command.front() == QLatin1Char('m'))
            path.moveTo(point);
        else if (command.front() == QLatin1Char('l'))
            path.lineTo(point);
    }
    return path;
}

WorldOutline WorldOutline::fromJson(const Json& data) {
    json::asObject(data, "outline");
    WorldOutline outline;
    outline.attributes = MapAttributes::fromJson(data);
    const Json& countries = json::reqArray(data, "i");
    outline.countries.reserve(countries.size());
    for (std::size_t i = 0; i < countries.size(); ++i) {
        const Json& country = countries[i];
        const bool named = country.is_object() && country.contains("u") && country["u"].is_string();
        const QString which =
            named ? toQ(country["u"].get<std::string>()) : QStringLiteral("#%1").arg(i);
        try {
            SimpleMapInstruction instruction = SimpleMapInstruction::fromJson(country);
            QPainterPath path =
                instruction.toPath(outline.attributes.mapWidth, outline.attributes.mapHeight);
            // The path says it all from here on; the texts would only take room.
            instruction.commands = QStringList();
            outline.countries.push_back({std::move(instruction), std::move(path)});
        } catch (const std::exception& e) {
            const QString entry = QStringLiteral("%1: %2").arg(which, QString::fromUtf8(e.what()));
            logger().error(QStringLiteral("World outline: country %1 left out").arg(entry));
            outline.rejected.push_back(entry);
        }
    }
    return outline;
}

Json SMapWorld::instructionsMercatorJSON() {
    return [] {
        QFile file(QStringLiteral(":/map/world_outline.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            logger().error(QStringLiteral("World outline: the built-in data is missing"));
            return Json::object();
        }
        const QByteArray text = file.readAll();
        try {
            return json::parse(std::string_view(text.constData(), text.size()));
        } catch (const std::exception& e) {
            logger().error(QStringLiteral("World outline: %1").arg(QString::fromUtf8(e.what())));
            return Json::object();
        }
    }();
}

WorldOutline SMapWorld::builtIn() {
    try {
        return WorldOutline::fromJson(instructionsMercatorJSON());
    } catch (const std::exception& e) {
        logger().error(
            QStringLiteral("World outline: unusable data (%1)").arg(QString::fromUtf8(e.what())));
        WorldOutline empty;
        empty.attributes = builtInBox();
        return empty;
    }
}

const WorldOutline& SMapWorld::outline() {
    static const WorldOutline outline = builtIn();
    return outline;
}
