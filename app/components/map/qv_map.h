#pragma once
// The zoomable world map: the world outline in a pan-and-zoom view over the sea, and the node
// markers over it. Opens four times enlarged; zooms between the outline's natural size and 75
// times that; never shows anything outside the outline's box.

#include <functional>

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include "app/components/map/map_marker.h"
#include "app/components/map/simple_map.h"
#include "app/components/map/transformation_controller.h"

class QVMap : public QWidget {
    Q_OBJECT
public:
    using TapAction = std::function<void(const QString& id)>;
    using GroupTapAction = std::function<void(const QStringList& ids)>;

    static constexpr double minScale = 1;
    static constexpr double maxScale = 75;
    // Logical scroll pixels of one mouse-wheel notch: the original's step on its usual desktop.
    static constexpr double pixelsPerNotch = 100;
    static constexpr double scrollToScaleFactor = 200;

    explicit QVMap(QWidget* parent = nullptr);

    void setNodes(const QList<MapNode>& nodes);
    const QList<MapNode>& nodes() const { return markers_.nodes(); }
    void setOnTap(TapAction onTap) { markers_.setOnTap(std::move(onTap)); }
    void setOnGroupTap(GroupTapAction onGroupTap) { markers_.setOnGroupTap(std::move(onGroupTap)); }

    TransformationController& controller() { return controller_; }
    const MapAttributes& attributes() const { return attributes_; }
    const QVMapMarker& markers() const { return markers_; }
    const SimpleMap& outline() const { return outline_; }
    // The map does nothing with a tap on a country; tests watch it through this.
    void setCountryTapAction(SimpleMapPainter::TapAction action) {
        countryTap_ = std::move(action);
    }

    // The smallest scale at which the outline still covers the whole view.
    double effectiveMinScale() const;
    // Zooms by factor about a point of the view, within the scale limits.
    void zoomBy(double factor, const QPointF& about);
    // Moves the view by a distance in view pixels, within the outline's box.
    void panBy(const QPointF& delta);

    QSize sizeHint() const override { return {743, 664}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The transformation with its scale and translation brought within the limits.
    QTransform clamped(double scale, QPointF translation) const;
    void tapAt(const QPointF& point);

    TransformationController controller_;
    MapAttributes attributes_;
    SimpleMap outline_;
    QVMapMarker markers_;
    SimpleMapPainter::TapAction countryTap_;

    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressAt_;
    QPointF lastAt_;
};
