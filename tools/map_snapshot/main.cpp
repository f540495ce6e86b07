// Renders the world map with a sample of nodes into a PNG, for checking the map by eye.
//   map_snapshot OUT.png [WIDTH HEIGHT [SCALE LON LAT]]
// Without SCALE the map shows its opening view; with it, the view is centred on LON, LAT.

#include <cstdio>

#include <QApplication>
#include <QPixmap>

#include "app/components/map/qv_map.h"

namespace {

// The program puts a fixed set of cities on a map widget, optionally zooms and centres it from the
// command line, and saves what the widget paints as an image. All work runs once, straight through
// main: size, nodes, view, then the picture, which shows the widget as it stands at that moment.
// The exit status is 2 when the output path is missing, 1 when the picture cannot be saved and 0
// otherwise.
QList<MapNode> sampleNodes() {
    struct City {
        const char* label;
        double lat;
        double lon;
    };
    // Some lie close together on purpose, so that they gather at the opening zoom.
    static const City cities[] = {
        {"Paris", 48.86, 2.35},
        {"Brussels", 50.85, 4.35},
        {"Amsterdam", 52.37, 4.90},
        {"Frankfurt", 50.11, 8.68},
        {"Zurich", 47.37, 8.54},
        {"Milan", 45.46, 9.19},
        {"Vienna", 48.21, 16.37},
        {"Prague", 50.08, 14.44},
        {"Warsaw", 52.23, 21.01},
        {"Stockholm", 59.33, 18.07},
        {"Oslo", 59.91, 10.75},
        {"Helsinki", 60.17, 24.94},
        {"London", 51.51, -0.13},
        {"Dublin", 53.35, -6.26},
        {"Madrid", 40.42, -3.70},
        {"Lisbon", 38.72, -9.14},
        {"Rome", 41.90, 12.50},
        {"Athens", 37.98, 23.73},
        {"Istanbul", 41.01, 28.98},
        {"Kyiv", 50.45, 30.52},
        {"Moscow", 55.76, 37.62},
        {"Reykjavik", 64.15, -21.94},
        {"Cairo", 30.04, 31.24},
        {"Lagos", 6.52, 3.38},
        {"Nairobi", -1.29, 36.82},
        {"Johannesburg", -26.2, 28.05},
        {"Casablanca", 33.57, -7.59},
        {"Dubai", 25.20, 55.27},
        {"Tehran", 35.69, 51.39},
        {"Mumbai", 19.08, 72.88},
        {"Delhi", 28.61, 77.21},
        {"Singapore", 1.35, 103.82},
        {"Hong Kong", 22.32, 114.17},
        {"Tokyo", 35.68, 139.69},
        {"Seoul", 37.57, 126.98},
        {"Sydney", -33.87, 151.21},
        {"Auckland", -36.85, 174.76},
        {"Suva", -18.14, 178.44},
        {"New York", 40.71, -74.01},
        {"Toronto", 43.65, -79.38},
        {"Chicago", 41.88, -87.63},
        {"Los Angeles", 34.05, -118.24},
        {"Mexico City", 19.43, -99.13},
        {"Bogota", 4.71, -74.07},
        {"Lima", -12.05, -77.04},
        {"Sao Paulo", -23.55, -46.63},
        {"Buenos Aires", -34.6, -58.38},
        {"Santiago", -33.45, -70.67},
        {"Anchorage", 61.22, -149.9},
        {"", 44.43, 26.10},
        {"", 47.50, 19.04},
    };
    QList<MapNode> nodes;
    // Counts up before use, so the ids run from node-1 and stay distinct even for the entries with
    // an empty label.
    int n = 0;
    for (const City& c : cities)
        nodes.push_back(MapNode{c.lat, c.lon, QString::fromUtf8(c.label), QString(),
                                QStringLiteral("node-%1").arg(++n)});
    return nodes;
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the widget and the pixmap. It also takes Qt's own options out of argv, so
    // the arguments are counted only after this.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [WIDTH HEIGHT [SCALE LON LAT]]\n", argv[0]);
        return 2;
    }
    // The size counts only as a pair: with OUT.png and a width alone, argc is 3 and both defaults
    // stay.
    const int width = argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 743;
    const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 664;
    QVMap map;
    map.resize(width, height);
    map.setNodes(sampleNodes());
    if (argc > 6) {
        const double scale = QString::fromLocal8Bit(argv[4]).toDouble();
        // Latitude comes first here but last on the command line, hence argv[6] before argv[5].
        const LatLong centre{QString::fromLocal8Bit(argv[6]).toDouble(),
                             QString::fromLocal8Bit(argv[5]).toDouble()};
        const QPointF p = map.attributes().latLongToPixels(centre, map.attributes().mapWidth,
                                                           map.attributes().mapHeight);
        // Scales the map, then shifts it so that p lands in the middle. With width 743, scale 4
        // and p.x 200 the shift is 371.5 - 800 = -428.5, and 4 * 200 - 428.5 gives 371.5 again.
        map.controller().setValue(QTransform(scale, 0, 0, scale, width / 2.0 - scale * p.x(),
                                             height / 2.0 - scale * p.y()));
        map.panBy({0, 0}); // brings the view back inside the box
    }
    const QPixmap picture = map.grab();
    // The image format follows from the file suffix, so an unknown suffix fails here just like a
    // path that cannot be written.
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
