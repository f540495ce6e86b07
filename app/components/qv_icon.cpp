/*
 * Draws icons as glyphs of the icon font and builds three widgets on that: a plain icon, a turning
 * loading icon and a status dot. All of them end in paintIcon, which fits the glyph to a box. The
 * loading icon derives its angle from the clock, and its timer only asks for repaints while it is
 * shown. The status dot owns a loading icon and shows it in place of its own circle while loading.
 */
#include "app/components/qv_icon.h"

#include <QPainter>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/theme.h"
#include "i18n/translations.h"

namespace qv {

// The font size is the shorter side of the box, rounded to whole pixels. Saving and restoring the
// painter keeps the font, pen and hints from leaking into the caller's drawing.
void paintIcon(QPainter& p, const QRectF& box, char16_t glyph, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(theme::iconFont(qRound(qMin(box.width(), box.height()))));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
    p.restore();
}

// Recolours a picture by its shape: SourceIn keeps the alpha already drawn and replaces the
// colour, so transparent parts stay transparent. The image is made in device pixels, so 24 x 24 at
// a ratio of 1.5 becomes 36 x 36.
QPixmap tinted(const QPixmap& source, const QSize& size, const QColor& color, qreal dpr) {
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted.
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(img.rect(), source);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    QPixmap out = QPixmap::fromImage(img);
    // Set last, so that the drawing above works in device pixels while the result is still laid
    // out at the logical size.
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace qv

// --- QVIcon -------------------------------------------------------------------------------------

QVIcon::QVIcon(char16_t glyph, qreal size, QColor color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void QVIcon::setGlyph(char16_t glyph) {
    if (glyph_ != glyph) {
        glyph_ = glyph;
        update();
    }
}

void QVIcon::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void QVIcon::setIconSize(qreal size) {
    size_ = size;
    setFixedSize(sizeHint());
    update();
}

QSize QVIcon::sizeHint() const {
    // Rounded up so that a fractional size is not clipped: 17.5 gives an 18 px widget, and
    // paintEvent centres the glyph with 0.25 px on each side.
    return QSize(qCeil(size_), qCeil(size_));
}

void QVIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    qv::paintIcon(p, box, glyph_, color_);
}

// --- QVLoadingIcon ------------------------------------------------------------------------------

QVLoadingIcon::QVLoadingIcon(qreal size, QColor color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::Animation;
    // Looked up at each query, so the name follows the translation in force.
    a11y.name = [] { return t().common.loading(); };
    a11y.state = [](QAccessible::State& s) { s.busy = true; };
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void QVLoadingIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

void QVLoadingIcon::setIconSize(qreal size) {
    size_ = size;
    setFixedSize(sizeHint());
    update();
}

QSize QVLoadingIcon::sizeHint() const {
    return QSize(qCeil(size_), qCeil(size_));
}

qreal QVLoadingIcon::angle() const {
    // A negative start means the icon has never been shown.
    if (startMs_ < 0)
        return 0;
    const std::int64_t t = (qv::scheduler().monotonicMs() - startMs_) % kPeriodMs;
    // Counter-clockwise: the angle falls from 360 towards 0 over one period.
    const qreal a = -360.0 * qreal(t) / qreal(kPeriodMs);
    // A quarter of the way through the period, a is -90 and the result is 270.
    return a < 0 ? a + 360.0 : a;
}

void QVLoadingIcon::showEvent(QShowEvent*) {
    // The start is set at the first showing only, so an icon that is hidden and shown again
    // continues from the clock instead of restarting at 0.
    if (startMs_ < 0)
        startMs_ = qv::scheduler().monotonicMs();
    // About 30 repaints a second. A late or dropped tick does not slow the turning, as the angle
    // comes from elapsed time.
    frame_.startPeriodic(qv::Millis(33), [this] { update(); });
}

void QVLoadingIcon::hideEvent(QHideEvent*) {
    frame_.stop();
}

void QVLoadingIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the widget's centre so that the glyph turns about its own middle; the
    // box below is centred on that origin.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle());
    qv::paintIcon(p, QRectF(-size_ / 2, -size_ / 2, size_, size_), MaterialIcon::sync, color_);
}

// --- QVStatusIndicator
// ----------------------------------------------------------------------------

QVStatusIndicator::QVStatusIndicator(qreal size, QVStatusIndicatorState state, QWidget* parent)
    : QWidget(parent), size_(size), state_(state),
      spinner_(new QVLoadingIcon(size, QColor(qv::theme::kNavy), this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    spinner_->move(0, 0);
    spinner_->setVisible(state_ == QVStatusIndicatorState::loading);
}

void QVStatusIndicator::setState(QVStatusIndicatorState state) {
    if (state_ == state)
        return;
    state_ = state;
    // Showing and hiding the spinner also starts and stops its repaint timer, through its show and
    // hide events.
    spinner_->setVisible(state_ == QVStatusIndicatorState::loading);
    update();
}

QSize QVStatusIndicator::sizeHint() const {
    return QSize(qCeil(size_), qCeil(size_));
}

void QVStatusIndicator::paintEvent(QPaintEvent*) {
    // The spinner child covers the same square, so a circle drawn here would show behind it.
    if (state_ == QVStatusIndicatorState::loading)
        return;
    QPainter p(this);
    const QColor c(state_ == QVStatusIndicatorState::active ? qv::theme::kCyan
                                                            : qv::theme::kStatusInactive);
    qv::paintIcon(p, QRectF(0, 0, size_, size_), MaterialIcon::circle, c);
}
