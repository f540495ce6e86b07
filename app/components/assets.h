#pragma once
// The product's artwork, compiled in as resources; addressed by the asset paths that the screens
// use ("assets/icons/icon_bulb.png").

#include <QPixmap>
#include <QString>

namespace qv {
// The image at an asset path (a null pixmap, and one warning line, when there is none), decoded
// once and shared until dropUnusedAssets() finds nobody else holding it.
QPixmap assetPixmap(const QString& assetPath);
// Lets go of every image that only the asset table holds (a logo that its screen scaled, the
// pictures of a screen that is gone). The shell calls it when it has changed page.
void dropUnusedAssets();
} // namespace qv
