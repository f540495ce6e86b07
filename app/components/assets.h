#pragma once
// The product's artwork, compiled in as resources; addressed by the asset paths that the screens
// use ("assets/icons/icon_bulb.png").

#include <QPixmap>
#include <QString>

namespace qv {
// The image at an asset path (a null pixmap, and one warning line, when there is none).
QPixmap assetPixmap(const QString& assetPath);
} // namespace qv
