#pragma once
// Pictures of the real window at a journey's marked steps, for people to look at.

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "i18n/locale_settings.h"

namespace qvjourney {

// With QV_SHOTS=DIR set, writes the window at its real size as DIR/en/NAME.png and
// DIR/de/NAME.png: the language changes for the German picture and back, as the user menu changes
// it, so one run gives both sets. QV_SHOTS_SUFFIX (e.g. "@2x") is added to the name.
inline void shot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("QV_SHOTS");
    if (dir.isEmpty() || !window)
        return;
    auto& locale = LocaleSettings::instance();
    const AppLocale before = locale.currentLocale();
    const QString file = name + qEnvironmentVariable("QV_SHOTS_SUFFIX") + QStringLiteral(".png");
    for (const AppLocale language : {AppLocale::en, AppLocale::de}) {
        locale.setLocale(language);
        // Texts are set anew and laid out before the picture; a column's scroll bar coming or
        // going lays its texts out once more, so a few passes are not enough.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const QString folder =
            dir + (language == AppLocale::en ? QStringLiteral("/en") : QStringLiteral("/de"));
        QDir().mkpath(folder);
        window->grab().save(folder + QLatin1Char('/') + file);
    }
    locale.setLocale(before);
    QCoreApplication::processEvents();
}

} // namespace qvjourney
