#include "app/components/assets.h"

#include <iterator>

#include <QHash>
#include <QImageReader>
#include <QSet>

#include "runtime/logger.h"

namespace qv {

namespace {

// The images decoded, each with the page it was last asked for on: while a widget holds one,
// another asking for it gets the same pixels; one that only this table holds stays until a page
// comes that does not ask for it, so the next screen that shows the same picture (the sign-in
// screen after the loading screen) does not decode it again.
struct Held {
    QPixmap pixmap;
    quint64 page = 0;
};
quint64 g_page = 0;

QHash<QString, Held>& held() {
    static QHash<QString, Held> images;
    return images;
}

} // namespace

QPixmap assetPixmap(const QString& assetPath) {
    static QSet<QString> reported;
    QHash<QString, Held>& images = held();
    if (auto it = images.find(assetPath); it != images.end()) {
        it->page = g_page;
        return it->pixmap;
    }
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
    images.insert(assetPath, Held{pm, g_page});
    return pm;
}

void dropUnusedAssets() {
    QHash<QString, Held>& images = held();
    for (auto it = images.begin(); it != images.end();)
        it = it->pixmap.isDetached() && it->page != g_page ? images.erase(it) : std::next(it);
    ++g_page;
}

} // namespace qv
