// Every text colour of the theme on what it is drawn on reaches WCAG 2.1 AA: 4.5:1, or 3:1 for
// text of 24 px and more or bold text of 18.66 px and more; a control's shape and state 3:1
// against what surrounds it. Disabled controls and placeholders need not.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QImage>
#include <QLabel>

#include "app/components/layout_centered.h"
#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_sidebar.h"
#include "app/components/qv_switch.h"
#include "app/components/qv_tab_bar.h"
#include "app/components/widget_util.h"
#include "tests/ui/ui_support.h"

using namespace qv::theme;

namespace {

// `top` with its alpha over an opaque `bottom`.
QColor over(QColor top, QColor bottom) {
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

QColor faded(QRgb rgb, qreal opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(opacity);
    return c;
}

double threshold(int px, int weight) {
    return px >= 24 || (px * 3 >= 56 && weight >= 700) ? 3.0 : 4.5;
}

struct Pair {
    const char* what;
    QColor text;
    QColor background;
    int px;
    int weight;
};

// The contrast against `ground`, the colour `w` lies on, that a tenth of its drawn ink reaches
// (the pixels that differ from the ground, their strongest tenth): a thin text's strokes are
// drawn lighter than its colour, and a single dark pixel is no legible stroke.
double drawnContrast(QWidget* w, QColor ground) {
    auto host = qvtest::hostWindow(nullptr, QSize(400, 200));
    host->setAutoFillBackground(true);
    QPalette pal = host->palette();
    pal.setColor(QPalette::Window, ground);
    host->setPalette(pal);
    w->setParent(host.get());
    host->layout()->addWidget(w);
    w->show();
    qvtest::pumpEvents();
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<double> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const double c = contrast(image.pixelColor(x, y), ground); c > 1.3)
                ink.push_back(c);
    if (ink.empty())
        return 1;
    std::sort(ink.begin(), ink.end());
    return ink[ink.size() * 9 / 10];
}

QVButton* linkButton(const QString& label) {
    QVButtonParams p;
    p.type = QVButtonType::link;
    p.label = label;
    p.onPressed = [] {};
    return new QVButton(p);
}

// A side bar entry without its icon: only its label is drawn.
QWidget* sidebarEntry(bool chosen) {
    const NavItem access{3, QStringLiteral("Access"), QStringLiteral("no-icon.png")};
    const NavItem services{4, QStringLiteral("Services"), QStringLiteral("no-icon.png")};
    auto* bar = new QVSidebar({access, services}, {}, access, {});
    bar->setFixedSize(77, 200);
    return bar->topEntries().at(chosen ? 0 : 1);
}

struct Drawn {
    const char* what;
    std::function<QWidget*()> make;
    QColor ground;
    double needs;
};

} // namespace

// As the pixels show them: a text or a control's state that the theme's table passes may still
// be drawn too faint.
class ContrastDrawn : public qvtest::UiTest {};

TEST_F(ContrastDrawn, EveryTextAndControlStateAsDrawnReachesAA) {
    const QColor white(kWhite);
    // A page that paints no background of its own shows the style's.
    const QColor page = QApplication::palette().color(QPalette::Window);
    const auto selectCountry = [] { return linkButton(QStringLiteral("Select target country")); };
    const Drawn cases[] = {
        {"link button", selectCountry, white, 4.5},
        {"link button on the page", selectCountry, page, 4.5},
        {"link button on the page, second",
         [] { return linkButton(QStringLiteral("Customize nodes")); }, page, 4.5},
        {"side bar entry", [] { return sidebarEntry(false); }, QColor(kSidebarBackground), 4.5},
        {"side bar entry, chosen", [] { return sidebarEntry(true); }, QColor(kSidebarBackground),
         4.5},
        {"small grey text (the version line)",
         [] {
             QLabel* l = qv::styledLabel(manropeStyle(12, 400, QColor(kGrey)));
             l->setText(QStringLiteral("Version 1.0.0"));
             return l;
         },
         white, 4.5},
        {"body text",
         [] {
             QLabel* l = qv::styledLabel(manropeStyle(14, 400));
             l->setText(QStringLiteral("Total number of active routes"));
             return l;
         },
         white, 4.5},
        {"switch, off", [] { return new QVSwitch(false, {}); }, white, 3.0},
        {"switch, on", [] { return new QVSwitch(true, {}); }, white, 3.0},
        {"check box", [] { return new QVCheckbox(false, {}); }, white, 3.0},
        {"check box, checked", [] { return new QVCheckbox(true, {}); }, white, 3.0},
    };
    for (const Drawn& c : cases) {
        const double ratio = drawnContrast(c.make(), c.ground);
        EXPECT_GE(ratio, c.needs) << c.what << " is drawn at " << ratio << ":1";
    }
}

