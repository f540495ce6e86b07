#pragma once
// Icons drawn from the Material icon font, tinted; the turning loading icon; the status dot.

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "runtime/scheduler.h"

// Codepoints of the Material icon font (the ones the controls use). The font has no outlined
// variants: the filled glyph stands in where an outlined one is named.
namespace MaterialIcon {
inline constexpr char16_t sync = 0xe627;
inline constexpr char16_t circle = 0xef4a;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t arrowUpward = 0xe5d8;
inline constexpr char16_t arrowDownward = 0xe5db;
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t accountCircle = 0xe853;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t bugReport = 0xe868;
inline constexpr char16_t logout = 0xe9ba;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t personOutline = 0xe7ff;
inline constexpr char16_t adminPanelSettings = 0xef3d;
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t deleteIcon = 0xe872;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t key = 0xe73c;
inline constexpr char16_t lock = 0xe897;
inline constexpr char16_t lockOpen = 0xe898;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t close = 0xe5cd;
// The audit logs.
inline constexpr char16_t eventNote = 0xe616;
inline constexpr char16_t swapHoriz = 0xe8d4;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t fileDownload = 0xe2c4;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t inbox = 0xe156;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t unfoldMore = 0xe5d7;
inline constexpr char16_t addCircle = 0xe147;
inline constexpr char16_t playArrow = 0xe037;
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t stop = 0xe047;
inline constexpr char16_t timeline = 0xe922;
inline constexpr char16_t calendarToday = 0xe935;
inline constexpr char16_t powerSettingsNew = 0xe8ac;
inline constexpr char16_t arrowForward = 0xe5c8;
inline constexpr char16_t fiberManualRecord = 0xe061;
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t chevronRight = 0xe5cc;
// The access page.
inline constexpr char16_t map = 0xe55b;
// The services page.
inline constexpr char16_t moreHoriz = 0xe5d3;
// The settings and the log viewer.
inline constexpr char16_t warning = 0xe002;
inline constexpr char16_t send = 0xe163;
inline constexpr char16_t mailOutline = 0xe0e1;
} // namespace MaterialIcon

namespace qv {
// Draws a glyph of the icon font filling `box` (a square), in colour.
void paintIcon(QPainter& p, const QRectF& box, char16_t glyph, const QColor& color);
// An image recoloured to `color`, keeping its alpha (the image as a mask), scaled to size.
QPixmap tinted(const QPixmap& source, const QSize& size, const QColor& color, qreal dpr = 1.0);
} // namespace qv

class QVIcon : public QWidget {
    Q_OBJECT
public:
    QVIcon(char16_t glyph, qreal size, QColor color, QWidget* parent = nullptr);
    void setGlyph(char16_t glyph);
    void setColor(const QColor& color);
    void setIconSize(qreal size);
    char16_t glyph() const { return glyph_; }
    QColor color() const { return color_; }
    qreal iconSize() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char16_t glyph_;
    qreal size_;
    QColor color_;
};

// The sync icon turning counter-clockwise, one turn every 2 seconds, while it is shown.
class QVLoadingIcon : public QWidget {
    Q_OBJECT
public:
    QVLoadingIcon(qreal size, QColor color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    void setIconSize(qreal size);
    QColor color() const { return color_; }
    // Current rotation in degrees, in [0, 360); negative turn direction is folded in.
    qreal angle() const;
    bool isAnimating() const { return frame_.isActive(); }
    QSize sizeHint() const override;

    static constexpr std::int64_t kPeriodMs = 2000;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    qreal size_;
    QColor color_;
    std::int64_t startMs_ = -1;
    qv::Timer frame_;
};

enum class QVStatusIndicatorState { inactive, active, loading };

class QVStatusIndicator : public QWidget {
    Q_OBJECT
public:
    QVStatusIndicator(qreal size, QVStatusIndicatorState state, QWidget* parent = nullptr);
    void setState(QVStatusIndicatorState state);
    QVStatusIndicatorState state() const { return state_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal size_;
    QVStatusIndicatorState state_;
    QVLoadingIcon* spinner_;
};
