// The Mercator projection of the map's box, its text forms and the screen position of a node.

#include <gtest/gtest.h>

#include "app/components/map/data/world_map.h"
#include "app/components/map/map_marker.h"
#include "app/components/map/transformation_controller.h"

namespace {

// Checks the map's projection against worked numbers: degrees to pixels, the attributes and their
// text forms, then a node's place on screen under a pan and zoom. The tests share the attributes
// of the built-in outline, so the expected values hold only for its corners and its 1009 by 651
// size.
const MapAttributes& box() {
    return WorldMap::outline().attributes;
}

TEST(MapProjection, PlacesCornersCitiesAndTheAntimeridian) {
    struct Case {
        const char* what;
        double lat;
        double lon;
        double x;
        double y;
    };
    // x is the distance from the left edge in degrees, scaled: for longitude 0, 169.68 / 359.98 *
    // 1009 = 475.6018. Longitude -175 becomes 185 and gives 994.1445, while -180 itself stays and
    // falls left of the box, at -28.9263.
    const Case cases[] = {
        {"top-left corner", 83.68, -169.68, 0, 0},
        {"bottom-right corner", -55.5, 190.3, 1009, 651},
        {"0, 0", 0, 0, 475.6018, 463.7548},
        {"Paris", 48.86, 2.35, 482.1886, 306.8417},
        {"New York", 40.71, -74.0, 268.1847, 339.0088},
        {"Sydney", -33.87, 151.21, 899.4333, 564.4460},
        {"-175 is moved after 180", 0, -175, 994.1445, 463.7548},
        {"185", 0, 185, 994.1445, 463.7548},
        {"-180 is not moved", 0, -180, -28.9263, 463.7548},
        {"-179.9 is moved to 180.1", 0, -179.9, 980.4101, 463.7548},
    };
    for (const Case& c : cases) {
        const QPointF p = box().latLongToPixels(LatLong{c.lat, c.lon}, 1009, 651);
        EXPECT_NEAR(p.x(), c.x, 1e-3) << c.what;
        EXPECT_NEAR(p.y(), c.y, 1e-3) << c.what;
    }
    EXPECT_NEAR(MapAttributes::mercatorYProject(0), 0, 1e-15);
    EXPECT_NEAR(MapAttributes::mercatorYProject(45), 0.881373587, 1e-9);
}

TEST(MapProjection, AttributesComeFromTheDataWithTheirTextForms) {
    EXPECT_EQ(box().mapWidth, 1009.0);
    EXPECT_EQ(box().mapHeight, 651.0);
    EXPECT_EQ(box().topLeft, (LatLong{83.68, -169.68}));
    EXPECT_EQ(box().bottomRight, (LatLong{-55.5, 190.3}));
    EXPECT_EQ(box().toString(),
              "MapAttributes(mapWidth: 1009.0, mapHeight: 651.0, topLeft: LatLong(latitude: "
              "83.68, longitude: -169.68), bottomRight: LatLong(latitude: -55.5, longitude: "
              "190.3), aspectRatio: 0.645193260654113)");
    // The text has longitude first, so 12.5 becomes the longitude.
    EXPECT_EQ(LatLong::fromString("12.5,-3").toString(),
              "LatLong(latitude: -3.0, longitude: 12.5)");
    EXPECT_THROW(LatLong::fromString("12.5"), MapDataError);
    EXPECT_DOUBLE_EQ(averageValue({1, 2, 4}), 7.0 / 3);
}

TEST(MapProjection, ScreenPositionFollowsTheTransformation) {
    TransformationController controller;
    // The translation applies to a point before the scale: (475.6018 - 420) * 4 = 222.41 and
    // (463.7548 - 225) * 4 = 955.02.
    controller.setValue(QTransform().scale(4, 4).translate(-420, -225));
    QVMapMarker layer(box(), &controller, 1009, 651);
    const QPointF p = layer.mapPosition(LatLong{0, 0});
    EXPECT_NEAR(p.x(), 222.41, 0.01);
    EXPECT_NEAR(p.y(), 955.02, 0.01);
}

} // namespace
