#pragma once
// The product's artwork, compiled in as resources; addressed by the asset paths that the screens
// use ("assets/icons/icon_bulb.png").

#include <QPixmap>
#include <QString>

namespace qv {
// The image at an asset path (a null pixmap, and one warning line, when there is none), decoded
// once and shared while it is in use.
QPixmap assetPixmap(const QString& assetPath);
// The shell has changed page: lets go of every image that only the asset table holds and that was
// not asked for since the last change (a logo that its screens scaled, the pictures of screens
// that are gone); what the page just shown asked for stays for the next one.
void dropUnusedAssets();
} // namespace qv
