/*
 * Turns the outline's JSON into a compact binary form. packOutline() first has the countries
 * parsed and checked into rings of points, then writes the remaining members as a JSON header
 * followed by those countries. Counts and lengths go before what they measure, so a reader must
 * take the fields in exactly the order writeOutlineForm() puts them.
 */
#include "tools/world_outline/outline_pack.h"

#include <cstring>

#include <QStringList>
#include <QtEndian>

#include "app/components/map/data/outline_form.h"
#include "app/components/map/map_helper.h"

namespace {

OutlineCountry readCountry(const Json& country) {
    json::asObject(country, "country");
    OutlineCountry out;
    out.code = json::reqText(country, "u");
    out.name = json::reqText(country, "n");
    const Json& commands = json::reqArray(country, "i");
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!commands[i].is_string())
            throw JsonTypeError("i[" + std::to_string(i) + "]", "text",
                                json::typeName(commands[i]));
        const QString command = toQ(commands[i].get<std::string>());
        // Lets both directions be checked: "c" has to be last, and the last command has to be "c".
        const bool last = i + 1 == commands.size();
        if (command == QLatin1String("c")) {
            if (!last)
                throw MapDataError("\"c\" before the last command");
            continue;
        }
        if (last)
            throw MapDataError("the last command is not \"c\"");
        if (command.isEmpty())
            throw MapDataError("Invalid double");
        // Drops the letter and splits the rest: "m0.5,0.25" gives "0.5" and "0.25". This happens
        // before the letter is looked at, so even a command that adds nothing must carry two
        // readable numbers.
        const QStringList xy = command.mid(1).split(QLatin1Char(','));
        if (xy.size() != 2)
            throw MapDataError("Invalid double");
        const QPointF point(readDouble(xy[0]), readDouble(xy[1]));
        if (command.front() == QLatin1Char('m')) {
            // Starts a ring holding one copy of the point; later "l" commands extend this last
            // ring.
            out.rings.emplace_back(1, point);
        } else if (command.front() == QLatin1Char('l')) {
            if (out.rings.empty())
                throw MapDataError("a line before the first move");
            out.rings.back().push_back(point);
        }
    }
    // An empty list never enters the loop, so its missing "c" is caught here.
    if (commands.empty())
        throw MapDataError("the last command is not \"c\"");
    return out;
}

// Four bytes, lowest first, whatever the machine's own order: 258 becomes 02 01 00 00.
void putCount(QByteArray& out, std::size_t n) {
    char bytes[4];
    qToLittleEndian(quint32(n), bytes);
    out.append(bytes, 4);
}

// The length counts bytes, not characters, so a two-letter name with one accented letter in UTF-8
// is written with length 3.
void putBytes(QByteArray& out, const QByteArray& bytes) {
    putCount(out, std::size_t(bytes.size()));
    out.append(bytes);
}

void putReal(QByteArray& out, double value) {
    quint64 bits;
    // Copies the bit pattern unchanged, so the double keeps its full precision; 1.0 ends in the
    // bytes F0 3F.
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 8);
}

} // namespace

std::vector<OutlineCountry> readOutlineCountries(const Json& data) {
    json::asObject(data, "outline");
    const Json& countries = json::reqArray(data, "i");
    std::vector<OutlineCountry> out;
    for (std::size_t i = 0; i < countries.size(); ++i) {
        const Json& country = countries[i];
        const bool named = country.is_object() && country.contains("u") && country["u"].is_string();
        // Worked out before parsing so that a country without a text "u" can still be named, by
        // its index from zero: the third one is "#2".
        const std::string which = named ? country["u"].get<std::string>() : "#" + std::to_string(i);
        try {
            out.push_back(readCountry(country));
        } catch (const std::runtime_error& e) {
            throw MapDataError(which + ": " + e.what());
        }
    }
    return out;
}

QByteArray writeOutlineForm(const Json& header, const std::vector<OutlineCountry>& countries) {
    // The length is given explicitly, so exactly four bytes are taken without looking for a
    // terminator.
    QByteArray out(outline_form::kMagic, 4);
    putCount(out, outline_form::kVersion);
    putBytes(out, QByteArray::fromStdString(json::dump(header)));
    putCount(out, countries.size());
    for (const OutlineCountry& country : countries) {
        putBytes(out, country.code.toUtf8());
        putBytes(out, country.name.toUtf8());
        putCount(out, country.rings.size());
        for (const std::vector<QPointF>& ring : country.rings) {
            putCount(out, ring.size());
            for (const QPointF& point : ring) {
                putReal(out, point.x());
                putReal(out, point.y());
            }
        }
    }
    return out;
}

QByteArray packOutline(const Json& data) {
    // Runs first because it throws unless data is an object with an array "i", which the erase
    // below relies on.
    std::vector<OutlineCountry> countries = readOutlineCountries(data);
    Json header = data;
    // The countries follow in binary, so the header leaves them out; the caller's data stays
    // untouched.
    header.erase("i");
    return writeOutlineForm(header, countries);
}
