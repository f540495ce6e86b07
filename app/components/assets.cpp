#include "app/components/assets.h"

#include <QHash>
#include <QSet>

#include "runtime/logger.h"

namespace qv {

QPixmap assetPixmap(const QString& assetPath) {
    static QHash<QString, QPixmap> cache;
    static QSet<QString> reported;
    if (auto it = cache.constFind(assetPath); it != cache.constEnd())
        return *it;
    QString path = assetPath;
    if (!path.startsWith(QLatin1Char(':')))
        path = QStringLiteral(":/") + path;
    QPixmap pm(path);
    if (pm.isNull()) {
        if (!reported.contains(assetPath)) {
            reported.insert(assetPath);
            logger().warning(QStringLiteral("Missing image asset: ") + assetPath);
        }
        return pm;
    }
    cache.insert(assetPath, pm);
    return pm;
}

} // namespace qv
