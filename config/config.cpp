#include "config/config.h"

#include <QByteArray>
#include <QtGlobal>

QString Config::rpcPath() {
    const QByteArray env = qgetenv(RPC_PATH_ENV);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QString::fromLatin1(RPC_PATH);
}
