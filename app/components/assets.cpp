#include "app/components/assets.h"

#include <iterator>

#include <QHash>
#include <QImageReader>
#include <QSet>

#include "runtime/logger.h"

namespace qv {

namespace {

// The images in use: while a widget holds one, another asking for it gets the same pixels. One
// that only this table holds stays until the next dropUnusedAssets(), so the next screen that
// shows the same picture (the sign-in screen after the loading screen) does not decode it again.
QHash<QString, QPixmap>& inUse() {
    static QHash<QString, QPixmap> images;
    return images;
}

} // namespace

QPixmap assetPixmap(const QString& assetPath) {
    static QSet<QString> reported;
    QHash<QString, QPixmap>& images = inUse();
    if (auto it = images.constFind(assetPath); it != images.constEnd())
        return *it;
    QString path = assetPath;
    if (!path.startsWith(QLatin1Char(':')))
        path = QStringLiteral(":/") + path;
    // Through a reader: a pixmap loaded by name would also stay in Qt's own pixmap cache.
    QPixmap pm = QPixmap::fromImage(QImageReader(path).read());
    if (pm.isNull()) {
        if (!reported.contains(assetPath)) {
            reported.insert(assetPath);
            logger().warning(QStringLiteral("Missing image asset: ") + assetPath);
        }
        return pm;
    }
    images.insert(assetPath, pm);
    return pm;
}

void dropUnusedAssets() {
    QHash<QString, QPixmap>& images = inUse();
    for (auto it = images.begin(); it != images.end();)
        it = it->isDetached() ? images.erase(it) : std::next(it);
}

} // namespace qv
