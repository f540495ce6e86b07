#pragma once
// The product's artwork, compiled in as resources; addressed by the asset paths that the screens
// use ("assets/icons/icon_bulb.png").

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace qv {
// The image of a resource file (":/assets/…"), its format taken from the name; decoded at
// scaledSize when one is given, which costs a JPEG fewer pixels than decoding it whole.
QImage readAssetImage(const QString& path, QSize scaledSize = QSize());
// The stored size of that image, read from its header; invalid when there is none.
QSize assetImageSize(const QString& path);
// Starts making the image at an asset path ready to be drawn, on another core, for the first
// assetPixmap() that asks for it at that pixel ratio (the main thread meanwhile does other
// start-up work).
void preloadAsset(const QString& assetPath, qreal devicePixelRatio = 1);
// The image at an asset path (a null pixmap, and one warning line, when there is none), decoded
// once and shared while it is in use. At a pixel ratio of 2 it is drawn at half its stored size:
// artwork stored at twice its size stays sharp on a high-density screen.
QPixmap assetPixmap(const QString& assetPath, qreal devicePixelRatio = 1);
// The page being built will show this image, and takes it with assetPixmap() once shown: for
// dropUnusedAssets() it was asked for now.
void askForAsset(const QString& assetPath, qreal devicePixelRatio = 1);
// The shell has changed page: lets go of every image that only the asset table holds and that was
// not asked for since the last change (a logo that its screens scaled, the pictures of screens
// that are gone); what the page just shown asked for stays for the next one.
void dropUnusedAssets();
} // namespace qv