TEST(Contrast, EveryThemeTextOnItsBackgroundReachesAA) {
    const QColor white(kWhite);
    const QColor tableHeader = over(QColor::fromRgba(kTableHeaderBackground), white);
    const QColor tabBar(kTopbarGradientStart);
    // The footer lies on a picture that turns from navy to white; its backdrop over white is the
    // lightest ground its text can have.
    const QColor footer = over(QColor::fromRgba(kFooterBackdrop), white);
    const Pair pairs[] = {
        {"primary button, left end of the gradient", white, QColor(kGradientStart), 18, 700},
        {"primary button, right end of the gradient", white, QColor(kGradientEnd), 18, 700},
        {"avatar letter, left", white, QColor(kGradientStart), 16, 600},
        {"avatar letter, right", white, QColor(kGradientEnd), 16, 600},
        {"secondary button", QColor(kNavy), white, 18, 700},
        {"select button", QColor(kNavy), white, 13, 600},
        {"link button", QColor(kLinkBlue), white, 14, 700},
        {"text, field text and labels", QColor(kNavy), white, 12, 400},
        {"error line", QColor(kToolkitRed), white, 15, 700},
        {"side bar entry", QColor(kGrey), QColor(kSidebarBackground), 10, 700},
        {"side bar entry, chosen", QColor(kLinkBlue), QColor(kSidebarBackground), 10, 700},
        {"user button", white, QColor(kTopbarGradientStart), 14, 500},
        {"user button, right end of the bar", white, QColor(kTopbarGradientEnd), 14, 500},
        {"user menu entry", QColor(kNavy), white, 14, 400},
        {"user menu's sign-out", QColor(kMenuDanger), white, 14, 400},
        {"user menu's name, left", QColor(kMenuUserName), QColor(kMenuHeaderStart), 14, 600},
        {"user menu's name, right", QColor(kMenuUserName), QColor(kMenuHeaderEnd), 14, 600},
        {"notice", white, QColor(kNoticeBackground), 14, 400},
        {"notice's action", QColor(kNoticeAction), QColor(kNoticeBackground), 14, 600},
        {"table header", QColor(kNavy), tableHeader, 14, 600},
        {"footer", QColor(kFooterText), footer, 15, 400},
        {"footer's link", QColor(kFooterText), footer, 15, 700},
        {"tab, chosen", white, tabBar, QVTabBar::kFontPx, 600},
        {"tab, not chosen", over(faded(kWhite, QVTabBar::kUnselectedOpacity), tabBar), tabBar,
         QVTabBar::kFontPx, 600},
    };
    for (const Pair& p : pairs) {
        const double ratio = contrast(p.text, p.background);
        EXPECT_GE(ratio, threshold(p.px, p.weight))
            << p.what << ": " << p.text.name().toStdString() << " on "
            << p.background.name().toStdString() << " is " << ratio << ":1";
    }
}

TEST(Contrast, TheRatioIsWcags) {
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x777777), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrast(Qt::white, QColor(0x777777)), 4.48, 0.01);
    EXPECT_DOUBLE_EQ(threshold(24, 400), 3.0);
    EXPECT_DOUBLE_EQ(threshold(19, 700), 3.0);
    EXPECT_DOUBLE_EQ(threshold(18, 700), 4.5);
    EXPECT_DOUBLE_EQ(threshold(23, 600), 4.5);
    EXPECT_EQ(over(QColor(0, 0, 0, 0x0D), Qt::white), QColor(0xF2F2F2));
}
