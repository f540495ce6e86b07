#include "config/web_console.h"

#include <QString>

#include "config/config.h"

namespace {

QString pathOf(WebConsolePage page) {
    switch (page) {
    case WebConsolePage::signUp:
        return QStringLiteral("/auth/signup");
    case WebConsolePage::forgotPassword:
        return QStringLiteral("/auth/forgot-password");
    case WebConsolePage::profileDevices:
        return QStringLiteral("/dashboard/profile/devices");
    case WebConsolePage::profile:
        return QStringLiteral("/dashboard/profile/");
    }
    return QString();
}

} // namespace

QUrl webConsolePage(WebConsolePage page) {
    // The build refuses an address that is not https and takes off its trailing slashes.
    return QUrl(QString::fromUtf8(Config::WEB_CONSOLE_URL) + pathOf(page));
}
