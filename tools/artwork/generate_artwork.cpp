// Draws the product's own artwork (logos, welcome background, side-bar icons, window icon) into
// PNG and JPEG files under the folder given on the command line, and the installed program's icon
// at each size given after it. Run at build time.

#include <cmath>

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace {

// The mark and the wordmark take their colours from here, but the waves in background() spell out
// the same RGB values with their own alpha, so a palette change has to be made in both places.
const QColor kNavy(0x14, 0x22, 0x55);
const QColor kCyan(0x13, 0xBE, 0xE5);
const QColor kBlue(0x28, 0x7C, 0xC7);

QFont wordmarkFont(int px) {
    QFont f(QStringLiteral("Manrope"));
    f.setPixelSize(px);
    f.setWeight(QFont::ExtraBold);
    // The spacing is a fixed number of pixels taken from the initial size: 100 px gives 1 px, and
    // it stays 1 px when logo() later shrinks the font.
    f.setLetterSpacing(QFont::AbsoluteSpacing, px * 0.01);
    return f;
}

// The mark: an open ring (a stylised Q) whose tail ends in a node, in the brand gradient.
void drawMark(QPainter& p, const QRectF& box, bool onDark) {
    // Everything is a fraction of the box height measured from its centre, so callers pass square
    // boxes. The furthest reach is the node, 0.38 + 0.09 = 0.47, which stays within the
    // half-height of 0.5.
    const qreal s = box.height();
    const QPointF c = box.center();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, kCyan);
    g.setColorAt(1, onDark ? QColor(0x8F, 0xD8, 0xFF) : kBlue);
    QPen ring(QBrush(g), s * 0.14, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QRectF r(c.x() - s * 0.36, c.y() - s * 0.36, s * 0.72, s * 0.72);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc starts
    // at 60 degrees and sweeps 300, leaving the gap at the upper right.
    p.drawArc(r, 60 * 16, 300 * 16);
    // The tail and its node.
    const QPointF from(c.x() + s * 0.14, c.y() + s * 0.14);
    const QPointF to(c.x() + s * 0.38, c.y() + s * 0.38);
    p.drawLine(from, to);
    // Without this the thick ring pen would also outline the two dots.
    p.setPen(Qt::NoPen);
    p.setBrush(onDark ? QColor(Qt::white) : kNavy);
    p.drawEllipse(to, s * 0.09, s * 0.09);
    // This dot sits on the arc's starting end: 0.36 * cos 60 = 0.18 across and 0.36 * sin 60 =
    // 0.31 up. Its radius is half the pen width, so it covers the round cap; move it together with
    // the arc.
    p.drawEllipse(QPointF(c.x() + s * 0.18, c.y() - s * 0.31), s * 0.07, s * 0.07);
}

QImage logo(QSize size, bool onDark) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal h = size.height();
    // At 700x200 the mark is a 160 px square at (10, 20), and the text box starts at x = 190 with
    // 510 px left for the word.
    drawMark(p, QRectF(h * 0.05, h * 0.1, h * 0.8, h * 0.8), onDark);
    QFont f = wordmarkFont(int(h * 0.5));
    p.setFont(f);
    // drawMark leaves the painter without a pen, and text is drawn with the pen, so it has to be
    // set again here.
    p.setPen(onDark ? QColor(Qt::white) : kNavy);
    const QRectF textBox(h * 0.95, 0, size.width() - h * 0.95, h);
    // Shrink the word until it fits the box.
    while (QFontMetricsF(f).horizontalAdvance(QStringLiteral("Quorvane")) > textBox.width() &&
           f.pixelSize() > 8) {
        // The painter holds its own copy of the font, so each new size is handed over again. The
        // loop stops at 8 px even if the word is still too wide.
        f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
    }
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
    return img;
}

QImage background(QSize size) {
    // No alpha channel is needed, since the result is saved as a JPEG.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // Soft waves rising towards the bottom edge, in the palette's cyan and blue.
    struct Wave {
        // base and amp are fractions of the image height, with larger values lower down; phase is
        // in radians, and freq counts full periods across the width.
        qreal base, amp, phase, freq;
        QColor a, b;
    };
    const Wave waves[] = {
        {0.45, 0.10, 0.0, 1.3, QColor(0x13, 0xBE, 0xE5, 40), QColor(0x28, 0x7C, 0xC7, 30)},
        {0.58, 0.08, 1.7, 1.7, QColor(0x13, 0xBE, 0xE5, 60), QColor(0x28, 0x7C, 0xC7, 50)},
        {0.66, 0.06, 3.1, 2.1, QColor(0x28, 0x7C, 0xC7, 150), QColor(0x13, 0xBE, 0xE5, 140)},
        {0.78, 0.05, 4.4, 2.6, QColor(0x14, 0x22, 0x55, 220), QColor(0x1A, 0x2A, 0x63, 230)},
    };
    // Array order is paint order: the faint, high waves go first and the nearly opaque navy one
    // ends up in front.
    for (const Wave& wave : waves) {
        QPainterPath path;
        path.moveTo(0, h);
        // The curve is sampled every 8 px, so a width divisible by 8, such as 1600, gets its last
        // sample exactly on the right edge.
        for (int x = 0; x <= int(w); x += 8) {
            const qreal t = x / w;
            // For the first wave at a height of 500, y starts at 225 and swings between 175 and
            // 275.
            const qreal y =
                h * (wave.base + wave.amp * std::sin(wave.phase + t * wave.freq * 6.2832));
            path.lineTo(x, y);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, wave.a);
        g.setColorAt(1, wave.b);
        p.fillPath(path, g);
    }
    return img;
}

QImage mask(int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is drawn on
    // it.
    img.fill(Qt::transparent);
    return img;
}

