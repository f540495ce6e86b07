// The artwork's images: shared while in use, let go once nobody shows them.
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/components/assets.h"

TEST(Assets, AnImageIsDecodedOnceAndLetGoWhenNobodyHoldsIt) {
    for (const char* asset : {"assets/icons/icon_bulb.png", "assets/quorvane_logo.png"}) {
        const QString path = QString::fromLatin1(asset);
        QPixmap shown = qv::assetPixmap(path);
        ASSERT_FALSE(shown.isNull()) << asset;
        const qint64 pixels = shown.cacheKey();
        EXPECT_EQ(qv::assetPixmap(path).cacheKey(), pixels) << asset;
        // Held by a screen, it stays.
        qv::dropUnusedAssets();
        EXPECT_EQ(qv::assetPixmap(path).cacheKey(), pixels) << asset;
        // Scaled for its place, the original is kept for the next screen until the next drop.
        shown = shown.scaled(shown.size() / 2);
        EXPECT_EQ(qv::assetPixmap(path).cacheKey(), pixels) << asset;
        qv::dropUnusedAssets();
        const QPixmap again = qv::assetPixmap(path);
        EXPECT_NE(again.cacheKey(), pixels) << asset;
        EXPECT_EQ(again.size(), shown.size() * 2) << asset;
    }
    EXPECT_TRUE(qv::assetPixmap(QStringLiteral("assets/none.png")).isNull());
}
