#pragma once
// The built-in world outline: 176 countries, each a path of rings in the map's Mercator box. The
// build writes it from world_outline.json ("m x,y", "l x,y" and "c" commands) as arrays of
// numbers (outline_form.h); it is checked and turned into paths once, on first use.

#include <vector>

#include <QByteArrayView>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include "app/components/map/map_helper.h"

// One country of the outline data.
struct SimpleMapInstruction {
    QString code;
    QString name;
};

struct MapCountry {
    SimpleMapInstruction instruction;
    QPainterPath path; // in box units, with the winding fill rule
};

struct WorldOutline {
    MapAttributes attributes;
    std::vector<MapCountry> countries;
    QStringList rejected; // codes (or positions) of the countries left out, with the reason

    // Reads and checks the outline in its built form. A whole that cannot be a map (of another
    // form, cut short, a header without its box) raises JsonTypeError, JsonFormatError or
    // MapDataError; a single bad country is left out, logged and listed in rejected.
    static WorldOutline fromForm(QByteArrayView data);
};

class WorldMap {
public:
    // The checked outline with its paths, read anew; no countries (and the built-in box) when the
    // data is missing or unusable, which is logged.
    static WorldOutline builtIn();
    // builtIn() read once, on first use, and kept.
    static const WorldOutline& outline();
};