// A light bulb: globe, neck and screw base, as a white mask with alpha.
QImage bulb(int side) {
    QImage img = mask(side);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath globe;
    globe.addEllipse(QRectF(s * 0.2, s * 0.06, s * 0.6, s * 0.6));
    QPainterPath neck;
    neck.moveTo(s * 0.3, s * 0.52);
    neck.lineTo(s * 0.7, s * 0.52);
    neck.lineTo(s * 0.62, s * 0.72);
    neck.lineTo(s * 0.38, s * 0.72);
    neck.closeSubpath();
    // The neck overlaps the globe between 0.52 and 0.66. Uniting them gives one outline, where two
    // subpaths in one path would leave a hole there under the default odd-even fill.
    p.drawPath(globe.united(neck));
    p.drawRoundedRect(QRectF(s * 0.37, s * 0.76, s * 0.26, s * 0.07), s * 0.03, s * 0.03);
    p.drawRoundedRect(QRectF(s * 0.4, s * 0.86, s * 0.2, s * 0.07), s * 0.03, s * 0.03);
    // A filament cut out of the globe.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // In Clear mode the pen's colour does not matter: whatever it covers becomes transparent. The
    // solid shapes must therefore already be drawn.
    QPen filament(Qt::black, s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(filament);
    p.setBrush(Qt::NoBrush);
    QPainterPath f;
    f.moveTo(s * 0.42, s * 0.62);
    f.lineTo(s * 0.42, s * 0.42);
    f.lineTo(s * 0.5, s * 0.34);
    f.lineTo(s * 0.58, s * 0.42);
    f.lineTo(s * 0.58, s * 0.62);
    p.drawPath(f);
    return img;
}

// A ghost: a dome, a wavy hem and two eyes.
QImage ghost(int side) {
    QImage img = mask(side);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QPainterPath body;
    body.moveTo(s * 0.16, s * 0.9);
    body.lineTo(s * 0.16, s * 0.45);
    // The ellipse's centre lies at 0.08 + 0.37 = 0.45, the height where the left side ends, so the
    // arc joins without a step. The negative sweep runs clockwise over the top to the right side.
    body.arcTo(QRectF(s * 0.16, s * 0.08, s * 0.68, s * 0.74), 180, -180);
    body.lineTo(s * 0.84, s * 0.9);
    // The hem: three scallops.
    const qreal step = s * 0.68 / 3;
    for (int i = 0; i < 3; ++i) {
        // The hem runs right to left, each scallop curving up and then down. For side 60 the step
        // is 13.6, so scallops start at 50.4, 36.8 and 23.2, and the last ends at 9.6, which is
        // the left side.
        const qreal x0 = s * 0.84 - i * step;
        body.quadTo(QPointF(x0 - step * 0.25, s * 0.78), QPointF(x0 - step * 0.5, s * 0.86));
        body.quadTo(QPointF(x0 - step * 0.75, s * 0.94), QPointF(x0 - step, s * 0.86));
    }
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(body);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(s * 0.33, s * 0.34, s * 0.11, s * 0.15));
    p.drawEllipse(QRectF(s * 0.56, s * 0.34, s * 0.11, s * 0.15));
    return img;
}

QImage appIcon(int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, QColor(0x1A, 0x2A, 0x63));
    g.setColorAt(1, QColor(0x10, 0x10, 0x2A));
    // A painter's default pen would draw a thin black line around the plate.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
    drawMark(p, QRectF(side * 0.14, side * 0.14, side * 0.72, side * 0.72), true);
    return img;
}

bool save(const QImage& img, const QString& path) {
    // The result is not checked, because a folder that could not be created makes the save below
    // fail and report it. The file format follows from the path's extension.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path)) {
        QTextStream(stderr) << "could not write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first; it lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: qv-artwork OUTPUT_FOLDER [ICON_SIZE...]\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/assets/");
    // The fonts are registered before any logo is drawn, because wordmarkFont asks for the family
    // by name.
    for (const char* file : {"Manrope-ExtraBold.ttf", "Manrope-Bold.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/manrope/") +
                                          QString::fromLatin1(file));
    bool ok = true;
    // The &= operator does not short-circuit, so a failed write still lets the remaining files be
    // attempted and only affects the exit code.
    ok &= save(logo(QSize(700, 200), false), dir + QStringLiteral("quorvane_logo.png"));
    ok &= save(logo(QSize(278, 80), true), dir + QStringLiteral("quorvane_logo_white_on_dark.png"));
    ok &= save(background(QSize(1600, 500)), dir + QStringLiteral("quorvane_background.jpg"));
    ok &= save(bulb(60), dir + QStringLiteral("icons/icon_bulb.png"));
    ok &= save(ghost(60), dir + QStringLiteral("icons/icon_ghost.png"));
    ok &= save(appIcon(256), dir + QStringLiteral("icons/app_icon.png"));
    // The icon the desktop shows for the installed program, drawn at each size rather than
    // scaled, so the small one stays sharp.
    for (int i = 2; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so "abc", "0" and "-16" all stop the run
        // here; files written earlier stay in place.
        const int side = QByteArray(argv[i]).toInt();
        if (side <= 0) {
            QTextStream(stderr) << "not an icon size: " << argv[i] << "\n";
            return 2;
        }
        // These go beside the assets folder, not into it. arg() fills both markers, so 48 lands in
        // hicolor/48x48/apps.
        ok &= save(appIcon(side),
                   QString::fromLocal8Bit(argv[1]) +
                       QStringLiteral("/hicolor/%1x%1/apps/quorvane-zebn.png").arg(side));
    }
    // Exit code 1 means a file could not be written, while 2 is kept for bad arguments.
    return ok ? 0 : 1;
}
