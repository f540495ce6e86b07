#include "app/screens/sign_in/console_pages.h"

QString consolePage(const QString& path) {
    // Until the build carries the console's address, the maker's default one.
    return QStringLiteral("https://console.quorvane.example") + path;
}
