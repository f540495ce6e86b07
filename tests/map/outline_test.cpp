// The built-in world outline: the data as shipped, its geography, and the loader's checks.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "app/components/map/data/world_map.h"
#include "runtime/logger.h"
#include "tests/map/map_test_support.h"
#include "tests/support/log_capture.h"

namespace {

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
    const Json& data = WorldMap::instructionsMercatorJSON();
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(data.at("n"), "World Map");
    EXPECT_EQ(data.at("w").get<double>(), 1009.0);
    EXPECT_TRUE(data.at("w").is_number_float());
    EXPECT_EQ(data.at("h").get<double>(), 651.0);
    EXPECT_EQ(data.at("g").at("a"), "-169.68,83.68");
    EXPECT_EQ(data.at("g").at("b"), "190.3,-55.5");

    const QRegularExpression number(QStringLiteral("^(0(\\.[0-9]{1,19})?|1(\\.0{1,19})?)$"));
    const Json& countries = data.at("i");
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
    EXPECT_TRUE(WorldMap::outline().rejected.isEmpty());
}

TEST(WorldOutlineData, NoCountryTearsAcrossTheMap) {
    // A ring shifted per point instead of per ring would stretch over most of the width.
    for (const MapCountry& country : WorldMap::outline().countries)
        EXPECT_LT(country.path.boundingRect().width(), 0.6 * 1009)
            << country.instruction.code.toStdString();
}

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
            EXPECT_EQ(hit.value_or(QStringLiteral("(sea)")).toStdString(), place.code)
                << place.what;
            EXPECT_EQ(world.lastName(), QString());
        } else {
            EXPECT_FALSE(hit.has_value()) << place.what << " hit " << hit->toStdString();
        }
    }
}

TEST(SimpleMapInstructionTest, BuildsPathsFromTheCommands) {
    SimpleMapInstruction two{
        QStringLiteral("xx"),
        QString(),
        {"m0.1,0.1", "l0.2,0.1", "l0.2,0.2", "q0.9,0.9", "m0.5,0.5", "l0.6,0.5", "l0.6,0.6", "c"}};
    const QPainterPath path = two.toPath(1009, 651);
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    // An unknown first letter adds nothing: 2 moves and 4 lines, the close adds one more line.
    EXPECT_EQ(path.elementCount(), 7);
    EXPECT_EQ(path.elementAt(3).x, 504.5);
    EXPECT_EQ(path.elementAt(3).y, 325.5);
    // The fill closes both parts.
    EXPECT_TRUE(path.contains(QPointF(0.19 * 1009, 0.12 * 651)));
    EXPECT_TRUE(path.contains(QPointF(0.59 * 1009, 0.52 * 651)));
    EXPECT_FALSE(path.contains(QPointF(0.4 * 1009, 0.4 * 651)));

    for (const char* bad : {"lx,0.5", "l0.5", "l0.5,0.5,0.5", "", "lnan,0.5", "l0.5,inf"}) {
        SimpleMapInstruction broken{QStringLiteral("xx"), QString(), {"m0,0", bad, "c"}};
        EXPECT_THROW(
            {
                try {
                    broken.toPath(1, 1);
                } catch (const MapDataError& e) {
                    EXPECT_STREQ(e.what(), "Invalid double");
                    throw;
                }
            },
            MapDataError)
            << bad;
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

TEST(WorldOutlineLoading, LeavesOutBadCountriesAndRejectsUnusableData) {
    qvtest::LogCapture log;
    const Json good =
        Json{{"n", ""}, {"u", "aa"}, {"i", {"m0.5,0.5", "l0.6,0.5", "l0.6,0.6", "c"}}};
    Json countries = Json::array();
    countries.push_back(good);
    countries.push_back(Json{{"n", ""}, {"u", "bb"}, {"i", {"m0.5,0.5", "lx,0.5", "c"}}});
    countries.push_back(Json{{"n", ""}, {"u", "cc"}, {"i", {"m0.5,0.5", 7, "c"}}});
    countries.push_back(Json{{"n", ""}, {"i", {"m0.5,0.5", "c"}}});
    countries.push_back("not a country");
    const WorldOutline outline = WorldOutline::fromJson(outlineWith(countries));
    log.stop();
    const QStringList& lines = log.lines;

    ASSERT_EQ(outline.countries.size(), 1u);
    EXPECT_EQ(outline.countries[0].instruction.code, "aa");
    EXPECT_EQ(outline.countries[0].path.elementAt(0).x, 504.5);
    ASSERT_EQ(outline.rejected.size(), 4);
    EXPECT_EQ(outline.rejected[0], "bb: Invalid double");
    EXPECT_TRUE(outline.rejected[1].startsWith("cc: "));
    EXPECT_TRUE(outline.rejected[2].startsWith("#3: "));
    EXPECT_TRUE(outline.rejected[3].startsWith("#4: "));
    EXPECT_EQ(lines.size(), 4);

    Json noWidth = outlineWith(Json::array());
    noWidth.erase("w");
    EXPECT_THROW(WorldOutline::fromJson(noWidth), JsonTypeError);
    Json badCorner = outlineWith(Json::array());
    badCorner["g"]["a"] = "west,north";
    EXPECT_THROW(WorldOutline::fromJson(badCorner), MapDataError);
    Json flat = outlineWith(Json::array());
    flat["g"]["b"] = "190.3,83.68";
    EXPECT_THROW(WorldOutline::fromJson(flat), MapDataError);
    EXPECT_THROW(WorldOutline::fromJson(Json::array()), JsonTypeError);
}

} // namespace
