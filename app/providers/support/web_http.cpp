#include "app/providers/support/web_http.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "runtime/logger.h"

namespace {

std::optional<QString>& moduleFolder() {
    static std::optional<QString> folder;
    return folder;
}

WebHttpFactory& cachedFactory() {
    static WebHttpFactory factory = nullptr;
    return factory;
}

// Only places that come with the program: a module from a folder that someone else chooses
// (an environment variable, the working directory, the loader's search path) would run their
// code with the user's password at hand.
QStringList candidates() {
    const QString name = QString::fromLatin1(WEB_HTTP_MODULE);
    const QString bin = QCoreApplication::applicationDirPath();
    QStringList paths;
    if (moduleFolder())
        paths << QDir(*moduleFolder()).absoluteFilePath(name);
    paths << QDir::cleanPath(bin + QStringLiteral("/../lib/quorvane-zebn/") + name)
          << QDir(bin).absoluteFilePath(name);
    return paths;
}

WebHttpFactory loadFactory() {
    QStringList errors;
    for (const QString& path : candidates()) {
        // Kept loaded for good: objects it made may outlive any one user.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            errors << QString::fromLocal8Bit(dlerror());
            continue;
        }
        if (void* symbol = dlsym(handle, WEB_HTTP_FACTORY))
            return reinterpret_cast<WebHttpFactory>(symbol);
        // dlerror() names the file the link led to.
        errors << path + QStringLiteral(": ") + QString::fromLocal8Bit(dlerror());
    }
    logger().error(QStringLiteral("The web sign-in module could not be loaded: ") +
                   errors.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

std::unique_ptr<WebHttp> WebHttp::load() {
    WebHttpFactory& factory = cachedFactory();
    if (!factory)
        factory = loadFactory();
    return factory ? std::unique_ptr<WebHttp>(factory()) : nullptr;
}

void WebHttp::setModuleFolder(std::optional<QString> folder) {
    moduleFolder() = std::move(folder);
    cachedFactory() = nullptr;
}
