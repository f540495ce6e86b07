// Taps on a painted canvas reach the path drawn last under them, from the latest paint only.

#include <gtest/gtest.h>

#include <QImage>

#include "app/components/map/canvas/canvas_touch_detector.h"
#include "app/components/map/canvas/touchy_canvas.h"
#include "tests/support/run_task.h"

namespace {

QPainterPath square(double x, double y, double size) {
    QPainterPath p;
    p.addRect(x, y, size, size);
    return p;
}

// Paints two overlapping squares, "a" then "b", each action recording its name with a tag.
void paintSquares(CanvasTouchDetector* detector, QImage& image, QStringList& taps,
                  const QString& tag) {
    QPainter painter(&image);
    TouchyCanvas canvas(detector, painter);
    const ShapePaint paint{Qt::NoPen, QBrush(Qt::red)};
    canvas.drawPath(square(0, 0, 20), paint,
                    [&taps, tag](const TapUpDetails&) { taps.push_back("a" + tag); });
    canvas.drawPath(square(10, 10, 20), paint, [&taps, tag](const TapUpDetails& d) {
        taps.push_back(
            QStringLiteral("b%1@%2,%3").arg(tag).arg(d.localPosition.x()).arg(d.localPosition.y()));
    });
}

TEST(CanvasTapDetection, TheLastDrawnPathUnderTheTapOfTheLatestPaintAnswers) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    CanvasTouchDetector detector;
    QStringList taps;
    paintSquares(&detector, image, taps, "1");

    struct Case {
        QPointF at;
        QStringList expected;
    };
    const Case cases[] = {
        {{5, 5}, {"a1"}},         // only the first square
        {{15, 15}, {"b1@15,15"}}, // the overlap: the later one only
        {{25, 25}, {"b1@25,25"}}, //
        {{35, 5}, {}},            // outside every path
    };
    for (const Case& c : cases) {
        taps.clear();
        detector.tapUp(TapUpDetails{c.at});
        EXPECT_TRUE(taps.isEmpty()) << "delivered during the tap handler";
        qvtest::pumpEvents();
        EXPECT_EQ(taps, c.expected) << c.at.x() << "," << c.at.y();
    }

    // After a repaint the new shapes answer, not those of the earlier paint.
    paintSquares(&detector, image, taps, "2");
    taps.clear();
    detector.tapUp(TapUpDetails{{5, 5}});
    qvtest::pumpEvents();
    EXPECT_EQ(taps, QStringList{"a2"});
}

TEST(CanvasTapDetection, ACanvasWithoutDetectorStillDraws) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QStringList taps;
    paintSquares(nullptr, image, taps, "x");
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(35, 5), QColor(Qt::white));
    EXPECT_TRUE(taps.isEmpty());
    EXPECT_EQ(gestureTypeText(GestureType::onTapUp), "GestureType.onTapUp");
}

} // namespace
