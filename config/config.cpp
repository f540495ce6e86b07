/*
 * Fills Config's build constants from BuildInfo and finds the base path of the service's sockets,
 * where the environment goes before the built-in path.
 */
#include "config/config.h"

#include <QByteArray>
#include <QtGlobal>

#include "config/build_info.h"

const char* const Config::CI_COMMIT_SHA = BuildInfo::COMMIT_SHA6;
const char* const Config::APP_VERSION = BuildInfo::VERSION;
const char* const Config::BUILD_IDENTIFIER = BuildInfo::BUILD_IDENTIFIER;
const char* const Config::APP_ID = BuildInfo::APP_ID;
const char* const Config::WEB_CONSOLE_URL = BuildInfo::WEB_CONSOLE_URL;
const char* const Config::SUPPORT_EMAIL = BuildInfo::SUPPORT_EMAIL;

QString Config::rpcPath() {
    // Read at every call, so nothing is remembered between calls.
    const QByteArray env = qgetenv(RPC_PATH_ENV);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QString::fromLatin1(RPC_PATH);
}
