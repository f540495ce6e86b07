/*
 * Checks the theme layer against the real Qt font and image machinery: fonts must resolve, icon
 * glyphs and artwork must load, text styles must merge, and deferred font work must run. The
 * fixture registers the fonts once before the first test, and the tests share no other state of
 * their own. The last test also needs a running event loop, which it pumps itself.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QThread>

#include "app/components/qv_icon.h"
#include "tests/ui/ui_support.h"

using namespace qv::theme;

class Theme : public qvtest::UiTest {};

TEST_F(Theme, ManropeResolvesWithItsWeights) {
    ASSERT_TRUE(registerFonts());
    for (int weight : {400, 500, 600, 700, 800}) {
        const QFont f = manrope(14, weight);
        // QFontInfo describes the font that was actually matched, so a substitute would show up
        // here, while QFont would just echo the request.
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), "Manrope") << weight;
        EXPECT_EQ(info.pixelSize(), 14);
        EXPECT_EQ(info.weight(), qtWeight(weight)) << weight;
    }
    const QStringList styles = QFontDatabase::styles("Manrope");
    for (const char* style : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"})
        EXPECT_TRUE(styles.contains(style)) << style;
}

TEST_F(Theme, IconFontHasEveryGlyphTheKitDraws) {
    // QRawFont stands for one physical font without fallback, so a glyph borrowed from another
    // family cannot satisfy the loop below.
    const QRawFont raw = QRawFont::fromFont(iconFont(24));
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), "Material Icons");
    for (char16_t g :
         {MaterialIcon::sync,          MaterialIcon::circle,        MaterialIcon::visibility,
          MaterialIcon::visibilityOff, MaterialIcon::arrowUpward,   MaterialIcon::arrowDownward,
          MaterialIcon::person,        MaterialIcon::accountCircle, MaterialIcon::settings,
          MaterialIcon::language,      MaterialIcon::bugReport,     MaterialIcon::logout,
          MaterialIcon::openInNew,     MaterialIcon::info,          MaterialIcon::infoOutline,
          MaterialIcon::add,           MaterialIcon::deleteIcon,    MaterialIcon::contentCopy,
          MaterialIcon::key,           MaterialIcon::lock,          MaterialIcon::lockOpen,
          MaterialIcon::arrowBack})
        EXPECT_TRUE(raw.supportsCharacter(QChar(g))) << std::hex << int(g);
}

TEST_F(Theme, TextStyleMergeKeepsUnsetFields) {
    const TextStyle base{18, 700, QColor(kWhite), {}, {}};
    // The override leaves its weight empty, so 700 survives from the base while 14 and navy
    // replace 18 and white.
    const TextStyle merged = base.merged(TextStyle{14, {}, QColor(kNavy), {}, {}});
    EXPECT_EQ(*merged.size, 14);
    EXPECT_EQ(*merged.weight, 700);
    EXPECT_EQ(*merged.color, QColor(kNavy));
    EXPECT_EQ(merged.font().pixelSize(), 14);
}

TEST_F(Theme, ArtworkIsCompiledIn) {
    for (const char* path :
         {":/assets/quorvane_logo.png", ":/assets/quorvane_logo_white_on_dark.png",
          ":/assets/quorvane_background.jpg", ":/assets/icons/icon_bulb.png",
          ":/assets/icons/icon_ghost.png"}) {
        // The image is null if the resource is absent or if no decoder handles its format.
        QImage img(QString::fromLatin1(path));
        EXPECT_FALSE(img.isNull()) << path;
    }
}

TEST_F(Theme, WhatWaitsForTheFontConfigurationRunsOnceOnTheWindowsThread) {
    readFontConfigurationAhead();
    QObject context;
    int runs = 0;
    QThread* ranOn = nullptr;
    whenFontConfigurationRead(&context, [&] {
        ++runs;
        ranOn = QThread::currentThread();
    });
    ASSERT_TRUE(qvtest::pumpUntil([&] { return runs > 0; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, QThread::currentThread());
    // Another round of events gives a wrongly repeated callback the chance to show itself.
    qvtest::pumpEvents();
    EXPECT_EQ(runs, 1);
    // Once read, at once.
    whenFontConfigurationRead(&context, [&] { ++runs; });
    // Nothing pumps events after the second call, so its callback must have run before that call
    // returned.
    EXPECT_EQ(runs, 2);
}
