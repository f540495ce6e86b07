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
