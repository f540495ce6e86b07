#pragma once
// The keyboard focus, made visible. A kit control that takes the focus draws one ring, 2 px wide in
// the theme's colours, while its focus came from the keyboard (Tab, Shift+Tab, a shortcut, or a
// focus given by code after a key press, as a dialog that a key opened); a click that focuses a
// control draws none, and a click anywhere takes the ring away until the keyboard moves the focus.

#include <functional>

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

class QPainterPath;

namespace qv::focus {

inline constexpr qreal kRingWidth = 2;

// What the ring is drawn on: navy on the light surfaces, white on the dark ones.
enum class Surface { light, dark };
QColor ringColor(Surface surface);

// Whether `widget` (or the widget it hands its focus to) has the focus, and it came from the
// keyboard.
bool fromKeyboard(const QWidget* widget);

// Starts following where the focus comes from; once is enough, and a control calls it from its
// constructor. With `painted`, that widget is repainted as the focus comes to `widget` or leaves
// it (a control that draws the ring around a child's).
void follow(QWidget* widget, QWidget* painted = nullptr);

// Draws the ring along `line` (its middle, in the painter's coordinates) while `widget` has the
// keyboard's focus; nothing otherwise.
void paintRing(QPainter& p, const QWidget* widget, const QPainterPath& line,
               Surface surface = Surface::light);
void paintRing(QPainter& p, const QWidget* widget, const QRectF& line, qreal radius,
               Surface surface = Surface::light);

// For a control whose content fills it, with no room for a ring inside: the ring goes along
// `line` (in the control's coordinates, and it may lie outside the control) over what surrounds
// the control, while the control has the keyboard's focus.
void ringOutside(QWidget* widget, std::function<QRectF()> line, qreal radius,
                 Surface surface = Surface::light);

// A control of Qt's with the ring drawn over it, along its edge.
template <class Base> class Ringed : public Base {
public:
    Ringed(qreal radius, Surface surface, QWidget* parent)
        : Base(parent), radius_(radius), surface_(surface) {
        follow(this);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        Base::paintEvent(e);
        QPainter p(this);
        paintRing(p, this, QRectF(this->rect()).adjusted(1, 1, -1, -1), radius_, surface_);
    }

private:
    qreal radius_;
    Surface surface_;
};

} // namespace qv::focus
