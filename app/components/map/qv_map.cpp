#include "app/components/map/qv_map.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/components/map/data/world_map.h"
#include "app/components/map/map_style.h"
#include "runtime/async.h"

QVMap::QVMap(QWidget* parent)
    : QWidget(parent), attributes_(WorldMap::outline().attributes),
      outline_(
          WorldMap::outline(), CountryBorder{MapStyle::border, MapStyle::borderWidth},
          MapStyle::land,
          [this](const QString& code, const QString& name, const TapUpDetails& details) {
              if (countryTap_)
                  countryTap_(code, name, details);
          },
          Qt::KeepAspectRatio, attributes_),
      markers_(attributes_, &controller_, attributes_.mapWidth, attributes_.mapHeight) {
    setObjectName(QStringLiteral("qvMap"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    outline_.setLayerBackground(MapStyle::sea);
    // Laid out without size limits: the outline keeps its natural size and the transformation
    // alone places it.
    outline_.setSpace(outline_.naturalSize());
    // p ↦ 4·(p − (420, 225)): four times enlarged, the box point (420, 225) at the top-left.
    controller_.setValue(QTransform().scale(4, 4).translate(-420, -225));
    markers_.triggerRebuild();
    connect(&controller_, &TransformationController::changed, this, [this] { update(); });
    connect(&markers_, &QVMapMarker::rebuilt, this, [this] { update(); });
    connect(&outline_, &SimpleMap::layerChanged, this, [this] { update(); });
}

void QVMap::setNodes(const QList<MapNode>& nodes) {
    markers_.setNodes(nodes);
}

double QVMap::effectiveMinScale() const {
    const QSizeF box = outline_.naturalSize();
    if (box.isEmpty())
        return minScale;
    return std::max({minScale, width() / box.width(), height() / box.height()});
}

QTransform QVMap::clamped(double scale, QPointF translation) const {
    const QSizeF box = outline_.naturalSize();
    const double s = std::clamp(scale, std::min(effectiveMinScale(), maxScale), maxScale);
    // The scaled box always covers the view: no margin beyond the outline.
    const double tx = std::clamp(translation.x(), std::min(0.0, width() - s * box.width()), 0.0);
    const double ty = std::clamp(translation.y(), std::min(0.0, height() - s * box.height()), 0.0);
    return QTransform(s, 0, 0, s, tx, ty);
}

void QVMap::zoomBy(double factor, const QPointF& about) {
    if (!std::isfinite(factor) || factor <= 0)
        return;
    const QTransform& t = controller_.value();
    const double scale = t.m11();
    const QTransform limit = clamped(scale * factor, QPointF(t.dx(), t.dy()));
    const double s = limit.m11();
    // Keep the outline point under the pointer where it is.
    const QPointF content = t.inverted().map(about);
    controller_.setValue(clamped(s, about - s * content));
}

void QVMap::panBy(const QPointF& delta) {
    const QTransform& t = controller_.value();
    controller_.setValue(clamped(t.m11(), QPointF(t.dx(), t.dy()) + delta));
}

void QVMap::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Said to the painter, a part repainted lets the outline's packed layer unpack only its rows.
    if (event->region() != QRegion(rect()))
        painter.setClipRegion(event->region());
    // The outline paints the sea too, its layer's background.
    outline_.paint(painter, controller_.value(), size());
    markers_.paint(painter, QRectF(rect()));
}

void QVMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QTransform& t = controller_.value();
    controller_.setValue(clamped(t.m11(), QPointF(t.dx(), t.dy())));
}

void QVMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressAt_ = lastAt_ = event->position();
    event->accept();
}

void QVMap::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    const QPointF at = event->position();
    if (!dragging_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance())
        dragging_ = true;
    if (dragging_) {
        qv::guard(QStringLiteral("map pan"), [&] { panBy(at - lastAt_); });
        lastAt_ = at;
    }
    event->accept();
}

void QVMap::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (!dragging_)
        qv::guard(QStringLiteral("map tap"), [&] { tapAt(event->position()); });
    dragging_ = false;
    event->accept();
}

void QVMap::wheelEvent(QWheelEvent* event) {
    // A scroll of dy logical pixels (positive: towards the user) zooms by exp(−dy/200).
    double dy = 0;
    if (!event->pixelDelta().isNull())
        dy = -event->pixelDelta().y();
    else
        dy = -event->angleDelta().y() / 120.0 * pixelsPerNotch;
    if (dy == 0) {
        event->ignore();
        return;
    }
    qv::guard(QStringLiteral("map zoom"),
              [&] { zoomBy(std::exp(-dy / scrollToScaleFactor), event->position()); });
    event->accept();
}

void QVMap::tapAt(const QPointF& point) {
    // Markers lie over the outline and take the tap first.
    if (markers_.tapUp(point))
        return;
    outline_.tapUp(point, controller_.value());
}
