#pragma once
// Helpers for the control kit's widget tests: a sized, shown host window and pixel sampling.

#include <memory>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/components/theme.h"
#include "tests/support/run_task.h"

namespace qvtest {

// A test base: fonts registered once.
class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qv::theme::registerFonts(); }
};

// A shown top-level window holding `child` in a column (or nothing).
// With `fill`, the child takes the whole window.
inline std::unique_ptr<QWidget> hostWindow(QWidget* child, QSize size = QSize(600, 400),
                                           bool fill = false) {
    auto w = std::make_unique<QWidget>();
    auto* l = new QVBoxLayout(w.get());
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    if (child && fill)
        l->addWidget(child);
    else if (child)
        l->addWidget(child, 0, Qt::AlignLeft | Qt::AlignTop);
    w->resize(size);
    w->show();
    QApplication::setActiveWindow(w.get());
    pumpEvents();
    return w;
}

inline QColor pixel(QWidget* w, QPoint at) {
    return w->grab().toImage().pixelColor(at);
}

// Colour distance (sum of channel differences).
inline int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

#define EXPECT_NEAR_COLOR(actual, expected, tolerance)                                             \
    EXPECT_LE(qvtest::distance((actual), (expected)), (tolerance))                                 \
        << "got " << (actual).name().toStdString() << " wanted "                                   \
        << (expected).name().toStdString()

} // namespace qvtest
