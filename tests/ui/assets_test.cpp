// The artwork's images: shared while in use, let go once no page shows them.
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/components/assets.h"

TEST(Assets, AnImageIsDecodedOnceAndLetGoWhenNoPageAsksForIt) {
    for (const char* asset : {"assets/icons/icon_bulb.png", "assets/quorvane_logo.png"}) {
        const QString path = QString::fromLatin1(asset);
        QPixmap shown = qv::assetPixmap(path);
        ASSERT_FALSE(shown.isNull()) << asset;
        const qint64 pixels = shown.cacheKey();
        EXPECT_EQ(qv::assetPixmap(path).cacheKey(), pixels) << asset;
        // Held by a screen, it stays through page changes.
        qv::dropUnusedAssets();
        qv::dropUnusedAssets();
        EXPECT_EQ(qv::assetPixmap(path).cacheKey(), pixels) << asset;
        // Scaled for its place, the original stays for the page after the one that asked.
        shown = shown.scaled(shown.size() / 2);
        qv::dropUnusedAssets();
        EXPECT_EQ(qv::assetPixmap(path).cacheKey(), pixels) << asset;
        qv::dropUnusedAssets();
        // A page that does not ask for it lets it go.
        qv::dropUnusedAssets();
        const QPixmap again = qv::assetPixmap(path);
        EXPECT_NE(again.cacheKey(), pixels) << asset;
        EXPECT_EQ(again.size(), shown.size() * 2) << asset;
    }
    EXPECT_TRUE(qv::assetPixmap(QStringLiteral("assets/none.png")).isNull());
}

TEST(Assets, AnImageIsReadByItsNameAtTheSizeAskedOrWhole) {
    const QString picture = QStringLiteral(":/assets/quorvane_background.jpg");
    const QImage whole = qv::readAssetImage(picture);
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(qv::assetImageSize(picture), whole.size());
    // Smaller than stored, and not a multiple of it: exactly the size asked.
    for (const QSize size : {QSize(600, 187), QSize(1200, 375), QSize(37, 11)})
        EXPECT_EQ(qv::readAssetImage(picture, size).size(), size);
    EXPECT_TRUE(qv::readAssetImage(QStringLiteral(":/assets/none.png")).isNull());
    EXPECT_FALSE(qv::assetImageSize(QStringLiteral(":/assets/none.png")).isValid());
}

TEST(Assets, AnImageMadeAheadIsTheOneAskedForAtItsPixelRatio) {
    const QString path = QStringLiteral("assets/icons/icon_ghost.png");
    const QImage direct = qv::readAssetImage(QStringLiteral(":/") + path);
    ASSERT_FALSE(direct.isNull());
    for (const qreal ratio : {1.0, 2.0}) {
        qv::preloadAsset(path, ratio);
        const QPixmap ahead = qv::assetPixmap(path, ratio);
        ASSERT_FALSE(ahead.isNull()) << ratio;
        EXPECT_EQ(ahead.devicePixelRatio(), ratio);
        EXPECT_EQ(ahead.deviceIndependentSize(), QSizeF(direct.size()) / ratio);
        EXPECT_EQ(ahead.toImage().convertToFormat(QImage::Format_ARGB32),
                  direct.convertToFormat(QImage::Format_ARGB32))
            << ratio;
        // Made once: a second asking shares it.
        EXPECT_EQ(qv::assetPixmap(path, ratio).cacheKey(), ahead.cacheKey()) << ratio;
    }
    EXPECT_NE(qv::assetPixmap(path, 1).cacheKey(), qv::assetPixmap(path, 2).cacheKey());
}
