#pragma once
// A blurred box shadow (offset, blur and spread as a design tool gives them) painted from a
// cached image.

#include <QColor>
#include <QPainter>
#include <QRectF>

void paintBoxShadow(QPainter& painter, const QRectF& box, double cornerRadius, const QColor& colour,
                    const QPointF& offset, double blurRadius, double spread);
