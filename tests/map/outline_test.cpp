// The built-in world outline: the data as committed and as built, its geography, the build
// step's reading of the commands, and the loader's checks.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include "app/components/map/data/outline_form.h"
#include "app/components/map/data/world_map.h"
#include "runtime/logger.h"
#include "tests/map/map_test_support.h"
#include "tests/support/log_capture.h"
#include "tools/world_outline/outline_pack.h"

namespace {

// The outline's JSON as convert_world.mjs writes it, from which the build makes the map's form.
const Json& committedOutline() {
    // The file is read and parsed once, on first use, and shared by the tests. If it can't be
    // opened the result is a null value, which the is_object check in the first test reports.
    static const Json data = [] {
        QFile file(QStringLiteral(QV_TEST_FIXTURES "/../../app/components/map/world_outline.json"));
        if (!file.open(QIODevice::ReadOnly))
            return Json();
        const QByteArray text = file.readAll();
        // The view borrows the bytes of text, so text has to live until the parse returns.
        return json::parse(std::string_view(text.constData(), text.size()));
    }();
    return data;
}

// These stand in the order of the data, not sorted by code: fk comes before fi, and xk stands
// between kr and kw. The first test compares by index, so a country added to the data needs its
// code at the same place here.
const QStringList kCodes =
    QStringLiteral(
        "ae af al am ao ar at au az ba bd be bf bg bi bj bn bo br bs bt bw by bz ca cd cf cg ch "
        "ci cl cm cn co cr cu cy cz de dj dk do dz ec ee eg eh er es et fk fi fj fr ga gb ge gf "
        "gh gl gm gn gq gr gt gw gy hn hr ht hu id ie il in iq ir is it jm jo jp ke kg kh kp kr "
        "xk kw kz la lb lk lr ls lt lu lv ly ma md me mg mk ml mm mn mr mw mx my mz na nc ne ng "
        "ni nl no np nz om pa pe pg ph pl pk pr ps pt py qa ro rs ru rw sa sb sd se si sj sk sl "
        "sn so sr ss sv sy sz td tf tg th tj tl tm tn tr tt tw tz ua ug us uy uz ve vn vu ye za "
        "zm zw")
        .split(QLatin1Char(' '));

TEST(WorldOutlineData, HasTheCountriesInOrderWithWellFormedCommandsInsideTheBox) {
    const Json& data = committedOutline();
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(data.at("n"), "World Map");
    EXPECT_EQ(data.at("w").get<double>(), 1009.0);
    // Reading a double would also accept a whole number, so this checks separately that the width
    // is stored as 1009.0 and not 1009.
    EXPECT_TRUE(data.at("w").is_number_float());
    EXPECT_EQ(data.at("h").get<double>(), 651.0);
    // Corner texts give longitude first, then latitude: "a" is the top left at 169.68 west, 83.68
    // north.
    EXPECT_EQ(data.at("g").at("a"), "-169.68,83.68");
    EXPECT_EQ(data.at("g").at("b"), "190.3,-55.5");

    // Accepts plain decimals from 0 to 1 with at most 19 digits after the point. "0.25" and
    // "1.000" match; "1.01", ".5", "-0.1" and "1e-3" do not.
    const QRegularExpression number(QStringLiteral("^(0(\\.[0-9]{1,19})?|1(\\.0{1,19})?)$"));
    const Json& countries = data.at("i");
    // This has to stop the test on failure, because the loop indexes kCodes, which holds 176
    // codes, with the same counter.
    ASSERT_EQ(countries.size(), 176u);
    for (std::size_t i = 0; i < countries.size(); ++i) {
        const Json& country = countries[i];
        const QString code = toQ(country.at("u").get<std::string>());
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(code, kCodes[static_cast<qsizetype>(i)]);
        EXPECT_EQ(country.at("n"), "");
        const Json& commands = country.at("i");
        ASSERT_GE(commands.size(), 3u);
        EXPECT_EQ(commands.front().get<std::string>().front(), 'm');
        EXPECT_EQ(commands.back(), "c");
        // The last command, checked above to be "c", is left out, so a "c" earlier in the list
        // fails here. A country of several parts has one "c" at its very end, and its parts are
        // separated only by "m".
        for (std::size_t k = 0; k + 1 < commands.size(); ++k) {
            const QString command = toQ(commands[k].get<std::string>());
            ASSERT_TRUE(command.startsWith('m') || command.startsWith('l'))
                << command.toStdString();
            const QStringList xy = command.mid(1).split(',');
            ASSERT_EQ(xy.size(), 2) << command.toStdString();
            EXPECT_TRUE(number.match(xy[0]).hasMatch()) << command.toStdString();
            EXPECT_TRUE(number.match(xy[1]).hasMatch()) << command.toStdString();
        }
    }
    // The loader keeps every country.
    EXPECT_EQ(WorldMap::outline().countries.size(), 176u);
    // A country left out by the loader would be listed here with its reason, so a failure shows
    // which one it was.
    EXPECT_TRUE(WorldMap::outline().rejected.isEmpty());
}

// The paths as the commands draw them: "m" moves, "l" draws a line, "c" closes the current part,
// each point in fractions of the 1009 by 651 box.
QPainterPath drawnByCommands(const Json& commands) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Json& c : commands) {
        const QString command = toQ(c.get<std::string>());
        if (command == QLatin1String("c")) {
            // Closing adds a line back to the start of the part when the current point is
            // elsewhere. That line counts as an element, so the comparison with the built path
            // covers the closing too.
            path.closeSubpath();
            continue;
        }
        const QStringList xy = command.mid(1).split(',');
        // The test below compares these products with ==, so the fraction must be multiplied by
        // the box size directly; another order of arithmetic could differ in the last bit.
        const QPointF point(xy[0].toDouble() * 1009, xy[1].toDouble() * 651);
        if (command.front() == 'm')
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

// The built form keeps every point of the JSON to the last bit, so the map draws as before.
TEST(WorldOutlineData, TheBuiltOutlineDrawsEveryCommandOfTheJson) {
    const Json& countries = committedOutline().at("i");
    const WorldOutline& outline = WorldMap::outline();
    // Both lists are walked with one index below, so a different size must end the test here.
    ASSERT_EQ(outline.countries.size(), countries.size());
    for (std::size_t i = 0; i < countries.size(); ++i) {
        const MapCountry& built = outline.countries[i];
        SCOPED_TRACE(built.instruction.code.toStdString());
        EXPECT_EQ(built.instruction.code, toQ(countries[i].at("u").get<std::string>()));
        EXPECT_EQ(built.instruction.name, toQ(countries[i].at("n").get<std::string>()));
        const QPainterPath drawn = drawnByCommands(countries[i].at("i"));
        EXPECT_EQ(built.path.fillRule(), Qt::WindingFill);
        ASSERT_EQ(built.path.elementCount(), drawn.elementCount());
        for (int k = 0; k < drawn.elementCount(); ++k) {
            const QPainterPath::Element a = built.path.elementAt(k), b = drawn.elementAt(k);
            ASSERT_TRUE(a.type == b.type && a.x == b.x && a.y == b.y) << "element " << k;
        }
    }
}

TEST(WorldOutlineData, NoCountryTearsAcrossTheMap) {
    // A ring shifted per point instead of per ring would stretch over most of the width.
    for (const MapCountry& country : WorldMap::outline().countries)
        EXPECT_LT(country.path.boundingRect().width(), 0.6 * 1009)
            << country.instruction.code.toStdString();
}

// Degrees, north and east positive, latitude first, unlike the corner texts of the data. The label
// is used only in failure messages.
struct Place {
    const char* what;
    double lat;
    double lon;
    const char* code; // nullptr: the sea
};

TEST(WorldOutlineData, PlacesLieInTheirCountries) {
    const Place places[] = {
        {"Paris", 48.86, 2.35, "fr"},
        {"Berlin", 52.52, 13.40, "de"},
        {"Kansas City", 39.1, -94.58, "us"},
        {"Brasilia", -15.79, -47.88, "br"},
        {"Nairobi", -1.29, 36.82, "ke"},
        {"Canberra", -35.28, 149.13, "au"},
        {"Beijing", 39.9, 116.4, "cn"},
        {"Anadyr", 64.73, 177.5, "ru"},
        {"Chukotka east of 180", 65.5, -175.0, "ru"},
        {"Fiji, Viti Levu", -17.8, 178.0, "fj"},
        {"Pristina", 42.66, 21.17, "xk"},
        {"inland French Guiana", 4.0, -53.0, "gf"},
        {"Spitsbergen", 78.7, 16.5, "sj"},
        {"Oslo", 59.91, 10.75, "no"},
        {"northern Cyprus", 35.25, 33.6, "cy"},
        {"Hargeisa", 9.56, 44.06, "so"},
        {"Maseru, inside South Africa", -29.31, 27.48, "ls"},
        {"Johannesburg", -26.2, 28.05, "za"},
        {"Hokkaido", 43.3, 142.5, "jp"},
        {"Kyushu", 32.8, 130.9, "jp"},
        {"Java", -6.91, 107.61, "id"},
        {"Sumatra", 0.51, 101.45, "id"},
        {"Borneo, Indonesian part", -1.0, 114.0, "id"},
        {"Atlantic", 0, -30, nullptr},
        {"North Atlantic", 35, -40, nullptr},
        {"Indian Ocean", -40, 90, nullptr},
        {"Mediterranean", 35, 18, nullptr},
        {"Caspian Sea", 42, 50.5, nullptr},
    };
    qvtest::PaintedWorld world;
    for (const Place& place : places) {
        const std::optional<QString> hit = world.countryAt(place.lat, place.lon);
        if (place.code) {
            // A miss becomes "(sea)", so a land place without a hit fails with a readable text
            // instead of reading an empty optional.
            EXPECT_EQ(hit.value_or(QStringLiteral("(sea)")).toStdString(), place.code)
                << place.what;
            EXPECT_EQ(world.lastName(), QString());
        } else {
            // The message is evaluated only when the check fails, which means that hit holds a
            // value, so the dereference in it is never reached for an empty one.
            EXPECT_FALSE(hit.has_value()) << place.what << " hit " << hit->toStdString();
        }
    }
}

Json outlineWith(Json countries) {
    Json data = Json::object();
    data["n"] = "World Map";
    data["u"] = "test";
    data["w"] = 1009.0;
    data["h"] = 651.0;
    data["g"] = Json{{"a", "-169.68,83.68"}, {"b", "190.3,-55.5"}};
    data["i"] = std::move(countries);
    return data;
}

// The path a single country of these commands is built into, through the build step and the map.
QPainterPath builtPath(Json commands) {
    Json countries = Json::array();
    countries.push_back(Json{{"n", ""}, {"u", "xx"}, {"i", std::move(commands)}});
    const WorldOutline outline = WorldOutline::fromForm(packOutline(outlineWith(countries)));
    // at() throws if the loader left the country out, so a rejected country fails the test rather
    // than reading past the end of an empty list.
    return outline.countries.at(0).path;
}

TEST(OutlineCommands, BuildPathsFromTheCommands) {
    const QPainterPath path = builtPath(
        {"m0.1,0.1", "l0.2,0.1", "l0.2,0.2", "q0.9,0.9", "m0.5,0.5", "l0.6,0.5", "l0.6,0.6", "c"});
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    // An unknown first letter adds nothing: 2 moves and 4 lines, the close adds one more line.
    EXPECT_EQ(path.elementCount(), 7);
    // Element 3 is the second move, 0.5 * 1009 by 0.5 * 651, right after one move and two lines.
    // The unknown "q" command therefore took no place in the path.
    EXPECT_EQ(path.elementAt(3).x, 504.5);
    EXPECT_EQ(path.elementAt(3).y, 325.5);
    // The fill closes both parts.
    EXPECT_TRUE(path.contains(QPointF(0.19 * 1009, 0.12 * 651)));
    EXPECT_TRUE(path.contains(QPointF(0.59 * 1009, 0.52 * 651)));
    EXPECT_FALSE(path.contains(QPointF(0.4 * 1009, 0.4 * 651)));
}

// What the form cannot hold or the map could not draw fails the build, naming the country.
TEST(OutlineCommands, ABadCommandFailsTheBuildNamingItsCountry) {
    struct Bad {
        Json commands;
        const char* error;
    };
    // "nan" and "inf" are refused although number parsers commonly accept them, since a point must
    // be finite. The last row shows that positions in a message count from 0: the number 7 is the
    // second command, "i[1]".
    const Bad bad[] = {
        {{"m0,0", "lx,0.5", "c"}, "xx: Invalid double"},
        {{"m0,0", "l0.5", "c"}, "xx: Invalid double"},
        {{"m0,0", "l0.5,0.5,0.5", "c"}, "xx: Invalid double"},
        {{"m0,0", "", "c"}, "xx: Invalid double"},
        {{"m0,0", "lnan,0.5", "c"}, "xx: Invalid double"},
        {{"m0,0", "l0.5,inf", "c"}, "xx: Invalid double"},
        {{"m0,0", "l0.5,0.5"}, "xx: the last command is not \"c\""},
        {Json::array(), "xx: the last command is not \"c\""},
        {{"m0,0", "c", "l0.5,0.5", "c"}, "xx: \"c\" before the last command"},
        {{"l0.5,0.5", "m0,0", "c"}, "xx: a line before the first move"},
        {{"m0,0", 7, "c"}, "xx: JSON type error at \"i[1]\": expected text, got integer"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(json::dump(b.commands));
        Json countries = Json::array();
        countries.push_back(Json{{"n", ""}, {"u", "xx"}, {"i", b.commands}});
        try {
            packOutline(outlineWith(countries));
            // Reached only if nothing was thrown. An exception of another type isn't caught here,
            // and the test framework reports it as a failure.
            ADD_FAILURE() << "packed";
        } catch (const MapDataError& e) {
            EXPECT_STREQ(e.what(), b.error);
        }
    }
    // Without a code a country is named by its index. The error is about entry 0, so the first bad
    // country ends the build and the text in entry 1 is not what gets reported.
    Json unnamed = Json::array();
    unnamed.push_back(Json{{"n", ""}, {"i", {"m0,0", "c"}}});
    unnamed.push_back("not a country");
    try {
        packOutline(outlineWith(unnamed));
        ADD_FAILURE() << "packed";
    } catch (const MapDataError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("#0: ")) << e.what();
    }
    // Here the outline itself has the wrong type, so there is no country to name and the error is
    // a JsonTypeError.
    EXPECT_THROW(packOutline(Json::array()), JsonTypeError);
}

// writeOutlineForm takes the countries as a separate argument, so the header goes in without "i".
Json boxOnly() {
    Json header = outlineWith(Json::array());
    header.erase("i");
    return header;
}

TEST(WorldOutlineLoading, LeavesOutBadCountriesAndRejectsUnusableData) {
    qvtest::LogCapture log;
    const std::vector<QPointF> square = {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}};
    // Written straight to the form, because packOutline would refuse such points. One bad ring
    // drops the whole country: "bb" and "cc" each have a good square as well. The last has no
    // code, so it is reported by its index, 3.
    std::vector<OutlineCountry> countries = {
        {"aa", "", {square}},
        {"bb", "", {square, {{0.5, 0.5}, {qQNaN(), 0.5}}}},
        {"cc", "", {square, {}}},
        {"", "", {{{0.5, qInf()}}}},
    };
    const WorldOutline outline = WorldOutline::fromForm(writeOutlineForm(boxOnly(), countries));
    log.stop();
    const QStringList& lines = log.lines;

    ASSERT_EQ(outline.countries.size(), 1u);
    EXPECT_EQ(outline.countries[0].instruction.code, "aa");
    EXPECT_EQ(outline.countries[0].path.elementAt(0).x, 504.5);
    EXPECT_EQ(outline.rejected, QStringList({"bb: Invalid double", "cc: a ring without points",
                                             "#3: Invalid double"}));
    // One log line for each country left out.
    EXPECT_EQ(lines.size(), 3);

    Json noWidth = boxOnly();
    noWidth.erase("w");
    EXPECT_THROW(WorldOutline::fromForm(writeOutlineForm(noWidth, {})), JsonTypeError);
    Json badCorner = boxOnly();
    badCorner["g"]["a"] = "west,north";
    EXPECT_THROW(WorldOutline::fromForm(writeOutlineForm(badCorner, {})), MapDataError);
    Json flat = boxOnly();
    // The bottom latitude now equals the top one, 83.68, which leaves a box without height.
    flat["g"]["b"] = "190.3,83.68";
    EXPECT_THROW(WorldOutline::fromForm(writeOutlineForm(flat, {})), MapDataError);
    EXPECT_THROW(WorldOutline::fromForm(writeOutlineForm(Json::array(), {})), JsonTypeError);
}

