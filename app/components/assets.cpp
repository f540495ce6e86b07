#include "app/components/assets.h"

#include <future>
#include <iterator>

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>

#include "runtime/logger.h"
#include "runtime/off_core.h"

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

// The page that asked ahead for an image not in the table yet, by key.
QHash<QString, quint64>& askedAhead() {
    static QHash<QString, quint64> pages;
    return pages;
}

// Images being made on another core, until the first asking for them takes them.
QHash<QString, std::shared_future<QImage>>& ahead() {
    static QHash<QString, std::shared_future<QImage>> images;
    return images;
}

QString resourcePath(const QString& assetPath) {
    return assetPath.startsWith(QLatin1Char(':')) ? assetPath : QStringLiteral(":/") + assetPath;
}

QString keyOf(const QString& assetPath, qreal devicePixelRatio) {
    return devicePixelRatio == 1 ? assetPath
                                 : assetPath + QLatin1Char('@') + QString::number(devicePixelRatio);
}

// Told the format by the name: a reader left to guess asks every image plug-in, loading each
// (the SVG one with its library) on the way to the first frame.
void byName(QImageReader& reader) {
    reader.setFormat(QFileInfo(reader.fileName()).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
}

// In the form a pixmap keeps it, so that making the pixmap converts nothing.
QImage readyImage(const QString& assetPath, qreal devicePixelRatio) {
    QImage image = readAssetImage(resourcePath(assetPath));
    if (image.hasAlphaChannel())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
} // namespace

QImage readAssetImage(const QString& path, QSize scaledSize) {
    QImageReader reader(path);
    byName(reader);
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read();
}

QSize assetImageSize(const QString& path) {
    QImageReader reader(path);
    byName(reader);
    return reader.size();
}

QPixmap assetPixmap(const QString& assetPath, qreal devicePixelRatio) {
    static QSet<QString> reported;
    QHash<QString, Held>& images = held();
    const QString key = keyOf(assetPath, devicePixelRatio);
    if (auto it = images.find(key); it != images.end()) {
        it->page = g_page;
        return it->pixmap;
    }
    QImage image;
    if (auto pending = ahead().find(key); pending != ahead().end()) {
        image = pending->get();
        ahead().erase(pending);
    } else {
        // Through a reader: a pixmap loaded by name would also stay in Qt's own pixmap cache.
        image = readyImage(assetPath, devicePixelRatio);
    }
    const auto asked = askedAhead().constFind(key);
    const quint64 page = asked != askedAhead().cend() ? *asked : g_page;
    askedAhead().remove(key);
    QPixmap pm = QPixmap::fromImage(std::move(image));
    if (pm.isNull()) {
        if (!reported.contains(assetPath)) {
            reported.insert(assetPath);
            logger().warning(QStringLiteral("Missing image asset: ") + assetPath);
        }
        return pm;
    }
    images.insert(key, Held{pm, page});
    return pm;
}

void askForAsset(const QString& assetPath, qreal devicePixelRatio) {
    const QString key = keyOf(assetPath, devicePixelRatio);
    if (auto it = held().find(key); it != held().end())
        it->page = g_page;
    else
        askedAhead().insert(key, g_page);
}

void preloadAsset(const QString& assetPath, qreal devicePixelRatio) {
    const QString key = keyOf(assetPath, devicePixelRatio);
    if (!held().contains(key) && !ahead().contains(key))
        ahead().insert(key, startOffThisCore<QImage>([assetPath, devicePixelRatio] {
                           return readyImage(assetPath, devicePixelRatio);
                       }));
}

void dropUnusedAssets() {
    QHash<QString, Held>& images = held();
    for (auto it = images.begin(); it != images.end();)
        it = it->pixmap.isDetached() && it->page != g_page ? images.erase(it) : std::next(it);
    ++g_page;
}

} // namespace qv
