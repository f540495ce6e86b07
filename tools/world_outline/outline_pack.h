#pragma once
// The outline's JSON, as convert_world.mjs writes it, read by the map's rules for its commands and
// written in the form the map loads (app/components/map/data/outline_form.h). Run at build time:
// anything the form cannot hold or the map could not draw fails the build, naming the country.

#include <vector>

#include <QByteArray>
#include <QPointF>
#include <QString>

#include "shared/json.h"

struct OutlineCountry {
    QString code;
    QString name;
    std::vector<std::vector<QPointF>> rings; // points in fractions of the box
};

// The countries of the outline data ("i"). Each must have texts "u", "n" and "i"; its commands
// are "m x,y" (a new ring), "l x,y" (the ring's next point) and a last "c"; a command of another
// first letter adds nothing. A bad country raises MapDataError, its text led by the country's code
// ("fr: Invalid double" for a number that does not read); data without its list of countries
// raises JsonTypeError.
std::vector<OutlineCountry> readOutlineCountries(const Json& data);

// The form: the data's other members as its header, then the countries.
QByteArray writeOutlineForm(const Json& header, const std::vector<OutlineCountry>& countries);

// Both: the data as the map loads it.
QByteArray packOutline(const Json& data);