// A damaged form, cut anywhere or with counts beyond its end, is refused whole with an error: no
// read past its end, no room taken for what is not there.
TEST(WorldOutlineLoading, RefusesADamagedForm) {
    const std::vector<OutlineCountry> countries = {
        {"aa", "", {{{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}}}},
        {"bb", "B", {{{0.1, 0.1}, {0.2, 0.1}}, {{0.3, 0.3}, {0.4, 0.3}}}},
    };
    const QByteArray form = writeOutlineForm(boxOnly(), countries);
    // The undamaged form has to load first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(WorldOutline::fromForm(form).countries.size(), 2u);
    for (qsizetype cut = 0; cut < form.size(); ++cut)
        EXPECT_THROW(WorldOutline::fromForm(QByteArrayView(form).first(cut)), MapDataError)
            << "cut at " << cut;
    // One extra byte is refused too: the form must end exactly where its last country does.
    EXPECT_THROW(WorldOutline::fromForm(form + QByteArray(1, '\0')), MapDataError);

    const auto withCount = [&form](qsizetype at, quint32 value) {
        QByteArray damaged = form;
        qToLittleEndian(value, damaged.data() + at);
        return damaged;
    };
    // The version stands at byte 4, the header's length at byte 8 and the header itself from byte
    // 12, so this is the offset just after it, where the country count stands.
    const qsizetype header = 12 + qFromLittleEndian<quint32>(form.constData() + 8);
    // After the country count come the code's length, the 2 bytes of "aa", the empty name's
    // length, the ring count and the first ring's point count. These offsets hold only while the
    // first country is "aa" without a name. The last value, 0x10000000 points of two doubles,
    // makes 2^32 bytes, which would wrap to 0 in 32-bit arithmetic.
    for (const QByteArray& damaged :
         {withCount(4, outline_form::kVersion + 1), withCount(header, 0xffffffffu),
          withCount(header + 4, 0xffffffffu), withCount(header + 4 + 4 + 2 + 4, 0xffffffffu),
          withCount(header + 4 + 4 + 2 + 4 + 4, 0x10000000u)}) {
        EXPECT_THROW(WorldOutline::fromForm(damaged), MapDataError);
    }
    QByteArray otherForm = form;
    otherForm[0] = 'X';
    EXPECT_THROW(WorldOutline::fromForm(otherForm), MapDataError);
}

} // namespace
