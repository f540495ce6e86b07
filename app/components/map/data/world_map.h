#pragma once
// The built-in world outline: 176 countries drawn from "m x,y", "l x,y" and "c" commands in
// fractions of the map's Mercator box. Decoded, checked and turned into paths once, on first use;
// only the paths are kept.

#include <vector>

#include <QPainterPath>
#include <QString>
#include <QStringList>

#include "app/components/map/map_helper.h"
#include "shared/json.h"

// One country of the outline data.
struct SimpleMapInstruction {
    QString code;
    QString name;
    QStringList commands; // empty in the built outline, once turned into its path

    // A country object: "u", "n" and every element of "i" must be texts.
    static SimpleMapInstruction fromJson(const Json& country);
    // The country drawn into a box of width by height, with the winding fill rule. A command
    // whose numbers do not read raises MapDataError("Invalid double").
    QPainterPath toPath(double width, double height) const;
};

struct MapCountry {
    SimpleMapInstruction instruction;
    QPainterPath path; // in box units
};

struct WorldOutline {
    MapAttributes attributes;
    std::vector<MapCountry> countries;
    QStringList rejected; // codes (or positions) of the countries left out, with the reason

    // Reads and checks outline data. A whole that cannot be a map raises JsonTypeError or
    // MapDataError; a single bad country is left out, logged and listed in rejected.
    static WorldOutline fromJson(const Json& data);
};

class SMapWorld {
public:
    // The built-in data, decoded anew (not held); an empty object when the resource cannot be read.
    static Json instructionsMercatorJSON();
    // The checked outline with its paths, read anew; no countries (and the built-in box) when the
    // data is unusable, which is logged.
    static WorldOutline builtIn();
    // builtIn() read once, on first use, and kept.
    static const WorldOutline& outline();
};
